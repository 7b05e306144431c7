// Webhook service stand-in: an HTTP server on the loopback address that records every request it
// receives and answers as configured. Used by the tests of the webhook client and by tools/run.
//
//   sim-webhook [--porta N] [--registro FILE] [--status N] [--resposta TEXT]
//               [--usuario U --segredo VAR] [--certificado PEM --chave PEM]
//
// --porta 0 (the default) takes a free port; the first line on stdout tells which
// ("PRONTO http N" or "PRONTO https N"). Every request is announced on stdout
// ("<METHOD> <path> <bytes>") and appended to the record file as one JSON line:
//   {"metodo": ..., "caminho": ..., "cabecalhos": {lower-case name: value}, "usuario": ...,
//    "autenticado": true|false, "corpo": ...}
// The Authorization header itself is never recorded: "usuario" is the Basic user it names and
// "autenticado" tells whether user and password matched --usuario and the password held in the
// environment variable named by --segredo (a wrong pair is answered 401). Without --usuario
// every request is accepted.
//
// Commands typed on stdin while it runs:
//   RESPONDER <status> [<body>]   answer the next requests with this status and body
//   SAIR                          stop
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QtHttpServer/QAbstractHttpServer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>

#include "Comum.h"
#include "ServidorHttp.h"

namespace {

QString nomeMetodo(QHttpServerRequest::Method m) {
  switch (m) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    default: return QStringLiteral("OUTRO");
  }
}

class Servidor : public QAbstractHttpServer {
 public:
  int status = 200;
  QByteArray resposta = R"({"status":"OK","message":"Evento recebido"})";
  QString usuario;
  QString senha;
  QFile* registro = nullptr;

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
    QJsonObject linha;
    linha.insert(QStringLiteral("metodo"), nomeMetodo(req.method()));
    linha.insert(QStringLiteral("caminho"), req.url().path());
    linha.insert(QStringLiteral("cabecalhos"), cabecalhos);
    linha.insert(QStringLiteral("usuario"), usuarioPedido);
    linha.insert(QStringLiteral("autenticado"), autenticado);
    linha.insert(QStringLiteral("corpo"), QString::fromUtf8(req.body()));
    if (registro) {
      registro->write(QJsonDocument(linha).toJson(QJsonDocument::Compact) + '\n');
      registro->flush();
    }
    sim::dizer(QStringLiteral("%1 %2 %3").arg(nomeMetodo(req.method()), req.url().path()).arg(req.body().size()));
    QHttpServerResponder r = makeResponder(req, socket);
    if (!autenticado) {
      r.write(QByteArray(R"({"status":"Erro","message":"Não autorizado"})"), "application/json",
              QHttpServerResponder::StatusCode::Unauthorized);
      return true;
    }
    r.write(resposta, "application/json", QHttpServerResponder::StatusCode(status));
    return true;
  }
  void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser cl;
  cl.setApplicationDescription(QStringLiteral("Simulador do serviço de webhooks"));
  cl.addHelpOption();
  cl.addOption({QStringLiteral("porta"), QStringLiteral("Listen on this port of 127.0.0.1 (0: any)."),
                QStringLiteral("porta"), QStringLiteral("0")});
  cl.addOption({QStringLiteral("registro"), QStringLiteral("File every request is appended to, one JSON line each."),
                QStringLiteral("arquivo")});
  cl.addOption({QStringLiteral("status"), QStringLiteral("HTTP status of the answers."), QStringLiteral("status"),
                QStringLiteral("200")});
  cl.addOption({QStringLiteral("resposta"), QStringLiteral("Body of the answers."), QStringLiteral("texto")});
  cl.addOption({QStringLiteral("usuario"), QStringLiteral("User expected in the Basic authentication."),
                QStringLiteral("usuario")});
  cl.addOption({QStringLiteral("segredo"),
                QStringLiteral("Environment variable holding the password expected with --usuario."),
                QStringLiteral("variavel")});
  cl.addOption({QStringLiteral("certificado"), QStringLiteral("PEM certificate: serve https."), QStringLiteral("pem")});
  cl.addOption({QStringLiteral("chave"), QStringLiteral("PEM private key of the certificate."), QStringLiteral("pem")});
  cl.process(app);

  Servidor servidor;
  servidor.status = cl.value(QStringLiteral("status")).toInt();
  if (cl.isSet(QStringLiteral("resposta"))) servidor.resposta = cl.value(QStringLiteral("resposta")).toUtf8();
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
          servidor.status = linha.section(QLatin1Char(' '), 1, 1).toInt();
          servidor.resposta = linha.section(QLatin1Char(' '), 2).toUtf8();
          sim::dizer(QStringLiteral("CONFIGURADO %1").arg(servidor.status));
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
