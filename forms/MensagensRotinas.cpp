/*
 * Wraps the integration-resource call so that a failed or unconfigured result reaches the user as
 * an information message, not only as a false return.
 */
#include "forms/MensagensRotinas.h"

#include "foundation/Dialogos.h"

namespace kovra {

bool ExecutaRecursoProtheus(RecursoIntegracao recurso, const QString& chave, OperacaoIntegracao operacao,
                            const QString& extra) {
  const ResultadoRecursoProtheus r = executarRecursoProtheus(recurso, chave, operacao, extra);
  if (!r) informacao(r.mensagem);
  return r.ok;
}

}  // namespace kovra
