// The data-access layer's connections and statements: every connection of the module reads
// NUMERIC values exactly, and a parameterised look-up is prepared once per connection and then
// costs one round trip, through schema changes, rollbacks, re-attachment and the cache's limit.
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include "foundation/Dados.h"
#include "foundation/IdasVoltas.h"
#include "foundation/U_Datamodule_Library.h"
#include "module/Modulo.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

// A host-like connection that leaves the driver's default precision (numbers as double).
QSqlDatabase hostSemPrecisao(const QString& nome) {
  QSqlDatabase db = QSqlDatabase::contains(nome) ? QSqlDatabase::database(nome, false)
                                                 : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
  if (db.isOpen()) return db;
  db.setHostName(cluster().host);
  db.setPort(cluster().port);
  db.setDatabaseName(nomeBancoTeste());
  db.setUserName(cluster().user);
  db.setPassword(cluster().password);
  EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
  QSqlQuery q(db);
  q.exec(QStringLiteral("SET ROLE kovra_user"));
  q.exec(QStringLiteral("SELECT kovra.pkg_kovra__set_empresa(1)"));
  return db;
}

// "text:<value>" for exact text, "<type>:<value>" otherwise.
QString exato(const QVariant& v) {
  return (v.typeId() == QMetaType::QString ? QStringLiteral("text") : QString::fromLatin1(v.typeName())) + u':' +
         v.toString();
}

// What a plain query of the connection itself (not through Consulta) reads for the number.
QVariant lidoPelaConexao(QSqlDatabase db, const QString& numero) {
  QSqlQuery q(db);
  if (!q.exec(QStringLiteral("SELECT CAST('%1' AS numeric)").arg(numero)) || !q.next()) return {};
  return q.value(0);
}

QVariant lidoPorConsulta(QSqlDatabase db, const QString& numero) {
  Consulta q(db);
  q.add(QStringLiteral("SELECT CAST(:N AS numeric) AS n, CAST(%1 AS numeric) AS literal").arg(numero));
  q.param(QStringLiteral("N"), numero);
  q.abrir();
  EXPECT_EQ(exato(q.campo(QStringLiteral("N"))), exato(q.campo(QStringLiteral("LITERAL"))));
  return q.campo(QStringLiteral("N"));
}

int preparadasNoServidor(QSqlDatabase db) {
  QSqlQuery q(db);
  if (!q.exec(QStringLiteral("SELECT count(*) FROM pg_prepared_statements WHERE name LIKE 'kovra_i%'")) || !q.next())
    return -1;
  return q.value(0).toInt();
}

QString descricao(int sequencial, const QString& variante = QStringLiteral("0")) {
  Consulta q;
  q.add(QStringLiteral("SELECT descricao, %1 AS variante FROM kovra_ven.produto WHERE sequencial_produto = :SEQ").arg(variante));
  q.param(QStringLiteral("SEQ"), sequencial);
  q.abrir();
  return q.campo(0).toString();
}

class Instrucoes : public TesteModulo {
 protected:
  void SetUp() override {
    TesteModulo::SetUp();
    execAdmin("INSERT INTO kovra_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'E') ON CONFLICT DO NOTHING;"
              "INSERT INTO kovra_ven.produto (sequencial_produto, codigo_empresa, codigo_produto, descricao)"
              " SELECT g, 1, g, 'PRODUTO ' || g FROM generate_series(1, 3) g ON CONFLICT DO NOTHING;"
              "DROP TABLE IF EXISTS kovra.teste_instrucoes;"
              "CREATE TABLE kovra.teste_instrucoes (a int);"
              "INSERT INTO kovra.teste_instrucoes VALUES (1), (2);"
              "GRANT ALL ON kovra.teste_instrucoes TO kovra_user;");
  }
  void TearDown() override {
    definirLimiteInstrucoesPreparadas(256);
    TesteModulo::TearDown();
    removerConexao(QStringLiteral("host_sem_precisao"));
  }
};

}  // namespace

TEST_F(Instrucoes, EveryConnectionOfTheModuleReadsNumericExactly) {
  const QStringList numeros = {"123456789012345678901234.123456789012345678", "0.000000000000000000001",
                               "-98765432109876543210.5", "12.500", "7"};
  // The host's connection leaves numbers as double: the module reads exactly all the same.
  QSqlDatabase host = hostSemPrecisao(QStringLiteral("host_sem_precisao"));
  ASSERT_EQ(lidoPelaConexao(host, "0.1").typeId(), QMetaType::Double) << "the host-like connection must be inexact";
  sincronizarBanco(QStringLiteral("host_sem_precisao"));
  {
  QSqlDatabase clone = clonarConexao(host, QStringLiteral("clone_teste"));
  ASSERT_TRUE(clone.open());
  for (const QString& n : numeros) {
    SCOPED_TRACE(n.toStdString());
    const QString esperado = "text:" + n;
    EXPECT_EQ(exato(lidoPorConsulta(Database1().conexao(), n)), esperado);
    EXPECT_EQ(exato(valorUnico("SELECT CAST(:N AS numeric)", {{"N", n}})), esperado);
    ConjuntoDados lista;
    lista.SQL << "SELECT CAST(:N AS numeric) AS n";
    lista.param("N", n);
    lista.abrir();
    EXPECT_EQ(exato(lista.campo("N")), esperado);
    // The module's own connections are exact for any query of theirs.
    EXPECT_EQ(exato(lidoPelaConexao(Database1().conexaoAutonoma(), n)), esperado);
    EXPECT_EQ(exato(lidoPelaConexao(clone, n)), esperado);
  }
  }
  removerConexao(QStringLiteral("clone_teste"));

  // Logged in by itself from the parameter list.
  BancoDados& banco = DataModule_Library()->Database1;
  banco.desanexar();
  banco.definirParametros({"SERVER NAME=" + cluster().host + ":" + QString::number(cluster().port) + "/" +
                               nomeBancoTeste(),
                           "USER NAME=" + cluster().user});
  qputenv("KOVRA_DB_PASSWORD", cluster().password.toUtf8());
  for (const QString& n : numeros) EXPECT_EQ(exato(lidoPelaConexao(banco.conexao(), n)), "text:" + n);
  qunsetenv("KOVRA_DB_PASSWORD");
  banco.fechar();
}

// The module's short statements are never compiled just in time: on a large plant the planner's
// estimates pass the server's threshold, and each compile took tens of milliseconds from a label.
TEST_F(Instrucoes, TheModulesSessionsCompileNothingJustInTime) {
  // The second connection is set up by the module itself, as every session it opens.
  QSqlQuery q(Database1().conexaoAutonoma());
  ASSERT_TRUE(q.exec("SELECT current_setting('jit'), current_setting('DateStyle')") && q.next());
  EXPECT_EQ(q.value(0).toString(), "off");
  EXPECT_EQ(q.value(1).toString(), "ISO, DMY");
}

TEST_F(Instrucoes, ALookUpIsPreparedOnceAndThenOneRoundTrip) {
  QSqlDatabase db = Database1().conexao();
  const TracoConexao primeira = rastrear(db, [] { EXPECT_EQ(descricao(1), "PRODUTO 1"); });
  EXPECT_EQ(primeira.mensagens, QStringList({"Parse", "Sync", "Bind", "Describe", "Execute", "Sync"}));
  const TracoConexao segunda = rastrear(db, [] { EXPECT_EQ(descricao(2), "PRODUTO 2"); });
  EXPECT_EQ(segunda.idasEVoltas, 1);
  EXPECT_EQ(segunda.mensagens, QStringList({"Bind", "Describe", "Execute", "Sync"}));
  // Strings, whole numbers and NULL go as the protocol's parameters: quotes, backslashes, NULL and
  // exact numbers round-trip.
  for (const QVariant& v : {QVariant("O'Brien \\ x"), QVariant(QString()), QVariant("12345678901234567890.12345"),
                            QVariant("ação"), QVariant(qlonglong(-9007199254740993)), QVariant(42)}) {
    const TracoConexao t = rastrear(db, [&] {
      const QVariant lido = valorUnico("SELECT CAST(:V AS text)", {{"V", v}});
      EXPECT_EQ(lido.isNull(), v.toString().isEmpty());
      EXPECT_EQ(lido.toString(), v.toString());
    });
    EXPECT_TRUE(t.consultas.isEmpty()) << t.consultas.join(' ').toStdString();
  }
  // A value of another kind is written by the driver, as a literal of its kind, in one round trip.
  const TracoConexao real = rastrear(db, [] {
    EXPECT_EQ(valorUnico("SELECT CAST(:V AS numeric) * 2", {{"V", 0.25}}).toString(), "0.50");
  });
  EXPECT_EQ(real.idasEVoltas, 2);  // prepared, then run
  ASSERT_EQ(real.consultas.size(), 1);
  EXPECT_TRUE(real.consultas[0].contains("EXECUTE kovra_i")) << real.consultas[0].toStdString();
  // The declared queries (ConjuntoDados) go the same way: a refresh is one round trip.
  ConjuntoDados lista;
  lista.SQL << "SELECT descricao FROM kovra_ven.produto WHERE sequencial_produto <= :ATE ORDER BY 1";
  lista.param("ATE", 3);
  lista.abrir();
  EXPECT_EQ(idasEVoltas(db, [&] { lista.reabrir(); }), 1);
  EXPECT_EQ(lista.quantidade(), 3);
  // The same statement open twice at once (a look-up inside the rows of another).
  Consulta fora;
  fora.add("SELECT descricao, 0 AS variante FROM kovra_ven.produto WHERE sequencial_produto = :SEQ");
  fora.param("SEQ", 3);
  fora.abrir();
  EXPECT_EQ(descricao(1), "PRODUTO 1");
  EXPECT_EQ(fora.campo(0).toString(), "PRODUTO 3");
}

namespace {
// A read of one value `V`, planned once for any value, built and not run; and its first field, run.
std::unique_ptr<Consulta> consulta(const char* sql, int valor) {
  auto q = std::make_unique<Consulta>();
  q->add(QString::fromLatin1(sql));
  q->param("V", valor);
  q->planoGenerico();
  return q;
}

QString ler(const char* sql, int valor) {
  auto q = consulta(sql, valor);
  q->abrir();
  return q->campo(0).toString();
}
}  // namespace

// Reads sent ahead go together, in one round trip; a later run of one with the same values takes
// its result once, while no other statement has run; other values, a statement in between, a
// transaction, a read that failed and the end of the scope go to the server.
TEST_F(Instrucoes, ReadsSentAheadGoTogetherAndServeOnlyTheirOwnRun) {
  QSqlDatabase db = Database1().conexao();
  const char* contar = "SELECT count(*) FROM kovra.teste_instrucoes WHERE a >= :V";
  const char* nome = "SELECT descricao FROM kovra_ven.produto WHERE sequencial_produto = :V";
  const char* dividir = "SELECT 10 / (CAST(:V AS integer) - 1)";
  for (const char* sql : {contar, nome, dividir}) ler(sql, 2);  // prepared
  {
    Antecipacao antes;
    auto a = consulta(contar, 1), b = consulta(nome, 2);
    EXPECT_EQ(idasEVoltas(db, [&] { EXPECT_EQ(antes.antecipar({a.get(), b.get()}), 2); }), 1);
    execAdmin("INSERT INTO kovra.teste_instrucoes VALUES (3)");
    EXPECT_EQ(idasEVoltas(db, [&] {
                EXPECT_EQ(ler(nome, 2), "PRODUTO 2");
                EXPECT_EQ(ler(contar, 1), "2");  // as it stood when it was read
              }),
              0);
    EXPECT_EQ(idasEVoltas(db, [&] { EXPECT_EQ(ler(contar, 1), "3"); }), 1);  // taken once
    // Another value goes to the server, and what was kept goes with it: a statement in between
    // may have changed what the kept read would see.
    EXPECT_EQ(antes.antecipar({consulta(contar, 2).get()}), 1);
    EXPECT_EQ(idasEVoltas(db, [&] { EXPECT_EQ(ler(contar, 3), "1"); }), 1);
    execAdmin("INSERT INTO kovra.teste_instrucoes VALUES (4)");
    EXPECT_EQ(idasEVoltas(db, [&] { EXPECT_EQ(ler(contar, 2), "3"); }), 1);
    // Inside a transaction a statement reads for itself.
    {
      Transacao t;
      Consulta i;
      i.add("INSERT INTO kovra.teste_instrucoes VALUES (:A)");
      i.param("A", 6);
      i.executar();
      EXPECT_EQ(ler(contar, 2), "4");
      t.desfazer();
    }
    // A read that fails keeps nothing after it; each runs for itself, the failing one with its error.
    auto c = consulta(contar, 1), d = consulta(dividir, 1), e = consulta(nome, 3);
    EXPECT_EQ(antes.antecipar({c.get(), d.get(), e.get()}), 1);
    EXPECT_EQ(idasEVoltas(db, [&] { EXPECT_EQ(ler(contar, 1), "4"); }), 0);
    EXPECT_THROW(ler(dividir, 1), ErroBanco);
    EXPECT_EQ(idasEVoltas(db, [&] { EXPECT_EQ(ler(nome, 3), "PRODUTO 3"); }), 1);
    // Left untaken at the end of the scope.
    EXPECT_EQ(antes.antecipar({consulta(contar, 1).get()}), 1);
  }
  execAdmin("INSERT INTO kovra.teste_instrucoes VALUES (5)");
  EXPECT_EQ(idasEVoltas(db, [&] { EXPECT_EQ(ler(contar, 1), "5"); }), 1);
}

// Inside a transaction, reads sent ahead serve the same transaction, until anything else runs or
// the transaction ends; a read that fails there is the cause of what fails after it. Reads kept for
// after the end go in the round trip of its commit or rollback and see what it left; a commit that
// fails keeps nothing.
TEST_F(Instrucoes, ReadsSentAheadInsideATransactionAndAfterItsCommit) {
  QSqlDatabase db = Database1().conexao();
  const char* contar = "SELECT count(*) FROM kovra.teste_instrucoes WHERE a >= :V";
  const char* dividir = "SELECT 10 / (CAST(:V AS integer) - 1)";
  auto inserir = [](int a) {
    Consulta i;
    i.add("INSERT INTO kovra.teste_instrucoes VALUES (:A)");
    i.param("A", a);
    i.executar();
  };
  for (const char* sql : {contar, dividir}) ler(sql, 2);  // prepared
  execAdmin("CREATE FUNCTION kovra.teste_recusa() RETURNS trigger LANGUAGE plpgsql AS"
            " $$BEGIN RAISE EXCEPTION 'recusada ao confirmar'; END$$;"
            "CREATE CONSTRAINT TRIGGER teste_recusa AFTER INSERT ON kovra.teste_instrucoes"
            " DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.a = 99) EXECUTE FUNCTION kovra.teste_recusa()");
  Antecipacao escopo;
  {
    Transacao t;
    inserir(3);
    auto a = consulta(contar, 1), b = consulta(contar, 2);
    EXPECT_EQ(idasEVoltas(db, [&] { EXPECT_EQ(escopo.antecipar({a.get(), b.get()}), 2); }), 1);
    execAdmin("INSERT INTO kovra.teste_instrucoes VALUES (4)");  // committed by another session
    EXPECT_EQ(idasEVoltas(db, [&] { EXPECT_EQ(ler(contar, 1), "3"); }), 0);  // with this transaction's row
    inserir(5);                                                                // anything else drops the rest
    EXPECT_EQ(idasEVoltas(db, [&] { EXPECT_EQ(ler(contar, 2), "4"); }), 1);
    EXPECT_EQ(escopo.antecipar({consulta(contar, 1).get()}), 1);
    t.confirmar();  // the end of the transaction drops what it read
    EXPECT_EQ(idasEVoltas(db, [&] { EXPECT_EQ(ler(contar, 1), "5"); }), 1);
  }
  {
    // A read that fails aborts the transaction: what fails next tells that read's error.
    Transacao t;
    inserir(6);
    auto d = consulta(dividir, 1), c = consulta(contar, 1);
    EXPECT_EQ(escopo.antecipar({d.get(), c.get()}), 0);
    try {
      inserir(7);
      ADD_FAILURE() << "the transaction was aborted";
    } catch (const ErroBanco& e) {
      EXPECT_EQ(e.codigo(), "22012") << e.texto().toStdString();
    }
    t.desfazer();
  }
  EXPECT_EQ(ler(contar, 1), "5");
  {
    // After the commit, in its round trip, seeing what it committed.
    Transacao t;
    inserir(8);
    auto a = consulta(contar, 1), b = consulta(contar, 8);
    EXPECT_EQ(idasEVoltas(db, [&] { EXPECT_EQ(escopo.aposConfirmar({a.get(), b.get()}), 2); }), 0);
    EXPECT_EQ(ler(contar, 1), "6");  // inside the transaction, a read of its own
    EXPECT_EQ(idasEVoltas(db, [&] { t.confirmar(); }), 1);
    EXPECT_FALSE(Database1().emTransacao());
    execAdmin("INSERT INTO kovra.teste_instrucoes VALUES (9)");
    EXPECT_EQ(idasEVoltas(db, [&] {
                EXPECT_EQ(ler(contar, 8), "1");
                EXPECT_EQ(ler(contar, 1), "6");  // as it stood right after the commit
              }),
              0);
  }
  {
    // Rolled back: in the rollback's round trip, seeing what stands without the undone row.
    Transacao t;
    inserir(10);
    EXPECT_EQ(escopo.aposConfirmar({consulta(contar, 1).get()}), 1);
    EXPECT_EQ(idasEVoltas(db, [&] { t.desfazer(); }), 1);
    EXPECT_FALSE(Database1().emTransacao());
    EXPECT_EQ(idasEVoltas(db, [&] { EXPECT_EQ(ler(contar, 1), "7"); }), 0);
  }
  {
    // An aborted transaction (a statement of it failed) likewise.
    Transacao t;
    inserir(11);
    EXPECT_THROW(ler(dividir, 1), ErroBanco);
    EXPECT_EQ(escopo.aposConfirmar({consulta(contar, 1).get()}), 1);
    EXPECT_EQ(idasEVoltas(db, [&] { t.desfazer(); }), 1);
    EXPECT_EQ(idasEVoltas(db, [&] { EXPECT_EQ(ler(contar, 1), "7"); }), 0);
  }
  {
    // A commit that fails is the commit's error; nothing is kept.
    Transacao t;
    inserir(99);
    EXPECT_EQ(escopo.aposConfirmar({consulta(contar, 1).get()}), 1);
    try {
      t.confirmar();
      ADD_FAILURE() << "the commit should fail";
    } catch (const ErroBanco& e) {
      EXPECT_TRUE(e.texto().contains("recusada ao confirmar")) << e.texto().toStdString();
    }
    EXPECT_FALSE(Database1().emTransacao());
    EXPECT_EQ(idasEVoltas(db, [&] { EXPECT_EQ(ler(contar, 1), "7"); }), 1);
  }
  execAdmin("DROP TRIGGER teste_recusa ON kovra.teste_instrucoes; DROP FUNCTION kovra.teste_recusa()");
}

TEST_F(Instrucoes, AStatementIsKnownByItsLinesAndNothingElse) {
  // The layer finds a statement run before by its lines, a literal line by where it is kept: a
  // built line (its characters, freed and made again, often land where the last ones were) and a
  // line changed in place count by their text.
  for (int i = 0; i < 40; ++i) {
    Consulta q;
    q.add(QStringLiteral("SELECT CAST(:V AS int) AS v,"));
    q.add(QStringLiteral("       %1 AS k").arg(i % 10));
    q.add(i % 2 ? QStringLiteral("  FROM kovra.teste_instrucoes WHERE a = 1") : QString::number(i).prepend(" --"));
    q.param(QStringLiteral("V"), i);
    q.abrir();
    EXPECT_EQ(q.campo(QStringLiteral("K")).toInt(), i % 10) << i;
    EXPECT_EQ(q.campo(QStringLiteral("V")).toInt(), i) << i;
  }
  Consulta q;
  q.add(QStringLiteral("SELECT 1 AS um"));
  q.abrir();
  q.linhas()[0].replace(QLatin1Char('1'), QLatin1Char('2'));
  q.abrir();
  EXPECT_EQ(q.campo(0).toInt(), 2);
}

TEST_F(Instrucoes, AParameterisedStatementIsOneCommand) {
  // Whatever the text holds, the prepared statement is one command: nothing after it runs.
  for (const QString& sql : {QStringLiteral("SELECT :A; INSERT INTO kovra.teste_instrucoes VALUES (99)"),
                             QStringLiteral("SELECT a FROM kovra.teste_instrucoes WHERE a = :A;"
                                            " DELETE FROM kovra.teste_instrucoes")}) {
    SCOPED_TRACE(sql.toStdString());
    EXPECT_THROW(executarSql(sql, {{"A", 1}}), ErroBanco);
    EXPECT_EQ(valorAdmin("SELECT string_agg(a::text, ',' ORDER BY a) FROM kovra.teste_instrucoes").toString(), "1,2");
  }
}

TEST_F(Instrucoes, ASchemaChangeIsFollowed) {
  QSqlDatabase db = Database1().conexao();
  auto colunas = [] {
    Consulta q;
    q.add("SELECT * FROM kovra.teste_instrucoes WHERE a = :A");
    q.param("A", 1);
    q.abrir();
    return q.campos();
  };
  EXPECT_EQ(colunas(), QStringList({"A"}));
  // Outside a transaction the stale statement is prepared again and run again, unseen.
  execAdmin("ALTER TABLE kovra.teste_instrucoes ADD COLUMN b text DEFAULT 'x'");
  EXPECT_EQ(colunas(), QStringList({"A", "B"}));
  EXPECT_EQ(idasEVoltas(db, [&] { EXPECT_EQ(colunas(), QStringList({"A", "B"})); }), 1);
  // The columns are kept with the statement: a field asked for by name, in any case, is the new
  // column's, and costs no round trip of its own.
  EXPECT_EQ(idasEVoltas(db, [&] {
              Consulta q;
              q.add("SELECT * FROM kovra.teste_instrucoes WHERE a = :A");
              q.param("A", 1);
              q.abrir();
              EXPECT_EQ(q.campo("b").toString(), "x");
              EXPECT_EQ(q.campo("A").toInt(), 1);
              EXPECT_THROW(q.campo("c"), Erro);
            }),
            1);
  // A table dropped and created again with the same columns: the server plans it again.
  execAdmin("DROP TABLE kovra.teste_instrucoes; CREATE TABLE kovra.teste_instrucoes (a int, b text);"
            "INSERT INTO kovra.teste_instrucoes VALUES (1, 'y'); GRANT ALL ON kovra.teste_instrucoes TO kovra_user");
  EXPECT_EQ(valorUnico("SELECT b FROM kovra.teste_instrucoes WHERE a = :A", {{"A", 1}}).toString(), "y");
  EXPECT_EQ(colunas(), QStringList({"A", "B"}));
  // Inside a transaction the failure aborts it: the error goes up, and the next run is sound.
  execAdmin("ALTER TABLE kovra.teste_instrucoes ADD COLUMN c int");
  {
    Transacao t;
    EXPECT_EQ(descricao(1), "PRODUTO 1");  // the transaction is under way on the server
    try {
      colunas();
      ADD_FAILURE() << "a stale statement inside a transaction must fail";
    } catch (const ErroBanco& e) {
      EXPECT_EQ(e.codigo(), "0A000");
    }
  }
  EXPECT_FALSE(Database1().emTransacao());
  EXPECT_EQ(colunas(), QStringList({"A", "B", "C"}));
  EXPECT_EQ(valorUnico("SELECT b FROM kovra.teste_instrucoes WHERE a = :A", {{"A", 1}}).toString(), "y");
}

// A transaction's BEGIN travels with its first statement: one round trip less, and the same
// transaction in every respect the owner can see.
TEST_F(Instrucoes, ATransactionBeginsWithItsFirstStatement) {
  QSqlDatabase db = Database1().conexao();
  EXPECT_EQ(descricao(1), "PRODUTO 1");
  executarSql("INSERT INTO kovra.teste_instrucoes VALUES (:A)", {{"A", 5}});
  const int linhas = valorAdmin("SELECT count(*) FROM kovra.teste_instrucoes").toInt();
  // BEGIN with the first statement, then COMMIT: two round trips; none for a transaction in which
  // nothing ran, committed or rolled back.
  EXPECT_EQ(idasEVoltas(db, [] {
              Transacao t;
              EXPECT_EQ(descricao(2), "PRODUTO 2");
              t.confirmar();
            }),
            2);
  EXPECT_EQ(idasEVoltas(db, [] {
              Transacao t;
              EXPECT_TRUE(Database1().emTransacao());
              EXPECT_FALSE(Database1().transacaoAbortada());
              t.confirmar();
            }),
            0);
  EXPECT_EQ(idasEVoltas(db, [] { Transacao t; }), 0);
  EXPECT_FALSE(Database1().emTransacao());
  // The first statement is the transaction's: a rollback takes its write away, a commit keeps it.
  {
    Transacao t;
    executarSql("INSERT INTO kovra.teste_instrucoes VALUES (:A)", {{"A", 6}});
    EXPECT_TRUE(Database1().emTransacao());
  }
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.teste_instrucoes").toInt(), linhas);
  emTransacao([] {
    executarSql("INSERT INTO kovra.teste_instrucoes VALUES (:A)", {{"A", 6}});
    executarSql("INSERT INTO kovra.teste_instrucoes VALUES (:A)", {{"A", 7}});
  });
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.teste_instrucoes").toInt(), linhas + 2);
  // A first statement that cannot be prepared (a utility one) runs after a BEGIN of its own:
  // SET LOCAL holds inside the transaction and is gone with it.
  const QString espera = valorUnico("SELECT current_setting('lock_timeout')").toString();
  {
    Transacao t;
    executarSql("SET LOCAL lock_timeout = '1234ms'");
    EXPECT_EQ(valorUnico("SELECT current_setting('lock_timeout')").toString(), "1234ms");
  }
  EXPECT_EQ(valorUnico("SELECT current_setting('lock_timeout')").toString(), espera);
  // A failed first statement leaves the transaction aborted, as a failure inside one does: every
  // statement fails until the rollback, and the error is the statement's own.
  {
    Transacao t;
    try {
      executarSql("INSERT INTO kovra.teste_instrucoes VALUES (:A)", {{"A", "não é número"}});
      ADD_FAILURE() << "the insert must fail";
    } catch (const ErroBanco& e) {
      EXPECT_EQ(e.codigo(), "22P02");
    }
    EXPECT_TRUE(Database1().emTransacao());
    EXPECT_TRUE(Database1().transacaoAbortada());
    EXPECT_THROW(descricao(1), ErroBanco);
    EXPECT_THROW(t.confirmar(), Erro);
  }
  EXPECT_FALSE(Database1().emTransacao());
  EXPECT_EQ(idasEVoltas(db, [] { EXPECT_EQ(descricao(3), "PRODUTO 3"); }), 1);
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.teste_instrucoes").toInt(), linhas + 2);
}

TEST_F(Instrucoes, ARollbackKeepsThemAndAnAbortedTransactionSpoilsNothing) {
  QSqlDatabase db = Database1().conexao();
  {
    Transacao t;
    EXPECT_EQ(descricao(1), "PRODUTO 1");  // prepared inside the transaction
    executarSql("INSERT INTO kovra.teste_instrucoes VALUES (:A)", {{"A", 3}});
  }
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.teste_instrucoes").toInt(), 2);
  EXPECT_EQ(idasEVoltas(db, [] { EXPECT_EQ(descricao(2), "PRODUTO 2"); }), 1);
  {
    Transacao t;
    EXPECT_EQ(descricao(3), "PRODUTO 3");
    EXPECT_THROW(executarSql("INSERT INTO kovra.teste_instrucoes VALUES (:A)", {{"A", "não é número"}}), ErroBanco);
    EXPECT_TRUE(Database1().transacaoAbortada());
    EXPECT_THROW(descricao(1), ErroBanco);  // the aborted transaction refuses every statement
  }
  EXPECT_EQ(idasEVoltas(db, [] { EXPECT_EQ(descricao(1), "PRODUTO 1"); }), 1);
  emTransacao([] { executarSql("INSERT INTO kovra.teste_instrucoes VALUES (:A)", {{"A", 4}}); });
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.teste_instrucoes").toInt(), 3);
}

TEST_F(Instrucoes, DBSyncToAnotherConnectionStartsAfreshAndLeavesTheOldSessionClean) {
  // Counted from what the session's own set-up keeps (its parameterised statements are kept too).
  QSqlDatabase a = Database1().conexao();
  const int antesA = preparadasNoServidor(a);
  EXPECT_EQ(descricao(1), "PRODUTO 1");
  EXPECT_EQ(preparadasNoServidor(a), antesA + 1);
  Consulta generico;
  generico.add(QStringLiteral("SELECT count(*) FROM kovra.teste_instrucoes WHERE a = :A")).param(QStringLiteral("A"), 1);
  generico.planoGenerico().abrir();
  QSqlDatabase b = hostSemPrecisao(QStringLiteral("host_sem_precisao"));
  sincronizarBanco(QStringLiteral("host_sem_precisao"));
  EXPECT_EQ(preparadasNoServidor(a), 0) << "the host's session keeps none of the module's statements";
  QSqlQuery modo(a);
  ASSERT_TRUE(modo.exec(QStringLiteral("SELECT current_setting('plan_cache_mode')")) && modo.next());
  EXPECT_EQ(modo.value(0).toString(), "auto") << "nor the plan mode the module set";
  const int antesB = preparadasNoServidor(b);
  EXPECT_EQ(instrucoesPreparadas(b), antesB);
  EXPECT_EQ(descricao(2), "PRODUTO 2");
  EXPECT_EQ(preparadasNoServidor(b), antesB + 1);
  EXPECT_EQ(instrucoesPreparadas(b), antesB + 1);
  // The same connection name on a new session: nothing of the old one is assumed there.
  b.close();
  ASSERT_TRUE(b.open());
  QSqlQuery(b).exec("SET ROLE kovra_user");
  EXPECT_EQ(instrucoesPreparadas(b), 0);
  EXPECT_EQ(descricao(3), "PRODUTO 3");
  sincronizarBanco(ConexaoHost);
  EXPECT_EQ(descricao(1), "PRODUTO 1");
}

TEST_F(Instrucoes, TheCacheIsBoundedLeastRecentlyUsedFirst) {
  QSqlDatabase db = Database1().conexao();
  definirLimiteInstrucoesPreparadas(3);
  for (int v = 1; v <= 5; ++v) EXPECT_EQ(descricao(1, QString::number(v)), "PRODUTO 1");
  EXPECT_EQ(instrucoesPreparadas(db), 3);
  EXPECT_LE(preparadasNoServidor(db), 4) << "released when the session is next idle";
  EXPECT_EQ(idasEVoltas(db, [] { descricao(2, "3"); }), 1);  // kept (3, 4, 5)
  EXPECT_EQ(idasEVoltas(db, [] { descricao(2, "1"); }), 3);  // released: release, prepare, run
  EXPECT_EQ(instrucoesPreparadas(db), 3);
  EXPECT_EQ(preparadasNoServidor(db), 4);
  EXPECT_EQ(idasEVoltas(db, [] { descricao(2, "3"); }), 1);  // used last but one: still kept
}

namespace {
// A value with its kind, exactly: what a caller could tell apart.
QString forma(const QVariant& v) {
  QString s = QString::fromLatin1(v.typeName()) + u':';
  if (v.isNull()) return s + QStringLiteral("NULL");
  switch (v.typeId()) {
    case QMetaType::Double: return s + QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QByteArray: return s + QString::fromLatin1(v.toByteArray().toHex());
    case QMetaType::QDateTime:
      return s + v.toDateTime().toString(Qt::ISODateWithMs) + u' ' + QString::number(int(v.toDateTime().timeSpec()));
    default: return s + v.toString();
  }
}
}  // namespace

// The layer reads a prepared statement's result itself: every kind of column reads as the
// driver reads it (kind, value, NULL), and the columns' descriptions agree.
TEST_F(Instrucoes, EveryKindOfValueReadsAsTheDriverReadsIt) {
  QSqlDatabase db = Database1().conexao();
  const char* const expressoes[] = {
      "CAST(1 AS int2)", "CAST(-7 AS int4)", "CAST(9007199254740993 AS int8)", "CAST(-5 AS int8)",
      "CAST(12.3400 AS numeric)", "CAST('NaN' AS numeric)", "CAST(1.5 AS float4)", "CAST(0.1 AS float8)",
      "CAST('NaN' AS float8)", "CAST('Infinity' AS float8)", "CAST('-Infinity' AS float4)", "true", "false",
      "CAST('ação ''x''' AS text)", "CAST('ab' AS char(3))", "CAST('x' AS varchar)", "CAST('2026-12-15' AS date)",
      "CAST('infinity' AS date)", "CAST('10:11:12.345' AS time)", "CAST('10:11:12+02' AS timetz)",
      "CAST('2026-12-15 10:11:12.345' AS timestamp)", "CAST('2026-12-15 10:11:12+02' AS timestamptz)",
      "CAST('infinity' AS timestamp)", "CAST('\\x00ff41' AS bytea)", "CAST('{\"a\": 1}' AS json)",
      "CAST('1 day 02:00' AS interval)", "CAST('a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11' AS uuid)", "CAST(42 AS oid)", "CAST('now' AS regproc)", "CAST('5' AS xid)", "CAST('6' AS cid)",
      "ARRAY[1, 2]", "CAST(NULL AS int4)", "CAST(NULL AS int8)", "CAST(NULL AS text)", "CAST(NULL AS numeric)",
      "CAST(NULL AS float8)", "CAST(NULL AS date)", "CAST(NULL AS time)", "CAST(NULL AS timestamp)",
      "CAST(NULL AS bool)", "CAST(NULL AS bytea)"};
  for (const char* e : expressoes) {
    SCOPED_TRACE(e);
    QSqlQuery driver(db);
    driver.setNumericalPrecisionPolicy(QSql::HighPrecision);
    ASSERT_TRUE(driver.exec(QStringLiteral("SELECT %1 AS v").arg(QString::fromUtf8(e))) && driver.next())
        << driver.lastError().text().toStdString();
    Consulta q;
    q.add(QStringLiteral("SELECT %1 AS v, CAST(:P AS int) AS p").arg(QString::fromUtf8(e)));
    q.param(QStringLiteral("P"), 1);
    const TracoConexao t = rastrear(db, [&] { q.abrir(); });
    EXPECT_TRUE(t.consultas.isEmpty());  // read by the layer, not the driver
    EXPECT_EQ(forma(q.campo(QStringLiteral("V"))), forma(driver.value(0)));
    EXPECT_EQ(q.registro().field(0).metaType(), driver.record().field(0).metaType());
    EXPECT_EQ(q.registro().fieldName(0), driver.record().fieldName(0));
  }
  // Rows: moved through, stood on, counted; a statement's rows affected.
  Consulta q;
  q.add(QStringLiteral("SELECT g FROM generate_series(1, :N) g"));
  q.param(QStringLiteral("N"), 3);
  q.abrir();
  QStringList lidos;
  for (; !q.eof(); q.proximo()) lidos << q.campo(0).toString();
  EXPECT_EQ(lidos, QStringList({"1", "2", "3"}));
  q.irPara(1);
  EXPECT_EQ(q.campo(QStringLiteral("G")).toInt(), 2);
  q.irPara(3);
  EXPECT_TRUE(q.eof());
  EXPECT_FALSE(q.campo(0).isValid());
  EXPECT_EQ(executarSql("UPDATE kovra.teste_instrucoes SET a = a WHERE a <= :A", {{"A", 2}}), 2);
}

// A savepoint, and a statement whose result nobody reads, wait for the transaction's next
// statement and go in its round trip, in order; what never went is undone or released for free.
TEST_F(Instrucoes, DeferredStatementsGoWithTheNextOne) {
  QSqlDatabase db = Database1().conexao();
  auto linhas = [] { return valorAdmin("SELECT count(*) FROM kovra.teste_instrucoes").toInt(); };
  auto inserir = [](int a) {
    Consulta q;
    q.add("INSERT INTO kovra.teste_instrucoes VALUES (:A)");
    q.param("A", a);
    q.adiar();
  };
  auto contar = [] {
    return valorUnico("SELECT count(*) FROM kovra.teste_instrucoes WHERE a = :A", {{"A", 10}}).toInt();
  };
  const int antes = linhas();
  {
    Transacao t;  // the statements prepared, nothing kept
    inserir(10);
    contar();
  }
  {
    Transacao t;
    EXPECT_EQ(descricao(1), "PRODUTO 1");
    // BEGIN already went: the savepoint, the insert and the count, one round trip.
    std::optional<PontoSalvamento> ponto;
    EXPECT_EQ(idasEVoltas(db, [&] {
                ponto.emplace();
                inserir(10);
                EXPECT_EQ(contar(), 1);
              }),
              1);
    ponto->desfazer();  // the insert is undone
    EXPECT_EQ(contar(), 0);
    // Undone or released before anything went: no round trip, and what waited after it is gone
    // (undone) or kept (released).
    EXPECT_EQ(idasEVoltas(db, [&] {
                PontoSalvamento p;
                inserir(11);
                p.desfazer();
                PontoSalvamento q;
                inserir(12);
                q.liberar();
              }),
              0);
    // The commit runs what waits before it.
    t.confirmar();
  }
  EXPECT_EQ(valorAdmin("SELECT string_agg(a::text, ',' ORDER BY a) FROM kovra.teste_instrucoes WHERE a >= 10").toString(),
            "12");
  // With a transaction whose BEGIN waits: BEGIN, the deferred insert and the statement, one round trip.
  EXPECT_EQ(idasEVoltas(db, [&] {
              Transacao t;
              inserir(13);
              EXPECT_EQ(descricao(2), "PRODUTO 2");
              t.confirmar();
            }),
            2);
  // A rollback drops what waits; outside a transaction it runs at once.
  {
    Transacao t;
    EXPECT_EQ(descricao(1), "PRODUTO 1");
    EXPECT_EQ(idasEVoltas(db, [&] { inserir(14); }), 0);
  }
  inserir(15);
  EXPECT_EQ(valorAdmin("SELECT string_agg(a::text, ',' ORDER BY a) FROM kovra.teste_instrucoes WHERE a >= 10").toString(),
            "12,13,15");
  // A deferred statement that fails is the next statement's failure (its own error), and the
  // transaction is aborted as it would be after it; under a savepoint the transaction goes on.
  {
    Transacao t;
    EXPECT_EQ(descricao(1), "PRODUTO 1");
    PontoSalvamento p;
    Consulta q;
    q.add("INSERT INTO kovra.teste_instrucoes VALUES (CAST(:A AS int))");
    q.param("A", "não é número");
    q.adiar();
    try {
      descricao(2);
      ADD_FAILURE() << "the deferred insert must fail";
    } catch (const ErroBanco& e) {
      EXPECT_EQ(e.codigo(), "22P02");
    }
    EXPECT_TRUE(Database1().transacaoAbortada());
    p.desfazer();
    EXPECT_FALSE(Database1().transacaoAbortada());
    EXPECT_EQ(descricao(3), "PRODUTO 3");
    t.confirmar();
  }
  EXPECT_EQ(linhas(), antes + 3);
  // A statement that cannot even be prepared (a routine this database lacks) under a savepoint
  // that waits: the savepoint goes first, so the transaction goes on sound; and in a transaction
  // already aborted a savepoint is refused at once, as ever.
  {
    Transacao t;
    EXPECT_EQ(descricao(1), "PRODUTO 1");
    EXPECT_THROW(semAbortarTransacao([] { valorUnico("SELECT kovra.rotina_que_nao_existe(:A)", {{"A", 1}}); }),
                 ErroBanco);
    EXPECT_FALSE(Database1().transacaoAbortada());
    inserir(16);
    EXPECT_EQ(descricao(2), "PRODUTO 2");
    EXPECT_THROW(executarSql("SELECT CAST(:A AS int)", {{"A", "x"}}), ErroBanco);
    EXPECT_THROW(PontoSalvamento p, ErroBanco);
  }
  EXPECT_EQ(linhas(), antes + 3);
}

TEST_F(Instrucoes, AStatementMarkedGenericKeepsOnePlanAndTheModeFollowsTheStatements) {
  QSqlDatabase db = Database1().conexao();
  auto ler = [](const QString& marca, bool generico, const QVariant& a) {
    Consulta q;
    q.add(QStringLiteral("SELECT a, '%1' AS marca FROM kovra.teste_instrucoes WHERE a = CAST(:A AS int)").arg(marca));
    q.param(QStringLiteral("A"), a);
    q.planoGenerico(generico);
    q.abrir();
    return q.campo(0).toInt();
  };
  // Plans made so far for the statement of `marca`: generic and for its values.
  auto planos = [&](const QString& marca) {
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT generic_plans, custom_plans FROM pg_prepared_statements"
                                      " WHERE name LIKE 'kovra_i%' AND statement LIKE '%''%1'' AS marca%'")
                           .arg(marca)) &&
                q.next());
    return std::make_pair(q.value(0).toInt(), q.value(1).toInt());
  };
  auto modo = [&] {
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT current_setting('plan_cache_mode')")) && q.next());
    return q.value(0).toString();
  };
  using Planos = std::pair<int, int>;

  // A statement not marked is planned for its values, as the server chooses; the session's mode is
  // the server's own, and nothing is sent to keep it so.
  EXPECT_EQ(ler("valores", false, 1), 1);
  EXPECT_EQ(planos("valores"), Planos(0, 1));
  EXPECT_EQ(modo(), "auto");
  // A marked one: one generic plan from its first run, the mode set in its own round trip.
  EXPECT_EQ(idasEVoltas(db, [&] { EXPECT_EQ(ler("generico", true, 1), 1); }), 2);  // prepare, run
  EXPECT_EQ(planos("generico"), Planos(1, 0));
  EXPECT_EQ(modo(), "force_generic_plan");
  EXPECT_EQ(idasEVoltas(db, [&] { EXPECT_EQ(ler("generico", true, 2), 2); }), 1);
  EXPECT_EQ(planos("generico"), Planos(2, 0));
  // The next statement not marked puts the server's mode back, in its round trip.
  EXPECT_EQ(idasEVoltas(db, [&] { EXPECT_EQ(ler("valores", false, 2), 2); }), 1);
  EXPECT_EQ(planos("valores"), Planos(0, 2));
  EXPECT_EQ(modo(), "auto");

  // A rollback undoes the mode set inside the transaction: the next marked statement sets it again.
  {
    Transacao t;
    EXPECT_EQ(ler("generico", true, 1), 1);
  }
  EXPECT_EQ(modo(), "auto");
  EXPECT_EQ(ler("generico", true, 1), 1);
  EXPECT_EQ(planos("generico"), Planos(4, 0));
  // So does a savepoint rolled back, and a marked statement deferred and dropped by the rollback.
  EXPECT_EQ(ler("valores", false, 1), 1);
  {
    Transacao t;
    EXPECT_EQ(ler("valores", false, 1), 1);
    {
      PontoSalvamento p;
      EXPECT_EQ(ler("generico", true, 1), 1);
    }
    EXPECT_EQ(ler("generico", true, 2), 2);
    EXPECT_EQ(planos("generico"), Planos(6, 0));
    t.confirmar();
  }
  EXPECT_EQ(ler("valores", false, 1), 1);
  {
    Transacao t;
    EXPECT_EQ(ler("valores", false, 1), 1);
    Consulta q;
    q.add(QStringLiteral("INSERT INTO kovra.teste_instrucoes VALUES (:A)"));
    q.param(QStringLiteral("A"), 20);
    q.planoGenerico();
    q.adiar();
  }
  EXPECT_EQ(ler("generico", true, 2), 2);
  EXPECT_EQ(planos("generico"), Planos(7, 0));
  EXPECT_EQ(modo(), "force_generic_plan");
  // A marked statement that fails outside a transaction takes its change of mode along with it.
  EXPECT_EQ(ler("valores", false, 1), 1);
  EXPECT_THROW(ler("generico", true, QStringLiteral("não é número")), ErroBanco);
  EXPECT_EQ(modo(), "auto");
  EXPECT_EQ(ler("generico", true, 1), 1);
  EXPECT_EQ(planos("generico"), Planos(8, 0));
}
