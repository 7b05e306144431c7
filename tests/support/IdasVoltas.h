#pragma once
// Counts the round trips that a piece of code makes to the server on one connection: the
// messages that end a request in the PostgreSQL protocol (a simple Query, or the Sync of an
// extended exchange such as a Parse), read from libpq's trace of that connection.
#include <QSqlDatabase>
#include <QStringList>
#include <functional>

namespace kovra::teste {

struct TracoConexao {
  int idasEVoltas = 0;
  QStringList mensagens;  // every message the client sent ("Query", "Parse", "Sync", ...)
  QStringList consultas;  // the text of each simple Query sent
};

TracoConexao rastrear(const QSqlDatabase& db, const std::function<void()>& acao);
inline int idasEVoltas(const QSqlDatabase& db, const std::function<void()>& acao) {
  return rastrear(db, acao).idasEVoltas;
}

}  // namespace kovra::teste
