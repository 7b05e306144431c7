#pragma once
// The module's band-report renderer, on QPainter.
//
// A report is a page header, a page footer and a body: a sequence of bands (group headers,
// detail rows, group footers, summaries) laid out in millimetres on an A4 page. The renderer
// paginates in a first pass (so every page knows the page count, "page / count") and paints in a
// second, on a printer (QPrinter), a PDF file (QPdfWriter) or an image of one page (preview).
// Band heights are measured once against a fixed reference resolution, so the page breaks are
// the same on paper, in the PDF and on the screen.
//
// `montarListagem` builds the usual tabular report from rows held in memory: columns with
// titles, widths, alignments and masks, groups with headers and totals, and a grand summary.
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <functional>

class QPainter;
class QPrinter;
class QPagedPaintDevice;

namespace kovra {

class ConjuntoDados;

// What a band paints with: the painter, millimetre coordinates and the page it is on.
class PintorRelatorio {
 public:
  PintorRelatorio(QPainter& p, double dpi, int pagina, int totalPaginas)
      : painter(p), dpi(dpi), pagina(pagina), totalPaginas(totalPaginas) {}
  QPainter& painter;
  double dpi;
  int pagina;        // 1-based
  int totalPaginas;

  double px(double mm) const { return mm * dpi / 25.4; }
  QRectF ret(const QRectF& mm) const { return {px(mm.x()), px(mm.y()), px(mm.width()), px(mm.height())}; }
  // Text in a box (millimetres), on one line, cut with "…" when it does not fit.
  void texto(const QRectF& mm, const QString& t, const QFont& fonte, Qt::Alignment alinhamento = Qt::AlignLeft,
             const QColor& cor = Qt::black);
  // Text in a box, wrapped at word boundaries (top-aligned).
  void textoQuebrado(const QRectF& mm, const QString& t, const QFont& fonte, Qt::Alignment alinhamento = Qt::AlignLeft,
                     const QColor& cor = Qt::black);
  void linha(double x1, double y1, double x2, double y2, double espessuraMm = 0.2, const QColor& cor = Qt::black);
  void preencher(const QRectF& mm, const QColor& cor);
  void imagem(const QRectF& mm, const QImage& img);
};

struct BandaRelatorio {
  enum class Tipo { CabecalhoGrupo, Detalhe, RodapeGrupo, Sumario, Outro };
  Tipo tipo = Tipo::Outro;
  double altura = 0;  // millimetres
  // Paints the band inside `areaMm` (x = left margin, width = printable width).
  std::function<void(PintorRelatorio&, const QRectF& areaMm)> pintar;
  bool manterComProxima = false;  // a group header is not left alone at the foot of a page
  bool novaPaginaAntes = false;
};

class Relatorio {
 public:
  QString titulo;
  QPageLayout::Orientation orientacao = QPageLayout::Portrait;
  double margemMm = 10;
  // Bands repeated on every page.
  BandaRelatorio cabecalhoPagina;
  BandaRelatorio rodapePagina;
  QVector<BandaRelatorio> corpo;

  // Page size in millimetres (A4) and the printable width.
  QSizeF tamanhoPaginaMm() const;
  double larguraUtilMm() const { return tamanhoPaginaMm().width() - 2 * margemMm; }

  // First pass: the body bands of each page (indices into `corpo`).
  QVector<QVector<int>> paginar() const;
  int quantidadePaginas() const { return int(paginar().size()); }

  // Second pass: paints page `pagina` (1-based) on a painter whose device has `dpi`.
  void pintarPagina(QPainter& p, double dpi, int pagina, const QVector<QVector<int>>& paginas) const;
  // One page as an image (the preview) at `dpi`.
  QImage imagemPagina(int pagina, double dpi) const;
  // The whole report on a printer (paper) or a PDF file.
  void imprimir(QPrinter& impressora) const;
  void exportarPdf(const QString& arquivo) const;

  // Height in millimetres of one line of text in `fonte` (measured at the reference resolution).
  static double alturaLinhaMm(const QFont& fonte);
  // Width in millimetres of `texto` in `fonte`.
  static double larguraTextoMm(const QString& texto, const QFont& fonte);
  // Height in millimetres of `texto` wrapped at words in a column `larguraMm` wide.
  static double alturaTextoQuebradoMm(const QString& texto, const QFont& fonte, double larguraMm);
  static QFont fonte(double pontos, bool negrito = false);

 private:
  void pintarTudo(QPagedPaintDevice& dispositivo, double dpi, const std::function<void()>& novaPagina) const;
};

// ---------------------------------------------------------------------------------------------
// The tabular report over rows in memory.

struct ColunaRelatorio {
  QString campo;      // key of the row (field name; compared without regard to case)
  QString titulo;
  double larguraMm = 25;
  Qt::Alignment alinhamento = Qt::AlignLeft;
  QString mascara;    // number mask (see Formatacao.h); dates are written dd/mm/yyyy
  enum class Total { Nenhum, Soma, Contagem } total = Total::Nenhum;
  QString mascaraTotal;  // mask of the totals (the column's mask when empty)
  // Text of the cell when the value needs more than a mask.
  std::function<QString(const QVariantMap& linha)> texto;
  bool quebrarLinhas = false;  // long texts wrap (the row grows) instead of being cut
};

struct GrupoRelatorio {
  QStringList campos;  // the group changes when any of these fields changes
  std::function<QString(const QVariantMap& primeiraLinha)> titulo;
  bool rodape = true;
  // Text at the left of the group's totals ("Total " + the group's title when empty).
  std::function<QString(const QVariantMap& primeiraLinha)> tituloRodape;
};

struct DadosListagem {
  QString titulo;
  QStringList cabecalho;  // lines under the title (company, period, filters)
  QImage logotipo;
  QVector<ColunaRelatorio> colunas;
  QVector<GrupoRelatorio> grupos;
  QVector<QVariantMap> linhas;
  bool sumario = false;
  QString tituloSumario = QStringLiteral("Total Geral");
  bool sombrearAlternadas = true;
  QPageLayout::Orientation orientacao = QPageLayout::Portrait;
  double pontosFonte = 8;
  QDateTime emissao;  // printed in the footer (now when invalid)
};

Relatorio montarListagem(const DadosListagem& dados);

// The rows of a query, keyed by its (upper-case) field names.
QVector<QVariantMap> linhasDe(const ConjuntoDados& q);
// A row's field by name, without regard to case.
QVariant valorLinha(const QVariantMap& linha, const QString& campo);

// Exact sum of decimal values (NUMERIC text, integers); the text of the result.
class SomaDecimal {
 public:
  void somar(const QVariant& v);
  QString texto() const;

 private:
  __int128 m_mantissa = 0;
  int m_escala = 0;
};

}  // namespace kovra
