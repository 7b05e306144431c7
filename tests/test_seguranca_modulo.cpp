// The module's own guards against what a user types or an installation sets: the free filter
// criterion may not act on other sessions, an integration secret serves only its own service, and
// the demo's supervisor approves with the password the README gives.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include "forms/CriterioFiltro.h"
#include "forms/U_FiltroGlobal.h"
#include "forms/U_Verifica_Senha.h"
#include "foundation/Dados.h"
#include "foundation/Erros.h"
#include "foundation/Segredos.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

TEST(CriterioFiltro, OnlyFunctionsThatReadMayBeCalled) {
  struct Caso { const char* criterio; const char* recusada; };
  const Caso casos[] = {
      // What the filter's buttons write, and what users type.
      {R"("CODIGO" = 5 AND ( "NOME" like 'A%' OR "NOME" like '%B' ))", ""},
      {R"("DATA" BETWEEN TO_DATE('01/03/2026', 'DD-MM-YYYY') AND TO_DATE('31/03/2026', 'DD-MM-YYYY'))", ""},
      {R"(upper(trim("NOME")) = 'BOI' and coalesce("PESO", 0)::numeric(10,2) > 5)", ""},
      {R"("ID" IN (SELECT max(x.id) FROM kovra_ven.produto x) and pg_catalog.upper('a') = 'A')", ""},
      {R"(date_trunc('day', "DATA") = current_date and extract(year FROM "DATA") = 2026)", ""},
      {R"("ID" = $1)", ""},
      // Calls hidden in strings, quoted names and comments are not calls.
      {R"("NOME" = 'pg_terminate_backend(1)' and "OBS" = $$ set_config('role', 'none', true) $$)", ""},
      {R"("NOME" = $x$ pg_sleep(1) $x$ /* pg_sleep(1) */ -- pg_sleep(1))", ""},
      {R"("pg_sleep" = 1)", ""},
      // Calls that act on the server or run text as a query.
      {"pg_terminate_backend(12345) IS NOT NULL", "pg_terminate_backend"},
      {"PG_TERMINATE_BACKEND (12345)", "pg_terminate_backend"},
      {"pg_catalog.pg_cancel_backend/**/(12345)", "pg_catalog.pg_cancel_backend"},
      {R"("pg_sleep"(10) IS NOT NULL)", "pg_sleep"},
      {R"(U&"pg_sleep"(10) IS NOT NULL)", "pg_sleep"},
      {"set_config('role', 'none', true) IS NOT NULL", "set_config"},
      {"query_to_xml('SELECT pg_terminate_backend(1)', true, true, '') IS NOT NULL", "query_to_xml"},
      {R"("ID" IN (SELECT pg_advisory_lock(1)))", "pg_advisory_lock"},
      {"kovra.limpar_sessoes_encerradas() IS NULL", "kovra.limpar_sessoes_encerradas"},
      {"nextval('kovra_ven.sq_item_pedido_lote') > 0", "nextval"},
      // A quote escaped in an E'' string does not end it: the call after it is seen.
      {R"("NOME" = E'it\'s' OR pg_sleep(1) IS NULL)", "pg_sleep"},
      {R"("NOME" = 'it''s' OR pg_sleep(1) IS NULL)", "pg_sleep"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(funcaoNaoPermitidaNoCriterio(QString::fromUtf8(c.criterio)), QString::fromUtf8(c.recusada)) << c.criterio;
}

class FiltroOutraSessao : public TesteModulo {};

// The probe that ended another session of the same user from a list's filter: the criterion is
// refused before it runs, and even a statement that got past that runs as kovra_filtro, which
// may signal no session.
TEST_F(FiltroOutraSessao, ACriterionCannotEndAnotherSession) {
  QSqlDatabase outra = abrirConexao("outra_estacao", cluster().user, cluster().password);
  int pid = 0;
  {
    QSqlQuery q(outra);
    ASSERT_TRUE(q.exec("SELECT pg_backend_pid()") && q.next());
    pid = q.value(0).toInt();
  }
  const QString sql = "SELECT codigo_empresa, razao_social FROM kovra_fis.empresa";
  TF_FiltroGlobal f;
  f.preparar(sql, {}, sql, {}, {}, {});
  f.E_Criterio->setPlainText(QStringLiteral("pg_terminate_backend(%1) IS NOT NULL").arg(pid));
  dialogos->esperar(TipoInteracao::Erro, "Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r"
                                         "Função não permitida no critério de seleção: pg_terminate_backend");
  f.B_OK->click();
  EXPECT_EQ(dialogos->textos(), QStringList{"Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r"
                                            "Função não permitida no critério de seleção: pg_terminate_backend"});
  EXPECT_NE(f.result(), QDialog::Accepted);
  EXPECT_EQ(f.resultado, sql);

  QString papel;
  emTransacaoSomenteLeitura([&] {
    papel = valorUnico("SELECT current_user").toString();
    EXPECT_THROW(executarSql(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)), ErroBanco);
  });
  EXPECT_EQ(papel, "kovra_filtro");
  EXPECT_EQ(valorUnico("SELECT current_user").toString(), "kovra_user");
  {
    QSqlQuery q(outra);
    EXPECT_TRUE(q.exec("SELECT 1")) << "the other session was ended: " << q.lastError().text().toStdString();
  }
  outra.close();
  outra = QSqlDatabase();
  QSqlDatabase::removeDatabase("outra_estacao");
}

// Each service's client accepts only its own secrets; the errors name a variable, never a value.
TEST(SegredosIntegracao, EachServiceReadsOnlyItsOwnSecrets) {
  qputenv("KOVRA_SEGREDO_WEBHOOK_EXPEDICAO", "s3nha-do-webhook");
  qputenv("KOVRA_SEGREDO_SEFAZ_GATEWAY", "Gateway#2026");
  qunsetenv("KOVRA_SEGREDO_WEBHOOK_FALTANDO");
  qputenv("KOVRA_SEGREDO_WEBHOOK_VAZIO", "");
  struct Caso { ServicoIntegracao servico; const char* nome; const char* valor; const char* erro; };
  const auto W = ServicoIntegracao::Webhook, S = ServicoIntegracao::Sefaz;
  const Caso casos[] = {
      {W, "KOVRA_SEGREDO_WEBHOOK_EXPEDICAO", "s3nha-do-webhook", ""},
      {W, "  KOVRA_SEGREDO_WEBHOOK_EXPEDICAO ", "s3nha-do-webhook", ""},
      {S, "KOVRA_SEGREDO_SEFAZ_GATEWAY", "Gateway#2026", ""},
      {W, "", "", ""},  // no password
      {W, "KOVRA_SEGREDO_SEFAZ_GATEWAY", "", "não é o nome de um segredo deste serviço (KOVRA_SEGREDO_WEBHOOK_...)"},
      {S, "KOVRA_SEGREDO_WEBHOOK_EXPEDICAO", "", "não é o nome de um segredo deste serviço (KOVRA_SEGREDO_SEFAZ_...)"},
      {W, "KOVRA_SEGREDO_WEBHOOK_", "", "não é o nome de um segredo deste serviço"},
      {W, "PATH", "", "não é o nome de um segredo deste serviço"},
      {W, "s3nha-do-webhook", "", "não é o nome de um segredo deste serviço"},
      {W, "KOVRA_SEGREDO_WEBHOOK_FALTANDO", "",
       "O segredo KOVRA_SEGREDO_WEBHOOK_FALTANDO do serviço de webhooks não está definido no ambiente da instalação."},
      {W, "KOVRA_SEGREDO_WEBHOOK_VAZIO", "", "KOVRA_SEGREDO_WEBHOOK_VAZIO"},
  };
  for (const Caso& c : casos) {
    const QString nome = QString::fromUtf8(c.nome);
    if (*c.erro == 0) {
      EXPECT_EQ(lerSegredoIntegracao(c.servico, nome), QString::fromUtf8(c.valor)) << c.nome;
      continue;
    }
    try {
      lerSegredoIntegracao(c.servico, nome);
      ADD_FAILURE() << "accepted " << c.nome;
    } catch (const Erro& e) {
      EXPECT_TRUE(e.texto().contains(QString::fromUtf8(c.erro))) << e.texto().toStdString();
      for (const char* segredo : {"s3nha-do-webhook", "Gateway#2026"})
        EXPECT_FALSE(e.texto().contains(QString::fromUtf8(segredo))) << e.texto().toStdString();
    }
  }
}

class DemoAprovacao : public TesteModulo {};

// The demo, set up by the project's one script, has plant users whose passwords follow the
// approval dialogs' rule (letters in lower case): its supervisor proves the password and holds the
// release right; the operator proves it and does not.
TEST_F(DemoAprovacao, TheDemoSupervisorApprovesWithTheDemoPassword) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral(KOVRA_SOURCE_DIR "/tools/preparar-banco"), {"demo", cluster().pasta, nomeBancoTeste()});
  ASSERT_TRUE(p.waitForFinished(300000)) << "tools/preparar-banco demo did not finish";
  ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();

  // The users and passwords as tools/demo.conf gives them.
  QFile conf(QStringLiteral(KOVRA_SOURCE_DIR "/tools/demo.conf"));
  ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
  QHash<QString, QString> senhas;
  for (const QString& linha : QString::fromUtf8(conf.readAll()).split('\n')) {
    if (!linha.startsWith("DEMO_USERS=")) continue;
    for (const QString& e : linha.section('"', 1, 1).split(' ', Qt::SkipEmptyParts))
      senhas.insert(e.section(':', 0, 0), e.section(':', 1, -2));
  }
  ASSERT_TRUE(senhas.contains("supervisor") && senhas.contains("operador"));
  for (const QString& senha : senhas) EXPECT_EQ(senha, senha.toLower()) << "a demo password with capitals";

  struct Caso { const char* usuario; bool liberado; };
  for (const Caso c : {Caso{"supervisor", true}, Caso{"operador", false}}) {
    TF_Verifica_Senha d;
    dialogos->limpar();
    dialogos->esperar("TF_Verifica_Senha").agir([&](QDialog*) {
      d.Usuario->setText(QString::fromUtf8(c.usuario));
      d.Senha->setText(senhas.value(c.usuario));
      d.B_OK->click();
    });
    EXPECT_TRUE(d.executar()) << c.usuario << ": " << dialogos->textos().join(' ').toStdString();
    EXPECT_TRUE(d.Conectou) << c.usuario;
    EXPECT_EQ(d.Usuario_Liberado(), c.liberado) << c.usuario;
  }
}

}  // namespace
