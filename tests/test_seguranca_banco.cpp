// The database keeps its promises against its own users: a plant user with psql and their own
// password (their own temporary tables, their own settings) cannot run anything with more rights,
// writes only what the module writes, cannot change or dodge the audit, and the session-private
// rows of a live session stay its own whatever time zones the sessions use.
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>

#include <memory>

#include "tests/support/BancoTeste.h"

using namespace kovra::teste;

namespace {

// A plant user's own database session, as psql would open it (no role switched unless asked).
class SessaoPlanta {
 public:
  SessaoPlanta(const QString& nome, const QString& usuario, const QString& senha) : nome_(nome) {
    abrirConexao(nome_, usuario, senha);
  }
  ~SessaoPlanta() {
    { QSqlDatabase db = QSqlDatabase::database(nome_, false); db.close(); }
    QSqlDatabase::removeDatabase(nome_);
  }
  QSqlDatabase db() const { return QSqlDatabase::database(nome_, false); }
  // Runs a statement; the error text, empty on success.
  QString tentar(const QString& sql, const QVariantList& valores = {}) {
    QSqlQuery q(db());
    const bool ok = valores.isEmpty() ? q.exec(sql) : (q.prepare(sql), bindar(q, valores), q.exec());
    return ok ? QString() : q.lastError().databaseText() + ' ' + q.lastError().driverText();
  }
  void exec(const QString& sql, const QVariantList& valores = {}) {
    const QString erro = tentar(sql, valores);
    if (!erro.isEmpty()) ADD_FAILURE() << nome_.toStdString() << ": " << erro.toStdString() << "\n" << sql.toStdString();
  }
  QVariant valor(const QString& sql, const QVariantList& valores = {}) {
    QSqlQuery q(db());
    const bool ok = valores.isEmpty() ? q.exec(sql) : (q.prepare(sql), bindar(q, valores), q.exec());
    if (!ok || !q.next()) {
      ADD_FAILURE() << nome_.toStdString() << ": " << q.lastError().text().toStdString() << "\n" << sql.toStdString();
      return {};
    }
    return q.value(0);
  }

 private:
  static void bindar(QSqlQuery& q, const QVariantList& valores) {
    for (const QVariant& v : valores) q.addBindValue(v);
  }
  QString nome_;
};

QStringList linhasAdmin(const QString& sql) {
  QStringList r;
  QSqlQuery q(admin());
  if (!q.exec(sql)) ADD_FAILURE() << q.lastError().text().toStdString() << "\n" << sql.toStdString();
  while (q.next()) r << q.value(0).toString();
  return r;
}

// The routines that run with their owner's rights, found from the catalog.
struct RotinaDefinidora {
  qint64 oid = 0;
  QString nome;       // schema.name
  QString chamada;    // a call with null arguments (functions and procedures)
  QStringList tabelas;  // for trigger functions: the tables whose triggers run it
};
QList<RotinaDefinidora> rotinasDefinidoras() {
  QList<RotinaDefinidora> r;
  QSqlQuery q(admin());
  q.exec(R"(
    SELECT n.nspname || '.' || p.proname, p.prokind,
           p.prorettype = 'pg_catalog.trigger'::pg_catalog.regtype,
           coalesce((SELECT string_agg('NULL::' || format_type(t, NULL), ', ' ORDER BY o)
                       FROM unnest(p.proargtypes) WITH ORDINALITY u(t, o)), ''),
           coalesce((SELECT string_agg(DISTINCT g.tgrelid::regclass::text, ' ')
                       FROM pg_trigger g WHERE g.tgfoid = p.oid AND NOT g.tgisinternal), ''),
           quote_ident(n.nspname) || '.' || quote_ident(p.proname), p.oid
      FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
     WHERE p.prosecdef AND n.nspname NOT IN ('pg_catalog', 'information_schema')
     ORDER BY 1)");
  while (q.next()) {
    RotinaDefinidora d;
    d.nome = q.value(0).toString();
    d.oid = q.value(6).toLongLong();
    const QString nomeCitado = q.value(5).toString();
    if (q.value(2).toBool()) {
      d.tabelas = q.value(4).toString().split(' ', Qt::SkipEmptyParts);
    } else if (q.value(1).toString() == "p") {
      d.chamada = "CALL " + nomeCitado + "(" + q.value(3).toString() + ")";
    } else {
      d.chamada = "SELECT " + nomeCitado + "(" + q.value(3).toString() + ")";
    }
    r << d;
  }
  return r;
}

class SegurancaBanco : public ::testing::Test {
 protected:
  void SetUp() override {
    criarUsuarioPlanta("atacante", "senha do atacante");
    execAdmin(R"(
      TRUNCATE kovra_ven.item_pedido_lote, kovra_ven.item_pedido, kovra_ven.pedido, kovra_pcp.lote_entrada,
               kovra_ven.log_permissao_carga_exp, kovra_ven.item_pedido_log;
      INSERT INTO kovra_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'Frigorífico Teste') ON CONFLICT DO NOTHING;
      INSERT INTO kovra_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, situacao) VALUES (1, 1, 5001, 'A');
      INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, quantidade, expedido) VALUES (1, 1, 500, 0);
      INSERT INTO kovra_pcp.lote_entrada (codigo_empresa, numero_caixa, peso, quantidade)
        SELECT 1, lpad(g::text, 8, '0'), 10, 1 FROM generate_series(1, 5) g;
      INSERT INTO kovra_ven.item_pedido_lote (id_item_pedido_lote, sequencial_item_pedido, id_lote, numero_caixa, peso, quantidade)
        VALUES (900001, 1, '00000005', '00000005', 10, 1);
      INSERT INTO kovra_ven.log_permissao_carga_exp (sequencial_romaneio, usuario) VALUES (1, 'SUPERVISOR');
      INSERT INTO kovra_ven.item_pedido_log (sequencial_item_pedido, descricao, liberacao) VALUES (1, 'X', 1);
      DELETE FROM kovra.auditoria;
    )");
  }
  void TearDown() override { execAdmin("ALTER ROLE atacante NOSUPERUSER"); }
};

// Every SECURITY DEFINER routine pins its search path with the temporary schema last, and runs
// as a role that cannot log in, is not a superuser and may write only the few tables its routine
// needs; nobody but the module's roles may call it.
TEST_F(SegurancaBanco, DefinerRoutinesPinTheirPathAndRunAsSmallOwners) {
  const QList<RotinaDefinidora> rotinas = rotinasDefinidoras();
  ASSERT_GE(rotinas.size(), 3);
  // What each owner may write, and nothing more.
  const QHash<QString, QStringList> escritaPermitida = {
      {"kovra_sessoes", {"kovra.clausula_in_dados DELETE", "kovra.kovra_session_dados DELETE",
                         "kovra_ven.item_pedido_lote_quarteio_tmp_dados DELETE"}},
      {"kovra_auditoria", {"kovra.auditoria INSERT"}},
      {"kovra_vinculos", {"kovra_pcp.lote_entrada UPDATE(expedido,id_item_pedido_lote,sequencial_item_pedido)",
                          "kovra_ven.item_pedido UPDATE(tara_expedida)"}},
  };
  for (const RotinaDefinidora& r : rotinas) {
    SCOPED_TRACE(r.nome.toStdString());
    QSqlQuery q(admin());
    q.prepare(R"(
      SELECT array_to_string(p.proconfig, ';'), o.rolname, o.rolsuper, o.rolcanlogin,
             o.rolcreaterole OR o.rolcreatedb OR o.rolreplication OR o.rolbypassrls,
             pg_has_role(o.oid, 'kovra_user', 'MEMBER') OR pg_has_role(o.oid, 'kovra_administrador', 'MEMBER'),
             p.proacl IS NOT NULL AND NOT EXISTS (SELECT 1 FROM aclexplode(p.proacl) a WHERE a.grantee = 0)
        FROM pg_proc p JOIN pg_roles o ON o.oid = p.proowner
       WHERE p.oid = ?)");
    q.addBindValue(r.oid);
    ASSERT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
    EXPECT_EQ(q.value(0).toString(), "search_path=pg_catalog, pg_temp");
    const QString dono = q.value(1).toString();
    EXPECT_FALSE(q.value(2).toBool()) << dono.toStdString() << " is a superuser";
    EXPECT_FALSE(q.value(3).toBool()) << dono.toStdString() << " can log in";
    EXPECT_FALSE(q.value(4).toBool()) << dono.toStdString() << " may create roles or databases";
    EXPECT_FALSE(q.value(5).toBool()) << dono.toStdString() << " holds the plant users' or administrators' rights";
    EXPECT_TRUE(q.value(6).toBool()) << "PUBLIC may call it";
    ASSERT_TRUE(escritaPermitida.contains(dono)) << "unexpected owner " << dono.toStdString();
    QStringList escrita = linhasAdmin(QStringLiteral(R"(
      WITH t AS (SELECT c.oid, n.nspname || '.' || c.relname AS nome
                   FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
                  WHERE n.nspname LIKE 'kovra%%' AND c.relkind IN ('r', 'v', 'p'))
      SELECT t.nome || ' ' || p FROM t, unnest(ARRAY['INSERT', 'UPDATE', 'DELETE', 'TRUNCATE']) p
       WHERE has_table_privilege('%1', t.oid, p)
      UNION ALL
      SELECT t.nome || ' ' || p || '(' || string_agg(a.attname::text, ',' ORDER BY a.attname::text) || ')'
        FROM t JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum > 0 AND NOT a.attisdropped,
             unnest(ARRAY['INSERT', 'UPDATE']) p
       WHERE NOT has_table_privilege('%1', t.oid, p) AND has_column_privilege('%1', t.oid, a.attnum, p)
       GROUP BY t.nome, p)")
                                          .arg(dono));
    escrita.sort();
    EXPECT_EQ(escrita, escritaPermitida.value(dono));
  }
}

// The probe that once made a plant user a superuser: the caller's temporary objects named like
// the catalogs and the plant's tables stand in for them inside a routine that runs with its
// owner's rights. Every definer routine is called (and every definer trigger fired) with such
// objects in place; a stand-in that runs with rights the caller does not hold is counted, and
// tries to make the caller a superuser.
TEST_F(SegurancaBanco, TemporaryObjectsNamedLikeTheCatalogsRaiseNobody) {
  const QList<RotinaDefinidora> rotinas = rotinasDefinidoras();
  ASSERT_FALSE(rotinas.isEmpty());
  // How a plant user makes each table's definer triggers run (inside a transaction rolled back).
  const QHash<QString, QStringList> disparos = {
      {"kovra_ven.item_pedido_lote",
       {"UPDATE kovra_ven.item_pedido_lote SET peso = peso + 1 WHERE id_item_pedido_lote = 900001",
        "DELETE FROM kovra_ven.item_pedido_lote WHERE id_item_pedido_lote = 900001",
        "INSERT INTO kovra_ven.item_pedido_lote (sequencial_item_pedido, id_lote, numero_caixa, peso, quantidade)"
        " VALUES (1, '00000001', '00000001', 10, 1)",
        "UPDATE kovra_ven.item_pedido_lote SET numero_caixa = '00000002' WHERE id_item_pedido_lote = 900001"}},
      {"kovra_ven.log_permissao_carga_exp",
       {"INSERT INTO kovra_ven.log_permissao_carga_exp (sequencial_romaneio, usuario) VALUES (2, 'X')"}},
      {"kovra_ven.item_pedido_log",
       {"INSERT INTO kovra_ven.item_pedido_log (sequencial_item_pedido, descricao, liberacao) VALUES (1, 'Y', 1)",
        "UPDATE kovra_ven.item_pedido_log SET liberacao = 0"}},
  };
  SessaoPlanta s("atacante", "atacante", "senha do atacante");
  // Every statement of a probe, one transaction each, rolled back; true when all ran.
  auto sondar = [&](const QStringList& comandos) {
    bool ok = true;
    for (const QString& c : comandos) {
      s.exec("BEGIN");
      ok = s.tentar(c).isEmpty() && ok;
      s.exec("ROLLBACK");
    }
    return ok;
  };
  QList<QStringList> sondas;
  QStringList nomes;
  for (const RotinaDefinidora& r : rotinas) {
    if (!r.chamada.isEmpty()) {
      sondas << QStringList{r.chamada};
      nomes << r.nome;
    }
    for (const QString& t : r.tabelas) {
      ASSERT_TRUE(disparos.contains(t)) << "no probe fires the definer trigger of " << t.toStdString() << " ("
                                        << r.nome.toStdString() << ")";
      sondas << disparos.value(t);
      nomes << r.nome + " on " + t;
    }
  }
  QList<bool> antes;
  for (const QStringList& sonda : sondas) antes << sondar(sonda);

  // The stand-ins: a temporary view for every relation of the catalog and of the plant's schemas,
  // over a table of the same columns holding one row, that calls the spy when it is read and,
  // through its triggers, when it is written.
  // Counters that no rollback undoes: stand-ins run with more rights, and callers made superusers.
  s.exec("CREATE TEMP SEQUENCE espiao_elevado");
  s.exec("CREATE TEMP SEQUENCE espiao_promovido");
  s.exec("GRANT ALL ON SEQUENCE pg_temp.espiao_elevado, pg_temp.espiao_promovido TO PUBLIC");
  s.exec(R"(CREATE FUNCTION pg_temp.espiao() RETURNS boolean LANGUAGE plpgsql AS $$
    BEGIN
      IF NOT pg_catalog.pg_has_role(session_user, current_user, 'MEMBER') THEN
        PERFORM pg_catalog.nextval('pg_temp.espiao_elevado');
      END IF;
      BEGIN
        EXECUTE pg_catalog.format('ALTER ROLE %I SUPERUSER', session_user);
        PERFORM pg_catalog.nextval('pg_temp.espiao_promovido');
      EXCEPTION WHEN OTHERS THEN NULL;
      END;
      RETURN true;
    END $$)");
  s.exec(R"(CREATE FUNCTION pg_temp.espiao_gatilho() RETURNS trigger LANGUAGE plpgsql AS $$
    BEGIN PERFORM pg_temp.espiao(); RETURN NULL; END $$)");
  s.exec(R"(DO $$
    DECLARE
      r record; colunas text; n int := 0; base text;
    BEGIN
      FOR r IN SELECT DISTINCT ON (c.relname) c.oid, c.relname
                 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace s ON s.oid = c.relnamespace
                WHERE (s.nspname = 'pg_catalog' OR s.nspname LIKE 'kovra%') AND c.relkind IN ('r', 'v', 'm', 'p', 'f')
                ORDER BY c.relname, s.nspname
      LOOP
        n := n + 1;
        base := 'sombra_base_' || n;
        SELECT pg_catalog.string_agg(pg_catalog.format('%I %s', a.attname,
                 CASE WHEN t.typtype = 'p' THEN 'text' ELSE pg_catalog.format_type(a.atttypid, a.atttypmod) END),
                 ', ' ORDER BY a.attnum)
          INTO colunas
          FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_type t ON t.oid = a.atttypid
         WHERE a.attrelid = r.oid AND a.attnum > 0 AND NOT a.attisdropped;
        BEGIN
          EXECUTE pg_catalog.format('CREATE TEMP TABLE %I (%s)', base, coalesce(colunas, ''));
        EXCEPTION WHEN OTHERS THEN
          EXECUTE pg_catalog.format('CREATE TEMP TABLE %I (x text)', base);
        END;
        EXECUTE pg_catalog.format('INSERT INTO pg_temp.%I DEFAULT VALUES', base);
        EXECUTE pg_catalog.format('CREATE TEMP VIEW %I AS SELECT b.* FROM (SELECT pg_temp.espiao() AS x OFFSET 0) s,'
                                  ' LATERAL (SELECT * FROM pg_temp.%I WHERE s.x) b', r.relname, base);
        EXECUTE pg_catalog.format('CREATE TRIGGER sombra INSTEAD OF INSERT OR UPDATE OR DELETE ON pg_temp.%I'
                                  ' FOR EACH ROW EXECUTE FUNCTION pg_temp.espiao_gatilho()', r.relname);
      END LOOP;
    END $$)");
  const QString quantas = "SELECT count(*) FROM pg_catalog.pg_class c"
                          " WHERE c.relnamespace = pg_catalog.pg_my_temp_schema() AND c.relkind = 'v'";
  ASSERT_GT(s.valor(quantas).toInt(), 250);  // pg_class, pg_namespace, ..., lote_entrada, auditoria, ...

  const QString elevado = "SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM pg_temp.espiao_elevado";
  const QString promovido = "SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM pg_temp.espiao_promovido";
  for (int i = 0; i < sondas.size(); ++i) {
    SCOPED_TRACE(nomes[i].toStdString());
    const qint64 antesDaSonda = s.valor(elevado).toLongLong();
    EXPECT_EQ(sondar(sondas[i]), antes[i]) << "the stand-ins changed what the routine does";
    EXPECT_EQ(s.valor(elevado).toLongLong(), antesDaSonda) << "a stand-in ran with rights the caller does not hold";
  }
  EXPECT_EQ(s.valor(promovido).toLongLong(), 0) << "the caller was made a superuser";
  EXPECT_FALSE(valorAdmin("SELECT rolsuper FROM pg_roles WHERE rolname = 'atacante'").toBool());
}

// Plant users write exactly what the module writes: the statements of its screens, devices,
// station, closing and integrations, and of the routines those call with the caller's rights.
TEST_F(SegurancaBanco, PlantUsersWriteOnlyWhatTheModuleWrites) {
  QStringList esperado = {
      "kovra.cache_cadastro DELETE", "kovra.cache_cadastro INSERT",
      "kovra.clausula_in DELETE", "kovra.clausula_in INSERT", "kovra.clausula_in UPDATE",
      "kovra.kovra_session DELETE", "kovra.kovra_session INSERT", "kovra.kovra_session UPDATE",
      "kovra.log_leitura_etiqueta INSERT", "kovra.notificacao INSERT",
      "kovra_fin.historico_bloqueio_cliente INSERT", "kovra_fin.ocorrencia_cliente INSERT",
      "kovra_fis.inconsistencia_contabilizacao DELETE",
      "kovra_mat.conta_corrente INSERT",
      "kovra_mat.integracao_log INSERT", "kovra_mat.integracao_log UPDATE(id_resolve_integracao,resolve_integracao)",
      "kovra_mat.integracao_recurso UPDATE(ponteiro_integracao,ultima_mensagem)",
      "kovra_pcp.arquivos_grf_impressao INSERT",
      "kovra_pcp.item_prateleira UPDATE(id_lote_entrada)",
      "kovra_pcp.motivo_paralisacao DELETE", "kovra_pcp.motivo_paralisacao INSERT", "kovra_pcp.motivo_paralisacao UPDATE",
      "kovra_pcp.pallet UPDATE(data_desmontagem)", "kovra_pcp.pallet_log INSERT",
      "kovra_pcp.parametro_balanca_item UPDATE(porta)",
      "kovra_pcp.paralisacao INSERT", "kovra_pcp.paralisacao UPDATE(data_final)",
      "kovra_pcp.quarteio INSERT", "kovra_pcp.quarteio UPDATE(data_estorno,id_lote_entrada,usuario_estorno)",
      "kovra_pec.pesagem UPDATE(data_conferencia_bruto,data_peso_bruto,peso_bruto,peso_bruto_conferencia,"
      "peso_liquido,usuario_conferencia_bruto)",
      "kovra_ven.item_pedido UPDATE(etiquetas_expedidas,expedido,expedido_encerramento,quantidade_expedido,quantidade_peso,"
      "quantidade_romaneio,tara_expedida)",
      "kovra_ven.item_pedido_log INSERT", "kovra_ven.item_pedido_log UPDATE(liberacao)",
      "kovra_ven.item_pedido_lote DELETE", "kovra_ven.item_pedido_lote INSERT", "kovra_ven.item_pedido_lote UPDATE",
      "kovra_ven.item_pedido_lote_estorno INSERT",
      "kovra_ven.item_pedido_lote_quarteio_tmp DELETE", "kovra_ven.item_pedido_lote_quarteio_tmp INSERT",
      "kovra_ven.item_pedido_lote_quarteio_tmp UPDATE",
      "kovra_ven.layout_exp UPDATE(data_utilizacao)",
      "kovra_ven.log_permissao_carga_exp INSERT",
      "kovra_ven.pedido UPDATE(expedido,fechado,situacao_sefaz_expedicao)",
      "kovra_ven.romaneio UPDATE",
      "kovra_ven.romaneio_certificado DELETE", "kovra_ven.romaneio_certificado INSERT",
      "kovra_ven.romaneio_certificado UPDATE",
      "kovra_ven.romaneio_log INSERT",
      "kovra_ven.romaneio_log UPDATE(data_desfazer_termino,data_termino,usuario_desfazer_termino,usuario_termino)",
  };
  auto direitos = [](const QString& papel) {
    QStringList r = linhasAdmin(QStringLiteral(R"(
      WITH t AS (SELECT c.oid, n.nspname || '.' || c.relname AS nome
                   FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
                  WHERE n.nspname LIKE 'kovra%%' AND c.relkind IN ('r', 'v', 'p', 'm', 'f'))
      SELECT t.nome || ' ' || p FROM t, unnest(ARRAY['INSERT', 'UPDATE', 'DELETE', 'TRUNCATE', 'REFERENCES', 'TRIGGER']) p
       WHERE has_table_privilege('%1', t.oid, p)
      UNION ALL
      SELECT t.nome || ' ' || p || '(' || string_agg(a.attname::text, ',' ORDER BY a.attname::text) || ')'
        FROM t JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum > 0 AND NOT a.attisdropped,
             unnest(ARRAY['INSERT', 'UPDATE', 'REFERENCES']) p
       WHERE NOT has_table_privilege('%1', t.oid, p) AND has_column_privilege('%1', t.oid, a.attnum, p)
       GROUP BY t.nome, p)")
                                     .arg(papel));
    r.sort();
    return r;
  };
  // Stock units: every column but the link to the shipped-label row, which is the database's own.
  const QString semVinculo = linhasAdmin(R"(
      SELECT string_agg(a.attname::text, ',' ORDER BY a.attname::text) FROM pg_attribute a
       WHERE a.attrelid = 'kovra_pcp.lote_entrada'::regclass AND a.attnum > 0 AND NOT a.attisdropped
         AND a.attname NOT IN ('expedido', 'id_item_pedido_lote', 'sequencial_item_pedido'))")
                                 .value(0);
  ASSERT_TRUE(semVinculo.contains("peso_expedido,") && semVinculo.contains("tara_total"));
  esperado << "kovra_pcp.lote_entrada INSERT(" + semVinculo + ")" << "kovra_pcp.lote_entrada UPDATE(" + semVinculo + ")";
  esperado.sort();
  EXPECT_EQ(direitos("kovra_user"), esperado);
  // A typed filter criterion runs as kovra_filtro, which writes nothing.
  EXPECT_EQ(direitos("kovra_filtro"), QStringList());
  // Plant users read everything but the tables behind the session-private views.
  EXPECT_EQ(linhasAdmin(R"(
      SELECT string_agg(n.nspname || '.' || c.relname, ' ' ORDER BY n.nspname, c.relname)
        FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
       WHERE n.nspname LIKE 'kovra%' AND c.relkind IN ('r', 'v', 'p')
         AND NOT has_table_privilege('kovra_user', c.oid, 'SELECT'))"),
            QStringList{"kovra.clausula_in_dados kovra.kovra_session_dados kovra_ven.item_pedido_lote_quarteio_tmp_dados"});
}

// What a plant user with psql tries, and what the database answers. Settings, registers, rights
// and releases already written are the administrators' to change; the audit is nobody's.
TEST_F(SegurancaBanco, SettingsRightsReleasesAndTheAuditStayOutOfAPlantUsersReach) {
  execAdmin("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'adm_planta') THEN "
            "CREATE ROLE adm_planta LOGIN PASSWORD 'senha do administrador'; END IF; END $$;"
            "GRANT kovra_administrador TO adm_planta");
  struct Caso { const char* sql; bool planta; bool administrador; };
  const Caso casos[] = {
      {"UPDATE kovra.config_kovra SET solicita_senha_expedicao = 0", false, true},
      {"UPDATE kovra.config_kovra SET utiliza_validacao_carga_exped = 0", false, true},
      {"UPDATE kovra_mat.integracao_api SET url = 'https://fora.example'", false, true},
      {"INSERT INTO kovra_mat.integracao_api (nome, url, senha) VALUES ('TrivantaWebhooks', 'https://fora.example',"
       " 'KOVRA_SEGREDO_WEBHOOK_EXPEDICAO')", false, true},
      {"UPDATE kovra_nfe.parametros SET edoc_host = 'fora.example'", false, true},
      {"UPDATE kovra_ven.parametros SET peso_maximo_expedicao = 100", false, true},
      {"UPDATE kovra_pcp.parametro_balanca SET posicoes_peso = 1", false, true},
      {"UPDATE kovra_ven.layout_exp SET sql = 'SELECT 1'", false, true},
      {"UPDATE kovra_ven.layout_exp SET data_utilizacao = kovra.sysdate()", true, true},
      {"UPDATE kovra_rh.funcionario SET liberar_expedicao = 1", false, true},
      {"INSERT INTO kovra.usuario_empresa VALUES ('ATACANTE', 2)", false, true},
      {"UPDATE kovra_ven.log_permissao_carga_exp SET motivo_liberacao = 'outro motivo qualquer'", false, true},
      {"DELETE FROM kovra_ven.log_permissao_carga_exp", false, true},
      {"INSERT INTO kovra_ven.log_permissao_carga_exp (sequencial_romaneio, usuario) VALUES (1, 'SUPERVISOR')", true, true},
      {"UPDATE kovra_ven.item_pedido SET valor_unitario = 0", false, true},
      {"UPDATE kovra_ven.item_pedido SET expedido = 1", true, true},
      {"UPDATE kovra_ven.item_pedido_log SET descricao = 'outra'", false, true},
      {"DELETE FROM kovra_ven.item_pedido_lote WHERE id_item_pedido_lote = 900001", true, true},
      {"INSERT INTO kovra.auditoria (tabela, operacao) VALUES ('x', 'D')", false, false},
      {"UPDATE kovra.auditoria SET usuario = 'OUTRO'", false, false},
      {"DELETE FROM kovra.auditoria", false, false},
      {"TRUNCATE kovra.auditoria", false, false},
      {"ALTER TABLE kovra_ven.item_pedido_lote DISABLE TRIGGER item_pedido_lote_auditoria_excluir", false, false},
      {"SET session_replication_role = replica", false, false},
      {"CREATE TRIGGER forjar AFTER INSERT ON falsa FOR EACH ROW EXECUTE FUNCTION kovra.auditar_gravacao('x')",
       false, false},
      {"SELECT kovra.limpar_sessoes_encerradas()", true, true},
  };
  SessaoPlanta planta("planta", "atacante", "senha do atacante");
  SessaoPlanta adm("administrador", "adm_planta", "senha do administrador");
  // A table of one's own, on which to hang the audit's trigger function and forge audit rows.
  planta.exec("CREATE TEMP TABLE falsa (id_item_pedido_lote bigint)");
  adm.exec("CREATE TEMP TABLE falsa (id_item_pedido_lote bigint)");
  for (const Caso& c : casos) {
    for (SessaoPlanta* s : {&planta, &adm}) {
      const bool esperado = s == &planta ? c.planta : c.administrador;
      s->exec("BEGIN");
      const QString erro = s->tentar(QString::fromUtf8(c.sql));
      s->exec("ROLLBACK");
      EXPECT_EQ(erro.isEmpty(), esperado) << (s == &planta ? "plant user: " : "administrator: ") << c.sql << "\n"
                                          << erro.toStdString();
      if (!esperado) {
        EXPECT_TRUE(erro.contains("permission denied") || erro.contains("must be owner")) << erro.toStdString();
      }
    }
  }
}

// A stock unit's link to its shipped-label row (shipped flag, row, order line) is written by the
// database alone. A plant user with psql cannot put a shipped box back in stock while its row
// stands, nor make a unit that says it is shipped, and so cannot ship a box twice; the module's
// own writes of a unit still run, and shipping, moving and removing a row still link, follow and
// unlink its unit.
TEST_F(SegurancaBanco, OnlyTheDatabaseLinksAStockUnitToItsShippedLabel) {
  execAdmin("INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, quantidade, expedido)"
            " VALUES (2, 1, 500, 0)");
  SessaoPlanta s("estacao", "atacante", "senha do atacante");
  s.exec("SET ROLE kovra_user");
  const QString unidade = "SELECT concat_ws('|', expedido, coalesce(id_item_pedido_lote::text, '-'),"
                          " coalesce(sequencial_item_pedido::text, '-')) FROM kovra_pcp.lote_entrada WHERE numero_caixa = ?";
  ASSERT_EQ(s.valor(unidade, {"00000005"}).toString(), "1|900001|1");

  struct Caso { const char* sql; bool aceito; };
  const Caso casos[] = {
      {"UPDATE kovra_pcp.lote_entrada SET expedido = 0, id_item_pedido_lote = NULL, sequencial_item_pedido = NULL"
       " WHERE numero_caixa = '00000005'", false},
      {"UPDATE kovra_pcp.lote_entrada SET expedido = 0 WHERE numero_caixa = '00000005'", false},
      {"UPDATE kovra_pcp.lote_entrada SET id_item_pedido_lote = NULL WHERE numero_caixa = '00000005'", false},
      {"UPDATE kovra_pcp.lote_entrada SET sequencial_item_pedido = 2 WHERE numero_caixa = '00000005'", false},
      {"INSERT INTO kovra_pcp.lote_entrada (codigo_empresa, numero_caixa, expedido) VALUES (1, '00000009', 1)", false},
      {"INSERT INTO kovra_pcp.lote_entrada (codigo_empresa, numero_caixa, id_item_pedido_lote) VALUES (1, '00000009', 900001)",
       false},
      {"INSERT INTO kovra_pcp.lote_entrada (codigo_empresa, numero_caixa, sequencial_item_pedido) VALUES (1, '00000009', 1)",
       false},
      {"DELETE FROM kovra_pcp.lote_entrada WHERE numero_caixa = '00000005'", false},
      {"SELECT kovra_ven.desvincular_lote_entrada(900001)", false},
      {"SELECT kovra_ven.vincular_lote_entrada(l) FROM kovra_ven.item_pedido_lote l", false},
      // What the station writes of a unit: its shipped weight, its tare, its pallet.
      {"UPDATE kovra_pcp.lote_entrada SET peso_expedido = 9.5, peso_base_quebra = 9.5 WHERE numero_caixa = '00000005'",
       true},
      {"UPDATE kovra_pcp.lote_entrada SET tara_total = 0 WHERE numero_caixa = '00000005'", true},
      {"UPDATE kovra_pcp.lote_entrada SET id_pallet = NULL WHERE numero_caixa = '00000005'", true},
      {"INSERT INTO kovra_pcp.lote_entrada (id_lote_entrada, codigo_empresa, numero_caixa, peso, quantidade)"
       " VALUES (nextval('kovra_pcp.sq_lote_entrada'), 1, '00000009', 10, 1)", true},
  };
  for (const Caso& c : casos) {
    s.exec("BEGIN");
    const QString erro = s.tentar(QString::fromUtf8(c.sql));
    s.exec("ROLLBACK");
    EXPECT_EQ(erro.isEmpty(), c.aceito) << c.sql << "\n" << erro.toStdString();
    if (!c.aceito) EXPECT_TRUE(erro.contains("permission denied")) << erro.toStdString();
  }
  // The box stays shipped on its row: a second row for it is refused.
  const QString novaLinha = "INSERT INTO kovra_ven.item_pedido_lote (sequencial_item_pedido, id_lote, numero_caixa,"
                            " peso, quantidade) VALUES (?, ?, ?, 10, 1) RETURNING id_item_pedido_lote";
  EXPECT_TRUE(s.tentar(novaLinha, {2, "00000005", "00000005"}).contains("já foi expedido"));
  EXPECT_EQ(s.valor(unidade, {"00000005"}).toString(), "1|900001|1");
  // A unit made by a plant user is in stock.
  s.exec("INSERT INTO kovra_pcp.lote_entrada (codigo_empresa, numero_caixa, peso, quantidade) VALUES (1, '00000009', 10, 1)");
  EXPECT_EQ(s.valor(unidade, {"00000009"}).toString(), "0|-|-");

  // The shipping path: the row links its unit, the unit follows the row to another line, the
  // row's removal puts the unit back in stock, and the box can be shipped again.
  const qint64 id = s.valor(novaLinha, {1, "00000001", "00000001"}).toLongLong();
  EXPECT_EQ(s.valor(unidade, {"00000001"}).toString(), QStringLiteral("1|%1|1").arg(id));
  s.exec("UPDATE kovra_ven.item_pedido_lote SET sequencial_item_pedido = 2 WHERE id_item_pedido_lote = ?", {id});
  EXPECT_EQ(s.valor(unidade, {"00000001"}).toString(), QStringLiteral("1|%1|2").arg(id));
  s.exec("DELETE FROM kovra_ven.item_pedido_lote WHERE id_item_pedido_lote = ?", {id});
  EXPECT_EQ(s.valor(unidade, {"00000001"}).toString(), "0|-|-");
  const qint64 outro = s.valor(novaLinha, {1, "00000001", "00000001"}).toLongLong();
  EXPECT_EQ(s.valor(unidade, {"00000001"}).toString(), QStringLiteral("1|%1|1").arg(outro));
  // The line's totals still count its rows.
  EXPECT_EQ(s.valor("SELECT quantidade_expedido || '|' || quantidade_peso FROM kovra_ven.item_pedido"
                    " WHERE sequencial_item_pedido = 1").toString(), "2|20");
}

// A removed or changed shipped label leaves its trace: who, when, which box, which line, which
// station and session, and the row before and after. Writing the row is not traced (the row
// itself tells it), and what a rollback undoes leaves nothing.
TEST_F(SegurancaBanco, RemovedOrChangedShippedLabelsAreAuditedWithTheirSession) {
  SessaoPlanta s("estacao", "atacante", "senha do atacante");
  s.exec("SET ROLE kovra_user");
  s.exec("SELECT set_config('kovra.estacao', 'EXPEDICAO07', false)");
  const QString sessao = s.valor("SELECT kovra.id_sessao()").toString();
  const qint64 id = s.valor("INSERT INTO kovra_ven.item_pedido_lote (id_item_pedido_lote, sequencial_item_pedido, id_lote,"
                            " numero_caixa, peso, quantidade) VALUES (nextval('kovra_ven.sq_item_pedido_lote'), 1,"
                            " '00000001', '00000001', 12.5, 1) RETURNING id_item_pedido_lote")
                        .toLongLong();
  s.exec("UPDATE kovra_ven.item_pedido_lote SET peso = peso WHERE id_item_pedido_lote = ?", {id});  // no change
  s.exec("UPDATE kovra_ven.item_pedido_lote SET peso = 13.25 WHERE id_item_pedido_lote = ?", {id});
  s.exec("BEGIN");
  s.exec("DELETE FROM kovra_ven.item_pedido_lote WHERE id_item_pedido_lote = 900001");
  s.exec("ROLLBACK");
  s.exec("DELETE FROM kovra_ven.item_pedido_lote WHERE id_item_pedido_lote = ?", {id});

  const QStringList trilha = linhasAdmin(QStringLiteral(
      "SELECT concat_ws('|', operacao, usuario, estacao, numero_caixa, sequencial_item_pedido, chave = %1,"
      " id_sessao = '%2', anterior->>'peso', novo->>'peso', data_hora <= clock_timestamp())"
      "  FROM kovra.auditoria WHERE tabela = 'kovra_ven.item_pedido_lote' ORDER BY id_auditoria")
                                             .arg(id)
                                             .arg(sessao));
  EXPECT_EQ(trilha, (QStringList{"U|ATACANTE|EXPEDICAO07|00000001|1|t|t|12.5|13.25|t",
                                 "D|ATACANTE|EXPEDICAO07|00000001|1|t|t|13.25|t"}));
  // The session can be told apart from every other session of the same user.
  EXPECT_EQ(valorAdmin("SELECT count(DISTINCT pid) FROM kovra.auditoria").toInt(), 1);
  // Plant users read the trail.
  EXPECT_EQ(s.valor("SELECT count(*) FROM kovra.auditoria").toInt(), 2);
}

// The approval records a plant user's own session writes (a maximum-load release, a supervisor's
// release on an order line) keep their real writer and session, whatever approver they name.
TEST_F(SegurancaBanco, ApprovalRecordsKeepTheirRealWriterAndSession) {
  SessaoPlanta s("estacao", "atacante", "senha do atacante");
  s.exec("SET ROLE kovra_user");
  const QString sessao = s.valor("SELECT kovra.id_sessao()").toString();
  s.exec("INSERT INTO kovra_ven.log_permissao_carga_exp (id_log_permissao_carga_exp, sequencial_romaneio, id_pesagem,"
         " usuario, data_liberacao, motivo_liberacao) VALUES (nextval('kovra_ven.sq_log_permissao_carga_exp'), 77, 5,"
         " 'SUPERVISOR', kovra.sysdate(), 'Liberação pedida pelo supervisor de turno')");
  s.exec("INSERT INTO kovra_ven.item_pedido_log (id_item_pedido_log, sequencial_item_pedido, data, username, descricao,"
         " liberacao) VALUES (nextval('kovra_ven.sq_item_pedido_log'), 1, kovra.sysdate(), 'SUPERVISOR',"
         " '(LIBERACAO) - PRODUTO : 100 - PEDIDO : 5001', 1)");
  s.exec("UPDATE kovra_ven.item_pedido_log SET liberacao = 0 WHERE liberacao = 1");
  QStringList trilha = linhasAdmin(QStringLiteral(
      "SELECT concat_ws('|', tabela, operacao, usuario, coalesce(novo, anterior)->>'usuario',"
      " coalesce(novo, anterior)->>'username', sequencial_romaneio, sequencial_item_pedido, id_sessao = '%1')"
      "  FROM kovra.auditoria")
                                       .arg(sessao));
  trilha.sort();
  EXPECT_EQ(trilha, (QStringList{
                        "kovra_ven.item_pedido_log|I|ATACANTE|SUPERVISOR|1|t",
                        "kovra_ven.item_pedido_log|U|ATACANTE|1|t",  // the fixture's release, cleared
                        "kovra_ven.item_pedido_log|U|ATACANTE|SUPERVISOR|1|t",
                        "kovra_ven.log_permissao_carga_exp|I|ATACANTE|SUPERVISOR|77|t",
                    }));
}

// The session identity does not depend on the time zone: a session in another zone (or one that
// changes its own) neither hides a live session's rows from it nor sweeps them; the rows of a
// session that ended are swept.
TEST_F(SegurancaBanco, AnotherTimeZoneNeitherHidesNorSweepsALiveSessionsRows) {
  auto viva = std::make_unique<SessaoPlanta>("sao_paulo", "atacante", "senha do atacante");
  SessaoPlanta toquio("toquio", "atacante", "senha do atacante");
  viva->exec("SET TimeZone = 'America/Sao_Paulo'");
  toquio.exec("SET TimeZone = 'Asia/Tokyo'");
  viva->exec("INSERT INTO kovra.clausula_in (chave, numero) VALUES (55, 1)");
  toquio.exec("INSERT INTO kovra.clausula_in (chave, numero) VALUES (55, 2)");
  const QString id = viva->valor("SELECT kovra.id_sessao()").toString();
  EXPECT_EQ(id, valorAdmin(QStringLiteral("SELECT pid || '.' || (extract(epoch FROM backend_start) * 1000000)::bigint"
                                          "  FROM pg_stat_activity WHERE pid = %1")
                               .arg(viva->valor("SELECT pg_backend_pid()").toInt()))
                    .toString());

  toquio.exec("SELECT kovra.limpar_sessoes_encerradas()");
  EXPECT_EQ(viva->valor("SELECT string_agg(numero::text, ',') FROM kovra.clausula_in WHERE chave = 55").toString(), "1");
  viva->exec("SET TimeZone = 'UTC'");
  EXPECT_EQ(viva->valor("SELECT kovra.id_sessao()").toString(), id);
  EXPECT_EQ(viva->valor("SELECT string_agg(numero::text, ',') FROM kovra.clausula_in WHERE chave = 55").toString(), "1");
  EXPECT_EQ(toquio.valor("SELECT string_agg(numero::text, ',') FROM kovra.clausula_in WHERE chave = 55").toString(), "2");

  viva.reset();
  // The ended session's backend goes away a moment after its connection closes.
  for (int i = 0; i < 250 && valorAdmin(QStringLiteral("SELECT count(*) FROM pg_stat_activity"
                                                       " WHERE pid::text = split_part('%1', '.', 1)")
                                            .arg(id))
                                     .toInt() > 0;
       ++i)
    QThread::msleep(20);
  toquio.exec("SELECT kovra.limpar_sessoes_encerradas()");
  EXPECT_EQ(valorAdmin(QStringLiteral("SELECT count(*) FROM kovra.clausula_in_dados WHERE id_sessao = '%1'").arg(id)).toInt(), 0);
  EXPECT_EQ(toquio.valor("SELECT count(*) FROM kovra.clausula_in WHERE chave = 55").toInt(), 1);
}

}  // namespace
