-- Production, labels, stock units, station scale parameters (kovra_pcp).

-- Production and labels
CREATE SEQUENCE IF NOT EXISTS kovra_pcp.sq_lote_entrada;
CREATE TABLE IF NOT EXISTS kovra_pcp.lote_entrada (id_lote_entrada bigint PRIMARY KEY DEFAULT nextval('kovra_pcp.sq_lote_entrada'));
ALTER TABLE kovra_pcp.lote_entrada
  ADD COLUMN IF NOT EXISTS codigo_empresa               bigint,
  ADD COLUMN IF NOT EXISTS numero_caixa                 text,
  ADD COLUMN IF NOT EXISTS sequencial_produto           bigint,
  ADD COLUMN IF NOT EXISTS id_parametro_lote            bigint,
  ADD COLUMN IF NOT EXISTS id_pallet                    bigint,
  ADD COLUMN IF NOT EXISTS id_pallet_expedicao          bigint,
  ADD COLUMN IF NOT EXISTS id_item_pedido_lote          bigint,
  ADD COLUMN IF NOT EXISTS sequencial_item_pedido       bigint,
  ADD COLUMN IF NOT EXISTS id_tabela_pcp                bigint,
  ADD COLUMN IF NOT EXISTS id_item_tabela_pcp           bigint,
  ADD COLUMN IF NOT EXISTS id_ordem_venda               bigint,
  ADD COLUMN IF NOT EXISTS id_endereco_almoxarifado     bigint,
  ADD COLUMN IF NOT EXISTS codigo_almoxarifado          bigint,
  ADD COLUMN IF NOT EXISTS id_gancheira                 bigint,
  ADD COLUMN IF NOT EXISTS id_lote_anterior             bigint,
  ADD COLUMN IF NOT EXISTS id_registro_abate            bigint,
  ADD COLUMN IF NOT EXISTS id_camara                    bigint,
  ADD COLUMN IF NOT EXISTS peso                         numeric,
  ADD COLUMN IF NOT EXISTS tara_caixa                   numeric,
  ADD COLUMN IF NOT EXISTS tara_embalagem               numeric,
  ADD COLUMN IF NOT EXISTS tara_total                   numeric,
  ADD COLUMN IF NOT EXISTS tipo_embalagem               smallint,
  ADD COLUMN IF NOT EXISTS quantidade                   numeric,
  ADD COLUMN IF NOT EXISTS peso_expedido                numeric,
  ADD COLUMN IF NOT EXISTS peso_base_quebra             numeric,
  ADD COLUMN IF NOT EXISTS data_producao                timestamp(0),
  ADD COLUMN IF NOT EXISTS data_validade                timestamp(0),
  ADD COLUMN IF NOT EXISTS data_etiqueta                timestamp(0),
  ADD COLUMN IF NOT EXISTS data_impressa                timestamp(0),
  ADD COLUMN IF NOT EXISTS data_montagem_pallet         timestamp(0),
  ADD COLUMN IF NOT EXISTS data_movimentacao            timestamp(0),
  ADD COLUMN IF NOT EXISTS numero_lote                  text,
  ADD COLUMN IF NOT EXISTS codigo_sif                   text,
  ADD COLUMN IF NOT EXISTS expedido                     smallint NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS cancelado                    smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS bloqueado                    smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS liberado                     smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS estorno                      smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS exclui_estoque               smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS reimpressao                  smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS segunda_via                  smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS reprocessamento              smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS origem                       text,
  ADD COLUMN IF NOT EXISTS procedencia                  bigint,
  ADD COLUMN IF NOT EXISTS producao                     smallint,
  ADD COLUMN IF NOT EXISTS especie_movimento            text,
  ADD COLUMN IF NOT EXISTS tipo_movimento               bigint,
  ADD COLUMN IF NOT EXISTS id_idioma                    bigint,
  ADD COLUMN IF NOT EXISTS id_item_recepcao_produto     bigint,
  ADD COLUMN IF NOT EXISTS id_item_lote_devolucao       bigint,
  ADD COLUMN IF NOT EXISTS item_pedido_lote_armazenagem bigint,
  ADD COLUMN IF NOT EXISTS usuario_criacao              text,
  ADD COLUMN IF NOT EXISTS data_criacao                 timestamp(0),
  ADD COLUMN IF NOT EXISTS quarteio                     smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS expedicao                    smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS data_abate                   timestamp(0),
  ADD COLUMN IF NOT EXISTS nome_terminal                text,
  ADD COLUMN IF NOT EXISTS corte_menor                  smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS quarteio_sem_corte_menor     smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS quantidade_gancheira         numeric,
  ADD COLUMN IF NOT EXISTS id_linha_producao            bigint;

CREATE TABLE IF NOT EXISTS kovra_pcp.lote_entrada_estorno ();
ALTER TABLE kovra_pcp.lote_entrada_estorno
  ADD COLUMN IF NOT EXISTS numero_caixa    text,
  ADD COLUMN IF NOT EXISTS codigo_empresa  bigint,
  ADD COLUMN IF NOT EXISTS id_lote_entrada bigint,
  ADD COLUMN IF NOT EXISTS data            timestamp(0),
  ADD COLUMN IF NOT EXISTS usuario         text,
  ADD COLUMN IF NOT EXISTS data_estorno    timestamp(0),
  ADD COLUMN IF NOT EXISTS usuario_estorno text;

CREATE SEQUENCE IF NOT EXISTS kovra_pcp.sq_hist_bloqueio_lote_entrada;
CREATE TABLE IF NOT EXISTS kovra_pcp.hist_bloqueio_lote_entrada (id_hist_bloqueio_lote_entrada bigint PRIMARY KEY DEFAULT nextval('kovra_pcp.sq_hist_bloqueio_lote_entrada'));
ALTER TABLE kovra_pcp.hist_bloqueio_lote_entrada
  ADD COLUMN IF NOT EXISTS id_lote_entrada    bigint,
  ADD COLUMN IF NOT EXISTS bloqueado          smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS data_operacao      timestamp(0),
  ADD COLUMN IF NOT EXISTS id_motivo_bloqueio bigint,
  ADD COLUMN IF NOT EXISTS id_setor_industria bigint,
  ADD COLUMN IF NOT EXISTS usuario            text;

CREATE TABLE IF NOT EXISTS kovra_pcp.motivo_bloqueio (id_motivo_bloqueio bigint PRIMARY KEY);
ALTER TABLE kovra_pcp.motivo_bloqueio
  ADD COLUMN IF NOT EXISTS codigo_motivo_bloqueio bigint,
  ADD COLUMN IF NOT EXISTS descricao              text;

CREATE TABLE IF NOT EXISTS kovra_pcp.setor_industria (id_setor_industria bigint PRIMARY KEY);
ALTER TABLE kovra_pcp.setor_industria
  ADD COLUMN IF NOT EXISTS codigo_setor bigint,
  ADD COLUMN IF NOT EXISTS descricao    text;

CREATE SEQUENCE IF NOT EXISTS kovra_pcp.sq_parametro_lote;
CREATE TABLE IF NOT EXISTS kovra_pcp.parametro_lote (id_parametro_lote bigint PRIMARY KEY DEFAULT nextval('kovra_pcp.sq_parametro_lote'));
ALTER TABLE kovra_pcp.parametro_lote
  ADD COLUMN IF NOT EXISTS codigo_empresa        bigint,
  ADD COLUMN IF NOT EXISTS descricao             text,
  ADD COLUMN IF NOT EXISTS numero_lote           text,
  ADD COLUMN IF NOT EXISTS operacao              text,
  ADD COLUMN IF NOT EXISTS origem                text,
  ADD COLUMN IF NOT EXISTS producao              text,
  ADD COLUMN IF NOT EXISTS sobra_producao        smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS permiti_expedir_sobra smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS hora_inicio_dia       timestamp(0);

CREATE TABLE IF NOT EXISTS kovra_pcp.parametros (codigo_empresa bigint PRIMARY KEY);
ALTER TABLE kovra_pcp.parametros
  ADD COLUMN IF NOT EXISTS expedicao                     bigint,
  ADD COLUMN IF NOT EXISTS estorno_expedicao             bigint,
  ADD COLUMN IF NOT EXISTS tp_mov_expedicao_ajuste_saida bigint,
  ADD COLUMN IF NOT EXISTS tp_mov_expedicao_ajuste_entda bigint,
  ADD COLUMN IF NOT EXISTS estorno_entrada               bigint,
  ADD COLUMN IF NOT EXISTS tipo_mov_quarteio_entrada     bigint,
  ADD COLUMN IF NOT EXISTS especie_mov_entrada           text,
  ADD COLUMN IF NOT EXISTS tipo_mov_quarteio_saida       bigint,
  ADD COLUMN IF NOT EXISTS producao                      bigint,
  ADD COLUMN IF NOT EXISTS desossa                       bigint,
  ADD COLUMN IF NOT EXISTS miudos                        bigint,
  ADD COLUMN IF NOT EXISTS layout_gancheira              bigint,
  ADD COLUMN IF NOT EXISTS layout_quarteio               bigint,
  ADD COLUMN IF NOT EXISTS padrao_etq_rastreabilidade    text,
  ADD COLUMN IF NOT EXISTS validar_padrao_etq_rastreab   smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS sql_codigo_barras             text,
  ADD COLUMN IF NOT EXISTS sql_carne_com_osso            text,
  ADD COLUMN IF NOT EXISTS tara_gancheira                numeric,
  ADD COLUMN IF NOT EXISTS tara_carretilha               numeric,
  ADD COLUMN IF NOT EXISTS hora_inicio_dia               timestamp(0),
  ADD COLUMN IF NOT EXISTS utiliza_quarteio_expedicao    smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS utiliza_quebra_frio_expedicao smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS utiliza_estocagem_producao    smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS utiliza_estocagem_miudos      smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS imprime_etiq_estoque_quartos  smallint DEFAULT 0;

CREATE SEQUENCE IF NOT EXISTS kovra_pcp.sq_quarteio;
CREATE TABLE IF NOT EXISTS kovra_pcp.quarteio (id_quarteio bigint PRIMARY KEY DEFAULT nextval('kovra_pcp.sq_quarteio'));
ALTER TABLE kovra_pcp.quarteio
  ADD COLUMN IF NOT EXISTS id_registro_abate        bigint,
  ADD COLUMN IF NOT EXISTS id_lote_entrada          bigint,
  ADD COLUMN IF NOT EXISTS id_lote_entrada_saida    bigint,
  ADD COLUMN IF NOT EXISTS id_carcaca_pesagem       bigint,
  ADD COLUMN IF NOT EXISTS codigo_almoxarifado      bigint,
  ADD COLUMN IF NOT EXISTS id_endereco_almoxarifado bigint,
  ADD COLUMN IF NOT EXISTS banda                    smallint,
  ADD COLUMN IF NOT EXISTS tipo_peca                smallint,
  ADD COLUMN IF NOT EXISTS sequencial_produto       bigint,
  ADD COLUMN IF NOT EXISTS origem                   text,
  ADD COLUMN IF NOT EXISTS peso                     numeric,
  ADD COLUMN IF NOT EXISTS tara                     numeric,
  ADD COLUMN IF NOT EXISTS data_movimentacao        timestamp(0),
  ADD COLUMN IF NOT EXISTS id_linha_producao        bigint,
  ADD COLUMN IF NOT EXISTS forma_pesagem            char(1),
  ADD COLUMN IF NOT EXISTS sequencial_pedido        bigint,
  ADD COLUMN IF NOT EXISTS historico_estoque        text,
  ADD COLUMN IF NOT EXISTS nome_terminal            text,
  ADD COLUMN IF NOT EXISTS id_tabela_pcp            bigint,
  ADD COLUMN IF NOT EXISTS data_criacao             timestamp(0),
  ADD COLUMN IF NOT EXISTS usuario_criacao          text,
  ADD COLUMN IF NOT EXISTS data_estorno             timestamp(0),
  ADD COLUMN IF NOT EXISTS usuario_estorno          text;

CREATE TABLE IF NOT EXISTS kovra_pcp.parametro_quarteio_especie ();
ALTER TABLE kovra_pcp.parametro_quarteio_especie
  ADD COLUMN IF NOT EXISTS id_especie_gado    bigint,
  ADD COLUMN IF NOT EXISTS tipo_peca          smallint,
  ADD COLUMN IF NOT EXISTS sequencial_produto bigint;

CREATE TABLE IF NOT EXISTS kovra_pcp.parametro_quarteio_linha ();
ALTER TABLE kovra_pcp.parametro_quarteio_linha
  ADD COLUMN IF NOT EXISTS id_linha_abate       bigint,
  ADD COLUMN IF NOT EXISTS tipo_peca            smallint,
  ADD COLUMN IF NOT EXISTS sequencial_produto   bigint,
  ADD COLUMN IF NOT EXISTS peso_liquido         numeric,
  ADD COLUMN IF NOT EXISTS quantidade_embalagem numeric,
  ADD COLUMN IF NOT EXISTS dias_validade        numeric;

CREATE SEQUENCE IF NOT EXISTS kovra_pcp.sq_pallet;
CREATE TABLE IF NOT EXISTS kovra_pcp.pallet (id_pallet bigint PRIMARY KEY DEFAULT nextval('kovra_pcp.sq_pallet'));
ALTER TABLE kovra_pcp.pallet
  ADD COLUMN IF NOT EXISTS codigo_empresa       bigint,
  ADD COLUMN IF NOT EXISTS numero_pallet        text,
  ADD COLUMN IF NOT EXISTS tipo                 text,
  ADD COLUMN IF NOT EXISTS sequencial_produto   bigint,
  ADD COLUMN IF NOT EXISTS desmontar_automatico smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS data_montagem        timestamp(0),
  ADD COLUMN IF NOT EXISTS data_desmontagem     timestamp(0),
  ADD COLUMN IF NOT EXISTS usuario              text;

CREATE SEQUENCE IF NOT EXISTS kovra_pcp.sq_pallet_log;
CREATE TABLE IF NOT EXISTS kovra_pcp.pallet_log (id_pallet_log bigint PRIMARY KEY DEFAULT nextval('kovra_pcp.sq_pallet_log'));
ALTER TABLE kovra_pcp.pallet_log
  ADD COLUMN IF NOT EXISTS id_pallet       bigint,
  ADD COLUMN IF NOT EXISTS id_lote_entrada bigint,
  ADD COLUMN IF NOT EXISTS operacao        smallint,
  ADD COLUMN IF NOT EXISTS data            timestamp(0),
  ADD COLUMN IF NOT EXISTS usuario         text;

CREATE SEQUENCE IF NOT EXISTS kovra_pcp.sq_parametro_codigo_barras;
CREATE TABLE IF NOT EXISTS kovra_pcp.parametro_codigo_barras (id_parametro_codigo_barras bigint PRIMARY KEY DEFAULT nextval('kovra_pcp.sq_parametro_codigo_barras'));
ALTER TABLE kovra_pcp.parametro_codigo_barras
  ADD COLUMN IF NOT EXISTS codigo_empresa bigint,
  ADD COLUMN IF NOT EXISTS descricao      text,
  ADD COLUMN IF NOT EXISTS campo_chave    integer,
  ADD COLUMN IF NOT EXISTS ativo          smallint DEFAULT 1;

CREATE SEQUENCE IF NOT EXISTS kovra_pcp.sq_item_parametro_codigo_barras;
CREATE TABLE IF NOT EXISTS kovra_pcp.item_parametro_codigo_barras (id_item_parametro_codigo_barras bigint PRIMARY KEY DEFAULT nextval('kovra_pcp.sq_item_parametro_codigo_barras'));
ALTER TABLE kovra_pcp.item_parametro_codigo_barras
  ADD COLUMN IF NOT EXISTS id_parametro_codigo_barras bigint,
  ADD COLUMN IF NOT EXISTS coluna_relacionada         text,
  ADD COLUMN IF NOT EXISTS posicao                    integer,
  ADD COLUMN IF NOT EXISTS qtd_digitos                integer;

CREATE TABLE IF NOT EXISTS kovra_pcp.parametro_numero_etiqueta (codigo_empresa bigint PRIMARY KEY);
ALTER TABLE kovra_pcp.parametro_numero_etiqueta
  ADD COLUMN IF NOT EXISTS imprime_empresa      smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS formato_numero_caixa text;

CREATE SEQUENCE IF NOT EXISTS kovra_pcp.sq_balanca;
CREATE TABLE IF NOT EXISTS kovra_pcp.balanca (id_balanca bigint PRIMARY KEY DEFAULT nextval('kovra_pcp.sq_balanca'));
ALTER TABLE kovra_pcp.balanca
  ADD COLUMN IF NOT EXISTS nome_modelo_balanca        text,
  ADD COLUMN IF NOT EXISTS rotina                     text,
  ADD COLUMN IF NOT EXISTS forma_envio_peso           integer,
  ADD COLUMN IF NOT EXISTS posicao_inicio_seq_pesagem integer,
  ADD COLUMN IF NOT EXISTS tamanho_seq_pesagem        integer;

CREATE SEQUENCE IF NOT EXISTS kovra_pcp.sq_parametro_balanca;
CREATE TABLE IF NOT EXISTS kovra_pcp.parametro_balanca (id_parametro_balanca bigint PRIMARY KEY DEFAULT nextval('kovra_pcp.sq_parametro_balanca'));
ALTER TABLE kovra_pcp.parametro_balanca
  ADD COLUMN IF NOT EXISTS codigo_empresa                 bigint NOT NULL,
  ADD COLUMN IF NOT EXISTS estacao                        text NOT NULL,
  ADD COLUMN IF NOT EXISTS id_balanca                     bigint,
  ADD COLUMN IF NOT EXISTS balanca                        text,
  ADD COLUMN IF NOT EXISTS descricao_balanca              text,
  ADD COLUMN IF NOT EXISTS porta                          text,
  ADD COLUMN IF NOT EXISTS bits_dados                     integer,
  ADD COLUMN IF NOT EXISTS bits_parada                    numeric,
  ADD COLUMN IF NOT EXISTS bits_segundos                  integer,
  ADD COLUMN IF NOT EXISTS paridade                       text,
  ADD COLUMN IF NOT EXISTS controle_fluxo                 text,
  ADD COLUMN IF NOT EXISTS ip                             text,
  ADD COLUMN IF NOT EXISTS ip_porta                       integer,
  ADD COLUMN IF NOT EXISTS sleep                          integer,
  ADD COLUMN IF NOT EXISTS inicio_string                  integer,
  ADD COLUMN IF NOT EXISTS fim_string                     integer,
  ADD COLUMN IF NOT EXISTS tamanho_string                 integer,
  ADD COLUMN IF NOT EXISTS mascara_string_peso            text,
  ADD COLUMN IF NOT EXISTS posicoes_peso                  integer,
  ADD COLUMN IF NOT EXISTS posicoes_estab                 integer,
  ADD COLUMN IF NOT EXISTS caracter_estab                 text,
  ADD COLUMN IF NOT EXISTS caracter_zerada                text,
  ADD COLUMN IF NOT EXISTS numero_decimais                integer,
  ADD COLUMN IF NOT EXISTS casas_decimais_arredonda_peso  integer,
  ADD COLUMN IF NOT EXISTS armazena_buffer                smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS intervalo_peso                 integer,
  ADD COLUMN IF NOT EXISTS quantidade_verificacao_peso    integer,
  ADD COLUMN IF NOT EXISTS variacao_verificacao_peso      numeric,
  ADD COLUMN IF NOT EXISTS utiliza_estabilizacao_balanca  smallint DEFAULT 1,
  ADD COLUMN IF NOT EXISTS utiliza_estabilizacao_balancao smallint DEFAULT 1,
  ADD COLUMN IF NOT EXISTS trocar_prod_balanca_zerada     smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS tipo_leitor                    text,
  ADD COLUMN IF NOT EXISTS porta_leitor                   text,
  ADD COLUMN IF NOT EXISTS bits_dados_leitor              integer,
  ADD COLUMN IF NOT EXISTS bits_parada_leitor             numeric,
  ADD COLUMN IF NOT EXISTS bits_segundos_leitor           integer,
  ADD COLUMN IF NOT EXISTS paridade_leitor                text,
  ADD COLUMN IF NOT EXISTS controle_fluxo_leitor          text,
  ADD COLUMN IF NOT EXISTS string_inicio_leitor           text,
  ADD COLUMN IF NOT EXISTS string_fim_leitor              text,
  ADD COLUMN IF NOT EXISTS enviar_feedback_leitor_serial  smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS ativa_leitor_2                 smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS tipo_leitor_2                  text,
  ADD COLUMN IF NOT EXISTS porta_leitor_2                 text,
  ADD COLUMN IF NOT EXISTS bits_dados_leitor_2            integer,
  ADD COLUMN IF NOT EXISTS bits_parada_leitor_2           numeric,
  ADD COLUMN IF NOT EXISTS bits_segundos_leitor_2         integer,
  ADD COLUMN IF NOT EXISTS paridade_leitor_2              text,
  ADD COLUMN IF NOT EXISTS controle_fluxo_leitor_2        text,
  ADD COLUMN IF NOT EXISTS string_inicio_leitor_2         text,
  ADD COLUMN IF NOT EXISTS string_fim_leitor_2            text,
  ADD COLUMN IF NOT EXISTS tamanho_string_leitor_2        integer,
  ADD COLUMN IF NOT EXISTS env_feedback_leitor_serial_2   smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS utiliza_leitor_ph              smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS tipo_leitor_ph                 text,
  ADD COLUMN IF NOT EXISTS porta_leitor_ph                text,
  ADD COLUMN IF NOT EXISTS bits_dados_leitor_ph           integer,
  ADD COLUMN IF NOT EXISTS bits_parada_leitor_ph          numeric,
  ADD COLUMN IF NOT EXISTS bits_segundos_leitor_ph        integer,
  ADD COLUMN IF NOT EXISTS paridade_leitor_ph             text,
  ADD COLUMN IF NOT EXISTS controle_fluxo_leitor_ph       text,
  ADD COLUMN IF NOT EXISTS string_inicio_leitor_ph        text,
  ADD COLUMN IF NOT EXISTS string_fim_leitor_ph           text,
  ADD COLUMN IF NOT EXISTS tamanho_string_leitor_ph       integer,
  ADD COLUMN IF NOT EXISTS tamanho_medicao_ph             integer,
  ADD COLUMN IF NOT EXISTS posicao_inicio_medicao_ph      integer,
  ADD COLUMN IF NOT EXISTS numero_decimais_medicao_ph     integer,
  ADD COLUMN IF NOT EXISTS utiliza_rfid                   smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS equip_clas_utiliza             smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS equip_clas_confirmacao_auto    smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS equip_clas_carc_ini_str        text,
  ADD COLUMN IF NOT EXISTS equip_clas_carc_fim_str        text,
  ADD COLUMN IF NOT EXISTS equip_clas_porta               text,
  ADD COLUMN IF NOT EXISTS equip_clas_bits_segundos       integer,
  ADD COLUMN IF NOT EXISTS equip_clas_bits_dados          integer,
  ADD COLUMN IF NOT EXISTS equip_clas_bits_parada         numeric,
  ADD COLUMN IF NOT EXISTS equip_clas_paridade            text,
  ADD COLUMN IF NOT EXISTS equip_clas_controle_fluxo      text,
  ADD COLUMN IF NOT EXISTS equip_clas_inicio_toucinho     integer,
  ADD COLUMN IF NOT EXISTS equip_clas_tamanho_toucinho    integer,
  ADD COLUMN IF NOT EXISTS equip_clas_inicio_lombo        integer,
  ADD COLUMN IF NOT EXISTS equip_clas_tamanho_lombo       integer,
  ADD COLUMN IF NOT EXISTS equip_clas_inicio_pcm          integer,
  ADD COLUMN IF NOT EXISTS equip_clas_tamanho_pcm         integer,
  ADD COLUMN IF NOT EXISTS porta_impressora_1             text,
  ADD COLUMN IF NOT EXISTS porta_impressora_2             text,
  ADD COLUMN IF NOT EXISTS resolucao_impressora_zebra     text,
  ADD COLUMN IF NOT EXISTS usa_spool_impressao_etiqueta   smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS tipo_expedicao                 text,
  ADD COLUMN IF NOT EXISTS terminal_dif                   smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS terminal_sem_porta_serial      smallint DEFAULT 0;

CREATE SEQUENCE IF NOT EXISTS kovra_pcp.sq_parametro_balanca_item;
CREATE TABLE IF NOT EXISTS kovra_pcp.parametro_balanca_item (id_parametro_balanca_item bigint PRIMARY KEY DEFAULT nextval('kovra_pcp.sq_parametro_balanca_item'));
ALTER TABLE kovra_pcp.parametro_balanca_item
  ADD COLUMN IF NOT EXISTS id_parametro_balanca          bigint NOT NULL,
  ADD COLUMN IF NOT EXISTS id_balanca                    bigint,
  ADD COLUMN IF NOT EXISTS descricao_balanca             text,
  ADD COLUMN IF NOT EXISTS padrao                        smallint DEFAULT 1,
  ADD COLUMN IF NOT EXISTS comunicacao                   char(1),
  ADD COLUMN IF NOT EXISTS protocolo_captura_peso        integer,
  ADD COLUMN IF NOT EXISTS comando_leitura_balanca       integer,
  ADD COLUMN IF NOT EXISTS detectar_porta_serial         smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS tamanho_buffer                integer,
  ADD COLUMN IF NOT EXISTS forma_envio_peso              integer,
  ADD COLUMN IF NOT EXISTS posicao_inicio_seq_pesagem    integer,
  ADD COLUMN IF NOT EXISTS tamanho_seq_pesagem           integer,
  ADD COLUMN IF NOT EXISTS porta                         text,
  ADD COLUMN IF NOT EXISTS bits_dados                    integer,
  ADD COLUMN IF NOT EXISTS bits_parada                   numeric,
  ADD COLUMN IF NOT EXISTS bits_segundos                 integer,
  ADD COLUMN IF NOT EXISTS paridade                      text,
  ADD COLUMN IF NOT EXISTS controle_fluxo                text,
  ADD COLUMN IF NOT EXISTS ip                            text,
  ADD COLUMN IF NOT EXISTS ip_porta                      integer,
  ADD COLUMN IF NOT EXISTS sleep                         integer,
  ADD COLUMN IF NOT EXISTS inicio_string                 integer,
  ADD COLUMN IF NOT EXISTS fim_string                    integer,
  ADD COLUMN IF NOT EXISTS tamanho_string                integer,
  ADD COLUMN IF NOT EXISTS mascara_string_peso           text,
  ADD COLUMN IF NOT EXISTS posicoes_peso                 integer,
  ADD COLUMN IF NOT EXISTS posicoes_estab                integer,
  ADD COLUMN IF NOT EXISTS caracter_estab                text,
  ADD COLUMN IF NOT EXISTS caracter_zerada               text,
  ADD COLUMN IF NOT EXISTS numero_decimais               integer,
  ADD COLUMN IF NOT EXISTS casas_decimais_arredonda_peso integer,
  ADD COLUMN IF NOT EXISTS armazena_buffer               smallint,
  ADD COLUMN IF NOT EXISTS intervalo_peso                integer,
  ADD COLUMN IF NOT EXISTS quantidade_verificacao_peso   integer,
  ADD COLUMN IF NOT EXISTS variacao_verificacao_peso     numeric,
  ADD COLUMN IF NOT EXISTS utiliza_estabilizacao_balanca smallint;

CREATE SEQUENCE IF NOT EXISTS kovra_pcp.sq_pacote_grf;
CREATE TABLE IF NOT EXISTS kovra_pcp.pacote_grf (id_pacote_grf bigint PRIMARY KEY DEFAULT nextval('kovra_pcp.sq_pacote_grf'));
ALTER TABLE kovra_pcp.pacote_grf
  ADD COLUMN IF NOT EXISTS descricao text;

CREATE SEQUENCE IF NOT EXISTS kovra_pcp.sq_arquivos_grf;
CREATE TABLE IF NOT EXISTS kovra_pcp.arquivos_grf (id_arquivos_grf bigint PRIMARY KEY DEFAULT nextval('kovra_pcp.sq_arquivos_grf'));
ALTER TABLE kovra_pcp.arquivos_grf
  ADD COLUMN IF NOT EXISTS id_pacote_grf bigint,
  ADD COLUMN IF NOT EXISTS nome_arquivo  text,
  ADD COLUMN IF NOT EXISTS conteudo      text;

CREATE SEQUENCE IF NOT EXISTS kovra_pcp.sq_arquivos_grf_impressao;
CREATE TABLE IF NOT EXISTS kovra_pcp.arquivos_grf_impressao (id_arquivos_grf_impressao bigint PRIMARY KEY DEFAULT nextval('kovra_pcp.sq_arquivos_grf_impressao'));
ALTER TABLE kovra_pcp.arquivos_grf_impressao
  ADD COLUMN IF NOT EXISTS id_pacote_grf     bigint,
  ADD COLUMN IF NOT EXISTS id_arquivos_grf   bigint,
  ADD COLUMN IF NOT EXISTS nome_arquivo      text,
  ADD COLUMN IF NOT EXISTS data_impressao    timestamp(0),
  ADD COLUMN IF NOT EXISTS usuario_impressao text,
  ADD COLUMN IF NOT EXISTS estacao_trabalho  text,
  ADD COLUMN IF NOT EXISTS porta_impressao   text,
  ADD COLUMN IF NOT EXISTS descricao_pacote  text;

CREATE SEQUENCE IF NOT EXISTS kovra_pcp.sq_paralisacao;
CREATE TABLE IF NOT EXISTS kovra_pcp.paralisacao (id_paralisacao bigint PRIMARY KEY DEFAULT nextval('kovra_pcp.sq_paralisacao'));
ALTER TABLE kovra_pcp.paralisacao
  ADD COLUMN IF NOT EXISTS id_motivo_paralisacao bigint,
  ADD COLUMN IF NOT EXISTS sequencial_romaneio   bigint,
  ADD COLUMN IF NOT EXISTS data_inicial          timestamp(0),
  ADD COLUMN IF NOT EXISTS usuario               text,
  ADD COLUMN IF NOT EXISTS data_final            timestamp(0);

CREATE SEQUENCE IF NOT EXISTS kovra_pcp.sq_motivo_paralisacao;
CREATE TABLE IF NOT EXISTS kovra_pcp.motivo_paralisacao (id_motivo_paralisacao bigint PRIMARY KEY DEFAULT nextval('kovra_pcp.sq_motivo_paralisacao'));
ALTER TABLE kovra_pcp.motivo_paralisacao
  ADD COLUMN IF NOT EXISTS descricao_motivo text,
  ADD COLUMN IF NOT EXISTS observacao       text;

CREATE SEQUENCE IF NOT EXISTS kovra_pcp.sq_tabela_pcp;
CREATE TABLE IF NOT EXISTS kovra_pcp.tabela_pcp (id_tabela_pcp bigint PRIMARY KEY DEFAULT nextval('kovra_pcp.sq_tabela_pcp'));
ALTER TABLE kovra_pcp.tabela_pcp
  ADD COLUMN IF NOT EXISTS codigo_empresa    bigint,
  ADD COLUMN IF NOT EXISTS id_linha_producao bigint,
  ADD COLUMN IF NOT EXISTS id_contrato       bigint,
  ADD COLUMN IF NOT EXISTS id_ordem_venda    bigint,
  ADD COLUMN IF NOT EXISTS origem            text,
  ADD COLUMN IF NOT EXISTS data              timestamp(0);

CREATE SEQUENCE IF NOT EXISTS kovra_pcp.sq_item_tabela_pcp;
CREATE TABLE IF NOT EXISTS kovra_pcp.item_tabela_pcp (id_item_tabela_pcp bigint PRIMARY KEY DEFAULT nextval('kovra_pcp.sq_item_tabela_pcp'));
ALTER TABLE kovra_pcp.item_tabela_pcp
  ADD COLUMN IF NOT EXISTS id_tabela_pcp      bigint,
  ADD COLUMN IF NOT EXISTS sequencial_produto bigint,
  ADD COLUMN IF NOT EXISTS quantidade         numeric;

CREATE SEQUENCE IF NOT EXISTS kovra_pcp.sq_historico_horas_tabela_pcp;
CREATE TABLE IF NOT EXISTS kovra_pcp.historico_horas_tabela_pcp (id_historico_horas_tabela_pcp bigint PRIMARY KEY DEFAULT nextval('kovra_pcp.sq_historico_horas_tabela_pcp'));
ALTER TABLE kovra_pcp.historico_horas_tabela_pcp
  ADD COLUMN IF NOT EXISTS id_tabela_pcp bigint,
  ADD COLUMN IF NOT EXISTS situacao      char(1),
  ADD COLUMN IF NOT EXISTS data_inicio   timestamp(0),
  ADD COLUMN IF NOT EXISTS data_fim      timestamp(0);

CREATE TABLE IF NOT EXISTS kovra_pcp.linha_producao (id_linha_producao bigint PRIMARY KEY);
ALTER TABLE kovra_pcp.linha_producao
  ADD COLUMN IF NOT EXISTS descricao           text,
  ADD COLUMN IF NOT EXISTS ativa               smallint DEFAULT 1,
  ADD COLUMN IF NOT EXISTS tipo_processo       text,
  ADD COLUMN IF NOT EXISTS codigo_empresa      bigint,
  ADD COLUMN IF NOT EXISTS codigo_fabrica      bigint,
  ADD COLUMN IF NOT EXISTS codigo_almoxarifado bigint,
  -- storage address of what the line produces, and the warehouse of the station's weighing
  ADD COLUMN IF NOT EXISTS id_endereco_almoxarifado     bigint,
  ADD COLUMN IF NOT EXISTS codigo_almoxarifado_producao bigint;

-- The users allowed on a production line; PADRAO = 1 marks a user's default line.
CREATE TABLE IF NOT EXISTS kovra_pcp.usuario_linha_producao ();
ALTER TABLE kovra_pcp.usuario_linha_producao
  ADD COLUMN IF NOT EXISTS id_linha_producao bigint,
  ADD COLUMN IF NOT EXISTS usuario           text,
  ADD COLUMN IF NOT EXISTS padrao            smallint DEFAULT 0;

CREATE TABLE IF NOT EXISTS kovra_pcp.prateleira (id_prateleira bigint PRIMARY KEY);
ALTER TABLE kovra_pcp.prateleira
  ADD COLUMN IF NOT EXISTS numero_prateleira text,
  ADD COLUMN IF NOT EXISTS corredor          text,
  ADD COLUMN IF NOT EXISTS codigo_empresa    bigint;

CREATE TABLE IF NOT EXISTS kovra_pcp.item_prateleira (id_item_prateleira bigint PRIMARY KEY);
ALTER TABLE kovra_pcp.item_prateleira
  ADD COLUMN IF NOT EXISTS id_prateleira   bigint,
  ADD COLUMN IF NOT EXISTS nivel           numeric,
  ADD COLUMN IF NOT EXISTS posicao         numeric,
  ADD COLUMN IF NOT EXISTS id_lote_entrada bigint;

CREATE TABLE IF NOT EXISTS kovra_pcp.familia (id_familia bigint PRIMARY KEY);
ALTER TABLE kovra_pcp.familia
  ADD COLUMN IF NOT EXISTS descricao                  text,
  ADD COLUMN IF NOT EXISTS referencia_rastreabilidade smallint;

CREATE TABLE IF NOT EXISTS kovra_pcp.familia_materia_prima ();
ALTER TABLE kovra_pcp.familia_materia_prima
  ADD COLUMN IF NOT EXISTS id_familia      bigint,
  ADD COLUMN IF NOT EXISTS codigo_material bigint;

CREATE TABLE IF NOT EXISTS kovra_pcp.contrato (id_contrato bigint PRIMARY KEY);
ALTER TABLE kovra_pcp.contrato
  ADD COLUMN IF NOT EXISTS descricao text;

CREATE TABLE IF NOT EXISTS kovra_pcp.analise_laboratorial (id_analise_laboratorial bigint PRIMARY KEY);
ALTER TABLE kovra_pcp.analise_laboratorial
  ADD COLUMN IF NOT EXISTS id_analise_tipo bigint,
  ADD COLUMN IF NOT EXISTS id_tabela_pcp   bigint,
  ADD COLUMN IF NOT EXISTS resultado       text,
  ADD COLUMN IF NOT EXISTS data            timestamp(0);

CREATE TABLE IF NOT EXISTS kovra_pcp.analise_laboratorial_op ();
ALTER TABLE kovra_pcp.analise_laboratorial_op
  ADD COLUMN IF NOT EXISTS id_analise_laboratorial bigint,
  ADD COLUMN IF NOT EXISTS id_tabela_pcp           bigint;

CREATE TABLE IF NOT EXISTS kovra_pcp.analise_tipo (id_analise_tipo bigint PRIMARY KEY);
ALTER TABLE kovra_pcp.analise_tipo
  ADD COLUMN IF NOT EXISTS descricao text;

CREATE TABLE IF NOT EXISTS kovra_pcp.analise_tipo_destino ();
ALTER TABLE kovra_pcp.analise_tipo_destino
  ADD COLUMN IF NOT EXISTS id_analise_tipo  bigint,
  ADD COLUMN IF NOT EXISTS id_destino_abate bigint;

CREATE TABLE IF NOT EXISTS kovra_pcp.recepcao_item_rastreado (id_recepcao_item_rastreado bigint PRIMARY KEY);
ALTER TABLE kovra_pcp.recepcao_item_rastreado
  ADD COLUMN IF NOT EXISTS data_abate          timestamp(0),
  ADD COLUMN IF NOT EXISTS valor_ph            numeric,
  ADD COLUMN IF NOT EXISTS maturacao_sanitaria numeric;


-- Numbers of the labels the station itself creates.
CREATE SEQUENCE IF NOT EXISTS kovra_pcp.sq_numero_caixa;

-- Columns whose type changed since their first version: a stock unit's movement type is the code
-- of a kovra_mat.tipo_movimentacao, as the production parameters keep it; a quarter's side is the
-- number 1 or 2 (labels print it as "A"/"1" or "B"/"2").
DO $$
BEGIN
  IF (SELECT data_type FROM information_schema.columns WHERE table_schema = 'kovra_pcp'
         AND table_name = 'lote_entrada' AND column_name = 'tipo_movimento') = 'text' THEN
    ALTER TABLE kovra_pcp.lote_entrada ALTER COLUMN tipo_movimento TYPE bigint USING nullif(trim(tipo_movimento), '')::bigint;
  END IF;
  IF (SELECT data_type FROM information_schema.columns WHERE table_schema = 'kovra_pcp'
         AND table_name = 'quarteio' AND column_name = 'banda') = 'text' THEN
    ALTER TABLE kovra_pcp.quarteio ALTER COLUMN banda TYPE smallint
      USING CASE upper(trim(banda)) WHEN 'A' THEN 1 WHEN 'B' THEN 2 ELSE nullif(trim(banda), '')::smallint END;
  END IF;
END $$;

-- Columns whose type changed since their first version (kovra.alterar_tipo_coluna converts a
-- database loaded before):
--  * a stock unit's packaging kind and production flag are numbers (the lots made at the scale
--    write 1);
--  * the piece type of a quarter, of the quartering parameters and the piece a yield family
--    stands for (REFERENCIA_RASTREABILIDADE) are one type with the product's piece type: the piece
--    number 1 hind quarter, 2 P.A., 3 fore quarter, 4 whole side (9 read as 2);
--  * a pallet log row's operation is a number: 1 put on the pallet, 2 taken off it, 3 the pallet
--    dismantled (the palletization rule of the station tests 2 and 3).
SELECT kovra.alterar_tipo_coluna('kovra_pcp.lote_entrada', 'tipo_embalagem', 'smallint',
  $$CASE WHEN trim(tipo_embalagem) ~ '^[0-9]+$' THEN trim(tipo_embalagem)::smallint END$$);
SELECT kovra.alterar_tipo_coluna('kovra_pcp.lote_entrada', 'producao', 'smallint',
  $$CASE WHEN trim(producao) ~ '^[0-9]+$' THEN trim(producao)::smallint END$$);
SELECT kovra.alterar_tipo_coluna('kovra_pcp.quarteio', 'tipo_peca', 'smallint', $$round(tipo_peca)::smallint$$);
SELECT kovra.alterar_tipo_coluna('kovra_pcp.parametro_quarteio_especie', 'tipo_peca', 'smallint',
  $$CASE WHEN trim(tipo_peca) ~ '^[0-9]+$' THEN trim(tipo_peca)::smallint END$$);
SELECT kovra.alterar_tipo_coluna('kovra_pcp.parametro_quarteio_linha', 'tipo_peca', 'smallint',
  $$CASE WHEN trim(tipo_peca) ~ '^[0-9]+$' THEN trim(tipo_peca)::smallint END$$);
SELECT kovra.alterar_tipo_coluna('kovra_pcp.familia', 'referencia_rastreabilidade', 'smallint',
  $$CASE WHEN trim(referencia_rastreabilidade) ~ '^[0-9]+$' THEN trim(referencia_rastreabilidade)::smallint END$$);
SELECT kovra.alterar_tipo_coluna('kovra_pcp.pallet_log', 'operacao', 'smallint',
  $$CASE WHEN trim(operacao) ~ '^[0-9]+$' THEN trim(operacao)::smallint
         WHEN upper(trim(operacao)) = 'M' THEN 1 WHEN upper(trim(operacao)) IN ('R', 'X') THEN 2
         WHEN upper(trim(operacao)) = 'D' THEN 3 END$$);
