#pragma once
// TF_PesquisaGlobal2: search dialog taking its statement in Open; "&Pesquisar" enabled only while
// the search text is not empty; Enter in the grid chooses the row.
#include "forms/PesquisaComum.h"

namespace kovra {

class TF_PesquisaGlobal2 : public TF_PesquisaAberta {
  Q_OBJECT
 public:
  explicit TF_PesquisaGlobal2(QWidget* pai = nullptr);

  // "Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>".
  static QStringList Operadores();
  QStringList operadores() const override { return Operadores(); }

  // Lists the caller's statement (program text, the captions as column aliases) and returns
  // column ResultField (1-based) of the chosen row; null when cancelled.
  QVariant Open(const QString& sql, int resultField, int defaultField, int defaultOperator, int style);

 protected:
  void aoMostrar() override;
};

// The module-wide search dialog (null when the module is not loaded).
TF_PesquisaGlobal2* F_PesquisaGlobal2();
void definirF_PesquisaGlobal2(TF_PesquisaGlobal2* formulario);

}  // namespace kovra
