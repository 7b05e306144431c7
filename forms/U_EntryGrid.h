#pragma once
// The list form with its filter and printed listing, and the column-title ordering of grids.
//
//   TF_EntryGrid2   "&Novo" (Ins), "&Altera" (Alt+Enter; "&Visualiza" when the session may not
//                   update), "&Exclui" (Ctrl+Del), "&Filtro" (Ctrl+F), "&Imprime" (Ctrl+P),
//                   "&Sair" (Alt+F4)
#include <QTableView>

#include "forms/Relatorio.h"
#include "forms/U_Single_Form.h"
#include "foundation/Dados.h"

namespace kovra {

class TF_EntryGrid2 : public TF_Single_Form {
  Q_OBJECT
 public:
  explicit TF_EntryGrid2(QWidget* pai = nullptr);

  QPointer<ConjuntoDados> MainTable;
  // The query the filter works on (the main table when not set).
  QPointer<ConjuntoDados> MainTableFiltro;
  QString SQL_INICIAL_Filtro;
  QString ULTIMO_CRITERIO_Filtro;
  QString ULTIMO_ORDER_BY_Filtro;
  QString ULTIMA_CONDICAO_EXTRA;
  bool NO_Insert = false, NO_Update = false, NO_Delete = false;

  QTableView* Grade = nullptr;
  QToolButton *B_Novo = nullptr, *B_Altera = nullptr, *B_Exclui = nullptr, *B_Filtro = nullptr, *B_Imprime = nullptr;
  QAction *Novo1 = nullptr, *Altera1 = nullptr, *Exclui1 = nullptr, *Filtro1 = nullptr, *Imprime1 = nullptr;

  // The show step: the filter query and its initial statement, the restrictions, the buttons,
  // and the main table opened.
  void abrirLista();
  // "&Filtro": the filter dialog; reopens the filter query on the statement it returns.
  void Filtro();
  // "&Imprime": the listing of the grid in the preview.
  void Imprime();
  // The listing "Listagem " + caption of the visible grid columns.
  Relatorio listagem() const;

  // The derived list's handlers (open its record editor, delete...).
  virtual void NovoClick() {}
  virtual void AlteraClick() {}
  virtual void ExcluiClick() {}

 protected:
  void showEvent(QShowEvent* e) override;
  // However the list ends ("&Sair", the window's close button, Esc), its query is closed.
  void done(int resultado) override;
};

// The statement of `sql` ordered by `campoCitado` (ascending): everything from the ORDER BY
// marker on is replaced; a statement without the marker is wrapped first.
QStringList sqlOrdenadoPor(const QStringList& sql, const QString& campoCitado);
// A click on a grid's column title: reorders the grid's query by that column and reopens it.
void ordenarColunaGrade(QTableView* grade, int coluna);

// The listing of a grid: its visible columns in grid order with their titles, widths and
// alignments; the page turns to landscape once when they do not fit, and a column that still
// does not fit is left out.
DadosListagem dadosListagemGrade(const QTableView* grade, const QString& titulo);

}  // namespace kovra
