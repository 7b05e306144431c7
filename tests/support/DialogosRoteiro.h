#pragma once
// Scripted dialogs for tests and simulations: records every interaction and answers from a queue.
#include <QList>
#include <QQueue>

#include "foundation/Dialogos.h"

namespace kovra {

class DialogosRoteiro : public Dialogos {
 public:
  Resposta mostrar(const Interacao& interacao, QDialog* dialogo) override;

  // Queues answers, used in order.
  void responder(Resposta r) { respostas.enqueue(std::move(r)); }
  void responderSim() { responder(Resposta{QMessageBox::Yes, {}, {}}); }
  void responderNao() { responder(Resposta{QMessageBox::No, {}, {}}); }
  void responderOk() { responder(Resposta{QMessageBox::Ok, {}, {}}); }
  // Answers the next dialog by acting on it (the dialog's result is the answer).
  void agir(std::function<void(QDialog*)> acao) { responder(Resposta{-1, {}, std::move(acao)}); }

  QList<Interacao> registradas;
  QQueue<Resposta> respostas;
  // Answer when the queue is empty: OK for messages, No for questions, Rejected for dialogs.
  bool faltouResposta = false;

  QStringList textos() const;
  void limpar() {
    registradas.clear();
    respostas.clear();
    faltouResposta = false;
  }
};

}  // namespace kovra
