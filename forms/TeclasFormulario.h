#pragma once
// The keyboard conventions shared by every form of the module:
//  - key preview: a form sees each key before the focused control (PreviaTeclado);
//  - Enter moves on: in a data grid to the next column (wrapping to the first), elsewhere to the
//    next control in tab order, as with Tab (tratarEnter);
//  - Esc presses the form's exit button (the bases wire it through a menu entry with Esc).
#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QWidget;

namespace kovra {

// How a base treats Enter.
struct ModoEnter {
  // Multi-line texts (QPlainTextEdit, QTextEdit) keep the key and receive the line break.
  bool poupaMultilinha = false;
  // In a data grid Enter selects the next column; false: the focus leaves the grid as well.
  bool gradeMudaColuna = true;
};

// True when the widget is a data grid (an item view showing rows and columns).
bool ehGrade(const QWidget* w);
// True when the widget is a multi-line text.
bool ehMultilinha(const QWidget* w);

// The next control of `janela` after `atual` in tab order (null when there is none).
QWidget* proximoControle(QWidget* janela, QWidget* atual);
// Moves the focus to the next control in tab order, as Tab does. False when nothing took it.
bool moverParaProximo(QWidget* janela, QWidget* atual);

// The Enter handling of the bases, for a key that reached `janela` with `foco` focused.
// Returns true when the key is swallowed (focus moved), false when it is left to the control.
bool tratarEnter(QWidget* janela, QWidget* foco, const ModoEnter& modo);

// Key preview: every key press (and release) meant for a control inside `janela` is offered to
// `tratador` first; when it returns true the control never sees the key. Keys of other windows
// (a dialog opened from this one, for example) are not offered.
class PreviaTeclado : public QObject {
  Q_OBJECT
 public:
  using Tratador = std::function<bool(QWidget* foco, QKeyEvent* e)>;
  PreviaTeclado(QWidget* janela, Tratador tratador);
  ~PreviaTeclado() override;

 protected:
  bool eventFilter(QObject* alvo, QEvent* e) override;

 private:
  QPointer<QWidget> m_janela;
  Tratador m_tratador;
};

}  // namespace kovra
