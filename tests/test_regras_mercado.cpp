// Destination-market rules: each rule's refusal with its exact text over a table of facts, in the
// rules' order, and the facts of a real carcass loaded from the test cluster.
#include "foundation/Dados.h"
#include "panel/U_MensagemExpedicaoNovo.h"
#include "station/RegrasMercado.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

// Dereferences what Decimal::ler returns without checking it, so every literal passed here must be
// text it parses as a number.
Decimal dec(const char* t) { return *Decimal::ler(QString::fromUtf8(t)); }

// Builds one pH reading whose chamber label "3 - CAMARA TRES" reappears in the expected maturation
// refusal. By default the reading is matured, has 36 hours and has the result "EX", so a case only
// spells out what it varies.
LeituraPh leitura(const char* ph, bool maturada = true, const char* horas = "36", const QString& resultado = "EX") {
  LeituraPh l;
  l.camara = QStringLiteral("3 - CAMARA TRES");
  l.horas = dec(horas);
  l.maturacao = maturada;
  l.valorPh = dec(ph);
  l.resultadoClassificacao = resultado;
  return l;
}

// A carcass that meets every demand of a demanding market.
FatosMercado aprovada() {
  FatosMercado f;
  MercadoDestino& m = f.mercado;
  m.id = 2;
  m.sigla = "UE";
  m.descricao = QStringLiteral("UNIÃO EUROPÉIA");
  // Turns on all four demands, the pH, maturation time, chronology and slaughter classification,
  // so each rule has something to refuse.
  m.ph = m.tempoMaturacao = m.exigenciaCronologia = m.classificadoAbate = true;
  m.quantidadeTempo = Decimal(24);
  m.modeloRastreabilidade = 3;
  // The market's chronology of 0 to 30 months holds the carcass's age class of 0 to 24 set just
  // below.
  m.mesMinimoCronologia = Decimal(0);
  m.mesMaximoCronologia = Decimal(30);
  // Two pH ranges: 5.5 to 5.8 for ordinary readings and 5.5 to 6.0 for matured ones. The 5.9
  // reading added below passes only through the matured range.
  m.minimoPh = dec("5.5");
  m.limitePh = dec("5.8");
  m.minimoPhMaturado = dec("5.5");
  m.limitePhMaturado = dec("6.0");
  f.habilitadoUe = true;
  f.banda = 1;
  f.possuiQuarteio = true;
  f.idRegistroAbate = 1;
  f.idLoteAbate = 1;
  f.procedencia = 1;
  f.idadeMinima = Decimal(0);
  f.idadeMaxima = Decimal(24);
  // The side-1 class "V" is in the rule's allowed list. Side 2's "U" is checked only when banda is
  // 2.
  f.classificacaoChileA = "V";
  f.classificacaoChileB = "U";
  // Both flags are set, so this procedence is allowed and the Chilean class is demanded. "MI" and
  // its description are what the step-4 refusal names.
  f.regra = RegraProcedencia{true, true, {"V", "C", "U"}, "MI", "MERCADO INTERNO"};
  // Inside the matured range, outside the ordinary one.
  f.leituras << leitura("5.9");
  // The carcass's age of 0 to 24 months and its 36 matured hours meet the 24-hour maturation
  // demand, so decidirMercado accepts this carcass as it stands.
  return f;
}

// Copies the accepted carcass and applies one change, so each case differs from an accepted
// carcass only where its lambda says.
template <typename F>
FatosMercado com(F alterar) {
  FatosMercado f = aprovada();
  alterar(f);
  return f;
}

TEST(MercadoDecisao, EachRuleRefusesWithItsTextInTheRulesOrder) {
  struct Caso {
    const char* nome;
    FatosMercado f;
    QString texto;  // empty: accepted
    // Every refusal is expected at font size 16 except the missing procedence rule, which the
    // table gives 18.
    int tamanho = 16;
  };
  // The chamber gap here is 20 hours against the 24 demanded. A case with exactly 24 hours is
  // accepted, so the demand is greater than or equal.
  const QString maturacaoCurta = QStringLiteral(
      "A quantidade de tempo de maturação - 24 hora(s) -  é maior que o intervalo entre o fechamento e a abertura da "
      "câmara (3 - CAMARA TRES) - 20 hora(s) -. \rE o destino informado no Item do Pedido exige que seja maior ou "
      "igual.!!");
  // The cases follow the rules' numbering. Each expected text is compared exactly, including the
  // \r breaks, the double spaces and the comma decimal separator, and limits are printed without
  // trailing zeros ("6", not "6,0").
  const QList<Caso> casos = {
      {"every demand met (a matured pH within the matured range)", aprovada(), {}},
      {"1. no quarter record", com([](FatosMercado& f) {
         f.possuiQuarteio = false;
         // Also dropping the procedence rule, which alone refuses at step 3, shows that the
         // quarter check runs before it.
         f.regra.reset();
       }),
       QStringLiteral("A etiqueta lida não foi gerada pela pesagem de Quarteio!\rNão é possível obter dados necessários "
                      "para validação de exigências do destino informado no Item do Pedido !\rEsta etiqueta não pode "
                      "ser expedida!")},
      {"2. slaughter lot disqualified", com([](FatosMercado& f) {
         // The lot is disqualified for "UE", the market's own sigla, and the refusal text names
         // that sigla.
         f.desclassificacaoLote = "UE";
         // With no procedence rule as well, the lot refusal still wins, so step 2 precedes step 3.
         f.regra.reset();
       }),
       QStringLiteral("Operação não permitida!\rEsta carcaça pertence a um lote desclassificado para o Mercado de "
                      "Destino UE!")},
      {"3. no procedence rule", com([](FatosMercado& f) { f.regra.reset(); }),
       QStringLiteral("Não está parametrizado as procedências do Mercado Destino Informado no Item deste Pedido.\rAcesse "
                      "o cadastro de \"Destino Abate\" e informe as procedências permitidas!!!"),
       18},
      {"4. procedence not allowed", com([](FatosMercado& f) {
         f.regra->permitir = false;
         // An unallowed class "X" would refuse at step 5, but the expected text is step 4's,
         // naming the rule's "MI" market.
         f.classificacaoChileA = "X";
       }),
       QStringLiteral("O Mercado Destino \"UE\" - UNIÃO EUROPÉIA da O.V. não permite carcaça habilitada para \"MI\" - "
                      "MERCADO INTERNO")},
      {"5. side 2 is tested against its B class", com([](FatosMercado& f) {
         // With banda 2 the B class is the one tested. The refusal names the market's description,
         // not its sigla.
         f.banda = 2;
         f.classificacaoChileB = "X";
       }),
       QStringLiteral("O Mercado Destino \"UNIÃO EUROPÉIA\" da O.V. não permite a Classificação Chile \"X\"")},
      {"5. side 1 ignores the B class", com([](FatosMercado& f) { f.classificacaoChileB = "X"; }), {}},
      {"5. no Chilean demand", com([](FatosMercado& f) {
         // Without the Chilean demand, a class outside the allowed list is accepted.
         f.regra->exigeClassificacaoChile = false;
         f.classificacaoChileA = "X";
       }),
       {}},
      {"6. EU: a chamber not matured takes the ordinary range", com([](FatosMercado& f) {
         // A reading not matured is judged against the ordinary 5.5 to 5.8 range, so the 5.9 that
         // passes in the baseline is refused here.
         f.leituras = {leitura("5.9", false)};
         f.mercado.tempoMaturacao = false;
       }),
       QStringLiteral("Esta carcaça não está classificada por PH!\rPH Carcaça = 5,9\rPH Mercado Destino = 5,5 e 5,8")},
      {"6. EU: any reading out of the range refuses", com([](FatosMercado& f) { f.leituras << leitura("5.7") << leitura("6.05"); }),
       QStringLiteral("Esta carcaça não está classificada por PH!\rPH Carcaça = 6,05\rPH Mercado Destino = 5,5 e 6")},
      {"6. EU: below the minimum", com([](FatosMercado& f) { f.leituras = {leitura("5.49")}; }),
       QStringLiteral("Esta carcaça não está classificada por PH!\rPH Carcaça = 5,49\rPH Mercado Destino = 5,5 e 6")},
      {"6. model 3 without the EU demands EX", com([](FatosMercado& f) {
         // With the EU flag off, the pH range is not applied, so the value 9 passes. Model 3 then
         // refuses a reading whose result is "NR".
         f.habilitadoUe = false;
         f.leituras = {leitura("9", true, "36", "NR")};
       }),
       QStringLiteral("Esta carcaça não está classificada como \"EX\" - Exportável na Digitação de PH. \rE o destino "
                      "informado no Item do Pedido exige que o PH seja verificado.!!")},
      {"6. model 2 without readings", com([](FatosMercado& f) {
         // With no readings at all, model 2 finds no "EX" result and refuses with the same text as
         // model 3.
         f.habilitadoUe = false;
         f.mercado.modeloRastreabilidade = 2;
         f.mercado.tempoMaturacao = false;
         f.leituras.clear();
       }),
       QStringLiteral("Esta carcaça não está classificada como \"EX\" - Exportável na Digitação de PH. \rE o destino "
                      "informado no Item do Pedido exige que o PH seja verificado.!!")},
      {"6. model 1 refuses NE", com([](FatosMercado& f) {
         // Model 1 accepts "EX" or "NR", and its refusal text names both.
         f.habilitadoUe = false;
         f.mercado.modeloRastreabilidade = 1;
         f.leituras = {leitura("9", true, "36", "NE")};
       }),
       QStringLiteral("Esta carcaça não está classificada como \"EX\" ou \"NR\" - Exportável ou Não Exportável na "
                      "Digitação de PH. \rE o destino informado no Item do Pedido exige que o PH seja verificado.!!")},
      {"6. model 1 takes NR", com([](FatosMercado& f) {
         f.habilitadoUe = false;
         f.mercado.modeloRastreabilidade = 1;
         f.leituras = {leitura("9", true, "36", "NR")};
       }),
       {}},
      {"6. model 0 demands nothing", com([](FatosMercado& f) {
         // Model 0 accepts even an "NE" result.
         f.habilitadoUe = false;
         f.mercado.modeloRastreabilidade = 0;
         f.leituras = {leitura("9", true, "36", "NE")};
       }),
       {}},
      {"7. chamber not matured", com([](FatosMercado& f) {
         // With the pH demand off, step 6 does not judge this reading. Maturation is still
         // demanded, so the chamber not marked as matured refuses at step 7.
         f.mercado.ph = false;
         f.leituras = {leitura("5.6", false)};
       }),
       QStringLiteral("A Carcaça pertence a uma Câmara que NÃO está marcada como Maturada na Digitação de PH!!\rE o "
                      "destino informado no Item do Pedido exige o tempo de maturação!")},
      {"7. maturation too short", com([](FatosMercado& f) { f.leituras = {leitura("5.6", true, "20")}; }),
       maturacaoCurta},
      {"7. maturation exactly the hours demanded", com([](FatosMercado& f) { f.leituras = {leitura("5.6", true, "24")}; }),
       {}},
      {"8. age class 24 to 36 for a 0 to 30 market", com([](FatosMercado& f) {
         // An age class reaching 36 months passes the market's 30-month maximum. The text shows
         // the carcass range "24 - 36" and the market range "0 à 30".
         f.idadeMinima = Decimal(24);
         f.idadeMaxima = Decimal(36);
       }),
       QStringLiteral("Esta carcaça possui uma cronologia(24 - 36) não válida para o Destino informado no Item do "
                      "Pedido que prevê Cronologia de \"0 à 30\". \rO destino informado no Item do Pedido exige que a "
                      "Cronologia seja válida!!")},
      {"8. no chronology demand", com([](FatosMercado& f) {
         // Without the chronology demand, even a 999-month maximum is accepted.
         f.mercado.exigenciaCronologia = false;
         f.idadeMaxima = Decimal(999);
       }),
       {}},
      {"9. disqualifying anomalies", com([](FatosMercado& f) {
         // All disqualifying motives are listed in the refusal, joined by ", ".
         f.motivosDesclassificacao = QStringList{"ABSCESSO", QStringLiteral("CONTUSÃO")};
       }),
       QStringLiteral("Esta carcaça foi desclassificada para o Mercado Destino \"UE\" !\rMotivos: ABSCESSO, CONTUSÃO")},
      {"9. anomalies looked at for the EU alone", com([](FatosMercado& f) {
         // The EU flag alone is enough for anomalies to be checked when the market does not demand
         // the slaughter classification.
         f.mercado.classificadoAbate = false;
         f.motivosDesclassificacao = QStringList{"ABSCESSO"};
       }),
       QStringLiteral("Esta carcaça foi desclassificada para o Mercado Destino \"UE\" !\rMotivos: ABSCESSO")},
      {"9. neither the EU nor CLASSIFICADO_ABATE: anomalies not looked at", com([](FatosMercado& f) {
         f.habilitadoUe = false;
         f.mercado.classificadoAbate = false;
         f.motivosDesclassificacao = QStringList{"ABSCESSO"};
       }),
       {}},
  };
  // For every case, the decision must agree on refusal, text, font size and the multi-line flag,
  // and a refusal must never carry details.
  for (const Caso& c : casos) {
    const DecisaoRegra d = decidirMercado(c.f);
    EXPECT_EQ(d.recusada(), !c.texto.isEmpty()) << c.nome;
    EXPECT_EQ(d.texto, c.texto) << c.nome;
    if (d.recusada()) {
      EXPECT_EQ(d.tamanhoFonte, c.tamanho) << c.nome;
      EXPECT_TRUE(d.multiLinha) << c.nome;
      EXPECT_FALSE(d.detalhes) << c.nome;
    }
  }
  // The trace model comes from a text code: "S" gives 3, a lowercase "b" gives 2, "N" gives 1 and
  // an empty code gives 0. The seeded markets use "N" and "S".
  EXPECT_EQ(modeloRastreabilidade("S"), 3);
  EXPECT_EQ(modeloRastreabilidade("b"), 2);
  EXPECT_EQ(modeloRastreabilidade("N"), 1);
  EXPECT_EQ(modeloRastreabilidade(""), 0);
}

// Each test starts from tables cleared and reseeded with one carcass: lot 70 holds slaughter
// record 9, and lot 71 has no quarter record.
class Mercado : public TesteModulo {
 protected:
  void SetUp() override {
    TesteModulo::SetUp();
    definirEstacaoMensagens({});
    definirContextoMensagem({}, {}, {}, {}, {}, "0.00");
    // Several seeded values feed the expectations below. The allowed classes "V; C;U" have
    // irregular separators. Only ABSCESSO disqualifies (desclassifica 1). Lot 70 has two quarter
    // rows, one of them with an estorno date. The chamber row is 26 and a half hours between
    // closing and opening. Lot 70's receipt leads to a traced item with 30 hours of maturation and
    // pH 5.75.
    execAdmin(
        "DELETE FROM kovra_pcp.lote_entrada; DELETE FROM kovra_pcp.quarteio; DELETE FROM kovra_pec.registro_abate;"
        "DELETE FROM kovra_pec.lote_abate; DELETE FROM kovra_pec.idade; DELETE FROM kovra_pec.destino_abate;"
        "DELETE FROM kovra_pec.destino_abate_procedencia; DELETE FROM kovra_pec.destino_abate_motivo;"
        "DELETE FROM kovra_pec.historico_abertura_camara; DELETE FROM kovra_pec.historico_abertura_camara_item;"
        "DELETE FROM kovra_pec.historico_anomalia; DELETE FROM kovra_pec.parametros; DELETE FROM kovra_mat.camara;"
        "DELETE FROM kovra_ven.item_recepcao_produto; DELETE FROM kovra_pcp.recepcao_item_rastreado;"
        "INSERT INTO kovra_pec.parametros (codigo_empresa, habilitado_ue) VALUES (1, 1);"
        "INSERT INTO kovra_pec.destino_abate (id_destino_abate, descricao, sigla, ph, minimo_ph, limite_ph,"
        "  minimo_ph_maturado, limite_ph_maturado, tempo_maturacao, quantidade_tempo, exigencia_cronologia,"
        "  mes_minino_cronologia, mes_maximo_cronologia, classificado_abate, modelo_rastreabilidade) VALUES"
        "  (1, 'MERCADO INTERNO', 'MI', 0, NULL, NULL, NULL, NULL, 0, NULL, 0, NULL, NULL, 0, 'N'),"
        "  (2, 'UNIÃO EUROPÉIA', 'UE', 1, 5.5, 5.8, 5.5, 6.0, 1, 24, 1, 0, 30, 1, 'S');"
        "INSERT INTO kovra_pec.destino_abate_procedencia (id_destino_procedencia, id_destino_abate, id_procedencia,"
        "  permitir, classificacoes_permitidas, exige_classificacao_chile) VALUES (1, 2, 1, 1, 'V; C;U', 1);"
        "INSERT INTO kovra_pec.destino_abate_motivo (id_destino_abate, motivo_desclassificacao, desclassifica) VALUES"
        "  (2, 'ABSCESSO', 1), (2, 'CONTUSÃO', 0);"
        "INSERT INTO kovra_pec.idade (id_idade, meses_inicio, meses_fim) VALUES (1, 0, 24);"
        "INSERT INTO kovra_pec.lote_abate (id_lote_abate, id_destino_abate) VALUES (5, 1);"
        "INSERT INTO kovra_pec.registro_abate (id_registro_abate, id_lote_abate, id_idade, resultado_classificacao,"
        "  classificacao_chile_a, classificacao_chile_b, procedencia_final) VALUES (9, 5, 1, 'EX', 'C', 'Z', NULL);"
        "INSERT INTO kovra_pcp.lote_entrada (id_lote_entrada, numero_caixa, codigo_empresa, procedencia,"
        "  id_item_recepcao_produto) VALUES (70, 'Q70', 1, NULL, 3), (71, 'Q71', 1, NULL, NULL);"
        "INSERT INTO kovra_pcp.quarteio (id_quarteio, id_lote_entrada, id_registro_abate, banda, data_estorno) VALUES"
        "  (1, 70, 9, 1, localtimestamp), (2, 70, 9, 1, NULL);"
        "INSERT INTO kovra_mat.camara (id_camara, numero_camara, descricao) VALUES (4, '12', 'MATURACAO');"
        "INSERT INTO kovra_pec.historico_abertura_camara (id_historico_abertura_camara, id_camara,"
        "  data_fechamento_camara, data_abertura_camara, maturacao) VALUES"
        "  (1, 4, timestamp '2024-05-01 06:00', timestamp '2024-05-02 08:30', 1);"
        "INSERT INTO kovra_pec.historico_abertura_camara_item (id_historico_abertura_camara, id_registro_abate, valor_ph)"
        "  VALUES (1, 9, 5.9);"
        "INSERT INTO kovra_pcp.recepcao_item_rastreado (id_recepcao_item_rastreado, data_abate, valor_ph,"
        "  maturacao_sanitaria) VALUES (6, timestamp '2024-04-30', 5.75, 30);"
        "INSERT INTO kovra_ven.item_recepcao_produto (id_item_recepcao_produto, id_recepcao_item_rastreado) VALUES (3, 6);");
  }
  // Destination 2 by default, which is the seeded "UE" market. Destination 0 appears later as a
  // line with no market.
  EntradaMercado entrada(qint64 lote, int banda = 1, qint64 destino = 2) { return {lote, banda, destino, 1}; }
};

TEST_F(Mercado, FactsOfARealCarcass) {
  // Lot 70 on side 2 resolves, through its quarter rows, to record 9.
  const FatosMercado f = carregarFatosMercado(entrada(70, 2));
  EXPECT_EQ(f.mercado.sigla, "UE");
  EXPECT_EQ(f.mercado.descricao, QStringLiteral("UNIÃO EUROPÉIA"));
  EXPECT_TRUE(f.mercado.ph && f.mercado.tempoMaturacao && f.mercado.exigenciaCronologia && f.mercado.classificadoAbate);
  EXPECT_EQ(f.mercado.modeloRastreabilidade, 3);
  EXPECT_EQ(f.mercado.quantidadeTempo, Decimal(24));
  EXPECT_EQ(f.mercado.limitePhMaturado, dec("6"));
  EXPECT_TRUE(f.habilitadoUe);
  EXPECT_TRUE(f.possuiQuarteio);
  EXPECT_EQ(f.idRegistroAbate, 9);
  EXPECT_EQ(f.idLoteAbate, 5);
  EXPECT_EQ(f.procedencia, 1);  // neither the lot nor the record has one: the slaughter lot's market
  // Side 2 carries the record's B class "Z", the value the refusal below names.
  EXPECT_EQ(f.classificacaoChileB, "Z");
  // Age class 1 of the record spans 0 to 24 months, inside the market's 0 to 30.
  EXPECT_EQ(f.idadeMaxima, Decimal(24));
  EXPECT_TRUE(f.desclassificacaoLote.isEmpty());
  ASSERT_TRUE(f.regra);
  // The stored "V; C;U" is split on semicolons and trimmed into three classes.
  EXPECT_EQ(f.regra->classificacoesPermitidas, QStringList({"V", "C", "U"}));
  // The rule's sigla is that of procedence 1, the "MI" market of the slaughter lot.
  EXPECT_EQ(f.regra->sigla, "MI");
  // The chamber's reading, then the traced receipt's.
  ASSERT_EQ(f.leituras.size(), 2);
  // The chamber label is built as number, " - ", description, from chamber 4.
  EXPECT_EQ(f.leituras[0].camara, "12 - MATURACAO");
  // The 26 and a half hours between the chamber row's closing and opening are loaded as 26.
  EXPECT_EQ(f.leituras[0].horas, Decimal(26));
  EXPECT_TRUE(f.leituras[0].maturacao);
  EXPECT_EQ(f.leituras[0].valorPh, dec("5.9"));
  EXPECT_EQ(f.leituras[0].resultadoClassificacao, "EX");
  // The traced receipt's maturacao_sanitaria of 30 becomes its hours, and its reading counts as
  // matured.
  EXPECT_EQ(f.leituras[1].horas, Decimal(30));
  EXPECT_TRUE(f.leituras[1].maturacao);
  EXPECT_EQ(f.leituras[1].valorPh, dec("5.75"));
  // No anomaly rows exist yet, so nothing disqualifies the carcass.
  EXPECT_TRUE(f.motivosDesclassificacao.isEmpty());
  // Side 2 carries class "Z": refused naming it.
  EXPECT_EQ(decidirMercado(f).texto,
            QStringLiteral("O Mercado Destino \"UNIÃO EUROPÉIA\" da O.V. não permite a Classificação Chile \"Z\""));
  // Side 1 ("C", among "V; C;U") meets every demand.
  EXPECT_FALSE(decidirMercado(carregarFatosMercado(entrada(70, 1))).recusada());
}

TEST_F(Mercado, RefusalsShownInTheShippingMessages) {
  // An anomaly that disqualifies the carcass makes its slaughter lot disqualified for the market.
  execAdmin("INSERT INTO kovra_pec.historico_anomalia (id_registro_abate, motivo_desclassificacao) VALUES"
            " (9, 'ABSCESSO'), (9, 'CONTUSÃO')");
  // Only ABSCESSO is kept as a motive, because CONTUSÃO is stored with desclassifica 0. The same
  // anomaly marks the lot disqualified for "UE".
  const FatosMercado f = carregarFatosMercado(entrada(70));
  EXPECT_EQ(f.motivosDesclassificacao, QStringList{"ABSCESSO"});
  EXPECT_EQ(f.desclassificacaoLote, "UE");
  dialogos->esperar("TF_MensagemExpedicaoNovo");
  // The check opens the refusal dialog and then throws Abortar. The text is step 2's, the lot
  // refusal, not step 9's anomaly refusal, because step 2 comes first.
  EXPECT_THROW(verificarRegrasMercado(entrada(70)), Abortar);
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].tipo, "TF_MensagemExpedicaoNovo");
  EXPECT_EQ(dialogos->registradas[0].texto,
            QStringLiteral("Operação não permitida!\rEsta carcaça pertence a um lote desclassificado para o Mercado de "
                           "Destino UE!"));
  EXPECT_EQ(dialogos->registradas[0].tamanhoFonte, 16);
  // The decision's multi-line flag reaches the dialog as the "multiLinha" detail.
  EXPECT_TRUE(dialogos->registradas[0].detalhes["multiLinha"].toBool());
  // A box that was not made at quartering never ships to a market; a line without one checks nothing.
  dialogos->limpar();
  // Lot 71 has no quarter record, so it is refused with the SemQuarteio message whatever the
  // market.
  dialogos->esperar("TF_MensagemExpedicaoNovo", MensagemMercado::SemQuarteio);
  EXPECT_THROW(verificarRegrasMercado(entrada(71)), Abortar);
  EXPECT_EQ(dialogos->textos(), QStringList{MensagemMercado::SemQuarteio});
  dialogos->limpar();
  // With destination 0, even lot 71 passes without a dialog or an exception.
  EXPECT_NO_THROW(verificarRegrasMercado(entrada(71, 1, 0)));
  EXPECT_TRUE(dialogos->registradas.isEmpty());
}

}  // namespace
