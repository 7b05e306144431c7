/*
 * Implements the station's barcode reader and its feedback. It maps the reader parameters onto a
 * serial port and its packet framer, and registers a reader as the current one when its port
 * opens. It also handles sound playback, taken from an installed output, an environment variable
 * or the user's ini file, and a guard that clears a barcode field after typing. Framer packets are
 * emitted as pacoteLido and then passed to lerPacoteLeitor. SuspensaoLeitorSerial objects nest
 * through a counter: the first one starts discarding, and the last one flushes the port, drops a
 * half-read label and accepts bytes again.
 */
#include "devices/Leitor.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include "devices/DialogoPortaSerial.h"
#include "devices/Portas.h"
#include "foundation/Dialogos.h"
#include "foundation/Erros.h"
#include "foundation/U_Datamodule_Library.h"

namespace kovra {

QSerialPort::Parity paridadeLeitor(const QString& texto) {
  if (texto == QStringLiteral("Nenhum")) return QSerialPort::NoParity;
  if (texto == QStringLiteral("Par")) return QSerialPort::EvenParity;
  if (texto == QStringLiteral("Ímpar")) return QSerialPort::OddParity;
  if (texto == QStringLiteral("Marca")) return QSerialPort::MarkParity;
  // Any other text, including an empty one, falls through to space parity.
  return QSerialPort::SpaceParity;
}

std::optional<QSerialPort::FlowControl> fluxoLeitor(const QString& texto) {
  if (texto == QStringLiteral("Nenhum")) return QSerialPort::NoFlowControl;
  if (texto == QStringLiteral("Hardware")) return QSerialPort::HardwareControl;
  if (texto == QStringLiteral("Software")) return QSerialPort::SoftwareControl;
  // Unknown text gives nullopt, and the caller then leaves the port's current flow control
  // unchanged.
  return std::nullopt;
}

void mostrarMensagemLeitorPadrao(const QString& texto, int tamanhoFonte) {
  Interacao i;
  i.tipo = QStringLiteral("TF_MensagemExpedicaoNovo");
  i.titulo = QStringLiteral("Mensagem");
  i.texto = texto;
  i.tamanhoFonte = tamanhoFonte;
  i.detalhes.insert(QStringLiteral("detalhes"), true);
  dialogos().mostrar(i, nullptr);
}

void abrirConexaoLeitor(QSerialPort* ComPort, EnquadradorPacotes* ComDataPacket, const ParametrosLeitor& p,
                        const MostrarMensagemLeitor& mostrar) {
  // An open port is never reconfigured, so new parameters take effect only after
  // fecharConexaoLeitor.
  if (ComPort->isOpen()) return;
  if (p.porta_leitor.isNull() || p.porta_leitor.toString().isEmpty()) {
    mostrar(QStringLiteral("\r\nÉ necessário configurar a porta do Leitor no Parâmetros de Produção! "), 20);
    return;
  }
  try {
    definirNomePorta(*ComPort, p.porta_leitor.toString());
    // Only these rates are applied; 115200, for example, leaves the port at its current rate,
    // which the ConexaoLeitor constructor sets to 9600.
    for (int t : {2400, 4800, 9600, 14400, 19200, 38400})
      if (p.bits_segundos_leitor == t) ComPort->setBaudRate(t);
    if (p.bits_dados_leitor >= 5 && p.bits_dados_leitor <= 8)
      ComPort->setDataBits(QSerialPort::DataBits(p.bits_dados_leitor));
    ComPort->setStopBits(bitsParadaSerial(p.Bits_Parada_leitor));
    ComPort->setParity(paridadeLeitor(p.Paridade_leitor));
    if (const auto f = fluxoLeitor(p.Controle_Fluxo_leitor)) ComPort->setFlowControl(*f);
    ComDataPacket->StartString = p.StringInicio;
    ComDataPacket->StopString = p.StringFim;
    ComDataPacket->IncludeStrings = false;
    ComDataPacket->definirDispositivo(ComPort);
    // A failed open returns quietly with the framer already attached; the caller sees a port that
    // is still closed.
    if (!ComPort->open(QIODevice::ReadWrite)) return;
    // Clearing right after opening throws away bytes left in the driver from before, so framing
    // starts on fresh input.
    ComPort->clear(QSerialPort::AllDirections);
  } catch (const Abortar&) {
    throw;
  } catch (...) {
  }
}

// --- Sounds -----------------------------------------------------------------------------------

namespace {
SaidaSom& saidaSom() {
  // This function-local static holds one output shared by the whole process, which definirSaidaSom
  // replaces.
  static SaidaSom s;
  return s;
}
QString configuracaoSom(const char* variavel, const QString& chave) {
  const QByteArray env = qgetenv(variavel);
  // The environment variable wins over the ini file; a missing file or key gives an empty string.
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  const QString ini = DiretorioUsuarioModulo() + QStringLiteral("/expedicao.ini");
  if (!QFile::exists(ini)) return {};
  QSettings s(ini, QSettings::IniFormat);
  return s.value(QStringLiteral("Sons/") + chave).toString();
}
}  // namespace

QString arquivoSom(Som som) {
  return som == Som::OK ? configuracaoSom("KOVRA_SOM_OK", QStringLiteral("ArquivoOK"))
                        : configuracaoSom("KOVRA_SOM_PEDIDO", QStringLiteral("ArquivoPedido"));
}

void definirSaidaSom(SaidaSom saida) { saidaSom() = std::move(saida); }

void tocarSom(const QString& arquivo) {
  // An installed output takes over all playback, including the case of an empty file name, which
  // would otherwise beep.
  if (saidaSom()) {
    saidaSom()(arquivo);
    return;
  }
  if (!arquivo.isEmpty()) {
    QString player = configuracaoSom("KOVRA_SOM_PLAYER", QStringLiteral("Player"));
    if (player.isEmpty()) player = QStringLiteral("aplay");
    const QString programa = QStandardPaths::findExecutable(player);
    // The file is an argument of its own, never part of a command line.
    if (!programa.isEmpty() && QProcess::startDetached(programa, {QStringLiteral("-q"), arquivo})) return;
  }
  // The beep is reached when there is no file, the player executable is not found, or it fails to
  // start.
  QApplication::beep();
}

// --- The station's reader ----------------------------------------------------------------------

namespace {
QPointer<ConexaoLeitor>& leitorAtual() {
  // QPointer makes atual() return null once the registered reader has been destroyed.
  static QPointer<ConexaoLeitor> l;
  return l;
}
}  // namespace

ConexaoLeitor* ConexaoLeitor::atual() { return leitorAtual(); }

ConexaoLeitor::ConexaoLeitor(QObject* pai)
    : QObject(pai), ComPortLeitor(new QSerialPort(this)), ComDataPacket1(new EnquadradorPacotes(this)) {
  // Port errors are ignored.
  ComPortLeitor->setBaudRate(9600);
  connect(ComDataPacket1, &EnquadradorPacotes::pacote, this, [this](const QString& pacote) {
    protegido([&] {
      emit pacoteLido(pacote);
      if (lerPacoteLeitor) lerPacoteLeitor(pacote);
    });
  });
  // Sound files are checked here and again on each new opening, so a file added later is picked up
  // the next time the port opens.
  atualizarPlayers();
}

ConexaoLeitor::~ConexaoLeitor() {
  ComDataPacket1->definirDispositivo(nullptr);
  if (ComPortLeitor->isOpen()) ComPortLeitor->close();
}

void ConexaoLeitor::definirParametros(const ParametrosLeitor& p) {
  parametros = p;
  FeedBackLeitorSerial = p.ENVIAR_FEEDBACK_LEITOR_SERIAL;
}

void ConexaoLeitor::atualizarPlayers() {
  const QString ok = arquivoSom(Som::OK), pedido = arquivoSom(Som::Pedido);
  m_playerOK = !ok.isEmpty() && QFile::exists(ok);
  m_playerPedido = !pedido.isEmpty() && QFile::exists(pedido);
}

void ConexaoLeitor::abrirConexaoLeitor() {
  const bool estavaAberta = ComPortLeitor->isOpen();
  kovra::abrirConexaoLeitor(ComPortLeitor, ComDataPacket1, parametros, mostrarMensagem);
  if (!estavaAberta && ComPortLeitor->isOpen()) {
    // This runs only on a closed-to-open change: a failed open, or a call on a port that is
    // already open, changes neither the current reader nor the discarding state.
    leitorAtual() = this;
    ComDataPacket1->definirDescartando(false);
    atualizarPlayers();
  }
}

void ConexaoLeitor::fecharConexaoLeitor() {
  // Closing drops the bytes still waiting in the framer but keeps the discarding flag; a
  // successful reopening clears it.
  ComDataPacket1->limpar();
  if (ComPortLeitor->isOpen()) ComPortLeitor->close();
}

void ConexaoLeitor::suspenderLeitorSerial() {
  if (parametros.tipo_leitor != QStringLiteral("S")) return;
  ComDataPacket1->definirDescartando(true);
}

void ConexaoLeitor::liberarLeitorSerial() {
  if (parametros.tipo_leitor != QStringLiteral("S") || parametros.porta_leitor.toString().isEmpty()) return;
  try {
    if (ComPortLeitor->isOpen()) {
      // What the port holds now arrived during the processing: it goes too.
      ComPortLeitor->clear(QSerialPort::AllDirections);
      // readAll after clear takes whatever arrived in between, so those bytes never reach the
      // framer.
      ComPortLeitor->readAll();
    }
  } catch (...) {
  }
  // A label cut in half by the discarding must not be glued to the next one.
  ComDataPacket1->descartarIncompleto();
  ComDataPacket1->definirDescartando(false);
}

void ConexaoLeitor::SomOK() { tocarSom(m_playerOK ? arquivoSom(Som::OK) : QString()); }

void ConexaoLeitor::SomPedido() { tocarSom(m_playerPedido ? arquivoSom(Som::Pedido) : QString()); }

bool escreverAvisoLeitor(QIODevice* porta) {
  if (!porta || !porta->isOpen()) return false;
  // Writes five BEL bytes; portaAvisoLeitor returns null unless the reader is serial, its feedback
  // parameter is 1 and the port is open.
  for (int i = 0; i < 5; ++i) porta->write("\x07", 1);
  if (auto* serial = qobject_cast<QSerialPort*>(porta)) serial->flush();
  return true;
}

QIODevice* ConexaoLeitor::portaAvisoLeitor() const {
  if (parametros.tipo_leitor != QStringLiteral("S") || FeedBackLeitorSerial != 1 || !ComPortLeitor->isOpen())
    return nullptr;
  return ComPortLeitor;
}

void ConexaoLeitor::enviarAvisoLeitor() { escreverAvisoLeitor(portaAvisoLeitor()); }

SuspensaoLeitorSerial::SuspensaoLeitorSerial(ConexaoLeitor* leitor) : m_leitor(leitor) {
  // Only the suspension that moves the counter from 0 to 1 suspends. With two nested guards, the
  // second constructor only counts, and the first destructor to run drops the count to 1 and
  // returns.
  if (m_leitor && m_leitor->m_suspensoes++ == 0) m_leitor->suspenderLeitorSerial();
}

SuspensaoLeitorSerial::~SuspensaoLeitorSerial() {
  // A guard made with a null reader does nothing; only the destructor that brings the count to 0
  // releases the reader.
  if (!m_leitor || --m_leitor->m_suspensoes > 0) return;
  try {
    m_leitor->liberarLeitorSerial();
  } catch (...) {
    // A port that fails here is closed anyway: the next opening starts clean.
  }
}

void ConexaoLeitor::B_PortaClick() {
  if (parametros.tipo_leitor != QStringLiteral("S")) {
    informacao(QStringLiteral("Terminal não esta configurado para utilização de leitor !"));
    return;
  }
  // The saved "Leitor" settings are loaded into the port so the dialog shows them, and they are
  // written back only when OK is pressed.
  CarregarConfiguracaoPorta(*ComPortLeitor, {}, ArquivoPortas, QStringLiteral("Leitor"));
  if (!editarConfiguracaoSerial(*ComPortLeitor)) return;
  GravarConfiguracaoPorta(*ComPortLeitor, {}, ArquivoPortas, QStringLiteral("Leitor"));
}

// --- Typing guard -----------------------------------------------------------------------------

GuardaDigitacaoLeitor::GuardaDigitacaoLeitor(QLineEdit* EditCodBarra, std::function<bool()> permite, QObject* pai)
    : QObject(pai), m_edit(EditCodBarra), m_permite(std::move(permite)) {
  TimerLeitorUSB.setInterval(IntervaloMs);
  TimerLeitorUSB.setSingleShot(true);
  connect(&TimerLeitorUSB, &QTimer::timeout, this, [this] { protegido([this] { TimerLeitorUSBTimer(); }); });
  if (EditCodBarra) EditCodBarra->installEventFilter(this);
}

bool GuardaDigitacaoLeitor::eventFilter(QObject* objeto, QEvent* evento) {
  // The type is asked first: the filter also sees the field's own destruction events, when the
  // field is no longer a line edit and must not be cast to one.
  if (evento->type() == QEvent::KeyPress && objeto == m_edit) protegido([this] { EditCodBarraKeyPress(); });
  // Returning false lets every keystroke still reach the field.
  return false;
}

void GuardaDigitacaoLeitor::EditCodBarraKeyPress() {
  // While permite returns true, typing never starts the timer.
  if (m_permite && m_permite()) return;
  // Only the first key press starts the timer and later ones do not restart it, so the field is
  // cleared IntervaloMs after that first key, whatever was typed since.
  if (!TimerLeitorUSB.isActive()) TimerLeitorUSB.start();
}

void GuardaDigitacaoLeitor::TimerLeitorUSBTimer() {
  TimerLeitorUSB.stop();
  if (m_edit) m_edit->clear();
}

}  // namespace kovra
