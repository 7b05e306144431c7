/*
 * Formats numbers through masks without binary floating-point rounding. Every value is first
 * written as decimal text and read into a Decimal of digit strings. It is then rounded on those
 * digits and laid out by a mask of up to three ';'-separated sections (positive, negative, zero),
 * with '.' grouping thousands and ',' before the decimals. formatarValor chooses the route from
 * the QVariant's type, and dates print as dd/MM/yyyy. lerData and lerNumero read typed text back,
 * numbers into plain digits with a dot. Parsed masks are cached per thread.
 */
#include "forms/Formatacao.h"

#include <QHash>
#include <QLocale>
#include <cmath>
#include <optional>
#include <QRegularExpression>

#include "foundation/Erros.h"

namespace kovra {

namespace {

// A decimal number as its digits: value = 0.<digitos> × 10^expoente (sign apart).
struct Decimal {
  // The sign is kept apart from the digits, so a negative zero can occur; every writer tests
  // ehZero before printing '-'.
  bool negativo = false;
  QString inteiro;   // integer digits, no leading zeros ("" for 0)
  QString fracao;    // fraction digits, exact
};

// A plain number (an optional sign, ASCII digits, at most one point), as the database writes
// numbers: read without the expression below, with the same result.
std::optional<Decimal> lerDecimalSimples(QStringView texto) {
  qsizetype i = 0;
  const qsizetype n = texto.size();
  Decimal d;
  if (i < n && (texto[i] == QLatin1Char('+') || texto[i] == QLatin1Char('-'))) d.negativo = texto[i++] == QLatin1Char('-');
  const qsizetype inicio = i;
  qsizetype ponto = -1;
  // Anything other than ASCII digits and one point (blanks inside, exponents, a second point)
  // returns nullopt and sends lerDecimal on to the expression.
  for (; i < n; ++i) {
    const char16_t c = texto[i].unicode();
    if (c == u'.' && ponto < 0) ponto = i;
    else if (c < u'0' || c > u'9') return std::nullopt;
  }
  const qsizetype fimInteiro = ponto < 0 ? n : ponto;
  // At least one digit is needed: "", "-" and "." are refused, while "5." and ".5" are accepted.
  if (fimInteiro == inicio && (ponto < 0 || ponto + 1 == n)) return std::nullopt;
  qsizetype z = inicio;
  while (z < fimInteiro && texto[z] == QLatin1Char('0')) ++z;
  d.inteiro = texto.mid(z, fimInteiro - z).toString();
  if (ponto >= 0) d.fracao = texto.mid(ponto + 1).toString();
  return d;
}

std::optional<Decimal> lerDecimal(const QString& textoOriginal) {
  if (auto d = lerDecimalSimples(QStringView(textoOriginal).trimmed())) return d;
  const QString texto = textoOriginal.trimmed();
  static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d+))?$"));
  const auto m = re.match(texto);
  if (!m.hasMatch()) return std::nullopt;
  QString inteiro = m.captured(2), fracao = m.captured(3);
  if (inteiro.isEmpty() && fracao.isEmpty()) return std::nullopt;
  if (!m.captured(4).isEmpty()) {
    bool ok = false;
    const int exp = m.captured(4).toInt(&ok);
    // Exponents beyond ±400 are refused, which bounds the zero padding below.
    if (!ok || exp > 400 || exp < -400) return std::nullopt;
    QString digitos = inteiro + fracao;
    // The point moves by the exponent over the joined digits: in "1.5e-3" the digits "15" get
    // ponto -2, are padded to "0015" and give 0.0015. In "2e3", "2" is padded to "2000" with no
    // fraction.
    int ponto = int(inteiro.size()) + exp;
    if (ponto < 0) {
      digitos = QString(-ponto, QLatin1Char('0')) + digitos;
      ponto = 0;
    }
    if (ponto > digitos.size()) digitos += QString(ponto - digitos.size(), QLatin1Char('0'));
    inteiro = digitos.left(ponto);
    fracao = digitos.mid(ponto);
  }
  Decimal d;
  d.negativo = m.captured(1) == QLatin1String("-");
  int i = 0;
  while (i < inteiro.size() && inteiro[i] == QLatin1Char('0')) ++i;
  d.inteiro = inteiro.mid(i);
  d.fracao = fracao;
  return d;
}

// Empty digit strings count as zero.
bool ehZero(const Decimal& d) {
  for (QChar c : d.inteiro + d.fracao)
    if (c != QLatin1Char('0')) return false;
  return true;
}

// Rounds to `casas` decimals, half away from zero.
Decimal arredondar(Decimal d, int casas) {
  // With no more digits than asked for, the fraction is only padded with zeros and nothing is
  // rounded.
  if (d.fracao.size() <= casas) {
    d.fracao += QString(casas - d.fracao.size(), QLatin1Char('0'));
    return d;
  }
  // Only the first dropped digit decides. 2.345 at 2 places gives "234", which becomes "235", so
  // 2.35. 9.995 gives "999", which carries to "1000", so 10.00. With the sign kept apart, this
  // rounds half away from zero.
  const bool sobe = d.fracao[casas] >= QLatin1Char('5');
  QString digitos = d.inteiro + d.fracao.left(casas);
  if (sobe) {
    int i = int(digitos.size()) - 1;
    while (i >= 0 && digitos[i] == QLatin1Char('9')) digitos[i--] = QLatin1Char('0');
    if (i >= 0)
      digitos[i] = QChar(digitos[i].unicode() + 1);
    else
      digitos.prepend(QLatin1Char('1'));
  }
  const int tamInteiro = int(digitos.size()) - casas;
  d.inteiro = digitos.left(tamInteiro);
  d.fracao = digitos.mid(tamInteiro);
  int i = 0;
  while (i < d.inteiro.size() && d.inteiro[i] == QLatin1Char('0')) ++i;
  d.inteiro = d.inteiro.mid(i);
  return d;
}

// Splits the mask into its sections at ';' outside quotes.
QStringList secoes(const QString& mascara) {
  // Quote characters stay in each section, for analisar; a ';' inside quotes does not split.
  QStringList r;
  QString atual;
  QChar aspa;
  for (QChar c : mascara) {
    if (!aspa.isNull()) {
      if (c == aspa) aspa = QChar();
      atual += c;
    } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      aspa = c;
      atual += c;
    } else if (c == QLatin1Char(';')) {
      r << atual;
      atual.clear();
    } else {
      atual += c;
    }
  }
  r << atual;
  return r;
}

struct Mascara {
  QString prefixo, sufixo;
  bool milhar = false;
  int minInteiro = 0;
  int maxDecimais = 0, minDecimais = 0;
  bool temPlaceholder = false;
};

Mascara analisar(const QString& secao) {
  Mascara m;
  // A '#' before the first integer '0' adds nothing to minInteiro. In "#,##0.00": minInteiro 1 and
  // two fixed decimals. In "0.0#": one decimal is fixed and a second is optional.
  bool ponto = false, viuZeroInteiro = false;
  int fracaoPos = 0;
  QChar aspa;
  QString literal;  // literal text since the last placeholder
  for (QChar c : secao) {
    if (!aspa.isNull()) {
      if (c == aspa)
        aspa = QChar();
      else
        literal += c;
      continue;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      aspa = c;
      continue;
    }
    if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      // The prefix is the literal text before the first placeholder. Literal text between
      // placeholders is dropped; only the text after the last one becomes the suffix.
      if (!m.temPlaceholder) m.prefixo = literal;
      literal.clear();
      m.temPlaceholder = true;
      if (!ponto) {
        if (c == QLatin1Char('0')) viuZeroInteiro = true;
        if (viuZeroInteiro) ++m.minInteiro;
      } else {
        ++fracaoPos;
        m.maxDecimais = fracaoPos;
        if (c == QLatin1Char('0')) m.minDecimais = fracaoPos;
      }
    } else if (c == QLatin1Char('.') && !ponto) {
      if (!m.temPlaceholder) m.prefixo = literal, literal.clear();
      m.temPlaceholder = true;
      ponto = true;
    } else if (c == QLatin1Char(',') && !ponto) {
      // A ',' only turns grouping on; groups are always three digits, wherever it stands.
      m.milhar = true;
      if (!m.temPlaceholder) m.prefixo = literal, literal.clear();
      m.temPlaceholder = true;
    } else {
      literal += c;
    }
  }
  // A section without placeholders prints only its literal text, whatever the value.
  if (!m.temPlaceholder)
    m.prefixo = literal;
  else
    m.sufixo = literal;
  return m;
}

// Inserts '.' every three digits from the right: "1234567" becomes "1.234.567".
QString agrupar(const QString& inteiro) {
  QString r;
  const int n = int(inteiro.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) r += QLatin1Char('.');
    r += inteiro[i];
  }
  return r;
}

// Used when the mask is empty: trailing fraction zeros dropped, ',' before the decimals, no
// grouping; "-0.00" prints as "0".
QString semMascara(const Decimal& d) {
  QString fr = d.fracao;
  while (fr.endsWith(QLatin1Char('0'))) fr.chop(1);
  QString r = d.inteiro.isEmpty() ? QStringLiteral("0") : d.inteiro;
  if (!fr.isEmpty()) r += QLatin1Char(',') + fr;
  if (d.negativo && !ehZero(d)) r.prepend(QLatin1Char('-'));
  return r;
}

// Rounds to maxDecimais, trims trailing zeros down to minDecimais, pads the integer to minInteiro
// and then groups. With "#,##0.0#", 1234.5 prints "1.234,5". With "#.##", 0.5 prints ",5", since
// minInteiro is 0.
QString aplicar(const Decimal& valor, const Mascara& m, bool escreverSinal) {
  if (!m.temPlaceholder) return m.prefixo;
  Decimal d = arredondar(valor, m.maxDecimais);
  QString fr = d.fracao;
  while (fr.size() > m.minDecimais && fr.endsWith(QLatin1Char('0'))) fr.chop(1);
  QString inteiro = d.inteiro;
  if (inteiro.size() < m.minInteiro) inteiro = QString(m.minInteiro - inteiro.size(), QLatin1Char('0')) + inteiro;
  if (m.milhar) inteiro = agrupar(inteiro);
  QString r = inteiro;
  if (!fr.isEmpty()) r += QLatin1Char(',') + fr;
  // escreverSinal is false for the negative and zero sections, which carry their own text in place
  // of a sign.
  if (escreverSinal && d.negativo && !ehZero(d)) r.prepend(QLatin1Char('-'));
  return m.prefixo + r + m.sufixo;
}

// A mask's sections, each read once: screens format with a handful of masks, over and over.
struct MascaraLida {
  Mascara positiva;
  std::optional<Mascara> negativa, zero;  // the second and third sections, when given
};

const MascaraLida& lerMascara(const QString& mascara) {
  // thread_local, so no locking is needed; the whole cache is dropped at 256 masks. Callers use
  // the returned reference before calling again, because a later insert or clear can move or drop
  // entries.
  thread_local QHash<QString, MascaraLida> lidas;
  if (auto it = lidas.constFind(mascara); it != lidas.cend()) return *it;
  if (lidas.size() >= 256) lidas.clear();
  const QStringList s = secoes(mascara);
  MascaraLida m;
  // secoes always returns at least one element, so s[0] exists.
  m.positiva = analisar(s[0]);
  // An empty section counts as absent: "0.00;;x" has no negative section.
  if (s.size() >= 2 && !s[1].isEmpty()) m.negativa = analisar(s[1]);
  if (s.size() >= 3 && !s[2].isEmpty()) m.zero = analisar(s[2]);
  return *lidas.insert(mascara, m);
}

QString formatar(const Decimal& d, const QString& mascara) {
  if (mascara.isEmpty()) return semMascara(d);
  const MascaraLida& m = lerMascara(mascara);
  // Zero is judged after rounding with the positive section: with "0.00;;'zero'", 0.004 prints
  // "zero".
  if (m.zero && ehZero(arredondar(d, m.positiva.maxDecimais))) return aplicar(d, *m.zero, false);
  // The negative section gets the absolute value. A negative that rounds to zero falls to the
  // positive section, where ehZero suppresses the '-'.
  if (d.negativo && m.negativa && !ehZero(arredondar(d, m.positiva.maxDecimais))) {
    Decimal abs = d;
    abs.negativo = false;
    return aplicar(abs, *m.negativa, false);
  }
  return aplicar(d, m.positiva, true);
}

}  // namespace

QString formatarNumero(const QString& textoDecimal, const QString& mascara) {
  const auto d = lerDecimal(textoDecimal);
  // Text that is not a number throws instead of returning empty.
  if (!d) throw Erro(QStringLiteral("'%1' não é um valor numérico válido.").arg(textoDecimal));
  return formatar(*d, mascara);
}

QString formatarNumero(double valor, const QString& mascara) {
  if (!std::isfinite(valor)) throw Erro(QStringLiteral("Valor numérico inválido."));
  // The shortest round-trip text keeps 0.1 as "0.1"; very large or small values arrive in
  // e-notation and go through the expression in lerDecimal.
  return formatarNumero(QString::number(valor, 'g', QLocale::FloatingPointShortest), mascara);
}

QString formatarNumero(qint64 valor, const QString& mascara) { return formatarNumero(QString::number(valor), mascara); }

QString formatarEscalado(qint64 valor, int casas, const QString& mascara) {
  // A scaled integer is written as exponent text: 12345 with 2 places becomes "12345e-2", which is
  // 123.45, without any double.
  return formatarNumero(QString::number(valor) + QStringLiteral("e-") + QString::number(casas), mascara);
}

QString formatarValor(const QVariant& valor, const QString& mascara) {
  // Null or invalid values print as empty text, whatever the mask.
  if (valor.isNull() || !valor.isValid()) return {};
  switch (valor.typeId()) {
    case QMetaType::QDate:
      return formatarData(valor.toDate());
    case QMetaType::QDateTime:
      return formatarData(valor.toDateTime());
    case QMetaType::Double:
    case QMetaType::Float:
      return formatarNumero(valor.toDouble(), mascara);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Long:
      return formatarNumero(valor.toLongLong(), mascara);
    default:
      break;
  }
  // Text is formatted as a number only when a mask asks for it (NUMERIC arrives as text; codes
  // such as "000124" are text and stay as they are).
  const QString t = valor.toString();
  // Text that lerDecimal rejects is returned unchanged, even with a mask.
  if (!mascara.isEmpty() && lerDecimal(t)) return formatarNumero(t, mascara);
  return t;
}

QString formatarData(const QDate& data) { return data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }
QString formatarData(const QDateTime& dataHora) { return dataHora.isValid() ? formatarData(dataHora.date()) : QString(); }
QString formatarDataHora(const QDateTime& dataHora) {
  return dataHora.isValid() ? dataHora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

std::optional<QDate> lerData(const QString& texto) {
  // Day and month take one or two digits, the year four; QDate then refuses impossible dates such
  // as 31/02/2024.
  static const QRegularExpression re(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
  const auto m = re.match(texto.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
  if (!d.isValid()) return std::nullopt;
  return d;
}

std::optional<QString> lerNumero(const QString& textoOriginal) {
  QString t = textoOriginal.trimmed();
  if (t.isEmpty()) return std::nullopt;
  // With a comma present, "1.234,5" becomes "1234.5". Groups must be exactly three digits, so
  // "1.23,4" is refused, while ",5" and "1," are accepted.
  if (t.contains(QLatin1Char(','))) {
    // Brazilian: dots group thousands (in groups of three), the comma is the decimal point.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d{1,3}(\\.\\d{3})+|\\d+)?,\\d*$"));
    if (!re.match(t).hasMatch()) return std::nullopt;
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
  } else {
    // Without a comma the dot is the decimal point: "1.234" means 1.234, not one thousand.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!re.match(t).hasMatch()) return std::nullopt;
  }
  const auto d = lerDecimal(t);
  if (!d) return std::nullopt;
  // The result has no leading or trailing zeros and no "+": "+007,50" gives "7.5" and "-0,00"
  // gives "0".
  QString r = d->inteiro.isEmpty() ? QStringLiteral("0") : d->inteiro;
  QString fr = d->fracao;
  while (fr.endsWith(QLatin1Char('0'))) fr.chop(1);
  if (!fr.isEmpty()) r += QLatin1Char('.') + fr;
  if (d->negativo && !ehZero(*d)) r.prepend(QLatin1Char('-'));
  return r;
}

}  // namespace kovra
