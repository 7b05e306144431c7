#pragma once
// What the HTTP stand-ins (webhook service, electronic-document gateway) share when they start: the
// request log, the expected credentials, the certificate when TLS is asked for, and the port.

#include <QCommandLineParser>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QtHttpServer/QAbstractHttpServer>
#include <optional>

#include "Comum.h"

namespace sim {

struct AberturaHttp {
  QFile* registro = nullptr;  // the log every request is appended to, when asked for
  QString senha;              // read from the environment variable --segredo names
  bool tls = false;
  quint16 porta = 0;
};

// Opens the log into `registro` (which must outlive the server), sets up TLS and listens on the
// loopback. On failure tells why and returns nothing.
inline std::optional<AberturaHttp> abrirServidorHttp(QAbstractHttpServer& servidor, const QCommandLineParser& cl,
                                                     QFile& registro) {
  AberturaHttp a;
  if (cl.isSet(QStringLiteral("segredo")))
    a.senha = qEnvironmentVariable(cl.value(QStringLiteral("segredo")).toLocal8Bit().constData());
  if (cl.isSet(QStringLiteral("registro"))) {
    registro.setFileName(cl.value(QStringLiteral("registro")));
    if (!registro.open(QIODevice::Append)) {
      dizer(QStringLiteral("ERRO ") + registro.errorString());
      return std::nullopt;
    }
    a.registro = &registro;
  }
  if (cl.isSet(QStringLiteral("certificado"))) {
    QFile c(cl.value(QStringLiteral("certificado")));
    QFile k(cl.value(QStringLiteral("chave")));
    if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly)) {
      dizer(QStringLiteral("ERRO certificado ou chave ilegível"));
      return std::nullopt;
    }
    servidor.sslSetup(QSslCertificate(c.readAll(), QSsl::Pem), QSslKey(k.readAll(), QSsl::Rsa, QSsl::Pem));
    a.tls = true;
  }
  a.porta = servidor.listen(QHostAddress::LocalHost, quint16(cl.value(QStringLiteral("porta")).toUInt()));
  if (a.porta == 0) {
    dizer(QStringLiteral("ERRO a porta não pôde ser aberta"));
    return std::nullopt;
  }
  return a;
}

inline void anunciarPronto(const AberturaHttp& a) {
  dizer(QStringLiteral("PRONTO %1 %2").arg(a.tls ? QStringLiteral("https") : QStringLiteral("http")).arg(a.porta));
}

}  // namespace sim
