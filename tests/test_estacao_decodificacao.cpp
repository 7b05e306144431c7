// The loading station's plain decisions: label kinds, barcode layouts and the fields cut from a
// label, traceability labels, pallet ids, readings that are not labels, the production day, the
// row colours and the reading set-up choices. Tables of cases, no database.
#include <gtest/gtest.h>

#include "station/Decodificacao.h"
#include "station/RegrasEstacao.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;

namespace {

// The layouts of the cases:
//  40: EAN13 1/13, PESO_LIQUIDO 14/7, QUANTIDADE 21/3, NUMERO_CAIXA 24/11, CODIGO_FABRICA 35/3,
//      NUMERO_DECIMAIS without a position, no production date.
//  46: the same fields plus NUMERO_DECIMAIS 38/1 and DATA_PRODUCAO 41/6.
//  11: NUMERO_CAIXA 1/8, CODIGO_FABRICA 9/3 (a box number printed with its plant code).
//  20: NUMERO_CAIXA 15/8 (a layout whose box number runs past the end of the label).
//  16: NUMERO_CAIXA 1/16 (traceability labels are read as they are).
LayoutsCodigoBarras layouts() {
  // Each call files one item under a label length: its name, its 1-based first position and its
  // digit count. The length-11 box number is filed in lower case, yet the length-11 cases below
  // still find it as NUMERO_CAIXA.
  LayoutsCodigoBarras l;
  for (int t : {40, 46}) {
    l.adicionar(t, "EAN13", 1, 13);
    l.adicionar(t, "PESO_LIQUIDO", 14, 7);
    l.adicionar(t, "QUANTIDADE", 21, 3);
    l.adicionar(t, "NUMERO_CAIXA", 24, 11);
    l.adicionar(t, "CODIGO_FABRICA", 35, 3);
  }
  l.adicionar(40, "NUMERO_DECIMAIS", 0, 3);  // no position: 2 decimals
  l.adicionar(46, "NUMERO_DECIMAIS", 38, 1);
  l.adicionar(46, "DATA_PRODUCAO", 41, 6);
  l.adicionar(11, "numero_caixa", 1, 8);
  l.adicionar(11, "CODIGO_FABRICA", 9, 3);
  l.adicionar(20, "NUMERO_CAIXA", 15, 8);
  l.adicionar(16, "NUMERO_CAIXA", 1, 16);
  return l;
}

// A 40-character box label: EAN, 7 weight digits, 3 pieces, an 11-digit box number, the plant.
QString rotulo40(const QString& peso, const QString& pecas, const QString& fabrica) {
  // The parts add up to 13 + 7 + 3 + 11 + 3 + 3 = 40 characters, matching layout 40, so the plant
  // code lands at position 35.
  return "7891234100015" + peso + pecas + "10000000123" + fabrica + "XXX";
}
QString rotulo46(const QString& peso, const QString& fabrica, const QString& decimais, const QString& data) {
  // The decimals digit falls at position 38 and the YYMMDD date at 41, so "250228" reads as
  // 2025-02-28; the "XX" filler covers positions 39 and 40.
  return "7891234100015" + peso + "001" + "10000000123" + fabrica + decimais + "XX" + data;
}

}  // namespace

TEST(Decodificacao, FieldsOfALabelByTheLayoutOfItsLength) {
  const QDate hoje(2026, 3, 10);
  const QString faltaLayout23 =
      "É necessário parametrizar o Código de Barras no Parâmetros de Código de Barra !\rChave: 23\rCampo: NUMERO_CAIXA";
  struct Caso {
    const char* nome;
    QString codigo;
    bool imprimeEmpresa;
    QString recusa;       // refusal of the whole label (unknown length)
    QString caixa;        // box number, or the refusal of the box number
    QString peso;         // weight as "1234.500", or the refusal of the weight
    QString data;         // production date, or the refusal of the date
    double quantidade;
  };
  // Weight "0012345" with two decimals is 123.45. Plant 90 with two decimals divides by 10 once
  // more, giving 1234.5. Three decimals gives 12.345 even at plant 90. Pieces "000" come out as a
  // quantity of 1. Layout 40 has no date, so the date falls back to hoje.
  const Caso casos[] = {
      {"plant 90, two decimals by default: digits / 10", rotulo40("0012345", "006", "090"), false, {},
       "10000000123", "1234.500", "2026-03-10", 6},
      {"another plant, two decimals by default", rotulo40("0012345", "000", "012"), false, {}, "10000000123",
       "123.450", "2026-03-10", 1},
      {"plant 90 with a decimals item of 2", rotulo46("0012345", "090", "2", "250228"), false, {}, "10000000123",
       "1234.500", "2025-02-28", 1},
      {"plant 90 with three decimals is not the plant-90 rule", rotulo46("0012345", "090", "3", "250228"), false, {},
       "10000000123", "12.345", "2025-02-28", 1},
      {"an item with no decimals", rotulo46("0000123", "012", "0", "250228"), false, {}, "10000000123", "123.000",
       "2025-02-28", 1},
      {"an impossible date", rotulo46("0012345", "012", "2", "250230"), false, {}, "10000000123", "123.450",
       "Data inválida !", 1},
      {"weight digits that are not a number", rotulo40("00123A5", "001", "012"), false, {}, "10000000123",
       "Peso do produto inválido !", "2026-03-10", 1},
      {"a weight of zero", rotulo40("0000000", "001", "012"), false, {}, "10000000123",
       "Peso do produto deve ser maior que zero !", "2026-03-10", 1},
      {"the box number extended by the plant code", "12345678901", true, {}, "12345678901", "Peso do produto inválido !",
       "2026-03-10", 1},
      {"the same box number without the plant code", "12345678901", false, {}, "12345678", "Peso do produto inválido !",
       "2026-03-10", 1},
      {"a box number cut short by the end of the label", "ABCDEFGHIJKLMN123456", false, {},
       "Código de barra inválido !", "Peso do produto inválido !", "2026-03-10", 1},
      {"a label of an unknown length", "12345678901234567890123", false, faltaLayout23, faltaLayout23, {}, {}, 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The layouts are rebuilt for each case, so a decoding never sees another case's state.
    const Decodificacao d = decodificarEtiqueta(c.codigo, layouts(), c.imprimeEmpresa, hoje);
    EXPECT_EQ(d.recusa ? d.recusa->mensagem : QString(), c.recusa);
    const auto& e = d.campos;
    EXPECT_EQ(e.numeroCaixa.ok() ? *e.numeroCaixa.valor : e.numeroCaixa.recusa->mensagem, c.caixa);
    // When the whole label is refused, only the box number is checked. It carries that same
    // refusal, shown at font size 19.
    if (d.recusa) {
      EXPECT_EQ(d.recusa->tamanhoFonte, 19);
      continue;
    }
    // Weights are compared as text with three decimals, so 1234.5 is written "1234.500".
    EXPECT_EQ(e.pesoLiquido.ok() ? e.pesoLiquido.valor->texto(3) : e.pesoLiquido.recusa->mensagem, c.peso);
    EXPECT_EQ(e.dataProducao.ok() ? e.dataProducao.valor->toString(Qt::ISODate) : e.dataProducao.recusa->mensagem,
              c.data);
    EXPECT_EQ(e.quantidade, c.quantidade);
  }
  // Sizes of the refusals.
  const auto data = decodificarEtiqueta(rotulo46("0012345", "012", "2", "250230"), layouts(), false, hoje);
  EXPECT_EQ(data.campos.dataProducao.recusa->tamanhoFonte, 28);
  const auto zero = decodificarEtiqueta(rotulo40("0000000", "001", "012"), layouts(), false, hoje);
  EXPECT_EQ(zero.campos.pesoLiquido.recusa->tamanhoFonte, 26);
  // A refused weight still leaves the EAN and the plant code filled, with the plant read as the
  // number 12 from "012".
  EXPECT_EQ(zero.campos.ean, "7891234100015");
  EXPECT_EQ(zero.campos.fabrica, 12);
}

TEST(Decodificacao, TheIntakeCutsTheBoxNumberByTheRawLength) {
  const auto l = layouts();
  auto cortado = [&](const QString& c) {
    // The intake trims the reading first, then chooses the layout by the trimmed length alone.
    const auto r = cortarNumeroCaixa(c, l);
    return r.ok() ? *r.valor : r.recusa->mensagem;
  };
  EXPECT_EQ(cortado(rotulo40("0012345", "001", "090")), "10000000123");
  EXPECT_EQ(cortado("  " + rotulo40("0012345", "001", "090") + " "), "10000000123");  // trimmed first
  // Length 11 takes only the 8 box digits; unlike decodificarEtiqueta with imprimeEmpresa set, the
  // plant code is never appended here.
  EXPECT_EQ(cortado("12345678901"), "12345678");  // the intake never adds the plant code
  EXPECT_EQ(cortado("R0000000012345A1"), "R0000000012345A1");
  // A length without layout never goes further: the message names the length and the field.
  EXPECT_EQ(cortado("1234567"),
            "É necessário parametrizar o Código de Barras no Parâmetros de Código de Barra !\rChave: 7\rCampo: NUMERO_CAIXA");
  // A layout that lacks the box number is no layout for the intake.
  LayoutsCodigoBarras semCaixa;
  semCaixa.adicionar(5, "QUANTIDADE", 1, 3);
  // Length 5 has a layout but no box number item: doTamanho returns it, its missing item reports 0
  // digits, and the cut is refused. An unknown length such as 6 gives nullptr.
  EXPECT_FALSE(cortarNumeroCaixa("12345", semCaixa).ok());
  EXPECT_EQ(semCaixa.doTamanho(5)->item("NUMERO_CAIXA").digitos, 0);
  EXPECT_EQ(semCaixa.doTamanho(6), nullptr);
}

TEST(Decodificacao, LabelKindsTraceabilityLabelsAndPallets) {
  // The kind comes from the first character after trimming, in either case: P, R and G pick
  // pallet, traceability and hook rail. Anything else, the empty reading included, is a box.
  EXPECT_EQ(tipoEtiqueta(" p0001"), TipoEtiqueta::Pallet);
  EXPECT_EQ(tipoEtiqueta("R0000000012345A1"), TipoEtiqueta::Rastreabilidade);
  EXPECT_EQ(tipoEtiqueta("g42"), TipoEtiqueta::Gancheira);
  EXPECT_EQ(tipoEtiqueta("1000000012"), TipoEtiqueta::Caixa);
  EXPECT_EQ(tipoEtiqueta(""), TipoEtiqueta::Caixa);

  struct Caso {
    QString codigo;
    bool valido;
    qint64 registro;
    int banda, peca;
  };
  // A traceability label has 16 characters: R, a 13-digit registration, a band and a piece digit.
  // The band is A or 1 for band 1, B or 2 for band 2, in either case. A space, a C, a missing
  // piece or a non-digit refuses the whole label.
  const Caso casos[] = {
      {"R0000000012345A1", true, 12345, 1, 1}, {"R000000001234523", true, 12345, 2, 3},
      {"r0000000012345b3", true, 12345, 2, 3}, {"R000000001234512", true, 12345, 1, 2},
      {"R0000000012345 2", false, 0, 0, 0},     {"R00000000123X5A1", false, 0, 0, 0},
      {"R0000000012345A", false, 0, 0, 0},      {"R0000000012345C1", false, 0, 0, 0},
      {"R0000000012345AX", false, 0, 0, 0},     {"R9999999999999A2", true, 9999999999999, 1, 2},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo.toStdString());
    const auto r = decodificarRastreabilidade(c.codigo);
    ASSERT_EQ(r.has_value(), c.valido);
    if (!r) continue;
    EXPECT_EQ(r->registroAbate, c.registro);
    EXPECT_EQ(r->banda, c.banda);
    EXPECT_EQ(r->tipoPeca, c.peca);
  }

  EXPECT_EQ(idPallet("P0000000001"), 1);
  // idPallet reads at most 14 digits after the P, so "P12345678901234999" drops the trailing 999.
  EXPECT_EQ(idPallet("P12345678901234999"), 12345678901234);  // characters 2 to 15
  EXPECT_EQ(idPallet("P"), std::nullopt);
  EXPECT_EQ(idPallet("P12A4"), std::nullopt);
  EXPECT_EQ(idPallet("P-12"), std::nullopt);
  EXPECT_EQ(idPalletTendal("P0000000001"), 1);
  // idPalletTendal reads every digit after the P; 18 nines fit, but 40 do not fit the id type and
  // give nullopt.
  EXPECT_EQ(idPalletTendal("P123456789012345678"), 123456789012345678);
  EXPECT_EQ(idPalletTendal("P" + QString(40, '9')), std::nullopt);  // more digits than an id has
  EXPECT_EQ(idPalletTendal("P 12"), std::nullopt);
}

TEST(Decodificacao, ReadingsThatAreNotLabels) {
  // Only printable ASCII passes, and the empty reading counts as text. NUL, other control bytes,
  // tab and accented letters fail, and so does anything longer than TamanhoMaximoEtiqueta.
  EXPECT_TRUE(textoDeEtiqueta("7891234100015001234500610000000123090XXX"));
  EXPECT_TRUE(textoDeEtiqueta(""));
  EXPECT_FALSE(textoDeEtiqueta(QString("ABC") + QChar(0) + "D"));
  EXPECT_FALSE(textoDeEtiqueta(QString::fromLatin1("\x01\x02\xff\xfe")));
  EXPECT_FALSE(textoDeEtiqueta(QString::fromUtf8("CÓDIGO")));
  EXPECT_FALSE(textoDeEtiqueta("AB\tC"));
  EXPECT_TRUE(textoDeEtiqueta(QString(TamanhoMaximoEtiqueta, '1')));
  EXPECT_FALSE(textoDeEtiqueta(QString(TamanhoMaximoEtiqueta + 1, '1')));
  // What the reading log keeps of it: text, never a NUL, bounded.
  EXPECT_EQ(textoParaRegistro(QString("AB") + QChar(0) + QChar(0x07) + "C"), "AB\\x00\\x07C");
  EXPECT_EQ(textoParaRegistro(QString(100000, 'x')).size(), 4 * TamanhoMaximoEtiqueta);
}

TEST(RegrasEstacao, ProductionDayByTheStartOfTheDay) {
  struct Caso {
    QString agora;
    std::optional<QTime> inicio;
    QString dia;
  };
  // A time before the start of the day belongs to the previous day, and the start instant itself
  // belongs to the new day. 00:10 on 1 March with a 00:30 start gives 28 February. With no start,
  // the calendar date is kept.
  const Caso casos[] = {
      {"2026-03-10T05:30:00", QTime(6, 0), "2026-03-09"}, {"2026-03-10T06:00:00", QTime(6, 0), "2026-03-10"},
      {"2026-03-10T05:59:59", QTime(6, 0), "2026-03-09"}, {"2026-03-01T00:10:00", QTime(0, 30), "2026-02-28"},
      {"2026-03-10T05:30:00", std::nullopt, "2026-03-10"}, {"2026-03-10T23:59:00", QTime(6, 0), "2026-03-10"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(dataProducaoDoDia(QDateTime::fromString(c.agora, Qt::ISODate), c.inicio).toString(Qt::ISODate), c.dia)
        << c.agora.toStdString();
}

TEST(RegrasEstacao, RowColours) {
  using namespace CorEstacao;
  struct Item {
    QString sefaz;
    qint64 expedido, liberado, temItemLote;
    QColor cor;
  };
  // Sefaz "B" is red whatever else holds. Shipped and released is brown, shipped only is green,
  // unshipped with batch rows is blue, and nothing at all is black.
  for (const Item& c : {Item{"B", 1, 0, 3, Vermelho}, Item{"L", 1, 1, 3, Marrom}, Item{"L", 1, 0, 3, Verde},
                        Item{"", 0, 0, 2, Azul}, Item{"", 0, 0, 0, Preto}, Item{"B", 0, 0, 0, Vermelho}})
    EXPECT_EQ(corItem(c.sefaz, c.expedido, c.liberado, c.temItemLote), c.cor) << c.sefaz.toStdString();
  struct Pedido {
    QString sefaz;
    qint64 expedidos, liberado, temItemLote;
    std::optional<QColor> cor;
  };
  // Shipped with a released count of 2 gives no colour at all; the colour comes back only when
  // that count is 0.
  for (const Pedido& c : {Pedido{"B", 1, 0, 1, Vermelho}, Pedido{"A", 1, 0, 1, Verde}, Pedido{"A", 1, 2, 1, std::nullopt},
                          Pedido{"A", 0, 0, 5, Azul}, Pedido{"A", 0, 0, 0, Preto}})
    EXPECT_EQ(corPedido(c.sefaz, c.expedidos, c.liberado, c.temItemLote), c.cor);
  // The read amount is compared with the quantity as a number, so "4.000" equals "4" and more than
  // 4 is still green. Less is blue; zero or a null read is black.
  EXPECT_EQ(corComposicao("B", "4", "0"), Vermelho);
  EXPECT_EQ(corComposicao("A", "4", "2.5"), Azul);
  EXPECT_EQ(corComposicao("A", "4", "4.000"), Verde);
  EXPECT_EQ(corComposicao("A", "4", "5"), Verde);
  EXPECT_EQ(corComposicao("A", "4", "0"), Preto);
  EXPECT_EQ(corComposicao("A", "4", QVariant()), Preto);
}

TEST(RegrasEstacao, ReadingSetUpChoices) {
  // The counter is zero-padded to six digits. Order 1 alone sorts descending; any other value, 7
  // included, sorts ascending.
  EXPECT_EQ(textoContador(0), "000000");
  EXPECT_EQ(textoContador(1234), "001234");
  EXPECT_EQ(ordemPedidos(0), "ASC");
  EXPECT_EQ(ordemPedidos(1), "DESC");
  EXPECT_EQ(ordemPedidos(7), "ASC");

  // With the first flag off there is no filter. With both flags on, the given place filters; with
  // the second flag off, only place 1 is kept.
  EXPECT_EQ(filtroLocalEmbarque(false, true, 1), std::nullopt);
  EXPECT_EQ(filtroLocalEmbarque(true, true, 2), 2);
  EXPECT_EQ(filtroLocalEmbarque(true, false, 2), std::nullopt);
  EXPECT_EQ(filtroLocalEmbarque(true, false, 1), 1);

  EXPECT_TRUE(faixaCodigoBarraVisivel(false, "L"));
  EXPECT_FALSE(faixaCodigoBarraVisivel(false, "S"));  // a serial reader never types
  EXPECT_FALSE(faixaCodigoBarraVisivel(true, "L"));

  // The cases give 1 when the first value is 1, or when the second is 2 with the third at 1; a
  // second value of 1 gives 0.
  EXPECT_EQ(utilizaQuebraFrio(1, 1, 0), 1);
  EXPECT_EQ(utilizaQuebraFrio(0, 2, 1), 1);
  EXPECT_EQ(utilizaQuebraFrio(0, 1, 1), 0);
  // The weight is confirmed only for the "CCO" kind with the third flag off and the fourth on.
  EXPECT_EQ(confirmacaoPeso(1, "CCO", false, true), 1);
  EXPECT_EQ(confirmacaoPeso(1, "CCO", true, true), 0);
  EXPECT_EQ(confirmacaoPeso(1, "DES", false, true), 0);
  EXPECT_EQ(confirmacaoPeso(1, "CCO", false, false), 0);
  EXPECT_TRUE(ramoPesagemCarcaca(true, 0, "DES", 1));
  EXPECT_TRUE(ramoPesagemCarcaca(false, 1, "CCO", 1));
  EXPECT_FALSE(ramoPesagemCarcaca(false, 1, "DES", 1));
  EXPECT_FALSE(ramoPesagemCarcaca(true, 1, "CCO", 0));

  struct Cliente {
    QVariant empresa;
    QString imprime;
    QVariant cliente;
    bool visivel, marcado, alteravel;
  };
  // "U" shows, checks and unlocks the option even without a company. "S" only shows it, and "N"
  // hides it unless a client is given, which shows it checked but locked. No company and no mode
  // hides it.
  for (const Cliente& c : {Cliente{1, "S", QVariant(), true, false, false}, Cliente{1, "U", QVariant(), true, true, true},
                           Cliente{1, "N", QVariant(), false, false, false}, Cliente{1, "N", 2, true, true, false},
                           Cliente{QVariant(), "", QVariant(), false, false, false},
                           Cliente{QVariant(), "U", 3, true, true, true}}) {
    const EtiquetaCliente e = etiquetaCliente(c.empresa, c.imprime, c.cliente);
    EXPECT_EQ(e.visivel, c.visivel) << c.imprime.toStdString();
    EXPECT_EQ(e.marcado, c.marcado) << c.imprime.toStdString();
    EXPECT_EQ(e.alteravel, c.alteravel) << c.imprime.toStdString();
  }
}
