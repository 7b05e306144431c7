-- The audit of what plant users cannot be trusted to keep themselves.
--
-- Every change and removal of a shipped-label row (kovra_ven.item_pedido_lote), so that a box put
-- back in stock is always accountable, and every write of the approval records that a plant
-- user's own session writes (the maximum-load releases kovra_ven.log_permissao_carga_exp, the
-- order lines' history kovra_ven.item_pedido_log with its supervisor releases), with the session
-- that wrote it. Rows are written by the trigger below only: plant users and administrators read
-- the audit (99_permissoes.sql) but cannot add, change or remove a row, and the trigger cannot be
-- switched off by them (only the tables' owner may disable a trigger).
--
-- Who: the session's login (session_user, which SET ROLE does not change); when: the server clock; where: the station name the module announced for the session
-- (setting kovra.estacao, the module's NomeEstacao), the client's address as the server saw it
-- and the client program's name; which session: kovra.id_sessao(), the backend pid and the
-- transaction; what: the row's key, box number, order line and manifest, and the row before and
-- after as JSON.

CREATE TABLE IF NOT EXISTS kovra.auditoria (
  id_auditoria bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY
);
ALTER TABLE kovra.auditoria
  ADD COLUMN IF NOT EXISTS data_hora              timestamptz NOT NULL DEFAULT clock_timestamp(),
  ADD COLUMN IF NOT EXISTS tabela                 text        NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS operacao               char(1)     NOT NULL DEFAULT ' ',
  ADD COLUMN IF NOT EXISTS usuario                text,
  ADD COLUMN IF NOT EXISTS estacao                text,
  ADD COLUMN IF NOT EXISTS endereco_cliente       inet,
  ADD COLUMN IF NOT EXISTS aplicacao              text,
  ADD COLUMN IF NOT EXISTS id_sessao              text,
  ADD COLUMN IF NOT EXISTS pid                    integer,
  ADD COLUMN IF NOT EXISTS id_transacao           bigint,
  ADD COLUMN IF NOT EXISTS chave                  bigint,
  ADD COLUMN IF NOT EXISTS numero_caixa           text,
  ADD COLUMN IF NOT EXISTS sequencial_item_pedido bigint,
  ADD COLUMN IF NOT EXISTS sequencial_romaneio    bigint,
  ADD COLUMN IF NOT EXISTS anterior               jsonb,
  ADD COLUMN IF NOT EXISTS novo                   jsonb;
CREATE INDEX IF NOT EXISTS auditoria_caixa ON kovra.auditoria (numero_caixa) WHERE numero_caixa IS NOT NULL;
CREATE INDEX IF NOT EXISTS auditoria_tabela_chave ON kovra.auditoria (tabela, chave);
COMMENT ON TABLE kovra.auditoria IS
  'Changes and removals of shipped labels and writes of approval records, with the writing session; written by its trigger only';

-- One audit row for the row written. TG_ARGV[0] names the row's key column. Runs as
-- kovra_auditoria (which may insert audit rows and nothing else), with every name written in full
-- and the caller's temporary schema searched last.
CREATE OR REPLACE FUNCTION kovra.auditar_gravacao() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_anterior jsonb;
  v_novo     jsonb;
  v_linha    jsonb;
BEGIN
  IF TG_LEVEL = 'ROW' THEN
    IF TG_OP IN ('UPDATE', 'DELETE') THEN
      v_anterior := pg_catalog.to_jsonb(OLD);
    END IF;
    IF TG_OP IN ('INSERT', 'UPDATE') THEN
      v_novo := pg_catalog.to_jsonb(NEW);
    END IF;
  END IF;
  v_linha := coalesce(v_novo, v_anterior, '{}'::jsonb);
  INSERT INTO kovra.auditoria (data_hora, tabela, operacao, usuario, estacao, endereco_cliente, aplicacao,
                               id_sessao, pid, id_transacao, chave, numero_caixa, sequencial_item_pedido,
                               sequencial_romaneio, anterior, novo)
  VALUES (pg_catalog.clock_timestamp(), TG_TABLE_SCHEMA || '.' || TG_TABLE_NAME, pg_catalog.left(TG_OP, 1),
          pg_catalog.upper(session_user::text),
          nullif(pg_catalog.current_setting('kovra.estacao', true), ''),
          pg_catalog.inet_client_addr(), pg_catalog.current_setting('application_name', true),
          kovra.id_sessao(), pg_catalog.pg_backend_pid(), pg_catalog.txid_current(),
          (v_linha ->> coalesce(TG_ARGV[0], ''))::bigint,
          v_linha ->> 'numero_caixa', (v_linha ->> 'sequencial_item_pedido')::bigint,
          (v_linha ->> 'sequencial_romaneio')::bigint, v_anterior, v_novo);
  RETURN NULL;
END $$;
ALTER FUNCTION kovra.auditar_gravacao() OWNER TO kovra_auditoria;
-- Only the triggers below call it: nobody may hang it on a table of their own to forge rows.
REVOKE ALL ON FUNCTION kovra.auditar_gravacao() FROM PUBLIC;
GRANT INSERT ON kovra.auditoria TO kovra_auditoria;

-- Shipped labels: every change and removal (an insert is the row itself), and an emptying of the
-- whole table by its owner.
DROP TRIGGER IF EXISTS item_pedido_lote_auditoria_alterar ON kovra_ven.item_pedido_lote;
CREATE TRIGGER item_pedido_lote_auditoria_alterar AFTER UPDATE ON kovra_ven.item_pedido_lote
  FOR EACH ROW WHEN (OLD.* IS DISTINCT FROM NEW.*) EXECUTE FUNCTION kovra.auditar_gravacao('id_item_pedido_lote');
DROP TRIGGER IF EXISTS item_pedido_lote_auditoria_excluir ON kovra_ven.item_pedido_lote;
CREATE TRIGGER item_pedido_lote_auditoria_excluir AFTER DELETE ON kovra_ven.item_pedido_lote
  FOR EACH ROW EXECUTE FUNCTION kovra.auditar_gravacao('id_item_pedido_lote');
DROP TRIGGER IF EXISTS item_pedido_lote_auditoria_esvaziar ON kovra_ven.item_pedido_lote;
CREATE TRIGGER item_pedido_lote_auditoria_esvaziar AFTER TRUNCATE ON kovra_ven.item_pedido_lote
  FOR EACH STATEMENT EXECUTE FUNCTION kovra.auditar_gravacao();

-- Approval records written by the plant user's own session: every insert, change and removal.
DROP TRIGGER IF EXISTS log_permissao_carga_exp_auditoria ON kovra_ven.log_permissao_carga_exp;
CREATE TRIGGER log_permissao_carga_exp_auditoria AFTER INSERT OR UPDATE OR DELETE ON kovra_ven.log_permissao_carga_exp
  FOR EACH ROW EXECUTE FUNCTION kovra.auditar_gravacao('id_log_permissao_carga_exp');
DROP TRIGGER IF EXISTS item_pedido_log_auditoria ON kovra_ven.item_pedido_log;
CREATE TRIGGER item_pedido_log_auditoria AFTER INSERT OR UPDATE OR DELETE ON kovra_ven.item_pedido_log
  FOR EACH ROW EXECUTE FUNCTION kovra.auditar_gravacao('id_item_pedido_log');
