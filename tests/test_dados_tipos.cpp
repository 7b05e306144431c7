// The data model's types fit the values the shipping rules compare its columns with: a plant
// written with those literals loads, the rules' comparisons and joins find what they should, a
// plant user ships one of its boxes; and a database loaded when those columns had other types is
// converted when the schema is loaded again.
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>

#include <iterator>

#include "tests/support/BancoTeste.h"
#include "tests/support/PlantaLiteral.h"

using namespace kovra::teste;

namespace {

// Runs a command of the project against this program's database as its administrator.
void executar(const QString& comando, const QStringList& argumentos) {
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
}

struct Caso { const char* sql; const char* esperado; };

void conferir(const QSqlDatabase& db, const Caso* casos, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    QSqlQuery q(db);
    if (!q.exec(QString::fromUtf8(casos[i].sql)) || !q.next()) {
      ADD_FAILURE() << q.lastError().text().toStdString() << "\n" << casos[i].sql;
      continue;
    }
    EXPECT_EQ(q.value(0).toString(), QString::fromUtf8(casos[i].esperado)) << casos[i].sql;
  }
}

// Every table the fixture fills, emptied (the tests share this program's database).
const char* const kEsvaziar =
    "TRUNCATE kovra.config_kovra, kovra_fis.empresa, kovra_mat.almoxarifado, kovra_fin.cliente, kovra_ven.parametros,"
    " kovra_pcp.parametros, kovra_ven.parametro_exportacao, kovra_pcp.parametro_lote, kovra_ven.linha,"
    " kovra_ven.embalagem, kovra_ven.produto, kovra_ven.produto_ean, kovra_ven.grupo_produto, kovra_pcp.familia,"
    " kovra_pcp.familia_materia_prima, kovra_pec.especie_gado, kovra_pcp.parametro_quarteio_especie,"
    " kovra_pcp.parametro_quarteio_linha, kovra_pcp.parametro_codigo_barras, kovra_pcp.item_parametro_codigo_barras,"
    " kovra_pcp.parametro_numero_etiqueta, kovra_pcp.balanca, kovra_pcp.parametro_balanca,"
    " kovra_pcp.parametro_balanca_item, kovra_pcp.linha_producao, kovra_pcp.tabela_pcp, kovra_pcp.item_tabela_pcp,"
    " kovra_pcp.historico_horas_tabela_pcp, kovra_pec.carcaca_pesagem, kovra_pec.registro_abate,"
    " kovra_pec.destino_abate, kovra_pcp.lote_entrada, kovra_pcp.quarteio, kovra_pcp.pallet, kovra_pcp.pallet_log,"
    " kovra_fro.tipo_frota, kovra_fro.equipamento, kovra_pec.pesagem, kovra_ven.categoria_pedido, kovra_ven.romaneio,"
    " kovra_ven.pedido, kovra_ven.item_pedido, kovra_ven.criterio_expedicao, kovra_ven.item_pedido_lote,"
    " kovra_ven.item_pedido_lote_quarteio_tmp_dados";

TEST(DadosTipos, APlantWrittenWithTheRulesLiteralsLoadsAndTheirComparisonsFindIt) {
  execAdmin(kEsvaziar);
  carregarPlantaLiteral();
  const Caso casos[] = {
      // letters
      {"SELECT contrato_exportacao FROM kovra.config_kovra WHERE contrato_exportacao IN ('C', 'O')", "O"},
      {"SELECT imprime_etq_cliente_expedicao FROM kovra_ven.parametros WHERE imprime_etq_cliente_expedicao IN ('N', 'U', 'P')", "U"},
      // the hook-rail lot parameter the station loads
      {"SELECT numero_lote FROM kovra_pcp.parametro_lote WHERE codigo_empresa = 1 AND origem = 'T' AND operacao = 'PR'", "T"},
      // the palletization rule: the newest pallet log row of each box's unit, operations 2 and 3
      {"SELECT string_agg(le.numero_caixa || ':' || u.operacao, ',' ORDER BY le.numero_caixa) FROM kovra_pcp.lote_entrada le"
       " CROSS JOIN LATERAL (SELECT pl.operacao FROM kovra_pcp.pallet_log pl WHERE pl.id_lote_entrada = le.id_lote_entrada"
       "                      ORDER BY pl.data DESC LIMIT 1) u WHERE u.operacao IN (2, 3)",
       "00000000603:3,00000000604:3,00000000605:2"},
      // the piece of a quarter, its product (a hind quarter), its yield family and its species' product
      {"SELECT p.codigo_produto || '/' || f.descricao FROM kovra_pcp.quarteio q"
       "  JOIN kovra_ven.produto p ON p.tipo_peca = q.tipo_peca AND p.quarto_traseiro = 1"
       "  JOIN kovra_pcp.familia f ON f.referencia_rastreabilidade = q.tipo_peca"
       "  JOIN kovra_pcp.familia_materia_prima fm ON fm.id_familia = f.id_familia AND fm.codigo_material = p.codigo_material"
       "  JOIN kovra_pec.registro_abate ra ON ra.id_registro_abate = q.id_registro_abate"
       "  JOIN kovra_pcp.parametro_quarteio_especie pe ON pe.id_especie_gado = ra.id_especie AND pe.tipo_peca = q.tipo_peca"
       "       AND pe.sequencial_produto = p.sequencial_produto"
       " WHERE q.id_registro_abate = 123 AND q.banda = 1 AND q.data_estorno IS NULL",
       "2001/RENDIMENTO TRASEIRO"},
      // a P.A. (piece 2 or 9) of a side whose hind quarter was produced is refused
      {"SELECT count(*) FROM kovra_pcp.quarteio q JOIN kovra_ven.produto p ON p.sequencial_produto = q.sequencial_produto"
       " WHERE q.id_registro_abate = 123 AND q.banda = 1 AND p.quarto_traseiro = 1", "1"},
      // the stock units made as the scale makes them, a shipped label's transfer state
      {"SELECT count(*) FROM kovra_pcp.lote_entrada WHERE tipo_embalagem = 1 AND producao = 1", "26"},
      {"SELECT count(*) FROM kovra_ven.item_pedido_lote WHERE coalesce(status_transferencia, 0) <> 2", "1"},
      // the vehicle's limits found from the weighing's plate
      {"SELECT e.capacidade_carga || '/' || tf.peso_maximo_frota_balancao FROM kovra_pec.pesagem pe"
       "  JOIN kovra_fro.equipamento e ON kovra_fro.placa_normalizada(e.numero_placa) = kovra_fro.placa_normalizada(pe.placa)"
       "  JOIN kovra_fro.tipo_frota tf ON tf.codigo_tipo = e.codigo_tipo WHERE pe.id_pesagem = 1", "14000/150"},
      // the 40-character layout cuts the 11-digit box number; the box number has its own entry
      {"SELECT string_agg(p.campo_chave || ':' || i.posicao || '/' || i.qtd_digitos, ',' ORDER BY p.campo_chave)"
       "  FROM kovra_pcp.parametro_codigo_barras p JOIN kovra_pcp.item_parametro_codigo_barras i USING (id_parametro_codigo_barras)"
       " WHERE i.coluna_relacionada = 'NUMERO_CAIXA'", "11:1/11,40:24/11"},
      // the shipped box went in through the triggers
      {"SELECT le.expedido || '/' || ip.quantidade_expedido || '/' || ip.quantidade_peso FROM kovra_pcp.lote_entrada le"
       "  JOIN kovra_ven.item_pedido ip ON ip.sequencial_item_pedido = le.sequencial_item_pedido"
       " WHERE le.numero_caixa = '00000000110'", "1/1/20.110"},
  };
  conferir(admin(), casos, std::size(casos));

  // A box's 40-character label cut by the layout of its length gives the box number, and the box
  // number's own length has its entry; a traceability label names the fixture's carcass.
  {
    const QString etiqueta = etiquetaCaixa40("7891234100015", 20101, 1, "00000000101");
    ASSERT_EQ(etiqueta.size(), 40);
    QSqlQuery q(admin());
    q.prepare("SELECT substr(?, i.posicao, i.qtd_digitos) FROM kovra_pcp.parametro_codigo_barras p"
              "  JOIN kovra_pcp.item_parametro_codigo_barras i USING (id_parametro_codigo_barras)"
              " WHERE p.campo_chave = length(?) AND i.coluna_relacionada = 'NUMERO_CAIXA'");
    q.addBindValue(etiqueta);
    q.addBindValue(etiqueta);
    ASSERT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
    EXPECT_EQ(q.value(0).toString(), "00000000101");
    const QString r = etiquetaRastreabilidade(123, "A", 1);
    EXPECT_EQ(r, "R0000000000123A1");
    EXPECT_EQ(valorAdmin(QString("SELECT count(*) FROM kovra_pcp.quarteio WHERE id_registro_abate = %1 AND banda = 1"
                                 " AND tipo_peca = %2 AND data_estorno IS NULL").arg(r.mid(1, 13).toLongLong()).arg(r.mid(15, 1)))
                  .toInt(), 1);
  }

  // The quarters of the six traceability labels of one animal come from the work table: one per
  // side, piece 4, the side as the labels gave it.
  execAdmin("INSERT INTO kovra_ven.item_pedido_lote_quarteio_tmp (id_registro_abate, tipo_peca, banda) VALUES"
            " (123, 1, 1), (123, 2, 1), (123, 3, 1), (123, 1, 2), (123, 2, 2), (123, 3, 2);"
            "INSERT INTO kovra_pcp.quarteio (id_quarteio, id_registro_abate, banda, tipo_peca, id_carcaca_pesagem, origem)"
            " SELECT nextval('kovra_pcp.sq_quarteio'), t.id_registro_abate, t.banda, 4, ra.id_carcaca_pesagem, 'Q'"
            "   FROM (SELECT DISTINCT id_registro_abate, banda FROM kovra_ven.item_pedido_lote_quarteio_tmp) t"
            "   JOIN kovra_pec.registro_abate ra ON ra.id_registro_abate = t.id_registro_abate");
  EXPECT_EQ(valorAdmin("SELECT string_agg(banda || ':' || tipo_peca, ',' ORDER BY banda) FROM kovra_pcp.quarteio"
                       " WHERE origem = 'Q'").toString(), "1:4,2:4");

  // A plant user ships one of its boxes; the shipped one is refused.
  {
    QSqlDatabase db = abrirConexao("planta_literal", cluster().user, cluster().password);
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("SET ROLE kovra_user"));
    const QString inserir = "INSERT INTO kovra_ven.item_pedido_lote (sequencial_item_pedido, id_lote, numero_caixa, peso, quantidade,"
                            " nome_terminal) VALUES (10011, '%1', '%1', 20.101, 1, 'ESTACAO01')";
    EXPECT_TRUE(q.exec(inserir.arg("00000000101"))) << q.lastError().text().toStdString();
    EXPECT_FALSE(q.exec(inserir.arg("00000000110")));
    EXPECT_TRUE(q.lastError().databaseText().contains("Este produto já foi expedido no Pedido: 1001")) << q.lastError().text().toStdString();
    const Caso depois[] = {
        {"SELECT quantidade_expedido || '/' || quantidade_peso FROM kovra_ven.item_pedido WHERE sequencial_item_pedido = 10011",
         "2/40.211"},
        {"SELECT expedido || '/' || sequencial_item_pedido FROM kovra_pcp.lote_entrada WHERE numero_caixa = '00000000101'", "1/10011"},
    };
    conferir(db, depois, std::size(depois));
  }
  QSqlDatabase::removeDatabase("planta_literal");
}

// A database loaded when these columns had other types (a number for a letter, a text for a
// number) gets them converted by loading the schema again, values carried over; loading once more
// changes nothing.
TEST(DadosTipos, AnOlderDatabaseIsConvertedWhenTheSchemaIsLoadedAgain) {
  execAdmin(kEsvaziar);
  execAdmin(R"(
    ALTER TABLE kovra.config_kovra ALTER COLUMN contrato_exportacao DROP DEFAULT,
      ALTER COLUMN contrato_exportacao TYPE smallint USING NULL;
    INSERT INTO kovra.config_kovra (forma_faturamento, contrato_exportacao) VALUES ('R', 0);
    ALTER TABLE kovra_ven.parametros ALTER COLUMN imprime_etq_cliente_expedicao DROP DEFAULT,
      ALTER COLUMN imprime_etq_cliente_expedicao TYPE smallint USING NULL;
    INSERT INTO kovra_ven.parametros (codigo_empresa, imprime_etq_cliente_expedicao) VALUES (1, 1), (2, 0);
    ALTER TABLE kovra_ven.produto ALTER COLUMN tipo_peca TYPE text, ALTER COLUMN quarto_traseiro DROP DEFAULT,
      ALTER COLUMN quarto_traseiro TYPE text;
    INSERT INTO kovra_ven.produto (sequencial_produto, tipo_peca, quarto_traseiro) VALUES (1, '1', 'S'), (2, '3', 'N'), (3, NULL, NULL);
    ALTER TABLE kovra_pcp.pallet_log ALTER COLUMN operacao TYPE text;
    INSERT INTO kovra_pcp.pallet_log (id_pallet_log, id_pallet, operacao) VALUES (1, 1, 'M'), (2, 1, '2'), (3, 1, 'D');
    ALTER TABLE kovra_pcp.quarteio ALTER COLUMN tipo_peca TYPE numeric;
    INSERT INTO kovra_pcp.quarteio (id_quarteio, tipo_peca, banda) VALUES (1, 2, 1);
    ALTER TABLE kovra_pcp.parametro_quarteio_especie ALTER COLUMN tipo_peca TYPE text;
    ALTER TABLE kovra_pcp.parametro_quarteio_linha ALTER COLUMN tipo_peca TYPE text;
    INSERT INTO kovra_pcp.parametro_quarteio_especie (id_especie_gado, tipo_peca, sequencial_produto) VALUES (1, '3', 1);
    ALTER TABLE kovra_pcp.familia ALTER COLUMN referencia_rastreabilidade TYPE text;
    INSERT INTO kovra_pcp.familia (id_familia, referencia_rastreabilidade) VALUES (1, '1');
    ALTER TABLE kovra_pcp.lote_entrada ALTER COLUMN tipo_embalagem TYPE text, ALTER COLUMN producao TYPE text;
    INSERT INTO kovra_pcp.lote_entrada (id_lote_entrada, codigo_empresa, numero_caixa, tipo_embalagem, producao)
      VALUES (1, 1, 'X', '1', '1');
    ALTER TABLE kovra_ven.item_pedido_lote ALTER COLUMN status_transferencia TYPE text;
    DROP VIEW kovra_ven.item_pedido_lote_quarteio_tmp;
    ALTER TABLE kovra_ven.item_pedido_lote_quarteio_tmp_dados ALTER COLUMN tipo_peca TYPE text, ALTER COLUMN banda TYPE text;
    CREATE VIEW kovra_ven.item_pedido_lote_quarteio_tmp WITH (security_barrier) AS
      SELECT id_registro_abate, tipo_peca, banda, numero_caixa, sequencial_produto, peso
        FROM kovra_ven.item_pedido_lote_quarteio_tmp_dados WHERE id_sessao = kovra.id_sessao();
    INSERT INTO kovra_ven.item_pedido_lote_quarteio_tmp_dados (id_sessao, id_registro_abate, tipo_peca, banda)
      VALUES ('outra', 9, '2', 'B');
  )");
  const Caso casos[] = {
      {"SELECT string_agg(c.relname || '.' || a.attname || ':' || format_type(a.atttypid, a.atttypmod), ' '"
       "                  ORDER BY c.relname, a.attname)"
       "  FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace"
       " WHERE n.nspname || '.' || c.relname || '.' || a.attname IN ('kovra.config_kovra.contrato_exportacao',"
       "       'kovra_ven.parametros.imprime_etq_cliente_expedicao', 'kovra_ven.produto.tipo_peca',"
       "       'kovra_ven.produto.quarto_traseiro', 'kovra_pcp.pallet_log.operacao', 'kovra_pcp.quarteio.tipo_peca',"
       "       'kovra_pcp.quarteio.banda', 'kovra_pcp.parametro_quarteio_especie.tipo_peca',"
       "       'kovra_pcp.parametro_quarteio_linha.tipo_peca', 'kovra_pcp.familia.referencia_rastreabilidade',"
       "       'kovra_pcp.lote_entrada.tipo_embalagem', 'kovra_pcp.lote_entrada.producao',"
       "       'kovra_ven.item_pedido_lote.status_transferencia', 'kovra_ven.item_pedido_lote_quarteio_tmp.tipo_peca',"
       "       'kovra_ven.item_pedido_lote_quarteio_tmp.banda')",
       "config_kovra.contrato_exportacao:text familia.referencia_rastreabilidade:smallint"
       " item_pedido_lote.status_transferencia:smallint item_pedido_lote_quarteio_tmp.banda:smallint"
       " item_pedido_lote_quarteio_tmp.tipo_peca:smallint lote_entrada.producao:smallint lote_entrada.tipo_embalagem:smallint"
       " pallet_log.operacao:smallint parametro_quarteio_especie.tipo_peca:smallint parametro_quarteio_linha.tipo_peca:smallint"
       " parametros.imprime_etq_cliente_expedicao:text produto.quarto_traseiro:smallint produto.tipo_peca:smallint"
       " quarteio.banda:smallint quarteio.tipo_peca:smallint"},
      {"SELECT contrato_exportacao FROM kovra.config_kovra", "O"},
      {"SELECT string_agg(codigo_empresa || ':' || imprime_etq_cliente_expedicao, ',' ORDER BY 1) FROM kovra_ven.parametros", "1:U,2:N"},
      {"SELECT string_agg(sequencial_produto || ':' || coalesce(tipo_peca::text, '-') || '/' || coalesce(quarto_traseiro::text, '-'),"
       " ',' ORDER BY 1) FROM kovra_ven.produto", "1:1/1,2:3/0,3:-/-"},
      {"SELECT string_agg(operacao::text, ',' ORDER BY id_pallet_log) FROM kovra_pcp.pallet_log", "1,2,3"},
      {"SELECT tipo_peca || '/' || (SELECT tipo_peca FROM kovra_pcp.parametro_quarteio_especie) || '/' ||"
       " (SELECT referencia_rastreabilidade FROM kovra_pcp.familia) FROM kovra_pcp.quarteio", "2/3/1"},
      {"SELECT tipo_embalagem || '/' || producao FROM kovra_pcp.lote_entrada", "1/1"},
      {"SELECT tipo_peca || '/' || banda FROM kovra_ven.item_pedido_lote_quarteio_tmp_dados", "2/2"},
      // new rows take the new defaults
      {"SELECT column_default FROM information_schema.columns WHERE table_name = 'config_kovra' AND column_name = 'contrato_exportacao'",
       "'O'::text"},
  };
  executar("schema/load", {});
  conferir(admin(), casos, std::size(casos));
  executar("schema/load", {});
  conferir(admin(), casos, std::size(casos));
  // The plant users reach the work table's view again.
  EXPECT_TRUE(valorAdmin("SELECT has_table_privilege('kovra_user', 'kovra_ven.item_pedido_lote_quarteio_tmp', 'INSERT')").toBool());
}

}  // namespace
