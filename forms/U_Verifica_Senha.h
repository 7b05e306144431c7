#pragma once
// TF_Verifica_Senha (F_Verifica_Senha): the supervisor's password for a release, with the right
// check. In Usuario Enter moves to Senha; in Senha Enter runs the check; Esc cancels.
#include "forms/U_LoginBanco.h"

namespace kovra {

class TF_Verifica_Senha : public TF_LoginBanco {
  Q_OBJECT
 public:
  explicit TF_Verifica_Senha(QWidget* pai = nullptr);

  // Which right Usuario_Liberado tests: ENCERRAR_ITEM_EXPEDICAO (true) or LIBERAR_EXPEDICAO.
  bool encerra_item = false;

  // Whether the proved user holds the right: the column of KOVRA_RH.FUNCIONARIO of the row whose
  // USERNAME (trimmed, upper case) equals the proved user is 1. False when no user was proved or
  // the user has no row.
  bool Usuario_Liberado();

 protected:
  bool teclaPressionada(QWidget* foco, QKeyEvent* e) override;
  bool focaSenhaAoMostrar() const override { return false; }
};

// Whether `usuario` (as the ERP writes it) holds the right `coluna` (a column of
// KOVRA_RH.FUNCIONARIO named by the program) = 1; equality on the trimmed, upper-case name.
bool usuarioTemDireito(const QString& usuario, const QString& coluna);

}  // namespace kovra
