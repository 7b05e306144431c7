// Cost of shipping one label on an order line that already holds many labels. A big export line
// holds tens of thousands of boxes: the 10,000th label of a line must cost what the 100th costs.
//
// Each measured label is what the station's writer does for one reading, as a plant user: one
// transaction that inserts the shipped-label row (its triggers lock the line, link the box's stock
// unit, check that the box ships once and keep the line's totals) and, in the second variant, calls
// the routine the writer calls after every row, then commits.
//
//   build/bench/bench_linha_expedida            (the test cluster must be up: ctest -R cluster_setup)
//
// The line is filled beforehand with N rows in one set-based statement with the triggers off, so
// that filling costs the same whatever the triggers do; the measured rows go through the triggers.
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include "tests/support/BancoTeste.h"

using namespace kovra::teste;

namespace {

constexpr int kUnidadesPorLinha = 5000;  // stock units waiting to be shipped on each measured line

bool executar(QSqlQuery& q, const QString& sql) {
  if (q.exec(sql)) return true;
  qFatal("%s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
}

// Company 1, one product, one order; line L (= the number of rows it already holds) with those
// rows and with kUnidadesPorLinha boxes in stock for the measured labels.
void prepararLinha(int linha, int linhasExistentes) {
  QSqlQuery q(admin());
  executar(q, QStringLiteral(R"(
    INSERT INTO kovra_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'BENCH') ON CONFLICT DO NOTHING;
    INSERT INTO kovra_ven.produto (sequencial_produto, codigo_empresa, codigo_produto, descricao, apuracao_quantidade_expedida)
      VALUES (10, 1, 100, 'PRODUTO', 0) ON CONFLICT DO NOTHING;
    INSERT INTO kovra_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, situacao) VALUES (1, 1, 1, 'A')
      ON CONFLICT DO NOTHING;
    INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade, expedido)
      VALUES (%1, 1, 10, 100000, 0);
    INSERT INTO kovra_pcp.lote_entrada (codigo_empresa, numero_caixa, sequencial_produto, peso, quantidade)
      SELECT 1, 'L%1-' || g, 10, 20 + g / 1000.0, 1 FROM generate_series(1, %3) g;
    SET session_replication_role = replica;
    INSERT INTO kovra_ven.item_pedido_lote (sequencial_item_pedido, id_lote, numero_caixa, codigo_empresa, peso, quantidade)
      SELECT %1, 'J%1-' || g, 'J%1-' || g, 1, 20 + g / 1000.0, 1 FROM generate_series(1, %2) g;
    SET session_replication_role = DEFAULT;
    UPDATE kovra_ven.item_pedido SET quantidade_expedido = %2,
           quantidade_peso = (SELECT coalesce(sum(peso), 0) FROM kovra_ven.item_pedido_lote WHERE sequencial_item_pedido = %1)
     WHERE sequencial_item_pedido = %1;
    SELECT kovra_ven.refazer_figuras_romaneio(%1);
    ANALYZE kovra_ven.item_pedido_lote, kovra_pcp.lote_entrada, kovra_ven.item_pedido;
  )").arg(linha).arg(linhasExistentes).arg(kUnidadesPorLinha));
}

// The station's connection: a plant user with the module's role and company.
QSqlDatabase estacao() {
  QSqlDatabase db = abrirConexao(QStringLiteral("bench_estacao"), cluster().user, cluster().password);
  QSqlQuery q(db);
  executar(q, QStringLiteral("SET ROLE kovra_user"));
  executar(q, QStringLiteral("SELECT kovra.pkg_kovra__set_empresa(1)"));
  return db;
}

// state.range(0): rows the line holds before the measured labels; state.range(1): 1 when the
// writer's routine is called after the row.
void BM_EtiquetaNaLinha(benchmark::State& state) {
  const int existentes = int(state.range(0));
  const bool comRotina = state.range(1) == 1;
  const int linha = existentes * 10 + (comRotina ? 1 : 0);
  prepararLinha(linha, existentes);
  QSqlDatabase db = estacao();
  QSqlQuery inserir(db), rotina(db);
  inserir.prepare(QStringLiteral(
      "INSERT INTO kovra_ven.item_pedido_lote (id_item_pedido_lote, sequencial_item_pedido, id_lote, numero_caixa, peso,"
      " quantidade, nome_terminal) VALUES (nextval('kovra_ven.sq_item_pedido_lote'), ?, ?, ?, ?::numeric, 1, 'BENCH')"));
  rotina.prepare(QStringLiteral("SELECT kovra_ven.pkg_item_pedido_lote__atualiza_item_pedido(?, 1)"));
  int caixa = 0;
  for (auto _ : state) {
    if (++caixa > kUnidadesPorLinha) {
      state.SkipWithError("out of stock units for the measured labels");
      break;
    }
    const QString numero = QStringLiteral("L%1-%2").arg(linha).arg(caixa);
    db.transaction();
    inserir.bindValue(0, linha);
    inserir.bindValue(1, numero);
    inserir.bindValue(2, numero);
    inserir.bindValue(3, QStringLiteral("20.%1").arg(caixa % 1000, 3, 10, QLatin1Char('0')));
    if (!inserir.exec()) qFatal("%s", qPrintable(inserir.lastError().text()));
    if (comRotina) {
      rotina.bindValue(0, linha);
      if (!rotina.exec()) qFatal("%s", qPrintable(rotina.lastError().text()));
    }
    db.commit();
  }
  state.counters["linhas_na_linha"] = existentes;
}
BENCHMARK(BM_EtiquetaNaLinha)
    ->ArgsProduct({{100, 10000}, {0, 1}})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same insert, timed by the server alone (EXPLAIN ANALYZE runs it with its triggers and
// reports its execution time): no round trip, no commit, so what the line's size costs shows
// without the noise of the machine.
void BM_EtiquetaNaLinhaNoServidor(benchmark::State& state) {
  const int existentes = int(state.range(0));
  const int linha = existentes * 10 + 2;
  prepararLinha(linha, existentes);
  QSqlDatabase db = estacao();
  QSqlQuery inserir(db);
  int caixa = 0;
  for (auto _ : state) {
    if (++caixa > kUnidadesPorLinha) {
      state.SkipWithError("out of stock units for the measured labels");
      break;
    }
    const QString numero = QStringLiteral("L%1-%2").arg(linha).arg(caixa);
    db.transaction();
    if (!inserir.exec(QStringLiteral(
            "EXPLAIN (ANALYZE, FORMAT JSON) INSERT INTO kovra_ven.item_pedido_lote (id_item_pedido_lote,"
            " sequencial_item_pedido, id_lote, numero_caixa, peso, quantidade, nome_terminal)"
            " VALUES (nextval('kovra_ven.sq_item_pedido_lote'), %1, '%2', '%2', 20.%3, 1, 'BENCH')")
                          .arg(linha)
                          .arg(numero)
                          .arg(caixa % 1000, 3, 10, QLatin1Char('0'))) ||
        !inserir.next())
      qFatal("%s", qPrintable(inserir.lastError().text()));
    const QString plano = inserir.value(0).toString();
    db.commit();
    const int p = plano.indexOf(QStringLiteral("\"Execution Time\": "));
    const double ms = plano.mid(p + 18).section(QLatin1Char('\n'), 0, 0).trimmed().toDouble();
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["linhas_na_linha"] = existentes;
}
BENCHMARK(BM_EtiquetaNaLinhaNoServidor)
    ->Arg(100)
    ->Arg(10000)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  criarBancoTeste(QStringLiteral("bench_linha_expedida"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
