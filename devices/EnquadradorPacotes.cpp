#include "devices/EnquadradorPacotes.h"

#include <QIODevice>
#include <QScopedValueRollback>

#include "foundation/Erros.h"

namespace kovra {

EnquadradorPacotes::EnquadradorPacotes(QObject* pai) : QObject(pai) {}

void EnquadradorPacotes::definirDispositivo(QIODevice* dispositivo) {
  if (m_conexao) disconnect(m_conexao);
  m_dispositivo = dispositivo;
  m_buffer.clear();
  m_ressincronizando = false;
  m_cauda.clear();
  if (dispositivo)
    m_conexao = connect(dispositivo, &QIODevice::readyRead, this, [this] { protegido([this] { lerDispositivo(); }); });
}

void EnquadradorPacotes::definirDescartando(bool descartar) {
  m_descartando = descartar;
}

void EnquadradorPacotes::descartarIncompleto() {
  const int ultimo = StopString.isEmpty() ? -1 : int(m_buffer.lastIndexOf(StopString));
  m_buffer.truncate(ultimo < 0 ? 0 : ultimo + int(StopString.size()));
}

void EnquadradorPacotes::lerDispositivo() {
  if (!m_dispositivo) return;
  const QByteArray bytes = m_dispositivo->readAll();
  receber(bytes);
}

void EnquadradorPacotes::receber(const QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  if (m_descartando) {
    m_descartados += bytes.size();
    return;
  }
  // Scale and reader bytes are single-byte characters. With a stop string a large arrival is taken
  // in slices, so the buffer never holds much more than its limit (without one every arrival is a
  // packet of its own and nothing waits).
  const QString chegada = QString::fromLatin1(bytes);
  const qsizetype Fatia = StopString.isEmpty() ? chegada.size() : 4096;
  for (qsizetype i = 0; i < chegada.size(); i += Fatia) {
    if (m_descartando) {
      m_descartados += chegada.size() - i;
      return;
    }
    acrescentar(chegada.mid(i, Fatia));
  }
}

void EnquadradorPacotes::transbordar() {
  // Whole packets waiting for a busy handler stay; the half-received one is dropped.
  const qsizetype antes = m_buffer.size();
  descartarIncompleto();
  if (m_buffer.size() > LimiteBuffer) m_buffer.clear();
  m_transbordados += antes - m_buffer.size();
  if (!StopString.isEmpty()) {
    m_ressincronizando = true;
    m_cauda.clear();
  }
}

void EnquadradorPacotes::acrescentar(QString chegada) {
  if (m_ressincronizando) {
    m_cauda += chegada;
    const qsizetype fim = m_cauda.indexOf(StopString);
    if (fim < 0) {
      const qsizetype guardar = qMin<qsizetype>(m_cauda.size(), StopString.size() - 1);
      m_transbordados += m_cauda.size() - guardar;
      m_cauda = m_cauda.right(guardar);
      return;
    }
    m_transbordados += fim + StopString.size();
    chegada = m_cauda.mid(fim + StopString.size());
    m_cauda.clear();
    m_ressincronizando = false;
  }
  m_buffer += chegada;
  // A packet handler that lets events run must not receive the next packet inside itself: the
  // bytes wait in the buffer and are cut when the handler returns.
  if (m_emitindo) {
    if (m_buffer.size() > LimiteBuffer) transbordar();
    return;
  }
  const QScopedValueRollback<bool> emitindo(m_emitindo, true);
  for (;;) {
    if (m_descartando) return;
    int inicio = 0;
    if (!StartString.isEmpty()) {
      inicio = int(m_buffer.indexOf(StartString));
      if (inicio < 0) {
        // Keep only what may still become a start string.
        m_buffer = m_buffer.right(StartString.size() - 1);
        return;
      }
    }
    if (StopString.isEmpty()) {
      // Without a stop string every arrival is one packet.
      const QString p = m_buffer.mid(IncludeStrings ? inicio : inicio + int(StartString.size()));
      m_buffer.clear();
      if (!p.isEmpty()) emit pacote(p);
      return;
    }
    const int aposInicio = inicio + int(StartString.size());
    const int fim = int(m_buffer.indexOf(StopString, aposInicio));
    if (fim < 0) {
      if (inicio > 0) m_buffer.remove(0, inicio);
      if (m_buffer.size() > LimiteBuffer) transbordar();
      return;
    }
    const QString p = IncludeStrings ? m_buffer.mid(inicio, fim + StopString.size() - inicio)
                                     : m_buffer.mid(aposInicio, fim - aposInicio);
    m_buffer.remove(0, fim + StopString.size());
    // The receiver may discard or detach while handling the packet.
    emit pacote(p);
  }
}

}  // namespace kovra
