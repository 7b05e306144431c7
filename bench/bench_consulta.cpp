// Cost of a parameterised look-up through the data-access layer (Consulta, which ConjuntoDados
// also uses), as the station makes about twenty of them for each label read: the time of one
// look-up and the round trips to the server it takes (counted from libpq's trace of the
// connection, outside the timed loop).
//
//   build/bench/bench_consulta            (the test cluster must be up: ctest -R cluster_setup)
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include "foundation/Dados.h"
#include "foundation/IdasVoltas.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

constexpr int kProdutos = 1000;

void prepararProdutos() {
  static bool pronto = false;
  if (pronto) return;
  QSqlQuery q(admin());
  if (!q.exec(QStringLiteral(R"(
    INSERT INTO kovra_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'BENCH') ON CONFLICT DO NOTHING;
    INSERT INTO kovra_ven.produto (sequencial_produto, codigo_empresa, codigo_produto, descricao)
      SELECT g, 1, g, 'PRODUTO ' || g FROM generate_series(1, %1) g ON CONFLICT DO NOTHING;
    ANALYZE kovra_ven.produto;
  )").arg(kProdutos)))
    qFatal("%s", qPrintable(q.lastError().text()));
  pronto = true;
}

// The station's connection: a plant user with the module's role and company.
QSqlDatabase estacao() {
  QSqlDatabase db = abrirConexao(QStringLiteral("bench_estacao"), cluster().user, cluster().password);
  QSqlQuery q(db);
  q.exec(QStringLiteral("SET ROLE kovra_user"));
  q.exec(QStringLiteral("SELECT kovra.pkg_kovra__set_empresa(1)"));
  return db;
}

// The look-up number `variante` of a reading: one of twenty statements that differ in text.
QString consultaProduto(int variante) {
  return QStringLiteral("SELECT descricao, codigo_produto, %1 AS variante FROM kovra_ven.produto"
                        " WHERE sequencial_produto = :SEQ")
      .arg(variante);
}

QString lerProduto(QSqlDatabase db, int variante, int sequencial) {
  Consulta q(db);
  q.add(consultaProduto(variante));
  q.param(QStringLiteral("SEQ"), sequencial);
  q.abrir();
  return q.campo(0).toString();
}

// One look-up, repeated (the same statement text, another value each time).
void BM_ConsultaParametrizada(benchmark::State& state) {
  prepararProdutos();
  QSqlDatabase db = estacao();
  lerProduto(db, 0, 1);
  const int idas = idasEVoltas(db, [&] {
    for (int i = 1; i <= 100; ++i) lerProduto(db, 0, i);
  });
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lerProduto(db, 0, 1 + (i++ % kProdutos)));
  state.counters["idas_e_voltas"] = idas / 100.0;
}
BENCHMARK(BM_ConsultaParametrizada)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same look-up as the driver runs it when the statement is not kept: prepared, executed and
// released each time (the layer's path before it kept statements): the baseline of the others.
QString lerProdutoSemReuso(QSqlDatabase db, int variante, int sequencial) {
  QSqlQuery q(db);
  q.setNumericalPrecisionPolicy(QSql::HighPrecision);
  QString sql = consultaProduto(variante);
  sql.replace(QStringLiteral(":SEQ"), QStringLiteral("?"));
  if (!q.prepare(sql)) qFatal("%s", qPrintable(q.lastError().text()));
  q.addBindValue(sequencial);
  if (!q.exec() || !q.next()) qFatal("%s", qPrintable(q.lastError().text()));
  return q.value(0).toString();
}

void BM_ConsultaSemReuso(benchmark::State& state) {
  prepararProdutos();
  QSqlDatabase db = estacao();
  lerProdutoSemReuso(db, 0, 1);
  const int idas = idasEVoltas(db, [&] {
    for (int i = 1; i <= 100; ++i) lerProdutoSemReuso(db, 0, i);
  });
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lerProdutoSemReuso(db, 0, 1 + (i++ % kProdutos)));
  state.counters["idas_e_voltas"] = idas / 100.0;
}
BENCHMARK(BM_ConsultaSemReuso)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LeituraVinteConsultasSemReuso(benchmark::State& state) {
  prepararProdutos();
  QSqlDatabase db = estacao();
  auto leitura = [&](int base) {
    db.transaction();
    for (int v = 0; v < 20; ++v) benchmark::DoNotOptimize(lerProdutoSemReuso(db, v, 1 + (base + v) % kProdutos));
    db.rollback();
  };
  leitura(0);
  const int idas = idasEVoltas(db, [&] { leitura(7); });
  int i = 0;
  for (auto _ : state) leitura(i++);
  state.counters["idas_e_voltas"] = idas;
}
BENCHMARK(BM_LeituraVinteConsultasSemReuso)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A reading's twenty look-ups (twenty statement texts) inside one transaction.
void BM_LeituraVinteConsultas(benchmark::State& state) {
  prepararProdutos();
  QSqlDatabase db = estacao();
  auto leitura = [&](int base) {
    db.transaction();
    for (int v = 0; v < 20; ++v) benchmark::DoNotOptimize(lerProduto(db, v, 1 + (base + v) % kProdutos));
    db.rollback();
  };
  leitura(0);
  const int idas = idasEVoltas(db, [&] { leitura(7); });
  int i = 0;
  for (auto _ : state) leitura(i++);
  state.counters["idas_e_voltas"] = idas;
}
BENCHMARK(BM_LeituraVinteConsultas)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  criarBancoTeste(QStringLiteral("bench_consulta"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
