-- Objects the shared data module and the error dialog rely on.

CREATE TABLE IF NOT EXISTS kovra.config_kovra (
  forma_faturamento              char(1),
  ordem_carregamento_romaneio    smallint DEFAULT 0,
  codigo_funcao_motorista        bigint,
  estoque_on_line                smallint DEFAULT 0,
  versao_controle_estoque        smallint DEFAULT 1,
  utiliza_validacao_carga_exped  smallint DEFAULT 0,
  arquivo_balanca_expedicao      text,
  solicita_senha_expedicao       smallint DEFAULT 0,
  calculo_faturamento            text,
  contrato_exportacao            text DEFAULT 'O',
  utiliza_rastreabilidade        smallint DEFAULT 0,
  imprimir_etq_quarteio          smallint DEFAULT 0,
  codigo_pais_empresa            bigint,
  fixar_tara_expedicao           smallint DEFAULT 0,
  filtra_tipo_embarque_expedicao smallint DEFAULT 0,
  numero_caixa_expedicao_manual  smallint DEFAULT 0
);
-- The sales-order validation style is a letter ("O" sales orders, "C" the retired contract style
-- that the station refuses); it was first kept as a number, which no value of the style fits.
SELECT kovra.alterar_tipo_coluna('kovra.config_kovra', 'contrato_exportacao', 'text',
  $$CASE WHEN contrato_exportacao IS NULL THEN NULL ELSE 'O' END$$);
ALTER TABLE kovra.config_kovra ALTER COLUMN contrato_exportacao SET DEFAULT 'O';

CREATE SEQUENCE IF NOT EXISTS kovra.sq_log_leitura_etiqueta;
CREATE TABLE IF NOT EXISTS kovra.log_leitura_etiqueta (
  id_log_leitura_etiqueta bigint PRIMARY KEY,
  usuario   text,
  data      timestamp(0),
  terminal  text,
  codbar    text,
  chave     text,
  processo  text
);

CREATE TABLE IF NOT EXISTS kovra_fis.empresa (
  codigo_empresa bigint PRIMARY KEY,
  razao_social   text,
  nome_fantasia  text,
  cnpj           text,
  inscricao_estadual text,
  uf             char(2),
  logotipo       bytea
);

CREATE TABLE IF NOT EXISTS kovra_ven.entidade (
  id_entidade bigint PRIMARY KEY,
  nome        text,
  ativa       smallint DEFAULT 1
);

CREATE SEQUENCE IF NOT EXISTS kovra_mat.sq_integracao_api;
CREATE TABLE IF NOT EXISTS kovra_mat.integracao_api (
  id_integracao_api bigint PRIMARY KEY DEFAULT nextval('kovra_mat.sq_integracao_api'),
  nome text,
  url  text
);
CREATE SEQUENCE IF NOT EXISTS kovra_mat.sq_integracao_recurso;
CREATE TABLE IF NOT EXISTS kovra_mat.integracao_recurso (
  id_integracao_recurso bigint PRIMARY KEY DEFAULT nextval('kovra_mat.sq_integracao_recurso'),
  id_integracao_api bigint REFERENCES kovra_mat.integracao_api,
  nome_recurso      text,
  stored_procedure  text
);
CREATE INDEX IF NOT EXISTS integracao_recurso_api ON kovra_mat.integracao_recurso (id_integracao_api);

CREATE TABLE IF NOT EXISTS kovra_fis.inconsistencia_contabilizacao (
  codigo_empresa bigint,
  data           timestamp(0),
  chave          text,
  especie        text,
  documento      text,
  descricao_erro text
);

-- KOVRA.PKG_ERRO.MENSAGEM_ERRO: the user's message for a database error text.
CREATE OR REPLACE FUNCTION kovra.pkg_erro__mensagem_erro(p_texto text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  t text := coalesce(p_texto, '');
BEGIN
  IF t ~* 'duplicate key value' THEN
    RETURN 'Registro já cadastrado. Verifique os dados informados.';
  ELSIF t ~* 'violates foreign key constraint' AND t ~* 'still referenced' THEN
    RETURN 'O registro não pode ser excluído porque é usado por outros registros.';
  ELSIF t ~* 'violates foreign key constraint' THEN
    RETURN 'Registro relacionado não encontrado. Verifique os dados informados.';
  ELSIF t ~* 'violates not-null constraint' THEN
    RETURN 'Campo obrigatório não informado: ' || lower(coalesce(substring(t from 'column "([^"]+)"'), '?')) || '.';
  ELSIF t ~* 'violates check constraint' THEN
    RETURN 'Valor não permitido. Verifique os dados informados.';
  ELSIF t ~* 'permission denied' THEN
    RETURN 'Usuário sem permissão para esta operação.';
  ELSIF t ~* 'deadlock detected|could not serialize|lock timeout|could not obtain lock' THEN
    RETURN 'Registro em uso por outro usuário. Tente novamente.';
  ELSIF t ~* 'value too long' THEN
    RETURN 'Valor maior que o tamanho permitido para o campo.';
  ELSIF t ~* 'invalid input syntax|out of range' THEN
    RETURN 'Valor inválido. Verifique os dados informados.';
  ELSIF t ~* 'server closed the connection|connection' AND t ~* 'lost|closed|refused' THEN
    RETURN 'Conexão com o banco de dados perdida.';
  END IF;
  RETURN t;
END $$;

-- KOVRA_FIS.PKG_INCONSISTENCIA_CONTABIL: the on-line accounting integration records the
-- inconsistencies of a failed step in kovra_fis.inconsistencia_contabilizacao as it runs; these
-- routines are the error dialog's hooks around that table.
CREATE OR REPLACE FUNCTION kovra_fis.pkg_inconsistencia_contabil__grava_inconsistencia() RETURNS void
LANGUAGE sql VOLATILE AS $$ SELECT $$;
CREATE OR REPLACE FUNCTION kovra_fis.pkg_inconsistencia_contabil__zera_inconsistencia() RETURNS void
LANGUAGE sql VOLATILE AS $$ SELECT $$;

-- Further columns of the company, entity and integration records read by the screens.
ALTER TABLE kovra_fis.empresa
  ADD COLUMN IF NOT EXISTS id_pais              bigint,
  ADD COLUMN IF NOT EXISTS razao_social         text,
  ADD COLUMN IF NOT EXISTS nome_fantasia        text,
  ADD COLUMN IF NOT EXISTS cgc                  text,
  ADD COLUMN IF NOT EXISTS inscricao_estadual   text,
  ADD COLUMN IF NOT EXISTS endereco             text,
  ADD COLUMN IF NOT EXISTS numero               text,
  ADD COLUMN IF NOT EXISTS bairro               text,
  ADD COLUMN IF NOT EXISTS cidade               text,
  ADD COLUMN IF NOT EXISTS uf                   text,
  ADD COLUMN IF NOT EXISTS fone                 text,
  ADD COLUMN IF NOT EXISTS fax                  text,
  ADD COLUMN IF NOT EXISTS sif                  text,
  ADD COLUMN IF NOT EXISTS logotipo             bytea,
  ADD COLUMN IF NOT EXISTS versao_xml_nfe       text,
  ADD COLUMN IF NOT EXISTS utiliza_controle_csn smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS codigo_fabrica       bigint;

ALTER TABLE kovra_ven.entidade
  ADD COLUMN IF NOT EXISTS nome            text,
  ADD COLUMN IF NOT EXISTS fantasia        text,
  ADD COLUMN IF NOT EXISTS tipo_entidade   text,
  ADD COLUMN IF NOT EXISTS codigo_entidade bigint,
  ADD COLUMN IF NOT EXISTS codigo_empresa  bigint,
  ADD COLUMN IF NOT EXISTS id_pais         bigint;

ALTER TABLE kovra_mat.integracao_api
  ADD COLUMN IF NOT EXISTS nome    text,
  ADD COLUMN IF NOT EXISTS url     text,
  ADD COLUMN IF NOT EXISTS usuario text,
  ADD COLUMN IF NOT EXISTS senha   text;

-- SENHA names a secret of the installation, never the password itself (91_segredos.sql).

ALTER TABLE kovra_mat.integracao_recurso
  ADD COLUMN IF NOT EXISTS id_integracao_api   bigint,
  ADD COLUMN IF NOT EXISTS nome_recurso        text,
  ADD COLUMN IF NOT EXISTS stored_procedure    text,
  ADD COLUMN IF NOT EXISTS frequencia          numeric,
  ADD COLUMN IF NOT EXISTS id_job              bigint,
  ADD COLUMN IF NOT EXISTS ponteiro_integracao text,
  ADD COLUMN IF NOT EXISTS ultima_mensagem     text,
  ADD COLUMN IF NOT EXISTS resolve_automatico  smallint DEFAULT 0;

