/*
 * Turns the raw values of order lines into what the shipping report prints: quantities, weights,
 * loading-order labels, per-line flags for the customer cells and the shading, and the per-product
 * summaries. Each number passes through Dec, an integer mantissa with a power-of-ten scale. lerDec
 * reads it from integers, doubles or text, and the helpers align scales, multiply, divide and
 * round exactly. texto then turns the result back into decimal text, which formatarNumero lays out
 * with a mask. The only shared state is the static regular expression and the title map.
 */
#include "panel/RelatorioExpedicao.h"

#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

#include "forms/Formatacao.h"
#include "foundation/Erros.h"

namespace kovra {

namespace {

// --- Exact decimals ----------------------------------------------------------------------------
// value = m / 10^e. Mantissas of at most 18 digits and scales of at most 9 are read, so sums,
// products and the quotients below stay far inside 128 bits.
struct Dec {
  // The value's digits with its sign; e is the number of digits after the point and is never
  // negative here.
  __int128 m = 0;
  int e = 0;
};

// Computes 10^n by repeated multiplication; n = 0 gives 1.
__int128 potencia10(int n) {
  __int128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

[[noreturn]] void foraDoAlcance(const QString& t) {
  throw Erro(QStringLiteral("'%1' não é um valor numérico válido para o relatório.").arg(t));
}

// Drops trailing zeros while a scale remains, e.g. {1500, 3} becomes {15, 1} (1.5); a zero
// mantissa ends as {0, 0}.
Dec normalizar(Dec d) {
  while (d.e > 0 && d.m % 10 == 0) {
    d.m /= 10;
    --d.e;
  }
  return d;
}

// Null or invalid values give nothing. Integer types convert exactly, and doubles go through nine
// fixed decimals, so a double's binary error below that precision is cut off. Any other type goes
// through its trimmed text, and empty text gives nothing.
std::optional<Dec> lerDec(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  QString t;
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
      t = QString::number(v.toLongLong());
      break;
    case QMetaType::Double:
    case QMetaType::Float:
      t = QString::number(v.toDouble(), 'f', 9);
      break;
    default:
      t = v.toString().trimmed();
  }
  if (t.isEmpty()) return std::nullopt;
  // Accepts an optional sign and digits with an optional point, but at least one digit on either
  // side. "12." and ".5" pass; an exponent such as "1e5" or a thousands separator makes
  // foraDoAlcance throw.
  static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
  const auto r = re.match(t);
  if (!r.hasMatch() || (r.captured(2).isEmpty() && r.captured(3).isEmpty())) foraDoAlcance(t);
  QString inteiro = r.captured(2);
  QString fracao = r.captured(3);
  while (fracao.endsWith(QLatin1Char('0'))) fracao.chop(1);
  int i = 0;
  while (i < inteiro.size() && inteiro[i] == QLatin1Char('0')) ++i;
  inteiro = inteiro.mid(i);
  if (fracao.size() > 9 || inteiro.size() + fracao.size() > 18) foraDoAlcance(t);
  Dec d;
  for (QChar c : inteiro + fracao) d.m = d.m * 10 + (c.unicode() - '0');
  d.e = int(fracao.size());
  // "-0" still ends with mantissa 0, so no negative zero is printed.
  if (r.captured(1) == QLatin1String("-")) d.m = -d.m;
  return d;
}

// Pads with leading zeros so one digit stands before the point: {5, 3} gives "5", then "0005",
// then "0.005".
QString texto(const Dec& d0) {
  const Dec d = normalizar(d0);
  __int128 m = d.m < 0 ? -d.m : d.m;
  QString digitos;
  do {
    digitos.prepend(QChar('0' + int(m % 10)));
    m /= 10;
  } while (m > 0);
  if (d.e > 0) {
    if (digitos.size() <= d.e) digitos = QString(d.e - digitos.size() + 1, QLatin1Char('0')) + digitos;
    digitos.insert(digitos.size() - d.e, QLatin1Char('.'));
  }
  return d.m < 0 ? QLatin1Char('-') + digitos : digitos;
}

QVariant variante(const std::optional<Dec>& d) { return d ? QVariant(texto(*d)) : QVariant(); }

// The lower scale is raised by multiplying its mantissa: 1.5 + 2 becomes {15, 1} + {20, 1} = {35,
// 1}, printed "3.5".
Dec somar(Dec a, Dec b) {
  while (a.e < b.e) a.m *= 10, ++a.e;
  while (b.e < a.e) b.m *= 10, ++b.e;
  return normalizar(Dec{a.m + b.m, a.e});
}

// Multiplies mantissas and adds scales: 1.5 × 2.25 = {15, 1} × {225, 2} = {3375, 3}, printed
// "3.375".
Dec multiplicar(const Dec& a, const Dec& b) { return normalizar(Dec{a.m * b.m, a.e + b.e}); }

// Aligns scales as somar does and returns -1, 0 or 1, so 1 and "1.000" compare equal.
int comparar(Dec a, Dec b) {
  while (a.e < b.e) a.m *= 10, ++a.e;
  while (b.e < a.e) b.m *= 10, ++b.e;
  return a.m < b.m ? -1 : (a.m > b.m ? 1 : 0);
}

// n / d rounded half away from zero (d != 0).
__int128 arredondarQuociente(__int128 n, __int128 d) {
  // Moves the sign to the numerator. For n >= 0, (2n + d) / (2d) is floor(n/d + 1/2): 5/2 gives
  // 12/4 = 3, and the negative branch mirrors it, so -5/2 gives -3.
  if (d < 0) n = -n, d = -d;
  if (n >= 0) return (2 * n + d) / (2 * d);
  return -((-2 * n + d) / (2 * d));
}

// round(a / b + 0.4999): the whole boxes that `a` kilos make at `b` kilos a box. Null when b is 0.
std::optional<Dec> caixas(const Dec& a, const Dec& b) {
  // Each mantissa is scaled by the other value's scale, so n0/d0 equals a/b. For 10 kilos at 3 a
  // box, 114997/30000 = 3.8332 rounds to 4. For 9 at 3, 3.4999 rounds to 3.
  if (b.m == 0) return std::nullopt;
  const __int128 n0 = a.m * potencia10(b.e);
  const __int128 d0 = b.m * potencia10(a.e);
  // a/b + 4999/10000 = (10000·n0 + 4999·d0) / (10000·d0)
  return Dec{arredondarQuociente(10000 * n0 + 4999 * d0, 10000 * d0), 0};
}

// round(a / b, casas). Null when b is 0.
std::optional<Dec> dividir(const Dec& a, const Dec& b, int casas) {
  if (b.m == 0) return std::nullopt;
  // Scaling the numerator by 10^casas keeps that many decimals: 10 / 3 with casas 2 is round(1000
  // / 3) = 333 at scale 2, printed "3.33".
  const __int128 n0 = a.m * potencia10(b.e) * potencia10(casas);
  const __int128 d0 = b.m * potencia10(a.e);
  return normalizar(Dec{arredondarQuociente(n0, d0), casas});
}

// Reads a missing value as 0.
Dec ouZero(const std::optional<Dec>& d) { return d ? *d : Dec{}; }

// A null value prints as an empty string instead of being formatted.
QString formatar(const QVariant& v, const QString& mascara) { return v.isNull() ? QString() : formatarNumero(v.toString(), mascara); }

}  // namespace

// --- One order line ----------------------------------------------------------------------------

int linhaExpedida(const ItemRelatorioExpedicao& item) {
  // A reader line counts only when EXPEDIDO equals 1 numerically, so "1.00" also counts. Any other
  // line counts when its shipped quantity is not zero, negative values included.
  if (item.modoEmbarque == QLatin1String("L")) {
    const auto e = lerDec(item.expedido);
    return e && comparar(*e, Dec{1, 0}) == 0 ? 1 : 0;
  }
  return ouZero(lerDec(item.quantidadeExpedido)).m != 0 ? 1 : 0;
}

QVariant quantidadeItem(const ItemRelatorioExpedicao& item) {
  // A shipped reader line whose shipped quantity is null yields null here.
  if (linhaExpedida(item) == 1) return variante(lerDec(item.quantidadeExpedido));
  if (item.tipoUnidadeMedida == QLatin1String("P")) {
    const auto kilos = lerDec(item.quantidade);
    const auto liquido = lerDec(item.pesoLiquido);
    // A product without a net weight gives no box count (instead of a division by zero).
    if (!kilos || !liquido) return {};
    return variante(caixas(*kilos, *liquido));
  }
  return variante(lerDec(item.quantidade));
}

QVariant pesoItem(const ItemRelatorioExpedicao& item) {
  const auto pesado = lerDec(item.quantidadePeso);
  // A null weighed quantity makes the whole weight null before any other rule is tried.
  if (!pesado) return {};
  if (pesado->m != 0) return variante(pesado);
  if (item.modoEmbarque == QLatin1String("L")) {
    const auto expedido = lerDec(item.expedido);
    if (expedido && comparar(*expedido, Dec{1, 0}) == 0) return QStringLiteral("0");
  }
  const auto quantidade = lerDec(item.quantidade);
  // For lines by weight the ordered quantity is already kilos, so no net weight is needed.
  if (item.tipoUnidadeMedida == QLatin1String("P")) return variante(quantidade);
  const auto liquido = lerDec(item.pesoLiquido);
  if (!quantidade || !liquido) return {};
  return variante(multiplicar(*quantidade, *liquido));
}

QString descricaoOrdemCarregamento(const QVariant& ordem, const QVariant& fundo, const QVariant& porta) {
  const auto o = lerDec(ordem);
  if (!o) return {};
  const QString t = formatarNumero(texto(*o), QString());
  const auto f = lerDec(fundo);
  // Rear is tested first, so when one loading order is both the lowest and the highest it reads "
  // - FUNDO".
  if (f && comparar(*o, *f) == 0) return t + QStringLiteral(" - FUNDO");
  const auto p = lerDec(porta);
  if (p && comparar(*o, *p) == 0) return t + QStringLiteral(" - PORTA");
  return t;
}

QString textoQuantidadeItem(const ItemRelatorioExpedicao& item) {
  return formatar(quantidadeItem(item), QStringLiteral("#,##0.###"));
}

QString textoPesoItem(const ItemRelatorioExpedicao& item) { return formatar(pesoItem(item), QStringLiteral("#,##0.00")); }

QString tipoEmbarque(const ItemRelatorioExpedicao& item) {
  return item.modoEmbarque == QLatin1String("B") ? TextoRelatorioExpedicao::SemLeitor : QString();
}

namespace {
// sinal -1 keeps the smallest loading order and +1 the largest. Lines without one are skipped, and
// ties keep the first value found.
QVariant extremoCarga(const QVector<ItemRelatorioExpedicao>& itens, int sinal) {
  std::optional<Dec> r;
  for (const auto& i : itens) {
    const auto o = lerDec(i.ordemCarregamento);
    if (o && (!r || comparar(*o, *r) * sinal > 0)) r = o;
  }
  return variante(r);
}
}  // namespace

QVariant fundoCarga(const QVector<ItemRelatorioExpedicao>& itens) { return extremoCarga(itens, -1); }
QVariant portaCarga(const QVector<ItemRelatorioExpedicao>& itens) { return extremoCarga(itens, 1); }

QVector<bool> clienteVisivel(const QVector<ItemRelatorioExpedicao>& itens) {
  QVector<bool> r;
  r.reserve(itens.size());
  std::optional<Dec> anterior;
  for (int i = 0; i < itens.size(); ++i) {
    // A loading order that is not set compares as 0, as the loading order of the line before.
    const Dec atual = ouZero(lerDec(itens[i].ordemCarregamento));
    r << (i == 0 || comparar(atual, *anterior) != 0);
    anterior = atual;
  }
  return r;
}

QVector<bool> linhaSombreada(const QVector<ItemRelatorioExpedicao>& itens) {
  QVector<bool> r;
  r.reserve(itens.size());
  bool sombra = false;
  for (int i = 0; i < itens.size(); ++i) {
    // The flag resets at each new order and flips on every line: orders A, A, A, B give true,
    // false, true, true. This assumes that lines of one order are adjacent.
    if (i == 0 || itens[i].sequencialPedido != itens[i - 1].sequencialPedido) sombra = false;
    sombra = !sombra;
    r << sombra;
  }
  return r;
}

QStringList camposCriterio(const QString& criterio) {
  if (criterio == QLatin1String("P") || criterio == QLatin1String("V"))
    return {QStringLiteral("DATA_INICIAL"), QStringLiteral("DATA_FINAL"), QStringLiteral("QUANTIDADE")};
  if (criterio == QLatin1String("C"))
    return {QStringLiteral("QUANTIDADE"), QStringLiteral("DESC_QUALIDADE"), QStringLiteral("DESC_CLASSIFICACAO")};
  // An empty or unknown criterion falls back to the lot columns.
  return {QStringLiteral("NUMERO_LOTE"), QStringLiteral("QUANTIDADE")};
}

QString tituloCampoCriterio(const QString& campo) {
  static const QMap<QString, QString> titulos = {
      {QStringLiteral("DATA_INICIAL"), QStringLiteral("Data Inicial")},
      {QStringLiteral("DATA_FINAL"), QStringLiteral("Data Final")},
      {QStringLiteral("QUANTIDADE"), QStringLiteral("Quantidade")},
      {QStringLiteral("DESC_QUALIDADE"), QStringLiteral("Qualidade")},
      {QStringLiteral("DESC_CLASSIFICACAO"), QStringLiteral("Classificação")},
      {QStringLiteral("NUMERO_LOTE"), QStringLiteral("Número do Lote")}};
  // An unknown field name gives an empty title.
  return titulos.value(campo);
}

// --- Product summaries -------------------------------------------------------------------------

ResumoProdutos resumirProdutos(const QVector<ItemRelatorioExpedicao>& itens, bool pecas) {
  struct Soma {
    QVariant codigo;
    QString descricao;
    std::optional<Dec> quantidade;
    Dec peso;
  };
  QVector<Soma> somas;
  // Groups by the pair of code and description through a linear search, so groups keep the order
  // in which they first appear until the stable sort.
  auto somaDe = [&](const ItemRelatorioExpedicao& i) -> Soma& {
    for (auto& s : somas)
      if (s.codigo == i.codigoProduto && s.descricao == i.descricaoProduto) return s;
    somas.append(Soma{i.codigoProduto, i.descricaoProduto, std::nullopt, Dec{}});
    return somas.last();
  };
  for (const auto& i : itens) {
    // Skips lines with no ESPECIE_VOLUME, lines of the other kind (pieces versus boxes) and lines
    // measured other than "U" or "P".
    if (i.especieVolume.isEmpty() || (i.especieVolume == QLatin1String("PC")) != pecas) continue;
    const bool porUnidade = i.tipoUnidadeMedida == QLatin1String("U");
    if (!porUnidade && i.tipoUnidadeMedida != QLatin1String("P")) continue;
    const bool expedida = linhaExpedida(i) == 1;
    const auto pesado = lerDec(i.quantidadePeso);
    std::optional<Dec> quantidade;
    Dec peso;
    if (porUnidade) {
      // Units come from the shipped or the ordered quantity. The weight is the weighed kilos when
      // not zero, else units × net weight, else 0.
      quantidade = lerDec(expedida ? i.quantidadeExpedido : i.quantidade);
      if (pesado && pesado->m != 0) {
        peso = *pesado;
      } else {
        const auto liquido = lerDec(i.pesoLiquido);
        peso = quantidade && liquido ? multiplicar(*quantidade, *liquido) : Dec{};
      }
    } else {
      if (expedida) {
        quantidade = lerDec(i.quantidadeExpedido);
      } else {
        const auto kilos = lerDec(i.quantidade);
        const auto liquido = lerDec(i.pesoLiquido);
        // Without a net weight the ordered kilos give no units (instead of a division by zero).
        if (kilos && liquido) quantidade = dividir(*kilos, *liquido, 2);
      }
      // For lines by weight the fallback weight is the ordered kilos, or 0 when they are null.
      peso = pesado && pesado->m != 0 ? *pesado : ouZero(lerDec(i.quantidade));
    }
    Soma& s = somaDe(i);
    // A group's quantity stays null until some line gives one, while its weight always accumulates
    // from 0.
    if (quantidade) s.quantidade = s.quantidade ? somar(*s.quantidade, *quantidade) : *quantidade;
    s.peso = somar(s.peso, peso);
  }
  std::stable_sort(somas.begin(), somas.end(), [](const Soma& a, const Soma& b) {
    // Descriptions compare by QString's code-unit order, not by locale, and codes compare by their
    // text.
    if (a.descricao != b.descricao) return a.descricao < b.descricao;
    return a.codigo.toString() < b.codigo.toString();
  });
  ResumoProdutos r;
  std::optional<Dec> quantidadeTotal;
  Dec pesoTotal;
  for (int n = 0; n < somas.size(); ++n) {
    const auto& s = somas[n];
    // Rows alternate 1, 0, 1… in sorted order, starting with 1.
    r.produtos.append(ProdutoResumo{s.codigo, s.descricao, variante(s.quantidade), texto(s.peso), n % 2 == 0 ? 1 : 0});
    if (s.quantidade) quantidadeTotal = quantidadeTotal ? somar(*quantidadeTotal, *s.quantidade) : *s.quantidade;
    pesoTotal = somar(pesoTotal, s.peso);
  }
  r.quantidadeAcumulada = variante(quantidadeTotal);
  // The weight total is null only when there are no products; the quantity total is null when no
  // product had a quantity.
  r.pesoAcumulado = somas.isEmpty() ? QVariant() : QVariant(texto(pesoTotal));
  return r;
}

QString textoQuantidadeGeral(const ResumoProdutos& caixas, const ResumoProdutos& pecas) {
  // Nulls count as 0, so the general total always prints a number, even when both summaries are
  // empty.
  const Dec t = somar(ouZero(lerDec(caixas.quantidadeAcumulada)), ouZero(lerDec(pecas.quantidadeAcumulada)));
  return formatarNumero(texto(t), QStringLiteral("0.00"));
}

QString textoPesoGeral(const ResumoProdutos& caixas, const ResumoProdutos& pecas) {
  const Dec t = somar(ouZero(lerDec(caixas.pesoAcumulado)), ouZero(lerDec(pecas.pesoAcumulado)));
  return formatarNumero(texto(t), QStringLiteral(",0.000"));
}

}  // namespace kovra
