/*
 * Builds the second search dialog on top of TF_PesquisaAberta. Open hands the caller's statement
 * to abrirValor with no initial ordering. The search button follows whether the typed text is
 * empty, and showing the dialog focuses the text box or the grid. A file-local QPointer holds the
 * module-wide instance, so F_PesquisaGlobal2 returns null once that dialog has been deleted.
 */
#include "forms/C_PesquisaGlobal2.h"

#include <QPointer>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "foundation/Erros.h"

namespace kovra {

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* pai) : TF_PesquisaAberta(pai) {
  setObjectName(QStringLiteral("F_PesquisaGlobal2"));
  B_Pesquisar->setText(QStringLiteral("&Pesquisar"));
  // The button starts disabled; only a textChanged from E_Pesquisa with non-empty text enables it.
  B_Pesquisar->setEnabled(false);
  connect(E_Pesquisa, &QLineEdit::textChanged, this,
          [this](const QString& t) { protegido([&] { B_Pesquisar->setEnabled(!t.isEmpty()); }); });
}

QStringList TF_PesquisaGlobal2::Operadores() {
  return {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
          QStringLiteral("="),        QStringLiteral("<"),        QStringLiteral("<="),
          QStringLiteral(">"),        QStringLiteral(">="),       QStringLiteral("<>")};
}

QVariant TF_PesquisaGlobal2::Open(const QString& sql, int resultField, int defaultField, int defaultOperator,
                                  int style) {
  // Word search is on only when style equals pgWordSearch; the last argument 0 asks for no initial
  // ordering.
  return abrirValor(sql, resultField, defaultField, defaultOperator, style == pgWordSearch, 0);
}

void TF_PesquisaGlobal2::aoMostrar() {
  // With the search panel in use the typed text gets focus, otherwise the grid does, so the
  // keyboard reaches whatever the user can act on.
  if (m_comPainel) E_Pesquisa->setFocus();
  else Grade->setFocus();
}

namespace {
QPointer<TF_PesquisaGlobal2>& referenciaF_PesquisaGlobal2() {
  // Function-local static, created on the first call; a QPointer becomes null by itself when the
  // registered dialog is destroyed.
  static QPointer<TF_PesquisaGlobal2> ref;
  return ref;
}
}  // namespace
TF_PesquisaGlobal2* F_PesquisaGlobal2() { return referenciaF_PesquisaGlobal2(); }
void definirF_PesquisaGlobal2(TF_PesquisaGlobal2* formulario) { referenciaF_PesquisaGlobal2() = formulario; }

}  // namespace kovra
