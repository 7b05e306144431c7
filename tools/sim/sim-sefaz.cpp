// The electronic-document gateway's stand-in for the customers' tax-registration check: an HTTP
// server on the loopback address that answers the registration query
// (GET /ManagerAPIWeb/nfe/conscad?grupo=…&cnpj=…&CNPJConsCad=…&UF=…) from small answer files, and
// records every request it receives. Used by the tests of the check and by tools/run.
//
//   sim-sefaz [--porta N] [--respostas DIR] [--registro FILE] [--usuario U --segredo VAR]
//             [--certificado PEM --chave PEM]
//
// The answer to a query is the file DIR/<digits of CNPJConsCad>.xml (sent as it is: an answer of
// the register, "111" or "112", or one of the gateway's exception texts), or DIR/padrao.xml when
// there is none, or an answer of the register without a registration (cStat 259) when neither
// exists. tools/sim/sefaz/ holds the demo's answers.
//
// --porta 0 (the default) takes a free port; the first line on stdout tells which
// ("PRONTO http N" or "PRONTO https N"). Every request is announced on stdout
// ("<METHOD> <path> <CNPJConsCad>") and appended to the record file as one JSON line:
//   {"metodo": ..., "caminho": ..., "consulta": the query as sent (percent-encoded),
//    "parametros": {name: decoded value}, "cabecalhos": {lower-case name: value},
//    "usuario": ..., "autenticado": true|false}
// The Authorization header itself is never recorded: "usuario" is the Basic user it names and
// "autenticado" tells whether user and password matched --usuario and the password held in the
// environment variable named by --segredo (a wrong pair is answered 401). Without --usuario
// every request is accepted.
//
// Commands typed on stdin while it runs:
//   RESPONDER <status> [<body>]   answer the next requests with this status and body
//   RESPOSTAS                     answer from the files again
//   SAIR                          stop
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QtHttpServer/QAbstractHttpServer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <optional>

#include "Comum.h"
#include "ServidorHttp.h"

namespace {

const QByteArray NaoEncontrado =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<retConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons>"
    "<verAplic>SIM</verAplic><cStat>259</cStat>"
    "<xMotivo>Rejeicao: CNPJ da consulta nao cadastrado como contribuinte na UF</xMotivo>"
    "</infCons></retConsCad>";

QString soDigitos(const QString& t) {
  QString d;
  for (const QChar c : t)
    if (c.isDigit()) d += c;
  return d;
}

class Servidor : public QAbstractHttpServer {
 public:
  QString pasta;
  QString usuario;
  QString senha;
  QFile* registro = nullptr;
  // Set by RESPONDER: the next answers, whatever is asked.
  std::optional<std::pair<int, QByteArray>> fixa;

 protected:
  bool handleRequest(const QHttpServerRequest& req, QTcpSocket* socket) override {
    QJsonObject cabecalhos;
    QString usuarioPedido;
    QString senhaPedido;
    for (const auto& [nome, valor] : req.headers()) {
      const QString n = QString::fromLatin1(nome).toLower();
      if (n == QLatin1String("authorization")) {
        if (valor.startsWith("Basic ")) {
          const QString par = QString::fromUtf8(QByteArray::fromBase64(valor.mid(6)));
          const int p = int(par.indexOf(QLatin1Char(':')));
          usuarioPedido = p < 0 ? par : par.left(p);
          senhaPedido = p < 0 ? QString() : par.mid(p + 1);
        }
        continue;
      }
      cabecalhos.insert(n, QString::fromUtf8(valor));
    }
    const bool autenticado = usuario.isEmpty() || (usuarioPedido == usuario && senhaPedido == senha);
    const QUrlQuery consulta(req.url());
    QJsonObject parametros;
    for (const auto& [k, v] : consulta.queryItems(QUrl::FullyDecoded)) parametros.insert(k, v);
    const QString cnpj = consulta.queryItemValue(QStringLiteral("CNPJConsCad"), QUrl::FullyDecoded);
    QJsonObject linha;
    linha.insert(QStringLiteral("metodo"), req.method() == QHttpServerRequest::Method::Get ? QStringLiteral("GET")
                                                                                            : QStringLiteral("OUTRO"));
    linha.insert(QStringLiteral("caminho"), req.url().path());
    linha.insert(QStringLiteral("consulta"), req.url().query(QUrl::FullyEncoded));
    linha.insert(QStringLiteral("parametros"), parametros);
    linha.insert(QStringLiteral("cabecalhos"), cabecalhos);
    linha.insert(QStringLiteral("usuario"), usuarioPedido);
    linha.insert(QStringLiteral("autenticado"), autenticado);
    if (registro) {
      registro->write(QJsonDocument(linha).toJson(QJsonDocument::Compact) + '\n');
      registro->flush();
    }
    sim::dizer(QStringLiteral("%1 %2 %3").arg(linha.value(QStringLiteral("metodo")).toString(), req.url().path(), cnpj));
    QHttpServerResponder r = makeResponder(req, socket);
    if (!autenticado) {
      r.write(QByteArray("Nao autorizado"), "text/plain", QHttpServerResponder::StatusCode::Unauthorized);
      return true;
    }
    if (fixa) {
      r.write(fixa->second, "application/xml", QHttpServerResponder::StatusCode(fixa->first));
      return true;
    }
    if (req.url().path() != QLatin1String("/ManagerAPIWeb/nfe/conscad")) {
      r.write(QByteArray("Nao encontrado"), "text/plain", QHttpServerResponder::StatusCode::NotFound);
      return true;
    }
    r.write(resposta(soDigitos(cnpj)), "application/xml", QHttpServerResponder::StatusCode::Ok);
    return true;
  }
  void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

 private:
  QByteArray resposta(const QString& cnpj) const {
    if (!pasta.isEmpty()) {
      const QDir d(pasta);
      for (const QString& nome : {cnpj + QStringLiteral(".xml"), QStringLiteral("padrao.xml")}) {
        if (cnpj.isEmpty() && nome != QLatin1String("padrao.xml")) continue;
        QFile f(d.filePath(nome));
        if (f.open(QIODevice::ReadOnly)) return f.readAll();
      }
    }
    return NaoEncontrado;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser cl;
  cl.setApplicationDescription(QStringLiteral("Simulador do gateway de documentos eletrônicos (consulta cadastral)"));
  cl.addHelpOption();
  cl.addOption({QStringLiteral("porta"), QStringLiteral("Listen on this port of 127.0.0.1 (0: any)."),
                QStringLiteral("porta"), QStringLiteral("0")});
  cl.addOption({QStringLiteral("respostas"), QStringLiteral("Folder of the answers (<CNPJ digits>.xml, padrao.xml)."),
                QStringLiteral("pasta")});
  cl.addOption({QStringLiteral("registro"), QStringLiteral("File every request is appended to, one JSON line each."),
                QStringLiteral("arquivo")});
  cl.addOption({QStringLiteral("usuario"), QStringLiteral("User expected in the Basic authentication."),
                QStringLiteral("usuario")});
  cl.addOption({QStringLiteral("segredo"),
                QStringLiteral("Environment variable holding the password expected with --usuario."),
                QStringLiteral("variavel")});
  cl.addOption({QStringLiteral("certificado"), QStringLiteral("PEM certificate: serve https."), QStringLiteral("pem")});
  cl.addOption({QStringLiteral("chave"), QStringLiteral("PEM private key of the certificate."), QStringLiteral("pem")});
  cl.process(app);

  Servidor servidor;
  servidor.pasta = cl.value(QStringLiteral("respostas"));
  servidor.usuario = cl.value(QStringLiteral("usuario"));
  QFile registro;
  const auto abertura = sim::abrirServidorHttp(servidor, cl, registro);
  if (!abertura) return 1;
  servidor.senha = abertura->senha;
  servidor.registro = abertura->registro;
  sim::Entrada entrada(
      [&](const QString& linha) {
        const QString comando = linha.section(QLatin1Char(' '), 0, 0).toUpper();
        if (comando == QLatin1String("RESPONDER")) {
          servidor.fixa = std::make_pair(linha.section(QLatin1Char(' '), 1, 1).toInt(),
                                         sim::desescapar(linha.section(QLatin1Char(' '), 2)));
          sim::dizer(QStringLiteral("CONFIGURADO %1").arg(servidor.fixa->first));
        } else if (comando == QLatin1String("RESPOSTAS")) {
          servidor.fixa.reset();
          sim::dizer(QStringLiteral("CONFIGURADO arquivos"));
        } else if (comando == QLatin1String("SAIR")) {
          app.quit();
        } else if (!comando.isEmpty()) {
          sim::dizer(QStringLiteral("ERRO comando desconhecido: ") + comando);
        }
      },
      [] {});
  sim::anunciarPronto(*abertura);
  return app.exec();
}
