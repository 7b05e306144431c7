#pragma once
// TF_PesquisaGlobal: the search dialog whose statement the caller writes into the dialog. The
// statement holds the parameter :wordsearch, which the dialog fills from the typed text and the
// search mode ("Conteúdo", "Iniciado por", "Finalizado por"), the wildcards of the text escaped.
#include <QDialog>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QKeyEvent;

namespace kovra {

class ModeloPesquisa;
class PreviaTeclado;

class TF_PesquisaGlobal : public QDialog {
  Q_OBJECT
 public:
  explicit TF_PesquisaGlobal(QWidget* pai = nullptr);

  // The statement (program text of the caller) and any further parameters of it.
  QStringList SQL;
  QHash<QString, QVariant> parametros;
  int ResultField = 1;
  bool WordSearch = true;
  // Every column of the chosen row.
  QVector<QVariant> Results;

  QWidget* PanelPesquisa = nullptr;
  QLineEdit* E_Pesquisa = nullptr;
  QRadioButton* RB_Conteudo = nullptr;
  QRadioButton* RB_Iniciado = nullptr;
  QRadioButton* RB_Finalizado = nullptr;
  QPushButton* B_Pesquisar = nullptr;
  QTableView* Grade = nullptr;
  QPushButton* B_OK = nullptr;
  QPushButton* B_Cancela = nullptr;
  ModeloPesquisa* Q_Pesquisa = nullptr;

  // Shows the dialog; column ResultField of the chosen row, null when cancelled.
  QVariant Open();
  // Any column (1-based) of the chosen row.
  QVariant GetResults(int indice) const;

  // The value of :wordsearch for the typed text and the chosen mode.
  QString valorWordSearch() const;
  // Reopens the statement with the current value ("&Pesquisar").
  void pesquisar();
  // Orders by a grid column: ascending, or descending when already ascending by that column.
  // A failing statement: "Erro no filtro!", the previous statement back.
  void ordenarPorTitulo(int coluna);
  void escolher();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  bool eventoTecla(QWidget* foco, QKeyEvent* e);
  void abrirConsulta();
  PreviaTeclado* m_previa = nullptr;
};

// Splits a statement (compared in lower case) into its part before "where", its condition and its
// ordering, and rebuilds it ordered by `coluna` (the column as the statement's text names it):
// descending when it already orders ascending by exactly that column, else ascending.
QString ordenarSqlPorTitulo(const QString& sql, const QString& coluna);

// The module-wide search dialog (null when the module is not loaded).
TF_PesquisaGlobal* F_PesquisaGlobal();
void definirF_PesquisaGlobal(TF_PesquisaGlobal* formulario);

}  // namespace kovra
