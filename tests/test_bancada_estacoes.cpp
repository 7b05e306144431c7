// Many loading stations at once, on a small plant made by tools/gerar-planta: the bench's
// multi-station mode (bench_estacao estacoes, each station a process with its own connections,
// reading one pool of boxes that every box of is read by two stations at about the same moment)
// ends with the database's invariants intact; and the check it runs (bench/verificacao.sql) finds
// each kind of violation. Not timed: the figures are the benchmark's (tools/bench).
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "tests/support/BancoTeste.h"

using namespace kovra::teste;

namespace {

constexpr int Estacoes = 3;
constexpr int Pool = 150;  // plain boxes; each station reads 2 * 150 / 3

QString pastaCluster() {
  const QString d = qEnvironmentVariable("KOVRA_TEST_CLUSTER");
  return d.isEmpty() ? QStringLiteral(KOVRA_SOURCE_DIR "/build/test-cluster") : d;
}

QString programaBancada() {
  const QString b = qEnvironmentVariable("KOVRA_BUILD_DIR");
  return (b.isEmpty() ? QStringLiteral(KOVRA_SOURCE_DIR "/build") : b) + QStringLiteral("/bench/bench_estacao");
}

struct Rodada {
  int codigo = -1;
  QString saida;
};

Rodada rodar(const QString& programa, const QStringList& args, const QProcessEnvironment& ambiente) {
  QProcess p;
  p.setProcessEnvironment(ambiente);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(programa, args);
  Rodada r;
  if (!p.waitForFinished(240000)) {
    p.kill();
    p.waitForFinished();
    r.saida = QStringLiteral("(did not finish in 4 minutes) ");
  } else if (p.exitStatus() == QProcess::NormalExit) {
    r.codigo = p.exitCode();
  }
  r.saida += QString::fromUtf8(p.readAll());
  return r;
}

Rodada bancada(const QStringList& args) {
  return rodar(programaBancada(),
               QStringList{args.first(), QStringLiteral("--cluster"), pastaCluster(), QStringLiteral("--banco"), nomeBancoTeste()} +
                   args.mid(1),
               QProcessEnvironment::systemEnvironment());
}

// The rows of the database check, as "rule key".
QStringList violacoes() {
  QFile f(QStringLiteral(KOVRA_SOURCE_DIR "/bench/verificacao.sql"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  QSqlQuery q(admin());
  if (!q.exec(QString::fromUtf8(f.readAll()))) {
    ADD_FAILURE() << q.lastError().text().toStdString();
    return {};
  }
  QStringList r;
  while (q.next()) r << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
  return r;
}

class BancadaEstacoes : public ::testing::Test {
 protected:
  // The plant, once for the program: 300 stock units, then the bench's manifest over them.
  static void SetUpTestSuite() {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove(QStringLiteral("PGPASSFILE"));
    e.insert(QStringLiteral("PGHOST"), cluster().host);
    e.insert(QStringLiteral("PGPORT"), QString::number(cluster().port));
    e.insert(QStringLiteral("PGUSER"), cluster().adminUser);
    e.insert(QStringLiteral("PGPASSWORD"), cluster().adminPassword);
    e.insert(QStringLiteral("PGDATABASE"), nomeBancoTeste());
    const Rodada g = rodar(QStringLiteral(KOVRA_SOURCE_DIR "/tools/gerar-planta"), {QStringLiteral("300")}, e);
    ASSERT_EQ(g.codigo, 0) << g.saida.toStdString();
    const Rodada p = bancada({QStringLiteral("preparar"), QStringLiteral("--simples"), QString::number(Pool),
                              QStringLiteral("--fracao"), QStringLiteral("0.8"), QStringLiteral("--estacoes"),
                              QString::number(Estacoes), QStringLiteral("--fora"), QStringLiteral("0"),
                              QStringLiteral("--expedidas"), QStringLiteral("0"), QStringLiteral("--inexistentes"),
                              QStringLiteral("0"), QStringLiteral("--piso"), QStringLiteral("0")});
    ASSERT_EQ(p.codigo, 0) << p.saida.toStdString();
  }
};

}  // namespace

TEST_F(BancadaEstacoes, ThreeStationsReadingOneOverlappingPoolLeaveTheDatabaseWhole) {
  ASSERT_EQ(valorAdmin("SELECT count(*) FROM bancada.caixa WHERE classe = 'simples'").toInt(), Pool);
  EXPECT_EQ(violacoes(), QStringList{}) << "the generated plant and the bench's manifest hold before any reading";
  const Rodada r = bancada({QStringLiteral("estacoes"), QStringLiteral("--estacoes"), QString::number(Estacoes)});
  EXPECT_EQ(r.codigo, 0) << r.saida.toStdString();
  // Every station read its whole window, with no error dialog.
  EXPECT_TRUE(r.saida.contains(QStringLiteral("Labels: %1 read").arg(2 * (Pool / Estacoes) * Estacoes))) << r.saida.toStdString();
  EXPECT_TRUE(r.saida.contains(QStringLiteral(" 0 errors)"))) << r.saida.toStdString();
  // The labels went the whole road: shipped ones are rows on the bench's order, every other reading
  // was refused with a word (the box shipped by the other station, a full line), none went quiet.
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("Labels: (\\d+) read \\((\\d+) shipped, (\\d+) refused, (\\d+) read with nothing written"))
          .match(r.saida);
  ASSERT_TRUE(m.hasMatch()) << r.saida.toStdString();
  const int lidas = m.captured(1).toInt(), expedidas = m.captured(2).toInt(), recusadas = m.captured(3).toInt();
  EXPECT_EQ(m.captured(4).toInt(), 0) << r.saida.toStdString();
  EXPECT_EQ(expedidas + recusadas, lidas);
  EXPECT_GE(recusadas, lidas / 2) << "every box is read twice, so at least half the readings are refused";
  EXPECT_GT(expedidas, Pool / 2) << r.saida.toStdString();
  EXPECT_LE(expedidas, Pool);
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra_ven.item_pedido_lote r JOIN bancada.caixa c USING (numero_caixa)"
                       " JOIN kovra_ven.item_pedido ip USING (sequencial_item_pedido)"
                       " WHERE ip.sequencial_pedido = (SELECT valor FROM bancada.ajuste WHERE chave = 'pedido')")
                .toInt(),
            expedidas);
  EXPECT_TRUE(r.saida.contains(QStringLiteral("no violation"))) << r.saida.toStdString();
  EXPECT_EQ(violacoes(), QStringList{});
  // However the readings fell, a box left at most once and every shipped box is marked.
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra_ven.item_pedido_lote r JOIN bancada.caixa c USING (numero_caixa)").toInt(),
            valorAdmin("SELECT count(*) FROM kovra_pcp.lote_entrada le JOIN bancada.caixa c USING (numero_caixa)"
                       " WHERE le.expedido = 1")
                .toInt());
}

TEST_F(BancadaEstacoes, TheCheckFindsEachKindOfViolation) {
  // A unit line and a weight line of the bench's order, and boxes of their products in stock.
  const QString linhaU = valorAdmin("SELECT min(sequencial_item_pedido) FROM kovra_ven.item_pedido WHERE tipo_unidade_medida = 'U'"
                                    " AND sequencial_pedido = (SELECT valor FROM bancada.ajuste WHERE chave = 'pedido')")
                             .toString();
  const QString linhaP = valorAdmin("SELECT min(sequencial_item_pedido) FROM kovra_ven.item_pedido WHERE tipo_unidade_medida = 'P'"
                                    " AND sequencial_pedido = (SELECT valor FROM bancada.ajuste WHERE chave = 'pedido')")
                             .toString();
  ASSERT_FALSE(linhaU.isEmpty());
  ASSERT_FALSE(linhaP.isEmpty());
  const auto caixaDe = [](const QString& linha, int n) {
    return valorAdmin(QStringLiteral("SELECT numero_caixa FROM kovra_pcp.lote_entrada le WHERE coalesce(le.expedido, 0) = 0"
                                     " AND coalesce(le.cancelado, 0) = 0 AND le.sequencial_produto = (SELECT sequencial_produto"
                                     " FROM kovra_ven.item_pedido WHERE sequencial_item_pedido = %1)"
                                     " ORDER BY numero_caixa OFFSET %2 LIMIT 1")
                          .arg(linha)
                          .arg(n))
        .toString();
  };
  const QString a = caixaDe(linhaU, 0), b = caixaDe(linhaU, 1), p = caixaDe(linhaP, 0);
  ASSERT_FALSE(a.isEmpty());
  ASSERT_FALSE(b.isEmpty());
  ASSERT_FALSE(p.isEmpty());
  const auto expedir = [](const QString& linha, const QString& caixa, const QString& peso = QStringLiteral("20")) {
    return QStringLiteral("INSERT INTO kovra_ven.item_pedido_lote (sequencial_item_pedido, id_lote, numero_caixa, peso, quantidade,"
                          " codigo_empresa) SELECT %1, '%2', '%2', %3, 1, p.codigo_empresa FROM kovra_ven.pedido p"
                          " JOIN kovra_ven.item_pedido ip USING (sequencial_pedido) WHERE ip.sequencial_item_pedido = %1;")
        .arg(linha, caixa, peso);
  };
  const QString semGatilhos = QStringLiteral("SET LOCAL session_replication_role = replica;");
  const QString comGatilhos = QStringLiteral("SET LOCAL session_replication_role = DEFAULT;");
  struct Caso {
    const char* regra;
    QString corromper;
    bool encontra;
  };
  const QList<Caso> casos = {
      {"caixa_expedida_duas_vezes", expedir(linhaU, a) + semGatilhos + expedir(linhaU, a), true},
      {"totais_da_linha",
       QStringLiteral("UPDATE kovra_ven.item_pedido SET quantidade_expedido = quantidade_expedido + 1"
                      " WHERE sequencial_item_pedido = %1;")
           .arg(linhaU),
       true},
      // A row written past the triggers leaves the line's share of the manifest totals behind; one
      // written through them does not.
      {"figuras_do_romaneio", semGatilhos + expedir(linhaU, a), true},
      {"figuras_do_romaneio", expedir(linhaU, a), false},
      {"linha_acima_da_quantidade",
       QStringLiteral("UPDATE kovra_ven.item_pedido SET quantidade = quantidade_expedido + 1 WHERE sequencial_item_pedido = %1;").arg(linhaU) +
           expedir(linhaU, a) + expedir(linhaU, b),
       true},
      // The same with a supervisor's release logged on the line: allowed.
      {"linha_acima_da_quantidade",
       QStringLiteral("UPDATE kovra_ven.item_pedido SET quantidade = quantidade_expedido + 1"
                      " WHERE sequencial_item_pedido = %1;"
                      "INSERT INTO kovra_ven.item_pedido_log (sequencial_item_pedido, data, username, descricao, liberacao)"
                      " VALUES (%1, localtimestamp, 'SUPERVISOR', '(LIBERACAO) - PRODUTO : 1 - PEDIDO : 1', 1);")
               .arg(linhaU) +
           expedir(linhaU, a) + expedir(linhaU, b),
       false},
      {"linha_acima_do_maximo",
       QStringLiteral("UPDATE kovra_ven.item_pedido SET quantidade = quantidade_peso + 10 WHERE sequencial_item_pedido = %1;").arg(linhaP) +
           expedir(linhaP, p, QStringLiteral("36")),  // 10 kg more than shipped ordered, + 25 kg of one box
       true},
      {"linha_acima_do_maximo",
       QStringLiteral("UPDATE kovra_ven.item_pedido SET quantidade = quantidade_peso + 10 WHERE sequencial_item_pedido = %1;").arg(linhaP) +
           expedir(linhaP, p, QStringLiteral("35")),
       false},
      {"unidade_expedida_sem_linha",
       QStringLiteral("UPDATE kovra_pcp.lote_entrada SET expedido = 1 WHERE numero_caixa = '%1';").arg(a), true},
      {"unidade_em_estoque_com_linha",
       expedir(linhaU, a) + semGatilhos +
           QStringLiteral("UPDATE kovra_pcp.lote_entrada SET expedido = 0 WHERE numero_caixa = '%1';").arg(a),
       true},
      {"linha_sem_unidade",
       semGatilhos + expedir(linhaU, a) + comGatilhos +
           QStringLiteral("UPDATE kovra_ven.item_pedido SET quantidade_expedido = quantidade_expedido + 1"
                          " WHERE sequencial_item_pedido = %1;")
               .arg(linhaU),
       true},
  };
  ASSERT_EQ(violacoes(), QStringList{});
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.corromper.toStdString());
    execAdmin(QStringLiteral("BEGIN"));
    execAdmin(c.corromper);
    const QStringList v = violacoes();
    execAdmin(QStringLiteral("ROLLBACK"));
    const bool achou = std::any_of(v.begin(), v.end(), [&](const QString& s) { return s.startsWith(QLatin1String(c.regra) + ' '); });
    EXPECT_EQ(achou, c.encontra) << c.regra << ": " << v.join(QStringLiteral("; ")).toStdString();
  }
  EXPECT_EQ(violacoes(), QStringList{});
}
