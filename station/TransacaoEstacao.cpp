#include "station/TransacaoEstacao.h"

#include "foundation/Dados.h"
#include "station/EstadoEstacao.h"

namespace kovra {

TransacaoEstacao::TransacaoEstacao(EstadoEstacao& estado, Dono dono) : m_estado(estado), m_tipo(dono) {
  m_dono = Database1().iniciarTransacao();
  m_marca = Database1().marcaTransacao();
  // The station points at the transaction's owner. A reading that joins a transaction in progress
  // leaves the station pointing at that transaction's owner; a flow that joins one still marks
  // the labels it reads as client-controlled.
  if (m_dono || m_tipo == Dono::Fluxo) {
    m_anterior = m_estado.transacao;
    m_estado.transacao = this;
  }
}

TransacaoEstacao::~TransacaoEstacao() {
  desfazer();
  if (m_estado.transacao == this) m_estado.transacao = m_anterior;
}

bool TransacaoEstacao::ativa() const {
  if (m_encerrada) return false;
  try {
    // The very transaction this object began or joined: none has ended or begun since.
    return Database1().marcaTransacao() == m_marca && Database1().emTransacao();
  } catch (...) {
    return false;
  }
}

void TransacaoEstacao::confirmar() {
  // Joined (the owner of the transaction commits it), or already ended.
  if (!m_dono || !ativa()) {
    m_encerrada = true;
    return;
  }
  m_encerrada = true;
  try {
    Database1().confirmar();
  } catch (...) {
    // PostgreSQL ends a transaction whose COMMIT fails; nothing may stay open.
    try {
      if (Database1().emTransacao()) Database1().desfazer();
    } catch (...) {
    }
    throw;
  }
}

void TransacaoEstacao::desfazer() noexcept {
  // A flow that joined a transaction still undoes it: its refused piece undoes everything the
  // transaction holds (the owner then finds it ended).
  if (!m_dono && m_tipo != Dono::Fluxo) return;
  if (m_encerrada) return;
  const bool aberta = ativa();
  m_encerrada = true;
  if (!aberta) return;
  try {
    Database1().desfazer();
  } catch (...) {
  }
}

}  // namespace kovra
