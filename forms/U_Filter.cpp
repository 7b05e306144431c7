/*
 * Keeps exit checks per control and runs them when a control loses the focus, and builds the
 * OK/Cancel dialog bases plus two modal helpers. ValidacoesSaida watches FocusOut through an event
 * filter; when a check refuses, the filter puts the focus back on the control. executarDoFoco
 * instead runs the focused control's check directly and lets a refusal escape to its caller, with
 * m_suspensa keeping the filter from running it a second time. TFilter wraps its button clicks in
 * protegido and gets Enter first through PreviaTeclado. TFilter5 runs the focused check before it
 * accepts or rejects. Both helpers show their dialogs through executarDialogo.
 */
#include "forms/U_Filter.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "forms/U_Global_Form.h"
#include "forms/U_Single_Form.h"
#include "foundation/Erros.h"

namespace kovra {

// Owned by the window, so it is destroyed with it; m_janela is a QPointer, so a gone window reads
// as null.
ValidacoesSaida::ValidacoesSaida(QWidget* janela) : QObject(janela), m_janela(janela) {}

void ValidacoesSaida::definir(QWidget* controle, std::function<void()> aoSair) {
  // A second definir for the same control replaces its earlier check.
  m_saidas.insert(controle, std::move(aoSair));
  controle->installEventFilter(this);
  // Drops the entry when the control dies, so the hash never keys a destroyed object.
  connect(controle, &QObject::destroyed, this, [this](QObject* o) { m_saidas.remove(o); });
}

bool ValidacoesSaida::executarDoFoco() {
  QWidget* w = m_janela ? m_janela->focusWidget() : nullptr;
  if (!w || !m_saidas.contains(w)) return false;
  const auto aoSair = m_saidas.value(w);
  // While m_suspensa is set, the FocusOut that clearFocus sends is ignored by eventFilter, so the
  // check below is the only run.
  m_suspensa = true;
  w->clearFocus();
  m_suspensa = false;
  auto devolverFoco = [w] {
    if (w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus) w->setFocus();
  };
  // On a refusal the focus goes back first and the exception is then rethrown, so the caller
  // (TFilter5's buttons) never reaches accept or reject.
  try {
    aoSair();
  } catch (...) {
    devolverFoco();
    throw;
  }
  devolverFoco();
  return true;
}

bool ValidacoesSaida::eventFilter(QObject* alvo, QEvent* e) {
  if (e->type() == QEvent::FocusOut && !m_suspensa && m_saidas.contains(alvo)) {
    const auto aoSair = m_saidas.value(alvo);
    bool ok = false;
    // ok is set only after aoSair returns, so a thrown refusal leaves it false.
    protegido([&] {
      aoSair();
      ok = true;
    });
    // Deferred with a zero timer because the focus change is still in progress here.
    if (!ok)
      if (auto w = qobject_cast<QWidget*>(alvo)) QTimer::singleShot(0, w, [w] { w->setFocus(); });
  }
  // Never consumes the event, so the control still gets its FocusOut.
  return false;
}

TFilter::TFilter(QWidget* pai) : QDialog(pai) {
  validacoes = new ValidacoesSaida(this);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto principal = new QVBoxLayout(this);
  m_corpo = new QWidget(this);
  m_corpo->setObjectName(QStringLiteral("Corpo"));
  principal->addWidget(m_corpo, 1);
  linhaBotoes = new QHBoxLayout;
  linhaBotoes->addStretch();
  B_OK = new QPushButton(QStringLiteral("&OK"), this);
  B_OK->setObjectName(QStringLiteral("B_OK"));
  // No auto-default, so Enter is not taken by a button and reaches FormKeyPress.
  B_OK->setAutoDefault(false);
  B_Cancela = new QPushButton(QStringLiteral("&Cancela"), this);
  B_Cancela->setObjectName(QStringLiteral("B_Cancela"));
  B_Cancela->setAutoDefault(false);
  linhaBotoes->addWidget(B_OK);
  linhaBotoes->addWidget(B_Cancela);
  principal->addLayout(linhaBotoes);
  connect(B_OK, &QPushButton::clicked, this, [this] { protegido([this] { B_OKClick(); }); });
  connect(B_Cancela, &QPushButton::clicked, this, [this] { protegido([this] { B_CancelaClick(); }); });
  // The dialog's Enter handling runs from here with the focused widget.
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

// Differs from TFilter only in the first flag of modoEnter.
TFilter5::TFilter5(QWidget* pai) : TFilter(pai) { modoEnter = ModoEnter{false, true}; }

namespace {
// Takes the focus from the current control so that its exit check runs; a check that refuses
// throws, and the dialog stays open with the focus back on the control.
void sairDoControle(QWidget* janela, ValidacoesSaida* validacoes) {
  if (validacoes->executarDoFoco()) return;
  if (QWidget* w = janela->focusWidget()) w->clearFocus();
}
}  // namespace

void TFilter5::B_OKClick() {
  sairDoControle(this, validacoes);
  accept();
}

void TFilter5::B_CancelaClick() {
  sairDoControle(this, validacoes);
  reject();
}

bool TFilter5::FormKeyPress(QWidget* foco, QKeyEvent* e) {
  if (e->type() != QEvent::KeyPress || !teclaEnter(e)) return false;
  // With no focused control the Enter counts as handled, so nothing happens.
  if (!foco) return true;
  if (foco == B_OK || foco == B_Cancela) return false;
  bool tratado = true;
  // tratado stays true when tratarEnter throws, so the key is still taken as handled.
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
  // Escape, closing the box or any other result becomes Cancel.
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
  // Cancel or closing gives nullopt; an accepted empty text is returned as an empty string, which
  // callers test with isEmpty.
  if (executarDialogo(&d, Interacao{QStringLiteral("QInputDialog"), titulo, d.labelText(), 0, {}}) != QDialog::Accepted)
    return std::nullopt;
  return d.textValue();
}

}  // namespace kovra
