#pragma once
// What a typed filter criterion may call. The criterion is free SQL text (the feature) and always
// runs read-only under the role kovra_filtro; besides, it may call only functions that read: the
// usual text, number, date and aggregate functions and the keywords written with parentheses.
// Anything else (a session's signals, settings, locks, sleeps, functions that run a query given
// as text, the plant's own routines) is refused before the criterion reaches the server.
#include <QString>

namespace kovra {

// The first name that `criterio` calls as a function and may not call, as written (lower case
// unless quoted); empty when every call is allowed. Strings, quoted names and comments are read as
// the server reads them, so a call hidden in them is neither missed nor invented.
QString funcaoNaoPermitidaNoCriterio(const QString& criterio);

}  // namespace kovra
