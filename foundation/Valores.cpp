#include "foundation/Valores.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace kovra {

namespace {

qint64 deDouble(double d) {
  if (!std::isfinite(d)) return 0;
  const double r = std::round(d);  // a half away from zero
  constexpr double limite = 9.2e18;
  return qint64(std::clamp(r, -limite, limite));
}

// "-123.456" as a whole number, from its digits; nothing when the text is not a plain decimal.
std::optional<qint64> deTexto(const QString& bruto) {
  const QString t = bruto.trimmed();
  int i = 0;
  const bool negativo = i < t.size() && t[i] == u'-';
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ++i;
  const int inicioInteira = i;
  while (i < t.size() && t[i].isDigit()) ++i;
  const int fimInteira = i;
  bool arredondaParaCima = false;
  if (i < t.size() && t[i] == u'.') {
    ++i;
    const int inicioFracao = i;
    while (i < t.size() && t[i].isDigit()) ++i;
    if (i == inicioFracao && fimInteira == inicioInteira) return std::nullopt;
    arredondaParaCima = i > inicioFracao && t[inicioFracao] >= u'5';
  } else if (fimInteira == inicioInteira) {
    return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  bool ok = true;
  qint64 n = fimInteira > inicioInteira ? t.mid(inicioInteira, fimInteira - inicioInteira).toLongLong(&ok) : 0;
  if (!ok) return std::nullopt;
  if (arredondaParaCima && n < std::numeric_limits<qint64>::max()) ++n;
  return negativo ? -n : n;
}

}  // namespace

std::optional<qint64> inteiroOpcional(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  switch (v.typeId()) {
    // The driver's kinds of whole numbers, taken as they are (toLongLong converts through the
    // meta-type system even to the type held).
    case QMetaType::LongLong:
      return v.value<qlonglong>();
    case QMetaType::ULongLong:
      return qint64(v.value<qulonglong>());
    case QMetaType::Int:
      return v.value<int>();
    case QMetaType::Bool:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
      return deDouble(v.toDouble());
    default:
      break;
  }
  const QString t = v.toString();
  if (const auto n = deTexto(t)) return n;
  bool ok = false;
  const double d = t.trimmed().toDouble(&ok);  // "1e3" and the like
  if (!ok) return std::nullopt;
  return deDouble(d);
}

qint64 inteiro(const QVariant& v) { return inteiroOpcional(v).value_or(0); }

MesmoTexto::MesmoTexto(QString texto) : m_texto(std::move(texto)) {
  bool ok = false;
  const qint64 n = m_texto.toLongLong(&ok);
  if (ok && QString::number(n) == m_texto) m_numero = n;
}

bool MesmoTexto::operator()(const QVariant& v) const {
  // A whole number's text is its digits, with a sign when negative: it is `texto` exactly when
  // its value is the one `texto` writes.
  if (m_numero && !v.isNull()) {
    switch (v.typeId()) {
      case QMetaType::LongLong: return v.value<qlonglong>() == *m_numero;
      case QMetaType::Int: return v.value<int>() == *m_numero;
      case QMetaType::ULongLong: return *m_numero >= 0 && v.value<qulonglong>() == quint64(*m_numero);
      default: break;
    }
  }
  return v.toString() == m_texto;
}

}  // namespace kovra
