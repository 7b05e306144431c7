#include "forms/U_Filter.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "forms/U_Global_Form.h"
#include "forms/U_Single_Form.h"
#include "module/Erros.h"

namespace kovra {

TFilter::TFilter(QWidget* pai) : QDialog(pai) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto principal = new QVBoxLayout(this);
  m_corpo = new QWidget(this);
  m_corpo->setObjectName(QStringLiteral("Corpo"));
  principal->addWidget(m_corpo, 1);
  linhaBotoes = new QHBoxLayout;
  linhaBotoes->addStretch();
  B_OK = new QPushButton(QStringLiteral("&OK"), this);
  B_OK->setObjectName(QStringLiteral("B_OK"));
  B_OK->setAutoDefault(false);
  B_Cancela = new QPushButton(QStringLiteral("&Cancela"), this);
  B_Cancela->setObjectName(QStringLiteral("B_Cancela"));
  B_Cancela->setAutoDefault(false);
  linhaBotoes->addWidget(B_OK);
  linhaBotoes->addWidget(B_Cancela);
  principal->addLayout(linhaBotoes);
  connect(B_OK, &QPushButton::clicked, this, [this] { protegido([this] { B_OKClick(); }); });
  connect(B_Cancela, &QPushButton::clicked, this, [this] { protegido([this] { B_CancelaClick(); }); });
  new PreviaTeclado(this, [this](QWidget* foco, QKeyEvent* e) { return FormKeyPress(foco, e); });
}

void TFilter::B_OKClick() { accept(); }
void TFilter::B_CancelaClick() { reject(); }

bool TFilter::FormKeyPress(QWidget* foco, QKeyEvent* e) {
  if (e->type() != QEvent::KeyPress || !teclaEnter(e)) return false;
  if (foco == B_OK || foco == B_Cancela) return false;  // a focused button takes its Enter
  return tratarEnter(this, foco, modoEnter);
}

int TFilter::executar() {
  Interacao i;
  i.tipo = nomeClasseFormulario(this);
  i.titulo = windowTitle();
  return executarDialogo(this, i);
}

TFilter5::TFilter5(QWidget* pai) : TFilter(pai) { modoEnter = ModoEnter{false, true}; }

void TFilter5::B_OKClick() {
  // Leaving the current control runs its exit check; a check that refuses keeps the focus there.
  if (QWidget* w = focusWidget()) w->clearFocus();
  accept();
}

void TFilter5::B_CancelaClick() {
  if (QWidget* w = focusWidget()) w->clearFocus();
  reject();
}

bool TFilter5::FormKeyPress(QWidget* foco, QKeyEvent* e) {
  if (e->type() != QEvent::KeyPress || !teclaEnter(e)) return false;
  if (!foco) return true;
  if (foco == B_OK || foco == B_Cancela) return false;
  bool tratado = true;
  try {
    tratado = tratarEnter(this, foco, modoEnter);
  } catch (...) {
    // Errors while moving the focus are ignored here.
  }
  return tratado;
}

QMessageBox::StandardButton perguntaSimNaoCancela(const QString& texto, const QString& titulo) {
  QMessageBox caixa(QMessageBox::Question, titulo, texto, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  caixa.setDefaultButton(QMessageBox::Yes);
  Interacao i{TipoInteracao::Pergunta, titulo, texto, 0, {{QStringLiteral("botoes"), QStringLiteral("SimNaoCancela")}}};
  const int r = executarDialogo(&caixa, i);
  if (r == QMessageBox::Yes || r == QMessageBox::No) return QMessageBox::StandardButton(r);
  return QMessageBox::Cancel;
}

std::optional<QString> perguntarValor(const QString& titulo, const QString& rotulo, const QString& inicial) {
  QInputDialog d;
  d.setWindowTitle(titulo);
  d.setLabelText(rotulo.isEmpty() ? titulo : rotulo);
  d.setTextValue(inicial);
  d.setOkButtonText(QStringLiteral("&OK"));
  d.setCancelButtonText(QStringLiteral("&Cancela"));
  if (executarDialogo(&d, Interacao{QStringLiteral("QInputDialog"), titulo, d.labelText(), 0, {}}) != QDialog::Accepted)
    return std::nullopt;
  return d.textValue();
}

}  // namespace kovra
