#pragma once
// The single-screen bases: the tool-bar frame with the exit button, Esc and Enter handling.
//
//   TF_Single_Form    exit button "&Sair" (hint "Cerra la pantalla"), menu entry "&Salir" (Esc);
//                     Enter moves on from every control (grids: next column)
//   TF_Single_Form5   exit button "&Sair" (hint "Fechar a tela"), menu entry "&Sair" (Esc);
//                     Enter spares multi-line texts
//
// Screens override B_SairClick to do their own step first and then call the base, which closes
// the form (a modal form thereby returns QDialog::Rejected). Esc runs Sair1Click, which clicks
// B_Sair, so it does whatever the exit button does, overrides included. FormKeyPress sees every
// key before the focused control (key preview); screens override it for their own keys and call
// the base for the Enter handling.
#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "forms/TeclasFormulario.h"
#include "forms/U_Global_Form.h"

class QKeyEvent;

namespace kovra {

// What both single-screen bases add to their frame: the exit button, the pop-up menu with its Esc
// entry, and the key preview with the Enter handling.
class SaidaFormulario {
 public:
  virtual ~SaidaFormulario() = default;

  QToolButton* B_Sair = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* Sair1 = nullptr;

  // Closes the form.
  virtual void B_SairClick();
  // Clicks B_Sair.
  void Sair1Click();
  // Key preview: every key press for a control of this form, before the control sees it. Returns
  // true when the key is swallowed. The base does the Enter handling.
  virtual bool FormKeyPress(QWidget* foco, QKeyEvent* e);

 protected:
  SaidaFormulario(TF_Global_Form* form, const QString& dica, const QString& textoMenu, ModoEnter modo);
  ModoEnter modoEnter;

 private:
  TF_Global_Form* m_form;
  PreviaTeclado* m_previa = nullptr;
};

class TF_Single_Form : public TF_Global_Form, public SaidaFormulario {
  Q_OBJECT
 public:
  explicit TF_Single_Form(QWidget* pai = nullptr);
};

class TF_Single_Form5 : public TF_Global_Form5, public SaidaFormulario {
  Q_OBJECT
 public:
  explicit TF_Single_Form5(QWidget* pai = nullptr);
};

// True for Enter and Return (the character 13).
bool teclaEnter(const QKeyEvent* e);

}  // namespace kovra
