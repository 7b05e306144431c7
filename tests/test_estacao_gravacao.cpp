// The writer of the loading station on the literal plant: the client-controlled mode (nothing
// committed until the flow ends; a rollback removes the rows; a refused piece undoes the whole
// flow), the shipped weight of a hook-rail carcass stored with its label and never by a refused
// reading, the shelf slot of the row just written, the pallet that dismantles itself, the pieces
// of a composite label, and the exact rounding of shares.
#include <gtest/gtest.h>

#include "foundation/Dados.h"
#include "station/GravacaoExpedicao.h"
#include "station/MensagensAceitacao.h"
#include "station/RegrasMercado.h"
#include "station/TransacaoEstacao.h"
#include "tests/support/PlantaExpedicao.h"

using namespace kovra;
using namespace kovra::teste;
namespace M = kovra::MensagemAceitacao;

namespace {

class Gravacao : public TesteEstacao {
 protected:
  // A box number handed to the acceptance as a client-controlled flow hands it (no reading door).
  void validar(NucleoEstacao& e, int caixa) {
    e.estado.etiqueta.reset();
    e.estado.CodBarra = Literal::caixa(caixa);
    e.aceitacao.validarEtiqueta();
  }
  // Rows of a box as the station's own session sees them (inside its transaction).
  int linhasNaSessao(int caixa) {
    return valorUnico("SELECT count(*) FROM kovra_ven.item_pedido_lote WHERE numero_caixa = :C",
                      {{"C", Literal::caixa(caixa)}})
        .toInt();
  }
};

}  // namespace

TEST_F(Gravacao, AClientControlledFlowCommitsOnceAtItsEnd) {
  NucleoEstacao& e = abrir();
  irParaItem(Literal::ItemPicanha);
  // Rolled back at its end: nothing stays.
  {
    FluxoControladoPeloCliente fluxo(e.estado);
    validar(e, 101);
    validar(e, 102);
    roteiro->conferir();
    EXPECT_TRUE(e.gravacao.lendoGancheira());
    EXPECT_EQ(linhasNaSessao(101) + linhasNaSessao(102), 2);
    EXPECT_EQ(valorUnico("SELECT tara_total FROM kovra_pcp.lote_entrada WHERE id_lote_entrada = 101").toString(), "0");
    // Nothing is committed while the flow runs: another session sees nothing.
    EXPECT_EQ(linhasDaCaixa(101) + linhasDaCaixa(102), 0);
    EXPECT_TRUE(Database1().emTransacao());
    fluxo.concluir(false);
  }
  EXPECT_EQ(linhasDaCaixa(101) + linhasDaCaixa(102), 0);
  EXPECT_EQ(totais(Literal::ItemPicanha), "1|20.110|0");
  EXPECT_EQ(valor("SELECT expedido || '|' || tara_total FROM kovra_pcp.lote_entrada WHERE id_lote_entrada = 101").toString(),
            "0|0.95");
  // Committed at its end: both rows at once.
  {
    FluxoControladoPeloCliente fluxo(e.estado);
    validar(e, 101);
    validar(e, 102);
    EXPECT_EQ(linhasDaCaixa(101) + linhasDaCaixa(102), 0);
    fluxo.concluir(e.estado.gravou);
  }
  EXPECT_EQ(linhasDaCaixa(101) + linhasDaCaixa(102), 2);
  EXPECT_EQ(totais(Literal::ItemPicanha), "3|60.313|0");
  EXPECT_FALSE(Database1().emTransacao());
  // A refused piece undoes the whole flow, and the flow's end finds nothing to commit.
  const QString quando = valor("SELECT to_char(data_movimentacao, 'DD/MM/YYYY HH24:MI:SS') FROM kovra_ven.item_pedido_lote"
                               " WHERE numero_caixa = '00000000110'")
                             .toString();
  {
    FluxoControladoPeloCliente fluxo(e.estado);
    validar(e, 103);
    EXPECT_EQ(linhasNaSessao(103), 1);
    roteiro->mensagem(M::jaExpedido("1001", "100", quando), 12);
    validar(e, 110);
    roteiro->conferir();
    EXPECT_FALSE(e.estado.gravou);
    EXPECT_FALSE(Database1().emTransacao());
    fluxo.concluir(e.estado.gravou);
  }
  EXPECT_EQ(linhasDaCaixa(103), 0);
  EXPECT_EQ(totais(Literal::ItemPicanha), "3|60.313|0");
}

TEST_F(Gravacao, ACarcassShippedWeightIsStoredWithItsLabelAndNeverByARefusal) {
  // The hind quarter of carcass 123 (box 401, a "T" carcass) on the line of a destination market
  // that names no procedence: refused by the market rules. Its weight confirmed at the scale.
  execAdmin("UPDATE kovra_ven.produto SET peso_bruto = 60 WHERE sequencial_produto = 2001");
  NucleoEstacao& e = abrir();
  e.estado.v_confirma_peso_expedicao = 1;
  e.estado.peso_liquido_estabilizado = *Decimal::ler("61.5");
  roteiro->mensagem(MensagemMercado::SemProcedencia, 18, true);
  e.leitura.lerCodigoDigitado(rotulo(401, "7891234200012"));
  roteiro->conferir();
  EXPECT_EQ(valor("SELECT coalesce(peso_expedido::text, '-') || '|' || coalesce(peso_base_quebra::text, '-')"
                  " FROM kovra_pcp.lote_entrada WHERE id_lote_entrada = 401")
                .toString(),
            "-|-");
  EXPECT_EQ(linhasDaCaixa(401), 0);
  // Without the market: shipped at the scale's weight, stored on the unit with the row.
  execAdmin("UPDATE kovra_ven.item_pedido SET id_destino_abate = NULL WHERE sequencial_item_pedido = 10013");
  e.estado.peso_liquido_estabilizado = *Decimal::ler("61.5");
  EXPECT_TRUE(e.leitura.lerCodigoDigitado(rotulo(401, "7891234200012")));
  roteiro->conferir();
  EXPECT_EQ(valor("SELECT peso_expedido || '|' || peso_base_quebra FROM kovra_pcp.lote_entrada WHERE id_lote_entrada = 401")
                .toString(),
            "61.5|61.5");
  EXPECT_EQ(valor("SELECT peso FROM kovra_ven.item_pedido_lote WHERE numero_caixa = '00000000401'").toString(), "61.5");
  // The replication mode lasted for the write only.
  EXPECT_EQ(valorUnico("SELECT kovra.pkg_rpl__replication_mode()").toInt(), 0);
}

TEST_F(Gravacao, TheShelfSlotReleasedIsTheOneOfTheRowJustWritten) {
  execAdmin("INSERT INTO kovra_pcp.prateleira (id_prateleira, numero_prateleira, corredor, codigo_empresa)"
            " VALUES (1, '7', 'A', 1);"
            "INSERT INTO kovra_pcp.item_prateleira (id_item_prateleira, id_prateleira, nivel, posicao, id_lote_entrada)"
            " VALUES (11, 1, 2, 3, 104), (12, 1, 2, 4, 105);"
            "UPDATE kovra_pcp.lote_entrada SET data_validade = data_validade - interval '1 day' WHERE id_lote_entrada = 105");
  NucleoEstacao& e = abrir();
  // Another shelved box of the product keeps less: refused, naming it and its place.
  roteiro->mensagem(M::prateleiraValidadeMenor("00000000105", "A/7/2/4"), 20, true);
  e.leitura.lerCodigoDigitado(rotulo(104));
  roteiro->conferir();
  EXPECT_EQ(linhasDaCaixa(104), 0);
  // The older box first: its own slot is emptied and its row points at it.
  EXPECT_TRUE(e.leitura.lerCodigoDigitado(rotulo(105)));
  roteiro->conferir();
  EXPECT_EQ(valor("SELECT string_agg(id_item_prateleira || ':' || coalesce(id_lote_entrada::text, '-'), ','"
                  " ORDER BY id_item_prateleira) FROM kovra_pcp.item_prateleira")
                .toString(),
            "11:104,12:-");
  EXPECT_EQ(valor("SELECT id_item_prateleira FROM kovra_ven.item_pedido_lote WHERE numero_caixa = '00000000105'").toInt(),
            12);
  // Same validity on the shelf as another box: a warning, and the box goes.
  execAdmin("UPDATE kovra_pcp.lote_entrada SET data_validade = data_validade - interval '1 day' WHERE id_lote_entrada = 104;"
            "INSERT INTO kovra_pcp.item_prateleira (id_item_prateleira, id_prateleira, nivel, posicao, id_lote_entrada)"
            " VALUES (13, 1, 3, 1, 106);"
            "UPDATE kovra_pcp.lote_entrada SET data_validade = (SELECT data_validade FROM kovra_pcp.lote_entrada"
            " WHERE id_lote_entrada = 104) WHERE id_lote_entrada = 106");
  roteiro->mensagem(M::prateleiraProduzidaAntes("00000000106", "A/7/3/1"), 14);
  EXPECT_TRUE(e.leitura.lerCodigoDigitado(rotulo(104)));
  roteiro->conferir();
  EXPECT_EQ(linhasDaCaixa(104), 1);
}

TEST_F(Gravacao, APalletThatDismantlesItselfGoesWithTheBox) {
  execAdmin("UPDATE kovra_pcp.lote_entrada SET id_pallet = 2 WHERE id_lote_entrada IN (106, 107)");
  NucleoEstacao& e = abrir();
  EXPECT_TRUE(e.leitura.lerCodigoDigitado(rotulo(106)));
  roteiro->conferir();
  EXPECT_EQ(linhasDaCaixa(106), 1);
  EXPECT_EQ(valor("SELECT count(*) FROM kovra_pcp.lote_entrada WHERE id_pallet = 2").toInt(), 0);
  EXPECT_EQ(valor("SELECT string_agg(id_lote_entrada || ':' || operacao, ',' ORDER BY id_lote_entrada)"
                  " FROM kovra_pcp.pallet_log WHERE id_pallet = 2 AND operacao = 3")
                .toString(),
            "106:3,107:3");
}

TEST_F(Gravacao, ACompositeLabelWritesItsPiecesChainedOrNone) {
  // A composite line: the carcass in three quarters, each with its own label under the carcass's
  // traceability number.
  execAdmin(
      "INSERT INTO kovra_ven.produto (sequencial_produto, codigo_produto, codigo_empresa, sequencial_linha, descricao,"
      " tipo_classificacao, peso_bruto, romaneio_composicao, dias_validade, apuracao_quantidade_expedida, forma_movimentacao)"
      " VALUES (5002, 5002, 1, 2, 'CAPOTE', 'CCO', 250, 0, 15, 0, 'N');"
      "INSERT INTO kovra_ven.composicao (sequencial_produto, sequencial_produto_filho, quantidade, percentual_peso,"
      " codigo_almoxarifado) VALUES (5002, 2001, 1, 48, 1), (5002, 2003, 1, 12, 1), (5002, 2002, 1, 40, 1);"
      "INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade,"
      " quantidade_original, quantidade_corte, quantidade_faturar, tipo_unidade_medida, expedido, modo_embarque,"
      " desativar_contrato) VALUES (10016, 1001, 5002, 2, 2, 0, 2, 'U', 0, 'L', 1);"
      "INSERT INTO kovra_pcp.lote_entrada (id_lote_entrada, codigo_empresa, numero_caixa, sequencial_produto, codigo_almoxarifado,"
      " peso, quantidade, expedido, cancelado) VALUES"
      " (901, 1, 'R0000000000123A1', 2001, 1, 61.401, 1, 0, 0), (903, 1, 'R0000000000123A3', 2002, 1, 50.2, 1, 0, 0)");
  NucleoEstacao& e = abrir();
  ContextoAceitacao c;
  c.numeroCaixa = "R0000000000123A";
  c.sequencialItemPedido = 10016;
  c.linha = e.gravacao.lerLinha(10016);
  c.dataProducao = QDate::currentDate();
  e.estado.vComposicaoCapote = true;
  e.estado.CodBarra = "R0000000000123A";
  e.estado.peso = *Decimal::ler("123.45");
  // The P.A. has no label: refused, and none of the pieces is written.
  roteiro->mensagem(M::composicaoSemEtiqueta("2003"), 20, true);
  EXPECT_EQ(e.gravacao.gravarItemPedidoLote(c, 1, 0), ResultadoGravacao::Recusada);
  roteiro->conferir();
  EXPECT_EQ(valor("SELECT count(*) FROM kovra_ven.item_pedido_lote WHERE sequencial_item_pedido = 10016").toInt(), 0);
  // With its label: three rows, the later two chained to the first.
  execAdmin("INSERT INTO kovra_pcp.lote_entrada (id_lote_entrada, codigo_empresa, numero_caixa, sequencial_produto,"
            " codigo_almoxarifado, peso, quantidade, expedido, cancelado) VALUES"
            " (902, 1, 'R0000000000123A2', 2003, 1, 11.85, 1, 0, 0)");
  e.estado.CodBarra = "R0000000000123A";
  EXPECT_EQ(e.gravacao.gravarItemPedidoLote(c, 1, 0), ResultadoGravacao::Gravada);
  EXPECT_EQ(valor("SELECT string_agg(numero_caixa || ':' || peso || ':' || sequencial_produto || ':' ||"
                  " CASE WHEN id_item_pedido_lote_capote IS NULL THEN 'primeira'"
                  " WHEN id_item_pedido_lote_capote = (SELECT min(id_item_pedido_lote) FROM kovra_ven.item_pedido_lote"
                  " WHERE sequencial_item_pedido = 10016) THEN 'ligada' ELSE '?' END, ',' ORDER BY id_item_pedido_lote)"
                  " FROM kovra_ven.item_pedido_lote WHERE sequencial_item_pedido = 10016")
                .toString(),
            "R0000000000123A2:11.85:2003:primeira,R0000000000123A3:50.2:2002:ligada,R0000000000123A1:61.401:2001:ligada");
  EXPECT_EQ(valor("SELECT count(*) FROM kovra_pcp.lote_entrada WHERE id_lote_entrada BETWEEN 901 AND 903 AND expedido = 1")
                .toInt(),
            3);
}

TEST(GravacaoRegras, SharesAreRoundedHalfToEven) {
  struct Caso {
    const char* valor;
    int casas;
    const char* esperado;
  };
  for (const Caso& c : {Caso{"12.0006", 2, "12"}, Caso{"12.005", 2, "12"}, Caso{"12.015", 2, "12.02"},
                        Caso{"12.0051", 2, "12.01"}, Caso{"-12.005", 2, "-12"}, Caso{"-12.015", 2, "-12.02"},
                        Caso{"7.5", 0, "8"}, Caso{"6.5", 0, "6"}, Caso{"1.23", 3, "1.23"}, Caso{"49.3824", 3, "49.382"}})
    EXPECT_EQ(arredondarMeioPar(*Decimal::ler(c.valor), c.casas).textoSql(), c.esperado) << c.valor;
  // 40 % of 123.45 kg is 49.38; 12 % is 14.814 → 14.81.
  EXPECT_EQ(arredondarMeioPar((Decimal(40) * *Decimal::ler("123.45")).dividirPorPotenciaDeDez(2), 2).textoSql(), "49.38");
}
