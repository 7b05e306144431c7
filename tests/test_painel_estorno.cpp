// Reversal of a load closing and the ending of manifests from the shipping panel, against the test
// cluster and the webhook service's stand-in: the rights and approval, the search over closed
// manifests, the audit and weighing checks, the webhook event "D" before anything changes, the
// one transaction of the database changes; the ending routine over the selected rows.
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include "forms/C_PesquisaGlobal2.h"
#include "forms/U_Login_Aprovacao.h"
#include "foundation/Dados.h"
#include "foundation/U_Datamodule_Library.h"
#include "panel/EstornoEncerramento.h"
#include "panel/U_ExpedicaoNovo.h"
#include "tests/support/BancoTeste.h"
#include "tests/support/ServidorWebhook.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

// Name of an environment variable. SetUp sets its value, ServidorWebhook receives the name, and
// configurarWebhook stores the name itself, not the value, in the senha column.
const char* Segredo = "KOVRA_SEGREDO_WEBHOOK_ESTORNO";
// The approver row has alterar_nota_saida set to 1 and may work for companies 1 and 2.
const QString Aprovador = QStringLiteral("SUP_ESTORNO");
const QString SenhaAprovador = QStringLiteral("estorna1");
// This user has the reversal right but not the right to change outgoing invoices, so it is refused
// as an approver.
const QString SemDireitoNota = QStringLiteral("SEM_NOTA");
const QString SenhaSemDireito = QStringLiteral("semnota1");

class Estorno : public TesteModulo {
 protected:
  // Runs once for the whole suite. Plant users are created in lower case, while the employee and
  // company rows use the upper-case names.
  static void SetUpTestSuite() {
    criarUsuarioPlanta(Aprovador.toLower(), SenhaAprovador);
    criarUsuarioPlanta(SemDireitoNota.toLower(), SenhaSemDireito);
  }
  void SetUp() override {
    // Points the user configuration path at a per-fixture temporary directory, which is removed
    // with the fixture. It is set before the base SetUp runs.
    qputenv("XDG_CONFIG_HOME", pasta.path().toLocal8Bit());
    // The secret is placed in the environment before the base SetUp and before any webhook request
    // can read it.
    qputenv(Segredo, "senha-do-servico");
    TesteModulo::SetUp();
    // The session user in upper case fills %1 in the company and employee rows.
    const QString usuario = cluster().user.toUpper();
    // Reseeds every table the reversal reads. The session user (employee 1) may reverse and end
    // but not change invoices, and works for companies 1 and 2; company 3 belongs to no one.
    // Weighing 900 is closed and belongs to 501; weighing 901 has no gross weight and belongs to
    // 502. Order 603 is cancelled ('C'). Every order except those of 505 gets one item, numbered
    // sequencial_pedido * 10.
    execAdmin(QString(
        "DELETE FROM kovra_ven.item_pedido_lote; DELETE FROM kovra_ven.item_pedido; DELETE FROM kovra_ven.pedido;"
        "DELETE FROM kovra_ven.romaneio; DELETE FROM kovra_ven.romaneio_log; DELETE FROM kovra.config_kovra;"
        "DELETE FROM kovra_fis.empresa; DELETE FROM kovra_ven.parametros; DELETE FROM kovra_rh.funcionario;"
        "DELETE FROM kovra_fin.cliente; DELETE FROM kovra_pec.pesagem; DELETE FROM kovra_pec.pesagem_auditoria;"
        "DELETE FROM kovra_fin.regiao_venda; DELETE FROM kovra.usuario_empresa;"
        "DELETE FROM kovra_mat.integracao_log; DELETE FROM kovra_mat.integracao_recurso;"
        "DELETE FROM kovra_mat.integracao_api;"
        "INSERT INTO kovra.config_kovra (forma_faturamento, estoque_on_line, versao_controle_estoque,"
        "  solicita_senha_expedicao, codigo_pais_empresa) VALUES ('R', 0, 1, 0, 1058);"
        "INSERT INTO kovra_fis.empresa (codigo_empresa, razao_social, cgc) VALUES"
        "  (1, 'FRIGORIFICO UM', '11.111.111/0001-11'), (2, 'FRIGORIFICO DOIS', '22.222.222/0001-22'),"
        "  (3, 'FRIGORIFICO TRES', '33.333.333/0001-33');"
        "INSERT INTO kovra.usuario_empresa (usuario, codigo_empresa) VALUES ('%1', 1), ('%1', 2),"
        "  ('SUP_ESTORNO', 1), ('SUP_ESTORNO', 2);"
        "INSERT INTO kovra_ven.parametros (codigo_empresa) VALUES (1);"
        "INSERT INTO kovra_rh.funcionario (codigo_funcionario, username, nome, permite_estorno_fech_expedicao,"
        "  alterar_nota_saida, permite_encerrar_romaneio_exp) VALUES"
        "  (1, '%1', 'SESSAO', 1, 0, 1), (10, 'SUP_ESTORNO', 'SUPERVISOR', 0, 1, 0), (11, 'SEM_NOTA', 'CONFERENTE', 1, 0, 1);"
        "INSERT INTO kovra_fin.regiao_venda (sequencial_regiao_venda, nome) VALUES (1, 'SUDESTE'), (2, 'SUL');"
        "INSERT INTO kovra_fin.cliente (codigo_cliente, cgc) VALUES (70, '12.345.678/0001-90'), (71, '98.765.432/0001-10'),"
        "  (72, '55.444.333/0001-22');"
        "INSERT INTO kovra_pec.pesagem (id_pesagem, peso_bruto, data_peso_bruto, peso_liquido, peso_bruto_conferencia,"
        "  data_conferencia_bruto, usuario_conferencia_bruto, tara) VALUES"
        "  (900, 31000, '2026-03-10 18:00', 12000, 31010, '2026-03-10 18:05', 'BALANCEIRO', 19000),"
        "  (901, 0, NULL, 0, 0, NULL, NULL, 18000);"
        // 501: closed, company 1, weighed out. 502: closed, company 2, no gross weight. 503: closed
        // with an invoiced order. 504: closed, company 3 (not the user's). 505: open.
        "INSERT INTO kovra_ven.romaneio (sequencial_romaneio, codigo_empresa, data, data_saida, local_expedicao,"
        "  expedido, situacao_romaneio, numero_lacre, placa_veiculo, sequencial_regiao_venda, id_pesagem) VALUES"
        "  (501, 1, date_trunc('day', kovra.sysdate()) - interval '1 day', '2026-03-10', 'L', 1, 'A', 'L-501', 'ABC1D23', 1, 900),"
        "  (502, 2, date_trunc('day', kovra.sysdate()) - interval '1 day', '2026-03-11', 'L', 1, 'A', 'L-502', 'DEF4G56', 2, 901),"
        "  (503, 1, date_trunc('day', kovra.sysdate()) - interval '1 day', '2026-03-12', 'L', 1, 'A', 'L-503', 'GHI7J89', 1, NULL),"
        "  (504, 3, date_trunc('day', kovra.sysdate()) - interval '1 day', '2026-03-13', 'L', 1, 'A', 'L-504', 'JKL0M12', 1, NULL),"
        "  (505, 1, date_trunc('day', kovra.sysdate()) - interval '1 day', NULL, 'L', 0, 'A', NULL, NULL, 1, NULL);"
        "INSERT INTO kovra_ven.pedido (sequencial_pedido, sequencial_romaneio, codigo_cliente, numero_pedido,"
        "  codigo_empresa, situacao, expedido, fechado, data_faturamento) VALUES"
        "  (601, 501, 70, 4601, 1, 'A', 1, 1, NULL), (602, 501, 71, 4602, 1, 'A', 1, 1, NULL),"
        "  (603, 501, 72, 4603, 1, 'C', 1, 1, NULL),"
        "  (611, 502, 70, 4611, 2, 'A', 1, 1, NULL), (631, 503, 70, 4631, 1, 'A', 1, 1, '2026-03-12'),"
        "  (641, 504, 70, 4641, 3, 'A', 1, 1, NULL), (651, 505, 70, 4651, 1, 'A', 0, 0, NULL);"
        "DELETE FROM kovra_ven.produto;"
        "INSERT INTO kovra_ven.produto (sequencial_produto, codigo_produto) VALUES (800, 1010);"
        "INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto,"
        "  quantidade_expedido, quantidade_peso, expedido) SELECT sequencial_pedido * 10, sequencial_pedido, 800, 2, 40, 1"
        "  FROM kovra_ven.pedido WHERE sequencial_romaneio <> 505;"
        "INSERT INTO kovra_ven.romaneio_log (sequencial_romaneio, data_inicio, usuario_inicio, data_termino,"
        "  usuario_termino) VALUES (501, '2026-03-10 08:00', 'OPERADOR', '2026-03-10 17:00', 'SUP'),"
        "  (502, '2026-03-11 08:00', 'OPERADOR', '2026-03-11 17:00', 'SUP');").arg(usuario));
    // Clears any shipping hooks installed by an earlier test.
    ganchosExpedicao() = {};
  }
  void TearDown() override {
    // The panel is destroyed first, before the webhook server and before the base fixture's
    // teardown.
    painel.reset();
    servidor.reset();
    ganchosExpedicao() = {};
    TesteModulo::TearDown();
    // The secret is removed last, after the base teardown has run.
    qunsetenv(Segredo);
  }
  // Starts the webhook server and registers it as API 1 with resource 'Expedicao'. A failed ASSERT
  // here returns only from this helper.
  void configurarWebhook() {
    servidor = std::make_unique<ServidorWebhook>("kovra", Segredo);
    ASSERT_TRUE(servidor->pronto());
    execAdmin(QString("INSERT INTO kovra_mat.integracao_api (id_integracao_api, nome, url, usuario, senha)"
                      " VALUES (1, 'TrivantaWebhooks', '%1', 'kovra', '%2');"
                      "INSERT INTO kovra_mat.integracao_recurso (id_integracao_recurso, id_integracao_api,"
                      "  nome_recurso, stored_procedure) VALUES (1, 1, 'Expedicao', 'expedicao');")
                  .arg(servidor->url(), QString::fromLatin1(Segredo)));
  }
  // The checkbox is checked before iniciar so that its state is already in effect when the panel
  // first loads.
  TF_ExpedicaoNovo* abrir() {
    painel = std::make_unique<TF_ExpedicaoNovo>();
    painel->CB_Concluido->setChecked(true);
    painel->iniciar();
    return painel.get();
  }
  // Queues a handler for the next approval dialog: it fills in user and password, then verifies.
  // Values are captured by copy because the handler runs later, inside the reversal.
  void aprovar(const QString& usuario = Aprovador, const QString& senha = SenhaAprovador) {
    dialogos->esperar("TF_Login_Aprovacao").agir([usuario, senha](QDialog* d) {
      auto* l = qobject_cast<TF_Login_Aprovacao*>(d);
      ASSERT_TRUE(l);
      l->Usuario->setText(usuario);
      l->Senha->setText(senha);
      l->verificar();
    });
  }
  // The search: lists its manifests into `listados` and chooses `romaneio` (0: chooses nothing).
  void pesquisar(qint64 romaneio, QList<qint64>* listados = nullptr) {
    dialogos->esperar("TF_PesquisaGlobal2").agir([romaneio, listados](QDialog* d) {
      // static_cast relies on the dialog name queued just above matching the dialog's actual type.
      auto* p = static_cast<TF_PesquisaGlobal2*>(d);
      // The dialog opens listing everything the statement gives.
      QAbstractItemModel* m = p->Grade->model();
      // Every listed manifest is collected whether or not it matches; -1 means the wanted manifest
      // was not listed.
      int escolhida = -1;
      for (int r = 0; r < m->rowCount(); ++r) {
        const qint64 n = m->index(r, 0).data().toLongLong();
        if (listados) *listados << n;
        if (n == romaneio) escolhida = r;
      }
      // Cancels when the manifest is absent, which is always the case for 0.
      if (escolhida < 0) {
        p->B_Cancela->click();
        return;
      }
      // Both the selection and the current index are set before OK, so the chosen row is defined
      // either way.
      p->Grade->selectRow(escolhida);
      p->Grade->setCurrentIndex(m->index(escolhida, 0));
      p->B_OK->click();
    });
  }
  QString romaneio(qint64 n, const QString& coluna) {
    // Reads one column as text through the admin connection, with '-' for NULL. coluna is spliced
    // into the SQL, so it may also be an expression.
    return valorAdmin(QString("SELECT COALESCE((%1)::text, '-') FROM kovra_ven.romaneio WHERE sequencial_romaneio = %2")
                          .arg(coluna)
                          .arg(n))
        .toString();
  }
  QString pesagem(qint64 id) {
    // Joins the weighing fields with '|' and writes '-' for NULLs; a reopened weighing reads
    // "0|-|0|0|-|-".
    return valorAdmin(QString("SELECT concat_ws('|', peso_bruto, COALESCE(data_peso_bruto::text, '-'), peso_liquido,"
                              " peso_bruto_conferencia, COALESCE(data_conferencia_bruto::text, '-'),"
                              " COALESCE(usuario_conferencia_bruto, '-')) FROM kovra_pec.pesagem WHERE id_pesagem = %1")
                          .arg(id))
        .toString();
  }
  QString fechados(qint64 romaneio) {
    // Lists "order:closed" pairs in order-number order, for example "601:1,602:1,603:1" as seeded
    // for 501.
    return valorAdmin(QString("SELECT string_agg(sequencial_pedido || ':' || fechado, ',' ORDER BY sequencial_pedido)"
                              " FROM kovra_ven.pedido WHERE sequencial_romaneio = %1")
                          .arg(romaneio))
        .toString();
  }
  // The types of the recorded dialogs, in the order they were shown.
  QStringList tipos() const {
    QStringList r;
    for (const auto& i : dialogos->registradas) r << i.tipo;
    return r;
  }
  // Lives as long as the fixture, so the configuration directory is removed when the test ends.
  QTemporaryDir pasta;
  std::unique_ptr<TF_ExpedicaoNovo> painel;
  std::unique_ptr<ServidorWebhook> servidor;
};

// Weighing 900 exactly as seeded, rendered by pesagem(). The ::text cast adds seconds to the
// timestamps.
const QString PesagemFechada = QStringLiteral("31000|2026-03-10 18:00:00|12000|31010|2026-03-10 18:05:00|BALANCEIRO");

}  // namespace

// The whole reversal: the search lists the closed, uninvoiced manifests of the user's companies
// (not only the panel's); the event "D" is posted with the seal; the weighing is reopened, the
// seal cleared, the similar orders undone (a cancelled one stays), the log stamped; the row is
// back in the list under billing per manifest.
TEST_F(Estorno, ReversalUndoesTheClosingInOneTransaction) {
  configurarWebhook();
  abrir();
  // The button is enabled before any approval is asked for.
  ASSERT_TRUE(painel->B_EstornarFechamento->isEnabled());
  aprovar();
  QList<qint64> listados;
  pesquisar(501, &listados);
  // The two questions are queued in the order they are asked: first the confirmation, then the
  // question about reopening the weighing.
  dialogos->esperar(TipoInteracao::Pergunta, MensagemEstorno::Confirma).responderSim();
  dialogos->esperar(TipoInteracao::Pergunta, MensagemEstorno::PesagemFechada).responderSim();
  // Clicked through the button, so the whole slot runs as it would for a user.
  painel->B_EstornarFechamento->click();
  EXPECT_EQ(tipos(), QStringList({"TF_Login_Aprovacao", "TF_PesquisaGlobal2", "pergunta", "pergunta"}));
  // Sorted because the test does not rely on the order in which the search lists rows.
  std::sort(listados.begin(), listados.end());
  EXPECT_EQ(listados, QList<qint64>({501, 502}));  // 503 invoiced, 504 another company, 505 open

  EXPECT_EQ(romaneio(501, "numero_lacre"), "-");
  EXPECT_EQ(pesagem(900), "0|-|0|0|-|-");
  // The cancelled order 603 stays closed; only 601 and 602 are reopened.
  EXPECT_EQ(fechados(501), "601:0,602:0,603:1");
  // The log records the session user, not the approver.
  EXPECT_EQ(valorAdmin("SELECT usuario_desfazer_termino || '|' || (data_desfazer_termino IS NOT NULL)"
                       " FROM kovra_ven.romaneio_log WHERE sequencial_romaneio = 501").toString(),
            cluster().user.toUpper() + "|true");
  // Exactly one request is posted. It carries the delete operation and the seal number, which was
  // read before the seal was cleared.
  const auto pedidos = servidor->pedidos();
  ASSERT_EQ(pedidos.size(), 1);
  EXPECT_TRUE(pedidos[0]["corpo"].toString().contains(R"("operacao":"delete")"));
  EXPECT_TRUE(pedidos[0]["corpo"].toString().contains(R"("numero_lacre":"L-501")"));
  // Untouched: the other closed manifest.
  EXPECT_EQ(romaneio(502, "numero_lacre"), "L-502");
  EXPECT_EQ(fechados(502), "611:1");
}

// A weighing without a gross weight asks nothing about it; answering No to the weighing question
// of a weighed load changes nothing.
TEST_F(Estorno, WeighingQuestionOnlyForAWeighedLoad) {
  abrir();
  aprovar();
  // Manifest 502 uses weighing 901, whose gross weight is 0, so only the confirmation is asked.
  pesquisar(502);
  dialogos->esperar(TipoInteracao::Pergunta, MensagemEstorno::Confirma).responderSim();
  // Called directly; a successful reversal throws nothing.
  estornarFechamento(*painel);
  EXPECT_EQ(tipos(), QStringList({"TF_Login_Aprovacao", "TF_PesquisaGlobal2", "pergunta"}));
  EXPECT_EQ(romaneio(502, "numero_lacre"), "-");
  EXPECT_EQ(fechados(502), "611:0");

  // Clears the recorded dialogs so the second case starts from an empty record.
  dialogos->limpar();
  aprovar();
  pesquisar(501);
  dialogos->esperar(TipoInteracao::Pergunta, MensagemEstorno::Confirma).responderSim();
  // Answering No to the weighing question abandons the whole reversal, without an exception, and
  // the seal and orders stay as they were.
  dialogos->esperar(TipoInteracao::Pergunta, MensagemEstorno::PesagemFechada).responderNao();
  estornarFechamento(*painel);
  EXPECT_EQ(romaneio(501, "numero_lacre"), "L-501");
  EXPECT_EQ(pesagem(900), PesagemFechada);
  EXPECT_EQ(fechados(501), "601:1,602:1,603:1");
}

// Every refusal, with its exact message; nothing changes in any of them (the weighing of a
// refused reversal stays closed).
TEST_F(Estorno, RefusalsChangeNothing) {
  abrir();
  const QString usuario = cluster().user.toUpper();
  // Checks the seal, the weighing, the closed flags and the log of 501; caso labels which refusal
  // failed.
  auto intacto = [&](const char* caso) {
    EXPECT_EQ(romaneio(501, "numero_lacre"), "L-501") << caso;
    EXPECT_EQ(pesagem(900), PesagemFechada) << caso;
    EXPECT_EQ(fechados(501), "601:1,602:1,603:1") << caso;
    EXPECT_TRUE(valorAdmin("SELECT data_desfazer_termino FROM kovra_ven.romaneio_log WHERE sequencial_romaneio = 501")
                    .isNull()) << caso;
  };
  // The session's user may not reverse closings.
  execAdmin(QString("UPDATE kovra_rh.funcionario SET permite_estorno_fech_expedicao = 0 WHERE username = '%1'").arg(usuario));
  dialogos->esperar(TipoInteracao::Informacao, MensagemEstorno::SemPermissao);
  // A missing right gives an Informacao dialog and then throws Abortar.
  EXPECT_THROW(estornarFechamento(*painel), Abortar);
  execAdmin(QString("UPDATE kovra_rh.funcionario SET permite_estorno_fech_expedicao = 1 WHERE username = '%1'").arg(usuario));

  // The approval cancelled; an approver without the right to change outgoing invoices.
  dialogos->esperar("TF_Login_Aprovacao").agir([](QDialog* d) { static_cast<TF_Login_Aprovacao*>(d)->cancelar(); });
  dialogos->esperar(TipoInteracao::Informacao, MensagemEstorno::SemPermissaoOperacao);
  EXPECT_THROW(estornarFechamento(*painel), Abortar);
  aprovar(SemDireitoNota, SenhaSemDireito);
  dialogos->esperar(TipoInteracao::Informacao, MensagemEstorno::SemPermissaoOperacao);
  EXPECT_THROW(estornarFechamento(*painel), Abortar);

  // Nothing chosen; the question answered No.
  aprovar();
  // When nothing is chosen, the routine returns quietly: no question, no exception.
  pesquisar(0);
  estornarFechamento(*painel);
  aprovar();
  pesquisar(501);
  // No to the confirmation also returns without Abortar.
  dialogos->esperar(TipoInteracao::Pergunta, MensagemEstorno::Confirma).responderNao();
  estornarFechamento(*painel);
  intacto("question");

  // A closed audit.
  execAdmin("INSERT INTO kovra_pec.pesagem_auditoria (sequencial_romaneio, situacao) VALUES (501, 'A'), (501, 'F')");
  aprovar();
  pesquisar(501);
  dialogos->esperar(TipoInteracao::Pergunta, MensagemEstorno::Confirma).responderSim();
  dialogos->esperar(TipoInteracao::Erro, MensagemEstorno::AuditoriaFechada);
  EXPECT_THROW(estornarFechamento(*painel), Abortar);
  intacto("audit");
  // Removed so the later cases are not blocked by the audit.
  execAdmin("DELETE FROM kovra_pec.pesagem_auditoria");

  // The outside ERP refuses its "D": its message, and the weighing stays closed.
  execAdmin(
      "CREATE OR REPLACE FUNCTION kovra_mat.teste_protheus_romaneio(p_chave text, p_operacao text) RETURNS void"
      "  LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'Romaneio % já faturado no Protheus', p_chave; END $$;"
      "INSERT INTO kovra_mat.integracao_api (id_integracao_api, nome, url) VALUES (2, 'PROTHEUS', 'http://protheus');"
      "INSERT INTO kovra_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso, stored_procedure)"
      "  VALUES (2, 2, 'ROMANEIOEXPEDICAO', 'KOVRA_MAT.TESTE_PROTHEUS_ROMANEIO');");
  aprovar();
  pesquisar(501);
  dialogos->esperar(TipoInteracao::Pergunta, MensagemEstorno::Confirma).responderSim();
  dialogos->esperar(TipoInteracao::Pergunta, MensagemEstorno::PesagemFechada).responderSim();
  dialogos->esperar(TipoInteracao::Informacao, "Romaneio 501 já faturado no Protheus");
  EXPECT_THROW(estornarFechamento(*painel), Abortar);
  intacto("outside ERP");
  // Both tables are emptied so that configurarWebhook can insert API 1 and resource 1 again
  // without a key clash.
  execAdmin("DELETE FROM kovra_mat.integracao_recurso; DELETE FROM kovra_mat.integracao_api;");

  // The webhook service refuses the event "D": the database is as it was, weighing included.
  configurarWebhook();
  // HTTP 200 with status "Erro" in the body still counts as a refusal.
  servidor->responder(200, R"({"status":"Erro","message":"Carga faturada no ERP"})");
  aprovar();
  pesquisar(501);
  dialogos->esperar(TipoInteracao::Pergunta, MensagemEstorno::Confirma).responderSim();
  dialogos->esperar(TipoInteracao::Pergunta, MensagemEstorno::PesagemFechada).responderSim();
  // The error form shows a fixed prefix, a carriage return and then the service's message.
  dialogos->esperar("TF_Erro", "Erro ao comunicar com o WebHooks \rCarga faturada no ERP");
  // Clicked rather than called, and no exception is expected to reach the test.
  painel->B_EstornarFechamento->click();
  intacto("webhook");
  // One request was posted and nothing changed, so the event goes out before any write.
  EXPECT_EQ(servidor->pedidos().size(), 1);
}

// Another session invoiced an order of the manifest (or reversed it) between the search and the
// reversal: refused under the row lock, nothing posted; a manifest of a company the user may not
// work for is refused as well.
TEST_F(Estorno, StateIsCheckedAgainWhenWriting) {
  configurarWebhook();
  abrir();
  aprovar();
  // The order is invoiced while the search dialog is open, that is, after the listing and before
  // the choice.
  dialogos->esperar("TF_PesquisaGlobal2").agir([](QDialog* d) {
    // Chosen while it was listed; invoiced meanwhile.
    execAdmin("UPDATE kovra_ven.pedido SET data_faturamento = '2026-03-11' WHERE sequencial_pedido = 602");
    auto* p = static_cast<TF_PesquisaGlobal2*>(d);
    for (int r = 0; r < p->Grade->model()->rowCount(); ++r)
      if (p->Grade->model()->index(r, 0).data().toLongLong() == 501) {
        p->Grade->selectRow(r);
        p->Grade->setCurrentIndex(p->Grade->model()->index(r, 0));
      }
    p->B_OK->click();
  });
  dialogos->esperar(TipoInteracao::Pergunta, MensagemEstorno::Confirma).responderSim();
  dialogos->esperar(TipoInteracao::Pergunta, MensagemEstorno::PesagemFechada).responderSim();
  // The recheck comes after both questions, when the write is attempted, and reports that 501 is
  // no longer closed.
  dialogos->esperar(TipoInteracao::Erro, MensagemEstorno::naoMaisFechado(501));
  EXPECT_THROW(estornarFechamento(*painel), Abortar);
  EXPECT_EQ(romaneio(501, "numero_lacre"), "L-501");
  EXPECT_EQ(pesagem(900), PesagemFechada);
  // Nothing was posted, so the recheck happens before the event is sent.
  EXPECT_TRUE(servidor->pedidos().isEmpty());

  // Manifest 504 is never listed by the search, so the state reader and the refusal are tested
  // directly: closed, but in a company the user may not work for.
  const EstadoEstorno outra = lerEstadoEstorno(504);
  EXPECT_TRUE(outra.fechado);
  EXPECT_FALSE(outra.empresaPermitida);
  EXPECT_EQ(recusaEstorno(outra, 504), MensagemEstorno::empresaNaoPermitida(504));
}

// --- Ending ----------------------------------------------------------------------------------------

class Encerramento : public Estorno {
 protected:
  // Replaces the manifests with 701 to 704, all open. Each order is numbered manifest + 100 and
  // has two items, numbered manifest * 10 + k, where k = 1 is shipped and k = 2 is not; 704 is
  // shipped from 'M'. The trigger logs every change of expedido_encerramento per item: the
  // manifest plus 'E' when set to 1, 'D' otherwise. PL/pgSQL trigger functions run with the
  // updating role's rights, hence the grants to kovra_user.
  void SetUp() override {
    Estorno::SetUp();
    // Three open manifests of company 1 with a line each still to ship, and one shipped partly
    // elsewhere ("M"). Every call of the ending routine is recorded.
    execAdmin(
        "DELETE FROM kovra_ven.item_pedido; DELETE FROM kovra_ven.pedido; DELETE FROM kovra_ven.romaneio;"
        "INSERT INTO kovra_ven.romaneio (sequencial_romaneio, codigo_empresa, data, local_expedicao, expedido,"
        "  situacao_romaneio) SELECT n, 1, date_trunc('day', kovra.sysdate()) - interval '1 day', l, 0, 'A'"
        "  FROM (VALUES (701, 'L'), (702, 'L'), (703, 'L'), (704, 'M')) v(n, l);"
        "INSERT INTO kovra_ven.pedido (sequencial_pedido, sequencial_romaneio, codigo_cliente, numero_pedido,"
        "  codigo_empresa, situacao, expedido, local_expedicao) SELECT n + 100, n, 70, n, 1, 'A', 0, 'L'"
        "  FROM generate_series(701, 704) n;"
        "INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, expedido)"
        "  SELECT n * 10 + k, n + 100, CASE WHEN k = 1 THEN 1 ELSE 0 END FROM generate_series(701, 704) n,"
        "  generate_series(1, 2) k;"
        "CREATE TABLE IF NOT EXISTS kovra_ven.teste_encerramento (id serial, romaneio bigint, rotina text);"
        "TRUNCATE kovra_ven.teste_encerramento;"
        "GRANT INSERT ON kovra_ven.teste_encerramento TO kovra_user;"
        "GRANT USAGE ON SEQUENCE kovra_ven.teste_encerramento_id_seq TO kovra_user;"
        "CREATE OR REPLACE FUNCTION kovra_ven.teste_encerramento_registrar() RETURNS trigger LANGUAGE plpgsql AS $$"
        "BEGIN"
        "  IF NEW.expedido_encerramento IS DISTINCT FROM OLD.expedido_encerramento THEN"
        "    INSERT INTO kovra_ven.teste_encerramento (romaneio, rotina)"
        "      SELECT p.sequencial_romaneio, CASE WHEN NEW.expedido_encerramento = 1 THEN 'E' ELSE 'D' END"
        "        FROM kovra_ven.pedido p WHERE p.sequencial_pedido = NEW.sequencial_pedido;"
        "  END IF;"
        "  RETURN NEW;"
        "END $$;"
        "DROP TRIGGER IF EXISTS teste_encerramento ON kovra_ven.item_pedido;"
        "CREATE TRIGGER teste_encerramento AFTER UPDATE ON kovra_ven.item_pedido FOR EACH ROW"
        "  EXECUTE FUNCTION kovra_ven.teste_encerramento_registrar();");
  }
  // Only the trigger is dropped. The log table and function are kept and are reset by the next
  // SetUp.
  void TearDown() override {
    execAdmin("DROP TRIGGER IF EXISTS teste_encerramento ON kovra_ven.item_pedido");
    Estorno::TearDown();
  }
  // Clears the selection, then selects whole rows by manifest number. This relies on grid row r
  // showing query row r.
  void selecionar(const QList<qint64>& romaneios) {
    painel->Grid->clearSelection();
    for (int r = 0; r < painel->Q_Romaneio->quantidade(); ++r)
      if (romaneios.contains(painel->Q_Romaneio->campo(r, "SEQUENCIAL_ROMANEIO").toLongLong()))
        painel->Grid->selectionModel()->select(painel->Grid->model()->index(r, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // ClearAndSelect also replaces the selection with this one row. A missing manifest adds a
  // non-fatal failure.
  void posicionar(qint64 seq) {
    for (int r = 0; r < painel->Q_Romaneio->quantidade(); ++r)
      if (painel->Q_Romaneio->campo(r, "SEQUENCIAL_ROMANEIO").toLongLong() == seq) {
        painel->Grid->selectionModel()->setCurrentIndex(painel->Grid->model()->index(r, 0),
                                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return;
      }
    ADD_FAILURE() << "manifest not listed: " << seq;
  }
  // Filters the given manifests into the panel's listing order, so the expected call order does
  // not depend on the panel's sort.
  QList<qint64> ordemLista(const QList<qint64>& romaneios) {
    QList<qint64> r;
    for (int i = 0; i < painel->Q_Romaneio->quantidade(); ++i) {
      const qint64 n = painel->Q_Romaneio->campo(i, "SEQUENCIAL_ROMANEIO").toLongLong();
      if (romaneios.contains(n)) r << n;
    }
    return r;
  }
  QString chamadas() {
    // Logged calls in trigger order, for example "701E,702E,703E"; an empty string when there are
    // none.
    return valorAdmin("SELECT COALESCE(string_agg(romaneio || rotina, ',' ORDER BY id), '') FROM kovra_ven.teste_encerramento")
        .toString();
  }
  QString abertas() {
    // Distinct manifests that still have an unshipped item, sorted as text. At the start this is
    // "701,702,703,704".
    return valorAdmin("SELECT COALESCE(string_agg(DISTINCT p.sequencial_romaneio::text, ',' ORDER BY p.sequencial_romaneio::text), '')"
                      " FROM kovra_ven.item_pedido ip JOIN kovra_ven.pedido p ON p.sequencial_pedido = ip.sequencial_pedido"
                      " WHERE ip.expedido = 0")
        .toString();
  }
};

// Three selected rows: the routine runs once for each, in list order, each committed; the caption
// turns to "Desfazer Encerramento", which reopens exactly the lines the ending closed.
TEST_F(Encerramento, EndingRunsOncePerSelectedRowInListOrderAndUndoes) {
  abrir();
  posicionar(701);
  // A manifest that has not been ended shows the ending caption.
  EXPECT_EQ(painel->B_EncerrarRomaneio->text(), MensagemEncerramento::Encerrar);
  selecionar({701, 702, 703});
  dialogos->esperar(TipoInteracao::OkCancela, MensagemEncerramento::Confirma).responderOk();
  painel->B_EncerrarRomaneio->click();
  QStringList esperado;
  for (qint64 n : ordemLista({701, 702, 703})) esperado << QString::number(n) + "E";
  EXPECT_EQ(chamadas(), esperado.join(','));
  // Ending marks the pending line shipped, so only 704 is still open.
  EXPECT_EQ(abertas(), "704");
  // Committed: another connection sees it.
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra_ven.item_pedido WHERE expedido_encerramento = 1").toInt(), 3);

  posicionar(702);
  EXPECT_EQ(painel->B_EncerrarRomaneio->text(), MensagemEncerramento::Desfazer);
  EXPECT_EQ(painel->B_EncerrarRomaneio->toolTip(), MensagemEncerramento::DicaDesfazer);
  // Emptied so that only the undo calls are compared below.
  execAdmin("TRUNCATE kovra_ven.teste_encerramento");
  selecionar({702, 703});
  dialogos->esperar(TipoInteracao::OkCancela, MensagemEncerramento::ConfirmaDesfazer).responderOk();
  painel->B_EncerrarRomaneio->click();
  esperado.clear();
  for (qint64 n : ordemLista({702, 703})) esperado << QString::number(n) + "D";
  EXPECT_EQ(chamadas(), esperado.join(','));
  // Undo reopens 702 and 703; 701 stays ended.
  EXPECT_EQ(abertas(), "702,703,704");
  // The lines shipped before the ending stay shipped.
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra_ven.item_pedido WHERE expedido = 1").toInt(), 5);
}

// No right, nothing selected, Cancel, and a manifest shipped partly elsewhere: nothing is ended.
TEST_F(Encerramento, RefusalsEndNothing) {
  abrir();
  const QString usuario = cluster().user.toUpper();
  posicionar(701);
  selecionar({701});
  execAdmin(QString("UPDATE kovra_rh.funcionario SET permite_encerrar_romaneio_exp = 0 WHERE username = '%1'").arg(usuario));
  dialogos->esperar(TipoInteracao::Erro, MensagemEncerramento::semPermissao(usuario));
  // Without the right, an Erro dialog naming the user is shown and Abortar is thrown.
  EXPECT_THROW(encerrarRomaneiosSelecionados(*painel, false), Abortar);
  execAdmin(QString("UPDATE kovra_rh.funcionario SET permite_encerrar_romaneio_exp = 1 WHERE username = '%1'").arg(usuario));

  painel->Grid->clearSelection();
  // An empty selection gives an Informacao dialog and Abortar.
  dialogos->esperar(TipoInteracao::Informacao, MensagemPainel::SelecioneRomaneios);
  EXPECT_THROW(encerrarRomaneiosSelecionados(*painel, false), Abortar);

  selecionar({701});
  // Cancel ends nothing and throws nothing.
  dialogos->esperar(TipoInteracao::OkCancela, MensagemEncerramento::Confirma).responderCancela();
  painel->B_EncerrarRomaneio->click();

  // "M": the button and the popup entry are disabled, and a click does nothing (no dialog).
  posicionar(704);
  EXPECT_FALSE(painel->B_EncerrarRomaneio->isEnabled());
  EXPECT_FALSE(painel->EncerrarRomaneio1->isEnabled());
  // Triggering the disabled action does nothing.
  painel->EncerrarRomaneio1->trigger();
  // Calling the slot directly bypasses the disabled button, so the routine itself must refuse 'M'
  // without any dialog.
  painel->B_EncerrarRomaneioClick();
  EXPECT_EQ(chamadas(), "");
  EXPECT_EQ(abertas(), "701,702,703,704");
  // Exactly the three dialogs of the first three cases; neither the 'M' case nor anything else
  // adds one.
  EXPECT_EQ(tipos(), QStringList({TipoInteracao::Erro, TipoInteracao::Informacao, TipoInteracao::OkCancela}));
}
