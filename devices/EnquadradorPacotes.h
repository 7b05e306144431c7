#pragma once
// The data-packet framer of a serial port or socket: cuts the incoming bytes into packets by a
// start string and a stop string, with or without the delimiters. While discarding, every byte
// that arrives is thrown away.
//
// What waits to be cut is kept within LimiteBuffer characters: a packet that grows past it (a
// start whose stop never comes, a device that floods) is dropped, the bytes of that packet that
// still arrive are thrown away up to its stop string, and framing goes on with the next packet.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QIODevice;

namespace kovra {

class EnquadradorPacotes : public QObject {
  Q_OBJECT
 public:
  explicit EnquadradorPacotes(QObject* pai = nullptr);

  QString StartString;
  QString StopString;
  // The packet keeps its start and stop strings.
  bool IncludeStrings = false;

  // Attaches to the device (nullptr detaches). The bytes are read at each readyRead.
  void definirDispositivo(QIODevice* dispositivo);
  QIODevice* dispositivo() const { return m_dispositivo; }

  // Throws away every byte that arrives until told otherwise (packets already received stay).
  void definirDescartando(bool descartar);
  bool descartando() const { return m_descartando; }
  // Bytes thrown away while discarding, since the framer was made.
  qint64 descartados() const { return m_descartados; }
  // Drops everything not yet handed over.
  void limpar() { m_buffer.clear(); }
  // Drops a half-received packet (whatever follows the last stop string), keeping whole packets
  // that are still to be handed over.
  void descartarIncompleto();

  // Feeds bytes as if they had arrived from the device.
  void receber(const QByteArray& bytes);

  static constexpr qsizetype LimiteBuffer = 64 * 1024;
  // Characters waiting to be cut into packets.
  qsizetype pendentes() const { return m_buffer.size(); }
  // Characters dropped because a packet outgrew the buffer, since the framer was made.
  qint64 transbordados() const { return m_transbordados; }

 signals:
  void pacote(const QString& texto);

 private:
  void lerDispositivo();
  void acrescentar(QString chegada);
  void transbordar();
  QPointer<QIODevice> m_dispositivo;
  QMetaObject::Connection m_conexao;
  QString m_buffer;
  bool m_descartando = false;
  bool m_emitindo = false;
  qint64 m_descartados = 0;
  // After an overflow: the rest of the dropped packet is thrown away up to its stop string (the
  // tail keeps what may be the start of that stop string).
  bool m_ressincronizando = false;
  QString m_cauda;
  qint64 m_transbordados = 0;
};

}  // namespace kovra
