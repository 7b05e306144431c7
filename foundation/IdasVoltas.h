#pragma once
// Counts the round trips that a piece of code makes to the server on a connection: the messages
// that end a request in the PostgreSQL protocol (a simple Query, or the Sync of an extended
// exchange such as a Parse), read from libpq's trace of that connection. One simple Query may
// carry several statements, and one pipeline ends with one Sync however many statements it
// sends (BEGIN, a savepoint, a statement): each is one round trip. Used by the tests and the
// benchmarks; the trace costs a file write per message, so it is no tool for production paths.
#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>
#include <vector>

namespace kovra {

struct TracoConexao {
  int idasEVoltas = 0;
  QStringList mensagens;  // every message the client sent ("Query", "Parse", "Sync", ...)
  QStringList consultas;  // the text of each simple Query sent
};

// Traces `db` while `acao` runs. Raises when `db` is not an open PostgreSQL connection.
TracoConexao rastrear(const QSqlDatabase& db, const std::function<void()>& acao);
// Traces every connection of `conexoes` at once while `acao` runs: one trace each, in their order.
std::vector<TracoConexao> rastrearConexoes(const QList<QSqlDatabase>& conexoes, const std::function<void()>& acao);

inline int idasEVoltas(const QSqlDatabase& db, const std::function<void()>& acao) {
  return rastrear(db, acao).idasEVoltas;
}

}  // namespace kovra
