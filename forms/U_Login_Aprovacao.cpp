/*
 * Makes the approval dialog submit on Enter from any control except Cancel.
 */
#include "forms/U_Login_Aprovacao.h"

#include <QKeyEvent>
#include <QPushButton>

namespace kovra {

TF_Login_Aprovacao::TF_Login_Aprovacao(QWidget* pai) : TF_LoginBanco(pai) {
  setObjectName(QStringLiteral("F_Login_Aprovacao"));
}

bool TF_Login_Aprovacao::teclaPressionada(QWidget* foco, QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
      !(e->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
    // Enter on Cancel cancels; everywhere else it runs the check instead of moving to the next
    // field.
    if (foco == B_Cancela) cancelar();
    else verificar();
    return true;
  }
  return false;
}

}  // namespace kovra
