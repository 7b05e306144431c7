#pragma once
// The record editors: add, change and delete one row of a query (cached updates) and save it in
// one transaction.
//
//   TF_DetailGrid2   toolbar "&Novo" (Ins), "&Grava" (Ctrl+S), "&Sair" (Esc); inner-grid menu
//                    "&Adiciona" (Ins), "&Modifica" (Alt+Enter), "&Exclui" (Ctrl+Del)
//   TF_DetailGrid5   the same, "&Modifica" on Enter; the exit checks of the focused field run in
//                    the button handlers before saving; the first field is the designed focus
//
// The restrictions of the database session (may not insert / update / delete) are read each time
// the editor opens, and are enforced by the code as well as by the buttons.
#include <QAbstractItemView>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <functional>

#include "forms/U_Filter.h"
#include "forms/U_Single_Form.h"
#include "foundation/Dados.h"

namespace kovra {

// The restrictions of the database session: 1 = may not (null counts as 0).
struct RestricoesSessao {
  bool NO_Insert = false;
  bool NO_Update = false;
  bool NO_Delete = false;
};
RestricoesSessao lerRestricoesSessao();

class TF_DetailGrid2 : public TF_Single_Form {
  Q_OBJECT
 public:
  explicit TF_DetailGrid2(QWidget* pai = nullptr);

  static inline const QString TextoDadosAlterados = QStringLiteral("Dados alterados. Deseja gravar o registro?");
  static inline const QString TextoExcluir = QStringLiteral("Deseja excluir registro?");

  QPointer<ConjuntoDados> MainTable;
  QPointer<QWidget> FirstTabField;
  bool NO_Insert = false, NO_Update = false, NO_Delete = false;
  bool SaveObjectsNow = false;
  // Enabled states saved by a read-only opening.
  QList<QPair<QPointer<QObject>, bool>> SavedObjects;
  int SavedObjectsCount() const { return int(SavedObjects.size()); }
  // Called inside the save transaction: 0 after a save, 1 after a delete.
  std::function<void(int)> OnCommit;
  std::function<void()> OnCancel;

  QToolButton* B_Novo = nullptr;
  QToolButton* B_Grava = nullptr;
  QAction* Novo1 = nullptr;
  QAction* Grava1 = nullptr;
  QAction* Adiciona1 = nullptr;
  QAction* Modifica1 = nullptr;
  QAction* Exclui1 = nullptr;

  // Opens the editor modally on a new row / the current row of `q`.
  int NovoRegistro(ConjuntoDados* q);
  int AlteraRegistro(ConjuntoDados* q);
  // Deletes the current row of `q` after the question, in one transaction.
  void ExcluiRegistro(ConjuntoDados* q);

  void Novo();
  void Altera();
  // The save (a derived editor may add its own steps around it).
  virtual void Grava();
  void Cancela();
  // Runs the exit check of the focused field before saving.
  void ExecutaOnExit();

  void B_NovoClick();
  virtual void B_GravaClick();
  // Whether closing needs the question (changes not saved).
  bool temAlteracoes() const;

  // Binds a line edit to a field of MainTable (typed text → field; refresh → text), with an
  // optional exit check that runs when the field loses the focus and before saving.
  void vincularCampo(QLineEdit* edit, const QString& campo, std::function<void()> aoSair = {});
  void definirValidacaoSaida(QWidget* w, std::function<void()> aoSair);
  // Fills the bound edits from the current row.
  void atualizarCampos();
  // Grids of the form: made read-only by a read-only opening.
  void registrarGrade(QAbstractItemView* grade) { m_grades << grade; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  // The show handler: focuses FirstTabField.
  virtual void aoMostrar();
  bool variante5 = false;

 private:
  void lerRestricoes();
  void salvarObjetos();
  void restaurarObjetos();
  int abrirModal();
  struct Vinculo {
    QPointer<QLineEdit> edit;
    QString campo;
  };
  QList<Vinculo> m_vinculos;
  ValidacoesSaida* m_validacoes = nullptr;
  QList<QPointer<QAbstractItemView>> m_grades;
  bool m_fechando = false;
};

class TF_DetailGrid5 : public TF_DetailGrid2 {
  Q_OBJECT
 public:
  explicit TF_DetailGrid5(QWidget* pai = nullptr);
};

}  // namespace kovra
