/*
 * Rebuilds Qt PostgreSQL driver values from a raw libpq result. tipoDoDriver maps each column's
 * type number to the Qt type the driver reports, and valorDoDriver turns the server's text into a
 * QVariant of that type. ResultadoPg owns the PGresult and answers row, column and record queries
 * through them. In the other direction, parametrosEmTexto turns bound values into libpq text
 * parameters only when every value is a string, a whole number or NULL.
 */
#include "foundation/ResultadoPg.h"

#include <libpq-fe.h>

#include <QDate>
#include <QDateTime>
#include <QSqlField>
#include <QTime>

#include <limits>

namespace kovra {

namespace {
// The server's type numbers (pg_type.oid) the driver tells apart.
enum : unsigned {
  Bool = 16, Bytea = 17, Int8 = 20, Int2 = 21, Int4 = 23, RegProc = 24, Xid = 28, Cid = 29,
  Float4 = 700, Float8 = 701, AbsTime = 702, RelTime = 703, Date = 1082, Time = 1083, Timestamp = 1114,
  TimestampTz = 1184, TimeTz = 1266, Numeric = 1700,
};
}  // namespace

// Types not listed here, such as text or varchar, read as QString.
QMetaType tipoDoDriver(unsigned oid) {
  switch (oid) {
    case Bool: return QMetaType::fromType<bool>();
    case Int8: return QMetaType::fromType<qlonglong>();
    case Int2: case Int4: case RegProc: case Xid: case Cid: return QMetaType::fromType<int>();
    case Numeric: case Float4: case Float8: return QMetaType::fromType<double>();
    case AbsTime: case RelTime: case Date: return QMetaType::fromType<QDate>();
    case Time: case TimeTz: return QMetaType::fromType<QTime>();
    case Timestamp: case TimestampTz: return QMetaType::fromType<QDateTime>();
    case Bytea: return QMetaType::fromType<QByteArray>();
    default: return QMetaType::fromType<QString>();
  }
}

QVariant valorDoDriver(const char* texto, unsigned oid, bool nulo) {
  const QMetaType tipo = tipoDoDriver(oid);
  // A NULL keeps the column's type: a null QVariant of it, so typeId still tells the column's
  // kind.
  if (nulo) return QVariant(tipo, nullptr);
  switch (tipo.id()) {
    case QMetaType::Bool: return QVariant(texto[0] == 't');
    case QMetaType::QString: return QString::fromUtf8(texto);
    case QMetaType::LongLong: {
      const QByteArray t = QByteArray::fromRawData(texto, int(qstrlen(texto)));
      // A leading minus parses as qlonglong and anything else as qulonglong: "-5" gives a
      // qlonglong, "5" a qulonglong.
      return texto[0] == '-' ? QVariant(t.toLongLong()) : QVariant(t.toULongLong());
    }
    case QMetaType::Int: return QVariant(atoi(texto));
    case QMetaType::Double: {
      // The variant is then a QString although tipoDoDriver reports double for the column, so a
      // NUMERIC's digits are not rounded through a binary double.
      if (oid == Numeric) return QString::fromLatin1(texto);  // exact: QSql::HighPrecision
      bool ok = false;
      double d = QByteArray::fromRawData(texto, int(qstrlen(texto))).toDouble(&ok);
      // When the text is not a number, the server's spellings of NaN and the infinities are
      // mapped; any other text gives an invalid QVariant.
      if (!ok) {
        if (qstricmp(texto, "NaN") == 0) d = std::numeric_limits<double>::quiet_NaN();
        else if (qstricmp(texto, "Infinity") == 0) d = std::numeric_limits<double>::infinity();
        else if (qstricmp(texto, "-Infinity") == 0) d = -std::numeric_limits<double>::infinity();
        else return QVariant();
      }
      return d;
    }
    case QMetaType::QDate: return QDate::fromString(QString::fromLatin1(texto), Qt::ISODate);
    case QMetaType::QTime: return QTime::fromString(QString::fromLatin1(texto), Qt::ISODate);
    case QMetaType::QDateTime:
      return QDateTime::fromString(QString::fromLatin1(texto), Qt::ISODate).toLocalTime();
    case QMetaType::QByteArray: {
      size_t n = 0;
      // libpq allocates the decoded bytes; they are copied into the QByteArray before PQfreemem
      // releases them.
      unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(texto), &n);
      QByteArray r(reinterpret_cast<const char*>(bytes), qsizetype(n));
      PQfreemem(bytes);
      return r;
    }
    default: return QVariant();
  }
}

ResultadoPg::ResultadoPg(pg_result* resultado) : m_resultado(resultado) {}
ResultadoPg::~ResultadoPg() { PQclear(m_resultado); }

bool ResultadoPg::comLinhas() const { return PQresultStatus(m_resultado) == PGRES_TUPLES_OK; }
int ResultadoPg::linhas() const { return PQntuples(m_resultado); }
int ResultadoPg::colunas() const { return PQnfields(m_resultado); }
QString ResultadoPg::nomeColuna(int coluna) const { return QString::fromUtf8(PQfname(m_resultado, coluna)); }

QVariant ResultadoPg::valor(int linha, int coluna) const {
  // Outside the result's bounds the answer is an invalid QVariant, with no call into libpq.
  if (linha < 0 || linha >= linhas() || coluna < 0 || coluna >= colunas()) return {};
  return valorDoDriver(PQgetvalue(m_resultado, linha, coluna), PQftype(m_resultado, coluna),
                       PQgetisnull(m_resultado, linha, coluna) != 0);
}

// PQcmdTuples gives an empty text for commands without a count, which toInt reads as 0.
int ResultadoPg::linhasAfetadas() const { return QByteArray(PQcmdTuples(m_resultado)).toInt(); }

QSqlRecord ResultadoPg::registro() const {
  QSqlRecord r;
  for (int i = 0; i < colunas(); ++i) {
    QSqlField f(nomeColuna(i), tipoDoDriver(PQftype(m_resultado, i)));
    // libpq gives -1 for a variable-length type's size and for a column without a type modifier.
    f.setLength(PQfsize(m_resultado, i));
    f.setPrecision(PQfmod(m_resultado, i));
    r.append(f);
  }
  return r;
}

QVector<const char*> ParametrosTexto::ponteiros() const {
  QVector<const char*> p(textos.size());
  for (qsizetype i = 0; i < textos.size(); ++i) p[i] = nulos[i] ? nullptr : textos[i].constData();
  return p;
}

bool valorNulo(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return true;
  switch (v.typeId()) {
    // A QString counts as NULL only when it is null, not when it is empty: QString() is NULL,
    // while QString("") is the empty text.
    case QMetaType::QString: return v.toString().isNull();
    case QMetaType::QByteArray: return v.toByteArray().isNull();
    case QMetaType::QDateTime: return v.toDateTime().isNull();
    case QMetaType::QDate: return v.toDate().isNull();
    case QMetaType::QTime: return v.toTime().isNull();
    default: return false;
  }
}

std::optional<ParametrosTexto> parametrosEmTexto(const QVector<QVariant>& valores) {
  ParametrosTexto p;
  p.textos.reserve(valores.size());
  p.nulos.reserve(valores.size());
  for (const QVariant& v : valores) {
    const bool nulo = valorNulo(v);
    QByteArray texto;
    switch (v.typeId()) {
      case QMetaType::QString:
        texto = v.toString().toUtf8();
        break;
      case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
      case QMetaType::Short: case QMetaType::UShort:
        texto = v.toString().toLatin1();
        break;
      default:
        // A null of another type, such as a null QDate, still passes as NULL; a non-null one makes
        // the whole set fall back to nullopt.
        if (!nulo) return std::nullopt;  // another kind of value: the driver writes it
    }
    // Values {"A", 3, QVariant()} give textos "A", "3" and an empty array, with nulos false,
    // false, true.
    p.textos << (nulo ? QByteArray() : texto);
    p.nulos << nulo;
  }
  return p;
}

}  // namespace kovra
