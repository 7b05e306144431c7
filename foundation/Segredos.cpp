/*
 * Maps each integration service to its environment-variable prefix and checks that a configured
 * secret name belongs to that service before anything is read from the environment. Both readers
 * trim the setting and return empty for an empty one. Both refuse another service's name with an
 * Erro that shows only the prefix. lerSegredoIntegracao then requires the variable to be set and
 * non-empty. caminhoCertificadosIntegracao reads the name with "_CA" appended and returns empty
 * when that variable is unset.
 */
#include "foundation/Segredos.h"

#include <QRegularExpression>

#include "foundation/Erros.h"

namespace kovra {

namespace {

// Used only in error texts; an unlisted enum value falls through to an empty description.
QString descricao(ServicoIntegracao servico) {
  switch (servico) {
    case ServicoIntegracao::Webhook: return QStringLiteral("serviço de webhooks");
    case ServicoIntegracao::Sefaz: return QStringLiteral("gateway de documentos eletrônicos (SEFAZ)");
  }
  return {};
}

}  // namespace

QString prefixoSegredo(ServicoIntegracao servico) {
  switch (servico) {
    case ServicoIntegracao::Webhook: return QStringLiteral("KOVRA_SEGREDO_WEBHOOK_");
    case ServicoIntegracao::Sefaz: return QStringLiteral("KOVRA_SEGREDO_SEFAZ_");
  }
  return {};
}

bool nomeSegredoDoServico(ServicoIntegracao servico, const QString& nome) {
  static const QRegularExpression resto(QStringLiteral("^[A-Z0-9_]+$"));
  const QString prefixo = prefixoSegredo(servico);
  // The prefix must start the name, something must follow it, and the rest must be upper-case
  // letters, digits or underscores. For Sefaz, "KOVRA_SEGREDO_SEFAZ_CERT" passes;
  // "KOVRA_SEGREDO_SEFAZ_" alone, "KOVRA_SEGREDO_SEFAZ_cert" and "KOVRA_SEGREDO_WEBHOOK_X" all
  // fail.
  return nome.startsWith(prefixo) && nome.size() > prefixo.size() && resto.match(nome.mid(prefixo.size())).hasMatch();
}

QString lerSegredoIntegracao(ServicoIntegracao servico, const QString& nomeConfigurado) {
  const QString nome = nomeConfigurado.trimmed();
  if (nome.isEmpty()) return {};
  // The setting's value is shown only once it is known to be a name, never a password.
  if (!nomeSegredoDoServico(servico, nome))
    throw Erro(QStringLiteral("A senha configurada para o ") + descricao(servico) +
               QStringLiteral(" não é o nome de um segredo deste serviço (") + prefixoSegredo(servico) +
               QStringLiteral("...). Verifique a configuração da integração."));
  // The name passed the check above, so it is plain ASCII and the Latin-1 conversion loses
  // nothing.
  const QString valor = qEnvironmentVariable(nome.toLatin1().constData());
  if (valor.isEmpty())
    throw Erro(QStringLiteral("O segredo ") + nome + QStringLiteral(" do ") + descricao(servico) +
               QStringLiteral(" não está definido no ambiente da instalação."));
  return valor;
}

QString caminhoCertificadosIntegracao(ServicoIntegracao servico, const QString& nomeConfigurado) {
  const QString nome = nomeConfigurado.trimmed();
  if (nome.isEmpty()) return {};
  if (!nomeSegredoDoServico(servico, nome))
    throw Erro(QStringLiteral("A senha configurada para o ") + descricao(servico) +
               QStringLiteral(" não é o nome de um segredo deste serviço (") + prefixoSegredo(servico) +
               QStringLiteral("...). Verifique a configuração da integração."));
  // Unlike lerSegredoIntegracao, an unset or empty variable is not an error here; the caller gets
  // an empty path.
  return qEnvironmentVariable((nome + QStringLiteral("_CA")).toLatin1().constData());
}

}  // namespace kovra
