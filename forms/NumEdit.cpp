/*
 * Holds the numeric field's typing rules as plain functions over EstadoNumEdit, plus the widget
 * that applies them. Each character key is turned into a QChar, and decidirTeclaNumEdit answers
 * Padrao (QLineEdit handles it), Recusar (beep) or Aplicar (text and caret replaced). While
 * focused, the text stays in fixed notation; when unfocused, paintEvent draws textoExibido with
 * thousands separators instead. Every value read goes through numeroTextoNumEdit. Leaving the
 * field outside MinValue..MaxValue calls OnOutOfRange and pulls the focus back.
 */
#include "forms/NumEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QTimer>
#include <cmath>

#include "foundation/Erros.h"

namespace kovra {

namespace {

bool textoTodoSelecionado(const EstadoNumEdit& e) {
  // Empty text never counts as wholly selected, because the selection length must be positive.
  return e.tamanhoSelecao > 0 && e.inicioSelecao == 0 && e.tamanhoSelecao >= e.texto.size();
}

// Removes the selection, leaving the caret where it began.
EstadoNumEdit semSelecao(EstadoNumEdit e) {
  // A typed character replaces the selection: the selected text is removed and the caret moves to
  // where the selection began.
  if (e.tamanhoSelecao > 0) {
    e.texto.remove(e.inicioSelecao, e.tamanhoSelecao);
    e.cursor = e.inicioSelecao;
  }
  e.inicioSelecao = e.cursor;
  e.tamanhoSelecao = 0;
  return e;
}

EstadoNumEdit inserir(EstadoNumEdit e, QChar c) {
  e = semSelecao(std::move(e));
  e.texto.insert(e.cursor, c);
  ++e.cursor;
  e.inicioSelecao = e.cursor;
  return e;
}

DecisaoTecla aplicar(EstadoNumEdit e) {
  // Clamps the caret to 0..size. With no selection, the selection start follows the caret so the
  // widget gets a consistent state.
  e.cursor = std::clamp(e.cursor, 0, int(e.texto.size()));
  if (e.tamanhoSelecao == 0) e.inicioSelecao = e.cursor;
  return DecisaoTecla{AcaoTecla::Aplicar, std::move(e)};
}

}  // namespace

DecisaoTecla decidirTeclaNumEdit(const EstadoNumEdit& antes, QChar tecla, int decimais, QChar separador) {
  // 1. Comma and point both stand for the decimal separator.
  if (tecla == QLatin1Char(',') || tecla == QLatin1Char('.')) tecla = separador;
  const bool digito = tecla >= QLatin1Char('0') && tecla <= QLatin1Char('9');
  const bool menos = tecla == QLatin1Char('-');
  const bool ehSeparador = tecla == separador;
  const bool controle = tecla == TeclaBackspace || tecla == TeclaCtrlC || tecla == TeclaCtrlV || tecla == TeclaCtrlX;
  const DecisaoTecla recusa{AcaoTecla::Recusar, antes};

  // 2. What is accepted at all.
  if (!digito && !menos && !ehSeparador && !controle) return recusa;
  const bool nadaSelecionado = antes.tamanhoSelecao == 0;
  // Nothing may go in front of the sign of a negative number (copying and erasing change nothing
  // there and pass).
  if (!menos && tecla != TeclaBackspace && tecla != TeclaCtrlC && antes.cursor == 0 && nadaSelecionado &&
      antes.texto.startsWith(QLatin1Char('-')))
    return recusa;
  if (ehSeparador && decimais <= 0) return recusa;
  // Control keys reach QLineEdit unchanged. The sign check above still stops paste and cut at
  // position 0 in front of a '-'.
  if (controle) return DecisaoTecla{AcaoTecla::Padrao, antes};

  // 3. The minus sign toggles the sign, keeping the caret's distance from the end.
  if (menos) {
    // On empty or wholly selected text, '-' is typed as text, so a new value can start with it.
    if (antes.texto.isEmpty() || textoTodoSelecionado(antes)) return aplicar(inserir(antes, tecla));
    // A zero value keeps its sign as it is, so "0,00" never becomes "-0,00".
    if (valorTextoNumEdit(antes.texto, separador) == 0) return aplicar(antes);
    EstadoNumEdit e = antes;
    // For "12,50" with the caret at 2, doFim is 3; the result is "-12,50" with the caret at 3,
    // still before ",50".
    const int doFim = int(antes.texto.size()) - antes.cursor;
    if (e.texto.startsWith(QLatin1Char('-'))) e.texto.remove(0, 1);
    else e.texto.prepend(QLatin1Char('-'));
    e.cursor = int(e.texto.size()) - doFim;
    e.inicioSelecao = e.cursor;
    e.tamanhoSelecao = 0;
    return aplicar(std::move(e));
  }

  const int posSeparador = int(antes.texto.indexOf(separador));

  // 4. The separator: jump behind the existing one, or cut the decimals behind the caret.
  if (ehSeparador) {
    // With an existing separator, the key only moves the caret: in "12,50" with the caret at 1, it
    // moves to 3.
    if (posSeparador >= 0 && !textoTodoSelecionado(antes)) {
      EstadoNumEdit e = antes;
      e.cursor = posSeparador + 1;
      e.tamanhoSelecao = 0;
      return aplicar(std::move(e));
    }
    EstadoNumEdit e = semSelecao(antes);
    // With no separator, digits after the caret beyond `decimais` are cut. For "12345" with the
    // caret at 2 and 2 decimals, the text becomes "1234" and then "12,34" with the caret at 3.
    if (int(e.texto.size()) - e.cursor > decimais) e.texto.truncate(e.cursor + decimais);
    return aplicar(inserir(std::move(e), tecla));
  }

  // 5. A digit behind a full set of decimals overwrites; at the very end it is refused.
  if (nadaSelecionado && posSeparador >= 0 && antes.cursor > posSeparador &&
      int(antes.texto.size()) - posSeparador - 1 >= decimais) {
    if (antes.cursor >= antes.texto.size()) return recusa;
    EstadoNumEdit e = antes;
    // The last decimal is dropped and the digit inserted, so later digits shift right. For "1,25"
    // with the caret at 2, typing 7 gives "1,72". With the caret at the end, the key is refused.
    e.texto.chop(1);
    return aplicar(inserir(std::move(e), tecla));
  }
  return aplicar(inserir(antes, tecla));
}

// Keeps ASCII digits and only the first separator, written as '.'. For example, "-1.234,5" with
// ',' gives "-1234.5". A leading point gets a 0, and a trailing point is dropped.
QString numeroTextoNumEdit(const QString& texto, QChar separador) {
  QString n;
  bool temDigito = false, temSeparador = false;
  for (QChar c : texto) {
    if (c.isDigit() && c.unicode() < 128) {
      n += c;
      temDigito = true;
    } else if (c == separador && !temSeparador) {
      n += QLatin1Char('.');
      temSeparador = true;
    }
  }
  // With no digits the result is "0" and any '-' is ignored.
  if (!temDigito) return QStringLiteral("0");
  if (n.startsWith(QLatin1Char('.'))) n.prepend(QLatin1Char('0'));
  if (n.endsWith(QLatin1Char('.'))) n.chop(1);
  if (texto.startsWith(QLatin1Char('-'))) n.prepend(QLatin1Char('-'));
  return n;
}

double valorTextoNumEdit(const QString& texto, QChar separador) {
  const double v = numeroTextoNumEdit(texto, separador).toDouble();
  // -0.0 compares equal to 0, so this turns a negative zero into +0.0.
  return v == 0 ? 0.0 : v;  // never -0
}

QString textoFixoNumEdit(double valor, int decimais, QChar separador) {
  // 'f' formatting rounds to `decimais` places; negative counts are treated as 0.
  QString t = QString::number(valor, 'f', std::max(0, decimais));
  // Rounding can give "-0.00" (for example from -0.001); the sign is removed so zero never shows
  // as negative.
  if (t.startsWith(QLatin1Char('-')) && valorTextoNumEdit(t, QLatin1Char('.')) == 0) t.remove(0, 1);
  t.replace(QLatin1Char('.'), separador);
  return t;
}

QString textoComMilharNumEdit(double valor, int decimais, QChar separador) {
  const QString fixo = textoFixoNumEdit(valor, decimais, QLatin1Char('.'));
  const bool negativo = fixo.startsWith(QLatin1Char('-'));
  QString inteiro = fixo.mid(negativo ? 1 : 0);
  QString fracao;
  const int p = int(inteiro.indexOf(QLatin1Char('.')));
  if (p >= 0) {
    fracao = inteiro.mid(p + 1);
    inteiro.truncate(p);
  }
  const QChar milhar = separador == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
  // Groups from the right every three digits: "1234567.5" becomes "1.234.567,5" with a decimal
  // comma, or "1,234,567.5" otherwise.
  for (int i = int(inteiro.size()) - 3; i > 0; i -= 3) inteiro.insert(i, milhar);
  QString t = (negativo ? QStringLiteral("-") : QString()) + inteiro;
  if (!fracao.isEmpty()) t += separador + fracao;
  return t;
}

bool foraDaFaixaNumEdit(double valor, double minimo, double maximo) {
  // Both limits at 0 disable the check. Otherwise both bounds apply and are inclusive, even when
  // only one of them is 0.
  if (minimo == 0 && maximo == 0) return false;
  return valor > maximo || valor < minimo;
}

// --- The widget ----------------------------------------------------------------------------

TNumEdit::TNumEdit(QWidget* pai) : QLineEdit(pai) {
  const QString ponto = QLocale().decimalPoint();
  // The first character of the locale's decimal point is used; '.' is the fallback when it is
  // empty.
  m_separador = ponto.isEmpty() ? QLatin1Char('.') : ponto.at(0);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setText(textoFixoNumEdit(0, m_decimais, m_separador));
}

double TNumEdit::Value() const { return valorTextoNumEdit(text(), m_separador); }

QString TNumEdit::valorExato() const { return numeroTextoNumEdit(text(), m_separador); }

void TNumEdit::setValue(double valor) {
  setText(textoFixoNumEdit(valor, m_decimais, m_separador));
  // Selecting everything while focused makes the next typed key replace the new value.
  if (hasFocus()) selectAll();
  update();
}

void TNumEdit::setDecimals(int decimais) {
  // The value is read with the old decimals and written back with the new ones, so "12,345" at 2
  // decimals becomes "12,35".
  const double v = Value();
  m_decimais = std::clamp(decimais, 0, 255);
  setValue(v);
}

void TNumEdit::setShowSeparator(bool mostrar) {
  m_mostrarMilhar = mostrar;
  update();
}

void TNumEdit::setSeparador(QChar s) {
  // The text must be read before the separator changes. For example, "12,50" read after switching
  // to '.' would ignore the ',' and give 1250.
  const double v = Value();
  m_separador = s;
  setValue(v);
}

QString TNumEdit::textoExibido() const {
  return m_mostrarMilhar ? textoComMilharNumEdit(Value(), m_decimais, m_separador)
                         : textoFixoNumEdit(Value(), m_decimais, m_separador);
}

void TNumEdit::keyPressEvent(QKeyEvent* e) {
  protegido([&] { digitar(e); });
}

void TNumEdit::digitar(QKeyEvent* e) {
  QChar tecla;
  if (e->key() == Qt::Key_Backspace) tecla = TeclaBackspace;
  else if (e->matches(QKeySequence::Copy)) tecla = TeclaCtrlC;
  else if (e->matches(QKeySequence::Paste)) tecla = TeclaCtrlV;
  else if (e->matches(QKeySequence::Cut)) tecla = TeclaCtrlX;
  else if (!e->text().isEmpty() && e->text().at(0).isPrint() && !(e->modifiers() & Qt::ControlModifier))
    tecla = e->text().at(0);
  else if (!e->text().isEmpty() && e->text().at(0).unicode() < 32 && (e->modifiers() & Qt::ControlModifier))
    tecla = e->text().at(0);  // other Ctrl+letter characters: refused like any other
  if (tecla.isNull()) {  // keys that are not characters (arrows, Home, Enter, Tab...)
    QLineEdit::keyPressEvent(e);
    return;
  }
  // Without a selection, the selection start equals the caret, matching what aplicar produces.
  EstadoNumEdit antes{text(), cursorPosition(), hasSelectedText() ? selectionStart() : cursorPosition(),
                      int(selectedText().size())};
  const DecisaoTecla d = decidirTeclaNumEdit(antes, tecla, m_decimais, m_separador);
  switch (d.acao) {
    case AcaoTecla::Padrao:
      QLineEdit::keyPressEvent(e);
      return;
    case AcaoTecla::Recusar:
      QApplication::beep();
      e->accept();
      return;
    case AcaoTecla::Aplicar:
      setText(d.estado.texto);
      if (d.estado.tamanhoSelecao > 0) setSelection(d.estado.inicioSelecao, d.estado.tamanhoSelecao);
      else setCursorPosition(d.estado.cursor);
      e->accept();
      return;
  }
}

void TNumEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  protegido([this] {
    // Whatever the text held, focus rewrites it in fixed notation and selects it all, ready to be
    // replaced.
    setText(textoFixoNumEdit(Value(), m_decimais, m_separador));
    selectAll();
  });
}

void TNumEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  update();
  // Losing focus to another window or to a popup does not count as leaving the field, so the range
  // is not checked then.
  if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
  if (!foraDaFaixaNumEdit(Value(), MinValue, MaxValue)) return;
  protegido([this] {
    if (OnOutOfRange) OnOutOfRange(this);
    else QApplication::beep();
  });
  // The focus stays in the field, its text selected.
  QTimer::singleShot(0, this, [this] {
    protegido([this] {
      setFocus(Qt::OtherFocusReason);
      selectAll();
    });
  });
}

void TNumEdit::mousePressEvent(QMouseEvent* e) {
  // The first click on an unfocused field selects all the text instead of placing the caret.
  if (!hasFocus()) {
    setFocus(Qt::MouseFocusReason);
    selectAll();
    e->accept();
    return;
  }
  QLineEdit::mousePressEvent(e);
}

void TNumEdit::paintEvent(QPaintEvent* e) {
  if (hasFocus()) {
    QLineEdit::paintEvent(e);
    return;
  }
  // When unfocused, the frame is drawn by the style and textoExibido (with thousands separators)
  // is painted in place of the edit's own text.
  QPainter p(this);
  QStyleOptionFrame opcao;
  initStyleOption(&opcao);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opcao, &p, this);
  QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opcao, this);
  const QMargins m = textMargins();
  // The same 2-pixel inner padding is taken on each side so the painted text lines up with the
  // edit's text.
  r = r.marginsRemoved(m).adjusted(2, 0, -2, 0);
  p.setPen(isEnabled() ? palette().color(QPalette::Text) : QColor(Qt::gray));
  p.drawText(r, int((alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter), textoExibido());
}

}  // namespace kovra
