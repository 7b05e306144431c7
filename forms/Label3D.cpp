/*
 * Draws a QLabel caption three times for a raised, lowered or floating look: the highlight pen
 * unshifted, the shadow pen shifted by DepthHigh + DepthShadow, and the text colour shifted by
 * DepthHigh on top. When AutoSize is set, the widget is resized to fit. setCaption and setStyle3D
 * both go through ajustarTamanho and then update(). sizeHint and paintEvent both measure
 * textoDesenhado, so '&' markers take no space and are not drawn. The QLabel's own text is kept
 * only so its buddy accelerator works.
 */
#include "forms/Label3D.h"

#include <QPainter>

namespace kovra {

TLabel3D::TLabel3D(QWidget* pai) : QLabel(pai) { iniciar(); }

TLabel3D::TLabel3D(const QString& texto, QWidget* pai) : QLabel(pai) {
  iniciar();
  setCaption(texto);
}

void TLabel3D::iniciar() {
  // WindowText set to gray becomes the colour of the front copy while enabled; plain text stops
  // QLabel from reading the caption as rich text.
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::gray);
  setPalette(p);
  setTextFormat(Qt::PlainText);
}

void TLabel3D::setStyle3D(Estilo estilo) {
  if (estilo == m_estilo) return;
  // Only a change between lsRaised and lsFloating keeps the colours. For example, lsRaised to
  // lsLowered swaps them, so the highlight becomes black and the shadow white.
  const bool troca = !((m_estilo == lsRaised && estilo == lsFloating) || (m_estilo == lsFloating && estilo == lsRaised));
  if (troca) std::swap(ColorHigh, ColorShadow);
  m_estilo = estilo;
  if (estilo == lsFloating) {
    DepthShadow = 5;
    DepthHigh = 0;
  } else {
    DepthShadow = 1;
    DepthHigh = 1;
  }
  // The size depends on DepthShadow, so it is recomputed before the repaint.
  ajustarTamanho();
  update();
}

void TLabel3D::setCaption(const QString& texto) {
  m_texto = texto;
  // QLabel keeps the text for the accelerator (moving the focus to FocusControl).
  QLabel::setText(texto);
  ajustarTamanho();
  update();
}

QString TLabel3D::textoDesenhado() const {
  // Each '&' is dropped and the character after it is kept: "&Sair" gives "Sair", and "A&&B" gives
  // "A&B". A lone '&' at the end stays.
  if (!ShowAccelChar) return m_texto;
  QString t;
  for (int i = 0; i < m_texto.size(); ++i) {
    if (m_texto[i] == QLatin1Char('&') && i + 1 < m_texto.size()) {
      ++i;
      t += m_texto[i];
      continue;
    }
    t += m_texto[i];
  }
  return t;
}

QSize TLabel3D::sizeHint() const {
  if (!AutoSize) return QLabel::sizeHint();
  const QFontMetrics fm(font());
  const int flags = wordWrap() ? Qt::TextWordWrap : 0;
  // Without word wrap, 10000 serves as an unbounded width. With wrap, the current width (at least
  // 1) decides the line breaks.
  QRect r = fm.boundingRect(QRect(0, 0, wordWrap() ? std::max(width(), 1) : 10000, 10000), flags, textoDesenhado());
  // DepthShadow is added to both sides so the shifted shadow copy fits inside the widget.
  return QSize(r.width() + DepthShadow, r.height() + DepthShadow);
}

void TLabel3D::ajustarTamanho() {
  if (!AutoSize) return;
  const QSize s = sizeHint();
  // Right-aligned labels keep their right edge: with right = 199 and a new width of 80, x becomes
  // 120.
  if (alignment() & Qt::AlignRight) {
    const int direita = geometry().right();
    setGeometry(direita - s.width() + 1, y(), s.width(), s.height());
  } else {
    resize(s);
  }
  updateGeometry();
}

void TLabel3D::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!Transparent) p.fillRect(rect(), palette().color(QPalette::Window));
  p.setFont(font());
  int flags = int(alignment() & Qt::AlignHorizontal_Mask);
  if (wordWrap()) flags |= Qt::TextWordWrap;
  const QString texto = textoDesenhado();
  const QFontMetrics fm(font());
  const QRect medida = fm.boundingRect(rect(), flags, texto);
  int topo = 0;
  // Vertical placement is computed by hand because text is drawn from the top. For tlCenter with
  // height 30, text height 16 and shadow 1, topo = (30 − 16 − 1) / 2 = 6.
  if (Layout == tlCenter) topo = (height() - medida.height() - DepthShadow) / 2;
  else if (Layout == tlBottom) topo = height() - medida.height() - DepthShadow;
  // The right side is pulled in by DepthShadow so that right-aligned text plus its offsets stays
  // inside the widget.
  QRect r = rect().adjusted(0, topo, -DepthShadow, 0);
  flags |= Qt::AlignTop;
  // The drawing order matters: highlight first, shadow next, and the real text last so it covers
  // both.
  p.setPen(ColorHigh);
  p.drawText(r, flags, texto);
  p.setPen(ColorShadow);
  p.drawText(r.translated(DepthHigh + DepthShadow, DepthHigh + DepthShadow), flags, texto);
  p.setPen(isEnabled() ? palette().color(QPalette::WindowText) : QColor(Qt::gray));
  p.drawText(r.translated(DepthHigh, DepthHigh), flags, texto);
}

}  // namespace kovra
