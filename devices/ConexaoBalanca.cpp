/*
 * Implements the scale connection by feeding both input paths into entregar: packets cut by the
 * framer from the serial port, and raw text read from the TCP socket. entregar passes each reading
 * to processarLeituraBalanca unless one is still being handled. abrirConexaoBalanca picks the
 * serial or network path from the record's balancaComunicacao, closes the other path first, and
 * gathers the warnings from opening and checking into a Relato. fechar closes both paths, and the
 * destructor detaches the framer from the port, which the screen owns.
 */
#include "devices/ConexaoBalanca.h"

#include <QScopedValueRollback>

#include "devices/Portas.h"
#include "foundation/Erros.h"

namespace kovra {

ConexaoBalanca::ConexaoBalanca(QObject* pai)
    : QObject(pai), ssClientBalanca(new QTcpSocket(this)), ComDataPacketBalanca(new EnquadradorPacotes(this)) {
  // The handler gets each serial packet with its start and stop characters still on it.
  ComDataPacketBalanca->IncludeStrings = true;
  connect(ComDataPacketBalanca, &EnquadradorPacotes::pacote, this,
          [this](const QString& p) { protegido([&] { entregar(p); }); });
  // The socket path bypasses the framer: each readyRead hands over whatever bytes have arrived as
  // Latin-1 text, so a reading split across two arrivals reaches the handler in two calls.
  connect(ssClientBalanca, &QTcpSocket::readyRead, this,
          [this] { protegido([this] { entregar(QString::fromLatin1(ssClientBalanca->readAll())); }); });
  // Socket errors are not reported while weighing.
}

ConexaoBalanca::~ConexaoBalanca() { ComDataPacketBalanca->definirDispositivo(nullptr); }

void ConexaoBalanca::entregar(const QString& leitura) {
  // A reading that arrives while the previous one is handled (a message box, events let run) is
  // dropped: the scale sends the next one anyway.
  if (m_processando || !processarLeituraBalanca) return;
  // The rollback clears the flag even if the handler throws, so one failed reading does not block
  // every later one.
  const QScopedValueRollback<bool> processando(m_processando, true);
  processarLeituraBalanca(leitura);
}

void ConexaoBalanca::desanexar() { ComDataPacketBalanca->definirDispositivo(nullptr); }

ConexaoBalanca::Relato ConexaoBalanca::abrirConexaoBalanca(const TParametrizacaoPeriferico& p, QSerialPort* porta) {
  Relato r;
  auto anotar = [&r](const QString& aviso) {
    if (!aviso.isEmpty()) r.avisos << aviso;
  };
  if (p.balancaComunicacao == QStringLiteral("S")) {
    FecharPortaComunicacao(ssClientBalanca);
    // Without a port the socket is still closed, but nothing is opened and the Relato comes back
    // empty.
    if (!porta) return r;
    ComPortBalanca = porta;
    // A zero code means no delimiter; a code of 2, for example, becomes a one-character string
    // holding the character with code 2.
    ComDataPacketBalanca->StartString = p.CaracterInicio ? QString(QChar(char16_t(p.CaracterInicio))) : QString();
    ComDataPacketBalanca->StopString = p.CaracterFim ? QString(QChar(char16_t(p.CaracterFim))) : QString();
    ComDataPacketBalanca->definirDispositivo(porta);
    anotar(AbrirPortaComunicacao(porta, p).aviso);
    const DeteccaoPorta d = DetectarPortaSerialBalanca(p, *porta);
    anotar(d.aviso);
    r.portaDetectada = d.portaEncontrada;
  } else if (p.balancaComunicacao == QStringLiteral("I") &&
             ssClientBalanca->state() == QAbstractSocket::UnconnectedState) {
    if (ComPortBalanca) FecharPortaComunicacao(ComPortBalanca);
    anotar(AbrirPortaComunicacao(ssClientBalanca, p).aviso);
    anotar(VerificarConexaoIP(ssClientBalanca).aviso);
  }
  return r;
}

void ConexaoBalanca::fechar() {
  if (ComPortBalanca) FecharPortaComunicacao(ComPortBalanca);
  FecharPortaComunicacao(ssClientBalanca);
}

}  // namespace kovra
