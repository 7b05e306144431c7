#pragma once
// The report base: "&Visualiza" (Ctrl+L) and "&Imprime" (Ctrl+P) run the derived report's
// handlers through a guard (focus taken from the current control first, a second click while one
// runs is ignored, the guard released also on error); the printer button opens the printer
// dialog; "&Sair" (Esc).
#include <QPrinter>

#include "forms/Relatorio.h"
#include "forms/U_Single_Form.h"

namespace kovra {

class TF_Print_Form : public TF_Single_Form {
  Q_OBJECT
 public:
  explicit TF_Print_Form(QWidget* pai = nullptr);

  QToolButton* B_Visualiza = nullptr;
  QToolButton* B_Imprime = nullptr;
  QToolButton* B_Impressora = nullptr;
  QAction* Visualiza1 = nullptr;
  QAction* Imprime1 = nullptr;
  // The printer chosen with the printer button (used by "&Imprime").
  QPrinter impressora{QPrinter::HighResolution};

  // The derived report's handlers.
  virtual void B_VisualizaClick() {}
  virtual void B_ImprimeClick() {}
  void B_ImpressoraClick();
  // Runs a handler under the guard; false when one was already running.
  bool executarProtegido(const std::function<void()>& acao);
  bool executando() const { return m_executando; }

  // Helpers for the derived reports: the report in the preview, or straight to the printer.
  void visualizar(const Relatorio& r);
  void imprimirDireto(const Relatorio& r);

 private:
  bool m_executando = false;
};

}  // namespace kovra
