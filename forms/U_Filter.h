#pragma once
// The dialog bases with "&OK" and "&Cancela", and small modal helpers built on the dialog seam.
//
//   TFilter    "&OK" and "&Cancela" close the dialog (derived dialogs override B_OKClick with
//              their check); Enter moves on, except in multi-line texts
//   TFilter5   "&OK" and "&Cancela" first take the focus from the current control, so that its
//              exit check runs (a refusal keeps the dialog open), then end the dialog; Enter moves
//              on, errors while moving ignored, nothing happens when no control has the focus
#include <QDialog>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <optional>

#include "forms/TeclasFormulario.h"
#include "foundation/Dialogos.h"

class QHBoxLayout;

namespace kovra {

// The exit checks of a form's controls. A check runs when its control loses the focus; when it
// refuses (throws), its message is shown and the focus goes back to the control. Before saving
// or confirming, executarDoFoco runs the check of the focused control once, directly, so that a
// refusal stops the caller.
class ValidacoesSaida : public QObject {
  Q_OBJECT
 public:
  explicit ValidacoesSaida(QWidget* janela);
  void definir(QWidget* controle, std::function<void()> aoSair);
  bool contem(const QWidget* controle) const { return m_saidas.contains(controle); }
  // The focused control's check: detached, the focus removed, the check called once, re-attached
  // and the focus given back when the control can take it. Rethrows a refusal. False when the
  // focused control has no check (nothing is done then).
  bool executarDoFoco();

 protected:
  bool eventFilter(QObject* alvo, QEvent* e) override;

 private:
  QPointer<QWidget> m_janela;
  QHash<const QObject*, std::function<void()>> m_saidas;
  bool m_suspensa = false;
};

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
  // An exit check of a control of the dialog (see ValidacoesSaida).
  void definirValidacaoSaida(QWidget* controle, std::function<void()> aoSair) { validacoes->definir(controle, std::move(aoSair)); }

 protected:
  ModoEnter modoEnter{true, true};
  QHBoxLayout* linhaBotoes = nullptr;
  ValidacoesSaida* validacoes = nullptr;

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
