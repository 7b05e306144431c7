// The customers' tax-registration check against the electronic-document gateway's stand-in
// (tools/sim-sefaz, answering from tools/sim/sefaz/) on the loopback address: the request, the
// answers 111 and 112 and the exception texts, the day-long cache, the check of a manifest with
// its table, its writes to the orders, the occurrences and the blocking history, and the release
// of the orders that could not be checked.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTextEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "forms/U_ExpedicaoLogin.h"
#include "foundation/Dados.h"
#include "integrations/U_ExpedicaoNovoConsultaClienteSefaz.h"
#include "integrations/U_SEFAZ.h"
#include "module/GanchosPainel.h"
#include "panel/U_ExpedicaoNovo.h"
#include "tests/support/BancoTeste.h"
#include "tests/support/ServidorWebhook.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

const char* Segredo = "KOVRA_SEGREDO_SEFAZ_TESTE";
const QString Senha = QStringLiteral("s3nh@:do-Gateway");
const QString Respostas = QStringLiteral(KOVRA_SOURCE_DIR "/tools/sim/sefaz");
// A group name that a query string would split or change unless its value is percent-encoded.
const QString Grupo = QStringLiteral("GRUPO A&B+1=x");

QString lerArquivo(const QString& nome) {
  QFile f(QDir(Respostas).filePath(nome));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

const QString Liberador = QStringLiteral("LIBERA_SEFAZ");
const QString SenhaLiberador = QStringLiteral("libera1");

class Sefaz : public TesteModulo {
 protected:
  static void SetUpTestSuite() { criarUsuarioPlanta(Liberador.toLower(), SenhaLiberador); }
  void SetUp() override {
    qputenv(Segredo, Senha.toUtf8());
    TesteModulo::SetUp();
    execAdmin(
        "DELETE FROM kovra_ven.item_pedido; DELETE FROM kovra_ven.pedido; DELETE FROM kovra_ven.romaneio;"
        "DELETE FROM kovra_ven.categoria_pedido; DELETE FROM kovra_fin.cliente; DELETE FROM kovra_fin.cidade;"
        "DELETE FROM kovra_fin.ocorrencia_cliente; DELETE FROM kovra_fin.historico_bloqueio_cliente;"
        "DELETE FROM kovra.cache_cadastro; DELETE FROM kovra_nfe.parametros; DELETE FROM kovra_fis.empresa;"
        "DELETE FROM kovra_rh.funcionario;"
        "INSERT INTO kovra_fis.empresa (codigo_empresa, razao_social, cgc) VALUES (1, 'FRIGORIFICO UM', '12345678000190');"
        "INSERT INTO kovra_fin.cidade (id_cidade, descricao, uf, codigo_municipio_ibge) VALUES"
        "  (1, 'CURITIBA', 'PR', '4106902'), (2, 'CURITIBA DO NORTE', 'SC', '4106902');"
        "INSERT INTO kovra_ven.categoria_pedido (sequencial_categoria_pedido, descricao, consulta_sit_cliente_sefaz)"
        "  VALUES (1, 'VENDA', NULL), (2, 'TRANSFERENCIA', 0), (3, 'VENDA CONSULTADA', 1);"
        "INSERT INTO kovra_fin.cliente (codigo_cliente, cgc, uf, tipo_pessoa, nome_fantazia, inscricao_estadual) VALUES"
        "  (1001, '11.111.111/0001-11', 'SP', 'J', 'BOM PREÇO', '111.111.111.111'),"
        "  (1002, '22.222.222/0001-22', 'PR', 'J', 'ATACADÃO CARNES', '222.222.222'),"
        "  (1007, '77.777.777/0001-77', 'MS', 'J', NULL, '777.777.777'),"
        "  (1008, '88.888.888/0001-88', 'SP', 'J', 'PARALISADO', '888'),"
        "  (1009, '99.999.999/0001-99', 'GO', 'J', 'FRIGOBAR', '303.030.303'),"
        "  (1010, '123.456.789-09', 'SP', 'F', 'JOSÉ DA SILVA COM NOME BEM COMPRIDO', NULL),"
        "  (1011, '33.333.333/0001-33', 'SP', 'J', 'BLOQUEADO ANTES', '333'),"
        "  (1012, '44.444.444/0001-44', 'RJ', 'J', 'SEM CADASTRO', '444');"
        "INSERT INTO kovra_fin.historico_bloqueio_cliente (id_historico_bloqueio, codigo_cliente, data, tipo) VALUES"
        "  (1, 1011, '2026-01-01 10:00', 'D'), (2, 1011, '2026-02-01 10:00', 'L'), (3, 1011, '2026-02-01 10:00', 'B'),"
        "  (4, 1007, '2026-02-01 10:00', 'B'), (5, 1007, '2026-03-01 10:00', 'D');"
        "SELECT setval('kovra_fin.sq_historico_bloqueio_cliente', 5);");
    execAdmin(QString("INSERT INTO kovra_rh.funcionario (codigo_funcionario, username, nome, libera_pedido_sem_sintegra)"
                      " VALUES (1, '%1', 'SESSAO', 1), (2, 'LIBERA_SEFAZ', 'LIBERADOR', 1), (3, 'SEM_DIREITO', 'X', 0)")
                  .arg(cluster().user.toUpper()));
  }
  void TearDown() override {
    servidor.reset();
    TesteModulo::TearDown();
    qunsetenv(Segredo);
  }
  // The stand-in answering from tools/sim/sefaz/ and the company's gateway settings pointing at it
  // (or at `url`: host and port).
  void configurar(const QStringList& extras = {}) {
    servidor = std::make_unique<ServidorWebhook>("gateway", Segredo, QStringList{"--respostas", Respostas} + extras,
                                                 "sim-sefaz");
    ASSERT_TRUE(servidor->pronto());
    parametros(servidor->url().section(':', 0, 1), QString::number(servidor->porta()));
  }
  void parametros(const QString& host, const QString& porta) {
    execAdmin("DELETE FROM kovra_nfe.parametros");
    execAdmin(QString("INSERT INTO kovra_nfe.parametros (codigo_empresa, edoc_host, edoc_porta, edoc_usuario,"
                      " edoc_senha, edoc_grupo) VALUES (1, '%1', '%2', 'gateway', '%3', '%4')")
                  .arg(host, porta, QString::fromLatin1(Segredo), Grupo));
  }
  // A manifest with one order per customer, in this order, of the given category.
  void romaneio(qint64 n, const QList<qint64>& clientes, int categoria = 1, const QString& local = "L") {
    execAdmin(QString("INSERT INTO kovra_ven.romaneio (sequencial_romaneio, codigo_empresa, data, local_expedicao)"
                      " VALUES (%1, 1, '2026-03-10', '%2')").arg(n).arg(local));
    int i = 0;
    for (qint64 c : clientes)
      execAdmin(QString("INSERT INTO kovra_ven.pedido (sequencial_pedido, sequencial_romaneio, codigo_cliente,"
                        " numero_pedido, codigo_empresa, sequencial_categoria_pedido, situacao, local_expedicao)"
                        " VALUES (%1, %2, %3, %1, 1, %4, 'A', 'L')")
                    .arg(n * 10 + ++i).arg(n).arg(c).arg(categoria));
  }
  QString situacoes(qint64 romaneio) {
    return valorAdmin(QString("SELECT string_agg(codigo_cliente || ':' || COALESCE(situacao_sefaz_expedicao, '-'), ','"
                              " ORDER BY sequencial_pedido) FROM kovra_ven.pedido WHERE sequencial_romaneio = %1")
                          .arg(romaneio))
        .toString();
  }
  int pedidosAoGateway() { return servidor ? int(servidor->pedidos().size()) : 0; }
  std::unique_ptr<ServidorWebhook> servidor;
};

}  // namespace

// --- Reading answers (no database, no network) --------------------------------------------------

TEST(SefazLeitura, AnswersAreReadAsXml) {
  const RespostaCadastro r = lerRespostaCadastro(lerArquivo("11111111000111.xml"));
  ASSERT_TRUE(r.legivel) << r.erro.toStdString();
  EXPECT_EQ(r.cStat, "111");
  EXPECT_EQ(r.xMotivo, "Consulta cadastro com uma ocorrência");  // an HTML entity decoded
  ASSERT_EQ(r.blocos.size(), 1);
  EXPECT_EQ(r.blocos[0].xNome, "SUPERMERCADOS BOM PREÇO S.A.");
  EXPECT_EQ(r.blocos[0].xRegApur, "NORMAL - REGIME PERIÓDICO DE APURAÇÃO");
  EXPECT_TRUE(r.blocos[0].temEnder);
  // The answer's own CNPJ and UF (outside infCad) do not become the block's.
  const RespostaCadastro v = lerRespostaCadastro(lerArquivo("99999999000199.xml"));
  ASSERT_EQ(v.blocos.size(), 2);
  EXPECT_FALSE(v.blocos[0].temEnder);
  EXPECT_TRUE(v.blocos[1].temEnder);
  EXPECT_EQ(v.blocos[1].IE, "202020202");

  struct Caso {
    const char* tag;
    const char* texto;
    const char* valor;
  } casos[] = {
      {"cStat", "<a><cStat>111</cStat><cStat>112</cStat></a>", "111"},
      {"cStat", "<a><xMotivo>cStat</xMotivo></a>", ""},       // the word in a text is not the tag
      {"xNome", "<a><xNome>A &amp; B &lt;C&gt;</xNome></a>", "A & B <C>"},
      {"xNome", "<a><xNome>AÇO &Eacute; &#65;</xNome></a>", "AÇO É A"},
      {"cStat", "<a><cStat>111</a>", ""},                    // not well-formed
      {"cStat", "EspdManNFeException|falha", ""},
  };
  for (const Caso& c : casos) EXPECT_EQ(GetValueTag(c.tag, QString::fromUtf8(c.texto)), QString::fromUtf8(c.valor)) << c.texto;

  EXPECT_TRUE(respostaExcecao("x EXCEPTION y"));
  EXPECT_TRUE(respostaExcecao("EspdManNFeException: x"));
  EXPECT_FALSE(respostaExcecao("<xMotivo>Exception</xMotivo>"));  // exact case only
  EXPECT_EQ(motivoExcecao(lerArquivo("88888888000188.xml")),
            "br.com.espd.manager.nfe.Falha ao comunicar com a SEFAZ da UF: servico paralisado momentaneamente");
  EXPECT_EQ(formatarCep("79002000"), "79002-000");
  EXPECT_EQ(formatarCep("790"), "790");
  EXPECT_EQ(enderecoBaseGateway(" 10.0.0.5 ", "8085"), "http://10.0.0.5:8085");
  EXPECT_EQ(enderecoBaseGateway("https://gw.local", "443"), "https://gw.local:443");
  EXPECT_EQ(textoResposta(QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>A\xC7O</a>")),
            QString::fromUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>AÇO</a>"));
}

TEST(SefazLeitura, WhatEachResultMeansForTheOrder) {
  EXPECT_EQ(situacaoConsultaPedido(0, "111"), SituacaoSefaz::Habilitado);
  EXPECT_EQ(situacaoConsultaPedido(1, "112"), SituacaoSefaz::Bloqueado);
  EXPECT_EQ(situacaoConsultaPedido(-1, "259"), SituacaoSefaz::Isento);  // the register answered: none
  EXPECT_EQ(situacaoConsultaPedido(-1, ""), SituacaoSefaz::NaoConsultado);  // no answer at all
  EXPECT_EQ(situacaoConsultaPedido(7, "111"), SituacaoSefaz::NaoConsultado);
  EXPECT_EQ(MensagemSefaz::prefixoLinha(8011, 1001, "BOM PREÇO             "),
            "|    8011|    1001-BOM PREÇO             |");
}

// --- The query against the stand-in ----------------------------------------------------------------

// The request as the gateway receives it, and the registration result of each kind of answer.
TEST_F(Sefaz, RequestAndResultsOfEachAnswer) {
  configurar();
  TF_SEFAZ s;
  ASSERT_EQ(s.ConsultaCNPJ(1, "11.111.111/0001-11", "SP"), 0);
  EXPECT_EQ(s.resultado(), 0);
  EXPECT_EQ(s.tipoDocumento(), tdCNPJ);
  EXPECT_EQ(s.documento(), "11.111.111/0001-11");
  const TXMLCadastro& c = s.XMLCadastro;
  EXPECT_EQ(c.SituacaoRetorno, "111");
  EXPECT_EQ(c.SituacaoCadastro, "1");
  EXPECT_EQ(c.Nome, "SUPERMERCADOS BOM PREÇO S.A.");
  EXPECT_EQ(c.Fantasia, "BOM PREÇO");
  EXPECT_EQ(c.Endereco, "AVENIDA PAULISTA, LOJA 2");
  EXPECT_EQ(c.Numero, "1000");
  EXPECT_EQ(c.Cidade, "SAO PAULO");
  EXPECT_EQ(c.CEP, "01310-100");
  EXPECT_EQ(c.IE, "111111111111");
  EXPECT_EQ(c.CNAE, "4711302");
  EXPECT_EQ(c.XML, lerArquivo("11111111000111.xml"));

  const auto pedidos = servidor->pedidos();
  ASSERT_EQ(pedidos.size(), 1);
  const QJsonObject p = pedidos[0];
  EXPECT_EQ(p["metodo"].toString(), "GET");
  EXPECT_EQ(p["caminho"].toString(), "/ManagerAPIWeb/nfe/conscad");
  const QJsonObject par = p["parametros"].toObject();
  EXPECT_EQ(par["grupo"].toString(), Grupo);
  EXPECT_EQ(par["cnpj"].toString(), "12345678000190");
  EXPECT_EQ(par["CNPJConsCad"].toString(), "11.111.111/0001-11");
  EXPECT_EQ(par["UF"].toString(), "SP");
  EXPECT_EQ(par.size(), 4);  // "&", "+" and "=" of the group stayed inside its value
  EXPECT_TRUE(p["consulta"].toString().startsWith("grupo=GRUPO%20A%26B%2B1%3Dx&cnpj=12345678000190&CNPJConsCad="));
  const QJsonObject cab = p["cabecalhos"].toObject();
  EXPECT_EQ(cab["encode"].toString(), "true");
  EXPECT_EQ(cab["cnpj"].toString(), "12345678000190");
  EXPECT_EQ(cab["grupo"].toString(), Grupo);
  EXPECT_EQ(p["usuario"].toString(), "gateway");
  EXPECT_TRUE(p["autenticado"].toBool());

  struct Caso {
    const char* cnpj;
    const char* uf;
    int resultado;
    const char* situacaoRetorno;
    const char* ie;      // the registration that decided
    const char* cidade;
  } casos[] = {
      // 112: the first block is another, inactive registration; the customer's own is active. The
      // city comes from the municipality code where the answer says "-".
      {"22.222.222/0001-22", "PR", 0, "112", "222222222", "CURITIBA"},
      // 112: every block inactive, none the customer's: the last one decides.
      {"99.999.999/0001-99", "GO", 1, "112", "202020202", "GOIANIA"},
      {"77.777.777/0001-77", "MS", 1, "111", "777777777", "CAMPO GRANDE"},
      // The register has no registration (259): no result.
      {"44.444.444/0001-44", "RJ", -1, "259", "", ""},
      // The gateway's exception text: no status at all.
      {"88.888.888/0001-88", "SP", -1, "", "", ""},
  };
  for (const Caso& k : casos) {
    TF_SEFAZ t;
    EXPECT_EQ(t.ConsultaCNPJ(1, k.cnpj, k.uf), k.resultado) << k.cnpj;
    EXPECT_EQ(t.XMLCadastro.SituacaoRetorno, k.situacaoRetorno) << k.cnpj;
    EXPECT_EQ(t.XMLCadastro.IE, k.ie) << k.cnpj;
    EXPECT_EQ(t.XMLCadastro.Cidade, k.cidade) << k.cnpj;
  }
  TF_SEFAZ e;
  e.ConsultaCNPJ(1, "88.888.888/0001-88", "SP");
  EXPECT_EQ(e.XMLCadastro.MotivoRetorno,
            "br.com.espd.manager.nfe.Falha ao comunicar com a SEFAZ da UF: servico paralisado momentaneamente");
  // Answers with a status are kept; the exception text is not.
  EXPECT_EQ(valorAdmin("SELECT string_agg(cnpj || '/' || uf, ',' ORDER BY cnpj) FROM kovra.cache_cadastro").toString(),
            "11.111.111/0001-11/SP,22.222.222/0001-22/PR,44.444.444/0001-44/RJ,77.777.777/0001-77/MS,"
            "99.999.999/0001-99/GO");
}

// No settings, a secret not set, a refused connection, an error status, a wrong password: no
// answer, no status, the reason in MotivoRetorno (never the password); the routine never raises.
TEST_F(Sefaz, FailuresGiveNoAnswer) {
  TF_SEFAZ s;
  EXPECT_EQ(s.ConsultaCNPJ(1, "11.111.111/0001-11", "SP"), -1);
  EXPECT_EQ(s.XMLCadastro.SituacaoRetorno, "");
  EXPECT_EQ(s.XMLCadastro.MotivoRetorno, "Parametros NFE não configurado para a empresa");

  parametros("127.0.0.1", QString::number(portaFechada()));
  EXPECT_EQ(s.ConsultaCNPJ(1, "11.111.111/0001-11", "SP"), -1);
  EXPECT_EQ(s.XMLCadastro.SituacaoRetorno, "");
  EXPECT_TRUE(s.XMLCadastro.MotivoRetorno.startsWith("Conexão recusada pelo servidor 127.0.0.1:")) << s.XMLCadastro.MotivoRetorno.toStdString();

  configurar();
  qunsetenv(Segredo);
  EXPECT_EQ(s.ConsultaCNPJ(1, "11.111.111/0001-11", "SP"), -1);
  EXPECT_TRUE(s.XMLCadastro.MotivoRetorno.contains("KOVRA_SEGREDO_SEFAZ_TESTE"));
  EXPECT_EQ(pedidosAoGateway(), 0);  // nothing sent without the password
  qputenv(Segredo, "senha-errada");
  EXPECT_EQ(s.ConsultaCNPJ(1, "11.111.111/0001-11", "SP"), -1);
  EXPECT_EQ(s.XMLCadastro.SituacaoRetorno, "");
  EXPECT_TRUE(s.XMLCadastro.MotivoRetorno.contains("401")) << s.XMLCadastro.MotivoRetorno.toStdString();
  EXPECT_FALSE(s.XMLCadastro.MotivoRetorno.contains("senha-errada"));
  qputenv(Segredo, Senha.toUtf8());
  servidor->responder(500, "falha interna");
  EXPECT_EQ(s.ConsultaCNPJ(1, "11.111.111/0001-11", "SP"), -1);
  EXPECT_TRUE(s.XMLCadastro.MotivoRetorno.contains("500"));
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.cache_cadastro").toInt(), 0);
}

// An https gateway whose certificate the installation does not trust is not talked to; one whose
// authority the installation names is.
TEST_F(Sefaz, UntrustedCertificateIsRefused) {
  QTemporaryDir dir;
  QProcess openssl;
  openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                            "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir.filePath("chave.pem"), "-out",
                            dir.filePath("cert.pem")});
  ASSERT_TRUE(openssl.waitForFinished(60000));
  ASSERT_EQ(openssl.exitCode(), 0);
  configurar({"--certificado", dir.filePath("cert.pem"), "--chave", dir.filePath("chave.pem")});
  ASSERT_TRUE(servidor->url().startsWith("https://"));
  TF_SEFAZ s;
  EXPECT_EQ(s.ConsultaCNPJ(1, "11.111.111/0001-11", "SP"), -1);
  EXPECT_EQ(s.XMLCadastro.SituacaoRetorno, "");
  EXPECT_TRUE(s.XMLCadastro.MotivoRetorno.startsWith("Certificado do servidor")) << s.XMLCadastro.MotivoRetorno.toStdString();
  EXPECT_EQ(pedidosAoGateway(), 0);

  // A file the installation names that holds no certificate: nothing is sent, the path not shown.
  const QString variavel = QString::fromLatin1(Segredo) + "_CA";
  qputenv(variavel.toLatin1().constData(), dir.filePath("chave-inexistente.pem").toLocal8Bit());
  EXPECT_EQ(s.ConsultaCNPJ(1, "11.111.111/0001-11", "SP"), -1);
  EXPECT_EQ(s.XMLCadastro.MotivoRetorno, "Os certificados indicados por " + variavel + " não puderam ser lidos.");
  // Trusted through the installation's own authority: the query is answered over TLS.
  qputenv(variavel.toLatin1().constData(), dir.filePath("cert.pem").toLocal8Bit());
  EXPECT_EQ(s.ConsultaCNPJ(1, "11.111.111/0001-11", "SP"), 0) << s.XMLCadastro.MotivoRetorno.toStdString();
  EXPECT_EQ(pedidosAoGateway(), 1);
  qunsetenv(variavel.toLatin1().constData());
}

// The cache: an answer 23 hours old is used without a request, one 25 hours old is not (and is
// replaced); rows two days old are purged when an answer is kept; an answer longer than 4000
// characters is used but not kept.
TEST_F(Sefaz, CacheOfADay) {
  configurar();
  // What the cache holds says "inactive" for a CNPJ the gateway would call active.
  const QString inativo = lerArquivo("77777777000177.xml");
  execAdmin(QString("INSERT INTO kovra.cache_cadastro (cnpj, uf, xml, data) VALUES"
                    " ('11.111.111/0001-11', 'SP', $x$%1$x$, kovra.sysdate() - interval '23 hours'),"
                    " ('22.222.222/0001-22', 'PR', $x$%1$x$, kovra.sysdate() - interval '25 hours'),"
                    " ('00.000.000/0001-00', 'SP', $x$%1$x$, date_trunc('day', kovra.sysdate()) - interval '2 days'),"
                    " ('00.000.000/0002-00', 'SP', $x$%1$x$, date_trunc('day', kovra.sysdate()) - interval '1 day')")
                .arg(inativo));
  TF_SEFAZ s;
  EXPECT_EQ(s.ConsultaCNPJ(1, "11.111.111/0001-11", "SP"), 1);
  EXPECT_EQ(s.XMLCadastro.XML, inativo);
  EXPECT_EQ(pedidosAoGateway(), 0);

  EXPECT_EQ(s.ConsultaCNPJ(1, "22.222.222/0001-22", "PR"), 0);
  EXPECT_EQ(pedidosAoGateway(), 1);
  EXPECT_EQ(valorAdmin("SELECT string_agg(cnpj || ':' || (xml LIKE '%<cStat>112</cStat>%')::text, ','"
                       " ORDER BY cnpj) FROM kovra.cache_cadastro").toString(),
            "00.000.000/0002-00:false,11.111.111/0001-11:false,22.222.222/0001-22:true");
  EXPECT_EQ(valorAdmin("SELECT data > kovra.sysdate() - interval '1 minute' FROM kovra.cache_cadastro"
                       " WHERE cnpj = '22.222.222/0001-22'").toBool(), true);

  // 4001 characters: used, not kept.
  QString longa = lerArquivo("11111111000111.xml").trimmed();
  longa.replace("\n", "");
  const QString comentario = "<!--" + QString(4001 - int(longa.size()) - 7, 'x') + "-->";
  longa.replace("<retConsCad", comentario + "<retConsCad");
  ASSERT_EQ(longa.size(), 4001);
  servidor->responder(200, longa);
  execAdmin("DELETE FROM kovra.cache_cadastro");
  EXPECT_EQ(s.ConsultaCNPJ(1, "11.111.111/0001-11", "SP"), 0);
  EXPECT_EQ(s.XMLCadastro.Nome, "SUPERMERCADOS BOM PREÇO S.A.");
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.cache_cadastro").toInt(), 0);
  // 4000 characters are kept.
  longa.remove(longa.indexOf("x"), 1);
  servidor->responder(200, longa);
  EXPECT_EQ(s.ConsultaCNPJ(1, "11.111.111/0001-11", "SP"), 0);
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.cache_cadastro").toInt(), 1);
}

// --- The check of a manifest --------------------------------------------------------------------------

// One manifest with every case: the table line by line in its colours, the order situations, the
// occurrences (with the answer as a file), the blocking history, sMsg, the counters.
TEST_F(Sefaz, CheckOfAManifestWritesEveryOutcome) {
  configurar();
  // 1001 active, 1002 active (112), 1009 inactive (112), 1007 inactive (111; its latest history
  // entry is not a block), 1010 a person, 1011 blocked by an earlier check, 1012 unknown to the
  // register, 1008 the gateway's exception.
  romaneio(801, {1001, 1002, 1009, 1007, 1010, 1011, 1012, 1008});
  // An order whose category asks for no check is left alone.
  execAdmin("INSERT INTO kovra_ven.pedido (sequencial_pedido, sequencial_romaneio, codigo_cliente, numero_pedido,"
            " codigo_empresa, sequencial_categoria_pedido) VALUES (8099, 801, 1001, 8099, 1, 2)");
  TF_ExpedicaoNovoConsultaClienteSefaz d;
  dialogos->esperar("TF_ExpedicaoNovoConsultaClienteSefaz");
  d.gerenciaConsultaClienteSefaz(801);
  EXPECT_TRUE(d.consultaConcluida());
  EXPECT_EQ(d.romaneioConsulta, 801);
  EXPECT_TRUE(d.bloqueado);
  EXPECT_EQ(d.sMsg, "1009\r1007\r1011");
  EXPECT_EQ(d.qtdeNaoConsultado, 1);
  EXPECT_EQ(d.ProgressBar1->maximum(), 8);
  EXPECT_EQ(d.ProgressBar1->value(), 8);
  EXPECT_EQ(d.Label1->text(), "Consultando o Romaneio... 801");

  const QColor vermelho(255, 0, 0), verde(0, 128, 0), preto(0, 0, 0);
  const QList<LinhaConsultaSefaz> esperado = {
      {MensagemSefaz::Separador, preto},
      {MensagemSefaz::Cabecalho, preto},
      {MensagemSefaz::Separador, preto},
      {"|    8011|    1001-BOM PREÇO             | HABILITADO      |     NÃO    |", verde},
      {"|    8012|    1002-ATACADÃO CARNES       | HABILITADO      |     NÃO    |", verde},
      {"|    8013|    1009-FRIGOBAR              | BLOQUEADO       |     SIM    |", vermelho},
      {"|    8014|    1007-                      | BLOQUEADO       |     SIM    |", vermelho},
      {"|    8015|    1010-JOSÉ DA SILVA COM NOME| HABILITADO      |     NÃO    |", verde},
      {"|    8016|    1011-BLOQUEADO ANTES       | NAO CONSULTADO  |     SIM    |", vermelho},
      {"|    8017|    1012-SEM CADASTRO          | ISENTO          |     NÃO    |", verde},
      {"|    8018|    1008-PARALISADO            | NAO CONSULTADO  |     NÃO    |", preto},
      {MensagemSefaz::Separador, preto},
  };
  ASSERT_EQ(d.linhas().size(), esperado.size());
  for (int i = 0; i < esperado.size(); ++i) {
    EXPECT_EQ(d.linhas()[i].texto, esperado[i].texto) << i;
    EXPECT_EQ(d.linhas()[i].cor, esperado[i].cor) << i;
  }
  EXPECT_TRUE(d.Memo1->toPlainText().contains(esperado[3].texto));

  // Situations: the blocked-before customer's order and the unchecked category are untouched.
  EXPECT_EQ(situacoes(801), "1001:H,1002:H,1009:B,1007:B,1010:H,1011:-,1012:H,1008:N,1001:-");
  // Occurrences: one per query (none for the person nor the customer blocked before), the answer
  // kept as a CR LF file named after the CNPJ and the day.
  const QString hoje = valorAdmin("SELECT to_char(kovra.sysdate(), 'DDMMYYYY')").toString();
  EXPECT_EQ(valorAdmin("SELECT string_agg(codigo_cliente || ':' || historico, '|' ORDER BY sequencial_ocorrencia_cliente)"
                       " FROM kovra_fin.ocorrencia_cliente").toString(),
            "1001:Consulta Automática Sefaz|1002:Consulta Automática Sefaz|1009:Consulta Automática Sefaz|"
            "1007:Consulta Automática Sefaz|1012:Consulta Automática Sefaz|1008:" + MensagemSefaz::SemConexao);
  EXPECT_EQ(valorAdmin("SELECT tipo_consulta || tipo_ocorrencia || '|' || usuario || '|' || nome_arquivo"
                       " FROM kovra_fin.ocorrencia_cliente WHERE codigo_cliente = 1001").toString(),
            "Z0|" + cluster().user.toUpper() + "|11.111.111/0001-11" + hoje + ".xml");
  const QString arquivo =
      valorAdmin("SELECT arquivo FROM kovra_fin.ocorrencia_cliente WHERE codigo_cliente = 1001").toString();
  EXPECT_TRUE(arquivo.endsWith("</retConsCad>\r\n"));
  EXPECT_EQ(arquivo.count("\r\n"), lerArquivo("11111111000111.xml").trimmed().count('\n') + 1);
  // Blocking history: one entry for each customer the register called inactive.
  EXPECT_EQ(valorAdmin("SELECT string_agg(codigo_cliente || ':' || tipo || ':' || motivo || ':' || tipo_motivo || ':' ||"
                       " usuario, '|' ORDER BY id_historico_bloqueio) FROM kovra_fin.historico_bloqueio_cliente"
                       " WHERE id_historico_bloqueio > 5").toString(),
            QString("1009:B:NEGATIVADO - INATIVO NA SEFAZ:7:%1|1007:B:NEGATIVADO - INATIVO NA SEFAZ:7:%1")
                .arg(cluster().user.toUpper()));
  EXPECT_EQ(TF_ExpedicaoNovoConsultaClienteSefaz::tipoUltimoBloqueio(1007), "B");
  EXPECT_EQ(TF_ExpedicaoNovoConsultaClienteSefaz::tipoUltimoBloqueio(1001), "N");
}

// Nothing to check (every category says no): no dialog, not blocked. No order to check on a
// manifest shipped partly elsewhere: the dialog says so.
TEST_F(Sefaz, ManifestsWithNothingToCheck) {
  romaneio(802, {1001, 1007}, 2);
  TF_ExpedicaoNovoConsultaClienteSefaz d;
  d.gerenciaConsultaClienteSefaz(802);
  EXPECT_FALSE(d.bloqueado);
  EXPECT_EQ(d.qtdeNaoConsultado, 0);
  EXPECT_TRUE(dialogos->registradas.isEmpty());
  EXPECT_EQ(situacoes(802), "1001:-,1007:-");

  romaneio(803, {1001}, 3, "M");
  execAdmin("UPDATE kovra_ven.pedido SET local_expedicao = 'O' WHERE sequencial_romaneio = 803");
  TF_ExpedicaoNovoConsultaClienteSefaz m;
  dialogos->esperar("TF_ExpedicaoNovoConsultaClienteSefaz");
  m.gerenciaConsultaClienteSefaz(803);
  ASSERT_EQ(m.linhas().size(), 1);
  EXPECT_EQ(m.linhas()[0].texto, MensagemSefaz::SemPedidos);
  EXPECT_FALSE(m.bloqueado);
}

// The gateway down: every company's order is "not consulted", and releasing them needs a user with
// the right who proves himself in the shipping login.
TEST_F(Sefaz, GatewayDownAndTheReleaseOfUncheckedOrders) {
  parametros("127.0.0.1", QString::number(portaFechada()));
  romaneio(804, {1001, 1010});
  TF_ExpedicaoNovoConsultaClienteSefaz d;
  dialogos->esperar("TF_ExpedicaoNovoConsultaClienteSefaz");
  d.gerenciaConsultaClienteSefaz(804);
  EXPECT_FALSE(d.bloqueado);
  EXPECT_EQ(d.qtdeNaoConsultado, 1);
  EXPECT_EQ(situacoes(804), "1001:N,1010:H");
  EXPECT_TRUE(valorAdmin("SELECT nome_arquivo FROM kovra_fin.ocorrencia_cliente WHERE codigo_cliente = 1001").isNull());

  // The release: the shipping login proves the user.
  dialogos->esperar("TF_ExpedicaoLogin").agir([](QDialog* l) {
    auto* login = static_cast<TF_ExpedicaoLogin*>(l);
    login->Usuario->setText(Liberador);
    login->Senha->setText(SenhaLiberador);
    login->verificar();
  });
  EXPECT_TRUE(TF_ExpedicaoNovoConsultaClienteSefaz::validarPedidosSemConsulta());
  dialogos->esperar("TF_ExpedicaoLogin").agir([](QDialog* l) { static_cast<TF_ExpedicaoLogin*>(l)->cancelar(); });
  EXPECT_FALSE(TF_ExpedicaoNovoConsultaClienteSefaz::validarPedidosSemConsulta());
  // The user proved must hold the right too.
  execAdmin("UPDATE kovra_rh.funcionario SET libera_pedido_sem_sintegra = 0 WHERE username = 'LIBERA_SEFAZ'");
  dialogos->esperar("TF_ExpedicaoLogin").agir([](QDialog* l) {
    auto* login = static_cast<TF_ExpedicaoLogin*>(l);
    login->Usuario->setText(Liberador);
    login->Senha->setText(SenhaLiberador);
    login->verificar();
  });
  dialogos->esperar(TipoInteracao::Aviso, MensagemSefaz::SemPermissaoLiberar);
  EXPECT_FALSE(TF_ExpedicaoNovoConsultaClienteSefaz::validarPedidosSemConsulta());
  // The session's user without the right: a warning and a silent stop.
  execAdmin("UPDATE kovra_rh.funcionario SET libera_pedido_sem_sintegra = 0");
  dialogos->esperar(TipoInteracao::Aviso, MensagemSefaz::SemPermissaoLiberar);
  EXPECT_THROW(TF_ExpedicaoNovoConsultaClienteSefaz::validarPedidosSemConsulta(), Abortar);
}

// The panel's steps as the module wires them: the check's outcome for the "&Detalhes" chain.
TEST_F(Sefaz, ThePanelsHooks) {
  configurar();
  romaneio(805, {1001, 1009, 1008});
  ganchosExpedicao() = {};
  instalarConsultaClientes();
  ASSERT_TRUE(ganchosExpedicao().consultarClientes);
  dialogos->esperar("TF_ExpedicaoNovoConsultaClienteSefaz");
  const ResultadoConsultaClientes r = ganchosExpedicao().consultarClientes(805);
  EXPECT_TRUE(r.bloqueados);
  EXPECT_EQ(r.mensagem, "1009");
  EXPECT_TRUE(r.naoConsultados);
  dialogos->esperar("TF_ExpedicaoLogin").agir([](QDialog* l) { static_cast<TF_ExpedicaoLogin*>(l)->cancelar(); });
  EXPECT_FALSE(ganchosExpedicao().validarNaoConsultados(805));
  ganchosExpedicao() = {};
}
