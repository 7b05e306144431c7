-- Stored routines of the shared database that the shipping screens call. Package routines
-- OWNER.PACKAGE.ROUTINE are functions owner.package__routine. None commits: the caller owns the
-- transaction.

------------------------------------------------------------------------------------------------
-- kovra
------------------------------------------------------------------------------------------------

-- Companies each plant user may work for, granted by the administrator (plant users read it).
-- A user with no row here works for no company.
CREATE TABLE IF NOT EXISTS kovra.usuario_empresa (
  usuario        text   NOT NULL,
  codigo_empresa bigint NOT NULL,
  PRIMARY KEY (usuario, codigo_empresa)
);

-- KOVRA.PERMISSAO_EMPRESA: 1 when the session's user may work for the company (it exists and a row
-- of kovra.usuario_empresa grants it to the user), else 0.
CREATE OR REPLACE FUNCTION kovra.permissao_empresa(p_empresa numeric) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT CASE
           WHEN p_empresa IS NULL THEN 0
           WHEN NOT EXISTS (SELECT 1 FROM kovra_fis.empresa e WHERE e.codigo_empresa = p_empresa::bigint) THEN 0
           WHEN EXISTS (SELECT 1 FROM kovra.usuario_empresa u
                         WHERE upper(u.usuario) = kovra.usuario() AND u.codigo_empresa = p_empresa::bigint) THEN 1
           ELSE 0 END
$$;

-- KOVRA.PKG_KOVRA.GET_NO_INSERT / GET_NO_UPDATE / GET_NO_DELETE: 1 when the session may not
-- insert, change or delete in the record editors and lists. The restrictions are session state,
-- set by the host (or a login step) with the matching SET_ routine; unset reads as 0.
CREATE OR REPLACE FUNCTION kovra.pkg_kovra__get_no_insert() RETURNS integer
LANGUAGE sql STABLE AS $$ SELECT CASE WHEN current_setting('kovra.no_insert', true) = '1' THEN 1 ELSE 0 END $$;
CREATE OR REPLACE FUNCTION kovra.pkg_kovra__get_no_update() RETURNS integer
LANGUAGE sql STABLE AS $$ SELECT CASE WHEN current_setting('kovra.no_update', true) = '1' THEN 1 ELSE 0 END $$;
CREATE OR REPLACE FUNCTION kovra.pkg_kovra__get_no_delete() RETURNS integer
LANGUAGE sql STABLE AS $$ SELECT CASE WHEN current_setting('kovra.no_delete', true) = '1' THEN 1 ELSE 0 END $$;
CREATE OR REPLACE FUNCTION kovra.pkg_kovra__set_no_insert(p_valor numeric) RETURNS void
LANGUAGE sql VOLATILE AS $$ SELECT set_config('kovra.no_insert', CASE WHEN p_valor = 1 THEN '1' ELSE '0' END, false) $$;
CREATE OR REPLACE FUNCTION kovra.pkg_kovra__set_no_update(p_valor numeric) RETURNS void
LANGUAGE sql VOLATILE AS $$ SELECT set_config('kovra.no_update', CASE WHEN p_valor = 1 THEN '1' ELSE '0' END, false) $$;
CREATE OR REPLACE FUNCTION kovra.pkg_kovra__set_no_delete(p_valor numeric) RETURNS void
LANGUAGE sql VOLATILE AS $$ SELECT set_config('kovra.no_delete', CASE WHEN p_valor = 1 THEN '1' ELSE '0' END, false) $$;

-- KOVRA.SO_NUMERO: only the digits of a text (null when there are none).
CREATE OR REPLACE FUNCTION kovra.so_numero(p_texto text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT nullif(regexp_replace(coalesce(p_texto, ''), '[^0-9]', '', 'g'), '') $$;

-- KOVRA.DIFERENCA_DATA_HORA: the time between two date-times (never negative);
-- KOVRA.HORAS: that time in whole hours.
CREATE OR REPLACE FUNCTION kovra.diferenca_data_hora(p_inicio timestamp, p_fim timestamp) RETURNS interval
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p_fim >= p_inicio THEN p_fim - p_inicio ELSE p_inicio - p_fim END
$$;
CREATE OR REPLACE FUNCTION kovra.horas(p_intervalo interval) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT trunc(extract(epoch FROM p_intervalo) / 3600) $$;

-- KOVRA.PKG_RPL.ENABLE_REPLICATION_MODE / DISABLE_REPLICATION_MODE: the session's replication
-- mode, which the station's writer turns on around its direct update of a stock unit's shipped
-- weight. Any session may turn it on, so nothing that guards the shipped labels depends on it:
-- the linking of stock units, the box-ships-once check, the row's company and the line totals
-- (41_gatilhos.sql) run whatever the mode. The switch lasts at most to the end of the transaction
-- that turned it on (commit or rollback).
CREATE OR REPLACE FUNCTION kovra.pkg_rpl__enable_replication_mode() RETURNS void
LANGUAGE sql VOLATILE AS $$ SELECT set_config('kovra.replicacao', '1', true) $$;
CREATE OR REPLACE FUNCTION kovra.pkg_rpl__disable_replication_mode() RETURNS void
LANGUAGE sql VOLATILE AS $$ SELECT set_config('kovra.replicacao', '0', true) $$;
CREATE OR REPLACE FUNCTION kovra.pkg_rpl__replication_mode() RETURNS integer
LANGUAGE sql STABLE AS $$ SELECT CASE WHEN current_setting('kovra.replicacao', true) = '1' THEN 1 ELSE 0 END $$;

------------------------------------------------------------------------------------------------
-- kovra_ven
------------------------------------------------------------------------------------------------

-- KOVRA_VEN.PKG_LAYOUT_EXP.SETAR_DATA_UTILIZACAO: stamps the last use of a label layout.
CREATE OR REPLACE FUNCTION kovra_ven.pkg_layout_exp__setar_data_utilizacao(p_id_layout_exp numeric) RETURNS void
LANGUAGE sql VOLATILE AS $$
  UPDATE kovra_ven.layout_exp SET data_utilizacao = kovra.sysdate() WHERE id_layout_exp = p_id_layout_exp::bigint
$$;

-- KOVRA_VEN.PESO_BRUTO_PRODUTO: gross weight of a net weight of the product: the net weight plus
-- the tare of p_qtd_pc pieces (individual packaging) in p_qtd_cx boxes (collective packaging and
-- the box itself). Pieces default to the product's pieces per box, boxes to 1. With a net weight
-- of 0 it is the tare alone.
CREATE OR REPLACE FUNCTION kovra_ven.peso_bruto_produto(p_sequencial_produto numeric, p_peso numeric,
    p_qtd_pc numeric DEFAULT NULL, p_qtd_cx numeric DEFAULT NULL) RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT coalesce(p_peso, 0)
       + coalesce(p.embalagem_individual, 0) * coalesce(p_qtd_pc, nullif(p.quantidade_embalagem, 0), 1)
       + (coalesce(p.embalagem_coletiva, 0) + coalesce(e.peso, 0)) * coalesce(p_qtd_cx, 1)
    FROM kovra_ven.produto p
    LEFT JOIN kovra_ven.embalagem e ON e.id_embalagem = p.id_embalagem
   WHERE p.sequencial_produto = p_sequencial_produto::bigint
$$;

-- KOVRA_VEN.PESO_BRUTO_PRODUTO_EXPEDIDO: gross weight shipped on an order line: each shipped
-- label's net weight plus its tare (the label's own, else its stock unit's, else the product's).
CREATE OR REPLACE FUNCTION kovra_ven.peso_bruto_produto_expedido(p_sequencial_item_pedido numeric) RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT coalesce(sum(coalesce(ipl.peso, 0)
           + coalesce(nullif(ipl.tara, 0), le.tara_total,
                      kovra_ven.peso_bruto_produto(ipl.sequencial_produto, 0, ipl.quantidade, 1), 0)), 0)
    FROM kovra_ven.item_pedido_lote ipl
    LEFT JOIN kovra_pcp.lote_entrada le ON le.id_item_pedido_lote = ipl.id_item_pedido_lote
   WHERE ipl.sequencial_item_pedido = p_sequencial_item_pedido::bigint
$$;

-- KOVRA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO: the order line's shipped totals equal its
-- shipped-label rows: QUANTIDADE_EXPEDIDO = number of rows (sum of their QUANTIDADE when the
-- line's product counts shipped quantity, APURACAO_QUANTIDADE_EXPEDIDA = 1), QUANTIDADE_PESO = sum
-- of their PESO. The triggers of the rows keep them so at every write (41_gatilhos.sql), so with
-- p_opcao = 1, the call the station's writer makes after every row it writes, the routine only
-- takes the line's lock: a label costs the same on a line of 10,000 boxes as on an empty one.
-- Without it (line closing, reversal) the totals are summed again from the rows, which also puts
-- right a line whose totals someone overwrote. The line is locked first, so two sessions on the
-- same line run one after the other and the second sees the first's rows.
CREATE OR REPLACE FUNCTION kovra_ven.pkg_item_pedido_lote__atualiza_item_pedido(
    p_sequencial_item_pedido numeric, p_opcao numeric DEFAULT NULL) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  v_produto bigint;
  v_apura   smallint;
BEGIN
  SELECT ip.sequencial_produto INTO v_produto
    FROM kovra_ven.item_pedido ip WHERE ip.sequencial_item_pedido = p_sequencial_item_pedido::bigint FOR NO KEY UPDATE;
  IF NOT FOUND OR coalesce(p_opcao, 0) = 1 THEN
    RETURN;
  END IF;
  SELECT coalesce(p.apuracao_quantidade_expedida, 0) INTO v_apura
    FROM kovra_ven.produto p WHERE p.sequencial_produto = v_produto;
  UPDATE kovra_ven.item_pedido ip
     SET quantidade_expedido = t.quantidade, quantidade_peso = t.peso
    FROM (SELECT CASE WHEN coalesce(v_apura, 0) = 1 THEN coalesce(sum(coalesce(l.quantidade, 0)), 0)
                      ELSE count(*) END AS quantidade,
                 coalesce(sum(coalesce(l.peso, 0)), 0) AS peso
            FROM kovra_ven.item_pedido_lote l
           WHERE l.sequencial_item_pedido = p_sequencial_item_pedido::bigint) t
   WHERE ip.sequencial_item_pedido = p_sequencial_item_pedido::bigint
     AND (ip.quantidade_expedido IS DISTINCT FROM t.quantidade OR ip.quantidade_peso IS DISTINCT FROM t.peso);
  -- The line's share of its manifest's totals (41_gatilhos.sql).
  PERFORM kovra_ven.refazer_figuras_romaneio(p_sequencial_item_pedido::bigint);
END $$;

-- KOVRA_VEN.PKG_ITEM_PEDIDO_LOTE.SET_RECEPCAO_TRIANGULAR: marks, for the rest of the transaction,
-- that the line being closed belongs to a triangular export (read back with GET_).
CREATE OR REPLACE FUNCTION kovra_ven.pkg_item_pedido_lote__set_recepcao_triangular(p_valor numeric) RETURNS void
LANGUAGE sql VOLATILE AS $$ SELECT set_config('kovra.recepcao_triangular', coalesce(p_valor, 0)::bigint::text, true) $$;
CREATE OR REPLACE FUNCTION kovra_ven.pkg_item_pedido_lote__get_recepcao_triangular() RETURNS integer
LANGUAGE sql STABLE AS $$ SELECT CASE WHEN current_setting('kovra.recepcao_triangular', true) = '1' THEN 1 ELSE 0 END $$;

-- KOVRA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_PEDIDO_SIMILAR / DESFAZER_PEDIDO_SIMILAR: apply and undo
-- the load closing on the orders similar to the given one (orders of the same customer, manifest
-- and company that are billed together). Closing marks them FECHADO = 1; undoing clears it.
-- Sets FECHADO on the given order and its similar ones, leaving alone orders in the situation given.
CREATE OR REPLACE FUNCTION kovra_ven.marcar_pedidos_similares(p_sequencial_pedido numeric, p_fechado integer,
    p_situacao_intocada text) RETURNS void
LANGUAGE sql VOLATILE AS $$
  UPDATE kovra_ven.pedido s SET fechado = p_fechado
    FROM kovra_ven.pedido p
   WHERE p.sequencial_pedido = p_sequencial_pedido::bigint
     AND s.sequencial_romaneio = p.sequencial_romaneio AND s.codigo_cliente = p.codigo_cliente
     AND s.codigo_empresa = p.codigo_empresa AND coalesce(s.situacao, ' ') <> p_situacao_intocada
$$;
-- Closing leaves cancelled orders alone; undoing it leaves invoiced orders closed.
CREATE OR REPLACE FUNCTION kovra_ven.pkg_item_pedido_lote__atualiza_pedido_similar(p_sequencial_pedido numeric) RETURNS void
LANGUAGE sql VOLATILE AS $$ SELECT kovra_ven.marcar_pedidos_similares(p_sequencial_pedido, 1, 'C') $$;
CREATE OR REPLACE FUNCTION kovra_ven.pkg_item_pedido_lote__desfazer_pedido_similar(p_sequencial_pedido numeric) RETURNS void
LANGUAGE sql VOLATILE AS $$ SELECT kovra_ven.marcar_pedidos_similares(p_sequencial_pedido, 0, 'F') $$;

-- KOVRA_VEN.PKG_ROMANEIO.ENCERRAR_EXPEDICAO_ROMANEIO: ends the shipping of a manifest: every order
-- line of its orders still open (EXPEDIDO = 0) is ended, and remembered as ended by this step.
CREATE OR REPLACE FUNCTION kovra_ven.pkg_romaneio__encerrar_expedicao_romaneio(p_sequencial_romaneio numeric) RETURNS void
LANGUAGE sql VOLATILE AS $$
  UPDATE kovra_ven.item_pedido ip SET expedido = 1, expedido_encerramento = 1
    FROM kovra_ven.pedido p
   WHERE p.sequencial_pedido = ip.sequencial_pedido AND p.sequencial_romaneio = p_sequencial_romaneio::bigint
     AND coalesce(ip.expedido, 0) = 0
$$;

-- KOVRA_VEN.PKG_ROMANEIO.DESFAZ_ENCERR_EXPED_ROMANEIO: reopens the lines that the ending closed.
CREATE OR REPLACE FUNCTION kovra_ven.pkg_romaneio__desfaz_encerr_exped_romaneio(p_sequencial_romaneio numeric) RETURNS void
LANGUAGE sql VOLATILE AS $$
  UPDATE kovra_ven.item_pedido ip SET expedido = 0, expedido_encerramento = 0
    FROM kovra_ven.pedido p
   WHERE p.sequencial_pedido = ip.sequencial_pedido AND p.sequencial_romaneio = p_sequencial_romaneio::bigint
     AND coalesce(ip.expedido_encerramento, 0) = 1
$$;

-- KOVRA_VEN.PKG_ROMANEIO.CONCATENA_AGENTE: the sales representatives of a manifest's orders as one
-- text, by code, separated by " / ".
CREATE OR REPLACE FUNCTION kovra_ven.pkg_romaneio__concatena_agente(p_sequencial_romaneio numeric) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT string_agg(coalesce(nullif(trim(r.nome_fantasia), ''), r.razao_social), ' / ' ORDER BY r.codigo_representante)
    FROM (SELECT DISTINCT p.codigo_representante FROM kovra_ven.pedido p
           WHERE p.sequencial_romaneio = p_sequencial_romaneio::bigint AND p.codigo_representante IS NOT NULL) c
    JOIN kovra_fin.representante r ON r.codigo_representante = c.codigo_representante
$$;

-- KOVRA_VEN.PKG_PRODUTO.PPL_COMPOSICAO: the components of a composite product kept in a stock
-- place (any stock place when none is given); with p_recursivo = 1 the components of composite
-- components too.
CREATE OR REPLACE FUNCTION kovra_ven.pkg_produto__ppl_composicao(p_sequencial_produto numeric,
    p_codigo_almoxarifado numeric DEFAULT NULL, p_recursivo numeric DEFAULT 1)
  RETURNS TABLE (sequencial_produto bigint, sequencial_produto_filho bigint, quantidade numeric,
                 percentual_peso numeric, codigo_almoxarifado bigint, nivel integer)
LANGUAGE sql STABLE AS $$
  WITH RECURSIVE c AS (
    SELECT k.sequencial_produto, k.sequencial_produto_filho, k.quantidade, k.percentual_peso,
           k.codigo_almoxarifado, 1 AS nivel
      FROM kovra_ven.composicao k
     WHERE k.sequencial_produto = p_sequencial_produto::bigint
       AND (p_codigo_almoxarifado IS NULL OR k.codigo_almoxarifado IS NULL OR k.codigo_almoxarifado = p_codigo_almoxarifado::bigint)
    UNION ALL
    SELECT k.sequencial_produto, k.sequencial_produto_filho, k.quantidade, k.percentual_peso,
           k.codigo_almoxarifado, c.nivel + 1
      FROM kovra_ven.composicao k JOIN c ON k.sequencial_produto = c.sequencial_produto_filho
     WHERE coalesce(p_recursivo, 0) = 1 AND c.nivel < 10
       AND (p_codigo_almoxarifado IS NULL OR k.codigo_almoxarifado IS NULL OR k.codigo_almoxarifado = p_codigo_almoxarifado::bigint))
  SELECT * FROM c
$$;

------------------------------------------------------------------------------------------------
-- kovra_pcp
------------------------------------------------------------------------------------------------

-- KOVRA_PCP.PKG_LOTE_ENTRADA.INCLUIR_CONTA_CORRENTE: books one stock movement of a stock unit in
-- the stock ledger kovra_mat.conta_corrente. p_entrada_saida is "E" (into stock) or "S" (out of
-- stock); out-movements are booked with negative quantity and weight.
CREATE OR REPLACE FUNCTION kovra_pcp.pkg_lote_entrada__incluir_conta_corrente(
    p_data timestamp, p_especie_movimento text, p_id_lote_entrada numeric, p_peso numeric,
    p_sequencial_produto numeric, p_tipo_movimento numeric, p_numero_caixa text,
    p_valor1 numeric, p_valor2 numeric, p_valor3 numeric, p_codigo_empresa numeric,
    p_id_parametro_lote numeric, p_quantidade numeric, p_id_linha_producao numeric,
    p_codigo_almoxarifado numeric, p_valor4 numeric, p_valor5 numeric, p_entrada_saida text,
    p_documento text DEFAULT NULL, p_opcao numeric DEFAULT NULL) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  v_sinal numeric;
BEGIN
  IF upper(coalesce(p_entrada_saida, '')) NOT IN ('E', 'S') THEN
    RAISE EXCEPTION 'Movimento de estoque inválido: %', coalesce(p_entrada_saida, '(vazio)');
  END IF;
  v_sinal := CASE WHEN upper(p_entrada_saida) = 'S' THEN -1 ELSE 1 END;
  INSERT INTO kovra_mat.conta_corrente (codigo_empresa, id_lote_entrada, sequencial_produto,
      codigo_tipo_movimentacao, codigo_almoxarifado, quantidade, peso, data, usuario, origem_movimento)
  VALUES (coalesce(p_codigo_empresa, kovra.pkg_kovra__get_empresa()), p_id_lote_entrada, p_sequencial_produto,
      p_tipo_movimento, p_codigo_almoxarifado, v_sinal * coalesce(p_quantidade, 1), v_sinal * coalesce(p_peso, 0),
      coalesce(p_data, kovra.sysdate()), kovra.usuario(),
      upper(p_entrada_saida) || coalesce(' ' || p_especie_movimento, '') || coalesce(' ' || p_numero_caixa, ''));
END $$;

-- KOVRA_PCP.PKG_LOTE_ENTRADA.ETIQUETAS_CAMPANHA_FIFO: fills the caller's KOVRA.CLAUSULA_IN key 97
-- with the ids of the stock units reserved for first-in-first-out campaigns of a product
-- (SEQUENCIAL_PRODUTO) in a company: those of the given campaign, or of every current campaign of
-- the product when the campaign is 0. A campaign reserves, oldest first, as many matching units as
-- its available quantity minus the boxes already shipped on its open orders. Ranges are whole days:
-- a unit whose date falls on the last day of the range is in it, whatever its time of day.
-- The station calls it before every oldest-stock look-up: the list is brought to the new set by
-- removing and adding only what changed, so a campaign's reservation is not rewritten for every
-- label read.
CREATE OR REPLACE FUNCTION kovra_pcp.pkg_lote_entrada__etiquetas_campanha_fifo(p_codigo_empresa numeric,
    p_sequencial_produto numeric, p_id_campanha_fifo numeric) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  c record;
  v_reservado numeric;
  v_hoje timestamp := date_trunc('day', kovra.sysdate());
  v_ids bigint[] := '{}';
  v_novo numeric[];
  v_atual numeric[];
  v_havia boolean;
BEGIN
  -- Whether the session's list holds anything: kept in the session's setting, which a rollback
  -- (of the transaction or to a savepoint) takes back with the list's own changes.
  v_havia := coalesce(current_setting('kovra.reserva_campanha', true), '') = '1';
  FOR c IN
    SELECT cf.id_campanha_fifo, upper(coalesce(cf.tipo_faixa, 'C')) AS tipo_faixa, i.quantidade_disponivel,
           date_trunc('day', i.data_producao_inicial) AS producao_inicial,
           date_trunc('day', i.data_producao_final) AS producao_final,
           date_trunc('day', i.data_validade_inicial) AS validade_inicial,
           date_trunc('day', i.data_validade_final) AS validade_final
      FROM kovra_ven.campanha_fifo cf
      JOIN kovra_ven.campanha_fifo_item i ON i.id_campanha_fifo = cf.id_campanha_fifo
     WHERE cf.codigo_empresa = p_codigo_empresa::bigint AND i.sequencial_produto = p_sequencial_produto::bigint
       AND (coalesce(p_id_campanha_fifo, 0) = 0 AND cf.data_vigencia_final >= v_hoje
            OR cf.id_campanha_fifo = p_id_campanha_fifo::bigint)
     ORDER BY cf.id_campanha_fifo
  LOOP
    SELECT coalesce(c.quantidade_disponivel, 0) - count(l.id_item_pedido_lote) INTO v_reservado
      FROM kovra_ven.item_pedido ip
      JOIN kovra_ven.pedido p ON p.sequencial_pedido = ip.sequencial_pedido
      JOIN kovra_ven.item_pedido_lote l ON l.sequencial_item_pedido = ip.sequencial_item_pedido
     WHERE ip.id_campanha_fifo = c.id_campanha_fifo AND coalesce(p.situacao, ' ') NOT IN ('F', 'C', 'R');
    IF v_reservado > 0 THEN
      v_ids := v_ids || ARRAY(
        SELECT le.id_lote_entrada
          FROM kovra_pcp.lote_entrada le
         WHERE le.sequencial_produto = p_sequencial_produto::bigint AND le.codigo_empresa = p_codigo_empresa::bigint
           AND coalesce(le.expedido, 0) = 0 AND coalesce(le.cancelado, 0) = 0 AND le.id_item_pedido_lote IS NULL
           AND le.data_validade >= v_hoje
           AND NOT EXISTS (SELECT 1 FROM kovra_pcp.parametro_lote pl
                            WHERE pl.id_parametro_lote = le.id_parametro_lote
                              AND (coalesce(pl.sobra_producao, 0) <> 0 OR coalesce(pl.permiti_expedir_sobra, 0) <> 0))
           AND (c.tipo_faixa = 'C'
                OR c.tipo_faixa = 'F' AND date_trunc('day', le.data_validade) BETWEEN c.validade_inicial AND c.validade_final
                OR c.tipo_faixa = 'P' AND date_trunc('day', le.data_impressa) BETWEEN c.producao_inicial AND c.producao_final)
         ORDER BY coalesce(le.data_impressa, le.data_producao), le.id_lote_entrada
         LIMIT v_reservado);
    END IF;
  END LOOP;
  -- Nothing to reserve and nothing reserved (most calls: products without a current campaign):
  -- the list is not even read.
  IF cardinality(v_ids) = 0 AND NOT v_havia THEN
    RETURN;
  END IF;
  -- The list as it stands is read once; most other calls find it already right (the same
  -- reservation as for the last label) and write nothing.
  SELECT coalesce(array_agg(ci.numero ORDER BY ci.numero), '{}') INTO v_atual
    FROM kovra.clausula_in ci WHERE ci.chave = 97;
  SELECT coalesce(array_agg(DISTINCT u.id::numeric ORDER BY u.id::numeric), '{}') INTO v_novo FROM unnest(v_ids) u(id);
  PERFORM set_config('kovra.reserva_campanha', CASE WHEN cardinality(v_novo) > 0 THEN '1' ELSE '' END, false);
  IF v_atual IS NOT DISTINCT FROM v_novo THEN
    RETURN;
  END IF;
  -- Both sides are probed as hashed sets, whatever plan the statements get.
  DELETE FROM kovra.clausula_in ci
   WHERE ci.chave = 97 AND (ci.numero IS NULL OR ci.numero NOT IN (SELECT u.id FROM unnest(v_novo) u(id)));
  INSERT INTO kovra.clausula_in (chave, numero)
  SELECT 97, u.id FROM unnest(v_novo) u(id)
   WHERE u.id NOT IN (SELECT u2.n FROM unnest(v_atual) u2(n) WHERE u2.n IS NOT NULL);
END $$;

-- The current first-in-first-out campaigns of a product, with what the loading station's campaign
-- check needs to know about the box p_numero_caixa of company p_codigo_empresa, in campaign order:
-- the reservation left (the item's available quantity less the labels shipped on open orders of
-- the campaign), whether the box is one the campaign takes (a unit of the product that may still
-- leave, within the item's range), and for such a box the campaign's units that may still leave,
-- counted up to one past the reservation (all the decision needs). Most products have no current
-- campaign: then one probe answers, and the rest is neither planned nor set up for the label.
CREATE OR REPLACE FUNCTION kovra_ven.campanhas_fifo_caixa(p_numero_caixa text, p_codigo_empresa bigint,
    p_sequencial_produto bigint)
RETURNS TABLE (id_campanha_fifo bigint, descricao text, reservada numeric, na_campanha boolean, caixas bigint)
LANGUAGE plpgsql VOLATILE AS $$
#variable_conflict use_column
DECLARE
  v_hoje timestamp := date_trunc('day', kovra.sysdate());
BEGIN
  IF NOT EXISTS (SELECT 1 FROM kovra_ven.campanha_fifo_item i
                   JOIN kovra_ven.campanha_fifo cf ON cf.id_campanha_fifo = i.id_campanha_fifo
                  WHERE i.sequencial_produto = p_sequencial_produto AND cf.codigo_empresa = p_codigo_empresa
                    AND cf.data_vigencia_final >= v_hoje) THEN
    RETURN;
  END IF;
  RETURN QUERY
  -- The box's own stock units are read first, by their number alone (its index).
  WITH unidades AS MATERIALIZED (
     SELECT * FROM kovra_pcp.lote_entrada u WHERE u.numero_caixa = p_numero_caixa AND u.codigo_empresa = p_codigo_empresa),
   caixa AS (
     SELECT le.data_validade, le.data_impressa FROM unidades le
      WHERE le.sequencial_produto = p_sequencial_produto
        AND COALESCE(le.expedido, 0) = 0 AND COALESCE(le.cancelado, 0) = 0
        AND le.id_item_pedido_lote IS NULL
        AND le.data_validade >= v_hoje
        AND NOT EXISTS (SELECT 1 FROM kovra_pcp.parametro_lote pl
                         WHERE pl.id_parametro_lote = le.id_parametro_lote
                           AND (COALESCE(pl.sobra_producao, 0) <> 0 OR COALESCE(pl.permiti_expedir_sobra, 0) <> 0)))
  SELECT cf.id_campanha_fifo, cf.descricao, r.reservada, n.na_campanha,
         CASE WHEN n.na_campanha THEN (SELECT count(*) FROM (SELECT 1
           FROM kovra_pcp.lote_entrada le
          WHERE le.sequencial_produto = i.sequencial_produto AND le.codigo_empresa = cf.codigo_empresa
            AND COALESCE(le.expedido, 0) = 0 AND COALESCE(le.cancelado, 0) = 0
            AND le.id_item_pedido_lote IS NULL
            AND le.data_validade >= v_hoje
            AND NOT EXISTS (SELECT 1 FROM kovra_pcp.parametro_lote pl
                             WHERE pl.id_parametro_lote = le.id_parametro_lote
                               AND (COALESCE(pl.sobra_producao, 0) <> 0 OR COALESCE(pl.permiti_expedir_sobra, 0) <> 0))
            AND (upper(COALESCE(cf.tipo_faixa, 'C')) = 'C'
                 OR upper(cf.tipo_faixa) = 'F' AND date_trunc('day', le.data_validade)
                    BETWEEN date_trunc('day', i.data_validade_inicial) AND date_trunc('day', i.data_validade_final)
                 OR upper(cf.tipo_faixa) = 'P' AND date_trunc('day', le.data_impressa)
                    BETWEEN date_trunc('day', i.data_producao_inicial) AND date_trunc('day', i.data_producao_final))
          LIMIT GREATEST(r.reservada, 0)::bigint + 1) x) ELSE 0 END
    FROM kovra_ven.campanha_fifo cf
    JOIN kovra_ven.campanha_fifo_item i ON i.id_campanha_fifo = cf.id_campanha_fifo
    CROSS JOIN LATERAL (SELECT COALESCE(i.quantidade_disponivel, 0)
           - (SELECT count(*) FROM kovra_ven.item_pedido ip
                JOIN kovra_ven.pedido p ON p.sequencial_pedido = ip.sequencial_pedido
                JOIN kovra_ven.item_pedido_lote l ON l.sequencial_item_pedido = ip.sequencial_item_pedido
               WHERE ip.id_campanha_fifo = cf.id_campanha_fifo
                 AND COALESCE(p.situacao, ' ') NOT IN ('F', 'C', 'R')) AS reservada) r
    CROSS JOIN LATERAL (SELECT EXISTS (SELECT 1 FROM caixa le WHERE
          upper(COALESCE(cf.tipo_faixa, 'C')) = 'C'
          OR upper(cf.tipo_faixa) = 'F' AND date_trunc('day', le.data_validade)
             BETWEEN date_trunc('day', i.data_validade_inicial) AND date_trunc('day', i.data_validade_final)
          OR upper(cf.tipo_faixa) = 'P' AND date_trunc('day', le.data_impressa)
             BETWEEN date_trunc('day', i.data_producao_inicial) AND date_trunc('day', i.data_producao_final)
         ) AS na_campanha) n
   WHERE cf.codigo_empresa = p_codigo_empresa AND i.sequencial_produto = p_sequencial_produto
     AND cf.data_vigencia_final >= v_hoje
   ORDER BY cf.id_campanha_fifo;
END $$;

-- The oldest stock of a product for the first-in-first-out rules of the loading station, one call
-- per label read: the campaign reservation of the session's KOVRA.CLAUSULA_IN key 97 is brought up
-- to date first (ETIQUETAS_CAMPANHA_FIFO), then one look-up walks the product's stock in date order
-- on its partial index and stops at the first unit that may leave. A unit may leave when it is in
-- stock (not shipped nor cancelled), in a warehouse of the company, on no order, not expired, not
-- blocked (by its flag or by the latest row of its blocking history), not a production leftover,
-- not from a customer return unless p_incluir_devolucao = 1. Inside a function the look-up's plan is
-- kept for the session instead of being made again for every label: its generic plan, always (the
-- server would otherwise keep planning the oldest-production look-up afresh at every call, 0.46
-- against 0.09 ms, whenever its first calls' plans were estimated cheaper than the generic one).
-- Sorting is off for it, so the plan is always the walk in date order that stops early, never a
-- sort of the product's whole stock (which the planner may prefer once it knows how much stock a
-- product has).
--
-- MENOR_DATA_VALIDADE_PEPS: the smallest validity among such units not reserved for a current
-- campaign of the product; null when there is none.
CREATE OR REPLACE FUNCTION kovra_pcp.menor_data_validade_peps(p_codigo_empresa numeric, p_sequencial_produto numeric,
    p_incluir_devolucao numeric) RETURNS timestamp
LANGUAGE plpgsql VOLATILE SET enable_sort = off SET plan_cache_mode = force_generic_plan AS $$
DECLARE
  v_hoje timestamp := date_trunc('day', kovra.sysdate());
  v_data timestamp;
  v_reservas boolean;
BEGIN
  PERFORM kovra_pcp.pkg_lote_entrada__etiquetas_campanha_fifo(p_codigo_empresa, p_sequencial_produto, 0);
  v_reservas := coalesce(current_setting('kovra.reserva_campanha', true), '') = '1';
  SELECT le.data_validade INTO v_data
    FROM kovra_pcp.lote_entrada le
   WHERE le.sequencial_produto = p_sequencial_produto::bigint
     AND coalesce(le.expedido, 0) = 0 AND coalesce(le.cancelado, 0) = 0
     AND le.codigo_almoxarifado IN (SELECT a.codigo_almoxarifado FROM kovra_mat.almoxarifado a
                                     WHERE a.codigo_empresa = p_codigo_empresa::bigint)
     AND le.id_item_pedido_lote IS NULL AND le.sequencial_item_pedido IS NULL
     AND le.data_validade >= v_hoje
     AND coalesce(le.bloqueado, 0) = 0
     AND coalesce((SELECT h.bloqueado FROM kovra_pcp.hist_bloqueio_lote_entrada h
                    WHERE h.id_lote_entrada = le.id_lote_entrada
                    ORDER BY h.data_operacao DESC, h.id_hist_bloqueio_lote_entrada DESC LIMIT 1), 0) <> 1
     AND NOT EXISTS (SELECT 1 FROM kovra_pcp.parametro_lote pl
                      WHERE pl.id_parametro_lote = le.id_parametro_lote
                        AND (coalesce(pl.sobra_producao, 0) <> 0 OR coalesce(pl.permiti_expedir_sobra, 0) <> 0))
     AND (p_incluir_devolucao = 1 OR le.id_item_lote_devolucao IS NULL)
     AND (NOT v_reservas OR le.id_lote_entrada NOT IN (SELECT ci.numero FROM kovra.clausula_in ci
                                                        WHERE ci.chave = 97 AND ci.numero IS NOT NULL))
   ORDER BY le.data_validade
   LIMIT 1;
  RETURN v_data;
END $$;

-- MENOR_DATA_PRODUCAO_PEPS: the smallest production date (the printed one, else DATA_PRODUCAO) on
-- or after p_data_criterio among such units: those reserved for campaign p_id_campanha_fifo when it
-- is above 0, else those not reserved for a current campaign of the product; null when none.
CREATE OR REPLACE FUNCTION kovra_pcp.menor_data_producao_peps(p_codigo_empresa numeric, p_sequencial_produto numeric,
    p_incluir_devolucao numeric, p_data_criterio timestamp, p_id_campanha_fifo numeric) RETURNS timestamp
LANGUAGE plpgsql VOLATILE SET enable_sort = off SET plan_cache_mode = force_generic_plan AS $$
DECLARE
  v_hoje timestamp := date_trunc('day', kovra.sysdate());
  v_campanha boolean := coalesce(p_id_campanha_fifo, 0) > 0;
  v_data timestamp;
  v_reservas boolean;
BEGIN
  PERFORM kovra_pcp.pkg_lote_entrada__etiquetas_campanha_fifo(p_codigo_empresa, p_sequencial_produto,
                                                              coalesce(p_id_campanha_fifo, 0));
  v_reservas := coalesce(current_setting('kovra.reserva_campanha', true), '') = '1';
  SELECT coalesce(le.data_impressa, le.data_producao) INTO v_data
    FROM kovra_pcp.lote_entrada le
   WHERE le.sequencial_produto = p_sequencial_produto::bigint
     AND coalesce(le.data_impressa, le.data_producao) >= p_data_criterio
     AND coalesce(le.expedido, 0) = 0 AND coalesce(le.cancelado, 0) = 0
     AND le.codigo_almoxarifado IN (SELECT a.codigo_almoxarifado FROM kovra_mat.almoxarifado a
                                     WHERE a.codigo_empresa = p_codigo_empresa::bigint)
     AND le.id_item_pedido_lote IS NULL AND le.sequencial_item_pedido IS NULL
     AND le.data_validade >= v_hoje
     AND coalesce(le.bloqueado, 0) = 0
     AND coalesce((SELECT h.bloqueado FROM kovra_pcp.hist_bloqueio_lote_entrada h
                    WHERE h.id_lote_entrada = le.id_lote_entrada
                    ORDER BY h.data_operacao DESC, h.id_hist_bloqueio_lote_entrada DESC LIMIT 1), 0) <> 1
     AND NOT EXISTS (SELECT 1 FROM kovra_pcp.parametro_lote pl
                      WHERE pl.id_parametro_lote = le.id_parametro_lote
                        AND (coalesce(pl.sobra_producao, 0) <> 0 OR coalesce(pl.permiti_expedir_sobra, 0) <> 0))
     AND (p_incluir_devolucao = 1 OR le.id_item_lote_devolucao IS NULL)
     AND (v_reservas AND le.id_lote_entrada IN (SELECT ci.numero FROM kovra.clausula_in ci
                                                 WHERE ci.chave = 97 AND ci.numero IS NOT NULL)) = v_campanha
   ORDER BY coalesce(le.data_impressa, le.data_producao)
   LIMIT 1;
  RETURN v_data;
END $$;

-- KOVRA_PCP.PKG_QUARTEIO.GERAR_QUARTEIO_AUTOMATICO: completes the quarter set of a carcass side
-- after one of its quarters was made (p_id_quarteio): every other piece of the side (1 hind
-- quarter, 2 ribs, 3 fore quarter) still missing is created with ORIGEM "A" (automatic), its
-- product taken from the quartering parameters of the animal kind when there is one.
CREATE OR REPLACE FUNCTION kovra_pcp.pkg_quarteio__gerar_quarteio_automatico(p_id_registro_abate numeric,
    p_banda numeric, p_id_quarteio numeric, p_sequencial_produto numeric) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  q kovra_pcp.quarteio%ROWTYPE;
BEGIN
  SELECT * INTO q FROM kovra_pcp.quarteio WHERE id_quarteio = p_id_quarteio::bigint;
  INSERT INTO kovra_pcp.quarteio (id_quarteio, id_registro_abate, banda, tipo_peca, sequencial_produto, origem,
                                  id_carcaca_pesagem, codigo_almoxarifado, id_endereco_almoxarifado,
                                  data_movimentacao, data_criacao, usuario_criacao)
  SELECT nextval('kovra_pcp.sq_quarteio'), p_id_registro_abate, p_banda, pc.peca,
         (SELECT pe.sequencial_produto FROM kovra_pcp.parametro_quarteio_especie pe
            JOIN kovra_pec.registro_abate ra ON ra.id_especie = pe.id_especie_gado
           WHERE ra.id_registro_abate = p_id_registro_abate::bigint AND pe.tipo_peca = pc.peca LIMIT 1),
         'A', q.id_carcaca_pesagem, q.codigo_almoxarifado, q.id_endereco_almoxarifado,
         kovra.sysdate(), kovra.sysdate(), kovra.usuario()
    FROM (VALUES (1), (2), (3)) pc(peca)
   WHERE NOT EXISTS (SELECT 1 FROM kovra_pcp.quarteio x
                      WHERE x.id_registro_abate = p_id_registro_abate::bigint AND x.banda = p_banda
                        AND x.tipo_peca IN (pc.peca, CASE WHEN pc.peca = 2 THEN 9 END)
                        AND x.data_estorno IS NULL)
     AND (q.tipo_peca IS NULL OR q.tipo_peca <> pc.peca);
END $$;

-- KOVRA_PCP.PKG_QUARTEIO.ESTORNAR_QUARTEIO_AUTOMATICO: undoes the automatic quartering of a
-- carcass side: its automatic quarters not yet reversed are marked reversed.
CREATE OR REPLACE FUNCTION kovra_pcp.pkg_quarteio__estornar_quarteio_automatico(p_id_registro_abate numeric,
    p_banda numeric) RETURNS void
LANGUAGE sql VOLATILE AS $$
  UPDATE kovra_pcp.quarteio SET data_estorno = kovra.sysdate(), usuario_estorno = kovra.usuario()
   WHERE id_registro_abate = p_id_registro_abate::bigint AND banda = p_banda AND origem = 'A'
     AND data_estorno IS NULL
$$;

-- KOVRA_PCP.PKG_PALLET.DESMONTAR_PALLET: takes a pallet apart: its stock units leave it (each one
-- logged in PALLET_LOG with OPERACAO 3, "pallet dismantled", which the station's palletization
-- rule reads) and the pallet is stamped as dismantled.
CREATE OR REPLACE FUNCTION kovra_pcp.pkg_pallet__desmontar_pallet(p_id_pallet numeric, p_opcao numeric DEFAULT 1) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  PERFORM 1 FROM kovra_pcp.pallet WHERE id_pallet = p_id_pallet::bigint FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Pallet % não encontrado.', p_id_pallet;
  END IF;
  INSERT INTO kovra_pcp.pallet_log (id_pallet, id_lote_entrada, operacao, data, usuario)
  SELECT p_id_pallet, le.id_lote_entrada, 3, kovra.sysdate(), kovra.usuario()
    FROM kovra_pcp.lote_entrada le WHERE le.id_pallet = p_id_pallet::bigint;
  UPDATE kovra_pcp.lote_entrada SET id_pallet = NULL WHERE id_pallet = p_id_pallet::bigint;
  UPDATE kovra_pcp.pallet SET data_desmontagem = kovra.sysdate() WHERE id_pallet = p_id_pallet::bigint;
END $$;

-- KOVRA_PCP.PKG_PARAMETRO_BALANCA_ITEM.SETAR_PORTA_SERIAL_BALANCA: stores the serial port found
-- for a station's scale.
CREATE OR REPLACE FUNCTION kovra_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca(
    p_id_parametro_balanca_item numeric, p_porta text) RETURNS void
LANGUAGE sql VOLATILE AS $$
  UPDATE kovra_pcp.parametro_balanca_item SET porta = p_porta
   WHERE id_parametro_balanca_item = p_id_parametro_balanca_item::bigint
$$;

------------------------------------------------------------------------------------------------
-- kovra_mat, kovra_pec, kovra_fis
------------------------------------------------------------------------------------------------

-- KOVRA_MAT.PKG_SALDO_ESTOQUE.VALIDA_BLOQUEIO_PRODUCAO: whether a stock unit may not be sold yet:
-- 1 = it lies in a cold chamber marked not available for sale, 2 = the material's release time
-- after production (HORAS_LIBERACAO_PRODUCAO) has not passed, 0 = free.
-- The loading station does not call it: its box look-up has already found the unit this would
-- search for again, and works out the same CASE on it in its own statement. PL/pgSQL, not SQL,
-- for a caller that runs it inside a statement: a SQL function that cannot be inlined is planned
-- again at each execution of its caller; PL/pgSQL keeps its plan for the session.
CREATE OR REPLACE FUNCTION kovra_mat.pkg_saldo_estoque__valida_bloqueio_producao(p_codigo_empresa numeric,
    p_codigo_material numeric, p_numero_caixa text) RETURNS integer
LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN coalesce((
    SELECT CASE
             WHEN coalesce(c.disponivel_venda, 1) = 0 THEN 1
             WHEN coalesce(m.horas_liberacao_producao, 0) > 0
                  AND coalesce(le.data_etiqueta, le.data_producao) + make_interval(secs => m.horas_liberacao_producao * 3600) > kovra.sysdate() THEN 2
             ELSE 0 END
      FROM kovra_pcp.lote_entrada le
      LEFT JOIN kovra_mat.endereco_almoxarifado ea ON ea.id_endereco_almoxarifado = le.id_endereco_almoxarifado
      LEFT JOIN kovra_mat.camara c ON c.id_camara = coalesce(le.id_camara, ea.id_camara)
      LEFT JOIN kovra_mat.material m ON m.codigo_material = p_codigo_material::bigint
     WHERE le.numero_caixa = p_numero_caixa AND le.codigo_empresa = p_codigo_empresa::bigint
       AND coalesce(le.cancelado, 0) = 0
     ORDER BY coalesce(le.expedido, 0), le.id_lote_entrada DESC
     LIMIT 1), 0);
END $$;

-- KOVRA_PEC.DESCLASSIFICA_DESTINO_ABATE: for a slaughter lot and a destination market, the
-- market's acronym when a carcass of the lot carries an anomaly that disqualifies it for that
-- market; null when the lot keeps the market.
CREATE OR REPLACE FUNCTION kovra_pec.desclassifica_destino_abate(p_id_lote_abate numeric, p_opcao numeric,
    p_id_destino_abate numeric) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT coalesce(d.sigla, d.descricao, p_id_destino_abate::text)
    FROM kovra_pec.destino_abate d
   WHERE d.id_destino_abate = p_id_destino_abate::bigint
     AND EXISTS (SELECT 1 FROM kovra_pec.registro_abate ra
                   JOIN kovra_pec.historico_anomalia ha ON ha.id_registro_abate = ra.id_registro_abate
                   JOIN kovra_pec.destino_abate_motivo m ON m.id_destino_abate = d.id_destino_abate
                        AND m.motivo_desclassificacao = ha.motivo_desclassificacao AND coalesce(m.desclassifica, 0) = 1
                  WHERE ra.id_lote_abate = p_id_lote_abate::bigint)
$$;

-- KOVRA_FIS.PKG_CTE_PEDIDO.SALDO_PEDIDO_CTE: the weight still available on a transport-document
-- order: its total weight less the labels shipped on the manifests that use it.
CREATE OR REPLACE FUNCTION kovra_fis.pkg_cte_pedido__saldo_pedido_cte(p_id_cte_pedido numeric) RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT coalesce(c.peso_total, 0) - coalesce((
           SELECT sum(coalesce(l.peso, 0))
             FROM kovra_ven.romaneio r
             JOIN kovra_ven.pedido p ON p.sequencial_romaneio = r.sequencial_romaneio
             JOIN kovra_ven.item_pedido ip ON ip.sequencial_pedido = p.sequencial_pedido
             JOIN kovra_ven.item_pedido_lote l ON l.sequencial_item_pedido = ip.sequencial_item_pedido
            WHERE r.id_cte_pedido = c.id_cte_pedido AND coalesce(r.situacao_romaneio, ' ') <> 'C'), 0)
    FROM kovra_fis.cte_pedido c WHERE c.id_cte_pedido = p_id_cte_pedido::bigint
$$;
