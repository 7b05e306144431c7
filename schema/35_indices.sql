-- Indexes for the look-ups of the station and the panel. A plant holds millions of stock units
-- and shipped labels; every look-up by box number, unit, order line, order, manifest, product or
-- barcode layout must be answered from an index.

-- Stock units: by box number (within the company), by the shipped row and line they are linked
-- to, by product for the oldest-stock (first-in-first-out) look-ups, by pallet and by carcass.
CREATE INDEX IF NOT EXISTS lote_entrada_caixa ON kovra_pcp.lote_entrada (numero_caixa, codigo_empresa);
CREATE INDEX IF NOT EXISTS lote_entrada_item_pedido_lote ON kovra_pcp.lote_entrada (id_item_pedido_lote);
CREATE INDEX IF NOT EXISTS lote_entrada_item_pedido ON kovra_pcp.lote_entrada (sequencial_item_pedido);
CREATE INDEX IF NOT EXISTS lote_entrada_estoque_produto ON kovra_pcp.lote_entrada (sequencial_produto, data_validade)
  WHERE coalesce(expedido, 0) = 0 AND coalesce(cancelado, 0) = 0;
-- The product's stock by production date (the printed one, else the production date), oldest
-- first: the oldest-production look-up and the campaign reservation walk it and stop early.
CREATE INDEX IF NOT EXISTS lote_entrada_estoque_producao
  ON kovra_pcp.lote_entrada (sequencial_produto, (coalesce(data_impressa, data_producao)), id_lote_entrada)
  WHERE coalesce(expedido, 0) = 0 AND coalesce(cancelado, 0) = 0;
-- What the partial indexes above leave out is estimated from statistics on their expressions:
-- without them the planner takes "in stock" for a rare condition and walks a product's stock where
-- one box number would do.
CREATE STATISTICS IF NOT EXISTS kovra_pcp.lote_entrada_estoque ON (coalesce(expedido, 0)), (coalesce(cancelado, 0))
  FROM kovra_pcp.lote_entrada;
CREATE INDEX IF NOT EXISTS lote_entrada_pallet ON kovra_pcp.lote_entrada (id_pallet) WHERE id_pallet IS NOT NULL;
CREATE INDEX IF NOT EXISTS lote_entrada_pallet_expedicao ON kovra_pcp.lote_entrada (id_pallet_expedicao)
  WHERE id_pallet_expedicao IS NOT NULL;
CREATE INDEX IF NOT EXISTS lote_entrada_registro_abate ON kovra_pcp.lote_entrada (id_registro_abate) WHERE id_registro_abate IS NOT NULL;
CREATE INDEX IF NOT EXISTS lote_entrada_lote_anterior ON kovra_pcp.lote_entrada (id_lote_anterior) WHERE id_lote_anterior IS NOT NULL;
CREATE INDEX IF NOT EXISTS lote_entrada_estorno_caixa ON kovra_pcp.lote_entrada_estorno (numero_caixa);
CREATE INDEX IF NOT EXISTS hist_bloqueio_lote_entrada_lote ON kovra_pcp.hist_bloqueio_lote_entrada (id_lote_entrada, data_operacao);
CREATE INDEX IF NOT EXISTS quarteio_registro_banda ON kovra_pcp.quarteio (id_registro_abate, banda, tipo_peca);
CREATE INDEX IF NOT EXISTS quarteio_lote_entrada ON kovra_pcp.quarteio (id_lote_entrada);
CREATE INDEX IF NOT EXISTS item_prateleira_lote ON kovra_pcp.item_prateleira (id_lote_entrada);
CREATE INDEX IF NOT EXISTS pallet_log_pallet ON kovra_pcp.pallet_log (id_pallet);
CREATE INDEX IF NOT EXISTS conta_corrente_lote ON kovra_mat.conta_corrente (id_lote_entrada);
-- The session's value lists by key and value: a unit reserved for a campaign (key 97) is looked up
-- for every unit the first-in-first-out look-ups walk.
CREATE INDEX IF NOT EXISTS clausula_in_dados_valor ON kovra.clausula_in_dados (id_sessao, chave, numero);

-- Shipped labels: by order line, box number, label as read, composite group.
CREATE INDEX IF NOT EXISTS item_pedido_lote_item_pedido ON kovra_ven.item_pedido_lote (sequencial_item_pedido);
CREATE INDEX IF NOT EXISTS item_pedido_lote_caixa ON kovra_ven.item_pedido_lote (numero_caixa, codigo_empresa);
CREATE INDEX IF NOT EXISTS item_pedido_lote_id_lote ON kovra_ven.item_pedido_lote (id_lote);
CREATE INDEX IF NOT EXISTS item_pedido_lote_capote ON kovra_ven.item_pedido_lote (id_item_pedido_lote_capote)
  WHERE id_item_pedido_lote_capote IS NOT NULL;
-- The rows imported from a warehouse file, by line: whether an order holds any is asked at every
-- label, and must not walk the order's rows.
CREATE INDEX IF NOT EXISTS item_pedido_lote_importado ON kovra_ven.item_pedido_lote (sequencial_item_pedido)
  WHERE importado = 1;
CREATE INDEX IF NOT EXISTS item_pedido_lote_estorno_item ON kovra_ven.item_pedido_lote_estorno (sequencial_item_pedido);
CREATE INDEX IF NOT EXISTS item_pedido_lote_estorno_caixa ON kovra_ven.item_pedido_lote_estorno (numero_caixa);
CREATE INDEX IF NOT EXISTS item_pedido_log_item ON kovra_ven.item_pedido_log (sequencial_item_pedido);
-- A line's releases, counted by the order list, the lines list and the line's reads at every
-- label: found in an index of the release rows alone, the line's other log rows never visited.
CREATE INDEX IF NOT EXISTS item_pedido_log_liberacao ON kovra_ven.item_pedido_log (sequencial_item_pedido)
  WHERE liberacao = 1;

-- Order lines, orders, manifests.
CREATE INDEX IF NOT EXISTS item_pedido_pedido ON kovra_ven.item_pedido (sequencial_pedido);
-- An order's first line of a product, asked with every label's rules: read from the index in the
-- lines' order, without gathering and sorting the order's lines of the product.
CREATE INDEX IF NOT EXISTS item_pedido_pedido_produto
  ON kovra_ven.item_pedido (sequencial_pedido, sequencial_produto, sequencial_item_pedido);
CREATE INDEX IF NOT EXISTS item_pedido_produto ON kovra_ven.item_pedido (sequencial_produto);
CREATE INDEX IF NOT EXISTS item_pedido_campanha ON kovra_ven.item_pedido (id_campanha_fifo) WHERE id_campanha_fifo IS NOT NULL;
CREATE INDEX IF NOT EXISTS criterio_expedicao_item ON kovra_ven.criterio_expedicao (sequencial_item_pedido);
CREATE INDEX IF NOT EXISTS pedido_romaneio ON kovra_ven.pedido (sequencial_romaneio);
CREATE INDEX IF NOT EXISTS pedido_empresa_numero ON kovra_ven.pedido (codigo_empresa, numero_pedido);
CREATE INDEX IF NOT EXISTS romaneio_empresa_data ON kovra_ven.romaneio (codigo_empresa, data);
CREATE INDEX IF NOT EXISTS romaneio_mestre ON kovra_ven.romaneio (sequencial_romaneio_mestre) WHERE sequencial_romaneio_mestre IS NOT NULL;
CREATE INDEX IF NOT EXISTS romaneio_pesagem ON kovra_ven.romaneio (id_pesagem) WHERE id_pesagem IS NOT NULL;
CREATE INDEX IF NOT EXISTS romaneio_certificado_romaneio ON kovra_ven.romaneio_certificado (sequencial_romaneio);
CREATE INDEX IF NOT EXISTS log_permissao_carga_exp_romaneio ON kovra_ven.log_permissao_carga_exp (sequencial_romaneio, id_pesagem);
CREATE INDEX IF NOT EXISTS paralisacao_romaneio ON kovra_pcp.paralisacao (sequencial_romaneio);
CREATE INDEX IF NOT EXISTS nota_saida_romaneio ON kovra_mat.nota_saida (sequencial_romaneio);
CREATE INDEX IF NOT EXISTS nota_saida_pedido ON kovra_mat.nota_saida (sequencial_pedido);
CREATE INDEX IF NOT EXISTS pesagem_item_pesagem ON kovra_pec.pesagem_item (id_pesagem);

-- Products: by code within the company, EAN, line, composition and substitutes, campaigns.
CREATE INDEX IF NOT EXISTS produto_empresa_codigo ON kovra_ven.produto (codigo_empresa, codigo_produto);
CREATE INDEX IF NOT EXISTS produto_codigo ON kovra_ven.produto (codigo_produto);
CREATE INDEX IF NOT EXISTS produto_linha ON kovra_ven.produto (sequencial_linha);
CREATE INDEX IF NOT EXISTS produto_ean_codigo ON kovra_ven.produto_ean (codigo_ean);
CREATE INDEX IF NOT EXISTS produto_ean_produto ON kovra_ven.produto_ean (sequencial_produto);
CREATE INDEX IF NOT EXISTS composicao_produto ON kovra_ven.composicao (sequencial_produto);
CREATE INDEX IF NOT EXISTS composicao_filho ON kovra_ven.composicao (sequencial_produto_filho);
CREATE INDEX IF NOT EXISTS grupo_produto_produto ON kovra_ven.grupo_produto (sequencial_produto);
CREATE INDEX IF NOT EXISTS grupo_produto_substituido ON kovra_ven.grupo_produto (produto_substituido);
CREATE INDEX IF NOT EXISTS campanha_fifo_item_produto ON kovra_ven.campanha_fifo_item (sequencial_produto, id_campanha_fifo);

-- The carcass of a box for the destination-market rules: its slaughter lot's records, the chamber
-- readings and anomalies of a slaughter record, a market's procedence rules and reasons.
CREATE INDEX IF NOT EXISTS registro_abate_lote ON kovra_pec.registro_abate (id_lote_abate);
CREATE INDEX IF NOT EXISTS historico_abertura_camara_item_registro ON kovra_pec.historico_abertura_camara_item (id_registro_abate);
CREATE INDEX IF NOT EXISTS historico_anomalia_registro ON kovra_pec.historico_anomalia (id_registro_abate);
CREATE INDEX IF NOT EXISTS destino_abate_procedencia_destino ON kovra_pec.destino_abate_procedencia (id_destino_abate, id_procedencia);
CREATE INDEX IF NOT EXISTS destino_abate_motivo_destino ON kovra_pec.destino_abate_motivo (id_destino_abate);

-- Barcode layouts by barcode length; station parameters by company and station name.
DROP INDEX IF EXISTS kovra_pcp.parametro_codigo_barras_tamanho;  -- its first version led with the company
CREATE INDEX IF NOT EXISTS parametro_codigo_barras_campo_chave ON kovra_pcp.parametro_codigo_barras (campo_chave);
CREATE INDEX IF NOT EXISTS item_parametro_codigo_barras_layout ON kovra_pcp.item_parametro_codigo_barras (id_parametro_codigo_barras, coluna_relacionada);
CREATE UNIQUE INDEX IF NOT EXISTS parametro_balanca_estacao ON kovra_pcp.parametro_balanca (codigo_empresa, estacao);
CREATE INDEX IF NOT EXISTS parametro_balanca_item_parametro ON kovra_pcp.parametro_balanca_item (id_parametro_balanca);
CREATE INDEX IF NOT EXISTS layout_exp_campo_registro ON kovra_ven.layout_exp_campo (id_layout_exp_registro);
CREATE INDEX IF NOT EXISTS layout_exp_registro_layout ON kovra_ven.layout_exp_registro (id_layout_exp);

-- Users by name (rights look-ups compare the trimmed upper-case name).
CREATE INDEX IF NOT EXISTS funcionario_username ON kovra_rh.funcionario (upper(trim(username)));

-- Vehicles by plate as weighings name them (kovra_fro.placa_normalizada).
CREATE INDEX IF NOT EXISTS equipamento_placa_normalizada ON kovra_fro.equipamento (kovra_fro.placa_normalizada(numero_placa));

-- The tax-registration answers kept for a day, looked up by CNPJ and state, newest first.
CREATE INDEX IF NOT EXISTS cache_cadastro_cnpj_uf ON kovra.cache_cadastro (cnpj, uf, data);

-- The laboratory analysis that may hold a box back, asked with every label's facts: the order's
-- containers, the analyses of the box's production order, and whether the container's
-- destination requires the analysis's kind. On a plant with 50,000 containers and 200,000
-- analyses the reading's facts took 3.3 ms a label without them, 0.6 ms with them.
CREATE INDEX IF NOT EXISTS container_pedido ON kovra_ven.container (sequencial_pedido);
CREATE INDEX IF NOT EXISTS analise_laboratorial_op_tabela ON kovra_pcp.analise_laboratorial_op (id_tabela_pcp);
CREATE INDEX IF NOT EXISTS analise_tipo_destino_tipo ON kovra_pcp.analise_tipo_destino (id_analise_tipo, id_destino_abate);
-- The containers of an order line (closing a line of an export order).
CREATE INDEX IF NOT EXISTS container_produto_item ON kovra_ven.container_produto (sequencial_item_pedido);

-- The releases an order holds for a product (oldest stock, expired stock, the inspection stamp),
-- asked at every label, and a client's restrictions by inspection stamp: these tables only grow.
CREATE INDEX IF NOT EXISTS liberacao_peps_pedido_produto ON kovra_ven.liberacao_peps (sequencial_pedido, sequencial_produto);
CREATE INDEX IF NOT EXISTS liberacao_vencidos_pedido_produto ON kovra_ven.liberacao_vencidos (sequencial_pedido, sequencial_produto);
CREATE INDEX IF NOT EXISTS liberacao_sif_pedido_produto ON kovra_ven.liberacao_sif (sequencial_pedido, sequencial_produto);
CREATE INDEX IF NOT EXISTS restricao_sif_cliente_cliente ON kovra_ven.restricao_sif_cliente (codigo_cliente, codigo_sif);
-- A stock unit's pallet history, newest first (the box's last pallet operation, at every label).
CREATE INDEX IF NOT EXISTS pallet_log_lote ON kovra_pcp.pallet_log (id_lote_entrada);
