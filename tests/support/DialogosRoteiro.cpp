/*
 * Implements the scripted Dialogos. esperar queues steps in a deque. Each mostrar records the
 * interaction, checks it against the front step by kind and, when one was given, by exact text,
 * then pops that step and turns its answer into a Resposta. Every mismatch reports a non-fatal
 * gtest failure and returns the answer from respostaDeFalha, so the code under test goes on
 * without writing. verificarFim reports the steps still queued.
 */
#include "tests/support/DialogosRoteiro.h"

#include <gtest/gtest.h>

namespace kovra {

namespace {
// True for the kinds shown as a message box; any other kind is a real dialog, scripted by its
// class name.
bool caixaDeMensagem(const QString& tipo) {
  return tipo == TipoInteracao::Informacao || tipo == TipoInteracao::Aviso || tipo == TipoInteracao::Erro ||
         tipo == TipoInteracao::Pergunta || tipo == TipoInteracao::OkCancela;
}
// A box that asks for a choice: the script must give the answer.
bool pedeEscolha(const QString& tipo) { return tipo == TipoInteracao::Pergunta || tipo == TipoInteracao::OkCancela; }

// Formats the kind, followed by the text in quotes when there is one, for the failure messages.
std::string descrever(const QString& tipo, const std::optional<QString>& texto) {
  QString s = tipo;
  if (texto) s += QStringLiteral(" \"") + *texto + QLatin1Char('"');
  return s.toStdString();
}

// What a dialog gets when the script fails it: the answer that writes nothing.
Resposta respostaDeFalha(const Interacao& i, QDialog* dialogo) {
  Resposta r;
  if (dialogo) r.botao = QDialog::Rejected;
  else if (i.tipo == TipoInteracao::Pergunta) r.botao = QMessageBox::No;
  else if (i.tipo == TipoInteracao::OkCancela) r.botao = QMessageBox::Cancel;
  else r.botao = QMessageBox::Ok;
  return r;
}
}  // namespace

DialogosRoteiro::Passo& DialogosRoteiro::Passo::responder(int botao) {
  m_resposta.botao = botao;
  m_respondido = true;
  return *this;
}

DialogosRoteiro::Passo& DialogosRoteiro::Passo::agir(std::function<void(QDialog*)> acao) {
  m_resposta.acao = std::move(acao);
  m_respondido = true;
  return *this;
}

// The returned reference stays valid while later steps are queued, because deque push_back does
// not move existing elements, so calls can be chained.
DialogosRoteiro::Passo& DialogosRoteiro::esperar(const QString& tipo, std::optional<QString> texto) {
  Passo p;
  p.tipo = tipo;
  p.texto = std::move(texto);
  m_passos.push_back(std::move(p));
  return m_passos.back();
}

Resposta DialogosRoteiro::mostrar(const Interacao& interacao, QDialog* dialogo) {
  registradas.append(interacao);
  const std::string mostrado = descrever(interacao.tipo, interacao.texto);
  if (m_passos.empty()) {
    ADD_FAILURE() << "dialog with no scripted answer: " << mostrado;
    return respostaDeFalha(interacao, dialogo);
  }
  const Passo& p = m_passos.front();
  // A step without text matches any text of its kind.
  if (p.tipo != interacao.tipo || (p.texto && *p.texto != interacao.texto)) {
    ADD_FAILURE() << "dialog shown: " << mostrado << "\n  the script expects: " << descrever(p.tipo, p.texto);
    return respostaDeFalha(interacao, dialogo);
  }
  Passo passo = std::move(m_passos.front());
  m_passos.pop_front();
  Resposta r = passo.m_resposta;
  if (!dialogo && r.acao) {
    ADD_FAILURE() << "an action scripted for a message box: " << mostrado;
    return respostaDeFalha(interacao, dialogo);
  }
  if (!passo.m_respondido) {
    if (pedeEscolha(interacao.tipo)) {
      ADD_FAILURE() << "question with no answer scripted (responderSim / responderNao / responderOk): " << mostrado;
      return respostaDeFalha(interacao, dialogo);
    }
    r.botao = dialogo ? int(QDialog::Rejected) : int(QMessageBox::Ok);
    return r;
  }
  if (r.acao) {
    // The result is reset to Rejected before the action runs, so an action that never closes the
    // dialog reads as a cancel. A button given with responder still overrides the dialog's result.
    dialogo->setResult(QDialog::Rejected);
    r.acao(dialogo);
    if (r.botao < 0) r.botao = dialogo->result();
  } else if (r.botao < 0) {
    // Reached only when responder was called with a negative button.
    r.botao = caixaDeMensagem(interacao.tipo) ? int(QMessageBox::Ok) : int(QDialog::Rejected);
  }
  return r;
}

void DialogosRoteiro::verificarFim() {
  for (const Passo& p : m_passos) ADD_FAILURE() << "scripted answer left over: " << descrever(p.tipo, p.texto);
  m_passos.clear();
}

QStringList DialogosRoteiro::textos() const {
  QStringList t;
  for (const auto& i : registradas) t << i.texto;
  return t;
}

}  // namespace kovra
