#include "integrations/FalhaRede.h"

#include <QNetworkReply>

namespace kovra {

QString textoFalhaRede(const QNetworkReply* r, const QUrl& url) {
  const QString servidor = url.host() + (url.port() > 0 ? QStringLiteral(":%1").arg(url.port()) : QString());
  // An aborted reply reports OperationCanceledError, and so does a reply cut off by a transfer
  // time-out, so both read as a time-out. Errors not listed get the generic text with Qt's own
  // description.
  switch (r->error()) {
    case QNetworkReply::ConnectionRefusedError:
      return QStringLiteral("Conexão recusada pelo servidor ") + servidor + QLatin1Char('.');
    case QNetworkReply::HostNotFoundError:
      return QStringLiteral("Servidor ") + url.host() + QStringLiteral(" não encontrado.");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
      return QStringLiteral("Tempo esgotado aguardando o servidor ") + servidor + QLatin1Char('.');
    case QNetworkReply::RemoteHostClosedError:
      return QStringLiteral("O servidor ") + servidor + QStringLiteral(" encerrou a comunicação.");
    case QNetworkReply::SslHandshakeFailedError:
      return QStringLiteral("Certificado do servidor ") + servidor + QStringLiteral(" não é confiável: ") + r->errorString();
    default:
      return QStringLiteral("Falha de comunicação com o servidor ") + servidor + QStringLiteral(": ") + r->errorString();
  }
}

}  // namespace kovra
