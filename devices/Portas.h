#pragma once
// The port layer of the scale and reader routines on QSerialPort and QTcpSocket: serial settings
// as stored in the database, open and close, port existence, port detection with its write-back,
// the TCP connection check, and the "PORT.INI" file of the user's module folder.
//
// Port names of the workstation parameters ("COM1".."COM20", "LPT1".."LPT4") are mapped to device
// paths by, in this order: the environment variable KOVRA_PORTA_<NAME> (e.g. KOVRA_PORTA_COM3),
// the key <NAME> of the section [Portas] of PORT.INI, and the default /dev/ttyS<n-1> or
// /dev/lp<n-1>. Any other name (a path such as /dev/ttyUSB0) is used as it is.
#include <QSerialPort>
#include <QString>

#include "devices/U_RotinaBalanca.h"

class QTcpSocket;

namespace kovra {

inline const QString TituloAdvertencia = QStringLiteral(".:: Advertência ::.");
inline const QString ArquivoPortas = QStringLiteral("PORT.INI");

// The module's folder for this user, ending with "/" (PORT.INI lives there).
QString DiretorioTemporario();
// Device path of a port name (see above).
QString caminhoDispositivo(const QString& nomePorta);

// The port's name as the parameters give it ("COM3"); the device is set from its mapping.
void definirNomePorta(QSerialPort& porta, const QString& nome);
QString nomePorta(const QSerialPort& porta);

// Baud rates a scale port accepts (and the settings dialog offers).
inline constexpr int TaxasBalanca[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                       19200, 38400, 56000, 57600, 115200, 128000, 256000};

// Settings of the scale record: baud rate only from the accepted set, data bits 5 to 8, stop
// bits 1, 1.5 or 2, parity and flow control from their stored names.
void configurarPortaBalanca(QSerialPort& porta, const TParametrizacaoPeriferico& p);
QSerialPort::Parity paridadeSerial(TParidadePeriferico p);
QSerialPort::FlowControl fluxoSerial(TControleFluxo f);
QSerialPort::StopBits bitsParadaSerial(double bitsParada);

// Saves / loads the port's settings (name, baud rate, data bits, stop bits, parity, flow
// control) in `pasta` + `arquivo`, section `secao`. An empty folder means DiretorioTemporario().
void GravarConfiguracaoPorta(const QSerialPort& porta, const QString& pasta, const QString& arquivo,
                             const QString& secao = QStringLiteral("ComPort"));
bool CarregarConfiguracaoPorta(QSerialPort& porta, const QString& pasta, const QString& arquivo,
                               const QString& secao = QStringLiteral("ComPort"));

// What a port routine reports. Device code shows nothing and writes nothing: the caller shows
// `aviso` (when there is one) as a warning captioned TituloAdvertencia, and decides the rest.
struct RelatoPorta {
  bool ok = false;  // opened, or connected
  QString aviso;    // what the operator must be told; empty when nothing
  explicit operator bool() const { return ok; }
};

// Opens the scale connection: a QSerialPort (ok when it was opened) or a QTcpSocket (never ok:
// data arrives by event). Nothing is raised.
RelatoPorta AbrirPortaComunicacao(QObject* conexao, const TParametrizacaoPeriferico& p);
void FecharPortaComunicacao(QObject* conexao);
// Whether the device of the port name can be opened for reading and writing.
bool PortaSerialExiste(const QString& nomePorta);
// Waits up to 600 ms for the socket to connect (no events run meanwhile).
RelatoPorta VerificarConexaoIP(QTcpSocket* socket);
// Opens the port on `nome` and waits up to 31 × 4 ms for data; returns what was read.
QString LerPortaSerial(QSerialPort& porta, const QString& nome);

// What the detection found.
struct DeteccaoPorta {
  QString portaEncontrada;  // the scale answered on this port, not the parameters': record it
  QString aviso;            // no port answered: the warning to show
};
// With detection on, finds the port on which the scale sends data: the configured one first,
// then COM1..COM20; the port is left open on the one found. The probe runs no events: nothing
// (a reader's packet, a click, a window closing) can run inside it, and the port's own framer
// sees nothing of the probe.
DeteccaoPorta DetectarPortaSerialBalanca(const TParametrizacaoPeriferico& p, QSerialPort& porta);
// Records the port found for the scale item of `p`: runs the routine inside the caller's
// transaction (the caller commits).
void AtualizarPortaSerialBalanca(const TParametrizacaoPeriferico& p, const QString& nomePorta);

}  // namespace kovra
