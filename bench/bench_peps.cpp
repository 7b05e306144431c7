// Cost of the first-in-first-out rules for one label on a plant with 1,000,000 stock units: the
// facts the station loads for a box (parameters, the campaign reservation of the session's value
// list, the oldest-stock look-up and the campaign facts), as the module runs them on its own
// connection. Without a campaign of the product, and behind a campaign that reserves 5,000 of its
// boxes (the look-ups then walk past them).
//
//   build/bench/bench_peps            (the test cluster must be up: ctest -R cluster_setup)
//
// The plant is filled once with set-based SQL: 50 products of 20,000 units each, produced over 60
// days, a few blocked or on orders, in one warehouse of company 1.
#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include "foundation/U_Datamodule_Library.h"
#include "module/Modulo.h"
#include "station/RegrasPeps.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

constexpr int kUnidades = 1000000;
constexpr int kProdutos = 50;

// Runs the statements one by one (a failed statement of a batch would roll the batch back unseen).
void executar(const QString& sql) {
  for (const QString& comando : sql.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    if (comando.trimmed().isEmpty()) continue;
    QSqlQuery q(admin());
    if (!q.exec(comando)) qFatal("%s\n%s", qPrintable(q.lastError().text()), qPrintable(comando));
  }
}

void prepararPlanta() {
  executar(QStringLiteral(R"(
    INSERT INTO kovra_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'BENCH');
    INSERT INTO kovra_mat.almoxarifado (codigo_empresa, codigo_almoxarifado, nome) VALUES (1, 1, 'ESTOQUE');
    INSERT INTO kovra_ven.parametros (codigo_empresa, dias_alerta_peps, dias_bloqueio_peps) VALUES (1, 2, 5);
    INSERT INTO kovra_ven.linha (sequencial_linha, codigo_empresa, habilita_peps) VALUES (1, 1, 2);
    INSERT INTO kovra_ven.produto (sequencial_produto, codigo_empresa, codigo_produto, sequencial_linha)
      SELECT g, 1, g, 1 FROM generate_series(1, %2) g;
    INSERT INTO kovra_fin.cliente (codigo_cliente, isenta_peps) VALUES (1, 0);
    INSERT INTO kovra_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente, situacao) VALUES (1, 1, 1, 'A');
    INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto)
      SELECT g, 1, g FROM generate_series(1, %2) g;
    SET session_replication_role = replica;
    INSERT INTO kovra_pcp.lote_entrada (codigo_empresa, numero_caixa, sequencial_produto, codigo_almoxarifado, peso,
      data_producao, data_impressa, data_validade, expedido, cancelado, bloqueado, sequencial_item_pedido)
    SELECT 1, 'B' || g, 1 + g % %2, 1, 20, d.dia, d.dia, d.dia + interval '90 days',
           CASE WHEN g % 10 = 0 THEN 1 ELSE 0 END, 0, CASE WHEN g % 997 = 0 THEN 1 ELSE 0 END,
           CASE WHEN g % 10 = 0 THEN 1 + g % %2 END
      FROM generate_series(1, %1) g,
           LATERAL (SELECT (date_trunc('day', localtimestamp) - make_interval(days => g % 60) + interval '7 hours')::timestamp(0) AS dia) d;
    SET session_replication_role = DEFAULT;
    INSERT INTO kovra_ven.campanha_fifo (id_campanha_fifo, descricao, tipo_faixa, codigo_empresa, data_vigencia_final)
      VALUES (1, 'BENCH', 'C', 1, date_trunc('day', localtimestamp) + interval '30 days');
    INSERT INTO kovra_ven.campanha_fifo_item (id_campanha_fifo, sequencial_produto, quantidade_disponivel) VALUES (1, 2, 5000);
    ANALYZE kovra_pcp.lote_entrada;
  )").arg(kUnidades).arg(kProdutos));
  // The label read: a box of the newest day, so the look-up finds older stock and compares.
  executar(QStringLiteral("INSERT INTO kovra_pcp.lote_entrada (codigo_empresa, numero_caixa, sequencial_produto,"
                          " codigo_almoxarifado, peso, data_producao, data_impressa, data_validade)"
                          " SELECT 1, 'ROTULO' || g, g, 1, 20, localtimestamp, localtimestamp,"
                          " localtimestamp + interval '90 days' FROM generate_series(1, 2) g"));
}

// state.range(0): the product (1 without a campaign, 2 behind the 5,000-box campaign).
void BM_FatosPepsDeUmaEtiqueta(benchmark::State& state) {
  const qint64 produto = state.range(0);
  EntradaPeps e;
  e.numeroCaixa = QStringLiteral("ROTULO%1").arg(produto);
  e.sequencialProduto = produto;
  e.sequencialItemPedido = produto;
  e.sequencialPedido = 1;
  e.codigoEmpresa = 1;
  e.codigoAlmoxarifado = 1;
  e.dataValidade = DataHoraServidor().date().addDays(90);
  e.dataProducao = DataHoraServidor().date();
  for (auto _ : state) {
    const FatosPeps f = carregarFatosPeps(e);
    if (!f.menorValidade) state.SkipWithError("no older stock found");
    benchmark::DoNotOptimize(f.menorValidade);
  }
  state.counters["reservadas"] = produto == 2 ? 5000 : 0;
}
BENCHMARK(BM_FatosPepsDeUmaEtiqueta)->Arg(1)->Arg(2)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  criarBancoTeste(QStringLiteral("bench_peps"));
  prepararPlanta();
  carregarModulo();
  conexaoHost();
  sincronizarBanco(ConexaoHost);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  liberarModulo();
  return 0;
}
