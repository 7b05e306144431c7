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
  // Scale and reader bytes are single-byte characters.
  m_buffer += QString::fromLatin1(bytes);
  // A packet handler that lets events run must not receive the next packet inside itself: the
  // bytes wait in the buffer and are cut when the handler returns.
  if (m_emitindo) return;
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
