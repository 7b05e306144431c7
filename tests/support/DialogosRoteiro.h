#pragma once
// Scripted dialogs for tests: every dialog the code shows must have been scripted, in order, with
// the kind it is (and, where given, its exact text) and what the user does with it.
//
//   roteiro->esperar(TipoInteracao::Pergunta, "Deseja excluir registro?").responderSim();
//   roteiro->esperar(TipoInteracao::Erro, "Informe a descrição!");          // OK
//   roteiro->esperar("TF_PesquisaGlobal2").agir([](QDialog* d) { ... });    // acts on the dialog
//
// A dialog of another kind or text than the next answer expects, a dialog with no answer left,
// a question with no answer given and an action scripted for a plain message box each fail the
// test with the dialog's kind and text; the fixture's TearDown calls `verificarFim()`, which
// fails the test for every answer left over. Every interaction is also recorded (`registradas`).
#include <QList>
#include <deque>
#include <optional>

#include "foundation/Dialogos.h"

namespace kovra {

class DialogosRoteiro : public Dialogos {
 public:
  // One scripted answer. Without an answer given, a message box is closed with OK and a dialog
  // with Rejected; a question must be answered (responderSim / responderNao).
  class Passo {
   public:
    Passo& responderSim() { return responder(QMessageBox::Yes); }
    Passo& responderNao() { return responder(QMessageBox::No); }
    Passo& responderOk() { return responder(QMessageBox::Ok); }
    Passo& responderCancela() { return responder(QMessageBox::Cancel); }
    // The button (QMessageBox::StandardButton for message boxes, the dialog's result code).
    Passo& responder(int botao);
    // Acts on the real dialog as the user would (types, clicks); the dialog's result is the
    // answer unless a button is also given.
    Passo& agir(std::function<void(QDialog*)> acao);

    QString tipo;
    std::optional<QString> texto;

   private:
    friend class DialogosRoteiro;
    Resposta m_resposta;
    bool m_respondido = false;
  };

  // Scripts the next answer: the dialog it expects (kind: a TipoInteracao or the dialog's class
  // name) and, when given, its exact text.
  Passo& esperar(const QString& tipo, std::optional<QString> texto = std::nullopt);

  Resposta mostrar(const Interacao& interacao, QDialog* dialogo) override;

  // Fails the test for every answer left over, and forgets them.
  void verificarFim();
  // Answers not used yet.
  int pendentes() const { return int(m_passos.size()); }

  // Every interaction shown, in order.
  QList<Interacao> registradas;
  QStringList textos() const;
  // Forgets what was recorded (answers still pending stay).
  void limpar() { registradas.clear(); }

 private:
  std::deque<Passo> m_passos;
};

}  // namespace kovra
