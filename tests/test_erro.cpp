// The error dialog and the event guard.
#include <QApplication>
#include <QClipboard>
#include <QSqlQuery>

#include "foundation/Dados.h"
#include "module/Modulo.h"
#include "forms/U_Erro.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

// No members of its own; the tests use the scripted dialog list, the guard and the F_Erro form
// through TesteModulo and the test helpers.
class ErroDialogo : public TesteModulo {};

TEST_F(ErroDialogo, UnhandledErrorsReachTheDialogWithTheUsersMessage) {
  // The expected dialog is registered before the guarded call, with the translated user message
  // rather than the database's wording.
  dialogos->esperar("TF_Erro", "Campo obrigatório não informado: id_log_leitura_etiqueta.");
  // A NULL id breaks the column's not-null constraint, so the database error leaves executarSql
  // and protegido turns it into TF_Erro.
  protegido([] { executarSql("INSERT INTO kovra.log_leitura_etiqueta (id_log_leitura_etiqueta) VALUES (NULL)"); });
  ASSERT_EQ(dialogos->registradas.size(), 1);
  const Interacao& i = dialogos->registradas[0];
  EXPECT_EQ(i.tipo, "TF_Erro");
  EXPECT_EQ(i.titulo, "Mensagem");
  EXPECT_EQ(i.texto, "Campo obrigatório não informado: id_log_leitura_etiqueta.");
  // The technical text keeps the database's own wording, while the memo shows the same text the
  // dialog recorded.
  EXPECT_TRUE(F_Erro()->sMensagemTecnica.contains("not-null constraint"));
  EXPECT_EQ(F_Erro()->Memo->toPlainText(), i.texto);
}

TEST_F(ErroDialogo, SilentAbortShowsNothingAndUnknownErrorsAreCaught) {
  protegido([] { abortar(); });
  EXPECT_TRUE(dialogos->registradas.isEmpty());
  dialogos->esperar("TF_Erro", "Erro desconhecido.");
  // An int is no known error type; the guard still catches it and falls back to the generic text.
  protegido([] { throw 42; });
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].texto, "Erro desconhecido.");
}

TEST_F(ErroDialogo, ClipboardHoldsTheMessageLinesBetweenTheMarkers) {
  // The C++ literal puts backslash-n inside an E'' string, which the database turns into a line
  // break, so the raised message has two lines.
  execAdmin("CREATE OR REPLACE FUNCTION kovra.falha_multilinha() RETURNS void LANGUAGE plpgsql AS "
            "$$ BEGIN RAISE EXCEPTION E'Primeira linha\\nSegunda linha'; END $$");
  dialogos->esperar("TF_Erro", "Primeira linha\nSegunda linha");
  protegido([] { executarSql("SELECT kovra.falha_multilinha()"); });
  ASSERT_EQ(dialogos->registradas.size(), 1);
  F_Erro()->A_CopiarInformacoes->trigger();
  // Worked layout: each shown line ends in CR LF, an empty CR LF line follows, then the technical
  // header and the technical text unchanged.
  EXPECT_EQ(QApplication::clipboard()->text(),
            QString("****** Mensagem Exibida ******\r\nPrimeira linha\r\nSegunda linha\r\n\r\n"
                    "****** Mensagem Técnica ******\r\n") +
                F_Erro()->sMensagemTecnica);
  EXPECT_TRUE(F_Erro()->sMensagemTecnica.startsWith("Primeira linha"));
}

TEST_F(ErroDialogo, WhenTheMessageRoutineFailsTheTechnicalTextIsShown) {
  // With the routine renamed the lookup fails and the technical text is shown as given; the rename
  // is reversed afterwards so later tests find the routine.
  execAdmin("ALTER FUNCTION kovra.pkg_erro__mensagem_erro(text) RENAME TO pkg_erro__mensagem_erro_fora");
  dialogos->esperar("TF_Erro", "violates not-null constraint \"x\"");
  F_Erro()->Translate("violates not-null constraint \"x\"");
  execAdmin("ALTER FUNCTION kovra.pkg_erro__mensagem_erro_fora(text) RENAME TO pkg_erro__mensagem_erro");
}

TEST_F(ErroDialogo, AnOuterAbortedTransactionDoesNotKeepTheUsersMessageFromTheDialog) {
  // A transaction aborted by a failed statement refuses every statement until its owner rolls it
  // back: the dialog reads the user's message on the autocommit connection.
  Transacao externa;
  EXPECT_THROW(executarSql("INSERT INTO kovra_fis.empresa (codigo_empresa) VALUES (NULL)"), ErroBanco);
  ASSERT_TRUE(Database1().transacaoAbortada());
  dialogos->esperar("TF_Erro", "Campo obrigatório não informado: codigo_empresa.");
  // The column name in the technical text reappears in the user's message.
  F_Erro()->Translate("null value in column \"codigo_empresa\" violates not-null constraint");
  EXPECT_TRUE(Database1().transacaoAbortada()) << "the outer transaction is its owner's to end";
}

TEST_F(ErroDialogo, AccountingErrorsListTheInconsistenciesAndAlwaysClearThem) {
  // Empty table: no dialog at all, table cleared.
  F_Erro()->Translate("ORA-20001: CTB_ONLINE falha");
  EXPECT_TRUE(dialogos->registradas.isEmpty());

  execAdmin("INSERT INTO kovra_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, especie, documento, "
            "descricao_erro) VALUES (1, '2026-12-14 10:00', 'K1', 'NFS', '123', repeat('x', 300)), "
            "(1, '2026-12-13 09:00', 'K0', 'NFE', '77', 'Conta não encontrada')");
  dialogos->esperar("TF_ProcessarContabilizacaoInconsistencia").agir([](QDialog* d) {
    auto* lista = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(d);
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(lista->windowTitle(), "Inconsistências Contábeis");
    EXPECT_EQ(lista->L_Total->text(), "Total:2");
    EXPECT_EQ(lista->B_Imprime->text(), "&Imprime");
    EXPECT_EQ(lista->B_Imprime->toolTip(), "Imprimir o relatório");
    EXPECT_EQ(lista->Q_Inconsistencia->campo(0, "CHAVE").toString(), "K0");
    // The 300-character description comes back cut to 250.
    EXPECT_EQ(lista->Q_Inconsistencia->campo(1, "DESCRICAO").toString().size(), 250);
    // Only the length is checked: two dd/mm/yyyy dates joined by ' a ', 23 characters.
    EXPECT_EQ(lista->sPeriodoContabil.size(), QString("dd/mm/yyyy a dd/mm/yyyy").size());
  });
  F_Erro()->Translate("CTB_ONLINE: lançamento rejeitado");
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].tipo, "TF_ProcessarContabilizacaoInconsistencia");
  // After the dialog the table is empty again, as in the no-row case above.
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra_fis.inconsistencia_contabilizacao").toInt(), 0);
}
