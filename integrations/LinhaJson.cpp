/*
 * Writes JSON objects whose members keep the order they were added in, and turns database rows
 * into such objects. ObjetoJson stores each member as its key plus a value already rendered to
 * JSON text, and texto() joins them. tipoColunaJson picks a kind from the driver's field type,
 * valorJson renders one value of that kind, and linhaJson combines the two over every column of a
 * query's current row.
 */
#include "integrations/LinhaJson.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlField>
#include <QSqlRecord>

#include "forms/Formatacao.h"
#include "foundation/Dados.h"

namespace kovra {

namespace {
// One value as JSON text, written by QJsonDocument (inside an array, whose brackets are dropped).
QByteArray textoJson(const QJsonValue& v) {
  // QJsonDocument writes only arrays and objects, so the value is wrapped in a one-element array
  // and the brackets are cut off. For example, the string a"b becomes ["a\"b"], which becomes
  // "a\"b".
  const QByteArray t = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
  return t.mid(1, t.size() - 2);
}
}  // namespace

ObjetoJson& ObjetoJson::inserir(const QString& chave, const QJsonValue& valor) {
  // Appends without checking for an existing key, so inserting the same key twice writes it twice.
  m_membros.append({chave, textoJson(valor)});
  return *this;
}

// A nested object is embedded as its own text, so the order of its members is kept as well.
ObjetoJson& ObjetoJson::inserir(const QString& chave, const ObjetoJson& objeto) {
  m_membros.append({chave, objeto.texto()});
  return *this;
}

ObjetoJson& ObjetoJson::inserir(const QString& chave, const QList<ObjetoJson>& lista) {
  // Elements are joined with commas inside brackets, and an empty list gives "[]".
  QByteArray t = "[";
  for (qsizetype i = 0; i < lista.size(); ++i) {
    if (i > 0) t += ',';
    t += lista[i].texto();
  }
  t += ']';
  m_membros.append({chave, t});
  return *this;
}

// A linear search over the members, comparing case-sensitively.
bool ObjetoJson::contem(const QString& chave) const {
  for (const auto& m : m_membros)
    if (m.first == chave) return true;
  return false;
}

QByteArray ObjetoJson::texto() const {
  QByteArray t = "{";
  for (qsizetype i = 0; i < m_membros.size(); ++i) {
    if (i > 0) t += ',';
    // The key goes through textoJson so that quotes and control characters in it are escaped the
    // same way as values.
    t += textoJson(m_membros[i].first) + ':' + m_membros[i].second;
  }
  t += '}';
  return t;
}

// Round-trips through the text, so this object loses the insertion order.
QJsonObject ObjetoJson::objeto() const { return QJsonDocument::fromJson(texto()).object(); }

TipoColunaJson tipoColunaJson(QMetaType tipo) {
  switch (tipo.id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::SChar:
    case QMetaType::UChar:
      // All signed and unsigned integer types map to one kind. Any type not listed, including
      // strings, falls to Texto.
      return TipoColunaJson::Inteiro;
    case QMetaType::Float:
    case QMetaType::Double:
      return TipoColunaJson::Decimal;
    case QMetaType::QDateTime:
      return TipoColunaJson::DataHora;
    case QMetaType::QDate:
      return TipoColunaJson::Data;
    case QMetaType::QTime:
      return TipoColunaJson::Hora;
    case QMetaType::Bool:
      return TipoColunaJson::Logico;
    default:
      return TipoColunaJson::Texto;
  }
}

QJsonValue valorJson(TipoColunaJson tipo, const QVariant& valor) {
  const bool nulo = !valor.isValid() || valor.isNull();
  switch (tipo) {
    case TipoColunaJson::Texto:
      return nulo ? QString() : valor.toString();
    case TipoColunaJson::Inteiro:
      return nulo ? qint64(0) : valor.toLongLong();
    // The value may arrive as text. "12" stays the JSON integer 12, while "12.50" fails toLongLong
    // and becomes the double 12.5. Parsing the text directly avoids a detour through double for
    // whole values.
    case TipoColunaJson::Decimal: {
      if (nulo) return 0;
      // NUMERIC arrives as exact text; integral values stay integers.
      const QString t = valor.toString().trimmed();
      bool ok = false;
      const qint64 inteiro = t.toLongLong(&ok);
      if (ok) return inteiro;
      return t.toDouble();
    }
    case TipoColunaJson::Dinheiro: {
      // A null value is formatted as "0". If the formatting uses a comma as the decimal separator,
      // the comma is turned into a point.
      const QString t = nulo ? QStringLiteral("0") : valor.toString().trimmed();
      return formatarNumero(t, QStringLiteral("0.00##")).replace(QLatin1Char(','), QLatin1Char('.'));
    }
    case TipoColunaJson::DataHora:
      return nulo ? QJsonValue(QJsonValue::Null) : QJsonValue(valor.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case TipoColunaJson::Data:
      return nulo ? QJsonValue(QJsonValue::Null) : QJsonValue(valor.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case TipoColunaJson::Hora:
      return nulo ? QJsonValue(QJsonValue::Null) : QJsonValue(valor.toTime().toString(QStringLiteral("HH:mm:ss")));
    case TipoColunaJson::Logico:
      return nulo ? false : valor.toBool();
  }
  // Reached only for a value outside the enumeration.
  return QJsonValue::Null;
}

ObjetoJson linhaJson(const Consulta& q, const QSet<QString>& colunasDinheiro, const QSet<QString>& excluir) {
  // Both name sets are lower-cased, as is each field name, so the caller's names match in any
  // case.
  QSet<QString> dinheiro, fora;
  for (const QString& c : colunasDinheiro) dinheiro.insert(c.toLower());
  for (const QString& c : excluir) fora.insert(c.toLower());
  ObjetoJson o;
  const QSqlRecord r = q.registro();
  for (int i = 0; i < r.count(); ++i) {
    const QString nome = r.fieldName(i).toLower();
    if (fora.contains(nome)) continue;
    // A money column overrides the driver's type, because the database stores money as a plain
    // decimal.
    const TipoColunaJson tipo = dinheiro.contains(nome) ? TipoColunaJson::Dinheiro : tipoColunaJson(r.field(i).metaType());
    o.inserir(nome, valorJson(tipo, q.campo(i)));
  }
  return o;
}

}  // namespace kovra
