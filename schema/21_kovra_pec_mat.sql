-- Slaughter and weighings (kovra_pec); stock places, materials and invoices (kovra_mat).

-- Slaughter and weighings
CREATE SEQUENCE IF NOT EXISTS kovra_pec.sq_pesagem;
CREATE TABLE IF NOT EXISTS kovra_pec.pesagem (id_pesagem bigint PRIMARY KEY DEFAULT nextval('kovra_pec.sq_pesagem'));
ALTER TABLE kovra_pec.pesagem
  ADD COLUMN IF NOT EXISTS id_categoria_pesagem      bigint,
  ADD COLUMN IF NOT EXISTS codigo_empresa            bigint,
  ADD COLUMN IF NOT EXISTS placa                     text,
  ADD COLUMN IF NOT EXISTS uf_placa                  text,
  ADD COLUMN IF NOT EXISTS tara                      numeric,
  ADD COLUMN IF NOT EXISTS peso_bruto                numeric,
  ADD COLUMN IF NOT EXISTS peso_liquido              numeric,
  ADD COLUMN IF NOT EXISTS data_criacao              timestamp(0),
  ADD COLUMN IF NOT EXISTS data_tara                 timestamp(0),
  ADD COLUMN IF NOT EXISTS data_peso_bruto           timestamp(0),
  ADD COLUMN IF NOT EXISTS cancelado                 smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS observacao                text,
  ADD COLUMN IF NOT EXISTS peso_bruto_conferencia    numeric,
  ADD COLUMN IF NOT EXISTS data_conferencia_bruto    timestamp(0),
  ADD COLUMN IF NOT EXISTS usuario_conferencia_bruto text;

CREATE SEQUENCE IF NOT EXISTS kovra_pec.sq_pesagem_item;
CREATE TABLE IF NOT EXISTS kovra_pec.pesagem_item (id_pesagem_item bigint PRIMARY KEY DEFAULT nextval('kovra_pec.sq_pesagem_item'));
ALTER TABLE kovra_pec.pesagem_item
  ADD COLUMN IF NOT EXISTS id_pesagem            bigint,
  ADD COLUMN IF NOT EXISTS peso_entrada          numeric,
  ADD COLUMN IF NOT EXISTS peso_saida            numeric,
  ADD COLUMN IF NOT EXISTS justificativa         text,
  ADD COLUMN IF NOT EXISTS usuario_justificativa text,
  ADD COLUMN IF NOT EXISTS data_justificativa    timestamp(0);

CREATE TABLE IF NOT EXISTS kovra_pec.categoria_pesagem (id_categoria_pesagem bigint PRIMARY KEY);
ALTER TABLE kovra_pec.categoria_pesagem
  ADD COLUMN IF NOT EXISTS descricao           text,
  ADD COLUMN IF NOT EXISTS confere_faturamento smallint DEFAULT 0;

CREATE TABLE IF NOT EXISTS kovra_pec.pesagem_auditoria ();
ALTER TABLE kovra_pec.pesagem_auditoria
  ADD COLUMN IF NOT EXISTS sequencial_romaneio bigint,
  ADD COLUMN IF NOT EXISTS situacao            char(1);

CREATE TABLE IF NOT EXISTS kovra_pec.pesagem_desossa (id_pesagem_desossa bigint PRIMARY KEY);
ALTER TABLE kovra_pec.pesagem_desossa
  ADD COLUMN IF NOT EXISTS id_lote_entrada bigint,
  ADD COLUMN IF NOT EXISTS peso            numeric,
  ADD COLUMN IF NOT EXISTS data            timestamp(0);

CREATE SEQUENCE IF NOT EXISTS kovra_pec.sq_registro_abate;
CREATE TABLE IF NOT EXISTS kovra_pec.registro_abate (id_registro_abate bigint PRIMARY KEY DEFAULT nextval('kovra_pec.sq_registro_abate'));
ALTER TABLE kovra_pec.registro_abate
  ADD COLUMN IF NOT EXISTS id_lote_abate           bigint,
  ADD COLUMN IF NOT EXISTS id_linha_abate          bigint,
  ADD COLUMN IF NOT EXISTS id_linha_abate_b        bigint,
  ADD COLUMN IF NOT EXISTS id_especie              bigint,
  ADD COLUMN IF NOT EXISTS id_idade                bigint,
  ADD COLUMN IF NOT EXISTS id_carcaca_pesagem      bigint,
  ADD COLUMN IF NOT EXISTS sequencia_abate         numeric,
  ADD COLUMN IF NOT EXISTS data_abate              timestamp(0),
  ADD COLUMN IF NOT EXISTS sexo                    text,
  ADD COLUMN IF NOT EXISTS resultado_classificacao text,
  ADD COLUMN IF NOT EXISTS classificacao_chile_a   text,
  ADD COLUMN IF NOT EXISTS classificacao_chile_b   text,
  ADD COLUMN IF NOT EXISTS procedencia_final       bigint;

CREATE TABLE IF NOT EXISTS kovra_pec.carcaca_pesagem (id_carcaca_pesagem bigint PRIMARY KEY);
ALTER TABLE kovra_pec.carcaca_pesagem
  ADD COLUMN IF NOT EXISTS codigo_almoxarifado bigint,
  ADD COLUMN IF NOT EXISTS peso                numeric;

CREATE TABLE IF NOT EXISTS kovra_pec.lote_abate (id_lote_abate bigint PRIMARY KEY);
ALTER TABLE kovra_pec.lote_abate
  ADD COLUMN IF NOT EXISTS id_destino_abate     bigint,
  ADD COLUMN IF NOT EXISTS id_ordem_compra_gado bigint,
  ADD COLUMN IF NOT EXISTS data_abate           timestamp(0),
  ADD COLUMN IF NOT EXISTS codigo_empresa       bigint;

CREATE TABLE IF NOT EXISTS kovra_pec.ordem_compra_gado (id_ordem_compra_gado bigint PRIMARY KEY);
ALTER TABLE kovra_pec.ordem_compra_gado
  ADD COLUMN IF NOT EXISTS id_entidade_proprietario bigint,
  ADD COLUMN IF NOT EXISTS tipo_abate               text;

CREATE TABLE IF NOT EXISTS kovra_pec.destino_abate (id_destino_abate bigint PRIMARY KEY);
ALTER TABLE kovra_pec.destino_abate
  ADD COLUMN IF NOT EXISTS descricao              text,
  ADD COLUMN IF NOT EXISTS sigla                  text,
  ADD COLUMN IF NOT EXISTS ph                     smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS minimo_ph              numeric,
  ADD COLUMN IF NOT EXISTS limite_ph              numeric,
  ADD COLUMN IF NOT EXISTS minimo_ph_maturado     numeric,
  ADD COLUMN IF NOT EXISTS limite_ph_maturado     numeric,
  ADD COLUMN IF NOT EXISTS tempo_maturacao        numeric,
  ADD COLUMN IF NOT EXISTS quantidade_tempo       numeric,
  ADD COLUMN IF NOT EXISTS exigencia_cronologia   smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS mes_minino_cronologia  numeric,
  ADD COLUMN IF NOT EXISTS mes_maximo_cronologia  numeric,
  ADD COLUMN IF NOT EXISTS classificado_abate     smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS data_abate             smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS imprime_etiqueta       smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS layout_etiqueta        bigint,
  ADD COLUMN IF NOT EXISTS modelo_rastreabilidade text;

CREATE TABLE IF NOT EXISTS kovra_pec.destino_abate_procedencia (id_destino_procedencia bigint PRIMARY KEY);
ALTER TABLE kovra_pec.destino_abate_procedencia
  ADD COLUMN IF NOT EXISTS id_destino_abate          bigint,
  ADD COLUMN IF NOT EXISTS id_procedencia            bigint,
  ADD COLUMN IF NOT EXISTS permitir                  smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS classificacoes_permitidas text,
  ADD COLUMN IF NOT EXISTS exige_classificacao_chile smallint DEFAULT 0;

CREATE TABLE IF NOT EXISTS kovra_pec.destino_abate_motivo ();
ALTER TABLE kovra_pec.destino_abate_motivo
  ADD COLUMN IF NOT EXISTS id_destino_abate        bigint,
  ADD COLUMN IF NOT EXISTS motivo_desclassificacao text,
  ADD COLUMN IF NOT EXISTS desclassifica           smallint DEFAULT 0;

CREATE TABLE IF NOT EXISTS kovra_pec.especie_gado (id_especie_gado bigint PRIMARY KEY);
ALTER TABLE kovra_pec.especie_gado
  ADD COLUMN IF NOT EXISTS descricao          text,
  ADD COLUMN IF NOT EXISTS sexo               text,
  ADD COLUMN IF NOT EXISTS sequencial_produto bigint;

CREATE TABLE IF NOT EXISTS kovra_pec.idade (id_idade bigint PRIMARY KEY);
ALTER TABLE kovra_pec.idade
  ADD COLUMN IF NOT EXISTS descricao    text,
  ADD COLUMN IF NOT EXISTS meses_inicio numeric,
  ADD COLUMN IF NOT EXISTS meses_fim    numeric;

CREATE TABLE IF NOT EXISTS kovra_pec.linha_abate (id_linha_abate bigint PRIMARY KEY);
ALTER TABLE kovra_pec.linha_abate
  ADD COLUMN IF NOT EXISTS descricao text;

CREATE TABLE IF NOT EXISTS kovra_pec.classificacao_pesagem (id_classificacao_pesagem bigint PRIMARY KEY);
ALTER TABLE kovra_pec.classificacao_pesagem
  ADD COLUMN IF NOT EXISTS descricao text;

CREATE TABLE IF NOT EXISTS kovra_pec.qualidade_carcaca (id_qualidade_carcaca bigint PRIMARY KEY);
ALTER TABLE kovra_pec.qualidade_carcaca
  ADD COLUMN IF NOT EXISTS descricao text;

CREATE TABLE IF NOT EXISTS kovra_pec.historico_abertura_camara (id_historico_abertura_camara bigint PRIMARY KEY);
ALTER TABLE kovra_pec.historico_abertura_camara
  ADD COLUMN IF NOT EXISTS id_camara              bigint,
  ADD COLUMN IF NOT EXISTS data_abertura_camara   timestamp(0),
  ADD COLUMN IF NOT EXISTS data_fechamento_camara timestamp(0),
  ADD COLUMN IF NOT EXISTS maturacao              smallint DEFAULT 0;

CREATE TABLE IF NOT EXISTS kovra_pec.historico_abertura_camara_item ();
ALTER TABLE kovra_pec.historico_abertura_camara_item
  ADD COLUMN IF NOT EXISTS id_historico_abertura_camara bigint,
  ADD COLUMN IF NOT EXISTS id_lote_entrada              bigint,
  ADD COLUMN IF NOT EXISTS id_registro_abate            bigint,
  ADD COLUMN IF NOT EXISTS valor_ph                     numeric;

CREATE TABLE IF NOT EXISTS kovra_pec.historico_anomalia ();
ALTER TABLE kovra_pec.historico_anomalia
  ADD COLUMN IF NOT EXISTS id_registro_abate       bigint,
  ADD COLUMN IF NOT EXISTS motivo_desclassificacao text,
  ADD COLUMN IF NOT EXISTS data                    timestamp(0);

CREATE TABLE IF NOT EXISTS kovra_pec.parametros (codigo_empresa bigint PRIMARY KEY);
ALTER TABLE kovra_pec.parametros
  ADD COLUMN IF NOT EXISTS habilitado_ue smallint DEFAULT 0;

-- Stock, materials and invoices
CREATE TABLE IF NOT EXISTS kovra_mat.almoxarifado (codigo_empresa bigint NOT NULL, codigo_almoxarifado bigint NOT NULL, PRIMARY KEY (codigo_empresa,codigo_almoxarifado));
ALTER TABLE kovra_mat.almoxarifado
  ADD COLUMN IF NOT EXISTS id_endereco_almoxarifado bigint,
  ADD COLUMN IF NOT EXISTS nome                     text,
  ADD COLUMN IF NOT EXISTS ativo                    smallint DEFAULT 1,
  ADD COLUMN IF NOT EXISTS devolucao                smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS terceiros                smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS id_entidade_relacionada  bigint;

CREATE TABLE IF NOT EXISTS kovra_mat.endereco_almoxarifado (id_endereco_almoxarifado bigint PRIMARY KEY);
ALTER TABLE kovra_mat.endereco_almoxarifado
  ADD COLUMN IF NOT EXISTS descricao text,
  ADD COLUMN IF NOT EXISTS id_camara bigint;

CREATE TABLE IF NOT EXISTS kovra_mat.camara (id_camara bigint PRIMARY KEY);
ALTER TABLE kovra_mat.camara
  ADD COLUMN IF NOT EXISTS numero_camara    text,
  ADD COLUMN IF NOT EXISTS descricao        text,
  ADD COLUMN IF NOT EXISTS codigo_empresa   bigint,
  ADD COLUMN IF NOT EXISTS disponivel_venda smallint DEFAULT 1;

CREATE TABLE IF NOT EXISTS kovra_mat.material (codigo_material bigint PRIMARY KEY);
ALTER TABLE kovra_mat.material
  ADD COLUMN IF NOT EXISTS nome                     text,
  ADD COLUMN IF NOT EXISTS tipo_material            text,
  ADD COLUMN IF NOT EXISTS codigo_familia           bigint,
  ADD COLUMN IF NOT EXISTS codigo_grupo             bigint,
  ADD COLUMN IF NOT EXISTS id_layout_exp            bigint,
  ADD COLUMN IF NOT EXISTS horas_liberacao_producao numeric;

CREATE TABLE IF NOT EXISTS kovra_mat.familia (codigo_familia bigint PRIMARY KEY);
ALTER TABLE kovra_mat.familia
  ADD COLUMN IF NOT EXISTS nome text;

CREATE TABLE IF NOT EXISTS kovra_mat.grupo (codigo_grupo bigint PRIMARY KEY);
ALTER TABLE kovra_mat.grupo
  ADD COLUMN IF NOT EXISTS nome           text,
  ADD COLUMN IF NOT EXISTS codigo_familia bigint;

CREATE TABLE IF NOT EXISTS kovra_mat.nota_saida (sequencial_nota_saida bigint PRIMARY KEY);
ALTER TABLE kovra_mat.nota_saida
  ADD COLUMN IF NOT EXISTS sequencial_pedido   bigint,
  ADD COLUMN IF NOT EXISTS sequencial_romaneio bigint,
  ADD COLUMN IF NOT EXISTS id_nota_fiscal      bigint,
  ADD COLUMN IF NOT EXISTS codigo_empresa      bigint,
  ADD COLUMN IF NOT EXISTS data_emissao        timestamp(0),
  ADD COLUMN IF NOT EXISTS situacao            char(1);

CREATE TABLE IF NOT EXISTS kovra_mat.nota_entrada (sequencial_nota_entrada bigint PRIMARY KEY);
ALTER TABLE kovra_mat.nota_entrada
  ADD COLUMN IF NOT EXISTS nota_entrada      text,
  ADD COLUMN IF NOT EXISTS serie             text,
  ADD COLUMN IF NOT EXISTS codigo_fornecedor bigint,
  ADD COLUMN IF NOT EXISTS codigo_empresa    bigint;

CREATE TABLE IF NOT EXISTS kovra_mat.nota_devolucao (id_nota_devolucao bigint PRIMARY KEY);
ALTER TABLE kovra_mat.nota_devolucao
  ADD COLUMN IF NOT EXISTS sequencial_nota_entrada bigint,
  ADD COLUMN IF NOT EXISTS id_destino_abate        bigint,
  ADD COLUMN IF NOT EXISTS layout_etiqueta         bigint,
  ADD COLUMN IF NOT EXISTS sequencial_nota_saida   bigint;  -- the outgoing invoice that returns the entry

CREATE TABLE IF NOT EXISTS kovra_mat.entrada_nota_devolucao ();
ALTER TABLE kovra_mat.entrada_nota_devolucao
  ADD COLUMN IF NOT EXISTS id_nota_devolucao       bigint,
  ADD COLUMN IF NOT EXISTS sequencial_nota_entrada bigint;

CREATE TABLE IF NOT EXISTS kovra_mat.fornecedor (codigo_fornecedor bigint PRIMARY KEY);
ALTER TABLE kovra_mat.fornecedor
  ADD COLUMN IF NOT EXISTS descricao   text,
  ADD COLUMN IF NOT EXISTS sigla       text,
  ADD COLUMN IF NOT EXISTS id_entidade bigint;  -- the supplier's entity (receptions name it)

CREATE TABLE IF NOT EXISTS kovra_mat.tipo_movimentacao (codigo_tipo_movimentacao bigint PRIMARY KEY);
ALTER TABLE kovra_mat.tipo_movimentacao
  ADD COLUMN IF NOT EXISTS descricao           text,
  ADD COLUMN IF NOT EXISTS especie_relacionada text;

CREATE TABLE IF NOT EXISTS kovra_mat.estado ();
ALTER TABLE kovra_mat.estado
  ADD COLUMN IF NOT EXISTS uf   text,
  ADD COLUMN IF NOT EXISTS nome text;

CREATE SEQUENCE IF NOT EXISTS kovra_mat.sq_conta_corrente;
CREATE TABLE IF NOT EXISTS kovra_mat.conta_corrente (id_conta_corrente bigint PRIMARY KEY DEFAULT nextval('kovra_mat.sq_conta_corrente'));
ALTER TABLE kovra_mat.conta_corrente
  ADD COLUMN IF NOT EXISTS codigo_empresa           bigint,
  ADD COLUMN IF NOT EXISTS id_lote_entrada          bigint,
  ADD COLUMN IF NOT EXISTS sequencial_produto       bigint,
  ADD COLUMN IF NOT EXISTS codigo_tipo_movimentacao bigint,
  ADD COLUMN IF NOT EXISTS codigo_almoxarifado      bigint,
  ADD COLUMN IF NOT EXISTS quantidade               numeric,
  ADD COLUMN IF NOT EXISTS peso                     numeric,
  ADD COLUMN IF NOT EXISTS data                     timestamp(0),
  ADD COLUMN IF NOT EXISTS usuario                  text,
  ADD COLUMN IF NOT EXISTS origem_movimento         text;

CREATE SEQUENCE IF NOT EXISTS kovra_mat.sq_integracao_log;
CREATE TABLE IF NOT EXISTS kovra_mat.integracao_log (id_integracao_log bigint PRIMARY KEY DEFAULT nextval('kovra_mat.sq_integracao_log'));
ALTER TABLE kovra_mat.integracao_log
  ADD COLUMN IF NOT EXISTS id_integracao_recurso bigint,
  ADD COLUMN IF NOT EXISTS timestamp_log         timestamp,
  ADD COLUMN IF NOT EXISTS identificador         text,
  ADD COLUMN IF NOT EXISTS chave                 text,
  ADD COLUMN IF NOT EXISTS situacao              text,
  ADD COLUMN IF NOT EXISTS json_envio            text,
  ADD COLUMN IF NOT EXISTS json_retorno          text,
  ADD COLUMN IF NOT EXISTS mensagem_retorno      text,
  ADD COLUMN IF NOT EXISTS resolve_integracao    smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS id_resolve_integracao bigint;

