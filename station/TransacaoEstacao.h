#pragma once
// The loading station's transaction on Database1 and its one owner:
//
//  - a reading (`Dono::Leitura`): one label, one transaction. The reading begins it; the writer
//    ends it with the commit of the shipped label (the shipped-lot statement's COMMIT is the end
//    of this one transaction, never a commit of pieces an earlier step left open); a refusal ends
//    it with a rollback before its message; whatever is still open when the reading ends is
//    committed by the reading.
//  - a client-controlled flow (`Dono::Fluxo`: hook rail, multi-label, pallet rail, weighing
//    confirmation): every label of the flow is written in the flow's one transaction, which only
//    the flow commits, once, at its end (`concluir`). A refused label rolls the whole flow back
//    ("one refused piece undoes the whole rail"); an accepted label commits nothing.
//
// A reading that starts while a transaction is in progress joins it and leaves it to its owner.
// While an owner lives the station's state points at it (`EstadoEstacao::transacao`), so the
// writer and `finalizarTransacao` end the right transaction in the right way.
#include <QString>
#include <QtGlobal>

#include "foundation/Dados.h"

namespace kovra {

struct EstadoEstacao;

class TransacaoEstacao {
 public:
  enum class Dono { Leitura, Fluxo };
  TransacaoEstacao(EstadoEstacao& estado, Dono dono);
  // Rolls back what it began and nobody ended.
  ~TransacaoEstacao();
  TransacaoEstacao(const TransacaoEstacao&) = delete;
  TransacaoEstacao& operator=(const TransacaoEstacao&) = delete;

  // Whether this object began the transaction (else it joined one in progress).
  bool dono() const { return m_transacao.dono(); }
  // Whether the transaction it began is still open.
  bool ativa() const;
  bool controladaPeloCliente() const { return m_tipo == Dono::Fluxo; }
  // Commit / rollback of the transaction it began (nothing when it joined one, or it has ended).
  void confirmar();
  void desfazer() noexcept;
  // A client-controlled flow's end: commits when `gravou`, else rolls back.
  void concluir(bool gravou) {
    if (gravou) confirmar();
    else desfazer();
  }

 private:
  EstadoEstacao& m_estado;
  Dono m_tipo;
  Transacao m_transacao;  // begins one on Database1, or joins the one in progress
  bool m_encerrada = false;
  quint64 m_marca = 0;  // Database1's mark of the transaction joined (see BancoDados::marcaTransacao)
  TransacaoEstacao* m_anterior = nullptr;
};

// The station's client-controlled flow: a TransacaoEstacao owned by the flow.
class FluxoControladoPeloCliente : public TransacaoEstacao {
 public:
  explicit FluxoControladoPeloCliente(EstadoEstacao& estado) : TransacaoEstacao(estado, Dono::Fluxo) {}
};

}  // namespace kovra
