// A statement's result read straight from libpq, each value converted exactly as Qt's PostgreSQL
// driver converts it (with QSql::HighPrecision: NUMERIC as its text), so a caller cannot tell
// which of the two read it.
#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>

struct pg_result;  // libpq's PGresult

namespace kovra {

// The type the driver gives a column of the server's type `oid`.
QMetaType tipoDoDriver(unsigned oid);
// The value the driver reads from the server's text `texto` of type `oid` (null: `nulo`).
QVariant valorDoDriver(const char* texto, unsigned oid, bool nulo);

class ResultadoPg {
 public:
  explicit ResultadoPg(pg_result* resultado);  // takes it over
  ~ResultadoPg();
  ResultadoPg(const ResultadoPg&) = delete;
  ResultadoPg& operator=(const ResultadoPg&) = delete;

  bool comLinhas() const;  // a result with rows (SELECT, RETURNING), however many
  int linhas() const;
  int colunas() const;
  QString nomeColuna(int coluna) const;
  QVariant valor(int linha, int coluna) const;
  int linhasAfetadas() const;
  QSqlRecord registro() const;

 private:
  pg_result* m_resultado;
};

// Whether the driver takes the value as NULL (as its own bound values are judged).
bool valorNulo(const QVariant& v);

// The text of each value for a statement's parameters, when every value has a text the server
// reads as it reads the driver's literal of it (strings, whole numbers, NULL); nothing otherwise.
struct ParametrosTexto {
  QVector<QByteArray> textos;
  QVector<bool> nulos;
  // For libpq: pointers into `textos`, null for NULL (valid while this lives unchanged).
  QVector<const char*> ponteiros() const;
};
std::optional<ParametrosTexto> parametrosEmTexto(const QVector<QVariant>& valores);

}  // namespace kovra
