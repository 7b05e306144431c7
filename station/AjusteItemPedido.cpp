/*
 * Decides whether a box label is written to its order line, as the stage after the acceptance
 * checks. `ajustar` takes the ContextoAceitacao the first stage built and sends it down one of two
 * paths. The ordinary-line path checks the product's presence or substitution, then the contract
 * and shipping criteria, the weight range and the quantity decision. The composition path checks
 * the component, the weight range and the component totals. Both paths use the plain decision
 * functions at the top, and labels are written through GravacaoExpedicao::gravarItemPedidoLote,
 * whose revalidation callback redoes a decision when another station changes the line under its
 * lock. Refusals end the reading by throwing LeituraEncerrada. m_gravouComposicao and m_componente
 * are reset for each label in `ajustar` and read back in `aposGravar`.
 */
#include "station/AjusteItemPedido.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "forms/C_PesquisaGlobal.h"
#include "forms/U_Verifica_Senha.h"
#include "foundation/Dados.h"
#include "foundation/Dialogos.h"
#include "foundation/Rotinas.h"
#include "foundation/U_Datamodule_Library.h"
#include "foundation/Valores.h"
#include "panel/U_MensagemExpedicaoNovo.h"
#include "station/DadosEstacao.h"
#include "station/EstadoEstacao.h"
#include "station/GravacaoExpedicao.h"
#include "station/MensagensAceitacao.h"
#include "station/CapacidadeCarga.h"
#include "station/PassosEstacao.h"

namespace kovra {

namespace M = MensagemAceitacao;

namespace {
// Prefix put before the text of every statement this file builds.
const QString P = PRG_ESTACAO;

// Optional form, used where the absence of a value is tested: the product's minimum and maximum
// limits and the line's minimum weight.
std::optional<Decimal> decimal(const QVariant& v) { return Decimal::de(v); }

const Decimal Cem = Decimal(100);
}  // namespace

// --- Plain decisions --------------------------------------------------------------------------

LimitesPeso limitesPeso(const Decimal& pb, const Decimal& pctMaximo, const Decimal& pctMinimo, const Decimal& pctLimite,
                        const Decimal& quantidade) {
  // A quantity of zero or less counts as one box, so the base is then the product's nominal gross
  // weight.
  const Decimal q = quantidade > Decimal() ? quantidade : Decimal(1);
  const Decimal base = pb * q;
  LimitesPeso l;
  // Percentages are divided by 100. Example: pb 10, quantity 2 (base 20), pctMaximo 5, pctMinimo
  // 90, pctLimite 20 give maximo 1.05×20 = 21, minimo 0.9×20 = 18 and limite 1.2×20 = 24.
  l.maximo = (pctMaximo.dividirPorPotenciaDeDez(2) + Decimal(1)) * base;
  l.minimo = pctMinimo.dividirPorPotenciaDeDez(2) * base;
  l.limite = (pctLimite.dividirPorPotenciaDeDez(2) + Decimal(1)) * base;
  return l;
}

// Without the product's own weight validation, only the order's minimum weight applies: it is
// checked against the net weight, and only when the panel parameter enables it and the minimum is
// positive.
std::optional<Recusa> recusaLimitesProduto(const LimitesProduto& l, const Decimal& pesoLiquido, const Decimal& pesoBruto) {
  if (!l.validarLimitePeso) {
    if (l.utilizaPesoMinimo && l.pesoMinimoPedido > Decimal() && l.pesoMinimoPedido > pesoLiquido)
      return Recusa{M::pesoMinimoProduto(l.pesoMinimoPedido), 18};
    return std::nullopt;
  }
  // Any limit type other than "L" compares the gross weight, so an empty type also means gross.
  const bool bruto = l.tipoLimitePeso != QLatin1String("L");
  const Decimal peso = bruto ? pesoBruto : pesoLiquido;
  // When both apply, the "abaixo" text is the one shown.
  if (l.minimo && peso < *l.minimo) return Recusa{M::limiteProduto(bruto, false, *l.minimo), 18, true};
  if (l.maximo && peso > *l.maximo) return Recusa{M::limiteProduto(bruto, true, *l.maximo), 18, true};
  return std::nullopt;
}

// The order of the tests matters: the hard limit wins over everything, then the minimum (skipped
// when the lot may ship surplus), then the maximum. With the limits 18/21/24 from the example
// above, 25 gives AcimaDoLimite, 22 gives AcimaDoMaximo, and 17 gives AbaixoDoMinimo, or Normal
// when surplus is allowed.
FaixaPeso faixaPeso(const LimitesPeso& l, const Decimal& peso, bool permiteSobra) {
  if (peso > l.limite) return FaixaPeso::AcimaDoLimite;
  if (peso < l.minimo && !permiteSobra) return FaixaPeso::AbaixoDoMinimo;
  if (peso > l.maximo) return FaixaPeso::AcimaDoMaximo;
  return FaixaPeso::Normal;
}

// Only the two hard bands are refusals. AcimaDoMaximo is left to the operator's dialog in the
// callers.
std::optional<Recusa> recusaFaixaPeso(const LimitesPeso& l, FaixaPeso f) {
  if (f == FaixaPeso::AcimaDoLimite) return Recusa{M::acimaDoLimite(l.limite), 19, true};
  if (f == FaixaPeso::AbaixoDoMinimo) return Recusa{M::abaixoDoLimite(l.minimo), 19, true};
  return std::nullopt;
}

// A weighed line counts the weight. A unit line counts the pieces when it measures by pieces,
// otherwise one per box.
Decimal quantidadeDaEtiqueta(const LinhaPedido& linha, const Decimal& peso, const Decimal& pecas) {
  if (!linha.unidade()) return peso;
  return linha.apuracaoQuantidade ? pecas : Decimal(1);
}

DecisaoQuantidade decidirQuantidade(const LinhaPedido& l, const Decimal& peso, const Decimal& pecas) {
  DecisaoQuantidade d;
  if (!l.unidade()) {
    // Weighed line, example with minima 90, pedido 100 and maxima 110, pesado 80. A 5 kg box gives
    // 85, below the minimum: written, line stays open. A 25 kg box gives 105: written and the line
    // closes. A 15 kg box gives 95: the operator is asked about the minimum. A 35 kg box gives
    // 115: the operator is asked about the maximum.
    const Decimal novo = l.pesado + peso;
    if (novo < l.minima) return {RamoQuantidade::Gravar, 1, 0, true};
    if (l.quantidadePedido <= novo && novo <= l.maxima) return {RamoQuantidade::Gravar, 1, 1, true};
    if (l.minima <= novo && novo < l.quantidadePedido) return {RamoQuantidade::PerguntarMinimo, 0, 0, true};
    return {RamoQuantidade::PerguntarMaximo, 0, 0, true};
  }
  // Unit line: reaching the ordered quantity exactly writes and closes the line; for example
  // pedido 10 with pesado 9 and one box gives 10.
  const Decimal novo = l.pesado + quantidadeDaEtiqueta(l, peso, pecas);
  if (novo <= l.quantidadePedido) return {RamoQuantidade::Gravar, 1, novo == l.quantidadePedido ? 1 : 0, false};
  // Past the ordered quantity, the operator is asked (by count, not weight) only when fewer units
  // remain than the label's pieces. Otherwise the default decision is returned, with porPeso
  // cleared.
  if (l.restante < pecas) return {RamoQuantidade::PerguntarMaximo, 0, 0, false};
  d.porPeso = false;
  return d;
}

std::optional<Recusa> recusaCriterios(const EntradaCriterios& e) {
  // Without criteria, a box produced today needs the line's permission (or an outside-party
  // product). A future production date is refused only when the sales parameter asks for it.
  const bool hojeProduzida = e.dataProducao == e.hoje;
  const bool permiteHoje = e.permiteProducaoDia || e.produtoTerceiro;
  if (e.criterios.isEmpty()) {
    if (hojeProduzida && !permiteHoje) return Recusa{M::NaoCarregarHoje, 28};
    if (e.validarProducaoExpedicao && e.dataProducao > e.hoje) return Recusa{M::ProducaoFutura, 20};
    return std::nullopt;
  }
  // Inclusive range; an invalid bound leaves that side open, while an invalid box date never
  // matches.
  auto entre = [](const QDate& d, const QDate& a, const QDate& b) {
    return d.isValid() && (!a.isValid() || a <= d) && (!b.isValid() || d <= b);
  };
  const CriterioExpedicao* achado = nullptr;
  // The first criterion that matches, in the line's criterion order, is taken. A lot criterion
  // never matches an empty lot number.
  for (const CriterioExpedicao& c : e.criterios) {
    const bool casa = (c.criterio == QLatin1String("P") && entre(e.dataProducao, c.dataInicial, c.dataFinal)) ||
                      (c.criterio == QLatin1String("V") && entre(e.dataValidade, c.dataInicial, c.dataFinal)) ||
                      (c.criterio == QLatin1String("L") && !c.numeroLote.isEmpty() && c.numeroLote == e.numeroLote);
    if (casa) {
      achado = &c;
      break;
    }
  }
  // The first criterion's type decides the message and the no-match rule, even when a later
  // criterion of another type matched.
  const QString tipo = e.criterios.first().criterio;
  if (achado) {
    // The matched criterion's box quantity caps the line's shipped total including this box.
    // Quantity 5 with 4 shipped passes (5 < 5 is false); with 5 shipped it is refused (5 < 6).
    if (achado->quantidade < e.expedidoLinha + Decimal(1)) {
      const QString valor = tipo == QLatin1String("V")   ? M::formatoData(e.dataValidade)
                            : tipo == QLatin1String("L") ? e.numeroLote
                                                         : M::formatoData(e.dataProducao);
      return Recusa{M::caixasExcedidas(tipo, valor), 20};
    }
    return std::nullopt;
  }
  // A lot or validity criterion that nothing matched is a refusal. A production criterion
  // tolerates only a box produced today, and then only with the same permission as the no-criteria
  // case.
  if (tipo == QLatin1String("L") || tipo == QLatin1String("V")) return Recusa{M::foraDoCriterio(tipo), 15, true};
  if (tipo == QLatin1String("P")) {
    if (!hojeProduzida) return Recusa{M::foraDoCriterio(tipo), 15, true};
    if (!permiteHoje) return Recusa{M::ProducaoHojeForaCriterio, 26, true};
  }
  return std::nullopt;
}

std::optional<Recusa> recusaContrato(const EntradaContrato& e) {
  // A line with its contract disabled skips every contract rule, including the "C" export
  // parametrization.
  if (e.desativarContrato) return std::nullopt;
  if (e.contratoExportacao == QLatin1String("C")) return Recusa{M::contratoParametrizacao(), 20, true};
  // A line without a sales order refuses a lot that carries one. A line with a sales order
  // requires the lot's to be the same, so an empty lot order is refused too.
  if (e.ordemVendaLinha.isEmpty()) {
    if (!e.ordemVendaLote.isEmpty()) return Recusa{M::pertenceOrdemVenda(e.ordemVendaLote), 20, true};
    return std::nullopt;
  }
  if (e.ordemVendaLinha != e.ordemVendaLote)
    return Recusa{M::naoPertenceOrdemVenda(e.ordemVendaLinha, e.destinoLinha, e.ordemVendaLote), 20, true};
  return std::nullopt;
}

// --- The stage ----------------------------------------------------------------------------------

// The product whose nominal weight and limits a label is held against.
struct AjusteItemPedido::Produto {
  // The key used when no product row is found, so the caller still knows which product was asked
  // for.
  qint64 sequencialProduto = 0;
  QString codigoProduto;
  Decimal pesoBruto;
  LimitesProduto limites;
  bool emitirEtiqueta = false;
};

AjusteItemPedido::AjusteItemPedido(EstadoEstacao& estado, DadosEstacao& dados, PassosEstacao& passos,
                                   GravacaoExpedicao& gravacao)
    : m_estado(estado), m_dados(dados), m_passos(passos), m_gravacao(gravacao) {}

// Records the refusal through the write stage first, then unwinds the whole reading; code after a
// call never runs.
void AjusteItemPedido::recusar(const Recusa& r) {
  m_gravacao.recusar(r);
  throw LeituraEncerrada{};
}

namespace {
// The columns produtoDe reads, for a look-up that joins the product as `pr` (:PEDIDO the order).
const QStringList SqlProduto = {
    QStringLiteral("        pr.codigo_produto, coalesce(pr.peso_bruto, 0) AS peso_bruto,"),
    QStringLiteral("        coalesce(pr.validar_limite_peso, 0) AS validar_limite_peso, pr.tipo_limite_peso,"),
    QStringLiteral("        pr.peso_exped_minimo, pr.peso_exped_maximo, coalesce(pr.emitir_etiqueta, 0) AS emitir_etiqueta,"),
    QStringLiteral("        (SELECT i.peso_minimo_expedicao FROM kovra_ven.item_pedido i"),
    QStringLiteral("          WHERE i.sequencial_pedido = :PEDIDO AND i.sequencial_produto = pr.sequencial_produto"),
    QStringLiteral("          ORDER BY i.sequencial_item_pedido LIMIT 1) AS peso_minimo_pedido")};
}  // namespace

// Reads the columns of SqlProduto from an open look-up. The minimum-weight switch comes from the
// panel's parameters, not from the row.
AjusteItemPedido::Produto AjusteItemPedido::produtoDe(const Consulta& q, qint64 sequencialProduto) const {
  Produto p;
  p.sequencialProduto = sequencialProduto;
  p.codigoProduto = q.campo(QStringLiteral("CODIGO_PRODUTO")).toString();
  p.pesoBruto = Decimal::ou(q.campo(QStringLiteral("PESO_BRUTO")));
  p.limites.validarLimitePeso = inteiro(q.campo(QStringLiteral("VALIDAR_LIMITE_PESO"))) == 1;
  p.limites.tipoLimitePeso = q.campo(QStringLiteral("TIPO_LIMITE_PESO")).toString();
  p.limites.minimo = decimal(q.campo(QStringLiteral("PESO_EXPED_MINIMO")));
  p.limites.maximo = decimal(q.campo(QStringLiteral("PESO_EXPED_MAXIMO")));
  p.limites.utilizaPesoMinimo = m_estado.abertura.parametrosPainel.inteiro(QStringLiteral("UTILIZA_PESO_MINIMO")) == 1;
  p.limites.pesoMinimoPedido = Decimal::ou(q.campo(QStringLiteral("PESO_MINIMO_PEDIDO")));
  p.emitirEtiqueta = inteiro(q.campo(QStringLiteral("EMITIR_ETIQUETA"))) == 1;
  return p;
}

// :PEDIDO must be bound for the order-minimum subquery in SqlProduto. A missing product gives a
// Produto with only its key set and the other fields at their defaults.
AjusteItemPedido::Produto AjusteItemPedido::lerProduto(qint64 sequencialProduto) {
  Consulta q;
  q.add(P + QStringLiteral(" SELECT pr.sequencial_produto,"));
  for (const QString& l : SqlProduto) q.add(l);
  q.add(QStringLiteral("   FROM kovra_ven.produto pr WHERE pr.sequencial_produto = :PRODUTO"));
  q.param(QStringLiteral("PRODUTO"), sequencialProduto);
  q.param(QStringLiteral("PEDIDO"), m_dados.pedidoAtual());
  q.abrir();
  // No row: the limits keep their defaults, so validarLimitePeso stays false and only the
  // order-minimum rule of recusaLimitesProduto could apply.
  if (q.eof()) {
    Produto p;
    p.sequencialProduto = sequencialProduto;
    return p;
  }
  return produtoDe(q, sequencialProduto);
}

LimitesPeso AjusteItemPedido::limitesDe(const Produto& p) {
  // The range percentages are the sales parameters; a null parameter falls back to Decimal::ou's
  // default. The label's quantity multiplies the nominal weight.
  const Registro& v = m_estado.parametros.venda;
  return limitesPeso(p.pesoBruto, Decimal::ou(v.valor(QStringLiteral("PESO_MAXIMO_EXPEDICAO"))),
                     Decimal::ou(v.valor(QStringLiteral("PESO_MINIMO_EXPEDICAO"))),
                     Decimal::ou(v.valor(QStringLiteral("PESO_LIMITE_EXPEDICAO"))), m_estado.xquantidade);
}

void AjusteItemPedido::verificarLimites(const Produto& p) {
  // The product's limits use the label's net weight (`peso`) and gross weight (`vPesoBrutoLE`).
  if (auto r = recusaLimitesProduto(p.limites, m_estado.peso, m_estado.vPesoBrutoLE)) recusar(*r);
}

// The truck's capacity (the maximum-load check of the shipping panel, with its release). Its
// refusal ends the reading as every refusal does; here that is this label's refusal.
void AjusteItemPedido::verificarCapacidade(const Decimal& peso) {
  // Abortar from the capacity check is turned into the end of this reading. The scale file is
  // switched off first when the station reads one and the hook is set, and `gravou` is cleared so
  // the after-write steps see no write.
  try {
    verificarCapacidadeCarga(m_estado.abertura.sequencialRomaneio, peso, m_estado.abertura.utilizaValidacaoCapacidadeCarga);
  } catch (const Abortar&) {
    if (!m_estado.abertura.arquivoBalanca.isEmpty() && m_passos.desligarBalancaArquivo) m_passos.desligarBalancaArquivo();
    m_estado.gravou = false;
    throw LeituraEncerrada{};
  }
}

void AjusteItemPedido::ajustar(ContextoAceitacao& c) {
  // Reset for each label, because aposGravar reads them (A6) after either path. aposGravar runs
  // only when the path returns without throwing.
  m_gravouComposicao = false;
  m_componente = 0;
  if (c.linhaComposicao) ajustarComposicao(c);
  else ajustarComum(c);
  aposGravar(c);
}

// --- Ordinary line ------------------------------------------------------------------------------

// O1: the product on the order, or the operator's substitution. False when the reading ends.
std::unique_ptr<Consulta> AjusteItemPedido::consultaPresenca(const ContextoAceitacao& c) const {
  // Built and not opened, so that primeirasLeituras can hand it over to be run early with the
  // other first reads. Only lines loaded 'L', with original minus cut quantity above zero, whose
  // product is not a manifest composition, count as the product being on the order.
  auto consulta = std::make_unique<Consulta>();
  Consulta& q = *consulta;
  q.add(P + QStringLiteral(" SELECT i.sequencial_item_pedido FROM kovra_ven.item_pedido i"));
  q.add(QStringLiteral("   JOIN kovra_ven.produto pr ON pr.sequencial_produto = i.sequencial_produto"));
  q.add(QStringLiteral("  WHERE i.sequencial_pedido = :PEDIDO AND i.modo_embarque = 'L' AND i.sequencial_produto = :PRODUTO"));
  q.add(QStringLiteral("    AND coalesce(i.quantidade_original, 0) - coalesce(i.quantidade_corte, 0) > 0"));
  q.add(QStringLiteral("    AND coalesce(pr.romaneio_composicao, 0) = 0 LIMIT 1"));
  q.param(QStringLiteral("PEDIDO"), m_dados.pedidoAtual());
  q.param(QStringLiteral("PRODUTO"), c.sequencialProduto);
  q.planoGenerico();
  return consulta;
}

std::vector<std::unique_ptr<Consulta>> AjusteItemPedido::primeirasLeituras(const ContextoAceitacao& c) const {
  std::vector<std::unique_ptr<Consulta>> r;
  // Mirrors the conditions under which presencaNoPedido and verificarCriterios open these
  // look-ups: none for a composition line, presence only when no similar line was taken, criteria
  // only once a line is known.
  if (c.linhaComposicao) return r;
  if (!c.similarTomado) r.push_back(consultaPresenca(c));
  if (c.linha) r.push_back(consultaCriterios(c));
  return r;
}

bool AjusteItemPedido::presencaNoPedido(ContextoAceitacao& c) {
  EstadoEstacao& e = m_estado;
  // A similar line already taken by the first stage means the product is on the order.
  if (c.similarTomado) return true;
  const std::unique_ptr<Consulta> consulta = consultaPresenca(c);
  Consulta& q = *consulta;
  q.abrir();
  if (!q.eof()) return true;
  // The operator declines the product swap: the transaction ends with no label and the caller ends
  // the reading.
  if (!perguntarTrocaProduto()) {
    m_gravacao.finalizarTransacao(false);
    return false;
  }
  // Several labels or a hook-rail pallet: the reading simply goes on.
  if (e.LendoMultiplasEtiquetas || e.vLendoPalletTendal) return true;
  const qint64 itemAtual = m_dados.itemAtual();
  // The product of the grid's current line, or 0 when no line is current; the substitute search is
  // keyed by it.
  const qint64 produtoItem = itemAtual ? inteiro(m_dados.Q_Itens->campo(QStringLiteral("SEQUENCIAL_PRODUTO"))) : 0;
  // The products registered as substitutes of the current line's product.
  TF_PesquisaGlobal* pesquisa = F_PesquisaGlobal();
  QVariant escolhido;
  if (pesquisa) {
    pesquisa->SQL = {P + QStringLiteral(" SELECT pr.codigo_produto AS \"Produto\", pr.descricao AS \"Descricao\""),
                     QStringLiteral("   FROM kovra_ven.grupo_produto g"),
                     QStringLiteral("   JOIN kovra_ven.produto pr ON pr.sequencial_produto = g.sequencial_produto"),
                     QStringLiteral("  WHERE g.produto_substituido = :PRODUTO_ITEM"),
                     QStringLiteral("    AND upper(pr.descricao) LIKE :wordsearch ESCAPE '\\'"),
                     QStringLiteral("  ORDER BY pr.descricao")};
    // The search shows only the products registered as substitutes of that product, filtered by
    // the words typed.
    pesquisa->parametros = {{QStringLiteral("PRODUTO_ITEM"), produtoItem}};
    pesquisa->ResultField = 1;
    pesquisa->WordSearch = true;
    escolhido = pesquisa->Open();
  }
  // A closed or empty search ends the transaction without a label.
  if (escolhido.isNull() || escolhido.toString().trimmed().isEmpty()) {
    m_gravacao.finalizarTransacao(false);
    return false;
  }
  // The chosen code must be the label's own product (compared trimmed); choosing another product
  // only warns.
  if (escolhido.toString().trimmed() != c.codigoProduto.trimmed()) {
    avisarProdutoDiferente();
    m_gravacao.finalizarTransacao(false);
    return false;
  }
  // The label's own product replaces the line's: the label goes to the current line.
  c.substituicao = true;
  // The label is then taken by the grid's current line, read again under the write stage; a line
  // that cannot be read ends the reading.
  c.sequencialItemPedido = itemAtual;
  c.linha = m_gravacao.lerLinha(itemAtual);
  if (!c.linha) {
    m_gravacao.finalizarTransacao(false);
    return false;
  }
  return true;
}

// O2 and O3: the sales-order contract, the obsolete production-order criterion, the line's
// minimum weight and date, the shipping criteria. The line, its criteria and the label's product
// (for O4) are read in one statement; the product is returned.
std::unique_ptr<Consulta> AjusteItemPedido::consultaCriterios(const ContextoAceitacao& c) const {
  // Starts from a one-row SELECT 1 with LEFT JOINs, so there is always one row: a null
  // SEQUENCIAL_ITEM_PEDIDO means no line and a null SEQUENCIAL_PRODUTO means no product, and the
  // caller tests each.
  auto consulta = std::make_unique<Consulta>();
  Consulta& q = *consulta;
  q.add(P + QStringLiteral(" SELECT i.sequencial_item_pedido,"));
  q.add(QStringLiteral("        coalesce(i.permite_carregar_producao_dia, 0) AS permite_carregar_producao_dia,"));
  q.add(QStringLiteral("        coalesce(i.desativar_contrato, 0) AS desativar_contrato, i.id_contrato, i.id_tabela_pcp,"));
  q.add(QStringLiteral("        i.peso_minimo_expedicao, i.data_validade, coalesce(i.quantidade_expedido, 0) AS quantidade_expedido,"));
  // The destination market by its key (joined, the one plan kept hashed every market at each label).
  q.add(QStringLiteral("        i.id_ordem_venda, (SELECT da.descricao FROM kovra_pec.destino_abate da"));
  q.add(QStringLiteral("                            WHERE da.id_destino_abate = i.id_destino_abate) AS destino, i.id_destino_abate,"));
  // The line's shipping criteria in their order: criterion, first and last date, lot, boxes.
  q.add(QStringLiteral("        (SELECT json_agg(json_build_array(ce.criterio, to_char(ce.data_inicial, 'YYYY-MM-DD'),"));
  q.add(QStringLiteral("                                          to_char(ce.data_final, 'YYYY-MM-DD'), ce.numero_lote,"));
  q.add(QStringLiteral("                                          coalesce(ce.quantidade, 0)::text) ORDER BY ce.id_criterio_expedicao)"));
  q.add(QStringLiteral("           FROM kovra_ven.criterio_expedicao ce"));
  q.add(QStringLiteral("          WHERE ce.sequencial_item_pedido = i.sequencial_item_pedido) AS criterios,"));
  q.add(QStringLiteral("        pr.sequencial_produto,"));
  for (const QString& l : SqlProduto) q.add(l);
  q.add(QStringLiteral("   FROM (SELECT 1) um"));
  q.add(QStringLiteral("   LEFT JOIN kovra_ven.item_pedido i ON i.sequencial_item_pedido = :ITEM"));
  q.add(QStringLiteral("   LEFT JOIN kovra_ven.produto pr ON pr.sequencial_produto = :PRODUTO"));
  q.param(QStringLiteral("ITEM"), c.sequencialItemPedido);
  q.param(QStringLiteral("PRODUTO"), c.sequencialProduto);
  q.param(QStringLiteral("PEDIDO"), m_dados.pedidoAtual());
  q.planoGenerico();
  return consulta;
}

// The checks run in this order, and the first refusal ends the reading: contract, obsolete
// production-order criterion, the line's minimum weight, the line's date, then the shipping
// criteria. The product is returned even when the line row is missing, in which case none of the
// line checks run.
AjusteItemPedido::Produto AjusteItemPedido::verificarCriterios(ContextoAceitacao& c) {
  EstadoEstacao& e = m_estado;
  const std::unique_ptr<Consulta> consulta = consultaCriterios(c);
  Consulta& q = *consulta;
  q.abrir();
  Produto produto;
  produto.sequencialProduto = c.sequencialProduto;
  if (!q.campoNulo(QStringLiteral("SEQUENCIAL_PRODUTO"))) produto = produtoDe(q, c.sequencialProduto);
  if (q.campoNulo(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"))) return produto;
  EntradaContrato contrato;
  contrato.contratoExportacao = e.contrato_exportacao;
  contrato.desativarContrato = inteiro(q.campo(QStringLiteral("DESATIVAR_CONTRATO"))) != 0;
  // A null sales order becomes an empty string, which recusaContrato reads as "line without a
  // sales order".
  contrato.ordemVendaLinha = q.campoNulo(QStringLiteral("ID_ORDEM_VENDA")) ? QString() : q.campo(QStringLiteral("ID_ORDEM_VENDA")).toString();
  contrato.destinoLinha = q.campo(QStringLiteral("DESTINO")).toString();
  contrato.ordemVendaLote = c.lote ? c.lote->ordemVenda : QString();
  if (auto r = recusaContrato(contrato)) recusar(*r);

  // Any non-zero production-order table on the line refuses the box as an obsolete criterion.
  if (!q.campoNulo(QStringLiteral("ID_TABELA_PCP")) && inteiro(q.campo(QStringLiteral("ID_TABELA_PCP"))) != 0)
    recusar(Recusa{M::CriterioObsoleto, 26, true});
  if (const auto minimo = decimal(q.campo(QStringLiteral("PESO_MINIMO_EXPEDICAO")))) {
    if (*minimo > e.peso) recusar(Recusa{M::pesoInferiorMinimoPedido(e.peso, *minimo), 25, true});
  }
  const QDate dataLinha = q.campo(QStringLiteral("DATA_VALIDADE")).toDate();
  // The line's date is the earliest production date it accepts: a line date on the 10th refuses a
  // box produced on the 8th.
  if (dataLinha.isValid() && dataLinha > c.dataProducao)
    recusar(Recusa{M::dataProducaoNaoPermitida(c.dataProducao, dataLinha), 25, true});

  EntradaCriterios ec;
  ec.dataProducao = c.dataProducao;
  ec.dataValidade = c.dataValidade;
  ec.hoje = c.hoje;
  ec.numeroLote = c.numeroLote;
  ec.expedidoLinha = Decimal::ou(q.campo(QStringLiteral("QUANTIDADE_EXPEDIDO")));
  ec.permiteProducaoDia = inteiro(q.campo(QStringLiteral("PERMITE_CARREGAR_PRODUCAO_DIA"))) != 0;
  ec.validarProducaoExpedicao = e.parametros.venda.inteiro(QStringLiteral("VALIDAR_PRODUCAO_EXPEDICAO")) == 1;
  const QJsonArray criterios = QJsonDocument::fromJson(q.campo(QStringLiteral("CRITERIOS")).toString().toUtf8()).array();
  for (const QJsonValue& v : criterios) {
    const QJsonArray k = v.toArray();
    // Positions 0 to 4 follow the json_build_array order: criterion (trimmed), first date, last
    // date, lot and quantity.
    ec.criterios << CriterioExpedicao{k.at(0).toString().trimmed(), QDate::fromString(k.at(1).toString(), Qt::ISODate),
                                      QDate::fromString(k.at(2).toString(), Qt::ISODate), k.at(3).toString(),
                                      Decimal::ou(k.at(4).toString())};
  }
  if (e.ExpedicaoManual) {
    // A product of an outside party typed at the manual entry may be loaded on its production day.
    Consulta t;
    t.add(P + QStringLiteral(" SELECT coalesce(l.produto_terceiro, 0) FROM kovra_ven.produto pr"));
    t.add(QStringLiteral("   JOIN kovra_ven.linha l ON l.sequencial_linha = pr.sequencial_linha"));
    t.add(QStringLiteral("  WHERE pr.sequencial_produto = :PRODUTO"));
    t.param(QStringLiteral("PRODUTO"), c.sequencialProduto);
    t.abrir();
    // Only the manual entry looks up the outside-party flag; every other source keeps
    // produtoTerceiro false.
    ec.produtoTerceiro = !t.eof() && inteiro(t.campo(0)) == 1;
  }
  if (auto r = recusaCriterios(ec)) recusar(*r);
  return produto;
}

void AjusteItemPedido::ajustarComum(ContextoAceitacao& c) {
  EstadoEstacao& e = m_estado;
  // presencaNoPedido has already ended the transaction when it returns false.
  if (!presencaNoPedido(c)) throw LeituraEncerrada{};
  // With several labels or a hook-rail pallet, presence may return true without a line; the
  // reading then ends without writing.
  if (!c.linha) {
    m_gravacao.finalizarTransacao(false);
    throw LeituraEncerrada{};
  }
  // O4 (after O2 and O3). The weight against the product's nominal weight and limits.
  const Produto p = verificarCriterios(c);
  // The product's own limits are checked first; the range from the sales parameters is checked
  // after them.
  const LimitesPeso limites = limitesDe(p);
  verificarLimites(p);
  // Only a lot that allows shipping surplus relaxes the minimum of the range.
  const FaixaPeso faixa = faixaPeso(limites, e.peso, c.lote && c.lote->permiteExpedirSobra);
  if (auto r = recusaFaixaPeso(limites, faixa)) recusar(*r);
  // O5. Above the range.
  if (faixa == FaixaPeso::AcimaDoMaximo) {
    acimaDoMaximo(c, p);
    return;
  }
  // O6.
  const LinhaPedido& l = *c.linha;
  // The number format of the message context: two decimals for unit lines, thousands and three
  // decimals for weighed lines.
  const QString formato = l.unidade() ? QStringLiteral("0.00") : QStringLiteral(",0.000");
  definirContextoMensagem(e.CodBarra.isEmpty() ? c.numeroCaixa : e.CodBarra, l.quantidadePedido.textoSql(),
                          l.pesado.textoSql(), l.minima.textoSql(), l.maxima.textoSql(), formato);
  // A line already complete goes to the supervisor's release. Capacity is checked only on the
  // normal path that follows.
  if (l.expedido) {
    liberarLinhaCompleta(c, false);
    return;
  }
  verificarCapacidade(e.peso);
  decidirEGravar(c);
}

// O5: a weight above the range on its line.
void AjusteItemPedido::acimaDoMaximo(ContextoAceitacao& c, const Produto& p) {
  EstadoEstacao& e = m_estado;
  // Each pass redecides after another station changed the line; it is bounded at ten passes.
  for (int tentativa = 0; tentativa < 10; ++tentativa) {
    // Complete now (possibly after a redecision): the release path handles the out-of-range
    // weight.
    if (c.linha->expedido) {
      liberarLinhaCompleta(c, true);
      return;
    }
    const int r = perguntarPesoForaLimite();
    // Answer 1 closes the line without taking the label (aceita 0, encerra 1) and logs the
    // closing. The flag passed to finalizarTransacao matches that no label was accepted.
    if (r == 1) {
      OpcoesGravacao o;
      o.logs << LogItemPedido{M::logEncerramento(c.linha->codigoProduto, c.linha->numeroPedido), UsuarioBanco(), 0};
      m_gravacao.gravarItemPedidoLote(c, 0, 1, o);
      m_gravacao.finalizarTransacao(false);
      return;
    }
    // Any answer other than 1 and 3 ends the reading without writing.
    if (r != 3) {
      m_gravacao.finalizarTransacao(false);
      throw LeituraEncerrada{};
    }
    const Decimal quantidade = quantidadeDaEtiqueta(*c.linha, e.peso, e.xquantidade);
    OpcoesGravacao o;
    o.logs << LogItemPedido{M::logPesoForaFaixa(c.codigoProduto, c.linha->numeroPedido, p.pesoBruto, e.peso),
                            UsuarioBanco(), 0};
    // Under the line's lock: the line closes by what it holds now; completed meanwhile by another
    // station, the label is decided again (the release of a complete line).
    o.revalidar = [&](const LinhaPedido& agora) -> std::optional<int> {
      if (agora.expedido) return std::nullopt;
      // Pedido 100, pesado 90 and a 12 kg label give 100 ≤ 102: written and closing. A line
      // completed meanwhile returns nothing, so the write stage asks for a redecision.
      return agora.quantidadePedido <= agora.pesado + quantidade ? 1 : 0;
    };
    const int encerra = c.linha->quantidadePedido <= c.linha->pesado + quantidade ? 1 : 0;
    const ResultadoGravacao g = m_gravacao.gravarItemPedidoLote(c, 1, encerra, o);
    // Redecidir: the line is read again and the loop restarts, so the next pass can take the
    // complete-line release.
    if (g == ResultadoGravacao::Redecidir) {
      c.linha = m_gravacao.lerLinha(c.sequencialItemPedido);
      if (!c.linha) throw LeituraEncerrada{};
      continue;
    }
    m_gravacao.finalizarTransacao(g == ResultadoGravacao::Gravada);
    // Recusada ends the reading after the transaction is ended.
    if (g == ResultadoGravacao::Recusada) throw LeituraEncerrada{};
    return;
  }
}

// O6: the quantity decision within the range, decided again while another station changes the
// line under it.
void AjusteItemPedido::decidirEGravar(ContextoAceitacao& c) {
  EstadoEstacao& e = m_estado;
  for (int tentativa = 0; tentativa < 10; ++tentativa) {
    // Snapshot of the line the decision was taken on; revalidar keeps its other fields and takes
    // only the live pesado and restante.
    const LinhaPedido decidida = *c.linha;
    const DecisaoQuantidade d = decidirQuantidade(decidida, e.peso, e.xquantidade);
    int aceita = d.aceita, encerra = d.encerra;
    switch (d.ramo) {
      case RamoQuantidade::Nada:
        return;
      case RamoQuantidade::Gravar:
        break;
      case RamoQuantidade::PerguntarMinimo:
        aceita = 1;
        // Between the minimum and the ordered quantity, the label is always taken and the operator
        // decides whether the line closes.
        encerra = perguntarLimiteMinimo() ? 1 : 0;
        break;
      case RamoQuantidade::PerguntarMaximo: {
        const int r = perguntarLimiteMaximo(d.porPeso);
        if (r == 0) {
          // "Não aceita o produto e Continua ?" or closed: nothing is written.
          m_gravacao.finalizarTransacao(false);
          return;
        }
        // Answer 2 takes the label and closes the line; any other non-zero answer closes the line
        // without the label.
        aceita = r == 2 ? 1 : 0;
        encerra = 1;
        break;
      }
    }
    OpcoesGravacao o;
    // Under the line's lock, the quantity decided again with the line as it is now (whether the
    // line was complete stays as it was decided): the same branch writes, with the closing the line
    // now calls for (or the operator's answer); another branch is decided again.
    o.revalidar = [&](const LinhaPedido& agora) -> std::optional<int> {
      LinhaPedido x = decidida;
      x.pesado = agora.pesado;
      x.restante = agora.restante;
      const DecisaoQuantidade n = decidirQuantidade(x, e.peso, e.xquantidade);
      if (n.ramo != d.ramo) return std::nullopt;
      // Example: minima 90, pedido 100, peso 5, pesado 80 gives Gravar without closing. If another
      // station raised pesado to 96, it is still Gravar, now closing, and it is written closing.
      // At pesado 88 the sum is 93, PerguntarMinimo, so the label is decided again and the
      // operator asked.
      return d.ramo == RamoQuantidade::Gravar ? n.encerra : encerra;
    };
    // A close without the label writes no quantity, so it is not redecided against the live line.
    if (d.ramo == RamoQuantidade::PerguntarMaximo && aceita == 0) o.revalidar = nullptr;
    const ResultadoGravacao g = m_gravacao.gravarItemPedidoLote(c, aceita, encerra, o);
    if (g == ResultadoGravacao::Redecidir) {
      const std::optional<LinhaPedido> agora = m_gravacao.lerLinha(c.sequencialItemPedido);
      if (!agora) throw LeituraEncerrada{};
      // Only the two fields revalidar compares are refreshed before the next pass.
      c.linha->pesado = agora->pesado;
      c.linha->restante = agora->restante;
      continue;
    }
    if (g == ResultadoGravacao::Recusada) throw LeituraEncerrada{};
    m_gravacao.finalizarTransacao(aceita == 1);
    return;
  }
}

// O7: a line that is already complete takes a label only by a supervisor's release.
void AjusteItemPedido::liberarLinhaCompleta(ContextoAceitacao& c, bool comPesoFora) {
  EstadoEstacao& e = m_estado;
  // A warehouse import file skips the question. When the operator declines, the out-of-range path
  // ends the transaction, while the ordinary path only clears `gravou`.
  if (!e.ArquivoImportacao && !perguntarLiberacaoQuantidade()) {
    if (comPesoFora) m_gravacao.finalizarTransacao(false);
    else e.gravou = false;
    return;
  }
  // Read again after the question, because the line may have changed while the operator answered.
  c.linha = m_gravacao.lerLinha(c.sequencialItemPedido);
  if (!c.linha) throw LeituraEncerrada{};
  const LinhaPedido& l = *c.linha;
  // SEFAZ situation "B" and order situation "F" refuse outright. With billing by order ("P"), an
  // order already shipped is refused unless the label comes from an import file.
  if (l.situacaoSefaz == QLatin1String("B")) recusar(Recusa{M::SefazRestricao, 14});
  if (l.situacaoPedido == QLatin1String("F")) recusar(Recusa{M::PedidoFaturado, 28});
  if (e.v_forma_faturamento == QLatin1String("P") && l.pedidoExpedido && !e.ArquivoImportacao)
    recusar(Recusa{M::liberadoFaturamento(l.numeroPedido), 20, true});

  auto gravar = [&](int aceita, int encerra, const QList<LogItemPedido>& logs) {
    OpcoesGravacao o;
    o.logs = logs;
    const ResultadoGravacao g = m_gravacao.gravarItemPedidoLote(c, aceita, encerra, o);
    if (g == ResultadoGravacao::Recusada) throw LeituraEncerrada{};
    // The flag is true only when the write stage wrote and the label was accepted, so a close
    // without the label passes false.
    m_gravacao.finalizarTransacao(g == ResultadoGravacao::Gravada && aceita == 1);
  };
  auto comDialogo = [&](const QList<LogItemPedido>& logs) {
    const int r = perguntarPesoForaLimite();
    // Answer 1 closes without the label, answer 3 takes the label and closes; any other answer
    // ends with no write.
    if (r == 1) gravar(0, 1, logs);
    else if (r == 3) gravar(1, 1, logs);
    else m_gravacao.finalizarTransacao(false);
  };
  // An import file needs no supervisor: the label is taken and the line closed, or the weight
  // dialog decides.
  if (e.ArquivoImportacao) {
    if (comPesoFora) comDialogo({});
    else gravar(1, 1, {});
    return;
  }
  TF_Verifica_Senha senha;
  senha.encerra_item = false;
  // The password dialog cancelled: nothing more is done here.
  if (!senha.executar()) return;
  if (!senha.Usuario_Liberado()) {
    erro(M::SemPermissao);
    m_gravacao.finalizarTransacao(false);
    return;
  }
  // The log carries the user the password proved, with the flag 1, unlike the operator logs, which
  // have 0.
  const QList<LogItemPedido> logs{
      LogItemPedido{M::logLiberacao(c.codigoProduto, l.numeroPedido), senha.usuarioProvado(), 1}};
  if (comPesoFora) comDialogo(logs);
  else gravar(1, 1, logs);
}

// --- Composition line -----------------------------------------------------------------------------

namespace {
// The composition totals of a line and of one of its components (a component that is itself
// composed counts through its own components).
struct TotaisComposicao {
  bool linhaExpedida = false;
  QDate dataValidade;
  Decimal pedidoLinha, expedidoLinha;
  bool componenteRegistrado = false;  // a component of the line's product (directly, substituted, grandchild)
  qint64 componenteDaLinha = 0;       // the line's component the label's product stands for
  Decimal pedidoComponente, expedidoComponente;
  bool romaneioComposicao = false;
};
}  // namespace

void AjusteItemPedido::ajustarComposicao(ContextoAceitacao& c) {
  EstadoEstacao& e = m_estado;
  if (!c.linha) {
    m_gravacao.finalizarTransacao(false);
    throw LeituraEncerrada{};
  }
  // C1. The component the label stands for.
  m_componente = c.sequencialProduto;
  // When vExpedidoPesandoCapoteSemEtiqueta is set, the lot's product stands for the component
  // instead of the label's.
  if (e.vExpedidoPesandoCapoteSemEtiqueta && c.lote) m_componente = c.lote->sequencialProduto;
  {
    // A component of a component of the line's product stands for that intermediate component.
    Consulta q;
    // Level 2 of the line product's composition: a grandchild becomes the level-1 component it
    // belongs to.
    q.add(P + QStringLiteral(" SELECT k.sequencial_produto FROM %1(:LINHA, NULL, 1) k").arg(Rotina::PplComposicao));
    q.add(QStringLiteral("  WHERE k.nivel = 2 AND k.sequencial_produto_filho = :PRODUTO LIMIT 1"));
    q.param(QStringLiteral("LINHA"), c.linha->sequencialProduto);
    q.param(QStringLiteral("PRODUTO"), m_componente);
    q.abrir();
    if (!q.eof()) m_componente = inteiro(q.campo(0));
  }
  // C2, C3.
  const Produto p = lerProduto(e.vComposicaoCapote ? c.linha->sequencialProduto : m_componente);
  // Unlike the ordinary line, capacity is checked before the weight range and on every composition
  // label.
  verificarCapacidade(e.peso);
  const LimitesPeso limites = limitesDe(p);
  verificarLimites(p);
  // C4, C5.
  const FaixaPeso faixa = faixaPeso(limites, e.peso, c.lote && c.lote->permiteExpedirSobra);
  if (auto r = recusaFaixaPeso(limites, faixa)) recusar(*r);
  // C6, C7.
  if (faixa == FaixaPeso::AcimaDoMaximo) {
    // A complete line refuses an out-of-range box unless it comes from an import file; the
    // component is then checked without writing.
    if (c.linha->expedido && !e.ArquivoImportacao) recusar(Recusa{M::QuantidadeAtingida, 20});
    if (!validarComponente(c, m_componente, false)) throw LeituraEncerrada{};
    const int r = perguntarPesoForaLimite();
    if (r == 1) {
      OpcoesGravacao o;
      o.logs << LogItemPedido{M::logEncerramento(c.linha->codigoProduto, c.linha->numeroPedido), UsuarioBanco(), 0};
      m_gravacao.gravarItemPedidoLote(c, 0, 1, o);
      m_gravacao.finalizarTransacao(false);
    } else if (r == 3) {
      OpcoesGravacao o;
      o.logs << LogItemPedido{M::logPesoForaFaixa(c.linha->codigoProduto, c.linha->numeroPedido, p.pesoBruto, e.peso),
                              UsuarioBanco(), 0};
      // The label counts as one unit whatever its weight: pedido 10 with pesado 9 closes the line.
      const int encerra = c.linha->quantidadePedido <= c.linha->pesado + Decimal(1) ? 1 : 0;
      const ResultadoGravacao g = m_gravacao.gravarItemPedidoLote(c, 1, encerra, o);
      if (g == ResultadoGravacao::Recusada) throw LeituraEncerrada{};
      m_gravacao.finalizarTransacao(g == ResultadoGravacao::Gravada);
    } else {
      m_gravacao.finalizarTransacao(false);
      throw LeituraEncerrada{};
    }
    return;
  }
  // In range: the component check also decides the closing and writes the label.
  if (!validarComponente(c, m_componente, true)) throw LeituraEncerrada{};
}

bool AjusteItemPedido::validarComponente(ContextoAceitacao& c, qint64 componente, bool gravar) {
  EstadoEstacao& e = m_estado;
  const LinhaPedido& l = *c.linha;
  // The component's place in the line's composition and the totals of both.
  Consulta q;
  q.add(P + QStringLiteral(" WITH RECURSIVE arvore AS ("));
  // The tree starts at the line product's direct components, only in warehouses of the panel's
  // company. Deeper levels (up to level 5) keep the level-1 ancestor in da_linha.
  q.add(QStringLiteral("   SELECT k.sequencial_produto_filho AS filho, k.sequencial_produto_filho AS da_linha, k.quantidade,"));
  q.add(QStringLiteral("          k.percentual_peso, 1 AS nivel"));
  q.add(QStringLiteral("     FROM kovra_ven.composicao k"));
  q.add(QStringLiteral("     JOIN kovra_mat.almoxarifado a ON a.codigo_almoxarifado = k.codigo_almoxarifado"));
  q.add(QStringLiteral("                                  AND a.codigo_empresa = :EMPRESA"));
  q.add(QStringLiteral("    WHERE k.sequencial_produto = :PRODUTO_LINHA"));
  q.add(QStringLiteral("   UNION ALL"));
  q.add(QStringLiteral("   SELECT k.sequencial_produto_filho, a.da_linha, k.quantidade, k.percentual_peso, a.nivel + 1"));
  q.add(QStringLiteral("     FROM kovra_ven.composicao k JOIN arvore a ON k.sequencial_produto = a.filho WHERE a.nivel < 5),"));
  q.add(QStringLiteral(" candidatos AS ("));
  q.add(QStringLiteral("   SELECT CAST(:COMPONENTE AS bigint) AS produto"));
  // The component itself and every product it is registered to substitute can match; the
  // shallowest match gives the line's component.
  q.add(QStringLiteral("   UNION SELECT g.produto_substituido FROM kovra_ven.grupo_produto g WHERE g.sequencial_produto = :COMPONENTE)"));
  q.add(QStringLiteral(" SELECT (SELECT a.da_linha FROM arvore a WHERE a.filho IN (SELECT produto FROM candidatos)"));
  q.add(QStringLiteral("          ORDER BY a.nivel LIMIT 1) AS da_linha,"));
  q.add(QStringLiteral("        (SELECT coalesce(sum(k.quantidade * coalesce(i.quantidade_faturar, i.quantidade, 0)), 0)"));
  q.add(QStringLiteral("           FROM kovra_ven.composicao k WHERE k.sequencial_produto = :PRODUTO_LINHA) AS pedido_linha,"));
  q.add(QStringLiteral("        (SELECT coalesce(sum(coalesce(ipl.quantidade, 1)), 0) FROM kovra_ven.item_pedido_lote ipl"));
  q.add(QStringLiteral("          WHERE ipl.sequencial_item_pedido = i.sequencial_item_pedido) AS expedido_linha,"));
  q.add(QStringLiteral("        coalesce(i.expedido, 0) AS expedido, i.data_validade, i.tipo_unidade_medida,"));
  q.add(QStringLiteral("        coalesce(i.quantidade, 0) AS quantidade, coalesce(pl.romaneio_composicao, 0) AS romaneio_composicao,"));
  q.add(QStringLiteral("        coalesce(pl.tipo_peca, 0) AS tipo_peca,"));
  q.add(QStringLiteral("        (SELECT f.codigo_produto FROM kovra_ven.produto f WHERE f.sequencial_produto = :COMPONENTE) AS codigo"));
  q.add(QStringLiteral("   FROM kovra_ven.item_pedido i"));
  q.add(QStringLiteral("   JOIN kovra_ven.produto pl ON pl.sequencial_produto = i.sequencial_produto"));
  q.add(QStringLiteral("  WHERE i.sequencial_item_pedido = :ITEM"));
  q.param(QStringLiteral("EMPRESA"), e.abertura.empresa);
  q.param(QStringLiteral("PRODUTO_LINHA"), l.sequencialProduto);
  q.param(QStringLiteral("COMPONENTE"), componente);
  q.param(QStringLiteral("ITEM"), c.sequencialItemPedido);
  q.abrir();
  // No row: the line itself is not found.
  if (q.eof()) return false;
  const bool registrado = !q.campoNulo(QStringLiteral("DA_LINHA"));
  // Neither in the tree nor the line's own product: refused with the company in the message.
  if (!registrado && componente != l.sequencialProduto) {
    m_gravacao.finalizarTransacao(false);
    mostrarMensagemExpedicao(M::naoEComposicao(c.codigoProduto, l.codigoProduto, QString::number(e.abertura.empresa)), 19,
                             true);
    return false;
  }
  // Unregistered means the label is the line's own product, which then stands for itself.
  const qint64 daLinha = registrado ? inteiro(q.campo(QStringLiteral("DA_LINHA"))) : componente;
  const bool linhaExpedida = inteiro(q.campo(QStringLiteral("EXPEDIDO"))) == 1;
  const bool unidade = q.campo(QStringLiteral("TIPO_UNIDADE_MEDIDA")).toString() == QLatin1String("U");
  const Decimal quantidadeLinha = Decimal::ou(q.campo(QStringLiteral("QUANTIDADE")));
  const bool romaneioComposicao = inteiro(q.campo(QStringLiteral("ROMANEIO_COMPOSICAO"))) == 1;
  const qint64 tipoPeca = inteiro(q.campo(QStringLiteral("TIPO_PECA")));
  const QDate dataValidade = q.campo(QStringLiteral("DATA_VALIDADE")).toDate();
  definirContextoMensagem(e.CodBarra.isEmpty() ? c.numeroCaixa : e.CodBarra, l.quantidadePedido.textoSql(),
                          l.pesado.textoSql(), l.minima.textoSql(), l.maxima.textoSql(),
                          unidade ? QStringLiteral("0.00") : QStringLiteral(",0.000"));
  // A line already shipped takes no component label unless it comes from an import file.
  if (linhaExpedida && !e.ArquivoImportacao) {
    m_gravacao.finalizarTransacao(false);
    mostrarMensagemExpedicao(M::QuantidadeAtingida, 20);
    return false;
  }
  // The components of the line, in the look-up's order, with what each was ordered and shipped.
  struct Comp {
    // One component of the line: ordered and shipped in the line's unit, plus what this label
    // adds.
    qint64 produto;
    Decimal pedido, expedido, adicional;
  };
  QList<Comp> comps;
  {
    Consulta k;
    k.add(P + QStringLiteral(" SELECT k.sequencial_produto_filho, coalesce(k.quantidade, 0), coalesce(k.percentual_peso, 0),"));
    k.add(QStringLiteral("        (SELECT CASE WHEN :UNIDADE = 1 THEN coalesce(sum(coalesce(ipl.quantidade, 1)), 0)"));
    k.add(QStringLiteral("                     ELSE coalesce(sum(ipl.peso), 0) END"));
    k.add(QStringLiteral("           FROM kovra_ven.item_pedido_lote ipl"));
    k.add(QStringLiteral("          WHERE ipl.sequencial_item_pedido = :ITEM"));
    // Shipped counts the labels of this line whose product is the component or one of its
    // registered substitutes; units count boxes (one when the quantity is null), weights sum the
    // weights.
    k.add(QStringLiteral("            AND (ipl.sequencial_produto = k.sequencial_produto_filho"));
    k.add(QStringLiteral("                 OR ipl.sequencial_produto IN (SELECT g.sequencial_produto FROM kovra_ven.grupo_produto g"));
    k.add(QStringLiteral("                                                WHERE g.produto_substituido = k.sequencial_produto_filho)))"));
    k.add(QStringLiteral("   FROM kovra_ven.composicao k"));
    k.add(QStringLiteral("   JOIN kovra_mat.almoxarifado a ON a.codigo_almoxarifado = k.codigo_almoxarifado"));
    k.add(QStringLiteral("                                AND a.codigo_empresa = :EMPRESA"));
    k.add(QStringLiteral("   JOIN kovra_ven.produto f ON f.sequencial_produto = k.sequencial_produto_filho"));
    k.add(QStringLiteral("  WHERE k.sequencial_produto = :PRODUTO_LINHA ORDER BY f.descricao, k.sequencial_produto_filho"));
    k.param(QStringLiteral("UNIDADE"), unidade ? 1 : 0);
    k.param(QStringLiteral("ITEM"), c.sequencialItemPedido);
    k.param(QStringLiteral("EMPRESA"), e.abertura.empresa);
    k.param(QStringLiteral("PRODUTO_LINHA"), l.sequencialProduto);
    k.abrir();
    for (; !k.eof(); k.proximo()) {
      Comp x;
      x.produto = inteiro(k.campo(0));
      const Decimal qtd = Decimal::ou(k.campo(1)), pct = Decimal::ou(k.campo(2));
      // Piece type 5 orders the whole line quantity for each component. A unit line multiplies by
      // the component's quantity. A weighed line takes its percentage: 200 kg at 25 is 50 kg.
      x.pedido = tipoPeca == 5 ? quantidadeLinha
                 : unidade     ? qtd * quantidadeLinha
                               : (quantidadeLinha * pct).dividirPorPotenciaDeDez(2);
      x.expedido = Decimal::ou(k.campo(3));
      if (x.produto == daLinha) {
        // Only the label's component gets an addition: the pieces for a unit line, the full weight
        // for a manifest composition, otherwise the weight share (20 kg at 25 is 5 kg).
        x.adicional = unidade              ? e.xquantidade
                      : romaneioComposicao ? e.peso
                                           : (e.peso * pct).dividirPorPotenciaDeDez(2);
      }
      comps << x;
    }
  }
  const Comp* este = nullptr;
  // The last component with the same product is the one kept.
  for (const Comp& x : comps)
    if (x.produto == daLinha) este = &x;
  if (!este && !registrado) {
    m_gravacao.finalizarTransacao(false);
    mostrarMensagemExpedicao(M::NaoEComposicaoDoSelecionado, 18);
    return false;
  }
  // The check is strict: shipped equal to ordered still takes the label; only more than ordered is
  // refused, except from an import file.
  if (este && !e.ArquivoImportacao && este->expedido > este->pedido) {
    m_gravacao.finalizarTransacao(false);
    mostrarMensagemExpedicao(M::ComposicaoAtingida, 18);
    return false;
  }
  // The line's date is the earliest production date allowed, as on the ordinary line.
  if (dataValidade.isValid() && dataValidade > c.dataProducao) {
    m_gravacao.finalizarTransacao(false);
    mostrarMensagemExpedicao(M::dataProducaoMinima(dataValidade), 20);
    return false;
  }
  if (!gravar) return true;
  // Whether the line closes with this label: the walk over the components stops at the first
  // that is not complete (after the first for a composite that is not a manifest composition); the
  // line closes when it ends on a complete one. The label's own quantity counts.
  bool fecha = false;
  // Example: A ordered 50, shipped 40, this label 10 (50 ≥ 50, complete), then B ordered 30,
  // shipped 20 (incomplete): the walk stops at B and the line stays open. Without a manifest
  // composition only A decides; no components leave it open.
  for (const Comp& x : comps) {
    fecha = x.expedido + x.adicional >= x.pedido;
    if (!fecha || !romaneioComposicao) break;
  }
  // No options, so no revalidation happens under the line's lock.
  const ResultadoGravacao g = m_gravacao.gravarItemPedidoLote(c, 1, fecha ? 1 : 0);
  if (g == ResultadoGravacao::Recusada) throw LeituraEncerrada{};
  m_gravacao.finalizarTransacao(g == ResultadoGravacao::Gravada);
  m_gravouComposicao = g == ResultadoGravacao::Gravada;
  return true;
}

// --- After the write ------------------------------------------------------------------------------

void AjusteItemPedido::avisarPedidoCompleto(qint64 pedido) {
  EstadoEstacao& e = m_estado;
  // A non-blank textoCarcaca skips the order check.
  if (!e.textoCarcaca.trimmed().isEmpty()) return;
  ConjuntoDados* pedidos = m_dados.Q_Pedidos;
  // The order list, the line just written (A7) and the manifest totals are read again now, one
  // after the other: they go together, in one round trip.
  m_dados.anteciparListas(m_dados.itemAtual());
  m_dados.reabrirPedidos();
  // Another order than the current one must be found in the list; not found, nothing is said.
  if (m_dados.pedidoAtual() != pedido && !pedidos->localizar(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido)) return;
  if (inteiro(pedidos->campo(QStringLiteral("EXPEDIDO"))) != 1) return;
  // A complete order moves the list to the next order, when there is one, before the sound.
  if (pedidos->registroAtual() + 1 < pedidos->quantidade()) pedidos->irPara(pedidos->registroAtual() + 1);
  m_gravacao.somPedido();
}

void AjusteItemPedido::aposGravar(ContextoAceitacao& c) {
  EstadoEstacao& e = m_estado;
  const Registro& v = e.parametros.venda;
  // A1. The customer label switch.
  const bool layoutEmpresa = !v.nulo(QStringLiteral("LAYOUT_ETQ_CLIENTE_EXPEDICAO")) &&
                             v.inteiro(QStringLiteral("LAYOUT_ETQ_CLIENTE_EXPEDICAO")) != 0;
  const QString imprime = v.texto(QStringLiteral("IMPRIME_ETQ_CLIENTE_EXPEDICAO"));
  // The order's own customer label layout counts when the order list is open and has a row.
  const bool layoutPedido = m_dados.Q_Pedidos->ativo() && !m_dados.Q_Pedidos->vazio() &&
                            !m_dados.Q_Pedidos->campo(QStringLiteral("LAYOUT_ETQ_CLIENTE_EXPEDICAO")).isNull();
  // The product's switch decides when a layout exists by company with "P" or by order. "N" turns
  // printing off; otherwise the value stays as it was.
  if ((layoutEmpresa && imprime == QLatin1String("P")) || layoutPedido)
    e.imprimeEtiquetaCliente = lerProduto(c.sequencialProduto).emitirEtiqueta;
  else if (imprime == QLatin1String("N"))
    e.imprimeEtiquetaCliente = false;
  // A2.
  m_dados.Q_Itens->localizar(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), c.sequencialItemPedido);
  // A3. Whether the label is now shipped, by the database: a label this reading has just written
  // is on its row (committed, or in this session's transaction), so the question is asked only
  // when the reading wrote nothing.
  if (!e.gravou) {
    Consulta q;
    q.add(P + QStringLiteral(" SELECT EXISTS (SELECT 1 FROM kovra_ven.item_pedido_lote WHERE numero_caixa = :CAIXA)"));
    q.param(QStringLiteral("CAIXA"), c.numeroCaixa);
    q.planoGenerico();
    // The order list (A5) and the line's changed rows (A7), read right after, go with it.
    m_dados.anteciparComListas(q, !c.linhaComposicao && e.textoCarcaca.trimmed().isEmpty(),
                               m_dados.Q_Itens->ativo() ? c.sequencialItemPedido : 0);
    q.abrir();
    // No row or a false EXISTS leaves `gravou` false.
    e.gravou = !q.eof() && q.campo(0).toBool();
  }
  const qint64 pedido = m_dados.pedidoAtual();
  // A4. The customer label, once.
  if (e.gravou && e.imprimeEtiquetaCliente && m_passos.imprimirEtiquetaCliente) {
    try {
      m_passos.imprimirEtiquetaCliente();
      // The order list is reopened on success and on failure; a failure becomes an error that
      // keeps the printer's text and adds the customer-label message after a carriage return.
      m_dados.reabrirPedidos();
    } catch (const std::exception& x) {
      m_dados.reabrirPedidos();
      throw Erro(textoDoErro(x) + QStringLiteral("\r") + QStringLiteral("Erro na impressão da Etiqueta Cliente."));
    }
  }
  // A5.
  if (!c.linhaComposicao) avisarPedidoCompleto(pedido);
  // A6.
  if (m_gravouComposicao) {
    Consulta q;
    q.add(P + QStringLiteral(" SELECT codigo_produto FROM kovra_ven.produto WHERE sequencial_produto = :PRODUTO"));
    q.param(QStringLiteral("PRODUTO"), m_componente);
    q.abrir();
    // Only a written composition label sets the component's code, from the component chosen in C1.
    if (!q.eof()) e.CodigoComposicao = q.campo(0).toString();
  }
  // A7. The line again: a line with nothing remaining that is still open is closed now.
  if (!e.LendoMultiplasEtiquetas && !e.vLendoPalletTendal) {
    ConjuntoDados* itens = m_dados.Q_Itens;
    if (itens->ativo()) m_dados.atualizarItens(c.sequencialItemPedido);
    if (itens->ativo() && itens->localizar(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), c.sequencialItemPedido)) {
      const Decimal restante = Decimal::ou(itens->campo(QStringLiteral("RESTANTE")));
      // Nothing remaining but not yet marked shipped: the line is closed here. A shipped line then
      // moves focus to the grid's first row, and a line not found moves focus to the grid.
      if (restante <= Decimal() && inteiro(itens->campo(QStringLiteral("EXPEDIDO"))) == 0)
        m_gravacao.encerrarItemPedido(c.sequencialItemPedido);
      if (inteiro(itens->campo(QStringLiteral("EXPEDIDO"))) == 1) {
        e.foco = EstadoEstacao::Foco::GradeItens;
        itens->primeiro();
      }
    } else {
      e.foco = EstadoEstacao::Foco::GradeItens;
    }
  }
  // A8.
  m_dados.atualizarTotaisRomaneio();
}

}  // namespace kovra
