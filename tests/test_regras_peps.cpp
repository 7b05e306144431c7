// First-in-first-out rules: the plain decision over a table of facts, the oldest-stock look-ups
// (what counts as older stock, whole days), the campaign reservation in the session's value list,
// and the messages with their details list, against the test cluster.
#include <QPushButton>

#include "foundation/Dados.h"
#include "foundation/U_Datamodule_Library.h"
#include "panel/U_MensagemExpedicaoNovo.h"
#include "station/RegrasPeps.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

using R = DecisaoRegra::Resultado;
const QDate Rotulo(2024, 6, 30);  // the label's validity and production date in the table

const QString TextoValidade = QStringLiteral(
    "Etiqueta lida não atende o critério de PEPS.\r Existem etiquetas produzidas com data de Validade mais antiga "
    "disponível no estoque.");
const QString TextoProducao = QStringLiteral(
    "Etiqueta lida não atende o critério de PEPS.\r Existem etiquetas produzidas com data de Produção mais antiga "
    "disponível no estoque.");
const QString TextoProducaoAlerta = TextoProducao + QStringLiteral("\r\nAlerta!");
const QString TextoCampanha = QStringLiteral(
    "Esta etiqueta não pode ser expedida neste pedido!\r A mesma encontra-se reservada para venda da campanha: "
    "\r50-VERAO\r");

FatosCampanhaFifo campanhaQueRecusa() {
  FatosCampanhaFifo c;
  c.campanhas << CampanhaFifo{50, "VERAO", Decimal(2), true, 2};
  return c;
}

FatosPeps fatos(int habilita, qint64 alerta, qint64 bloqueio, std::optional<int> diasMaisAntiga,
                FatosCampanhaFifo campanha = {}) {
  FatosPeps f;
  f.sequencialProduto = 100;
  f.habilitaPeps = habilita;
  f.diasAlerta = Decimal(alerta);
  f.diasBloqueio = Decimal(bloqueio);
  f.dataValidade = f.dataProducao = Rotulo;
  if (diasMaisAntiga) {
    if (habilita == 1) f.menorProducao = Rotulo.addDays(-*diasMaisAntiga);
    else f.menorValidade = Rotulo.addDays(-*diasMaisAntiga);
  }
  f.campanha = campanha;
  return f;
}

TEST(PepsDecisao, TableOfCases) {
  struct Caso {
    const char* nome;
    FatosPeps f;
    R resultado;
    QString texto;
  };
  auto com = [](FatosPeps f, auto alterar) {
    alterar(f);
    return f;
  };
  const FatosCampanhaFifo recusa = campanhaQueRecusa();
  const QList<Caso> casos = {
      {"validity, 3 days newer: warned, goes on", fatos(2, 2, 5, 3), R::Aviso, TextoValidade},
      {"validity, 5 days newer: refused", fatos(2, 2, 5, 5), R::Recusa, TextoValidade},
      {"validity, 9 days newer: refused", fatos(2, 2, 5, 9), R::Recusa, TextoValidade},
      {"validity, 1 day newer: below the alert, no campaign check", fatos(2, 2, 5, 1, recusa), R::Aceita, {}},
      {"validity, a warning skips the campaign check", fatos(2, 2, 5, 3, recusa), R::Aviso, TextoValidade},
      {"both counts 0: one day newer is refused", fatos(2, 0, 0, 1), R::Recusa, TextoValidade},
      {"both counts 0, production: one day newer is refused", fatos(1, 0, 0, 1), R::Recusa, TextoProducao},
      {"the oldest is the label's own day: campaign check", fatos(2, 0, 0, 0, recusa), R::Recusa, TextoCampanha},
      {"no eligible stock: campaign check", fatos(2, 0, 0, std::nullopt, recusa), R::Recusa, TextoCampanha},
      {"no eligible stock, campaign passes", fatos(2, 0, 0, std::nullopt), R::Aceita, {}},
      {"production, 3 days: warning with Alerta", fatos(1, 2, 5, 3, recusa), R::Aviso, TextoProducaoAlerta},
      {"production, 5 days: refused", fatos(1, 2, 5, 5), R::Recusa, TextoProducao},
      {"production, 1 day: the campaign check", fatos(1, 2, 5, 1, recusa), R::Recusa, TextoCampanha},
      {"fractional block days compare exactly",
       com(fatos(2, 1, 0, 2), [](FatosPeps& f) { f.diasBloqueio = *Decimal::ler("2.5"); }), R::Aviso, TextoValidade},
      {"no PEPS on the line: only the campaign", fatos(0, 0, 0, 9, recusa), R::Recusa, TextoCampanha},
      {"habilita 3 is no PEPS", fatos(3, 0, 0, 9), R::Aceita, {}},
      {"scale mode: only the campaign",
       com(fatos(2, 0, 0, 9, recusa), [](FatosPeps& f) { f.modoBalanca = true; }), R::Recusa, TextoCampanha},
      {"scale mode, campaign passes", com(fatos(2, 0, 0, 9), [](FatosPeps& f) { f.modoBalanca = true; }), R::Aceita, {}},
      {"exempt client: only the campaign",
       com(fatos(2, 0, 0, 9, recusa), [](FatosPeps& f) { f.clienteIsento = true; }), R::Recusa, TextoCampanha},
      {"exempt client, campaign passes", com(fatos(1, 0, 0, 9), [](FatosPeps& f) { f.clienteIsento = true; }),
       R::Aceita, {}},
      {"released order: nothing, not even the campaign",
       com(fatos(2, 0, 0, 9, recusa), [](FatosPeps& f) { f.liberacaoPeps = true; }), R::Aceita, {}},
      {"third party's warehouse: the rule is skipped",
       com(fatos(2, 0, 0, 9, recusa), [](FatosPeps& f) { f.almoxarifadoTerceiros = true; }), R::Aceita, {}},
  };
  for (const Caso& c : casos) {
    const DecisaoPeps d = decidirPeps(c.f);
    EXPECT_EQ(d.resultado, c.resultado) << c.nome;
    EXPECT_EQ(d.texto, c.texto) << c.nome;
    if (d.resultado == R::Aceita) continue;
    EXPECT_EQ(d.tamanhoFonte, 16) << c.nome;
    EXPECT_TRUE(d.multiLinha) << c.nome;
    const bool peps = d.texto != TextoCampanha;
    EXPECT_EQ(d.detalhes, peps) << c.nome;  // the older-labels list only for a PEPS message
    if (peps) {
      EXPECT_EQ(d.codigoProdutoMsg, 100) << c.nome;
      EXPECT_EQ(d.dataBaseMsg, Rotulo) << c.nome;
    }
  }
  // Which look-up each case needs.
  EXPECT_EQ(comparacaoPeps(fatos(2, 0, 0, 1)), 2);
  EXPECT_EQ(comparacaoPeps(fatos(1, 0, 0, 1)), 1);
  EXPECT_EQ(comparacaoPeps(com(fatos(2, 0, 0, 1), [](FatosPeps& f) { f.modoBalanca = true; })), 0);
  EXPECT_EQ(comparacaoPeps(com(fatos(2, 0, 0, 1), [](FatosPeps& f) { f.clienteIsento = true; })), 0);
}

TEST(PepsDecisao, CampaignReservation) {
  struct Caso {
    const char* nome;
    FatosCampanhaFifo f;
    bool recusa;
    QString texto;
  };
  auto campanhas = [](qint64 linha, QList<CampanhaFifo> c) {
    FatosCampanhaFifo f;
    f.campanhaLinha = linha;
    f.campanhas = c;
    return f;
  };
  const CampanhaFifo reservaTudo{50, "VERAO", Decimal(2), true, 2};
  const CampanhaFifo sobraCaixa{60, "INVERNO", Decimal(2), true, 3};
  const CampanhaFifo foraDaFaixa{70, "OUTONO", Decimal(9), false, 0};
  const CampanhaFifo outraRecusa{80, "PASCOA", Decimal(5), true, 4};
  const QList<Caso> casos = {
      {"no current campaign", campanhas(0, {}), false, {}},
      {"reserved quantity covers every available box", campanhas(0, {reservaTudo}), true, TextoCampanha},
      {"more boxes than reserved: some are free", campanhas(0, {sobraCaixa}), false, {}},
      {"the box is outside the campaign's range", campanhas(0, {foraDaFaixa}), false, {}},
      {"a line that sells a campaign takes reserved boxes", campanhas(50, {reservaTudo}), false, {}},
      {"the first campaign that refuses decides", campanhas(0, {sobraCaixa, reservaTudo, outraRecusa}), true,
       TextoCampanha},
      {"reserved quantity may be spent", campanhas(0, {{50, "VERAO", Decimal(0), true, 0}}), true, TextoCampanha},
  };
  for (const Caso& c : casos) {
    const DecisaoRegra d = decidirCampanhaFifo(c.f);
    EXPECT_EQ(d.recusada(), c.recusa) << c.nome;
    EXPECT_EQ(d.texto, c.texto) << c.nome;
    if (c.recusa) {
      EXPECT_EQ(d.tamanhoFonte, 16) << c.nome;
      EXPECT_TRUE(d.multiLinha) << c.nome;
      EXPECT_FALSE(d.detalhes) << c.nome;
    }
  }
}

class Peps : public TesteModulo {
 protected:
  void SetUp() override {
    TesteModulo::SetUp();
    hoje = DataHoraServidor().date();
    definirEstacaoMensagens({});
    definirContextoMensagem({}, {}, {}, {}, {}, "0.00");
    execAdmin(
        "DELETE FROM kovra_pcp.lote_entrada; DELETE FROM kovra_pcp.hist_bloqueio_lote_entrada;"
        "DELETE FROM kovra_ven.item_pedido_lote; DELETE FROM kovra_ven.item_pedido; DELETE FROM kovra_ven.pedido;"
        "DELETE FROM kovra_ven.criterio_expedicao; DELETE FROM kovra_ven.liberacao_peps;"
        "DELETE FROM kovra_ven.campanha_fifo; DELETE FROM kovra_ven.campanha_fifo_item;"
        "DELETE FROM kovra_mat.almoxarifado; DELETE FROM kovra_pcp.parametro_lote; DELETE FROM kovra_ven.linha;"
        "DELETE FROM kovra_ven.produto; DELETE FROM kovra_fin.cliente; DELETE FROM kovra_ven.parametros;"
        "INSERT INTO kovra_mat.almoxarifado (codigo_empresa, codigo_almoxarifado, nome, terceiros) VALUES"
        "  (1, 1, 'ESTOQUE', 0), (1, 2, 'ARMAZEM DE TERCEIRO', 1), (2, 7, 'OUTRA EMPRESA', 0);"
        "INSERT INTO kovra_ven.parametros (codigo_empresa, dias_alerta_peps, dias_bloqueio_peps, incluir_devolucao_peps)"
        "  VALUES (1, 2, 5, 0);"
        // Line 10: by validity with its own days; line 11: by production with the company's days.
        "INSERT INTO kovra_ven.linha (sequencial_linha, codigo_empresa, habilita_peps, dias_alerta_peps,"
        "  dias_bloqueio_peps) VALUES (10, 1, 2, 2, 5), (11, 1, 1, NULL, NULL);"
        "INSERT INTO kovra_ven.produto (sequencial_produto, codigo_empresa, codigo_produto, sequencial_linha) VALUES"
        "  (100, 1, '100', 10), (101, 1, '101', 11);"
        "INSERT INTO kovra_pcp.parametro_lote (id_parametro_lote, codigo_empresa, sobra_producao, permiti_expedir_sobra)"
        "  VALUES (1, 1, 1, 0), (2, 1, 0, 0);"
        "INSERT INTO kovra_fin.cliente (codigo_cliente, isenta_peps) VALUES (1, 0), (2, 1);"
        "INSERT INTO kovra_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente, situacao, sequencial_romaneio)"
        "  VALUES (1000, 1, 1, 'A', 77), (1001, 1, 2, 'A', 77);"
        "INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto,"
        "  id_campanha_fifo) VALUES (2000, 1000, 100, NULL), (2001, 1000, 101, NULL), (2002, 1001, 100, NULL),"
        "  (2003, 1000, 100, 50);");
  }
  void TearDown() override {
    definirEstacaoMensagens({});
    TesteModulo::TearDown();
  }
  // A stock unit of company 1 valid `validade` days from today (at the given time), printed
  // `impressa` days before today, with more columns set by `extra`.
  void caixa(const QString& numero, qint64 produto, int validade, int impressa = 0, const QString& extra = {},
             const QString& hora = "00:00") {
    execAdmin(QString("INSERT INTO kovra_pcp.lote_entrada (numero_caixa, codigo_empresa, sequencial_produto,"
                      " codigo_almoxarifado, id_parametro_lote, peso, data_validade, data_impressa, data_producao)"
                      " VALUES ('%1', 1, %2, 1, 2, 20, date_trunc('day', localtimestamp) + interval '%3 days' + time '%4',"
                      " date_trunc('day', localtimestamp) - interval '%5 days' + time '07:00',"
                      " date_trunc('day', localtimestamp) - interval '%5 days')")
                  .arg(numero)
                  .arg(produto)
                  .arg(validade)
                  .arg(hora)
                  .arg(impressa));
    if (!extra.isEmpty())
      execAdmin(QString("UPDATE kovra_pcp.lote_entrada SET %1 WHERE numero_caixa = '%2'").arg(extra, numero));
  }
  qint64 idCaixa(const QString& numero) {
    return valorAdmin("SELECT id_lote_entrada FROM kovra_pcp.lote_entrada WHERE numero_caixa = '" + numero + "'")
        .toLongLong();
  }
  EntradaPeps entrada(const QString& caixa, qint64 produto, qint64 item, qint64 pedido, int validade, int impressa = 0) {
    EntradaPeps e;
    e.numeroCaixa = caixa;
    e.sequencialProduto = produto;
    e.sequencialItemPedido = item;
    e.sequencialPedido = pedido;
    e.sequencialRomaneio = 77;
    e.codigoEmpresa = 1;
    e.codigoAlmoxarifado = 1;
    e.dataValidade = hoje.addDays(validade);
    e.dataProducao = hoje.addDays(-impressa);
    return e;
  }
  // The current campaign 50 "VERAO" of product 100 with `quantidade` boxes of any range.
  void campanha(int quantidade, const QString& faixa = "C", const QString& itemExtra = {}) {
    execAdmin(QString("INSERT INTO kovra_ven.campanha_fifo (id_campanha_fifo, descricao, tipo_faixa, codigo_empresa,"
                      " data_vigencia_final) VALUES (50, 'VERAO', '%1', 1, date_trunc('day', localtimestamp));"
                      "INSERT INTO kovra_ven.campanha_fifo_item (id_campanha_fifo, sequencial_produto, quantidade_disponivel,"
                      " data_validade_inicial, data_validade_final, data_producao_inicial, data_producao_final)"
                      " VALUES (50, 100, %2, NULL, NULL, NULL, NULL)")
                  .arg(faixa)
                  .arg(quantidade));
    if (!itemExtra.isEmpty()) execAdmin("UPDATE kovra_ven.campanha_fifo_item SET " + itemExtra);
  }
  // The session's key-97 list, in the module's own session.
  QString reservadas() {
    return valorUnico("SELECT string_agg(numero::text, ',' ORDER BY numero) FROM kovra.clausula_in WHERE chave = 97")
        .toString();
  }
  // The shipping message with this text, closed (or acted on).
  void esperarMensagem(const QString& texto, std::function<void(QDialog*)> acao = {}) {
    auto& passo = dialogos->esperar("TF_MensagemExpedicaoNovo", texto);
    if (acao) passo.agir(std::move(acao));
  }
  QDate hoje;
};

TEST_F(Peps, OnlyStockThatMayLeaveCountsAsOlder) {
  caixa("ROTULO", 100, 30);
  struct Caso {
    const char* nome;
    int validade;
    QString extra;
    bool conta;
  };
  const QList<Caso> casos = {
      {"an available older box", 20, {}, true},
      {"expired", -1, {}, false},
      {"shipped", 20, "expedido = 1", false},
      {"cancelled", 20, "cancelado = 1", false},
      {"blocked by its flag", 20, "bloqueado = 1", false},
      {"on an order line", 20, "sequencial_item_pedido = 2000", false},
      {"on a shipped row", 20, "id_item_pedido_lote = 1", false},
      {"a production leftover", 20, "id_parametro_lote = 1", false},
      {"without lot parameters", 20, "id_parametro_lote = NULL", true},
      {"returned by a customer", 20, "id_item_lote_devolucao = 5", false},
      {"in another company's warehouse", 20, "codigo_almoxarifado = 7", false},
      {"of another product", 20, "sequencial_produto = 101", false},
  };
  for (const Caso& c : casos) {
    execAdmin("DELETE FROM kovra_pcp.lote_entrada WHERE numero_caixa = 'VELHA'");
    caixa("VELHA", 100, c.validade, 0, c.extra);
    const FatosPeps f = carregarFatosPeps(entrada("ROTULO", 100, 2000, 1000, 30));
    ASSERT_TRUE(f.menorValidade) << c.nome;
    EXPECT_EQ(*f.menorValidade, hoje.addDays(c.conta ? 20 : 30)) << c.nome;
  }
  // The blocking history: its latest row decides.
  execAdmin("DELETE FROM kovra_pcp.lote_entrada WHERE numero_caixa = 'VELHA'");
  caixa("VELHA", 100, 20, 5);
  const qint64 velha = idCaixa("VELHA");
  execAdmin(QString("INSERT INTO kovra_pcp.hist_bloqueio_lote_entrada (id_lote_entrada, bloqueado, data_operacao) VALUES"
                    " (%1, 1, localtimestamp - interval '2 days')").arg(velha));
  EXPECT_EQ(*carregarFatosPeps(entrada("ROTULO", 100, 2000, 1000, 30)).menorValidade, hoje.addDays(30));
  execAdmin(QString("INSERT INTO kovra_pcp.hist_bloqueio_lote_entrada (id_lote_entrada, bloqueado, data_operacao) VALUES"
                    " (%1, 0, localtimestamp - interval '1 day')").arg(velha));
  EXPECT_EQ(*carregarFatosPeps(entrada("ROTULO", 100, 2000, 1000, 30)).menorValidade, hoje.addDays(20));
  // Returned boxes count when the company says so.
  execAdmin("UPDATE kovra_pcp.lote_entrada SET id_item_lote_devolucao = 5 WHERE numero_caixa = 'VELHA'");
  EXPECT_EQ(*carregarFatosPeps(entrada("ROTULO", 100, 2000, 1000, 30)).menorValidade, hoje.addDays(30));
  execAdmin("UPDATE kovra_ven.parametros SET incluir_devolucao_peps = 1");
  EXPECT_EQ(*carregarFatosPeps(entrada("ROTULO", 100, 2000, 1000, 30)).menorValidade, hoje.addDays(20));
  // A box reserved for a current campaign is never the older stock (the campaign reserves the
  // box produced first: VELHA).
  execAdmin("UPDATE kovra_ven.parametros SET incluir_devolucao_peps = 0;"
            "UPDATE kovra_pcp.lote_entrada SET id_item_lote_devolucao = NULL");
  campanha(1);
  const FatosPeps f = carregarFatosPeps(entrada("ROTULO", 100, 2000, 1000, 30));
  EXPECT_EQ(*f.menorValidade, hoje.addDays(30));
  EXPECT_EQ(reservadas(), QString::number(velha));
}

TEST_F(Peps, ValidityWarnsAtTheAlertDaysAndRefusesAtTheBlockDaysWithTheOlderLabelsListed) {
  caixa("ROTULO", 100, 30);
  caixa("VELHA", 100, 27);
  // 3 days newer with 2 alert and 5 block days: warned, with "&Detalhes" listing the older box.
  esperarMensagem(TextoValidade, [](QDialog* d) {
    ASSERT_TRUE(estacaoMensagens().contextoDetalhe);
    auto* detalhes = d->findChild<QPushButton*>("B_Detalhes");
    ASSERT_NE(detalhes, nullptr);
    detalhes->click();
  });
  dialogos->esperar("TF_MensagemExpedicaoNovoDetalheEtiqueta");  // opened from inside the message
  const DecisaoPeps d = verificarRegrasPeps(entrada("ROTULO", 100, 2000, 1000, 30));
  EXPECT_EQ(d.resultado, R::Aviso);
  EXPECT_EQ(d.codigoProdutoMsg, 100);
  EXPECT_EQ(d.dataBaseMsg, hoje.addDays(30));
  ASSERT_EQ(dialogos->registradas.size(), 2);
  const Interacao& m = dialogos->registradas[0];
  EXPECT_EQ(m.tipo, "TF_MensagemExpedicaoNovo");
  EXPECT_EQ(m.texto, TextoValidade);
  EXPECT_EQ(m.tamanhoFonte, 16);
  EXPECT_TRUE(m.detalhes["multiLinha"].toBool());
  EXPECT_TRUE(m.detalhes["detalhes"].toBool());
  EXPECT_EQ(dialogos->registradas[1].tipo, "TF_MensagemExpedicaoNovoDetalheEtiqueta");
  EXPECT_EQ(dialogos->registradas[1].detalhes["datas"].toInt(), 1);
  // The station's own details hook is back once the message is gone.
  EXPECT_FALSE(estacaoMensagens().contextoDetalhe);

  // 5 days newer: refused as every refusal of a reading: the reading's transaction is rolled back
  // before the message shows, then the reading ends. The station's state keeps what its details
  // list reads.
  dialogos->limpar();
  execAdmin("UPDATE kovra_pcp.lote_entrada SET data_validade = data_validade - interval '2 days'"
            " WHERE numero_caixa = 'VELHA'");
  ASSERT_TRUE(Database1().iniciarTransacao());
  executarSql("UPDATE kovra_pcp.lote_entrada SET peso = 99 WHERE numero_caixa = 'ROTULO'");
  bool emTransacaoNaMensagem = true;
  esperarMensagem(TextoValidade, [&](QDialog*) { emTransacaoNaMensagem = Database1().emTransacao(); });
  EstadoEstacao estado;
  EXPECT_THROW(verificarRegrasPeps(estado, entrada("ROTULO", 100, 2000, 1000, 30)), Abortar);
  EXPECT_FALSE(emTransacaoNaMensagem);
  EXPECT_EQ(valorAdmin("SELECT peso FROM kovra_pcp.lote_entrada WHERE numero_caixa = 'ROTULO'").toInt(), 20);
  EXPECT_EQ(dialogos->textos(), QStringList{TextoValidade});
  EXPECT_EQ(estado.codigo_produto_msg, 100);
  EXPECT_EQ(estado.data_base_msg, hoje.addDays(30));
  EXPECT_FALSE(estado.habilita_peps);  // by validity

  // Both counts 0: one day newer is refused.
  dialogos->limpar();
  execAdmin("UPDATE kovra_ven.linha SET dias_alerta_peps = 0, dias_bloqueio_peps = 0 WHERE sequencial_linha = 10;"
            "UPDATE kovra_pcp.lote_entrada SET data_validade = date_trunc('day', localtimestamp) + interval '29 days'"
            " WHERE numero_caixa = 'VELHA'");
  esperarMensagem(TextoValidade);
  EXPECT_THROW(verificarRegrasPeps(entrada("ROTULO", 100, 2000, 1000, 30)), Abortar);
}

TEST_F(Peps, WholeDaysTheTimeOfDayOfTheOlderStockNeverDecides) {
  // One block day. The older box expires late in the evening of the day before the label's date:
  // a whole day older, refused (not 1 hour older).
  execAdmin("UPDATE kovra_ven.linha SET dias_alerta_peps = 1, dias_bloqueio_peps = 1 WHERE sequencial_linha = 10");
  caixa("ROTULO", 100, 30, 0, {}, "06:00");
  caixa("VELHA", 100, 29, 0, {}, "23:00");
  esperarMensagem(TextoValidade);
  EXPECT_THROW(verificarRegrasPeps(entrada("ROTULO", 100, 2000, 1000, 30)), Abortar);
  // Another box of the label's own day, even hours earlier than the label's, is not older stock.
  dialogos->limpar();
  execAdmin("DELETE FROM kovra_pcp.lote_entrada WHERE numero_caixa = 'VELHA'");
  caixa("MESMODIA", 100, 30, 0, {}, "01:00");
  EXPECT_NO_THROW(verificarRegrasPeps(entrada("ROTULO", 100, 2000, 1000, 30)));
  EXPECT_TRUE(dialogos->registradas.isEmpty());
}

TEST_F(Peps, ProductionFromTheCriterionDateWithTheCompanysDays) {
  // Line 11 by production with the company's 2/5 days; the older box was printed 3 days earlier.
  caixa("ROTULO", 101, 30, 0);
  caixa("VELHA", 101, 30, 3);
  esperarMensagem(TextoProducaoAlerta);
  DecisaoPeps d = verificarRegrasPeps(entrada("ROTULO", 101, 2001, 1000, 30, 0));
  EXPECT_EQ(d.resultado, R::Aviso);
  EXPECT_EQ(dialogos->textos(), QStringList{TextoProducaoAlerta});
  EXPECT_EQ(d.dataBaseMsg, hoje);
  // The line's first shipping criterion starts 2 days ago: the older box is before it.
  dialogos->limpar();
  execAdmin("INSERT INTO kovra_ven.criterio_expedicao (id_criterio_expedicao, sequencial_item_pedido, criterio,"
            " data_inicial) VALUES (1, 2001, 'P', localtimestamp - interval '2 days'),"
            " (2, 2001, 'P', localtimestamp - interval '30 days')");
  d = verificarRegrasPeps(entrada("ROTULO", 101, 2001, 1000, 30, 0));
  EXPECT_EQ(d.resultado, R::Aceita);
  EXPECT_TRUE(dialogos->registradas.isEmpty());
}

TEST_F(Peps, CampaignReservationAndWhoIsSpared) {
  caixa("ROTULO", 100, 30);
  caixa("OUTRA", 100, 31);
  campanha(2);
  // The reservation fills this session's key 97 with the two boxes.
  etiquetasCampanhaFifo(1, 100, 0);
  EXPECT_EQ(reservadas(), QString("%1,%2").arg(idCaixa("ROTULO")).arg(idCaixa("OUTRA")));
  // Called again it keeps the list as it is; it follows the campaign when it changes.
  etiquetasCampanhaFifo(1, 100, 0);
  EXPECT_EQ(reservadas(), QString("%1,%2").arg(idCaixa("ROTULO")).arg(idCaixa("OUTRA")));
  execAdmin("UPDATE kovra_ven.campanha_fifo_item SET quantidade_disponivel = 1");
  etiquetasCampanhaFifo(1, 100, 0);
  EXPECT_EQ(reservadas(), QString::number(idCaixa("ROTULO")));
  etiquetasCampanhaFifo(1, 101, 0);  // another product: no campaign, an empty list
  EXPECT_EQ(reservadas(), QString());
  // The oldest-stock look-up leaves out what the campaigns reserve and sees it again once nothing
  // is reserved. Whether the session's list holds anything is kept with the session, and a
  // rollback takes it back with the list.
  auto menorValidade = [] {
    return valorUnico("SELECT kovra_pcp.menor_data_validade_peps(1, 100, 0)").toDateTime().date();
  };
  auto listaCheia = [] { return valorUnico("SELECT current_setting('kovra.reserva_campanha', true)").toString(); };
  const QDate hoje = valorUnico("SELECT localtimestamp").toDateTime().date();
  EXPECT_EQ(listaCheia(), "");
  EXPECT_EQ(menorValidade(), hoje.addDays(31));  // ROTULO reserved
  EXPECT_EQ(listaCheia(), "1");
  {
    Transacao t;
    execAdmin("UPDATE kovra_ven.campanha_fifo_item SET quantidade_disponivel = 0");
    EXPECT_EQ(menorValidade(), hoje.addDays(30));
    EXPECT_EQ(reservadas(), QString());
    EXPECT_EQ(listaCheia(), "");
  }
  EXPECT_EQ(reservadas(), QString::number(idCaixa("ROTULO")));
  EXPECT_EQ(listaCheia(), "1");
  EXPECT_EQ(menorValidade(), hoje.addDays(30));  // the campaign has nothing left
  EXPECT_EQ(reservadas(), QString());
  execAdmin("UPDATE kovra_ven.campanha_fifo_item SET quantidade_disponivel = 2");
  // A line without campaign: the campaign's 2 reserved boxes cover the 2 available.
  esperarMensagem(TextoCampanha);
  EXPECT_THROW(verificarCampanhaFifo("ROTULO", 100, 2000, 1000, 1), Abortar);
  EXPECT_EQ(dialogos->textos(), QStringList{TextoCampanha});
  EXPECT_EQ(dialogos->registradas[0].tamanhoFonte, 16);
  EXPECT_FALSE(dialogos->registradas[0].detalhes["detalhes"].toBool());
  // The same through the PEPS rules (by validity the label is the oldest box).
  dialogos->limpar();
  esperarMensagem(TextoCampanha);
  EXPECT_THROW(verificarRegrasPeps(entrada("ROTULO", 100, 2000, 1000, 30)), Abortar);
  EXPECT_EQ(dialogos->textos(), QStringList{TextoCampanha});
  // The line that sells the campaign takes it.
  dialogos->limpar();
  EXPECT_NO_THROW(verificarCampanhaFifo("ROTULO", 100, 2003, 1000, 1));
  EXPECT_NO_THROW(verificarRegrasPeps(entrada("ROTULO", 100, 2003, 1000, 30)));
  // A release of the order for the product: nothing is checked.
  execAdmin("INSERT INTO kovra_ven.liberacao_peps (sequencial_pedido, sequencial_produto) VALUES (1000, 100)");
  EXPECT_NO_THROW(verificarRegrasPeps(entrada("ROTULO", 100, 2000, 1000, 30)));
  EXPECT_TRUE(dialogos->registradas.isEmpty());
  // An exempt client still gets the campaign check.
  esperarMensagem(TextoCampanha);
  EXPECT_THROW(verificarRegrasPeps(entrada("ROTULO", 100, 2002, 1001, 30)), Abortar);
  EXPECT_EQ(dialogos->textos(), QStringList{TextoCampanha});
  // Scale mode: only the campaign check, whatever the line says.
  dialogos->limpar();
  esperarMensagem(TextoCampanha);
  EntradaPeps balanca = entrada("ROTULO", 100, 2000, 1001, 30);
  balanca.modoBalanca = true;
  EXPECT_THROW(verificarRegrasPeps(balanca), Abortar);
  // A box of the campaign shipped on an open order of the campaign spends one reservation: one box
  // is free again.
  dialogos->limpar();
  execAdmin("INSERT INTO kovra_ven.item_pedido_lote (sequencial_item_pedido, numero_caixa, peso) VALUES (2003, 'X9', 10)");
  EXPECT_NO_THROW(verificarCampanhaFifo("ROTULO", 100, 2000, 1000, 1));
  // A validity range that leaves the label's box out.
  execAdmin("DELETE FROM kovra_ven.item_pedido_lote");
  execAdmin("DELETE FROM kovra_ven.campanha_fifo; DELETE FROM kovra_ven.campanha_fifo_item");
  campanha(5, "F", "data_validade_inicial = date_trunc('day', localtimestamp) + interval '31 days',"
                   " data_validade_final = date_trunc('day', localtimestamp) + interval '31 days'");
  EXPECT_NO_THROW(verificarCampanhaFifo("ROTULO", 100, 2000, 1000, 1));
  esperarMensagem(TextoCampanha);
  EXPECT_THROW(verificarCampanhaFifo("OUTRA", 100, 2000, 1000, 1), Abortar);  // its last day, whatever the time
}

TEST_F(Peps, ThirdPartysWarehouseSkipsEverything) {
  caixa("ROTULO", 100, 30, 0, "codigo_almoxarifado = 2");
  caixa("VELHA", 100, 20);
  campanha(9);
  EntradaPeps e = entrada("ROTULO", 100, 2000, 1000, 30);
  e.codigoAlmoxarifado = 2;
  EXPECT_NO_THROW(verificarRegrasPeps(e));
  EXPECT_TRUE(dialogos->registradas.isEmpty());
}

}  // namespace
