#pragma once
// An exact decimal number for the module's rules: weights, capacities, tolerances, pH values and
// day counts as they arrive from NUMERIC columns (exact text). Sums, products, divisions by powers
// of ten and comparisons are exact; nothing passes through a binary floating point.
#include <QString>
#include <QVariant>
#include <optional>

namespace kovra {

class Decimal {
 public:
  constexpr Decimal() = default;
  Decimal(qint64 inteiro) : m_mantissa(inteiro) {}  // NOLINT: a whole number is a decimal

  // "1010.5", "-0.004", " 20900 ", "1,5" (a decimal comma is accepted too); nothing for text
  // that is not a plain decimal number.
  static std::optional<Decimal> ler(const QString& texto);
  // A value read from the database: NUMERIC as exact text, integers, or a double (by its
  // shortest text). Null or not a number: nothing.
  static std::optional<Decimal> de(const QVariant& valor);
  // As `de`, with `padrao` for null or not a number (the ERP's "missing values read as 0").
  static Decimal ou(const QVariant& valor, const Decimal& padrao);
  static Decimal ou(const QVariant& valor);

  Decimal operator+(const Decimal& o) const;
  Decimal operator-(const Decimal& o) const;
  Decimal operator*(const Decimal& o) const;
  Decimal operator-() const;
  // Divided by 10^n (exact: the scale grows).
  Decimal dividirPorPotenciaDeDez(int n) const;

  int comparar(const Decimal& o) const;
  bool operator==(const Decimal& o) const { return comparar(o) == 0; }
  bool operator!=(const Decimal& o) const { return comparar(o) != 0; }
  bool operator<(const Decimal& o) const { return comparar(o) < 0; }
  bool operator<=(const Decimal& o) const { return comparar(o) <= 0; }
  bool operator>(const Decimal& o) const { return comparar(o) > 0; }
  bool operator>=(const Decimal& o) const { return comparar(o) >= 0; }

  // The shortest exact text: no trailing zeros after the separator, no grouping ("5,5", "24",
  // "-0,004" with separador ',').
  QString texto(QChar separador = QLatin1Char('.')) const;
  // Plain text for SQL parameters and number masks ("1010.5").
  QString textoSql() const { return texto(QLatin1Char('.')); }
  // The text PostgreSQL writes for a NUMERIC of this value and scale: every decimal place kept,
  // trailing zeros included ("1.50", "0.000", "-2"). A sum keeps the larger scale of its terms.
  QString textoComEscala() const;
  double paraDouble() const;
  // The whole part, the fraction cut toward zero ("1.9" → 1, "-1.9" → -1), kept within qint64.
  qint64 parteInteira() const;

 private:
  Decimal(__int128 mantissa, int escala) : m_mantissa(mantissa), m_escala(escala) {}
  static void alinhar(Decimal& a, Decimal& b);
  __int128 m_mantissa = 0;
  int m_escala = 0;  // value = mantissa / 10^escala
};

}  // namespace kovra
