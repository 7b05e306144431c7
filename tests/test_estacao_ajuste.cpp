// Fitting a box label to its order line, through the station's reading entry point on the literal
// plant: the weight line's minimum and maximum questions, the weight bounds ("PESO INVÁLIDO !…"),
// the product's own limits, the weight-out-of-range question with its log, a unit line's last
// unit closing the line, and the release of a complete line by a supervisor (with its log row),
// refused to a user without the right. And the plain decisions of the stage with tables of cases.
#include <algorithm>
#include <gtest/gtest.h>

#include "foundation/Dados.h"
#include "foundation/IdasVoltas.h"
#include "foundation/Dialogos.h"
#include "foundation/ResultadoPg.h"
#include "foundation/Valores.h"
#include "station/AjusteItemPedido.h"
#include "station/MensagensAceitacao.h"
#include "station/RegrasEstacao.h"
#include "tests/support/PlantaExpedicao.h"

using namespace kovra;
using namespace kovra::teste;
namespace M = kovra::MensagemAceitacao;

namespace {

const QString Dica = QStringLiteral(
    "Verifique Cadastro de Produtos aba \"Geral\" - \"Expedição\", ou o Percentual de Tolerância nos Parâmetros de "
    "Vendas, aba \"Expedição\"");

class Ajuste : public TesteEstacao {
 protected:
  void SetUp() override {
    TesteEstacao::SetUp();
    criarUsuarioPlanta("sup_libera", "senha1");
    criarUsuarioPlanta("sup_comum", "senha2");
    execAdmin("DELETE FROM kovra_rh.funcionario WHERE username IN ('SUP_LIBERA', 'SUP_COMUM');"
              "INSERT INTO kovra_rh.funcionario (username, nome, liberar_expedicao) VALUES"
              " ('SUP_LIBERA', 'SUPERVISORA', 1), ('SUP_COMUM', 'OPERADOR', 0)");
  }
  QString logs(qint64 item) {
    return valor(QStringLiteral("SELECT coalesce(string_agg(descricao || '|' || username || '|' || liberacao, ' ; '"
                                " ORDER BY id_item_pedido_log), '') FROM kovra_ven.item_pedido_log"
                                " WHERE sequencial_item_pedido = %1")
                     .arg(item))
        .toString();
  }
};

// Every row of a list, its values joined, as the list holds them.
QStringList linhasDaLista(const ConjuntoDados& lista) {
  QStringList r;
  for (int i = 0; i < lista.quantidade(); ++i) {
    QStringList valores;
    for (const QString& campo : lista.campos()) valores << campo + u'=' + lista.campo(i, campo).toString();
    r << valores.join(u';');
  }
  return r;
}

// Every row of a list with each value's type and nullness: what a whole read of it gives, to the
// type the data layer converts each value to.
QStringList valoresDaLista(const ConjuntoDados& lista) {
  QStringList r;
  for (int i = 0; i < lista.quantidade(); ++i) {
    QStringList valores;
    for (const QString& campo : lista.campos()) {
      const QVariant v = lista.campo(i, campo);
      valores << campo + u'=' + QLatin1String(v.typeName()) + (v.isNull() ? QStringLiteral(" NULL") : u' ' + v.toString());
    }
    r << valores.join(u';');
  }
  return r;
}

}  // namespace

TEST_F(Ajuste, AWeightLineAsksAtTheMinimumAndAboveTheMaximum) {
  // Line 10012: 100 kg of patinho, one box 30.5 kg: the range is 69.5 to 130.5 kg.
  NucleoEstacao& e = abrir();
  irParaItem(Literal::ItemPatinho);
  // Far from the minimum: written, the line stays open.
  EXPECT_TRUE(e.leitura.lerCodigoDigitado(rotulo(201, Literal::EanPatinho)));
  roteiro->conferir();
  EXPECT_EQ(totais(Literal::ItemPatinho), "1|25.201|0");
  // Between the minimum and the ordered weight: the operator closes the line.
  execAdmin("UPDATE kovra_ven.item_pedido SET quantidade_peso = 50 WHERE sequencial_item_pedido = 10012");
  roteiro->opcao("O peso desse produto atingiu o limite mínimo ! ", 1);
  e.leitura.lerCodigoDigitado(rotulo(202, Literal::EanPatinho));
  roteiro->conferir();
  EXPECT_EQ(totais(Literal::ItemPatinho), "2|75.202|1");
  // Above the maximum (95 kg shipped and a 39 kg box: 134 kg): "Não aceita o produto e Continua ?"
  // writes nothing; "Aceita o produto e Encerra ?" writes and closes.
  execAdmin("UPDATE kovra_ven.item_pedido SET quantidade_peso = 95, expedido = 0 WHERE sequencial_item_pedido = 10012;"
            "UPDATE kovra_pcp.lote_entrada SET peso = 39 WHERE id_lote_entrada = 203");
  roteiro->opcao("O peso desse produto ultrapassou o limite máximo! ", 1);
  e.leitura.lerCodigoDigitado(rotulo(203, Literal::EanPatinho));
  roteiro->conferir();
  EXPECT_EQ(linhasDaCaixa(203), 0);
  EXPECT_EQ(totais(Literal::ItemPatinho), "2|95|0");
  EXPECT_FALSE(Database1().emTransacao());
  roteiro->opcao("O peso desse produto ultrapassou o limite máximo! ", 3);
  e.leitura.lerCodigoDigitado(rotulo(203, Literal::EanPatinho));
  roteiro->conferir();
  EXPECT_EQ(linhasDaCaixa(203), 1);
  EXPECT_EQ(totais(Literal::ItemPatinho), "3|134|1");
  EXPECT_EQ(e.estado.contador_caixas, 3);
  EXPECT_EQ(etiquetasExpedidas, 3);
}

TEST_F(Ajuste, WeightsOutsideTheBoundsAreInvalidAndTheRangeAsks) {
  // Picanha: one box 30.5 kg, maximum 130 %, minimum 5 %, limit 140 %: 39.65, 1.525, 42.7 kg.
  execAdmin("UPDATE kovra_pcp.lote_entrada SET peso = 50 WHERE id_lote_entrada = 101;"
            "UPDATE kovra_pcp.lote_entrada SET peso = 1 WHERE id_lote_entrada = 102;"
            "UPDATE kovra_pcp.lote_entrada SET peso = 40 WHERE id_lote_entrada = 103");
  NucleoEstacao& e = abrir();
  const int antes = linhasExpedidas();
  roteiro->mensagem("PESO INVÁLIDO !\rAcima do Limite de 42,70.\r" + Dica, 19, true);
  e.leitura.lerCodigoDigitado(rotulo(101));
  roteiro->mensagem("PESO INVÁLIDO !\rAbaixo do Limite de 1,525.\r" + Dica, 19, true);
  e.leitura.lerCodigoDigitado(rotulo(102));
  roteiro->conferir();
  EXPECT_EQ(linhasExpedidas(), antes);
  // Above the range but within the limit: the question; "Não aceita o produto e Encerra ?" closes
  // the line without the label (with its log), "Aceita o produto e Continua ?" ships it (with its).
  roteiro->opcao("Peso menor que o mínimo ou maior que o máximo permitido! ", 2);
  e.leitura.lerCodigoDigitado(rotulo(103));
  roteiro->conferir();
  EXPECT_EQ(linhasDaCaixa(103), 0);
  EXPECT_EQ(totais(Literal::ItemPicanha), "1|20.110|1");
  EXPECT_EQ(logs(Literal::ItemPicanha), "(ENCERRAMENTO) - PRODUTO : 1001 - PEDIDO : 71001|KOVRA_TESTE|0");
  EXPECT_EQ(etiquetasExpedidas, 0);
  execAdmin("UPDATE kovra_ven.item_pedido SET expedido = 0 WHERE sequencial_item_pedido = 10011;"
            "DELETE FROM kovra_ven.item_pedido_log");
  roteiro->opcao("Peso menor que o mínimo ou maior que o máximo permitido! ", 3);
  e.leitura.lerCodigoDigitado(rotulo(103));
  roteiro->conferir();
  EXPECT_EQ(linhasDaCaixa(103), 1);
  EXPECT_EQ(totais(Literal::ItemPicanha), "2|60.110|0");
  EXPECT_EQ(logs(Literal::ItemPicanha),
            "(PESO FORA DA FAIXA) - PRODUTO : 1001 - PEDIDO : 71001 - PESO_MEDIO : 30,5 - PESO : 40|KOVRA_TESTE|0");
  // The product's own limits (net weight).
  execAdmin("UPDATE kovra_ven.produto SET peso_exped_maximo = 20 WHERE sequencial_produto = 1006");
  irParaItem(Literal::ItemPatinho);
  roteiro->mensagem("Produto com Peso Liquido acima do limite de 20,00 KG \r\nestipulado no cadastro de produtos!", 18, true);
  e.leitura.lerCodigoDigitado(rotulo(201, Literal::EanPatinho));
  roteiro->conferir();
  EXPECT_EQ(linhasDaCaixa(201), 0);
}

TEST_F(Ajuste, TheLastUnitClosesTheLineAndOnlyASupervisorReleasesMore) {
  // Picanha: 8 boxes ordered, 7 shipped.
  execAdmin("UPDATE kovra_ven.item_pedido SET quantidade_expedido = 7 WHERE sequencial_item_pedido = 10011");
  NucleoEstacao& e = abrir();
  EXPECT_TRUE(e.leitura.lerCodigoDigitado(rotulo(104)));
  roteiro->conferir();
  EXPECT_EQ(totais(Literal::ItemPicanha), "8|40.214|1");
  // The line is complete: the release question. Cancelled: nothing. Nine round trips: whether
  // the product is on the order and the line's criteria go with the first-in-first-out facts, and
  // the order list and the line read again go with the check that the box is still unshipped; the
  // lists show what the database holds.
  roteiro->opcao(M::QuantidadeAtingida, 0);
  const int idas = idasEVoltas(Database1().conexao(), [&] { e.leitura.lerCodigoDigitado(rotulo(105)); });
  roteiro->conferir();
  EXPECT_EQ(linhasDaCaixa(105), 0);
  EXPECT_EQ(idas, 9);
  const QStringList mostradas = linhasDaLista(*e.dados.Q_Itens);
  e.dados.Q_Itens->reabrir(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"));
  EXPECT_EQ(mostradas, linhasDaLista(*e.dados.Q_Itens));
  // A user without the right: the error box, nothing written, no log.
  roteiro->opcao(M::QuantidadeAtingida, 1).senha("SUP_COMUM", "senha2").caixa(TipoInteracao::Erro, M::SemPermissao);
  e.leitura.lerCodigoDigitado(rotulo(105));
  roteiro->conferir();
  EXPECT_EQ(linhasDaCaixa(105), 0);
  EXPECT_EQ(logs(Literal::ItemPicanha), "");
  // The password dialog cancelled: nothing.
  roteiro->opcao(M::QuantidadeAtingida, 1).senha("", "");
  e.leitura.lerCodigoDigitado(rotulo(105));
  roteiro->conferir();
  EXPECT_EQ(linhasDaCaixa(105), 0);
  // A supervisor with the right: the release log in the supervisor's name, and the box.
  roteiro->opcao(M::QuantidadeAtingida, 1).senha("SUP_LIBERA", "senha1");
  e.leitura.lerCodigoDigitado(rotulo(105));
  roteiro->conferir();
  EXPECT_EQ(linhasDaCaixa(105), 1);
  EXPECT_EQ(totais(Literal::ItemPicanha), "9|60.319|1");
  EXPECT_EQ(logs(Literal::ItemPicanha), "(LIBERACAO) - PRODUTO : 1001 - PEDIDO : 71001|SUP_LIBERA|1");
  EXPECT_FALSE(Database1().emTransacao());
}

TEST_F(Ajuste, AUnitLineOfPiecesCountsTheBoxPieces) {
  // Order 1002: ribs in boxes of 6 pieces, 12 pieces ordered: two boxes close the line.
  NucleoEstacao& e = abrir(1002);
  EXPECT_TRUE(e.leitura.lerCodigoDigitado(rotulo(301, "7891234100084", 12301, 6)));
  EXPECT_EQ(totais(Literal::ItemCostela), "6|12.301|0");
  EXPECT_EQ(valor("SELECT quantidade FROM kovra_ven.item_pedido_lote WHERE numero_caixa = '00000000301'").toString(), "6");
  EXPECT_TRUE(e.leitura.lerCodigoDigitado(rotulo(302, "7891234100084", 12302, 6)));
  EXPECT_EQ(totais(Literal::ItemCostela), "12|24.603|1");
  // A third box is over the ordered quantity of a complete line: the release question.
  roteiro->opcao(M::QuantidadeAtingida, 0);
  e.leitura.lerCodigoDigitado(rotulo(303, "7891234100084", 12303, 6));
  roteiro->conferir();
}

// --- Plain decisions ------------------------------------------------------------------------

TEST(AjusteRegras, WeightBoundsOfOneBox) {
  // Maximum 10 %, minimum 80 %, limit 30 % of a 20 kg box: 22, 16 and 26 kg.
  const LimitesPeso l = limitesPeso(Decimal(20), Decimal(10), Decimal(80), Decimal(30), Decimal(1));
  EXPECT_EQ(l.maximo, Decimal(22));
  EXPECT_EQ(l.minimo, Decimal(16));
  EXPECT_EQ(l.limite, Decimal(26));
  struct Caso {
    const char* peso;
    bool sobra;
    FaixaPeso faixa;
  };
  for (const Caso& c : {Caso{"26.001", false, FaixaPeso::AcimaDoLimite}, Caso{"26", false, FaixaPeso::AcimaDoMaximo},
                        Caso{"22.001", false, FaixaPeso::AcimaDoMaximo}, Caso{"22", false, FaixaPeso::Normal},
                        Caso{"16", false, FaixaPeso::Normal}, Caso{"15.999", false, FaixaPeso::AbaixoDoMinimo},
                        Caso{"15.999", true, FaixaPeso::Normal}})
    EXPECT_EQ(faixaPeso(l, *Decimal::ler(c.peso), c.sobra), c.faixa) << c.peso;
  // Pieces multiply the box; no pieces count one.
  EXPECT_EQ(limitesPeso(Decimal(20), Decimal(10), Decimal(80), Decimal(30), Decimal(3)).maximo, Decimal(66));
  EXPECT_EQ(limitesPeso(Decimal(20), Decimal(10), Decimal(80), Decimal(30), Decimal()).maximo, Decimal(22));
  EXPECT_EQ(recusaFaixaPeso(l, FaixaPeso::AcimaDoLimite)->mensagem, "PESO INVÁLIDO !\rAcima do Limite de 26,00.\r" + Dica);
  EXPECT_EQ(recusaFaixaPeso(l, FaixaPeso::AbaixoDoMinimo)->mensagem, "PESO INVÁLIDO !\rAbaixo do Limite de 16.\r" + Dica);
  EXPECT_FALSE(recusaFaixaPeso(l, FaixaPeso::AcimaDoMaximo));
}

TEST(AjusteRegras, QuantityDecisions) {
  // A weight line of 1000 kg, one box 20 kg: range 980 to 1020, 975 shipped.
  LinhaPedido p;
  p.tipoUnidadeMedida = "P";
  p.quantidadePedido = Decimal(1000);
  p.pesado = Decimal(975);
  p.minima = Decimal(980);
  p.maxima = Decimal(1020);
  using R = RamoQuantidade;
  EXPECT_EQ(decidirQuantidade(p, Decimal(20), Decimal(1)), (DecisaoQuantidade{R::PerguntarMinimo, 0, 0, true}));
  EXPECT_EQ(decidirQuantidade(p, Decimal(30), Decimal(1)), (DecisaoQuantidade{R::Gravar, 1, 1, true}));
  EXPECT_EQ(decidirQuantidade(p, Decimal(50), Decimal(1)), (DecisaoQuantidade{R::PerguntarMaximo, 0, 0, true}));
  EXPECT_EQ(decidirQuantidade(p, Decimal(4), Decimal(1)), (DecisaoQuantidade{R::Gravar, 1, 0, true}));
  // A standard weight (no range): past the ordered weight goes straight to the maximum question.
  p.minima = p.maxima = p.quantidadePedido;
  EXPECT_EQ(decidirQuantidade(p, Decimal(30), Decimal(1)).ramo, R::PerguntarMaximo);
  EXPECT_EQ(decidirQuantidade(p, Decimal(25), Decimal(1)), (DecisaoQuantidade{R::Gravar, 1, 1, true}));
  // A unit line of 10: the 10th box closes it; beyond it, the quantity question.
  LinhaPedido u;
  u.tipoUnidadeMedida = "U";
  u.quantidadePedido = u.minima = u.maxima = Decimal(10);
  u.pesado = Decimal(9);
  u.restante = Decimal(1);
  EXPECT_EQ(decidirQuantidade(u, Decimal(20), Decimal(1)), (DecisaoQuantidade{R::Gravar, 1, 1, false}));
  u.pesado = Decimal(8);
  u.restante = Decimal(2);
  EXPECT_EQ(decidirQuantidade(u, Decimal(20), Decimal(1)), (DecisaoQuantidade{R::Gravar, 1, 0, false}));
  u.pesado = Decimal(10);
  u.restante = Decimal();
  EXPECT_EQ(decidirQuantidade(u, Decimal(20), Decimal(1)), (DecisaoQuantidade{R::PerguntarMaximo, 0, 0, false}));
  // Pieces count on a line whose product counts pieces: 6 more on 8 of 12 is over.
  u.apuracaoQuantidade = true;
  u.quantidadePedido = Decimal(12);
  u.pesado = Decimal(8);
  u.restante = Decimal(4);
  EXPECT_EQ(decidirQuantidade(u, Decimal(20), Decimal(6)).ramo, R::PerguntarMaximo);
  EXPECT_EQ(decidirQuantidade(u, Decimal(20), Decimal(4)), (DecisaoQuantidade{R::Gravar, 1, 1, false}));
}

TEST(AjusteRegras, ShippingCriteria) {
  const QDate hoje(2024, 3, 10);
  EntradaCriterios e;
  e.hoje = hoje;
  e.dataProducao = QDate(2024, 3, 3);
  e.dataValidade = QDate(2024, 5, 3);
  e.numeroLote = "L1";
  e.criterios = {CriterioExpedicao{"P", QDate(2024, 3, 1), QDate(2024, 3, 5), {}, Decimal(10)}};
  e.expedidoLinha = Decimal(10);
  EXPECT_EQ(recusaCriterios(e)->mensagem, "Caixas excedidas na Data de Produção 03/03/2024!");
  e.expedidoLinha = Decimal(9);
  EXPECT_FALSE(recusaCriterios(e));
  e.dataProducao = QDate(2024, 3, 6);
  EXPECT_EQ(recusaCriterios(e)->mensagem, "Produto com Data de Produção fora da especificação dos critérios do pedido!");
  EXPECT_EQ(recusaCriterios(e)->tamanhoFonte, 15);
  e.dataProducao = hoje;
  EXPECT_EQ(recusaCriterios(e)->tamanhoFonte, 26);
  e.permiteProducaoDia = true;
  EXPECT_FALSE(recusaCriterios(e));
  e.criterios = {CriterioExpedicao{"L", {}, {}, "L2", Decimal(5)}};
  EXPECT_EQ(recusaCriterios(e)->mensagem, "Produto com Número de Lote fora da especificação dos critérios do pedido!");
  e.criterios = {CriterioExpedicao{"V", QDate(2024, 5, 1), QDate(2024, 5, 2), {}, Decimal(5)}};
  EXPECT_EQ(recusaCriterios(e)->mensagem, "Produto com Data de Validade fora da especificação dos critérios do pedido!");
  // Without criteria: today's production only when the line allows it; a future date when the
  // sales parameter validates it.
  e.criterios.clear();
  e.permiteProducaoDia = false;
  EXPECT_EQ(recusaCriterios(e)->mensagem, M::NaoCarregarHoje);
  e.dataProducao = hoje.addDays(1);
  EXPECT_FALSE(recusaCriterios(e));
  e.validarProducaoExpedicao = true;
  EXPECT_EQ(recusaCriterios(e)->mensagem, M::ProducaoFutura);
}

TEST(AjusteRegras, SalesOrderContract) {
  EntradaContrato c;
  c.ordemVendaLote = "100";
  c.ordemVendaLinha = "200";
  c.destinoLinha = "UNIAO EUROPEIA";
  EXPECT_EQ(recusaContrato(c)->mensagem,
            "Etiqueta não pertence a Ordem Venda 200 - UNIAO EUROPEIA\r\rEtiqueta lida foi produzida para a O.V. 100");
  c.ordemVendaLinha.clear();
  EXPECT_EQ(recusaContrato(c)->mensagem, "Etiqueta não pode ser expedida pois pertence a Ordem de Venda 100");
  c.ordemVendaLinha = "200";
  c.ordemVendaLote.clear();
  EXPECT_TRUE(recusaContrato(c)->mensagem.endsWith("\r\rEtiqueta lida foi produzida SEM CONTRATO"));
  c.desativarContrato = true;
  EXPECT_FALSE(recusaContrato(c));
  c.desativarContrato = false;
  c.contratoExportacao = "C";
  EXPECT_TRUE(recusaContrato(c)->mensagem.startsWith(
      "Sistema de validação de Ordem de Venda está com problemas de parametrização!\r"));
  EXPECT_TRUE(recusaContrato(c)->mensagem.endsWith("\rParâmetro \"Contrato Exportação\" deve ser igual a \"O\""));
}

TEST(AjusteRegras, ProductLimits) {
  LimitesProduto l;
  l.validarLimitePeso = true;
  l.tipoLimitePeso = "B";
  l.minimo = Decimal(10);
  l.maximo = Decimal(30);
  EXPECT_EQ(recusaLimitesProduto(l, Decimal(29), Decimal(31))->mensagem,
            "Produto com Peso Bruto acima do limite de 30,00 KG \r\nestipulado no cadastro de produtos!");
  EXPECT_FALSE(recusaLimitesProduto(l, Decimal(9), Decimal(29)));  // gross weight is the one held
  l.tipoLimitePeso = "L";
  EXPECT_EQ(recusaLimitesProduto(l, Decimal(9), Decimal(29))->mensagem,
            "Produto com Peso Liquido abaixo do limite de 10,00 KG \r\nestipulado no cadastro de produtos!");
  l.maximo.reset();
  EXPECT_FALSE(recusaLimitesProduto(l, Decimal(99), Decimal(99)));
  LimitesProduto m;
  m.utilizaPesoMinimo = true;
  m.pesoMinimoPedido = *Decimal::ler("20.5");
  EXPECT_EQ(recusaLimitesProduto(m, Decimal(20), Decimal(21))->mensagem, "O PESO MÍNIMO PARA ESTE PRODUTO É 20,50 KG!");
  EXPECT_FALSE(recusaLimitesProduto(m, Decimal(21), Decimal(21)));
}

// A plain box label read while a line of another product is selected, once the session has its
// statements: six round trips on the station's connection (the box's look-up, with BEGIN; the
// substitution check, with the reading's facts and the lines that may take the box; the
// first-in-first-out facts, with the line's criteria; the truck's weighing and load figures; the
// line's lock and read; the row with the commit, and the lists and the vehicle's figures read
// again), and the lists show what the commit wrote.
TEST_F(Ajuste, APlainLabelIsSixRoundTripsAndTheListsShowItsWrite) {
  NucleoEstacao& e = abrir();
  irParaItem(Literal::ItemPatinho);
  EXPECT_TRUE(e.leitura.lerPacoteLeitor(rotulo(101)));
  roteiro->conferir();
  const QString antes = totais(Literal::ItemPicanha);
  const qint64 etiquetasAntes = inteiro(e.dados.Q_Totais->campo(QStringLiteral("ETIQUETAS")));
  irParaItem(Literal::ItemPatinho);
  const int idas = idasEVoltas(Database1().conexao(), [&] { EXPECT_TRUE(e.leitura.lerPacoteLeitor(rotulo(102))); });
  roteiro->conferir();
  EXPECT_EQ(linhasDaCaixa(102), 1);
  EXPECT_NE(totais(Literal::ItemPicanha), antes);
  EXPECT_EQ(idas, 6);
  EXPECT_EQ(e.dados.itemAtual(), Literal::ItemPicanha);
  EXPECT_EQ(inteiro(e.dados.Q_Totais->campo(QStringLiteral("ETIQUETAS"))), etiquetasAntes + 1);
  const QStringList mostradas = linhasDaLista(*e.dados.Q_Itens);
  e.dados.Q_Itens->reabrir(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"));
  EXPECT_EQ(mostradas, linhasDaLista(*e.dados.Q_Itens));
}

TEST_F(Ajuste, AShippedLabelReadsEachListOnceAndTheListsShowIt) {
  NucleoEstacao& e = abrir();
  irParaItem(Literal::ItemPatinho);
  const qint64 etiquetasAntes = inteiro(e.dados.Q_Totais->campo(QStringLiteral("ETIQUETAS")));
  // Every read of a list is one model reset, or one change of data when the rows stay the same
  // rows; every order change reloads the order's lines. The manifest's orders: the same orders,
  // their figures changed in place. The order's lines: read whole (a model reset), or only the line
  // that changed (changed data).
  int pedidos = 0, pedidosReiniciados = 0, mudancasPedido = 0, itens = 0, linhasRelidas = 0, totaisLidos = 0;
  QObject::connect(e.dados.Q_Pedidos, &QAbstractItemModel::modelReset, [&] { ++pedidos, ++pedidosReiniciados; });
  QObject::connect(e.dados.Q_Pedidos, &QAbstractItemModel::dataChanged, [&] { ++pedidos; });
  QObject::connect(e.dados.Q_Pedidos, &ConjuntoDados::registroMudou, [&] { ++mudancasPedido; });
  QObject::connect(e.dados.Q_Itens, &QAbstractItemModel::modelReset, [&] { ++itens; });
  QObject::connect(e.dados.Q_Itens, &QAbstractItemModel::dataChanged, [&] { ++linhasRelidas; });
  QObject::connect(e.dados.Q_Totais, &QAbstractItemModel::modelReset, [&] { totaisLidos += e.dados.Q_Totais->ativo(); });
  const QStringList pedidosAntes = linhasDaLista(*e.dados.Q_Pedidos);

  EXPECT_TRUE(e.leitura.lerCodigoDigitado(rotulo(201, Literal::EanPatinho)));
  roteiro->conferir();
  EXPECT_EQ(totais(Literal::ItemPatinho), "1|25.201|0");
  EXPECT_EQ(pedidos, 1);
  EXPECT_EQ(pedidosReiniciados, 0);
  EXPECT_EQ(mudancasPedido, 1);
  // Only the written line changed: it alone is read again.
  EXPECT_EQ(itens, 0);
  EXPECT_EQ(linhasRelidas, 1);
  EXPECT_EQ(totaisLidos, 1);
  // What the screen shows is what the database holds after the write: the very rows a whole read
  // gives, the order's totals in every row included.
  EXPECT_EQ(e.dados.pedidoAtual(), Literal::Pedido);
  EXPECT_EQ(e.dados.itemAtual(), Literal::ItemPatinho);
  EXPECT_EQ(e.dados.Q_Itens->campo(QStringLiteral("PESADO")).toString(), "25.201");
  EXPECT_EQ(inteiro(e.dados.Q_Totais->campo(QStringLiteral("ETIQUETAS"))), etiquetasAntes + 1);
  const QStringList mostradas = linhasDaLista(*e.dados.Q_Itens);
  e.dados.Q_Itens->reabrir(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"));
  EXPECT_EQ(mostradas, linhasDaLista(*e.dados.Q_Itens));
  EXPECT_EQ(e.dados.itemAtual(), Literal::ItemPatinho);
  const QStringList pedidosMostrados = linhasDaLista(*e.dados.Q_Pedidos);
  EXPECT_NE(pedidosMostrados, pedidosAntes);
  e.dados.Q_Pedidos->reabrir(QStringLiteral("SEQUENCIAL_PEDIDO"));
  EXPECT_EQ(pedidosMostrados, linhasDaLista(*e.dados.Q_Pedidos));

  // The same box again at once: refused without a word, nothing written; the lists are read once
  // at most, and still agree.
  pedidos = mudancasPedido = itens = linhasRelidas = totaisLidos = 0;
  e.leitura.lerCodigoDigitado(rotulo(201, Literal::EanPatinho));
  roteiro->conferir();
  EXPECT_LE(pedidos, 1);
  EXPECT_EQ(itens, 0);
  EXPECT_LE(linhasRelidas, 1);
  EXPECT_LE(totaisLidos, 1);
  EXPECT_EQ(e.dados.itemAtual(), Literal::ItemPatinho);
  EXPECT_EQ(inteiro(e.dados.Q_Totais->campo(QStringLiteral("ETIQUETAS"))), etiquetasAntes + 1);
}

// Another line of the order changed meanwhile (another station's progress, an edit at the panel):
// that line is read again with the written one, where it stands. A line added to the list, or one
// that leaves it or moves in its sort: the whole list. Whatever was read, the screen shows what a
// whole read gives.
TEST_F(Ajuste, TheLinesChangedMeanwhileAreReadAgainAndALineAddedBringsTheWholeList) {
  NucleoEstacao& e = abrir();
  irParaItem(Literal::ItemPatinho);
  int itens = 0, linhasRelidas = 0;
  QObject::connect(e.dados.Q_Itens, &QAbstractItemModel::modelReset, [&] { ++itens; });
  QObject::connect(e.dados.Q_Itens, &QAbstractItemModel::dataChanged, [&] { ++linhasRelidas; });
  const auto comoUmaLeituraInteira = [&] {
    const QStringList mostradas = linhasDaLista(*e.dados.Q_Itens);
    e.dados.Q_Itens->reabrir(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"));
    EXPECT_EQ(mostradas, linhasDaLista(*e.dados.Q_Itens));
    irParaItem(Literal::ItemPatinho);
  };
  EXPECT_TRUE(e.leitura.lerCodigoDigitado(rotulo(201, Literal::EanPatinho)));
  roteiro->conferir();
  EXPECT_EQ(itens, 0);

  execAdmin("UPDATE kovra_ven.item_pedido SET quantidade_expedido = 3 WHERE sequencial_item_pedido = 10011");
  linhasRelidas = 0;
  EXPECT_TRUE(e.leitura.lerCodigoDigitado(rotulo(202, Literal::EanPatinho)));
  roteiro->conferir();
  EXPECT_EQ(itens, 0);
  EXPECT_EQ(linhasRelidas, 1);
  EXPECT_EQ(e.dados.itemAtual(), Literal::ItemPatinho);
  EXPECT_EQ(e.dados.Q_Itens->campo(QStringLiteral("PESADO")).toString(), "50.403");
  ASSERT_TRUE(e.dados.Q_Itens->localizar(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), Literal::ItemPicanha));
  EXPECT_EQ(inteiro(e.dados.Q_Itens->campo(QStringLiteral("QUANTIDADE_EXPEDIDO"))), 3);
  irParaItem(Literal::ItemPatinho);
  itens = 0;
  comoUmaLeituraInteira();
  EXPECT_EQ(itens, 1);

  // A line added to the order that this station does not list changes nothing on screen; one it
  // lists brings the whole list.
  execAdmin("INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade,"
            " quantidade_original, tipo_unidade_medida, modo_embarque)"
            " SELECT 10019, 1001, sequencial_produto, 1, 1, 'U', 'C' FROM kovra_ven.item_pedido"
            " WHERE sequencial_item_pedido = 10011;"
            "UPDATE kovra_pcp.lote_entrada SET peso = 5 WHERE id_lote_entrada IN (203, 204)");  // short of the minimum
  itens = 0;
  EXPECT_TRUE(e.leitura.lerCodigoDigitado(rotulo(203, Literal::EanPatinho)));
  roteiro->conferir();
  EXPECT_EQ(itens, 0);
  EXPECT_EQ(e.dados.itemAtual(), Literal::ItemPatinho);
  comoUmaLeituraInteira();
  execAdmin("UPDATE kovra_ven.item_pedido SET modo_embarque = 'L' WHERE sequencial_item_pedido = 10019");
  itens = 0;
  EXPECT_TRUE(e.leitura.lerCodigoDigitado(rotulo(204, Literal::EanPatinho)));
  roteiro->conferir();
  EXPECT_EQ(itens, 1);
  EXPECT_EQ(e.dados.itemAtual(), Literal::ItemPatinho);
  EXPECT_TRUE(e.dados.Q_Itens->localizar(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), 10019));
  irParaItem(Literal::ItemPatinho);
  comoUmaLeituraInteira();

  // A line gone from the order: the whole list.
  execAdmin("DELETE FROM kovra_ven.item_pedido WHERE sequencial_item_pedido = 10019");
  itens = 0;
  e.dados.atualizarItens(Literal::ItemPatinho);
  EXPECT_EQ(itens, 1);
  EXPECT_FALSE(e.dados.Q_Itens->localizar(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), 10019));
}

// A station that lists only the lines of its shipping place: the lines whose product's production
// line ships elsewhere are left out, whole read or changed lines read again.
TEST_F(Ajuste, AStationOfOneShippingPlaceListsOnlyItsLines) {
  NucleoEstacao& e = abrir();
  execAdmin("UPDATE kovra_ven.linha SET local_embarque = 2 WHERE sequencial_linha = (SELECT sequencial_linha"
            " FROM kovra_ven.produto p JOIN kovra_ven.item_pedido i ON i.sequencial_produto = p.sequencial_produto"
            " WHERE i.sequencial_item_pedido = 10012)");
  e.estado.parametros.filtraTipoEmbarque = true;
  e.estado.modo = ModoEmbarque::Balanca;
  e.estado.abertura.versaoControleEstoque = 2;
  e.dados.Q_Itens->reabrir(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"));
  const QString aqui = valorAdmin(
      "SELECT string_agg(i.sequencial_item_pedido::text, ',' ORDER BY i.sequencial_item_pedido)"
      " FROM kovra_ven.item_pedido i JOIN kovra_ven.produto p ON p.sequencial_produto = i.sequencial_produto"
      " LEFT JOIN kovra_ven.linha l ON l.sequencial_linha = p.sequencial_linha"
      " WHERE i.sequencial_pedido = 1001 AND i.modo_embarque = 'L'"
      "   AND coalesce(i.quantidade_original, 0) - coalesce(i.quantidade_corte, 0) > 0"
      "   AND coalesce(l.local_embarque, 1) = 2").toString();
  const auto listadas = [&] {
    QStringList r;
    for (int i = 0; i < e.dados.Q_Itens->quantidade(); ++i)
      r << e.dados.Q_Itens->campo(i, QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).toString();
    std::sort(r.begin(), r.end());
    return r.join(',');
  };
  ASSERT_FALSE(aqui.isEmpty());
  EXPECT_EQ(listadas(), aqui);
  ASSERT_TRUE(e.dados.Q_Itens->localizar(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), Literal::ItemPatinho));
  int itens = 0;
  QObject::connect(e.dados.Q_Itens, &QAbstractItemModel::modelReset, [&] { ++itens; });
  execAdmin("UPDATE kovra_ven.item_pedido SET quantidade_peso = 12.5 WHERE sequencial_item_pedido IN (10011, 10012)");
  e.dados.atualizarItens(Literal::ItemPatinho);
  EXPECT_EQ(itens, 0);
  EXPECT_EQ(listadas(), aqui);
  const QStringList mostradas = linhasDaLista(*e.dados.Q_Itens);
  e.dados.Q_Itens->reabrir(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"));
  EXPECT_EQ(mostradas, linhasDaLista(*e.dados.Q_Itens));
}

// The list's totals after only the changed lines were read are worked out by the station from its
// rows: each the very value a whole read sums on the server (type, text and scale, NULL). Whatever
// was read, the screen shows what a whole read gives.
TEST_F(Ajuste, TheTotalsOfTheLinesReadAgainAreTheWholeListsToTheScale) {
  NucleoEstacao& e = abrir();
  int itens = 0;
  QObject::connect(e.dados.Q_Itens, &QAbstractItemModel::modelReset, [&] { ++itens; });
  const auto total = [&](const char* campo) {
    const QVariant v = e.dados.Q_Itens->campo(0, QLatin1String(campo));
    return v.isNull() ? QStringLiteral("NULL") : v.toString();
  };
  struct Caso {
    const char* nome;
    QString antes;   // then the whole list is read
    QString depois;  // then the lines are read again after a reading of the weight line
    bool inteira;    // whether that read is the whole list's
    QString unidade, peso, pesadoUnidade;  // QUANTIDADE_GERAL_UNIDADE, QUANTIDADE_GERAL_PESO, TOTAL_PESADO_UND
  };
  const QString linhas = QStringLiteral("UPDATE kovra_ven.item_pedido SET %1 WHERE sequencial_item_pedido = %2;");
  const QList<Caso> casos = {
      // Scales 1, 2 and 0, a line without a unit kind summed as a weight line, and a unit line's
      // weight in the total weight only.
      {"mixed scales", linhas.arg("tipo_unidade_medida = NULL").arg(10014),
       linhas.arg("quantidade = 1.5, quantidade_expedido = 2.25").arg(10011) +
           linhas.arg("quantidade = 3, quantidade_peso = 1.50").arg(10012) +
           linhas.arg("quantidade_peso = 0.125").arg(10013) + linhas.arg("quantidade = 2.50").arg(10014),
       false, "3.5", "5.50", "2.25"},
      // A NULL quantity is not summed; unit lines that all lack it sum to NULL.
      {"a NULL quantity", {}, linhas.arg("quantidade = NULL").arg(10011), false, "4", "100", "1"},
      {"no unit line with a quantity", linhas.arg("tipo_unidade_medida = 'U'").arg(10012),
       "UPDATE kovra_ven.item_pedido SET quantidade = NULL WHERE sequencial_pedido = 1001;", false, "NULL", "0", "1"},
      // A line that leaves the list: the whole list, without it.
      {"a line leaves the list", {},
       linhas.arg("modo_embarque = 'C'").arg(10013) + linhas.arg("quantidade_peso = 7.25").arg(10012), true, "10",
       "100", "1"},
      // A weight with more decimal places than are summed here: the whole list too.
      {"a weight beyond the places summed", {},
       linhas.arg("quantidade_peso = 0.123456789012345678901").arg(10012), true, "12", "100", "1"},
  };
  const QString repor = QStringLiteral(
      "UPDATE kovra_ven.item_pedido i SET quantidade = v.q, quantidade_expedido = v.qe, quantidade_peso = v.qp,"
      " tipo_unidade_medida = v.t, modo_embarque = 'L'"
      " FROM (VALUES (10011, 8, 1, 20.110, 'U'), (10012, 100, 0, 0, 'P'), (10013, 2, 0, 0, 'U'), (10014, 2, 0, 0, 'U'))"
      " v (id, q, qe, qp, t) WHERE i.sequencial_item_pedido = v.id");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    execAdmin(repor + u';' + c.antes);
    e.dados.Q_Itens->reabrir(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"));
    irParaItem(Literal::ItemPatinho);
    execAdmin(c.depois);
    itens = 0;
    e.dados.atualizarItens(Literal::ItemPatinho);
    EXPECT_EQ(itens, c.inteira ? 1 : 0);
    EXPECT_EQ(total("QUANTIDADE_GERAL_UNIDADE"), c.unidade);
    EXPECT_EQ(total("QUANTIDADE_GERAL_PESO"), c.peso);
    EXPECT_EQ(total("TOTAL_PESADO_UND"), c.pesadoUnidade);
    const QStringList mostradas = valoresDaLista(*e.dados.Q_Itens);
    e.dados.Q_Itens->reabrir(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"));
    EXPECT_EQ(mostradas, valoresDaLista(*e.dados.Q_Itens));
  }
}

// The order list's counts over each order's lines, NULLs and an order without lines included, each
// of the type the list has always given it.
TEST_F(Ajuste, TheOrderListCountsEachOrdersLines) {
  execAdmin(
      "INSERT INTO kovra_ven.pedido (sequencial_pedido, sequencial_romaneio, codigo_cliente, sequencial_categoria_pedido,"
      "  codigo_empresa, numero_pedido, situacao, expedido, fechado, local_expedicao, ordem_carregamento, reentrega)"
      " SELECT n, 100, 501, 1, 1, 71000 + n - 1000, 'A', 0, 1, 'L', n - 1000, 0 FROM generate_series(1003, 1006) n;"
      "INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade,"
      "  quantidade_original, tipo_unidade_medida, expedido, modo_embarque, etiquetas_expedidas)"
      " VALUES (10041, 1004, 1001, 1, 1, 'U', 1, 'L', 2), (10042, 1004, 1001, 1, 1, 'U', 1, 'L', 3),"
      "        (10051, 1005, 1001, 1, 1, 'U', NULL, 'L', 0), (10052, 1005, 1001, 1, 1, 'U', 1, 'L', 4),"
      "        (10061, 1006, 1001, 1, 1, 'U', 0, 'L', 0), (10062, 1006, 1001, 1, 1, 'U', 1, 'L', 1)");
  NucleoEstacao& e = abrir();
  // Releases logged once the station is open (opening it ends those of the manifest).
  execAdmin("INSERT INTO kovra_ven.item_pedido_log (sequencial_item_pedido, descricao, username, liberacao)"
            " VALUES (10041, 'L', 'X', 1), (10041, 'E', 'X', 0), (10042, 'L', 'X', 1), (10042, 'L', 'Y', 1),"
            "        (10061, 'E', 'X', 0), (10062, 'L', 'X', 1)");
  e.dados.reabrirPedidos();
  ConjuntoDados* pedidos = e.dados.Q_Pedidos;
  struct Caso {
    qint64 pedido;
    const char* contagens;  // EXPEDIDOS|TEM_ITEM_LOTE|LIBERADO|ITENS_EXPEDIDO
  };
  for (const Caso& c : {Caso{1003, "1|0|0|0"},    // no lines: shipped, nothing counted
                        Caso{1004, "1|5|3|2"},    // every line shipped; three releases on two lines
                        Caso{1005, "1|4|0|0"},    // a line shipped NULL: not open, not shipped either
                        Caso{1006, "0|1|1|0"}}) {  // a line open
    ASSERT_TRUE(pedidos->localizar(QStringLiteral("SEQUENCIAL_PEDIDO"), c.pedido)) << c.pedido;
    QStringList contagens, tipos;
    for (const char* campo : {"EXPEDIDOS", "TEM_ITEM_LOTE", "LIBERADO", "ITENS_EXPEDIDO"}) {
      const QVariant v = pedidos->campo(QLatin1String(campo));
      contagens << v.toString();
      tipos << QLatin1String(v.typeName());
    }
    EXPECT_EQ(contagens.join(u'|'), QLatin1String(c.contagens)) << c.pedido;
    // A whole number, a NUMERIC (a sum of bigint) as its text, counts (bigint).
    EXPECT_EQ(tipos.join(u'|'), "int|QString|qulonglong|qulonglong") << c.pedido;
  }
}

// The order list's representative, the client's external warehouse (the active warehouse of the
// client's entity with the lowest code, else the category's bone-in warehouse, whatever its state)
// and the orders a mixed manifest ("M") lists: only those loaded here ("L").
TEST_F(Ajuste, TheOrderListFindsEachOrdersRepresentativeWarehouseAndPlace) {
  execAdmin(
      "INSERT INTO kovra_fin.representante (codigo_representante, nome_fantasia) VALUES (7, 'REP SETE');"
      "INSERT INTO kovra_fin.cliente (codigo_cliente, nome_fantazia, id_entidade)"
      " VALUES (601, 'COM ENTIDADE', 61), (602, 'SEM ALMOXARIFADO', 62), (603, 'SEM ENTIDADE', NULL);"
      "INSERT INTO kovra_ven.categoria_pedido (sequencial_categoria_pedido, descricao, almoxarifado_exp_carne_osso,"
      "  codigo_almoxarifado) VALUES (2, 'CARNE OSSO', 1, 5), (3, 'SEM CARNE OSSO', 0, 5);"
      "INSERT INTO kovra_mat.almoxarifado (codigo_empresa, codigo_almoxarifado, nome, ativo, id_entidade_relacionada,"
      "  id_endereco_almoxarifado)"
      " VALUES (1, 5, 'CARNE OSSO', 0, NULL, 55), (1, 11, 'INATIVO', 0, 61, 111), (1, 20, 'ATIVO', 1, 61, 220),"
      "        (1, 30, 'SEM ESTADO', NULL, 61, 330), (2, 15, 'OUTRA EMPRESA', 1, 61, 150);"
      "INSERT INTO kovra_ven.pedido (sequencial_pedido, sequencial_romaneio, codigo_cliente, sequencial_categoria_pedido,"
      "  codigo_representante, codigo_empresa, numero_pedido, situacao, expedido, fechado, local_expedicao,"
      "  ordem_carregamento, reentrega)"
      " VALUES (1003, 100, 601, 2, 7, 1, 71003, 'A', 0, 1, 'L', 3, 0), (1004, 100, 602, 2, NULL, 1, 71004, 'A', 0, 1, 'L', 4, 0),"
      "        (1005, 100, 602, 3, 99, 1, 71005, 'A', 0, 1, 'L', 5, 0), (1006, 100, 603, 2, 7, 1, 71006, 'A', 0, 1, 'O', 6, 0)");
  NucleoEstacao& e = abrir();
  ConjuntoDados* pedidos = e.dados.Q_Pedidos;
  const auto campo = [&](const char* nome) {
    const QVariant v = pedidos->campo(QLatin1String(nome));
    return v.isNull() ? QStringLiteral("NULL") : v.toString();
  };
  struct Caso {
    qint64 pedido;
    const char* valores;  // REPRESENTANTE|CODIGO_ALMOXARIFADO_TERCEIRO|ID_ENDERECO_ALMOXARIFADO_TERCEIRO
  };
  for (const Caso& c : {Caso{1003, "REP SETE|20|220"},  // the entity's active warehouses first, the category's after
                        Caso{1004, "NULL|5|55"},        // no warehouse of the entity: the category's, though inactive
                        Caso{1005, "NULL|NULL|NULL"},   // no such representative; a category without bone-in shipping
                        Caso{1006, "REP SETE|5|55"}}) {  // a client without an entity
    ASSERT_TRUE(pedidos->localizar(QStringLiteral("SEQUENCIAL_PEDIDO"), c.pedido)) << c.pedido;
    EXPECT_EQ(QStringList({campo("REPRESENTANTE"), campo("CODIGO_ALMOXARIFADO_TERCEIRO"),
                           campo("ID_ENDERECO_ALMOXARIFADO_TERCEIRO")})
                  .join(u'|'),
              QLatin1String(c.valores))
        << c.pedido;
  }
  const auto listados = [&] {
    QStringList r;
    for (int i = 0; i < pedidos->quantidade(); ++i) r << pedidos->campo(i, QStringLiteral("SEQUENCIAL_PEDIDO")).toString();
    return r.join(u',');
  };
  EXPECT_EQ(listados(), "1001,1002,1003,1004,1005,1006");
  for (const auto& [local, esperados] : {std::pair{"'M'", "1001,1002,1003,1004,1005"}, std::pair{"NULL", "1001,1002,1003,1004,1005,1006"}}) {
    execAdmin(QStringLiteral("UPDATE kovra_ven.romaneio SET local_expedicao = %1 WHERE sequencial_romaneio = 100").arg(QLatin1String(local)));
    e.dados.reabrirPedidos();
    EXPECT_EQ(listados(), QLatin1String(esperados)) << local;
  }
}

// Each line's destination market in the lines list ("M.I." without one, or without its initials),
// read whole and read again as changed lines.
TEST_F(Ajuste, TheLinesListNamesEachLinesMarket) {
  execAdmin("INSERT INTO kovra_pec.destino_abate (id_destino_abate, descricao, sigla) VALUES (2, 'SEM SIGLA', NULL);"
            "UPDATE kovra_ven.item_pedido SET id_destino_abate = 2 WHERE sequencial_item_pedido = 10012;"
            "UPDATE kovra_ven.item_pedido SET id_destino_abate = 99 WHERE sequencial_item_pedido = 10014");
  NucleoEstacao& e = abrir();
  ConjuntoDados* itens = e.dados.Q_Itens;
  const auto siglas = [&] {
    QStringList r;
    for (qint64 item : {10011, 10012, 10013, 10014}) {
      if (!itens->localizar(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), item)) return QStringLiteral("no line %1").arg(item);
      r << itens->campo(QStringLiteral("SIGLA")).toString();
    }
    return r.join(u'|');
  };
  EXPECT_EQ(siglas(), "M.I.|M.I.|UE|M.I.");
  execAdmin("UPDATE kovra_ven.item_pedido SET id_destino_abate = 1, quantidade_peso = 1 WHERE sequencial_item_pedido = 10012;"
            "UPDATE kovra_ven.item_pedido SET id_destino_abate = NULL, quantidade_peso = 1 WHERE sequencial_item_pedido = 10013");
  irParaItem(Literal::ItemPatinho);
  int inteiras = 0;
  QObject::connect(itens, &QAbstractItemModel::modelReset, [&] { ++inteiras; });
  e.dados.atualizarItens(Literal::ItemPatinho);
  EXPECT_EQ(inteiras, 0);  // only the changed lines were read
  EXPECT_EQ(siglas(), "M.I.|UE|M.I.|M.I.");
}

// --- The lines list's totals, summed as the server sums NUMERIC -------------------------------

TEST(ListaItens, TotalsSumAsTheServerSumsNumeric) {
  const QVariant nulo = valorDoDriver("", 1700, true);  // a NULL NUMERIC as the data layer reads it
  const auto n = [](const char* t) { return QVariant(QString::fromLatin1(t)); };
  const auto linha = [](const QVariant& tipo, const QVariant& q, const QVariant& qe, const QVariant& qp) {
    return LinhaTotaisItens{tipo, q, qe, qp};
  };
  const QVariant U = n("U"), P = n("P");
  struct Caso {
    const char* nome;
    QVector<LinhaTotaisItens> linhas;
    const char* totais;  // the five, "|"-joined; NULL for a NULL total; empty for none
  };
  const QList<Caso> casos = {
      // The largest scale of the terms; the literal 0 of the other branch adds none.
      {"mixed scales",
       {linha(U, n("1.5"), n("2"), n("10.250")), linha(P, n("2.25"), n("0"), n("3")), linha(P, n("3"), n("0"), n("0.500"))},
       "1.5|5.25|2|3.500|13.750"},
      // NULL quantities are skipped: only NULLs sum to NULL; a missing shipped quantity or weight is 0.
      {"NULL quantities", {linha(U, nulo, n("1"), nulo), linha(U, nulo, nulo, n("2.0"))}, "NULL|0|1|0|2.0"},
      {"NULL and a weight line", {linha(U, nulo, n("1"), n("0")), linha(P, nulo, n("0"), n("4.75"))}, "0|0|1|4.75|4.75"},
      // A line without a unit kind is a weight line; scales stay when the sum is zero.
      {"no unit kind", {linha(QVariant(QMetaType::fromType<QString>()), n("1.50"), n("7"), n("-1.50")),
                         linha(P, n("-1.5"), n("0"), n("1.5"))},
       "0|0.00|0|0.00|0.00"},
      {"no lines", {}, "NULL|NULL|NULL|NULL|NULL"},
      // 17 digits on either side of the point are summed; more, or what is not a NUMERIC's text, is not.
      {"the widest summed", {linha(P, n("12345678901234567.12345678901234567"), n("0"), n("0"))},
       "0|12345678901234567.12345678901234567|0|0|0"},
      {"too many places", {linha(P, n("1.123456789012345678"), n("0"), n("0"))}, ""},
      {"too many digits", {linha(P, n("123456789012345678"), n("0"), n("0"))}, ""},
      {"not a NUMERIC's text", {linha(P, n("NaN"), n("0"), n("0"))}, ""},
      {"a double", {linha(P, QVariant(1.5), n("0"), n("0"))}, ""},
  };
  for (const Caso& c : casos) {
    const auto t = totaisItens(c.linhas);
    QStringList valores;
    if (t) {
      for (const QVariant& v : *t) {
        // Of the type the data layer gives a NUMERIC column: its text, or a NULL double.
        EXPECT_EQ(v.typeId(), v.isNull() ? QMetaType::Double : QMetaType::QString) << c.nome;
        valores << (v.isNull() ? QStringLiteral("NULL") : v.toString());
      }
    }
    EXPECT_EQ(valores.join(u'|'), QLatin1String(c.totais)) << c.nome;
  }
}
