// Devices over real pseudo-terminals (socat) and loopback TCP, driven by the simulators of
// tools/: the reader's labels and feedback, the processing bracket, scale frames into weights,
// the port messages, the port detection with its write-back, and PORT.INI.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include "devices/ConexaoBalanca.h"
#include "devices/DialogoPortaSerial.h"
#include "devices/EnquadradorPacotes.h"
#include "devices/Leitor.h"
#include "devices/Portas.h"
#include "devices/U_RotinaBalanca.h"
#include "devices/U_RotinaBalancaModelos.h"
#include "foundation/Dados.h"
#include "tests/support/DialogosRoteiro.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;


namespace {

// Lets events run until `cond` holds or `ms` pass (generous: a loaded machine is slow).
bool esperarAte(const std::function<bool()>& cond, int ms = 20000) {
  // The clock starts before the first check, so any time spent inside cond also counts against the
  // ms limit.
  QElapsedTimer t;
  t.start();
  // The condition is tested before any event runs: if it already holds, the call returns true at
  // once, and false comes back only after more than ms milliseconds.
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    // Each pass runs pending events for up to 20 ms and then sleeps 5 ms. Without processEvents no
    // QProcess or serial-port signal would be delivered in this thread, so a condition that
    // depends on a slot would never change.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}
// Runs events for a fixed time whatever happens. Tests use it to give late, unwanted data time to
// arrive before they check that it never came.
void rodarEventos(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

QString pastaSimuladores() {
  // KOVRA_BUILD_DIR names the build folder when set; when it is unset or empty, the simulators are
  // looked up under ./tools/.
  const QByteArray b = qgetenv("KOVRA_BUILD_DIR");
  return (b.isEmpty() ? QStringLiteral(".") : QString::fromLocal8Bit(b)) + QStringLiteral("/tools/");
}

// A pseudo-terminal pair: the module opens `modulo`, the simulator `simulador`.
struct ParPty {
  // The temporary folder owns both link paths. It is declared first, so it is destroyed last,
  // after the destructor body has stopped socat.
  QTemporaryDir dir;
  QProcess socat;
  QString modulo, simulador;
  ParPty() {
    modulo = dir.filePath("modulo");
    simulador = dir.filePath("simulador");
    // socat creates two linked pseudo-terminals, raw and without echo, and places a symbolic link
    // to each at the two paths, so bytes written on one side are read on the other.
    socat.start("socat", {"pty,raw,echo=0,link=" + modulo, "pty,raw,echo=0,link=" + simulador});
    socat.waitForStarted();
    // The links appear only after socat has started, so the constructor waits for both files to
    // exist before any test opens them.
    esperarAte([&] { return QFile::exists(modulo) && QFile::exists(simulador); });
  }
  ~ParPty() {
    // terminate asks socat to exit, and the wait is capped at two seconds so a stuck process
    // cannot hang the test.
    socat.terminate();
    socat.waitForFinished(2000);
  }
};

// A simulator of tools/ with its stdin and stdout lines.
struct Simulador {
  QProcess p;
  QStringList linhas;
  QByteArray resto;
  Simulador(const QString& nome, const QStringList& args) {
    // Output arrives in arbitrary chunks. resto keeps the tail that has no newline yet, and each
    // complete line, without its newline, goes to linhas. For example, the chunks "PRON" and then
    // "TO\nBE" give linhas ["PRONTO"] and leave resto as "BE".
    QObject::connect(&p, &QProcess::readyReadStandardOutput, [this] {
      resto += p.readAllStandardOutput();
      int i;
      while ((i = resto.indexOf('\n')) >= 0) {
        linhas << QString::fromUtf8(resto.left(i));
        resto.remove(0, i + 1);
      }
    });
    // Standard error stays on its own channel, so only stdout lines reach linhas.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(pastaSimuladores() + nome, args);
    EXPECT_TRUE(p.waitForStarted(5000)) << nome.toStdString();
    // The constructor blocks until a line starting with PRONTO has been printed, so no test writes
    // to the simulator early. If that never happens, the lines seen so far are shown joined by
    // '|'.
    EXPECT_TRUE(esperar("PRONTO")) << linhas.join('|').toStdString();
  }
  ~Simulador() {
    // kill rather than terminate: the simulator is stopped at once, with the wait again capped at
    // two seconds.
    p.kill();
    p.waitForFinished(2000);
  }
  // Matches by prefix over every line received so far, not only new ones, so a line that arrived
  // earlier also satisfies a later wait.
  bool esperar(const QString& inicio, int ms = 20000) {
    return esperarAte([&] { return std::any_of(linhas.begin(), linhas.end(), [&](const QString& l) { return l.startsWith(inicio); }); }, ms);
  }
  // Counts exact whole-line matches, unlike esperar and primeira, which match by prefix.
  int contar(const QString& linha) const { return int(linhas.count(linha)); }
  void escrever(const QString& linha) {
    // Each command is one newline-terminated line on the simulator's stdin, flushed for up to one
    // second.
    p.write((linha + "\n").toUtf8());
    p.waitForBytesWritten(1000);
  }
  // Returns the first line with the given prefix, or an empty string when none has arrived yet.
  QString primeira(const QString& inicio) const {
    for (const auto& l : linhas)
      if (l.startsWith(inicio)) return l;
    return {};
  }
};

// Builds the parameters of a serial reader, type "S": 9600 baud, 8 data bits, 1 stop bit, no
// parity and no flow control. Feedback is on unless the caller passes 0.
ParametrosLeitor leitorSerial(const QString& porta, int feedback = 1) {
  ParametrosLeitor p;
  p.porta_leitor = porta;
  p.tipo_leitor = "S";
  p.bits_segundos_leitor = 9600;
  p.bits_dados_leitor = 8;
  p.Bits_Parada_leitor = 1;
  p.Paridade_leitor = "Nenhum";
  p.Controle_Fluxo_leitor = "Nenhum";
  p.ENVIAR_FEEDBACK_LEITOR_SERIAL = feedback;
  return p;
}

// Dialogs answered from a script, without the module loaded.
class Dispositivos : public ::testing::Test {
 protected:
  void SetUp() override {
    // Test mode moves the standard locations into a test folder, so PORT.INI written here leaves
    // the user's real settings alone. Removing the file makes each test start without one.
    QStandardPaths::setTestModeEnabled(true);  // PORT.INI of a test user folder
    QFile::remove(DiretorioTemporario() + ArquivoPortas);
    // Every dialog the code under test opens is answered by this script, so a test that expects a
    // dialog must script it first.
    dialogos = std::make_shared<DialogosRoteiro>();
    definirDialogos(dialogos);
  }
  void TearDown() override {
    // Answers that were scripted but never used fail the test here, before the script is removed.
    dialogos->verificarFim();
    definirDialogos(nullptr);
  }
  std::shared_ptr<DialogosRoteiro> dialogos;
};

}  // namespace

// --- Framer -----------------------------------------------------------------------------------

TEST(Enquadrador, CutsPacketsByStartAndStopStrings) {
  struct Caso {
    QString inicio, fim;
    bool incluir;
    QList<QByteArray> pedacos;
    QStringList esperado;
  };
  // Each case feeds the chunks in order. In the first, a stop split across "0123\r" and
  // "\n4567\r\n" still yields "7891000123" and "4567". In the second, "C" has no stop and stays
  // pending. In the third, "lixo" before the start is dropped, start and stop are kept because
  // incluir is true, and "\x02M" waits. In the fourth, a stop that comes before any start is
  // ignored.
  const QList<Caso> casos = {
      {"", "\r\n", false, {"789100", "0123\r", "\n4567\r\n"}, {"7891000123", "4567"}},
      {"", "\r\n", false, {"A\r\nB\r\nC"}, {"A", "B"}},
      {"\x02", "\x03", true, {"lixo\x02" "E001", "234\x03\x02M"}, {"\x02" "E001234\x03"}},
      {"\x02", "\x03", false, {"\x03\x02" "E1\x03"}, {"E1"}},
  };
  for (const auto& c : casos) {
    // A fresh framer for each case, so a half packet left over from one case cannot leak into the
    // next.
    EnquadradorPacotes e;
    e.StartString = c.inicio;
    e.StopString = c.fim;
    e.IncludeStrings = c.incluir;
    QStringList recebidos;
    QObject::connect(&e, &EnquadradorPacotes::pacote, [&](const QString& p) { recebidos << p; });
    // Chunks are fed one at a time, the way reads from a device would deliver them.
    for (const auto& b : c.pedacos) e.receber(b);
    EXPECT_EQ(recebidos, c.esperado) << c.esperado.join('|').toStdString();
  }
  // While discarding nothing that arrives is kept.
  EnquadradorPacotes e;
  e.StopString = "\r\n";
  QStringList recebidos;
  QObject::connect(&e, &EnquadradorPacotes::pacote, [&](const QString& p) { recebidos << p; });
  // While discarding is on, "PERDIDA\r\n" is thrown away whole, so once it is off only "BOA" comes
  // out.
  e.definirDescartando(true);
  e.receber("PERDIDA\r\n");
  e.definirDescartando(false);
  e.receber("BOA\r\n");
  EXPECT_EQ(recebidos, QStringList({"BOA"}));
}

// A start whose stop never comes (a noisy line, a flooding device) cannot grow the buffer without
// limit: past LimiteBuffer the half packet is dropped, its rest is thrown away up to its stop, and
// the next packet is read as usual.
TEST(Enquadrador, AHalfPacketThatOutgrowsTheBufferIsDroppedAndReadingGoesOn) {
  // Runs once with a start string and once without one, where the stop alone delimits packets.
  for (const QString& inicio : {QStringLiteral("\x02"), QString()}) {
    EnquadradorPacotes e;
    e.StartString = inicio;
    e.StopString = "\x03";
    QStringList recebidos;
    qsizetype maior = 0;
    QObject::connect(&e, &EnquadradorPacotes::pacote, [&](const QString& p) { recebidos << p; });
    e.receber(QByteArray(inicio.toLatin1()) + "E1\x03");
    // A start with no stop yet: this is the half packet that the flood below pushes past the
    // limit.
    e.receber(inicio.toLatin1());
    const QByteArray lixo(4096, 'x');
    // 1024 chunks of 4096 bytes each. After every chunk the buffered byte count is recorded, so
    // the peak can be compared with LimiteBuffer.
    for (int i = 0; i < 1024; ++i) {  // 4 MiB without a stop
      e.receber(lixo);
      maior = qMax(maior, e.pendentes());
    }
    EXPECT_LE(maior, EnquadradorPacotes::LimiteBuffer);
    // The flood ends at "fim do lixo\x03", which is thrown away. "E2" follows whole, and "E3"
    // stays buffered because it has no stop.
    e.receber("fim do lixo\x03" + inicio.toLatin1() + "E2\x03" + inicio.toLatin1() + "E3");
    // Three times LimiteBuffer of filler overflows the pending "E3", which is dropped along with
    // everything up to the next stop. That is why "E3" never comes out while "E4" does.
    e.receber(QByteArray(EnquadradorPacotes::LimiteBuffer * 3, 'y') + "\x03" + inicio.toLatin1() + "E4\x03");
    e.receber(inicio.toLatin1() + "E5\x03");
    EXPECT_EQ(recebidos, QStringList({"E1", "E2", "E4", "E5"})) << "start " << inicio.toStdString();
    // Counts the bytes thrown away, which include the whole 4 MiB flood, so the total is above
    // 4*1024*1024.
    EXPECT_GT(e.transbordados(), 4 * 1024 * 1024);
  }
  // While a handler runs, whole packets wait; a flood behind them drops only the half packet.
  EnquadradorPacotes e;
  e.StopString = "\r\n";
  QStringList recebidos;
  bool inundar = true;
  // The handler calls receber again while "A" is still being handled: first two whole packets,
  // then 400 KiB with no stop.
  QObject::connect(&e, &EnquadradorPacotes::pacote, [&](const QString& p) {
    recebidos << p;
    if (!inundar) return;
    inundar = false;
    e.receber("B\r\nC\r\n");
    for (int i = 0; i < 100; ++i) e.receber(QByteArray(4096, 'z'));
    // Even inside the handler, the buffer stays within LimiteBuffer.
    EXPECT_LE(e.pendentes(), EnquadradorPacotes::LimiteBuffer);
  });
  e.receber("A\r\n");
  // The flood is discarded up to "resto\r\n". B and C, which were queued before the flood, are
  // still delivered, and D comes after them.
  e.receber("resto\r\nD\r\n");
  EXPECT_EQ(recebidos, QStringList({"A", "B", "C", "D"}));
}

// --- Serial reader ----------------------------------------------------------------------------

TEST_F(Dispositivos, ReaderLabelArrivesAsOnePacketWithoutCrLf) {
  ParPty par;
  ConexaoLeitor leitor;
  leitor.definirParametros(leitorSerial(par.modulo));
  QStringList pacotes;
  // lerPacoteLeitor is the hook that receives each framed label.
  leitor.lerPacoteLeitor = [&](const QString& p) { pacotes << p; };
  leitor.abrirConexaoLeitor();
  // ASSERT rather than EXPECT: with no open port, the simulator below would be writing to nothing.
  ASSERT_TRUE(leitor.conectado());

  // The label given on the command line is expected as the first packet, before the one written on
  // stdin.
  Simulador sim("sim-leitor", {"--dispositivo", par.simulador, "--manter", "00012345678901234"});
  sim.escrever("P000000000123");
  // Waits for exactly two packets; on timeout, the packets received so far are printed.
  ASSERT_TRUE(esperarAte([&] { return pacotes.size() == 2; })) << pacotes.join('|').toStdString();
  EXPECT_EQ(pacotes, QStringList({"00012345678901234", "P000000000123"}));
  // registradas records every dialog shown, so an empty list means the reader opened without any
  // message.
  EXPECT_TRUE(dialogos->registradas.isEmpty());
}

TEST_F(Dispositivos, ReaderPacketDuringProcessingIsDropped) {
  // Processing that lets events run (a message box) and processing that keeps the thread busy.
  for (bool deixaEventos : {true, false}) {
    // A fresh pseudo-terminal pair, reader and simulator for each mode, so bytes from one round
    // cannot reach the next.
    ParPty par;
    ConexaoLeitor leitor;
    leitor.definirParametros(leitorSerial(par.modulo));
    leitor.abrirConexaoLeitor();
    ASSERT_TRUE(leitor.conectado());
    Simulador sim("sim-leitor", {"--dispositivo", par.simulador, "--manter"});

    QStringList pacotes;
    // While handling ETIQUETA1, the handler suspends the reader, makes the simulator send
    // ETIQUETA2 and waits until those bytes have reached the module's side. That guarantees the
    // second label arrives during the suspension.
    leitor.lerPacoteLeitor = [&](const QString& p) {
      pacotes << p;
      if (p != "ETIQUETA1") return;
      leitor.suspenderLeitorSerial();
      sim.escrever("ETIQUETA2");  // read while the first is being processed
      // The second label reaches the port (its buffer or the driver's) before the processing ends.
      const int fd = int(leitor.ComPortLeitor->handle());
      // Adds the bytes waiting in the driver, the bytes already in QSerialPort's buffer and the
      // bytes the framer has discarded. Whichever stage holds the second label, this total grows.
      auto pendentes = [&] {
        int n = 0;
        ::ioctl(fd, FIONREAD, &n);
        return leitor.ComPortLeitor->bytesAvailable() + n + leitor.ComDataPacket1->descartados();
      };
      if (deixaEventos) {
        // With events running, QSerialPort can read the bytes and pass them to the framer, which
        // discards them while the reader is suspended.
        ASSERT_TRUE(esperarAte([&] { return pendentes() >= 11; }));
        rodarEventos(100);
      } else {
        // With no events running, only the driver count can grow. The loop polls in 10 ms steps,
        // up to 2000 times.
        for (int i = 0; i < 2000 && pendentes() < 11; ++i) QThread::msleep(10);
        ASSERT_GE(pendentes(), 11);
      }
      // The reader is released only after ETIQUETA2 has arrived, and releasing it must not deliver
      // that label.
      leitor.liberarLeitorSerial();
    };
    sim.escrever("ETIQUETA1");
    ASSERT_TRUE(esperarAte([&] { return pacotes.size() == 1; }));
    rodarEventos(200);
    // A label sent after the release shows that reading resumed: ETIQUETA3 follows ETIQUETA1 with
    // nothing in between.
    sim.escrever("ETIQUETA3");
    ASSERT_TRUE(esperarAte([&] { return pacotes.size() == 2; }));
    rodarEventos(200);
    EXPECT_EQ(pacotes, QStringList({"ETIQUETA1", "ETIQUETA3"})) << "deixaEventos " << deixaEventos;
  }
}

TEST_F(Dispositivos, ReaderHalfLabelCutByProcessingIsNotGluedToTheNext) {
  ConexaoLeitor leitor;
  // The port path is never opened; the test feeds the framer directly through receber.
  leitor.definirParametros(leitorSerial("/nao/aberta"));
  leitor.ComDataPacket1->StopString = "\r\n";  // as opening sets it
  QStringList pacotes;
  leitor.lerPacoteLeitor = [&](const QString& p) {
    pacotes << p;
    leitor.suspenderLeitorSerial();
    leitor.ComDataPacket1->receber("UETA2\r\n");  // the rest of the second label, thrown away
    leitor.liberarLeitorSerial();
  };
  // ETIQUETA1 is whole, and "ETIQ" is the start of the second label, pending when the handler
  // suspends. The rest arrives during the suspension and is thrown away, and "ETIQ" goes with it,
  // so "ETIQUETA3" below comes out on its own.
  leitor.ComDataPacket1->receber("ETIQUETA1\r\nETIQ");
  // The handler is replaced before the next chunk, so later packets are only recorded.
  leitor.lerPacoteLeitor = [&](const QString& p) { pacotes << p; };
  leitor.ComDataPacket1->receber("ETIQUETA3\r\n");
  EXPECT_EQ(pacotes, QStringList({"ETIQUETA1", "ETIQUETA3"}));

  // A whole label that came with the first, before the processing began, is still read.
  pacotes.clear();
  bool primeira = true;
  leitor.lerPacoteLeitor = [&](const QString& p) {
    pacotes << p;
    // std::exchange returns the old value and sets primeira to false, so only the first packet
    // suspends and releases the reader.
    if (!std::exchange(primeira, false)) return;
    leitor.suspenderLeitorSerial();
    leitor.liberarLeitorSerial();
  };
  // ETIQUETA5 was already whole in the buffer when the suspension began, so it is delivered after
  // the handler returns. Only the half "ETIQ" is lost, and ETIQUETA6 arrives alone.
  leitor.ComDataPacket1->receber("ETIQUETA4\r\nETIQUETA5\r\nETIQ");
  leitor.ComDataPacket1->receber("ETIQUETA6\r\n");
  EXPECT_EQ(pacotes, QStringList({"ETIQUETA4", "ETIQUETA5", "ETIQUETA6"}));
}

TEST_F(Dispositivos, ReaderSuspensionEndsWithItsScopeEvenOnError) {
  ConexaoLeitor leitor;
  leitor.definirParametros(leitorSerial("/nao/aberta"));
  leitor.ComDataPacket1->StopString = "\r\n";  // as opening sets it
  QStringList pacotes;
  leitor.lerPacoteLeitor = [&](const QString& p) {
    pacotes << p;
    // The guard suspends the reader in its constructor and releases it in its destructor, which
    // also runs when the exception below unwinds the handler.
    const SuspensaoLeitorSerial suspensao(&leitor);
    { const SuspensaoLeitorSerial passo(&leitor); }  // a step inside releases nothing
    leitor.ComDataPacket1->receber("DURANTE\r\n");  // arrives while the label is processed: thrown away
    throw Erro("falha no meio da leitura");          // the event guard takes it
  };
  leitor.ComDataPacket1->receber("ETIQUETA1\r\n");
  leitor.lerPacoteLeitor = [&](const QString& p) { pacotes << p; };
  leitor.ComDataPacket1->receber("ETIQUETA2\r\n");
  EXPECT_EQ(pacotes, QStringList({"ETIQUETA1", "ETIQUETA2"})) << "the reader was released by the failed handler's scope";

  // A reader destroyed inside the scope, and no reader at all, are left alone.
  {
    auto* outro = new ConexaoLeitor;
    outro->definirParametros(leitorSerial("/nao/aberta"));
    const SuspensaoLeitorSerial suspensao(outro);
    // The reader is deleted while its guard is still alive, so the guard's destructor runs after
    // its reader is gone.
    delete outro;
  }
  { const SuspensaoLeitorSerial nenhum(nullptr); }
}

TEST_F(Dispositivos, ReaderFeedbackWritesExactlyFiveBel) {
  struct Caso {
    QString tipo;
    int feedback;
    int bels;
  };
  // Each case gives the reader type, the feedback flag and the expected BEL count: a serial reader
  // with feedback gets five, one without feedback gets none, and type "L" gets none even with
  // feedback on.
  for (const Caso& c : {Caso{"S", 1, 5}, Caso{"S", 0, 0}, Caso{"L", 1, 0}}) {
    ParPty par;
    ConexaoLeitor leitor;
    auto p = leitorSerial(par.modulo, c.feedback);
    leitor.definirParametros(p);
    leitor.abrirConexaoLeitor();
    ASSERT_TRUE(leitor.conectado());
    // The type is changed after opening, so the port is open over the pseudo-terminal while
    // feedback depends on the type at send time.
    leitor.parametros.tipo_leitor = c.tipo;
    Simulador sim("sim-leitor", {"--dispositivo", par.simulador, "--manter"});
    // After opening, this reader is the one that atual() returns.
    EXPECT_EQ(ConexaoLeitor::atual(), &leitor);
    leitor.enviarAvisoLeitor();
    // The test first waits for the expected count, then runs events for 400 ms more, so any extra
    // BEL sent would also be counted.
    if (c.bels) {
      ASSERT_TRUE(esperarAte([&] { return sim.contar("BEL") >= c.bels; }));
    }
    rodarEventos(400);
    EXPECT_EQ(sim.contar("BEL"), c.bels) << c.tipo.toStdString() << c.feedback;
  }
}

TEST_F(Dispositivos, ReaderPortSettingsAsStored) {
  ParPty par;
  struct Caso {
    int baud;
    QString paridade, fluxo;
    int baudEsperado;
    QSerialPort::Parity paridadeEsperada;
    QSerialPort::FlowControl fluxoEsperado;
  };
  // The second case uses values outside the known ones: 115200 ends up as 9600, the upper-case
  // "PAR" maps to space parity while "Par" maps to even, and an unknown flow-control name maps to
  // none.
  const QList<Caso> casos = {
      {19200, "Par", "Hardware", 19200, QSerialPort::EvenParity, QSerialPort::HardwareControl},
      {115200, "PAR", "qualquer", 9600, QSerialPort::SpaceParity, QSerialPort::NoFlowControl},
      {38400, "Ímpar", "Software", 38400, QSerialPort::OddParity, QSerialPort::SoftwareControl},
  };
  // Each case reopens the same pseudo-terminal with a fresh reader.
  for (const auto& c : casos) {
    ConexaoLeitor leitor;
    auto p = leitorSerial(par.modulo);
    p.bits_segundos_leitor = c.baud;
    p.bits_dados_leitor = 7;
    p.Bits_Parada_leitor = 2;
    p.Paridade_leitor = c.paridade;
    p.Controle_Fluxo_leitor = c.fluxo;
    leitor.definirParametros(p);
    leitor.abrirConexaoLeitor();
    EXPECT_EQ(leitor.ComPortLeitor->baudRate(), c.baudEsperado);
    EXPECT_EQ(leitor.ComPortLeitor->parity(), c.paridadeEsperada) << c.paridade.toStdString();
    EXPECT_EQ(leitor.ComPortLeitor->flowControl(), c.fluxoEsperado);
    EXPECT_EQ(leitor.ComPortLeitor->dataBits(), QSerialPort::Data7);
    EXPECT_EQ(leitor.ComPortLeitor->stopBits(), QSerialPort::TwoStop);
  }
}

TEST_F(Dispositivos, ReaderWithoutPortIsReportedOnce) {
  ConexaoLeitor leitor;
  // porta_leitor becomes an invalid QVariant rather than an empty string, so the reader has no
  // port value at all.
  auto p = leitorSerial({});
  p.porta_leitor = QVariant();
  leitor.definirParametros(p);
  // The message dialog is scripted by its class name and exact text, including the leading CR LF
  // and the trailing space.
  dialogos->esperar("TF_MensagemExpedicaoNovo",
                    "\r\nÉ necessário configurar a porta do Leitor no Parâmetros de Produção! ");
  leitor.abrirConexaoLeitor();
  EXPECT_FALSE(leitor.conectado());
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].texto, "\r\nÉ necessário configurar a porta do Leitor no Parâmetros de Produção! ");
  // tamanhoFonte records the font size the message asked for.
  EXPECT_EQ(dialogos->registradas[0].tamanhoFonte, 20);

  // A port that cannot be opened fails silently.
  dialogos->limpar();
  // limpar clears the recorded dialogs, so the next check sees only new ones.
  leitor.parametros.porta_leitor = "/nao/existe/leitor";
  leitor.abrirConexaoLeitor();
  EXPECT_FALSE(leitor.conectado());
  EXPECT_TRUE(dialogos->registradas.isEmpty());

  // The set-up button of a workstation without a serial reader.
  leitor.parametros.tipo_leitor = "L";
  // With type "L", the set-up button shows an information box instead of the port dialog.
  dialogos->esperar(TipoInteracao::Informacao, "Terminal não esta configurado para utilização de leitor !");
  leitor.B_PortaClick();
  EXPECT_EQ(dialogos->textos(), QStringList({"Terminal não esta configurado para utilização de leitor !"}));
}

TEST_F(Dispositivos, ReaderPortSetUpKeepsItsSettingsInPortIni) {
  ParPty par;
  ConexaoLeitor leitor;
  leitor.definirParametros(leitorSerial(par.modulo));
  leitor.abrirConexaoLeitor();
  ASSERT_TRUE(leitor.conectado());
  // The scripted action sets the baud combo and accepts, as a user would. qobject_cast checks that
  // the dialog really is the port dialog before its fields are touched.
  dialogos->esperar("TDialogoPortaSerial").agir([](QDialog* d) {
    auto* dlg = qobject_cast<TDialogoPortaSerial*>(d);
    ASSERT_NE(dlg, nullptr);
    dlg->cbBaud->setCurrentText("19200");
    dlg->accept();
  });
  leitor.B_PortaClick();
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].tipo, "TDialogoPortaSerial");
  // The running port takes the settings at once; the file keeps them.
  EXPECT_EQ(leitor.ComPortLeitor->baudRate(), 19200);
  // The settings are read back from the same path the module writes, under the Leitor group.
  QSettings ini(DiretorioTemporario() + ArquivoPortas, QSettings::IniFormat);
  EXPECT_EQ(ini.value("Leitor/BaudRate").toInt(), 19200);
  EXPECT_EQ(ini.value("Leitor/Port").toString(), par.modulo);

  // Cancelled: nothing changes.
  dialogos->esperar("TDialogoPortaSerial");
  // Scripted with no action, the dialog is closed as rejected, so the port keeps 19200.
  leitor.B_PortaClick();
  EXPECT_EQ(leitor.ComPortLeitor->baudRate(), 19200);
}

TEST_F(Dispositivos, SoundsPlayTheirFileOrBeep) {
  QTemporaryDir dir;
  // An empty file is enough, because playback is replaced below and only the path handed to it
  // matters.
  const QString ok = dir.filePath("ok.wav");
  QFile f(ok);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  QStringList tocados;
  // Replaces playback with a recorder that stores the path of each sound played.
  definirSaidaSom([&](const QString& a) { tocados << a; });
  // One environment variable per sound names its file; the second names a path that is never
  // created.
  qputenv("KOVRA_SOM_OK", ok.toLocal8Bit());
  qputenv("KOVRA_SOM_PEDIDO", dir.filePath("nao-existe.wav").toLocal8Bit());
  {
    ConexaoLeitor leitor;
    leitor.SomOK();
    leitor.SomPedido();
  }
  // The environment and the sound output are restored after the reader has been destroyed, so
  // later tests play as usual.
  qunsetenv("KOVRA_SOM_OK");
  qunsetenv("KOVRA_SOM_PEDIDO");
  definirSaidaSom({});
  EXPECT_EQ(tocados, QStringList({ok, QString()}));  // a missing file gives the beep
}

TEST_F(Dispositivos, TypingGuardWipesSlowTyping) {
  for (bool permite : {false, true}) {
    QLineEdit edit;
    // The guard watches the line edit, and the callback decides whether typing by hand is allowed.
    GuardaDigitacaoLeitor guarda(&edit, [&] { return permite; });
    auto tecla = [&](const QString& t) {
      // Sends a KeyPress carrying the text t straight to the edit, synchronously, as a keyboard
      // would.
      QKeyEvent e(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, t);
      QCoreApplication::sendEvent(&edit, &e);
    };
    QElapsedTimer desdePrimeira;
    desdePrimeira.start();
    tecla("1");
    // 400 ms between keys, far slower than a reader types.
    rodarEventos(400);
    tecla("2");  // a later key does not restart the timer
    // (Checked only when the machine kept up: a stall past 620 ms lets the timer fire early.)
    if (!permite && desdePrimeira.elapsed() < 600) {
      EXPECT_FALSE(edit.text().isEmpty());
      EXPECT_LT(guarda.TimerLeitorUSB.remainingTime(), 450);  // a restart would leave ~620
    }
    if (permite) {
      EXPECT_FALSE(guarda.TimerLeitorUSB.isActive());
      // With typing allowed the timer never starts, and after 750 ms the text is still intact.
      rodarEventos(750);
      EXPECT_EQ(edit.text(), "12");  // the keys typed themselves
    } else {
      // Without permission, the edit is wiped when the timer started by the first key fires.
      EXPECT_TRUE(esperarAte([&] { return edit.text().isEmpty(); }));
      EXPECT_GE(desdePrimeira.elapsed(), 580);  // 620 ms, less a coarse timer's 5 %
      EXPECT_FALSE(guarda.TimerLeitorUSB.isActive());
    }
  }
}

// --- Scale ------------------------------------------------------------------------------------

namespace {
// Serial scale parameters: frame start byte 2, stop byte 3, "E" for stable and "M" for
// oscillating, stability at position 2, weight at position 3 in a 6-character string, with three
// decimals.
TParametrizacaoPeriferico balancaGenerica(const QString& porta) {
  TParametrizacaoPeriferico p;
  p.Parametrizado = true;
  p.PortaComunicacao = porta;
  p.BitsSegundos = 9600;
  p.BitsDados = 8;
  p.BitsParada = 1;
  p.Paridade = ppNenhum;
  p.ControleFluxo = cfNenhum;
  p.CaracterInicio = 2;
  p.CaracterFim = 3;
  p.CaracterEstab = "E";
  p.CaracterOsc = "M";
  p.PosicoesInicioEstab = 2;
  p.PosicoesInicioPeso = 3;
  p.TamanhoString = 6;
  p.NumeroDecimais = 3;
  p.UtilizaEstabilizacaoBalanca = 1;
  p.balancaComunicacao = "S";
  return p;
}
}  // namespace

TEST_F(Dispositivos, ScaleFramesOverSerialBecomeWeights) {
  ParPty par;
  // KOVRA_PORTA_COM7 points the name COM7 at the pseudo-terminal, so the module opens it under its
  // usual name.
  qputenv("KOVRA_PORTA_COM7", par.modulo.toLocal8Bit());
  const auto p = balancaGenerica("COM7");
  QSerialPort porta;
  EnquadradorPacotes framer;
  // Start and stop become one-character strings and stay in each packet, which processarString
  // then parses.
  framer.StartString = QChar(p.CaracterInicio);
  framer.StopString = QChar(p.CaracterFim);
  framer.IncludeStrings = true;
  // The framer reads from this port.
  framer.definirDispositivo(&porta);
  TBalanca balanca;
  balanca.configurar(p);
  QList<std::pair<qint64, bool>> leituras;
  // Each packet is parsed at once, and the resulting grams and stability flag are recorded in
  // order.
  QObject::connect(&framer, &EnquadradorPacotes::pacote, [&](const QString& q) {
    balanca.processarString(q);
    leituras << std::pair{balanca.FPeso.gramas(), balanca.FPesoEstavel};
  });
  ASSERT_TRUE(AbrirPortaComunicacao(&porta, p));
  Simulador sim("sim-balanca", {"--dispositivo", par.simulador, "--peso", "12.345", "--intervalo", "50"});
  // --peso 12.345 with three decimals comes back as 12345 g, stable.
  ASSERT_TRUE(esperarAte([&] { return leituras.contains(std::pair<qint64, bool>{12345, true}); }));
  // Switching the simulator to unstable and then to "7,5", with a decimal comma, gives 7500 g, not
  // stable.
  sim.escrever("instavel");
  sim.escrever("7,5");
  ASSERT_TRUE(esperarAte([&] { return leituras.contains(std::pair<qint64, bool>{7500, false}); }));
  sim.escrever("estavel");
  // last() rather than contains: the most recent reading must be stable again.
  ASSERT_TRUE(esperarAte([&] { return leituras.last() == std::pair<qint64, bool>{7500, true}; }));
  FecharPortaComunicacao(&porta);
  EXPECT_FALSE(porta.isOpen());
  qunsetenv("KOVRA_PORTA_COM7");
  EXPECT_TRUE(dialogos->registradas.isEmpty());

  // Closing kept the port's settings in PORT.INI of the user's folder.
  QSettings ini(DiretorioTemporario() + ArquivoPortas, QSettings::IniFormat);
  EXPECT_EQ(ini.value("ComPort/Port").toString(), "COM7");
  EXPECT_EQ(ini.value("ComPort/BaudRate").toInt(), 9600);

  // A workstation without a parameter row takes the kept settings back, and opens nothing.
  QSerialPort outra;
  // A default TParametrizacaoPeriferico is not parametrised. Opening fails, but the port takes its
  // name and baud rate from PORT.INI, replacing the 1200 set here.
  outra.setBaudRate(1200);
  EXPECT_FALSE(AbrirPortaComunicacao(&outra, TParametrizacaoPeriferico{}));
  EXPECT_EQ(nomePorta(outra), "COM7");
  EXPECT_EQ(outra.baudRate(), 9600);
  EXPECT_FALSE(outra.isOpen());
  EXPECT_TRUE(dialogos->registradas.isEmpty());
}

TEST_F(Dispositivos, ScaleReadingsNeverNest) {
  // The reading handler lets events run (a message box) while the scale keeps sending.
  ParPty par;
  Simulador sim("sim-balanca", {"--dispositivo", par.simulador, "--protocolo", "digitron", "--peso", "3.25",
                                "--intervalo", "20"});
  auto p = balancaGenerica(par.modulo);
  QSerialPort porta;
  ConexaoBalanca conexao;
  // ParametrosQuadro::de takes from the parameters the frame settings that lerQuadroDigitron uses.
  const auto pq = ParametrosQuadro::de(p);
  int profundidade = 0, maxima = 0, leituras = 0;
  std::optional<Peso> ultimo;
  // profundidade counts the handler calls currently running, and maxima keeps the highest count
  // seen. The first call runs events for 300 ms while frames keep coming every 20 ms, so a nested
  // call would push maxima to 2.
  conexao.processarLeituraBalanca = [&](const QString& leitura) {
    maxima = std::max(maxima, ++profundidade);
    ultimo = lerQuadroDigitron(pq, leitura).pesoEstavel;
    if (++leituras == 1) rodarEventos(300);
    --profundidade;
  };
  conexao.abrirConexaoBalanca(p, &porta);
  ASSERT_TRUE(porta.isOpen());
  ASSERT_TRUE(esperarAte([&] { return leituras >= 5; }));
  EXPECT_EQ(maxima, 1);
  ASSERT_TRUE(ultimo);
  EXPECT_EQ(ultimo->gramas(), 3250);
  conexao.fechar();
  EXPECT_FALSE(porta.isOpen());
}

TEST_F(Dispositivos, SimulatorsForPeopleMakeTheirOwnPseudoTerminal) {
  // The reader simulator creates the pair itself: the station opens the link it names.
  QTemporaryDir dir;
  const QString link = dir.filePath("leitor");
  // --pty makes the simulator create its own pair, with a link at the given path; socat is not
  // used here.
  Simulador sim("sim-leitor", {"--pty", link, "--manter", "--intervalo", "100"});
  ConexaoLeitor leitor;
  leitor.definirParametros(leitorSerial(link));
  QStringList pacotes;
  leitor.lerPacoteLeitor = [&](const QString& p) { pacotes << p; };
  leitor.abrirConexaoLeitor();
  ASSERT_TRUE(leitor.conectado());
  sim.escrever("R123");
  ASSERT_TRUE(esperarAte([&] { return pacotes.size() == 1; }));
  EXPECT_EQ(pacotes, QStringList({"R123"}));
}

TEST_F(Dispositivos, PrinterSinkRecordsEveryJob) {
  QTemporaryDir dir;
  const QString saida = dir.filePath("impresso.zpl");
  // --tcp 0 lets the simulator pick a free port, which it announces in its PRONTO line.
  Simulador sim("sim-impressora", {"--tcp", "0", "--saida", saida});
  // In "PRONTO tcp <port>", section(' ', 2) takes the third field, the port number; 0 means none
  // was announced.
  const int portaTcp = sim.primeira("PRONTO tcp").section(' ', 2).toInt();
  ASSERT_GT(portaTcp, 0);
  // Each label is sent over its own connection, which is closed after writing.
  for (const QByteArray& etiqueta : {QByteArray("^XA^FDCAIXA 1^FS^XZ\n"), QByteArray("^XA^FDCAIXA 2^FS^XZ\n")}) {
    QTcpSocket s;
    s.connectToHost("127.0.0.1", quint16(portaTcp));
    ASSERT_TRUE(s.waitForConnected(3000));
    s.write(etiqueta);
    ASSERT_TRUE(s.waitForBytesWritten(3000));
    s.disconnectFromHost();
  }
  // Each label here is 20 bytes long, the number these lines carry, so two such lines mean both
  // jobs arrived.
  ASSERT_TRUE(esperarAte([&] { return sim.contar("ETIQUETA 20") == 2; }));
  QFile f(saida);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The output file holds both jobs back to back, in the order they were sent.
  EXPECT_EQ(f.readAll(), QByteArray("^XA^FDCAIXA 1^FS^XZ\n^XA^FDCAIXA 2^FS^XZ\n"));

  // The named pipe a printer port can point at.
  const QString pipe = dir.filePath("lp0");
  const QString saida2 = dir.filePath("pipe.zpl");
  Simulador simPipe("sim-impressora", {"--fifo", pipe, "--saida", saida2});
  {
    // Opening a FIFO for writing blocks until a reader has it open. The simulator is already
    // waiting, and closing the file at the end of the scope ends the job.
    QFile lp(pipe);
    ASSERT_TRUE(lp.open(QIODevice::WriteOnly));
    lp.write("^XA^XZ\n");
  }
  ASSERT_TRUE(simPipe.esperar("ETIQUETA 7"));
  QFile f2(saida2);
  ASSERT_TRUE(f2.open(QIODevice::ReadOnly));
  EXPECT_EQ(f2.readAll(), QByteArray("^XA^XZ\n"));
}

TEST_F(Dispositivos, ToledoFramesOverTcp) {
  Simulador sim("sim-balanca", {"--tcp", "0", "--protocolo", "toledo", "--peso", "250.5", "--intervalo", "50"});
  const int portaTcp = sim.primeira("PRONTO tcp").section(' ', 2).toInt();
  ASSERT_GT(portaTcp, 0);
  auto p = balancaGenerica({});
  p.balancaComunicacao = "I";
  p.balancaIP = "127.0.0.1";
  p.balancaIpPorta = portaTcp;
  QTcpSocket socket;
  const auto pq = ParametrosQuadro::de(p);
  QList<LeituraQuadro> leituras;
  // Each chunk readyRead delivers is parsed as one Toledo frame.
  QObject::connect(&socket, &QTcpSocket::readyRead, [&] { leituras << lerQuadroToledo(pq, QString::fromLatin1(socket.readAll())); });
  EXPECT_FALSE(AbrirPortaComunicacao(&socket, p));  // data arrives by event
  // The check's own pauses are short; on a loaded machine the test waits for the connection first.
  ASSERT_TRUE(esperarAte([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
  // Once connected, the check returns a RelatoPorta that tests true.
  ASSERT_TRUE(VerificarConexaoIP(&socket));
  ASSERT_TRUE(esperarAte([&] { return !leituras.isEmpty(); }));
  const auto& l = leituras.first();
  EXPECT_TRUE(l.campoEstavelCompleto);
  EXPECT_FALSE(l.oscilando);
  ASSERT_TRUE(l.pesoEstavel);
  // --peso 250.5 is read as 250500 g.
  EXPECT_EQ(l.pesoEstavel->gramas(), 250500);
  sim.escrever("instavel");
  ASSERT_TRUE(esperarAte([&] { return leituras.last().oscilando; }));
  // Unstable frames carry the weight in pesoOscilacao instead of pesoEstavel.
  EXPECT_EQ(leituras.last().pesoOscilacao->gramas(), 250500);
  FecharPortaComunicacao(&socket);
  EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
  EXPECT_TRUE(dialogos->registradas.isEmpty());
}

TEST_F(Dispositivos, MissingPortMessages) {
  // Device code shows nothing: each routine reports the warning that its caller shows.
  const QString indisponivel = "Porta de Comunicação parametrizada \"%1\" não existe ou está indisponível.";
  // COM9 is mapped to a path that does not exist, so opening fails with the unavailable warning.
  qputenv("KOVRA_PORTA_COM9", "/nao/existe/ttyCOM9");
  QSerialPort porta;
  const RelatoPorta com9 = AbrirPortaComunicacao(&porta, balancaGenerica("COM9"));
  qunsetenv("KOVRA_PORTA_COM9");
  EXPECT_FALSE(com9);
  EXPECT_EQ(com9.aviso, indisponivel.arg("COM9"));

  // A workstation without a port name opens nothing and has nothing to say.
  const RelatoPorta semNome = AbrirPortaComunicacao(&porta, balancaGenerica({}));
  EXPECT_FALSE(semNome);
  EXPECT_TRUE(semNome.aviso.isEmpty());

  // A network scale that does not answer.
  QTcpServer livre;
  // Listening on port 0 takes a free port. Closing the server leaves nothing listening on that
  // number, so the connection below cannot succeed.
  ASSERT_TRUE(livre.listen(QHostAddress::LocalHost, 0));
  const quint16 numero = livre.serverPort();
  livre.close();
  auto p = balancaGenerica({});
  p.balancaIP = "127.0.0.1";
  p.balancaIpPorta = numero;
  QTcpSocket socket;
  EXPECT_FALSE(AbrirPortaComunicacao(&socket, p));
  const RelatoPorta ip = VerificarConexaoIP(&socket);
  EXPECT_FALSE(ip);
  EXPECT_EQ(ip.aviso, indisponivel.arg(QStringLiteral("127.0.0.1:%1").arg(numero)));
  auto invalida = p;
  // 70000 is outside the TCP port range of 0 to 65535, so opening reports an invalid port.
  invalida.balancaIpPorta = 70000;
  EXPECT_EQ(AbrirPortaComunicacao(&socket, invalida).aviso,
            "Não foi possível abrir a porta de comunicação \"127.0.0.1:70000\rPorta TCP inválida.");

  // Anything else is an unknown device.
  QObject outro;
  // A plain QObject is neither a serial port nor a socket.
  const RelatoPorta desconhecido = AbrirPortaComunicacao(&outro, p);
  EXPECT_FALSE(desconhecido);
  EXPECT_EQ(desconhecido.aviso, "Dispositivo desconhecido.\nEntre em contato com o suporte técnico!");

  // The scale connection of a weighing screen hands the warnings over, in order.
  ConexaoBalanca conexao;
  // With a null port, the network connection is tried, and its warnings come back in avisos
  // instead of being shown.
  p.balancaComunicacao = "I";
  EXPECT_EQ(conexao.abrirConexaoBalanca(p, nullptr).avisos,
            QStringList({indisponivel.arg(QStringLiteral("127.0.0.1:%1").arg(numero))}));
  EXPECT_TRUE(dialogos->registradas.isEmpty());
}

TEST_F(Dispositivos, PortNamesMapToDevicePaths) {
  // With no PORT.INI entry or environment variable, COM3 maps to /dev/ttyS2, counting from zero,
  // and LPT1 to /dev/lp0, while an absolute path is kept as it is.
  EXPECT_EQ(caminhoDispositivo("COM3"), "/dev/ttyS2");
  EXPECT_EQ(caminhoDispositivo("LPT1"), "/dev/lp0");
  EXPECT_EQ(caminhoDispositivo("/dev/ttyUSB0"), "/dev/ttyUSB0");
  {
    // The QSettings object is scoped so it writes the file when destroyed, before
    // caminhoDispositivo reads it.
    QSettings ini(DiretorioTemporario() + ArquivoPortas, QSettings::IniFormat);
    ini.setValue("Portas/COM3", "/dev/ttyUSB1");
    ini.setValue("Portas/LPT2", "/dev/usb/lp0");
  }
  EXPECT_EQ(caminhoDispositivo("COM3"), "/dev/ttyUSB1");
  // The lower-case "lpt2" still finds the LPT2 key.
  EXPECT_EQ(caminhoDispositivo("lpt2"), "/dev/usb/lp0");
  // The environment variable takes precedence over PORT.INI.
  qputenv("KOVRA_PORTA_COM3", "/dev/ttyACM0");
  EXPECT_EQ(caminhoDispositivo("COM3"), "/dev/ttyACM0");
  qunsetenv("KOVRA_PORTA_COM3");
  EXPECT_FALSE(PortaSerialExiste("/nao/existe"));
}

TEST_F(Dispositivos, PortIniRoundTrip) {
  QSerialPort a;
  // Sets the name COM4; the QSerialPort's own port name becomes the device, as checked below.
  definirNomePorta(a, "COM4");
  a.setBaudRate(19200);
  a.setDataBits(QSerialPort::Data7);
  a.setStopBits(QSerialPort::TwoStop);
  a.setParity(QSerialPort::EvenParity);
  a.setFlowControl(QSerialPort::HardwareControl);
  // The same settings are written twice: once in the default group and once in the Leitor group.
  GravarConfiguracaoPorta(a, {}, ArquivoPortas);
  GravarConfiguracaoPorta(a, {}, ArquivoPortas, "Leitor");
  QSerialPort b;
  ASSERT_TRUE(CarregarConfiguracaoPorta(b, {}, ArquivoPortas));
  EXPECT_EQ(nomePorta(b), "COM4");
  EXPECT_EQ(b.portName(), "ttyS3");  // /dev/ttyS3
  EXPECT_EQ(b.baudRate(), 19200);
  EXPECT_EQ(b.dataBits(), QSerialPort::Data7);
  EXPECT_EQ(b.stopBits(), QSerialPort::TwoStop);
  EXPECT_EQ(b.parity(), QSerialPort::EvenParity);
  EXPECT_EQ(b.flowControl(), QSerialPort::HardwareControl);
  // The file lives in the user's own folder, not in a shared temporary one.
  EXPECT_FALSE(DiretorioTemporario().startsWith(QDir::tempPath()));
  // The folder grants other users neither read nor write permission.
  EXPECT_EQ(QFileInfo(DiretorioTemporario()).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);
  QSerialPort c;
  // Loading a group that was never written returns false.
  EXPECT_FALSE(CarregarConfiguracaoPorta(c, {}, ArquivoPortas, "Inexistente"));
}

// --- Parameters and port detection (database) -------------------------------------------------

class DispositivosBanco : public TesteModulo {
 protected:
  // Test mode is turned on before the base SetUp runs. The three scale tables are then emptied,
  // items first and then the rows they name.
  void SetUp() override {
    QStandardPaths::setTestModeEnabled(true);
    TesteModulo::SetUp();
    // Emptying all three tables gives each test only the rows it inserts itself.
    execAdmin("DELETE FROM kovra_pcp.parametro_balanca_item; DELETE FROM kovra_pcp.parametro_balanca; "
              "DELETE FROM kovra_pcp.balanca");
  }
};

TEST_F(DispositivosBanco, RecordLoadedWithItsFallBacks) {
  // Company 1, station EST01, gets model 501 ("toledo", routine 'f'), station row 601 and two
  // items: 701, the default, tied to the model, and 702, with its own path and network settings.
  // Rows 602 and 603 are bare rows for EST02 and for company 2.
  execAdmin(
      "INSERT INTO kovra_pcp.balanca (id_balanca, nome_modelo_balanca, rotina, forma_envio_peso, "
      "  posicao_inicio_seq_pesagem, tamanho_seq_pesagem) VALUES (501, 'toledo', 'f', 2, 5, 3);"
      "INSERT INTO kovra_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, balanca, porta, "
      "  sleep, caracter_estab, caracter_zerada, tamanho_string, numero_decimais, inicio_string, fim_string, "
      "  posicoes_peso, posicoes_estab, quantidade_verificacao_peso, variacao_verificacao_peso, bits_segundos, "
      "  bits_dados, bits_parada, paridade, controle_fluxo, utiliza_estabilizacao_balanca, tipo_leitor, "
      "  porta_leitor, paridade_leitor, porta_impressora_1, terminal_sem_porta_serial) "
      "VALUES (601, 1, 'EST01', 'generica', 'com1', 10, 'EST', 'MOV', 6, 3, 2, 3, 3, 2, 4, 2.6, 9600, 8, 1.5, "
      "  'par', 'hardware', 0, 'S', 'com2', 'Ímpar', '/dev/usb/lp0', 0);"
      "INSERT INTO kovra_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, id_balanca, "
      "  padrao, tamanho_string, paridade, detectar_porta_serial, comunicacao) "
      "VALUES (701, 601, 501, 1, 8, 'Ímpar', 1, 'S');"
      "INSERT INTO kovra_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, padrao, "
      "  porta, comunicacao, ip, ip_porta, forma_envio_peso) VALUES (702, 601, 0, '/dev/ttyUSB0', 'I', '10.0.0.9', 4001, 7);"
      "INSERT INTO kovra_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, porta) "
      "VALUES (602, 1, 'EST02', 'com5'), (603, 2, 'EST01', 'com6');");

  // The default item: its own values, the workstation's where it has none, the model's.
  auto r = CarregarParametrizacaoPeriferico(1, "EST01", 0);
  EXPECT_TRUE(r.Parametrizado);
  // Names come back in upper case: 'toledo' as TOLEDO, 'f' as F and 'com1' as COM1.
  EXPECT_EQ(r.Balanca, "TOLEDO");
  EXPECT_EQ(r.TipoRotinaBalanca, "F");
  EXPECT_EQ(r.PortaComunicacao, "COM1");
  EXPECT_EQ(r.TempoEspera, 10);
  // Only the first character of 'EST' and 'MOV' is kept.
  EXPECT_EQ(r.CaracterEstab, "E");
  EXPECT_EQ(r.CaracterOsc, "M");
  // The item's length of 8 takes precedence over the station's 6.
  EXPECT_EQ(r.TamanhoString, 8);
  EXPECT_EQ(r.NumeroDecimais, 3);
  EXPECT_EQ(r.QuantidadeVerificacaoPeso, 4);
  // The station's 2.6 comes back as 3.
  EXPECT_EQ(r.VariacaoVerificacaoPeso, 3);
  EXPECT_EQ(r.BitsParada, 1.5);
  EXPECT_EQ(r.Paridade, ppImpar);
  EXPECT_EQ(r.ControleFluxo, cfHardware);
  // The item sets no stabilisation, so the station's 0 applies.
  EXPECT_EQ(r.UtilizaEstabilizacaoBalanca, 0);
  // The sending form and the indicator position come from model 501 (2 and 5).
  EXPECT_EQ(r.FormaEnvioPeso, 2);
  EXPECT_EQ(r.PosicaoInicioIndicadorPesagem, 5);
  EXPECT_EQ(r.PortaComunicacaoLeitor, "COM2");
  EXPECT_EQ(r.ParidadeLeitor, ppImpar);
  EXPECT_EQ(r.portaImpressora1, "/dev/usb/lp0");
  EXPECT_EQ(r.detectar_porta_serial, 1);
  EXPECT_EQ(r.balancaComunicacao, "S");
  EXPECT_EQ(r.id_parametro_balanca_item.toLongLong(), 701);
  EXPECT_EQ(r.id_parametro_balanca.toLongLong(), 601);

  // An item chosen by id: a path keeps its case; without a model, the workstation's name and "G".
  r = CarregarParametrizacaoPeriferico(1, "EST01", 702);
  EXPECT_EQ(r.PortaComunicacao, "/dev/ttyUSB0");
  EXPECT_EQ(r.Balanca, "GENERICA");
  EXPECT_EQ(r.TipoRotinaBalanca, "G");
  // Item 702 has no length of its own, so the station's 6 applies, and its parity falls back to
  // the station's 'par'.
  EXPECT_EQ(r.TamanhoString, 6);
  EXPECT_EQ(r.Paridade, ppPar);
  EXPECT_EQ(r.balancaComunicacao, "I");
  EXPECT_EQ(r.balancaIP, "10.0.0.9");
  EXPECT_EQ(r.balancaIpPorta, 4001);
  EXPECT_EQ(r.FormaEnvioPeso, 7);

  // A workstation without items; another company's row of the same name.
  r = CarregarParametrizacaoPeriferico(1, "EST02", 0);
  EXPECT_TRUE(r.Parametrizado);
  EXPECT_EQ(r.PortaComunicacao, "COM5");
  EXPECT_EQ(r.id_parametro_balanca_item.toLongLong(), 0);
  // Company 2's row for EST01 is picked by the company code.
  EXPECT_EQ(CarregarParametrizacaoPeriferico(2, "EST01", 0).PortaComunicacao, "COM6");

  // Frame positions and lengths are settings a plant's station row holds: out-of-range values are
  // clamped when read, so no frame routine computes with them.
  execAdmin("UPDATE kovra_pcp.parametro_balanca SET posicoes_peso = 2147483647, posicoes_estab = -2147483648,"
            " tamanho_string = 2147483647, numero_decimais = -5, posicao_inicio_medicao_ph = 2147483647"
            " WHERE id_parametro_balanca = 602");
  r = CarregarParametrizacaoPeriferico(1, "EST02", 0);
  // Values far out of range are clamped into 0..LimitePosicaoQuadro: the largest int becomes the
  // limit, while the smallest int and -5 become 0.
  EXPECT_EQ(r.PosicoesInicioPeso, LimitePosicaoQuadro);
  EXPECT_EQ(r.PosicoesInicioEstab, 0);
  EXPECT_EQ(r.TamanhoString, LimitePosicaoQuadro);
  EXPECT_EQ(r.NumeroDecimais, 0);
  EXPECT_EQ(r.PosicaoInicioMedicaoPH, LimitePosicaoQuadro);

  // Nothing found: cleared, both stabilisation settings at 1.
  r = CarregarParametrizacaoPeriferico(1, "EST99", 0);
  EXPECT_FALSE(r.Parametrizado);
  EXPECT_EQ(r.UtilizaEstabilizacaoBalanca, 1);
  EXPECT_EQ(r.UtilizaEstabilizacaoBalancao, 1);
  EXPECT_TRUE(r.PortaComunicacao.isEmpty());
  // An item id that does not exist also gives the cleared record.
  EXPECT_FALSE(CarregarParametrizacaoPeriferico(1, "EST01", 999).Parametrizado);

  // This workstation, by its name.
  qputenv("ClientName", "EST02");
  // The ClientName variable names the workstation for the overload that takes no station name.
  EXPECT_EQ(CarregarParametrizacaoPeriferico(1, 0).PortaComunicacao, "COM5");
  qunsetenv("ClientName");
}

TEST_F(DispositivosBanco, DetectionFindsTheScaleAndRecordsItsPort) {
  execAdmin(
      "INSERT INTO kovra_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, porta) "
      "VALUES (611, 1, 'EST10', 'com3');"
      "INSERT INTO kovra_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, padrao, "
      "  detectar_porta_serial, comunicacao) VALUES (711, 611, 1, 1, 'S');");
  // COM1 to COM20 all point at a missing path, so only the port set below can answer.
  for (int n = 1; n <= 20; ++n) qputenv(QStringLiteral("KOVRA_PORTA_COM%1").arg(n).toLatin1(), "/nao/existe/tty");
  ParPty par;
  // COM5 is the pseudo-terminal on which the simulated scale sends weight 1 every 20 ms.
  qputenv("KOVRA_PORTA_COM5", par.modulo.toLocal8Bit());
  Simulador sim("sim-balanca", {"--dispositivo", par.simulador, "--peso", "1", "--intervalo", "20"});

  auto p = CarregarParametrizacaoPeriferico(1, "EST10", 0);
  ASSERT_EQ(p.PortaComunicacao, "COM3");
  QSerialPort porta;
  // Opening the configured COM3 fails with the unavailable warning, which is what leads to
  // detection.
  EXPECT_EQ(AbrirPortaComunicacao(&porta, p).aviso,
            "Porta de Comunicação parametrizada \"COM3\" não existe ou está indisponível.");  // COM3 is not there
  // Detection probes the ports and leaves the one it finds open in porta, under its COM name.
  const DeteccaoPorta achada = DetectarPortaSerialBalanca(p, porta);
  EXPECT_EQ(achada.portaEncontrada, "COM5");
  EXPECT_TRUE(achada.aviso.isEmpty());
  EXPECT_TRUE(porta.isOpen());
  EXPECT_EQ(nomePorta(porta), "COM5");
  // The device code wrote nothing: its caller records the port in a transaction it commits.
  const QString portaGravada = "SELECT porta FROM kovra_pcp.parametro_balanca_item WHERE id_parametro_balanca_item = 711";
  // Before the caller writes anything, the item's porta column is still NULL.
  EXPECT_TRUE(valorAdmin(portaGravada).isNull());
  // emTransacao runs the update in a transaction it commits, after which the admin connection sees
  // COM5.
  emTransacao([&] { AtualizarPortaSerialBalanca(p, achada.portaEncontrada); });
  EXPECT_EQ(valorAdmin(portaGravada).toString(), "COM5");
  porta.close();

  // The scale is switched off: one warning, the parameter stays as it is.
  sim.p.kill();
  // The scale process is killed and waited for, and events run so its remaining output is handled.
  sim.p.waitForFinished();
  rodarEventos(100);
  qputenv("KOVRA_PORTA_COM5", "/nao/existe/tty");
  p = CarregarParametrizacaoPeriferico(1, "EST10", 0);
  // The item is set to COM8 and reloaded, so detection starts from COM8.
  execAdmin("UPDATE kovra_pcp.parametro_balanca_item SET porta = 'COM8' WHERE id_parametro_balanca_item = 711");
  p = CarregarParametrizacaoPeriferico(1, "EST10", 0);
  // The probe runs no events: a label the reader delivers meanwhile and a queued event both wait
  // until it has ended (with a nested event loop they would run inside it).
  ParPty silenciosa;  // COM8 opens and stays silent: the probe waits on it
  // COM8 opens the silent pseudo-terminal, so the probe waits on it in vain.
  qputenv("KOVRA_PORTA_COM8", silenciosa.modulo.toLocal8Bit());
  ParPty parLeitor;
  ConexaoLeitor leitor;
  leitor.definirParametros(leitorSerial(parLeitor.modulo));
  QStringList pacotes;
  leitor.lerPacoteLeitor = [&](const QString& pacote) { pacotes << pacote; };
  leitor.abrirConexaoLeitor();
  ASSERT_TRUE(leitor.conectado());
  {
    // Writes a label straight to the reader's other side, unbuffered, with no event running.
    QFile lado(parLeitor.simulador);
    ASSERT_TRUE(lado.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    lado.write("ETIQUETA\r\n");
  }
  QThread::msleep(100);  // the label reaches the reader's port (no event runs meanwhile)
  bool eventoRodou = false;
  // A zero-delay timer queues an event that only an event loop can run.
  QTimer::singleShot(0, [&] { eventoRodou = true; });
  const DeteccaoPorta perdida = DetectarPortaSerialBalanca(p, porta);
  EXPECT_FALSE(eventoRodou);
  EXPECT_TRUE(pacotes.isEmpty());
  EXPECT_EQ(perdida.aviso,
            "Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada na Estação de Trabalho!!");
  EXPECT_TRUE(perdida.portaEncontrada.isEmpty());
  // A failed detection writes nothing, so the item keeps COM8.
  EXPECT_EQ(valorAdmin(portaGravada).toString(), "COM8");
  // Once events run again, both the queued timer and the label are delivered.
  EXPECT_TRUE(esperarAte([&] { return eventoRodou && pacotes == QStringList({"ETIQUETA"}); }));

  // Detection off: nothing is probed.
  p.detectar_porta_serial = 0;
  // With detection off, the result carries neither a warning nor a port.
  const DeteccaoPorta desligada = DetectarPortaSerialBalanca(p, porta);
  EXPECT_TRUE(desligada.aviso.isEmpty());
  EXPECT_TRUE(desligada.portaEncontrada.isEmpty());
  EXPECT_TRUE(dialogos->registradas.isEmpty());
  // Removes the twenty variables set at the start, so later tests see the default port mapping.
  for (int n = 1; n <= 20; ++n) qunsetenv(QStringLiteral("KOVRA_PORTA_COM%1").arg(n).toLatin1().constData());
}
