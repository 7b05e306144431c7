-- Roles and schemas. Plant users are login roles that are members of kovra_user; the module
-- works with the rights of kovra_user (SET ROLE after logging in by itself).
--   kovra_user           plant users: read the plant's data, write only what the module writes
--                        (99_permissoes.sql)
--   kovra_administrador  the plant's administrators: also write configuration, parameters,
--                        registers, integration settings and the users' rights and companies
--   kovra_filtro         a criterion typed in a list's filter runs under this role: it reads what
--                        plant users read and nothing else (it acts for no login role, so it
--                        cannot signal or end another session)
--   kovra_sessoes        owns the routines that identify sessions and sweep the rows of ended
--                        sessions (reads the server's session activity, deletes those rows)
--   kovra_auditoria      owns the audit trigger: inserts audit rows and nothing else
-- None of them logs in; only kovra_user and kovra_administrador have members.
DO $$
DECLARE
  r text;
BEGIN
  FOREACH r IN ARRAY ARRAY['kovra_user', 'kovra_administrador', 'kovra_filtro', 'kovra_sessoes', 'kovra_auditoria'] LOOP
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN
      EXECUTE format('CREATE ROLE %I NOLOGIN', r);
    END IF;
    EXECUTE format('ALTER ROLE %I NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS', r);
  END LOOP;
END $$;
-- The filter's role is taken with SET LOCAL ROLE from a plant user's session.
GRANT kovra_filtro TO kovra_user;
-- Session identity needs the start time of every session, which only this predefined role reads.
GRANT pg_read_all_stats TO kovra_sessoes;

CREATE SCHEMA IF NOT EXISTS kovra;
CREATE SCHEMA IF NOT EXISTS kovra_ven;
CREATE SCHEMA IF NOT EXISTS kovra_pcp;
CREATE SCHEMA IF NOT EXISTS kovra_mat;
CREATE SCHEMA IF NOT EXISTS kovra_fin;
CREATE SCHEMA IF NOT EXISTS kovra_rh;
CREATE SCHEMA IF NOT EXISTS kovra_pec;
CREATE SCHEMA IF NOT EXISTS kovra_fis;
CREATE SCHEMA IF NOT EXISTS kovra_nfe;
CREATE SCHEMA IF NOT EXISTS kovra_fro;

GRANT USAGE ON SCHEMA kovra, kovra_ven, kovra_pcp, kovra_mat, kovra_fin, kovra_rh, kovra_pec,
  kovra_fis, kovra_nfe, kovra_fro TO kovra_user, kovra_administrador, kovra_filtro;
GRANT USAGE ON SCHEMA kovra, kovra_ven TO kovra_sessoes;
GRANT USAGE ON SCHEMA kovra TO kovra_auditoria;

-- The loader's way to change a column's type on a database loaded by an older version of these
-- files: when kovra.<table>.<column> is not yet of the type given, its default is dropped and the
-- column is converted with the expression given (written over the column's name), so every file
-- can say, idempotently, which type each column has. The caller sets the new default, and drops
-- and recreates the views that read the column. Only the schema's owner runs it.
CREATE OR REPLACE FUNCTION kovra.alterar_tipo_coluna(p_tabela regclass, p_coluna name, p_tipo text,
    p_conversao text) RETURNS boolean
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_atual text;
BEGIN
  SELECT format_type(a.atttypid, a.atttypmod) INTO v_atual
    FROM pg_catalog.pg_attribute a
   WHERE a.attrelid = p_tabela AND a.attname = p_coluna AND a.attnum > 0 AND NOT a.attisdropped;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'column %.% does not exist', p_tabela, p_coluna;
  END IF;
  IF v_atual = format_type(p_tipo::regtype, NULL) THEN
    RETURN false;
  END IF;
  EXECUTE format('ALTER TABLE %s ALTER COLUMN %I DROP DEFAULT', p_tabela, p_coluna);
  EXECUTE format('ALTER TABLE %s ALTER COLUMN %I TYPE %s USING %s', p_tabela, p_coluna, p_tipo, p_conversao);
  RETURN true;
END $$;
REVOKE ALL ON FUNCTION kovra.alterar_tipo_coluna(regclass, name, text, text) FROM PUBLIC;
