#pragma once
// The scale connection of a weighing screen: the serial port of the selected scale with its packet
// framer (start and stop characters of the parameters, delimiters kept), or the TCP socket of a
// network scale. Every reading goes to `processarLeituraBalanca`, never inside another one.
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QTcpSocket>
#include <functional>

#include "devices/EnquadradorPacotes.h"
#include "devices/U_RotinaBalanca.h"
#include "devices/Portas.h"
#include "devices/U_RotinaBalancaModelos.h"

namespace kovra {

class ConexaoBalanca : public QObject {
  Q_OBJECT
 public:
  explicit ConexaoBalanca(QObject* pai = nullptr);
  ~ConexaoBalanca() override;

  QTcpSocket* ssClientBalanca;
  EnquadradorPacotes* ComDataPacketBalanca;
  // The port of the selected scale (owned by the screen's list of ports).
  QPointer<QSerialPort> ComPortBalanca;
  // The screen's handler of one reading (the packet of a serial scale, or the whole text received
  // from a network scale).
  std::function<void(const QString& leitura)> processarLeituraBalanca;

  // What connecting reported, for the weighing screen to act on: it shows each warning (captioned
  // TituloAdvertencia) and records a port the detection found (AtualizarPortaSerialBalanca, in
  // a transaction it commits).
  struct Relato {
    QStringList avisos;
    QString portaDetectada;
  };
  // Connects the scale of the record: "S" on `porta` (framer, open, detection), "I" on the socket
  // (open, connection check); any other value connects nothing. Shows and writes nothing.
  Relato abrirConexaoBalanca(const TParametrizacaoPeriferico& p, QSerialPort* porta);
  // Detaches the framer from its port.
  void desanexar();
  // Closes the serial port and the socket.
  void fechar();

 private:
  void entregar(const QString& leitura);
  bool m_processando = false;
};

}  // namespace kovra
