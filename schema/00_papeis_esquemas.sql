-- Roles and schemas. Plant users are login roles that are members of kovra_user; the module
-- works with the rights of kovra_user (SET ROLE after logging in by itself).
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kovra_user') THEN
    CREATE ROLE kovra_user NOLOGIN;
  END IF;
END $$;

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
  kovra_fis, kovra_nfe, kovra_fro TO kovra_user;
