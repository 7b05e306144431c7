#pragma once
// Integration secrets. No password of an outside service is kept in the database: a setting holds
// the name of an environment variable of the installation, and the client of the service reads
// the password from it at the moment of the request. Each service has its own names:
//   KOVRA_SEGREDO_WEBHOOK_<NAME>   the webhook service
//   KOVRA_SEGREDO_SEFAZ_<NAME>     the electronic-document gateway (tax-registration check)
// (<NAME>: upper-case letters, digits and underscores). A client accepts only its own service's
// names, so a setting pointed at another service's secret is refused instead of sending that
// secret to whatever host the setting names. The password is never logged, shown or kept; the
// errors name the variable, never a value.
#include <QString>

namespace kovra {

enum class ServicoIntegracao { Webhook, Sefaz };

// "KOVRA_SEGREDO_WEBHOOK_", "KOVRA_SEGREDO_SEFAZ_".
QString prefixoSegredo(ServicoIntegracao servico);

// Whether `nome` is a secret's name meant for `servico`.
bool nomeSegredoDoServico(ServicoIntegracao servico, const QString& nome);

// The password of the secret a setting names, for the service's request. An empty setting means
// no password (an empty result). A name not meant for the service, or a variable that is not set
// or is empty, raises an Erro whose text carries no value.
QString lerSegredoIntegracao(ServicoIntegracao servico, const QString& nomeConfigurado);

// The certificates an installation trusts for a service besides the system's (a gateway on the
// plant's network with a certificate of the company's own authority): the variable named after
// the secret with "_CA" appended (KOVRA_SEGREDO_SEFAZ_<NAME>_CA) holds the path of a PEM file.
// Empty when the setting names no secret or the variable is not set; a name not meant for the
// service raises as lerSegredoIntegracao does. The path is never logged or shown.
QString caminhoCertificadosIntegracao(ServicoIntegracao servico, const QString& nomeConfigurado);

}  // namespace kovra
