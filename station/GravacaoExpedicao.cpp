/*
 * Writes a shipped label at the station. It refuses a box already shipped, then takes the order
 * line's lock and reads the line and its order. It refuses cancelled or restricted orders and
 * inserts the lot rows: one for a plain label, or one per component for a composite label. After
 * that it can close the line, free a shelf slot, log a product swap and dismantle a pallet. It
 * then commits, or keeps the transaction open, depending on who owns it. GravacaoExpedicao shares
 * the station's state, datasets and callbacks by reference. Every refusal clears the barcode and
 * undoes the transaction through rejeitarLeitura and terminarTransacao. Once the order checks
 * pass, every way out of gravarItemPedidoLote refreshes the lists.
 */
#include "station/GravacaoExpedicao.h"

#include "devices/Leitor.h"
#include "foundation/Dados.h"
#include "foundation/Erros.h"
#include "foundation/Rotinas.h"
#include "foundation/U_Datamodule_Library.h"
#include "foundation/Valores.h"
#include "panel/U_MensagemExpedicaoNovo.h"
#include "station/DadosEstacao.h"
#include "station/MensagensAceitacao.h"
#include "station/PassosEstacao.h"
#include "station/TransacaoEstacao.h"

namespace kovra {

namespace M = MensagemAceitacao;

namespace {
// Prepended to the first line of every statement built here.
const QString P = PRG_ESTACAO;

// Decimals go to the database as their SQL text and are cast to numeric inside the statement, so
// the exact digits arrive.
QVariant textoDecimal(const Decimal& d) { return d.textoSql(); }

// The database's "a box ships once" refusal (schema/41_gatilhos.sql).
bool caixaJaExpedida(const ErroBanco& e) {
  // Both the code and the message fragment must match, so another error with the same code still
  // propagates from the caller's catch.
  return e.codigo() == QLatin1String("23505") &&
         e.texto().contains(QStringLiteral("Este produto já foi expedido no Pedido:"));
}

// The already-shipped refusal's text as the database wrote it (its first line).
QString textoRecusaBanco(const ErroBanco& e) {
  // Example: "ERROR: Este produto já foi expedido no Pedido: 12\nCONTEXT: …" is cut to start at
  // the phrase and end before the newline, giving "Este produto já foi expedido no Pedido: 12".
  QString t = e.texto();
  const int p = t.indexOf(QStringLiteral("Este produto já foi expedido no Pedido:"));
  // When the phrase is at position 0 or absent, nothing is cut from the front.
  if (p > 0) t = t.mid(p);
  const int fim = t.indexOf(QLatin1Char('\n'));
  return (fim >= 0 ? t.left(fim) : t).trimmed();
}

// Runs a statement without parameters and discards any result; used for the replication-mode
// switches.
void executar(const QString& sql) {
  Consulta q;
  q.add(sql);
  q.executar();
}
}  // namespace

Decimal arredondarMeioPar(const Decimal& valor, int casas) {
  const QString t = valor.textoSql();
  const bool negativo = t.startsWith(QLatin1Char('-'));
  const QString a = negativo ? t.mid(1) : t;
  const int ponto = int(a.indexOf(QLatin1Char('.')));
  const QString inteira = ponto < 0 ? a : a.left(ponto);
  const QString fracao = ponto < 0 ? QString() : a.mid(ponto + 1);
  // With no more fraction digits than asked for, including a value without a point, the value
  // comes back unchanged.
  if (fracao.size() <= casas) return valor;
  const QString mantida = fracao.left(casas);
  const QString resto = fracao.mid(casas);
  bool subir;
  // Any first dropped digit other than 5 decides on its own.
  if (resto[0] > QLatin1Char('5')) {
    subir = true;
  } else if (resto[0] < QLatin1Char('5')) {
    subir = false;
  } else {
    // A true tie exists only when every digit after the 5 is zero.
    bool alemDaMetade = false;
    for (int i = 1; i < resto.size(); ++i)
      if (resto[i] != QLatin1Char('0')) alemDaMetade = true;
    // With zero places the parity comes from the integer part's last digit: 2.5 gives 2 and 3.5
    // gives 4.
    const QChar ultimo = mantida.isEmpty() ? inteira.back() : mantida.back();
    subir = alemDaMetade || (ultimo.digitValue() % 2 == 1);
  }
  // The truncated magnitude is rebuilt from the kept digits, with no point when casas is 0.
  Decimal r = *Decimal::ler(inteira + (casas > 0 ? QStringLiteral(".") + mantida : QString()));
  // One unit in the last kept place, e.g. 0.01 for two places.
  if (subir) r = r + Decimal(1).dividirPorPotenciaDeDez(casas);
  // The magnitude is rounded and the sign restored, so -2.345 becomes -2.34 and rounding is
  // symmetric around zero.
  return negativo ? -r : r;
}

// One shipped-lot row to write (the parameters of the lot-row statement).
struct GravacaoExpedicao::Linha {
  // Written to ID_LOTE; gravarLinhas sets it to the label read for a plain label and to the
  // component's box number for a composite one.
  QString idLote;
  QString numeroCaixa;
  // Passed as SQL text and cast to numeric by the statement.
  Decimal peso;
  QString codigoProduto;
  // Empty on the first row of a composite label; the later rows carry the first row's id.
  std::optional<qint64> capote;  // ID_ITEM_PEDIDO_LOTE_CAPOTE
};

// Only references are kept, so the state, datasets and steps must outlive this object.
GravacaoExpedicao::GravacaoExpedicao(EstadoEstacao& estado, DadosEstacao& dados, PassosEstacao& passos)
    : m_estado(estado), m_dados(dados), m_passos(passos) {}

// True in a client-controlled transaction or in any of four station reading modes. When true,
// inserirLinha zeroes the unit's total tare and rows are never deferred. gravarItemPedidoLote then
// leaves an open transaction for the flow to end.
bool GravacaoExpedicao::lendoGancheira() const {
  const EstadoEstacao& e = m_estado;
  if (e.transacao && e.transacao->controladaPeloCliente()) return true;
  return e.pesandoGancheira || e.multiplas_etiquetas || e.vLendoPalletTendal || e.vExpedidoPesandoCapoteSemEtiqueta;
}

// --- Small services -----------------------------------------------------------------------------

void GravacaoExpedicao::terminarTransacao(bool confirmar) {
  // With no transaction open there is nothing to commit or undo.
  if (!Database1().emTransacao()) return;
  TransacaoEstacao* t = m_estado.transacao;
  if (t && t->controladaPeloCliente()) {
    // A client-controlled flow commits once, at its end; a refused piece undoes all of it.
    if (!confirmar) t->desfazer();
    return;
  }
  // A transaction the station owns and that is still active is committed or undone here.
  if (t && t->dono() && t->ativa()) {
    if (confirmar) t->confirmar();
    else t->desfazer();
    return;
  }
  // A transaction nobody at the station owns: a flow of its own, which commits it at its end.
  if (!confirmar) Database1().desfazer();
}

// gravou is later read by atualizarListas. On failure during capote weighing without a label, the
// quarter-shipped flag is cleared before the transaction ends.
void GravacaoExpedicao::finalizarTransacao(bool gravou) {
  m_estado.gravou = gravou;
  if (!gravou && m_estado.vExpedidoPesandoCapoteSemEtiqueta) m_estado.v_expediu_quarteio = false;
  terminarTransacao(gravou);
}

// The id comes from a sequence and the date from the database's sysdate. The row goes into
// whatever transaction is open.
void GravacaoExpedicao::adicionarLog(const QString& descricao, const QString& usuario, int liberacao, qint64 itemPedido) {
  Consulta q;
  q.add(P + QStringLiteral(" INSERT INTO kovra_ven.item_pedido_log"));
  q.add(QStringLiteral("   (id_item_pedido_log, sequencial_item_pedido, data, username, descricao, liberacao)"));
  q.add(QStringLiteral(" VALUES (nextval('kovra_ven.sq_item_pedido_log'), :ITEM, kovra.sysdate(), :USUARIO, :DESCRICAO,"));
  q.add(QStringLiteral("         :LIBERACAO)"));
  q.param(QStringLiteral("ITEM"), itemPedido);
  q.param(QStringLiteral("USUARIO"), usuario);
  q.param(QStringLiteral("DESCRICAO"), descricao);
  q.param(QStringLiteral("LIBERACAO"), liberacao);
  q.executar();
}

// Sets both the shipped weight and the loss base weight of one unit to the same value. The update
// sits between the switch that enables replication mode and the one that disables it.
void GravacaoExpedicao::setarPesoExpedidoLoteEntrada(qint64 idLoteEntrada, const Decimal& peso) {
  // Runs inside the caller's transaction when one is open, otherwise in one of its own through
  // emTransacao.
  auto gravar = [&] {
    // The replication mode lasts for the transaction at most; the shipped-label guards ignore it.
    executar(P + QStringLiteral(" SELECT %1()").arg(Rotina::EnableReplicationMode));
    try {
      Consulta u;
      u.add(P + QStringLiteral(" UPDATE kovra_pcp.lote_entrada SET peso_expedido = CAST(:PESO AS numeric),"));
      u.add(QStringLiteral("        peso_base_quebra = CAST(:PESO AS numeric)"));
      u.add(QStringLiteral("  WHERE id_lote_entrada = :ID"));
      u.param(QStringLiteral("PESO"), textoDecimal(peso));
      u.param(QStringLiteral("ID"), idLoteEntrada);
      u.executar();
    } catch (...) {
      // With no transaction open any more the error is rethrown at once. Otherwise the mode is
      // switched off first, and a failure of that switch is swallowed so the update's error is the
      // one that propagates.
      if (!Database1().emTransacao()) throw;
      try {
        executar(P + QStringLiteral(" SELECT %1()").arg(Rotina::DisableReplicationMode));
      } catch (...) {
      }
      throw;
    }
    // On success the mode is switched off right away, so later statements in the same transaction
    // run without it.
    executar(P + QStringLiteral(" SELECT %1()").arg(Rotina::DisableReplicationMode));
  };
  if (Database1().emTransacao()) gravar();
  else emTransacao(gravar);
}

// Turns the file-fed scale off when one is configured and the callback exists, forgets the
// barcode, then records a failed write and undoes the transaction.
void GravacaoExpedicao::rejeitarLeitura() {
  if (!m_estado.abertura.arquivoBalanca.isEmpty() && m_passos.desligarBalancaArquivo) m_passos.desligarBalancaArquivo();
  m_estado.CodBarra.clear();
  finalizarTransacao(false);
}

// The message is shown only after the undo, with the refusal's font size, line mode and details.
void GravacaoExpedicao::recusar(const Recusa& r) {
  rejeitarLeitura();
  mostrarMensagemExpedicao(r.mensagem, r.tamanhoFonte, r.multiLinha, r.detalhes);
}

// Marks the line shipped and runs the item update routine, in the open transaction or in one of
// its own. The items dataset is then reopened and repositioned on the same line.
void GravacaoExpedicao::encerrarItemPedido(qint64 itemPedido) {
  auto encerrar = [&] {
    Consulta u;
    u.add(P + QStringLiteral(" UPDATE kovra_ven.item_pedido SET expedido = 1 WHERE sequencial_item_pedido = :ITEM"));
    u.param(QStringLiteral("ITEM"), itemPedido);
    u.executar();
    Consulta t;
    t.add(P + QStringLiteral(" SELECT %1(:ITEM)").arg(Rotina::AtualizaItemPedido));
    t.param(QStringLiteral("ITEM"), itemPedido);
    // Opened rather than executed because the routine is called through a SELECT.
    t.abrir();
  };
  if (Database1().emTransacao()) encerrar();
  else emTransacao(encerrar);
  m_dados.Q_Itens->reabrir(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"));
  m_dados.Q_Itens->localizar(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), itemPedido);
}

// --- Look-ups -------------------------------------------------------------------------------------

QStringList consultaRemessaAnterior() {
  // Finds the newest lot row of a shipped unit for this box in the company, skipping rows tied to
  // a product reception. It counts only when no live (unshipped, uncancelled) unit with the box
  // number exists. With ARMAZEM at 1, live units tied to a storage lot row do not count. Ties on
  // label date go to the highest row id. The antigo column is true past 10 seconds.
  return {QStringLiteral("SELECT p.sequencial_pedido, p.sequencial_romaneio, ipl.data_movimentacao,"),
          QStringLiteral("        kovra.sysdate() - ipl.data_movimentacao > interval '10 seconds' AS antigo, ipl.nome_terminal"),
          QStringLiteral("   FROM kovra_ven.item_pedido_lote ipl"),
          QStringLiteral("   JOIN kovra_ven.item_pedido ip ON ip.sequencial_item_pedido = ipl.sequencial_item_pedido"),
          QStringLiteral("   JOIN kovra_ven.pedido p ON p.sequencial_pedido = ip.sequencial_pedido AND p.codigo_empresa = :EMPRESA"),
          QStringLiteral("   JOIN kovra_pcp.lote_entrada le ON le.id_item_pedido_lote = ipl.id_item_pedido_lote"),
          QStringLiteral("                                 AND coalesce(le.expedido, 0) = 1"),
          QStringLiteral("  WHERE ipl.numero_caixa = :CAIXA AND ipl.id_item_recepcao_produto IS NULL"),
          QStringLiteral("    AND NOT EXISTS (SELECT 1 FROM kovra_pcp.lote_entrada x"),
          QStringLiteral("                     WHERE x.numero_caixa = :CAIXA AND x.codigo_empresa = :EMPRESA"),
          QStringLiteral("                       AND coalesce(x.expedido, 0) = 0 AND coalesce(x.cancelado, 0) = 0"),
          QStringLiteral("                       AND (x.item_pedido_lote_armazenagem IS NULL OR :ARMAZEM = 0))"),
          QStringLiteral("  ORDER BY le.data_etiqueta DESC NULLS LAST, ipl.id_item_pedido_lote DESC LIMIT 1")};
}

// The first SQL line gets the prefix and the rest are added as they are.
std::optional<RemessaAnterior> GravacaoExpedicao::remessaAnterior(const QString& numeroCaixa) {
  Consulta q;
  const QStringList sql = consultaRemessaAnterior();
  q.add(P + QStringLiteral(" ") + sql.first());
  for (qsizetype i = 1; i < sql.size(); ++i) q.add(sql[i]);
  q.param(QStringLiteral("CAIXA"), numeroCaixa);
  q.param(QStringLiteral("EMPRESA"), m_estado.abertura.empresa);
  q.param(QStringLiteral("ARMAZEM"), m_estado.remessaArmazenagem ? 1 : 0);
  q.planoGenerico();
  q.abrir();
  // No row means the box has no earlier shipment and may be written.
  if (q.eof()) return std::nullopt;
  RemessaAnterior r;
  r.sequencialPedido = q.campo(0).toString();
  r.sequencialRomaneio = q.campo(1).toString();
  r.dataMovimentacao = q.campo(2).toDateTime();
  r.maisDeDezSegundos = q.campo(3).toBool();
  r.nomeTerminal = q.campo(4).toString();
  return r;
}

// Builds but does not open the order-line query. The caller's lines (starting with WHERE) and
// named parameters are appended. With similar, the billed quantity is preferred. The tolerance is
// 0 for unit-measured lines or products with a standard weight, otherwise the gross weight. So an
// order of 100 with gross weight 2 gives 98 to 102. The remainder is floored at 0: 10 ordered and
// 12 weighed gives 0.
std::unique_ptr<Consulta> consultaLinhasPedido(const QStringList& condicao, const QHash<QString, QVariant>& parametros,
                                               bool similar) {
  auto consulta = std::make_unique<Consulta>();
  Consulta& q = *consulta;
  q.add(P + QStringLiteral(" SELECT i.sequencial_item_pedido, i.sequencial_pedido, i.sequencial_produto, pr.codigo_produto,"));
  q.add(QStringLiteral("        pr.descricao, x.pedido AS quantidade_pedido, x.pesado,"));
  q.add(QStringLiteral("        greatest(0, x.pedido - x.pesado) AS restante, x.faixa_limite,"));
  q.add(QStringLiteral("        x.pedido - x.faixa_limite AS quantidade_minima, x.pedido + x.faixa_limite AS quantidade_maxima,"));
  q.add(QStringLiteral("        i.tipo_unidade_medida, coalesce(i.expedido, 0) AS expedido,"));
  q.add(QStringLiteral("        (SELECT count(*) FROM kovra_ven.item_pedido_log lg"));
  // Counts release log rows (liberacao = 1) for the line.
  q.add(QStringLiteral("          WHERE lg.sequencial_item_pedido = i.sequencial_item_pedido AND lg.liberacao = 1) AS liberado,"));
  q.add(QStringLiteral("        coalesce(pr.apuracao_quantidade_expedida, 0) AS apuracao, p.situacao,"));
  q.add(QStringLiteral("        p.situacao_sefaz_expedicao, coalesce(p.expedido, 0) AS pedido_expedido, p.numero_pedido,"));
  q.add(QStringLiteral("        coalesce(i.id_destino_abate, 0) AS id_destino_abate"));
  q.add(QStringLiteral("   FROM kovra_ven.item_pedido i"));
  q.add(QStringLiteral("   JOIN kovra_ven.pedido p ON p.sequencial_pedido = i.sequencial_pedido"));
  q.add(QStringLiteral("   LEFT JOIN kovra_ven.produto pr ON pr.sequencial_produto = i.sequencial_produto"));
  q.add(QStringLiteral("  CROSS JOIN LATERAL (SELECT"));
  q.add(similar ? QStringLiteral("        coalesce(i.quantidade_faturar, i.quantidade, 0) AS pedido,")
                : QStringLiteral("        coalesce(i.quantidade, 0) AS pedido,"));
  q.add(QStringLiteral("        CASE WHEN i.tipo_unidade_medida = 'U' OR pr.permite_peso_padrao = 1 THEN 0"));
  q.add(QStringLiteral("             ELSE coalesce(pr.peso_bruto, 0) END AS faixa_limite,"));
  q.add(QStringLiteral("        CASE WHEN i.tipo_unidade_medida = 'U' THEN coalesce(i.quantidade_expedido, 0)"));
  q.add(QStringLiteral("             ELSE coalesce(i.quantidade_peso, 0) END AS pesado) x"));
  // Appended after the lateral join, so each condition line must be valid SQL at that point.
  for (const QString& l : condicao) q.add(l);
  for (auto it = parametros.begin(); it != parametros.end(); ++it) q.param(it.key(), it.value());
  q.planoGenerico();
  // The caller owns the unopened query.
  return consulta;
}

QList<LinhaPedido> consultarLinhasPedido(const QStringList& condicao, const QHash<QString, QVariant>& parametros,
                                         bool similar) {
  // The temporary query lives until the end of the full expression, which covers the read.
  return lerLinhasPedido(*consultaLinhasPedido(condicao, parametros, similar));
}

// Opens the query and reads every row by column name. The flag columns compare to 1, so a null or
// any other value reads as false.
QList<LinhaPedido> lerLinhasPedido(Consulta& q) {
  q.abrir();
  QList<LinhaPedido> r;
  for (; !q.eof(); q.proximo()) {
    LinhaPedido l;
    l.sequencialItemPedido = inteiro(q.campo(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")));
    l.sequencialPedido = inteiro(q.campo(QStringLiteral("SEQUENCIAL_PEDIDO")));
    l.sequencialProduto = inteiro(q.campo(QStringLiteral("SEQUENCIAL_PRODUTO")));
    l.codigoProduto = q.campo(QStringLiteral("CODIGO_PRODUTO")).toString();
    l.descricaoProduto = q.campo(QStringLiteral("DESCRICAO")).toString();
    l.quantidadePedido = Decimal::ou(q.campo(QStringLiteral("QUANTIDADE_PEDIDO")));
    l.pesado = Decimal::ou(q.campo(QStringLiteral("PESADO")));
    l.restante = Decimal::ou(q.campo(QStringLiteral("RESTANTE")));
    l.faixaLimite = Decimal::ou(q.campo(QStringLiteral("FAIXA_LIMITE")));
    l.minima = Decimal::ou(q.campo(QStringLiteral("QUANTIDADE_MINIMA")));
    l.maxima = Decimal::ou(q.campo(QStringLiteral("QUANTIDADE_MAXIMA")));
    l.tipoUnidadeMedida = q.campo(QStringLiteral("TIPO_UNIDADE_MEDIDA")).toString();
    l.expedido = inteiro(q.campo(QStringLiteral("EXPEDIDO"))) == 1;
    l.liberado = inteiro(q.campo(QStringLiteral("LIBERADO")));
    l.apuracaoQuantidade = inteiro(q.campo(QStringLiteral("APURACAO"))) == 1;
    l.situacaoPedido = q.campo(QStringLiteral("SITUACAO")).toString();
    l.situacaoSefaz = q.campo(QStringLiteral("SITUACAO_SEFAZ_EXPEDICAO")).toString();
    l.pedidoExpedido = inteiro(q.campo(QStringLiteral("PEDIDO_EXPEDIDO"))) == 1;
    l.numeroPedido = q.campo(QStringLiteral("NUMERO_PEDIDO")).toString();
    l.idDestinoAbate = inteiro(q.campo(QStringLiteral("ID_DESTINO_ABATE")));
    r << l;
  }
  return r;
}

// Reads one line by its key with the plain quantity (not the billed one). No row gives nullopt.
std::optional<LinhaPedido> GravacaoExpedicao::lerLinha(qint64 itemPedido) {
  const QList<LinhaPedido> l = consultarLinhasPedido({QStringLiteral("  WHERE i.sequencial_item_pedido = :ITEM")},
                                                     {{QStringLiteral("ITEM"), itemPedido}}, false);
  if (l.isEmpty()) return std::nullopt;
  return l.first();
}

// --- The lot-row statement ------------------------------------------------------------------------

std::optional<qint64> GravacaoExpedicao::inserirLinha(const ContextoAceitacao& c, const Linha& l, bool lendo,
                                                     bool comOQueSegue) {
  // Inserts one lot row for the context's order line and returns its id. It returns nothing when
  // deferred into the next statement's round trip.
  const EstadoEstacao& e = m_estado;
  // CODIGO_ALMOXARIFADO: the context's warehouse; else, weighing, the selected production line's
  // production warehouse; else null.
  QVariant almoxarifado;
  // A nonzero context warehouse wins; the production line's warehouse is used only in scale mode
  // with an open, non-empty line dataset; otherwise the parameter stays null.
  if (c.almoxarifado != 0) {
    almoxarifado = c.almoxarifado;
  } else if (e.modoBalanca() && m_dados.Q_LinhasProducao->ativo() && !m_dados.Q_LinhasProducao->vazio()) {
    const QVariant v = m_dados.Q_LinhasProducao->campo(QStringLiteral("CODIGO_ALMOXARIFADO_PRODUCAO"));
    if (!v.isNull() && inteiro(v) != 0) almoxarifado = inteiro(v);
  }
  // When no number comes out of the code, the product parameter is null and the product subquery
  // yields null.
  const std::optional<qint64> codigo = numeroDeDigitos(l.codigoProduto.trimmed());
  Consulta q;
  q.add(P + QStringLiteral(" INSERT INTO kovra_ven.item_pedido_lote (id_item_pedido_lote, sequencial_item_pedido, id_lote,"));
  q.add(QStringLiteral("        peso, numero_caixa, data_producao, sequencial_produto, quantidade, data_movimentacao,"));
  q.add(QStringLiteral("        codigo_almoxarifado, importado, id_registro_abate_capote, nome_terminal,"));
  q.add(QStringLiteral("        id_item_pedido_lote_capote, tara)"));
  q.add(QStringLiteral(" SELECT nextval('kovra_ven.sq_item_pedido_lote'), :ITEM, :ID_LOTE, CAST(:PESO AS numeric), :CAIXA,"));
  q.add(QStringLiteral("        CAST(:DATA_PRODUCAO AS timestamp),"));
  // The product and the stock unit are the panel's company's; the newest unit of the box.
  q.add(QStringLiteral("        (SELECT pr.sequencial_produto FROM kovra_ven.produto pr"));
  q.add(QStringLiteral("          WHERE pr.codigo_produto = CAST(:CODIGO_PRODUTO AS bigint) AND pr.codigo_empresa = :EMPRESA"));
  q.add(QStringLiteral("          ORDER BY pr.sequencial_produto LIMIT 1),"));
  // The quantity is taken from the box's newest live unit: the unit's own quantity when its
  // product tallies shipped quantity, else 1. Without such a unit, the station's xquantidade is
  // used.
  q.add(QStringLiteral("        coalesce((SELECT CASE WHEN coalesce(lp.apuracao_quantidade_expedida, 0) = 1 THEN le.quantidade"));
  q.add(QStringLiteral("                              ELSE 1 END"));
  q.add(QStringLiteral("                    FROM kovra_pcp.lote_entrada le"));
  q.add(QStringLiteral("                    LEFT JOIN kovra_ven.produto lp ON lp.sequencial_produto = le.sequencial_produto"));
  q.add(QStringLiteral("                   WHERE le.numero_caixa = :CAIXA AND le.codigo_empresa = :EMPRESA"));
  q.add(QStringLiteral("                     AND coalesce(le.expedido, 0) = 0 AND coalesce(le.cancelado, 0) = 0"));
  q.add(QStringLiteral("                   ORDER BY le.id_lote_entrada DESC LIMIT 1), CAST(:QUANTIDADE AS numeric)),"));
  q.add(QStringLiteral("        kovra.sysdate(), :ALMOXARIFADO, :IMPORTADO,"));
  // The lowest slaughter record id in the temporary quarter table, or null when that table is
  // empty.
  q.add(QStringLiteral("        (SELECT t.id_registro_abate FROM kovra_ven.item_pedido_lote_quarteio_tmp t"));
  q.add(QStringLiteral("          GROUP BY t.id_registro_abate ORDER BY t.id_registro_abate LIMIT 1),"));
  q.add(QStringLiteral("        :TERMINAL, :CAPOTE, CAST(:TARA AS numeric)"));
  q.add(QStringLiteral(" RETURNING id_item_pedido_lote"));
  q.param(QStringLiteral("ITEM"), c.sequencialItemPedido);
  q.param(QStringLiteral("ID_LOTE"), l.idLote);
  q.param(QStringLiteral("PESO"), textoDecimal(l.peso));
  q.param(QStringLiteral("CAIXA"), l.numeroCaixa);
  q.param(QStringLiteral("DATA_PRODUCAO"), c.dataProducao.isValid() ? QVariant(c.dataProducao) : QVariant());
  q.param(QStringLiteral("CODIGO_PRODUTO"), codigo ? QVariant(*codigo) : QVariant());
  q.param(QStringLiteral("EMPRESA"), e.abertura.empresa);
  q.param(QStringLiteral("QUANTIDADE"), textoDecimal(e.xquantidade));
  q.param(QStringLiteral("ALMOXARIFADO"), almoxarifado);
  q.param(QStringLiteral("IMPORTADO"), e.ArquivoImportacao ? 1 : 0);
  q.param(QStringLiteral("TERMINAL"), e.nomeTerminal);
  q.param(QStringLiteral("CAPOTE"), l.capote ? QVariant(*l.capote) : QVariant());
  q.param(QStringLiteral("TARA"), textoDecimal(e.valorTara));
  q.planoGenerico();
  if (comOQueSegue) {
    // Its failure (the box shipped by another station meanwhile) is then that statement's.
    q.adiar();
    // A deferred row yields no id, so the caller collects nothing for it; steps that need the id
    // must not defer.
    return std::nullopt;
  }
  q.abrir();
  // The id comes from the RETURNING clause.
  const qint64 id = inteiro(q.campo(0));
  if (lendo && c.lote) {
    // Client-controlled: the unit's total tare becomes 0; the flow's end commits.
    Consulta t;
    t.add(P + QStringLiteral(" UPDATE kovra_pcp.lote_entrada SET tara_total = 0 WHERE id_lote_entrada = :ID"));
    t.param(QStringLiteral("ID"), c.lote->idLoteEntrada);
    t.executar();
  }
  return id;
}

namespace {
// One component of the line's product (KOVRA_VEN.COMPOSICAO in the company's warehouses).
struct Componente {
  qint64 sequencialProduto = 0;
  QString codigoProduto;
  Decimal percentual;
  QString nomePeca;  // "do Traseiro", "da PA", "do Dianteiro" by the product's piece type
};

// Only composition rows in the company's warehouses are returned, ordered by the child's
// description and then its id. gravarLinhas writes them in this order, so the first becomes the
// capote row. A null share reads as 0, and an unknown piece type gives an empty name.
QList<Componente> componentes(qint64 produtoPrincipal, qint64 empresa) {
  Consulta q;
  q.add(P + QStringLiteral(" SELECT k.sequencial_produto_filho, f.codigo_produto, coalesce(k.percentual_peso, 0),"));
  q.add(QStringLiteral("        CASE f.tipo_peca WHEN 1 THEN 'do Traseiro' WHEN 2 THEN 'da PA' WHEN 3 THEN 'do Dianteiro'"));
  q.add(QStringLiteral("             ELSE '' END"));
  q.add(QStringLiteral("   FROM kovra_ven.composicao k"));
  q.add(QStringLiteral("   JOIN kovra_mat.almoxarifado a ON a.codigo_almoxarifado = k.codigo_almoxarifado"));
  q.add(QStringLiteral("                                AND a.codigo_empresa = :EMPRESA"));
  q.add(QStringLiteral("   JOIN kovra_ven.produto f ON f.sequencial_produto = k.sequencial_produto_filho"));
  q.add(QStringLiteral("  WHERE k.sequencial_produto = :PRINCIPAL"));
  q.add(QStringLiteral("  ORDER BY f.descricao, k.sequencial_produto_filho"));
  q.param(QStringLiteral("PRINCIPAL"), produtoPrincipal);
  q.param(QStringLiteral("EMPRESA"), empresa);
  q.abrir();
  QList<Componente> r;
  for (; !q.eof(); q.proximo())
    r << Componente{inteiro(q.campo(0)), q.campo(1).toString(), Decimal::ou(q.campo(2)), q.campo(3).toString()};
  return r;
}

// The component label of a composite label: among the non-cancelled units of the principal
// product's components whose box number begins with the label's first 15 characters, the newest
// unit of each box number in the company, unshipped ones first. With a weight, each piece weighs
// its share of it (3 decimals) and the first piece takes the rounding remainder.
struct EtiquetaComponente {
  QString numeroCaixa;
  bool expedido = false;
  Decimal pesoPeca;
  qint64 idLoteEntrada = 0;
};

std::optional<EtiquetaComponente> etiquetaComponente(qint64 principal, qint64 componente, const QString& etiqueta,
                                                     qint64 empresa, const Decimal& peso) {
  // The label's first 15 characters are matched literally: the backslash is escaped first, so the
  // escapes added for % and _ are not doubled.
  QString prefixo = etiqueta.left(15);
  prefixo.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
      .replace(QLatin1Char('%'), QStringLiteral("\\%"))
      .replace(QLatin1Char('_'), QStringLiteral("\\_"));
  Consulta q;
  q.add(P + QStringLiteral(" WITH filhos AS ("));
  q.add(QStringLiteral("   SELECT DISTINCT k.sequencial_produto_filho, coalesce(k.percentual_peso, 0) AS percentual"));
  q.add(QStringLiteral("     FROM kovra_ven.composicao k"));
  q.add(QStringLiteral("     JOIN kovra_mat.almoxarifado a ON a.codigo_almoxarifado = k.codigo_almoxarifado"));
  q.add(QStringLiteral("                                  AND a.codigo_empresa = :EMPRESA"));
  q.add(QStringLiteral("    WHERE k.sequencial_produto = :PRINCIPAL),"));
  q.add(QStringLiteral(" lotes AS ("));
  // DISTINCT ON with this ordering keeps the highest unit id per box number.
  q.add(QStringLiteral("   SELECT DISTINCT ON (le.numero_caixa) le.numero_caixa, le.sequencial_produto, f.percentual,"));
  q.add(QStringLiteral("          coalesce(le.expedido, 0) AS expedido, coalesce(le.peso, 0) AS peso, le.id_lote_entrada"));
  q.add(QStringLiteral("     FROM kovra_pcp.lote_entrada le JOIN filhos f ON f.sequencial_produto_filho = le.sequencial_produto"));
  q.add(QStringLiteral("    WHERE le.codigo_empresa = :EMPRESA AND coalesce(le.cancelado, 0) = 0"));
  q.add(QStringLiteral("      AND le.numero_caixa LIKE :PADRAO ESCAPE '\\'"));
  q.add(QStringLiteral("    ORDER BY le.numero_caixa, le.id_lote_entrada DESC),"));
  q.add(QStringLiteral(" pecas AS ("));
  // A zero weight leaves each piece at its unit's own weight; otherwise each piece gets its share
  // rounded to 3 decimals.
  q.add(QStringLiteral("   SELECT l.*, CASE WHEN CAST(:PESO AS numeric) = 0 THEN l.peso"));
  q.add(QStringLiteral("                    ELSE round(CAST(:PESO AS numeric) * l.percentual / 100, 3) END AS peso_peca,"));
  q.add(QStringLiteral("          row_number() OVER (ORDER BY l.expedido, l.numero_caixa) AS ordem"));
  q.add(QStringLiteral("     FROM lotes l)"));
  q.add(QStringLiteral(" SELECT p.numero_caixa, p.expedido,"));
  // Row 1 overall absorbs the rounding. Example: weight 10 with three 33.333% shares gives 3.333
  // each, summing to 9.999, so row 1 gets 3.333 − (9.999 − 10) = 3.334. The numbering spans every
  // component's pieces, so the correction reaches a component only when its piece is row 1.
  q.add(QStringLiteral("        CASE WHEN p.ordem = 1 AND CAST(:PESO AS numeric) <> 0"));
  q.add(QStringLiteral("             THEN p.peso_peca - ((SELECT sum(x.peso_peca) FROM pecas x) - CAST(:PESO AS numeric))"));
  q.add(QStringLiteral("             ELSE p.peso_peca END AS peso_peca,"));
  q.add(QStringLiteral("        p.id_lote_entrada"));
  // At most one piece: this component's first in unshipped-then-box order.
  q.add(QStringLiteral("   FROM pecas p WHERE p.sequencial_produto = :COMPONENTE ORDER BY p.ordem LIMIT 1"));
  q.param(QStringLiteral("PRINCIPAL"), principal);
  q.param(QStringLiteral("COMPONENTE"), componente);
  q.param(QStringLiteral("EMPRESA"), empresa);
  q.param(QStringLiteral("PADRAO"), prefixo + QStringLiteral("%"));
  q.param(QStringLiteral("PESO"), peso.textoSql());
  q.abrir();
  if (q.eof()) return std::nullopt;
  return EtiquetaComponente{q.campo(0).toString(), inteiro(q.campo(1)) == 1, Decimal::ou(q.campo(2)),
                            inteiro(q.campo(3))};
}

// `etiquetaCapoteJaExpedida`: the manifest of a shipped order line that holds the unit.
std::optional<QString> romaneioDaEtiquetaExpedida(qint64 idLoteEntrada) {
  // A romaneio is found only when the unit points at a lot row whose order carries one; otherwise
  // nullopt.
  Consulta q;
  q.add(P + QStringLiteral(" SELECT p.sequencial_romaneio FROM kovra_pcp.lote_entrada le"));
  q.add(QStringLiteral("   JOIN kovra_ven.item_pedido_lote ipl ON ipl.id_item_pedido_lote = le.id_item_pedido_lote"));
  q.add(QStringLiteral("   JOIN kovra_ven.item_pedido ip ON ip.sequencial_item_pedido = ipl.sequencial_item_pedido"));
  q.add(QStringLiteral("   JOIN kovra_ven.pedido p ON p.sequencial_pedido = ip.sequencial_pedido"));
  q.add(QStringLiteral("  WHERE le.id_lote_entrada = :ID"));
  q.param(QStringLiteral("ID"), idLoteEntrada);
  q.abrir();
  if (q.eof()) return std::nullopt;
  return q.campo(0).toString();
}
}  // namespace

// Step 7: the rows of the label. False when a composite label's component check refused it (its
// message is due; nothing of it may stay written).
bool GravacaoExpedicao::gravarLinhas(ContextoAceitacao& c, int aceita, const OpcoesGravacao& o, bool lendo,
                                     bool comOQueSegue, QList<qint64>& ids) {
  EstadoEstacao& e = m_estado;
  // Only aceita 1 writes rows; any other value succeeds without writing.
  if (aceita != 1) return true;
  // The barcode read when there is one, otherwise the context's box number.
  const QString rotulo = e.CodBarra.isEmpty() ? c.numeroCaixa : e.CodBarra;
  const qint64 empresa = e.abertura.empresa;

  // The pieces of a composite label, by its components (check first, then write).
  auto pecasDaComposicao = [&](qint64 principal, const QList<Componente>& lista, bool verificar,
                               bool pesoExpedido) -> std::optional<Recusa> {
    // Without a stabilised net weight the weight passed is zero, so each component piece keeps its
    // own unit weight.
    const Decimal pesoLido = e.peso_liquido_estabilizado != Decimal() ? e.peso : Decimal();
    // A full check pass runs before any insertion. For each component, in order, the label must
    // exist, must not sit in a shipped order's manifest and must not be shipped. The first failure
    // returns its refusal with nothing written.
    if (verificar) {
      for (const Componente& k : lista) {
        const auto etq = etiquetaComponente(principal, k.sequencialProduto, rotulo, empresa, pesoLido);
        if (!etq) return Recusa{M::composicaoSemEtiqueta(k.codigoProduto), 20, true};
        if (const auto romaneio = romaneioDaEtiquetaExpedida(etq->idLoteEntrada))
          return Recusa{M::pecaJaExpedidaNoRomaneio(k.nomePeca, *romaneio), 20, true};
        if (etq->expedido) return Recusa{M::etiquetaJaExpedida(etq->numeroCaixa), 20, true};
      }
    }
    std::optional<qint64> primeiro;
    for (const Componente& k : lista) {
      // The lookup is repeated for the write. Without a component label, which can only happen
      // when unverified, the row uses the label read and a share of the station weight. For
      // example, 25% of 10.00 gives 250.00, shifted two places to 2.50 and then rounded half-even
      // to 2 places.
      const auto etq = etiquetaComponente(principal, k.sequencialProduto, rotulo, empresa, pesoLido);
      Linha l;
      l.codigoProduto = k.codigoProduto;
      if (etq) {
        l.idLote = l.numeroCaixa = etq->numeroCaixa;
        l.peso = etq->pesoPeca;
      } else {
        l.idLote = l.numeroCaixa = rotulo;
        l.peso = arredondarMeioPar((k.percentual * e.peso).dividirPorPotenciaDeDez(2), 2);
      }
      // The first row gets no capote reference; every later row points at the first row's id.
      l.capote = primeiro;
      const qint64 id = *inserirLinha(c, l, lendo);
      ids << id;
      if (!primeiro) primeiro = id;
      // The component unit's shipped weight is set only when the caller asks, the station confirms
      // shipped weight and a component label was found.
      if (pesoExpedido && e.v_confirma_peso_expedicao == 1 && etq) setarPesoExpedidoLoteEntrada(etq->idLoteEntrada, l.peso);
    }
    return std::nullopt;
  };

  const qint64 produtoLinha = c.linha ? c.linha->sequencialProduto : 0;
  // A label starting with R (any case) is a composite capote label when the station composes
  // capotes.
  if (e.vComposicaoCapote && rotulo.trimmed().startsWith(QLatin1Char('R'), Qt::CaseInsensitive)) {
    // Without a traceability list or a piece in the options, the label is written by composition
    // with the checks; otherwise the single given piece is written as one row.
    if (e.ListaEtiquetaRastreabilidade.empty() || !o.peca) {
      const QList<Componente> lista = componentes(produtoLinha, empresa);
      // A refusal undoes the transaction through recusar, so no component row stays written.
      if (auto r = pecasDaComposicao(produtoLinha, lista, true, true)) {
        recusar(*r);
        return false;
      }
      return true;
    }
    Linha l;
    l.idLote = l.numeroCaixa = o.peca->numeroEtiqueta;
    l.peso = o.peca->pesoLiquido;
    l.codigoProduto = o.peca->codigoProduto;
    ids << *inserirLinha(c, l, lendo);
    return true;
  }
  // `localizarComposicaoDaEtiqueta`: a component of the line that is itself composed is written as
  // its children, with their shares.
  if (produtoLinha != 0 && c.sequencialProduto != 0 && c.linhaComposicao) {
    const QList<Componente> daLinha = componentes(produtoLinha, empresa);
    for (const Componente& k : daLinha) {
      // Only the component matching the product read is expanded; when none matches, the plain row
      // below is written.
      if (k.sequencialProduto != c.sequencialProduto) continue;
      const QList<Componente> filhos = componentes(k.sequencialProduto, empresa);
      // A component without children falls through to the plain row.
      if (filhos.isEmpty()) break;
      // The children are checked only when labels are being read on the scale.
      const bool verificar = e.leituraEtiqueta && e.modoBalanca();
      if (auto r = pecasDaComposicao(k.sequencialProduto, filhos, verificar, false)) {
        recusar(*r);
        return false;
      }
      return true;
    }
  }
  // The plain row: the label read as lot id, the context's box number, the station weight and the
  // context's product code.
  Linha l;
  l.idLote = rotulo;
  l.numeroCaixa = c.numeroCaixa;
  l.peso = e.peso;
  l.codigoProduto = c.codigoProduto;
  // A deferred insert adds no id.
  if (const std::optional<qint64> id = inserirLinha(c, l, lendo, comOQueSegue)) ids << *id;
  return true;
}

// --- gravarItemPedidoLote ---------------------------------------------------------------------------

ResultadoGravacao GravacaoExpedicao::gravarItemPedidoLote(ContextoAceitacao& c, int aceita, int encerra,
                                                          const OpcoesGravacao& o) {
  // Checks the box, locks and rereads the line, refuses on the order's state, writes the rows and
  // the follow-up steps, then commits or keeps the transaction. It returns Recusada, Redecidir or
  // Gravada.
  EstadoEstacao& e = m_estado;
  // 2. The already-shipped guard (a repeat reading within 10 seconds is refused silently), unless
  // the reading ran it already.
  if (!c.remessaVerificada) {
    // A refusal is recorded in vErro whether or not its message is shown.
    if (const auto anterior = remessaAnterior(c.numeroCaixa)) {
      rejeitarLeitura();
      if (!anterior->silenciosa(e.nomeTerminal))
        mostrarMensagemExpedicao(
            M::jaExpedido(anterior->sequencialPedido, anterior->sequencialRomaneio,
                          anterior->dataMovimentacao.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))),
            12);
      e.vErro = true;
      return ResultadoGravacao::Recusada;
    }
  }

  // Computed once, before any write changes the state it reads.
  const bool lendo = lendoGancheira();
  // 6. From the order's checks on, every way out refreshes the lists.
  struct Retorno {
    GravacaoExpedicao* g;
    bool ativo = false;
    // Runs on every return or exception once activated. Its own errors are swallowed so they never
    // replace the method's result or the original exception.
    ~Retorno() {
      if (!ativo) return;
      try {
        g->atualizarListas();
      } catch (...) {
      }
    }
  } retorno{this};

  // The write: in the transaction in progress (under a savepoint, so a label decided again leaves
  // the transaction as it was and releases the line's lock), or in one of its own.
  std::optional<TransacaoEstacao> propria;
  std::optional<PontoSalvamento> ponto;
  // With no transaction open, the write gets its own transaction owned by the reading; otherwise a
  // savepoint is taken in the open one.
  if (!Database1().emTransacao()) propria.emplace(e, TransacaoEstacao::Dono::Leitura);
  else ponto.emplace();
  // Undoes only this call's work: the whole own transaction, or back to the savepoint.
  auto voltarPonto = [&] {
    if (propria) propria->desfazer();
    else ponto->desfazer();
  };
  QList<qint64> ids;
  try {
    // The line's lock first (every writer on a line takes it before the stock unit), then, once, the
    // line and its order as they are under it: the lock goes with the line's read (and the
    // savepoint before both), in one round trip.
    {
      Consulta t;
      t.add(P + QStringLiteral(" SELECT %1(:ITEM, 1)").arg(Rotina::AtualizaItemPedido));
      t.param(QStringLiteral("ITEM"), c.sequencialItemPedido);
      t.planoGenerico();
      t.adiar();
    }
    // 1.
    const std::optional<LinhaPedido> linha = lerLinha(c.sequencialItemPedido);
    // 3 to 5. The order's state (a refusal ends the transaction, its lock with it).
    if (linha) {
      // Checked in order: SEFAZ restriction B, then cancelled order C, then, with billing mode P,
      // an already shipped order unless an import file is in use. These refusals come before the
      // list refresh is armed.
      std::optional<Recusa> r;
      if (linha->situacaoSefaz == QLatin1String("B")) r = Recusa{M::SefazRestricao, 14};
      else if (linha->situacaoPedido == QLatin1String("C")) r = Recusa{M::PedidoCancelado, 28};
      else if (e.v_forma_faturamento == QLatin1String("P") && linha->pedidoExpedido && !e.ArquivoImportacao)
        r = Recusa{M::liberadoFaturamento(linha->numeroPedido), 20, true};
      if (r) {
        recusar(*r);
        return ResultadoGravacao::Recusada;
      }
    }
    // A pallet label while "Leitura de Pallets" is off is refused before anything is written.
    if (!e.leituraDePallets && e.CodBarra.trimmed().startsWith(QLatin1Char('P'), Qt::CaseInsensitive)) {
      recusar(Recusa{MensagemEstacao::HabilitarPallets, 20});
      return ResultadoGravacao::Recusada;
    }
    // From here on, every way out, including exceptions, refreshes the lists.
    retorno.ativo = true;
    // The callback may decide again on the fresh line. No answer, or no line, rolls back and asks
    // for a new decision; an answer replaces encerra.
    if (o.revalidar) {
      const std::optional<int> r = linha ? o.revalidar(*linha) : std::nullopt;
      if (!r) {
        voltarPonto();
        return ResultadoGravacao::Redecidir;
      }
      encerra = *r;
    }
    // A pending shipped weight is written before the rows.
    if (aceita == 1 && c.pesoExpedidoPendente && c.lote)
      setarPesoExpedidoLoteEntrada(c.lote->idLoteEntrada, *c.pesoExpedidoPendente);
    // Each given log goes on this line in the order received.
    for (const LogItemPedido& l : o.logs) adicionarLog(l.descricao, l.usuario, l.liberacao, c.sequencialItemPedido);

    // 7. The rows. A plain label's row, whose key nothing after it reads (no shelf slot to point
    // at, no pallet to dismantle under a savepoint of its own), goes with the reading's commit, in
    // its round trip; the box shipped meanwhile by another station is then the commit's failure.
    const bool desmontaPallet = aceita == 1 && c.lote && c.lote->idPallet != 0 && c.lote->desmontarPalletAutomatico;
    // Deferral requires that nothing later needs the row id or runs under its own savepoint, and
    // that no client-controlled reading is in progress. It also requires that this method will
    // commit, through its own transaction or an active station-owned one.
    const bool comAConfirmacao = [&] {
      if (lendo || c.naPrateleira || desmontaPallet) return false;
      if (propria) return true;
      const TransacaoEstacao* t = e.transacao;
      return t && t->dono() && t->ativa();
    }();
    // False means the refusal already undid the transaction and showed its message.
    if (!gravarLinhas(c, aceita, o, lendo, comAConfirmacao, ids)) return ResultadoGravacao::Recusada;

    // Closing the line.
    if (encerra == 1) {
      // Closing marks the line shipped inside the same write.
      Consulta u;
      u.add(P + QStringLiteral(" UPDATE kovra_ven.item_pedido SET expedido = 1 WHERE sequencial_item_pedido = :ITEM"));
      u.param(QStringLiteral("ITEM"), c.sequencialItemPedido);
      u.planoGenerico();
      u.executar();
      Consulta t;
      // The WHERE EXISTS makes the SELECT return no row, so the routine is not called, unless the
      // line's container belongs to an export order of a reception of type X.
      t.add(P + QStringLiteral(" SELECT %1(1)").arg(Rotina::SetRecepcaoTriangular));
      t.add(QStringLiteral("  WHERE EXISTS (SELECT 1 FROM kovra_ven.container_produto cp"));
      t.add(QStringLiteral("                  JOIN kovra_ven.recepcao_produto rp"));
      t.add(QStringLiteral("                    ON rp.sequencial_pedido_export_local = cp.sequencial_pedido"));
      t.add(QStringLiteral("                 WHERE cp.sequencial_item_pedido = :ITEM AND rp.tipo_recepcao = 'X')"));
      t.param(QStringLiteral("ITEM"), c.sequencialItemPedido);
      t.planoGenerico();
      t.abrir();
    }
    // 9. The shelf slot of the row just written is released and the row points at it.
    if (aceita == 1 && c.naPrateleira && !ids.isEmpty()) {
      // The CTE frees every shelf slot whose unit points at the first row written. That row then
      // gets the lowest freed slot, and it is untouched when none was freed.
      Consulta s;
      s.add(P + QStringLiteral(" WITH vaga AS ("));
      s.add(QStringLiteral("   UPDATE kovra_pcp.item_prateleira ip SET id_lote_entrada = NULL"));
      s.add(QStringLiteral("    WHERE ip.id_lote_entrada IN (SELECT le.id_lote_entrada FROM kovra_pcp.lote_entrada le"));
      s.add(QStringLiteral("                                  WHERE le.id_item_pedido_lote = :LINHA)"));
      s.add(QStringLiteral("   RETURNING ip.id_item_prateleira)"));
      s.add(QStringLiteral(" UPDATE kovra_ven.item_pedido_lote SET id_item_prateleira = (SELECT min(v.id_item_prateleira) FROM vaga v)"));
      s.add(QStringLiteral("  WHERE id_item_pedido_lote = :LINHA AND EXISTS (SELECT 1 FROM vaga)"));
      s.param(QStringLiteral("LINHA"), ids.first());
      s.executar();
    }
    // 10. The substitution log.
    if (c.substituicao && aceita == 1) {
      // Logged with release 0, naming the line's original product and the product read.
      adicionarLog(M::logTrocaProduto(linha ? linha->codigoProduto : QString(), c.codigoProduto,
                                      linha ? linha->numeroPedido : QString()),
                   UsuarioBanco(), 0, c.sequencialItemPedido);
    }
    // 12. The box's pallet, when it dismantles itself.
    if (desmontaPallet) {
      try {
        semAbortarTransacao([&] {
          Consulta d;
          d.add(P + QStringLiteral(" SELECT %1(:PALLET, 1)").arg(Rotina::DesmontarPallet));
          d.param(QStringLiteral("PALLET"), c.lote->idPallet);
          d.abrir();
        });
      } catch (const ErroBanco& x) {
        // The database text is kept and the compromised-dismantling message follows after a
        // carriage return.
        throw Erro(x.texto() + QStringLiteral("\r") + M::DesmontagemComprometida);
      }
    }
    // The end of the write: the reading's transaction commits here (the shipped-lot statement's
    // COMMIT); a client-controlled flow keeps it open for its own end.
    if (propria) {
      // Committing the own transaction also runs any deferred row insert in the same round trip.
      propria->confirmar();
    } else {
      // The write is kept: committed with the reading's transaction (which releases the savepoint,
      // no RELEASE of its own), or kept in the transaction that stays open (a client-controlled
      // flow's, or one nobody at the station owns).
      // The lists read again once a label is written (the orders, this line, the manifest's totals)
      // go right after the reading's commit, in its round trip.
      if (e.textoCarcaca.trimmed().isEmpty()) m_dados.anteciparListas(c.sequencialItemPedido);
      // A client-controlled reading leaves the transaction open for its flow to end.
      if (!lendo) terminarTransacao(true);
      // The savepoint is released only when the transaction is still open; after a commit there is
      // nothing left to release.
      if (Database1().emTransacao()) ponto->liberar();
    }
  } catch (const ErroBanco& x) {
    // Any other database error propagates unchanged, after the list refresh.
    if (!caixaJaExpedida(x)) throw;
    // Another station shipped this box meanwhile (the database keeps a box shipped once). The
    // lists, read again after the refusal, go with its rollback.
    if (e.textoCarcaca.trimmed().isEmpty()) m_dados.anteciparListas(c.sequencialItemPedido);
    // The refusal undoes the transaction, and with it any rows this call wrote.
    rejeitarLeitura();
    mostrarMensagemExpedicao(textoRecusaBanco(x), 12);
    e.vErro = true;
    return ResultadoGravacao::Recusada;
  }

  // 8, 11, 13. The feedback: only a label that was written sounds and shows "Etiqueta Expedida".
  if (aceita != 0) {
    // The box counter counts any nonzero aceita; only aceita 1 marks the quarter as shipped.
    ++e.contador_caixas;
    if (aceita == 1) e.v_expediu_quarteio = true;
  }
  // The quantity is cleared after every successful pass, whatever aceita is.
  e.xquantidade = Decimal();
  if (aceita == 1) retornoSonoro();
  return ResultadoGravacao::Gravada;
}

void GravacaoExpedicao::somOK() {
  // Without a reader object the sound is played through tocarSom with an empty name.
  if (m_leitor) m_leitor->SomOK();
  else tocarSom(QString());
}

void GravacaoExpedicao::somPedido() {
  if (m_leitor) m_leitor->SomPedido();
  else tocarSom(QString());
}

void GravacaoExpedicao::retornoSonoro() {
  somOK();
  // The shipped-label display runs only when its callback is set.
  if (m_passos.mostrarEtiquetaExpedida) m_passos.mostrarEtiquetaExpedida();
}

// 14. The order list again on the current order (not when a shipped label is about to print its
// customer label); the vehicle figures when the panel validates the truck's capacity.
void GravacaoExpedicao::atualizarListas() {
  // gravou is the value last set by finalizarTransacao.
  if (!(m_estado.gravou && m_estado.imprimeEtiquetaCliente)) m_dados.atualizarPedidos();
  // The vehicle is reopened only when the panel validates load capacity.
  if (m_estado.abertura.utilizaValidacaoCapacidadeCarga) m_dados.abrirVeiculo();
}

}  // namespace kovra
