#pragma once
// TF_ExpedicaoLogin (F_ExpedicaoLogin): the login that opens the loading station and grants the
// tax-registration release. Esc cancels; leaving Senha with a text runs the check.
#include "forms/U_LoginBanco.h"

namespace kovra {

class TF_ExpedicaoLogin : public TF_LoginBanco {
  Q_OBJECT
 public:
  explicit TF_ExpedicaoLogin(QWidget* pai = nullptr);

 protected:
  bool eventFilter(QObject* alvo, QEvent* e) override;
};

}  // namespace kovra
