#include "station/DadosEstacao.h"

#include <array>
#include <charconv>

#include "foundation/Dados.h"
#include "foundation/U_Datamodule_Library.h"
#include "station/RegrasEstacao.h"
#include "foundation/Rotinas.h"
#include "foundation/Valores.h"

namespace kovra {

namespace {
const QString P = PRG_ESTACAO;

Registro registroAtual(const Consulta& q) {
  Registro r;
  if (q.eof()) return r;
  const QStringList campos = q.campos();
  for (int i = 0; i < campos.size(); ++i) r.valores.insert(campos[i], q.campo(i));
  return r;
}

Registro lerRegistro(const QStringList& sql, const QHash<QString, QVariant>& params) {
  Consulta q;
  for (const QString& l : sql) q.add(l);
  for (auto it = params.begin(); it != params.end(); ++it) q.param(it.key(), it.value());
  q.abrir();
  return registroAtual(q);
}

// The order's lines shown at the station (grid "Itens"): the whole list, or the lines that
// changed since the list was read (`mudadas`) with the same columns but the list's totals (the
// station works them out from its rows: totaisItens). Each row carries its row version
// (VERSAO_LINHA, the line's xmin). The changed lines are those of the order, listed or on screen
// (:IDS), whose version is not the one on screen (:VERSOES), and always line :ITEM; each says
// whether the list holds it (NA_LISTA), and every row how many of the lines on screen the order
// still has (PRESENTES).
QStringList sqlItens(bool mudadas, bool porLocal) {
  // Whether the list holds the line: the shipping place (:LOCAL) only when the station filters by
  // it (else the production line `l` is not joined at all).
  QStringList listada{QStringLiteral("i.modo_embarque = 'L'"),
                      QStringLiteral("coalesce(i.quantidade_original, 0) - coalesce(i.quantidade_corte, 0) > 0")};
  if (porLocal) listada << QStringLiteral("coalesce(l.local_embarque, 1) = CAST(:LOCAL AS integer)");
  QStringList q{
      QStringLiteral(" SELECT i.sequencial_item_pedido, i.sequencial_pedido, i.sequencial_produto, pr.codigo_produto,"),
      QStringLiteral("        pr.descricao, i.quantidade, i.quantidade_original, i.quantidade_corte, i.quantidade_expedido,"),
      QStringLiteral("        i.quantidade_peso, i.quantidade_faturar, i.tipo_unidade_medida, coalesce(i.expedido, 0) AS expedido,"),
      QStringLiteral("        x.faixa_limite, i.quantidade_original - x.faixa_limite AS quantidade_minima,"),
      QStringLiteral("        i.quantidade_original + x.faixa_limite AS quantidade_maxima,"),
      QStringLiteral("        CASE WHEN i.tipo_unidade_medida = 'U' THEN 'Und' ELSE 'Peso' END AS tipo_unidade,"),
      QStringLiteral("        x.pesado, greatest(0, coalesce(i.quantidade, 0) - x.pesado) AS restante,"),
      QStringLiteral("        CASE WHEN i.tipo_unidade_medida = 'U' THEN i.quantidade"),
      QStringLiteral("             ELSE trunc(i.quantidade / nullif(pr.peso_liquido, 0)) END AS quantidade_und_pedido,"),
      QStringLiteral("        CASE WHEN i.tipo_unidade_medida = 'U' THEN i.quantidade * coalesce(pr.peso_liquido, 0)"),
      QStringLiteral("             ELSE i.quantidade END AS quantidade_peso_pedido,"),
      // Whether the line has a release; its shipped labels as the line keeps them (no count of its rows).
      QStringLiteral("        CASE WHEN EXISTS (SELECT 1 FROM kovra_ven.item_pedido_log lg"),
      QStringLiteral("                           WHERE lg.sequencial_item_pedido = i.sequencial_item_pedido AND lg.liberacao = 1)"),
      QStringLiteral("             THEN 1 ELSE 0 END AS liberado,"),
      QStringLiteral("        i.etiquetas_expedidas AS tem_item_lote,"),
      QStringLiteral("        coalesce(pr.romaneio_composicao, 0) AS composicao,"),
      QStringLiteral("        CASE WHEN coalesce(pr.romaneio_composicao, 0) = 0 AND EXISTS ("),
      QStringLiteral("               SELECT 1 FROM kovra_ven.composicao k"),
      QStringLiteral("                 JOIN kovra_mat.almoxarifado a ON a.codigo_almoxarifado = k.codigo_almoxarifado"),
      QStringLiteral("                                               AND a.codigo_empresa = :EMPRESA"),
      QStringLiteral("                WHERE k.sequencial_produto = i.sequencial_produto) THEN 1 ELSE 0 END AS capote,"),
      QStringLiteral("        i.peso_minimo_expedicao, i.id_contrato, i.id_tabela_pcp, i.id_ordem_venda,"),
      // The line's destination market by its key: joined, the one plan kept for any order read
      // every market and hashed it at each reading.
      QStringLiteral("        ov.descricao AS descricao_ordem_venda,"),
      QStringLiteral("        coalesce((SELECT da.sigla FROM kovra_pec.destino_abate da WHERE da.id_destino_abate = i.id_destino_abate),"),
      QStringLiteral("                 'M.I.') AS sigla, pr.codigo_material,"),
      QStringLiteral("        pr.tipo_classificacao, pr.apuracao_quantidade_expedida, i.id_destino_abate,")};
  if (!mudadas) {
    // The totals of the list, in every row (totaisItens works out the same from the rows).
    q << QStringLiteral("        sum(CASE WHEN i.tipo_unidade_medida = 'U' THEN i.quantidade ELSE 0 END) OVER ()")
      << QStringLiteral("          AS quantidade_geral_unidade,")
      << QStringLiteral("        sum(CASE WHEN i.tipo_unidade_medida = 'U' THEN 0 ELSE i.quantidade END) OVER ()")
      << QStringLiteral("          AS quantidade_geral_peso,")
      << QStringLiteral("        sum(CASE WHEN i.tipo_unidade_medida = 'U' THEN coalesce(i.quantidade_expedido, 0) ELSE 0 END) OVER ()")
      << QStringLiteral("          AS total_pesado_und,")
      << QStringLiteral("        sum(CASE WHEN i.tipo_unidade_medida = 'U' THEN 0 ELSE coalesce(i.quantidade_peso, 0) END) OVER ()")
      << QStringLiteral("          AS total_pesado_peso,")
      << QStringLiteral("        sum(coalesce(i.quantidade_peso, 0)) OVER () AS peso_total_geral,");
  } else {
    q << QStringLiteral("        CASE WHEN %1 THEN 1 ELSE 0 END AS na_lista,").arg(listada.join(QStringLiteral(" AND ")))
      << QStringLiteral("        (SELECT count(*) FROM kovra_ven.item_pedido o WHERE o.sequencial_pedido = :PEDIDO")
      << QStringLiteral("            AND o.sequencial_item_pedido = ANY (CAST(:IDS AS bigint[]))) AS presentes,");
  }
  q << QStringLiteral("        CAST(CAST(i.xmin AS text) AS bigint) AS versao_linha")
    << QStringLiteral("   FROM kovra_ven.item_pedido i")
    << QStringLiteral("   JOIN kovra_ven.produto pr ON pr.sequencial_produto = i.sequencial_produto")
    << (porLocal ? QStringList{QStringLiteral("   LEFT JOIN kovra_ven.linha l ON l.sequencial_linha = pr.sequencial_linha")}
                 : QStringList{})
    << QStringLiteral("   LEFT JOIN kovra_ven.ordem_venda ov ON ov.id_ordem_venda = i.id_ordem_venda")
    << QStringLiteral("  CROSS JOIN LATERAL (SELECT")
    << QStringLiteral("        CASE WHEN i.tipo_unidade_medida = 'U' OR pr.permite_peso_padrao = 1 THEN 0")
    << QStringLiteral("             ELSE coalesce(pr.peso_bruto, 0) END AS faixa_limite,")
    << QStringLiteral("        CASE WHEN i.tipo_unidade_medida = 'U' THEN coalesce(i.quantidade_expedido, 0)")
    << QStringLiteral("             ELSE coalesce(i.quantidade_peso, 0) END AS pesado) x");
  q.first().prepend(P);
  if (!mudadas) {
    q << QStringLiteral("  WHERE i.sequencial_pedido = :PEDIDO");
    for (const QString& c : listada) q << QStringLiteral("    AND ") + c;
    q << QStringLiteral("  ORDER BY coalesce(i.expedido, 0), pr.descricao, tipo_unidade, i.sequencial_item_pedido");
    return q;
  }
  q << QStringLiteral("  WHERE i.sequencial_pedido = :PEDIDO")
    << QStringLiteral("    AND (i.sequencial_item_pedido = :ITEM")
    << QStringLiteral("         OR (%1 OR i.sequencial_item_pedido = ANY (CAST(:IDS AS bigint[])))")
           .arg(listada.join(QStringLiteral(" AND ")))
    << QStringLiteral("            AND NOT EXISTS (SELECT 1 FROM unnest(CAST(:IDS AS bigint[]), CAST(:VERSOES AS bigint[])) v (id, versao)")
    << QStringLiteral("                             WHERE v.id = i.sequencial_item_pedido")
    << QStringLiteral("                               AND v.versao = CAST(CAST(i.xmin AS text) AS bigint)))");
  return q;
}

}  // namespace

DadosEstacao::DadosEstacao(EstadoEstacao& estado, QObject* pai)
    : QObject(pai),
      Q_Pedidos(new ConjuntoDados(this)),
      Q_Itens(new ConjuntoDados(this)),
      Q_Composicao(new ConjuntoDados(this)),
      Q_Totais(new ConjuntoDados(this)),
      Q_Veiculo(new ConjuntoDados(this)),
      Q_LinhasProducao(new ConjuntoDados(this)),
      m_estado(estado) {
  Q_Pedidos->setObjectName(QStringLiteral("Q_Pedidos"));
  Q_Itens->setObjectName(QStringLiteral("Q_Itens"));
  Q_Composicao->setObjectName(QStringLiteral("Q_Composicao"));
  Q_Totais->setObjectName(QStringLiteral("Q_Totais"));
  Q_Veiculo->setObjectName(QStringLiteral("Q_Veiculo"));
  Q_LinhasProducao->setObjectName(QStringLiteral("Q_LinhasProducao"));
  // Read again after every label, each by the keys of the manifest and its order: one plan each.
  for (ConjuntoDados* lista : {Q_Pedidos, Q_Itens, Q_Totais}) lista->planoGenerico = true;
  // A read of the lines, by whichever step, serves a load that waits for the reading's end.
  connect(Q_Itens, &QAbstractItemModel::modelReset, this, [this] {
    if (!Q_Itens->ativo()) return;
    m_itensPendentes = false;
    m_leituraItens.start();
    m_chaveItens = chaveItens();
  });

  // Orders of the manifest: not re-deliveries, not cancelled; a mixed manifest ("M") lists only its
  // orders loaded here ("L"). The sort marker is replaced before each opening.
  Q_Pedidos->antesDeAbrir = [this](ConjuntoDados& q) {
    q.param(QStringLiteral("ROMANEIO"), m_estado.abertura.sequencialRomaneio);
    q.param(QStringLiteral("ORDEM_ROMANEIO"), m_estado.ordem_carregamento_romaneio);
    q.SQL = {
        P + QStringLiteral(" SELECT p.sequencial_pedido, p.expedido, p.sequencial_categoria_pedido, p.numero_pedido,"),
        QStringLiteral("        p.ordem_carregamento, p.observacao, p.codigo_cliente, c.nome_fantazia AS cliente, c.cgc,"),
        QStringLiteral("        p.situacao, (SELECT rp.nome_fantasia FROM kovra_fin.representante rp"),
        QStringLiteral("                      WHERE rp.codigo_representante = p.codigo_representante) AS representante,"),
        QStringLiteral("        CAST(:ORDEM_ROMANEIO AS integer) AS ordem_carregamento_romaneio,"),
        QStringLiteral("        p.sq_nota_saida_devolucao, count(*) OVER () AS total,"),
        QStringLiteral("        CASE WHEN p.situacao = 'A' THEN 1 ELSE 0 END AS pedidos,"),
        // Shipped: no line left at 0; shipped labels from the counts the lines keep; releases
        // logged on the lines; the lines when every one is shipped (else 0).
        QStringLiteral("        CASE WHEN li.abertas = 0 THEN 1 ELSE 0 END AS expedidos,"),
        QStringLiteral("        li.etiquetas AS tem_item_lote,"),
        QStringLiteral("        (SELECT count(*) FROM kovra_ven.item_pedido_log lg"),
        QStringLiteral("          WHERE lg.sequencial_item_pedido = ANY (li.ids) AND lg.liberacao = 1) AS liberado,"),
        QStringLiteral("        CASE WHEN li.pendentes = 0 THEN li.linhas ELSE 0 END AS itens_expedido,"),
        QStringLiteral("        coalesce(cp.remessa_armazenagem, 0) AS remessa_armazenagem, cp.retorno_benef_terceiro,"),
        QStringLiteral("        cp.almoxarifado_exp_carne_osso, cp.gera_consistencia_entrada,"),
        QStringLiteral("        p.situacao_sefaz_expedicao, p.fechado, c.layout_etq_cliente_expedicao,"),
        QStringLiteral("        alm.codigo_almoxarifado AS codigo_almoxarifado_terceiro,"),
        QStringLiteral("        alm.id_endereco_almoxarifado AS id_endereco_almoxarifado_terceiro"),
        // The representative and the manifest's place are looked up by key for each of the
        // manifest's few orders: joined, in the one plan kept for any manifest, every representative
        // was read and hashed at each reading.
        QStringLiteral("   FROM kovra_ven.pedido p"),
        QStringLiteral("   LEFT JOIN kovra_fin.cliente c ON c.codigo_cliente = p.codigo_cliente"),
        QStringLiteral("   LEFT JOIN kovra_ven.categoria_pedido cp ON cp.sequencial_categoria_pedido = p.sequencial_categoria_pedido"),
        // The order's lines, read once (an order without lines: counts 0, no ids).
        QStringLiteral("  CROSS JOIN LATERAL (SELECT count(*) FILTER (WHERE i.expedido = 0) AS abertas,"),
        QStringLiteral("        coalesce(sum(i.etiquetas_expedidas), 0) AS etiquetas, array_agg(i.sequencial_item_pedido) AS ids,"),
        QStringLiteral("        count(*) FILTER (WHERE coalesce(i.expedido, 0) <> 1) AS pendentes, count(*) AS linhas"),
        QStringLiteral("     FROM kovra_ven.item_pedido i WHERE i.sequencial_pedido = p.sequencial_pedido) li"),
        // The client's external warehouse: the active warehouse of its entity, else the category's
        // warehouse for bone-in shipping; the lowest code of the first kind found. One read of the
        // company's warehouses serves both kinds.
        QStringLiteral("   LEFT JOIN LATERAL (SELECT a.codigo_almoxarifado, a.id_endereco_almoxarifado FROM kovra_mat.almoxarifado a"),
        QStringLiteral("         WHERE a.codigo_empresa = p.codigo_empresa"),
        QStringLiteral("           AND ((coalesce(a.ativo, 1) = 1 AND a.id_entidade_relacionada = c.id_entidade)"),
        QStringLiteral("                OR (cp.almoxarifado_exp_carne_osso = 1 AND a.codigo_almoxarifado = cp.codigo_almoxarifado))"),
        QStringLiteral("         ORDER BY (coalesce(a.ativo, 1) = 1 AND a.id_entidade_relacionada = c.id_entidade) IS NOT TRUE,"),
        QStringLiteral("                  a.codigo_almoxarifado LIMIT 1) alm ON true"),
        QStringLiteral("  WHERE p.sequencial_romaneio = :ROMANEIO AND coalesce(p.reentrega, 0) <> 1"),
        QStringLiteral("    AND p.situacao IS DISTINCT FROM 'C'"),
        QStringLiteral("    AND (SELECT r.local_expedicao IS DISTINCT FROM 'M' OR p.local_expedicao = 'L'"),
        QStringLiteral("           FROM kovra_ven.romaneio r WHERE r.sequencial_romaneio = :ROMANEIO)"),
        QStringLiteral("  ORDER BY p.ordem_carregamento %1, p.sequencial_pedido").arg(ordemPedidos(m_estado.ordem_carregamento_romaneio))};
  };

  Q_Itens->antesDeAbrir = [this](ConjuntoDados& q) {
    q.param(QStringLiteral("PEDIDO"), pedidoAtual());
    q.param(QStringLiteral("EMPRESA"), m_estado.abertura.empresa);
    const QVariant local = localEmbarqueItens();
    q.param(QStringLiteral("LOCAL"), local);
    q.SQL = sqlItens(false, !local.isNull());
  };

  // Components of the line's product (and of its components): ordered, shipped (the component or
  // a product that substitutes it) and remaining.
  Q_Composicao->antesDeAbrir = [this](ConjuntoDados& q) {
    q.param(QStringLiteral("ITEM"), itemAtual());
    q.SQL = {
        P + QStringLiteral(" WITH li AS ("),
        QStringLiteral("   SELECT i.sequencial_item_pedido, i.sequencial_produto, i.quantidade, i.tipo_unidade_medida,"),
        QStringLiteral("          CASE WHEN coalesce(i.quantidade_corte, 0) = 0 THEN i.quantidade_original ELSE i.quantidade END AS unidades,"),
        QStringLiteral("          pr.tipo_peca::text AS tipo_peca, pr.peso_liquido, coalesce(pr.romaneio_composicao, 0) AS romaneio_composicao"),
        QStringLiteral("     FROM kovra_ven.item_pedido i JOIN kovra_ven.produto pr ON pr.sequencial_produto = i.sequencial_produto"),
        QStringLiteral("    WHERE i.sequencial_item_pedido = :ITEM),"),
        QStringLiteral(" c AS ("),
        QStringLiteral("   SELECT li.*, k.sequencial_produto_filho, k.quantidade AS quantidade_componente,"),
        QStringLiteral("          CASE WHEN li.tipo_peca = '5' THEN li.quantidade"),
        QStringLiteral("               ELSE k.quantidade * trunc(CASE WHEN li.tipo_unidade_medida = 'U' THEN li.unidades"),
        QStringLiteral("                                            ELSE li.unidades / nullif(li.peso_liquido, 0) END) END AS quantidade_pedida,"),
        QStringLiteral("          CASE WHEN li.romaneio_composicao = 0 AND k.quantidade >= 1 THEN 1 ELSE 0 END AS capote"),
        QStringLiteral("     FROM li CROSS JOIN %1(li.sequencial_produto, NULL, 1) k)").arg(Rotina::PplComposicao),
        QStringLiteral(" SELECT c.sequencial_item_pedido, f.sequencial_produto, f.codigo_produto, f.descricao,"),
        QStringLiteral("        c.quantidade_componente, c.quantidade_pedida, e.quantidade AS quantidade_expedida,"),
        QStringLiteral("        e.peso AS peso_expedido, greatest(0, coalesce(c.quantidade_pedida, 0) - e.quantidade) AS restante,"),
        QStringLiteral("        CASE WHEN coalesce(c.quantidade_pedida, 0) - e.quantidade <= 0 THEN 1 ELSE 0 END AS expedido,"),
        QStringLiteral("        c.capote"),
        QStringLiteral("   FROM c JOIN kovra_ven.produto f ON f.sequencial_produto = c.sequencial_produto_filho"),
        QStringLiteral("  CROSS JOIN LATERAL (SELECT"),
        QStringLiteral("        count(*) / CASE WHEN c.capote = 1 THEN c.quantidade_componente ELSE 1 END AS quantidade,"),
        QStringLiteral("        coalesce(sum(ipl.peso), 0) AS peso"),
        QStringLiteral("     FROM kovra_ven.item_pedido_lote ipl"),
        QStringLiteral("    WHERE ipl.sequencial_item_pedido = c.sequencial_item_pedido"),
        QStringLiteral("      AND (ipl.sequencial_produto = f.sequencial_produto"),
        QStringLiteral("           OR ipl.sequencial_produto IN (SELECT g.sequencial_produto FROM kovra_ven.grupo_produto g"),
        QStringLiteral("                                          WHERE g.produto_substituido = f.sequencial_produto))) e"),
        QStringLiteral("  ORDER BY expedido, f.descricao")};
  };

  Q_Totais->antesDeAbrir = [this](ConjuntoDados& q) {
    q.param(QStringLiteral("ROMANEIO"), m_estado.abertura.sequencialRomaneio);
    q.param(QStringLiteral("BRUTO"), m_estado.abertura.parametrosPainel.inteiro(QStringLiteral("IMPRIME_PESO_BRUTO_ROMANEIO")));
    q.SQL = {
        // The sums of the manifest's lines: each line keeps its rows' weight (QUANTIDADE_PESO) and its
        // share of these totals row by row (schema/41_gatilhos.sql), so the cost follows the number
        // of lines, not of boxes on the truck. Each order's lines are summed through the order's
        // index: one plan, good for any manifest (a join of the two tables, planned for the
        // average manifest, scans every line of the plant when the lines table is small).
        P + QStringLiteral(" SELECT coalesce(sum(t.peso), 0) AS peso_liquido,"),
        QStringLiteral("        CASE WHEN CAST(:BRUTO AS integer) <> 0 THEN coalesce(sum(t.bruto), 0) END AS peso_bruto,"),
        QStringLiteral("        coalesce(sum(t.quantidade), 0) AS quantidade,"),
        QStringLiteral("        CAST(coalesce(sum(t.etiquetas), 0) AS bigint) AS etiquetas"),
        QStringLiteral("   FROM kovra_ven.pedido p"),
        QStringLiteral("   CROSS JOIN LATERAL (SELECT sum(i.quantidade_peso) AS peso,"),
        QStringLiteral("                              sum(i.quantidade_peso + i.tara_expedida) AS bruto,"),
        QStringLiteral("                              sum(i.quantidade_romaneio) AS quantidade,"),
        QStringLiteral("                              sum(i.etiquetas_expedidas) AS etiquetas"),
        QStringLiteral("                         FROM kovra_ven.item_pedido i"),
        QStringLiteral("                        WHERE i.sequencial_pedido = p.sequencial_pedido) t"),
        QStringLiteral("  WHERE p.sequencial_romaneio = :ROMANEIO")};
  };

  // The vehicle of the manifest's weighing (plate compared without case, blanks and hyphens) and
  // the weight loaded on the master manifest and its children.
  Q_Veiculo->antesDeAbrir = [this](ConjuntoDados& q) {
    q.param(QStringLiteral("ROMANEIO"), m_estado.abertura.sequencialRomaneio);
    q.SQL = {
        P + QStringLiteral(" WITH r AS ("),
        QStringLiteral("   SELECT coalesce(r.sequencial_romaneio_mestre, r.sequencial_romaneio) AS mestre, pe.placa, pe.tara"),
        QStringLiteral("     FROM kovra_ven.romaneio r LEFT JOIN kovra_pec.pesagem pe ON pe.id_pesagem = r.id_pesagem"),
        QStringLiteral("    WHERE r.sequencial_romaneio = :ROMANEIO),"),
        QStringLiteral(" v AS ("),
        QStringLiteral("   SELECT r.placa, r.tara,"),
        QStringLiteral("          (SELECT e.capacidade_carga FROM kovra_fro.equipamento e"),
        QStringLiteral("            WHERE upper(translate(e.numero_placa, ' -', '')) = upper(translate(r.placa, ' -', ''))"),
        QStringLiteral("            ORDER BY e.codigo_equipamento LIMIT 1) AS capacidade,"),
        QStringLiteral("          (SELECT coalesce(sum(ipl.peso), 0) FROM kovra_ven.romaneio rm"),
        QStringLiteral("             JOIN kovra_ven.pedido p ON p.sequencial_romaneio = rm.sequencial_romaneio"),
        QStringLiteral("             JOIN kovra_ven.item_pedido i ON i.sequencial_pedido = p.sequencial_pedido"),
        QStringLiteral("             JOIN kovra_ven.item_pedido_lote ipl ON ipl.sequencial_item_pedido = i.sequencial_item_pedido"),
        QStringLiteral("            WHERE rm.sequencial_romaneio = r.mestre OR rm.sequencial_romaneio_mestre = r.mestre) AS carregado"),
        QStringLiteral("     FROM r)"),
        QStringLiteral(" SELECT v.placa, v.capacidade, v.carregado, v.capacidade - v.carregado AS restante, v.tara FROM v")};
  };

  Q_LinhasProducao->antesDeAbrir = [](ConjuntoDados& q) {
    q.SQL = {
        P + QStringLiteral(" SELECT lp.id_linha_producao, lp.descricao, lp.codigo_empresa, lp.codigo_almoxarifado_producao,"),
        QStringLiteral("        lp.codigo_fabrica, coalesce(u.padrao, 0) AS padrao"),
        QStringLiteral("   FROM kovra_pcp.linha_producao lp"),
        QStringLiteral("   JOIN kovra_pcp.usuario_linha_producao u ON u.id_linha_producao = lp.id_linha_producao"),
        QStringLiteral("  WHERE lp.ativa = 1 AND lp.tipo_processo = 'T' AND upper(trim(u.usuario)) = kovra.usuario()"),
        QStringLiteral("    AND %1(lp.codigo_empresa) = 1").arg(Rotina::PermissaoEmpresa),
        QStringLiteral("  ORDER BY lp.descricao, lp.id_linha_producao")};
  };
}

DadosEstacao::~DadosEstacao() = default;

// --- Set-up ----------------------------------------------------------------------------------

void DadosEstacao::lerParametros() {
  EstadoEstacao& e = m_estado;
  const qint64 empresa = e.abertura.empresa;
  e.vBancoConectado = valorUnico(P + QStringLiteral(" SELECT current_database()")).toString();

  const Registro config = lerRegistro(
      {P + QStringLiteral(" SELECT calculo_faturamento, ordem_carregamento_romaneio, contrato_exportacao,"),
       QStringLiteral("        utiliza_rastreabilidade, forma_faturamento, imprimir_etq_quarteio, fixar_tara_expedicao,"),
       QStringLiteral("        filtra_tipo_embarque_expedicao"),
       QStringLiteral("   FROM kovra.config_kovra LIMIT 1")},
      {});
  e.metodo = config.texto(QStringLiteral("CALCULO_FATURAMENTO"));
  e.ordem_carregamento_romaneio = int(config.inteiro(QStringLiteral("ORDEM_CARREGAMENTO_ROMANEIO")));
  e.contrato_exportacao = config.texto(QStringLiteral("CONTRATO_EXPORTACAO"));
  e.v_utiliza_rastreabilidade = int(config.inteiro(QStringLiteral("UTILIZA_RASTREABILIDADE")));
  e.v_forma_faturamento = config.texto(QStringLiteral("FORMA_FATURAMENTO"));
  e.ProcessoEtiqueta = config.inteiro(QStringLiteral("IMPRIMIR_ETQ_QUARTEIO")) != 0;
  e.fixarTara = config.valor(QStringLiteral("FIXAR_TARA_EXPEDICAO"));
  e.parametros.filtraTipoEmbarque = config.inteiro(QStringLiteral("FILTRA_TIPO_EMBARQUE_EXPEDICAO")) == 1;

  // The database user's rights: equality on the trimmed, upper-case user name, never LIKE.
  e.parametros.usuario = lerRegistro(
      {P + QStringLiteral(" SELECT f.* FROM kovra_rh.funcionario f"),
       QStringLiteral("  WHERE upper(trim(f.username)) = upper(trim(kovra.usuario()))"),
       QStringLiteral("  ORDER BY f.codigo_funcionario LIMIT 1")},
      {});
  e.permiteCodigoBarrasManual = e.parametros.usuario.inteiro(QStringLiteral("CODBAR_MANUAL_EXPEDICAO")) == 1;
  e.V_ENCERRAR_ITEM_EXPEDICAO = e.parametros.usuario.numero(QStringLiteral("ENCERRAR_ITEM_EXPEDICAO"));

  e.parametros.venda = lerRegistro(
      {P + QStringLiteral(" SELECT p.*, l.ativo AS layout_etq_cliente_ativo, l.novo_layout AS layout_etq_cliente_novo,"),
       QStringLiteral("        a.nome AS nome_almoxarifado_devolucao, a.devolucao AS almoxarifado_devolucao_flag"),
       QStringLiteral("   FROM kovra_ven.parametros p"),
       QStringLiteral("   LEFT JOIN kovra_ven.layout_exp l ON l.id_layout_exp = p.layout_etq_cliente_expedicao"),
       QStringLiteral("   LEFT JOIN kovra_mat.almoxarifado a ON a.codigo_empresa = p.codigo_empresa"),
       QStringLiteral("                                     AND a.codigo_almoxarifado = p.almoxarifado_devolucao"),
       QStringLiteral("  WHERE p.codigo_empresa = :EMPRESA")},
      {{QStringLiteral("EMPRESA"), empresa}});
  e.parametros.producao = lerRegistro(
      {P + QStringLiteral(" SELECT p.*, to_char(p.hora_inicio_dia, 'HH24:MI') AS hora_inicio_dia_texto,"),
       QStringLiteral("        coalesce((SELECT t.especie_relacionada FROM kovra_mat.tipo_movimentacao t"),
       QStringLiteral("                   WHERE t.codigo_tipo_movimentacao = p.tipo_mov_quarteio_entrada), 'PRD')"),
       QStringLiteral("          AS especie_mov_quarteio_entrada"),
       QStringLiteral("   FROM kovra_pcp.parametros p WHERE p.codigo_empresa = :EMPRESA")},
      {{QStringLiteral("EMPRESA"), empresa}});
  e.parametros.exportacao = lerRegistro(
      {P + QStringLiteral(" SELECT * FROM kovra_ven.parametro_exportacao WHERE codigo_empresa = :EMPRESA")},
      {{QStringLiteral("EMPRESA"), empresa}});

  const QString hora = e.parametros.producao.texto(QStringLiteral("HORA_INICIO_DIA_TEXTO"));
  const QTime t = QTime::fromString(hora, QStringLiteral("HH:mm"));
  e.parametros.horaInicioDia = t.isValid() ? std::optional<QTime>(t) : std::nullopt;
  e.parametros.sqlCarneComOsso = e.parametros.producao.texto(QStringLiteral("SQL_CARNE_COM_OSSO"));
  // Quartering at shipping needs a scale at this terminal.
  const bool terminalComBalanca = !e.abertura.parametroBalanca.vazio() || !e.abertura.arquivoBalanca.isEmpty();
  if (!terminalComBalanca && !e.parametros.producao.vazio())
    e.parametros.producao.valores.insert(QStringLiteral("UTILIZA_QUARTEIO_EXPEDICAO"), 0);
}

void DadosEstacao::lerLayouts() {
  EstadoEstacao& e = m_estado;
  if (e.layoutsLidos) return;
  LayoutsCodigoBarras l;
  Consulta q;
  q.add(P + QStringLiteral(" SELECT pcb.campo_chave, i.coluna_relacionada, coalesce(i.posicao, 0) AS posicao,"));
  q.add(QStringLiteral("        coalesce(i.qtd_digitos, 0) AS qtd_digitos"));
  q.add(QStringLiteral("   FROM kovra_pcp.parametro_codigo_barras pcb"));
  q.add(QStringLiteral("   JOIN kovra_pcp.item_parametro_codigo_barras i ON i.id_parametro_codigo_barras = pcb.id_parametro_codigo_barras"));
  q.add(QStringLiteral("  WHERE pcb.campo_chave IS NOT NULL AND i.coluna_relacionada IS NOT NULL"));
  q.add(QStringLiteral("  ORDER BY pcb.campo_chave, pcb.id_parametro_codigo_barras, i.id_item_parametro_codigo_barras"));
  q.abrir();
  for (; !q.eof(); q.proximo()) {
    // The first item of a field for a length is the one used.
    const int chave = int(inteiro(q.campo(0)));
    const QString campo = q.campo(1).toString();
    if (const LayoutCodigoBarras* x = l.doTamanho(chave); x && x->tem(campo)) continue;
    l.adicionar(chave, campo, int(inteiro(q.campo(2))), int(inteiro(q.campo(3))));
  }
  e.layouts = l;
  e.parametros.imprimeEmpresa =
      inteiro(valorUnico(P + QStringLiteral(" SELECT imprime_empresa FROM kovra_pcp.parametro_numero_etiqueta"
                                            " WHERE codigo_empresa = :EMPRESA"),
                         {{QStringLiteral("EMPRESA"), e.abertura.empresa}})) == 1;
  e.layoutsLidos = true;
}

void DadosEstacao::limparLiberacoes() {
  emTransacao([&] {
    Consulta u;
    u.add(P + QStringLiteral(" UPDATE kovra_ven.item_pedido_log lg SET liberacao = 0"));
    u.add(QStringLiteral("  WHERE lg.liberacao = 1"));
    u.add(QStringLiteral("    AND lg.sequencial_item_pedido IN (SELECT i.sequencial_item_pedido FROM kovra_ven.item_pedido i"));
    u.add(QStringLiteral("           JOIN kovra_ven.pedido p ON p.sequencial_pedido = i.sequencial_pedido"));
    u.add(QStringLiteral("          WHERE p.sequencial_romaneio = :ROMANEIO AND coalesce(p.reentrega, 0) <> 1)"));
    u.param(QStringLiteral("ROMANEIO"), m_estado.abertura.sequencialRomaneio);
    u.executar();
  });
}

void DadosEstacao::carregarProdutoPesagem(const QString& codigoProduto) {
  EstadoEstacao& e = m_estado;
  e.produtoPesagem = codigoProduto;
  const auto codigo = numeroDeDigitos(codigoProduto.trimmed());
  if (!codigo) {
    e.detalhesProdutoPesagem = {};
  } else {
    e.detalhesProdutoPesagem = lerRegistro(
        {P + QStringLiteral(" SELECT pr.sequencial_produto, pr.codigo_produto, pr.descricao, pr.peso_bruto,"),
         QStringLiteral("        pr.tipo_classificacao, l.origem, coalesce(l.origem, ' ') AS origem_linha_tendal,"),
         QStringLiteral("        pr.permite_tendal, pr.emitir_etiqueta, pr.multiplas_etq_expedicao, pr.multiplas_etq_expedicao_imp,"),
         QStringLiteral("        CASE WHEN pr.movimentacao_producao = 'A' AND pr.forma_movimentacao = 'S' THEN 1 ELSE 0 END"),
         QStringLiteral("          AS produto_sem_etiqueta,"),
         QStringLiteral("        CASE WHEN coalesce(pr.peso_bruto, 0) = 0 THEN 0"),
         QStringLiteral("             ELSE pr.peso_bruto * coalesce(pr.percentual_limite_peso, 15) / 100 END AS limite_peso,"),
         QStringLiteral("        CASE WHEN EXISTS (SELECT 1 FROM kovra_ven.parametro_expedicao_tendal t"),
         QStringLiteral("                           WHERE t.codigo_empresa = :EMPRESA AND t.sequencial_produto = pr.sequencial_produto)"),
         QStringLiteral("             THEN 1 ELSE 0 END AS tem_parametro_tendal"),
         QStringLiteral("   FROM kovra_ven.produto pr LEFT JOIN kovra_ven.linha l ON l.sequencial_linha = pr.sequencial_linha"),
         QStringLiteral("  WHERE pr.codigo_produto = :CODIGO AND pr.codigo_empresa = :EMPRESA")},
        {{QStringLiteral("CODIGO"), *codigo}, {QStringLiteral("EMPRESA"), e.abertura.empresa}});
  }
  // `calcularConfirmacaoPeso`.
  const bool terminalComBalanca = !e.abertura.parametroBalanca.vazio() || !e.abertura.arquivoBalanca.isEmpty();
  e.v_confirma_peso_expedicao =
      confirmacaoPeso(e.abertura.parametrosPainel.inteiro(QStringLiteral("CONFIRMA_PESO_EXPEDICAO_TENDAL")),
                      e.detalhesProdutoPesagem.texto(QStringLiteral("TIPO_CLASSIFICACAO")),
                      e.detalhesProdutoPesagem.inteiro(QStringLiteral("TEM_PARAMETRO_TENDAL")) == 1, terminalComBalanca);
}

void DadosEstacao::releerParametroBalanca() {
  Registro r = lerRegistro(
      {P + QStringLiteral(" SELECT pb.* FROM kovra_pcp.parametro_balanca pb"),
       QStringLiteral("  WHERE pb.codigo_empresa = :EMPRESA AND pb.estacao = :ESTACAO"),
       QStringLiteral("  ORDER BY pb.id_parametro_balanca LIMIT 1")},
      {{QStringLiteral("EMPRESA"), m_estado.abertura.empresa}, {QStringLiteral("ESTACAO"), NomeEstacao().toUpper()}});
  if (!r.vazio()) {
    // Keep what the panel's query adds (scale model, item) and refresh the row's own columns.
    for (auto it = r.valores.cbegin(); it != r.valores.cend(); ++it)
      m_estado.abertura.parametroBalanca.valores.insert(it.key(), it.value());
  }
}

// --- Lists -----------------------------------------------------------------------------------

void DadosEstacao::abrirPedidos() {
  m_pedidosPendentes = false;
  Q_Pedidos->fechar();
  Q_Pedidos->abrir();
}

void DadosEstacao::reabrirPedidos() {
  m_pedidosPendentes = false;
  // After a reading the manifest's orders are the same ones: their figures change in place.
  Q_Pedidos->reabrirNoLugar(QStringLiteral("SEQUENCIAL_PEDIDO"));
}

void DadosEstacao::atualizarPedidos() {
  if (m_adiamentos > 0) m_pedidosPendentes = true;
  else reabrirPedidos();
}

void DadosEstacao::carregarItensPedido() {
  if (!m_estado.LendoMultiplasEtiquetas && !m_estado.vLendoPalletTendal) {
    if (m_adiamentos > 0) {
      m_itensPendentes = true;
    } else {
      atualizarItens(itemAtual());
    }
  }
  atualizarTotaisRomaneio();
}

QVariant DadosEstacao::localEmbarqueItens() const {
  const auto local = filtroLocalEmbarque(m_estado.parametros.filtraTipoEmbarque, m_estado.modoBalanca(),
                                         m_estado.abertura.versaoControleEstoque);
  return local ? QVariant(*local) : QVariant();
}

QVariantList DadosEstacao::chaveItens() const {
  return {pedidoAtual(), m_estado.abertura.empresa, localEmbarqueItens()};
}

void DadosEstacao::atualizarItens(qint64 item) {
  if (!Q_Itens->ativo()) {
    Q_Itens->abrir();
    return;
  }
  m_itensPendentes = false;
  if (!relerItens(item)) Q_Itens->reabrir(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"));
}

// After a reading the order's lines usually differ from the rows on screen in a few lines at most
// (the one the reading wrote; those other stations loading the same order wrote meanwhile). Those
// lines alone are read again, with line `item`, and taken in where they stand, with the list's
// totals worked out from the rows as they then stand. Else (lines added or removed, a line that
// moved in the sort or left the list, another order or filter, a quantity the totals cannot sum
// exactly) the caller reads the whole list again, as it also does every `ReleituraCompletaMs` for
// what the row versions do not follow (a release logged, a product renamed).
namespace {
// The fields the list's totals read of a line, in the order of LinhaTotaisItens.
const std::array<QString, 4> CamposTotaisLinha{QStringLiteral("TIPO_UNIDADE_MEDIDA"), QStringLiteral("QUANTIDADE"),
                                               QStringLiteral("QUANTIDADE_EXPEDIDO"), QStringLiteral("QUANTIDADE_PESO")};
// `campo(k)` reads field k of CamposTotaisLinha.
template <typename Campo>
LinhaTotaisItens paraTotais(const Campo& campo) {
  return LinhaTotaisItens{campo(0), campo(1), campo(2), campo(3)};
}
}  // namespace

std::unique_ptr<Consulta> DadosEstacao::consultaReleituraItens(qint64 item) {
  ConjuntoDados* itens = Q_Itens;
  if (item == 0 || !itens->ativo() || itens->vazio() || itens->estado() != ConjuntoDados::Estado::Navegacao ||
      !m_leituraItens.isValid() || m_leituraItens.hasExpired(ReleituraCompletaMs) || m_chaveItens != chaveItens()) {
    m_releitura.reset();
    return {};
  }
  // The rows on screen and the version each was read at.
  ReleituraItens r{item, m_chaveItens, {}, {}, {}};
  const int cId = itens->indiceCampo(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"));
  const int cVersao = itens->indiceCampo(QStringLiteral("VERSAO_LINHA"));
  r.ids.reserve(itens->quantidade());
  r.versoes.reserve(itens->quantidade());
  bool naTela = false;
  for (int i = 0; i < itens->quantidade(); ++i) {
    r.ids.push_back(inteiro(itens->campo(i, cId)));
    r.versoes.push_back(inteiro(itens->campo(i, cVersao)));
    naTela = naTela || r.ids.back() == item;
  }
  if (!naTela) {
    m_releitura.reset();
    return {};
  }
  // The one built for the same lines at the same versions is the same statement with the same
  // values: the one sent ahead is taken as it was built.
  if (m_releitura && m_releitura->consulta && m_releitura->item == r.item && m_releitura->chave == r.chave &&
      m_releitura->ids == r.ids && m_releitura->versoes == r.versoes)
    return std::move(m_releitura->consulta);
  // The values as an array's text, "{1,2,3}".
  const auto lista = [](const std::vector<qint64>& v) {
    QByteArray t(qsizetype(v.size()) * 21 + 2, Qt::Uninitialized);  // 20 characters at most, and a comma
    char* p = t.data();
    char* const fim = p + t.size();
    *p++ = '{';
    for (size_t k = 0; k < v.size(); ++k) {
      if (k > 0) *p++ = ',';
      p = std::to_chars(p, fim, v[k]).ptr;
    }
    *p++ = '}';
    return QString::fromLatin1(t.constData(), p - t.constData());
  };
  auto q = std::make_unique<Consulta>();
  const bool porLocal = !r.chave[2].isNull();
  for (const QString& l : sqlItens(true, porLocal)) q->add(l);
  q->param(QStringLiteral("PEDIDO"), r.chave[0]);
  q->param(QStringLiteral("EMPRESA"), r.chave[1]);
  q->param(QStringLiteral("LOCAL"), r.chave[2]);
  q->param(QStringLiteral("ITEM"), item);
  q->param(QStringLiteral("IDS"), lista(r.ids));
  q->param(QStringLiteral("VERSOES"), lista(r.versoes));
  q->planoGenerico();
  m_releitura = std::move(r);
  return q;
}

bool DadosEstacao::relerItens(qint64 item) {
  const std::unique_ptr<Consulta> consulta = consultaReleituraItens(item);
  m_releitura.reset();
  if (!consulta) return false;
  ConjuntoDados* itens = Q_Itens;
  // Where each row stands on screen, and what the list's totals sum of each.
  std::array<int, 4> totaisNaLista;
  for (size_t k = 0; k < CamposTotaisLinha.size(); ++k) totaisNaLista[k] = itens->indiceCampo(CamposTotaisLinha[k]);
  const int cId = itens->indiceCampo(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"));
  QHash<qint64, int> naTela;
  QVector<LinhaTotaisItens> linhas;
  naTela.reserve(itens->quantidade());
  linhas.reserve(itens->quantidade());
  for (int i = 0; i < itens->quantidade(); ++i) {
    naTela.insert(inteiro(itens->campo(i, cId)), i);
    linhas << paraTotais([&](size_t k) { return itens->campo(i, totaisNaLista[k]); });
  }
  Consulta& q = *consulta;
  q.abrir();
  // Line `item` gone, or another line on screen gone from the order.
  if (q.eof() || inteiro(q.campo(QStringLiteral("PRESENTES"))) != itens->quantidade()) return false;
  std::array<int, 4> totaisLidos;
  for (size_t k = 0; k < CamposTotaisLinha.size(); ++k) totaisLidos[k] = q.indiceCampo(CamposTotaisLinha[k]);
  // What places a line in the list's sort, as the list holds it and as read.
  const std::array<QString, 3> ordem{QStringLiteral("EXPEDIDO"), QStringLiteral("DESCRICAO"),
                                     QStringLiteral("TIPO_UNIDADE")};
  std::array<std::pair<int, int>, 3> ordemNaListaELida;
  for (size_t k = 0; k < ordem.size(); ++k)
    ordemNaListaELida[k] = {itens->indiceCampo(ordem[k]), q.indiceCampo(ordem[k])};
  const int cIdLido = q.indiceCampo(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"));
  const int cNaLista = q.indiceCampo(QStringLiteral("NA_LISTA"));
  for (; !q.eof(); q.proximo()) {
    const auto r = naTela.constFind(inteiro(q.campo(cIdLido)));
    if (r == naTela.cend() || inteiro(q.campo(cNaLista)) != 1) return false;
    for (const auto& [naLista, lida] : ordemNaListaELida)
      if (itens->campo(*r, naLista).toString() != q.campo(lida).toString()) return false;
    linhas[*r] = paraTotais([&](size_t k) { return q.campo(totaisLidos[k]); });
  }
  // The list's totals from its rows as they will stand, those read again in their places.
  const auto totais = totaisItens(linhas);
  if (!totais) return false;
  QHash<QString, QVariant> emTodas;
  for (size_t k = 0; k < CamposTotaisItens.size(); ++k) emTodas.insert(CamposTotaisItens[k], (*totais)[k]);
  q.irPara(0);
  return itens->relerLinhas(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), q, emTodas);
}

void DadosEstacao::fecharItens() {
  m_itensPendentes = false;
  Q_Itens->fechar();
  Q_Composicao->fechar();
}

void DadosEstacao::atualizarTotaisRomaneio() {
  if (m_adiamentos > 0) {
    m_totaisPendentes = true;
    return;
  }
  m_totaisPendentes = false;
  Q_Totais->fechar();
  Q_Totais->abrir();
}

DadosEstacao::LeiturasListas DadosEstacao::leiturasDasListas(bool pedidos, qint64 item, bool totais, bool veiculo) {
  LeiturasListas r;
  if (pedidos) r.consultas.push_back(Q_Pedidos->consultaDeAbertura());
  if (item != 0 && !m_estado.LendoMultiplasEtiquetas && !m_estado.vLendoPalletTendal) {
    if (std::unique_ptr<Consulta> q = consultaReleituraItens(item)) {
      r.releitura = q.get();
      r.consultas.push_back(std::move(q));
    }
  }
  if (totais) r.consultas.push_back(Q_Totais->consultaDeAbertura());
  if (veiculo) r.consultas.push_back(Q_Veiculo->consultaDeAbertura());
  return r;
}

void DadosEstacao::devolverReleitura(LeiturasListas& l) {
  // relerItens takes the statement built here while it stands for the lines on screen (see
  // consultaReleituraItens), until the reading's scope ends.
  if (!l.releitura || !m_releitura) return;
  for (std::unique_ptr<Consulta>& q : l.consultas)
    if (q.get() == l.releitura) m_releitura->consulta = std::move(q);
}

void DadosEstacao::anteciparLeituras(bool pedidos, qint64 item, bool totais, bool veiculo) {
  // Outside a transaction with results still kept: those the commit brought (a label written), and
  // the reads that follow take them; nothing to build again.
  if (!bancoPorNome(Q_Totais->nomeBanco).emTransacao() && Antecipacao(Q_Totais->nomeBanco).guardadas() > 0) return;
  LeiturasListas l = leiturasDasListas(pedidos, item, totais, veiculo);
  std::vector<const Consulta*> juntas;
  for (const auto& q : l.consultas) juntas.push_back(q.get());
  // Kept for as long as the reading's scope (AdiamentoListas) lives; none outside a reading. Inside
  // the reading's transaction they go right after its end, in the round trip of its COMMIT or
  // ROLLBACK.
  if (juntas.size() >= 2) {
    Antecipacao antecipacao(Q_Totais->nomeBanco);
    if (bancoPorNome(Q_Totais->nomeBanco).emTransacao()) antecipacao.aposConfirmar(juntas);
    else antecipacao.antecipar(juntas);
  }
  devolverReleitura(l);
}

void DadosEstacao::anteciparComListas(const Consulta& antes, bool pedidos, qint64 item) {
  if (m_adiamentos <= 0) return;
  LeiturasListas l = leiturasDasListas(pedidos, item, false, false);
  std::vector<const Consulta*> juntas{&antes};
  for (const auto& q : l.consultas) juntas.push_back(q.get());
  if (juntas.size() >= 2) Antecipacao(Q_Totais->nomeBanco).antecipar(juntas);
  devolverReleitura(l);
}

void DadosEstacao::anteciparListas(qint64 item) {
  if (m_adiamentos <= 0) return;
  // The vehicle's figures, when the panel checks the truck's capacity, are read again right after
  // the write's commit (not deferred): they go with the lists when these go with the commit.
  const bool veiculo =
      m_estado.abertura.utilizaValidacaoCapacidadeCarga && bancoPorNome(Q_Totais->nomeBanco).emTransacao();
  anteciparLeituras(true, item, true, veiculo);
}

void DadosEstacao::concluirAdiamento() {
  // The reads below follow one another (the order list's change loads the lines, and the lines the
  // totals): what waits goes ahead together, in one round trip. Each read clears its own pending
  // flag and any it does on the way.
  anteciparLeituras(m_pedidosPendentes, m_pedidosPendentes || m_itensPendentes ? itemAtual() : 0,
                    m_pedidosPendentes || m_itensPendentes || m_totaisPendentes);
  if (m_pedidosPendentes) reabrirPedidos();
  if (m_itensPendentes) carregarItensPedido();
  if (m_totaisPendentes) atualizarTotaisRomaneio();
}

AdiamentoListas::AdiamentoListas(DadosEstacao& dados)
    : m_dados(dados), m_antecipacao(std::make_unique<Antecipacao>(dados.Q_Totais->nomeBanco)) {
  ++m_dados.m_adiamentos;
}

AdiamentoListas::~AdiamentoListas() {
  if (--m_dados.m_adiamentos > 0) return;
  // A failure here (the connection lost) is not the reading's: it already ended, and raised its
  // own errors; the lists stay as they were shown.
  try {
    m_dados.concluirAdiamento();
  } catch (...) {
  }
  m_dados.m_releitura.reset();
}

void DadosEstacao::abrirVeiculo() {
  Q_Veiculo->fechar();
  Q_Veiculo->abrir();
}

void DadosEstacao::abrirComposicao() {
  Q_Composicao->fechar();
  Q_Composicao->abrir();
}

void DadosEstacao::abrirLinhasProducao() {
  Q_LinhasProducao->fechar();
  Q_LinhasProducao->abrir();
  m_estado.usuarioTemLinhaTendal = !Q_LinhasProducao->vazio();
}

qint64 DadosEstacao::pedidoAtual() const {
  if (!Q_Pedidos->ativo() || Q_Pedidos->vazio()) return 0;
  return inteiro(Q_Pedidos->campo(QStringLiteral("SEQUENCIAL_PEDIDO")));
}

qint64 DadosEstacao::itemAtual() const {
  if (!Q_Itens->ativo() || Q_Itens->vazio()) return 0;
  return inteiro(Q_Itens->campo(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")));
}

QString DadosEstacao::situacaoPedidoAtual() const {
  if (!Q_Pedidos->ativo() || Q_Pedidos->vazio()) return {};
  return Q_Pedidos->campo(QStringLiteral("SITUACAO")).toString();
}

bool DadosEstacao::existeEmpresaDoCliente(const QString& cgc) {
  QString digitos;
  for (QChar c : cgc)
    if (c.isDigit()) digitos += c;
  if (digitos.isEmpty()) return false;
  return valorUnico(P + QStringLiteral(" SELECT 1 FROM kovra_fis.empresa"
                                       " WHERE regexp_replace(coalesce(cgc, cnpj, ''), '[^0-9]', '', 'g') = :CGC LIMIT 1"),
                    {{QStringLiteral("CGC"), digitos}})
      .isValid();
}

}  // namespace kovra
