#pragma once
// Database rows turned into JSON objects keyed by their lower-case column names, as the outside
// services read them:
//   text                    JSON string (null → "")
//   integer and decimal     JSON number (null → 0); decimals from their exact text
//   money                   JSON string formatted "0.00##" with a point (null → "0.00")
//   date and time           "yyyy-mm-dd hh:nn:ss" (null → JSON null)
//   date                    "yyyy-mm-dd" (null → JSON null)
//   time                    "hh:nn:ss" (null → JSON null)
//   boolean                 JSON true / false (null → false)
// The kind of a column is the database's (the result's field type); the caller names the money
// columns, which the database keeps as plain decimals.
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QVariant>

namespace kovra {

class Consulta;

enum class TipoColunaJson { Texto, Inteiro, Decimal, Dinheiro, DataHora, Data, Hora, Logico };

// The kind of a column from its field type (as the driver reports it).
TipoColunaJson tipoColunaJson(QMetaType tipo);
// One value of a column of that kind.
QJsonValue valorJson(TipoColunaJson tipo, const QVariant& valor);
// The current row of an open query, without the columns in `excluir` (names in any case).
QJsonObject linhaJson(const Consulta& q, const QSet<QString>& colunasDinheiro = {}, const QSet<QString>& excluir = {});

}  // namespace kovra
