#pragma once
// TF_PesquisaMultiplaSelecao: search dialog with a check column, returning the chosen values.
#include <QStringList>
#include <optional>

#include "forms/PesquisaComum.h"

namespace kovra {

class TF_PesquisaMultiplaSelecao : public TF_PesquisaAberta {
  Q_OBJECT
 public:
  explicit TF_PesquisaMultiplaSelecao(QWidget* pai = nullptr);

  QPushButton* B_MarcarTodos = nullptr;
  QPushButton* B_Desmarcar = nullptr;
  QPushButton* B_Inverter = nullptr;

  // "Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>".
  static QStringList Operadores();
  QStringList operadores() const override { return Operadores(); }

  // Lists the caller's statement (always with the search panel) ordered by column OrderField
  // (1-based; 0: none). OK returns the ResultField values of the checked rows in grid order, or
  // that row's value when the result has exactly one row; cancel returns no list.
  std::optional<QStringList> Open(const QString& sql, int resultField, int defaultField, int defaultOperator,
                                  int orderField = 0);

  // Data columns shown in the grid (further ones are not shown).
  static constexpr int MaximoColunas = 9;

 protected:
  bool escolheUnicaLinha() const override { return true; }
  void aposAbrir() override;
  void aoMostrar() override;
};

}  // namespace kovra
