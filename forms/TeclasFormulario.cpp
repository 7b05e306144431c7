#include "forms/TeclasFormulario.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>

#include "foundation/Erros.h"

namespace kovra {

bool ehGrade(const QWidget* w) {
  auto v = qobject_cast<const QAbstractItemView*>(w);
  // A list view (the pop-up of a combo box, for example) has a single column: not a grid.
  return v && !qobject_cast<const QListView*>(w);
}

bool ehMultilinha(const QWidget* w) {
  if (!w) return false;
  if (qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w)) return true;
  // The viewport of a text edit can hold the focus on some styles.
  auto pai = w->parentWidget();
  return pai && (qobject_cast<const QPlainTextEdit*>(pai) || qobject_cast<const QTextEdit*>(pai)) &&
         static_cast<const QAbstractScrollArea*>(pai)->viewport() == w;
}

QWidget* proximoControle(QWidget* janela, QWidget* atual) {
  if (!janela || !atual) return nullptr;
  for (QWidget* w = atual->nextInFocusChain(); w && w != atual; w = w->nextInFocusChain()) {
    if (w->window() != janela) continue;
    if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) continue;
    if (w->focusProxy()) continue;
    if (!w->isVisibleTo(janela) || !w->isEnabled()) continue;
    if (w == janela) continue;
    return w;
  }
  return nullptr;
}

bool moverParaProximo(QWidget* janela, QWidget* atual) {
  QWidget* proximo = proximoControle(janela, atual);
  if (!proximo) return false;
  proximo->setFocus(Qt::TabFocusReason);
  return true;
}

bool tratarEnter(QWidget* janela, QWidget* foco, const ModoEnter& modo) {
  if (!janela || !foco) return false;
  // The focus may sit on an inner part of a grid: its viewport or a cell editor.
  QWidget* controle = foco;
  bool editorDaGrade = false;
  if (!ehGrade(foco)) {
    for (QWidget* p = foco->parentWidget(); p && p != janela; p = p->parentWidget()) {
      if (ehGrade(p)) {
        controle = p;
        editorDaGrade = foco != static_cast<QAbstractItemView*>(p)->viewport();
        break;
      }
    }
  }
  if (modo.gradeMudaColuna && ehGrade(controle)) {
    auto grade = static_cast<QAbstractItemView*>(controle);
    auto modelo = grade->model();
    QModelIndex atual = grade->currentIndex();
    if (modelo && atual.isValid()) {
      auto visivel = [&](int coluna) {
        auto t = qobject_cast<QTableView*>(grade);
        return !t || !t->isColumnHidden(coluna);
      };
      const int n = modelo->columnCount(atual.parent());
      int coluna = atual.column();
      for (int passo = 0; passo < n; ++passo) {
        coluna = (coluna + 1) % n;
        if (visivel(coluna)) break;
      }
      grade->setCurrentIndex(modelo->index(atual.row(), coluna, atual.parent()));
    }
    // The grid sees the key as well; a cell editor is closed (its value kept) by the move.
    if (editorDaGrade) grade->setFocus(Qt::OtherFocusReason);
    return editorDaGrade;
  }
  if (modo.poupaMultilinha && ehMultilinha(controle)) return false;
  moverParaProximo(janela, foco);
  return true;
}

PreviaTeclado::PreviaTeclado(QWidget* janela, Tratador tratador)
    : QObject(janela), m_janela(janela), m_tratador(std::move(tratador)) {
  if (qApp) qApp->installEventFilter(this);
}

PreviaTeclado::~PreviaTeclado() {
  if (qApp) qApp->removeEventFilter(this);
}

bool PreviaTeclado::eventFilter(QObject* alvo, QEvent* e) {
  if (e->type() != QEvent::KeyPress || !m_janela || !alvo->isWidgetType()) return false;
  auto w = static_cast<QWidget*>(alvo);
  if (w->window() != m_janela) return false;
  // Offered once, to the control that has the focus (not again while the key travels up to the
  // form), or to the form itself when no control has it.
  QWidget* foco = m_janela->focusWidget();
  if (foco && foco != m_janela ? w != foco : w != m_janela) return false;
  bool tratado = false;
  protegido([&] { tratado = m_tratador(w, static_cast<QKeyEvent*>(e)); });
  return tratado;
}

}  // namespace kovra
