#pragma once
// TF_PesquisaGlobal5: search dialog taking its statement in Open, with an initial ordering, a
// hidden ROWID column, and a search with exactly one match choosing it at once.
// TF_PesquisaGlobal5Report: the same dialog, the module's instance for report filters.
#include "forms/PesquisaComum.h"

namespace kovra {

class TF_PesquisaGlobal5 : public TF_PesquisaAberta {
  Q_OBJECT
 public:
  explicit TF_PesquisaGlobal5(QWidget* pai = nullptr);

  // "Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>".
  static QStringList Operadores();
  QStringList operadores() const override { return Operadores(); }

  // Lists the caller's statement ordered by column OrderField (1-based; 0: no ordering) and
  // returns column ResultField (1-based) of the chosen row; null when cancelled.
  QVariant Open(const QString& sql, int resultField, int defaultField, int defaultOperator, int style,
                int orderField = 0);

 protected:
  bool colunaOculta(const QString& nome) const override;
  bool escolheUnicaLinha() const override { return true; }
  void aoMostrar() override;
};

class TF_PesquisaGlobal5Report : public TF_PesquisaGlobal5 {
  Q_OBJECT
 public:
  explicit TF_PesquisaGlobal5Report(QWidget* pai = nullptr);
};

// The module-wide search dialogs (null when the module is not loaded).
TF_PesquisaGlobal5* F_PesquisaGlobal5();
void definirF_PesquisaGlobal5(TF_PesquisaGlobal5* formulario);

TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report();
void definirF_PesquisaGlobal5Report(TF_PesquisaGlobal5Report* formulario);

}  // namespace kovra
