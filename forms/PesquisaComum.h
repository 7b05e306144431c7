#pragma once
// What the search dialogs share: the search condition (the typed value always a bound
// parameter), the rows of a search held for the grid, and the base of the dialogs that take their
// statement in Open (TF_PesquisaGlobal2, TF_PesquisaGlobal5, TF_PesquisaMultiplaSelecao).
#include <QAbstractTableModel>
#include <QDialog>
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "foundation/Dialogos.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QKeyEvent;
class QVBoxLayout;

namespace kovra {

class PreviaTeclado;

// Search styles of Open.
enum EstiloPesquisa { pgSingle = 0, pgWordSearch = 1 };
// Case choice: "&Maiúsculas" (default), "Mi&núsculas", "&Idêntico".
enum class CasoPesquisa { Maiusculas, Minusculas, Identico };

// The name of the bound parameter that carries the typed value.
inline const QString ParametroPesquisa = QStringLiteral("VALOR_PESQUISA");

// Escapes the LIKE wildcards (% and _) and the escape character itself (\) of a typed text.
QString escaparLike(const QString& texto);
// A result column as the statement's text names it: X."Name" (quotes doubled).
QString colunaSql(const QString& nome, const QString& apelido = QStringLiteral("X"));

// The operator and value part of a search condition: the SQL after the column (referring to the
// parameter :VALOR_PESQUISA) and the value bound to it.
struct ParteCondicao {
  QString sql;
  QString valor;
  bool comoTexto = true;  // the column is compared as text (always for the pattern operators)
};
// `valor` is the typed text already trimmed and cased. Operators: "Contendo", "Iniciado",
// "Finalizado", "=", "<", "<=", ">", ">=", "<>". An unknown operator raises.
ParteCondicao Predicado(const QString& operador, const QString& valor);

// The whole condition on one result column: the column side upper-cased, lower-cased or left as
// it is, the value side trimmed and cased the same way.
struct CondicaoPesquisa {
  QString sql;    // e.g. UPPER(CAST(X."Nome" AS text)) LIKE :VALOR_PESQUISA ESCAPE '\'
  QString valor;  // bound to :VALOR_PESQUISA
};
CondicaoPesquisa montarCondicao(const QString& coluna, const QString& operador, const QString& texto, CasoPesquisa caso);

// The rows of a search, for the grid. Optionally with a first check column (SEL).
class ModeloPesquisa : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ModeloPesquisa(QObject* pai = nullptr) : QAbstractTableModel(pai) {}

  // Runs the statement on Database1 (under a savepoint when a transaction is in progress, so a
  // failing search never spoils the caller's transaction) and holds its rows.
  void abrir(const QString& sql, const QHash<QString, QVariant>& parametros);
  void fechar();
  bool ativo() const { return m_ativo; }

  // Column names as the statement gives them (without SEL).
  QStringList nomes() const { return m_nomes; }
  int indiceNome(const QString& nome) const;
  int quantidade() const { return int(m_linhas.size()); }
  QVariant valor(int linha, int coluna) const;  // coluna: 0-based over nomes()
  QVector<QVariant> linha(int l) const { return l >= 0 && l < m_linhas.size() ? m_linhas[l] : QVector<QVariant>{}; }

  // The check column of the multiple selection.
  bool comSelecao = false;
  bool selecionada(int l) const { return l >= 0 && l < m_sel.size() && m_sel[l]; }
  void selecionar(int l, bool marcado);
  void selecionarTodas(bool marcado);
  void inverterSelecao();

  // The grid's column of a statement column and back (the check column comes first).
  int colunaGrade(int coluna) const { return coluna + (comSelecao ? 1 : 0); }
  int colunaDados(int colunaGrade) const { return colunaGrade - (comSelecao ? 1 : 0); }

  int rowCount(const QModelIndex& = {}) const override;
  int columnCount(const QModelIndex& = {}) const override;
  QVariant data(const QModelIndex& i, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& i, const QVariant& v, int role) override;
  Qt::ItemFlags flags(const QModelIndex& i) const override;
  QVariant headerData(int s, Qt::Orientation o, int role = Qt::DisplayRole) const override;

 private:
  bool m_ativo = false;
  QStringList m_nomes;
  QVector<QVector<QVariant>> m_linhas;
  QVector<bool> m_sel;
};

// The grid of a search dialog's rows (whole rows selected, read-only) and its "&OK" and
// "&Cancela" buttons below it, added to `layout`.
void montarGradeBotoes(QDialog* d, QVBoxLayout* layout, ModeloPesquisa* modelo, QTableView*& grade, QPushButton*& ok,
                       QPushButton*& cancela);

// The base of the search dialogs that take their statement in Open.
class TF_PesquisaAberta : public QDialog {
  Q_OBJECT
 public:
  explicit TF_PesquisaAberta(QWidget* pai = nullptr);

  // Controls (named as the dialogs name them).
  QWidget* PanelPesquisa = nullptr;
  QComboBox* CB_Campo = nullptr;
  QComboBox* CB_Operador = nullptr;
  QLineEdit* E_Pesquisa = nullptr;
  QRadioButton* RB_Maiusculas = nullptr;
  QRadioButton* RB_Minusculas = nullptr;
  QRadioButton* RB_Identico = nullptr;
  QPushButton* B_Pesquisar = nullptr;
  QTableView* Grade = nullptr;
  QPushButton* B_OK = nullptr;
  QPushButton* B_Cancela = nullptr;
  ModeloPesquisa* Q_Pesquisa = nullptr;

  // The operators of this dialog, in their order (DefaultOperator indexes them from 1).
  virtual QStringList operadores() const = 0;
  CasoPesquisa caso() const;

  // The statement shown: the caller's statement as a sub-select, the condition slot and the
  // ordering slot.
  QString sqlAtual() const;
  QString condicaoAtual() const { return m_condicao; }
  QString ordemAtual() const { return m_ordem; }
  // Runs the search with the chosen column, operator, case and text.
  void pesquisar();
  // Orders by a grid column, ascending (title click).
  void ordenarPorColuna(int colunaGrade);
  // Chooses the current row (OK) / cancels.
  void escolher();

 protected:
  // Builds the statement, opens it and prepares the search panel. OrderField 0: no ordering.
  void prepararAbertura(const QString& sql, int defaultField, int defaultOperator, bool comPainel, int orderField);
  // Shows the dialog modally through the seam; true when a row was chosen.
  bool executarModal();
  // Open of the single-value dialogs: builds and opens the statement, shows the dialog and returns
  // column ResultField (1-based) of the chosen row; null when cancelled. The statement is closed
  // either way.
  QVariant abrirValor(const QString& sql, int resultField, int defaultField, int defaultOperator, bool comPainel,
                      int orderField);
  void reabrir();
  // Whether a column of the statement is offered in the column choice and shown in the grid.
  virtual bool colunaOculta(const QString& nome) const;
  // After a search: TF_PesquisaGlobal5 and the multiple selection choose a single match at once.
  virtual bool escolheUnicaLinha() const { return false; }
  virtual void aoMostrar() {}
  // After every opening of the statement.
  virtual void aposAbrir() {}
  bool eventoTecla(QWidget* foco, QKeyEvent* e);
  void showEvent(QShowEvent* e) override;
  QString m_sqlChamador;
  QString m_condicao;
  QString m_ordem;
  QVariant m_valorPesquisa;
  bool m_comPainel = false;

 private:
  PreviaTeclado* m_previa = nullptr;
};

}  // namespace kovra
