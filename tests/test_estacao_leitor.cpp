// The loading station with a serial barcode reader on a real pseudo-terminal (socat) driven by the
// reader simulator of tools/: a label sent by the reader is taken by the packet intake, the same
// label typed is taken by the typed intake, and both decode to the same fields; a refused label
// makes the reader beep.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "station/U_ExpedicaoNovoDetalhe.h"
#include "tests/support/BancoTeste.h"
#include "tests/support/PlantaEstacao.h"

using namespace kovra;
using namespace kovra::teste;
namespace Planta = kovra::teste::PlantaEstacao;

namespace {

// Evaluates cond before anything else, so a condition already true returns at once. Otherwise it
// processes events in 20 ms slices with a 5 ms sleep between checks, which lets queued signals
// such as QProcess output and serial reads be delivered while waiting. It returns false once more
// than ms milliseconds have passed, 20000 by default.
bool esperarAte(const std::function<bool()>& cond, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

// A pseudo-terminal pair: the station opens `modulo`, the simulator writes to `simulador`.
struct ParPty {
  // Declared before socat, so in reverse-order destruction the directory holding both links is
  // removed only after the socat process has been stopped.
  QTemporaryDir dir;
  QProcess socat;
  QString modulo, simulador;
  ParPty() {
    modulo = dir.filePath("modulo");
    simulador = dir.filePath("simulador");
    // socat creates two linked pseudo-terminals in raw mode with echo off, so bytes pass through
    // unchanged. It symlinks them at the two paths; whatever is written on one end is read on the
    // other.
    socat.start("socat", {"pty,raw,echo=0,link=" + modulo, "pty,raw,echo=0,link=" + simulador});
    socat.waitForStarted();
    // The links appear some time after socat starts, so the constructor waits up to the default 20
    // s for both to exist.
    esperarAte([&] { return QFile::exists(modulo) && QFile::exists(simulador); });
  }
  ~ParPty() {
    socat.terminate();
    socat.waitForFinished(2000);
  }
};

// The reader simulator: a typed line goes out as one label; "BEL" is printed for each beep.
struct SimuladorLeitor {
  QProcess p;
  QStringList linhas;
  // Bytes after the last newline stay here until the rest of the line arrives, because output can
  // be split across readyRead signals.
  QByteArray resto;
  explicit SimuladorLeitor(const QString& dispositivo) {
    // Example: the chunk "PRON" followed by the chunk "TO\nBEL\nB" adds "PRONTO" and "BEL" to
    // linhas and leaves "B" in resto.
    QObject::connect(&p, &QProcess::readyReadStandardOutput, [this] {
      resto += p.readAllStandardOutput();
      int i;
      while ((i = resto.indexOf('\n')) >= 0) {
        linhas << QString::fromUtf8(resto.left(i));
        resto.remove(0, i + 1);
      }
    });
    // With KOVRA_BUILD_DIR unset or empty, the simulator is looked up as ./tools/sim-leitor
    // relative to the working directory.
    const QByteArray b = qgetenv("KOVRA_BUILD_DIR");
    p.start((b.isEmpty() ? QStringLiteral(".") : QString::fromLocal8Bit(b)) + "/tools/sim-leitor",
            {"--dispositivo", dispositivo, "--manter"});
    EXPECT_TRUE(p.waitForStarted(5000));
    // The constructor returns only after the simulator has printed a line starting with PRONTO, so
    // escrever is never called before that.
    EXPECT_TRUE(esperarAte([&] { return std::any_of(linhas.begin(), linhas.end(), [](const QString& l) { return l.startsWith("PRONTO"); }); }));
  }
  ~SimuladorLeitor() {
    p.kill();
    p.waitForFinished(2000);
  }
  void escrever(const QString& linha) {
    p.write((linha + "\n").toUtf8());
    p.waitForBytesWritten(1000);
  }
  // Counts only lines that are exactly "BEL".
  int bels() const { return int(linhas.count("BEL")); }
};

class Leitor : public TesteModulo {
 protected:
  void SetUp() override {
    // Any per-user configuration written under XDG_CONFIG_HOME goes into the test's temporary
    // directory and is deleted with it.
    qputenv("XDG_CONFIG_HOME", pasta.path().toLocal8Bit());
    qputenv("ClientName", Planta::Terminal.toLocal8Bit());
    TesteModulo::SetUp();
    Planta::criar();
  }
  void TearDown() override {
    // The station is destroyed before the base fixture's teardown runs.
    estacao.reset();
    TesteModulo::TearDown();
  }
  QTemporaryDir pasta;
  std::unique_ptr<TF_ExpedicaoNovoDetalhe> estacao;
};

}  // namespace

TEST_F(Leitor, TheSameLabelFromTheSerialReaderAndTypedDecodesToTheSameFields) {
  ParPty par;
  // Points the station at the socat end: a serial reader at 9600 baud, 8 data bits, 1 stop bit, no
  // parity, no flow control, with serial feedback enabled; the test later expects the reader to
  // beep.
  execAdmin(QString("UPDATE kovra_pcp.parametro_balanca SET tipo_leitor = 'S', porta_leitor = '%1',"
                    " bits_segundos_leitor = 9600, bits_dados_leitor = 8, bits_parada_leitor = 1,"
                    " paridade_leitor = 'Nenhum', controle_fluxo_leitor = 'Nenhum', enviar_feedback_leitor_serial = 1")
                .arg(par.modulo));
  // Built after the UPDATE, so the reader parameters are already in the database when the station
  // opens.
  estacao = std::make_unique<TF_ExpedicaoNovoDetalhe>(aberturaDoBanco(Planta::Romaneio));
  QList<EstadoEstacao> lidas;
  // Each run of the acceptance step records a copy of the state, so lidas counts accepted readings
  // in arrival order.
  estacao->passos().validarEtiqueta = [&] { lidas << estacao->estado(); };
  estacao->iniciar();
  ASSERT_TRUE(estacao->nucleo.leitor.conectado()) << "the station opens its serial reader when it is shown";
  EXPECT_TRUE(estacao->pnlCodigoBarra->isHidden()) << "a serial reader never types into the barcode edit";
  EXPECT_TRUE(dialogos->registradas.isEmpty());

  SimuladorLeitor sim(par.simulador);
  const QString rotulo = Planta::rotulo40("10000000001", "0012345", "006", "090");
  sim.escrever(rotulo);
  // A serial packet arrives through the event loop, so the test waits for it. The typed intake on
  // the next line returns synchronously, which is why its count is checked without waiting.
  ASSERT_TRUE(esperarAte([&] { return lidas.size() == 1; }));
  estacao->lerCodigoDigitado(rotulo);
  ASSERT_EQ(lidas.size(), 2);
  EXPECT_TRUE(dialogos->registradas.isEmpty());
  for (const EstadoEstacao& l : lidas) {
    EXPECT_EQ(l.CodBarra, "10000000001");
    EXPECT_EQ(l.codigoLido, rotulo);
    ASSERT_TRUE(l.etiqueta.has_value());
    ASSERT_TRUE(l.loteEntrada.has_value());
    EXPECT_EQ(l.loteEntrada->idLoteEntrada, 1);
  }
  const EtiquetaDecodificada& pacote = *lidas[0].etiqueta;
  const EtiquetaDecodificada& digitada = *lidas[1].etiqueta;
  EXPECT_EQ(pacote.numeroCaixa.valor, digitada.numeroCaixa.valor);
  EXPECT_EQ(pacote.ean, digitada.ean);
  EXPECT_EQ(pacote.pesoLiquido.valor, digitada.pesoLiquido.valor);
  EXPECT_EQ(pacote.pesoLiquido.valor->texto(3), "1234.500");
  EXPECT_EQ(pacote.quantidade, 6);
  EXPECT_EQ(digitada.quantidade, 6);
  EXPECT_EQ(pacote.fabrica, digitada.fabrica);

  // A refused label: its message, and the reader beeps five times.
  dialogos->esperar("TF_MensagemExpedicaoNovo", QString("O produto 1004 - FRALDINHA não Pertence a este Pedido"));
  sim.escrever(Planta::rotulo40("10000000004"));
  // Waits for both the single dialog and at least five BEL lines; the beeps reach the simulator
  // asynchronously through the pseudo-terminal.
  ASSERT_TRUE(esperarAte([&] { return dialogos->registradas.size() == 1 && sim.bels() >= 5; }));
  EXPECT_EQ(dialogos->registradas.first().tipo, "TF_MensagemExpedicaoNovo");
  EXPECT_EQ(dialogos->registradas.first().texto, "O produto 1004 - FRALDINHA não Pertence a este Pedido");
  EXPECT_EQ(dialogos->pendentes(), 0);
  // The refused label never reached the acceptance step.
  EXPECT_EQ(lidas.size(), 2);

  // Leaving the station closes its reader.
  estacao.reset();
  // A successful open of the same path is taken as the station having released the port.
  QSerialPort depois;
  depois.setPortName(par.modulo);
  EXPECT_TRUE(depois.open(QIODevice::ReadWrite)) << "the port is free again";
}
