#pragma once
// The text of a failed HTTP request, in the plant's language for the failures an operator meets
// (refused, unknown server, time-out, closed connection, untrusted certificate). The webhook
// client and the tax-registration service both report failures with it.
#include <QString>
#include <QUrl>

class QNetworkReply;

namespace kovra {

QString textoFalhaRede(const QNetworkReply* r, const QUrl& url);

}  // namespace kovra
