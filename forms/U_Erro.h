#pragma once
// The error dialog: turns the technical text of an unhandled error into the user's message, and
// the accounting inconsistency list for errors of the on-line accounting integration.
#include <QDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QLabel>

#include "forms/Relatorio.h"
#include "forms/U_Single_Form.h"
#include "foundation/Dados.h"

namespace kovra {

class TF_Erro : public QDialog {
  Q_OBJECT
 public:
  explicit TF_Erro(QWidget* pai = nullptr);

  // The module-wide handler of unhandled errors.
  void Translate(const QString& textoErro);

  QString sMensagemTecnica;
  QPlainTextEdit* Memo = nullptr;
  QPushButton* B_OK = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction* A_CopiarInformacoes = nullptr;
  QAction* A_Fechar = nullptr;

  // The clipboard text of "Copiar informações técnicas".
  QString informacoesTecnicas() const;
  void copiarInformacoesTecnicas();
};

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
  Q_OBJECT
 public:
  explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* pai = nullptr);

  QString sEmpresaContabil;
  QString sPeriodoContabil;
  ConjuntoDados* Q_Inconsistencia = nullptr;
  QTableView* Grid = nullptr;
  QLabel* L_Total = nullptr;
  QToolButton* B_Imprime = nullptr;

  void abrirLista();
  // The printed list "Relação Inconsistências Contabilização" (company, period, one row per
  // inconsistency with its full description); imprimir() sends it to the default printer.
  Relatorio relatorio() const;
  void imprimir();
};

// The module-wide error dialog (null when the module is not loaded).
TF_Erro* F_Erro();
void definirF_Erro(TF_Erro* formulario);

}  // namespace kovra
