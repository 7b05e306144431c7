#pragma once
// The shared routines of the data module as the screens call them: the routine reports (see
// foundation/U_Datamodule_Library.h) and here its message is shown the way the screens show it.
#include <QString>

#include "foundation/U_Datamodule_Library.h"

namespace kovra {

// Calls the procedure configured for an integration resource; when it is not configured or it
// fails, shows the message as information and returns false.
bool ExecutaRecursoProtheus(RecursoIntegracao recurso, const QString& chave, OperacaoIntegracao operacao,
                            const QString& extra = {});

}  // namespace kovra
