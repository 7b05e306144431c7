// A box label read at the loading station, through its reading entry points, against the literal
// plant: the plain path becomes one shipped-lot row with its columns and the line's totals; the
// already-shipped rules; and the refusals of the acceptance rules, each with its text and size and
// nothing written. Every dialog is scripted.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "foundation/Dados.h"
#include "foundation/Dialogos.h"
#include "station/AceitacaoEtiqueta.h"
#include "station/MensagensAceitacao.h"
#include "tests/support/PlantaExpedicao.h"

using namespace kovra;
using namespace kovra::teste;
namespace M = kovra::MensagemAceitacao;

namespace {

// No members of its own: abrir, roteiro, rotulo, valor, linhasExpedidas, totais and
// etiquetasExpedidas come from TesteEstacao or the kovra::teste helpers.
class Aceitacao : public TesteEstacao {};

// Polls cond until it holds or more than ms milliseconds (20 s by default) have passed, returning
// false only on timeout. cond is checked before the clock, so a condition that turns true during
// the last slice still counts; each slice processes events for up to 20 ms, then sleeps 5 ms.
bool esperarAte(const std::function<bool()>& cond, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    // Serial-port reads and process output are delivered through Qt's event loop; without this
    // call cond could never become true while the test waits.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

// A serial barcode reader on a pseudo-terminal pair (socat): the station opens `modulo`, the
// reader simulator of tools/ writes each typed line as one label to `simulador`.
struct LeitorSerial {
  // Declared before modulo and simulador: members initialise in declaration order, so dir.filePath
  // is called on a directory that already exists. The directory and the links inside it are
  // removed when the reader is destroyed.
  QTemporaryDir dir;
  QProcess socat, sim;
  QString modulo = dir.filePath("modulo"), simulador = dir.filePath("simulador");
  // Collects the simulator's standard output across polls, so a ready marker split over two reads
  // is still found.
  QByteArray saida;
  LeitorSerial() {
    // Two raw pseudo-terminals with echo off, linked at modulo and simulador: bytes written on one
    // side come out unchanged on the other, and nothing is echoed back.
    socat.start("socat", {"pty,raw,echo=0,link=" + modulo, "pty,raw,echo=0,link=" + simulador});
    socat.waitForStarted();
    // socat creates the links after it starts, so the constructor waits until both files exist.
    esperarAte([&] { return QFile::exists(modulo) && QFile::exists(simulador); });
  }
  void ligar() {
    // qgetenv gives an empty array when the variable is unset; the simulator is then looked up
    // under ./tools, relative to the working directory.
    const QByteArray b = qgetenv("KOVRA_BUILD_DIR");
    sim.start((b.isEmpty() ? QStringLiteral(".") : QString::fromLocal8Bit(b)) + "/tools/sim-leitor",
              {"--dispositivo", simulador, "--manter"});
    sim.waitForStarted(5000);
    // ligar returns only once PRONTO has appeared in the simulator's output, so ler is not called
    // before the simulator reports ready.
    esperarAte([&] {
      saida += sim.readAllStandardOutput();
      return saida.contains("PRONTO");
    });
  }
  void ler(const QString& rotulo) {
    // The newline ends the line, which the simulator writes as one label to its end of the pair.
    sim.write((rotulo + "\n").toUtf8());
    sim.waitForBytesWritten(1000);
  }
  // The simulator is killed outright and socat is asked to terminate; each gets up to 2 s to
  // finish before the members, the temporary directory among them, are destroyed.
  ~LeitorSerial() {
    sim.kill();
    sim.waitForFinished(2000);
    socat.terminate();
    socat.waitForFinished(2000);
  }
};

// Today shifted by dias days, in the same dd/MM/yyyy shape as to_char's DD/MM/YYYY: hoje(-3) is
// the production date of a box made three days ago.
QString hoje(int dias = 0) { return QDate::currentDate().addDays(dias).toString(QStringLiteral("dd/MM/yyyy")); }

}  // namespace

TEST_F(Aceitacao, TheTypedLabelBecomesOneRowWithItsColumnsAndTheLineFollows) {
  NucleoEstacao& e = abrir();
  // Rows before the reading, so the check below is relative and does not depend on the plant's
  // starting rows.
  const int antes = linhasExpedidas();
  // lerCodigoDigitado takes the label as typed and returns true when the box was shipped.
  EXPECT_TRUE(e.leitura.lerCodigoDigitado(rotulo(101)));
  roteiro->conferir();
  EXPECT_EQ(linhasExpedidas(), antes + 1);
  // All columns are joined with '|' so one comparison checks them. Traced: item 10011, lot and box
  // both the box number, weight 20.101, produced three days ago, product 1001, one unit, warehouse
  // 1, importado 0, both capote ids empty ('-'), terminal ESTACAO01, tare 0, company 1, and true
  // when the movement time is within 60 s of now.
  EXPECT_EQ(valor("SELECT sequencial_item_pedido || '|' || id_lote || '|' || peso || '|' || numero_caixa || '|' ||"
                  " to_char(data_producao, 'DD/MM/YYYY') || '|' || sequencial_produto || '|' || quantidade || '|' ||"
                  " codigo_almoxarifado || '|' || importado || '|' || coalesce(id_registro_abate_capote::text, '-') || '|' ||"
                  " nome_terminal || '|' || coalesce(id_item_pedido_lote_capote::text, '-') || '|' || tara || '|' ||"
                  " codigo_empresa || '|' || (abs(extract(epoch FROM localtimestamp - data_movimentacao)) < 60)"
                  " FROM kovra_ven.item_pedido_lote WHERE numero_caixa = '00000000101'")
                .toString(),
            "10011|00000000101|20.101|00000000101|" + hoje(-3) + "|1001|1|1|0|-|ESTACAO01|-|0|1|true");
  // The line holds box 110 and this one; the stock unit left stock on this row.
  EXPECT_EQ(totais(Literal::ItemPicanha), "2|40.211|0");
  // The totals above are this box's 20.101 plus box 110's 20.110, making 40.211. Here stock unit
  // 101 must be marked shipped (1) and point at the new row's id.
  EXPECT_EQ(valor("SELECT expedido || '|' || (id_item_pedido_lote = (SELECT id_item_pedido_lote FROM"
                  " kovra_ven.item_pedido_lote WHERE numero_caixa = '00000000101')) FROM kovra_pcp.lote_entrada"
                  " WHERE id_lote_entrada = 101")
                .toString(),
            "1|true");
  // The counter, the banner, the reading's transaction over.
  EXPECT_EQ(e.estado.contador_caixas, 1);
  EXPECT_EQ(etiquetasExpedidas, 1);
  EXPECT_TRUE(e.estado.gravou);
  EXPECT_FALSE(Database1().emTransacao());
  EXPECT_EQ(e.estado.peso, Decimal());
  // The order line list shows the new totals.
  irParaItem(Literal::ItemPicanha);
  EXPECT_EQ(Decimal::ou(e.dados.Q_Itens->campo("PESADO")), Decimal(2));
}

TEST_F(Aceitacao, TheLabelFromASerialReaderOnAPseudoTerminalShipsTheSame) {
  LeitorSerial leitor;
  // The station's reader is set to a serial port on socat's modulo end: 9600 baud, 8 data bits, 1
  // stop bit, no parity, no flow control. These settings are written before abrir.
  execAdmin(QString("UPDATE kovra_pcp.parametro_balanca SET tipo_leitor = 'S', porta_leitor = '%1',"
                    " bits_segundos_leitor = 9600, bits_dados_leitor = 8, bits_parada_leitor = 1,"
                    " paridade_leitor = 'Nenhum', controle_fluxo_leitor = 'Nenhum' WHERE estacao = 'ESTACAO01'")
                .arg(leitor.modulo));
  NucleoEstacao& e = abrir();
  // The port is opened on modulo before the simulator starts on the other end.
  e.abrirLeitorSerial();
  ASSERT_TRUE(e.leitor.conectado());
  leitor.ligar();
  leitor.ler(rotulo(101));
  // The reading arrives asynchronously, so the test waits both for the row and for the reading's
  // transaction to end; waiting on the row alone could check while the write is still open.
  ASSERT_TRUE(esperarAte([&] { return linhasDaCaixa(101) == 1 && !Database1().emTransacao(); }));
  roteiro->conferir();
  EXPECT_EQ(valor("SELECT sequencial_item_pedido || '|' || id_lote || '|' || peso || '|' || quantidade || '|' || nome_terminal"
                  " FROM kovra_ven.item_pedido_lote WHERE numero_caixa = '00000000101'")
                .toString(),
            "10011|00000000101|20.101|1|ESTACAO01");
  EXPECT_EQ(totais(Literal::ItemPicanha), "2|40.211|0");
  EXPECT_EQ(e.estado.contador_caixas, 1);
  EXPECT_EQ(etiquetasExpedidas, 1);
  // The same box again from the reader, at once: refused without a word.
  leitor.ler(rotulo(101));
  // An immediate repeat writes nothing, so vErro is the only change to wait for; no message is
  // scripted for it.
  ASSERT_TRUE(esperarAte([&] { return e.estado.vErro; }));
  roteiro->conferir();
  EXPECT_EQ(linhasDaCaixa(101), 1);
}

TEST_F(Aceitacao, ARepeatedReadingIsSilentForTenSecondsThenNamesTheShipment) {
  NucleoEstacao& e = abrir();
  ASSERT_TRUE(e.leitura.lerCodigoDigitado(rotulo(102)));
  roteiro->conferir();
  const int antes = linhasExpedidas();
  // At once: refused without a word.
  e.leitura.lerCodigoDigitado(rotulo(102));
  roteiro->conferir();
  EXPECT_TRUE(e.estado.vErro);
  EXPECT_EQ(linhasExpedidas(), antes);
  // Later: the order, the manifest and the movement's time.
  execAdmin("UPDATE kovra_ven.item_pedido_lote SET data_movimentacao = data_movimentacao - interval '1 minute'"
            " WHERE numero_caixa = '00000000102'");
  // The time is read after the shift, so the expected text matches what the station will find.
  const QString quando = valor("SELECT to_char(data_movimentacao, 'DD/MM/YYYY HH24:MI:SS') FROM kovra_ven.item_pedido_lote"
                               " WHERE numero_caixa = '00000000102'")
                             .toString();
  // Expected text for order 1001 and manifest 100, at font size 12.
  roteiro->mensagem(M::jaExpedido("1001", "100", quando), 12);
  e.leitura.lerCodigoDigitado(rotulo(102));
  roteiro->conferir();
  EXPECT_TRUE(e.estado.vErro);
  EXPECT_EQ(linhasExpedidas(), antes);
  // The message's format, checked with fixed arguments.
  EXPECT_EQ(M::jaExpedido("1001", "100", "01/02/2024 10:11:12"),
            "Este produto já foi expedido no Pedido: 1001, Romaneio: 100 em: 01/02/2024 10:11:12!");
}

// A reading ends the manifest's open stoppage, shipped or refused after the order's own checks;
// another manifest's stays open, and a reading with none open ends nothing.
TEST_F(Aceitacao, AReadingEndsTheManifestsOpenStoppage) {
  NucleoEstacao& e = abrir();
  // Inserts an open stoppage (no data_final) for the given manifest, begun five minutes ago.
  const auto parar = [](int id, int romaneio) {
    execAdmin(QString("INSERT INTO kovra_pcp.paralisacao (id_paralisacao, id_motivo_paralisacao, sequencial_romaneio,"
                      " data_inicial, usuario) VALUES (%1, 1, %2, localtimestamp - interval '5 minutes', 'KOVRA')")
                  .arg(id)
                  .arg(romaneio));
  };
  // Open stoppage ids, comma-joined in id order, or '-' when none is open.
  const char* abertas = "SELECT coalesce(string_agg(id_paralisacao::text, ',' ORDER BY id_paralisacao), '-')"
                        " FROM kovra_pcp.paralisacao WHERE data_final IS NULL";
  ASSERT_TRUE(e.leitura.lerCodigoDigitado(rotulo(104)));  // none open: nothing to end
  roteiro->conferir();
  // Stoppage 1 is on the station's manifest 100, stoppage 2 on manifest 999.
  parar(1, 100);
  parar(2, 999);
  ASSERT_TRUE(e.leitura.lerCodigoDigitado(rotulo(105)));
  roteiro->conferir();
  // Only manifest 999's stoppage is still open.
  EXPECT_EQ(valor(abertas).toString(), "2");
  // Stoppage 1 was closed by the reading within the last minute.
  EXPECT_EQ(valor("SELECT abs(extract(epoch FROM localtimestamp - data_final)) < 60 FROM kovra_pcp.paralisacao"
                  " WHERE id_paralisacao = 1").toBool(), true);
  // The same box again at once: refused without a word, and the new stoppage ends all the same.
  parar(3, 100);
  e.leitura.lerCodigoDigitado(rotulo(105));
  roteiro->conferir();
  EXPECT_TRUE(e.estado.vErro);
  // Stoppage 3 was closed by the refused reading, so only 2 is left.
  EXPECT_EQ(valor(abertas).toString(), "2");
}

TEST_F(Aceitacao, ABoxAlreadyOnTheOrderIsRefusedWithTheOrderEvenOnAnotherLine) {
  NucleoEstacao& e = abrir();
  // Box 103 is on the picanha line; a unit of the same number is back in stock (a label printed
  // again), and the box is read while the weight line is selected.
  ASSERT_TRUE(e.leitura.lerCodigoDigitado(rotulo(103)));
  roteiro->conferir();
  // Unit 103 is copied as 9103, not shipped and released, so the box number is in stock again
  // while it is still on the order.
  execAdmin("INSERT INTO kovra_pcp.lote_entrada (id_lote_entrada, codigo_empresa, numero_caixa, sequencial_produto,"
            " id_parametro_lote, codigo_almoxarifado, peso, tara_total, quantidade, data_producao, data_impressa,"
            " data_validade, expedido, cancelado, bloqueado, liberado, origem)"
            " SELECT 9103, codigo_empresa, numero_caixa, sequencial_produto, id_parametro_lote, codigo_almoxarifado, peso,"
            " tara_total, quantidade, data_producao, data_impressa, data_validade, 0, 0, 0, 1, origem"
            " FROM kovra_pcp.lote_entrada WHERE id_lote_entrada = 103");
  // The patinho line is selected, yet the refusal still names the order.
  irParaItem(Literal::ItemPatinho);
  const int antes = linhasExpedidas();
  roteiro->mensagem(M::jaExpedidoNestePedido("1001"), 12);
  e.leitura.lerCodigoDigitado(rotulo(103));
  ASSERT_FALSE(dialogos->registradas.isEmpty());
  // The bars of the last dialog shown, taken from its recorded details.
  const QStringList barra = dialogos->registradas.last().detalhes["barraProduto"].toStringList();
  roteiro->conferir();
  EXPECT_EQ(M::jaExpedidoNestePedido("1001"), "Este produto já foi expedido no Pedido: 1001 !");
  EXPECT_TRUE(e.estado.vErro);
  EXPECT_EQ(linhasExpedidas(), antes);
  // The message's bars show the box as the reading found it.
  const QString caixa = valorAdmin(
      "SELECT pr.codigo_produto || '|' || to_char(le.peso, 'FM9999990.000') || '|' || to_char(le.data_impressa, 'DD/MM/YYYY')"
      " FROM kovra_pcp.lote_entrada le JOIN kovra_ven.produto pr ON pr.sequencial_produto = le.sequencial_produto"
      " WHERE le.id_lote_entrada = 9103").toString();
  // Four bars: the code, then product, weight and printed date, each written as 'label : value'.
  ASSERT_EQ(barra.size(), 4);
  EXPECT_EQ(barra[0], " Código : " + Literal::caixa(103));
  // Only the values after ' : ' are compared. The weight drops its thousands dots and takes a
  // decimal dot, so a shown '20,103' becomes '20.103', the FM9999990.000 form of the query.
  EXPECT_EQ(QStringList({barra[1].section(" : ", 1), barra[2].section(" : ", 1).remove('.').replace(',', '.'),
                         barra[3].section(" : ", 1)})
                .join('|'),
            caixa);
}

// One refusal of the acceptance rules: the plant as the case changes it, the label read, the
// message (text, size, form), and nothing written: no row, the lines' totals and the stock units
// as they were, no transaction left open.
TEST_F(Aceitacao, EveryRefusalShowsItsMessageAndWritesNothing) {
  // A case's preparo stays in the plant unless its desfazer undoes it, so cases build on earlier
  // ones. The unreleased-analysis case only changes the result of the pending case's analysis,
  // then removes both setups. Item 10015, inserted for the dismantled pallet, is deleted by the
  // never-palletized case.
  struct Caso {
    const char* nome;
    QString preparo;   // SQL run before the reading
    int caixa;
    // EAN written into the label together with the box number.
    QString ean;
    QString texto;
    // Font size expected for the message.
    int tamanho;
    // Whether the message is expected in its multi-line form.
    bool multiLinha;
    QString desfazer;  // SQL that puts the plant back
    bool abortada = false;  // the reading is aborted (another company's warehouse)
  };
  const QString naoLocalizada = M::NaoLocalizadaEstoque;
  const QList<Caso> casos{
      {"order not closed", "UPDATE kovra_ven.pedido SET fechado = 0 WHERE sequencial_pedido = 1001", 101,
       Literal::EanPicanha, M::PedidoNaoFechado, 14, false,
       "UPDATE kovra_ven.pedido SET fechado = 1 WHERE sequencial_pedido = 1001"},
      {"hung on a hook rail", "", 501, "7891234300019", M::PertenceGancheira, 12, false, ""},
      {"third party's warehouse",
       "INSERT INTO kovra_mat.almoxarifado (codigo_empresa, codigo_almoxarifado, nome, ativo, devolucao, terceiros)"
       " VALUES (1, 4, 'ARMAZEM TERCEIRO', 1, 0, 1);"
       " UPDATE kovra_pcp.lote_entrada SET codigo_almoxarifado = 4 WHERE id_lote_entrada = 103",
       103, Literal::EanPicanha, M::almoxarifadoTerceiro("4", "ARMAZEM TERCEIRO"), 16, true,
       "UPDATE kovra_pcp.lote_entrada SET codigo_almoxarifado = 1 WHERE id_lote_entrada = 103"},
      {"cancelled label", "UPDATE kovra_pcp.lote_entrada SET cancelado = 1 WHERE id_lote_entrada = 105", 105,
       Literal::EanPicanha, M::Cancelada, 20, true,
       "UPDATE kovra_pcp.lote_entrada SET cancelado = 0 WHERE id_lote_entrada = 105"},
      {"blocked box", "", 601, Literal::EanPicanha, M::BloqueadaSemHistorico, 20, true, ""},
      {"blocked box with its history",
       "INSERT INTO kovra_pcp.setor_industria (id_setor_industria, codigo_setor, descricao) VALUES (1, 7, 'QUALIDADE');"
       " INSERT INTO kovra_pcp.motivo_bloqueio (id_motivo_bloqueio, codigo_motivo_bloqueio, descricao)"
       " VALUES (1, 3, 'TEMPERATURA');"
       " INSERT INTO kovra_pcp.hist_bloqueio_lote_entrada (id_lote_entrada, bloqueado, data_operacao,"
       " id_motivo_bloqueio, id_setor_industria) VALUES (601, 1, localtimestamp(0), 1, 1)",
       601, Literal::EanPicanha, M::bloqueada("7", "QUALIDADE", "3", "TEMPERATURA"), 20, true,
       "DELETE FROM kovra_pcp.hist_bloqueio_lote_entrada"},
      {"zero weight", "UPDATE kovra_pcp.lote_entrada SET peso = 0 WHERE id_lote_entrada = 106", 106,
       Literal::EanPicanha, MensagemEstacao::PesoZero, 26, false,
       "UPDATE kovra_pcp.lote_entrada SET peso = 20.106 WHERE id_lote_entrada = 106"},
      {"validity lock at delivery",
       "UPDATE kovra_pcp.lote_entrada SET data_validade = date_trunc('day', localtimestamp) + interval '9 days'"
       " WHERE id_lote_entrada = 107",
       107, Literal::EanPicanha, M::prazoEntrega(QDate::currentDate().addDays(9), QDate::currentDate().addDays(10)), 17,
       false,
       "UPDATE kovra_pcp.lote_entrada SET data_validade = date_trunc('day', localtimestamp) + interval '57 days'"
       " WHERE id_lote_entrada = 107"},
      {"returns warehouse", "UPDATE kovra_pcp.lote_entrada SET codigo_almoxarifado = 3 WHERE id_lote_entrada = 108", 108,
       Literal::EanPicanha, M::almoxarifadoDevolucao("DEVOLUCOES"), 18, true,
       "UPDATE kovra_pcp.lote_entrada SET codigo_almoxarifado = 1 WHERE id_lote_entrada = 108"},
      {"production leftover", "", 602, Literal::EanPicanha, M::SobraProducao, 20, true, ""},
      {"customer return still open",
       "UPDATE kovra_pcp.lote_entrada SET id_item_lote_devolucao = 1, liberado = 0 WHERE id_lote_entrada = 109", 109,
       Literal::EanPicanha, M::DevolucaoAberta, 20, true,
       "UPDATE kovra_pcp.lote_entrada SET id_item_lote_devolucao = NULL, liberado = 1 WHERE id_lote_entrada = 109"},
      {"SIF restricted for the client",
       "INSERT INTO kovra_ven.linha_cliente (id_linha_cliente, sequencial_linha, codigo_cliente) VALUES (1, 1, 501);"
       " INSERT INTO kovra_ven.restricao_sif_cliente (codigo_cliente, id_linha_cliente, codigo_sif) VALUES (501, 1, '1234')",
       104, Literal::EanPicanha, M::restricaoSif("1234", "501", "SUPERMERCADO LITERAL SA"), 20, true,
       "DELETE FROM kovra_ven.restricao_sif_cliente; DELETE FROM kovra_ven.linha_cliente"},
      {"laboratory analysis pending for the container's destination",
       "INSERT INTO kovra_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, origem, data)"
       " VALUES (2, 1, 1, 'E', date_trunc('day', localtimestamp));"
       " UPDATE kovra_pcp.lote_entrada SET id_tabela_pcp = 2 WHERE id_lote_entrada = 104;"
       " INSERT INTO kovra_ven.ordem_venda (id_ordem_venda, id_destino_abate) VALUES (1, 1);"
       " INSERT INTO kovra_ven.invoice (id_invoice, id_ordem_venda) VALUES (1, 1);"
       " INSERT INTO kovra_ven.container (sequencial_pedido, numero_container, id_invoice) VALUES (1001, 'CONT1', 1);"
       " INSERT INTO kovra_pcp.analise_tipo (id_analise_tipo, descricao) VALUES (1, 'SALMONELA');"
       " INSERT INTO kovra_pcp.analise_tipo_destino (id_analise_tipo, id_destino_abate) VALUES (1, 1);"
       " INSERT INTO kovra_pcp.analise_laboratorial (id_analise_laboratorial, id_analise_tipo, id_tabela_pcp, resultado)"
       " VALUES (1, 1, 2, 'P');"
       " INSERT INTO kovra_pcp.analise_laboratorial_op (id_analise_laboratorial, id_tabela_pcp) VALUES (1, 2)",
       104, Literal::EanPicanha, M::analisePendente("2", "SALMONELA", "UNIAO EUROPEIA"), 14, true, ""},
      {"laboratory analysis not released",
       "UPDATE kovra_pcp.analise_laboratorial SET resultado = 'N'", 104, Literal::EanPicanha,
       M::analiseNaoLiberada("2", "SALMONELA", "UNIAO EUROPEIA"), 14, true,
       "DELETE FROM kovra_pcp.analise_laboratorial_op; DELETE FROM kovra_pcp.analise_laboratorial;"
       " DELETE FROM kovra_pcp.analise_tipo_destino; DELETE FROM kovra_pcp.analise_tipo; DELETE FROM kovra_ven.container;"
       " DELETE FROM kovra_ven.invoice; DELETE FROM kovra_ven.ordem_venda;"
       " UPDATE kovra_pcp.lote_entrada SET id_tabela_pcp = NULL WHERE id_lote_entrada = 104;"
       " DELETE FROM kovra_pcp.tabela_pcp WHERE id_tabela_pcp = 2"},
      // The line's sales order, named by the refusal with the line's market (none here: a line that
      // names one goes through the market's rules first).
      {"a line of another sales order",
       "INSERT INTO kovra_ven.ordem_venda (id_ordem_venda, id_destino_abate) VALUES (2, 1);"
       " UPDATE kovra_ven.item_pedido SET desativar_contrato = 0, id_ordem_venda = 2 WHERE sequencial_item_pedido = 10011",
       104, Literal::EanPicanha, M::naoPertenceOrdemVenda("2", "", ""), 20, true,
       "UPDATE kovra_ven.item_pedido SET desativar_contrato = 1, id_ordem_venda = NULL WHERE sequencial_item_pedido = 10011;"
       " DELETE FROM kovra_ven.ordem_venda"},
      {"palletization: pallet dismantled",
       "INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade,"
       " quantidade_original, quantidade_corte, quantidade_faturar, tipo_unidade_medida, expedido, modo_embarque,"
       " desativar_contrato) VALUES (10015, 1001, 1009, 5, 5, 0, 5, 'U', 0, 'L', 1)",
       603, "7891234100091", M::palletDesmontado(Literal::caixa(603), "1"), 20, true, ""},
      {"palletization: taken off its pallet", "", 605, "7891234100091",
       M::retiradaDoPallet(Literal::caixa(605), "2"), 20, true, ""},
      {"palletization: never palletized",
       "INSERT INTO kovra_pcp.lote_entrada (id_lote_entrada, codigo_empresa, numero_caixa, sequencial_produto,"
       " id_parametro_lote, codigo_almoxarifado, peso, tara_total, quantidade, data_producao, data_impressa,"
       " data_validade, expedido, cancelado, bloqueado, liberado, origem)"
       " VALUES (606, 1, '00000000606', 1009, 1, 1, 20.606, 0.95, 1, date_trunc('day', localtimestamp) - interval '3 days',"
       " date_trunc('day', localtimestamp) - interval '3 days', date_trunc('day', localtimestamp) + interval '57 days',"
       " 0, 0, 0, 1, 'E')",
       606, "7891234100091", M::naoPalletizada(Literal::caixa(606)), 20, true, "DELETE FROM kovra_ven.item_pedido"
       " WHERE sequencial_item_pedido = 10015"},
      {"shipped on another order an hour ago", "", 110, Literal::EanPicanha,
       M::jaExpedido("1001", "100",
                     valor("SELECT to_char(data_movimentacao, 'DD/MM/YYYY HH24:MI:SS') FROM kovra_ven.item_pedido_lote"
                           " WHERE numero_caixa = '00000000110'")
                         .toString()),
       12, false, ""},
      {"not in stock", "", 777, Literal::EanPicanha, naoLocalizada, 21, false, ""},
      {"not in stock, unknown EAN", "", 778, "7899999999999", M::SemEan, 18, false, ""},
      {"reversed box",
       "INSERT INTO kovra_pcp.lote_entrada_estorno (numero_caixa, codigo_empresa, data_estorno, usuario_estorno)"
       " VALUES ('00000000779', 1, '2024-03-05 08:09:10', 'OPERADOR')",
       779, Literal::EanPicanha, M::caixaEstornada("05/03/2024 08:09:10", "OPERADOR"), 14, false, ""},
      {"another company's warehouse",
       "INSERT INTO kovra_fis.empresa (codigo_empresa, razao_social) VALUES (2, 'OUTRA');"
       " INSERT INTO kovra_mat.almoxarifado (codigo_empresa, codigo_almoxarifado, nome, ativo, devolucao, terceiros)"
       " VALUES (2, 1, 'ESTOQUE OUTRA', 1, 0, 0);"
       " UPDATE kovra_pcp.lote_entrada SET codigo_empresa = 2 WHERE id_lote_entrada = 104",
       104, Literal::EanPicanha, M::almoxarifadoOutraEmpresa("1", "ESTOQUE OUTRA", "2"), 10, false,
       "UPDATE kovra_pcp.lote_entrada SET codigo_empresa = 1 WHERE id_lote_entrada = 104", true},
      {"order cancelled after the station opened",
       "UPDATE kovra_ven.pedido SET situacao = 'C' WHERE sequencial_pedido = 1001", 104, Literal::EanPicanha,
       M::PedidoCancelado, 28, false, "UPDATE kovra_ven.pedido SET situacao = 'A' WHERE sequencial_pedido = 1001"},
  };
  // The station is opened once; each case reloads the order lines instead of opening it again.
  NucleoEstacao& e = abrir();
  // One string made of the shipped-lot row count, each order line's shipped quantity, weight and
  // flag, and each stock unit's shipped flag and shipped weight. Equal strings before and after a
  // reading mean nothing was written.
  auto retrato = [this] {
    return valor("SELECT count(*) || '|' || (SELECT string_agg(sequencial_item_pedido || ':' || coalesce(quantidade_expedido, 0)"
                 " || ':' || coalesce(quantidade_peso, 0) || ':' || coalesce(expedido, 0), ',' ORDER BY sequencial_item_pedido)"
                 " FROM kovra_ven.item_pedido) || '|' || (SELECT string_agg(id_lote_entrada || ':' || coalesce(expedido, 0)"
                 " || ':' || coalesce(peso_expedido::text, '-'), ',' ORDER BY id_lote_entrada) FROM kovra_pcp.lote_entrada)"
                 " FROM kovra_ven.item_pedido_lote")
        .toString();
  };
  for (const Caso& c : casos) {
    // Failures name the case.
    SCOPED_TRACE(c.nome);
    if (!c.preparo.isEmpty()) execAdmin(c.preparo);
    // Reloaded after preparo, so the station's lines reflect changes such as the new item 10015 or
    // the line's other sales order.
    e.dados.carregarItensPedido();
    // Taken after preparo, so only what the reading writes could change it.
    const QString antes = retrato();
    roteiro->mensagem(c.texto, c.tamanho, c.multiLinha);
    // The label carries the case's EAN and box number. The return value is checked only for the
    // aborted case.
    const bool lida = e.leitura.lerCodigoDigitado(etiquetaCaixa40(c.ean, 20000, 1, Literal::caixa(c.caixa)));
    roteiro->conferir();
    EXPECT_EQ(retrato(), antes);
    EXPECT_FALSE(Database1().emTransacao());
    // No case may add to the box counter.
    EXPECT_EQ(e.estado.contador_caixas, 0);
    if (c.abortada) EXPECT_FALSE(lida);
    // Undone only after the checks, so the next case starts from the restored plant.
    if (!c.desfazer.isEmpty()) execAdmin(c.desfazer);
  }
  // Not one label was shipped across all the cases.
  EXPECT_EQ(etiquetasExpedidas, 0);
}

// For a warehouse consignment order a unit kept for the consignment does not count as stock: a box
// whose only unit in stock is such a one is still refused as shipped on its earlier order.
TEST_F(Aceitacao, AConsignmentOrderTellsWhoShippedABoxWhoseStockIsKeptForTheConsignment) {
  // The order's category becomes a warehouse consignment. Unit 620, with box 110's number, is put
  // in stock marked as kept for a consignment (item_pedido_lote_armazenagem = 1).
  execAdmin("UPDATE kovra_ven.categoria_pedido SET remessa_armazenagem = 1 WHERE sequencial_categoria_pedido ="
            " (SELECT sequencial_categoria_pedido FROM kovra_ven.pedido WHERE sequencial_pedido = 1001);"
            " INSERT INTO kovra_pcp.lote_entrada (id_lote_entrada, codigo_empresa, numero_caixa, sequencial_produto,"
            " codigo_almoxarifado, peso, quantidade, data_producao, data_validade, expedido, cancelado, bloqueado, liberado,"
            " origem, item_pedido_lote_armazenagem)"
            " SELECT 620, 1, numero_caixa, sequencial_produto, 1, 20, 1, data_producao, data_validade, 0, 0, 0, 1, 'E', 1"
            "   FROM kovra_pcp.lote_entrada WHERE numero_caixa = '00000000110'");
  NucleoEstacao& e = abrir();
  // The flag must already be set after abrir, before any reading.
  ASSERT_TRUE(e.estado.remessaArmazenagem);
  const int antes = linhasExpedidas();
  // Box 110 was shipped on order 1001, manifest 100, and the message carries that movement's time.
  roteiro->mensagem(M::jaExpedido("1001", "100",
                                  valor("SELECT to_char(data_movimentacao, 'DD/MM/YYYY HH24:MI:SS')"
                                        " FROM kovra_ven.item_pedido_lote WHERE numero_caixa = '00000000110'")
                                      .toString()),
                    12);
  e.leitura.lerCodigoDigitado(rotulo(110));
  roteiro->conferir();
  EXPECT_EQ(linhasExpedidas(), antes);
}

// With one open customer return allowed, a box whose unit waits on one open return lot ships;
// one whose units (a shipped one too) wait on two is refused. The lots are counted only then.
TEST_F(Aceitacao, OneOpenReturnMayShipTwoMayNot) {
  // One open return is allowed. Lots 1 to 3 are created, with lot 3's process ended, and units 108
  // and 109 wait on item 1 (lot 1). generate_series adds shipped units: n = 0 gives unit 610 for
  // box lpad('108', 11, '0') on item 2 (lot 2), and n = 1 gives unit 611 for box 109 on item 3
  // (lot 3).
  execAdmin("UPDATE kovra_ven.parametros SET expedir_com_uma_dev_pendente = 1;"
            " INSERT INTO kovra_ven.lote_devolucao (id_lote_devolucao) VALUES (1), (2), (3);"
            " UPDATE kovra_ven.lote_devolucao SET data_fim_processo = localtimestamp(0) WHERE id_lote_devolucao = 3;"
            " INSERT INTO kovra_ven.item_lote_devolucao (id_item_lote_devolucao, id_lote_devolucao)"
            " VALUES (1, 1), (2, 2), (3, 3);"
            " UPDATE kovra_pcp.lote_entrada SET id_item_lote_devolucao = 1, liberado = 0 WHERE id_lote_entrada IN (108, 109);"
            " INSERT INTO kovra_pcp.lote_entrada (id_lote_entrada, codigo_empresa, numero_caixa, sequencial_produto,"
            " codigo_almoxarifado, peso, quantidade, data_producao, data_validade, expedido, cancelado, bloqueado, liberado,"
            " origem, id_item_lote_devolucao)"
            " SELECT 610 + n, 1, lpad((108 + n)::text, 11, '0'), sequencial_produto, 1, 20, 1, data_producao, data_validade,"
            " 1, 0, 0, 0, 'E', 2 + n FROM kovra_pcp.lote_entrada, generate_series(0, 1) n WHERE id_lote_entrada = 108");
  NucleoEstacao& e = abrir();
  const int antes = linhasExpedidas();
  // Box 109: lot 1, and lot 3 whose process ended.
  EXPECT_TRUE(e.leitura.lerCodigoDigitado(rotulo(109)));
  roteiro->conferir();
  EXPECT_EQ(linhasExpedidas(), antes + 1);
  // Box 108: lots 1 and 2.
  roteiro->mensagem(M::DevolucaoAberta, 20, true);
  e.leitura.lerCodigoDigitado(rotulo(108));
  roteiro->conferir();
  EXPECT_EQ(linhasExpedidas(), antes + 1);
}

// The plain decisions of the first stage.
TEST(AceitacaoRegras, ValidityLockAtDelivery) {
  // A fixed today keeps the dates in the message reproducible.
  const QDate hoje(2024, 3, 1);
  struct Caso {
    bool trava;
    int dias, limite, validadeEmDias;
    bool isento;
    QString texto;  // empty: accepted
    int tamanho;
  };
  // Traced: validity nine days out against a limit of 10 is refused, naming day +9 and day +10.
  // Ten days out is accepted, and with trava false nothing is checked.
  const QList<Caso> casos{
      {false, 30, 10, 1, false, "", 0},
      {true, 0, 10, 20, false, M::SemDiasValidade, 25},
      {true, 8, 10, 2, false, "", 0},  // keeps fewer days than the limit: not tested
      {true, 30, 10, 9, false, M::prazoEntrega(hoje.addDays(9), hoje.addDays(10)), 17},
      {true, 30, 10, 9, true, "", 0},   // the client may receive it and the order has a release
      {true, 30, 10, 10, false, "", 0},  // reaching the limit exactly still goes
  };
  for (const Caso& c : casos) {
    // Arguments in order: trava, days, limit, validity date, today, exemption.
    EntradaValidade e{c.trava, Decimal(c.dias), Decimal(c.limite), hoje.addDays(c.validadeEmDias), hoje, c.isento};
    const auto r = recusaValidade(e);
    // An empty expected text means no refusal.
    EXPECT_EQ(r ? r->mensagem : QString(), c.texto) << c.dias << " " << c.validadeEmDias;
    // The font size is only checked on a refusal.
    if (r) EXPECT_EQ(r->tamanhoFonte, c.tamanho);
  }
  EXPECT_EQ(M::prazoEntrega(QDate(2024, 3, 10), QDate(2024, 3, 11)),
            "Data Validade 10/03/2024 atingiu o prazo de entrega 11/03/2024 !");
}

// The log's status decides: 1 accepts, 2 names the pallet the box was taken from, and 3 names a
// dismantled pallet. With no log row the wording depends on the first argument. Every text ends
// with the line's rule after a CR.
TEST(AceitacaoRegras, PalletizationJudgesTheNewestPalletLogRow) {
  const QString caixa = "00000000603";
  EXPECT_EQ(recusaPalletizacao(false, std::nullopt, caixa)->mensagem,
            "Foi obtida a Etiqueta 00000000603 porém ela não está Palletizada!\rA linha desse produto obriga a montagem de "
            "pallet!");
  EXPECT_EQ(recusaPalletizacao(true, std::nullopt, caixa)->mensagem,
            "A Etiqueta 00000000603 não está Palletizada!\rA linha desse produto obriga a montagem de pallet!");
  EXPECT_EQ(recusaPalletizacao(true, UltimoPallet{2, "7"}, caixa)->mensagem,
            "A Etiqueta 00000000603 foi retirada do Pallet 7 e neste momento não está Palletizada!\rA linha desse "
            "produto obriga a montagem de pallet!");
  EXPECT_EQ(recusaPalletizacao(true, UltimoPallet{3, "7"}, caixa)->mensagem,
            "A Etiqueta 00000000603 pertence ao Pallet 7 desmontado!\rA linha desse produto obriga a montagem de pallet!");
  // Status 1: no refusal.
  EXPECT_FALSE(recusaPalletizacao(true, UltimoPallet{1, "7"}, caixa));
  EXPECT_EQ(recusaPalletizacao(true, UltimoPallet{3, "7"}, caixa)->tamanhoFonte, 20);
}

TEST(AceitacaoRegras, WarehouseOfTheBox) {
  EntradaAlmoxarifado base;
  base.existe = true;
  base.codigo = "4";
  base.nome = "ARMAZEM";
  // An existing warehouse of the panel's own company, not a third party's: accepted.
  base.empresa = base.empresaPainel = 1;
  base.cliente = "501 - LITERAL SUPER";
  EXPECT_FALSE(decidirAlmoxarifado(base).recusa);
  EntradaAlmoxarifado t = base;
  // A third party's warehouse without the processing-return category is refused, naming the code
  // and name joined by '-'.
  t.terceiros = true;
  EXPECT_EQ(decidirAlmoxarifado(t).recusa->mensagem,
            "\r\rAtenção! Etiqueta pertence ao Almoxarifado de Terceiro 4-ARMAZEM Utilize Categoria de Pedido configurada "
            "como \"Retorno Beneficiamento para Terceiros\"");
  // With the category of a return of processing: the order's own third-party warehouse only.
  t.retornoBeneficiamento = true;
  t.almoxarifadoTerceiroPedido = "9";
  // The box's warehouse 4 is not the order's 9, so it is refused, naming the client while no
  // entidade is set.
  EXPECT_EQ(decidirAlmoxarifado(t).recusa->mensagem,
            "\r\rNão é possível expedir esta etiqueta, pois a mesma não pertence ao \ralmoxarifado 9 do terceiro 501 - "
            "LITERAL SUPER");
  // When set, entidade is named instead of the client.
  t.entidade = "77 - FRIGO TERCEIRO";
  EXPECT_TRUE(decidirAlmoxarifado(t).recusa->mensagem.endsWith("do terceiro 77 - FRIGO TERCEIRO"));
  t.almoxarifadoTerceiroPedido = "4";
  // Matching warehouse: accepted.
  EXPECT_FALSE(decidirAlmoxarifado(t).recusa);
  EntradaAlmoxarifado o = base;
  o.empresa = 2;
  // Another company is both flagged with outraEmpresa and refused; the station's other-company
  // case is the one that expects an aborted reading.
  const DecisaoAlmoxarifado d = decidirAlmoxarifado(o);
  EXPECT_TRUE(d.outraEmpresa);
  EXPECT_EQ(d.recusa->mensagem, "A caixa não pode ser expedida! Pertence ao Almoxarifado 4-ARMAZEM da empresa 2 !");
  // Font 10, the same as in that station case.
  EXPECT_EQ(d.recusa->tamanhoFonte, 10);
}

// Pattern of the three arguments: with the first false nothing is refused, even at 5. With the
// first true and the second 0, the box is refused at 0. With the second 1, a third of 1 passes and
// 2 is refused.
TEST(AceitacaoRegras, ReturnedBoxes) {
  EXPECT_FALSE(recusaDevolucao(false, 0, 5));
  EXPECT_TRUE(recusaDevolucao(true, 0, 0));
  EXPECT_FALSE(recusaDevolucao(true, 1, 1));  // one open return process may go
  EXPECT_TRUE(recusaDevolucao(true, 1, 2));
}
