-- Demo plant: two companies, product lines, products, barcode and label layouts, stations,
-- warehouses, a dozen manifests in every situation (dated around today, so the demo is always
-- fresh), thousands of boxes in stock and some already shipped, and the plant users' rights.
-- Loaded once: a database that already holds the demo's first company is left as it is.
-- The station rows include one named after this computer (upper-case host name), as the
-- loading station looks its parameters up by station name.
SELECT EXISTS (SELECT 1 FROM kovra_fis.empresa WHERE codigo_empresa = 1) AS demo_carregado \gset
\if :demo_carregado
  -- A demo loaded by an older version of this file: its hook-rail lot parameter had operation "P"
  -- where the station looks for origin "T" and operation "PR".
  UPDATE kovra_pcp.parametro_lote SET operacao = 'PR' WHERE id_parametro_lote = 3 AND origem = 'T' AND operacao = 'P';
  -- Its open orders of released manifests were left open for editing, so no label could ship.
  UPDATE kovra_ven.pedido p SET fechado = 1 FROM kovra_ven.romaneio r
   WHERE r.sequencial_romaneio = p.sequencial_romaneio AND r.expedido = 1 AND p.situacao = 'A' AND p.fechado = 0;
  -- And its variable-weight products had no nominal gross weight, so every box was above the limit.
  UPDATE kovra_ven.produto SET peso_bruto = CASE WHEN codigo_produto = 1008 THEN 16
                                                 WHEN sequencial_linha IN (2, 3) OR codigo_produto = 5002 THEN 62 ELSE 24 END
   WHERE coalesce(peso_bruto, 0) = 0 AND coalesce(peso_liquido, 0) = 0;
  \quit
\endif
\set estacao `hostname`

SELECT kovra.pkg_kovra__set_empresa(1);

-- System switches.
DELETE FROM kovra.config_kovra;
INSERT INTO kovra.config_kovra (forma_faturamento, ordem_carregamento_romaneio, codigo_funcao_motorista,
  estoque_on_line, versao_controle_estoque, utiliza_validacao_carga_exped, solicita_senha_expedicao,
  contrato_exportacao, utiliza_rastreabilidade, imprimir_etq_quarteio, codigo_pais_empresa, fixar_tara_expedicao,
  filtra_tipo_embarque_expedicao, numero_caixa_expedicao_manual)
VALUES ('R', 1, 10, 1, 1, 1, 0, 'O', 1, 0, 1058, 0, 0, 0);

-- Companies, country, states, cities.
INSERT INTO kovra_fis.pais (id_pais, codigo_pais, descricao, mascara_certificado_sanitario, mascara_numero_container)
VALUES (1058, 1058, 'BRASIL', '999999/9999', 'AAAA999999-9');
INSERT INTO kovra_fis.empresa (codigo_empresa, id_pais, razao_social, nome_fantasia, cgc, cnpj, inscricao_estadual,
  endereco, numero, bairro, cidade, uf, fone, fax, sif, versao_xml_nfe, utiliza_controle_csn, codigo_fabrica)
VALUES (1, 1058, 'FRIGORÍFICO SERRA AZUL LTDA', 'SERRA AZUL', '12.345.678/0001-90', '12345678000190', '123.456.789.110',
        'RODOVIA BR-163, KM 12', 'S/N', 'DISTRITO INDUSTRIAL', 'CAMPO GRANDE', 'MS', '(67) 3333-1000', '(67) 3333-1001',
        '1234', '4.00', 1, 1),
       (2, 1058, 'FRIGORÍFICO SERRA AZUL LTDA - FILIAL ARAGUAÍNA', 'SERRA AZUL TO', '12.345.678/0002-71', '12345678000271',
        '29.123.456-7', 'AV. PERIMETRAL, 2000', '2000', 'SETOR INDUSTRIAL', 'ARAGUAÍNA', 'TO', '(63) 3411-2000', NULL,
        '4321', '4.00', 0, 2);
INSERT INTO kovra_mat.estado (uf, nome) VALUES ('MS', 'MATO GROSSO DO SUL'), ('TO', 'TOCANTINS'), ('SP', 'SÃO PAULO'),
  ('PR', 'PARANÁ'), ('RJ', 'RIO DE JANEIRO'), ('MG', 'MINAS GERAIS');
INSERT INTO kovra_fin.cidade (codigo, descricao, uf, codigo_municipio_ibge) VALUES
  (1, 'CAMPO GRANDE', 'MS', '5002704'), (2, 'ARAGUAÍNA', 'TO', '1702109'), (3, 'SÃO PAULO', 'SP', '3550308'),
  (4, 'CURITIBA', 'PR', '4106902'), (5, 'RIO DE JANEIRO', 'RJ', '3304557'), (6, 'BELO HORIZONTE', 'MG', '3106200');

-- Entities, customers, representatives, carriers, regions, sectors, staff.
INSERT INTO kovra_ven.entidade (id_entidade, nome, fantasia, tipo_entidade, codigo_entidade, codigo_empresa, id_pais, ativa)
SELECT e.g, e.nome, e.fantasia, e.tipo, e.g, 1, 1058, e.ativa
  FROM (VALUES
    (1, 'SUPERMERCADOS BOM PREÇO S.A.', 'BOM PREÇO', 'C', 1), (2, 'ATACADÃO DAS CARNES LTDA', 'ATACADÃO CARNES', 'C', 1),
    (3, 'CASA DE CARNES PAULISTA LTDA', 'CARNES PAULISTA', 'C', 1), (4, 'RESTAURANTE FOGO DE CHÃO LTDA', 'FOGO DE CHÃO', 'C', 1),
    (5, 'EXPORTADORA PORTO SEGURO S.A.', 'PORTO SEGURO', 'C', 1), (6, 'MERCADO CENTRAL BH LTDA', 'MERCADO CENTRAL', 'C', 0),
    (20, 'TRANSPORTES FRIOVIA LTDA', 'FRIOVIA', 'T', 1), (21, 'RODOFRIO LOGÍSTICA S.A.', 'RODOFRIO', 'T', 1),
    (30, 'JOÃO CARLOS DA SILVA', 'JOÃO CARLOS', 'F', 1), (31, 'PEDRO HENRIQUE ALVES', 'PEDRO', 'F', 1),
    (32, 'MARCOS ANTÔNIO SOUZA', 'MARCOS', 'F', 1), (33, 'ANA PAULA FERREIRA', 'ANA PAULA', 'F', 1),
    (34, 'CARLOS EDUARDO LIMA', 'CARLOS', 'F', 1), (35, 'RAFAEL MENDES', 'RAFAEL', 'F', 0),
    (40, 'ARMAZÉM FRIO TERCEIROS LTDA', 'ARMAZÉM FRIO', 'A', 1)) e(g, nome, fantasia, tipo, ativa);
INSERT INTO kovra_fin.cliente (codigo_cliente, id_entidade, razao_social, nome_fantazia, cgc, inscricao_estadual,
  tipo_pessoa, uf, isenta_peps, permite_expedir_prod_vencido, layout_etq_cliente_expedicao)
VALUES (1001, 1, 'SUPERMERCADOS BOM PREÇO S.A.', 'BOM PREÇO', '11.111.111/0001-11', '111.111.111.111', 'J', 'SP', 0, 0, NULL),
       (1002, 2, 'ATACADÃO DAS CARNES LTDA', 'ATACADÃO CARNES', '22.222.222/0001-22', '222.222.222', 'J', 'PR', 0, 0, 2),
       (1003, 3, 'CASA DE CARNES PAULISTA LTDA', 'CARNES PAULISTA', '33.333.333/0001-33', '333.333.333.333', 'J', 'SP', 1, 0, NULL),
       (1004, 4, 'RESTAURANTE FOGO DE CHÃO LTDA', 'FOGO DE CHÃO', '44.444.444/0001-44', '444444444', 'J', 'RJ', 0, 1, NULL),
       (1005, 5, 'EXPORTADORA PORTO SEGURO S.A.', 'PORTO SEGURO', '55.555.555/0001-55', 'ISENTO', 'J', 'SP', 1, 0, NULL),
       (1006, 6, 'MERCADO CENTRAL BH LTDA', 'MERCADO CENTRAL', '66.666.666/0001-66', '666.666.666', 'J', 'MG', 0, 0, NULL);
INSERT INTO kovra_fin.representante (codigo_representante, nome_fantasia, razao_social, cidade, uf) VALUES
  (501, 'REPRESENTAÇÕES SUDESTE', 'REPRESENTAÇÕES SUDESTE LTDA', 'SÃO PAULO', 'SP'),
  (502, 'AGÊNCIA SUL CARNES', 'AGÊNCIA SUL CARNES LTDA', 'CURITIBA', 'PR'),
  (503, 'AGENTE EXPORTAÇÃO', 'AGENTE EXPORTAÇÃO S.A.', 'SANTOS', 'SP');
INSERT INTO kovra_fin.regiao_venda (sequencial_regiao_venda, nome, descricao) VALUES
  (1, 'SUDESTE', 'REGIÃO SUDESTE'), (2, 'SUL', 'REGIÃO SUL'), (3, 'EXPORTAÇÃO', 'MERCADO EXTERNO');
INSERT INTO kovra_ven.setor_entrega (id_setor_entrega, codigo_setor_entrega, descricao) VALUES
  (1, 10, 'CAPITAL'), (2, 20, 'INTERIOR'), (3, 30, 'PORTO');
INSERT INTO kovra_ven.transportadora (sequencial_transportadora, id_entidade, razao_social, cgc, placa_veiculo, gerar_conhecimento_transporte)
VALUES (1, 20, 'TRANSPORTES FRIOVIA LTDA', '77.777.777/0001-77', 'FRV1A23', 0),
       (2, 21, 'RODOFRIO LOGÍSTICA S.A.', '88.888.888/0001-88', 'RDF2B34', 1);
INSERT INTO kovra_rh.funcionario (codigo_funcionario, username, id_entidade, codigo_funcao, nome,
  permite_liberar_carga_exp, alterar_nota_saida, encerrar_item_expedicao, liberar_expedicao, libera_pedido_sem_sintegra,
  permite_inf_qtde_ganchos_roman, permite_inf_qtde_pallet_roman, codbar_manual_expedicao, permite_estorno_expedicao,
  permite_estorno_fech_expedicao, permite_encerrar_romaneio_exp, permite_expedicao_manual)
VALUES
  -- the demo's plant users (tools/demo.conf): supervisor with every right, conferente with some, operador with none
  (1, 'SUPERVISOR', 33, 20, 'ANA PAULA FERREIRA', 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1),
  (2, 'CONFERENTE', 34, 21, 'CARLOS EDUARDO LIMA', 0, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1),
  (3, 'OPERADOR', 32, 22, 'MARCOS ANTÔNIO SOUZA', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
  -- drivers and deliverers
  (10, NULL, 30, 10, 'JOÃO CARLOS DA SILVA', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (11, NULL, 31, 10, 'PEDRO HENRIQUE ALVES', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (12, NULL, 35, 11, 'RAFAEL MENDES', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
SELECT setval('kovra_rh.sq_funcionario', 100);

-- Fleet and freight.
INSERT INTO kovra_fro.tipo_frota (codigo_tipo, descricao, peso_maximo_frota_balancao, peso_minimo_frota_balancao)
VALUES (1, 'CAMINHÃO TRUCK FRIGORÍFICO', 150, 150), (2, 'CARRETA FRIGORÍFICA', 0, 0);
INSERT INTO kovra_fro.equipamento (codigo_equipamento, codigo_tipo, descricao, numero_placa, uf_placa, capacidade_carga, ativo_inativo, condicao_equipamento)
VALUES (101, 1, 'VW 24.280 BAÚ FRIGORÍFICO', 'ABC1D23', 'MS', 14000, 'A', 'BOM'),
       (102, 2, 'SCANIA R450 + CARRETA FRIGORÍFICA', 'DEF4G56', 'MS', 27000, 'A', 'BOM'),
       (103, 1, 'MB ATEGO 2430', 'GHI7J89', 'TO', 12000, 'A', 'REGULAR'),
       (104, 1, 'FORD CARGO 1719 (BAIXADO)', 'JKL0M12', 'MS', 8000, 'I', 'RUIM');
INSERT INTO kovra_ven.parametro_equipamento (codigo_equipamento, codigo_motorista) VALUES (101, 10), (102, 11);
INSERT INTO kovra_fis.modalidade_frete_nfe (codigo_modalidade_frete, descricao) VALUES
  (0, 'POR CONTA DO EMITENTE'), (1, 'POR CONTA DO DESTINATÁRIO'), (2, 'POR CONTA DE TERCEIROS'), (9, 'SEM FRETE');

-- Warehouses, chambers, addresses.
INSERT INTO kovra_mat.camara (id_camara, numero_camara, descricao, codigo_empresa, disponivel_venda) VALUES
  (1, '01', 'CÂMARA DE ESTOCAGEM CONGELADOS', 1, 1), (2, '02', 'CÂMARA DE RESFRIADOS', 1, 1),
  (3, '03', 'CÂMARA DE MATURAÇÃO', 1, 0), (4, '01', 'CÂMARA DE ESTOCAGEM', 2, 1);
INSERT INTO kovra_mat.endereco_almoxarifado (id_endereco_almoxarifado, descricao, id_camara) VALUES
  (1, 'RUA A - PORTA PALETE 01', 1), (2, 'RUA B - TRILHO 01', 2), (3, 'MATURAÇÃO - TRILHO 01', 3), (4, 'RUA A - 01', 4);
INSERT INTO kovra_mat.almoxarifado (codigo_empresa, codigo_almoxarifado, id_endereco_almoxarifado, nome, ativo, devolucao, terceiros, id_entidade_relacionada)
VALUES (1, 1, 1, 'ESTOQUE PRODUTO ACABADO', 1, 0, 0, NULL), (1, 2, 2, 'EXPEDIÇÃO', 1, 0, 0, NULL),
       (1, 3, NULL, 'DEVOLUÇÕES', 1, 1, 0, NULL), (1, 4, NULL, 'ARMAZÉM DE TERCEIROS', 1, 0, 1, 40),
       (2, 1, 4, 'ESTOQUE FILIAL', 1, 0, 0, NULL), (2, 2, NULL, 'EXPEDIÇÃO FILIAL', 1, 0, 0, NULL);

-- Stock movement kinds.
INSERT INTO kovra_mat.tipo_movimentacao (codigo_tipo_movimentacao, descricao, especie_relacionada) VALUES
  (1, 'ENTRADA DE PRODUÇÃO', 'PRD'), (2, 'SAÍDA POR EXPEDIÇÃO', 'EXP'), (3, 'ESTORNO DE EXPEDIÇÃO', 'EXP'),
  (4, 'AJUSTE DE SAÍDA (QUEBRA)', 'AJS'), (5, 'AJUSTE DE ENTRADA', 'AJE'), (6, 'ENTRADA DE QUARTEIO', 'PRD'),
  (7, 'SAÍDA DE QUARTEIO', 'PRD'), (8, 'ESTORNO DE ENTRADA', 'PRD');

-- Materials, families, groups; packaging.
INSERT INTO kovra_mat.familia (codigo_familia, nome) VALUES (1, 'CORTES BOVINOS'), (2, 'CARNE COM OSSO'), (3, 'MIÚDOS');
INSERT INTO kovra_mat.grupo (codigo_grupo, nome, codigo_familia) VALUES
  (11, 'CORTES RESFRIADOS', 1), (12, 'CORTES CONGELADOS', 1), (21, 'QUARTOS E CARCAÇAS', 2), (31, 'MIÚDOS CONGELADOS', 3),
  (32, 'MIÚDOS RESFRIADOS', 3);
INSERT INTO kovra_ven.embalagem (id_embalagem, descricao, peso) VALUES
  (1, 'CAIXA PAPELÃO 30 KG', 0.850), (2, 'CAIXA PAPELÃO 20 KG', 0.650), (3, 'SACO PLÁSTICO QUARTO', 0.120);

-- Product lines: boxed cuts, bone-in quarters ("CCO"), hook rail (ORIGEM "T"), offal.
INSERT INTO kovra_ven.linha (sequencial_linha, codigo_empresa, descricao, origem, valida_producao_expedicao,
  valida_palletizacao_expedicao, habilita_peps, dias_alerta_peps, dias_bloqueio_peps, produto_terceiro, local_embarque)
VALUES (1, 1, 'CORTES DESOSSADOS', 'E', 1, 0, 2, 5, 15, 0, 1),
       (2, 1, 'CARNE COM OSSO - QUARTOS', 'Q', 0, 0, 0, NULL, NULL, 0, 1),
       (3, 1, 'TENDAL - CARCAÇAS', 'T', 0, 0, 0, NULL, NULL, 0, 1),
       (4, 1, 'MIÚDOS', 'E', 0, 0, 1, 3, 10, 0, 1),
       (5, 1, 'PRODUTOS DE TERCEIROS', 'E', 0, 0, 0, NULL, NULL, 1, 1);

-- Products of both companies. Codes 1xxx boxed cuts, 2xxx quarters, 3xxx hook rail, 4xxx offal,
-- 5xxx composites; company 2 repeats the cuts with the same codes.
CREATE TEMP TABLE demo_produto (codigo bigint, descricao text, linha bigint, classif text, peca smallint, quarto smallint,
  peso_liq numeric, emb bigint, qtd_emb numeric, validade numeric, pallet numeric, tendal smallint, gancheira smallint,
  tara_ganch numeric, apura smallint, forma_mov text, mov_prod text, sexo text, ean text) ON COMMIT DROP;
INSERT INTO demo_produto VALUES
  (1001, 'PICANHA BOVINA RESFRIADA', 1, 'DES', NULL, NULL, 0, 2, 1, 60, 60, 0, 0, NULL, 0, 'N', NULL, NULL, '7891234100015'),
  (1002, 'ALCATRA COMPLETA RESFRIADA', 1, 'DES', NULL, NULL, 0, 1, 1, 60, 48, 0, 0, NULL, 0, 'N', NULL, NULL, '7891234100022'),
  (1003, 'CONTRA-FILÉ RESFRIADO', 1, 'DES', NULL, NULL, 0, 1, 1, 60, 48, 0, 0, NULL, 0, 'N', NULL, NULL, '7891234100039'),
  (1004, 'FRALDINHA RESFRIADA', 1, 'DES', NULL, NULL, 0, 2, 1, 60, 60, 0, 0, NULL, 0, 'N', NULL, NULL, '7891234100046'),
  (1005, 'MAMINHA RESFRIADA', 1, 'DES', NULL, NULL, 0, 2, 1, 60, 60, 0, 0, NULL, 0, 'N', NULL, NULL, '7891234100053'),
  (1006, 'PATINHO CONGELADO', 1, 'DES', NULL, NULL, 0, 1, 1, 365, 48, 0, 0, NULL, 0, 'N', NULL, NULL, '7891234100060'),
  (1007, 'COXÃO MOLE CONGELADO', 1, 'DES', NULL, NULL, 0, 1, 1, 365, 48, 0, 0, NULL, 0, 'N', NULL, NULL, '7891234100077'),
  (1008, 'COSTELA JANELA PORCIONADA (PEÇAS)', 1, 'DES', NULL, NULL, 0, 1, 6, 365, 48, 0, 0, NULL, 1, 'N', NULL, NULL, '7891234100084'),
  (1009, 'CUPIM RESFRIADO', 1, 'DES', NULL, NULL, 0, 2, 1, 60, 60, 0, 0, NULL, 0, 'N', NULL, NULL, '7891234100091'),
  (1010, 'MÚSCULO CONGELADO', 1, 'DES', NULL, NULL, 0, 1, 1, 365, 48, 0, 0, NULL, 0, 'N', NULL, NULL, '7891234100107'),
  (2001, 'QUARTO TRASEIRO BOVINO', 2, 'CCO', 1, 1, 0, 3, 1, 15, 0, 1, 0, NULL, 0, 'N', NULL, 'M', '7891234200012'),
  (2002, 'QUARTO DIANTEIRO BOVINO', 2, 'CCO', 3, 0, 0, 3, 1, 15, 0, 1, 0, NULL, 0, 'N', NULL, 'M', '7891234200029'),
  (2003, 'PONTA DE AGULHA BOVINA', 2, 'CCO', 2, 0, 0, 3, 1, 15, 0, 1, 0, NULL, 0, 'N', NULL, 'M', '7891234200036'),
  (2004, 'TRASEIRO SERROTE', 2, 'CCO', 1, 1, 0, 3, 1, 15, 0, 1, 0, NULL, 0, 'N', NULL, 'F', '7891234200043'),
  (3001, 'MEIA CARCAÇA BOVINA (TENDAL)', 3, 'CCO', 4, 0, 0, NULL, 1, 10, 0, 1, 1, 12.5, 0, 'N', NULL, 'M', '7891234300019'),
  (3002, 'CARCAÇA CASADA (TENDAL)', 3, 'CCO', 4, 0, 0, NULL, 1, 10, 0, 1, 1, 12.5, 0, 'N', NULL, 'F', '7891234300026'),
  (4001, 'FÍGADO BOVINO CONGELADO', 4, 'MIU', NULL, NULL, 0, 2, 1, 365, 60, 0, 0, NULL, 0, 'N', NULL, NULL, '7891234400016'),
  (4002, 'RABADA CONGELADA', 4, 'MIU', NULL, NULL, 0, 2, 1, 365, 60, 0, 0, NULL, 0, 'N', NULL, NULL, '7891234400023'),
  (4003, 'SEBO BOVINO (SEM ETIQUETA)', 4, 'MIU', NULL, NULL, 25, NULL, 1, 30, 0, 0, 0, NULL, 0, 'S', 'A', NULL, NULL),
  (5001, 'KIT CHURRASCO (PICANHA + MAMINHA)', 1, 'DES', NULL, NULL, 0, 2, 2, 60, 60, 0, 0, NULL, 0, 'N', NULL, NULL, '7891234500013'),
  (5002, 'CAPOTE - CARCAÇA EM QUARTOS', 2, 'CCO', NULL, NULL, 0, 3, 3, 15, 0, 1, 0, NULL, 0, 'N', NULL, 'M', '7891234500020');

INSERT INTO kovra_mat.material (codigo_material, nome, tipo_material, codigo_familia, codigo_grupo, id_layout_exp, horas_liberacao_producao)
SELECT d.codigo, d.descricao, 'P', CASE WHEN d.linha IN (2, 3) THEN 2 WHEN d.linha = 4 THEN 3 ELSE 1 END,
       CASE WHEN d.linha IN (2, 3) THEN 21 WHEN d.linha = 4 THEN CASE WHEN d.validade > 100 THEN 31 ELSE 32 END
            WHEN d.validade > 100 THEN 12 ELSE 11 END, CASE WHEN d.codigo < 2000 OR d.codigo >= 5000 THEN 1 ELSE 2 END,
       CASE WHEN d.codigo = 1009 THEN 48 ELSE 0 END
  FROM demo_produto d;
INSERT INTO kovra_ven.produto (sequencial_produto, codigo_produto, codigo_empresa, codigo_material, sequencial_linha,
  id_embalagem, descricao, descricao_etiqueta, descricao_ministerio, tipo_classificacao, tipo_peca, quarto_traseiro, sexo,
  peso_liquido, peso_bruto, permite_peso_padrao, percentual_limite_peso, quantidade_embalagem, quantidade_caixa_pallet,
  embalagem_individual, embalagem_coletiva, especie_volume, dias_validade, permite_tendal, utiliza_gancheira,
  tara_gancheira, tara_carretilha, multiplas_etq_expedicao, exige_expedir_todas_etiquetas, apuracao_quantidade_expedida,
  forma_movimentacao, movimentacao_producao, romaneio_composicao, emitir_etiqueta, registro_rotulo, sif, codigo_barra,
  validar_limite_peso, tipo_limite_peso, peso_exped_minimo, peso_exped_maximo, ativo)
SELECT e.codigo_empresa * 100000 + d.codigo, d.codigo, e.codigo_empresa, d.codigo, d.linha, d.emb, d.descricao,
       left(d.descricao, 30), d.descricao, d.classif, d.peca, coalesce(d.quarto, 0), d.sexo,
       d.peso_liq,
       -- The nominal gross weight of one box (the weight limits of a label are percentages of it).
       CASE WHEN d.peso_liq > 0 THEN d.peso_liq + 0.5 WHEN d.codigo = 1008 THEN 16 WHEN d.linha IN (2, 3) OR d.codigo = 5002 THEN 62
            ELSE 24 END,
       CASE WHEN d.peso_liq > 0 THEN 1 ELSE 0 END, 10,
       d.qtd_emb, d.pallet, CASE WHEN d.apura = 1 THEN 0.020 ELSE 0.050 END, 0.100,
       CASE WHEN d.linha = 3 THEN 'PC' ELSE 'CX' END, d.validade, d.tendal, d.gancheira,
       d.tara_ganch, CASE WHEN d.gancheira = 1 THEN 1.2 END, 0, CASE WHEN d.codigo = 5002 THEN 1 ELSE 0 END, d.apura,
       d.forma_mov, d.mov_prod, CASE WHEN d.codigo >= 5000 THEN 1 ELSE 0 END, CASE WHEN d.ean IS NULL THEN 0 ELSE 1 END,
       'SISBOV ' || d.codigo, e.sif, d.ean,
       CASE WHEN d.codigo IN (1001, 1002) THEN 1 ELSE 0 END, 'L', CASE WHEN d.codigo IN (1001, 1002) THEN 5 END,
       CASE WHEN d.codigo IN (1001, 1002) THEN 35 END, 1
  FROM demo_produto d CROSS JOIN kovra_fis.empresa e
 WHERE e.codigo_empresa = 1 OR d.codigo < 2000;
INSERT INTO kovra_ven.produto_ean (sequencial_produto, codigo_empresa, codigo_ean)
SELECT p.sequencial_produto, p.codigo_empresa, p.codigo_barra FROM kovra_ven.produto p WHERE p.codigo_barra IS NOT NULL
UNION ALL  -- a second EAN (DUN-14 of the master carton) for the picanha
SELECT p.sequencial_produto, p.codigo_empresa, '17891234100012' FROM kovra_ven.produto p WHERE p.codigo_produto = 1001;
-- Compositions: the barbecue kit (picanha 60 %, maminha 40 %); the quartered carcass.
INSERT INTO kovra_ven.composicao (sequencial_produto, sequencial_produto_filho, quantidade, percentual_peso, codigo_almoxarifado) VALUES
  (105001, 101001, 1, 60, 1), (105001, 101005, 1, 40, 1),
  (105002, 102001, 1, 48, 1), (105002, 102003, 1, 12, 1), (105002, 102002, 1, 40, 1);
-- Substitutes: contra-filé ships in place of alcatra; traseiro serrote in place of quarto traseiro.
INSERT INTO kovra_ven.grupo_produto (sequencial_produto, produto_substituido) VALUES
  (101003, 101002), (102004, 102001), (201003, 201002);
INSERT INTO kovra_ven.parametro_expedicao_tendal (codigo_empresa, sequencial_produto, peso_bruto) VALUES (1, 103001, 14.5), (1, 103002, 14.5);

-- Barcode layouts: the 40-character box label (EAN-13, net weight in grams, pieces, box number,
-- plant), a 30-character label of the other plant, and the box number's own length (11).
INSERT INTO kovra_pcp.parametro_codigo_barras (id_parametro_codigo_barras, descricao, campo_chave, ativo) VALUES
  (1, 'ETIQUETA CAIXA 40 POSIÇÕES', 40, 1), (2, 'ETIQUETA CAIXA 30 POSIÇÕES (FILIAL)', 30, 1), (3, 'NÚMERO DA CAIXA', 11, 1);
INSERT INTO kovra_pcp.item_parametro_codigo_barras (id_parametro_codigo_barras, coluna_relacionada, posicao, qtd_digitos) VALUES
  (1, 'EAN13', 1, 13), (1, 'PESO_LIQUIDO', 14, 7), (1, 'NUMERO_DECIMAIS', 0, 3), (1, 'QUANTIDADE', 21, 3),
  (1, 'NUMERO_CAIXA', 24, 11), (1, 'CODIGO_FABRICA', 35, 3),
  (2, 'NUMERO_CAIXA', 1, 11), (2, 'PESO_LIQUIDO', 12, 7), (2, 'NUMERO_DECIMAIS', 0, 3), (2, 'QUANTIDADE', 19, 3),
  (2, 'CODIGO_FABRICA', 22, 3),
  (3, 'NUMERO_CAIXA', 1, 11);
SELECT setval('kovra_pcp.sq_parametro_codigo_barras', 10);
INSERT INTO kovra_pcp.parametro_numero_etiqueta (codigo_empresa, imprime_empresa, formato_numero_caixa) VALUES
  (1, 0, '00000000000'), (2, 0, '00000000000');

-- Label layouts: customer box label and carcass label, ZPL for 203, 300 and 600 dpi.
INSERT INTO kovra_ven.layout_exp (id_layout_exp, descricao, tipo, ativo, id_idioma, prefixo, extensao, novo_layout, sql,
  layout_etiqueta, layout_etiqueta_300dpi, layout_etiqueta_600dpi)
SELECT l.id, l.descricao, 'E', 1, 1, 'ETQ', 'txt', 1,
       'SELECT le.numero_caixa, p.codigo_produto, p.descricao, to_char(le.peso, ''FM99990.000'') AS peso,'
       || ' to_char(le.data_producao, ''DD/MM/YYYY'') AS data_producao, to_char(le.data_validade, ''DD/MM/YYYY'') AS data_validade,'
       || ' e.sif, e.razao_social'
       || ' FROM kovra_pcp.lote_entrada le JOIN kovra_ven.produto p ON p.sequencial_produto = le.sequencial_produto'
       || ' JOIN kovra_fis.empresa e ON e.codigo_empresa = p.codigo_empresa'
       || ' WHERE le.numero_caixa = :NUMERO_CAIXA AND coalesce(le.cancelado, 0) = 0 ORDER BY le.id_lote_entrada DESC LIMIT 1',
       replace(l.zpl, '#F', '1'), replace(replace(l.zpl, '#F', '1.5'), '^BY2', '^BY3'), replace(replace(l.zpl, '#F', '3'), '^BY2', '^BY6')
  FROM (VALUES
    (1, 'ETIQUETA CAIXA PADRÃO',
     '^XA^CI28^FO30,30^A0N,30,30^FD<<RAZAO_SOCIAL>>^FS^FO30,70^A0N,40,40^FD<<DESCRICAO>>^FS^FO30,130^A0N,28,28^FDPeso Liq.: <<PESO>> kg^FS^FO30,170^A0N,28,28^FDProd.: <<DATA_PRODUCAO>>  Val.: <<DATA_VALIDADE>>^FS^FO30,210^A0N,24,24^FDSIF <<SIF>>  Escala #F^FS^FO30,250^BY2^BCN,100,Y,N,N^FD<<NUMERO_CAIXA>>^FS^XZ'),
    (2, 'ETIQUETA CLIENTE ATACADÃO',
     '^XA^CI28^FO30,30^A0N,36,36^FDATACADÃO CARNES^FS^FO30,80^A0N,32,32^FD<<CODIGO_PRODUTO>> - <<DESCRICAO>>^FS^FO30,130^A0N,28,28^FD<<PESO>> kg  Escala #F^FS^FO30,180^BY2^BCN,90,Y,N,N^FD<<NUMERO_CAIXA>>^FS^XZ'),
    (3, 'ETIQUETA CARNE COM OSSO',
     '^XA^CI28^FO30,30^A0N,40,40^FD<<DESCRICAO>>^FS^FO30,90^A0N,30,30^FDPeso: <<PESO>> kg^FS^FO30,140^A0N,24,24^FDAbate/Prod.: <<DATA_PRODUCAO>> SIF <<SIF>> (#F)^FS^FO30,190^BY2^BCN,100,Y,N,N^FD<<NUMERO_CAIXA>>^FS^XZ'),
    (4, 'ETIQUETA INATIVA (ANTIGA)', '^XA^FO30,30^A0N,30,30^FD<<NUMERO_CAIXA>> #F^FS^XZ')) l(id, descricao, zpl);
UPDATE kovra_ven.layout_exp SET ativo = 0 WHERE id_layout_exp = 4;
SELECT setval('kovra_ven.sq_layout_exp', 10);
INSERT INTO kovra_pcp.pacote_grf (id_pacote_grf, descricao) VALUES (1, 'LOGOTIPO SERRA AZUL');
INSERT INTO kovra_pcp.arquivos_grf (id_arquivos_grf, id_pacote_grf, nome_arquivo, conteudo) VALUES
  (1, 1, 'LOGO.GRF', '~DGR:LOGO.GRF,00080,010,' || repeat('FF00', 40));
INSERT INTO kovra_ven.layout_exp_grf (id_layout_exp, id_pacote_grf) VALUES (1, 1);

-- Sales parameters of each company.
INSERT INTO kovra_ven.parametros (codigo_empresa, tipo_expedicao, tipo_balanca_expedicao, utiliza_peso_minimo,
  peso_minimo_expedicao, peso_maximo_expedicao, peso_limite_expedicao, percentual_tolerancia_carga, solicita_placa_expedicao,
  permite_pesagem_mult_romaneio, desabilitar_pesagem_balancao, peso_maximo_balancao, peso_minimo_balancao,
  impressao_etiqueta_automatico, imprime_peso_bruto_romaneio, imprimir_data_abate_etiqueta, imprime_etq_cliente_expedicao,
  layout_etq_cliente_expedicao, layout_cliente_carne_osso, utiliza_layout_carne_osso_exp, sleep_toledo,
  desab_estabilizacao_pesagem, confirma_peso_expedicao_tendal, utiliza_remessa_armazenagem, incluir_devolucao_peps,
  dias_alerta_peps, dias_bloqueio_peps, utiliza_selo_fiscal, trava_data_validade_expedicao, limite_dias_entrega,
  validar_producao_expedicao, validar_sexo_produto_expedicao, utiliza_etiqueta_rast, solicita_data_abate,
  ativa_controle_log_etiqueta, exibe_opcao_nao_aceita_encerra, expede_produto_terceiro, expedir_com_uma_dev_pendente,
  manter_marcado_f4_expedicao, codigo_almoxarifado_expedicao, almoxarifado_padrao, almoxarifado_devolucao,
  id_auto_texto_exped_logistica, email_dest_exped_logistica, sequencial_transportadora)
VALUES (1, 'L', 'S', 1, 5, 30, 40, 5, 1, 0, 0, 200, 200, 0, 1, 0, 'U', 1, 3, 1, 300, 0, 1, 0, 0, 5, 15, 0, 1, 30, 1, 0,
        1, 0, 1, 1, 1, 0, 0, 1, 1, 3, 1, 'logistica@serraazul.com.br', 1),
       (2, 'L', 'S', 0, 0, 0, 0, 10, 0, 0, 1, 0, 0, 0, 0, 0, 'N', NULL, NULL, 0, 300, 0, 0, 0, 0, 0, 0, 0, 0, 30, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
INSERT INTO kovra.processo_notificacao (id_processo_notificacao, descricao, remetente_default) VALUES
  (5, 'DIVERGÊNCIAS DE CARGA', 'expedicao@serraazul.com.br');
INSERT INTO kovra.auto_texto (id_auto_texto, descricao, assunto, mensagem) VALUES
  (1, 'LIBERAÇÃO DE CARGA MÁXIMA', 'Liberação de carga - Romaneio <<SEQUENCIAL_ROMANEIO>>',
   'O romaneio <<SEQUENCIAL_ROMANEIO>> foi liberado acima da capacidade por <<USUARIO>>: <<MOTIVO_LIBERACAO>>.');
-- Electronic-document gateway of the head office. The password is not in the database: the
-- installation holds it in the environment variable named here.
INSERT INTO kovra_nfe.parametros (codigo_empresa, edoc_host, edoc_porta, edoc_usuario, edoc_senha, edoc_grupo)
VALUES (1, '127.0.0.1', '8085', 'serraazul', 'KOVRA_SEGREDO_SEFAZ_SERRAAZUL', 'SERRAAZUL');
INSERT INTO kovra_ven.parametro_exportacao (codigo_empresa, tipo_tolerancia_expedicao, percent_tolerancia_expedicao,
  peso_tolerancia_expedicao, mascara_certificado_sanitario, mascara_numero_container)
VALUES (1, 'P', 2, 150, '999999/9999', 'AAAA999999-9');

-- Production parameters, lot parameters, slaughter parameters.
INSERT INTO kovra_pcp.parametros (codigo_empresa, expedicao, estorno_expedicao, tp_mov_expedicao_ajuste_saida,
  tp_mov_expedicao_ajuste_entda, estorno_entrada, tipo_mov_quarteio_entrada, especie_mov_entrada, tipo_mov_quarteio_saida,
  producao, desossa, miudos, layout_gancheira, layout_quarteio, padrao_etq_rastreabilidade, validar_padrao_etq_rastreab,
  tara_gancheira, tara_carretilha, hora_inicio_dia, utiliza_quarteio_expedicao, utiliza_quebra_frio_expedicao,
  utiliza_estocagem_producao, utiliza_estocagem_miudos, imprime_etiq_estoque_quartos)
VALUES (1, 2, 3, 4, 5, 8, 6, 'PRD', 7, 1, 1, 1, 3, 3, 'A', 1, 12.5, 1.2, date_trunc('day', now()) + interval '5 hours', 1, 1, 0, 0, 0),
       (2, 2, 3, 4, 5, 8, 6, 'PRD', 7, 1, 1, 1, NULL, NULL, 'N', 0, 12.5, 1.2, NULL, 0, 0, 0, 0, 0);
INSERT INTO kovra_pcp.parametro_lote (id_parametro_lote, codigo_empresa, descricao, numero_lote, operacao, origem, producao,
  sobra_producao, permiti_expedir_sobra, hora_inicio_dia)
VALUES (1, 1, 'PRODUÇÃO DESOSSA', 'D', 'P', 'E', 'D', 0, 0, NULL), (2, 1, 'QUARTEIO', 'Q', 'P', 'Q', 'Q', 0, 0, NULL),
       (3, 1, 'TENDAL', 'T', 'PR', 'T', 'T', 0, 0, NULL), (4, 1, 'SOBRA DE PRODUÇÃO', 'S', 'P', 'E', 'D', 1, 0, NULL),
       (5, 2, 'PRODUÇÃO FILIAL', 'F', 'P', 'E', 'D', 0, 0, NULL);
INSERT INTO kovra_pcp.linha_producao (id_linha_producao, descricao, ativa, tipo_processo, codigo_empresa, codigo_fabrica,
  codigo_almoxarifado, id_endereco_almoxarifado, codigo_almoxarifado_producao)
VALUES (1, 'DESOSSA', 1, 'D', 1, 1, 1, 1, 1), (2, 'QUARTEIO / BALANÇA EXPEDIÇÃO', 1, 'Q', 1, 1, 2, 2, 2),
       (3, 'DESOSSA FILIAL', 1, 'D', 2, 2, 1, 4, 1), (4, 'TENDAL - EXPEDIÇÃO DE CARCAÇAS', 1, 'T', 1, 1, 2, 2, 2);
INSERT INTO kovra_pcp.usuario_linha_producao (id_linha_producao, usuario, padrao) VALUES (1, 'SUPERVISOR', 1), (2, 'SUPERVISOR', 0), (2, 'CONFERENTE', 1), (4, 'SUPERVISOR', 0), (4, 'OPERADOR', 1);
-- The open production order of the hook-rail line.
INSERT INTO kovra_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, origem, data)
VALUES (1, 1, 4, 'T', date_trunc('day', now())::timestamp(0));
INSERT INTO kovra_pcp.historico_horas_tabela_pcp (id_tabela_pcp, situacao, data_inicio)
VALUES (1, 'A', (date_trunc('day', now()) + interval '5 hours')::timestamp(0));
SELECT setval('kovra_pcp.sq_tabela_pcp', 100);
INSERT INTO kovra_pec.parametros (codigo_empresa, habilitado_ue) VALUES (1, 1), (2, 0);
INSERT INTO kovra_pec.especie_gado (id_especie_gado, descricao, sexo, sequencial_produto) VALUES
  (1, 'BOI', 'M', 102001), (2, 'VACA', 'F', 102004);
INSERT INTO kovra_pcp.parametro_quarteio_especie (id_especie_gado, tipo_peca, sequencial_produto) VALUES
  (1, 1, 102001), (1, 2, 102003), (1, 3, 102002), (2, 1, 102004), (2, 2, 102003), (2, 3, 102002);
INSERT INTO kovra_pec.idade (id_idade, descricao, meses_inicio, meses_fim) VALUES
  (1, 'ATÉ 24 MESES', 0, 24), (2, '25 A 36 MESES', 25, 36), (3, 'ACIMA DE 36 MESES', 37, 999);
INSERT INTO kovra_pec.linha_abate (id_linha_abate, descricao) VALUES (1, 'LINHA 1'), (2, 'LINHA 2');
INSERT INTO kovra_pcp.parametro_quarteio_linha (id_linha_abate, tipo_peca, sequencial_produto, peso_liquido, quantidade_embalagem, dias_validade)
VALUES (1, 1, 102001, 0, 1, 15), (1, 3, 102002, 0, 1, 15);
INSERT INTO kovra_pec.destino_abate (id_destino_abate, descricao, sigla, ph, minimo_ph, limite_ph, minimo_ph_maturado,
  limite_ph_maturado, tempo_maturacao, quantidade_tempo, exigencia_cronologia, mes_minino_cronologia, mes_maximo_cronologia,
  classificado_abate, data_abate, imprime_etiqueta, layout_etiqueta, modelo_rastreabilidade)
VALUES (1, 'MERCADO INTERNO', 'MI', 0, NULL, NULL, NULL, NULL, 0, NULL, 0, NULL, NULL, 0, 0, 0, NULL, 'N'),
       (2, 'UNIÃO EUROPÉIA', 'UE', 1, 5.5, 5.8, 5.5, 6.0, 1, 24, 1, 0, 30, 1, 1, 1, 3, 'S'),
       (3, 'CHILE', 'CL', 1, 5.4, 5.9, 5.4, 6.1, 0, NULL, 0, NULL, NULL, 1, 1, 0, NULL, 'B'),
       (4, 'CHINA', 'CN', 0, NULL, NULL, NULL, NULL, 0, NULL, 1, 0, 30, 0, 0, 0, NULL, 'N');
INSERT INTO kovra_pec.destino_abate_procedencia (id_destino_procedencia, id_destino_abate, id_procedencia, permitir,
  classificacoes_permitidas, exige_classificacao_chile)
VALUES (1, 2, 2, 1, NULL, 0), (2, 2, 1, 0, NULL, 0), (3, 3, 1, 1, 'V;C;U', 1), (4, 3, 2, 1, 'V;C;U', 1);
INSERT INTO kovra_pec.destino_abate_motivo (id_destino_abate, motivo_desclassificacao, desclassifica) VALUES
  (2, 'CONTUSÃO', 1), (2, 'ABSCESSO', 1), (3, 'CONTUSÃO', 0);
INSERT INTO kovra_pec.categoria_pesagem (id_categoria_pesagem, descricao, confere_faturamento) VALUES
  (1, 'EXPEDIÇÃO DE PRODUTOS', 1), (2, 'RECEBIMENTO DE GADO', 0);
INSERT INTO kovra_pec.classificacao_pesagem (id_classificacao_pesagem, descricao) VALUES (1, 'NOVILHO PRECOCE'), (2, 'BOI COMUM');
INSERT INTO kovra_pec.qualidade_carcaca (id_qualidade_carcaca, descricao) VALUES (1, 'ACABAMENTO MEDIANO'), (2, 'ACABAMENTO UNIFORME');
INSERT INTO kovra_pec.ordem_compra_gado (id_ordem_compra_gado, id_entidade_proprietario, tipo_abate) VALUES (1, 30, 'P'), (2, 40, 'T');
INSERT INTO kovra_pec.lote_abate (id_lote_abate, id_destino_abate, id_ordem_compra_gado, data_abate, codigo_empresa) VALUES
  (1, 2, 1, date_trunc('day', now()) - interval '3 days', 1), (2, 1, 2, date_trunc('day', now()) - interval '2 days', 1);

-- Stations: this computer, two named loading stations and a scale station; scale models.
INSERT INTO kovra_pcp.balanca (id_balanca, nome_modelo_balanca, rotina, forma_envio_peso, posicao_inicio_seq_pesagem, tamanho_seq_pesagem)
VALUES (1, 'TOLEDO 9091', 'F', 0, NULL, NULL), (2, 'FILIZOLA ID-U', 'F', 0, NULL, NULL), (3, 'PRIX 3 FIT (TCP)', 'G', 1, 1, 4);
INSERT INTO kovra_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, id_balanca, balanca, descricao_balanca,
  porta, bits_dados, bits_parada, bits_segundos, paridade, controle_fluxo, sleep, inicio_string, fim_string, tamanho_string,
  mascara_string_peso, posicoes_peso, posicoes_estab, caracter_estab, caracter_zerada, numero_decimais,
  casas_decimais_arredonda_peso, armazena_buffer, intervalo_peso, quantidade_verificacao_peso, variacao_verificacao_peso,
  utiliza_estabilizacao_balanca, utiliza_estabilizacao_balancao, tipo_leitor, porta_leitor, bits_dados_leitor,
  bits_parada_leitor, bits_segundos_leitor, paridade_leitor, controle_fluxo_leitor, string_inicio_leitor, string_fim_leitor,
  enviar_feedback_leitor_serial, ativa_leitor_2, utiliza_leitor_ph, porta_impressora_1, porta_impressora_2,
  resolucao_impressora_zebra, usa_spool_impressao_etiqueta, tipo_expedicao, terminal_dif, terminal_sem_porta_serial)
SELECT s.id + (e.codigo_empresa - 1) * 10, e.codigo_empresa, s.estacao, s.balanca, s.modelo, s.descricao,
       s.porta, 8, 1, 9600, 'NENHUM', 'NENHUM', 100, 2, 13, 6, '999999', 2, 1, ' ', 'Z', 3, 3, 0, 500, 3, 0, 1, 1,
       s.leitor, s.porta_leitor, 8, 1, 9600, 'NENHUM', 'NENHUM', '', chr(13), s.feedback, 0, 0,
       s.impressora, NULL, s.resolucao, 0, 'L', 0, s.sem_porta
  FROM (VALUES
    (1, upper(:'estacao'), 1, 'TOLEDO 9091', 'BALANÇA PLATAFORMA 1', '/dev/ttyS0', 'L', NULL, 0, 'LPT1', '1', 1),
    (2, 'EXPEDICAO01', 1, 'TOLEDO 9091', 'BALANÇA DOCA 1', '/dev/ttyS0', 'S', '/dev/ttyS1', 1, 'LPT1', '2', 0),
    (3, 'EXPEDICAO02', 2, 'FILIZOLA ID-U', 'BALANÇA DOCA 2', '/dev/ttyUSB0', 'L', NULL, 0, 'TSPRN', '3', 0),
    (4, 'BALANCA01', 3, 'PRIX 3 FIT (TCP)', 'BALANÇA TENDAL', NULL, 'L', NULL, 0, 'LPT1', '1', 1)) s(id, estacao,
      balanca, modelo, descricao, porta, leitor, porta_leitor, feedback, impressora, resolucao, sem_porta)
  CROSS JOIN kovra_fis.empresa e
 WHERE e.codigo_empresa = 1 OR s.id = 1;
SELECT setval('kovra_pcp.sq_parametro_balanca', 100);
INSERT INTO kovra_pcp.parametro_balanca_item (id_parametro_balanca, id_balanca, descricao_balanca, padrao, comunicacao, porta,
  ip, ip_porta, protocolo_captura_peso, comando_leitura_balanca, detectar_porta_serial, tamanho_buffer, forma_envio_peso)
VALUES (2, 1, 'BALANÇA DOCA 1 - PLATAFORMA', 1, 'S', '/dev/ttyS0', NULL, NULL, 0, 0, 1, 64, 0),
       (2, 2, 'BALANÇA DOCA 1 - MESA', 0, 'S', '/dev/ttyUSB1', NULL, NULL, 0, 0, 0, 64, 0),
       (4, 3, 'BALANÇA TENDAL (REDE)', 1, 'I', NULL, '127.0.0.1', 4001, 1, 1, 0, 0, 1);

-- Stoppage reasons and reversal reasons.
INSERT INTO kovra_pcp.motivo_paralisacao (descricao_motivo, observacao) VALUES
  ('FALTA DE PRODUTO', NULL), ('MANUTENÇÃO DA BALANÇA', NULL), ('AGUARDANDO CAMINHÃO', NULL), ('REFEIÇÃO', 'Intervalo de almoço');
INSERT INTO kovra_ven.motivo_estorno_expedicao (descricao, ativo) VALUES
  ('ETIQUETA LIDA NO PEDIDO ERRADO', 1), ('PRODUTO AVARIADO', 1), ('CLIENTE DESISTIU', 1), ('MOTIVO ANTIGO', 0);

-- Order categories.
INSERT INTO kovra_ven.categoria_pedido (sequencial_categoria_pedido, descricao, obriga_conferencia_pesagem,
  consulta_sit_cliente_sefaz, gera_consistencia_entrada, remessa_armazenagem, retorno_benef_terceiro, codigo_almoxarifado,
  almoxarifado_exp_carne_osso)
VALUES (1, 'VENDA MERCADO INTERNO', 1, 0, 0, 0, 0, 1, 1), (2, 'VENDA EXPORTAÇÃO', 1, 0, 0, 0, 0, 1, 1),
       (3, 'REMESSA PARA ARMAZENAGEM', 0, 0, 0, 1, 0, 4, NULL), (4, 'BONIFICAÇÃO', 0, 0, 0, 0, 0, 1, 1);

-- First-in-first-out campaign for the picanha.
INSERT INTO kovra_ven.campanha_fifo (id_campanha_fifo, descricao, tipo_faixa, id_faixa_fifo, data_vigencia_final, codigo_empresa)
VALUES (1, 'CAMPANHA FIM DE ANO - PICANHA', 'C', NULL, date_trunc('day', now()) + interval '20 days', 1);
INSERT INTO kovra_ven.campanha_fifo_item (id_campanha_fifo, sequencial_produto, quantidade_disponivel) VALUES (1, 101001, 40);

-- Stock: boxes of every product in stock (3,000 in company 1, 600 in company 2). Box numbers have
-- 11 digits; weights are exact to the gram.
INSERT INTO kovra_pcp.lote_entrada (id_lote_entrada, codigo_empresa, numero_caixa, sequencial_produto, id_parametro_lote,
  codigo_almoxarifado, id_endereco_almoxarifado, id_camara, peso, tara_caixa, tara_embalagem, tara_total, tipo_embalagem,
  quantidade, data_producao, data_validade, data_etiqueta, data_impressa, numero_lote, codigo_sif, expedido, cancelado,
  bloqueado, liberado, estorno, reimpressao, segunda_via, reprocessamento, origem, producao, id_linha_producao, id_idioma)
SELECT g, 1, lpad((10000000000 + g)::text, 11, '0'), p.sequencial_produto,
       CASE WHEN p.sequencial_linha = 2 THEN 2 WHEN p.sequencial_linha = 3 THEN 3 WHEN g % 97 = 0 THEN 4 ELSE 1 END,
       1, CASE WHEN g % 5 = 0 THEN 2 ELSE 1 END, CASE WHEN p.codigo_produto = 1009 AND g % 2 = 0 THEN 3 WHEN g % 5 = 0 THEN 2 ELSE 1 END,
       CASE WHEN p.sequencial_linha IN (2, 3) THEN round(45 + (g * 7919 % 35000) / 1000.0, 3)
            WHEN p.apuracao_quantidade_expedida = 1 THEN round(12 + (g * 7919 % 8000) / 1000.0, 3)
            ELSE round(18 + (g * 7919 % 12000) / 1000.0, 3) END,
       coalesce(em.peso, 0), coalesce(p.embalagem_coletiva, 0), coalesce(em.peso, 0) + coalesce(p.embalagem_coletiva, 0), 1,
       p.quantidade_embalagem, d.producao, d.producao + make_interval(days => p.dias_validade::int), d.producao, d.producao,
       'L' || to_char(d.producao, 'YYMMDD'), '1234', 0, CASE WHEN g % 211 = 0 THEN 1 ELSE 0 END, 0, 1, 0, 0, 0, 0,
       CASE WHEN p.sequencial_linha = 3 THEN 'T' WHEN p.sequencial_linha = 2 THEN 'Q' ELSE 'E' END, 1,
       CASE WHEN p.sequencial_linha IN (2, 3) THEN 2 ELSE 1 END, 1
  FROM generate_series(1, 3000) g
  JOIN LATERAL (SELECT pr.* FROM kovra_ven.produto pr
                 WHERE pr.codigo_empresa = 1 AND pr.codigo_produto NOT IN (4003, 5001, 5002)
                 ORDER BY pr.codigo_produto OFFSET (g % 18) LIMIT 1) p ON true
  LEFT JOIN kovra_ven.embalagem em ON em.id_embalagem = p.id_embalagem
  CROSS JOIN LATERAL (SELECT (date_trunc('day', now()) - make_interval(days => (g % 25)) + interval '6 hours')::timestamp(0) AS producao) d;
INSERT INTO kovra_pcp.lote_entrada (id_lote_entrada, codigo_empresa, numero_caixa, sequencial_produto, id_parametro_lote,
  codigo_almoxarifado, peso, tara_total, quantidade, data_producao, data_validade, data_etiqueta, data_impressa, numero_lote,
  codigo_sif, expedido, cancelado, liberado, origem, producao)
SELECT 5000 + g, 2, lpad((20000000000 + g)::text, 11, '0'), 200000 + 1000 + (g % 10) + 1, 5, 1,
       round(18 + (g * 7919 % 12000) / 1000.0, 3), 0.95, 1,
       date_trunc('day', now()) - make_interval(days => g % 15), date_trunc('day', now()) + interval '45 days',
       date_trunc('day', now()) - make_interval(days => g % 15), date_trunc('day', now()) - make_interval(days => g % 15),
       'F' || g % 15, '4321', 0, 0, 1, 'E', 1
  FROM generate_series(1, 600) g;
-- A few blocked boxes (blocking history) and a pallet.
INSERT INTO kovra_pcp.motivo_bloqueio (id_motivo_bloqueio, codigo_motivo_bloqueio, descricao) VALUES
  (1, 10, 'SUSPEITA DE CONTAMINAÇÃO'), (2, 20, 'TEMPERATURA FORA DO PADRÃO');
INSERT INTO kovra_pcp.setor_industria (id_setor_industria, codigo_setor, descricao) VALUES (1, 1, 'GARANTIA DA QUALIDADE'), (2, 2, 'SIF');
INSERT INTO kovra_pcp.hist_bloqueio_lote_entrada (id_lote_entrada, bloqueado, data_operacao, id_motivo_bloqueio, id_setor_industria, usuario)
SELECT id_lote_entrada, 1, data_producao + interval '1 day', 1 + (id_lote_entrada % 2), 1, 'SUPERVISOR'
  FROM kovra_pcp.lote_entrada WHERE codigo_empresa = 1 AND id_lote_entrada % 307 = 0;
UPDATE kovra_pcp.lote_entrada SET bloqueado = 1 WHERE codigo_empresa = 1 AND id_lote_entrada % 307 = 0;
INSERT INTO kovra_pcp.pallet (id_pallet, codigo_empresa, numero_pallet, tipo, sequencial_produto, desmontar_automatico, data_montagem, usuario)
VALUES (1, 1, 'P0000000001', 'C', 101006, 1, now()::timestamp(0), 'SUPERVISOR');
UPDATE kovra_pcp.lote_entrada SET id_pallet = 1, data_montagem_pallet = now()::timestamp(0)
 WHERE id_lote_entrada IN (SELECT id_lote_entrada FROM kovra_pcp.lote_entrada
                            WHERE codigo_empresa = 1 AND sequencial_produto = 101006 AND coalesce(cancelado, 0) = 0
                            ORDER BY id_lote_entrada LIMIT 12);
INSERT INTO kovra_pcp.pallet_log (id_pallet, id_lote_entrada, operacao, data, usuario)
SELECT 1, id_lote_entrada, 1, now()::timestamp(0), 'SUPERVISOR' FROM kovra_pcp.lote_entrada WHERE id_pallet = 1;
SELECT setval('kovra_pcp.sq_lote_entrada', 100000);
SELECT setval('kovra_pcp.sq_numero_caixa', 30000);

-- Carcasses for the hook-rail and quarter labels.
INSERT INTO kovra_pec.registro_abate (id_registro_abate, id_lote_abate, id_linha_abate, id_especie, id_idade, sequencia_abate,
  data_abate, sexo, resultado_classificacao, classificacao_chile_a, classificacao_chile_b)
SELECT g, 1 + g % 2, 1, 1 + g % 2, 1 + g % 3, g, date_trunc('day', now()) - interval '3 days', CASE WHEN g % 2 = 0 THEN 'M' ELSE 'F' END,
       CASE WHEN g % 4 = 0 THEN 'C' ELSE 'V' END, 'V', 'V'
  FROM generate_series(1, 200) g;
INSERT INTO kovra_pec.historico_anomalia (id_registro_abate, motivo_desclassificacao, data)
SELECT g, 'CONTUSÃO', date_trunc('day', now()) - interval '3 days' FROM generate_series(7, 200, 25) g;
SELECT setval('kovra_pec.sq_registro_abate', 1000);

-- Truck weighings.
INSERT INTO kovra_pec.pesagem (id_pesagem, id_categoria_pesagem, codigo_empresa, placa, uf_placa, tara, peso_bruto, peso_liquido,
  data_criacao, data_tara, data_peso_bruto, cancelado)
VALUES (1, 1, 1, 'ABC1D23', 'MS', 9800, 21650, 11850, now() - interval '2 days', now() - interval '2 days', now() - interval '2 days' + interval '3 hours', 0),
       (2, 1, 1, 'DEF4G56', 'MS', 15200, NULL, NULL, now() - interval '2 hours', now() - interval '2 hours', NULL, 0),
       (3, 1, 1, 'GHI7J89', 'TO', 8700, NULL, NULL, now() - interval '1 hour', now() - interval '1 hour', NULL, 0);
UPDATE kovra_pec.pesagem SET data_criacao = date_trunc('second', data_criacao), data_tara = date_trunc('second', data_tara),
  data_peso_bruto = date_trunc('second', data_peso_bruto);
SELECT setval('kovra_pec.sq_pesagem', 100);

-- A dozen manifests around today, in every situation:
--   1-3 finished yesterday and before (closed, sealed), 4-5 in process (some boxes shipped),
--   6-9 pending (released, nothing shipped), 10 not yet released for shipping, 11 cancelled,
--   12 a child of manifest 5 (same truck), 13 export manifest of the other company.
INSERT INTO kovra_ven.romaneio (sequencial_romaneio, sequencial_romaneio_mestre, sequencial_transportadora, codigo_motorista,
  codigo_entregador, codigo_entregador2, codigo_veiculo, id_pesagem, id_setor_entrega, sequencial_regiao_venda,
  codigo_modalidade_frete, codigo_empresa, data, data_saida, data_remessa, situacao_romaneio, local_expedicao, expedido,
  numero_lacre, placa_veiculo, uf_placa, marca_veiculo, tipo_transporte, frete, exportacao, numero_container,
  quantidade_gancho, quantidade_pallet, horario_lacre, observacoes)
SELECT r.id, r.mestre, r.transp, r.motorista, r.entregador, NULL, r.veiculo, r.pesagem, r.setor, r.regiao, r.modalidade, r.empresa,
       (date_trunc('day', now()) + make_interval(days => r.dia))::timestamp(0),
       CASE WHEN r.lacre IS NOT NULL THEN (date_trunc('day', now()) + make_interval(days => r.dia) + interval '18 hours')::timestamp(0) END,
       (date_trunc('day', now()) + make_interval(days => r.dia))::timestamp(0), r.situacao, r.local_exp, r.liberado,
       r.lacre, e.numero_placa, e.uf_placa, split_part(e.descricao, ' ', 1), 'R', 'C', r.exportacao, r.container,
       r.ganchos, r.pallets,
       CASE WHEN r.lacre IS NOT NULL THEN (date_trunc('day', now()) + make_interval(days => r.dia) + interval '17 hours')::timestamp(0) END,
       r.obs
  FROM (VALUES
    (1, NULL::bigint, 1, 10, 11, 101, 1, 1, 1, 0, 1, -3, 'A', 'L', 1, '000123', 0, NULL, 0, 0, 'Entregue'),
    (2, NULL, 2, 11, NULL, 102, NULL, 2, 2, 1, 1, -2, 'A', 'L', 1, '000124', 0, NULL, 24, 0, NULL),
    (3, NULL, 1, 10, NULL, 103, NULL, 1, 1, 0, 1, -1, 'A', 'M', 1, '000125', 0, NULL, 0, 2, 'Carga mista'),
    (4, NULL, 1, 10, 11, 101, 2, 1, 1, 0, 1, 0, 'A', 'L', 1, NULL, 0, NULL, 0, 0, 'Carregando na doca 1'),
    (5, NULL, 2, 11, NULL, 102, 3, 2, 2, 1, 1, 0, 'A', 'L', 1, NULL, 0, NULL, 0, 0, 'Carregando na doca 2'),
    (6, NULL, 1, 10, NULL, 101, NULL, 1, 1, 0, 1, 0, 'A', 'L', 1, NULL, 0, NULL, 0, 0, NULL),
    (7, NULL, 2, 11, NULL, 102, NULL, 2, 2, 0, 1, 1, 'A', 'L', 1, NULL, 0, NULL, 0, 0, NULL),
    (8, NULL, NULL, NULL, NULL, NULL, NULL, 1, 1, 9, 1, 1, 'A', 'L', 1, NULL, 0, NULL, 0, 0, 'Cliente retira (sem frete)'),
    (9, NULL, 1, 10, NULL, 103, NULL, 3, 3, 0, 1, 2, 'A', 'L', 1, NULL, 0, NULL, 0, 0, NULL),
    (10, NULL, 1, 12, NULL, 101, NULL, 1, 1, 0, 1, 2, 'A', 'L', 0, NULL, 0, NULL, 0, 0, 'Aguardando liberação'),
    (11, NULL, 2, 11, NULL, 102, NULL, 2, 2, 0, 1, -1, 'C', 'L', 0, NULL, 0, NULL, 0, 0, 'Cancelado pelo comercial'),
    (12, 5, 2, 11, NULL, 102, NULL, 2, 2, 1, 1, 0, 'A', 'L', 1, NULL, 0, NULL, 0, 0, 'Complemento do romaneio 5'),
    (13, NULL, 2, NULL, NULL, 103, NULL, 3, 3, 0, 2, 0, 'A', 'L', 1, NULL, 1, 'MSKU123456-7', 0, 0, 'Exportação')
  ) r(id, mestre, transp, motorista, entregador, veiculo, pesagem, setor, regiao, modalidade, empresa, dia, situacao, local_exp,
      liberado, lacre, exportacao, container, ganchos, pallets, obs)
  LEFT JOIN kovra_fro.equipamento e ON e.codigo_equipamento = r.veiculo;
SELECT setval('kovra_ven.sq_romaneio', 100);
INSERT INTO kovra_ven.romaneio_log (sequencial_romaneio, data_inicio, usuario_inicio, data_termino, usuario_termino)
SELECT sequencial_romaneio, data + interval '8 hours', 'SUPERVISOR',
       CASE WHEN numero_lacre IS NOT NULL THEN data + interval '17 hours' END,
       CASE WHEN numero_lacre IS NOT NULL THEN 'SUPERVISOR' END
  FROM kovra_ven.romaneio WHERE sequencial_romaneio <= 5 OR sequencial_romaneio = 12;
INSERT INTO kovra_ven.romaneio_certificado (sequencial_romaneio, certificado_sanitario_nacional) VALUES (13, '123456/2026');

-- Orders (2 or 3 per manifest) and their lines.
INSERT INTO kovra_ven.pedido (sequencial_pedido, sequencial_romaneio, codigo_cliente, codigo_representante,
  sequencial_categoria_pedido, codigo_empresa, numero_pedido, situacao, situacao_sintegra, situacao_sefaz_expedicao,
  expedido, fechado, local_expedicao, ordem_carregamento, data_pedido, reentrega, observacao)
SELECT r.sequencial_romaneio * 10 + k, r.sequencial_romaneio,
       1001 + (r.sequencial_romaneio + k) % 5, 501 + (r.sequencial_romaneio + k) % 2,
       CASE WHEN r.exportacao = 1 THEN 2 ELSE 1 END, r.codigo_empresa, 70000 + r.sequencial_romaneio * 10 + k,
       CASE WHEN r.situacao_romaneio = 'C' THEN 'C' WHEN r.numero_lacre IS NOT NULL THEN 'F' ELSE 'A' END,
       'A', 'L', CASE WHEN r.numero_lacre IS NOT NULL THEN 1 ELSE 0 END, 0,
       CASE WHEN r.local_expedicao = 'M' AND k = 3 THEN 'O' ELSE 'L' END, k,
       (r.data - interval '2 days')::timestamp(0), 0,
       CASE WHEN k = 1 THEN 'Entregar pela manhã.' || chr(13) || chr(10) || 'Descarga na doca 3.' END
  FROM kovra_ven.romaneio r
  CROSS JOIN generate_series(1, 3) k
 WHERE k <= CASE WHEN r.sequencial_romaneio % 2 = 0 THEN 3 ELSE 2 END;
UPDATE kovra_ven.pedido SET codigo_cliente = 1005, codigo_representante = 503 WHERE sequencial_romaneio = 13;
-- The complement (manifest 12) carries bonus goods, whose category needs no truck weighing: it
-- opens at the loading station without the plate prompt.
UPDATE kovra_ven.pedido SET sequencial_categoria_pedido = 4 WHERE sequencial_romaneio = 12;
-- The orders of released manifests are closed for editing: the station ships labels only on such
-- orders (those of manifest 10, not yet released, stay open).
UPDATE kovra_ven.pedido p SET fechado = 1 FROM kovra_ven.romaneio r
 WHERE r.sequencial_romaneio = p.sequencial_romaneio AND r.expedido = 1 AND p.situacao = 'A';
SELECT setval('kovra_ven.sq_pedido', 1000);

-- Lines: boxed cuts by unit, a weight line, a bone-in quarter line, a hook-rail line.
INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade,
  quantidade_original, quantidade_corte, quantidade_faturar, tipo_unidade_medida, valor_unitario, expedido, rotulo,
  modo_embarque, peso_minimo_expedicao, id_destino_abate, id_campanha_fifo)
SELECT p.sequencial_pedido * 10 + l.n, p.sequencial_pedido, p.codigo_empresa * 100000 + l.codigo,
       l.qtd, l.qtd, 0, l.qtd, l.unidade, l.valor, 0, CASE WHEN l.n = 4 AND p.sequencial_pedido % 7 = 0 THEN 'CANCELADO' END,
       'L', CASE WHEN l.unidade = 'P' THEN 5 END, CASE WHEN l.codigo = 2001 AND p.sequencial_romaneio = 6 THEN 2 END,
       CASE WHEN l.codigo = 1001 AND p.sequencial_romaneio = 7 THEN 1 END
  FROM kovra_ven.pedido p
  JOIN LATERAL (VALUES
    (1, 1001 + (p.sequencial_pedido % 5), 'U'::text, 8 + p.sequencial_pedido % 5, 89.90),
    (2, 1006 + (p.sequencial_pedido % 4), 'P', 150 + (p.sequencial_pedido % 3) * 50, 32.50),
    (3, 2001 + (p.sequencial_pedido % 3), 'U', 4, 24.90),
    (4, 3001, 'U', 2, 21.00)) l(n, codigo, unidade, qtd, valor)
    ON p.codigo_empresa = 1 OR l.n <= 2;
-- A line of 6-piece boxes that counts pieces, and a composite line (barbecue kit).
INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade, quantidade_original,
  quantidade_corte, tipo_unidade_medida, valor_unitario, expedido, modo_embarque)
VALUES (415, 41, 101008, 36, 36, 0, 'U', 7.90, 0, 'L'), (515, 51, 105001, 4, 4, 0, 'U', 159.90, 0, 'L'),
       (615, 61, 104003, 50, 50, 0, 'P', 3.10, 0, 'B');
INSERT INTO kovra_ven.criterio_expedicao (sequencial_item_pedido, sequencial_produto, criterio, automatico, data_inicial, data_final, quantidade, usuario_criacao)
SELECT ip.sequencial_item_pedido, ip.sequencial_produto, 'P', 0, date_trunc('day', now()) - interval '10 days', date_trunc('day', now()), 5, 'SUPERVISOR'
  FROM kovra_ven.item_pedido ip JOIN kovra_ven.pedido p ON p.sequencial_pedido = ip.sequencial_pedido
 WHERE p.sequencial_romaneio = 9 AND ip.sequencial_item_pedido % 10 = 1;
SELECT setval('kovra_ven.sq_item_pedido', 100000);

-- Shipped boxes: finished manifests have every line shipped and ended, manifests in process have
-- part of their lines shipped. Rows go in through the triggers, which link the stock units.
CREATE TEMP TABLE demo_envio ON COMMIT DROP AS
SELECT ip.sequencial_item_pedido, ip.sequencial_produto, p.codigo_empresa, r.sequencial_romaneio,
       CASE WHEN r.numero_lacre IS NOT NULL THEN
              CASE WHEN ip.tipo_unidade_medida = 'P' THEN 8 ELSE ip.quantidade END
            ELSE CASE WHEN ip.tipo_unidade_medida = 'P' THEN 3 ELSE ceil(ip.quantidade / 2.0) END END AS caixas
  FROM kovra_ven.item_pedido ip
  JOIN kovra_ven.pedido p ON p.sequencial_pedido = ip.sequencial_pedido
  JOIN kovra_ven.romaneio r ON r.sequencial_romaneio = p.sequencial_romaneio
 WHERE (r.numero_lacre IS NOT NULL OR r.sequencial_romaneio IN (4, 5, 12)) AND coalesce(ip.rotulo, '') <> 'CANCELADO'
   AND ip.modo_embarque = 'L' AND ip.sequencial_produto NOT IN (105001, 101008);
INSERT INTO kovra_ven.item_pedido_lote (sequencial_item_pedido, id_lote, numero_caixa, sequencial_produto, peso, tara,
  quantidade, data_producao, data_movimentacao, codigo_almoxarifado, importado, nome_terminal, usuario_criacao)
WITH necessidade AS (
  SELECT e.*, sum(e.caixas) OVER (PARTITION BY e.sequencial_produto, e.codigo_empresa ORDER BY e.sequencial_item_pedido) - e.caixas AS antes
    FROM demo_envio e),
disponivel AS (
  SELECT l.numero_caixa, l.sequencial_produto, l.codigo_empresa, l.peso, l.tara_total, l.quantidade, l.data_producao,
         row_number() OVER (PARTITION BY l.sequencial_produto, l.codigo_empresa ORDER BY l.id_lote_entrada) AS n
    FROM kovra_pcp.lote_entrada l
   WHERE l.expedido = 0 AND l.cancelado = 0 AND coalesce(l.bloqueado, 0) = 0 AND l.id_pallet IS NULL)
SELECT e.sequencial_item_pedido, le.numero_caixa, le.numero_caixa, le.sequencial_produto, le.peso, le.tara_total,
       le.quantidade, le.data_producao,
       (r.data + interval '9 hours' + make_interval(mins => (le.n - e.antes)::int))::timestamp(0), 2, 0, 'EXPEDICAO01', 'SUPERVISOR'
  FROM necessidade e
  JOIN kovra_ven.romaneio r ON r.sequencial_romaneio = e.sequencial_romaneio
  JOIN disponivel le ON le.sequencial_produto = e.sequencial_produto AND le.codigo_empresa = e.codigo_empresa
                    AND le.n > e.antes AND le.n <= e.antes + e.caixas
 ORDER BY e.sequencial_item_pedido, le.n;
-- Finished manifests: every line ended, weighed and invoiced.
UPDATE kovra_ven.item_pedido ip SET expedido = 1, quantidade_faturar = ip.quantidade_expedido
  FROM kovra_ven.pedido p JOIN kovra_ven.romaneio r ON r.sequencial_romaneio = p.sequencial_romaneio
 WHERE p.sequencial_pedido = ip.sequencial_pedido AND r.numero_lacre IS NOT NULL;
UPDATE kovra_ven.pedido p SET data_faturamento = r.data + interval '18 hours', fechado = 1
  FROM kovra_ven.romaneio r WHERE r.sequencial_romaneio = p.sequencial_romaneio AND r.numero_lacre IS NOT NULL;
INSERT INTO kovra_nfe.nota_fiscal (id_nota_fiscal, data_autorizacao)
SELECT p.sequencial_pedido, p.data_faturamento + interval '10 minutes' FROM kovra_ven.pedido p WHERE p.data_faturamento IS NOT NULL;
INSERT INTO kovra_mat.nota_saida (sequencial_nota_saida, sequencial_pedido, sequencial_romaneio, id_nota_fiscal, codigo_empresa, data_emissao, situacao)
SELECT p.sequencial_pedido, p.sequencial_pedido, p.sequencial_romaneio, p.sequencial_pedido, p.codigo_empresa, p.data_faturamento, 'A'
  FROM kovra_ven.pedido p WHERE p.data_faturamento IS NOT NULL;
UPDATE kovra_nfe.nota_fiscal SET data_autorizacao = date_trunc('second', data_autorizacao);
UPDATE kovra_mat.nota_saida SET data_emissao = date_trunc('second', data_emissao);
UPDATE kovra_ven.pedido SET data_faturamento = date_trunc('second', data_faturamento);

-- A release log of the station, a stoppage and a reversed label.
INSERT INTO kovra_ven.item_pedido_log (sequencial_item_pedido, data, username, descricao, liberacao)
SELECT min(sequencial_item_pedido), date_trunc('second', now())::timestamp(0), 'SUPERVISOR',
       '(LIBERACAO) - PRODUTO : 1001 - PEDIDO : 70041', 1
  FROM kovra_ven.item_pedido WHERE sequencial_pedido = 41;
INSERT INTO kovra_pcp.paralisacao (id_motivo_paralisacao, sequencial_romaneio, data_inicial, usuario, data_final)
VALUES (3, 4, date_trunc('second', now() - interval '3 hours'), 'OPERADOR', date_trunc('second', now() - interval '150 minutes'));
INSERT INTO kovra_ven.item_pedido_lote_estorno (id_item_pedido_lote, sequencial_item_pedido, id_motivo_estorno_expedicao, usuario,
  data, numero_caixa, sequencial_produto, peso, quantidade)
SELECT NULL, 411, 1, 'SUPERVISOR', date_trunc('second', now() - interval '1 hour'), numero_caixa, sequencial_produto, peso, 1
  FROM kovra_pcp.lote_entrada WHERE id_lote_entrada = 1;
