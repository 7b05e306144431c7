/*
 * Turns the loading station's settings and row values into display and branching choices, with no
 * database or screen access: the production day, row colours, the counter text, the order-list
 * sort, the boarding-place filter and the reading set-up switches. Each function stands alone and
 * keeps no state between calls. The larger piece, totaisItens, rebuilds the five totals of the
 * order's lines list from its rows. Each value is checked and read into a Decimal by termo, summed
 * by Soma, and turned back through valorDoDriver into a NUMERIC value, or a null one when nothing
 * was summed.
 */
#include "station/RegrasEstacao.h"

#include "devices/Peso.h"
#include "foundation/Decimal.h"
#include "foundation/ResultadoPg.h"

namespace kovra {

QDate dataProducaoDoDia(const QDateTime& servidor, const std::optional<QTime>& horaInicioDia) {
  const QDate hoje = servidor.date();
  // No start hour, or an invalid one, keeps the server's date.
  if (!horaInicioDia || !horaInicioDia->isValid()) return hoje;
  const QString agora = servidor.time().toString(QStringLiteral("HH:mm"));
  const QString inicio = horaInicioDia->toString(QStringLiteral("HH:mm"));
  // Both times are cut to zero-padded "HH:mm" text, so comparing the strings orders them as times
  // and seconds are ignored. With a start of 06:00, a server time of 05:59:59 gives "05:59" and
  // the previous day, while 06:00:30 gives "06:00", which is not earlier, and today.
  return agora < inicio ? hoje.addDays(-1) : hoje;
}

// The tax block wins over every other state. Only expedido equal to 1 counts as shipped, so any
// other value, such as 2, falls to the blue-or-black choice.
QColor corItem(const QString& situacaoSefaz, qint64 expedido, qint64 liberado, qint64 temItemLote) {
  if (situacaoSefaz == QLatin1String("B")) return CorEstacao::Vermelho;
  if (expedido == 1) return liberado > 0 ? CorEstacao::Marrom : CorEstacao::Verde;
  return temItemLote > 0 ? CorEstacao::Azul : CorEstacao::Preto;
}

// Same choices as corItem, except that a shipped order with a release returns nothing, which
// leaves the list's default colour.
std::optional<QColor> corPedido(const QString& situacaoSefaz, qint64 expedidos, qint64 liberado, qint64 temItemLote) {
  if (situacaoSefaz == QLatin1String("B")) return CorEstacao::Vermelho;
  if (expedidos == 1) {
    if (liberado > 0) return std::nullopt;
    return CorEstacao::Verde;
  }
  return temItemLote > 0 ? CorEstacao::Azul : CorEstacao::Preto;
}

namespace {
// A missing, null or unparseable value counts as the default Peso, so a composition whose shipped
// quantity cannot be read shows black.
Peso quantia(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  if (const auto p = Peso::deTexto(v.toString())) return *p;
  return {};
}
}  // namespace

QColor corComposicao(const QString& situacaoSefazPedido, const QVariant& pedida, const QVariant& expedida) {
  if (situacaoSefazPedido == QLatin1String("B")) return CorEstacao::Vermelho;
  const Peso exp = quantia(expedida);
  // Only a shipped quantity above the default Peso picks a colour: ordered 10 against shipped 4
  // gives blue, ordered 10 against shipped 10 or 12 gives green.
  if (exp > Peso()) return quantia(pedida) > exp ? CorEstacao::Azul : CorEstacao::Verde;
  return CorEstacao::Preto;
}

// Pads to at least six places with zeros, so 42 gives "000042"; a counter of seven digits is shown
// whole, not cut.
QString textoContador(int contador) { return QStringLiteral("%1").arg(contador, 6, 10, QLatin1Char('0')); }

QString ordemPedidos(int ordemCarregamentoRomaneio) {
  return ordemCarregamentoRomaneio == 1 ? QStringLiteral("DESC") : QStringLiteral("ASC");
}

std::optional<int> filtroLocalEmbarque(bool filtraTipoEmbarque, bool modoBalanca, int versaoControleEstoque) {
  if (!filtraTipoEmbarque) return std::nullopt;
  if (modoBalanca) return 2;
  if (versaoControleEstoque == 2) return std::nullopt;
  return 1;
}

bool faixaCodigoBarraVisivel(bool modoBalanca, const QString& tipoLeitor) {
  return !modoBalanca && tipoLeitor != QLatin1String("S");
}

int utilizaQuebraFrio(qint64 parametroQuebraFrio, int versaoControleEstoque, double confirmaPesoExpedicao) {
  // The weight confirmation must equal 1 exactly.
  return parametroQuebraFrio == 1 || (versaoControleEstoque == 2 && confirmaPesoExpedicao == 1) ? 1 : 0;
}

double confirmacaoPeso(qint64 confirmaPesoTendal, const QString& tipoClassificacao, bool temParametroTendal,
                       bool terminalComBalanca) {
  if (!terminalComBalanca) return 0;
  return confirmaPesoTendal != 0 && tipoClassificacao == QLatin1String("CCO") && !temParametroTendal ? 1 : 0;
}

bool ramoPesagemCarcaca(bool modoBalanca, double confirmaPesoExpedicao, const QString& tipoClassificacaoPesagem,
                        qint64 utilizaEtiquetaRast) {
  return (modoBalanca || (confirmaPesoExpedicao == 1 && tipoClassificacaoPesagem == QLatin1String("CCO"))) &&
         utilizaEtiquetaRast == 1;
}

EtiquetaCliente etiquetaCliente(const QVariant& layoutEmpresa, const QString& imprimeEtiquetaCliente,
                                const QVariant& layoutCliente) {
  // A layout counts only when it is present and its text is not empty.
  const bool temEmpresa = !layoutEmpresa.isNull() && layoutEmpresa.isValid() && !layoutEmpresa.toString().isEmpty();
  const bool temCliente = !layoutCliente.isNull() && layoutCliente.isValid() && !layoutCliente.toString().isEmpty();
  // The print flag is trimmed and uppercased first, so " u" acts as "U".
  const QString imprime = imprimeEtiquetaCliente.trimmed().toUpper();
  EtiquetaCliente e;
  // Example: a company layout with flag "S" and no client layout is visible but not checked or
  // alterable; a client layout alone makes it visible and checked.
  e.visivel = (temEmpresa && imprime != QLatin1String("N")) || temCliente;
  e.marcado = e.visivel && (imprime == QLatin1String("U") || temCliente);
  // Alterable depends on the flag alone, so it is true with flag "U" even when no layout makes the
  // control visible.
  e.alteravel = imprime == QLatin1String("U");
  return e;
}

namespace {

constexpr unsigned OidNumeric = 1700;  // the server's type number of NUMERIC
// Digits kept on either side of the point: a sum of up to 10,000 such terms, aligned to the
// largest scale, stays within the 38 digits of a Decimal.
constexpr int DigitosSomados = 17;
constexpr int LinhasSomadas = 10000;

// A term of a sum: nothing for NULL; fails (false) for a value that is not a NUMERIC's text
// within the digits summed here.
bool termo(const QVariant& v, std::optional<Decimal>& d) {
  // Cleared first: the caller reuses the same optional for every row, and a NULL or refused value
  // must not keep the previous row's number.
  d.reset();
  if (v.isNull()) return true;
  // Only text is taken, since the list holds a NUMERIC as its text; a value of any other type
  // makes the whole total fail.
  if (v.typeId() != QMetaType::QString) return false;
  const QString t = v.toString();
  const qsizetype inicio = t.startsWith(QLatin1Char('-')) ? 1 : 0;
  const qsizetype ponto = t.indexOf(QLatin1Char('.'));
  const qsizetype inteiros = (ponto < 0 ? t.size() : ponto) - inicio;
  const qsizetype casas = ponto < 0 ? 0 : t.size() - ponto - 1;
  // Only an optional minus, at least one integer digit and one point are allowed. "-123.45" gives
  // inicio 1, ponto 4, three integer and two decimal digits; ".5" fails the digit count, while
  // "+1" and "1e3" fail the digit loop below.
  if (inteiros < 1 || inteiros > DigitosSomados || casas > DigitosSomados) return false;
  for (qsizetype i = inicio; i < t.size(); ++i)
    if (i != ponto && !t[i].isDigit()) return false;
  d = Decimal::ler(t);
  return d.has_value();
}

// PostgreSQL's sum(numeric): NULLs skipped, NULL when nothing was summed.
struct Soma {
  std::optional<Decimal> total;
  void somar(const std::optional<Decimal>& d) {
    // The first term is taken as it is and later ones are added to it, so a sum that met only
    // NULLs stays empty.
    if (d) total = total ? *total + *d : *d;
  }
  QVariant valor() const {
    // The total goes back as its text with its scale and the NUMERIC type number; an empty sum
    // goes out as a null NUMERIC.
    return total ? valorDoDriver(total->textoComEscala().toLatin1().constData(), OidNumeric, false)
                 : valorDoDriver("", OidNumeric, true);
  }
};

}  // namespace

std::optional<std::array<QVariant, 5>> totaisItens(const QVector<LinhaTotaisItens>& linhas) {
  // More rows than the limit could overflow the 38 digits, so no totals are given at all.
  if (linhas.size() > LinhasSomadas) return std::nullopt;
  // The literal 0 of the list's CASE and coalesce branches: a NUMERIC of scale 0.
  const std::optional<Decimal> zero = Decimal(0);
  Soma unidade, peso, pesadoUnidade, pesadoPeso, pesoGeral;
  std::optional<Decimal> quantidade, expedido, pesado;
  for (const LinhaTotaisItens& l : linhas) {
    if (!termo(l.quantidade, quantidade) || !termo(l.quantidadeExpedido, expedido) ||
        !termo(l.quantidadePeso, pesado))
      return std::nullopt;
    // A missing shipped quantity or weight counts as the statement's coalesced zero; a missing
    // quantity stays NULL and is skipped by its sum.
    if (!expedido) expedido = zero;
    if (!pesado) pesado = zero;
    // The unit type is matched exactly against "U", with no trimming.
    const bool porUnidade = l.tipoUnidadeMedida.toString() == QLatin1String("U");
    // Each sum gets either the row's value or the zero literal, so once any row is seen a sum of
    // the other kind reads 0 rather than NULL. For example, a "U" row (2.50, –, 1.2) and another
    // row (3, –, 4.125) give 2.50, 3, 0, 4.125 and 5.325.
    unidade.somar(porUnidade ? quantidade : zero);
    peso.somar(porUnidade ? zero : quantidade);
    pesadoUnidade.somar(porUnidade ? expedido : zero);
    pesadoPeso.somar(porUnidade ? zero : pesado);
    // The weight was defaulted to zero above, so this total is NULL only when there are no rows.
    pesoGeral.somar(pesado);
  }
  return std::array<QVariant, 5>{unidade.valor(), peso.valor(), pesadoUnidade.valor(), pesadoPeso.valor(),
                                 pesoGeral.valor()};
}

}  // namespace kovra
