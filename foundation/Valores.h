#pragma once
// Whole numbers from values read from the database: NUMERIC as exact text, integers, doubles, or
// null. Exact text never passes through double on the way.
#include <QString>
#include <QVariant>
#include <optional>

namespace kovra {

// A value read as an integer: codes, counts, 0/1 switches, and the settings the ERP stores as
// numbers and reads as integers (the scale and reader parameters). A fraction is rounded to the
// nearest whole number, a half away from zero (a setting stored as 2.6 reads 3), as the ERP's
// reading of a number as an integer does; a fraction that must be cut says so where it is cut
// (trunc in its statement). Null, empty or not a number: 0. The one helper for this: the panel, the devices and the station all
// read whole numbers through it.
qint64 inteiro(const QVariant& v);
// The same, with nothing for null, empty or not a number (for a default of the caller's).
std::optional<qint64> inteiroOpcional(const QVariant& v);

// Whether a value's text (QVariant::toString) is `texto`: the look-ups that compare every row's
// value with one text. A whole number is compared by its value, which is the same answer without
// writing the text of every row.
class MesmoTexto {
 public:
  explicit MesmoTexto(QString texto);
  bool operator()(const QVariant& v) const;

 private:
  QString m_texto;
  std::optional<qint64> m_numero;  // the number whose text `texto` is, when it is one's
};

}  // namespace kovra
