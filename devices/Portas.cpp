/*
 * Maps the parameters' port names to device paths and opens, closes and probes scale connections
 * on QSerialPort or QTcpSocket. Port settings come either from the scale record
 * (configurarPortaBalanca) or from PORT.INI. Closing a serial port writes its current settings
 * back to PORT.INI, so a later open without parameters reloads them. Dynamic properties on the
 * port or socket keep the parameter name, host and TCP port, and nomePorta and VerificarConexaoIP
 * read them back. Open failures come back as RelatoPorta values, with Abortar passed through.
 */
#include "devices/Portas.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <fcntl.h>
#include <unistd.h>

#include "foundation/Dados.h"
#include "foundation/Rotinas.h"
#include "foundation/U_Datamodule_Library.h"

namespace kovra {

namespace {
// Dynamic property names. The first keeps the name as given ("COM3") while portName() holds the
// mapped device path. The other two keep the TCP host and port for the failure message of
// VerificarConexaoIP.
const char* PropriedadeNome = "kovraNomePorta";
const char* PropriedadeHost = "kovraHost";
const char* PropriedadePorta = "kovraPorta";

QString arquivoConfiguracao(const QString& pasta, const QString& arquivo) {
  // An empty folder means the module folder, and exactly one slash is kept between the folder and
  // the file name.
  QString p = pasta.isEmpty() ? DiretorioTemporario() : pasta;
  if (!p.endsWith(u'/')) p += u'/';
  return p + arquivo;
}
}  // namespace

QString DiretorioTemporario() { return DiretorioUsuarioModulo() + QStringLiteral("/"); }

QString caminhoDispositivo(const QString& nomePorta) {
  const QString nome = nomePorta.trimmed();
  static const QRegularExpression original(QStringLiteral("^(COM|LPT)([0-9]{1,2})$"),
                                           QRegularExpression::CaseInsensitiveOption);
  // The match ignores case and allows one or two digits. "com3" becomes the key "COM3" and is
  // looked up as KOVRA_PORTA_COM3, then as [Portas]/COM3 of PORT.INI, else it falls back to
  // /dev/ttyS2; "LPT1" falls back to /dev/lp0. A name that does not match, such as a path, is
  // returned trimmed.
  const auto m = original.match(nome);
  if (!m.hasMatch()) return nome;
  const QString chave = nome.toUpper();
  const QByteArray env = qgetenv(("KOVRA_PORTA_" + chave).toLatin1().constData());
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  const QString ini = arquivoConfiguracao({}, ArquivoPortas);
  if (QFile::exists(ini)) {
    QSettings s(ini, QSettings::IniFormat);
    const QString v = s.value(QStringLiteral("Portas/") + chave).toString().trimmed();
    if (!v.isEmpty()) return v;
  }
  const int n = m.captured(2).toInt();
  if (m.captured(1).toUpper() == QStringLiteral("COM")) return QStringLiteral("/dev/ttyS%1").arg(n - 1);
  return QStringLiteral("/dev/lp%1").arg(n - 1);
}

void definirNomePorta(QSerialPort& porta, const QString& nome) {
  // The property is set before the device path, so nomePorta returns the name as given rather than
  // the path.
  porta.setProperty(PropriedadeNome, nome);
  porta.setPortName(caminhoDispositivo(nome));
}

QString nomePorta(const QSerialPort& porta) {
  const QVariant v = porta.property(PropriedadeNome);
  // A port never named through definirNomePorta has no property and reports its device path.
  return v.isValid() ? v.toString() : porta.portName();
}

QSerialPort::Parity paridadeSerial(TParidadePeriferico p) {
  switch (p) {
    case ppNenhum: return QSerialPort::NoParity;
    case ppPar: return QSerialPort::EvenParity;
    case ppImpar: return QSerialPort::OddParity;
    case ppMarca: return QSerialPort::MarkParity;
    case ppEspaco: return QSerialPort::SpaceParity;
  }
  return QSerialPort::SpaceParity;
}

QSerialPort::FlowControl fluxoSerial(TControleFluxo f) {
  switch (f) {
    case cfHardware: return QSerialPort::HardwareControl;
    case cfSoftware: return QSerialPort::SoftwareControl;
    case cfNenhum: break;
  }
  return QSerialPort::NoFlowControl;
}

QSerialPort::StopBits bitsParadaSerial(double bitsParada) {
  // The comparisons are exact: 1 and 1.5 map to their own values, and any other number, 0
  // included, gives two stop bits.
  if (bitsParada == 1) return QSerialPort::OneStop;
  if (bitsParada == 1.5) return QSerialPort::OneAndHalfStop;
  return QSerialPort::TwoStop;
}

void configurarPortaBalanca(QSerialPort& porta, const TParametrizacaoPeriferico& p) {
  definirNomePorta(porta, p.PortaComunicacao);
  // The baud rate is set only when it is one of TaxasBalanca, and data bits only from 5 to 8;
  // otherwise the port keeps what it had. Stop bits, parity and flow control are always set.
  for (int t : TaxasBalanca)
    if (p.BitsSegundos == t) porta.setBaudRate(t);
  if (p.BitsDados >= 5 && p.BitsDados <= 8) porta.setDataBits(QSerialPort::DataBits(p.BitsDados));
  porta.setStopBits(bitsParadaSerial(p.BitsParada));
  porta.setParity(paridadeSerial(p.Paridade));
  porta.setFlowControl(fluxoSerial(p.ControleFluxo));
}

// --- PORT.INI -----------------------------------------------------------------------------------

namespace {
// These names are the ones CarregarConfiguracaoPorta compares against, so a written section reads
// back to the same settings.
QString textoParidade(QSerialPort::Parity p) {
  switch (p) {
    case QSerialPort::NoParity: return QStringLiteral("None");
    case QSerialPort::EvenParity: return QStringLiteral("Even");
    case QSerialPort::OddParity: return QStringLiteral("Odd");
    case QSerialPort::MarkParity: return QStringLiteral("Mark");
    case QSerialPort::SpaceParity: return QStringLiteral("Space");
  }
  return QStringLiteral("None");
}
QString textoFluxo(QSerialPort::FlowControl f) {
  switch (f) {
    case QSerialPort::HardwareControl: return QStringLiteral("Hardware");
    case QSerialPort::SoftwareControl: return QStringLiteral("Software");
    default: return QStringLiteral("None");
  }
}
QString textoParada(QSerialPort::StopBits s) {
  switch (s) {
    case QSerialPort::OneStop: return QStringLiteral("1");
    case QSerialPort::OneAndHalfStop: return QStringLiteral("1.5");
    case QSerialPort::TwoStop: return QStringLiteral("2");
  }
  return QStringLiteral("1");
}
}  // namespace

void GravarConfiguracaoPorta(const QSerialPort& porta, const QString& pasta, const QString& arquivo,
                             const QString& secao) {
  QSettings s(arquivoConfiguracao(pasta, arquivo), QSettings::IniFormat);
  s.beginGroup(secao);
  s.setValue(QStringLiteral("Port"), nomePorta(porta));
  s.setValue(QStringLiteral("BaudRate"), porta.baudRate());
  s.setValue(QStringLiteral("DataBits"), int(porta.dataBits()));
  s.setValue(QStringLiteral("StopBits"), textoParada(porta.stopBits()));
  s.setValue(QStringLiteral("Parity"), textoParidade(porta.parity()));
  s.setValue(QStringLiteral("FlowControl"), textoFluxo(porta.flowControl()));
  s.endGroup();
  // sync forces the write so the status reflects it; a failed write raises Erro, which
  // FecharPortaComunicacao ignores.
  s.sync();
  if (s.status() != QSettings::NoError) throw Erro(QStringLiteral("PORT.INI não pôde ser gravado."));
}

bool CarregarConfiguracaoPorta(QSerialPort& porta, const QString& pasta, const QString& arquivo,
                               const QString& secao) {
  const QString caminho = arquivoConfiguracao(pasta, arquivo);
  // Without the file or a "Port" key the port is left untouched, and false tells the caller
  // nothing was loaded.
  if (!QFile::exists(caminho)) return false;
  QSettings s(caminho, QSettings::IniFormat);
  s.beginGroup(secao);
  if (!s.contains(QStringLiteral("Port"))) return false;
  definirNomePorta(porta, s.value(QStringLiteral("Port")).toString());
  bool ok = false;
  const int baud = s.value(QStringLiteral("BaudRate")).toInt(&ok);
  // Each numeric value is applied only when it is valid. Unknown stop-bit, parity or flow texts
  // fall back to one stop bit, no parity and no flow control.
  if (ok && baud > 0) porta.setBaudRate(baud);
  const int dados = s.value(QStringLiteral("DataBits")).toInt(&ok);
  if (ok && dados >= 5 && dados <= 8) porta.setDataBits(QSerialPort::DataBits(dados));
  const QString parada = s.value(QStringLiteral("StopBits")).toString();
  porta.setStopBits(parada == QLatin1String("1.5") ? QSerialPort::OneAndHalfStop
                    : parada == QLatin1String("2") ? QSerialPort::TwoStop
                                                   : QSerialPort::OneStop);
  const QString par = s.value(QStringLiteral("Parity")).toString();
  porta.setParity(par == QLatin1String("Even")    ? QSerialPort::EvenParity
                  : par == QLatin1String("Odd")   ? QSerialPort::OddParity
                  : par == QLatin1String("Mark")  ? QSerialPort::MarkParity
                  : par == QLatin1String("Space") ? QSerialPort::SpaceParity
                                                  : QSerialPort::NoParity);
  const QString fluxo = s.value(QStringLiteral("FlowControl")).toString();
  porta.setFlowControl(fluxo == QLatin1String("Hardware")   ? QSerialPort::HardwareControl
                       : fluxo == QLatin1String("Software") ? QSerialPort::SoftwareControl
                                                            : QSerialPort::NoFlowControl);
  return true;
}

// --- Open and close -------------------------------------------------------------------------------

bool PortaSerialExiste(const QString& nomePorta) {
  const QString caminho = caminhoDispositivo(nomePorta);
  if (caminho.isEmpty()) return false;
  // O_NONBLOCK keeps the open from waiting on a serial line's carrier, and O_NOCTTY keeps the
  // device from becoming the process's controlling terminal. The descriptor is closed at once,
  // since only the open is being tested.
  const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

namespace {
QString avisoPortaIndisponivel(const QString& porta) {
  return QStringLiteral("Porta de Comunicação parametrizada \"") + porta +
         QStringLiteral("\" não existe ou está indisponível.");
}
RelatoPorta falha(const QString& aviso = {}) { return RelatoPorta{false, aviso}; }
}  // namespace

RelatoPorta AbrirPortaComunicacao(QObject* conexao, const TParametrizacaoPeriferico& p) {
  DiretorioTemporario();
  // Closing first also saves a previously open serial port's settings to PORT.INI before the new
  // ones are applied.
  FecharPortaComunicacao(conexao);
  if (auto* porta = qobject_cast<QSerialPort*>(conexao)) {
    try {
      // Parametrized stations use the scale record; others reload the port as PORT.INI left it.
      if (p.Parametrizado)
        configurarPortaBalanca(*porta, p);
      else
        CarregarConfiguracaoPorta(*porta, {}, ArquivoPortas);
      // An empty port name fails with no warning; a name whose device cannot be opened fails with
      // the unavailable-port warning.
      if (p.PortaComunicacao.isEmpty()) return falha();
      if (!PortaSerialExiste(p.PortaComunicacao)) return falha(avisoPortaIndisponivel(p.PortaComunicacao));
      if (!porta->open(QIODevice::ReadWrite)) return falha();
      // Discards bytes buffered in either direction, so the first read sees only data that arrives
      // after the open.
      porta->clear(QSerialPort::AllDirections);
      return RelatoPorta{true, {}};
    } catch (const Abortar&) {
      throw;
    } catch (...) {
      return falha();
    }
  }
  if (auto* socket = qobject_cast<QTcpSocket*>(conexao)) {
    socket->abort();
    socket->setProperty(PropriedadeHost, p.balancaIP);
    socket->setProperty(PropriedadePorta, int(p.balancaIpPorta));
    auto naoAbriu = [&](const QString& motivo) {
      return falha(QStringLiteral("Não foi possível abrir a porta de comunicação \"") + p.balancaIP + u':' +
                   QString::number(p.balancaIpPorta) + u'\r' + motivo);
    };
    // Checked before the quint16 cast, which would wrap a value such as 70000 to 4464.
    if (p.balancaIpPorta < 1 || p.balancaIpPorta > 65535) return naoAbriu(QStringLiteral("Porta TCP inválida."));
    socket->connectToHost(p.balancaIP, quint16(p.balancaIpPorta));
    // Connecting goes on in the background; only a failure at once is reported here.
    if (socket->state() == QAbstractSocket::UnconnectedState && socket->error() != QAbstractSocket::UnknownSocketError)
      return naoAbriu(socket->errorString());
    // A connection still in progress is reported as not ok with no warning; data then arrives
    // through the socket's events.
    return falha();
  }
  return falha(QStringLiteral("Dispositivo desconhecido.\nEntre em contato com o suporte técnico!"));
}

void FecharPortaComunicacao(QObject* conexao) {
  if (auto* porta = qobject_cast<QSerialPort*>(conexao)) {
    if (!porta->isOpen()) return;
    try {
      // Saving first lets the next unparametrized open reload these settings; a write error is
      // swallowed so that the port still closes.
      GravarConfiguracaoPorta(*porta, DiretorioTemporario(), ArquivoPortas);
    } catch (...) {
    }
    porta->clear(QSerialPort::AllDirections);
    porta->close();
    return;
  }
  if (auto* socket = qobject_cast<QTcpSocket*>(conexao)) {
    // abort drops the connection at once and discards pending data, unlike a graceful disconnect.
    if (socket->state() != QAbstractSocket::UnconnectedState) socket->abort();
  }
}

RelatoPorta VerificarConexaoIP(QTcpSocket* socket) {
  // A blocking wait, never a nested event loop: nothing else runs meanwhile.
  if (socket->state() == QAbstractSocket::ConnectedState || socket->waitForConnected(600)) return RelatoPorta{true, {}};
  // The host and port come from the properties set by AbrirPortaComunicacao, else from the
  // socket's peer.
  const QVariant host = socket->property(PropriedadeHost);
  const QString h = host.isValid() ? host.toString() : socket->peerName();
  const QVariant pp = socket->property(PropriedadePorta);
  const int porta = pp.isValid() ? pp.toInt() : int(socket->peerPort());
  return falha(avisoPortaIndisponivel(h + u':' + QString::number(porta)));
}

QString LerPortaSerial(QSerialPort& porta, const QString& nome) {
  // The scale's framer stays attached to the port: the probe reads for itself.
  const QSignalBlocker bloqueio(&porta);
  if (porta.isOpen()) porta.close();
  definirNomePorta(porta, nome);
  // Reopens under the new name with the port's other settings unchanged; if the open fails the
  // result is an empty text.
  if (!porta.open(QIODevice::ReadWrite)) return {};
  // At most 31 waits of 4 ms, about 124 ms, before giving up; after a successful open the port
  // stays open whether or not data came.
  for (int i = 0; i < 31; ++i) {
    // Waits on the port alone (no event loop): no other event can run inside the probe.
    porta.waitForReadyRead(4);
    if (!porta.isOpen() || porta.error() != QSerialPort::NoError) {
      // The error is cleared and the loop goes on, so one failed wait does not end the probe.
      porta.clearError();
      continue;
    }
    const QByteArray lido = porta.read(1024);
    // Returns the first non-empty read, up to 1024 bytes, decoded as Latin-1.
    if (!lido.isEmpty()) return QString::fromLatin1(lido);
  }
  return {};
}

DeteccaoPorta DetectarPortaSerialBalanca(const TParametrizacaoPeriferico& p, QSerialPort& porta) {
  // With detection off, or with the current port already answering, the result is empty: nothing
  // to record and nothing to show.
  if (p.detectar_porta_serial != 1) return {};
  if (!LerPortaSerial(porta, nomePorta(porta)).isEmpty()) return {};
  for (int n = 1; n <= 20; ++n) {
    const QString nome = QStringLiteral("COM%1").arg(n);
    if (LerPortaSerial(porta, nome).isEmpty()) continue;
    // A scale found on the configured name needs no write-back; any other name is returned to be
    // recorded. When no port answers, the port is left named COM20.
    if (nome == p.PortaComunicacao) return {};
    return DeteccaoPorta{nome, {}};
  }
  return DeteccaoPorta{{},
                       QStringLiteral("Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada "
                                      "na Estação de Trabalho!!")};
}

void AtualizarPortaSerialBalanca(const TParametrizacaoPeriferico& p, const QString& nome) {
  Consulta q;
  // The function name is placed in the text with arg, because an identifier cannot be bound; the
  // item id and the port name are bound parameters.
  q.add(QStringLiteral("SELECT %1(:P_ID_PARAMETRO_BALANCA_ITEM, :P_PORTA)").arg(Rotina::SetarPortaSerialBalanca));
  q.param(QStringLiteral("P_ID_PARAMETRO_BALANCA_ITEM"), p.id_parametro_balanca_item);
  q.param(QStringLiteral("P_PORTA"), nome);
  q.abrir();
}

}  // namespace kovra
