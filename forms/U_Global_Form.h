#pragma once
// The window bases of every screen: the white tool-bar frame across the top and the area below it
// where each screen lays out its controls.
//
//   TF_Global_Form    the tool-bar frame; caption "<Inserir um Título>"
//   TF_Global_Form5   the same frame with a thin separator panel at the left of the tool bar
//
// A screen shows itself modally with executar() (through the dialog seam, so tests can act on the
// real form) or non-modally with show().
#include <QDialog>

#include "foundation/Dialogos.h"

class QFrame;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace kovra {

class TF_Global_Form : public QDialog {
  Q_OBJECT
 public:
  explicit TF_Global_Form(QWidget* pai = nullptr);

  // The white panel across the top (37 pixels: 5-pixel strip, 30-pixel tool bar, 3-pixel line).
  QWidget* Panel1 = nullptr;
  QToolBar* ToolBar1 = nullptr;
  // The thin separator at the left of the tool bar (TF_Global_Form5 only; null otherwise).
  QWidget* PanelSeparador = nullptr;

  // The area below the tool bar: screens put their layout on it.
  QWidget* corpo() const { return m_corpo; }
  // Adds a flat tool-bar button (26 high, 70 wide) after the existing ones, with its hint.
  QToolButton* adicionarBotao(const QString& nome, const QString& texto, const QString& dica = {});

  // How the screen is described to the dialog seam: its class name and caption.
  virtual Interacao descricao() const;
  // Shows the form modally through the dialog seam; returns its result (QDialog::Accepted /
  // Rejected or the screen's own code).
  int executar();

 protected:
  TF_Global_Form(QWidget* pai, bool comSeparador);

 private:
  void montar(bool comSeparador);
  QWidget* m_corpo = nullptr;
};

class TF_Global_Form5 : public TF_Global_Form {
  Q_OBJECT
 public:
  explicit TF_Global_Form5(QWidget* pai = nullptr);
};

// The class name of a form without its namespace ("TF_ExpedicaoNovo"), as the seam reports it.
QString nomeClasseFormulario(const QObject* o);

}  // namespace kovra
