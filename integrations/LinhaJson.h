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
//
// The services read the keys in the order the document lists them, and QJsonObject keeps them
// sorted by name: ObjetoJson keeps them in the order they were added, and QJsonDocument writes
// every key and value (escaping, numbers), so no JSON is written by hand.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QJsonValue>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QVariant>

namespace kovra {

class Consulta;

// A JSON object whose keys keep the order in which they were added.
class ObjetoJson {
 public:
  ObjetoJson& inserir(const QString& chave, const QJsonValue& valor);
  ObjetoJson& inserir(const QString& chave, const ObjetoJson& objeto);
  ObjetoJson& inserir(const QString& chave, const QList<ObjetoJson>& lista);
  bool contem(const QString& chave) const;
  // The object as compact JSON text (UTF-8).
  QByteArray texto() const;
  // The same object, for readers that do not care about the order.
  QJsonObject objeto() const;

 private:
  QList<QPair<QString, QByteArray>> m_membros;  // key, value already written as JSON
};

enum class TipoColunaJson { Texto, Inteiro, Decimal, Dinheiro, DataHora, Data, Hora, Logico };

// The kind of a column from its field type (as the driver reports it).
TipoColunaJson tipoColunaJson(QMetaType tipo);
// One value of a column of that kind.
QJsonValue valorJson(TipoColunaJson tipo, const QVariant& valor);
// The current row of an open query in the order of its columns, without the columns in `excluir`
// (names in any case).
ObjetoJson linhaJson(const Consulta& q, const QSet<QString>& colunasDinheiro = {}, const QSet<QString>& excluir = {});

}  // namespace kovra
