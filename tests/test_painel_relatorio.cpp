// The shipping report: the texts of one order line, the product summaries, the criteria and
// customer cells (plain functions); the data it reads for the selected manifests, the family and
// group filters, the searches, the PDF's text and the panel's print button.
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "forms/C_PesquisaMultiplaSelecao.h"
#include "forms/U_Preview.h"
#include "foundation/Dados.h"
#include "panel/RelatorioExpedicao.h"
#include "panel/U_ExpedicaoNovo.h"
#include "panel/U_ExpedicaoNovoRelatorio.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

// Builds a report line from only the seven fields the quantity, weight and shipping-mode decisions
// read; every other field keeps its default. The values are QVariant so a case can pass a number,
// a numeric string or Nulo.
ItemRelatorioExpedicao item(const QString& unidade, const QString& modo, QVariant expedido, QVariant quantidade,
                            QVariant quantidadeExpedido, QVariant quantidadePeso, QVariant pesoLiquido) {
  ItemRelatorioExpedicao i;
  i.tipoUnidadeMedida = unidade;
  i.modoEmbarque = modo;
  i.expedido = expedido;
  i.quantidade = quantidade;
  i.quantidadeExpedido = quantidadeExpedido;
  i.quantidadePeso = quantidadePeso;
  i.pesoLiquido = pesoLiquido;
  return i;
}

// A default-constructed QVariant, so isNull() is true. Cases pass it where a column has no value,
// to check that the decisions neither divide by it nor print a number for it.
const QVariant Nulo;

// Runs pdftotext with -layout and "-" as the output file, so the text comes back on standard
// output. -layout keeps each printed row on one text line, and linhaCom depends on that. The
// checks are EXPECT, not ASSERT: if the tool fails, the caller still gets whatever text was read,
// usually empty, and its own checks then fail too.
QString textoPdf(const QString& arquivo) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
  EXPECT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The line of the PDF's text that holds `trecho`, with its blanks squeezed.
QString linhaCom(const QString& texto, const char* trecho) {
  // The needle is decoded as UTF-8 so that accented snippets such as "Página" match the decoded
  // PDF text.
  const QString t = QString::fromUtf8(trecho);
  // Returns the first matching line only. simplified() squeezes the wide gaps of the -layout
  // columns into single blanks, which is why the expected rows are written with one space between
  // cells.
  for (const QString& l : texto.split('\n')) {
    if (l.simplified().contains(t)) return l.simplified();
  }
  // An empty string when no line matches, so isEmpty() checks whether a block was printed at all.
  return {};
}

// Expected texts with accents (compared as QString, never as raw bytes).
QString U(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// --- Plain decisions -----------------------------------------------------------------------------

TEST(RelatorioDecisoes, QuantityAndWeightOfAnOrderLine) {
  // Each case has a name for the failure message, the line, and the expected quantity and weight
  // texts. Worked numbers: 25 kg ordered of a 10 kg box gives 2.5, shown as 3 boxes. 20.001/10 =
  // 2.0001 gives 3, but 20.0009/10 = 2.00009 gives 2, because the excess is below 0.0001. The
  // weight of those lines is the ordered kilos with two decimals and a comma, so 20.001 prints as
  // "20,00".
  const struct {
    const char* caso;
    ItemRelatorioExpedicao i;
    const char* qtde;
    const char* peso;
  } casos[] = {
      // By weight, not shipped: the boxes the ordered kilos make (a fraction of 0.0001 or more is a box).
      {"25 kg a 10 kg", item("P", "L", 0, "25.000", "0", "0", "10.000"), "3", "25,00"},
      {"20 kg a 10 kg", item("P", "L", 0, "20", "0", "0", "10"), "2", "20,00"},
      {"20.001 kg a 10 kg", item("P", "L", 0, "20.001", "0", "0", "10"), "3", "20,00"},
      {"20.0009 kg a 10 kg", item("P", "L", 0, "20.0009", "0", "0", "10"), "2", "20,00"},
      // A product without net weight: no box count and no division error; the kilos still print.
      {"peso líquido 0", item("P", "L", 0, "30", "0", "0", "0"), "", "30,00"},
      {"peso líquido nulo", item("P", "L", 0, "30", "0", "0", Nulo), "", "30,00"},
      // Shipped by reader: the shipped quantity; weighed kilos win over the ordered ones.
      {"leitor expedido", item("U", "L", 1, "10", "8", "98.765", "10"), "8", "98,77"},
      {"leitor expedido sem peso", item("U", "L", 1, "10", "8", "0", "10"), "8", "0,00"},
      {"leitor em andamento", item("U", "L", 0, "10", "4", "40.5", "10"), "10", "40,50"},
      {"leitor expedido nulo", item("U", "L", Nulo, "10", "4", "0", "2.5"), "10", "25,00"},
      // Without reader ("B"): shipped when anything was shipped.
      {"sem leitor", item("U", "B", 0, "6", "6", "60.3", "10"), "6", "60,30"},
      {"sem leitor nada", item("U", "B", 0, "6", Nulo, "0", "1.25"), "6", "7,50"},
      {"por peso sem leitor", item("P", "B", 0, "25", "3", "0", "10"), "3", "25,00"},
      // Any other unit: the ordered quantity; the weight by the net weight, empty without it.
      {"outra unidade", item("K", "L", 0, "1234.5", "0", "0", "2"), "1.234,5", "2.469,00"},
      {"sem peso líquido", item("U", "L", 0, "4", "0", "0", Nulo), "4", ""},
      {"peso nulo", item("U", "L", 0, "4", "0", Nulo, "10"), "4", ""},
  };
  // More cases traced. "leitor expedido" (shipped) shows the shipped 8, and its weighed 98.765
  // rounds to "98,77". When shipped with 0 weighed, it still shows "0,00". When not shipped and
  // nothing weighed, the weight is quantity × net weight: 10 × 2.5 = "25,00", 6 × 1.25 = "7,50".
  // "K" prints 1234.5 as "1.234,5" and 1234.5 × 2 as "2.469,00". A null weighed value or a null
  // net weight leaves the weight empty.
  for (const auto& c : casos) {
    EXPECT_EQ(textoQuantidadeItem(c.i), QString::fromUtf8(c.qtde)) << c.caso;
    EXPECT_EQ(textoPesoItem(c.i), QString::fromUtf8(c.peso)) << c.caso;
  }
  // Only the mode "B" produces the marker; the PDF appends it to the end of the order row, as the
  // liver row further down shows.
  EXPECT_EQ(tipoEmbarque(item("U", "B", 0, "1", "1", "0", "1")), "(S/LEITOR)");
  EXPECT_EQ(tipoEmbarque(item("U", "L", 0, "1", "1", "0", "1")), "");
  // A quantity that is not a number raises Erro instead of being read as zero.
  EXPECT_THROW(quantidadeItem(item("U", "L", 0, "abc", "0", "0", "1")), Erro);
}

// ordem, fundo and porta are the line's loading order and the manifest's lowest and highest
// orders; texto is the expected cell.
TEST(RelatorioDecisoes, LoadingOrderText) {
  const struct {
    QVariant ordem, fundo, porta;
    const char* texto;
  } casos[] = {
      {"1", "1", "3", "1 - FUNDO"}, {"3", "1", "3", "3 - PORTA"}, {"2", "1", "3", "2"},
      {"2", "2", "2", "2 - FUNDO"},  // a single loading order: every line reads " - FUNDO"
      {"1.0", "1", "3", "1 - FUNDO"}, {"2.5", "1", "3", "2,5"}, {Nulo, "1", "3", ""},
  };
  // If the order equals fundo it gets " - FUNDO", if it equals porta it gets " - PORTA", otherwise
  // it is just the number. When fundo equals porta, "FUNDO" is the one expected. "1.0" compares
  // equal to "1" and prints as "1". 2.5 prints "2,5" with a decimal comma. A null order prints
  // nothing.
  for (const auto& c : casos)
    EXPECT_EQ(descricaoOrdemCarregamento(c.ordem, c.fundo, c.porta), QString::fromUtf8(c.texto)) << c.texto;

  // The orders 3, 1, null, 2, 1 check that the null is skipped and that repeats do no harm.
  QVector<ItemRelatorioExpedicao> itens(5);
  const QVariant ordens[] = {"3", "1", Nulo, "2", "1"};
  for (int i = 0; i < 5; ++i) itens[i].ordemCarregamento = ordens[i];
  // fundoCarga is expected to give the lowest order present ("1") and portaCarga the highest
  // ("3").
  EXPECT_EQ(fundoCarga(itens).toString(), "1");
  EXPECT_EQ(portaCarga(itens).toString(), "3");
  // With no lines there is no lowest order, so a null QVariant comes back instead of a number.
  EXPECT_TRUE(fundoCarga({}).isNull());
}

TEST(RelatorioDecisoes, CustomerOncePerLoadingOrderAndShadingPerOrder) {
  // One report line reduced to the two fields the customer and shading decisions read.
  struct L {
    qint64 pedido;
    QVariant ordem;
  };
  // Three lines of order 41 (loading order 0), then 42 and 46 sharing loading order 2, 46 again at
  // 3, and two orders with a null loading order.
  const QList<L> linhas = {{41, "0"}, {41, "0"}, {41, "0"}, {42, "2"}, {46, "2"}, {46, "3"}, {47, Nulo}, {48, Nulo}};
  QVector<ItemRelatorioExpedicao> itens;
  for (const L& l : linhas) {
    ItemRelatorioExpedicao i;
    i.sequencialPedido = l.pedido;
    i.ordemCarregamento = l.ordem;
    itens << i;
  }
  // The first line of the manifest always shows its customer, also with loading order 0.
  EXPECT_EQ(clienteVisivel(itens), QVector<bool>({true, false, false, true, false, true, true, false}));
  // The customer appears when the loading order differs from the previous line's. Two nulls count
  // as equal, so 47 shows its customer and 48 does not. Shading restarts at the first line of
  // every order and then alternates within it: order 41 gives shaded, plain, shaded; 46 gives
  // shaded, plain; the single-line orders 42, 47 and 48 are all shaded.
  EXPECT_EQ(linhaSombreada(itens), QVector<bool>({true, false, true, true, true, false, true, true}));
}

// The criterion code picks the columns of the criteria table: "P" and "V" give a date range, "C"
// gives quality and classification, and any other code, the empty one included, gives the lot
// number. QUANTIDADE is in every set.
TEST(RelatorioDecisoes, CriterionColumnsByTheFirstCriterion) {
  const QStringList datas = {"DATA_INICIAL", "DATA_FINAL", "QUANTIDADE"};
  EXPECT_EQ(camposCriterio("P"), datas);
  EXPECT_EQ(camposCriterio("V"), datas);
  EXPECT_EQ(camposCriterio("C"), QStringList({"QUANTIDADE", "DESC_QUALIDADE", "DESC_CLASSIFICACAO"}));
  for (const char* outro : {"L", "X", ""}) EXPECT_EQ(camposCriterio(outro), QStringList({"NUMERO_LOTE", "QUANTIDADE"})) << outro;
  // Column names map to accented titles, so these are compared as QString through U.
  EXPECT_EQ(tituloCampoCriterio("NUMERO_LOTE"), U("Número do Lote"));
  EXPECT_EQ(tituloCampoCriterio("DESC_CLASSIFICACAO"), U("Classificação"));
}

TEST(RelatorioDecisoes, ProductSummariesOfBoxesAndPieces) {
  // Copies a line built by item and adds the product code, description and volume species that the
  // summaries group by.
  auto linha = [](const char* codigo, const char* descricao, const char* especie, ItemRelatorioExpedicao i) {
    i.codigoProduto = codigo;
    i.descricaoProduto = descricao;
    i.especieVolume = especie;
    return i;
  };
  // "CX" lines go to the box summary and "PC" lines to the piece summary. The two lines at the end
  // have no species or the unit "K", and belong to neither.
  const QVector<ItemRelatorioExpedicao> itens = {
      // 25 kg of a 10 kg box, not shipped: 2.5 units in the summary (3 boxes among the lines).
      linha("1006", "PATINHO", "CX", item("P", "L", 0, "25", "0", "0", "10")),
      linha("1006", "PATINHO", "CX", item("U", "L", 0, "5", "0", "0", "10")),
      // Without net weight the ordered kilos give no units, and no division error.
      linha("1001", "PICANHA", "CX", item("P", "L", 0, "30", "0", "0", "0")),
      linha("1001", "PICANHA", "CX", item("U", "L", 0, "10", "4", "98.765", "0")),
      linha("1001", "PICANHA", "CX", item("U", "L", 0, "3", "0", "0", Nulo)),
      linha("4001", "FIGADO", "CX", item("U", "B", 0, "6", "6", "60.3", "0")),
      linha("1002", "ALCATRA", "CX", item("P", "L", 1, "40", "3", "37.25", "12")),
      linha("2001", "QUARTO", "PC", item("U", "L", 1, "4", "4", "412.5", "0")),
      // Neither in a summary: no species, or another unit.
      linha("9001", "SEM ESPECIE", "", item("U", "L", 0, "1", "0", "0", "1")),
      linha("1003", "CONTRA", "CX", item("K", "L", 0, "7", "0", "0", "1")),
  };
  // false asks for the boxes summary; 201 passes true for pieces.
  const ResumoProdutos caixas = resumirProdutos(itens, false);
  struct P {
    const char* codigo;
    QVariant qtde;
    const char* peso;
    int linha;
  };
  // Traced per product. 1006: 25/10 = 2.5 units, not rounded up as the order row is, plus 5, gives
  // 7.5; the weight is 25 + 5 × 10 = 75. 1001: 30 kg with net weight 0 adds weight but no units,
  // 10 units add 98.765 kg, and 3 units with a null net weight add 3 units and no weight, giving
  // 13 and 128.765. 1002 is shipped, so it gives 3 and 37.25. linha alternates 1, 0, 1, 0 for
  // shading.
  const QList<P> esperado = {{"1002", "3", "37.25", 1}, {"4001", "6", "60.3", 0}, {"1006", "7.5", "75", 1},
                             {"1001", "13", "128.765", 0}};
  ASSERT_EQ(caixas.produtos.size(), esperado.size());
  for (int n = 0; n < esperado.size(); ++n) {
    EXPECT_EQ(caixas.produtos[n].codigoProduto.toString(), esperado[n].codigo) << n;
    EXPECT_EQ(caixas.produtos[n].quantidade, esperado[n].qtde) << n;
    EXPECT_EQ(caixas.produtos[n].peso.toString(), esperado[n].peso) << n;
    EXPECT_EQ(caixas.produtos[n].linha, esperado[n].linha) << n;
  }
  // 3 + 6 + 7.5 + 13 = 29.5 units; 37.25 + 60.3 + 75 + 128.765 = 301.315 kg.
  EXPECT_EQ(caixas.quantidadeAcumulada.toString(), "29.5");
  EXPECT_EQ(caixas.pesoAcumulado.toString(), "301.315");

  const ResumoProdutos pecas = resumirProdutos(itens, true);
  ASSERT_EQ(pecas.produtos.size(), 1);
  EXPECT_EQ(pecas.quantidadeAcumulada.toString(), "4");
  EXPECT_EQ(pecas.pesoAcumulado.toString(), "412.5");
  // Boxes plus pieces: 29.5 + 4 = 33.5 gives "33,50". The weight keeps three decimals: 301.315 +
  // 412.5 = 713.815 gives "713,815", unlike the two-decimal rows.
  EXPECT_EQ(textoQuantidadeGeral(caixas, pecas), "33,50");
  EXPECT_EQ(textoPesoGeral(caixas, pecas), "713,815");
  // No piece products: the grand total is the boxes' own.
  EXPECT_EQ(textoPesoGeral(caixas, resumirProdutos({}, true)), "301,315");
  // An empty summary has null totals, not zero, which is why the grand total above falls back to
  // the boxes' own.
  EXPECT_TRUE(resumirProdutos({}, true).quantidadeAcumulada.isNull());

  // A product whose only line has no net weight: its units are empty, not 0.
  const ResumoProdutos soPeso = resumirProdutos({linha("1001", "PICANHA", "CX", item("P", "L", 0, "30", "0", "0", "0"))}, false);
  // 30 kg with net weight 0 gives no units at all, so the quantity is null while the kilos still
  // add up.
  ASSERT_EQ(soPeso.produtos.size(), 1);
  EXPECT_TRUE(soPeso.produtos[0].quantidade.isNull());
  EXPECT_EQ(soPeso.produtos[0].peso.toString(), "30");
}

TEST(RelatorioDecisoes, FilterCodesAndTheManifestListAreIntegers) {
  // Each line is trimmed and blank lines are skipped, so " 1\n\n 3 \n" gives 1 and 3 and an
  // all-blank text gives none.
  EXPECT_EQ(codigosFiltro(" 1\n\n 3 \n"), QList<qint64>({1, 3}));
  EXPECT_TRUE(codigosFiltro("  \n").isEmpty());
  // try/catch instead of EXPECT_THROW so that the message, which quotes the bad line, can be
  // compared too.
  try {
    codigosFiltro("1\nabc");
    ADD_FAILURE() << "no error";
  } catch (const Erro& e) {
    EXPECT_EQ(e.texto(), U("'abc' não é um valor inteiro válido."));
  }
  // The order of the list is kept: 404, 402, 401 come back unsorted.
  EXPECT_EQ(romaneiosDaClausula("404,402,401"), QList<qint64>({404, 402, 401}));
  EXPECT_TRUE(romaneiosDaClausula("").isEmpty());
  // Anything but a comma list of non-negative integers raises Erro: SQL text, a semicolon, a
  // negative, a decimal, or a non-number after a comma.
  for (const char* ruim : {"4) OR (1=1", "4;DROP TABLE x", "4,-1", "1.5", "4, x"})
    EXPECT_THROW(romaneiosDaClausula(ruim), Erro) << ruim;
}

// --- The report on the database ------------------------------------------------------------------

namespace {

// The same text goes into the ClientName environment variable in SetUp and into the estacao column
// of the scale-parameter row below.
const QString Estacao = "ESTACAO_RELATORIO";

// A plant with one full manifest (4) and a few small ones for the departure time and the
// representative rule.
void carregarPlanta() {
  // Manifest 4 holds the full report. Orders 41, 42, 46 and 43 count: 46 has a null situation. 44
  // ('C') and 45 ('E') and the line with a rotulo (414) are excluded. Manifest 5's only order has
  // no representative. Manifests 6 and 7 carry the invoice and label times for the departure time.
  // Family 4 has only a material without a product row, so it is not offered in the family search.
  // Product 9001 has no family, group or species.
  execAdmin(R"(
INSERT INTO kovra.config_kovra (forma_faturamento, estoque_on_line, versao_controle_estoque, solicita_senha_expedicao)
VALUES ('R', 0, 1, 0);
INSERT INTO kovra_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'FRIGORÍFICO SERRA AZUL LTDA');
INSERT INTO kovra_ven.parametros (codigo_empresa, solicita_placa_expedicao) VALUES (1, 0);
INSERT INTO kovra_mat.familia (codigo_familia, nome) VALUES (1, 'CORTES BOVINOS'), (2, 'CARNE COM OSSO'),
  (3, 'MIÚDOS'), (4, 'EMBALAGENS');
INSERT INTO kovra_mat.grupo (codigo_grupo, nome, codigo_familia) VALUES (11, 'CORTES RESFRIADOS', 1),
  (12, 'CORTES CONGELADOS', 1), (21, 'QUARTOS', 2), (31, 'MIÚDOS CONGELADOS', 3), (41, 'CAIXAS', 4);
INSERT INTO kovra_mat.material (codigo_material, nome, tipo_material, codigo_familia, codigo_grupo) VALUES
  (1001, 'PICANHA', 'P', 1, 11), (1006, 'PATINHO', 'P', 1, 12), (2001, 'QUARTO', 'P', 2, 21),
  (4001, 'FIGADO', 'P', 3, 31), (9001, 'AVULSO', 'P', NULL, NULL), (7001, 'CAIXA PAPELÃO', 'M', 4, 41);
INSERT INTO kovra_ven.produto (sequencial_produto, codigo_produto, codigo_empresa, codigo_material, descricao,
  peso_liquido, especie_volume) VALUES
  (1001, 1001, 1, 1001, 'PICANHA BOVINA RESFRIADA', 0, 'CX'),
  (1006, 1006, 1, 1006, 'PATINHO CONGELADO', 10, 'CX'),
  (2001, 2001, 1, 2001, 'QUARTO TRASEIRO BOVINO', 0, 'PC'),
  (4001, 4001, 1, 4001, 'FÍGADO BOVINO CONGELADO', 0, 'CX'),
  (9001, 9001, 1, 9001, 'PRODUTO AVULSO SEM ESPÉCIE', 1, NULL);
INSERT INTO kovra_fin.representante (codigo_representante, nome_fantasia, razao_social, cidade, uf) VALUES
  (501, 'REPRESENTAÇÕES SUDESTE', 'REPRESENTAÇÕES SUDESTE LTDA', 'SÃO PAULO', 'SP'),
  (502, 'AGÊNCIA SUL CARNES', 'AGÊNCIA SUL CARNES LTDA', 'CURITIBA', 'PR');
INSERT INTO kovra_fin.cliente (codigo_cliente, razao_social, nome_fantazia) VALUES
  (1001, 'SUPERMERCADOS BOM PREÇO S.A.', 'BOM PREÇO'), (1002, 'ATACADÃO DAS CARNES LTDA', 'ATACADÃO CARNES'),
  (1003, 'CASA DE CARNES PAULISTA LTDA', 'CARNES PAULISTA');
INSERT INTO kovra_rh.funcionario (codigo_funcionario, nome) VALUES (10, 'JOÃO CARLOS DA SILVA'),
  (11, 'PEDRO HENRIQUE ALVES');
INSERT INTO kovra_ven.transportadora (sequencial_transportadora, razao_social) VALUES (1, 'TRANSPORTES FRIOVIA LTDA');
INSERT INTO kovra_pec.pesagem (id_pesagem, codigo_empresa, placa, data_peso_bruto) VALUES (1, 1, 'ABC1D23', '2026-03-10 07:45:12');
INSERT INTO kovra_pec.qualidade_carcaca (id_qualidade_carcaca, descricao) VALUES (1, 'ACABAMENTO MEDIANO');
INSERT INTO kovra_pec.classificacao_pesagem (id_classificacao_pesagem, descricao) VALUES (1, 'NOVILHO PRECOCE');

INSERT INTO kovra_ven.romaneio (sequencial_romaneio, codigo_empresa, data, data_saida, local_expedicao, expedido,
  situacao_romaneio, placa_veiculo, codigo_motorista, codigo_entregador, sequencial_transportadora, id_pesagem, observacoes)
VALUES (4, 1, date_trunc('day', kovra.sysdate()), '2026-03-10 00:00:00', 'L', 1, 'A', 'ABC1D23', 10, 11, 1, 1,
        'Carregando na doca 1'),
       (5, 1, date_trunc('day', kovra.sysdate()), NULL, 'L', 1, 'A', 'DEF4G56', NULL, NULL, NULL, NULL, 'Sem agente'),
       (6, 1, date_trunc('day', kovra.sysdate()), NULL, 'L', 1, 'A', 'GHI7J89', NULL, NULL, NULL, NULL, NULL),
       (7, 1, date_trunc('day', kovra.sysdate()), NULL, 'L', 1, 'A', NULL, NULL, NULL, NULL, NULL, NULL),
       (8, 1, date_trunc('day', kovra.sysdate()), NULL, 'L', 1, 'A', NULL, NULL, NULL, NULL, NULL, NULL);

INSERT INTO kovra_ven.pedido (sequencial_pedido, sequencial_romaneio, codigo_cliente, codigo_representante,
  codigo_empresa, situacao, ordem_carregamento, observacao) VALUES
  (41, 4, 1001, 501, 1, 'A', 1, 'Entregar pela manhã.' || chr(13) || chr(10) || 'Descarga na doca 3.'),
  (42, 4, 1002, 502, 1, 'A', 2, NULL),
  (46, 4, 1001, 501, 1, NULL, 2, NULL),
  (43, 4, 1003, 501, 1, 'A', 3, NULL),
  (44, 4, 1003, 501, 1, 'C', 1, 'Pedido cancelado'),
  (45, 4, 1003, 501, 1, 'E', 1, NULL),
  (51, 5, 1001, NULL, 1, 'A', 1, NULL),
  (61, 6, 1001, 502, 1, 'A', 1, NULL),
  (71, 7, 1002, 501, 1, 'A', 1, NULL),
  (81, 8, 1003, 501, 1, 'A', 1, NULL);

INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, tipo_unidade_medida,
  modo_embarque, expedido, quantidade, quantidade_expedido, quantidade_peso, rotulo) VALUES
  (411, 41, 1001, 'U', 'L', 0, 10, 4, 98.765, NULL),
  (412, 41, 1006, 'P', 'L', 0, 25, 0, 0, NULL),
  (413, 41, 2001, 'U', 'L', 1, 4, 4, 412.5, NULL),
  (414, 41, 1001, 'U', 'L', 0, 2, 0, 0, 'CANCELADO'),
  (421, 42, 4001, 'U', 'B', 0, 6, 6, 60.3, NULL),
  (422, 42, 1001, 'P', 'L', 0, 30, 0, 0, NULL),
  (461, 46, 1001, 'U', 'L', 0, 3, 0, 0, NULL),
  (431, 43, 1006, 'U', 'L', 0, 5, 0, 0, NULL),
  (432, 43, 9001, 'U', 'L', 0, 1, 0, 0, NULL),
  (441, 44, 1006, 'U', 'L', 0, 99, 0, 0, NULL),
  (451, 45, 1006, 'U', 'L', 0, 77, 0, 0, NULL),
  (511, 51, 1001, 'U', 'L', 0, 1, 0, 0, NULL),
  (611, 61, 1006, 'U', 'L', 0, 2, 0, 0, NULL),
  (711, 71, 1006, 'U', 'L', 0, 2, 1, 10, NULL),
  (811, 81, 1006, 'U', 'L', 0, 2, 0, 0, NULL);

INSERT INTO kovra_ven.criterio_expedicao (sequencial_item_pedido, criterio, data_inicial, data_final, quantidade,
  numero_lote, id_qualidade_carcaca, id_classificacao_pesagem) VALUES
  (412, 'P', '2026-03-01', '2026-03-05', 2, NULL, NULL, NULL),
  (412, 'L', NULL, NULL, 1, 'L260301', NULL, NULL),
  (413, 'C', NULL, NULL, 4, NULL, 1, 1),
  (431, 'L', NULL, NULL, 5, 'L260228', NULL, NULL);

-- Departure time of 6: its authorised invoice (no weighing); of 7: its latest label.
INSERT INTO kovra_nfe.nota_fiscal (id_nota_fiscal, data_autorizacao, data_contingencia) VALUES
  (1, NULL, '2026-03-09 18:10:00'), (2, '2026-03-09 18:20:30', NULL);
INSERT INTO kovra_mat.nota_saida (sequencial_nota_saida, sequencial_pedido, sequencial_romaneio, id_nota_fiscal)
VALUES (1, 61, 6, 1), (2, 61, 6, 2);
INSERT INTO kovra_ven.item_pedido_lote (sequencial_item_pedido, numero_caixa, peso, data_movimentacao) VALUES
  (711, 'CX0000001', 10, '2026-03-08 09:05:07'), (711, 'CX0000002', 10, '2026-03-08 09:04:00');
)");
  // Added as a separate statement because the station name is filled in with arg().
  execAdmin(QString("INSERT INTO kovra_pcp.parametro_balanca (codigo_empresa, estacao, porta_impressora_1) "
                    "VALUES (1, '%1', '/dev/usb/lp0')")
                .arg(Estacao));
}

// A small logo for the page header.
QByteArray logotipoPng() {
  // A 240×96 image with a transparent background, so the rounded rectangle's corners stay clear.
  QImage img(240, 96, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x1f, 0x4e, 0x8c));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(2, 2, 236, 92), 16, 16);
  p.setPen(Qt::white);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setBold(true);
  f.setPixelSize(34);
  p.setFont(f);
  p.drawText(QRectF(0, 0, 240, 96), Qt::AlignCenter, QStringLiteral("SERRA\nAZUL"));
  // The painter must end before the image is saved, or the drawing may not be complete in the
  // saved bytes.
  p.end();
  QByteArray bytes;
  // QBuffer writes the PNG straight into the byte array, which is then stored in empresa.logotipo
  // and must come back non-null in the report data.
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return bytes;
}

// Each test gets a fresh panel and a fresh settings folder, while the plant data is loaded once
// per suite.
class RelatorioBanco : public TesteModulo {
 protected:
  // Runs once before the suite's tests. The logo is binary, so it goes in through a bound value
  // rather than the SQL text of carregarPlanta.
  static void SetUpTestSuite() {
    carregarPlanta();
    QSqlQuery q(admin());
    q.prepare("UPDATE kovra_fis.empresa SET logotipo = ? WHERE codigo_empresa = 1");
    q.addBindValue(logotipoPng());
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
  }
  // Both environment variables are set before the base SetUp and before the panel is built. Config
  // files that follow the XDG rules then go to the per-test folder, and the station name is
  // already present when the panel starts.
  void SetUp() override {
    qputenv("XDG_CONFIG_HOME", pasta.path().toLocal8Bit());
    qputenv("ClientName", Estacao.toLocal8Bit());
    TesteModulo::SetUp();
    painel = std::make_unique<TF_ExpedicaoNovo>();
    painel->iniciar();
  }
  // The form is released before the panel it was built from, and both before the base teardown.
  void TearDown() override {
    form.reset();
    painel.reset();
    TesteModulo::TearDown();
  }
  // The list must be in clausula_in before the form is built. Each call replaces the previous
  // form.
  TF_ExpedicaoNovoRelatorio* relatorio(const QString& romaneios) {
    painel->clausula_in = romaneios;
    form = std::make_unique<TF_ExpedicaoNovoRelatorio>(painel.get());
    return form.get();
  }
  // Runs "&Visualiza" and returns the text of the PDF exported from the preview.
  QString visualizarPdf(TF_ExpedicaoNovoRelatorio* f, int* paginas = nullptr) {
    const QString arquivo = pasta.filePath("relatorio.pdf");
    // The old file is removed so that the existence check proves this run wrote it.
    QFile::remove(arquivo);
    dialogos->esperar("TF_Preview").agir([&](QDialog* d) {
      auto* preview = qobject_cast<TF_Preview*>(d);
      ASSERT_NE(preview, nullptr);
      if (paginas) *paginas = preview->quantidadePaginas();
      preview->exportarPdfPara(arquivo);
    });
    f->B_Visualiza->click();
    EXPECT_TRUE(QFile::exists(arquivo));
    // Returns empty text rather than running pdftotext on a missing file.
    return QFile::exists(arquivo) ? textoPdf(arquivo) : QString();
  }
  // Per-test folder for the settings and the PDFs; it is deleted with the fixture.
  QTemporaryDir pasta;
  std::unique_ptr<TF_ExpedicaoNovo> painel;
  std::unique_ptr<TF_ExpedicaoNovoRelatorio> form;
};

}  // namespace

// The selection lists manifests out of order and includes 5, to check the sorting and the
// representative rule.
TEST_F(RelatorioBanco, ReadsOnlyCountedLinesOfManifestsWithARepresentative) {
  TF_ExpedicaoNovoRelatorio* f = relatorio("8,4,5,6,7");
  const DadosRelatorioExpedicao d = f->prepararDados();
  // Reading the data for a valid selection opens no dialog.
  EXPECT_TRUE(dialogos->registradas.isEmpty());
  EXPECT_EQ(d.empresa, U("Empresa: FRIGORÍFICO SERRA AZUL LTDA"));
  // The "all" labels end with a blank.
  EXPECT_EQ(d.familias, "< Todas > ");
  EXPECT_EQ(d.grupos, "< Todos > ");
  EXPECT_FALSE(d.logotipo.isNull());
  EXPECT_EQ(d.usuario, cluster().user.toUpper());
  // Manifest 5 has no representative on any order: left out although selected.
  QList<qint64> numeros;
  for (const auto& r : d.romaneios) numeros << r.sequencialRomaneio;
  // The manifests come back sorted by number, and 5 is dropped.
  ASSERT_EQ(numeros, QList<qint64>({4, 6, 7, 8}));

  const RomaneioRelatorioExpedicao& r = d.romaneios[0];
  // 41, 42, 46 and 43 count; 44 ('C') and 45 ('E') do not.
  EXPECT_EQ(r.pedidos, 4);  // neither "E" nor "C" (a null situation counts)
  // Both representatives of the manifest are joined with " / ", 501 first.
  EXPECT_EQ(r.agente, U("REPRESENTAÇÕES SUDESTE / AGÊNCIA SUL CARNES"));
  EXPECT_EQ(r.cidadeAgente, U("SÃO PAULO"));  // the lowest-coded representative
  EXPECT_EQ(r.ufAgente, "SP");
  EXPECT_EQ(r.nomeMotorista, U("JOÃO CARLOS DA SILVA"));
  EXPECT_EQ(r.nomeEntregador1, "PEDRO HENRIQUE ALVES");
  EXPECT_EQ(r.nomeEntregador2, "");
  EXPECT_EQ(r.transportadora, "TRANSPORTES FRIOVIA LTDA");
  // Manifest 4 has a weighing, and its gross-weight time is the departure time.
  EXPECT_EQ(r.dataHoraSaida.toDateTime(), QDateTime(QDate(2026, 3, 10), QTime(7, 45, 12)));
  // Loading order, then the customer's name, then the line; cancelled orders, orders in "E" and
  // labelled-out lines are not there.
  QList<qint64> linhas;
  for (const auto& i : r.itens) linhas << i.sequencialItemPedido;
  // Loading order 1 gives order 41's lines. Loading order 2 gives 42 (ATACADÃO) before 46 (BOM
  // PREÇO), by customer name. Loading order 3 gives 43. 414, 44 and 45 are absent.
  EXPECT_EQ(linhas, QList<qint64>({411, 412, 413, 421, 422, 461, 431, 432}));
  // The stored CR LF becomes a single "\n".
  EXPECT_EQ(r.itens[0].observacao.toString(), U("Entregar pela manhã.\nDescarga na doca 3."));
  EXPECT_TRUE(r.itens[3].observacao.isNull());
  EXPECT_TRUE(r.itens[1].criterios.isEmpty());  // criteria only when asked

  // Departure time: the invoice's authorisation (or contingency), else the latest label, else none.
  EXPECT_EQ(d.romaneios[1].dataHoraSaida.toDateTime(), QDateTime(QDate(2026, 3, 9), QTime(18, 20, 30)));
  // Manifest 7 has no invoice, so its two labels decide, and the later one (09:05:07) is expected.
  EXPECT_EQ(d.romaneios[2].dataHoraSaida.toDateTime(), QDateTime(QDate(2026, 3, 8), QTime(9, 5, 7)));
  // Manifest 8 has neither, so its time is null.
  EXPECT_TRUE(d.romaneios[3].dataHoraSaida.isNull());

  // A selection no manifest of which has a representative prints nothing.
  relatorio("5");
  // The reply is queued before the call that raises the information dialog.
  dialogos->esperar(TipoInteracao::Informacao).responderOk();
  protegido([&] { form->prepararDados(); });
  // Exactly one dialog: the "no data" information, with nothing printed after it.
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].tipo, TipoInteracao::Informacao);
  EXPECT_EQ(dialogos->registradas[0].texto, MensagemRelatorio::SemDados);
}

// Only manifest 4 is selected, so the filters' effect shows in one item list.
TEST_F(RelatorioBanco, FamilyAndGroupFiltersGoThroughTheSessionValueList) {
  TF_ExpedicaoNovoRelatorio* f = relatorio("4");
  // The codes are typed with blanks and a trailing empty line, which codigosFiltro trims and
  // skips.
  f->MemoFamilia->setPlainText("1\n 3 \n");
  DadosRelatorioExpedicao d = f->prepararDados();
  // The label lists each family as "code - name", joined with commas and without blanks.
  EXPECT_EQ(d.familias, U("1 - CORTES BOVINOS,3 - MIÚDOS"));
  EXPECT_EQ(d.grupos, "< Todos > ");
  QList<qint64> linhas;
  for (const auto& i : d.romaneios[0].itens) linhas << i.sequencialItemPedido;
  // The quarter (family 2) and the product without a family are filtered out.
  EXPECT_EQ(linhas, QList<qint64>({411, 412, 421, 422, 461, 431}));
  // The family codes are left in the value list under key 8, sorted here for the comparison.
  EXPECT_EQ(valorUnico("SELECT string_agg(numero::text, ',' ORDER BY numero) FROM kovra.clausula_in WHERE chave = 8")
                .toString(),
            "1,3");

  // Group 12 within families 1 and 3 leaves only the PATINHO lines, 412 and 431.
  f->MemoGrupo->setPlainText("12");
  d = f->prepararDados();
  EXPECT_EQ(d.grupos, "12 - CORTES CONGELADOS");
  linhas.clear();
  for (const auto& i : d.romaneios[0].itens) linhas << i.sequencialItemPedido;
  EXPECT_EQ(linhas, QList<qint64>({412, 431}));

  // Emptying the family empties the group as well: every counted line again.
  f->MemoFamilia->clear();
  // An empty family also clears the typed groups, and the value list then has no rows for key 8 or
  // key 9.
  d = f->prepararDados();
  EXPECT_TRUE(f->MemoGrupo->toPlainText().isEmpty());
  EXPECT_EQ(d.romaneios[0].itens.size(), 8);
  EXPECT_EQ(valorUnico("SELECT count(*) FROM kovra.clausula_in WHERE chave IN (8, 9)").toInt(), 0);

  // A code that is not an integer ends the run with the conversion error; nothing is printed.
  f->MemoFamilia->setPlainText("1\nabc");
  // The error dialog is rejected; the failed run must register only this one dialog.
  dialogos->esperar("TF_Erro").agir([](QDialog* d) { d->reject(); });
  f->B_Visualiza->click();
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].tipo, "TF_Erro");
  EXPECT_TRUE(dialogos->registradas[0].texto.contains("'abc' não é um valor inteiro válido.")) << dialogos->registradas[0].texto.toStdString();
}

// The manifest list holds SQL text instead of numbers.
TEST_F(RelatorioBanco, ManifestListReachesTheQueryOnlyAsIntegers) {
  TF_ExpedicaoNovoRelatorio* f = relatorio("4) OR (1=1");
  dialogos->esperar("TF_Erro").agir([](QDialog* d) { d->reject(); });
  f->B_Visualiza->click();
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].tipo, "TF_Erro");
  // Still all five manifests: the text was refused before any query could change the table.
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra_ven.romaneio").toInt(), 5);
}

// Shows how each search button fills its memo and how leaving a field updates the labels.
TEST_F(RelatorioBanco, SearchesFillTheFilterFields) {
  TF_ExpedicaoNovoRelatorio* f = relatorio("4");
  // A group search without a family: the warning, and no search.
  dialogos->esperar(TipoInteracao::Aviso).responderOk();
  f->btngrupo->click();
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].tipo, TipoInteracao::Aviso);
  EXPECT_EQ(dialogos->registradas[0].texto, U("Atenção! Informe a Família"));

  // The families that have products; the chosen codes are appended to what was typed.
  dialogos->limpar();
  // "2" is typed first to show that the chosen codes are appended, not replacing what was there.
  f->MemoFamilia->setPlainText("2");
  QStringList familias;
  dialogos->esperar("TF_PesquisaMultiplaSelecao").agir([&](QDialog* d) {
    auto* p = static_cast<TF_PesquisaMultiplaSelecao*>(d);
    for (int l = 0; l < p->Q_Pesquisa->quantidade(); ++l) familias << p->Q_Pesquisa->valor(l, 0).toString();
    EXPECT_EQ(p->Q_Pesquisa->nomes(), QStringList({U("Código"), "Nome"}));
    // Rows 0 and 2 are families 1 and 3; the memo becomes "2\n1\n3" with no sorting or merging.
    p->Q_Pesquisa->selecionar(0, true);
    p->Q_Pesquisa->selecionar(2, true);
    p->B_OK->click();
  });
  f->btnFamilia->click();
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].tipo, "TF_PesquisaMultiplaSelecao");
  // Only families with a product are listed, so 4 (packaging, no product) is absent.
  EXPECT_EQ(familias, QStringList({"1", "2", "3"}));  // not 4: no product of that family
  EXPECT_EQ(f->MemoFamilia->toPlainText(), "2\n1\n3");

  // The groups of the typed families, through key 8 of the value list.
  dialogos->limpar();
  // The group search reads the typed families through key 8 of the value list, so only groups of
  // family 1 appear.
  f->MemoFamilia->setPlainText("1");
  QStringList grupos;
  dialogos->esperar("TF_PesquisaMultiplaSelecao").agir([&](QDialog* d) {
    auto* p = static_cast<TF_PesquisaMultiplaSelecao*>(d);
    EXPECT_EQ(p->Q_Pesquisa->nomes(), QStringList({"Grupo", U("Descrição Grupo"), U("Família"), U("Descrição Família")}));
    for (int l = 0; l < p->Q_Pesquisa->quantidade(); ++l) grupos << p->Q_Pesquisa->valor(l, 0).toString();
    p->B_MarcarTodos->click();
    p->B_OK->click();
  });
  f->btngrupo->click();
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(grupos, QStringList({"11", "12"}));
  EXPECT_EQ(f->MemoGrupo->toPlainText(), "11\n12");

  // Leaving the fields: the labels, and an empty family empties the groups.
  f->rotuloGrupo();
  EXPECT_EQ(f->lblGrupo->text(), "");
  f->MemoFamilia->setPlainText("  ");
  f->rotuloFamilia();
  // A blank-only family gives "< Todas > " and clears the group memo.
  EXPECT_EQ(f->lblFamilia->text(), "< Todas > ");
  EXPECT_TRUE(f->MemoGrupo->toPlainText().isEmpty());
  f->rotuloGrupo();
  EXPECT_EQ(f->lblGrupo->text(), "< Todos >");
}

// Drives the memos with real key and focus events.
TEST_F(RelatorioBanco, KeysOfTheFilterFields) {
  TF_ExpedicaoNovoRelatorio* f = relatorio("4");
  // The window is shown and activated so that key clicks and focus changes are delivered to it.
  f->show();
  QApplication::setActiveWindow(f);
  f->activateWindow();
  f->MemoFamilia->setFocus();
  // One code a line: Enter breaks the line instead of moving on.
  QTest::keyClicks(f->MemoFamilia, "1");
  QTest::keyClick(f->MemoFamilia, Qt::Key_Return);
  QTest::keyClicks(f->MemoFamilia, "3");
  EXPECT_EQ(f->MemoFamilia->toPlainText(), "1\n3");
  EXPECT_TRUE(f->MemoFamilia->hasFocus());
  // F3 opens the search of the field.
  dialogos->esperar("TF_PesquisaMultiplaSelecao").agir([](QDialog* d) { d->reject(); });
  // F3 opens the field's search; a rejected search leaves the typed text as it was.
  QTest::keyClick(f->MemoFamilia, Qt::Key_F3);
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].tipo, "TF_PesquisaMultiplaSelecao");
  EXPECT_EQ(f->MemoFamilia->toPlainText(), "1\n3");  // cancelled: nothing added
  // Leaving the family field empty empties the groups too.
  f->MemoFamilia->clear();
  f->MemoGrupo->setPlainText("11");
  // Focus goes into the empty family field and then to the check box, so leaving the field does
  // what rotuloFamilia does.
  f->MemoFamilia->setFocus();
  f->CheckBox1->setFocus();
  EXPECT_EQ(f->lblFamilia->text(), "< Todas > ");
  EXPECT_TRUE(f->MemoGrupo->toPlainText().isEmpty());
  f->close();
}

// Both boxes are checked, so the PDF carries the criteria and the observation blocks; the printing
// case further down leaves both unchecked.
TEST_F(RelatorioBanco, PdfHoldsTheManifestLinesAndTotals) {
  TF_ExpedicaoNovoRelatorio* f = relatorio("4");
  f->CheckBox1->setChecked(true);
  f->ckbImprimeLinhasObservacao->setChecked(true);
  int paginas = 0;
  const QString t = visualizarPdf(f, &paginas);
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].tipo, "TF_Preview");
  // Manifest 4 alone takes two pages, because the summaries do not fit on page 1.
  EXPECT_EQ(paginas, 2);  // the lines and blank lines fill page 1; the summaries go on to page 2

  EXPECT_TRUE(t.contains("Expedição - Romaneio: 4")) << t.toStdString();
  EXPECT_TRUE(t.contains("Empresa: FRIGORÍFICO SERRA AZUL LTDA"));
  EXPECT_TRUE(linhaCom(t, "Família:").contains("< Todas >"));
  EXPECT_TRUE(linhaCom(t, "Placa:").startsWith("Romaneio: 4 Placa: ABC1D23"));
  EXPECT_TRUE(linhaCom(t, "Hora Saída:").contains("7:45:12"));
  EXPECT_TRUE(linhaCom(t, "Data:").contains("10/03/2026"));
  EXPECT_TRUE(linhaCom(t, "Pedidos:").contains("Pedidos: 4"));
  EXPECT_TRUE(linhaCom(t, "Transportadora:").contains("TRANSPORTES FRIOVIA LTDA"));
  EXPECT_TRUE(linhaCom(t, "Observação: Carregando").contains("Carregando na doca 1"));

  // The order lines: loading order with rear and door, the customer once per loading order.
  EXPECT_EQ(linhaCom(t, "PICANHA BOVINA RESFRIADA 10"), U("1 - FUNDO 1001 BOM PREÇO 1001 PICANHA BOVINA RESFRIADA 10 98,77"));
  EXPECT_EQ(linhaCom(t, "PATINHO CONGELADO 3"), "1006 PATINHO CONGELADO 3 25,00");
  EXPECT_EQ(linhaCom(t, "QUARTO TRASEIRO BOVINO 4"), "2001 QUARTO TRASEIRO BOVINO 4 412,50");
  // Loading order 2 is neither fundo (1) nor porta (3), so it is just "2". The "B" line ends with
  // the marker.
  EXPECT_EQ(linhaCom(t, "FÍGADO BOVINO CONGELADO 6"), U("2 1002 ATACADÃO CARNES 4001 FÍGADO BOVINO CONGELADO 6 60,30 (S/LEITOR)"));
  // No net weight: no box count, and the report still prints.
  EXPECT_EQ(linhaCom(t, "PICANHA BOVINA RESFRIADA 30,00"), "1001 PICANHA BOVINA RESFRIADA 30,00");
  EXPECT_EQ(linhaCom(t, "PICANHA BOVINA RESFRIADA 3 0,00"), "1001 PICANHA BOVINA RESFRIADA 3 0,00");
  // Loading order 3 is the highest, hence "PORTA". 5 × 10 kg = "50,00".
  EXPECT_EQ(linhaCom(t, "PATINHO CONGELADO 5"), "3 - PORTA 1003 CARNES PAULISTA 1006 PATINHO CONGELADO 5 50,00");
  // Excluded orders and lines are in no block.
  EXPECT_FALSE(t.contains("CONGELADO 99")) << "cancelled order";
  EXPECT_FALSE(t.contains("CONGELADO 77")) << "order in E";
  EXPECT_FALSE(t.contains("Pedido cancelado"));
  EXPECT_EQ(t.count("PICANHA BOVINA RESFRIADA"), 4);  // three lines and the summary, not the labelled-out line

  // Criteria, observations and blank lines.
  EXPECT_TRUE(t.contains("Critérios de Expedição"));
  EXPECT_TRUE(linhaCom(t, "Data Inicial").contains("Data Final Quantidade"));
  EXPECT_TRUE(linhaCom(t, "01/03/2026").contains("05/03/2026 2"));
  EXPECT_TRUE(linhaCom(t, "Qualidade").startsWith("Quantidade Qualidade Classi"));
  // A long quality wraps in its column.
  EXPECT_TRUE(linhaCom(t, "ACABAMENTO").contains("NOVILHO PRECOCE"));
  EXPECT_FALSE(linhaCom(t, "MEDIANO").isEmpty());
  EXPECT_TRUE(linhaCom(t, "L260228").startsWith("L260228 5"));
  EXPECT_FALSE(linhaCom(t, "Observação: Entregar pela manhã.").isEmpty());
  EXPECT_FALSE(linhaCom(t, "Descarga na doca 3.").isEmpty());
  // Order 41 has an observation and the other three do not; all four still get an arrival-time
  // line.
  EXPECT_EQ(t.simplified().count(U("Hora Chegada: _____:_____:_____")), 4);  // every order, with or without observation

  // The summaries and the grand total.
  EXPECT_TRUE(t.contains("Resumo por Produto"));
  // In the PDF, 1006 gives 2.5 + 5 = 7.5 units and 25 + 50 = 75 kg. 1001 gives 10 + 3 = 13 units
  // and 98.765 + 30 + 0 = 128.765, shown as "128,77".
  EXPECT_EQ(linhaCom(t, "4001 FÍGADO BOVINO CONGELADO 6,00"), U("4001 FÍGADO BOVINO CONGELADO 6,00 60,30"));
  EXPECT_EQ(linhaCom(t, "1006 PATINHO CONGELADO 7,50"), "1006 PATINHO CONGELADO 7,50 75,00");
  EXPECT_EQ(linhaCom(t, "1001 PICANHA BOVINA RESFRIADA 13,00"), "1001 PICANHA BOVINA RESFRIADA 13,00 128,77");
  // 6 + 7.5 + 13 = 26.5 units; 60.3 + 75 + 128.765 = 264.065 kg, shown with two decimals as
  // "264,07".
  EXPECT_EQ(linhaCom(t, "Total Caixas"), "Total Caixas 26,50 264,07");
  EXPECT_EQ(linhaCom(t, "2001 QUARTO TRASEIRO BOVINO 4,00"), "2001 QUARTO TRASEIRO BOVINO 4,00 412,50");
  EXPECT_EQ(linhaCom(t, "Total Peças"), U("Total Peças 4,00 412,50"));
  // 26.5 + 4 = 30.5 units; 264.065 + 412.5 = 676.565 kg, kept to three decimals.
  EXPECT_EQ(linhaCom(t, "Total Geral"), "Total Geral 30,50 676,565");
  EXPECT_FALSE(t.contains("PRODUTO AVULSO SEM ESPÉCIE 1,00"));  // no species: in no summary

  // The footer.
  EXPECT_TRUE(linhaCom(t, "Placa Veículo").contains("Motorista:"));
  EXPECT_TRUE(linhaCom(t, "Kovra Expedição").contains(cluster().user.toUpper()));
  EXPECT_TRUE(linhaCom(t, "Kovra Expedição").contains(U("Página 1 / 2")));
}

// The list is given as "6,4", yet the pages come out with 4 first, so the manifests are sorted.
TEST_F(RelatorioBanco, EachManifestStartsAPageAndPrintGoesToThePrinter) {
  TF_ExpedicaoNovoRelatorio* f = relatorio("6,4");
  const QString arquivo = pasta.filePath("impresso.pdf");
  // The printer is redirected to a PDF file, so the print button produces no print dialog and the
  // file can be read back.
  f->impressora.setOutputFormat(QPrinter::PdfFormat);
  f->impressora.setOutputFileName(arquivo);
  f->B_Imprime->click();
  EXPECT_TRUE(dialogos->registradas.isEmpty());
  const QString t = textoPdf(arquivo);
  // pdftotext separates pages with form feeds; SkipEmptyParts drops the empty part after the last
  // one.
  const QStringList paginas = t.split('\f', Qt::SkipEmptyParts);
  ASSERT_GE(paginas.size(), 2);
  EXPECT_TRUE(paginas[0].contains("Expedição - Romaneio: 4"));
  // The page total counts both manifests, so numbering runs across the whole report.
  EXPECT_TRUE(paginas[0].contains("Página 1 / 2"));
  EXPECT_TRUE(paginas[1].contains("Expedição - Romaneio: 6"));
  EXPECT_TRUE(paginas[1].contains("Página 2 / 2"));
  // No observation and no blank lines asked: no observation block.
  EXPECT_FALSE(paginas[1].contains("Hora Chegada"));
  EXPECT_FALSE(t.contains("Critérios de Expedição"));
}

TEST_F(RelatorioBanco, PanelPrintButtonOpensTheReportOfTheSelection) {
  ASSERT_NE(painel->B_Imprimir, nullptr);
  ASSERT_NE(painel->Imprimir1, nullptr);
  // Manifest 4 has an order in "E": the panel does not list it.
  QList<qint64> listados;
  for (int i = 0; i < painel->Q_Romaneio->quantidade(); ++i)
    listados << painel->Q_Romaneio->campo(i, "SEQUENCIAL_ROMANEIO").toLongLong();
  // Manifest 4 has order 45 in 'E' and is not listed; the others are listed with the highest
  // number first.
  ASSERT_EQ(listados, QList<qint64>({8, 7, 6, 5}));
  auto* sel = painel->Grid->selectionModel();
  sel->clearSelection();
  // Rows 1 and 2 of that list are manifests 7 and 6.
  for (int r : {1, 2}) sel->select(painel->Grid->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  const QString arquivo = pasta.filePath("painel.pdf");
  QString titulo;
  // Two handlers are queued in order: first the report form, which opens the preview from its own
  // click, then the preview, which exports the PDF.
  dialogos->esperar("TF_ExpedicaoNovoRelatorio").agir([&](QDialog* d) {
    auto* f = qobject_cast<TF_ExpedicaoNovoRelatorio*>(d);
    ASSERT_NE(f, nullptr);
    titulo = f->windowTitle();
    f->B_Visualiza->click();
  });
  dialogos->esperar("TF_Preview").agir([&](QDialog* d) { static_cast<TF_Preview*>(d)->exportarPdfPara(arquivo); });
  painel->B_Imprimir->click();
  ASSERT_EQ(dialogos->registradas.size(), 2);
  EXPECT_EQ(dialogos->registradas[0].tipo, "TF_ExpedicaoNovoRelatorio");
  EXPECT_EQ(titulo, U("Relatório Expedição"));
  // The panel builds the list from the selection in grid order.
  EXPECT_EQ(painel->clausula_in, "7,6");
  const QString t = textoPdf(arquivo);
  EXPECT_TRUE(t.contains("Expedição - Romaneio: 6"));
  EXPECT_TRUE(t.contains("Expedição - Romaneio: 7"));
  // Manifest 8 was not selected, so it does not appear.
  EXPECT_FALSE(t.contains("Expedição - Romaneio: 8"));
}

// The picture of page 1 for the documentation (KOVRA_CAPTURA=folder).
TEST_F(RelatorioBanco, Captura) {
  // Skipped unless KOVRA_CAPTURA names a folder, which is created if missing.
  const QString pasta = qEnvironmentVariable("KOVRA_CAPTURA");
  if (pasta.isEmpty()) GTEST_SKIP() << "KOVRA_CAPTURA not set";
  QDir().mkpath(pasta);
  TF_ExpedicaoNovoRelatorio* f = relatorio("4");
  f->CheckBox1->setChecked(true);
  f->ckbImprimeLinhasObservacao->setChecked(true);
  // prepararRelatorio builds the report without the preview dialog, so no dialog handler is
  // needed.
  const Relatorio r = f->prepararRelatorio();
  ASSERT_TRUE(r.imagemPagina(1, 110).save(QDir(pasta).filePath("relatorio-expedicao.png")));
  r.exportarPdf(QDir(pasta).filePath("relatorio-expedicao.pdf"));
}
