/*
 * Converts between Peso's exact integer count of 10^-9 kg and scaled integers or decimal text,
 * checking every multiplication and addition for qint64 overflow so that bad input yields an empty
 * optional instead of a wrong weight. Every conversion that drops decimals goes through
 * dividirArredondandoPar, so gramas, texto and textoBr all round half to even in the same way.
 */
#include "devices/Peso.h"

#include <limits>

namespace kovra {

namespace {
constexpr qint64 potencia10(int n) {
  qint64 r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}
}  // namespace

// C++ division truncates toward zero, so a negative quotient that needs rounding moves one step
// further from zero. With d = 10: 25 gives 2 (half, 2 is even), 35 gives 4, -35 gives -4, and 26
// gives 3.
qint64 dividirArredondandoPar(qint64 v, qint64 d) {
  qint64 q = v / d;
  qint64 r = v % d;
  if (r == 0) return q;
  const qint64 r2 = (r < 0 ? -r : r);
  const bool negativo = v < 0;
  // Compare 2r with d without overflow.
  const bool maisDaMetade = r2 > d - r2;
  const bool metade = r2 == d - r2;
  if (maisDaMetade || (metade && (q % 2 != 0))) q += negativo ? -1 : 1;
  return q;
}

std::optional<Peso> Peso::deUnidades(qint64 unidades, int casas) {
  if (casas < 0 || casas > CasasMaximas) return std::nullopt;
  const qint64 fator = potencia10(CasasMaximas - casas);
  qint64 r;
  if (__builtin_mul_overflow(unidades, fator, &r)) return std::nullopt;
  return Peso(r);
}

std::optional<Peso> Peso::deTexto(const QString& texto) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) return std::nullopt;
  int i = 0;
  bool negativo = false;
  if (t[0] == u'-' || t[0] == u'+') {
    negativo = t[0] == u'-';
    i = 1;
  }
  qint64 unidades = 0;
  int casas = -1;  // -1: no separator yet
  bool algumDigito = false;
  for (; i < t.size(); ++i) {
    const QChar c = t[i];
    if (c >= u'0' && c <= u'9') {
      algumDigito = true;
      // Digits build one integer whatever the separator, and casas counts the digits after it, so
      // "-1,50" gives -150 at two decimals.
      if (__builtin_mul_overflow(unidades, qint64(10), &unidades)) return std::nullopt;
      if (__builtin_add_overflow(unidades, qint64(c.unicode() - u'0'), &unidades)) return std::nullopt;
      if (casas >= 0) ++casas;
    } else if ((c == u',' || c == u'.') && casas < 0) {
      casas = 0;
    } else {
      return std::nullopt;
    }
  }
  if (!algumDigito) return std::nullopt;
  auto p = deUnidades(negativo ? -unidades : unidades, casas < 0 ? 0 : casas);
  return p;
}

qint64 Peso::gramas() const { return dividirArredondandoPar(m_v, Escala / 1000); }

QString Peso::texto(int casas) const {
  if (casas < 0) casas = 0;
  if (casas > CasasMaximas) casas = CasasMaximas;
  const qint64 fator = potencia10(CasasMaximas - casas);
  // With three decimals, an internal 1 234 500 000 (1.2345 kg) divides by 10^6 to 1234 (half,
  // even), then splits at 1000 into "1" and "234", giving "1.234". The sign is added separately,
  // so -5 at three decimals shows "-0.005".
  const qint64 v = dividirArredondandoPar(m_v, fator);
  const qint64 absv = v < 0 ? -v : v;
  const qint64 base = potencia10(casas);
  QString s = QString::number(absv / base);
  if (casas > 0) s += u'.' + QString::number(absv % base).rightJustified(casas, u'0');
  return (v < 0 ? QStringLiteral("-") : QString()) + s;
}

QString Peso::textoBr(int casas) const {
  QString s = texto(casas);
  return s.replace(u'.', u',');
}

std::optional<Peso> Peso::divididoPorPotencia10(int casas) const {
  if (casas < 0 || casas > CasasMaximas) return std::nullopt;
  const qint64 d = potencia10(casas);
  if (m_v % d != 0) return std::nullopt;
  return Peso(m_v / d);
}

}  // namespace kovra
