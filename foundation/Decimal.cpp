/*
 * Implements fixed-point decimals held as a 128-bit integer mantissa plus a scale (the count of
 * decimal places), so the value is mantissa / 10^scale. Values come in through text parsing or
 * QVariant conversion. Addition and comparison first bring both operands to a common scale.
 * Multiplication and power-of-ten division throw Erro once the scale would pass 30 places. Text
 * output can either keep the stored scale or drop trailing zeros.
 */
#include "foundation/Decimal.h"

#include <QLocale>
#include <QMetaType>
#include <limits>

#include "foundation/Erros.h"

namespace kovra {

namespace {
// Up to 30 decimal places on a 128-bit mantissa: far beyond any weight, price or percentage.
constexpr int EscalaMaxima = 30;

// Builds 10^n by repeated multiplication; any n of zero or less yields 1.
__int128 potenciaDeDez(int n) {
  __int128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}
}  // namespace

// Accepts an optional sign, digits and at most one '.' or ',' separator, so "-1,50" becomes
// mantissa -150 with scale 2. Input that is empty after trimming, or has no digit at all (such as
// "-" or "."), gives nullopt.
std::optional<Decimal> Decimal::ler(const QString& bruto) {
  const QString t = bruto.trimmed();
  if (t.isEmpty()) return std::nullopt;
  int i = 0;
  bool negativo = false;
  if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
    negativo = t[0] == QLatin1Char('-');
    i = 1;
  }
  __int128 m = 0;
  int escala = 0, digitos = 0;
  bool separador = false;
  for (; i < t.size(); ++i) {
    const QChar c = t[i];
    if (c.isDigit()) {
      // Decimal digits past the 30th are silently dropped rather than rounded.
      if (separador && escala >= EscalaMaxima) continue;  // beyond the precision kept
      // Capping at 36 kept digits keeps the mantissa below 10^36, inside the signed 128-bit range
      // of about 1.7e38.
      if (digitos >= 36) return std::nullopt;
      m = m * 10 + c.digitValue();
      ++digitos;
      if (separador) ++escala;
    } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !separador) {
      separador = true;
    } else {
      return std::nullopt;
    }
  }
  if (digitos == 0) return std::nullopt;
  return Decimal(negativo ? -m : m, escala);
}

std::optional<Decimal> Decimal::de(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
      return Decimal(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      // Shortest round-trip formatting turns 0.1 into "0.1" instead of its longer binary
      // expansion, and then parses that like user text.
      return ler(QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest));
    default:
      return ler(v.toString());
  }
}

Decimal Decimal::ou(const QVariant& valor, const Decimal& padrao) {
  const std::optional<Decimal> d = de(valor);
  return d ? *d : padrao;
}

Decimal Decimal::ou(const QVariant& valor) { return ou(valor, Decimal()); }

void Decimal::alinhar(Decimal& a, Decimal& b) {
  if (a.m_escala < b.m_escala) {
    a.m_mantissa *= potenciaDeDez(b.m_escala - a.m_escala);
    a.m_escala = b.m_escala;
  } else if (b.m_escala < a.m_escala) {
    b.m_mantissa *= potenciaDeDez(a.m_escala - b.m_escala);
    b.m_escala = a.m_escala;
  }
}

Decimal Decimal::operator+(const Decimal& o) const {
  Decimal a = *this, b = o;
  alinhar(a, b);
  return Decimal(a.m_mantissa + b.m_mantissa, a.m_escala);
}

Decimal Decimal::operator-(const Decimal& o) const { return *this + (-o); }

Decimal Decimal::operator-() const { return Decimal(-m_mantissa, m_escala); }

Decimal Decimal::operator*(const Decimal& o) const {
  // Scales add under multiplication: 1.5 * 0.2 gives 30 at scale 2, which trims to 3 at scale 1,
  // that is 0.3.
  Decimal r(m_mantissa * o.m_mantissa, m_escala + o.m_escala);
  // Drop trailing zeros so the scale stays small.
  while (r.m_escala > 0 && r.m_mantissa % 10 == 0) {
    r.m_mantissa /= 10;
    --r.m_escala;
  }
  if (r.m_escala > EscalaMaxima) throw Erro(QStringLiteral("Número com casas decimais demais"));
  return r;
}

// Dividing by 10^n only raises the scale and leaves the mantissa as it is.
Decimal Decimal::dividirPorPotenciaDeDez(int n) const {
  if (m_escala + n > EscalaMaxima) throw Erro(QStringLiteral("Número com casas decimais demais"));
  return Decimal(m_mantissa, m_escala + n);
}

int Decimal::comparar(const Decimal& o) const {
  Decimal a = *this, b = o;
  alinhar(a, b);
  return a.m_mantissa < b.m_mantissa ? -1 : a.m_mantissa > b.m_mantissa ? 1 : 0;
}

QString Decimal::texto(QChar separador) const {
  __int128 m = m_mantissa;
  int escala = m_escala;
  // Trims trailing zeros so that 2.50 prints as "2.5", while textoComEscala keeps them.
  while (escala > 0 && m % 10 == 0) {
    m /= 10;
    --escala;
  }
  return Decimal(m, escala).textoComEscala().replace(QLatin1Char('.'), separador);
}

QString Decimal::textoComEscala() const {
  __int128 m = m_mantissa;
  const int escala = m_escala;
  const bool negativo = m < 0;
  if (negativo) m = -m;
  QString digitos;
  do {
    digitos.prepend(QChar('0' + int(m % 10)));
    m /= 10;
  } while (m > 0);
  while (digitos.size() <= escala) digitos.prepend(QLatin1Char('0'));
  if (escala > 0) digitos.insert(digitos.size() - escala, QLatin1Char('.'));
  return negativo ? QLatin1Char('-') + digitos : digitos;
}

double Decimal::paraDouble() const { return textoSql().toDouble(); }

qint64 Decimal::parteInteira() const {
  // Truncates toward zero, so -2.7 gives -2. The result is clamped to the qint64 range.
  const __int128 n = m_mantissa / potenciaDeDez(m_escala);  // integer division cuts toward zero
  constexpr __int128 maximo = std::numeric_limits<qint64>::max();
  constexpr __int128 minimo = std::numeric_limits<qint64>::min();
  return qint64(n > maximo ? maximo : n < minimo ? minimo : n);
}

}  // namespace kovra
