-- Core and sales/shipping tables (kovra, kovra_ven), label file layouts included.
-- Every table is created with its key and then given its columns one by one, so loading this
-- file again over an older database adds the columns it lacks.

-- Core schema: notifications, text templates, tax-registration cache
CREATE SEQUENCE IF NOT EXISTS kovra.sq_notificacao;
CREATE TABLE IF NOT EXISTS kovra.notificacao (id_notificacao bigint PRIMARY KEY DEFAULT nextval('kovra.sq_notificacao'));
ALTER TABLE kovra.notificacao
  ADD COLUMN IF NOT EXISTS id_processo_notificacao bigint,
  ADD COLUMN IF NOT EXISTS data_criacao            timestamp(0),
  ADD COLUMN IF NOT EXISTS usuario_criacao         text,
  ADD COLUMN IF NOT EXISTS tipo                    char(1),
  ADD COLUMN IF NOT EXISTS remetente               text,
  ADD COLUMN IF NOT EXISTS destinatario            text,
  ADD COLUMN IF NOT EXISTS assunto                 text,
  ADD COLUMN IF NOT EXISTS mensagem                text,
  ADD COLUMN IF NOT EXISTS enviado                 smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS tabela                  text,
  ADD COLUMN IF NOT EXISTS chave                   text,
  ADD COLUMN IF NOT EXISTS codigo_empresa          bigint;

CREATE TABLE IF NOT EXISTS kovra.processo_notificacao (id_processo_notificacao bigint PRIMARY KEY);
ALTER TABLE kovra.processo_notificacao
  ADD COLUMN IF NOT EXISTS descricao         text,
  ADD COLUMN IF NOT EXISTS remetente_default text;

CREATE TABLE IF NOT EXISTS kovra.auto_texto (id_auto_texto bigint PRIMARY KEY);
ALTER TABLE kovra.auto_texto
  ADD COLUMN IF NOT EXISTS descricao text,
  ADD COLUMN IF NOT EXISTS assunto   text,
  ADD COLUMN IF NOT EXISTS mensagem  text;

CREATE TABLE IF NOT EXISTS kovra.cache_cadastro ();
ALTER TABLE kovra.cache_cadastro
  ADD COLUMN IF NOT EXISTS cnpj text,
  ADD COLUMN IF NOT EXISTS uf   text,
  ADD COLUMN IF NOT EXISTS xml  text,
  ADD COLUMN IF NOT EXISTS data timestamp(0);
-- An answer is dated when it is kept (the tax-registration check relies on it).
ALTER TABLE kovra.cache_cadastro ALTER COLUMN data SET DEFAULT kovra.sysdate();

-- Sales and shipping
CREATE SEQUENCE IF NOT EXISTS kovra_ven.sq_romaneio;
CREATE TABLE IF NOT EXISTS kovra_ven.romaneio (sequencial_romaneio bigint PRIMARY KEY DEFAULT nextval('kovra_ven.sq_romaneio'));
ALTER TABLE kovra_ven.romaneio
  ADD COLUMN IF NOT EXISTS sequencial_romaneio_mestre bigint,
  ADD COLUMN IF NOT EXISTS sequencial_transportadora  bigint,
  ADD COLUMN IF NOT EXISTS codigo_motorista           bigint,
  ADD COLUMN IF NOT EXISTS codigo_entregador          bigint,
  ADD COLUMN IF NOT EXISTS codigo_entregador2         bigint,
  ADD COLUMN IF NOT EXISTS codigo_veiculo             bigint,
  ADD COLUMN IF NOT EXISTS id_pesagem                 bigint,
  ADD COLUMN IF NOT EXISTS id_setor_entrega           bigint,
  ADD COLUMN IF NOT EXISTS id_cte_pedido              bigint,
  ADD COLUMN IF NOT EXISTS sequencial_regiao_venda    bigint,
  ADD COLUMN IF NOT EXISTS codigo_modalidade_frete    bigint,
  ADD COLUMN IF NOT EXISTS codigo_empresa             bigint,
  ADD COLUMN IF NOT EXISTS data                       timestamp(0),
  ADD COLUMN IF NOT EXISTS data_saida                 timestamp(0),
  ADD COLUMN IF NOT EXISTS data_remessa               timestamp(0),
  ADD COLUMN IF NOT EXISTS situacao_romaneio          char(1),
  ADD COLUMN IF NOT EXISTS local_expedicao            char(1),
  ADD COLUMN IF NOT EXISTS expedido                   smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS numero_lacre               text,
  ADD COLUMN IF NOT EXISTS numero_lacre_agencia       text,
  ADD COLUMN IF NOT EXISTS lacre_navio                text,
  ADD COLUMN IF NOT EXISTS lacre_inspecao             text,
  ADD COLUMN IF NOT EXISTS placa_veiculo              text,
  ADD COLUMN IF NOT EXISTS uf_placa                   text,
  ADD COLUMN IF NOT EXISTS marca_veiculo              text,
  ADD COLUMN IF NOT EXISTS placa_carreta              text,
  ADD COLUMN IF NOT EXISTS placa_carreta2             text,
  ADD COLUMN IF NOT EXISTS tipo_transporte            text,
  ADD COLUMN IF NOT EXISTS frete                      text,
  ADD COLUMN IF NOT EXISTS valor_frete                numeric,
  ADD COLUMN IF NOT EXISTS exportacao                 smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS embarcacao                 text,
  ADD COLUMN IF NOT EXISTS numero_container           text,
  ADD COLUMN IF NOT EXISTS numero_certificado         text,
  ADD COLUMN IF NOT EXISTS quantidade_gancho          numeric,
  ADD COLUMN IF NOT EXISTS quantidade_gancheira       numeric,
  ADD COLUMN IF NOT EXISTS quantidade_pallet          numeric,
  ADD COLUMN IF NOT EXISTS carregamento               text,
  ADD COLUMN IF NOT EXISTS selo_fiscal_numero         text,
  ADD COLUMN IF NOT EXISTS selo_fiscal_digito         text,
  ADD COLUMN IF NOT EXISTS selo_fiscal_serie          text,
  ADD COLUMN IF NOT EXISTS horario_lacre              timestamp(0),
  ADD COLUMN IF NOT EXISTS observacoes                text;

CREATE TABLE IF NOT EXISTS kovra_ven.romaneio_log (sequencial_romaneio bigint PRIMARY KEY);
ALTER TABLE kovra_ven.romaneio_log
  ADD COLUMN IF NOT EXISTS data_inicio              timestamp(0),
  ADD COLUMN IF NOT EXISTS usuario_inicio           text,
  ADD COLUMN IF NOT EXISTS data_termino             timestamp(0),
  ADD COLUMN IF NOT EXISTS usuario_termino          text,
  ADD COLUMN IF NOT EXISTS data_desfazer_termino    timestamp(0),
  ADD COLUMN IF NOT EXISTS usuario_desfazer_termino text;

CREATE SEQUENCE IF NOT EXISTS kovra_ven.sq_romaneio_certificado;
CREATE TABLE IF NOT EXISTS kovra_ven.romaneio_certificado (id_romaneio_certificado bigint PRIMARY KEY DEFAULT nextval('kovra_ven.sq_romaneio_certificado'));
ALTER TABLE kovra_ven.romaneio_certificado
  ADD COLUMN IF NOT EXISTS sequencial_romaneio            bigint,
  ADD COLUMN IF NOT EXISTS certificado_sanitario_nacional text;

CREATE SEQUENCE IF NOT EXISTS kovra_ven.sq_log_permissao_carga_exp;
CREATE TABLE IF NOT EXISTS kovra_ven.log_permissao_carga_exp (id_log_permissao_carga_exp bigint PRIMARY KEY DEFAULT nextval('kovra_ven.sq_log_permissao_carga_exp'));
ALTER TABLE kovra_ven.log_permissao_carga_exp
  ADD COLUMN IF NOT EXISTS sequencial_romaneio bigint,
  ADD COLUMN IF NOT EXISTS id_pesagem          bigint,
  ADD COLUMN IF NOT EXISTS usuario             text,
  ADD COLUMN IF NOT EXISTS data_liberacao      timestamp(0),
  ADD COLUMN IF NOT EXISTS motivo_liberacao    text;

CREATE SEQUENCE IF NOT EXISTS kovra_ven.sq_pedido;
CREATE TABLE IF NOT EXISTS kovra_ven.pedido (sequencial_pedido bigint PRIMARY KEY DEFAULT nextval('kovra_ven.sq_pedido'));
ALTER TABLE kovra_ven.pedido
  ADD COLUMN IF NOT EXISTS sequencial_romaneio         bigint,
  ADD COLUMN IF NOT EXISTS codigo_cliente              bigint,
  ADD COLUMN IF NOT EXISTS codigo_representante        bigint,
  ADD COLUMN IF NOT EXISTS sequencial_categoria_pedido bigint,
  ADD COLUMN IF NOT EXISTS codigo_empresa              bigint,
  ADD COLUMN IF NOT EXISTS numero_pedido               numeric,
  ADD COLUMN IF NOT EXISTS situacao                    char(1),
  ADD COLUMN IF NOT EXISTS situacao_sintegra           char(1),
  ADD COLUMN IF NOT EXISTS situacao_sefaz_expedicao    char(1),
  ADD COLUMN IF NOT EXISTS expedido                    smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS fechado                     smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS local_expedicao             char(1),
  ADD COLUMN IF NOT EXISTS ordem_carregamento          numeric,
  ADD COLUMN IF NOT EXISTS sq_nota_saida_devolucao     bigint,
  ADD COLUMN IF NOT EXISTS data_pedido                 timestamp(0),
  ADD COLUMN IF NOT EXISTS data_faturamento            timestamp(0),
  ADD COLUMN IF NOT EXISTS data_chegada                timestamp(0),
  ADD COLUMN IF NOT EXISTS reentrega                   smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS observacao                  text;

CREATE SEQUENCE IF NOT EXISTS kovra_ven.sq_item_pedido;
CREATE TABLE IF NOT EXISTS kovra_ven.item_pedido (sequencial_item_pedido bigint PRIMARY KEY DEFAULT nextval('kovra_ven.sq_item_pedido'));
ALTER TABLE kovra_ven.item_pedido
  ADD COLUMN IF NOT EXISTS sequencial_pedido             bigint,
  ADD COLUMN IF NOT EXISTS sequencial_produto            bigint,
  ADD COLUMN IF NOT EXISTS id_contrato                   bigint,
  ADD COLUMN IF NOT EXISTS id_tabela_pcp                 bigint,
  ADD COLUMN IF NOT EXISTS id_ordem_venda                bigint,
  ADD COLUMN IF NOT EXISTS id_destino_abate              bigint,
  ADD COLUMN IF NOT EXISTS id_campanha_fifo              bigint,
  ADD COLUMN IF NOT EXISTS id_lote_entrada               bigint,
  ADD COLUMN IF NOT EXISTS id_prateleira                 bigint,
  ADD COLUMN IF NOT EXISTS id_item_prateleira            bigint,
  ADD COLUMN IF NOT EXISTS quantidade                    numeric,
  ADD COLUMN IF NOT EXISTS quantidade_original           numeric,
  ADD COLUMN IF NOT EXISTS quantidade_corte              numeric,
  ADD COLUMN IF NOT EXISTS quantidade_expedido           numeric NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS quantidade_faturar            numeric,
  ADD COLUMN IF NOT EXISTS quantidade_peso               numeric NOT NULL DEFAULT 0,
  -- The line's share of its manifest's totals, kept row by row with the totals above
  -- (41_gatilhos.sql): shipped-label rows, their pieces (QUANTIDADE when the row's own product counts
  -- shipped pieces, else 1) and their tare (the row's TARA, else its stock unit's TARA_TOTAL).
  ADD COLUMN IF NOT EXISTS etiquetas_expedidas           bigint NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS quantidade_romaneio           numeric NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS tara_expedida                 numeric NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS tipo_unidade_medida           text,
  ADD COLUMN IF NOT EXISTS valor_unitario                numeric,
  ADD COLUMN IF NOT EXISTS expedido                      smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS rotulo                        text,
  ADD COLUMN IF NOT EXISTS data_validade                 timestamp(0),
  ADD COLUMN IF NOT EXISTS meses_inicio                  numeric,
  ADD COLUMN IF NOT EXISTS meses_fim                     numeric,
  ADD COLUMN IF NOT EXISTS modo_embarque                 text,
  ADD COLUMN IF NOT EXISTS nivel                         numeric,
  ADD COLUMN IF NOT EXISTS posicao                       numeric,
  ADD COLUMN IF NOT EXISTS peso_minimo_expedicao         numeric,
  ADD COLUMN IF NOT EXISTS permite_carregar_producao_dia smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS desativar_contrato            smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS expedido_encerramento         smallint DEFAULT 0;

CREATE SEQUENCE IF NOT EXISTS kovra_ven.sq_item_pedido_lote;
CREATE TABLE IF NOT EXISTS kovra_ven.item_pedido_lote (id_item_pedido_lote bigint PRIMARY KEY DEFAULT nextval('kovra_ven.sq_item_pedido_lote'));
ALTER TABLE kovra_ven.item_pedido_lote
  ADD COLUMN IF NOT EXISTS sequencial_item_pedido     bigint NOT NULL,
  ADD COLUMN IF NOT EXISTS id_lote                    text,
  ADD COLUMN IF NOT EXISTS id_item_pedido_lote_capote bigint,
  ADD COLUMN IF NOT EXISTS id_registro_abate_capote   bigint,
  ADD COLUMN IF NOT EXISTS id_item_recepcao_produto   bigint,
  ADD COLUMN IF NOT EXISTS id_item_prateleira         bigint,
  ADD COLUMN IF NOT EXISTS sequencial_produto         bigint,
  ADD COLUMN IF NOT EXISTS codigo_empresa             bigint,
  ADD COLUMN IF NOT EXISTS numero_caixa               text,
  ADD COLUMN IF NOT EXISTS peso                       numeric,
  ADD COLUMN IF NOT EXISTS tara                       numeric,
  ADD COLUMN IF NOT EXISTS quantidade                 numeric,
  ADD COLUMN IF NOT EXISTS data_producao              timestamp(0),
  ADD COLUMN IF NOT EXISTS data_movimentacao          timestamp(0),
  ADD COLUMN IF NOT EXISTS codigo_almoxarifado        bigint,
  ADD COLUMN IF NOT EXISTS importado                  smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS nome_terminal              text,
  ADD COLUMN IF NOT EXISTS usuario_criacao            text,
  ADD COLUMN IF NOT EXISTS data_criacao               timestamp(0),
  ADD COLUMN IF NOT EXISTS status_transferencia       smallint;

CREATE SEQUENCE IF NOT EXISTS kovra_ven.sq_item_pedido_lote_estorno;
CREATE TABLE IF NOT EXISTS kovra_ven.item_pedido_lote_estorno (id_item_pedido_lote_estorno bigint PRIMARY KEY DEFAULT nextval('kovra_ven.sq_item_pedido_lote_estorno'));
ALTER TABLE kovra_ven.item_pedido_lote_estorno
  ADD COLUMN IF NOT EXISTS id_item_pedido_lote         bigint,
  ADD COLUMN IF NOT EXISTS sequencial_item_pedido      bigint,
  ADD COLUMN IF NOT EXISTS id_motivo_estorno_expedicao bigint,
  ADD COLUMN IF NOT EXISTS usuario                     text,
  ADD COLUMN IF NOT EXISTS data                        timestamp(0),
  ADD COLUMN IF NOT EXISTS numero_caixa                text,
  ADD COLUMN IF NOT EXISTS sequencial_produto          bigint,
  ADD COLUMN IF NOT EXISTS peso                        numeric,
  ADD COLUMN IF NOT EXISTS quantidade                  numeric;

CREATE SEQUENCE IF NOT EXISTS kovra_ven.sq_motivo_estorno_expedicao;
CREATE TABLE IF NOT EXISTS kovra_ven.motivo_estorno_expedicao (id_motivo_estorno_expedicao bigint PRIMARY KEY DEFAULT nextval('kovra_ven.sq_motivo_estorno_expedicao'));
ALTER TABLE kovra_ven.motivo_estorno_expedicao
  ADD COLUMN IF NOT EXISTS descricao text,
  ADD COLUMN IF NOT EXISTS ativo     smallint DEFAULT 1;

CREATE SEQUENCE IF NOT EXISTS kovra_ven.sq_item_pedido_log;
CREATE TABLE IF NOT EXISTS kovra_ven.item_pedido_log (id_item_pedido_log bigint PRIMARY KEY DEFAULT nextval('kovra_ven.sq_item_pedido_log'));
ALTER TABLE kovra_ven.item_pedido_log
  ADD COLUMN IF NOT EXISTS sequencial_item_pedido bigint,
  ADD COLUMN IF NOT EXISTS data                   timestamp(0),
  ADD COLUMN IF NOT EXISTS username               text,
  ADD COLUMN IF NOT EXISTS descricao              text,
  ADD COLUMN IF NOT EXISTS liberacao              smallint DEFAULT 0;

CREATE TABLE IF NOT EXISTS kovra_ven.categoria_pedido (sequencial_categoria_pedido bigint PRIMARY KEY);
ALTER TABLE kovra_ven.categoria_pedido
  ADD COLUMN IF NOT EXISTS descricao                   text,
  ADD COLUMN IF NOT EXISTS obriga_conferencia_pesagem  smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS consulta_sit_cliente_sefaz  smallint,
  ADD COLUMN IF NOT EXISTS gera_consistencia_entrada   smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS remessa_armazenagem         smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS retorno_benef_terceiro      smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS codigo_almoxarifado         bigint,
  ADD COLUMN IF NOT EXISTS almoxarifado_exp_carne_osso bigint;

CREATE SEQUENCE IF NOT EXISTS kovra_ven.sq_criterio_expedicao;
CREATE TABLE IF NOT EXISTS kovra_ven.criterio_expedicao (id_criterio_expedicao bigint PRIMARY KEY DEFAULT nextval('kovra_ven.sq_criterio_expedicao'));
ALTER TABLE kovra_ven.criterio_expedicao
  ADD COLUMN IF NOT EXISTS sequencial_item_pedido   bigint,
  ADD COLUMN IF NOT EXISTS sequencial_produto       bigint,
  ADD COLUMN IF NOT EXISTS sequencial_produto_filho bigint,
  ADD COLUMN IF NOT EXISTS id_contrato              bigint,
  ADD COLUMN IF NOT EXISTS id_classificacao_pesagem bigint,
  ADD COLUMN IF NOT EXISTS id_qualidade_carcaca     bigint,
  ADD COLUMN IF NOT EXISTS criterio                 char(1),
  ADD COLUMN IF NOT EXISTS automatico               smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS data_inicial             timestamp(0),
  ADD COLUMN IF NOT EXISTS data_final               timestamp(0),
  ADD COLUMN IF NOT EXISTS numero_lote              text,
  ADD COLUMN IF NOT EXISTS quantidade               numeric,
  ADD COLUMN IF NOT EXISTS codigo_almoxarifado      bigint,
  ADD COLUMN IF NOT EXISTS usuario_criacao          text;

CREATE SEQUENCE IF NOT EXISTS kovra_ven.sq_produto;
CREATE TABLE IF NOT EXISTS kovra_ven.produto (sequencial_produto bigint PRIMARY KEY DEFAULT nextval('kovra_ven.sq_produto'));
ALTER TABLE kovra_ven.produto
  ADD COLUMN IF NOT EXISTS codigo_produto                 bigint,
  ADD COLUMN IF NOT EXISTS codigo_empresa                 bigint,
  ADD COLUMN IF NOT EXISTS codigo_material                bigint,
  ADD COLUMN IF NOT EXISTS sequencial_linha               bigint,
  ADD COLUMN IF NOT EXISTS id_embalagem                   bigint,
  ADD COLUMN IF NOT EXISTS descricao                      text,
  ADD COLUMN IF NOT EXISTS descricao_etiqueta             text,
  ADD COLUMN IF NOT EXISTS descricao_ministerio           text,
  ADD COLUMN IF NOT EXISTS tipo_classificacao             text,
  ADD COLUMN IF NOT EXISTS tipo_peca                      smallint,
  ADD COLUMN IF NOT EXISTS quarto_traseiro                smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS sexo                           text,
  ADD COLUMN IF NOT EXISTS peso_liquido                   numeric,
  ADD COLUMN IF NOT EXISTS peso_bruto                     numeric,
  ADD COLUMN IF NOT EXISTS permite_peso_padrao            smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS percentual_limite_peso         numeric,
  ADD COLUMN IF NOT EXISTS quantidade_embalagem           numeric,
  ADD COLUMN IF NOT EXISTS quantidade_caixa_pallet        numeric,
  ADD COLUMN IF NOT EXISTS embalagem_individual           numeric,
  ADD COLUMN IF NOT EXISTS embalagem_coletiva             numeric,
  ADD COLUMN IF NOT EXISTS especie_volume                 text,
  ADD COLUMN IF NOT EXISTS dias_validade                  numeric,
  ADD COLUMN IF NOT EXISTS dias_alerta_peps               numeric,
  ADD COLUMN IF NOT EXISTS dias_bloqueio_peps             numeric,
  ADD COLUMN IF NOT EXISTS permite_tendal                 smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS utiliza_gancheira              smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS tara_gancheira                 numeric,
  ADD COLUMN IF NOT EXISTS tara_carretilha                numeric,
  ADD COLUMN IF NOT EXISTS multiplas_etq_expedicao        smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS exige_expedir_todas_etiquetas  smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS exibe_opcao_nao_aceita_encerra smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS apuracao_quantidade_expedida   smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS forma_movimentacao             text,
  ADD COLUMN IF NOT EXISTS movimentacao_producao          text,
  ADD COLUMN IF NOT EXISTS romaneio_composicao            smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS emitir_etiqueta                smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS registro_rotulo                text,
  ADD COLUMN IF NOT EXISTS sif                            text,
  ADD COLUMN IF NOT EXISTS codigo_barra                   text,
  ADD COLUMN IF NOT EXISTS ativo                          smallint DEFAULT 1,
  ADD COLUMN IF NOT EXISTS validar_limite_peso            smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS tipo_limite_peso               char(1),
  ADD COLUMN IF NOT EXISTS peso_exped_minimo              numeric,
  ADD COLUMN IF NOT EXISTS peso_exped_maximo              numeric,
  ADD COLUMN IF NOT EXISTS multiplas_etq_expedicao_imp    smallint DEFAULT 0;

CREATE TABLE IF NOT EXISTS kovra_ven.linha (sequencial_linha bigint PRIMARY KEY);
ALTER TABLE kovra_ven.linha
  ADD COLUMN IF NOT EXISTS codigo_empresa                bigint,
  ADD COLUMN IF NOT EXISTS descricao                     text,
  ADD COLUMN IF NOT EXISTS origem                        text,
  ADD COLUMN IF NOT EXISTS valida_producao_expedicao     smallint,
  ADD COLUMN IF NOT EXISTS valida_palletizacao_expedicao smallint,
  ADD COLUMN IF NOT EXISTS habilita_peps                 smallint,
  ADD COLUMN IF NOT EXISTS dias_alerta_peps              numeric,
  ADD COLUMN IF NOT EXISTS dias_bloqueio_peps            numeric,
  ADD COLUMN IF NOT EXISTS produto_terceiro              smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS local_embarque                numeric;

CREATE SEQUENCE IF NOT EXISTS kovra_ven.sq_linha_cliente;
CREATE TABLE IF NOT EXISTS kovra_ven.linha_cliente (id_linha_cliente bigint PRIMARY KEY DEFAULT nextval('kovra_ven.sq_linha_cliente'));
ALTER TABLE kovra_ven.linha_cliente
  ADD COLUMN IF NOT EXISTS sequencial_linha bigint,
  ADD COLUMN IF NOT EXISTS codigo_cliente   bigint;

CREATE TABLE IF NOT EXISTS kovra_ven.produto_ean ();
ALTER TABLE kovra_ven.produto_ean
  ADD COLUMN IF NOT EXISTS sequencial_produto bigint,
  ADD COLUMN IF NOT EXISTS codigo_empresa     bigint,
  ADD COLUMN IF NOT EXISTS codigo_ean         text;

CREATE TABLE IF NOT EXISTS kovra_ven.grupo_produto ();
ALTER TABLE kovra_ven.grupo_produto
  ADD COLUMN IF NOT EXISTS sequencial_produto  bigint,
  ADD COLUMN IF NOT EXISTS produto_substituido bigint;

CREATE TABLE IF NOT EXISTS kovra_ven.composicao ();
ALTER TABLE kovra_ven.composicao
  ADD COLUMN IF NOT EXISTS sequencial_produto       bigint,
  ADD COLUMN IF NOT EXISTS sequencial_produto_filho bigint,
  ADD COLUMN IF NOT EXISTS quantidade               numeric,
  ADD COLUMN IF NOT EXISTS percentual_peso          numeric,
  ADD COLUMN IF NOT EXISTS codigo_almoxarifado      bigint;

CREATE TABLE IF NOT EXISTS kovra_ven.embalagem (id_embalagem bigint PRIMARY KEY);
ALTER TABLE kovra_ven.embalagem
  ADD COLUMN IF NOT EXISTS descricao text,
  ADD COLUMN IF NOT EXISTS peso      numeric;

CREATE TABLE IF NOT EXISTS kovra_ven.parametros (codigo_empresa bigint PRIMARY KEY);
ALTER TABLE kovra_ven.parametros
  ADD COLUMN IF NOT EXISTS tipo_expedicao                 text,
  ADD COLUMN IF NOT EXISTS tipo_balanca_expedicao         text,
  ADD COLUMN IF NOT EXISTS utiliza_peso_minimo            smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS peso_minimo_expedicao          numeric,
  ADD COLUMN IF NOT EXISTS peso_maximo_expedicao          numeric,
  ADD COLUMN IF NOT EXISTS peso_limite_expedicao          numeric,
  ADD COLUMN IF NOT EXISTS percentual_tolerancia_carga    numeric,
  ADD COLUMN IF NOT EXISTS solicita_placa_expedicao       smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS permite_pesagem_mult_romaneio  smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS desabilitar_pesagem_balancao   smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS peso_maximo_balancao           numeric,
  ADD COLUMN IF NOT EXISTS peso_minimo_balancao           numeric,
  ADD COLUMN IF NOT EXISTS impressao_etiqueta_automatico  smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS imprime_peso_bruto_romaneio    smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS imprimir_data_abate_etiqueta   smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS imprime_etq_cliente_expedicao  text DEFAULT 'N',
  ADD COLUMN IF NOT EXISTS layout_etq_cliente_expedicao   bigint,
  ADD COLUMN IF NOT EXISTS layout_cliente_carne_osso      bigint,
  ADD COLUMN IF NOT EXISTS utiliza_layout_carne_osso_exp  smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS sleep_toledo                   numeric,
  ADD COLUMN IF NOT EXISTS desab_estabilizacao_pesagem    smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS confirma_peso_expedicao_tendal smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS diretorio_arquivo_armazenagem  text,
  ADD COLUMN IF NOT EXISTS utiliza_remessa_armazenagem    smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS incluir_devolucao_peps         smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS dias_alerta_peps               numeric,
  ADD COLUMN IF NOT EXISTS dias_bloqueio_peps             numeric,
  ADD COLUMN IF NOT EXISTS utiliza_selo_fiscal            smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS trava_data_validade_expedicao  smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS limite_dias_entrega            numeric,
  ADD COLUMN IF NOT EXISTS validar_producao_expedicao     smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS validar_sexo_produto_expedicao smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS utiliza_etiqueta_rast          smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS solicita_data_abate            smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS ativa_controle_log_etiqueta    smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS exibe_opcao_nao_aceita_encerra smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS expede_produto_terceiro        smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS expedir_com_uma_dev_pendente   smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS manter_marcado_f4_expedicao    smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS codigo_almoxarifado_expedicao  bigint,
  ADD COLUMN IF NOT EXISTS almoxarifado_padrao            bigint,
  ADD COLUMN IF NOT EXISTS almoxarifado_devolucao         bigint,
  ADD COLUMN IF NOT EXISTS id_auto_texto_exped_logistica  bigint,
  ADD COLUMN IF NOT EXISTS email_dest_exped_logistica     text,
  ADD COLUMN IF NOT EXISTS sequencial_transportadora      bigint;

CREATE TABLE IF NOT EXISTS kovra_ven.parametro_expedicao_tendal (codigo_empresa bigint NOT NULL, sequencial_produto bigint NOT NULL, PRIMARY KEY (codigo_empresa,sequencial_produto));
ALTER TABLE kovra_ven.parametro_expedicao_tendal
  ADD COLUMN IF NOT EXISTS peso_bruto numeric;

CREATE TABLE IF NOT EXISTS kovra_ven.parametro_exportacao (codigo_empresa bigint PRIMARY KEY);
ALTER TABLE kovra_ven.parametro_exportacao
  ADD COLUMN IF NOT EXISTS tipo_tolerancia_expedicao     char(1),
  ADD COLUMN IF NOT EXISTS percent_tolerancia_expedicao  numeric,
  ADD COLUMN IF NOT EXISTS peso_tolerancia_expedicao     numeric,
  ADD COLUMN IF NOT EXISTS mascara_certificado_sanitario text,
  ADD COLUMN IF NOT EXISTS mascara_numero_container      text;

CREATE TABLE IF NOT EXISTS kovra_ven.parametro_equipamento (codigo_equipamento bigint PRIMARY KEY);
ALTER TABLE kovra_ven.parametro_equipamento
  ADD COLUMN IF NOT EXISTS codigo_motorista bigint;

CREATE TABLE IF NOT EXISTS kovra_ven.transportadora (sequencial_transportadora bigint PRIMARY KEY);
ALTER TABLE kovra_ven.transportadora
  ADD COLUMN IF NOT EXISTS id_entidade                   bigint,
  ADD COLUMN IF NOT EXISTS razao_social                  text,
  ADD COLUMN IF NOT EXISTS cgc                           text,
  ADD COLUMN IF NOT EXISTS placa_veiculo                 text,
  ADD COLUMN IF NOT EXISTS gerar_conhecimento_transporte smallint DEFAULT 0;

CREATE TABLE IF NOT EXISTS kovra_ven.entidade_email ();
ALTER TABLE kovra_ven.entidade_email
  ADD COLUMN IF NOT EXISTS id_entidade bigint,
  ADD COLUMN IF NOT EXISTS email       text;

CREATE TABLE IF NOT EXISTS kovra_ven.setor_entrega (id_setor_entrega bigint PRIMARY KEY);
ALTER TABLE kovra_ven.setor_entrega
  ADD COLUMN IF NOT EXISTS codigo_setor_entrega bigint,
  ADD COLUMN IF NOT EXISTS descricao            text;

CREATE SEQUENCE IF NOT EXISTS kovra_ven.sq_container;
CREATE TABLE IF NOT EXISTS kovra_ven.container (id_container bigint PRIMARY KEY DEFAULT nextval('kovra_ven.sq_container'));
ALTER TABLE kovra_ven.container
  ADD COLUMN IF NOT EXISTS sequencial_pedido bigint,
  ADD COLUMN IF NOT EXISTS numero_container  text,
  ADD COLUMN IF NOT EXISTS id_invoice        bigint,
  ADD COLUMN IF NOT EXISTS codigo_cliente    bigint,
  ADD COLUMN IF NOT EXISTS id_entidade       bigint;

CREATE TABLE IF NOT EXISTS kovra_ven.container_produto ();
ALTER TABLE kovra_ven.container_produto
  ADD COLUMN IF NOT EXISTS id_container                   bigint,
  ADD COLUMN IF NOT EXISTS sequencial_pedido              bigint,
  ADD COLUMN IF NOT EXISTS sequencial_item_pedido         bigint,
  ADD COLUMN IF NOT EXISTS desativar_tolerancia_expedicao smallint DEFAULT 0;

CREATE TABLE IF NOT EXISTS kovra_ven.invoice (id_invoice bigint PRIMARY KEY);
ALTER TABLE kovra_ven.invoice
  ADD COLUMN IF NOT EXISTS descricao      text,
  ADD COLUMN IF NOT EXISTS id_ordem_venda bigint;  -- the sales order the invoice serves

CREATE TABLE IF NOT EXISTS kovra_ven.ordem_venda (id_ordem_venda bigint PRIMARY KEY);
ALTER TABLE kovra_ven.ordem_venda
  ADD COLUMN IF NOT EXISTS descricao        text,
  ADD COLUMN IF NOT EXISTS id_destino_abate bigint;

CREATE SEQUENCE IF NOT EXISTS kovra_ven.sq_campanha_fifo;
CREATE TABLE IF NOT EXISTS kovra_ven.campanha_fifo (id_campanha_fifo bigint PRIMARY KEY DEFAULT nextval('kovra_ven.sq_campanha_fifo'));
ALTER TABLE kovra_ven.campanha_fifo
  ADD COLUMN IF NOT EXISTS descricao           text,
  ADD COLUMN IF NOT EXISTS tipo_faixa          text,
  ADD COLUMN IF NOT EXISTS id_faixa_fifo       bigint,
  ADD COLUMN IF NOT EXISTS data_vigencia_final timestamp(0),
  ADD COLUMN IF NOT EXISTS codigo_empresa      bigint;

CREATE TABLE IF NOT EXISTS kovra_ven.campanha_fifo_item ();
ALTER TABLE kovra_ven.campanha_fifo_item
  ADD COLUMN IF NOT EXISTS id_campanha_fifo      bigint,
  ADD COLUMN IF NOT EXISTS sequencial_produto    bigint,
  ADD COLUMN IF NOT EXISTS data_producao_inicial timestamp(0),
  ADD COLUMN IF NOT EXISTS data_producao_final   timestamp(0),
  ADD COLUMN IF NOT EXISTS data_validade_inicial timestamp(0),
  ADD COLUMN IF NOT EXISTS data_validade_final   timestamp(0),
  ADD COLUMN IF NOT EXISTS quantidade_disponivel numeric;

CREATE TABLE IF NOT EXISTS kovra_ven.liberacao_peps ();
ALTER TABLE kovra_ven.liberacao_peps
  ADD COLUMN IF NOT EXISTS sequencial_pedido  bigint,
  ADD COLUMN IF NOT EXISTS sequencial_produto bigint,
  ADD COLUMN IF NOT EXISTS usuario_liberacao  text,
  ADD COLUMN IF NOT EXISTS data_liberacao     timestamp(0);

CREATE TABLE IF NOT EXISTS kovra_ven.liberacao_vencidos ();
ALTER TABLE kovra_ven.liberacao_vencidos
  ADD COLUMN IF NOT EXISTS sequencial_pedido  bigint,
  ADD COLUMN IF NOT EXISTS sequencial_produto bigint,
  ADD COLUMN IF NOT EXISTS usuario_liberacao  text,
  ADD COLUMN IF NOT EXISTS data_liberacao     timestamp(0);

CREATE TABLE IF NOT EXISTS kovra_ven.liberacao_sif ();
ALTER TABLE kovra_ven.liberacao_sif
  ADD COLUMN IF NOT EXISTS sequencial_pedido  bigint,
  ADD COLUMN IF NOT EXISTS sequencial_produto bigint,
  ADD COLUMN IF NOT EXISTS codigo_cliente     bigint,
  ADD COLUMN IF NOT EXISTS id_linha_cliente   bigint,
  ADD COLUMN IF NOT EXISTS sequencial_linha   bigint,
  ADD COLUMN IF NOT EXISTS usuario_liberacao  text,
  ADD COLUMN IF NOT EXISTS data_liberacao     timestamp(0);

CREATE TABLE IF NOT EXISTS kovra_ven.restricao_sif_cliente ();
ALTER TABLE kovra_ven.restricao_sif_cliente
  ADD COLUMN IF NOT EXISTS codigo_cliente   bigint,
  ADD COLUMN IF NOT EXISTS id_linha_cliente bigint,
  ADD COLUMN IF NOT EXISTS codigo_sif       text;

CREATE TABLE IF NOT EXISTS kovra_ven.recepcao_produto (id_recepcao_produto bigint PRIMARY KEY);
ALTER TABLE kovra_ven.recepcao_produto
  ADD COLUMN IF NOT EXISTS tipo_recepcao                  char(1),
  ADD COLUMN IF NOT EXISTS id_entidade                    bigint,
  ADD COLUMN IF NOT EXISTS numero_nota_entrada            text,
  ADD COLUMN IF NOT EXISTS serie                          text,
  ADD COLUMN IF NOT EXISTS sequencial_pedido_export_local bigint,
  ADD COLUMN IF NOT EXISTS codigo_empresa                 bigint;

CREATE TABLE IF NOT EXISTS kovra_ven.item_recepcao_produto (id_item_recepcao_produto bigint PRIMARY KEY);
ALTER TABLE kovra_ven.item_recepcao_produto
  ADD COLUMN IF NOT EXISTS id_recepcao_produto          bigint,
  ADD COLUMN IF NOT EXISTS numero_caixa                 text,
  ADD COLUMN IF NOT EXISTS sequencial_produto_origem    bigint,
  ADD COLUMN IF NOT EXISTS id_registro_abate            bigint,
  ADD COLUMN IF NOT EXISTS resultado_classificacao      text,
  ADD COLUMN IF NOT EXISTS valor_ph                     numeric,
  ADD COLUMN IF NOT EXISTS id_parametro_codigo_barras   bigint,
  ADD COLUMN IF NOT EXISTS coluna_relacionada           text,
  ADD COLUMN IF NOT EXISTS id_historico_abertura_camara bigint,
  ADD COLUMN IF NOT EXISTS id_recepcao_item_rastreado   bigint;

CREATE TABLE IF NOT EXISTS kovra_ven.lote_devolucao (id_lote_devolucao bigint PRIMARY KEY);
ALTER TABLE kovra_ven.lote_devolucao
  ADD COLUMN IF NOT EXISTS data_fim_processo timestamp(0);

CREATE TABLE IF NOT EXISTS kovra_ven.item_lote_devolucao (id_item_lote_devolucao bigint PRIMARY KEY);
ALTER TABLE kovra_ven.item_lote_devolucao
  ADD COLUMN IF NOT EXISTS id_lote_devolucao bigint;

-- Label file layouts
CREATE SEQUENCE IF NOT EXISTS kovra_ven.sq_layout_exp;
CREATE TABLE IF NOT EXISTS kovra_ven.layout_exp (id_layout_exp bigint PRIMARY KEY DEFAULT nextval('kovra_ven.sq_layout_exp'));
ALTER TABLE kovra_ven.layout_exp
  ADD COLUMN IF NOT EXISTS descricao              text,
  ADD COLUMN IF NOT EXISTS tipo                   text,
  ADD COLUMN IF NOT EXISTS ativo                  smallint DEFAULT 1,
  ADD COLUMN IF NOT EXISTS id_idioma              bigint,
  ADD COLUMN IF NOT EXISTS prefixo                text,
  ADD COLUMN IF NOT EXISTS extensao               text,
  ADD COLUMN IF NOT EXISTS sql                    text,
  ADD COLUMN IF NOT EXISTS layout_etiqueta        text,
  ADD COLUMN IF NOT EXISTS layout_etiqueta_300dpi text,
  ADD COLUMN IF NOT EXISTS layout_etiqueta_600dpi text,
  ADD COLUMN IF NOT EXISTS novo_layout            smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS data_utilizacao        timestamp(0);

CREATE SEQUENCE IF NOT EXISTS kovra_ven.sq_layout_exp_registro;
CREATE TABLE IF NOT EXISTS kovra_ven.layout_exp_registro (id_layout_exp_registro bigint PRIMARY KEY DEFAULT nextval('kovra_ven.sq_layout_exp_registro'));
ALTER TABLE kovra_ven.layout_exp_registro
  ADD COLUMN IF NOT EXISTS id_layout_exp bigint,
  ADD COLUMN IF NOT EXISTS ordem         numeric;

CREATE SEQUENCE IF NOT EXISTS kovra_ven.sq_layout_exp_campo;
CREATE TABLE IF NOT EXISTS kovra_ven.layout_exp_campo (id_layout_exp_campo bigint PRIMARY KEY DEFAULT nextval('kovra_ven.sq_layout_exp_campo'));
ALTER TABLE kovra_ven.layout_exp_campo
  ADD COLUMN IF NOT EXISTS id_layout_exp_registro bigint,
  ADD COLUMN IF NOT EXISTS nome                   text,
  ADD COLUMN IF NOT EXISTS ordem                  numeric,
  ADD COLUMN IF NOT EXISTS tamanho                numeric,
  ADD COLUMN IF NOT EXISTS tipo                   text,
  ADD COLUMN IF NOT EXISTS formato                text,
  ADD COLUMN IF NOT EXISTS conteudo               text;

CREATE TABLE IF NOT EXISTS kovra_ven.layout_exp_grf (id_layout_exp bigint NOT NULL, id_pacote_grf bigint NOT NULL, PRIMARY KEY (id_layout_exp,id_pacote_grf));


-- Columns whose type changed since their first version:
--  * a product's piece type is the piece number of a carcass (1 hind quarter, 2 P.A., 3 fore
--    quarter, 4 whole side, 9 read as 2), one type with the quarters' and the quartering
--    parameters' piece types, so the quarter joins and the quarter insert work; its hind-quarter
--    flag is a 0/1 number like every flag;
--  * the customer-label switch of the sales parameters is a letter: "N" never, "U" the operator
--    chooses, "P" by the product's EMITIR_ETIQUETA;
--  * a shipped label's transfer state is a number (the warehouse-file import skips state 2).
ALTER TABLE kovra_ven.produto ALTER COLUMN registro_rotulo TYPE text;
SELECT kovra.alterar_tipo_coluna('kovra_ven.produto', 'tipo_peca', 'smallint',
  $$CASE WHEN trim(tipo_peca) ~ '^[0-9]+$' THEN trim(tipo_peca)::smallint END$$);
SELECT kovra.alterar_tipo_coluna('kovra_ven.produto', 'quarto_traseiro', 'smallint',
  $$CASE WHEN nullif(trim(quarto_traseiro), '') IS NULL THEN NULL
         WHEN upper(trim(quarto_traseiro)) IN ('1', 'S', 'SIM', 'Y', 'T') THEN 1 ELSE 0 END$$);
ALTER TABLE kovra_ven.produto ALTER COLUMN quarto_traseiro SET DEFAULT 0;
SELECT kovra.alterar_tipo_coluna('kovra_ven.parametros', 'imprime_etq_cliente_expedicao', 'text',
  $$CASE imprime_etq_cliente_expedicao WHEN 0 THEN 'N' WHEN 1 THEN 'U' END$$);
ALTER TABLE kovra_ven.parametros ALTER COLUMN imprime_etq_cliente_expedicao SET DEFAULT 'N';
SELECT kovra.alterar_tipo_coluna('kovra_ven.item_pedido_lote', 'status_transferencia', 'smallint',
  $$CASE WHEN trim(status_transferencia) ~ '^[0-9]+$' THEN trim(status_transferencia)::smallint END$$);
