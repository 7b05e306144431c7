// The demo plant and the scale generator, loaded by their own commands into this program's
// database: both load again without harm and leave the bookkeeping the database keeps true (every
// shipped row linked to its stock unit, every line's totals equal to its rows).
#include <QProcess>
#include <QProcessEnvironment>

#include "tests/support/BancoTeste.h"

using namespace kovra::teste;

namespace {

// Runs a command of the project against this program's database as its administrator.
QString executar(const QString& comando, const QStringList& argumentos) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PGHOST", cluster().host);
  env.insert("PGPORT", QString::number(cluster().port));
  env.insert("PGUSER", cluster().adminUser);
  env.insert("PGPASSWORD", cluster().adminPassword);
  env.insert("PGDATABASE", nomeBancoTeste());
  env.remove("PGPASSFILE");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral(KOVRA_SOURCE_DIR "/") + comando, argumentos);
  if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    ADD_FAILURE() << comando.toStdString() << " failed: " << p.readAll().toStdString();
  return QString::fromLocal8Bit(p.readAll());
}

// Counts of what the triggers keep true; each should be 0.
QString incoerencias() {
  return valorAdmin(R"(
    SELECT concat_ws('/',
      (SELECT count(*) FROM kovra_ven.item_pedido ip
         LEFT JOIN kovra_ven.produto p ON p.sequencial_produto = ip.sequencial_produto
        WHERE ip.quantidade_peso <> coalesce((SELECT sum(l.peso) FROM kovra_ven.item_pedido_lote l
                                               WHERE l.sequencial_item_pedido = ip.sequencial_item_pedido), 0)
           OR ip.quantidade_expedido <> (SELECT CASE WHEN coalesce(p.apuracao_quantidade_expedida, 0) = 1
                                                     THEN coalesce(sum(l.quantidade), 0) ELSE count(*) END
                                           FROM kovra_ven.item_pedido_lote l
                                          WHERE l.sequencial_item_pedido = ip.sequencial_item_pedido)),
      (SELECT count(*) FROM kovra_ven.item_pedido_lote l
        WHERE EXISTS (SELECT 1 FROM kovra_pcp.lote_entrada le WHERE le.numero_caixa = l.numero_caixa
                         AND le.codigo_empresa = l.codigo_empresa)
          AND NOT EXISTS (SELECT 1 FROM kovra_pcp.lote_entrada le WHERE le.id_item_pedido_lote = l.id_item_pedido_lote)),
      (SELECT count(*) FROM kovra_pcp.lote_entrada le
        WHERE le.expedido = 1 AND NOT EXISTS (SELECT 1 FROM kovra_ven.item_pedido_lote l
                                               WHERE l.id_item_pedido_lote = le.id_item_pedido_lote)))
  )").toString();
}

TEST(DadosPlanta, DemoAndGeneratedPlantLoadTwiceAndKeepTheirBookkeeping) {
  executar("schema/load", {"--demo"});
  const QString demo = "SELECT concat_ws('/', (SELECT count(*) FROM kovra_fis.empresa), (SELECT count(*) FROM kovra_ven.romaneio),"
                       " (SELECT count(*) FROM kovra_pcp.lote_entrada), (SELECT count(*) FROM kovra_ven.item_pedido_lote))";
  const QString primeira = valorAdmin(demo).toString();
  executar("schema/load", {"--demo"});
  EXPECT_EQ(valorAdmin(demo).toString(), primeira);
  // Thirteen manifests of the plant and one ready for its load closing (demo/20_webhook.sql).
  EXPECT_EQ(primeira.section('/', 0, 1), "2/14");
  EXPECT_EQ(incoerencias(), "0/0/0");
  // Every situation of the panel is there: finished, in process, pending, not released, cancelled.
  EXPECT_EQ(valorAdmin("SELECT string_agg(DISTINCT CASE WHEN situacao_romaneio = 'C' THEN 'cancelado'"
                       " WHEN numero_lacre IS NOT NULL THEN 'fechado' WHEN expedido = 0 THEN 'bloqueado'"
                       " WHEN EXISTS (SELECT 1 FROM kovra_ven.pedido p JOIN kovra_ven.item_pedido_lote l ON l.sequencial_item_pedido IN"
                       " (SELECT sequencial_item_pedido FROM kovra_ven.item_pedido WHERE sequencial_pedido = p.sequencial_pedido)"
                       " WHERE p.sequencial_romaneio = r.sequencial_romaneio) THEN 'carregando' ELSE 'pendente' END, ',')"
                       " FROM kovra_ven.romaneio r").toString(),
            "bloqueado,cancelado,carregando,fechado,pendente");

  // The generator adds its units to another company, again on a second run.
  executar("tools/gerar-planta", {"2000", "--empresa", "3"});
  executar("tools/gerar-planta", {"2000", "--empresa", "3"});
  EXPECT_EQ(valorAdmin("SELECT concat_ws('/', count(*), sum(expedido)) FROM kovra_pcp.lote_entrada WHERE codigo_empresa = 3").toString(),
            "4000/400");
  EXPECT_EQ(incoerencias(), "0/0/0");
  // The station's own writes go on after the generated keys.
  execAdmin("INSERT INTO kovra_pcp.lote_entrada (codigo_empresa, numero_caixa) VALUES (3, 'NOVA')");
}

}  // namespace
