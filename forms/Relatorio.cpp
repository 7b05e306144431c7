/*
 * Builds paged A4 reports out of bands and draws them as page images, on a printer or into a PDF
 * file. A Relatorio holds a page header, a page footer and a list of body bands, each with a
 * height in millimetres and a paint callback. paginar splits the body bands into pages by those
 * heights, and pintarPagina draws one page through a PintorRelatorio built for the device's dpi.
 * Text is measured against a fixed 1200-dpi reference image, so the layout does not depend on the
 * output device. montarListagem turns data rows into a tabular report with group headers, group
 * totals and a summary, summing with SomaDecimal.
 */
#include "forms/Relatorio.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include "forms/Formatacao.h"
#include "foundation/Dados.h"
#include "foundation/Erros.h"

namespace kovra {

namespace {
// The resolution used for text measurement; pixel results are turned into mm with 25.4 /
// DpiReferencia.
constexpr double DpiReferencia = 1200.0;

// An 8x8 image whose dots per metre match 1200 dpi (1200 / 0.0254 ≈ 47244). It is built once as a
// function-local static and only serves as the paint device for QFontMetricsF.
const QImage& dispositivoReferencia() {
  static const QImage img = [] {
    QImage i(8, 8, QImage::Format_ARGB32);
    const int dpm = qRound(DpiReferencia / 0.0254);
    i.setDotsPerMeterX(dpm);
    i.setDotsPerMeterY(dpm);
    return i;
  }();
  return img;
}
}  // namespace

// --- PintorRelatorio -------------------------------------------------------------------------

void PintorRelatorio::texto(const QRectF& mm, const QString& t, const QFont& fonte, Qt::Alignment alinhamento,
                            const QColor& cor) {
  // An empty text draws nothing, not even the painter state changes.
  if (t.isEmpty()) return;
  const QRectF r = ret(mm);
  painter.save();
  painter.setFont(fonte);
  painter.setPen(cor);
  // The metrics come from the painter's own device, so the elision width matches the output
  // resolution rather than the reference one.
  const QFontMetricsF fm(fonte, painter.device());
  // Text wider than the rectangle is cut with an ellipsis at the right, and it is always drawn on
  // a single line.
  const QString cortado = fm.elidedText(t, Qt::ElideRight, r.width());
  // When the caller gives only a horizontal alignment, the text is centred vertically.
  if (!(alinhamento & Qt::AlignVertical_Mask)) alinhamento |= Qt::AlignVCenter;
  painter.drawText(r, int(alinhamento) | Qt::TextSingleLine, cortado);
  painter.restore();
}

// Wraps at word boundaries from the top of the rectangle; any vertical alignment passed in is
// dropped in favour of AlignTop.
void PintorRelatorio::textoQuebrado(const QRectF& mm, const QString& t, const QFont& fonte, Qt::Alignment alinhamento,
                                    const QColor& cor) {
  if (t.isEmpty()) return;
  painter.save();
  painter.setFont(fonte);
  painter.setPen(cor);
  painter.drawText(ret(mm), int(alinhamento & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextWordWrap, t);
  painter.restore();
}

void PintorRelatorio::linha(double x1, double y1, double x2, double y2, double espessuraMm, const QColor& cor) {
  painter.save();
  QPen caneta(cor);
  // The pen is at least one device pixel wide, so thin rules stay visible at low dpi.
  caneta.setWidthF(std::max(1.0, px(espessuraMm)));
  painter.setPen(caneta);
  painter.drawLine(QPointF(px(x1), px(y1)), QPointF(px(x2), px(y2)));
  painter.restore();
}

void PintorRelatorio::preencher(const QRectF& mm, const QColor& cor) { painter.fillRect(ret(mm), cor); }

void PintorRelatorio::imagem(const QRectF& mm, const QImage& img) {
  if (img.isNull()) return;
  const QRectF r = ret(mm);
  // The image is scaled to fit inside the rectangle with its aspect ratio kept and is anchored at
  // the top-left, so any spare room is left at the right or the bottom.
  const QSizeF s = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
  painter.drawImage(QRectF(r.topLeft(), s), img);
}

// --- Relatorio -------------------------------------------------------------------------------

QSizeF Relatorio::tamanhoPaginaMm() const {
  // A4 is 210 x 297 mm; landscape swaps it to 297 x 210.
  const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
  return orientacao == QPageLayout::Landscape ? a4.transposed() : a4;
}

double Relatorio::alturaLinhaMm(const QFont& fonte) {
  const QFontMetricsF fm(fonte, &dispositivoReferencia());
  // Pixel height at 1200 dpi converted to mm, e.g. 120 px * 25.4 / 1200 = 2.54 mm.
  return fm.height() * 25.4 / DpiReferencia;
}

double Relatorio::larguraTextoMm(const QString& texto, const QFont& fonte) {
  const QFontMetricsF fm(fonte, &dispositivoReferencia());
  return fm.horizontalAdvance(texto) * 25.4 / DpiReferencia;
}

// The width in mm becomes reference pixels (100 mm -> about 4724 px), and the 1e9 height lets
// boundingRect return the whole wrapped height.
double Relatorio::alturaTextoQuebradoMm(const QString& texto, const QFont& fonte, double larguraMm) {
  const QFontMetricsF fm(fonte, &dispositivoReferencia());
  const double px = larguraMm * DpiReferencia / 25.4;
  const QRectF r = fm.boundingRect(QRectF(0, 0, px, 1e9), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, texto);
  // A small margin: the printer's and the screen's metrics differ slightly from the reference.
  return r.height() * 25.4 / DpiReferencia * 1.04;
}

// The style hint gives Qt a sans-serif fallback when the named family is not installed.
QFont Relatorio::fonte(double pontos, bool negrito) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(pontos);
  f.setBold(negrito);
  return f;
}

// Returns, for each page, the indexes of its body bands in order; there is always at least one
// page, even an empty one. y is the bottom of what is already placed, and topo/fundo bound the
// body area between header and footer.
QVector<QVector<int>> Relatorio::paginar() const {
  const double topo = margemMm + cabecalhoPagina.altura;
  const double fundo = tamanhoPaginaMm().height() - margemMm - rodapePagina.altura;
  QVector<QVector<int>> paginas(1);
  double y = topo;
  for (int i = 0; i < corpo.size(); ++i) {
    const auto& b = corpo[i];
    // A band kept with the next one (group headers, nested ones too) needs room for the whole
    // chain up to the first band that is not kept.
    double necessario = b.altura;
    // Sums the heights of the chain of kept bands. Example: a group header A (kept), a header B
    // (kept) and a detail D give necessario = hA + hB + hD.
    for (int j = i; corpo[j].manterComProxima && j + 1 < corpo.size(); ++j) necessario += corpo[j + 1].altura;
    // An empty page always takes the band, even one taller than the body area, so every band lands
    // somewhere; novaPaginaAntes is also ignored on an empty page.
    const bool vazia = paginas.last().isEmpty();
    // The 1e-6 tolerance stops floating-point rounding from pushing a band that fits exactly onto
    // the next page.
    if (!vazia && (b.novaPaginaAntes || y + necessario > fundo + 1e-6)) {
      // Totals never open a page alone: the last row they close goes with them (and the headers
      // kept with that row).
      QVector<int> levar;
      const bool totais = b.tipo == BandaRelatorio::Tipo::RodapeGrupo || b.tipo == BandaRelatorio::Tipo::Sumario;
      auto& atual = paginas.last();
      // Only when the page holds more than one band and ends with a detail: that detail and the
      // kept headers just before it move with the totals. The size() > 1 checks leave at least one
      // band on the old page.
      if (!b.novaPaginaAntes && totais && atual.size() > 1 && corpo[atual.last()].tipo == BandaRelatorio::Tipo::Detalhe) {
        levar.prepend(atual.takeLast());
        while (atual.size() > 1 && corpo[atual.last()].manterComProxima) levar.prepend(atual.takeLast());
      }
      // The new page's y starts below the bands carried onto it.
      y = topo;
      for (int j : levar) y += corpo[j].altura;
      paginas.append(levar);
    }
    paginas.last().append(i);
    y += b.altura;
  }
  return paginas;
}

// The page number is 1-based; a number outside the pagination draws only the header and the
// footer. The header sits at the top margin, the body bands stack below it, and the footer is
// anchored at the bottom margin however full the body is.
void Relatorio::pintarPagina(QPainter& p, double dpi, int pagina, const QVector<QVector<int>>& paginas) const {
  PintorRelatorio pintor(p, dpi, pagina, int(paginas.size()));
  const double largura = larguraUtilMm();
  const QSizeF tam = tamanhoPaginaMm();
  if (cabecalhoPagina.pintar)
    cabecalhoPagina.pintar(pintor, QRectF(margemMm, margemMm, largura, cabecalhoPagina.altura));
  double y = margemMm + cabecalhoPagina.altura;
  if (pagina >= 1 && pagina <= paginas.size()) {
    for (int i : paginas[pagina - 1]) {
      const auto& b = corpo[i];
      if (b.pintar) b.pintar(pintor, QRectF(margemMm, y, largura, b.altura));
      y += b.altura;
    }
  }
  if (rodapePagina.pintar) {
    const double yr = tam.height() - margemMm - rodapePagina.altura;
    rodapePagina.pintar(pintor, QRectF(margemMm, yr, largura, rodapePagina.altura));
  }
}

QImage Relatorio::imagemPagina(int pagina, double dpi) const {
  const QSizeF tam = tamanhoPaginaMm();
  // Pixel size from mm and dpi: A4 portrait at 96 dpi gives 794 x 1123.
  QImage img(qRound(tam.width() * dpi / 25.4), qRound(tam.height() * dpi / 25.4), QImage::Format_RGB32);
  // Setting the image's dots per metre makes font point sizes render at this same dpi.
  const int dpm = qRound(dpi / 0.0254);
  img.setDotsPerMeterX(dpm);
  img.setDotsPerMeterY(dpm);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Paginates again on every call, so each page image reflects the current bands.
  pintarPagina(p, dpi, pagina, paginar());
  return img;
}

// Paginates once and throws Erro when the painter cannot begin on the device. novaPagina runs
// between pages, never before the first.
void Relatorio::pintarTudo(QPagedPaintDevice& dispositivo, double dpi, const std::function<void()>& novaPagina) const {
  const auto paginas = paginar();
  QPainter p;
  if (!p.begin(&dispositivo)) throw Erro(QStringLiteral("Não foi possível iniciar a impressão do relatório."));
  for (int i = 0; i < paginas.size(); ++i) {
    if (i > 0) novaPagina();
    pintarPagina(p, dpi, i + 1, paginas);
  }
  p.end();
}

void Relatorio::imprimir(QPrinter& impressora) const {
  impressora.setPageSize(QPageSize(QPageSize::A4));
  impressora.setPageOrientation(orientacao);
  // A full page with zero margins makes painter coordinates start at the paper edge, so margemMm
  // alone sets the margins.
  impressora.setFullPage(true);
  impressora.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  if (!titulo.isEmpty()) impressora.setDocName(titulo);
  pintarTudo(impressora, impressora.resolution(), [&] { impressora.newPage(); });
}

void Relatorio::exportarPdf(const QString& arquivo) const {
  QPdfWriter pdf(arquivo);
  // The PDF is laid out at 300 dpi; the PintorRelatorio scale follows from this resolution.
  pdf.setResolution(300);
  pdf.setPageSize(QPageSize(QPageSize::A4));
  pdf.setPageOrientation(orientacao);
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  pdf.setTitle(titulo);
  pdf.setCreator(QStringLiteral("Kovra Expedição"));
  pintarTudo(pdf, pdf.resolution(), [&] { pdf.newPage(); });
}

// --- Rows and sums ---------------------------------------------------------------------------

QVector<QVariantMap> linhasDe(const ConjuntoDados& q) {
  // Copies each row into a map keyed by the upper-cased field name, which is the form valorLinha
  // tries second.
  QVector<QVariantMap> r;
  const QStringList campos = q.campos();
  r.reserve(q.quantidade());
  for (int i = 0; i < q.quantidade(); ++i) {
    QVariantMap m;
    for (const QString& c : campos) m.insert(c.toUpper(), q.campo(i, c));
    r.append(m);
  }
  return r;
}

// Tries the exact key, then the upper-cased key, then a case-insensitive scan; a missing field
// gives an invalid QVariant.
QVariant valorLinha(const QVariantMap& linha, const QString& campo) {
  auto it = linha.constFind(campo);
  if (it != linha.constEnd()) return *it;
  it = linha.constFind(campo.toUpper());
  if (it != linha.constEnd()) return *it;
  for (auto i = linha.constBegin(); i != linha.constEnd(); ++i)
    if (i.key().compare(campo, Qt::CaseInsensitive) == 0) return i.value();
  return {};
}

// Adds exactly, as an integer mantissa times 10^-m_escala. Null, invalid or empty values are
// skipped, and a text that is not a number throws Erro.
void SomaDecimal::somar(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return;
  QString t;
  // Doubles are written in their shortest round-trip form, so 0.1 becomes "0.1" and not its binary
  // expansion.
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
    t = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
  else
    t = v.toString().trimmed();
  if (t.isEmpty()) return;
  // A shortest form with an exponent, such as 1e-05, is rewritten with 9 fixed decimals
  // ("0.000010000"); digits past the ninth are lost.
  if (t.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
    // Exponent form (a double): back to plain digits.
    t = QString::number(v.toDouble(), 'f', 9);
  }
  // The code below reads the text returned by lerNumero as an optional '-', digits and at most one
  // '.'.
  const auto n = lerNumero(t);
  if (!n) throw Erro(QStringLiteral("'%1' não é um valor numérico válido.").arg(t));
  QString s = *n;
  const bool negativo = s.startsWith(QLatin1Char('-'));
  if (negativo) s.remove(0, 1);
  const int ponto = int(s.indexOf(QLatin1Char('.')));
  // The scale is the number of digits after the point: "12.345" gives scale 3 and, once the point
  // is removed, mantissa 12345.
  const int escala = ponto < 0 ? 0 : int(s.size()) - ponto - 1;
  s.remove(QLatin1Char('.'));
  __int128 m = 0;
  for (QChar c : s) m = m * 10 + (c.unicode() - '0');
  if (negativo) m = -m;
  // The stored sum is widened to the larger scale. Example: 1.5 is held as 15 at scale 1; adding
  // "2.25" (225 at scale 2) turns it into 150 at scale 2, and the total is 375, read as 3.75.
  while (m_escala < escala) {
    m_mantissa *= 10;
    ++m_escala;
  }
  // A value with a smaller scale is raised to the sum's scale before adding.
  for (int e = escala; e < m_escala; ++e) m *= 10;
  m_mantissa += m;
}

// The do-while always emits at least one digit, so an empty sum prints "0". Zeros are padded so a
// digit precedes the point: mantissa 5 at scale 2 -> "005" -> "0.05". Trailing zeros are kept,
// e.g. "1.50".
QString SomaDecimal::texto() const {
  __int128 m = m_mantissa;
  const bool negativo = m < 0;
  if (negativo) m = -m;
  QString digitos;
  do {
    digitos.prepend(QChar('0' + int(m % 10)));
    m /= 10;
  } while (m > 0);
  if (m_escala > 0) {
    if (digitos.size() <= m_escala) digitos = QString(m_escala - digitos.size() + 1, QLatin1Char('0')) + digitos;
    digitos.insert(digitos.size() - m_escala, QLatin1Char('.'));
  }
  return negativo ? QLatin1Char('-') + digitos : digitos;
}

// --- The tabular report ----------------------------------------------------------------------

namespace {

// A column's own text function takes precedence; otherwise the field's value is formatted with the
// column mask.
QString textoCelula(const ColunaRelatorio& c, const QVariantMap& linha) {
  if (c.texto) return c.texto(linha);
  return formatarValor(valorLinha(linha, c.campo), c.mascara);
}

// A null is written as a control character so it differs from an empty string, and the parts are
// joined with another control character so ("a","bc") and ("ab","c") give different keys.
QString chaveGrupo(const GrupoRelatorio& g, const QVariantMap& linha) {
  QStringList partes;
  for (const QString& c : g.campos) {
    const QVariant v = valorLinha(linha, c);
    partes << (v.isNull() ? QStringLiteral("\x01") : v.toString());
  }
  return partes.join(QChar(0x1f));
}

// Per-column sums, used only for Soma columns, and the row count, used for Contagem columns.
struct Totais {
  QVector<SomaDecimal> somas;
  qint64 linhas = 0;
};

}  // namespace

Relatorio montarListagem(const DadosListagem& d) {
  Relatorio rel;
  rel.titulo = d.titulo;
  rel.orientacao = d.orientacao;
  const QFont f = Relatorio::fonte(d.pontosFonte);
  const QFont fb = Relatorio::fonte(d.pontosFonte, true);
  const QFont fTitulo = Relatorio::fonte(d.pontosFonte + 4, true);
  // Row height is the font's line height plus 1.2 mm of spacing.
  const double hLinha = Relatorio::alturaLinhaMm(f) + 1.2;
  const double hTitulo = Relatorio::alturaLinhaMm(fTitulo) + 1;
  const double pad = 1.0;
  const auto colunas = d.colunas;

  // Column positions, from the left margin.
  QVector<double> xs;
  // After the loop x is the total width of all columns; it is the label's end when no column has a
  // total.
  double x = 0;
  for (const auto& c : colunas) {
    xs << x;
    x += c.larguraMm;
  }
  const bool temTotais = std::any_of(colunas.begin(), colunas.end(),
                                     [](const ColunaRelatorio& c) { return c.total != ColunaRelatorio::Total::Nenhum; });

  // Page header: logo, title, header lines, column titles.
  const double hLogo = d.logotipo.isNull() ? 0 : 14;
  // The text block is the title plus one line per header line.
  const double hTextos = hTitulo + d.cabecalho.size() * hLinha;
  const double hTopo = std::max(hLogo, hTextos);
  rel.cabecalhoPagina.altura = hTopo + 2 + hLinha + 1;
  // The callback captures by value because it runs long after this function returns.
  rel.cabecalhoPagina.pintar = [=](PintorRelatorio& p, const QRectF& a) {
    double xTexto = a.x();
    if (!d.logotipo.isNull()) {
      p.imagem(QRectF(a.x(), a.y(), 30, hLogo), d.logotipo);
    }
    // The title is centred over the full width; the header lines move 32 mm to the right of a
    // logo, which is drawn 30 mm wide.
    p.texto(QRectF(xTexto, a.y(), a.width(), hTitulo), d.titulo, fTitulo, Qt::AlignHCenter);
    double y = a.y() + hTitulo;
    for (const QString& l : d.cabecalho) {
      p.texto(QRectF(a.x() + (hLogo > 0 ? 32 : 0), y, a.width() - (hLogo > 0 ? 32 : 0), hLinha), l, f);
      y += hLinha;
    }
    y = a.y() + hTopo + 2;
    p.linha(a.x(), y, a.right(), y, 0.3);
    for (int i = 0; i < colunas.size(); ++i)
      p.texto(QRectF(a.x() + xs[i] + pad, y, colunas[i].larguraMm - 2 * pad, hLinha), colunas[i].titulo, fb,
              colunas[i].alinhamento & Qt::AlignHorizontal_Mask);
    y += hLinha;
    p.linha(a.x(), y, a.right(), y, 0.3);
  };

  // Page footer: issue time and "page / count".
  const QDateTime emissao = d.emissao.isValid() ? d.emissao : QDateTime::currentDateTime();
  // The footer height is one line plus room for the rule above it.
  rel.rodapePagina.altura = hLinha + 1;
  rel.rodapePagina.pintar = [=](PintorRelatorio& p, const QRectF& a) {
    p.linha(a.x(), a.y() + 0.5, a.right(), a.y() + 0.5, 0.2);
    const QRectF r(a.x(), a.y() + 1, a.width(), hLinha);
    p.texto(r, QStringLiteral("Emissão: ") + formatarDataHora(emissao), f);
    // Both texts share the rectangle: the issue time at the left, the page count at the right,
    // using the numbers PintorRelatorio was built with.
    p.texto(r, QStringLiteral("Página %1 / %2").arg(p.pagina).arg(p.totalPaginas), f, Qt::AlignRight);
  };

  // Totals band: a text at the left and each total in its column.
  auto bandaTotais = [&](BandaRelatorio::Tipo tipo, const QString& rotulo, const Totais& t, bool linhaDupla) {
    // Values are formatted now, from the totals as they stand at this call, and copied into the
    // band.
    QStringList valores;
    for (int i = 0; i < colunas.size(); ++i) {
      const auto& c = colunas[i];
      const QString mascara = c.mascaraTotal.isEmpty() ? c.mascara : c.mascaraTotal;
      if (c.total == ColunaRelatorio::Total::Soma)
        valores << formatarNumero(t.somas[i].texto(), mascara);
      else if (c.total == ColunaRelatorio::Total::Contagem)
        valores << formatarNumero(t.linhas, mascara);
      else
        valores << QString();
    }
    // The text runs up to the first total (right-aligned totals leave the left of their column).
    double fimRotulo = x;
    // The label runs up to the first total column. For a right-aligned total it reaches to where
    // the value starts: a column at 100 mm, 25 mm wide, holding a value 10 mm wide, gives 100 + 25
    // - 10 - 3 = 112 mm.
    for (int i = 0; i < colunas.size(); ++i) {
      if (colunas[i].total == ColunaRelatorio::Total::Nenhum) continue;
      fimRotulo = xs[i];
      if (colunas[i].alinhamento & Qt::AlignRight)
        fimRotulo += colunas[i].larguraMm - Relatorio::larguraTextoMm(valores[i], fb) - 3 * pad;
      break;
    }
    BandaRelatorio b;
    b.tipo = tipo;
    b.altura = hLinha + 1;
    b.pintar = [=](PintorRelatorio& p, const QRectF& a) {
      p.linha(a.x(), a.y() + 0.3, a.right(), a.y() + 0.3, linhaDupla ? 0.4 : 0.15);
      const double y = a.y() + 0.6;
      // The label gets at least 20 mm, minus padding, even when the first total column starts near
      // the left.
      p.texto(QRectF(a.x() + pad, y, std::max(fimRotulo, 20.0) - 2 * pad, hLinha), rotulo, fb);
      for (int i = 0; i < colunas.size(); ++i)
        if (!valores[i].isEmpty())
          p.texto(QRectF(a.x() + xs[i] + pad, y, colunas[i].larguraMm - 2 * pad, hLinha), valores[i], fb,
                  colunas[i].alinhamento & Qt::AlignHorizontal_Mask);
    };
    return b;
  };

  // The sums are sized to the column count, so the index of a sum matches its column.
  auto novoTotais = [&] {
    Totais t;
    t.somas.resize(colunas.size());
    return t;
  };
  auto acumular = [&](Totais& t, const QVariantMap& linha) {
    ++t.linhas;
    for (int i = 0; i < colunas.size(); ++i)
      if (colunas[i].total == ColunaRelatorio::Total::Soma) t.somas[i].somar(valorLinha(linha, colunas[i].campo));
  };

  const int nGrupos = int(d.grupos.size());
  QVector<QString> chaves(nGrupos);
  QVector<Totais> totaisGrupo(nGrupos, novoTotais());
  QVector<QVariantMap> primeiraDoGrupo(nGrupos);
  QVector<QString> titulosGrupo(nGrupos);
  Totais geral = novoTotais();
  int alternancia = 0;

  // Emits footers for the innermost level first, down to level `desde`, so nested totals close
  // before the enclosing ones.
  auto fecharGrupos = [&](int desde) {
    for (int g = nGrupos - 1; g >= desde; --g) {
      const auto& grupo = d.grupos[g];
      if (grupo.rodape) {
        // Without tituloRodape the label is "Total " followed by the group's title.
        const QString rotulo = grupo.tituloRodape ? grupo.tituloRodape(primeiraDoGrupo[g])
                                                  : QStringLiteral("Total ") + titulosGrupo[g];
        rel.corpo.append(bandaTotais(BandaRelatorio::Tipo::RodapeGrupo, rotulo, totaisGrupo[g], false));
      }
    }
  };

  bool primeira = true;
  for (const QVariantMap& linha : d.linhas) {
    // Finds the outermost level whose key changed; every inner level restarts with it. On the
    // first row mudou is 0, so all levels open.
    int mudou = -1;
    for (int g = 0; g < nGrupos; ++g) {
      if (primeira || chaveGrupo(d.grupos[g], linha) != chaves[g]) {
        mudou = g;
        break;
      }
    }
    if (mudou >= 0) {
      // The groups that changed are closed before the new headers, so their totals follow their
      // own rows.
      if (!primeira) fecharGrupos(mudou);
      for (int g = mudou; g < nGrupos; ++g) {
        chaves[g] = chaveGrupo(d.grupos[g], linha);
        totaisGrupo[g] = novoTotais();
        primeiraDoGrupo[g] = linha;
        titulosGrupo[g] = d.grupos[g].titulo ? d.grupos[g].titulo(linha) : chaves[g];
        BandaRelatorio b;
        b.tipo = BandaRelatorio::Tipo::CabecalhoGrupo;
        b.altura = hLinha + 0.5;
        // A group header is kept with the next band, so paginar never leaves it alone at a page's
        // foot.
        b.manterComProxima = true;
        const QString t = titulosGrupo[g];
        // Each nesting level is indented 4 mm more than the one above it.
        const double recuo = g * 4.0;
        b.pintar = [=](PintorRelatorio& p, const QRectF& a) {
          p.preencher(QRectF(a.x() + recuo, a.y() + 0.2, a.width() - recuo, hLinha), QColor(0xDD, 0xE4, 0xEE));
          p.texto(QRectF(a.x() + recuo + pad, a.y() + 0.2, a.width() - recuo - 2 * pad, hLinha), t, fb);
        };
        rel.corpo.append(b);
      }
      // Shading restarts at each new group, so a group's first row is never shaded.
      alternancia = 0;
    }
    primeira = false;
    // Accumulation comes after the reset above, so this row counts in its new group.
    for (int g = 0; g < nGrupos; ++g) acumular(totaisGrupo[g], linha);
    acumular(geral, linha);

    QStringList textos;
    for (const auto& c : colunas) textos << textoCelula(c, linha);
    // With alternation on, only the 2nd, 4th, ... rows of a run are shaded.
    const bool sombra = d.sombrearAlternadas && (alternancia++ % 2 == 1);
    BandaRelatorio b;
    b.tipo = BandaRelatorio::Tipo::Detalhe;
    b.altura = hLinha;
    // The row grows to the tallest wrapped column, plus 1.2 mm.
    for (int i = 0; i < colunas.size(); ++i)
      if (colunas[i].quebrarLinhas && !textos[i].isEmpty())
        b.altura = std::max(b.altura, Relatorio::alturaTextoQuebradoMm(textos[i], f, colunas[i].larguraMm - 2 * pad) + 1.2);
    const double hQuebra = b.altura;
    b.pintar = [=](PintorRelatorio& p, const QRectF& a) {
      if (sombra) p.preencher(a, QColor(0xF0, 0xF0, 0xF0));
      for (int i = 0; i < colunas.size(); ++i) {
        if (colunas[i].quebrarLinhas)
          p.textoQuebrado(QRectF(a.x() + xs[i] + pad, a.y() + 0.6, colunas[i].larguraMm - 2 * pad, hQuebra), textos[i], f,
                          colunas[i].alinhamento);
        else
          p.texto(QRectF(a.x() + xs[i] + pad, a.y(), colunas[i].larguraMm - 2 * pad, hLinha), textos[i], f,
                  colunas[i].alinhamento & Qt::AlignHorizontal_Mask);
      }
    };
    rel.corpo.append(b);
  }
  // After the last row every open group is closed; with no rows no body band is produced.
  if (!primeira) fecharGrupos(0);
  // The summary is added only when requested and at least one column has a total.
  if (d.sumario && temTotais)
    rel.corpo.append(bandaTotais(BandaRelatorio::Tipo::Sumario, d.tituloSumario, geral, true));
  return rel;
}

}  // namespace kovra
