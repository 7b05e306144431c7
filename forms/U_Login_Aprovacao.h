#pragma once
// TF_Login_Aprovacao (F_Login_Aprovacao): the approval of a load closing. Enter runs the check;
// Esc cancels, anywhere in the dialog.
#include "forms/U_LoginBanco.h"

namespace kovra {

class TF_Login_Aprovacao : public TF_LoginBanco {
  Q_OBJECT
 public:
  explicit TF_Login_Aprovacao(QWidget* pai = nullptr);

 protected:
  bool teclaPressionada(QWidget* foco, QKeyEvent* e) override;
};

}  // namespace kovra
