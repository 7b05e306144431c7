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
