/*
 * Builds pop-up menu actions for a TF_Single_Form. Each action is parented to the form, inserted
 * before Sair1, and added to the form itself. Its callback runs wrapped in protegido.
 */
#include "forms/MenuFormulario.h"

#include <QMenu>

#include "foundation/Erros.h"

namespace kovra {

QAction* entradaMenu(TF_Single_Form* form, const QString& nome, const QString& texto, const QKeySequence& tecla,
                     std::function<void()> acao) {
  auto a = new QAction(texto, form);
  a->setObjectName(nome);
  a->setShortcut(tecla);
  a->setShortcutContext(Qt::WindowShortcut);
  form->PopupMenu1->insertAction(form->Sair1, a);
  // Adding the action to the form is what lets its window-wide shortcut fire while the menu is
  // closed.
  form->addAction(a);
  QObject::connect(a, &QAction::triggered, form, [acao = std::move(acao)] { protegido(acao); });
  return a;
}

QAction* entradaMenuBotao(TF_Single_Form* form, const QString& nome, QToolButton* botao, const QKeySequence& tecla,
                          const QString& texto) {
  // Clicking the button, instead of calling its handler, runs whatever the button itself is wired
  // to.
  return entradaMenu(form, nome, texto.isEmpty() ? botao->text() : texto, tecla, [botao] { botao->click(); });
}

}  // namespace kovra
