#pragma once
// The dialogs a station test expects, in order, with their answers: shipping messages with their
// exact text and size, option questions answered by an option's tag, the supervisor password
// dialog answered by typing, message boxes. `conferir` fails the test for a dialog that was not
// expected, one expected that did not come, or a text, size or form that differs.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "tests/support/DialogosRoteiro.h"

namespace kovra::teste {

class RoteiroEstacao {
 public:
  explicit RoteiroEstacao(std::shared_ptr<DialogosRoteiro> d) : m_dialogos(std::move(d)) {}

  // A shipping message (TF_MensagemExpedicaoNovo without options), closed.
  RoteiroEstacao& mensagem(const QString& texto, int tamanho, bool multiLinha = false);
  // A shipping question answered with an option's tag (0 = closed without an option).
  RoteiroEstacao& opcao(const QString& texto, int tag);
  // The supervisor password dialog (TF_Verifica_Senha): user and password typed, OK pressed;
  // empty user: the dialog is cancelled.
  RoteiroEstacao& senha(const QString& usuario, const QString& senhaDigitada);
  // A plain message box of a kind (TipoInteracao), closed with OK.
  RoteiroEstacao& caixa(const QString& tipo, const QString& texto);
  // The product search, answered by choosing the row whose first column is `valor`.
  RoteiroEstacao& pesquisa(const QString& valor);

  // Checks what was shown against what was expected, then forgets both.
  void conferir();

 private:
  struct Esperado {
    QString tipo, texto;
    int tamanho = -1;
    int multiLinha = -1;
  };
  std::shared_ptr<DialogosRoteiro> m_dialogos;
  QList<Esperado> m_esperados;
};

}  // namespace kovra::teste
