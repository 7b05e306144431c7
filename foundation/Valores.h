#pragma once
// Whole numbers from values read from the database: NUMERIC as exact text, integers, doubles, or
// null. Exact text never passes through double on the way.
#include <QVariant>

namespace kovra {

// A value read as an integer: codes, counts, 0/1 switches, and the settings the ERP stores as
// numbers and reads as integers (the scale and reader parameters). These hold whole numbers; a
// fraction that slips in is rounded to the nearest whole number, a half away from zero (so a
// setting stored as 2.9999 reads 3, never 2). Null, empty or not a number: 0. The one helper for
// this: the panel, the devices and the station all read whole numbers through it.
qint64 inteiro(const QVariant& v);

}  // namespace kovra
