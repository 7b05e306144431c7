#include "station/TransacaoEstacao.h"

#include "station/EstadoEstacao.h"

namespace kovra {

TransacaoEstacao::TransacaoEstacao(EstadoEstacao& estado, Dono dono) : m_estado(estado), m_tipo(dono) {
  m_marca = Database1().marcaTransacao();
  // The station points at the transaction's owner. A reading that joins a transaction in progress
  // leaves the station pointing at that transaction's owner; a flow that joins one still marks
  // the labels it reads as client-controlled.
  if (m_transacao.dono() || m_tipo == Dono::Fluxo) {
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
  if (m_transacao.dono()) return m_transacao.ativa();
  try {
    // The very transaction this object joined: none has ended or begun since.
    return Database1().marcaTransacao() == m_marca && Database1().emTransacao();
  } catch (...) {
    return false;
  }
}

void TransacaoEstacao::confirmar() {
  // Joined (the owner of the transaction commits it), or already ended by the station (the
  // writer's commit, a refusal's rollback): nothing left to commit.
  const bool comitar = m_transacao.dono() && ativa();
  m_encerrada = true;
  if (comitar) m_transacao.confirmar();
}

void TransacaoEstacao::desfazer() noexcept {
  if (m_encerrada) return;
  const bool aberta = ativa();
  m_encerrada = true;
  if (!aberta) return;
  try {
    if (m_transacao.dono()) {
      m_transacao.desfazer();
    } else if (m_tipo == Dono::Fluxo) {
      // A flow that joined a transaction still undoes it: its refused piece undoes everything the
      // transaction holds (its owner then finds it ended).
      Database1().desfazerTransacaoAberta();
    }
  } catch (...) {
  }
}

}  // namespace kovra
