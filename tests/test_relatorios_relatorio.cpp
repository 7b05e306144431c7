// The band-report renderer: pagination with the page count, groups and totals, and the PDF.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "forms/Relatorio.h"
#include "forms/U_Erro.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;

namespace {

// pdftotext -layout keeps the column alignment and separates pages with form feeds. Failures are
// recorded as non-fatal expectations, and whatever output came back is returned.
QString textoPdf(const QString& arquivo) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
  EXPECT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads the "Pages:" line of pdfinfo's output; returns -1 if that line never appears.
int paginasPdf(const QString& arquivo) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {arquivo});
  EXPECT_TRUE(p.waitForFinished(30000));
  for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
    if (l.startsWith(QLatin1String("Pages:"))) return l.mid(6).trimmed().toInt();
  return -1;
}

// manter keeps the band with the next one, and quebra starts a new page before it. The band paints
// its text in a 9-point font.
BandaRelatorio banda(double altura, const QString& texto, bool manter = false, bool quebra = false,
                     BandaRelatorio::Tipo tipo = BandaRelatorio::Tipo::Outro) {
  BandaRelatorio b;
  b.tipo = tipo;
  b.altura = altura;
  b.manterComProxima = manter;
  b.novaPaginaAntes = quebra;
  b.pintar = [texto](PintorRelatorio& p, const QRectF& a) { p.texto(a, texto, Relatorio::fonte(9)); };
  return b;
}

// A4 portrait, margins of 10 mm, header 20 mm and footer 10 mm: 247 mm of body per page.
Relatorio relatorioFixo() {
  Relatorio r;
  r.titulo = QStringLiteral("Teste");
  r.cabecalhoPagina = banda(20, QStringLiteral("Cabeçalho"));
  r.rodapePagina.altura = 10;
  // The footer needs the total page count while painting, so pagination has to be complete before
  // any page is drawn.
  r.rodapePagina.pintar = [](PintorRelatorio& p, const QRectF& a) {
    p.texto(a, QStringLiteral("Página %1 / %2").arg(p.pagina).arg(p.totalPaginas), Relatorio::fonte(9), Qt::AlignRight);
  };
  return r;
}

}  // namespace

TEST(Relatorio, PaginationKeepsGroupHeadersAndForcedBreaks) {
  {
    Relatorio r = relatorioFixo();
    // 24 bands of 10 mm use 240 of the 247 mm; a 25th would need 250. That gives pages of 24, 24
    // and 2.
    for (int i = 0; i < 50; ++i) r.corpo << banda(10, QStringLiteral("Linha %1").arg(i));
    const auto paginas = r.paginar();
    ASSERT_EQ(paginas.size(), 3);  // 24 + 24 + 2
    EXPECT_EQ(paginas[0].size(), 24);
    // Pages are lists of band indices into corpo, so page 2 starts with index 24.
    EXPECT_EQ(paginas[1].first(), 24);
    EXPECT_EQ(paginas[2].size(), 2);
  }
  {
    // A header that would be the last band of a page goes to the next page with its first row.
    Relatorio r = relatorioFixo();
    // 23 rows fill 230 mm. The header alone would fit (240), but with its kept row it would reach
    // 250 > 247, so both move to page 2 as {23, 24}.
    for (int i = 0; i < 23; ++i) r.corpo << banda(10, {});
    r.corpo << banda(10, QStringLiteral("Grupo"), true) << banda(10, {});
    const auto paginas = r.paginar();
    ASSERT_EQ(paginas.size(), 2);
    EXPECT_EQ(paginas[1], QVector<int>({23, 24}));
  }
  {
    // Nested headers (chamber, address) move together with their first row.
    Relatorio r = relatorioFixo();
    // 22 rows fill 220 mm. Chamber, address and first row would end at 250 mm, so the whole chain
    // of kept headers moves with the row.
    for (int i = 0; i < 22; ++i) r.corpo << banda(10, {});
    r.corpo << banda(10, QStringLiteral("Câmara"), true) << banda(10, QStringLiteral("Endereço"), true) << banda(10, {});
    const auto paginas = r.paginar();
    ASSERT_EQ(paginas.size(), 2);
    EXPECT_EQ(paginas[1], QVector<int>({22, 23, 24}));
  }
  {
    // Totals that do not fit take the last row they close along, never opening a page alone.
    using T = BandaRelatorio::Tipo;
    Relatorio r = relatorioFixo();
    // 24 detail rows fill 240 mm, and the group total does not fit. Rather than open page 2 alone,
    // it pulls row 23 along, leaving 23 bands on page 1.
    for (int i = 0; i < 24; ++i) r.corpo << banda(10, {}, false, false, T::Detalhe);
    r.corpo << banda(10, QStringLiteral("Total"), false, false, T::RodapeGrupo)
            << banda(10, QStringLiteral("Total Geral"), false, false, T::Sumario);
    const auto paginas = r.paginar();
    ASSERT_EQ(paginas.size(), 2);
    EXPECT_EQ(paginas[0].size(), 23);
    EXPECT_EQ(paginas[1], QVector<int>({23, 24, 25}));
  }
  {
    // A forced break, a band taller than a page, and an empty report (one page).
    Relatorio r = relatorioFixo();
    // Band 1 forces a break. Band 2, at 400 mm, is taller than the 247 mm body and gets a page of
    // its own. Band 3 then starts another page.
    r.corpo << banda(10, {}) << banda(10, {}, false, true) << banda(400, {}) << banda(5, {});
    EXPECT_EQ(r.paginar(), (QVector<QVector<int>>{{0}, {1}, {2}, {3}}));
    // A report with an empty body still counts as one page.
    EXPECT_EQ(relatorioFixo().quantidadePaginas(), 1);
  }
}

TEST(Relatorio, PdfHoldsEveryPageWithItsCount) {
  QTemporaryDir dir;
  Relatorio r = relatorioFixo();
  for (int i = 0; i < 50; ++i) r.corpo << banda(10, QStringLiteral("Linha %1").arg(i));
  const QString arquivo = dir.filePath(QStringLiteral("fixo.pdf"));
  r.exportarPdf(arquivo);
  EXPECT_EQ(paginasPdf(arquivo), 3);
  const QString texto = textoPdf(arquivo);
  // Splitting on form feeds gives one string per PDF page.
  const QStringList paginas = texto.split(QChar('\f'), Qt::SkipEmptyParts);
  ASSERT_GE(paginas.size(), 3);
  EXPECT_TRUE(paginas[0].contains("Linha 0") && paginas[0].contains("Linha 23") && !paginas[0].contains("Linha 24"));
  EXPECT_TRUE(paginas[0].contains("Página 1 / 3"));
  EXPECT_TRUE(paginas[2].contains("Linha 49") && paginas[2].contains("Página 3 / 3"));
  // The page header band is printed once on each of the 3 pages.
  EXPECT_EQ(texto.count("Cabeçalho"), 3);
}

TEST(Relatorio, ListingWithGroupsTotalsAndSummary) {
  DadosListagem d;
  d.titulo = QStringLiteral("Consulta Estoque Físico");
  d.cabecalho = {QStringLiteral("Almoxarifado: 1 - CÂMARAS")};
  d.emissao = QDateTime(QDate(2026, 12, 15), QTime(8, 30));
  d.colunas = {
      {QStringLiteral("DATA_PRODUCAO"), QStringLiteral("Data Produção"), 30, Qt::AlignLeft, {}, ColunaRelatorio::Total::Nenhum, {}, {}},
      {QStringLiteral("CX"), QStringLiteral("CX"), 20, Qt::AlignRight, QStringLiteral("#####"), ColunaRelatorio::Total::Soma, {}, {}},
      {QStringLiteral("KG"), QStringLiteral("KG"), 35, Qt::AlignRight, QStringLiteral("##,###,##0.000"), ColunaRelatorio::Total::Soma, {}, {}},
  };
  GrupoRelatorio g;
  g.campos = {QStringLiteral("CAMARA")};
  g.titulo = [](const QVariantMap& l) { return QStringLiteral("Câmara: ") + l.value("CAMARA").toString(); };
  d.grupos = {g};
  d.sumario = true;
  // 2 chambers × 60 production days: several pages. Weights as exact NUMERIC text.
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 60; ++i)
      d.linhas << QVariantMap{{"CAMARA", c == 0 ? "C01" : "C02"},
                              {"DATA_PRODUCAO", QDateTime(QDate(2026, 1, 1).addDays(i), QTime(0, 0))},
                              {"CX", i + 1},
                              {"KG", QStringLiteral("1010.%1").arg(i % 10)}};
  const Relatorio r = montarListagem(d);
  const int n = r.quantidadePaginas();
  ASSERT_GE(n, 3);

  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("listagem.pdf"));
  r.exportarPdf(arquivo);
  EXPECT_EQ(paginasPdf(arquivo), n);
  const QString texto = textoPdf(arquivo);
  EXPECT_TRUE(texto.contains(QStringLiteral("Página 1 / %1").arg(n)));
  EXPECT_TRUE(texto.contains(QStringLiteral("Página %1 / %1").arg(n)));
  EXPECT_TRUE(texto.contains("Emissão: 15/12/2026 08:30:00"));
  EXPECT_TRUE(texto.contains("Câmara: C01") && texto.contains("Câmara: C02"));
  EXPECT_TRUE(texto.contains("01/01/2026") && texto.contains("01/03/2026"));
  // Per chamber: 60 rows, 1830 boxes, 60 × 1010 + 6 × (0.0+...+0.9) = 60627.000 kg.
  EXPECT_EQ(texto.count(QRegularExpression("Total Câmara: C0[12]\\s+1830\\s+60.627,000")), 2) << texto.toStdString();
  // Both chambers together: 2 × 1830 = 3660 boxes and 2 × 60627.000 = 121.254,000 kg.
  EXPECT_TRUE(texto.contains(QRegularExpression("Total Geral\\s+3660\\s+121.254,000")));
  // The last day of a chamber (i = 59) has CX 60 and KG 1010.9, printed as 1.010,900.
  EXPECT_TRUE(texto.contains(QRegularExpression("\\b60\\s+1.010,900")));
}

TEST(Relatorio, ExactSums) {
  SomaDecimal s;
  // 0.1 + 0.2 + 1010.5 − 0.0005 + 7 = 1017.7995. The null QVariant adds nothing, so the text is
  // unchanged by it.
  for (const char* v : {"0.1", "0.2", "1010.500", "-0.0005", "7"}) s.somar(QString::fromUtf8(v));
  s.somar(QVariant());
  EXPECT_EQ(s.texto(), "1017.7995");
  SomaDecimal grande;
  // The total has 20 significant digits, more than a double holds exactly, so this shows the sum
  // is kept in decimal.
  for (int i = 0; i < 3; ++i) grande.somar(QStringLiteral("9999999999999999.999"));
  EXPECT_EQ(grande.texto(), "29999999999999999.997");
  // An empty sum reads "0".
  EXPECT_EQ(SomaDecimal().texto(), "0");
}

// A database-backed fixture; the test writes into kovra_fis and deletes its rows at the end.
class RelatorioInconsistencias : public kovra::teste::TesteModulo {};

TEST_F(RelatorioInconsistencias, ListPrintedByTheRendererWithWrappedDescriptions) {
  kovra::teste::execAdmin(
      "INSERT INTO kovra_fis.inconsistencia_contabilizacao VALUES"
      " (1, '2026-12-15', 'NF 123', 'NFS', '000123', 'Conta contábil não encontrada para o produto 1001 "
      "na natureza de operação 5101; verifique o cadastro de integração contábil da empresa e do produto "
      "antes de reprocessar a contabilização deste documento fiscal emitido'),"
      " (1, '2026-12-15', 'NF 124', 'NFS', '000124', 'Centro de custo inativo')");
  TF_ProcessarContabilizacaoInconsistencia lista;
  // abrirLista reads the inserted rows, and relatorio() builds one body band per row.
  lista.abrirLista();
  const Relatorio r = lista.relatorio();
  ASSERT_EQ(r.corpo.size(), 2);
  // The long description wraps onto several lines, so its band is more than twice the height of
  // the short one.
  EXPECT_GT(r.corpo[0].altura, 2 * r.corpo[1].altura);  // the long description wraps
  QTemporaryDir dir;
  const QString arquivo = dir.filePath("inconsistencias.pdf");
  r.exportarPdf(arquivo);
  // simplified() folds line breaks and column spacing into single spaces, so the words of the
  // wrapped description can be found in the text.
  const QString texto = textoPdf(arquivo).simplified();
  EXPECT_TRUE(texto.contains("Relação Inconsistências Contabilização"));
  EXPECT_TRUE(texto.contains("Período: "));
  EXPECT_TRUE(texto.contains("000124") && texto.contains("Centro de custo inativo")) << texto.toStdString();
  for (const char* palavra : {"natureza", "reprocessar", "emitido"}) EXPECT_TRUE(texto.contains(palavra)) << palavra;
  EXPECT_TRUE(texto.contains("Página 1 / 1"));
  // Removes the rows so later tests start with an empty table.
  kovra::teste::execAdmin("DELETE FROM kovra_fis.inconsistencia_contabilizacao");
}
