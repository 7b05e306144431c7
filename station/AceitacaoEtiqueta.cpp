#include "station/AceitacaoEtiqueta.h"

#include <QSqlDatabase>

#include "foundation/Dados.h"
#include "foundation/Erros.h"
#include "foundation/U_Datamodule_Library.h"
#include "foundation/Valores.h"
#include "panel/U_MensagemExpedicaoNovo.h"
#include "station/AjusteItemPedido.h"
#include "station/DadosEstacao.h"
#include "station/Decodificacao.h"
#include "station/EstadoEstacao.h"
#include "station/GravacaoExpedicao.h"
#include "station/MensagensAceitacao.h"
#include "station/PassosEstacao.h"
#include "station/RegrasMercado.h"
#include "station/RegrasPeps.h"

namespace kovra {

namespace M = MensagemAceitacao;

namespace {
const QString P = PRG_ESTACAO;

Decimal decimalDePeso(const Peso& p) { return Decimal::ou(p.texto(Peso::CasasMaximas)); }

QString dataHora(const QDateTime& d) {
  // As the ERP writes a date-time: the time only when there is one.
  if (d.time() == QTime(0, 0)) return d.date().toString(QStringLiteral("dd/MM/yyyy"));
  return d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}
}  // namespace

// --- Plain decisions --------------------------------------------------------------------------

std::optional<Recusa> recusaValidade(const EntradaValidade& e) {
  if (!e.trava) return std::nullopt;
  if (e.diasValidade < Decimal(1)) return Recusa{M::SemDiasValidade, 25};
  // A product that keeps for fewer days than the delivery limit is not tested.
  if (e.diasValidade < e.limiteDias) return std::nullopt;
  // Whole days: a fraction of a day is cut.
  const qint64 limite = e.limiteDias.parteInteira();
  if (!e.dataValidade.isValid() || e.dataValidade.addDays(-limite) >= e.hoje) return std::nullopt;
  if (e.isento) return std::nullopt;
  return Recusa{M::prazoEntrega(e.dataValidade, e.hoje.addDays(limite)), 17};
}

std::optional<Recusa> recusaPalletizacao(bool temLote, const std::optional<UltimoPallet>& ultimo,
                                         const QString& numeroCaixa) {
  if (!temLote) return Recusa{M::palletizacaoSemLote(numeroCaixa), 20, true};
  if (!ultimo) return Recusa{M::naoPalletizada(numeroCaixa), 20, true};
  if (ultimo->operacao == 2) return Recusa{M::retiradaDoPallet(numeroCaixa, ultimo->pallet), 20, true};
  if (ultimo->operacao == 3) return Recusa{M::palletDesmontado(numeroCaixa, ultimo->pallet), 20, true};
  return std::nullopt;
}

DecisaoAlmoxarifado decidirAlmoxarifado(const EntradaAlmoxarifado& e) {
  DecisaoAlmoxarifado d;
  if (!e.existe) return d;
  if (e.terceiros && !e.retornoBeneficiamento) {
    d.recusa = Recusa{M::almoxarifadoTerceiro(e.codigo, e.nome), 16, true};
    return d;
  }
  if (e.retornoBeneficiamento && e.terceiros && e.codigo != e.almoxarifadoTerceiroPedido) {
    const QString terceiro = e.entidade.isEmpty() ? e.cliente : e.entidade;
    d.recusa = Recusa{M::almoxarifadoOutroTerceiro(e.almoxarifadoTerceiroPedido, terceiro), 16, true};
    return d;
  }
  if (e.empresa != e.empresaPainel) {
    d.recusa = Recusa{M::almoxarifadoOutraEmpresa(e.codigo, e.nome, QString::number(e.empresa)), 10};
    d.outraEmpresa = true;
  }
  return d;
}

bool recusaDevolucao(bool devolucaoNaoLiberada, qint64 expedirComUmaDevolucaoPendente, qint64 devolucoesAbertas) {
  if (!devolucaoNaoLiberada) return false;
  if (expedirComUmaDevolucaoPendente == 0) return true;
  return devolucoesAbertas > 1;
}

// --- The facts of one reading -------------------------------------------------------------------

// What one statement learns about the order and the box.
struct AceitacaoEtiqueta::Fatos {
  QDateTime agora;
  // The order.
  bool fechado = true;
  qint64 notaSaidaDevolucao = 0;
  QString codigoCliente, razaoCliente, nomeCliente;
  bool clientePermiteVencido = false;
  bool retornoBeneficiamento = false;
  bool pedidoImportado = false;          // the order holds boxes imported from a warehouse file
  QString expedidoNestePedido;           // SEQUENCIAL_PEDIDO when the box is on a line of this order
  bool liberacaoVencidos = false;        // the order has a release of expired products for the product
  // The box's unshipped unit anywhere (its warehouse).
  EntradaAlmoxarifado almoxarifado;
  // The stock unit (Q_LoteEntrada) and what the rules read about it.
  std::optional<LoteCaixa> lote;
  QString origemOp;
  bool devolucaoNaoLiberada = false;
  bool sifRestrito = false;
  bool sobraProducao = false;
  bool almoxarifadoDevolucao = false;    // the unit's warehouse is flagged DEVOLUCAO = 1
  QString nomeAlmoxarifado;
  qint64 bloqueado = 0;                  // the box's blocked unit in the company, 0 for none
  std::optional<UltimoPallet> ultimoPallet;
  qint64 idItemPrateleira = 0;
  QString lugarPrateleira;
  // The box's newest non-cancelled unit in the company hangs on a hook rail (step 6).
  bool pertenceGancheira = false;
  // The order has containers: only then may a laboratory analysis hold the box back (step 9).
  bool comContainer = false;
  // One of the box's units in the company may still leave: then the already-shipped guard (step
  // 11) has nothing to find. Else its finding, when it was read with the facts.
  bool emEstoque = false;
  bool remessaLida = false;
  std::optional<RemessaAnterior> remessaAnterior;
  // The manifest has an open stoppage for the reading to end (step 8).
  bool paralisacaoAberta = false;
};

AceitacaoEtiqueta::AceitacaoEtiqueta(EstadoEstacao& estado, DadosEstacao& dados, PassosEstacao& passos,
                                     GravacaoExpedicao& gravacao, AjusteItemPedido& ajuste)
    : m_estado(estado), m_dados(dados), m_passos(passos), m_gravacao(gravacao), m_ajuste(ajuste) {}

bool AceitacaoEtiqueta::etiquetaPertenceGancheira(const QString& numeroCaixa) {
  Consulta q;
  q.add(P + QStringLiteral(" SELECT coalesce(le.id_gancheira, 0) FROM kovra_pcp.lote_entrada le"));
  q.add(QStringLiteral("  WHERE le.numero_caixa = :CAIXA AND le.codigo_empresa = :EMPRESA AND coalesce(le.cancelado, 0) = 0"));
  q.add(QStringLiteral("  ORDER BY le.id_lote_entrada DESC LIMIT 1"));
  q.param(QStringLiteral("CAIXA"), numeroCaixa);
  q.param(QStringLiteral("EMPRESA"), m_estado.abertura.empresa);
  q.abrir();
  return !q.eof() && inteiro(q.campo(0)) != 0;
}

bool AceitacaoEtiqueta::almoxarifadoDeTerceiros(qint64 codigoAlmoxarifado) {
  Consulta q;
  q.add(P + QStringLiteral(" SELECT coalesce(terceiros, 0) FROM kovra_mat.v_almoxarifado"));
  q.add(QStringLiteral("  WHERE codigo_almoxarifado = :ALMOXARIFADO AND codigo_empresa = :EMPRESA"));
  q.param(QStringLiteral("ALMOXARIFADO"), codigoAlmoxarifado);
  q.param(QStringLiteral("EMPRESA"), m_estado.abertura.empresa);
  q.abrir();
  return !q.eof() && inteiro(q.campo(0)) == 1;
}

void AceitacaoEtiqueta::recusar(const Recusa& r) {
  m_gravacao.recusar(r);
  throw LeituraEncerrada{};
}

void AceitacaoEtiqueta::limpezaFinal() {
  m_estado.textoCarcaca.clear();
  m_estado.limparCodigoBarra = true;
  m_estado.peso = Decimal();
}

void AceitacaoEtiqueta::validarEtiqueta() {
  try {
    etapas();
  } catch (const LeituraEncerrada&) {
  } catch (...) {
    limpezaFinal();
    throw;
  }
  limpezaFinal();
}

// Step 8: reading a label ends the manifest's open stoppage, whether the label is accepted or not
// (the autocommit connection: the end of a stoppage is no part of the reading's transaction).
void AceitacaoEtiqueta::encerrarParalisacao() {
  Consulta q(Database1().conexaoAutonoma());
  q.add(P + QStringLiteral(" UPDATE kovra_pcp.paralisacao SET data_final = kovra.sysdate()"));
  q.add(QStringLiteral("  WHERE sequencial_romaneio = :ROMANEIO AND data_final IS NULL"));
  q.param(QStringLiteral("ROMANEIO"), m_estado.abertura.sequencialRomaneio);
  q.executar();
}

// Step 9: a box of a production order whose laboratory analysis, required by the destination of
// the order's container, is pending or not released (the first such analysis, pending ones
// first). Read only for an order that has containers.
void AceitacaoEtiqueta::analiseLaboratorial(const QString& numeroCaixa) {
  Consulta q;
  q.add(P + QStringLiteral(" SELECT al.resultado, coalesce(tp.id_tabela_pcp::text, '') AS op, at.descricao AS tipo,"));
  q.add(QStringLiteral("        coalesce(da.descricao, da.sigla, '') AS destino"));
  q.add(QStringLiteral("   FROM kovra_ven.container c"));
  q.add(QStringLiteral("   JOIN kovra_ven.invoice inv ON inv.id_invoice = c.id_invoice"));
  q.add(QStringLiteral("   JOIN kovra_ven.ordem_venda ov ON ov.id_ordem_venda = inv.id_ordem_venda"));
  q.add(QStringLiteral("   LEFT JOIN kovra_pec.destino_abate da ON da.id_destino_abate = ov.id_destino_abate"));
  q.add(QStringLiteral("   JOIN LATERAL (SELECT le.id_tabela_pcp FROM kovra_pcp.lote_entrada le"));
  q.add(QStringLiteral("                  WHERE le.numero_caixa = :CAIXA AND le.codigo_empresa = :EMPRESA"));
  q.add(QStringLiteral("                    AND coalesce(le.cancelado, 0) = 0 ORDER BY le.id_lote_entrada DESC LIMIT 1) tp ON true"));
  q.add(QStringLiteral("   JOIN kovra_pcp.analise_laboratorial_op alo ON alo.id_tabela_pcp = tp.id_tabela_pcp"));
  q.add(QStringLiteral("   JOIN kovra_pcp.analise_laboratorial al ON al.id_analise_laboratorial = alo.id_analise_laboratorial"));
  q.add(QStringLiteral("   JOIN kovra_pcp.analise_tipo at ON at.id_analise_tipo = al.id_analise_tipo"));
  q.add(QStringLiteral("   JOIN kovra_pcp.analise_tipo_destino atd ON atd.id_analise_tipo = al.id_analise_tipo"));
  q.add(QStringLiteral("                                          AND atd.id_destino_abate = ov.id_destino_abate"));
  q.add(QStringLiteral("  WHERE c.sequencial_pedido = :PEDIDO AND ov.id_destino_abate IS NOT NULL"));
  q.add(QStringLiteral("    AND al.resultado IN ('N', 'P')"));
  q.add(QStringLiteral("  ORDER BY al.resultado DESC, al.id_analise_laboratorial LIMIT 1"));
  q.param(QStringLiteral("CAIXA"), numeroCaixa);
  q.param(QStringLiteral("EMPRESA"), m_estado.abertura.empresa);
  q.param(QStringLiteral("PEDIDO"), m_dados.pedidoAtual());
  q.planoGenerico();
  q.abrir();
  if (q.eof()) return;
  const QString op = q.campo(QStringLiteral("OP")).toString(), tipo = q.campo(QStringLiteral("TIPO")).toString(),
                destino = q.campo(QStringLiteral("DESTINO")).toString();
  if (q.campo(QStringLiteral("RESULTADO")).toString() == QLatin1String("P"))
    recusar(Recusa{M::analisePendente(op, tipo, destino), 14, true});
  recusar(Recusa{M::analiseNaoLiberada(op, tipo, destino), 14, true});
}

// Step 17: the open return lots of the box's units in the company that are not released.
qint64 AceitacaoEtiqueta::devolucoesAbertas(const QString& numeroCaixa) {
  Consulta q;
  q.add(P + QStringLiteral(" SELECT count(DISTINCT ld.id_lote_devolucao) FROM kovra_pcp.lote_entrada dv"));
  q.add(QStringLiteral("   JOIN kovra_ven.item_lote_devolucao ild ON ild.id_item_lote_devolucao = dv.id_item_lote_devolucao"));
  q.add(QStringLiteral("   JOIN kovra_ven.lote_devolucao ld ON ld.id_lote_devolucao = ild.id_lote_devolucao"));
  q.add(QStringLiteral("  WHERE dv.numero_caixa = :CAIXA AND dv.codigo_empresa = :EMPRESA"));
  q.add(QStringLiteral("    AND coalesce(dv.liberado, 0) = 0 AND ld.data_fim_processo IS NULL"));
  q.param(QStringLiteral("CAIXA"), numeroCaixa);
  q.param(QStringLiteral("EMPRESA"), m_estado.abertura.empresa);
  q.planoGenerico();
  q.abrir();
  return inteiro(q.campo(0));
}

// Step 20: why a blocked unit is blocked, from its newest blocking history row ("" when it has none).
QString AceitacaoEtiqueta::mensagemBloqueio(qint64 idLoteEntrada) {
  Consulta q;
  q.add(P + QStringLiteral(" SELECT h.mensagem_erro FROM kovra_pcp.v_hist_bloqueio_lote_entrada h"));
  q.add(QStringLiteral("  WHERE h.id_lote_entrada = :LOTE"));
  q.add(QStringLiteral("  ORDER BY h.data_operacao DESC, h.id_hist_bloqueio_lote_entrada DESC LIMIT 1"));
  q.param(QStringLiteral("LOTE"), idLoteEntrada);
  q.planoGenerico();
  q.abrir();
  return q.eof() ? QString() : q.campo(0).toString();
}

// Step 4: the box is an item of the physical reception of the entry invoice being returned.
bool AceitacaoEtiqueta::recepcaoDaDevolucao(const QString& numeroCaixa, qint64 notaSaida) {
  Consulta q;
  q.add(P + QStringLiteral(" SELECT 1 FROM kovra_mat.nota_devolucao nd"));
  q.add(QStringLiteral("   JOIN kovra_mat.entrada_nota_devolucao end_ ON end_.id_nota_devolucao = nd.id_nota_devolucao"));
  q.add(QStringLiteral("   JOIN kovra_mat.nota_entrada ne ON ne.sequencial_nota_entrada = end_.sequencial_nota_entrada"));
  q.add(QStringLiteral("   JOIN kovra_mat.fornecedor f ON f.codigo_fornecedor = ne.codigo_fornecedor"));
  q.add(QStringLiteral("   JOIN kovra_ven.recepcao_produto rp ON rp.numero_nota_entrada::text = ne.nota_entrada::text"));
  q.add(QStringLiteral("                                     AND coalesce(rp.serie, '') = coalesce(ne.serie, '')"));
  q.add(QStringLiteral("                                     AND rp.id_entidade = f.id_entidade"));
  q.add(QStringLiteral("   JOIN kovra_ven.item_recepcao_produto irp ON irp.id_recepcao_produto = rp.id_recepcao_produto"));
  q.add(QStringLiteral("  WHERE nd.sequencial_nota_saida = :NOTA AND irp.numero_caixa = :CAIXA LIMIT 1"));
  q.param(QStringLiteral("NOTA"), notaSaida);
  q.param(QStringLiteral("CAIXA"), numeroCaixa);
  q.abrir();
  return !q.eof();
}

// Steps 20 (without a unit) and 21: the product by the label's EAN, a reversed box, a box that
// must be in stock.
void AceitacaoEtiqueta::produtoSemLote(const Fatos& f) {
  EstadoEstacao& e = m_estado;
  ContextoAceitacao& c = m_contexto;
  const QString ean = e.etiqueta ? e.etiqueta->ean.trimmed() : QString();
  std::optional<Recusa> recusa;
  try {
    Consulta q;
    q.add(P + QStringLiteral(" SELECT pr.sequencial_produto, pr.codigo_produto, pr.descricao, pr.dias_validade, pr.sexo"));
    q.add(QStringLiteral("   FROM kovra_ven.produto_ean pe"));
    q.add(QStringLiteral("   JOIN kovra_ven.produto pr ON pr.sequencial_produto = pe.sequencial_produto"));
    q.add(QStringLiteral("  WHERE pe.codigo_empresa = :EMPRESA AND :EAN <> ''"));
    q.add(QStringLiteral("    AND (pe.codigo_ean LIKE '%' || :EAN_PADRAO ESCAPE '\\' OR pe.codigo_ean LIKE :EAN_PADRAO || '%' ESCAPE '\\')"));
    q.add(QStringLiteral("  ORDER BY CASE WHEN pe.codigo_ean LIKE '%' || :EAN_PADRAO ESCAPE '\\' THEN 0 ELSE 1 END,"));
    q.add(QStringLiteral("           pe.sequencial_produto LIMIT 1"));
    QString padrao = ean;
    padrao.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    q.param(QStringLiteral("EMPRESA"), e.abertura.empresa);
    q.param(QStringLiteral("EAN"), ean.isEmpty() ? QStringLiteral(" ") : ean);
    q.param(QStringLiteral("EAN_PADRAO"), padrao.isEmpty() ? QStringLiteral(" ") : padrao);
    // The code is matched anywhere in the registered EAN: no index serves that, whatever the
    // pattern, so one plan serves every label.
    q.planoGenerico();
    q.abrir();
    if (ean.isEmpty() || q.eof()) {
      recusa = Recusa{M::SemEan, 18};
    } else {
      c.sequencialProduto = inteiro(q.campo(0));
      c.codigoProduto = q.campo(1).toString();
      c.descricaoProduto = q.campo(2).toString();
      c.diasValidade = Decimal::ou(q.campo(3));
      e.v_sexo_produto = q.campo(4).toString();
      Consulta r;
      r.add(P + QStringLiteral(" SELECT data_estorno, usuario_estorno FROM kovra_pcp.lote_entrada_estorno"));
      r.add(QStringLiteral("  WHERE numero_caixa = :CAIXA ORDER BY data_estorno DESC NULLS LAST LIMIT 1"));
      r.param(QStringLiteral("CAIXA"), c.numeroCaixa);
      r.abrir();
      if (!r.eof()) {
        recusa = Recusa{M::caixaEstornada(dataHora(r.campo(0).toDateTime()), r.campo(1).toString()), 14};
      } else if (!e.modoBalanca() &&
                 e.detalhesProdutoPesagem.inteiro(QStringLiteral("PERMITE_TENDAL")) == 0 &&
                 e.detalhesProdutoPesagem.inteiro(QStringLiteral("PRODUTO_SEM_ETIQUETA")) != 1) {
        recusa = Recusa{M::NaoLocalizadaEstoque, 21};
      }
    }
  } catch (const ErroBanco&) {
    recusa = Recusa{M::CodigoProdutoInvalido, 28};
  }
  (void)f;
  if (recusa) recusar(*recusa);
}

// Step 22: first in, first out on the shelves.
void AceitacaoEtiqueta::prateleira(const Fatos& f) {
  ContextoAceitacao& c = m_contexto;
  if (!f.lote || f.idItemPrateleira == 0) return;
  Consulta q;
  q.add(P + QStringLiteral(" SELECT le.numero_caixa, le.data_validade,"));
  q.add(QStringLiteral("        concat_ws('/', pt.corredor, pt.numero_prateleira, ip.nivel, ip.posicao) AS lugar"));
  q.add(QStringLiteral("   FROM kovra_pcp.item_prateleira ip"));
  q.add(QStringLiteral("   JOIN kovra_pcp.prateleira pt ON pt.id_prateleira = ip.id_prateleira"));
  q.add(QStringLiteral("   JOIN kovra_pcp.lote_entrada le ON le.id_lote_entrada = ip.id_lote_entrada"));
  q.add(QStringLiteral("  WHERE le.sequencial_produto = :PRODUTO AND le.codigo_empresa = :EMPRESA"));
  q.add(QStringLiteral("    AND coalesce(le.expedido, 0) = 0 AND coalesce(le.cancelado, 0) = 0"));
  q.add(QStringLiteral("    AND le.id_lote_entrada <> :LOTE"));
  q.add(QStringLiteral("    AND date_trunc('day', le.data_validade) <= CAST(:VALIDADE AS date)"));
  q.add(QStringLiteral("  ORDER BY date_trunc('day', le.data_validade), le.numero_caixa LIMIT 1"));
  q.param(QStringLiteral("PRODUTO"), f.lote->sequencialProduto);
  q.param(QStringLiteral("EMPRESA"), m_estado.abertura.empresa);
  q.param(QStringLiteral("LOTE"), f.lote->idLoteEntrada);
  q.param(QStringLiteral("VALIDADE"), f.lote->dataValidade);
  q.abrir();
  if (!q.eof()) {
    const QString caixa = q.campo(0).toString(), lugar = q.campo(2).toString();
    if (q.campo(1).toDate() < f.lote->dataValidade) recusar(Recusa{M::prateleiraValidadeMenor(caixa, lugar), 20, true});
    mostrarMensagemExpedicao(M::prateleiraProduzidaAntes(caixa, lugar), 14);
  }
  c.naPrateleira = true;
}

// Step 29: the order line of the label.
// Whether the label goes to the composition line on screen (its components decide in the second
// stage) rather than to a line of its own product.
bool AceitacaoEtiqueta::linhaDeComposicao() const {
  const ConjuntoDados* itens = m_dados.Q_Itens;
  const bool composicaoVisivel =
      m_dados.itemAtual() != 0 && (inteiro(itens->campo(QStringLiteral("COMPOSICAO"))) == 1 ||
                                   inteiro(itens->campo(QStringLiteral("CAPOTE"))) == 1);
  return composicaoVisivel || m_estado.vComposicaoCapote;
}

// The order's open lines of a product or of one it stands in for, first the one read first.
std::unique_ptr<Consulta> AceitacaoEtiqueta::consultaLinhasSimilares(qint64 pedido, qint64 produto) const {
  static const QStringList similares{
      QStringLiteral("  WHERE i.sequencial_pedido = :PEDIDO AND i.modo_embarque = 'L'"),
      QStringLiteral("    AND (i.sequencial_produto = :PRODUTO OR i.sequencial_produto IN"),
      QStringLiteral("         (SELECT g.produto_substituido FROM kovra_ven.grupo_produto g WHERE g.sequencial_produto = :PRODUTO))"),
      QStringLiteral("    AND coalesce(pr.romaneio_composicao, 0) = 0"),
      QStringLiteral("    AND NOT EXISTS (SELECT 1 FROM kovra_ven.composicao k"),
      QStringLiteral("                     JOIN kovra_mat.almoxarifado a ON a.codigo_almoxarifado = k.codigo_almoxarifado"),
      QStringLiteral("                                                  AND a.codigo_empresa = :EMPRESA"),
      QStringLiteral("                    WHERE k.sequencial_produto = i.sequencial_produto)"),
      QStringLiteral("    AND x.pedido - x.pesado > 0"),
      QStringLiteral("  ORDER BY i.sequencial_item_pedido")};
  return consultaLinhasPedido(similares,
                              {{QStringLiteral("PEDIDO"), pedido},
                               {QStringLiteral("PRODUTO"), produto},
                               {QStringLiteral("EMPRESA"), m_estado.abertura.empresa}},
                              true);
}

// The lines step 29 will read, as far as they can be told before the facts: those of the product
// of the box's unit in stock (the facts' unit, but for a cancelled newest one), when the label
// goes to a line of its own product.
std::unique_ptr<Consulta> AceitacaoEtiqueta::consultaLinhasPrevistas(qint64 pedido,
                                                                    const std::optional<LoteEntrada>& estoque) const {
  const EstadoEstacao& e = m_estado;
  if (!estoque || e.Estorno || linhaDeComposicao() ||
      e.detalhesProdutoPesagem.inteiro(QStringLiteral("PRODUTO_SEM_ETIQUETA")) == 1)
    return {};
  return consultaLinhasSimilares(pedido, estoque->sequencialProduto);
}

std::vector<std::unique_ptr<Consulta>> AceitacaoEtiqueta::primeirasLeituras(
    const std::optional<LoteEntrada>& estoque) const {
  const EstadoEstacao& e = m_estado;
  std::vector<std::unique_ptr<Consulta>> r;
  if (e.CodBarra.trimmed().isEmpty()) return r;
  // The box number as the acceptance decodes it (step 3).
  const Decodificacao d = decodificarEtiqueta(e.CodBarra, e.layouts, e.parametros.imprimeEmpresa, QDate());
  if (d.recusa || !d.campos.numeroCaixa.ok()) return r;
  const qint64 pedido = m_dados.pedidoAtual();
  r.push_back(consultaFatos(pedido, *d.campos.numeroCaixa.valor, !estoque.has_value()));
  if (auto linhas = consultaLinhasPrevistas(pedido, estoque)) r.push_back(std::move(linhas));
  return r;
}

void AceitacaoEtiqueta::escolherLinha() {
  EstadoEstacao& e = m_estado;
  ContextoAceitacao& c = m_contexto;
  const qint64 pedido = m_dados.pedidoAtual();
  const qint64 itemAtual = m_dados.itemAtual();
  c.linhaComposicao = linhaDeComposicao();
  if (c.linhaComposicao) {
    // The composition line: the current line (its components decide in the second stage).
    c.linha = m_gravacao.lerLinha(itemAtual);
  } else {
    const std::unique_ptr<Consulta> similares = consultaLinhasSimilares(pedido, c.sequencialProduto);
    const QList<LinhaPedido> achadas = lerLinhasPedido(*similares);
    if (!achadas.isEmpty()) {
      // The current line when it is among them, else the first.
      c.linha = achadas.first();
      for (const LinhaPedido& l : achadas)
        if (l.sequencialItemPedido == itemAtual) c.linha = l;
      c.similarTomado = true;
    } else {
      const QList<LinhaPedido> proprias = consultarLinhasPedido(
          {QStringLiteral("  WHERE i.sequencial_pedido = :PEDIDO AND i.modo_embarque = 'L' AND i.sequencial_produto = :PRODUTO"),
           QStringLiteral("    AND coalesce(i.quantidade_original, 0) - coalesce(i.quantidade_corte, 0) > 0"),
           QStringLiteral("    AND coalesce(pr.romaneio_composicao, 0) = 0"),
           QStringLiteral("  ORDER BY i.sequencial_item_pedido")},
          {{QStringLiteral("PEDIDO"), pedido}, {QStringLiteral("PRODUTO"), c.sequencialProduto}}, false);
      if (!proprias.isEmpty()) {
        c.linha = proprias.first();
        for (const LinhaPedido& l : proprias)
          if (l.sequencialItemPedido == itemAtual) c.linha = l;
      }
    }
  }
  if (c.linha) {
    const LinhaPedido& l = *c.linha;
    c.sequencialItemPedido = l.sequencialItemPedido;
    definirContextoMensagem(e.CodBarra.isEmpty() ? c.numeroCaixa : e.CodBarra, l.quantidadePedido.textoSql(),
                            l.pesado.textoSql(), l.minima.textoSql(), l.maxima.textoSql(),
                            l.unidade() ? QStringLiteral("0.00") : QStringLiteral(",0.000"));
  }
}

// Refusals of the rules of first in, first out and of the destination market end the reading as
// every refusal does (rolled back, then the message, then a silent abort); here that end is the
// refusal of this label, and the reading's final clean-up still runs.
template <class F>
void AceitacaoEtiqueta::regraDaLeitura(F&& regra) {
  try {
    regra();
  } catch (const Abortar&) {
    if (!m_estado.abertura.arquivoBalanca.isEmpty() && m_passos.desligarBalancaArquivo) m_passos.desligarBalancaArquivo();
    m_estado.gravou = false;
    throw LeituraEncerrada{};
  }
}

// Step 31. PEPS and FIFO campaigns (a box in a third party's warehouse skips them). Returns whether
// the line's product line validates palletization (step 30's parameter, read with the rule's facts).
bool AceitacaoEtiqueta::regrasPeps() {
  const ContextoAceitacao& c = m_contexto;
  EntradaPeps p;
  p.numeroCaixa = c.numeroCaixa;
  p.sequencialProduto = c.sequencialProduto;
  p.sequencialProdutoLinha = c.linhaComposicao && c.linha ? c.linha->sequencialProduto : 0;
  p.sequencialItemPedido = c.sequencialItemPedido;
  p.sequencialPedido = m_dados.pedidoAtual();
  p.sequencialRomaneio = m_estado.abertura.sequencialRomaneio;
  p.codigoEmpresa = m_estado.abertura.empresa;
  p.codigoAlmoxarifado = c.almoxarifado;
  p.dataProducao = c.dataProducao;
  p.dataValidade = c.dataValidade;
  p.modoBalanca = m_estado.modoBalanca();
  // The second stage's first reads go with the rule's facts, in their round trip.
  if (const std::vector<std::unique_ptr<Consulta>> seguintes = m_ajuste.primeirasLeituras(c); !seguintes.empty()) {
    const std::unique_ptr<Consulta> fatos = consultaFatosPeps(p);
    std::vector<const Consulta*> juntas{fatos.get()};
    for (const auto& s : seguintes) juntas.push_back(s.get());
    Antecipacao().antecipar(juntas);
  }
  bool validaPalletizacao = false;
  regraDaLeitura([&] { validaPalletizacao = verificarRegrasPeps(m_estado, p).validaPalletizacao; });
  return validaPalletizacao;
}

// Step 33. The destination-market rules of a line that names a market.
void AceitacaoEtiqueta::regrasMercado() {
  const ContextoAceitacao& c = m_contexto;
  if (!c.linha || c.linha->idDestinoAbate == 0) return;
  EntradaMercado m;
  m.idLoteEntrada = c.lote ? c.lote->idLoteEntrada : 0;
  m.banda = m_estado.banda;
  m.idDestinoAbate = c.linha->idDestinoAbate;
  m.codigoEmpresa = m_estado.abertura.empresa;
  regraDaLeitura([&] { verificarRegrasMercado(m); });
}

// The reading's facts: what the rules read about the order and the box, in one statement. A box
// the look-up found no unit in stock for (`comRemessa`: shipped, most often by another station a
// moment ago) brings who shipped it with the facts.
std::unique_ptr<Consulta> AceitacaoEtiqueta::consultaFatos(qint64 pedido, const QString& numeroCaixa,
                                                          bool comRemessa) const {
  const EstadoEstacao& e = m_estado;
  auto q = std::make_unique<Consulta>();
  q->add(P + QStringLiteral(" SELECT kovra.sysdate() AS agora, coalesce(p.fechado, 0) AS fechado, p.sq_nota_saida_devolucao,"));
  q->add(QStringLiteral("        p.codigo_cliente, cl.razao_social, cl.nome_fantazia,"));
  q->add(QStringLiteral("        coalesce(cl.permite_expedir_prod_vencido, 0) AS cliente_vencido,"));
  q->add(QStringLiteral("        coalesce(cp.retorno_benef_terceiro, 0) AS retorno_benef,"));
  q->add(QStringLiteral("        EXISTS (SELECT 1 FROM kovra_ven.item_pedido_lote ipl"));
  q->add(QStringLiteral("                  JOIN kovra_ven.item_pedido i ON i.sequencial_item_pedido = ipl.sequencial_item_pedido"));
  q->add(QStringLiteral("                 WHERE i.sequencial_pedido = :PEDIDO AND ipl.importado = 1) AS pedido_importado,"));
  q->add(QStringLiteral("        (SELECT i.sequencial_pedido FROM kovra_ven.item_pedido_lote ipl"));
  q->add(QStringLiteral("           JOIN kovra_ven.item_pedido i ON i.sequencial_item_pedido = ipl.sequencial_item_pedido"));
  q->add(QStringLiteral("          WHERE ipl.numero_caixa = :CAIXA AND i.sequencial_pedido = :PEDIDO LIMIT 1) AS neste_pedido,"));
  // The box's unshipped unit anywhere, its warehouse and that warehouse's entity.
  q->add(QStringLiteral("        w.codigo_almoxarifado AS w_codigo, w.codigo_empresa AS w_empresa, wa.nome AS w_nome,"));
  q->add(QStringLiteral("        coalesce(wa.terceiros, 0) AS w_terceiros, we.id_entidade AS w_entidade, we.nome AS w_entidade_nome,"));
  // The stock unit in the panel's company.
  q->add(QStringLiteral("        l.id_lote_entrada, l.sequencial_produto, pr.codigo_produto, pr.descricao, pr.dias_validade,"));
  q->add(QStringLiteral("        pr.sexo, coalesce(pr.apuracao_quantidade_expedida, 0) AS apuracao,"));
  q->add(QStringLiteral("        CASE WHEN pr.movimentacao_producao = 'A' AND pr.forma_movimentacao = 'S' THEN 1 ELSE 0 END"));
  q->add(QStringLiteral("          AS sem_etiqueta,"));
  q->add(QStringLiteral("        coalesce(l.origem, 'X') AS origem, CASE WHEN pr.tipo_classificacao = 'CCO' THEN 'T' ELSE tp.origem END"));
  q->add(QStringLiteral("          AS origem_op,"));
  q->add(QStringLiteral("        coalesce(l.cancelado, 0) AS cancelado, l.peso, l.peso_expedido, l.tara_total, l.quantidade,"));
  q->add(QStringLiteral("        coalesce(l.data_impressa, l.data_producao) AS data_producao, l.data_validade, l.numero_lote,"));
  q->add(QStringLiteral("        l.codigo_sif, l.codigo_almoxarifado, la.nome AS almoxarifado_nome,"));
  q->add(QStringLiteral("        coalesce(la.devolucao, 0) AS almoxarifado_devolucao, l.id_pallet,"));
  q->add(QStringLiteral("        coalesce(pa.desmontar_automatico, 0) AS desmontar,"));
  q->add(QStringLiteral("        CASE WHEN irp.sequencial_produto_origem IS NOT NULL THEN 1 ELSE 0 END AS composto,"));
  q->add(QStringLiteral("        coalesce(pl.sobra_producao, 0) AS sobra, coalesce(pl.permiti_expedir_sobra, 0) AS permite_sobra,"));
  q->add(QStringLiteral("        l.id_tabela_pcp, coalesce(l.id_ordem_venda, tp.id_ordem_venda) AS ordem_venda,"));
  q->add(QStringLiteral("        l.id_item_lote_devolucao, coalesce(l.liberado, 0) AS liberado,"));
  q->add(QStringLiteral("        (l.codigo_sif IS NOT NULL"));
  q->add(QStringLiteral("         AND EXISTS (SELECT 1 FROM kovra_ven.restricao_sif_cliente r"));
  q->add(QStringLiteral("                       JOIN kovra_ven.linha_cliente lc ON lc.id_linha_cliente = r.id_linha_cliente"));
  q->add(QStringLiteral("                      WHERE r.codigo_cliente = p.codigo_cliente AND lc.sequencial_linha = pr.sequencial_linha"));
  q->add(QStringLiteral("                        AND r.codigo_sif = l.codigo_sif)"));
  q->add(QStringLiteral("         AND NOT EXISTS (SELECT 1 FROM kovra_ven.liberacao_sif s"));
  q->add(QStringLiteral("                          WHERE s.sequencial_pedido = :PEDIDO AND s.sequencial_produto = l.sequencial_produto))"));
  q->add(QStringLiteral("          AS sif_restrito,"));
  q->add(QStringLiteral("        EXISTS (SELECT 1 FROM kovra_ven.liberacao_vencidos v"));
  q->add(QStringLiteral("                 WHERE v.sequencial_pedido = :PEDIDO AND v.sequencial_produto = l.sequencial_produto)"));
  q->add(QStringLiteral("          AS liberacao_vencidos,"));
  q->add(QStringLiteral("        u.bloqueado,"));
  q->add(QStringLiteral("        plg.operacao AS pallet_operacao, plg.id_pallet AS pallet_log,"));
  q->add(QStringLiteral("        sh.id_item_prateleira,"));
  q->add(QStringLiteral("        coalesce(u.gancheira, 0) AS gancheira, coalesce(u.em_estoque, false) AS em_estoque,"));
  q->add(QStringLiteral("        EXISTS (SELECT 1 FROM kovra_ven.container ct WHERE ct.sequencial_pedido = :PEDIDO) AS com_container,"));
  if (comRemessa) {
    q->add(QStringLiteral("        ra.sequencial_pedido AS ra_pedido, ra.sequencial_romaneio AS ra_romaneio,"));
    q->add(QStringLiteral("        ra.data_movimentacao AS ra_data, ra.antigo AS ra_antigo, ra.nome_terminal AS ra_terminal,"));
  }
  q->add(QStringLiteral("        EXISTS (SELECT 1 FROM kovra_pcp.paralisacao pz"));
  q->add(QStringLiteral("                 WHERE pz.sequencial_romaneio = :ROMANEIO AND pz.data_final IS NULL) AS paralisacao_aberta"));
  q->add(QStringLiteral("   FROM (SELECT 1) um"));
  q->add(QStringLiteral("   LEFT JOIN kovra_ven.pedido p ON p.sequencial_pedido = :PEDIDO"));
  q->add(QStringLiteral("   LEFT JOIN kovra_fin.cliente cl ON cl.codigo_cliente = p.codigo_cliente"));
  q->add(QStringLiteral("   LEFT JOIN kovra_ven.categoria_pedido cp ON cp.sequencial_categoria_pedido = p.sequencial_categoria_pedido"));
  // The box's units, read once: the unshipped one anywhere (the panel's company first), the
  // unshipped one in the company, its blocked one, the newest non-cancelled one's hook rail, and
  // whether one may still leave (else the already-shipped guard asks who shipped it).
  q->add(QStringLiteral("   LEFT JOIN LATERAL (SELECT"));
  q->add(QStringLiteral("        (array_agg(x.id_lote_entrada ORDER BY x.codigo_empresa = :EMPRESA DESC, x.id_lote_entrada DESC)"));
  q->add(QStringLiteral("           FILTER (WHERE coalesce(x.expedido, 0) = 0 AND coalesce(x.cancelado, 0) = 0))[1] AS qualquer,"));
  q->add(QStringLiteral("        max(x.id_lote_entrada) FILTER (WHERE x.codigo_empresa = :EMPRESA AND coalesce(x.expedido, 0) = 0)"));
  q->add(QStringLiteral("          AS na_empresa,"));
  q->add(QStringLiteral("        max(x.id_lote_entrada) FILTER (WHERE x.codigo_empresa = :EMPRESA AND coalesce(x.expedido, 0) = 0"));
  q->add(QStringLiteral("                                         AND coalesce(x.cancelado, 0) = 0 AND x.bloqueado = 1) AS bloqueado,"));
  q->add(QStringLiteral("        (array_agg(x.id_gancheira ORDER BY x.id_lote_entrada DESC)"));
  q->add(QStringLiteral("           FILTER (WHERE x.codigo_empresa = :EMPRESA AND coalesce(x.cancelado, 0) = 0))[1] AS gancheira,"));
  q->add(QStringLiteral("        bool_or(x.codigo_empresa = :EMPRESA AND coalesce(x.expedido, 0) = 0 AND coalesce(x.cancelado, 0) = 0"));
  q->add(QStringLiteral("                AND (x.item_pedido_lote_armazenagem IS NULL OR :ARMAZEM = 0)) AS em_estoque"));
  q->add(QStringLiteral("       FROM kovra_pcp.lote_entrada x WHERE x.numero_caixa = :CAIXA) u ON true"));
  q->add(QStringLiteral("   LEFT JOIN kovra_pcp.lote_entrada w ON w.id_lote_entrada = u.qualquer"));
  q->add(QStringLiteral("   LEFT JOIN kovra_mat.v_almoxarifado wa ON wa.codigo_empresa = w.codigo_empresa"));
  q->add(QStringLiteral("                                        AND wa.codigo_almoxarifado = w.codigo_almoxarifado"));
  q->add(QStringLiteral("   LEFT JOIN kovra_ven.entidade we ON we.id_entidade = wa.id_entidade_relacionada"));
  q->add(QStringLiteral("   LEFT JOIN kovra_pcp.lote_entrada l ON l.id_lote_entrada = u.na_empresa"));
  q->add(QStringLiteral("   LEFT JOIN kovra_ven.produto pr ON pr.sequencial_produto = l.sequencial_produto"));
  q->add(QStringLiteral("   LEFT JOIN kovra_pcp.tabela_pcp tp ON tp.id_tabela_pcp = l.id_tabela_pcp"));
  q->add(QStringLiteral("   LEFT JOIN kovra_pcp.parametro_lote pl ON pl.id_parametro_lote = l.id_parametro_lote"));
  q->add(QStringLiteral("   LEFT JOIN kovra_pcp.pallet pa ON pa.id_pallet = l.id_pallet"));
  q->add(QStringLiteral("   LEFT JOIN kovra_mat.v_almoxarifado la ON la.codigo_empresa = l.codigo_empresa"));
  q->add(QStringLiteral("                                        AND la.codigo_almoxarifado = l.codigo_almoxarifado"));
  q->add(QStringLiteral("   LEFT JOIN kovra_ven.item_recepcao_produto irp ON irp.id_item_recepcao_produto = l.id_item_recepcao_produto"));
  q->add(QStringLiteral("   LEFT JOIN LATERAL (SELECT g.operacao, g.id_pallet FROM kovra_pcp.pallet_log g"));
  q->add(QStringLiteral("                       WHERE g.id_lote_entrada = l.id_lote_entrada"));
  q->add(QStringLiteral("                       ORDER BY g.data DESC NULLS LAST, g.id_pallet_log DESC LIMIT 1) plg ON true"));
  q->add(QStringLiteral("   LEFT JOIN LATERAL (SELECT s.id_item_prateleira FROM kovra_pcp.item_prateleira s"));
  q->add(QStringLiteral("                       WHERE s.id_lote_entrada = l.id_lote_entrada LIMIT 1) sh ON true"));
  if (comRemessa) {
    q->add(QStringLiteral("   LEFT JOIN LATERAL ("));
    for (const QString& linha : consultaRemessaAnterior()) q->add(linha);
    q->add(QStringLiteral("   ) ra ON true"));
  }
  q->param(QStringLiteral("PEDIDO"), pedido);
  q->param(QStringLiteral("CAIXA"), numeroCaixa);
  q->param(QStringLiteral("EMPRESA"), e.abertura.empresa);
  q->param(QStringLiteral("ARMAZEM"), e.remessaArmazenagem ? 1 : 0);
  q->param(QStringLiteral("ROMANEIO"), e.abertura.sequencialRomaneio);
  q->planoGenerico();
  return q;
}

void AceitacaoEtiqueta::etapas() {
  EstadoEstacao& e = m_estado;
  // 1. One reading, one transaction: nothing an earlier reading did can be pending here, and a
  // client-controlled flow's earlier pieces are its own to commit.
  m_contexto = ContextoAceitacao{};
  ContextoAceitacao& c = m_contexto;
  if (e.CodBarra.trimmed().isEmpty()) return;
  // 2.
  definirContextoMensagem(e.CodBarra, {}, {}, {}, {}, QStringLiteral("0.00"));
  // 3. The box number by the layout of its own length; the side.
  const Decodificacao d = decodificarEtiqueta(e.CodBarra, e.layouts, e.parametros.imprimeEmpresa, QDate());
  if (d.recusa) recusar(*d.recusa);
  if (!d.campos.numeroCaixa.ok()) recusar(*d.campos.numeroCaixa.recusa);
  c.numeroCaixa = *d.campos.numeroCaixa.valor;
  e.banda = d.campos.banda;
  // The fields of the label as read (the raw label's layout), else those of the box number.
  const EtiquetaDecodificada campos = e.etiqueta ? *e.etiqueta : d.campos;

  // What the rules read about the order and the box, in one statement. What only a rare box needs
  // (who shipped it, why it is blocked, its open returns, its laboratory analysis) is read when it does.
  Fatos f;
  {
    const qint64 pedido = m_dados.pedidoAtual();
    // A box the look-up found no unit in stock for (shipped, most often by another station a moment
    // ago) brings who shipped it with the facts.
    const bool comRemessa = !e.loteEntrada.has_value();
    const std::unique_ptr<Consulta> fatos = consultaFatos(pedido, c.numeroCaixa, comRemessa);
    // The order's lines that may take the box's product go with the facts, in their round trip:
    // the label's line is chosen among them (step 29) unless a refusal comes first. Both are kept
    // already when the intake sent them with its own read.
    if (Antecipacao antecipacao; antecipacao.guardadas() == 0)
      if (const std::unique_ptr<Consulta> linhas = consultaLinhasPrevistas(pedido, e.loteEntrada))
        antecipacao.antecipar({fatos.get(), linhas.get()});
    Consulta& q = *fatos;
    q.abrir();
    f.paralisacaoAberta = q.campo(QStringLiteral("PARALISACAO_ABERTA")).toBool();
    f.pertenceGancheira = inteiro(q.campo(QStringLiteral("GANCHEIRA"))) != 0;
    f.comContainer = q.campo(QStringLiteral("COM_CONTAINER")).toBool();
    f.emEstoque = q.campo(QStringLiteral("EM_ESTOQUE")).toBool();
    if (comRemessa && !f.emEstoque) {
      f.remessaLida = true;
      if (!q.campoNulo(QStringLiteral("RA_PEDIDO"))) {
        RemessaAnterior r;
        r.sequencialPedido = q.campo(QStringLiteral("RA_PEDIDO")).toString();
        r.sequencialRomaneio = q.campo(QStringLiteral("RA_ROMANEIO")).toString();
        r.dataMovimentacao = q.campo(QStringLiteral("RA_DATA")).toDateTime();
        r.maisDeDezSegundos = q.campo(QStringLiteral("RA_ANTIGO")).toBool();
        r.nomeTerminal = q.campo(QStringLiteral("RA_TERMINAL")).toString();
        f.remessaAnterior = r;
      }
    }
    f.agora = q.campo(QStringLiteral("AGORA")).toDateTime();
    f.fechado = inteiro(q.campo(QStringLiteral("FECHADO"))) != 0;
    f.notaSaidaDevolucao = inteiro(q.campo(QStringLiteral("SQ_NOTA_SAIDA_DEVOLUCAO")));
    f.codigoCliente = q.campoNulo(QStringLiteral("CODIGO_CLIENTE")) ? QString() : q.campo(QStringLiteral("CODIGO_CLIENTE")).toString();
    f.razaoCliente = q.campo(QStringLiteral("RAZAO_SOCIAL")).toString();
    f.nomeCliente = q.campo(QStringLiteral("NOME_FANTAZIA")).toString();
    f.clientePermiteVencido = inteiro(q.campo(QStringLiteral("CLIENTE_VENCIDO"))) == 1;
    f.retornoBeneficiamento = inteiro(q.campo(QStringLiteral("RETORNO_BENEF"))) == 1;
    f.pedidoImportado = q.campo(QStringLiteral("PEDIDO_IMPORTADO")).toBool();
    f.expedidoNestePedido = q.campoNulo(QStringLiteral("NESTE_PEDIDO")) ? QString() : q.campo(QStringLiteral("NESTE_PEDIDO")).toString();
    f.liberacaoVencidos = q.campo(QStringLiteral("LIBERACAO_VENCIDOS")).toBool();
    EntradaAlmoxarifado& w = f.almoxarifado;
    w.existe = !q.campoNulo(QStringLiteral("W_EMPRESA"));
    w.codigo = q.campo(QStringLiteral("W_CODIGO")).toString();
    w.nome = q.campo(QStringLiteral("W_NOME")).toString();
    w.empresa = inteiro(q.campo(QStringLiteral("W_EMPRESA")));
    w.empresaPainel = e.abertura.empresa;
    w.terceiros = inteiro(q.campo(QStringLiteral("W_TERCEIROS"))) > 0;
    if (!q.campoNulo(QStringLiteral("W_ENTIDADE")))
      w.entidade = q.campo(QStringLiteral("W_ENTIDADE")).toString() + QStringLiteral(" - ") +
                   q.campo(QStringLiteral("W_ENTIDADE_NOME")).toString();
    w.retornoBeneficiamento = f.retornoBeneficiamento;
    w.almoxarifadoTerceiroPedido =
        m_dados.Q_Pedidos->ativo() && !m_dados.Q_Pedidos->vazio()
            ? m_dados.Q_Pedidos->campo(QStringLiteral("CODIGO_ALMOXARIFADO_TERCEIRO")).toString()
            : QString();
    w.cliente = f.codigoCliente + QStringLiteral(" - ") + f.nomeCliente;
    if (!q.campoNulo(QStringLiteral("ID_LOTE_ENTRADA"))) {
      LoteCaixa lt;
      lt.idLoteEntrada = inteiro(q.campo(QStringLiteral("ID_LOTE_ENTRADA")));
      lt.numeroCaixa = c.numeroCaixa;
      lt.sequencialProduto = inteiro(q.campo(QStringLiteral("SEQUENCIAL_PRODUTO")));
      lt.codigoProduto = q.campo(QStringLiteral("CODIGO_PRODUTO")).toString();
      lt.descricaoProduto = q.campo(QStringLiteral("DESCRICAO")).toString();
      lt.diasValidade = Decimal::ou(q.campo(QStringLiteral("DIAS_VALIDADE")));
      lt.sexo = q.campo(QStringLiteral("SEXO")).toString();
      lt.apuracaoQuantidade = inteiro(q.campo(QStringLiteral("APURACAO"))) == 1;
      lt.produtoSemEtiqueta = inteiro(q.campo(QStringLiteral("SEM_ETIQUETA"))) == 1;
      lt.origem = q.campo(QStringLiteral("ORIGEM")).toString();
      lt.origemOp = q.campo(QStringLiteral("ORIGEM_OP")).toString();
      lt.cancelado = inteiro(q.campo(QStringLiteral("CANCELADO"))) == 1;
      lt.peso = Decimal::ou(q.campo(QStringLiteral("PESO")));
      lt.pesoExpedido = Decimal::ou(q.campo(QStringLiteral("PESO_EXPEDIDO")));
      lt.taraTotal = Decimal::ou(q.campo(QStringLiteral("TARA_TOTAL")));
      lt.quantidade = Decimal::ou(q.campo(QStringLiteral("QUANTIDADE")));
      lt.dataProducao = q.campo(QStringLiteral("DATA_PRODUCAO")).toDate();
      lt.dataValidade = q.campo(QStringLiteral("DATA_VALIDADE")).toDate();
      lt.numeroLote = q.campo(QStringLiteral("NUMERO_LOTE")).toString();
      lt.codigoSif = q.campo(QStringLiteral("CODIGO_SIF")).toString();
      lt.codigoAlmoxarifado = inteiro(q.campo(QStringLiteral("CODIGO_ALMOXARIFADO")));
      lt.idPallet = inteiro(q.campo(QStringLiteral("ID_PALLET")));
      lt.desmontarPalletAutomatico = inteiro(q.campo(QStringLiteral("DESMONTAR"))) == 1;
      lt.produtoComposto = inteiro(q.campo(QStringLiteral("COMPOSTO"))) == 1;
      lt.permiteExpedirSobra = inteiro(q.campo(QStringLiteral("PERMITE_SOBRA"))) == 1;
      lt.idTabelaPcp = inteiro(q.campo(QStringLiteral("ID_TABELA_PCP")));
      lt.ordemVenda = q.campoNulo(QStringLiteral("ORDEM_VENDA")) ? QString() : q.campo(QStringLiteral("ORDEM_VENDA")).toString();
      f.lote = lt;
      f.origemOp = lt.origemOp;
      f.devolucaoNaoLiberada = !q.campoNulo(QStringLiteral("ID_ITEM_LOTE_DEVOLUCAO")) &&
                               inteiro(q.campo(QStringLiteral("LIBERADO"))) == 0;
      f.sifRestrito = q.campo(QStringLiteral("SIF_RESTRITO")).toBool();
      f.sobraProducao = inteiro(q.campo(QStringLiteral("SOBRA"))) == 1 && !lt.permiteExpedirSobra;
      f.almoxarifadoDevolucao = inteiro(q.campo(QStringLiteral("ALMOXARIFADO_DEVOLUCAO"))) == 1;
      f.nomeAlmoxarifado = q.campo(QStringLiteral("ALMOXARIFADO_NOME")).toString();
      f.bloqueado = inteiro(q.campo(QStringLiteral("BLOQUEADO")));
      if (!q.campoNulo(QStringLiteral("PALLET_OPERACAO")))
        f.ultimoPallet = UltimoPallet{int(inteiro(q.campo(QStringLiteral("PALLET_OPERACAO")))),
                                      q.campo(QStringLiteral("PALLET_LOG")).toString()};
      f.idItemPrateleira = inteiro(q.campo(QStringLiteral("ID_ITEM_PRATELEIRA")));
    }
  }
  c.hoje = f.agora.date();

  // --- Order-level gates ---
  // 4.
  if (f.notaSaidaDevolucao != 0 && !recepcaoDaDevolucao(c.numeroCaixa, f.notaSaidaDevolucao)) {
    e.etiqueta_lida = false;
    recusar(Recusa{M::NaoPertenceRecepcaoDevolucao, 12});
  }
  // 5.
  if (!f.fechado) {
    e.etiqueta_lida = false;
    recusar(Recusa{M::PedidoNaoFechado, 14});
  }
  // 6.
  if (!e.pesandoGancheira && f.pertenceGancheira) {
    e.etiqueta_lida = false;
    recusar(Recusa{M::PertenceGancheira, 12});
  }
  // 7. Reversal mode: the reversal takes the label.
  if (e.Estorno) {
    if (m_passos.estornarEtiqueta) m_passos.estornarEtiqueta();
    return;
  }
  // 8. Only when the reading's facts found one open: most readings have none to end, and need not
  // ask the other connection.
  if (f.paralisacaoAberta) encerrarParalisacao();
  // 9.
  if (f.comContainer) analiseLaboratorial(c.numeroCaixa);
  // 10. The pieces of the box.
  if (!e.ExpedicaoManual && !e.ExpedicaoPesando) {
    const Decimal q = Decimal::ou(QString::number(campos.quantidade, 'f', 0));
    e.xquantidade = q > Decimal() ? q : Decimal(1);
  }
  // 11. Shipped on another order: within 10 seconds a repeated reading, refused without a word.
  const std::optional<RemessaAnterior> anterior =
      f.emEstoque ? std::nullopt : f.remessaLida ? f.remessaAnterior : m_gravacao.remessaAnterior(c.numeroCaixa);
  if (anterior) {
    e.vErro = true;
    if (anterior->silenciosa(e.nomeTerminal)) {
      m_gravacao.rejeitarLeitura();
      throw LeituraEncerrada{};
    }
    recusar(Recusa{M::jaExpedido(anterior->sequencialPedido, anterior->sequencialRomaneio,
                                 anterior->dataMovimentacao.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))),
                   12});
  }
  c.remessaVerificada = true;
  // 12. Already on this order.
  if (!f.expedidoNestePedido.isEmpty()) {
    e.vErro = true;
    recusar(Recusa{M::jaExpedidoNestePedido(f.expedidoNestePedido), 12});
  }
  // 13. The box's warehouse.
  const DecisaoAlmoxarifado almox = decidirAlmoxarifado(f.almoxarifado);
  if (almox.recusa) {
    if (almox.outraEmpresa) {
      // The caller's whole reading stops here (a pallet stops at this box).
      m_gravacao.finalizarTransacao(false);
      mostrarMensagemExpedicao(almox.recusa->mensagem, almox.recusa->tamanhoFonte, almox.recusa->multiLinha);
      e.vErro = false;
      limpezaFinal();
      abortar();
    }
    e.gravou = false;
    e.codigo_almox.clear();
    e.id_endereco_almox.clear();
    recusar(*almox.recusa);
  }
  // 14.
  if (e.abertura.parametrosPainel.inteiro(QStringLiteral("UTILIZA_REMESSA_ARMAZENAGEM")) == 1 && !e.ArquivoImportacao &&
      f.pedidoImportado)
    recusar(Recusa{M::remessaArmazenagem(c.numeroCaixa), 18, true});

  // --- The box's stock unit ---
  c.lote = f.lote;
  // 15.
  if (f.lote && f.lote->origem != QLatin1String("E") && f.lote->produtoSemEtiqueta) {
    e.vErro = true;
    recusar(Recusa{M::produtoSemEtiqueta(f.lote->codigoProduto, f.lote->descricaoProduto), 18, true});
  }
  // 16.
  if (e.abertura.versaoControleEstoque == 1 && !f.lote && e.CodBarra.startsWith(QLatin1Char('R')) && !e.modoBalanca())
    recusar(Recusa{M::RastreabilidadeSemBalanca, 14});
  e.origemOp = f.origemOp;
  if (f.lote) {
    // 17.
    const qint64 comUmaPendente = e.parametros.venda.inteiro(QStringLiteral("EXPEDIR_COM_UMA_DEV_PENDENTE"));
    if (recusaDevolucao(f.devolucaoNaoLiberada, comUmaPendente,
                        f.devolucaoNaoLiberada && comUmaPendente != 0 ? devolucoesAbertas(c.numeroCaixa) : 0)) {
      e.gravou = false;
      recusar(Recusa{M::DevolucaoAberta, 20, true});
    }
    // 18.
    if (f.sifRestrito) {
      e.gravou = false;
      recusar(Recusa{M::restricaoSif(f.lote->codigoSif, f.codigoCliente, f.razaoCliente), 20, true});
    }
    // 19.
    if (f.sobraProducao) recusar(Recusa{M::SobraProducao, 20, true});
    e.LeuProdutoCompostoBalanca = f.lote->produtoComposto;
  }
  // 20, 21. The product of the box.
  const bool pesagemSemEtiqueta = e.detalhesProdutoPesagem.inteiro(QStringLiteral("PRODUTO_SEM_ETIQUETA")) == 1;
  if (!pesagemSemEtiqueta) {
    if (f.lote) {
      if (f.lote->cancelado) recusar(Recusa{M::Cancelada, 20, true});
      const qint64 almoxDevolucao = e.parametros.venda.inteiro(QStringLiteral("ALMOXARIFADO_DEVOLUCAO"));
      if (almoxDevolucao != 0 && f.lote->codigoAlmoxarifado == almoxDevolucao && f.almoxarifadoDevolucao) {
        e.gravou = false;
        recusar(Recusa{M::almoxarifadoDevolucao(f.nomeAlmoxarifado), 18, true});
      }
      if (f.bloqueado != 0) {
        const QString motivo = mensagemBloqueio(f.bloqueado);
        recusar(Recusa{motivo.isEmpty() ? M::BloqueadaSemHistorico : motivo, 20, true});
      }
      e.xquantidade = f.lote->apuracaoQuantidade && f.lote->quantidade > Decimal() ? f.lote->quantidade : Decimal(1);
      c.sequencialProduto = f.lote->sequencialProduto;
      c.codigoProduto = f.lote->codigoProduto;
      c.descricaoProduto = f.lote->descricaoProduto;
      c.diasValidade = f.lote->diasValidade;
      c.almoxarifado = f.lote->codigoAlmoxarifado;
      e.v_sexo_produto = f.lote->sexo;
      // 22.
      prateleira(f);
    } else {
      produtoSemLote(f);
    }
  } else {
    const Registro& pp = e.detalhesProdutoPesagem;
    c.sequencialProduto = pp.inteiro(QStringLiteral("SEQUENCIAL_PRODUTO"));
    c.codigoProduto = pp.texto(QStringLiteral("CODIGO_PRODUTO"));
    c.descricaoProduto = pp.texto(QStringLiteral("DESCRICAO"));
    c.diasValidade = Decimal::ou(pp.valor(QStringLiteral("DIAS_VALIDADE")));
    e.v_sexo_produto = pp.texto(QStringLiteral("SEXO"));
  }

  // --- Weight, dates and validity ---
  const bool pesoDoChamador = e.pesandoGancheira || e.LendoMultiplasEtiquetas || e.vLendoPalletTendal;
  // 23. A hook-rail carcass whose shipped weight is confirmed at the scale: the scale's weight is
  // its shipped weight, stored with the label when it is written.
  Decimal pesoExpedido = f.lote ? f.lote->pesoExpedido : Decimal();
  if (f.lote && e.origemOp == QLatin1String("T") && e.v_confirma_peso_expedicao == 1 && !e.leituraDePallets &&
      !e.vLendoPalletTendal) {
    c.pesoExpedidoPendente = e.peso_liquido_estabilizado;
    pesoExpedido = e.peso_liquido_estabilizado;
  }
  // 24.
  auto pesoDoLote = [&] {
    return pesoExpedido > Decimal() && !e.vExpedidoPesandoCapoteSemEtiqueta ? pesoExpedido : f.lote->peso;
  };
  if (!pesoDoChamador) {
    if (f.lote) e.peso = pesoDoLote();
    else e.peso = pesagemSemEtiqueta ? e.peso_liquido_estabilizado : Decimal();
  }
  const bool quebraFrio = e.utiliza_quebra_frio == 1 && e.origemOp == QLatin1String("T") &&
                          e.v_confirma_peso_expedicao == 1 && !e.CodBarra.contains(QLatin1Char('R'));
  if (!quebraFrio && !pesagemSemEtiqueta && !pesoDoChamador) {
    if (f.lote) {
      e.peso = pesoDoLote();
      e.vPesoBrutoLE = e.peso + f.lote->taraTotal;
      if (e.peso == Decimal()) recusar(Recusa{MensagemEstacao::PesoZero, 26});
    } else {
      if (!campos.pesoLiquido.ok()) recusar(*campos.pesoLiquido.recusa);
      e.peso = decimalDePeso(*campos.pesoLiquido.valor);
      e.vPesoBrutoLE = e.peso;
      if (e.peso == Decimal()) recusar(Recusa{MensagemEstacao::PesoZero, 26});
    }
  }
  if (!f.lote && e.vPesoBrutoLE == Decimal()) e.vPesoBrutoLE = e.peso;
  // 25.
  if (e.utiliza_quebra_frio == 1 && e.abertura.versaoControleEstoque == 1 && !e.modoBalanca() &&
      e.origemOp == QLatin1String("T") && e.CodBarra.startsWith(QLatin1Char('R')))
    recusar(Recusa{M::QuebraFrioSemBalanca, 14});
  // 26. The production date.
  if (f.lote) {
    c.dataProducao = f.lote->dataProducao;
  } else {
    if (!campos.dataProducao.ok() && campos.dataProducao.recusa) recusar(*campos.dataProducao.recusa);
    c.dataProducao = campos.dataProducao.valor && campos.dataProducao.valor->isValid() ? *campos.dataProducao.valor : c.hoje;
  }
  if (!c.dataProducao.isValid()) recusar(Recusa{MensagemEstacao::DataInvalida, 28});
  // 27.
  c.dataValidade = f.lote && f.lote->dataValidade.isValid()
                       ? f.lote->dataValidade
                       : c.dataProducao.addDays(c.diasValidade.parteInteira());
  c.numeroLote = f.lote ? f.lote->numeroLote : QString();
  // 28. The validity lock at delivery.
  {
    EntradaValidade v;
    v.trava = e.parametros.venda.inteiro(QStringLiteral("TRAVA_DATA_VALIDADE_EXPEDICAO")) == 1;
    v.diasValidade = c.diasValidade;
    v.limiteDias = Decimal::ou(e.parametros.venda.valor(QStringLiteral("LIMITE_DIAS_ENTREGA")));
    v.dataValidade = c.dataValidade;
    v.hoje = c.hoje;
    v.isento = f.clientePermiteVencido && f.liberacaoVencidos;
    e.vPermiteLiberarProdutoVencido = v.isento;
    if (auto r = recusaValidade(v)) recusar(*r);
  }

  // --- The order line ---
  // 29.
  escolherLinha();
  // 30. The warehouse. The line parameters of the product (of the line's product for a
  // composition) are read with the first-in-first-out rule's facts.
  if (c.almoxarifado == 0 && e.modoBalanca() && m_dados.Q_LinhasProducao->ativo() && !m_dados.Q_LinhasProducao->vazio())
    c.almoxarifado = inteiro(m_dados.Q_LinhasProducao->campo(QStringLiteral("CODIGO_ALMOXARIFADO_PRODUCAO")));
  // 31.
  const bool validaPalletizacao = regrasPeps();
  // 32.
  if (validaPalletizacao) {
    if (auto r = recusaPalletizacao(f.lote.has_value(), f.ultimoPallet, c.numeroCaixa)) recusar(*r);
  }
  // 33.
  regrasMercado();
  // The second stage.
  m_ajuste.ajustar(c);
}

}  // namespace kovra
