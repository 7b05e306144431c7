-- Integration passwords are never stored in the database. The integration APIs' SENHA
-- (kovra_mat.integracao_api, the webhook service among them) and the electronic-document
-- gateway's EDOC_SENHA (kovra_nfe.parametros) hold the name of the secret: an environment variable
-- of the installation, named after the service it is meant for:
--   KOVRA_SEGREDO_WEBHOOK_<NAME>   the webhook service
--   KOVRA_SEGREDO_SEFAZ_<NAME>     the electronic-document gateway (tax-registration check)
--   KOVRA_SEGREDO_<SERVICE>_<NAME> other integration APIs
-- (upper-case letters, digits and underscores). The client of each service accepts only the names
-- of its own service, so a setting can never hand one service's secret to another.
--
-- Anything else typed into these columns is refused with a fixed message that carries no value:
-- a password typed there by mistake reaches neither the error shown nor the server's log through
-- the error's details. Rows written before this rule are checked when the column is next changed.

-- Constraints of earlier versions, whose failure detail repeated the row (the password with it).
ALTER TABLE kovra_mat.integracao_api DROP CONSTRAINT IF EXISTS integracao_api_senha_referencia;
ALTER TABLE kovra_nfe.parametros DROP CONSTRAINT IF EXISTS parametros_edoc_senha_referencia;

CREATE OR REPLACE FUNCTION kovra_mat.integracao_api_senha_verificar() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NEW.senha IS NOT NULL AND (TG_OP = 'INSERT' OR NEW.senha IS DISTINCT FROM OLD.senha)
     AND (NEW.senha !~ '^KOVRA_SEGREDO_[A-Z0-9]+_[A-Z0-9_]+$' OR NEW.senha ~ '^KOVRA_SEGREDO_SEFAZ_') THEN
    RAISE EXCEPTION USING ERRCODE = 'check_violation',
      MESSAGE = 'A senha da integração deve ser o nome de um segredo da instalação (KOVRA_SEGREDO_WEBHOOK_...), nunca a própria senha.';
  END IF;
  RETURN NEW;
END $$;
DROP TRIGGER IF EXISTS integracao_api_senha_verificar ON kovra_mat.integracao_api;
CREATE TRIGGER integracao_api_senha_verificar BEFORE INSERT OR UPDATE ON kovra_mat.integracao_api
  FOR EACH ROW EXECUTE FUNCTION kovra_mat.integracao_api_senha_verificar();

CREATE OR REPLACE FUNCTION kovra_nfe.parametros_edoc_senha_verificar() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NEW.edoc_senha IS NOT NULL AND (TG_OP = 'INSERT' OR NEW.edoc_senha IS DISTINCT FROM OLD.edoc_senha)
     AND NEW.edoc_senha !~ '^KOVRA_SEGREDO_SEFAZ_[A-Z0-9_]+$' THEN
    RAISE EXCEPTION USING ERRCODE = 'check_violation',
      MESSAGE = 'A senha do gateway de documentos eletrônicos deve ser o nome de um segredo da instalação (KOVRA_SEGREDO_SEFAZ_...), nunca a própria senha.';
  END IF;
  RETURN NEW;
END $$;
DROP TRIGGER IF EXISTS parametros_edoc_senha_verificar ON kovra_nfe.parametros;
CREATE TRIGGER parametros_edoc_senha_verificar BEFORE INSERT OR UPDATE ON kovra_nfe.parametros
  FOR EACH ROW EXECUTE FUNCTION kovra_nfe.parametros_edoc_senha_verificar();

COMMENT ON COLUMN kovra_mat.integracao_api.senha IS
  'Name of the environment variable (KOVRA_SEGREDO_<SERVICE>_<NAME>) that holds the password; never the password itself';
COMMENT ON COLUMN kovra_nfe.parametros.edoc_senha IS
  'Name of the environment variable (KOVRA_SEGREDO_SEFAZ_<NAME>) that holds the password; never the password itself';
