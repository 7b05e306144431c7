/*
 * Turns libpq's protocol trace on for the connection behind a Qt database, runs the action, then
 * reads the trace back from a temporary file. Only lines the client sent (first field F) are kept.
 * Each Query or Sync counts as one round trip, so a Parse, Bind, Execute, Sync exchange counts 1
 * and two simple queries count 2.
 */
#include "tests/support/IdasVoltas.h"

#include <libpq-fe.h>

#include <QSqlDriver>
#include <QVariant>
#include <cstdio>
#include <stdexcept>

namespace kovra::teste {

namespace {
PGconn* conexaoPg(const QSqlDatabase& db) {
  if (!db.isValid() || !db.driver()) return nullptr;
  const QVariant v = db.driver()->handle();
  // Accepts either type name under which the driver's handle may carry the PGconn pointer.
  if (v.isValid() && (qstrcmp(v.typeName(), "pg_conn*") == 0 || qstrcmp(v.typeName(), "PGconn*") == 0))
    return *static_cast<PGconn* const*>(v.data());
  return nullptr;
}
}  // namespace

TracoConexao rastrear(const QSqlDatabase& db, const std::function<void()>& acao) {
  PGconn* c = conexaoPg(db);
  if (!c) throw std::runtime_error("not a PostgreSQL connection");
  FILE* arquivo = std::tmpfile();
  if (!arquivo) throw std::runtime_error("no temporary file for the trace");
  PQtrace(c, arquivo);
  PQsetTraceFlags(c, PQTRACE_SUPPRESS_TIMESTAMPS);
  try {
    acao();
  } catch (...) {
    // Tracing is stopped before the file is closed, and the exception is then passed on.
    PQuntrace(c);
    std::fclose(arquivo);
    throw;
  }
  PQuntrace(c);
  std::fflush(arquivo);
  std::rewind(arquivo);
  TracoConexao t;
  char linha[8192];
  while (std::fgets(linha, sizeof linha, arquivo)) {
    // "F\t<length>\t<message>\t<contents>" for what the client sent.
    const QStringList campos = QString::fromUtf8(linha).split(QLatin1Char('\t'));
    if (campos.size() < 3 || campos[0] != QLatin1String("F")) continue;
    const QString mensagem = campos[2].trimmed();
    t.mensagens << mensagem;
    if (mensagem == QLatin1String("Query") || mensagem == QLatin1String("Sync")) ++t.idasEVoltas;
    if (mensagem == QLatin1String("Query") && campos.size() > 3) t.consultas << campos.mid(3).join(QLatin1Char('\t')).trimmed();
  }
  std::fclose(arquivo);
  return t;
}

}  // namespace kovra::teste
