/*
 * Provides a base for report screens: three tool-bar buttons (preview, print, printer setup), with
 * menu entries and Ctrl+L and Ctrl+P shortcuts for the first two. The preview and print clicks go
 * through executarProtegido, which blocks re-entry and takes focus from the current widget first.
 * The printer-setup click calls protegido directly. One QPrinter member, set to A4 at
 * construction, is configured by B_ImpressoraClick and then used by imprimirDireto. visualizar
 * shows a report in a TF_Preview that lives only for the modal run.
 */
#include "forms/U_Print_Form.h"

#include <QPrintDialog>

#include "forms/MenuFormulario.h"
#include "forms/U_Preview.h"
#include "foundation/Dialogos.h"
#include "foundation/Erros.h"

namespace kovra {

TF_Print_Form::TF_Print_Form(QWidget* pai) : TF_Single_Form(pai) {
  B_Visualiza = adicionarBotao(QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"), QStringLiteral("Visualizar o relatório"));
  B_Imprime = adicionarBotao(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"));
  B_Impressora = adicionarBotao(QStringLiteral("B_Impressora"), QStringLiteral("Impressora"), QStringLiteral("Configurar a impressora"));
  Visualiza1 = entradaMenuBotao(this, QStringLiteral("Visualiza1"), B_Visualiza, QKeySequence(Qt::CTRL | Qt::Key_L));
  Imprime1 = entradaMenuBotao(this, QStringLiteral("Imprime1"), B_Imprime, QKeySequence(Qt::CTRL | Qt::Key_P));
  Sair1->setText(QStringLiteral("&Sair"));
  connect(B_Visualiza, &QToolButton::clicked, this, [this] { executarProtegido([this] { B_VisualizaClick(); }); });
  connect(B_Imprime, &QToolButton::clicked, this, [this] { executarProtegido([this] { B_ImprimeClick(); }); });
  connect(B_Impressora, &QToolButton::clicked, this, [this] { protegido([this] { B_ImpressoraClick(); }); });
  impressora.setPageSize(QPageSize(QPageSize::A4));
}

bool TF_Print_Form::executarProtegido(const std::function<void()>& acao) {
  // A click that arrives while an action is still running is dropped and reported as false.
  if (m_executando) return false;
  // Clearing focus makes any field being edited lose focus first, so focus-loss handlers such as a
  // line edit's editingFinished run before the action.
  if (QWidget* w = focusWidget()) w->clearFocus();
  m_executando = true;
  protegido(acao);
  m_executando = false;
  return true;
}

void TF_Print_Form::B_ImpressoraClick() {
  // The dialog edits the shared printer member, so the choices made here apply to later
  // imprimirDireto calls.
  QPrintDialog d(&impressora, this);
  d.setWindowTitle(QStringLiteral("Impressora"));
  executarDialogo(&d, Interacao{QStringLiteral("QPrintDialog"), d.windowTitle(), {}, 0, {}});
}

void TF_Print_Form::visualizar(const Relatorio& r) {
  // The preview is a child of this form and is destroyed when Execute returns.
  TF_Preview preview(this);
  preview.Execute(r);
}

void TF_Print_Form::imprimirDireto(const Relatorio& r) { r.imprimir(impressora); }

}  // namespace kovra
