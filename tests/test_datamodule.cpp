// The shared data module's routines and the data-access layer, against the test cluster.
#include <QSqlError>
#include <QSqlQuery>

#include "forms/MensagensRotinas.h"
#include "foundation/Dados.h"
#include "module/Modulo.h"
#include "foundation/Rotinas.h"
#include "foundation/U_Datamodule_Library.h"
#include "foundation/Valores.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

namespace {
QString mensagemDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return textoDoErro(e);
  }
  return QStringLiteral("<sem erro>");
}

// A table of the test user's in kovra, filled afresh with `valores`.
void tabelaDeTeste(const QString& tabela, const QString& colunas, const QString& valores) {
  execAdmin(QStringLiteral("CREATE TABLE IF NOT EXISTS kovra.%1 (%2); GRANT ALL ON kovra.%1 TO kovra_user;"
                           " DELETE FROM kovra.%1; INSERT INTO kovra.%1 VALUES %3")
                .arg(tabela, colunas, valores));
}

// Opens `q` on `sql` over that table, with a renamed row's NOME held in the cache until applied.
void abrirComNomesEmCache(ConjuntoDados& q, const QString& tabela, const QString& sql) {
  q.SQL << sql;
  q.atualizacoesEmCache = true;
  q.objetoAtualizacao = AtualizacaoSQL{"UPDATE kovra." + tabela + " SET nome = :NOME WHERE id = :OLD_ID", "", ""};
  q.abrir();
}
}  // namespace

class DataModule : public TesteModulo {};

TEST_F(DataModule, ProximoValorSequencia) {
  execAdmin("CREATE SEQUENCE IF NOT EXISTS kovra_ven.sq_teste_dm; GRANT USAGE ON kovra_ven.sq_teste_dm TO kovra_user");
  const qint64 a = ProximoValorSequencia(" kovra_ven.SQ_TESTE_DM ");
  EXPECT_EQ(ProximoValorSequencia("KOVRA_VEN.SQ_TESTE_DM"), a + 1);
  EXPECT_EQ(mensagemDe([] { ProximoValorSequencia(" NOPE "); }), "Sequence NOPE não existe!");
  // A table is not a sequence; a name that is not an identifier never reaches SQL.
  EXPECT_EQ(mensagemDe([] { ProximoValorSequencia("kovra.config_kovra"); }), "Sequence kovra.config_kovra não existe!");
  EXPECT_EQ(mensagemDe([] { ProximoValorSequencia("x'); DROP TABLE kovra.config_kovra; --"); }),
            "Sequence x'); DROP TABLE kovra.config_kovra; -- não existe!");
  // Inside a transaction the failure leaves the transaction usable.
  emTransacao([&] {
    EXPECT_EQ(mensagemDe([] { ProximoValorSequencia("NOPE"); }), "Sequence NOPE não existe!");
    EXPECT_EQ(ProximoValorSequencia("kovra_ven.sq_teste_dm"), a + 2);
  });
}

TEST_F(DataModule, GravaClausulaInTypesAndSessionPrivacy) {
  ApagaClausulaIn(5);
  GravaClausulaIn(5, 42);
  GravaClausulaIn(5, 3.5);
  GravaClausulaIn(5, QDate(2026, 12, 1));
  GravaClausulaIn(5, QStringLiteral("O'Brien"));
  EXPECT_EQ(mensagemDe([] { GravaClausulaIn(5, true); }), "Tipo de dado inválido!");
  EXPECT_EQ(mensagemDe([] { GravaClausulaIn(5, QByteArray("x")); }), "Tipo de dado inválido!");
  Consulta q;
  q.add("SELECT numero, data, caracter FROM kovra.clausula_in WHERE chave = 5 ORDER BY numero, data, caracter");
  q.abrir();
  QStringList linhas;
  for (; !q.eof(); q.proximo())
    linhas << (q.campoNulo("NUMERO") ? QString() : q.campo("NUMERO").toString()) + "|" + q.campo("DATA").toDateTime().toString("yyyy-MM-dd") + "|" +
                  q.campo("CARACTER").toString();
  EXPECT_EQ(linhas, QStringList({"3.5||", "42||", "|2026-12-01|", "||O'Brien"}));

  // Another database session (even of the same user) sees none of these rows, before and after commit.
  QSqlDatabase outra = abrirConexao("dm_outra_sessao", cluster().user, cluster().password);
  QSqlQuery o(outra);
  ASSERT_TRUE(o.exec("SELECT count(*) FROM kovra.clausula_in"));
  ASSERT_TRUE(o.next());
  EXPECT_EQ(o.value(0).toInt(), 0);
  ASSERT_TRUE(o.exec("INSERT INTO kovra.clausula_in (chave, numero) VALUES (5, 999)"));
  EXPECT_EQ(valorUnico("SELECT count(*) FROM kovra.clausula_in WHERE chave = 5").toInt(), 4);
  ApagaClausulaIn(5);
  ASSERT_TRUE(o.exec("SELECT count(*) FROM kovra.clausula_in WHERE chave = 5"));
  ASSERT_TRUE(o.next());
  EXPECT_EQ(o.value(0).toInt(), 1);
  // Plant users cannot reach the rows of other sessions through the table behind the view.
  EXPECT_FALSE(o.exec("SELECT count(*) FROM kovra.clausula_in_dados"));
  outra.close();
  // A session that ended leaves rows no one sees; the sweep removes them.
  execAdmin("SELECT kovra.limpar_sessoes_encerradas()");
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.clausula_in_dados WHERE numero = 999").toInt(), 0);
}

TEST(NomeEstacao, ChoiceOfName) {
  struct Caso {
    const char* cliente;
    const char* esperado;
  };
  const Caso casos[] = {
      {"", "PC-BALANCA"},          {"   ", "PC-BALANCA"},      {"Console", "PC-BALANCA"},
      {"console", "CONSOLE"},      {"MS Sans Serif", "PC-BALANCA"}, {"abc", "PC-BALANCA"},
      {"doca3", "DOCA3"},          {"doca?3", "PC-BALANCA"},    {"doca\u00ff3", "PC-BALANCA"},
      {" ab ", "PC-BALANCA"},      {" doca3 ", "DOCA3"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(escolherNomeEstacao(QString::fromUtf8(c.cliente), "pc-balanca"), QString::fromUtf8(c.esperado))
        << c.cliente;
}

TEST(TextoRotinas, SubstituiTextoHexParaTextoENomes) {
  EXPECT_EQ(SubstituiTexto("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(SubstituiTexto("abAB", "ab", "x"), "xAB");
  EXPECT_EQ(SubstituiTexto("<<A>><<A>>", "<<A>>", "<<A>><<A>>"), "<<A>><<A>><<A>><<A>>");
  EXPECT_EQ(SubstituiTexto("abc", "", "x"), "abc");
  QStringList sql = {"SELECT :X", "FROM t WHERE a = :X"};
  SubstituiTextoSQL(sql, ":X", "1");
  EXPECT_EQ(sql, QStringList({"SELECT 1", "FROM t WHERE a = 1"}));

  EXPECT_EQ(HexParaTexto("41004200"), "AB");
  EXPECT_EQ(HexParaTexto("e300"), QString::fromUtf8("ã"));
  EXPECT_EQ(HexParaTexto(""), "");

  EXPECT_EQ(nomeRotina("KOVRA.PKG_KOVRA.GET_EMPRESA"), "kovra.pkg_kovra__get_empresa");
  EXPECT_EQ(nomeRotina("KOVRA.SO_NUMERO"), "kovra.so_numero");
  EXPECT_THROW(nomeRotina("kovra.x; drop"), Erro);
  EXPECT_THROW(nomeRotina("a.b.c.d"), Erro);
}

TEST(Valores, WholeNumbersOfValuesRead) {
  struct Caso {
    QVariant valor;
    qint64 esperado;
  };
  const QList<Caso> casos = {
      {QVariant(), 0},
      {QVariant(QMetaType::fromType<QString>()), 0},  // NULL
      {QString("42"), 42},
      {QString(" 7 "), 7},
      {QString("1.0000"), 1},  // a NUMERIC with a scale
      {QString("2.5"), 3},
      {QString("2.6"), 3},  // a scale setting stored with a fraction
      {QString("2.4999999999999999999"), 2},  // through double this would round to 3
      {QString("-2.5"), -3},
      {QString("-0.4"), 0},
      {QString("1234567890123.9999999999"), 1234567890124},
      {QString(".5"), 1},
      {QString("1e3"), 1000},
      {QString("abc"), 0},
      {QString(""), 0},
      {QVariant(3.7), 4},
      {QVariant(-3.7), -4},
      {QVariant(qint64(9000000000LL)), 9000000000LL},
      {QVariant(qulonglong(9000000000ULL)), 9000000000LL},  // a positive bigint, as the driver gives it
      {QVariant(-12), -12},
      {QVariant(true), 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.valor.toString().toStdString());
    EXPECT_EQ(inteiro(c.valor), c.esperado);
  }
  EXPECT_EQ(inteiroOpcional(QVariant()), std::nullopt);
  EXPECT_EQ(inteiroOpcional(QString("abc")), std::nullopt);
  EXPECT_EQ(inteiroOpcional(QString("0")), 0);
  EXPECT_EQ(inteiroOpcional(QVariant(QMetaType::fromType<qulonglong>())), std::nullopt);
}

// A look-up by text gives what comparing each value's text would, whole numbers included.
TEST(Valores, ALookUpByTextComparesAsTheValuesTexts) {
  const QVariant valores[] = {QVariant(qulonglong(42)), QVariant(qlonglong(42)), QVariant(42), QVariant(qlonglong(-42)),
                              QVariant(qulonglong(18446744073709551615ULL)), QVariant(QStringLiteral("42")),
                              QVariant(QStringLiteral("042")), QVariant(short(42)), QVariant(42.0),
                              QVariant(QMetaType::fromType<qulonglong>()), QVariant(QMetaType::fromType<int>()),
                              QVariant()};
  const QString textos[] = {"42", "-42", "042", "+42", " 42", "0", "", "18446744073709551615", "-1",
                            "9223372036854775807", "abc"};
  for (const QString& t : textos) {
    const MesmoTexto igual(t);
    for (const QVariant& v : valores) {
      SCOPED_TRACE((t + " / " + v.typeName()).toStdString());
      EXPECT_EQ(igual(v), v.toString() == t);
    }
  }
  EXPECT_TRUE(MesmoTexto("42")(QVariant(qulonglong(42))));
  EXPECT_FALSE(MesmoTexto("-42")(QVariant(qulonglong(42))));
}

TEST_F(DataModule, CompanyUserConfigurationAndLookups) {
  execAdmin("INSERT INTO kovra_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'Frigorífico Modelo Ltda') "
            "ON CONFLICT DO NOTHING");
  EXPECT_EQ(NomeEmpresa(0), "<Todas>");
  EXPECT_EQ(NomeEmpresa(-3), "<Todas>");
  EXPECT_EQ(NomeEmpresa(1), QString::fromUtf8("FRIGORÍFICO MODELO LTDA"));
  EXPECT_EQ(EmpresaAtual(), 1);
  EXPECT_EQ(UsuarioBanco(), cluster().user.toUpper());
  EXPECT_GT(CodigoUsuarioBanco(), 0);
  EXPECT_TRUE(LogotipoEmpresa().isNull());

  // Configuration: no row gives null; a null column gives null.
  execAdmin("DELETE FROM kovra.config_kovra");
  EXPECT_TRUE(LerConfiguracao("ESTOQUE_ON_LINE").isNull());
  execAdmin("INSERT INTO kovra.config_kovra (estoque_on_line, arquivo_balanca_expedicao) VALUES (1, NULL)");
  EXPECT_EQ(LerConfiguracao("ESTOQUE_ON_LINE").toInt(), 1);
  EXPECT_TRUE(LerConfiguracao("arquivo_balanca_expedicao").isNull());
  EXPECT_THROW(LerConfiguracao("1; DELETE FROM kovra.config_kovra"), Erro);

  execAdmin("INSERT INTO kovra_ven.entidade (id_entidade, nome, ativa) VALUES (10, 'A', 1), (11, 'O''B', 0) "
            "ON CONFLICT DO NOTHING");
  EXPECT_EQ(EntidadeAtiva(10), 1);
  EXPECT_EQ(EntidadeAtiva(11), 0);
  EXPECT_EQ(EntidadeAtiva(12), 0);
  EXPECT_EQ(BuscaValor("KOVRA_VEN.ENTIDADE", "NOME", "ID_ENTIDADE", 11).toString(), "O'B");
  EXPECT_EQ(BuscaValor("kovra_ven.entidade", "id_entidade", "nome", "O'B").toInt(), 11);
  EXPECT_TRUE(BuscaValor("kovra_ven.entidade", "nome", "id_entidade", 10, "ativa = 0").isNull());
  EXPECT_TRUE(BuscaValor("kovra_ven.entidade", "nome", "id_entidade", 99).isNull());
  EXPECT_THROW(BuscaValor("kovra_ven.entidade e, pg_authid", "nome", "id_entidade", 1), Erro);
  EXPECT_THROW(BuscaValor("kovra_ven.entidade", "nome FROM pg_authid --", "id_entidade", 1), Erro);
}

TEST_F(DataModule, ReadingLogSurvivesTheFlowsRollback) {
  try {
    emTransacao([] {
      GravaLogLeituraEtiqueta("123", "0101234567", "DOCA1", "EXPEDICAO");
      throw Erro("refused");
    });
  } catch (const Erro&) {
  }
  Consulta q;
  q.add("SELECT usuario, terminal, codbar, chave, processo, data FROM kovra.log_leitura_etiqueta WHERE chave = '123'");
  q.abrir();
  ASSERT_FALSE(q.eof());
  EXPECT_EQ(q.campo("USUARIO").toString(), cluster().user.toUpper());
  EXPECT_EQ(q.campo("TERMINAL").toString(), "DOCA1");
  EXPECT_EQ(q.campo("CODBAR").toString(), "0101234567");
  EXPECT_EQ(q.campo("PROCESSO").toString(), "EXPEDICAO");
  EXPECT_LE(qAbs(q.campo("DATA").toDateTime().secsTo(QDateTime::currentDateTime())), 60);
}

TEST_F(DataModule, IntegrationResources) {
  EXPECT_FALSE(PossuiIntegracaoProtheus());
  // The shared routine reports and shows nothing; the screens' call shows its message.
  const ResultadoRecursoProtheus relato = executarRecursoProtheus(riROMANEIOEXPEDICAO, "1", oiInclusao);
  EXPECT_FALSE(relato.ok);
  EXPECT_EQ(relato.mensagem, "Recurso (ROMANEIOEXPEDICAO) não lozalizado no Console de Integração. Por favor verifique.");
  EXPECT_TRUE(dialogos->registradas.isEmpty());
  dialogos->esperar(TipoInteracao::Informacao,
                    "Recurso (ROMANEIOEXPEDICAO) não lozalizado no Console de Integração. Por favor verifique.");
  EXPECT_FALSE(ExecutaRecursoProtheus(riROMANEIOEXPEDICAO, "1", oiInclusao));
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].tipo, TipoInteracao::Informacao);
  EXPECT_EQ(dialogos->registradas[0].texto,
            "Recurso (ROMANEIOEXPEDICAO) não lozalizado no Console de Integração. Por favor verifique.");
  dialogos->limpar();

  execAdmin(R"(
    CREATE TABLE IF NOT EXISTS kovra.chamadas_teste (chave text, operacao text, extra text);
    GRANT ALL ON kovra.chamadas_teste TO kovra_user;
    CREATE OR REPLACE FUNCTION kovra.pkg_integra__romaneio(p_chave text, p_op text) RETURNS void
      LANGUAGE sql AS $$ INSERT INTO kovra.chamadas_teste VALUES (p_chave, p_op, NULL) $$;
    CREATE OR REPLACE FUNCTION kovra.reclassifica(p_chave text, p_op text, p_extra text) RETURNS void
      LANGUAGE plpgsql AS $$ BEGIN
        IF p_extra = 'falha' THEN RAISE EXCEPTION 'Produto sem classificação'; END IF;
        INSERT INTO kovra.chamadas_teste VALUES (p_chave, p_op, p_extra); END $$;
    INSERT INTO kovra_mat.integracao_api (id_integracao_api, nome, url) VALUES (50, 'Protheus ERP', 'https://erp.local');
    INSERT INTO kovra_mat.integracao_recurso (id_integracao_api, nome_recurso, stored_procedure) VALUES
      (50, 'ROMANEIOEXPEDICAO', 'KOVRA.PKG_INTEGRA.ROMANEIO'), (50, 'RECLASSIFICACAO', 'kovra.reclassifica'),
      (50, 'ABATE', 'kovra.x(); DROP TABLE kovra.chamadas_teste; --');
  )");
  EXPECT_TRUE(PossuiIntegracaoProtheus());
  EXPECT_TRUE(PossuiRecursoIntegracao("prot", "romaneioexpedicao"));
  EXPECT_FALSE(PossuiRecursoIntegracao("prot", "ROMANEIO"));
  EXPECT_FALSE(PossuiRecursoIntegracao("SAP", "ROMANEIOEXPEDICAO"));

  EXPECT_TRUE(ExecutaRecursoProtheus(riROMANEIOEXPEDICAO, "7'1", oiAlteracao));
  EXPECT_TRUE(ExecutaRecursoProtheus(riRECLASSIFICACAO, "8", oiExclusao, "x'y"));
  // A stored name that is not a routine name is refused without running it.
  dialogos->esperar(TipoInteracao::Informacao);
  EXPECT_FALSE(ExecutaRecursoProtheus(riABATE, "9", oiInclusao));
  // A failing procedure shows its own message; the flow's transaction stays usable.
  dialogos->esperar(TipoInteracao::Informacao);
  emTransacao([&] {
    executarSql("INSERT INTO kovra.chamadas_teste VALUES ('antes', 'X', NULL)");
    EXPECT_FALSE(ExecutaRecursoProtheus(riRECLASSIFICACAO, "10", oiInclusao, "falha"));
    executarSql("INSERT INTO kovra.chamadas_teste VALUES ('depois', 'X', NULL)");
  });
  ASSERT_EQ(dialogos->registradas.size(), 2);
  EXPECT_TRUE(dialogos->registradas[1].texto.contains("Produto sem classificação"));
  dialogos->limpar();
  const ResultadoRecursoProtheus falhou = executarRecursoProtheus(riRECLASSIFICACAO, "11", oiInclusao, "falha");
  EXPECT_FALSE(falhou);
  EXPECT_TRUE(falhou.mensagem.contains("Produto sem classificação")) << falhou.mensagem.toStdString();
  EXPECT_TRUE(executarRecursoProtheus(riROMANEIOEXPEDICAO, "12", oiExclusao).ok);
  EXPECT_TRUE(dialogos->registradas.isEmpty());
  executarSql("DELETE FROM kovra.chamadas_teste WHERE chave = '12'");

  QSqlQuery q(admin());
  ASSERT_TRUE(q.exec("SELECT chave || '/' || operacao || '/' || coalesce(extra, '-') FROM kovra.chamadas_teste ORDER BY 1"));
  QStringList chamadas;
  while (q.next()) chamadas << q.value(0).toString();
  EXPECT_EQ(chamadas, QStringList({"7'1/U/-", "8/D/x'y", "antes/X/-", "depois/X/-"}));
}

// --- Data-access layer -----------------------------------------------------------------------

TEST_F(DataModule, ParametersAreBoundByNameWithoutRegardToCase) {
  Consulta q;
  q.add("/*PRG #7842*/ SELECT CAST(:Valor AS text) AS a, CAST(:VALOR AS text) || ':x' AS b,");
  q.add("  '::texto :naoParametro' AS c, 1::int AS d, CAST(:vazio AS text) IS NULL AS e");
  q.param("valor", "it's");
  q.param("VAZIO", "");
  q.abrir();
  EXPECT_EQ(q.campos(), QStringList({"A", "B", "C", "D", "E"}));
  EXPECT_EQ(q.campo("a").toString(), "it's");
  EXPECT_EQ(q.campo("B").toString(), "it's:x");
  EXPECT_EQ(q.campo("c").toString(), "::texto :naoParametro");
  EXPECT_TRUE(q.campo("e").toBool()) << "empty text is bound as NULL";
  Consulta falta;
  falta.add("SELECT CAST(:nada AS int)");
  EXPECT_EQ(mensagemDe([&] { falta.abrir(); }), "Parâmetro NADA sem valor.");
}

TEST_F(DataModule, FlowThatFailsOnItsThirdWriteLeavesNothing) {
  execAdmin("CREATE TABLE IF NOT EXISTS kovra.fluxo_teste (id int PRIMARY KEY, texto text NOT NULL);"
            "GRANT ALL ON kovra.fluxo_teste TO kovra_user");
  EXPECT_THROW(emTransacao([] {
                 executarSql("INSERT INTO kovra.fluxo_teste VALUES (1, 'um')");
                 executarSql("INSERT INTO kovra.fluxo_teste VALUES (2, 'dois')");
                 // Nested flows join the outer transaction and leave the commit to it.
                 emTransacao([] { executarSql("INSERT INTO kovra.fluxo_teste VALUES (3, NULL)"); });
               }),
               ErroBanco);
  EXPECT_FALSE(Database1().emTransacao());
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.fluxo_teste").toInt(), 0);

  emTransacao([] {
    executarSql("INSERT INTO kovra.fluxo_teste VALUES (1, 'um')");
    emTransacao([] { executarSql("INSERT INTO kovra.fluxo_teste VALUES (2, 'dois')"); });
    EXPECT_TRUE(Database1().emTransacao()) << "the inner flow must not commit";
    EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.fluxo_teste").toInt(), 0);
  });
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.fluxo_teste").toInt(), 2);
  execAdmin("DELETE FROM kovra.fluxo_teste");
}

TEST_F(DataModule, SavepointsKeepTheTransactionGoingAfterAFailure) {
  execAdmin("CREATE TABLE IF NOT EXISTS kovra.fluxo_teste (id int PRIMARY KEY, texto text NOT NULL);"
            "GRANT ALL ON kovra.fluxo_teste TO kovra_user");
  EXPECT_THROW(PontoSalvamento{}, Erro) << "no transaction in progress";
  emTransacao([] {
    executarSql("INSERT INTO kovra.fluxo_teste VALUES (1, 'um')");
    {
      PontoSalvamento externo;
      executarSql("INSERT INTO kovra.fluxo_teste VALUES (2, 'dois')");
      {
        PontoSalvamento interno;
        EXPECT_THROW(executarSql("INSERT INTO kovra.fluxo_teste VALUES (3, NULL)"), ErroBanco);
        EXPECT_TRUE(Database1().transacaoAbortada());
      }  // not kept: the failure is undone, the transaction goes on
      EXPECT_FALSE(Database1().transacaoAbortada());
      externo.liberar();
    }
    {
      PontoSalvamento desfeito;
      executarSql("INSERT INTO kovra.fluxo_teste VALUES (4, 'quatro')");
    }
    EXPECT_THROW(semAbortarTransacao([] { executarSql("INSERT INTO kovra.fluxo_teste VALUES (5, NULL)"); }), ErroBanco);
    semAbortarTransacao([] { executarSql("INSERT INTO kovra.fluxo_teste VALUES (6, 'seis')"); });
  });
  EXPECT_EQ(valorAdmin("SELECT string_agg(id::text, ',' ORDER BY id) FROM kovra.fluxo_teste").toString(), "1,2,6");
  execAdmin("DELETE FROM kovra.fluxo_teste");
}

// A list converts a value the first time it is asked for: what it shows is still what was read
// (not what the table holds later), of the driver's kinds, and a row edited, undone or let go of
// its result keeps the values it was read with, also those never asked for before.
TEST_F(DataModule, AListShowsWhatItReadWhateverItConvertsLater) {
  tabelaDeTeste("lista_tardia", "id int PRIMARY KEY, nome text, valor numeric, nulo text",
                "(1, 'a', 1.50, NULL), (2, 'b', 2.25, 'x'), (3, 'c', 3, NULL)");
  ConjuntoDados q;
  abrirComNomesEmCache(q, "lista_tardia", "SELECT id, nome, valor, nulo FROM kovra.lista_tardia ORDER BY id");
  ASSERT_EQ(q.quantidade(), 3);
  execAdmin("UPDATE kovra.lista_tardia SET nome = upper(nome), valor = valor * 10");
  // Never asked for until now: the values read, of the kinds the driver gives.
  EXPECT_TRUE(q.localizar("NOME", "b"));
  EXPECT_EQ(q.campo("VALOR"), QVariant(QStringLiteral("2.25")));
  // A key found by its value, whole number or text, and a number in a column of text.
  for (const QVariant& chave : {QVariant(3), QVariant(qlonglong(3)), QVariant(QStringLiteral("3"))}) {
    q.irPara(0);
    EXPECT_TRUE(q.localizar("ID", chave)) << chave.typeName();
    EXPECT_EQ(q.campo("NOME").toString(), "c");
  }
  EXPECT_FALSE(q.localizar("ID", 30));
  EXPECT_FALSE(q.localizar("ID", QStringLiteral("03")));
  EXPECT_TRUE(q.localizar("VALOR", 3));
  EXPECT_TRUE(q.localizar("NOME", "b"));
  EXPECT_EQ(q.campo(2, "valor").toString(), "3");
  EXPECT_TRUE(q.campo(0, "NULO").isNull());
  EXPECT_EQ(q.campo(0, "NULO").typeId(), QMetaType::QString);
  EXPECT_EQ(q.data(q.index(1, 3)).toString(), "x");
  // Edited then undone: the row as read, the columns not asked for before included.
  q.irPara(0);
  EXPECT_EQ(q.valorAntigo("VALOR").toString(), "1.50");
  q.definirCampo("NOME", "z");
  q.gravar();
  EXPECT_TRUE(q.atualizacoesPendentes());
  q.cancelarAtualizacoes();
  EXPECT_FALSE(q.atualizacoesPendentes());
  EXPECT_EQ(q.campo(0, "NOME").toString(), "a");
  EXPECT_EQ(q.campo(0, "VALOR").toString(), "1.50");
  // Committing the cache leaves the untouched rows as read.
  q.irPara(2);
  q.definirCampo("NOME", "w");
  q.gravar();
  q.confirmarAtualizacoes();
  EXPECT_EQ(q.campo(1, "VALOR").toString(), "2.25");
  EXPECT_EQ(q.campo(2, "NOME").toString(), "w");
  // The result let go (as before the connection closes): every value is still there.
  q.soltarResultado();
  EXPECT_EQ(q.campo(1, "NOME").toString(), "b");
  EXPECT_EQ(q.campo(1, "NULO").toString(), "x");
  EXPECT_TRUE(q.campo(2, "NULO").isNull());
  // Reopened: what the table holds now.
  q.reabrir("ID");
  EXPECT_EQ(q.campo(0, "NOME").toString(), "A");
  EXPECT_EQ(q.campo(0, "VALOR").toString(), "15.00");
  execAdmin("DROP TABLE kovra.lista_tardia");
}

// Rows read again by themselves: they take the values as read, a total the caller works out takes
// its new value in every row (read whole or not yet), and nothing else moves; with a row the list
// does not hold, or a total it has no field for, none.
TEST_F(DataModule, AListTakesInRowsReadAgain) {
  tabelaDeTeste("lista_relida", "id int PRIMARY KEY, nome text, valor numeric", "(1, 'a', 1.5), (2, 'b', 2), (3, 'c', 3)");
  const QString sql = "SELECT id, nome, valor, sum(valor) OVER () AS total FROM kovra.lista_relida";
  ConjuntoDados q;
  abrirComNomesEmCache(q, "lista_relida", sql + " ORDER BY id");
  EXPECT_EQ(q.campo(0, "NOME").toString(), "a");  // row 0 read whole; rows 1 and 2 not yet
  q.irPara(1);
  int mudancas = 0, registros = 0, reinicios = 0;
  QObject::connect(&q, &QAbstractItemModel::dataChanged, [&] { ++mudancas; });
  QObject::connect(&q, &ConjuntoDados::registroMudou, [&] { ++registros; });
  QObject::connect(&q, &QAbstractItemModel::modelReset, [&] { ++reinicios; });

  // The list's total as its own statement sums it, for the rows it holds.
  const auto total = [](const QString& onde) {
    return QHash<QString, QVariant>{
        {"TOTAL", valorUnico("SELECT sum(valor) FROM kovra.lista_relida WHERE " + onde)}};
  };
  execAdmin("UPDATE kovra.lista_relida SET nome = 'C', valor = 10 WHERE id = 3");
  Consulta linha;
  linha.add("SELECT l.id, l.nome, l.valor FROM kovra.lista_relida l WHERE l.id = :ID");
  linha.param("ID", 3);
  linha.abrir();
  ASSERT_TRUE(q.relerLinhas("ID", linha, total("true")));
  EXPECT_EQ(mudancas, 1);
  EXPECT_EQ(registros, 1);
  EXPECT_EQ(reinicios, 0);
  EXPECT_EQ(q.registroAtual(), 1);
  EXPECT_EQ(q.campo(2, "NOME").toString(), "C");
  EXPECT_EQ(q.campo(2, "VALOR").toString(), "10");
  EXPECT_EQ(q.campo(1, "NOME").toString(), "b");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(q.campo(i, "TOTAL").toString(), "13.5") << i;
  // Taken in as read, not as an edit: nothing to post, and undoing the cache keeps it.
  EXPECT_FALSE(q.atualizacoesPendentes());
  q.irPara(2);
  EXPECT_EQ(q.valorAntigo("NOME").toString(), "C");
  q.cancelarAtualizacoes();
  EXPECT_EQ(q.campo(2, "NOME").toString(), "C");
  EXPECT_EQ(q.campo(0, "TOTAL").toString(), "13.5");
  // The list as a whole read gives it.
  q.soltarResultado();
  QStringList antes;
  for (int i = 0; i < 3; ++i) antes << q.campo(i, "NOME").toString() + "|" + q.campo(i, "TOTAL").toString();
  q.reabrir("ID");
  QStringList depois;
  for (int i = 0; i < 3; ++i) depois << q.campo(i, "NOME").toString() + "|" + q.campo(i, "TOTAL").toString();
  EXPECT_EQ(antes, depois);

  // Several rows at once, the list's total with them: one change for the views.
  execAdmin("UPDATE kovra.lista_relida SET nome = 'A', valor = 1 WHERE id = 1;"
            "UPDATE kovra.lista_relida SET nome = 'B' WHERE id = 2;"
            "INSERT INTO kovra.lista_relida VALUES (4, 'd', 4)");
  Consulta varias;
  varias.add("SELECT l.id, l.nome, l.valor FROM kovra.lista_relida l"
             " WHERE l.id = ANY (CAST(:IDS AS integer[])) ORDER BY l.id");
  // Among them a row the list does not hold: nothing is taken in.
  varias.param("IDS", "{1,2,4}");
  varias.abrir();
  mudancas = registros = reinicios = 0;
  EXPECT_FALSE(q.relerLinhas("ID", varias, total("id < 4")));
  EXPECT_EQ(mudancas, 0);
  EXPECT_EQ(q.campo(0, "NOME").toString(), "a");
  EXPECT_EQ(q.campo(1, "NOME").toString(), "b");
  // A total the list has no field for: none either.
  varias.param("IDS", "{1,2}");
  varias.abrir();
  EXPECT_FALSE(q.relerLinhas("ID", varias, {{"TOTAL", 13}, {"SOMA", 13}}));
  EXPECT_EQ(mudancas, 0);
  EXPECT_EQ(q.campo(0, "NOME").toString(), "a");
  EXPECT_EQ(q.campo(0, "TOTAL").toString(), "13.5");
  varias.abrir();
  ASSERT_TRUE(q.relerLinhas("ID", varias, total("id < 4")));
  EXPECT_EQ(mudancas, 1);
  EXPECT_EQ(registros, 1);
  EXPECT_EQ(reinicios, 0);
  EXPECT_EQ(q.campo(0, "NOME").toString() + q.campo(1, "NOME").toString() + q.campo(2, "NOME").toString(), "ABC");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(q.campo(i, "TOTAL").toString(), "13") << i;

  // A key the list does not hold, or a row being edited: nothing is taken in.
  linha.param("ID", 5);
  linha.abrir();
  EXPECT_FALSE(q.relerLinhas("ID", linha, total("id < 4")));
  linha.param("ID", 2);
  linha.abrir();
  q.irPara(0);
  q.editar();
  q.definirCampo("NOME", "editado");
  EXPECT_FALSE(q.relerLinhas("ID", linha, {{"TOTAL", 99}}));
  EXPECT_EQ(q.campo(1, "TOTAL").toString(), "13");
  q.cancelar();
  execAdmin("DROP TABLE kovra.lista_relida");
}

// The same rows read again change in place (the views keep their rows and the record stays); any
// other outcome of the read is a new list, as a plain reopening gives it.
TEST_F(DataModule, AListReadAgainInPlaceKeepsItsRowsOnlyWhenTheyAreTheSame) {
  tabelaDeTeste("lista_no_lugar", "id int PRIMARY KEY, ordem int, nome text", "(1, 1, 'a'), (2, 2, 'b'), (3, 3, 'c')");
  ConjuntoDados q;
  abrirComNomesEmCache(q, "lista_no_lugar", "SELECT id, nome FROM kovra.lista_no_lugar ORDER BY ordem");
  q.irPara(1);
  int mudancas = 0, registros = 0, reinicios = 0;
  QObject::connect(&q, &QAbstractItemModel::dataChanged, [&] { ++mudancas; });
  QObject::connect(&q, &ConjuntoDados::registroMudou, [&] { ++registros; });
  QObject::connect(&q, &QAbstractItemModel::modelReset, [&] { ++reinicios; });
  const auto nomes = [&] {
    QString r;
    for (int i = 0; i < q.quantidade(); ++i) r += q.campo(i, "NOME").toString();
    return r;
  };
  const auto contar = [&] {
    const QString r = QString("%1 %2 %3 @%4").arg(mudancas).arg(reinicios).arg(registros).arg(q.registroAtual());
    mudancas = registros = reinicios = 0;
    return r;
  };

  execAdmin("UPDATE kovra.lista_no_lugar SET nome = 'B' WHERE id = 2; UPDATE kovra.lista_no_lugar SET nome = 'C' WHERE id = 3");
  q.reabrirNoLugar("ID");
  EXPECT_EQ(contar(), "1 0 1 @1");
  EXPECT_EQ(nomes(), "aBC");

  // A row more, or the same rows in another order: a new list, on the same record.
  execAdmin("INSERT INTO kovra.lista_no_lugar VALUES (4, 0, 'd')");
  q.reabrirNoLugar("ID");
  EXPECT_EQ(contar(), "0 1 1 @2");
  EXPECT_EQ(nomes(), "daBC");
  execAdmin("UPDATE kovra.lista_no_lugar SET ordem = 9 WHERE id = 4");
  q.reabrirNoLugar("ID");
  EXPECT_EQ(contar(), "0 1 1 @1");
  EXPECT_EQ(nomes(), "aBCd");

  // A change waiting in the cache is dropped as a reopening drops it, with the list read anew.
  q.editar();
  q.definirCampo("NOME", "editado");
  q.gravar();
  ASSERT_TRUE(q.atualizacoesPendentes());
  contar();
  q.reabrirNoLugar("ID");
  EXPECT_EQ(contar(), "0 1 1 @1");
  EXPECT_FALSE(q.atualizacoesPendentes());
  EXPECT_EQ(nomes(), "aBCd");
  execAdmin("DROP TABLE kovra.lista_no_lugar");
}

TEST_F(DataModule, DeclaredQueryCachedUpdatesAndPosition) {
  tabelaDeTeste("lista_teste", "id int PRIMARY KEY, nome text", "(1,'a'),(2,'b'),(3,'c')");
  ConjuntoDados q;
  q.SQL << "SELECT id, nome FROM kovra.lista_teste WHERE id >= :MINIMO ORDER BY id";
  q.antesDeAbrir = [](ConjuntoDados& c) { c.param("MINIMO", 1); };
  q.atualizacoesEmCache = true;
  q.objetoAtualizacao = AtualizacaoSQL{"UPDATE kovra.lista_teste SET nome = :NOME WHERE id = :OLD_ID",
                                       "INSERT INTO kovra.lista_teste (id, nome) VALUES (:ID, :NOME)",
                                       "DELETE FROM kovra.lista_teste WHERE id = :OLD_ID"};
  q.abrir();
  ASSERT_EQ(q.quantidade(), 3);
  EXPECT_EQ(q.rowCount(), 3);

  // RegistroAlterado: browse, edit without and with a change, insert.
  EXPECT_FALSE(RegistroAlterado(nullptr));
  EXPECT_FALSE(RegistroAlterado(&q));
  q.irPara(1);
  q.editar();
  EXPECT_FALSE(RegistroAlterado(&q));
  q.definirCampo("NOME", "B");
  EXPECT_TRUE(RegistroAlterado(&q));
  q.gravar();
  q.inserir();
  EXPECT_FALSE(RegistroAlterado(&q));
  q.definirCampo("ID", 4);
  EXPECT_TRUE(RegistroAlterado(&q));
  q.definirCampo("NOME", "d");
  q.gravar();
  // Dropping a row from the screen: delete and commit the cache without applying.
  q.irPara(0);
  q.excluir();
  q.confirmarAtualizacoes();
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.lista_teste").toInt(), 3) << "no DELETE reaches the database";
  EXPECT_EQ(valorAdmin("SELECT nome FROM kovra.lista_teste WHERE id = 2").toString(), "b")
      << "committing the cache does not apply it";

  // Applied changes: edit and insert, inside one transaction.
  q.localizar("ID", 3);
  q.definirCampo("NOME", "C");
  q.gravar();
  q.inserir();
  q.definirCampo("ID", 5);
  q.definirCampo("NOME", "e");
  q.gravar();
  emTransacao([&] { q.aplicarAtualizacoes(); });
  q.confirmarAtualizacoes();
  EXPECT_FALSE(q.atualizacoesPendentes());
  QSqlQuery a(admin());
  a.exec("SELECT string_agg(id || nome, ',' ORDER BY id) FROM kovra.lista_teste");
  a.next();
  EXPECT_EQ(a.value(0).toString(), "1a,2b,3C,5e");

  // Refresh keeps the position on the same key, and its listeners hear of it once, there (a list
  // of orders that told of its first row on the way would run the first order's checks).
  q.localizar("ID", 3);
  int resets = 0;
  QList<int> registros;
  QObject::connect(&q, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(&q, &ConjuntoDados::registroMudou, [&](int linha) { registros << linha; });
  q.reabrir("ID");
  EXPECT_EQ(q.campo("ID").toInt(), 3);
  EXPECT_EQ(q.quantidade(), 4);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(registros, QList<int>({2}));
  // A key that is gone: the first row. A refresh that fails leaves the rows shown as they were.
  execAdmin("DELETE FROM kovra.lista_teste WHERE id = 3");
  registros.clear();
  q.reabrir("ID");
  EXPECT_EQ(q.campo("ID").toInt(), 1);
  EXPECT_EQ(registros, QList<int>({0}));
  execAdmin("INSERT INTO kovra.lista_teste VALUES (3, 'C')");
  q.irPara(1);
  const QStringList sql = q.SQL;
  q.SQL = {"SELECT id, nome FROM kovra.lista_teste_que_nao_existe"};
  EXPECT_THROW(q.reabrir("ID"), ErroBanco);
  EXPECT_TRUE(q.ativo());
  EXPECT_EQ(q.quantidade(), 3);
  EXPECT_EQ(q.campo("ID").toInt(), 2);
  q.SQL = sql;
  q.reabrir("ID");
  EXPECT_EQ(q.quantidade(), 4);
  EXPECT_EQ(q.campo("ID").toInt(), 2);
  EXPECT_EQ(RegistroAlterado(&q), false);
  q.fechar();
  EXPECT_FALSE(RegistroAlterado(&q));
}

TEST_F(DataModule, DBSyncClosesOpenQueries) {
  ConjuntoDados q;
  q.SQL << "SELECT 1 AS um";
  q.abrir();
  EXPECT_TRUE(q.ativo());
  sincronizarBanco(ConexaoHost);
  EXPECT_FALSE(q.ativo());
}

TEST_F(DataModule, LoggingInByItselfRunsTheAfterConnectStep) {
  DataModule_Library()->Database1.desanexar();
  DataModule_Library()->Database1.definirParametros(
      {"SERVER NAME=" + cluster().host + ":" + QString::number(cluster().port) + "/" + nomeBancoTeste(),
       "USER NAME=" + cluster().user, "DEFAULT COMPANY=7"});
  qputenv("KOVRA_DB_PASSWORD", cluster().password.toUtf8());
  QSqlDatabase db = Database1().conexao();
  qunsetenv("KOVRA_DB_PASSWORD");
  ASSERT_TRUE(db.isOpen());
  EXPECT_NE(db.connectionName(), ConexaoHost);
  QSqlQuery q(db);
  ASSERT_TRUE(q.exec("SELECT current_user, kovra.pkg_kovra__get_empresa()"));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString(), "kovra_user");
  EXPECT_EQ(q.value(1).toInt(), 7);
  Database1().fechar();
}

TEST_F(DataModule, SetaDataUtilizacaoLayoutStampsTheLayout) {
  execAdmin("INSERT INTO kovra_ven.layout_exp (id_layout_exp, descricao) VALUES (9901, 'Teste') ON CONFLICT DO NOTHING");
  SetaDataUtilizacaoLayout("DATA_BASE", 9901);
  EXPECT_LE(qAbs(valorAdmin("SELECT data_utilizacao FROM kovra_ven.layout_exp WHERE id_layout_exp = 9901")
                     .toDateTime()
                     .secsTo(QDateTime::currentDateTime())),
            60);
  EXPECT_THROW(SetaDataUtilizacaoLayout("OUTRO_BANCO", 9901), Erro);
}
