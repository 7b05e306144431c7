-- Views the screens read, and the session-private work table of the traceability label.
-- Views that take every column of a table (r.*) are dropped and created again, so a column added
-- to the table reaches the view when the schema is loaded again.

-- KOVRA_FRO.DESCRICAO_EQUIPAMENTO: the description of a vehicle, given its code.
CREATE OR REPLACE FUNCTION kovra_fro.descricao_equipamento(p_codigo numeric) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT coalesce(nullif(trim(e.descricao), ''), '') ||
         CASE WHEN e.numero_placa IS NOT NULL
              THEN CASE WHEN nullif(trim(e.descricao), '') IS NULL THEN '' ELSE ' - ' END || e.numero_placa
              ELSE '' END
    FROM kovra_fro.equipamento e WHERE e.codigo_equipamento = p_codigo::bigint
$$;

-- Load manifests with the descriptive columns the panel shows and checks. EXPEDIDO is the
-- manifest's own release flag (1 = released for shipping).
DROP VIEW IF EXISTS kovra_ven.v_romaneio;
CREATE VIEW kovra_ven.v_romaneio AS
  SELECT r.*,
         rv.nome                     AS regiao_nome,
         t.razao_social              AS razao_social_transportadora,
         fm.nome                     AS motorista_nome,
         fe.nome                     AS entregador_nome,
         fe2.nome                    AS entregador_nome2,
         kovra_fro.descricao_equipamento(r.codigo_veiculo) AS veiculo_descricao
    FROM kovra_ven.romaneio r
    LEFT JOIN kovra_fin.regiao_venda rv ON rv.sequencial_regiao_venda = r.sequencial_regiao_venda
    LEFT JOIN kovra_ven.transportadora t ON t.sequencial_transportadora = r.sequencial_transportadora
    LEFT JOIN kovra_rh.funcionario fm  ON fm.codigo_funcionario  = r.codigo_motorista
    LEFT JOIN kovra_rh.funcionario fe  ON fe.codigo_funcionario  = r.codigo_entregador
    LEFT JOIN kovra_rh.funcionario fe2 ON fe2.codigo_funcionario = r.codigo_entregador2;

DROP VIEW IF EXISTS kovra_ven.v_entidade;
CREATE VIEW kovra_ven.v_entidade AS
  SELECT e.* FROM kovra_ven.entidade e;

DROP VIEW IF EXISTS kovra_mat.v_almoxarifado;
CREATE VIEW kovra_mat.v_almoxarifado AS
  SELECT a.* FROM kovra_mat.almoxarifado a;

-- Blocking history of stock units with the reason and the sector that blocked them, and the
-- messages the loading station shows for a blocked box (MENSAGEM_ERRO) and for a blocked box found
-- on a pallet (MENSAGEM_ERRO_PALLET).
DROP VIEW IF EXISTS kovra_pcp.v_hist_bloqueio_lote_entrada;
CREATE VIEW kovra_pcp.v_hist_bloqueio_lote_entrada AS
  SELECT h.id_hist_bloqueio_lote_entrada, h.id_lote_entrada, h.bloqueado, h.data_operacao, h.usuario,
         mb.codigo_motivo_bloqueio, mb.descricao AS descricao_motivo_bloqueio,
         si.codigo_setor, si.descricao AS descricao_setor_industria,
         'Operação não permitida! Esse produto foi bloqueado pelo Setor: ' || coalesce(si.codigo_setor::text, '')
           || '-' || coalesce(si.descricao, '') || '! Pelo motivo: ' || coalesce(mb.codigo_motivo_bloqueio::text, '')
           || '-' || coalesce(mb.descricao, '') || '! Verifique!' AS mensagem_erro,
         'Operação não permitida! Esse produto foi bloqueado pelo Setor: ' || coalesce(si.codigo_setor::text, '')
           || '-' || coalesce(si.descricao, '') || '! Pelo motivo: ' || coalesce(mb.codigo_motivo_bloqueio::text, '')
           || '-' || coalesce(mb.descricao, '') || ' dentro deste Pallet! Verifique!' AS mensagem_erro_pallet
    FROM kovra_pcp.hist_bloqueio_lote_entrada h
    LEFT JOIN kovra_pcp.motivo_bloqueio mb ON mb.id_motivo_bloqueio = h.id_motivo_bloqueio
    LEFT JOIN kovra_pcp.setor_industria si ON si.id_setor_industria = h.id_setor_industria;

-- Stock position of every labelled unit.
DROP VIEW IF EXISTS kovra.v_posicao_etiqueta;
CREATE VIEW kovra.v_posicao_etiqueta AS
  SELECT le.id_lote_entrada, le.codigo_empresa, le.numero_caixa, le.sequencial_produto,
         p.codigo_produto, p.descricao AS descricao_produto,
         le.codigo_almoxarifado, a.nome AS nome_almoxarifado,
         le.id_camara, c.numero_camara, c.descricao AS descricao_camara,
         le.id_endereco_almoxarifado, ea.descricao AS endereco_almoxarifado,
         le.data_producao, le.data_etiqueta, le.data_validade, le.codigo_sif,
         le.peso, le.quantidade, le.numero_lote,
         coalesce(le.expedido, 0) AS expedido, coalesce(le.cancelado, 0) AS cancelado,
         coalesce(le.bloqueado, 0) AS bloqueado,
         CASE WHEN coalesce(le.expedido, 0) = 1 THEN ipl.data_movimentacao END AS data_movimentacao_saida,
         le.sequencial_item_pedido, le.id_item_pedido_lote
    FROM kovra_pcp.lote_entrada le
    LEFT JOIN kovra_ven.produto p ON p.sequencial_produto = le.sequencial_produto
    LEFT JOIN kovra_mat.almoxarifado a ON a.codigo_empresa = le.codigo_empresa AND a.codigo_almoxarifado = le.codigo_almoxarifado
    LEFT JOIN kovra_mat.camara c ON c.id_camara = le.id_camara
    LEFT JOIN kovra_mat.endereco_almoxarifado ea ON ea.id_endereco_almoxarifado = le.id_endereco_almoxarifado
    LEFT JOIN kovra_ven.item_pedido_lote ipl ON ipl.id_item_pedido_lote = le.id_item_pedido_lote;

-- Carcass pieces read for one traceability label: session-private (see 01_sessao.sql).
CREATE TABLE IF NOT EXISTS kovra_ven.item_pedido_lote_quarteio_tmp_dados (
  id_sessao         text NOT NULL DEFAULT kovra.id_sessao(),
  id_registro_abate bigint,
  tipo_peca         smallint,
  banda             smallint,
  numero_caixa      text,
  sequencial_produto bigint,
  peso              numeric
);
-- The piece and the side are the numbers of the quarters (KOVRA_PCP.QUARTEIO); a database loaded
-- when they were texts has them converted ("A"/"B" sides become 1/2), its view made again.
DO $$
BEGIN
  IF (SELECT format_type(atttypid, atttypmod) FROM pg_attribute
       WHERE attrelid = 'kovra_ven.item_pedido_lote_quarteio_tmp_dados'::regclass AND attname = 'tipo_peca') <> 'smallint'
     OR (SELECT format_type(atttypid, atttypmod) FROM pg_attribute
          WHERE attrelid = 'kovra_ven.item_pedido_lote_quarteio_tmp_dados'::regclass AND attname = 'banda') <> 'smallint' THEN
    DROP VIEW IF EXISTS kovra_ven.item_pedido_lote_quarteio_tmp;
    PERFORM kovra.alterar_tipo_coluna('kovra_ven.item_pedido_lote_quarteio_tmp_dados', 'tipo_peca', 'smallint',
      $c$CASE WHEN trim(tipo_peca) ~ '^[0-9]+$' THEN trim(tipo_peca)::smallint END$c$);
    PERFORM kovra.alterar_tipo_coluna('kovra_ven.item_pedido_lote_quarteio_tmp_dados', 'banda', 'smallint',
      $c$CASE upper(trim(banda)) WHEN 'A' THEN 1 WHEN 'B' THEN 2 WHEN '1' THEN 1 WHEN '2' THEN 2 END$c$);
  END IF;
END $$;
CREATE INDEX IF NOT EXISTS item_pedido_lote_quarteio_tmp_dados_sessao
  ON kovra_ven.item_pedido_lote_quarteio_tmp_dados (id_sessao, id_registro_abate);
CREATE OR REPLACE VIEW kovra_ven.item_pedido_lote_quarteio_tmp WITH (security_barrier) AS
  SELECT id_registro_abate, tipo_peca, banda, numero_caixa, sequencial_produto, peso
    FROM kovra_ven.item_pedido_lote_quarteio_tmp_dados WHERE id_sessao = kovra.id_sessao();
REVOKE ALL ON kovra_ven.item_pedido_lote_quarteio_tmp_dados FROM PUBLIC;
