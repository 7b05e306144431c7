#pragma once
// The program comments: every SQL statement of a screen begins with its program's comment, so the
// server's statement statistics and logs tell which screen ran it. The one place for them.
#include <QString>

namespace kovra {

// The shipping panel and its dialogs (messages, report, maximum-load release).
inline const QString PRG_EXPEDICAO = QStringLiteral("/*PRG #7842*/");
// The loading station and its rules.
inline const QString PRG_ESTACAO = QStringLiteral("/*PRG #7843*/");

}  // namespace kovra
