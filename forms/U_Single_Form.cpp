#include "forms/U_Single_Form.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QToolBar>

#include "module/Erros.h"

namespace kovra {

bool teclaEnter(const QKeyEvent* e) {
  return e && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
         !(e->modifiers() & (Qt::AltModifier | Qt::ControlModifier));
}

namespace {

// The exit button, the pop-up menu with its Esc entry and the key preview of a single-screen form.
template <class Form>
void montarSaida(Form* f, const QString& dica, const QString& textoMenu) {
  f->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                    Qt::WindowCloseButtonHint);
  f->setSizeGripEnabled(false);
  f->B_Sair = f->adicionarBotao(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), dica);
  QFont negrito = f->B_Sair->font();
  negrito.setBold(true);
  f->B_Sair->setFont(negrito);
  f->B_Sair->setStyleSheet(QStringLiteral("QToolButton { color: navy; }"));
  QObject::connect(f->B_Sair, &QToolButton::clicked, f, [f] { protegido([f] { f->B_SairClick(); }); });

  f->PopupMenu1 = new QMenu(f);
  f->PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  f->Sair1 = new QAction(textoMenu, f);
  f->Sair1->setObjectName(QStringLiteral("Sair1"));
  f->Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
  f->Sair1->setShortcutContext(Qt::WindowShortcut);
  f->PopupMenu1->addAction(f->Sair1);
  f->addAction(f->Sair1);  // the shortcut works while the form is active
  QObject::connect(f->Sair1, &QAction::triggered, f, [f] { protegido([f] { f->Sair1Click(); }); });
}

}  // namespace

TF_Single_Form::TF_Single_Form(QWidget* pai) : TF_Global_Form(pai) {
  montarSaida(this, QStringLiteral("Cerra la pantalla"), QStringLiteral("&Salir"));
  m_previa = new PreviaTeclado(this, [this](QWidget* foco, QKeyEvent* e) { return FormKeyPress(foco, e); });
}

void TF_Single_Form::B_SairClick() {
  setResult(QDialog::Rejected);
  close();
}

void TF_Single_Form::Sair1Click() { B_Sair->click(); }

bool TF_Single_Form::FormKeyPress(QWidget* foco, QKeyEvent* e) {
  if (!teclaEnter(e)) return false;
  return tratarEnter(this, foco, modoEnter);
}

void TF_Single_Form::contextMenuEvent(QContextMenuEvent* e) { PopupMenu1->popup(e->globalPos()); }

TF_Single_Form5::TF_Single_Form5(QWidget* pai) : TF_Global_Form5(pai) {
  montarSaida(this, QStringLiteral("Fechar a tela"), QStringLiteral("&Sair"));
  m_previa = new PreviaTeclado(this, [this](QWidget* foco, QKeyEvent* e) { return FormKeyPress(foco, e); });
}

void TF_Single_Form5::B_SairClick() {
  setResult(QDialog::Rejected);
  close();
}

void TF_Single_Form5::Sair1Click() { B_Sair->click(); }

bool TF_Single_Form5::FormKeyPress(QWidget* foco, QKeyEvent* e) {
  if (!teclaEnter(e)) return false;
  return tratarEnter(this, foco, modoEnter);
}

void TF_Single_Form5::contextMenuEvent(QContextMenuEvent* e) { PopupMenu1->popup(e->globalPos()); }

}  // namespace kovra
