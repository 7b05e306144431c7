#pragma once
// Barcode reader connections: the serial reader (one packet per label, framed by the stop string
// CR LF), the processing bracket that throws away what arrives while a label is processed, the
// five-BEL feedback, the sounds of accepted labels and complete orders, the reader port set-up,
// and the typing guard of keyboard-type readers.
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <functional>

#include "devices/EnquadradorPacotes.h"

class QLineEdit;

namespace kovra {

// The serial reader's beep: five BEL characters written to `porta` and sent at once. Nothing when
// there is no port or it is not open; true when it was written. The one writer of the beep: the
// station's reader (ConexaoLeitor::enviarAvisoLeitor) and the shipping messages both use it.
bool escreverAvisoLeitor(QIODevice* porta);

// The reader settings of the workstation row, as the panel's parameter query returns them.
struct ParametrosLeitor {
  QVariant porta_leitor;  // null: not configured
  QString tipo_leitor;    // "S" serial, "L" keyboard-type
  int bits_segundos_leitor = 0;
  int bits_dados_leitor = 0;
  double Bits_Parada_leitor = 0;
  QString Paridade_leitor;
  QString Controle_Fluxo_leitor;
  int ENVIAR_FEEDBACK_LEITOR_SERIAL = 0;
  // Framing: no start string and the stop string CR LF unless the workstation gives others.
  QString StringInicio;
  QString StringFim = QStringLiteral("\r\n");
};

// Reader parity and flow control, compared exactly as stored ("Par", not "PAR").
QSerialPort::Parity paridadeLeitor(const QString& texto);
// Empty when the text leaves the port's flow control as it was.
std::optional<QSerialPort::FlowControl> fluxoLeitor(const QString& texto);

// The message of the shipping message dialog (text, font size); the station installs its own.
using MostrarMensagemLeitor = std::function<void(const QString& texto, int tamanhoFonte)>;
void mostrarMensagemLeitorPadrao(const QString& texto, int tamanhoFonte);

// Configures and opens a reader port with its framer; nothing when it is already open. A missing
// port name is reported; any other failure leaves the reader closed, silently.
void abrirConexaoLeitor(QSerialPort* ComPort, EnquadradorPacotes* ComDataPacket, const ParametrosLeitor& p,
                        const MostrarMensagemLeitor& mostrar = mostrarMensagemLeitorPadrao);

// Sound files are settings: KOVRA_SOM_OK / KOVRA_SOM_PEDIDO, else the keys ArquivoOK /
// ArquivoPedido of the section [Sons] of expedicao.ini in the user's module folder; the player
// program is KOVRA_SOM_PLAYER or [Sons] Player, else "aplay". Without a file (or a player) the
// system beep sounds.
enum class Som { OK, Pedido };
QString arquivoSom(Som som);
// Where sounds go: the file to play, or an empty text for the beep. Replaceable (tests).
using SaidaSom = std::function<void(const QString& arquivo)>;
void definirSaidaSom(SaidaSom saida);
void tocarSom(const QString& arquivoOuVazio);

// The station's reader: its port, framer and sound players.
class ConexaoLeitor : public QObject {
  Q_OBJECT
 public:
  explicit ConexaoLeitor(QObject* pai = nullptr);
  ~ConexaoLeitor() override;

  QSerialPort* ComPortLeitor;
  EnquadradorPacotes* ComDataPacket1;
  ParametrosLeitor parametros;
  int FeedBackLeitorSerial = 0;
  // The station's intake of one label packet.
  std::function<void(const QString& pacote)> lerPacoteLeitor;
  MostrarMensagemLeitor mostrarMensagem = mostrarMensagemLeitorPadrao;

  // Takes the settings (and the feedback flag) of the workstation row.
  void definirParametros(const ParametrosLeitor& p);
  void abrirConexaoLeitor();
  void fecharConexaoLeitor();
  bool conectado() const { return ComPortLeitor->isOpen(); }

  // Brackets the processing of one label: what arrives in between is thrown away. Prefer the
  // scope guard SuspensaoLeitorSerial, which never forgets the release.
  void suspenderLeitorSerial();
  void liberarLeitorSerial();

  void SomOK();
  void SomPedido();
  // The port that beeps: the serial reader's ("S"), with its feedback switch at 1, connected;
  // null otherwise (the station's hook EstacaoMensagens::portaAvisoLeitor returns it).
  QIODevice* portaAvisoLeitor() const;
  // Five BEL characters to that port (nothing when there is none).
  void enviarAvisoLeitor();

  // Reader port set-up ("&Leitor"): the serial settings dialog over the port's settings kept in
  // PORT.INI (section "Leitor"), stored back there and applied to the running port.
  void B_PortaClick();

  // The reader most recently opened (null when none is alive).
  static ConexaoLeitor* atual();

 signals:
  void pacoteLido(const QString& pacote);

 private:
  friend class SuspensaoLeitorSerial;
  void atualizarPlayers();
  bool m_playerOK = false;
  bool m_playerPedido = false;
  int m_suspensoes = 0;  // scopes of SuspensaoLeitorSerial open now
};

// The processing of one label as a scope: the serial reader is suspended while the object lives
// and released when it ends, by return or by error, so a release is never forgotten. Scopes
// nest: only the outermost one releases. A null reader, or one destroyed meanwhile, is left alone.
class SuspensaoLeitorSerial {
 public:
  explicit SuspensaoLeitorSerial(ConexaoLeitor* leitor);
  ~SuspensaoLeitorSerial();
  SuspensaoLeitorSerial(const SuspensaoLeitorSerial&) = delete;
  SuspensaoLeitorSerial& operator=(const SuspensaoLeitorSerial&) = delete;

 private:
  QPointer<ConexaoLeitor> m_leitor;
};

// Typing guard of the barcode edit: when the user may not type barcodes, the first key starts a
// 620 ms timer whose tick empties the edit. A keyboard-type reader ends well within that time.
class GuardaDigitacaoLeitor : public QObject {
  Q_OBJECT
 public:
  static constexpr int IntervaloMs = 620;
  GuardaDigitacaoLeitor(QLineEdit* EditCodBarra, std::function<bool()> permiteCodigoBarrasManual,
                        QObject* pai = nullptr);
  QTimer TimerLeitorUSB;

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  void EditCodBarraKeyPress();
  void TimerLeitorUSBTimer();
  QPointer<QLineEdit> m_edit;
  std::function<bool()> m_permite;
};

}  // namespace kovra
