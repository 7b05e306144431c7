// The webhook client against the webhook service's stand-in (tools/sim-webhook) on the loopback
// address: the shipping document, the request, the answer rules, the integration log and its
// settling of pending rows, the refusals before sending, the installation secret, TLS.
#include <QDateTime>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "foundation/Dados.h"
#include "integrations/LinhaJson.h"
#include "integrations/Webhooks_API_Conn.h"
#include "integrations/Webhooks_API_Expedicao.h"
#include "tests/support/BancoTeste.h"
#include "tests/support/ServidorWebhook.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

const char* Segredo = "KOVRA_SEGREDO_WEBHOOK_TESTE";
const QString Senha = QStringLiteral("s3nh@-Do-Webhook");

// The document of manifest 501 as the service must receive it, its keys in the service's order.
const QString DocumentoEsperado = QStringLiteral(
    R"({"documento":"Expedicao","operacao":"%1","id_integracao":501,)"
    R"("dados":{"codigo_empresa":1,"numero_romaneio":501,"data_emissao":"2026-03-10 08:15:00",)"
    R"("data_encerramento":null,"numero_lacre":"L-77","peso_liquido":11850.25,"peso_bruto":21650.5,)"
    R"("placa":"ABC 1D23","valor_frete":"1250.50","codigo_transportadora":3,"id_documento":501,)"
    R"("pedidos":[{"numero_pedido":4501,"cnpj":"12.345.678/0001-90","itens":[{"codigo_produto":1010,)"
    R"("quantidade":12,"peso":240.5},{"codigo_produto":2020,"quantidade":3,"peso":30}]},)"
    R"({"numero_pedido":4502,"cnpj":"","itens":[{"codigo_produto":1010,"quantidade":1,"peso":18.125}]}]}})");

struct LinhaLog {
  qint64 id = 0;
  QString identificador, chave, situacao, envio, retorno, mensagem;
  int resolve = -1;
  QVariant idResolve;
};

class Webhook : public TesteModulo {
 protected:
  void SetUp() override {
    qputenv(Segredo, Senha.toUtf8());
    TesteModulo::SetUp();
    execAdmin(
        "DELETE FROM kovra_mat.integracao_log; DELETE FROM kovra_mat.integracao_recurso;"
        "DELETE FROM kovra_mat.integracao_api; DELETE FROM kovra_ven.item_pedido; DELETE FROM kovra_ven.pedido;"
        "DELETE FROM kovra_ven.romaneio; DELETE FROM kovra_ven.transportadora; DELETE FROM kovra_pec.pesagem;"
        "DELETE FROM kovra_fin.cliente; DELETE FROM kovra_ven.produto;"
        "INSERT INTO kovra_ven.transportadora (sequencial_transportadora, razao_social) VALUES (3, 'TRANSPORTES TRES');"
        "INSERT INTO kovra_pec.pesagem (id_pesagem, peso_bruto, peso_liquido) VALUES (900, 21650.5, 11850.25);"
        "INSERT INTO kovra_ven.romaneio (sequencial_romaneio, codigo_empresa, data, numero_lacre, placa_veiculo,"
        "  valor_frete, sequencial_transportadora, id_pesagem)"
        "  VALUES (501, 1, '2026-03-10 08:15:00', 'L-77', 'ABC 1D23', 1250.5, 3, 900);"
        "INSERT INTO kovra_fin.cliente (codigo_cliente, cgc) VALUES (70, '12.345.678/0001-90'), (71, NULL);"
        "INSERT INTO kovra_ven.produto (sequencial_produto, codigo_produto) VALUES (800, 1010), (801, 2020);"
        "INSERT INTO kovra_ven.pedido (sequencial_pedido, sequencial_romaneio, codigo_cliente, numero_pedido,"
        "  codigo_empresa) VALUES (601, 501, 70, 4501, 1), (602, 501, 71, 4502, 1);"
        "INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto,"
        "  quantidade_expedido, quantidade_peso)"
        "  VALUES (6011, 601, 800, 12, 240.500), (6012, 601, 801, 3, 30), (6021, 602, 800, 1, 18.125);");
  }
  void TearDown() override {
    servidor.reset();
    TesteModulo::TearDown();
    qunsetenv(Segredo);
  }
  // The service at `url` (the stand-in's when empty), with the API's user written with blanks
  // and its address with a trailing "/" (both are trimmed by the client).
  void configurar(const QString& url = {}) {
    if (url.isEmpty() && !servidor) {
      servidor = std::make_unique<ServidorWebhook>("kovra", Segredo);
      ASSERT_TRUE(servidor->pronto());
    }
    const QString u = url.isEmpty() ? servidor->url() : url;
    execAdmin(QString("INSERT INTO kovra_mat.integracao_api (id_integracao_api, nome, url, usuario, senha)"
                      " VALUES (1, 'TrivantaWebhooks', '%1/', ' kovra ', '%2');"
                      "INSERT INTO kovra_mat.integracao_recurso (id_integracao_recurso, id_integracao_api,"
                      "  nome_recurso, stored_procedure) VALUES (1, 1, 'Expedicao', 'expedicao');")
                  .arg(u, QString::fromLatin1(Segredo)));
  }
  QString postar(const QString& operacao = "I") {
    TExpedicao e;
    return e.Post_Expedicao("501", operacao);
  }
  QList<LinhaLog> log() {
    QList<LinhaLog> r;
    QSqlQuery q(admin());
    q.exec("SELECT id_integracao_log, identificador, chave, situacao, json_envio, json_retorno, mensagem_retorno,"
           " resolve_integracao, id_resolve_integracao FROM kovra_mat.integracao_log ORDER BY id_integracao_log");
    while (q.next())
      r << LinhaLog{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                    q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toInt(),
                    q.value(8)};
    return r;
  }
  QString ultimaMensagem() {
    return valorAdmin("SELECT ultima_mensagem FROM kovra_mat.integracao_recurso WHERE id_integracao_recurso = 1").toString();
  }
  std::unique_ptr<ServidorWebhook> servidor;
};

}  // namespace

TEST(WebhookRegras, OperationsLogWordsSituationsAndAnswerKey) {
  EXPECT_EQ(operacaoWebhook("I"), "insert");
  EXPECT_EQ(operacaoWebhook("D"), "delete");
  EXPECT_EQ(operacaoWebhook("U"), "update");
  EXPECT_EQ(operacaoWebhook("X"), "update");
  EXPECT_EQ(palavraLogWebhook("I"), "INCLUSÃO");
  EXPECT_EQ(palavraLogWebhook("D"), "EXCLUSÃO");
  struct Caso {
    int status;
    QString situacao, ultima;
    bool pendente;
  };
  const QList<Caso> casos = {
      {200, "Integração Concluida", "Integração OK", false},
      {299, "Integração Concluida", "Integração OK", false},
      {300, "Integração Pendente (Cliente)", "Integração com pendências", true},
      {404, "Integração Pendente (Cliente)", "Integração com pendências", true},
      {414, "Integração Pendente (Cliente)", "Integração com pendências", true},
      {415, "ERRO DESCONHECIDO", "Integração com pendências", true},
      {500, "Integração Pendente (Servidor)", "Integração com pendências", true},
      {511, "Integração Pendente (Servidor)", "Integração com pendências", true},
      {512, "ERRO DESCONHECIDO", "Integração com pendências", true},
      {10061, "Conexão Recusada (Servidor não está online)", "Não Houve Integração", true},
      {0, "ERRO DESCONHECIDO", "Integração com pendências", true},
  };
  for (const Caso& c : casos) {
    const SituacaoLogIntegracao s = situacaoLogIntegracao(c.status);
    EXPECT_EQ(s.situacao, c.situacao) << c.status;
    EXPECT_EQ(s.ultimaMensagem, c.ultima) << c.status;
    EXPECT_EQ(s.pendente, c.pendente) << c.status;
  }
  // Only the first "mensagem" key, with its quotes, becomes "message".
  EXPECT_EQ(normalizarRespostaWebhook(R"({"status":"OK","mensagem":"a mensagem","x":"mensagem","y":{"mensagem":1}})"),
            R"({"status":"OK","message":"a mensagem","x":"mensagem","y":{"mensagem":1}})");
  EXPECT_EQ(documentoErroWebhook("URL API não informado."),
            R"({"errorCode":"404","status":"Erro","message":"URL API não informado."})");
}

TEST(WebhookRegras, ValuesOfARowAsJson) {
  struct Caso {
    TipoColunaJson tipo;
    QVariant valor;
    QJsonValue esperado;
  };
  const QVariant nulo;
  const QList<Caso> casos = {
      {TipoColunaJson::Texto, QString("ABC"), QString("ABC")},
      {TipoColunaJson::Texto, nulo, QString("")},
      {TipoColunaJson::Inteiro, qlonglong(42), qint64(42)},
      {TipoColunaJson::Inteiro, nulo, qint64(0)},
      {TipoColunaJson::Decimal, QString("240.500"), 240.5},
      {TipoColunaJson::Decimal, QString("12"), qint64(12)},
      {TipoColunaJson::Decimal, nulo, 0},
      {TipoColunaJson::Dinheiro, QString("1250.5"), QString("1250.50")},
      {TipoColunaJson::Dinheiro, QString("0.12345"), QString("0.1235")},
      {TipoColunaJson::Dinheiro, QString("-3"), QString("-3.00")},
      {TipoColunaJson::Dinheiro, nulo, QString("0.00")},
      {TipoColunaJson::DataHora, QDateTime(QDate(2026, 3, 10), QTime(8, 5, 9)), QString("2026-03-10 08:05:09")},
      {TipoColunaJson::DataHora, nulo, QJsonValue(QJsonValue::Null)},
      {TipoColunaJson::Data, QDate(2026, 3, 10), QString("2026-03-10")},
      {TipoColunaJson::Data, nulo, QJsonValue(QJsonValue::Null)},
      {TipoColunaJson::Hora, QTime(17, 30, 0), QString("17:30:00")},
      {TipoColunaJson::Hora, nulo, QJsonValue(QJsonValue::Null)},
  };
  for (int i = 0; i < casos.size(); ++i) EXPECT_EQ(valorJson(casos[i].tipo, casos[i].valor), casos[i].esperado) << i;
  EXPECT_EQ(tipoColunaJson(QMetaType::fromType<qlonglong>()), TipoColunaJson::Inteiro);
  EXPECT_EQ(tipoColunaJson(QMetaType::fromType<double>()), TipoColunaJson::Decimal);
  EXPECT_EQ(tipoColunaJson(QMetaType::fromType<QDateTime>()), TipoColunaJson::DataHora);
  EXPECT_EQ(tipoColunaJson(QMetaType::fromType<QString>()), TipoColunaJson::Texto);

  // An object keeps its keys in the order they were added; texts are escaped by QJsonDocument.
  ObjetoJson filho;
  filho.inserir("z", QString("a \"b\"\\ ç\n"));
  ObjetoJson o;
  o.inserir("zeta", 1).inserir("alfa", QJsonValue(QJsonValue::Null)).inserir("meio", filho);
  o.inserir("lista", QList<ObjetoJson>{}).inserir("dois", QList<ObjetoJson>{filho, ObjetoJson{}});
  EXPECT_EQ(QString::fromUtf8(o.texto()),
            R"({"zeta":1,"alfa":null,"meio":{"z":"a \"b\"\\ ç\n"},"lista":[],"dois":[{"z":"a \"b\"\\ ç\n"},{}]})");
  EXPECT_EQ(o.objeto().value("meio").toObject().value("z").toString(), "a \"b\"\\ ç\n");
}

// An accepted event: the exact document posted with the service's headers and Basic
// authentication, "OK", and one settled log row.
TEST_F(Webhook, AcceptedEventPostsTheExactDocumentAndLogsIt) {
  configurar();
  EXPECT_EQ(postar("I"), "OK");
  const auto pedidos = servidor->pedidos();
  ASSERT_EQ(pedidos.size(), 1);
  const QJsonObject p = pedidos[0];
  EXPECT_EQ(p["metodo"].toString(), "POST");
  EXPECT_EQ(p["caminho"].toString(), "/expedicao");
  EXPECT_EQ(p["corpo"].toString(), DocumentoEsperado.arg("insert"));
  EXPECT_EQ(p["usuario"].toString(), "kovra");
  EXPECT_TRUE(p["autenticado"].toBool());
  const QJsonObject h = p["cabecalhos"].toObject();
  EXPECT_EQ(h["content-type"].toString(), "application/json");
  EXPECT_EQ(h["accept"].toString(), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
  EXPECT_EQ(h["user-agent"].toString(), "Mozilla/3.0 (compatible; Indy Library)");

  const auto l = log();
  ASSERT_EQ(l.size(), 1);
  EXPECT_EQ(l[0].identificador, "INCLUSÃO");
  EXPECT_EQ(l[0].chave, "501");
  EXPECT_EQ(l[0].situacao, "Integração Concluida");
  EXPECT_EQ(l[0].resolve, 0);
  EXPECT_EQ(l[0].envio, DocumentoEsperado.arg("insert"));
  EXPECT_EQ(l[0].retorno, R"({"status":"OK","message":"Evento recebido"})");
  EXPECT_EQ(l[0].mensagem, l[0].retorno);
  EXPECT_EQ(ultimaMensagem(), "Integração OK");
  EXPECT_FALSE(valorAdmin("SELECT ponteiro_integracao FROM kovra_mat.integracao_recurso").toString().isEmpty());
  // The password is sent only in the header: never in the log.
  EXPECT_EQ(valorAdmin(QString("SELECT count(*) FROM kovra_mat.integracao_log WHERE json_envio || json_retorno ||"
                               " mensagem_retorno LIKE '%%1%'").arg(Senha)).toInt(), 0);

  // The reversal's event: "delete", logged under its own word.
  EXPECT_EQ(postar("D"), "OK");
  ASSERT_EQ(servidor->pedidos().size(), 2);
  EXPECT_EQ(servidor->pedidos()[1]["corpo"].toString(), DocumentoEsperado.arg("delete"));
  EXPECT_EQ(log().last().identificador, "EXCLUSÃO");
}

// What the service answers decides the result and the log row.
TEST_F(Webhook, AnswersOfTheService) {
  configurar();
  const QString foraDoPadrao =
      "Atenção Json fora do padrão esperado pelo Trivanta ERP! Campos esperados: status e message, por favor verifique!";
  struct Caso {
    int status;
    QString corpo;
    QString resultado;
    QString situacao;
    QString mensagemLog;  // empty: the answer itself
  };
  const QList<Caso> casos = {
      // "mensagem" is accepted for "message".
      {200, R"({"status":"OK","mensagem":"recebido"})", "OK", "Integração Concluida", {}},
      // The service refused the event: its message.
      {200, R"({"status":"Erro","message":"Romaneio já integrado"})", "Romaneio já integrado", "Integração Concluida", {}},
      // No "status" key (the word elsewhere): the answer itself.
      {200, R"({"message":"sem o campo status"})", R"({"message":"sem o campo status"})", "Integração Concluida", {}},
      // Not the service's answer: logged as an error, with the answer.
      {200, "OK", foraDoPadrao, "Integração Pendente (Cliente)", foraDoPadrao},
      // An HTTP error: the server's text as it is.
      {500, R"({"erro":"banco fora"})", R"({"erro":"banco fora"})", "Integração Pendente (Servidor)", "HTTP/1.1 500 Internal Server Error"},
      {403, "", R"({"errorCode":"404","status":"Erro","message":"403 : Permissão negada"})",
       "Integração Pendente (Cliente)", "HTTP/1.1 403 Forbidden"},
  };
  for (const Caso& c : casos) {
    execAdmin("DELETE FROM kovra_mat.integracao_log");
    servidor->responder(c.status, c.corpo);
    EXPECT_EQ(postar(), c.resultado) << c.corpo.toStdString();
    const auto l = log();
    ASSERT_EQ(l.size(), 1) << c.corpo.toStdString();
    EXPECT_EQ(l[0].situacao, c.situacao) << c.corpo.toStdString();
    EXPECT_EQ(l[0].resolve, c.situacao == "Integração Concluida" ? 0 : 1) << c.corpo.toStdString();
    EXPECT_EQ(l[0].mensagem, c.mensagemLog.isEmpty() ? l[0].retorno : c.mensagemLog) << c.corpo.toStdString();
  }
  // The caller's error carries the result after a carriage return.
  servidor->responder(200, R"({"status":"Erro","message":"Romaneio já integrado"})");
  try {
    enviarWebhookExpedicao(501, "I");
    ADD_FAILURE() << "no error";
  } catch (const Erro& e) {
    EXPECT_EQ(e.texto(), "Erro ao comunicar com o WebHooks \rRomaneio já integrado");
  }
  // A wrong password is refused by the service (401) and is never written anywhere.
  qputenv(Segredo, "outra");
  EXPECT_EQ(postar(), R"({"status":"Erro","message":"Não autorizado"})");
  EXPECT_FALSE(servidor->pedidos().last()["autenticado"].toBool());
  EXPECT_EQ(log().last().situacao, "Integração Pendente (Cliente)");
}

// A refused connection is logged as such; a second failing request for the same manifest and
// word settles the first pending row and stays pending itself.
TEST_F(Webhook, RefusedConnectionAndSettlingOfPendingRows) {
  configurar(QString("http://127.0.0.1:%1").arg(portaFechada()));
  const QString r1 = postar();
  EXPECT_FALSE(r1.isEmpty());
  EXPECT_NE(r1, "OK");
  auto l = log();
  ASSERT_EQ(l.size(), 1);
  EXPECT_EQ(l[0].situacao, "Conexão Recusada (Servidor não está online)");
  EXPECT_EQ(l[0].resolve, 1);
  EXPECT_EQ(l[0].mensagem, r1);
  EXPECT_EQ(QJsonDocument::fromJson(l[0].retorno.toUtf8())["message"].toString(), r1);
  EXPECT_EQ(ultimaMensagem(), "Não Houve Integração");
  execAdmin("UPDATE kovra_mat.integracao_recurso SET ultima_mensagem = 'marca'");

  // The second failure settles the first; the resource keeps its summary.
  postar();
  l = log();
  ASSERT_EQ(l.size(), 2);
  EXPECT_EQ(l[0].resolve, 0);
  EXPECT_EQ(l[0].idResolve.toLongLong(), l[1].id);
  EXPECT_EQ(l[1].resolve, 1);
  EXPECT_TRUE(l[1].idResolve.isNull());
  EXPECT_EQ(ultimaMensagem(), "marca");
  // Another word (the reversal's) is another series: it settles nothing.
  postar("D");
  l = log();
  ASSERT_EQ(l.size(), 3);
  EXPECT_EQ(l[1].resolve, 1);
  EXPECT_EQ(l[2].resolve, 1);

  // The service is back: the accepted event settles the pending one of its series.
  servidor = std::make_unique<ServidorWebhook>("kovra", Segredo);
  execAdmin(QString("UPDATE kovra_mat.integracao_api SET url = '%1'").arg(servidor->url()));
  EXPECT_EQ(postar(), "OK");
  l = log();
  ASSERT_EQ(l.size(), 4);
  EXPECT_EQ(l[1].resolve, 0);
  EXPECT_EQ(l[1].idResolve.toLongLong(), l[3].id);
  EXPECT_EQ(l[3].resolve, 0);
  EXPECT_EQ(l[2].resolve, 1);
}

// Nothing is sent when the configuration or the manifest is incomplete.
TEST_F(Webhook, RefusalsBeforeSending) {
  // No resource: nothing to do.
  EXPECT_EQ(postar(), "OK");
  configurar();
  struct Caso {
    QString preparar, desfazer, resultado;
  };
  const QList<Caso> casos = {
      {"UPDATE kovra_mat.integracao_api SET nome = 'TrivantaWebhooks Produção'",
       "UPDATE kovra_mat.integracao_api SET nome = 'TrivantaWebhooks'",
       R"({"errorCode":"404","status":"Erro","message":"URL API não informado."})"},
      {"UPDATE kovra_ven.romaneio SET numero_lacre = NULL", "UPDATE kovra_ven.romaneio SET numero_lacre = 'L-77'",
       "Romaneio 501 está incompleto, verifique o número do lacre no Encerramento!"},
      {"UPDATE kovra_ven.pedido SET sequencial_romaneio = 502", "UPDATE kovra_ven.pedido SET sequencial_romaneio = 501",
       "Romaneio 501 não existe pedidos."},
      {"UPDATE kovra_ven.item_pedido SET sequencial_pedido = 601 WHERE sequencial_item_pedido = 6021",
       "UPDATE kovra_ven.item_pedido SET sequencial_pedido = 602 WHERE sequencial_item_pedido = 6021",
       "O Pedido Número 4502 não existe Itens, Processo parou."},
  };
  for (const Caso& c : casos) {
    execAdmin(c.preparar);
    EXPECT_EQ(postar(), c.resultado) << c.preparar.toStdString();
    execAdmin(c.desfazer);
  }
  // The secret the settings name is not set on this installation.
  qunsetenv(Segredo);
  EXPECT_EQ(postar(), documentoErroWebhook("O segredo KOVRA_SEGREDO_WEBHOOK_TESTE do serviço de webhooks não está "
                                           "definido no ambiente da instalação."));
  EXPECT_TRUE(servidor->pedidos().isEmpty());
  EXPECT_TRUE(log().isEmpty());
  // Another service's secret is not handed to the webhook service.
  qputenv("KOVRA_SEGREDO_SEFAZ_TESTE", "senha-do-gateway");
  execAdmin("ALTER TABLE kovra_mat.integracao_api DISABLE TRIGGER integracao_api_senha_verificar;"
            "UPDATE kovra_mat.integracao_api SET senha = 'KOVRA_SEGREDO_SEFAZ_TESTE';"
            "ALTER TABLE kovra_mat.integracao_api ENABLE TRIGGER integracao_api_senha_verificar;");
  EXPECT_TRUE(postar().contains("não é o nome de um segredo deste serviço"));
  qunsetenv("KOVRA_SEGREDO_SEFAZ_TESTE");
}

// An https service whose certificate the installation does not trust is not talked to.
TEST_F(Webhook, UntrustedCertificateIsRefused) {
  QTemporaryDir dir;
  QProcess openssl;
  openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                            "-keyout", dir.filePath("chave.pem"), "-out", dir.filePath("cert.pem")});
  ASSERT_TRUE(openssl.waitForFinished(60000));
  ASSERT_EQ(openssl.exitCode(), 0);
  servidor = std::make_unique<ServidorWebhook>(
      "kovra", Segredo, QStringList{"--certificado", dir.filePath("cert.pem"), "--chave", dir.filePath("chave.pem")});
  ASSERT_TRUE(servidor->pronto());
  ASSERT_TRUE(servidor->url().startsWith("https://"));
  configurar();
  const QString r = postar();
  EXPECT_NE(r, "OK");
  EXPECT_TRUE(servidor->pedidos().isEmpty());
  const auto l = log();
  ASSERT_EQ(l.size(), 1);
  EXPECT_EQ(l[0].situacao, "Integração Pendente (Cliente)");
  EXPECT_EQ(l[0].resolve, 1);
}
