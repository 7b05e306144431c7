#pragma once
// Numbers and dates as the plant reads them (Brazilian Portuguese): "1.010,000", "dd/mm/yyyy".
//
// Number masks follow the ERP's display formats:
//   0   a digit that is always written          #   a digit written only when significant
//   .   the decimal point (written as ",")      ,   anywhere in the integer part: thousands
//                                                   separators (written as ".")
//   'x' or "x"  literal text                    ;   sections: positive;negative;zero
// The number of placeholders after the point gives the decimals (rounded half away from zero);
// zeros among them are always written, "#" only when not zero. "#####" writes nothing for 0.
// An empty mask writes the number as it is, with its significant decimals.
//
// Values are formatted from exact decimal text (NUMERIC as it arrives from the database), from
// integers, or from doubles (taken by their shortest exact text, so 1.005 is 1.005).
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace kovra {

QString formatarNumero(const QString& textoDecimal, const QString& mascara);
QString formatarNumero(double valor, const QString& mascara);
QString formatarNumero(qint64 valor, const QString& mascara);
inline QString formatarNumero(int valor, const QString& mascara) { return formatarNumero(qint64(valor), mascara); }
inline QString formatarNumero(const char* textoDecimal, const QString& mascara) {
  return formatarNumero(QString::fromUtf8(textoDecimal), mascara);
}
// A scaled integer (grams with casas = 3 are kilograms).
QString formatarEscalado(qint64 valor, int casas, const QString& mascara);
// Any value read from the database: null → "", numbers by the mask, dates as dd/mm/yyyy; text is
// formatted as a number (NUMERIC arrives as text) only when a mask is given.
QString formatarValor(const QVariant& valor, const QString& mascara = {});

QString formatarData(const QDate& data);          // "dd/mm/yyyy"
QString formatarData(const QDateTime& dataHora);  // "dd/mm/yyyy"
QString formatarDataHora(const QDateTime& dataHora);  // "dd/mm/yyyy hh:mm:ss"

// A date typed as dd/mm/yyyy (day and month with one or two digits, four-digit year).
std::optional<QDate> lerData(const QString& texto);
// A number typed by a user, Brazilian ("1.010,5") or plain ("1010.5"); the result is the plain
// decimal text ("1010.5"), or nothing when the text is not a number.
std::optional<QString> lerNumero(const QString& texto);

}  // namespace kovra
