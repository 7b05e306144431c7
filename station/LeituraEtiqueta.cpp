/*
 * Reads one label at a time, from a serial packet or typed text, and routes it to the station's
 * steps. `ler` trims and screens the text, opens the reading's transaction and calls `processar`,
 * which cuts the box number and then picks the pallet, carcass (scale) or common branch. Every box
 * fact comes from one statement per box number, cached in `m_caixas`. Whether a label's product
 * may stay on another line is cached in `m_permanece`. Both caches are emptied when each reading
 * starts, so one reading reuses its look-ups and the next one queries again.
 */
#include "station/LeituraEtiqueta.h"

#include <QScopedValueRollback>

#include "devices/Leitor.h"
#include "foundation/Dados.h"
#include "foundation/Dialogos.h"
#include "foundation/Erros.h"
#include "foundation/U_Datamodule_Library.h"
#include "panel/U_MensagemExpedicaoNovo.h"
#include "station/DadosEstacao.h"
#include "station/RegrasEstacao.h"
#include "foundation/Rotinas.h"
#include "foundation/Valores.h"
#include "station/TransacaoEstacao.h"

namespace kovra {

namespace {
// Prefix for each statement text built in this file.
const QString P = PRG_ESTACAO;


}  // namespace

LeituraEtiqueta::LeituraEtiqueta(EstadoEstacao& estado, DadosEstacao& dados, PassosEstacao& passos)
    : m_estado(estado), m_dados(dados), m_passos(passos) {}

LeituraEtiqueta::~LeituraEtiqueta() = default;

// Serial entry point; `Porta::Pacote` enables the composed-receipt capture and the
// traceability-to-quarter swap in `processar`.
bool LeituraEtiqueta::lerPacoteLeitor(const QString& pacote) { return ler(pacote, Porta::Pacote); }

// Typed entry point; `Porta::Digitado` enables the typed-only checks: the reading log, the sale
// block, the composed-receipt refusal and the focus handling.
bool LeituraEtiqueta::lerCodigoDigitado(const QString& texto) { return ler(texto, Porta::Digitado); }

void LeituraEtiqueta::desfazerTransacao() {
  // Rolls back only when `Database1` has a transaction open; otherwise nothing happens.
  if (Database1().emTransacao()) Database1().desfazerTransacaoAberta();
}

void LeituraEtiqueta::recusar(const Recusa& r) {
  // Passes the refusal's message, font size, multi-line flag and details on to `recusarExpedicao`.
  recusarExpedicao(r.mensagem, r.tamanhoFonte, r.multiLinha, r.detalhes);
}

void LeituraEtiqueta::desligarBalancaArquivo() {
  // Acts only when a scale file is configured and the step is provided; every refusal caused by a
  // bad box number or layout calls this first.
  if (!m_estado.abertura.arquivoBalanca.isEmpty() && m_passos.desligarBalancaArquivo) m_passos.desligarBalancaArquivo();
}

void LeituraEtiqueta::gravarLog(const QString& texto) {
  // The log names the current order when `pedidoAtual` is nonzero and passes an empty string
  // otherwise; the text goes through `textoParaRegistro` first.
  const qint64 pedido = m_dados.pedidoAtual();
  GravaLogLeituraEtiqueta(pedido ? QString::number(pedido) : QString(), textoParaRegistro(texto), m_estado.nomeTerminal,
                          QStringLiteral("EXPEDICAO"));
}

bool LeituraEtiqueta::ler(const QString& texto, Porta porta) {
  // One label at a time: a reading that arrives while another is processed (a message on screen
  // lets events run) is not started.
  if (m_lendo) return false;
  // Surrounding blanks are dropped, and blank input returns false before the guard is set or any
  // state is touched.
  const QString codigo = texto.trimmed();
  if (codigo.isEmpty()) return false;
  // Puts `m_lendo` back to false on every exit, including exceptions, so a failed reading never
  // blocks the next one.
  const QScopedValueRollback<bool> lendo(m_lendo, true);
  // The order list, the lines and the manifest totals once, when the reading (and its transaction)
  // has ended.
  const AdiamentoListas listas(m_dados);
  // Fresh caches per reading: a box looked up in an earlier reading is queried again, because
  // another station may have shipped it since.
  m_caixas.clear();
  m_permanece.clear();

  // Typed codes are logged only when ATIVA_CONTROLE_LOG_ETIQUETA is 1; serial packets are never
  // logged here.
  if (porta == Porta::Digitado &&
      m_estado.parametros.venda.inteiro(QStringLiteral("ATIVA_CONTROLE_LOG_ETIQUETA")) == 1)
    gravarLog(codigo);

  // For text that is not a label, `codigoLido` and `CodBarra` stay empty, so no later step sees
  // the raw bytes; a label is upper-cased.
  const bool legivel = textoDeEtiqueta(codigo);
  m_estado.vErro = false;
  m_estado.codigoLido = legivel ? codigo.toUpper() : QString();
  m_estado.CodBarra = m_estado.codigoLido;
  m_estado.etiqueta.reset();
  m_estado.loteEntrada.reset();
  // The message bars restart with this code and a zero weight ("0.00") before anything is decided.
  definirContextoMensagem(m_estado.CodBarra, {}, {}, {}, {}, QStringLiteral("0.00"));

  try {
    // The reading's transaction (one label, one transaction), owned by the station: the writer ends
    // it with the shipped label's commit, a refusal with its rollback; whatever is still open when
    // the reading ends well is committed here.
    TransacaoEstacao transacao(m_estado, TransacaoEstacao::Dono::Leitura);
    try {
      if (!legivel) {
        // Bytes that are not a label (reader noise) never reach a layout or a query.
        m_estado.limparCodigoBarra = true;
        recusar(Recusa{MensagemEstacao::LeituraIlegivel, 20});
      }
      // Layouts are read once per station, on the first reading that needs them.
      if (!m_estado.layoutsLidos) m_dados.lerLayouts();
      processar(porta);
    } catch (const ErroBloqueio&) {
      // Another station holds the row: nothing of this reading is written; read it again.
      recusar(Recusa{MensagemBloqueio, 20});
    }
    // Commits whatever is still open in the reading's transaction when processing ends without an
    // exception.
    transacao.confirmar();
    return true;
  } catch (const Abortar&) {
    // An abort ends the reading with false. For typed input the barcode field gets the focus back,
    // unless a step has already chosen a focus.
    if (porta == Porta::Digitado && m_estado.foco == EstadoEstacao::Foco::Nenhum)
      m_estado.foco = EstadoEstacao::Foco::CodigoBarra;
    return false;
  } catch (...) {
    // Any other exception returns the focus to the barcode field for typed input and is then
    // rethrown unchanged to the caller.
    if (porta == Porta::Digitado) m_estado.foco = EstadoEstacao::Foco::CodigoBarra;
    throw;
  }
}

void LeituraEtiqueta::processar(Porta porta) {
  EstadoEstacao& e = m_estado;
  // The reversal flag is captured before any step runs, because the steps may change `Estorno`;
  // `ramoComum` uses this captured value.
  const bool estornoNoInicio = e.Estorno;
  const TipoEtiqueta tipo = tipoEtiqueta(e.CodBarra);

  // The raw label's fields, for the stages that follow and the message bars.
  if (tipo != TipoEtiqueta::Pallet) {
    // Pallet labels are not decoded. Decoded fields are kept only when decoding did not refuse, so
    // `etiqueta` stays reset otherwise.
    const Decodificacao d = decodificarEtiqueta(e.CodBarra, e.layouts, e.parametros.imprimeEmpresa, QDate());
    if (!d.recusa) e.etiqueta = d.campos;
  }

  // The pallet switch follows the label; the box number is cut by the raw length's layout.
  if (tipo != TipoEtiqueta::Pallet) {
    // Any non-pallet label switches pallet reading off for this reading.
    e.leituraDePallets = false;
    const Resultado<QString> caixa = cortarNumeroCaixa(e.CodBarra, e.layouts);
    if (!caixa.ok()) {
      desligarBalancaArquivo();
      recusar(*caixa.recusa);
    }
    // From here on `CodBarra` holds the box number cut by the layout, and every look-up keys on
    // it.
    e.CodBarra = *caixa.valor;
    if (porta == Porta::Digitado) {
      // Typed only. The value is the look-up's BLOQUEIO column: 1 means the unit is in a chamber
      // not available for sale, 2 means its release hours after production have not elapsed, 0
      // means free.
      const int bloqueio = verificarBloqueioVenda(e.CodBarra);
      if (bloqueio == 1) recusar(Recusa{MensagemEstacao::CamaraIndisponivel, 18});
      if (bloqueio == 2) recusar(Recusa{MensagemEstacao::BloqueioProducao, 18});
    }
  } else {
    e.leituraDePallets = true;
  }

  // Flags of a client-controlled flow start clear on every reading.
  e.origemOp.clear();
  e.LendoMultiplasEtiquetas = false;
  e.vLendoPalletTendal = false;

  // Selects the order line that matches the box's product before any branch runs.
  SetaItemPedido(e.CodBarra);

  if (porta == Porta::Pacote) {
    // Packet only. A non-traceability label outside a reversal captures its composed-receipt
    // source. A traceability label outside `ProcessoEtiqueta` may be swapped for its quarter's box
    // label.
    if (tipo != TipoEtiqueta::Rastreabilidade && !e.Estorno) capturarRecepcaoComposta();
    if (tipo == TipoEtiqueta::Rastreabilidade && !e.ProcessoEtiqueta) trocarRastreabilidadePorQuarteio();
  } else if (e.abertura.versaoControleEstoque == 1 && tipo == TipoEtiqueta::Caixa &&
             LocalizaCodigoBarras(e.CodBarra).recepcaoComposta) {
    // Typed under stock control version 1: a box from a composed receipt is refused.
    recusar(Recusa{MensagemEstacao::RecepcaoComposta, 19});
  }

  // The layout is chosen by the current length of `CodBarra`, which is the cut box number or the
  // swapped code, not the raw text.
  const LayoutCodigoBarras* layout = LocalizaParametros(int(e.CodBarra.size()));

  if (e.leituraDePallets) {
    if (tipo != TipoEtiqueta::Pallet) recusar(Recusa{MensagemEstacao::CodigoInvalido, 28});
    {
      // While a pallet is read, the serial reader is suspended and its packet buffer is emptied,
      // so labels read meanwhile are dropped.
      const SuspensaoLeitorSerial suspensao(m_leitor);
      if (m_leitor) m_leitor->ComDataPacket1->limpar();
      // A hook-rail pallet is tried first; otherwise the plain pallet is read and the code
      // cleared.
      if (!lerPalletTendal(e.CodBarra)) {
        lerPallet(e.CodBarra);
        e.CodBarra.clear();
      }
    }
    if (porta == Porta::Digitado) {
      e.limparCodigoBarra = true;
      e.foco = EstadoEstacao::Foco::CodigoBarra;
    }
    return;
  }
  if (tipo == TipoEtiqueta::Pallet) recusar(Recusa{MensagemEstacao::HabilitarPallets, 20});
  // Loads the stock unit and its origin from the cached box look-up.
  abrirLoteEntrada();

  // The carcass branch is chosen from the scale mode, weight confirmation, the weighed product's
  // classification and UTILIZA_ETIQUETA_RAST; it runs even without a layout.
  if (ramoPesagemCarcaca(e.modoBalanca(), e.v_confirma_peso_expedicao,
                         e.detalhesProdutoPesagem.texto(QStringLiteral("TIPO_CLASSIFICACAO")),
                         e.parametros.venda.inteiro(QStringLiteral("UTILIZA_ETIQUETA_RAST")))) {
    ramoCarcaca(porta, tipo, estornoNoInicio);
    return;
  }
  if (!layout) {
    // A length without layout never reaches the acceptance routine.
    desligarBalancaArquivo();
    recusar(Recusa{MensagemEstacao::faltaLayout(int(e.CodBarra.size()), QString()), 19});
  }
  ramoComum(porta, tipo, estornoNoInicio);
}

void LeituraEtiqueta::ramoCarcaca(Porta porta, TipoEtiqueta tipo, bool estornoNoInicio) {
  EstadoEstacao& e = m_estado;
  // Outside a reversal, a carcass without an unshipped stock unit is refused as not found and the
  // carcass text is cleared.
  if (!e.loteEntrada && !e.Estorno) {
    e.limparCodigoBarra = true;
    e.textoCarcaca.clear();
    recusar(Recusa{MensagemEstacao::NaoLocalizada, 20});
  }
  if (e.Estorno) {
    // Reversal of a hook-rail label goes to `lerEtiquetaGancheira` with 0. Any other label may
    // first locate its composition (typed, with a composition active) and is then validated.
    if (tipo == TipoEtiqueta::Gancheira) {
      if (m_passos.lerEtiquetaGancheira) m_passos.lerEtiquetaGancheira(e.CodBarra, 0);
    } else {
      if (porta == Porta::Digitado && (e.vComposicaoCapote || m_dados.Q_Composicao->ativo()) &&
          m_passos.localizarComposicaoDaEtiqueta)
        m_passos.localizarComposicaoDaEtiqueta();
      validarEtiqueta();
    }
    return;
  }
  // The multiple-labels flag comes from the weighed product's details for traceability labels and
  // from the stock unit otherwise; it is 0 without a unit.
  const qint64 multiplas = tipo == TipoEtiqueta::Rastreabilidade
                               ? e.detalhesProdutoPesagem.inteiro(QStringLiteral("MULTIPLAS_ETQ_EXPEDICAO"))
                               : (e.loteEntrada ? e.loteEntrada->multiplasEtiquetas : 0);
  // Needs flag 1 and more than one piece: flag 1 with `quantidadePecas` 2 gives true, with 1 gives
  // false.
  e.multiplas_etiquetas = multiplas == 1 && e.quantidadePecas > 1;
  // Labels waiting for weighing, or pending hook-rail pallet entries, need the operator's consent.
  // A refusal aborts the reading; consent cancels both.
  const bool aguardando = (m_passos.etiquetasAguardandoPesagem && m_passos.etiquetasAguardandoPesagem()) ||
                          !e.cdsPalletTendal.empty();
  if (aguardando) {
    if (!pergunta(MensagemEstacao::AguardandoPesagem)) abortar();
    if (m_passos.cancelarEtiquetasAguardando) m_passos.cancelarEtiquetasAguardando();
    e.cdsPalletTendal.clear();
  }
  const bool caixaSimples = tipo == TipoEtiqueta::Caixa && !e.LeuProdutoCompostoBalanca;
  // A plain box (not a composite from the scale) without cold loss and without multiple labels
  // goes to `expedirEtiquetaComLayout`. With cold loss or multiple labels, non-hook labels run the
  // multi-label read and then the composition search (typed) or the product sync.
  if (caixaSimples && e.utiliza_quebra_frio != 1 && !e.multiplas_etiquetas) {
    expedirEtiquetaComLayout();
  } else if ((e.utiliza_quebra_frio == 1 || e.multiplas_etiquetas) && tipo != TipoEtiqueta::Gancheira) {
    if (e.multiplas_etiquetas && m_passos.lerMultiplasEtiquetas) m_passos.lerMultiplasEtiquetas(e.CodBarra);
    if (porta == Porta::Digitado && m_passos.localizarComposicaoDaEtiqueta &&
        (e.vComposicaoCapote || m_dados.Q_Composicao->ativo()))
      m_passos.localizarComposicaoDaEtiqueta();
    else if (m_passos.sincronizarProdutoPesagem)
      m_passos.sincronizarProdutoPesagem();
  }
  // Keeps the code this branch processed as the carcass text.
  e.textoCarcaca = e.CodBarra;
}

void LeituraEtiqueta::ramoComum(Porta porta, TipoEtiqueta tipo, bool estornoNoInicio) {
  EstadoEstacao& e = m_estado;
  if (porta == Porta::Digitado) {
    // Typed only. A hook-rail label without a scale is refused. Under version 2, a traceability
    // label with UTILIZA_QUARTEIO_EXPEDICAO 1 goes to the quarter search and ends the branch.
    if (tipo == TipoEtiqueta::Gancheira) recusar(Recusa{MensagemEstacao::GancheiraSemBalanca, 19});
    if (e.abertura.versaoControleEstoque == 2 && tipo == TipoEtiqueta::Rastreabilidade &&
        e.parametros.producao.inteiro(QStringLiteral("UTILIZA_QUARTEIO_EXPEDICAO")) == 1) {
      if (m_passos.localizarProdutoQuarteio) m_passos.localizarProdutoQuarteio(e.CodBarra, QStringLiteral("0"));
      return;
    }
  }
  if (e.abertura.versaoControleEstoque != 2) {
    // Outside stock control version 2, the label is validated and the code cleared whatever the
    // outcome.
    validarEtiqueta();
    e.CodBarra.clear();
  } else {
    // Served from this reading's cache, so it repeats `processar`'s result without a query.
    abrirLoteEntrada();
    // Skipped only for origin "T" with weight confirmation 1. Presence in stock is recorded before
    // validation, which may change `loteEntrada`. The not-found refusal needs no unit, no reversal
    // at the start and no error raised by validation.
    if (e.origemOp != QLatin1String("T") || e.v_confirma_peso_expedicao != 1) {
      const bool emEstoque = e.loteEntrada.has_value();
      validarEtiqueta();
      if (!emEstoque && !estornoNoInicio && !e.vErro) {
        e.limparCodigoBarra = true;
        e.textoCarcaca.clear();
        recusar(Recusa{MensagemEstacao::NaoLocalizada, 20});
      }
    } else {
      // A hook-rail carcass whose weight is confirmed: weighed at the scale with the line's product.
      const QString produtoItem = m_dados.Q_Itens->ativo() && !m_dados.Q_Itens->vazio()
                                      ? m_dados.Q_Itens->campo(QStringLiteral("CODIGO_PRODUTO")).toString()
                                      : QString();
      // The weighing product is reloaded only when the selected line's product differs from it.
      // The step is preferred, with `m_dados` as the fallback.
      if (!produtoItem.isEmpty() && produtoItem != e.produtoPesagem) {
        if (m_passos.carregarProdutoPesagem) m_passos.carregarProdutoPesagem(produtoItem);
        else m_dados.carregarProdutoPesagem(produtoItem);
      }
      e.foco = EstadoEstacao::Foco::CodigoBarra;
    }
  }
  // After a typed reading, the barcode field is cleared and focused.
  if (porta == Porta::Digitado) {
    e.limparCodigoBarra = true;
    e.foco = EstadoEstacao::Foco::CodigoBarra;
  }
}

void LeituraEtiqueta::validarEtiqueta() {
  // The serial reader discards what arrives while a label is processed (its buffer is cleared
  // when the processing ends).
  const SuspensaoLeitorSerial suspensao(m_leitor);
  if (m_passos.validarEtiqueta) m_passos.validarEtiqueta();
}

// Scale mode with traceability labels: the box is cut as the acceptance routine cuts it, its stock
// unit must exist, and the label printed for it follows.
void LeituraEtiqueta::expedirEtiquetaComLayout() {
  EstadoEstacao& e = m_estado;
  // Outside scale mode, or without traceability labels, nothing is shipped here; only the carcass
  // text is cleared.
  if (!e.modoBalanca() || e.parametros.venda.inteiro(QStringLiteral("UTILIZA_ETIQUETA_RAST")) != 1) {
    e.textoCarcaca.clear();
    return;
  }
  const Decodificacao d = decodificarEtiqueta(e.CodBarra, e.layouts, e.parametros.imprimeEmpresa, QDate());
  // Refused when decoding fails or yields no box number.
  if (d.recusa || !d.campos.numeroCaixa.ok()) {
    desligarBalancaArquivo();
    recusar(Recusa{MensagemEstacao::CodigoInvalido, 28});
  }
  const CaixaConsultada& caixa = LocalizaCodigoBarras(*d.campos.numeroCaixa.valor);
  // No unshipped stock unit: the carcass field gets the focus and the refusal says the carcass is
  // already shipped.
  if (!caixa.estoque) {
    desligarBalancaArquivo();
    e.foco = EstadoEstacao::Foco::Carcaca;
    recusar(Recusa{MensagemEstacao::CarcacaExpedida, 18});
  }
  e.LeuProdutoCompostoBalanca = caixa.estoque->recepcaoComposta;
  // A box whose product is not an ordinary line of the order is labelled as a similar product of
  // the selected line.
  bool linhaComum = false;
  ConjuntoDados* itens = m_dados.Q_Itens;
  // Scans every line. `linhaComum` becomes true when any line has the box's product with
  // COMPOSICAO 0.
  if (itens->ativo())
    for (int i = 0; i < itens->quantidade(); ++i)
      if (inteiro(itens->campo(i, QStringLiteral("SEQUENCIAL_PRODUTO"))) == caixa.estoque->sequencialProduto &&
          inteiro(itens->campo(i, QStringLiteral("COMPOSICAO"))) == 0)
        linhaComum = true;
  if (m_passos.expedirEtiquetaComLayout) {
    // The step receives the stock unit and whether to label it as a similar product, meaning no
    // ordinary line matched.
    m_passos.expedirEtiquetaComLayout(*caixa.estoque, !linhaComum);
    return;
  }
  // Without the step, validation runs with `ExpedicaoPesando` set, and the flag is restored
  // afterwards.
  const QScopedValueRollback<bool> pesando(e.ExpedicaoPesando, true);
  validarEtiqueta();
}

// --- Look-ups ----------------------------------------------------------------------------------

const LayoutCodigoBarras* LeituraEtiqueta::LocalizaParametros(int tamanho) {
  if (!m_estado.layoutsLidos) m_dados.lerLayouts();
  // Returns the layout for that length, or null when none exists.
  return m_estado.layouts.doTamanho(tamanho);
}

const CaixaConsultada& LeituraEtiqueta::LocalizaCodigoBarras(const QString& numeroCaixa) {
  const QString numero = numeroCaixa.trimmed();
  // Numbers are trimmed first, so " 123" and "123" share one cache entry and one query.
  if (auto it = m_caixas.constFind(numero); it != m_caixas.cend()) return *it;
  CaixaConsultada c;
  c.numeroCaixa = numero;
  // Every fact the intake needs about a box, in one statement. The box number is always bound.
  Consulta q;
  q.add(P + QStringLiteral(" SELECT loc.id_lote_entrada AS loc_id, loc.sequencial_produto AS loc_produto,"));
  q.add(QStringLiteral("        lpr.codigo_produto AS loc_codigo, lpr.descricao AS loc_descricao,"));
  q.add(QStringLiteral("        lpr.tipo_classificacao AS loc_classificacao, coalesce(loc.expedido, 0) AS loc_expedido,"));
  q.add(QStringLiteral("        loc.peso AS loc_peso, loc.data_impressa AS loc_data_impressa,"));
  q.add(QStringLiteral("        CASE WHEN lpr.tipo_classificacao = 'CCO' THEN 'T' ELSE ltp.origem END AS loc_origem,"));
  // Whether the unit may not be sold yet (as kovra_mat.pkg_saldo_estoque__valida_bloqueio_producao
  // answers, on the unit it would find, which is `loc`): 1 in a chamber not available for sale,
  // 2 the material's release hours after production not elapsed, 0 free or no unit.
  q.add(QStringLiteral("        CASE WHEN loc.id_lote_entrada IS NULL THEN 0"));
  q.add(QStringLiteral("             WHEN coalesce(cam.disponivel_venda, 1) = 0 THEN 1"));
  q.add(QStringLiteral("             WHEN coalesce(mat.horas_liberacao_producao, 0) > 0"));
  q.add(QStringLiteral("                  AND coalesce(loc.data_etiqueta, loc.data_producao)"));
  q.add(QStringLiteral("                      + make_interval(secs => mat.horas_liberacao_producao * 3600) > kovra.sysdate() THEN 2"));
  q.add(QStringLiteral("             ELSE 0 END AS bloqueio,"));
  q.add(QStringLiteral("        coalesce(u.composta, false) AS composta,"));
  q.add(QStringLiteral("        est.id_lote_entrada AS est_id, est.sequencial_produto AS est_produto,"));
  q.add(QStringLiteral("        epr.codigo_produto AS est_codigo, epr.descricao AS est_descricao,"));
  q.add(QStringLiteral("        epr.tipo_classificacao AS est_classificacao,"));
  q.add(QStringLiteral("        CASE WHEN epr.tipo_classificacao = 'CCO' THEN 'T' ELSE etp.origem END AS est_origem,"));
  q.add(QStringLiteral("        est.codigo_almoxarifado AS est_almoxarifado, est.id_endereco_almoxarifado AS est_endereco,"));
  q.add(QStringLiteral("        est.id_pallet AS est_pallet, est.peso AS est_peso,"));
  q.add(QStringLiteral("        coalesce(epr.multiplas_etq_expedicao, 0) AS est_multiplas,"));
  q.add(QStringLiteral("        CASE WHEN eirp.sequencial_produto_origem IS NOT NULL THEN 1 ELSE 0 END AS est_composta,"));
  q.add(QStringLiteral("        cmp.id_lote_entrada AS cmp_id_lote_entrada, cmp.codigo_almoxarifado AS cmp_codigo_almoxarifado,"));
  q.add(QStringLiteral("        cmp.id_endereco_almoxarifado AS cmp_id_endereco_almoxarifado, cmp.peso AS cmp_peso,"));
  q.add(QStringLiteral("        cmp.tipo_movimento AS cmp_tipo_movimento, cmp.numero_caixa AS cmp_numero_caixa,"));
  q.add(QStringLiteral("        cmp.id_parametro_lote AS cmp_id_parametro_lote, cmp.quantidade AS cmp_quantidade,"));
  q.add(QStringLiteral("        cmp.especie_movimento AS cmp_especie_movimento"));
  // The one-row base keeps a row for a box with no lots; its columns are then null and
  // `localizada` becomes false.
  q.add(QStringLiteral("   FROM (SELECT 1) um"));
  // The box's lots in the company, read once: the newest that is not cancelled (an unshipped one
  // first); the stock unit, the newest unshipped one that is not cancelled; the newest such one of a
  // composed receipt; whether any comes from a composed receipt.
  q.add(QStringLiteral("   LEFT JOIN LATERAL (SELECT"));
  // Unshipped lots sort first, then the newest. For lots 10 (shipped), 12 (unshipped) and 15
  // (shipped), the order is 12, 15, 10, so 12 is chosen; `estoque` is also 12.
  q.add(QStringLiteral("        (array_agg(x.id_lote_entrada ORDER BY coalesce(x.expedido, 0), x.id_lote_entrada DESC)"));
  q.add(QStringLiteral("           FILTER (WHERE coalesce(x.cancelado, 0) = 0))[1] AS localizada,"));
  q.add(QStringLiteral("        max(x.id_lote_entrada) FILTER (WHERE coalesce(x.expedido, 0) = 0 AND coalesce(x.cancelado, 0) = 0)"));
  q.add(QStringLiteral("          AS estoque,"));
  q.add(QStringLiteral("        max(x.id_lote_entrada) FILTER (WHERE irp.sequencial_produto_origem IS NOT NULL"));
  q.add(QStringLiteral("                                         AND coalesce(x.expedido, 0) = 0 AND coalesce(x.cancelado, 0) = 0)"));
  q.add(QStringLiteral("          AS composta_estoque,"));
  q.add(QStringLiteral("        bool_or(irp.sequencial_produto_origem IS NOT NULL) AS composta"));
  q.add(QStringLiteral("       FROM kovra_pcp.lote_entrada x"));
  q.add(QStringLiteral("       LEFT JOIN kovra_ven.item_recepcao_produto irp"));
  q.add(QStringLiteral("         ON irp.id_item_recepcao_produto = x.id_item_recepcao_produto"));
  // Only lots of the panel's company count.
  q.add(QStringLiteral("      WHERE x.numero_caixa = :CAIXA AND x.codigo_empresa = :EMPRESA) u ON true"));
  q.add(QStringLiteral("   LEFT JOIN kovra_pcp.lote_entrada loc ON loc.id_lote_entrada = u.localizada"));
  q.add(QStringLiteral("   LEFT JOIN kovra_ven.produto lpr ON lpr.sequencial_produto = loc.sequencial_produto"));
  q.add(QStringLiteral("   LEFT JOIN kovra_pcp.tabela_pcp ltp ON ltp.id_tabela_pcp = loc.id_tabela_pcp"));
  q.add(QStringLiteral("   LEFT JOIN kovra_mat.endereco_almoxarifado lea"));
  q.add(QStringLiteral("          ON lea.id_endereco_almoxarifado = loc.id_endereco_almoxarifado"));
  // The chamber is the unit's own, or else the one of its shelf address.
  q.add(QStringLiteral("   LEFT JOIN kovra_mat.camara cam ON cam.id_camara = coalesce(loc.id_camara, lea.id_camara)"));
  q.add(QStringLiteral("   LEFT JOIN kovra_mat.material mat ON mat.codigo_material = lpr.codigo_material"));
  q.add(QStringLiteral("   LEFT JOIN kovra_pcp.lote_entrada est ON est.id_lote_entrada = u.estoque"));
  q.add(QStringLiteral("   LEFT JOIN kovra_ven.produto epr ON epr.sequencial_produto = est.sequencial_produto"));
  q.add(QStringLiteral("   LEFT JOIN kovra_pcp.tabela_pcp etp ON etp.id_tabela_pcp = est.id_tabela_pcp"));
  q.add(QStringLiteral("   LEFT JOIN kovra_ven.item_recepcao_produto eirp"));
  q.add(QStringLiteral("          ON eirp.id_item_recepcao_produto = est.id_item_recepcao_produto"));
  q.add(QStringLiteral("   LEFT JOIN kovra_pcp.lote_entrada cmp ON cmp.id_lote_entrada = u.composta_estoque"));
  q.param(QStringLiteral("CAIXA"), numero);
  q.param(QStringLiteral("EMPRESA"), m_estado.abertura.empresa);
  q.planoGenerico();
  q.abrir();
  if (!q.eof()) {
    c.localizada = !q.campoNulo(QStringLiteral("LOC_ID"));
    c.sequencialProduto = inteiro(q.campo(QStringLiteral("LOC_PRODUTO")));
    c.codigoProduto = q.campo(QStringLiteral("LOC_CODIGO")).toString();
    c.descricao = q.campo(QStringLiteral("LOC_DESCRICAO")).toString();
    c.tipoClassificacao = q.campo(QStringLiteral("LOC_CLASSIFICACAO")).toString();
    c.origem = q.campo(QStringLiteral("LOC_ORIGEM")).toString();
    c.expedido = inteiro(q.campo(QStringLiteral("LOC_EXPEDIDO")));
    c.peso = q.campo(QStringLiteral("LOC_PESO"));
    c.dataImpressa = q.campo(QStringLiteral("LOC_DATA_IMPRESSA")).toDate();
    c.bloqueioVenda = int(inteiro(q.campo(QStringLiteral("BLOQUEIO"))));
    c.recepcaoComposta = q.campo(QStringLiteral("COMPOSTA")).toBool();
    // `estoque` stays empty when no unshipped, uncancelled unit exists.
    if (!q.campoNulo(QStringLiteral("EST_ID"))) {
      LoteEntrada l;
      l.idLoteEntrada = inteiro(q.campo(QStringLiteral("EST_ID")));
      l.numeroCaixa = numero;
      l.sequencialProduto = inteiro(q.campo(QStringLiteral("EST_PRODUTO")));
      l.codigoProduto = q.campo(QStringLiteral("EST_CODIGO")).toString();
      l.descricao = q.campo(QStringLiteral("EST_DESCRICAO")).toString();
      l.tipoClassificacao = q.campo(QStringLiteral("EST_CLASSIFICACAO")).toString();
      l.origem = q.campo(QStringLiteral("EST_ORIGEM")).toString();
      l.codigoAlmoxarifado = inteiro(q.campo(QStringLiteral("EST_ALMOXARIFADO")));
      l.idEnderecoAlmoxarifado = inteiro(q.campo(QStringLiteral("EST_ENDERECO")));
      l.idPallet = inteiro(q.campo(QStringLiteral("EST_PALLET")));
      l.peso = q.campo(QStringLiteral("EST_PESO")).toString();
      l.multiplasEtiquetas = inteiro(q.campo(QStringLiteral("EST_MULTIPLAS")));
      l.recepcaoComposta = inteiro(q.campo(QStringLiteral("EST_COMPOSTA"))) == 1;
      c.estoque = l;
    }
    // Composed-unit columns are copied without their CMP_ prefix (CMP_PESO becomes PESO);
    // `capturarRecepcaoComposta` reads these keys.
    if (!q.campoNulo(QStringLiteral("CMP_ID_LOTE_ENTRADA"))) {
      Registro r;
      for (const QString& campo : q.campos())
        if (campo.startsWith(QLatin1String("CMP_"))) r.valores.insert(campo.mid(4), q.campo(campo));
      c.composta = r;
    }
  }
  // The result is stored under the trimmed number and returned from the cache.
  return *m_caixas.insert(numero, c);
}

const CaixaConsultada* LeituraEtiqueta::caixaLida(const QString& numeroCaixa) const {
  const auto it = m_caixas.constFind(numeroCaixa.trimmed());
  // Query-free: answers only for a box already looked up in this reading and found, and returns
  // null otherwise.
  return it != m_caixas.cend() && it->localizada ? &*it : nullptr;
}

int LeituraEtiqueta::verificarBloqueioVenda(const QString& numeroCaixa) {
  // Goes through the cached look-up, so it adds no query when the box was already read.
  return LocalizaCodigoBarras(numeroCaixa).bloqueioVenda;
}

void LeituraEtiqueta::abrirLoteEntrada() {
  const CaixaConsultada& c = LocalizaCodigoBarras(m_estado.CodBarra);
  // With no unit, both `loteEntrada` and `origemOp` become empty.
  m_estado.loteEntrada = c.estoque;
  m_estado.origemOp = c.estoque ? c.estoque->origem : QString();
}

void LeituraEtiqueta::SetaItemPedido(const QString& numeroCaixa) {
  const CaixaConsultada& c = LocalizaCodigoBarras(numeroCaixa);
  setaItemPedido(ProdutoDaCaixa{c.localizada, c.sequencialProduto, c.expedido, c.codigoProduto, c.descricao});
}

void LeituraEtiqueta::setaItemPedido(const ProdutoDaCaixa& p) {
  // Already shipped, or no lot: the selection stays as it is (the acceptance routine tells why).
  if (!p.localizada || p.expedido == 1) return;
  ConjuntoDados* itens = m_dados.Q_Itens;
  if (itens->ativo() && !itens->vazio()) {
    const qint64 produtoItem = inteiro(itens->campo(QStringLiteral("SEQUENCIAL_PRODUTO")));
    // A line already on the box's product stays selected.
    if (produtoItem == p.sequencialProduto) return;
    // A substitute or component of the selected line keeps that line, and needs no search.
    if (permaneceNoItem(p.sequencialProduto, produtoItem)) return;
    const int codigo = itens->indiceCampo(QStringLiteral("CODIGO_PRODUTO"));
    const MesmoTexto doProduto(p.codigoProduto);
    // The first line with the same product code (`MesmoTexto`) is selected; the weighing product
    // is synced and the grid takes the focus.
    for (int i = 0; i < itens->quantidade(); ++i) {
      if (doProduto(itens->campo(i, codigo))) {
        itens->irPara(i);
        if (m_passos.sincronizarProdutoPesagem) m_passos.sincronizarProdutoPesagem();
        m_estado.foco = EstadoEstacao::Foco::GradeItens;
        return;
      }
    }
  }
  // No line fits: `vErro` is set, so `ramoComum` skips its not-found refusal, and the refusal
  // names the product, with details.
  m_estado.vErro = true;
  recusar(Recusa{MensagemEstacao::produtoNaoPertence(p.codigoProduto, p.descricao), 19, false, true});
}

// Whether a label of one product stays on a line of another: the label's product, or a product it
// substitutes, is a component of the line's product or of one of its components; or it substitutes
// the line's product, or a component of it (for an order that is not a re-delivery).
bool LeituraEtiqueta::permaneceNoItem(qint64 produtoEtiqueta, qint64 produtoItem) {
  // Cached per pair (label product, line product) for this reading.
  const QPair<qint64, qint64> chave(produtoEtiqueta, produtoItem);
  if (auto it = m_permanece.constFind(chave); it != m_permanece.cend()) return *it;
  Consulta q;
  // The acceptance's first reads for the box go with this one, in its round trip.
  std::vector<std::unique_ptr<Consulta>> primeiras;
  // The acceptance's first reads are built from the box's stock unit, which may be empty.
  if (m_passos.primeirasLeituras) primeiras = m_passos.primeirasLeituras(LocalizaCodigoBarras(m_estado.CodBarra).estoque);
  q.add(P + QStringLiteral(" WITH substituidos AS ("));
  q.add(QStringLiteral("   SELECT g.produto_substituido FROM kovra_ven.grupo_produto g WHERE g.sequencial_produto = :ETIQUETA)"));
  // Searches the line product's composition two levels deep for the label's product or for a
  // product it substitutes.
  q.add(QStringLiteral(" SELECT EXISTS (SELECT 1 FROM %1(:ITEM, NULL, 1) c").arg(Rotina::PplComposicao));
  q.add(QStringLiteral("                 WHERE c.nivel <= 2 AND (c.sequencial_produto_filho = :ETIQUETA"));
  q.add(QStringLiteral("                   OR c.sequencial_produto_filho IN (SELECT produto_substituido FROM substituidos)))"));
  q.add(QStringLiteral("     OR :ITEM IN (SELECT produto_substituido FROM substituidos)"));
  // An order with no row counts as not a re-delivery (0); the last test uses the composition seen
  // from the expedition storeroom.
  q.add(QStringLiteral("     OR (coalesce((SELECT p.reentrega FROM kovra_ven.pedido p WHERE p.sequencial_pedido = :PEDIDO), 0) <> 1"));
  q.add(QStringLiteral("         AND EXISTS (SELECT 1 FROM %1(:ITEM,").arg(Rotina::PplComposicao));
  q.add(QStringLiteral("                       (SELECT pv.codigo_almoxarifado_expedicao FROM kovra_ven.parametros pv"));
  q.add(QStringLiteral("                         WHERE pv.codigo_empresa = :EMPRESA), 1) c"));
  q.add(QStringLiteral("                      WHERE c.sequencial_produto_filho IN (SELECT produto_substituido FROM substituidos)))"));
  q.param(QStringLiteral("ETIQUETA"), produtoEtiqueta);
  q.param(QStringLiteral("ITEM"), produtoItem);
  q.param(QStringLiteral("PEDIDO"), m_dados.pedidoAtual());
  q.param(QStringLiteral("EMPRESA"), m_estado.abertura.empresa);
  q.planoGenerico();
  if (!primeiras.empty()) {
    std::vector<const Consulta*> juntas{&q};
    for (const auto& p : primeiras) juntas.push_back(p.get());
    // Sends this query and the first reads in one round trip before this one is opened.
    Antecipacao().antecipar(juntas);
  }
  q.abrir();
  // No row reads as false.
  const bool fica = !q.eof() && q.campo(0).toBool();
  m_permanece.insert(chave, fica);
  return fica;
}

// Serial packet, step 5: a box produced from a composed receipt keeps its composition source for
// the weighing confirmation.
void LeituraEtiqueta::capturarRecepcaoComposta() {
  EstadoEstacao& e = m_estado;
  const CaixaConsultada& c = LocalizaCodigoBarras(e.CodBarra);
  // Without a composed unit the flag is cleared and the composition fields keep their earlier
  // values.
  if (!c.composta) {
    e.LeuProdutoCompostoBalanca = false;
    return;
  }
  const Registro& r = *c.composta;
  e.LeuProdutoCompostoBalanca = true;
  // Both `codigo_almox` and `V_CODIGO_ALMOXARIFADO_COMPOSICAO` take the unit's storeroom.
  e.codigo_almox = r.valor(QStringLiteral("CODIGO_ALMOXARIFADO"));
  e.id_endereco_almox = r.valor(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"));
  e.V_ID_LOTE_ENTRADA_COMPOSTO = r.valor(QStringLiteral("ID_LOTE_ENTRADA"));
  e.V_PESO_COMPOSICAO = r.valor(QStringLiteral("PESO"));
  e.V_TIPO_MOVIMENTO_COMPOSTO = r.valor(QStringLiteral("TIPO_MOVIMENTO"));
  e.V_NUMERO_CAIXA_COMPOSICAO = r.valor(QStringLiteral("NUMERO_CAIXA"));
  e.V_ID_PARAMETRO_LOTE_COMPOSICAO = r.valor(QStringLiteral("ID_PARAMETRO_LOTE"));
  e.V_QUANTIDADE_COMPOSICAO = r.valor(QStringLiteral("QUANTIDADE"));
  e.V_ESPECIE_MOVIMENRO_COMPOSICAO = r.valor(QStringLiteral("ESPECIE_MOVIMENTO"));
  e.V_CODIGO_ALMOXARIFADO_COMPOSICAO = r.valor(QStringLiteral("CODIGO_ALMOXARIFADO"));
  // The entry movement type changes only when TIPO_MOV_QUARTEIO_ENTRADA is set.
  if (!e.parametros.producao.nulo(QStringLiteral("TIPO_MOV_QUARTEIO_ENTRADA")))
    e.tipo_movimento_entrada = e.parametros.producao.valor(QStringLiteral("TIPO_MOV_QUARTEIO_ENTRADA"));
}

// Serial packet, step 6: a traceability label whose quarter already has its box label is read as
// that box label.
void LeituraEtiqueta::trocarRastreabilidadePorQuarteio() {
  const auto r = decodificarRastreabilidade(m_estado.CodBarra);
  // A code that does not decode as traceability stays as it is.
  if (!r) return;
  Consulta q;
  q.add(P + QStringLiteral(" SELECT le.numero_caixa FROM kovra_pcp.quarteio q"));
  q.add(QStringLiteral("   JOIN kovra_pcp.lote_entrada le ON le.id_lote_entrada = q.id_lote_entrada"));
  // Takes the newest quarter not reversed for the slaughter record, side and piece type that has a
  // box number. The piece type is compared as text, so the number is converted.
  q.add(QStringLiteral("  WHERE q.id_registro_abate = :REGISTRO AND q.banda = :BANDA AND q.tipo_peca::text = :PECA"));
  q.add(QStringLiteral("    AND q.data_estorno IS NULL AND le.numero_caixa IS NOT NULL"));
  q.add(QStringLiteral("  ORDER BY q.id_quarteio DESC LIMIT 1"));
  q.param(QStringLiteral("REGISTRO"), r->registroAbate);
  q.param(QStringLiteral("BANDA"), r->banda);
  q.param(QStringLiteral("PECA"), QString::number(r->tipoPeca));
  q.abrir();
  // Without a match the traceability code is kept.
  if (!q.eof()) m_estado.CodBarra = q.campo(0).toString();
}

}  // namespace kovra
