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

class TF_Single_Form : public TF_Global_Form {
  Q_OBJECT
 public:
  explicit TF_Single_Form(QWidget* pai = nullptr);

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
  ModoEnter modoEnter{false, true};
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  PreviaTeclado* m_previa = nullptr;
};

class TF_Single_Form5 : public TF_Global_Form5 {
  Q_OBJECT
 public:
  explicit TF_Single_Form5(QWidget* pai = nullptr);

  QToolButton* B_Sair = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* Sair1 = nullptr;

  virtual void B_SairClick();
  void Sair1Click();
  virtual bool FormKeyPress(QWidget* foco, QKeyEvent* e);

 protected:
  ModoEnter modoEnter{true, true};
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  PreviaTeclado* m_previa = nullptr;
};

// True for Enter and Return (the character 13).
bool teclaEnter(const QKeyEvent* e);

}  // namespace kovra
