/*
 * Builds the exit frame shared by both single-screen bases. SaidaFormulario's constructor fixes
 * the window flags and adds a bold navy exit button. It also adds a pop-up menu whose one entry
 * answers Esc, and a key preview that passes each key to FormKeyPress. The button, the menu entry
 * and the pop-up all run through protegido. Esc reaches the exit through B_Sair's click, so any
 * override of B_SairClick applies to it too. The two bases differ only in their hint, their menu
 * text and their Enter mode.
 */
#include "forms/U_Single_Form.h"

#include <QKeyEvent>
#include <QToolBar>

#include "foundation/Erros.h"

namespace kovra {

// Alt+Enter and Ctrl+Enter do not count as Enter here, so screens stay free to bind them; a null
// event is false.
bool teclaEnter(const QKeyEvent* e) {
  return e && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
         !(e->modifiers() & (Qt::AltModifier | Qt::ControlModifier));
}

SaidaFormulario::SaidaFormulario(TF_Global_Form* f, const QString& dica, const QString& textoMenu, ModoEnter modo)
    : modoEnter(modo), m_form(f) {
  f->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                    Qt::WindowCloseButtonHint);
  f->setSizeGripEnabled(false);
  B_Sair = f->adicionarBotao(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), dica);
  QFont negrito = B_Sair->font();
  negrito.setBold(true);
  B_Sair->setFont(negrito);
  B_Sair->setStyleSheet(QStringLiteral("QToolButton { color: navy; }"));
  // The slot's context is the form, so the connection goes away with the form.
  QObject::connect(B_Sair, &QToolButton::clicked, f, [this] { protegido([this] { B_SairClick(); }); });

  PopupMenu1 = new QMenu(f);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Sair1 = new QAction(textoMenu, f);
  Sair1->setObjectName(QStringLiteral("Sair1"));
  Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
  Sair1->setShortcutContext(Qt::WindowShortcut);
  PopupMenu1->addAction(Sair1);
  // Adding the action to the form as well as to the menu makes Esc work while the menu is closed.
  f->addAction(Sair1);  // the shortcut works while the form is active
  QObject::connect(Sair1, &QAction::triggered, f, [this] { protegido([this] { Sair1Click(); }); });

  // The pop-up menu of the form.
  f->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(f, &QWidget::customContextMenuRequested, f, [this](const QPoint& p) {
    protegido([&] { PopupMenu1->popup(m_form->mapToGlobal(p)); });
  });

  // The preview is created last, once B_Sair and the menu exist. Its callback calls the virtual
  // FormKeyPress, so a screen's override is the one reached.
  m_previa = new PreviaTeclado(f, [this](QWidget* foco, QKeyEvent* e) { return FormKeyPress(foco, e); });
}

void SaidaFormulario::B_SairClick() {
  m_form->setResult(QDialog::Rejected);
  m_form->close();
}

void SaidaFormulario::Sair1Click() { B_Sair->click(); }

bool SaidaFormulario::FormKeyPress(QWidget* foco, QKeyEvent* e) {
  if (!teclaEnter(e)) return false;
  return tratarEnter(m_form, foco, modoEnter);
}

TF_Single_Form::TF_Single_Form(QWidget* pai)
    : TF_Global_Form(pai),
      SaidaFormulario(this, QStringLiteral("Cerra la pantalla"), QStringLiteral("&Salir"), ModoEnter{false, true}) {}

TF_Single_Form5::TF_Single_Form5(QWidget* pai)
    : TF_Global_Form5(pai),
      SaidaFormulario(this, QStringLiteral("Fechar a tela"), QStringLiteral("&Sair"), ModoEnter{true, true}) {}

}  // namespace kovra
