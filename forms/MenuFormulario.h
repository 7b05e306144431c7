#pragma once
// The pop-up menu entries of the form bases: each entry sits before "&Sair", has a window-wide
// shortcut and, in most cases, clicks its tool-bar button (so the button's guard and handler run).
#include <QAction>
#include <QKeySequence>
#include <QToolButton>
#include <functional>

#include "forms/U_Single_Form.h"

namespace kovra {

QAction* entradaMenu(TF_Single_Form* form, const QString& nome, const QString& texto, const QKeySequence& tecla,
                     std::function<void()> acao);
// The entry that clicks `botao`; its text is the button's unless given.
QAction* entradaMenuBotao(TF_Single_Form* form, const QString& nome, QToolButton* botao, const QKeySequence& tecla,
                          const QString& texto = {});

}  // namespace kovra
