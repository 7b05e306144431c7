#include "tests/support/DialogosRoteiro.h"

namespace kovra {

Resposta DialogosRoteiro::mostrar(const Interacao& interacao, QDialog* dialogo) {
  registradas.append(interacao);
  if (respostas.isEmpty()) {
    faltouResposta = true;
    Resposta r;
    if (dialogo) r.botao = QDialog::Rejected;
    else r.botao = interacao.tipo == TipoInteracao::Pergunta ? QMessageBox::No : QMessageBox::Ok;
    return r;
  }
  Resposta r = respostas.dequeue();
  if (r.acao && dialogo) {
    dialogo->setResult(QDialog::Rejected);
    r.acao(dialogo);
    if (r.botao < 0) r.botao = dialogo->result();
  }
  return r;
}

QStringList DialogosRoteiro::textos() const {
  QStringList t;
  for (const auto& i : registradas) t << i.texto;
  return t;
}

}  // namespace kovra
