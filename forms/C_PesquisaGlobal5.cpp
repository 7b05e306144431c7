/*
 * Builds the fifth search dialog. Its operator list starts with "Iniciado", any column named ROWID
 * in any letter case is hidden, and Open passes an initial ordering column on to abrirValor. On
 * showing, the typed text is selected so the next keystroke replaces it. The report variant
 * differs only in its object name. Two separate QPointer registries hold the module-wide instance
 * of each class, so each is registered on its own and reads back as null once deleted.
 */
#include "forms/C_PesquisaGlobal5.h"

#include <QPointer>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace kovra {

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* pai) : TF_PesquisaAberta(pai) {
  setObjectName(QStringLiteral("F_PesquisaGlobal5"));
}

QStringList TF_PesquisaGlobal5::Operadores() {
  return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
          QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
          QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
}

bool TF_PesquisaGlobal5::colunaOculta(const QString& nome) const {
  // Case-insensitive: "rowid" and "RowId" are hidden as well.
  return nome.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0;
}

QVariant TF_PesquisaGlobal5::Open(const QString& sql, int resultField, int defaultField, int defaultOperator,
                                  int style, int orderField) {
  // orderField passes through unchanged; 0, the default, means no ordering.
  return abrirValor(sql, resultField, defaultField, defaultOperator, style == pgWordSearch, orderField);
}

void TF_PesquisaGlobal5::aoMostrar() {
  if (m_comPainel) {
    E_Pesquisa->setFocus();
    // Selecting the previous search text lets a new search be typed straight over it.
    E_Pesquisa->selectAll();
  } else {
    Grade->setFocus();
  }
}

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* pai) : TF_PesquisaGlobal5(pai) {
  // Only the object name differs from TF_PesquisaGlobal5, which lets the two instances be told
  // apart.
  setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
}

namespace {
QPointer<TF_PesquisaGlobal5>& referenciaF_PesquisaGlobal5() {
  static QPointer<TF_PesquisaGlobal5> ref;
  return ref;
}
}  // namespace
TF_PesquisaGlobal5* F_PesquisaGlobal5() { return referenciaF_PesquisaGlobal5(); }
void definirF_PesquisaGlobal5(TF_PesquisaGlobal5* formulario) { referenciaF_PesquisaGlobal5() = formulario; }

namespace {
QPointer<TF_PesquisaGlobal5Report>& referenciaF_PesquisaGlobal5Report() {
  // Kept apart from the TF_PesquisaGlobal5 registry, so registering the report dialog never
  // replaces the general one.
  static QPointer<TF_PesquisaGlobal5Report> ref;
  return ref;
}
}  // namespace
TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report() { return referenciaF_PesquisaGlobal5Report(); }
void definirF_PesquisaGlobal5Report(TF_PesquisaGlobal5Report* formulario) { referenciaF_PesquisaGlobal5Report() = formulario; }

}  // namespace kovra
