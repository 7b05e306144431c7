// The shipping report's bands on the A4 page (see RelatorioExpedicao.h).
#include <memory>

#include "forms/Formatacao.h"
#include "panel/RelatorioExpedicao.h"

namespace kovra {

namespace {

// Light grey fill behind shaded order lines and shaded box-summary rows.
const QColor Sombra(234, 234, 234);

// A column of the order lines: left edge and width in millimetres from the left margin.
struct Coluna {
  // Both values are in millimetres from the left edge of the usable area; celula adds the inner
  // padding when a cell is drawn.
  double x, largura;
};
// "Pedido", "Carreg.", "Cliente", "Nome Fantasia", "Produto", "Descrição", "Qtde", "Peso", and the
// shipping kind; 197.3 mm in all (A4 less two margins of 6.35 mm).
const Coluna CPedido{0, 14}, CCarreg{14, 20}, CCliente{34, 14}, CFantasia{48, 34}, CProduto{82, 16},
    CDescricao{98, 50}, CQtde{148, 14}, CPeso{162, 18}, CTipo{180, 17.3};
// The summaries: "Produto", "Descrição", "Total (Unidades)", "Total (Quilos)".
const Coluna RProduto{0, 20}, RDescricao{20, 105}, RUnidades{125, 35}, RQuilos{160, 37.3};
// Criterion columns from the block's left edge (0.0729, 1.1042 and 1.9063 inches).
const double XCriterio[] = {1.85, 28.05, 48.42};
// Widths of the three criterion columns, indexed like XCriterio. The third column ends at 48.42 +
// 48 = 96.42 mm from the Produto column (82 mm), so at 178.42 mm, still inside the 197.3 mm line.
// Only the first three fields of a criterion are ever measured or drawn.
const double LarguraCriterio[] = {26.2, 20.37, 48};

// Inner margin on each side of a cell: celula moves the text Pad right and takes 2 * Pad off the
// width.
constexpr double Pad = 0.8;

// Fonts and line height shared by every band; each band's painting lambda takes its own copy, so
// painting never reads the Montagem. linha is one 8-point line plus 1 mm, and every band height
// here is built from it.
struct Fontes {
  QFont normal = Relatorio::fonte(8);
  QFont negrito = Relatorio::fonte(8, true);
  QFont titulo = Relatorio::fonte(12, true);
  QFont secao = Relatorio::fonte(10, true);
  double linha = Relatorio::alturaLinhaMm(Relatorio::fonte(8)) + 1.0;
};

// Text rectangle of column `c` inside the band area `a`. For CQtde {148, 14} it starts at a.x() +
// 148.8 and is 12.4 mm wide.
QRectF celula(const QRectF& a, const Coluna& c, double y, double altura) {
  return QRectF(a.x() + c.x + Pad, y, c.largura - 2 * Pad, altura);
}

// What the page header needs to know of each page: its manifest and whether it continues the
// order lines of a previous page (the column titles repeat then).
struct InfoPaginas {
  // Manifest number shown in the title of each page, indexed by page number minus one; 0 for a
  // page with no bands.
  QVector<qint64> romaneio;
  // True when the page's first band belongs to the order lines, so the header repeats the column
  // titles.
  QVector<bool> titulos;
};

// Time of day without a leading zero on the hour, for example 7:05:09; a null or invalid value
// gives empty text.
QString hora(const QVariant& v) {
  const QDateTime d = v.toDateTime();
  return v.isNull() || !d.isValid() ? QString() : d.toString(QStringLiteral("H:mm:ss"));
}

// Formats one criterion field by its name; a name not matched below gives empty text, so its cell
// stays blank.
QString textoCriterio(const CriterioRelatorioExpedicao& c, const QString& campo) {
  if (campo == QLatin1String("DATA_INICIAL")) return formatarValor(c.dataInicial);
  if (campo == QLatin1String("DATA_FINAL")) return formatarValor(c.dataFinal);
  if (campo == QLatin1String("QUANTIDADE")) return formatarValor(c.quantidade, QStringLiteral("#,##0.###"));
  if (campo == QLatin1String("DESC_QUALIDADE")) return c.descQualidade.toString();
  if (campo == QLatin1String("DESC_CLASSIFICACAO")) return c.descClassificacao.toString();
  if (campo == QLatin1String("NUMERO_LOTE")) return c.numeroLote.toString();
  return {};
}

// The column titles of the order lines, from `y` down.
void titulosColunas(PintorRelatorio& p, const QRectF& a, double y, const Fontes& f) {
  // Rule above, titles 0.3 mm below it, and a rule f.linha + 0.6 mm under `y`; callers reserve
  // f.linha + 1.8 mm (title band) or f.linha + 1.2 mm (page header) for this.
  p.linha(a.x(), y, a.right(), y, 0.25);
  // The shipping-kind column CTipo has no title, so it is absent from this table.
  const struct {
    Coluna c;
    const char* t;
    Qt::Alignment al;
  } titulos[] = {{CPedido, "Pedido", Qt::AlignLeft},   {CCarreg, "Carreg.", Qt::AlignLeft},
                 {CCliente, "Cliente", Qt::AlignLeft}, {CFantasia, "Nome Fantasia", Qt::AlignLeft},
                 {CProduto, "Produto", Qt::AlignLeft}, {CDescricao, "Descrição", Qt::AlignLeft},
                 {CQtde, "Qtde", Qt::AlignRight},      {CPeso, "Peso", Qt::AlignRight}};
  // The titles are UTF-8 byte literals ("Descrição" has accents), hence fromUtf8 rather than a
  // Latin-1 conversion.
  for (const auto& t : titulos) p.texto(celula(a, t.c, y + 0.3, f.linha), QString::fromUtf8(t.t), f.negrito, t.al);
  p.linha(a.x(), y + f.linha + 0.6, a.right(), y + f.linha + 0.6, 0.25);
}

// Builds the whole report. rel receives the header, the footer and the body bands in page order.
// romaneioDaBanda and continuaPedidos hold one entry per body band, kept in step with rel.corpo by
// adicionar, and after pagination they tell the header which manifest each page shows. `d` is held
// by reference, so the data must live for the whole of montar.
class Montagem {
 public:
  explicit Montagem(const DadosRelatorioExpedicao& d) : d(d), info(std::make_shared<InfoPaginas>()) {}

  // Header and footer come first, then each manifest's bands in order. Only then is the body
  // paginated, and the first band of each page decides the page's manifest number and whether
  // titles repeat. The header lambda holds the same InfoPaginas through the shared pointer, so
  // filling it after paginar still reaches the header at paint time.
  Relatorio montar() {
    rel.titulo = QStringLiteral("Relatório Expedição");
    rel.orientacao = QPageLayout::Portrait;
    rel.margemMm = 6.35;
    cabecalho();
    rodape();
    for (int r = 0; r < d.romaneios.size(); ++r) romaneio(r);
    // Which manifest each page shows, from the pagination the output will use.
    const auto paginas = rel.paginar();
    for (const auto& p : paginas) {
      // Each page is a list of body band indices; an empty page gets manifest 0 and no titles.
      const int primeira = p.isEmpty() ? -1 : p.first();
      info->romaneio << (primeira >= 0 ? romaneioDaBanda[primeira] : 0);
      info->titulos << (primeira >= 0 && continuaPedidos[primeira]);
    }
    return rel;
  }

 private:
  // Every body band must be added here: pushing straight into rel.corpo would shift the three
  // vectors apart and give later pages the wrong manifest number.
  void adicionar(const BandaRelatorio& b, qint64 romaneio, bool dePedidos) {
    rel.corpo << b;
    romaneioDaBanda << romaneio;
    continuaPedidos << dePedidos;
  }

  // Logo 16 mm high at the left; title in the top 8 mm to its right; then company, families and
  // groups, one line each. With a line of 4 mm, the top block is max(16, 8 + 12) + 1 = 21 mm and
  // the title row 5.2 mm, so the header is 27.2 mm. Room for the column titles is reserved on
  // every page, whether or not they are drawn.
  void cabecalho() {
    const double hLogo = 16;
    const double yLinhas = 8;
    const double hTopo = std::max(hLogo, yLinhas + 3 * f.linha) + 1;
    const double hTitulos = f.linha + 1.2;
    rel.cabecalhoPagina.altura = hTopo + hTitulos + 1;
    // Local copies, so the [=] lambda captures values and the shared pointer rather than `this`;
    // the lambda lives on in the returned Relatorio after the Montagem is gone.
    const auto info = this->info;
    const Fontes f = this->f;
    const QImage logotipo = d.logotipo;
    const QString empresa = d.empresa, familias = d.familias, grupos = d.grupos;
    rel.cabecalhoPagina.pintar = [=](PintorRelatorio& p, const QRectF& a) {
      // Page numbers start at 1 (the footer prints them as they are); a page outside InfoPaginas
      // shows manifest 0 and no titles.
      const int i = p.pagina - 1;
      const qint64 romaneio = i >= 0 && i < info->romaneio.size() ? info->romaneio[i] : 0;
      if (!logotipo.isNull()) p.imagem(QRectF(a.x(), a.y(), 40, hLogo), logotipo);
      p.texto(QRectF(a.x() + 45, a.y(), a.width() - 45, yLinhas),
              TextoRelatorioExpedicao::Titulo + QString::number(romaneio), f.titulo, Qt::AlignRight);
      double y = a.y() + yLinhas;
      const double x = a.x() + 45, l = a.width() - 45;
      p.texto(QRectF(x, y, l, f.linha), empresa, f.negrito);
      y += f.linha;
      p.texto(QRectF(x, y, 16, f.linha), QStringLiteral("Família:"), f.negrito);
      p.texto(QRectF(x + 16, y, l - 16, f.linha), familias, f.normal);
      y += f.linha;
      p.texto(QRectF(x, y, 16, f.linha), QStringLiteral("Grupo:"), f.negrito);
      p.texto(QRectF(x + 16, y, l - 16, f.linha), grupos, f.normal);
      const double yl = a.y() + hTopo;
      // Heavier rule 0.5 mm above the bottom of the top block, separating it from the repeated
      // titles.
      p.linha(a.x(), yl - 0.5, a.right(), yl - 0.5, 0.4);
      if (i >= 0 && i < info->titulos.size() && info->titulos[i]) {
        // The order lines go on from the page before: their column titles again.
        titulosColunas(p, a, yl + 0.4, f);
      }
    };
  }

  // 16 mm footer: a top rule, the vehicle plate and driver signature lines, then the user, issue
  // time and page. The issue time is fixed once, when the report is built; an invalid d.emissao
  // falls back to the clock at that moment.
  void rodape() {
    const Fontes f = this->f;
    const QString usuario = d.usuario;
    const QDateTime emissao = d.emissao.isValid() ? d.emissao : QDateTime::currentDateTime();
    rel.rodapePagina.altura = 16;
    rel.rodapePagina.pintar = [f, usuario, emissao](PintorRelatorio& p, const QRectF& a) {
      p.linha(a.x(), a.y() + 0.5, a.right(), a.y() + 0.5, 0.3);
      // Signature lines.
      const double ya = a.y() + 8.5;
      p.texto(QRectF(a.x(), ya - f.linha, 24, f.linha), QStringLiteral("Placa Veículo"), f.negrito);
      p.linha(a.x() + 24, ya, a.x() + 90, ya, 0.2);
      p.texto(QRectF(a.x() + 100, ya - f.linha, 18, f.linha), QStringLiteral("Motorista:"), f.negrito);
      p.linha(a.x() + 118, ya, a.right(), ya, 0.2);
      // Product, user, printing time, page.
      const QRectF r(a.x(), a.y() + 11, a.width(), f.linha);
      p.texto(QRectF(r.x(), r.y(), 34, f.linha), TextoRelatorioExpedicao::NomeProduto, f.negrito);
      p.texto(QRectF(r.x() + 36, r.y(), 60, f.linha), usuario, f.normal);
      p.texto(QRectF(r.x() + 100, r.y(), 50, f.linha), emissao.toString(QStringLiteral("dd/MM/yyyy HH:mm")), f.normal,
              Qt::AlignHCenter);
      // Right-aligned across the whole row, so the page count ends at the right margin, past the
      // user and time cells.
      p.texto(r, QStringLiteral("Página %1 / %2").arg(p.pagina).arg(p.totalPaginas), f.normal, Qt::AlignRight);
    };
  }

  // Bands of one manifest: its block, the column titles, then for each order a heading, one detail
  // band per item, an optional criteria band per item and an observation band after the order's
  // last item, and finally the product summary. Orders are told apart by comparing neighbouring
  // items, so an order split into two separate runs of items gets two headings.
  void romaneio(int indice) {
    const RomaneioRelatorioExpedicao& rom = d.romaneios[indice];
    const qint64 numero = rom.sequencialRomaneio;
    const Fontes f = this->f;

    // The manifest's own block, on a page of its own.
    {
      // Observation width; the painting below uses a.width() - 27 - Pad, and the two must agree
      // for the measured height to fit the wrapped text.
      const double larguraObs = rel.larguraUtilMm() - 27 - Pad;
      // At least one line, even with no observation.
      const double hObs =
          std::max(f.linha, rom.observacoes.isEmpty() ? 0 : Relatorio::alturaTextoQuebradoMm(rom.observacoes, f.normal, larguraObs));
      BandaRelatorio b;
      // Every manifest but the first starts a new page, so a page never shows bands of two
      // manifests under one number.
      b.novaPaginaAntes = indice > 0;
      b.manterComProxima = true;
      // Six rows of label/value pairs, the observation's height, and 2.5 mm of spacing.
      b.altura = 6 * f.linha + hObs + 2.5;
      b.pintar = [rom, f, hObs](PintorRelatorio& p, const QRectF& a) {
        // Label of width lr in bold, then its value in a cell of width lv starting right after the
        // label, both offset x from the band's left edge.
        auto par = [&](double x, double y, double lr, double lv, const QString& rotulo, const QString& valor) {
          p.texto(QRectF(a.x() + x, y, lr, f.linha), rotulo, f.negrito);
          p.texto(QRectF(a.x() + x + lr, y, lv, f.linha), valor, f.normal);
        };
        double y = a.y() + 0.5;
        par(0, y, 27, 41, QStringLiteral("Romaneio:"), QString::number(rom.sequencialRomaneio));
        par(70, y, 12, 26, QStringLiteral("Placa:"), rom.placaVeiculo);
        par(110, y, 24, 60, QStringLiteral("Hora Saída:"), hora(rom.dataHoraSaida));
        y += f.linha;
        par(0, y, 27, 81, QStringLiteral("Agente:"), rom.agente);
        par(110, y, 24, 60, QStringLiteral("UF:"), rom.ufAgente);
        y += f.linha;
        par(0, y, 27, 81, QStringLiteral("Cidade:"), rom.cidadeAgente);
        par(110, y, 24, 63, QStringLiteral("Motorista:"), rom.nomeMotorista);
        y += f.linha;
        par(0, y, 27, 81, QStringLiteral("Data:"), formatarValor(rom.dataSaida));
        par(110, y, 24, 63, QStringLiteral("Entregador 1:"), rom.nomeEntregador1);
        y += f.linha;
        par(0, y, 27, 81, QStringLiteral("Pedidos:"), QString::number(rom.pedidos));
        par(110, y, 24, 63, QStringLiteral("Entregador 2:"), rom.nomeEntregador2);
        y += f.linha;
        par(0, y, 27, 167, QStringLiteral("Transportadora:"), rom.transportadora);
        y += f.linha;
        p.texto(QRectF(a.x(), y, 27, f.linha), QStringLiteral("Observação:"), f.negrito);
        p.textoQuebrado(QRectF(a.x() + 27, y + 0.5, a.width() - 27 - Pad, hObs), rom.observacoes, f.normal);
      };
      // False: a page starting with this block does not repeat the column titles.
      adicionar(b, numero, false);
    }

    // The column titles of the order lines.
    if (!rom.itens.isEmpty()) {
      BandaRelatorio b;
      b.manterComProxima = true;
      b.altura = f.linha + 1.8;
      b.pintar = [f](PintorRelatorio& p, const QRectF& a) { titulosColunas(p, a, a.y() + 0.3, f); };
      adicionar(b, numero, false);
    }

    // The order lines, in loading order; a heading per order and its observation after it.
    const QVariant fundo = fundoCarga(rom.itens);
    const QVariant porta = portaCarga(rom.itens);
    const QVector<bool> cliente = clienteVisivel(rom.itens);
    const QVector<bool> sombra = linhaSombreada(rom.itens);
    for (int i = 0; i < rom.itens.size(); ++i) {
      const ItemRelatorioExpedicao& it = rom.itens[i];
      // First and last item of an order, found by comparing sequencialPedido with the neighbouring
      // items.
      const bool primeiraDoPedido = i == 0 || rom.itens[i - 1].sequencialPedido != it.sequencialPedido;
      const bool ultimaDoPedido = i + 1 == rom.itens.size() || rom.itens[i + 1].sequencialPedido != it.sequencialPedido;
      if (primeiraDoPedido) {
        BandaRelatorio b;
        b.tipo = BandaRelatorio::Tipo::CabecalhoGrupo;
        b.manterComProxima = true;
        b.altura = f.linha + 0.6;
        const qint64 pedido = it.sequencialPedido;
        // A thin grey rule above every order heading except the first of the manifest.
        const bool separar = i > 0;
        b.pintar = [f, pedido, separar](PintorRelatorio& p, const QRectF& a) {
          if (separar) p.linha(a.x(), a.y() + 0.2, a.right(), a.y() + 0.2, 0.15, QColor(150, 150, 150));
          p.texto(celula(a, CPedido, a.y() + 0.5, f.linha), QString::number(pedido), f.negrito);
        };
        // True: a page that starts with an order heading repeats the column titles above it.
        adicionar(b, numero, true);
      }

      const bool comCriterios = d.imprimirCriterios && !it.criterios.isEmpty();
      {
        const QString descricao = it.descricaoProduto;
        // Measured at the cell's inner width, 50 - 1.6 = 48.4 mm, the same width celula gives the
        // painter.
        const double hDescricao = Relatorio::alturaTextoQuebradoMm(descricao, f.normal, CDescricao.largura - 2 * Pad);
        BandaRelatorio b;
        b.tipo = BandaRelatorio::Tipo::Detalhe;
        // Kept with the next band only when a criteria band follows, so an item is not split from
        // its criteria.
        b.manterComProxima = comCriterios;
        // With a line of 4 mm, a description wrapped to 7 mm gives a band of max(4, 8) = 8 mm.
        b.altura = std::max(f.linha, hDescricao + 1.0);
        const bool sombreada = sombra[i], mostraCliente = cliente[i];
        // On items whose customer is not visible, the loading order, customer code and trade name
        // print blank.
        const QString carreg = mostraCliente ? descricaoOrdemCarregamento(it.ordemCarregamento, fundo, porta) : QString();
        const QString codCliente = mostraCliente ? formatarValor(it.codigoCliente) : QString();
        const QString fantasia = mostraCliente ? it.nomeFantasia : QString();
        const QString produto = formatarValor(it.codigoProduto);
        const QString qtde = textoQuantidadeItem(it), peso = textoPesoItem(it), tipo = tipoEmbarque(it);
        // The band height, captured so the wrapped description is painted in a rectangle as tall
        // as the band.
        const double h = b.altura;
        b.pintar = [=](PintorRelatorio& p, const QRectF& a) {
          if (sombreada) p.preencher(a, Sombra);
          const double y = a.y();
          p.texto(celula(a, CCarreg, y, f.linha), carreg, f.normal);
          p.texto(celula(a, CCliente, y, f.linha), codCliente, f.normal);
          p.texto(celula(a, CFantasia, y, f.linha), fantasia, f.normal);
          p.texto(celula(a, CProduto, y, f.linha), produto, f.normal);
          p.textoQuebrado(celula(a, CDescricao, y + 0.5, h), descricao, f.normal);
          p.texto(celula(a, CQtde, y, f.linha), qtde, f.normal, Qt::AlignRight);
          p.texto(celula(a, CPeso, y, f.linha), peso, f.normal, Qt::AlignRight);
          // Shipping kind in a smaller 6.5-point font, fitted to the narrow last column.
          p.texto(celula(a, CTipo, y, f.linha), tipo, Relatorio::fonte(6.5));
        };
        adicionar(b, numero, true);
      }

      if (comCriterios) {
        // The fields come from the item's first criterion, and every criterion of the item is
        // printed with those same fields.
        const QStringList campos = camposCriterio(it.criterios.first().criterio);
        QVector<QStringList> valores;
        for (const auto& c : it.criterios) {
          QStringList l;
          for (const QString& campo : campos) l << textoCriterio(c, campo);
          valores << l;
        }
        // Long descriptions wrap inside their column; each row is as tall as its tallest cell.
        QVector<double> alturas;
        // Section title and field titles, two lines, plus 1 mm, before any row.
        double total = 2 * f.linha + 1;
        for (const QStringList& l : valores) {
          double h = f.linha;
          // With a line of 4 mm, a row whose longest cell wraps to 6.2 mm becomes 7 mm high; the
          // 0.8 mm covers the 0.4 mm top offset and spacing.
          for (int c = 0; c < l.size() && c < 3; ++c)
            h = std::max(h, Relatorio::alturaTextoQuebradoMm(l[c], f.normal, LarguraCriterio[c] - Pad) + 0.8);
          alturas << h;
          total += h;
        }
        BandaRelatorio b;
        b.tipo = BandaRelatorio::Tipo::Detalhe;
        b.altura = total;
        b.pintar = [f, campos, valores, alturas](PintorRelatorio& p, const QRectF& a) {
          // The criteria block starts under the Produto column, 82 mm from the left edge.
          const double x0 = a.x() + CProduto.x;
          double y = a.y() + 0.3;
          p.texto(QRectF(x0 + XCriterio[0], y, 80, f.linha), QStringLiteral("Critérios de Expedição"), f.negrito);
          y += f.linha;
          for (int c = 0; c < campos.size() && c < 3; ++c)
            p.texto(QRectF(x0 + XCriterio[c], y, LarguraCriterio[c], f.linha), tituloCampoCriterio(campos[c]), f.negrito);
          // Rule under the field titles, from the first column's left edge to the third column's
          // right edge.
          p.linha(x0 + XCriterio[0], y + f.linha, x0 + XCriterio[2] + LarguraCriterio[2], y + f.linha, 0.1);
          y += f.linha;
          for (int r = 0; r < valores.size(); ++r) {
            for (int c = 0; c < valores[r].size() && c < 3; ++c)
              p.textoQuebrado(QRectF(x0 + XCriterio[c], y + 0.4, LarguraCriterio[c] - Pad, alturas[r]), valores[r][c], f.normal);
            y += alturas[r];
          }
        };
        adicionar(b, numero, true);
      }

      if (ultimaDoPedido) observacao(it, numero);
    }

    resumo(rom, numero);
  }

  // The observation block after an order: its observation and, when asked, the blank lines for
  // the arrival and departure times at the customer.
  void observacao(const ItemRelatorioExpedicao& it, qint64 numero) {
    // A null observation and an empty one both count as none.
    const bool temObservacao = !it.observacao.isNull() && !it.observacao.toString().isEmpty();
    const bool linhas = d.imprimirLinhasObservacao;
    // Neither text nor time lines: the order gets no observation band.
    if (!temObservacao && !linhas) return;
    const Fontes f = this->f;
    const QString texto = it.observacao.toString();
    // Text starts 37 mm from the left, right after the 22 mm label that starts at 14.8 mm.
    const double xTexto = CCarreg.x + 23;
    const double larguraTexto = rel.larguraUtilMm() - xTexto - Pad;
    const double hTexto = temObservacao ? std::max(f.linha, Relatorio::alturaTextoQuebradoMm(texto, f.normal, larguraTexto)) : 0;
    // Two lines of text for arrival and departure, then two 6 mm gaps, each ending in a rule.
    const double hLinhas = linhas ? 2 * f.linha + 2 * 6.0 : 0;
    BandaRelatorio b;
    b.tipo = BandaRelatorio::Tipo::RodapeGrupo;
    b.altura = hTexto + hLinhas + 1.5;
    b.pintar = [=](PintorRelatorio& p, const QRectF& a) {
      double y = a.y() + 0.5;
      if (temObservacao) {
        p.texto(QRectF(a.x() + CCarreg.x + Pad, y, 22, f.linha), QStringLiteral("Observação:"), f.negrito);
        p.textoQuebrado(QRectF(a.x() + xTexto, y + 0.4, larguraTexto, hTexto), texto, f.normal);
        y += hTexto;
      }
      if (linhas) {
        p.texto(QRectF(a.x() + CCarreg.x + Pad, y, 90, f.linha), TextoRelatorioExpedicao::HoraChegada, f.normal);
        y += f.linha;
        p.texto(QRectF(a.x() + CCarreg.x + Pad, y, 90, f.linha), TextoRelatorioExpedicao::HoraSaida, f.normal);
        y += f.linha;
        for (int l = 0; l < 2; ++l) {
          // Each rule lies 0.5 mm above the end of its 6 mm gap.
          y += 6.0;
          p.linha(a.x() + CCarreg.x + Pad, y - 0.5, a.right(), y - 0.5, 0.15);
        }
      }
    };
    // True: a page that starts with an observation still repeats the column titles.
    adicionar(b, numero, true);
  }

  // "Resumo por Produto": the boxes and the pieces, each with its total, then "Total Geral". A
  // summary with no product is left out; without any product the section is left out.
  void resumo(const RomaneioRelatorioExpedicao& rom, qint64 numero) {
    // The second argument is false for the summary titled "Caixa" and true for the one titled
    // "Peça".
    const ResumoProdutos caixas = resumirProdutos(rom.itens, false);
    const ResumoProdutos pecas = resumirProdutos(rom.itens, true);
    if (caixas.produtos.isEmpty() && pecas.produtos.isEmpty()) return;
    const Fontes f = this->f;
    {
      BandaRelatorio b;
      b.manterComProxima = true;
      // Section heading 2.5 mm below the band top, in the 10-point font.
      b.altura = f.linha + 4;
      b.pintar = [f](PintorRelatorio& p, const QRectF& a) {
        p.texto(QRectF(a.x(), a.y() + 2.5, a.width(), f.linha + 1), QStringLiteral("Resumo por Produto"), f.secao);
      };
      adicionar(b, numero, false);
    }
    const QString mascara = QStringLiteral("#,##0.00");
    // Adds one summary: a heading with its column titles, one band per product, and a total band;
    // it captures f, numero and mascara by reference, so it is only used inside this call.
    auto secao = [&](const ResumoProdutos& r, const QString& titulo, const QString& total, bool sombrear) {
      if (r.produtos.isEmpty()) return;
      {
        BandaRelatorio b;
        b.tipo = BandaRelatorio::Tipo::CabecalhoGrupo;
        b.manterComProxima = true;
        // Section title and column titles, two lines, plus 1.5 mm for the rules.
        b.altura = 2 * f.linha + 1.5;
        b.pintar = [f, titulo](PintorRelatorio& p, const QRectF& a) {
          double y = a.y() + 0.5;
          p.texto(QRectF(a.x(), y, a.width(), f.linha), titulo, f.negrito);
          y += f.linha;
          p.linha(a.x(), y, a.right(), y, 0.2);
          p.texto(celula(a, RProduto, y, f.linha), QStringLiteral("Produto"), f.negrito);
          p.texto(celula(a, RDescricao, y, f.linha), QStringLiteral("Descrição"), f.negrito);
          p.texto(celula(a, RUnidades, y, f.linha), QStringLiteral("Total (Unidades)"), f.negrito, Qt::AlignRight);
          p.texto(celula(a, RQuilos, y, f.linha), QStringLiteral("Total (Quilos)"), f.negrito, Qt::AlignRight);
          p.linha(a.x(), y + f.linha + 0.5, a.right(), y + f.linha + 0.5, 0.2);
        };
        adicionar(b, numero, false);
      }
      for (const ProdutoResumo& pr : r.produtos) {
        BandaRelatorio b;
        b.tipo = BandaRelatorio::Tipo::Detalhe;
        b.altura = f.linha;
        // Only the box summary shades rows, and there only the products whose linha is 1.
        const bool sombra = sombrear && pr.linha == 1;
        const QString codigo = formatarValor(pr.codigoProduto), descricao = pr.descricaoProduto;
        const QString qtde = formatarValor(pr.quantidade, mascara), peso = formatarValor(pr.peso, mascara);
        b.pintar = [=](PintorRelatorio& p, const QRectF& a) {
          if (sombra) p.preencher(a, Sombra);
          p.texto(celula(a, RProduto, a.y(), f.linha), codigo, f.normal);
          p.texto(celula(a, RDescricao, a.y(), f.linha), descricao, f.normal);
          p.texto(celula(a, RUnidades, a.y(), f.linha), qtde, f.normal, Qt::AlignRight);
          p.texto(celula(a, RQuilos, a.y(), f.linha), peso, f.normal, Qt::AlignRight);
        };
        adicionar(b, numero, false);
      }
      // The section's total: a thin rule, then the label and the accumulated units and kilograms
      // in bold.
      BandaRelatorio b;
      b.tipo = BandaRelatorio::Tipo::RodapeGrupo;
      b.altura = f.linha + 1;
      const QString qtde = formatarValor(r.quantidadeAcumulada, mascara), peso = formatarValor(r.pesoAcumulado, mascara);
      b.pintar = [=](PintorRelatorio& p, const QRectF& a) {
        p.linha(a.x(), a.y() + 0.3, a.right(), a.y() + 0.3, 0.15);
        const double y = a.y() + 0.6;
        p.texto(celula(a, RDescricao, y, f.linha), total, f.negrito);
        p.texto(celula(a, RUnidades, y, f.linha), qtde, f.negrito, Qt::AlignRight);
        p.texto(celula(a, RQuilos, y, f.linha), peso, f.negrito, Qt::AlignRight);
      };
      adicionar(b, numero, false);
    };
    secao(caixas, QStringLiteral("Caixa"), QStringLiteral("Total Caixas"), true);
    secao(pecas, QStringLiteral("Peça"), QStringLiteral("Total Peças"), false);

    BandaRelatorio b;
    // After both sections, the grand total of both summaries under a heavier rule.
    b.tipo = BandaRelatorio::Tipo::Sumario;
    b.altura = f.linha + 2;
    const QString qtde = textoQuantidadeGeral(caixas, pecas), peso = textoPesoGeral(caixas, pecas);
    b.pintar = [=](PintorRelatorio& p, const QRectF& a) {
      p.linha(a.x(), a.y() + 0.6, a.right(), a.y() + 0.6, 0.4);
      const double y = a.y() + 1;
      p.texto(celula(a, RDescricao, y, f.linha), QStringLiteral("Total Geral"), f.negrito);
      p.texto(celula(a, RUnidades, y, f.linha), qtde, f.negrito, Qt::AlignRight);
      p.texto(celula(a, RQuilos, y, f.linha), peso, f.negrito, Qt::AlignRight);
    };
    adicionar(b, numero, false);
  }

  // Borrowed; montar must finish before the data is destroyed, and no painting lambda captures `d`
  // itself.
  const DadosRelatorioExpedicao& d;
  Fontes f;
  Relatorio rel;
  // Shared with the header lambda, which reads it when pages are painted.
  std::shared_ptr<InfoPaginas> info;
  // Manifest number of each body band, by band index.
  QVector<qint64> romaneioDaBanda;
  // Whether each body band belongs to the order lines, by band index.
  QVector<bool> continuaPedidos;
};

}  // namespace

// Uses a temporary Montagem: the returned Relatorio's lambdas hold copies and the shared
// InfoPaginas, nothing of the builder.
Relatorio montarRelatorioExpedicao(const DadosRelatorioExpedicao& dados) { return Montagem(dados).montar(); }

}  // namespace kovra
