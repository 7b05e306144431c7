/*
 * Builds the multiple-choice search dialog. The model is switched into selection mode, and a row
 * of three buttons is inserted into the dialog's layout to mark, unmark or invert every row. Open
 * prepares the statement with the search panel always on and runs the dialog modally. It then
 * collects the result column of the checked rows and closes the model on every way out, an
 * exception included.
 */
#include "forms/C_PesquisaMultiplaSelecao.h"

#include "forms/C_PesquisaGlobal5.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "foundation/Erros.h"

namespace kovra {

TF_PesquisaMultiplaSelecao::TF_PesquisaMultiplaSelecao(QWidget* pai) : TF_PesquisaAberta(pai) {
  setObjectName(QStringLiteral("F_PesquisaMultiplaSelecao"));
  // Set in the constructor, before any statement is opened, so the model keeps a check per row
  // from the first listing.
  Q_Pesquisa->comSelecao = true;
  // Header clicks are turned off, so clicking a column title does nothing here.
  Grade->horizontalHeader()->setSectionsClickable(false);
  B_MarcarTodos = new QPushButton(QStringLiteral("Marcar &todos"), this);
  B_MarcarTodos->setObjectName(QStringLiteral("B_MarcarTodos"));
  B_Desmarcar = new QPushButton(QStringLiteral("&Desmarcar todos"), this);
  B_Desmarcar->setObjectName(QStringLiteral("B_Desmarcar"));
  B_Inverter = new QPushButton(QStringLiteral("In&verter seleção"), this);
  B_Inverter->setObjectName(QStringLiteral("B_Inverter"));
  auto linha = new QHBoxLayout;
  for (auto b : {B_MarcarTodos, B_Desmarcar, B_Inverter}) {
    // Not auto-default, so Enter does not press one of these buttons when it has focus.
    b->setAutoDefault(false);
    linha->addWidget(b);
  }
  linha->addStretch(1);
  // The dialog's layout must be a box layout; index 2 puts the button row third among its items.
  static_cast<QBoxLayout*>(layout())->insertLayout(2, linha);
  // Each writes SEL of every row and keeps the current row.
  connect(B_MarcarTodos, &QPushButton::clicked, this, [this] { protegido([this] { Q_Pesquisa->selecionarTodas(true); }); });
  connect(B_Desmarcar, &QPushButton::clicked, this, [this] { protegido([this] { Q_Pesquisa->selecionarTodas(false); }); });
  connect(B_Inverter, &QPushButton::clicked, this, [this] { protegido([this] { Q_Pesquisa->inverterSelecao(); }); });
}

// The same operators, in the same order, as TF_PesquisaGlobal5.
QStringList TF_PesquisaMultiplaSelecao::Operadores() { return TF_PesquisaGlobal5::Operadores(); }

std::optional<QStringList> TF_PesquisaMultiplaSelecao::Open(const QString& sql, int resultField, int defaultField,
                                                            int defaultOperator, int orderField) {
  prepararAbertura(sql, defaultField, defaultOperator, true, orderField);
  // The destructor closes the model when Open leaves, whether by cancel, by OK or by an exception
  // from executarModal.
  struct Fechar {
    ModeloPesquisa* m;
    ~Fechar() { m->fechar(); }
  } fechar{Q_Pesquisa};
  if (!executarModal()) return std::nullopt;
  QStringList valores;
  // resultField is 1-based; the model's columns are 0-based.
  const int coluna = resultField - 1;
  // With exactly one row, its value is returned even when it is unchecked: a search that matches a
  // single record returns that record without any marking.
  if (Q_Pesquisa->quantidade() == 1) {
    valores << Q_Pesquisa->valor(0, coluna).toString();
  } else {
    for (int l = 0; l < Q_Pesquisa->quantidade(); ++l)
      if (Q_Pesquisa->selecionada(l)) valores << Q_Pesquisa->valor(l, coluna).toString();
  }
  return valores;
}

void TF_PesquisaMultiplaSelecao::aposAbrir() {
  // Data columns from index MaximoColunas (9) on, the tenth and later, are hidden; colunaGrade
  // maps each data column to its grid column.
  for (int c = 0; c < Q_Pesquisa->nomes().size(); ++c)
    if (c >= MaximoColunas) Grade->setColumnHidden(Q_Pesquisa->colunaGrade(c), true);
  // Grid column 0 is narrowed to 24 pixels.
  Grade->setColumnWidth(0, 24);
}

void TF_PesquisaMultiplaSelecao::aoMostrar() {
  // The panel is always shown here, so focus always goes to the text box.
  E_Pesquisa->setFocus();
  E_Pesquisa->selectAll();
}

}  // namespace kovra
