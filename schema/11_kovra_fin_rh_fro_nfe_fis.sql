-- Finance, fiscal, staff, fleet and electronic-invoice tables.

-- Finance and customers
CREATE TABLE IF NOT EXISTS kovra_fin.cliente (codigo_cliente bigint PRIMARY KEY);
ALTER TABLE kovra_fin.cliente
  ADD COLUMN IF NOT EXISTS id_entidade                  bigint,
  ADD COLUMN IF NOT EXISTS razao_social                 text,
  ADD COLUMN IF NOT EXISTS nome_fantazia                text,
  ADD COLUMN IF NOT EXISTS cgc                          text,
  ADD COLUMN IF NOT EXISTS inscricao_estadual           text,
  ADD COLUMN IF NOT EXISTS tipo_pessoa                  char(1),
  ADD COLUMN IF NOT EXISTS uf                           text,
  ADD COLUMN IF NOT EXISTS isenta_peps                  smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS permite_expedir_prod_vencido smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS layout_etq_cliente_expedicao bigint;

CREATE TABLE IF NOT EXISTS kovra_fin.representante (codigo_representante bigint PRIMARY KEY);
ALTER TABLE kovra_fin.representante
  ADD COLUMN IF NOT EXISTS nome_fantasia text,
  ADD COLUMN IF NOT EXISTS razao_social  text,
  ADD COLUMN IF NOT EXISTS cidade        text,
  ADD COLUMN IF NOT EXISTS uf            text;

CREATE TABLE IF NOT EXISTS kovra_fin.regiao_venda (sequencial_regiao_venda bigint PRIMARY KEY);
ALTER TABLE kovra_fin.regiao_venda
  ADD COLUMN IF NOT EXISTS nome      text,
  ADD COLUMN IF NOT EXISTS descricao text;

CREATE SEQUENCE IF NOT EXISTS kovra_fin.sq_historico_bloqueio_cliente;
CREATE TABLE IF NOT EXISTS kovra_fin.historico_bloqueio_cliente (id_historico_bloqueio bigint PRIMARY KEY DEFAULT nextval('kovra_fin.sq_historico_bloqueio_cliente'));
ALTER TABLE kovra_fin.historico_bloqueio_cliente
  ADD COLUMN IF NOT EXISTS codigo_cliente bigint,
  ADD COLUMN IF NOT EXISTS data           timestamp(0),
  ADD COLUMN IF NOT EXISTS usuario        text,
  ADD COLUMN IF NOT EXISTS tipo           char(1),
  ADD COLUMN IF NOT EXISTS tipo_motivo    numeric,
  ADD COLUMN IF NOT EXISTS motivo         text,
  ADD COLUMN IF NOT EXISTS observacao     text;

CREATE SEQUENCE IF NOT EXISTS kovra_fin.sq_ocorrencia_cliente;
CREATE TABLE IF NOT EXISTS kovra_fin.ocorrencia_cliente (sequencial_ocorrencia_cliente bigint PRIMARY KEY DEFAULT nextval('kovra_fin.sq_ocorrencia_cliente'));
ALTER TABLE kovra_fin.ocorrencia_cliente
  ADD COLUMN IF NOT EXISTS codigo_cliente  bigint,
  ADD COLUMN IF NOT EXISTS data            timestamp(0),
  ADD COLUMN IF NOT EXISTS data_criacao    timestamp(0),
  ADD COLUMN IF NOT EXISTS tipo_consulta   char(1),
  ADD COLUMN IF NOT EXISTS tipo_ocorrencia numeric,
  ADD COLUMN IF NOT EXISTS historico       text,
  ADD COLUMN IF NOT EXISTS usuario         text,
  ADD COLUMN IF NOT EXISTS nome_arquivo    text,
  ADD COLUMN IF NOT EXISTS arquivo         text;

CREATE SEQUENCE IF NOT EXISTS kovra_fin.sq_cidade;
CREATE TABLE IF NOT EXISTS kovra_fin.cidade (id_cidade bigint PRIMARY KEY DEFAULT nextval('kovra_fin.sq_cidade'));
ALTER TABLE kovra_fin.cidade
  ADD COLUMN IF NOT EXISTS codigo                bigint,
  ADD COLUMN IF NOT EXISTS descricao             text,
  ADD COLUMN IF NOT EXISTS uf                    text,
  ADD COLUMN IF NOT EXISTS codigo_municipio_ibge text;

CREATE TABLE IF NOT EXISTS kovra_fin.cep ();
ALTER TABLE kovra_fin.cep
  ADD COLUMN IF NOT EXISTS cep           text,
  ADD COLUMN IF NOT EXISTS logradouro    text,
  ADD COLUMN IF NOT EXISTS bairro        text,
  ADD COLUMN IF NOT EXISTS codigo_cidade bigint;

-- Fiscal
CREATE TABLE IF NOT EXISTS kovra_fis.pais (id_pais bigint PRIMARY KEY);
ALTER TABLE kovra_fis.pais
  ADD COLUMN IF NOT EXISTS codigo_pais                   bigint,
  ADD COLUMN IF NOT EXISTS descricao                     text,
  ADD COLUMN IF NOT EXISTS mascara_certificado_sanitario text,
  ADD COLUMN IF NOT EXISTS mascara_numero_container      text;

CREATE SEQUENCE IF NOT EXISTS kovra_fis.sq_cte_pedido;
CREATE TABLE IF NOT EXISTS kovra_fis.cte_pedido (id_cte_pedido bigint PRIMARY KEY DEFAULT nextval('kovra_fis.sq_cte_pedido'));
ALTER TABLE kovra_fis.cte_pedido
  ADD COLUMN IF NOT EXISTS id_emitente    bigint,
  ADD COLUMN IF NOT EXISTS id_remetente   bigint,
  ADD COLUMN IF NOT EXISTS situacao       char(1),
  ADD COLUMN IF NOT EXISTS codigo_empresa bigint,
  ADD COLUMN IF NOT EXISTS data_emissao   timestamp(0),
  ADD COLUMN IF NOT EXISTS valor_total    numeric,
  ADD COLUMN IF NOT EXISTS peso_total     numeric;

CREATE TABLE IF NOT EXISTS kovra_fis.modalidade_frete_nfe (codigo_modalidade_frete bigint PRIMARY KEY);
ALTER TABLE kovra_fis.modalidade_frete_nfe
  ADD COLUMN IF NOT EXISTS descricao text;

-- Staff: employees and system users, with their rights (1 = granted)
CREATE SEQUENCE IF NOT EXISTS kovra_rh.sq_funcionario;
CREATE TABLE IF NOT EXISTS kovra_rh.funcionario (codigo_funcionario bigint PRIMARY KEY DEFAULT nextval('kovra_rh.sq_funcionario'));
ALTER TABLE kovra_rh.funcionario
  ADD COLUMN IF NOT EXISTS username                       text,
  ADD COLUMN IF NOT EXISTS id_entidade                    bigint,
  ADD COLUMN IF NOT EXISTS codigo_funcao                  bigint,
  ADD COLUMN IF NOT EXISTS nome                           text,
  ADD COLUMN IF NOT EXISTS permite_liberar_carga_exp      smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS alterar_nota_saida             smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS encerrar_item_expedicao        smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS liberar_expedicao              smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS libera_pedido_sem_sintegra     smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS permite_inf_qtde_ganchos_roman smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS permite_inf_qtde_pallet_roman  smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS codbar_manual_expedicao        smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS permite_estorno_expedicao      smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS permite_estorno_fech_expedicao smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS permite_encerrar_romaneio_exp  smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS permite_expedicao_manual       smallint DEFAULT 0;

-- Fleet
CREATE TABLE IF NOT EXISTS kovra_fro.equipamento (codigo_equipamento bigint PRIMARY KEY);
ALTER TABLE kovra_fro.equipamento
  ADD COLUMN IF NOT EXISTS codigo_tipo          bigint,
  ADD COLUMN IF NOT EXISTS descricao            text,
  ADD COLUMN IF NOT EXISTS numero_placa         text,
  ADD COLUMN IF NOT EXISTS uf_placa             text,
  ADD COLUMN IF NOT EXISTS capacidade_carga     numeric,
  ADD COLUMN IF NOT EXISTS ativo_inativo        char(1),
  ADD COLUMN IF NOT EXISTS condicao_equipamento text;

CREATE TABLE IF NOT EXISTS kovra_fro.tipo_frota (codigo_tipo bigint PRIMARY KEY);
ALTER TABLE kovra_fro.tipo_frota
  ADD COLUMN IF NOT EXISTS descricao                  text,
  ADD COLUMN IF NOT EXISTS peso_maximo_frota_balancao numeric,
  ADD COLUMN IF NOT EXISTS peso_minimo_frota_balancao numeric;

-- A plate as vehicles and truck weighings are matched on it: without blanks and hyphens, in upper
-- case ("abc-1d23" and "ABC 1D23" are the vehicle "ABC1D23").
CREATE OR REPLACE FUNCTION kovra_fro.placa_normalizada(p_placa text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT upper(regexp_replace(p_placa, '[[:space:]-]', '', 'g')) $$;

-- Electronic invoices
CREATE TABLE IF NOT EXISTS kovra_nfe.nota_fiscal (id_nota_fiscal bigint PRIMARY KEY);
ALTER TABLE kovra_nfe.nota_fiscal
  ADD COLUMN IF NOT EXISTS data_autorizacao  timestamp(0),
  ADD COLUMN IF NOT EXISTS data_contingencia timestamp(0);

CREATE TABLE IF NOT EXISTS kovra_nfe.parametros (codigo_empresa bigint PRIMARY KEY);
ALTER TABLE kovra_nfe.parametros
  ADD COLUMN IF NOT EXISTS edoc_host    text,
  ADD COLUMN IF NOT EXISTS edoc_porta   text,
  ADD COLUMN IF NOT EXISTS edoc_usuario text,
  ADD COLUMN IF NOT EXISTS edoc_senha   text,
  ADD COLUMN IF NOT EXISTS edoc_grupo   text;

-- EDOC_SENHA, like the integration APIs' SENHA, names a secret of the installation, never the
-- password itself (91_segredos.sql).
