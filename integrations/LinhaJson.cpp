#include "integrations/LinhaJson.h"

#include <QDateTime>
#include <QSqlField>
#include <QSqlRecord>

#include "forms/Formatacao.h"
#include "foundation/Dados.h"

namespace kovra {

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
  return QJsonValue::Null;
}

QJsonObject linhaJson(const Consulta& q, const QSet<QString>& colunasDinheiro, const QSet<QString>& excluir) {
  QSet<QString> dinheiro, fora;
  for (const QString& c : colunasDinheiro) dinheiro.insert(c.toLower());
  for (const QString& c : excluir) fora.insert(c.toLower());
  QJsonObject o;
  const QSqlRecord r = q.registro();
  for (int i = 0; i < r.count(); ++i) {
    const QString nome = r.fieldName(i).toLower();
    if (fora.contains(nome)) continue;
    const TipoColunaJson tipo = dinheiro.contains(nome) ? TipoColunaJson::Dinheiro : tipoColunaJson(r.field(i).metaType());
    o.insert(nome, valorJson(tipo, q.campo(i)));
  }
  return o;
}

}  // namespace kovra
