-- Session conventions: server clock, user, current company, and session-private work tables.

-- The identity of a database session: backend pid plus the backend's start time as microseconds
-- since the epoch, so a pid reused by a later session never names the same session, and the text
-- is the same whatever time zone a session (the caller's or the sweeper's) has set. One plain
-- expression, so the server inlines it into its callers (both run with their search path fixed):
-- a setting of its own would cost a change of search path at every call, the audit of every
-- shipped label included.
CREATE OR REPLACE FUNCTION kovra.id_sessao_de(p_pid integer, p_inicio timestamptz) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT p_pid::text || '.' || (EXTRACT(epoch FROM p_inicio) * 1000000)::bigint::text
$$;

-- The identity of the calling session. Computed, never cached in a setting a user could change.
-- It runs as kovra_sessoes because the start time of a session is shown only to its own role and
-- to readers of the server's statistics, and the module's sessions run as kovra_user. PL/pgSQL, so
-- its statement is planned once per session, not at every statement that reads a session-private
-- table.
CREATE OR REPLACE FUNCTION kovra.id_sessao() RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  RETURN (SELECT kovra.id_sessao_de(a.pid, a.backend_start)
            FROM pg_catalog.pg_stat_get_activity(pg_catalog.pg_backend_pid()) a);
END $$;

-- SYSDATE: the server clock at the moment of the call, to the second (not the transaction start).
CREATE OR REPLACE FUNCTION kovra.sysdate() RETURNS timestamp(0)
LANGUAGE sql VOLATILE AS $$ SELECT date_trunc('second', clock_timestamp())::timestamp(0) $$;

-- USER: the session's database user in upper case.
CREATE OR REPLACE FUNCTION kovra.usuario() RETURNS text
LANGUAGE sql STABLE AS $$ SELECT upper(session_user::text) $$;

-- UID: the numeric id of the session's database user.
CREATE OR REPLACE FUNCTION kovra.uid() RETURNS bigint
LANGUAGE sql STABLE AS $$ SELECT oid::bigint FROM pg_roles WHERE rolname = session_user $$;

-- KOVRA.PKG_KOVRA.GET_EMPRESA / SET_EMPRESA: the session's current company, kept as session state.
CREATE OR REPLACE FUNCTION kovra.pkg_kovra__set_empresa(p_empresa numeric) RETURNS void
LANGUAGE sql VOLATILE AS $$ SELECT set_config('kovra.empresa', p_empresa::bigint::text, false); $$;

CREATE OR REPLACE FUNCTION kovra.pkg_kovra__get_empresa() RETURNS bigint
LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN coalesce(current_setting('kovra.empresa', true), '') ~ '^-?[0-9]+$'
              THEN current_setting('kovra.empresa', true)::bigint END
$$;

-- KOVRA.SET_NLS_PARAMETERS: the settings every session of the module starts with: dates and
-- numbers, and no just-in-time compilation. The module's statements are short; on a plant of a
-- million units the planner's estimates for some of them pass the server's JIT threshold, and
-- compiling, redone at every execution of such a plan, took tens of milliseconds from each of a
-- loading station's first labels.
CREATE OR REPLACE FUNCTION kovra.set_nls_parameters() RETURNS void
LANGUAGE sql VOLATILE AS $$ SELECT set_config('datestyle', 'ISO, DMY', false), set_config('jit', 'off', false); $$;

-- Session-private work tables. Each is a table holding the rows of every session, tagged with
-- kovra.id_sessao(), and a view under the name the module uses that shows, inserts and deletes
-- only the calling session's rows. Users reach only the views. Rows survive commits; rows of a
-- session that ended (even by a crash) are seen by no other session and are swept by
-- kovra.limpar_sessoes_encerradas().
CREATE TABLE IF NOT EXISTS kovra.kovra_session_dados (
  id_sessao text NOT NULL DEFAULT kovra.id_sessao(),
  name      text,
  c_value   text,
  n_value   numeric
);
CREATE INDEX IF NOT EXISTS kovra_session_dados_sessao ON kovra.kovra_session_dados (id_sessao, name);
CREATE OR REPLACE VIEW kovra.kovra_session WITH (security_barrier) AS
  SELECT name, c_value, n_value FROM kovra.kovra_session_dados WHERE id_sessao = kovra.id_sessao();

CREATE TABLE IF NOT EXISTS kovra.clausula_in_dados (
  id_sessao text NOT NULL DEFAULT kovra.id_sessao(),
  chave     bigint NOT NULL,
  numero    numeric,
  data      timestamp(0),
  caracter  text
);
CREATE INDEX IF NOT EXISTS clausula_in_dados_sessao ON kovra.clausula_in_dados (id_sessao, chave);
CREATE OR REPLACE VIEW kovra.clausula_in WITH (security_barrier) AS
  SELECT chave, numero, data, caracter FROM kovra.clausula_in_dados WHERE id_sessao = kovra.id_sessao();

-- Sweeps the rows of ended sessions from every session-private table. Runs as kovra_sessoes,
-- which sees every session's start time and may delete from these tables and nothing else; every
-- name is written in full, and the session's temporary schema is searched last, so a caller's
-- temporary objects never stand in for what the routine reads.
CREATE OR REPLACE FUNCTION kovra.limpar_sessoes_encerradas() RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  t regclass;
BEGIN
  FOR t IN SELECT c.oid::regclass
             FROM pg_catalog.pg_class c
             JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
             JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attname = 'id_sessao'
            WHERE c.relkind = 'r' AND n.nspname LIKE 'kovra%'
              AND c.relname LIKE '%\_dados'
              AND pg_catalog.has_table_privilege(c.oid, 'DELETE')
  LOOP
    EXECUTE pg_catalog.format('DELETE FROM %s d WHERE NOT EXISTS (SELECT 1 FROM pg_catalog.pg_stat_get_activity(NULL) a
                     WHERE d.id_sessao = kovra.id_sessao_de(a.pid, a.backend_start))', t);
  END LOOP;
END $$;

REVOKE ALL ON kovra.kovra_session_dados, kovra.clausula_in_dados FROM PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON kovra.kovra_session, kovra.clausula_in TO kovra_user;
-- The routines that act with kovra_sessoes's rights: owned by it, callable by the module's roles only.
ALTER FUNCTION kovra.id_sessao() OWNER TO kovra_sessoes;
ALTER FUNCTION kovra.limpar_sessoes_encerradas() OWNER TO kovra_sessoes;
REVOKE ALL ON FUNCTION kovra.id_sessao(), kovra.limpar_sessoes_encerradas() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION kovra.id_sessao() TO kovra_user, kovra_administrador, kovra_filtro, kovra_auditoria;
GRANT EXECUTE ON FUNCTION kovra.limpar_sessoes_encerradas() TO kovra_user, kovra_administrador;
GRANT SELECT, DELETE ON kovra.kovra_session_dados, kovra.clausula_in_dados TO kovra_sessoes;
