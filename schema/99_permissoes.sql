-- Rights on the plant's tables (roles in 00_papeis_esquemas.sql).
--
-- Plant users (kovra_user) read every table and view of the plant's schemas but write only what
-- the module writes: the statements of the module's screens and devices and of the stored
-- routines they call with the caller's rights, the station, closing and integrations included.
-- Where the module writes a few columns of a table that holds more (prices, settings, other
-- screens' data), only those columns may be changed. Configuration (kovra.config_kovra), company
-- and station parameters, registers, label layouts, integration settings and the users' rights
-- and companies are written by the administrators only (kovra_administrador). The tables behind
-- the session-private views and the audit are reached only through their views and routines.
--
-- A new statement of the module that writes a table or column not listed here is refused with
-- "permission denied": add its right below and to the test that holds this list.

REVOKE ALL ON ALL TABLES IN SCHEMA
  kovra, kovra_ven, kovra_pcp, kovra_mat, kovra_fin, kovra_rh, kovra_pec, kovra_fis, kovra_nfe, kovra_fro
  FROM kovra_user, kovra_administrador, kovra_filtro;
GRANT SELECT ON ALL TABLES IN SCHEMA
  kovra, kovra_ven, kovra_pcp, kovra_mat, kovra_fin, kovra_rh, kovra_pec, kovra_fis, kovra_nfe, kovra_fro
  TO kovra_user, kovra_filtro;
GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA
  kovra, kovra_ven, kovra_pcp, kovra_mat, kovra_fin, kovra_rh, kovra_pec, kovra_fis, kovra_nfe, kovra_fro
  TO kovra_user, kovra_administrador;

-- Tables and sequences the loading role makes later in these schemas get the same reading
-- rights (their writing rights are granted here, by name).
ALTER DEFAULT PRIVILEGES IN SCHEMA
  kovra, kovra_ven, kovra_pcp, kovra_mat, kovra_fin, kovra_rh, kovra_pec, kovra_fis, kovra_nfe, kovra_fro
  GRANT SELECT ON TABLES TO kovra_user, kovra_filtro;
ALTER DEFAULT PRIVILEGES IN SCHEMA
  kovra, kovra_ven, kovra_pcp, kovra_mat, kovra_fin, kovra_rh, kovra_pec, kovra_fis, kovra_nfe, kovra_fro
  GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO kovra_administrador;
ALTER DEFAULT PRIVILEGES IN SCHEMA
  kovra, kovra_ven, kovra_pcp, kovra_mat, kovra_fin, kovra_rh, kovra_pec, kovra_fis, kovra_nfe, kovra_fro
  GRANT USAGE, SELECT ON SEQUENCES TO kovra_user, kovra_administrador;

-- Administrators write every table (the plant's registers and settings included).
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA
  kovra, kovra_ven, kovra_pcp, kovra_mat, kovra_fin, kovra_rh, kovra_pec, kovra_fis, kovra_nfe, kovra_fro
  TO kovra_administrador;

------------------------------------------------------------------------------------------------
-- What plant users write
------------------------------------------------------------------------------------------------

-- Session-private work tables, through their views: the host's session parameters, value lists,
-- carcass pieces of a traceability label.
GRANT INSERT, UPDATE, DELETE ON kovra.kovra_session, kovra.clausula_in, kovra_ven.item_pedido_lote_quarteio_tmp
  TO kovra_user, kovra_administrador;

-- Label-reading log; the error dialog's accounting inconsistencies.
GRANT INSERT ON kovra.log_leitura_etiqueta TO kovra_user;
GRANT DELETE ON kovra_fis.inconsistencia_contabilizacao TO kovra_user;

-- The panel: the manifest (weighing link, header at closing, seal at the closing reversal, hooks
-- and pallets at the station), its log and certificates, the maximum-load release and its
-- e-mail notification, the similar orders, the reopened truck weighing.
GRANT UPDATE ON kovra_ven.romaneio TO kovra_user;
GRANT INSERT ON kovra_ven.romaneio_log TO kovra_user;
GRANT UPDATE (data_termino, usuario_termino, data_desfazer_termino, usuario_desfazer_termino)
  ON kovra_ven.romaneio_log TO kovra_user;
GRANT INSERT, UPDATE, DELETE ON kovra_ven.romaneio_certificado TO kovra_user;
-- Releases are only ever added: none is changed or removed by the module.
GRANT INSERT ON kovra_ven.log_permissao_carga_exp TO kovra_user;
GRANT INSERT ON kovra.notificacao TO kovra_user;
GRANT UPDATE (fechado, expedido, situacao_sefaz_expedicao) ON kovra_ven.pedido TO kovra_user;
GRANT UPDATE (peso_bruto, data_peso_bruto, peso_liquido, peso_bruto_conferencia, data_conferencia_bruto,
              usuario_conferencia_bruto)
  ON kovra_pec.pesagem TO kovra_user;

-- The loading station: shipped labels and their reversal, the order lines' state and totals, the
-- lines' history (releases are cleared when the station opens), stock units made, shipped,
-- weighed, taken off a pallet or put back, quarters, shelf slots, stock movements, stoppages and
-- their reasons, label-printer graphics sent.
GRANT INSERT, UPDATE, DELETE ON kovra_ven.item_pedido_lote TO kovra_user;
GRANT INSERT ON kovra_ven.item_pedido_lote_estorno TO kovra_user;
GRANT UPDATE (expedido, expedido_encerramento, quantidade_expedido, quantidade_peso, etiquetas_expedidas,
              quantidade_romaneio, tara_expedida) ON kovra_ven.item_pedido TO kovra_user;
GRANT INSERT ON kovra_ven.item_pedido_log TO kovra_user;
GRANT UPDATE (liberacao) ON kovra_ven.item_pedido_log TO kovra_user;
-- A stock unit's link to its shipped-label row (EXPEDIDO, ID_ITEM_PEDIDO_LOTE,
-- SEQUENCIAL_ITEM_PEDIDO) is the database's own (41_gatilhos.sql): plant users insert and change
-- every other column of a unit, listed from the catalog. No statement of the module removes a unit,
-- and a unit removed while its shipped label lives would let the box ship again: plant users
-- remove none.
REVOKE INSERT, UPDATE, DELETE ON kovra_pcp.lote_entrada FROM kovra_user;
DO $$
DECLARE
  v_colunas text;
BEGIN
  SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum) INTO v_colunas
    FROM pg_attribute a
   WHERE a.attrelid = 'kovra_pcp.lote_entrada'::regclass AND a.attnum > 0 AND NOT a.attisdropped
     AND a.attname NOT IN ('expedido', 'id_item_pedido_lote', 'sequencial_item_pedido');
  EXECUTE format('GRANT INSERT (%s), UPDATE (%s) ON kovra_pcp.lote_entrada TO kovra_user', v_colunas, v_colunas);
END $$;
GRANT INSERT ON kovra_pcp.quarteio TO kovra_user;
GRANT UPDATE (id_lote_entrada, data_estorno, usuario_estorno) ON kovra_pcp.quarteio TO kovra_user;
GRANT UPDATE (id_lote_entrada) ON kovra_pcp.item_prateleira TO kovra_user;
GRANT UPDATE (data_desmontagem) ON kovra_pcp.pallet TO kovra_user;
GRANT INSERT ON kovra_pcp.pallet_log TO kovra_user;
GRANT INSERT ON kovra_mat.conta_corrente TO kovra_user;
GRANT INSERT ON kovra_pcp.paralisacao TO kovra_user;
GRANT UPDATE (data_final) ON kovra_pcp.paralisacao TO kovra_user;
GRANT INSERT, UPDATE, DELETE ON kovra_pcp.motivo_paralisacao TO kovra_user;
GRANT INSERT ON kovra_pcp.arquivos_grf_impressao TO kovra_user;

-- Devices and labels: the serial port found for a station's scale, a layout's last use.
GRANT UPDATE (porta) ON kovra_pcp.parametro_balanca_item TO kovra_user;
GRANT UPDATE (data_utilizacao) ON kovra_ven.layout_exp TO kovra_user;

-- Integrations: the webhook log (earlier pending rows are settled) and the resource's last
-- outcome; the tax-registration answers kept for a day, the customers' occurrences and blocking
-- history.
GRANT INSERT ON kovra_mat.integracao_log TO kovra_user;
GRANT UPDATE (resolve_integracao, id_resolve_integracao) ON kovra_mat.integracao_log TO kovra_user;
GRANT UPDATE (ponteiro_integracao, ultima_mensagem) ON kovra_mat.integracao_recurso TO kovra_user;
GRANT INSERT, DELETE ON kovra.cache_cadastro TO kovra_user;
GRANT INSERT ON kovra_fin.ocorrencia_cliente, kovra_fin.historico_bloqueio_cliente TO kovra_user;

------------------------------------------------------------------------------------------------
-- Reached by nobody directly
------------------------------------------------------------------------------------------------

-- The tables behind the session-private views: only the views (and the sweep) reach them.
REVOKE ALL ON kovra.kovra_session_dados, kovra.clausula_in_dados, kovra_ven.item_pedido_lote_quarteio_tmp_dados
  FROM PUBLIC, kovra_user, kovra_administrador, kovra_filtro;
GRANT SELECT, DELETE ON kovra_ven.item_pedido_lote_quarteio_tmp_dados TO kovra_sessoes;
-- The audit is written by its trigger alone; plant users and administrators read it.
REVOKE ALL ON kovra.auditoria FROM PUBLIC, kovra_user, kovra_administrador, kovra_filtro;
GRANT SELECT ON kovra.auditoria TO kovra_user, kovra_administrador;
