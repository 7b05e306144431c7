#pragma once
// The dialog bases with "&OK" and "&Cancela", and small modal helpers built on the dialog seam.
//
//   TFilter    "&OK" and "&Cancela" close the dialog (derived dialogs override B_OKClick with
//              their check); Enter moves on, except in multi-line texts
//   TFilter5   "&OK" and "&Cancela" first take the focus from the current control, so that its
//              exit check runs, then end the dialog; Enter moves on, errors while moving ignored,
//              nothing happens when no control has the focus
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <optional>

#include "forms/TeclasFormulario.h"
#include "module/Dialogos.h"

class QHBoxLayout;

namespace kovra {

class TFilter : public QDialog {
  Q_OBJECT
 public:
  explicit TFilter(QWidget* pai = nullptr);

  QPushButton* B_OK = nullptr;
  QPushButton* B_Cancela = nullptr;
  // The area above the buttons, where the dialog lays out its controls.
  QWidget* corpo() const { return m_corpo; }

  virtual void B_OKClick();
  virtual void B_CancelaClick();
  virtual bool FormKeyPress(QWidget* foco, QKeyEvent* e);

  // Shows the dialog modally through the seam (kind = class name, caption).
  int executar();

 protected:
  ModoEnter modoEnter{true, true};
  QHBoxLayout* linhaBotoes = nullptr;

 private:
  QWidget* m_corpo = nullptr;
};

class TFilter5 : public TFilter {
  Q_OBJECT
 public:
  explicit TFilter5(QWidget* pai = nullptr);
  void B_OKClick() override;
  void B_CancelaClick() override;
  bool FormKeyPress(QWidget* foco, QKeyEvent* e) override;
};

// The Yes/No/Cancel question (a real QMessageBox shown through the seam, kind "pergunta").
QMessageBox::StandardButton perguntaSimNaoCancela(const QString& texto,
                                                  const QString& titulo = QStringLiteral("Confirmação"));
// Asks one value under a title (kind "QInputDialog"); nothing when the user cancels.
std::optional<QString> perguntarValor(const QString& titulo, const QString& rotulo = {},
                                      const QString& inicial = {});

}  // namespace kovra
