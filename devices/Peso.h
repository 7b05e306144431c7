#pragma once
// An exact weight in kilograms, as scales send it: a whole number of nanograms of a kilogram
// (10^-9 kg), so any reading with up to nine implied decimals is kept exactly. Never a double.
#include <QString>
#include <QtGlobal>
#include <compare>
#include <optional>

namespace kovra {

class Peso {
 public:
  // Units of one kilogram.
  static constexpr int CasasMaximas = 9;
  static constexpr qint64 Escala = 1'000'000'000;

  constexpr Peso() = default;

  // `unidades` / 10^`casas`, exact; empty when it does not fit or `casas` is outside 0..9.
  static std::optional<Peso> deUnidades(qint64 unidades, int casas);
  static constexpr Peso deGramas(qint64 gramas) { return Peso(gramas * (Escala / 1000)); }
  static constexpr Peso deValorInterno(qint64 v) { return Peso(v); }
  // A decimal text: optional blanks around, optional sign, digits with at most one decimal
  // separator ("," or "."). More decimals than nine, or an overflow, give empty.
  static std::optional<Peso> deTexto(const QString& texto);

  // The weight in grams, rounded half to even.
  qint64 gramas() const;
  qint64 valorInterno() const { return m_v; }
  // "1.234" with the given decimals (rounded half to even), dot as separator.
  QString texto(int casas = 3) const;
  // Brazilian display, e.g. "###0.000" → "1234,500" style digits with a comma.
  QString textoBr(int casas = 3) const;
  // Divided by 10^casas, exact when the result keeps at most nine decimals; empty otherwise.
  std::optional<Peso> divididoPorPotencia10(int casas) const;

  bool zero() const { return m_v == 0; }
  friend constexpr auto operator<=>(Peso a, Peso b) = default;
  friend constexpr Peso operator+(Peso a, Peso b) { return Peso(a.m_v + b.m_v); }
  friend constexpr Peso operator-(Peso a, Peso b) { return Peso(a.m_v - b.m_v); }
  constexpr Peso operator-() const { return Peso(-m_v); }

 private:
  constexpr explicit Peso(qint64 v) : m_v(v) {}
  qint64 m_v = 0;
};

// Rounds `v` / `d` half to even (d > 0).
qint64 dividirArredondandoPar(qint64 v, qint64 d);

}  // namespace kovra
