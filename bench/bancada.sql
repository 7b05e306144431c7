-- The loading-station bench on a plant made by tools/gerar-planta: the settings a station reads
-- (kept where the plant has its own), the terminals BANCADA01.. of the bench's stations, one
-- manifest with one closed order of many lines (one per product in stock but the last five, whose
-- boxes are therefore "not on the order"), a second manifest whose one line takes the floor's
-- shipments (the bare database cost of one label), and the pools of boxes the bench reads, in
-- bancada.caixa. Run by `bench_estacao preparar` with psql, as the administrator, on a fresh copy
-- of the plant; variables:
--   empresa      the plant's company
--   usuario      the plant user the stations log in as (its shipping rights)
--   terminais    how many terminals to register
--   simples      plain boxes: in stock, produced before today, of a product on the order
--   fora         boxes in stock of a product that is not on the order
--   expedidas    boxes the plant already shipped
--   inexistentes box numbers that are no stock unit
--   piso         boxes for the floor's shipments
--   fracao       each line's ordered quantity (boxes on unit lines, kg on weight lines) as a
--                fraction of what the plain pool holds of its product: above 1 a line never
--                fills; below 1 lines fill and the last boxes meet a complete line
\set ON_ERROR_STOP 1
SET client_min_messages = warning;
BEGIN;
DO $$
BEGIN
  IF EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = 'bancada') THEN
    RAISE EXCEPTION 'this database already holds a bench: prepare a fresh copy of the plant';
  END IF;
END $$;
CREATE SCHEMA bancada;
CREATE TABLE bancada.ajuste (chave text PRIMARY KEY, valor bigint NOT NULL);
CREATE TABLE bancada.caixa (
  classe text NOT NULL,
  ordem integer NOT NULL,
  numero_caixa text NOT NULL,
  peso numeric,
  sequencial_produto bigint,
  PRIMARY KEY (classe, ordem)
);

-- Settings of the module and of the company, unless the plant has them.
INSERT INTO kovra.config_kovra (forma_faturamento, ordem_carregamento_romaneio, estoque_on_line, versao_controle_estoque,
  utiliza_validacao_carga_exped, solicita_senha_expedicao, contrato_exportacao, utiliza_rastreabilidade,
  imprimir_etq_quarteio, fixar_tara_expedicao, filtra_tipo_embarque_expedicao)
SELECT 'R', 0, 1, 1, 0, 0, 'O', 0, 0, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM kovra.config_kovra);
-- Weights: a box may weigh from half to one and a half times its product's nominal weight.
INSERT INTO kovra_ven.parametros (codigo_empresa, tipo_expedicao, utiliza_peso_minimo, peso_minimo_expedicao,
  peso_maximo_expedicao, peso_limite_expedicao, ativa_controle_log_etiqueta, utiliza_etiqueta_rast,
  imprime_peso_bruto_romaneio, confirma_peso_expedicao_tendal, solicita_placa_expedicao, impressao_etiqueta_automatico,
  imprime_etq_cliente_expedicao, trava_data_validade_expedicao, expedir_com_uma_dev_pendente, dias_alerta_peps,
  dias_bloqueio_peps)
VALUES (:empresa, 'L', 0, 50, 50, 60, 0, 0, 1, 0, 0, 0, 'N', 0, 0, 90, 90)
ON CONFLICT (codigo_empresa) DO NOTHING;
INSERT INTO kovra_pcp.parametros (codigo_empresa, expedicao, estorno_expedicao, utiliza_quarteio_expedicao,
  utiliza_quebra_frio_expedicao)
VALUES (:empresa, 2, 3, 0, 0) ON CONFLICT (codigo_empresa) DO NOTHING;
INSERT INTO kovra_pcp.parametro_numero_etiqueta (codigo_empresa, imprime_empresa, formato_numero_caixa)
VALUES (:empresa, 0, '00000000000') ON CONFLICT (codigo_empresa) DO NOTHING;

-- The box label the bench's readers send: EAN-13, net weight in grams, pieces, the 11-digit box
-- number, the plant; and the bare box number.
CREATE TEMP TABLE layout (campo_chave integer, descricao text, itens text[][]) ON COMMIT DROP;
INSERT INTO layout VALUES
  (40, 'ETIQUETA CAIXA 40', '{{EAN13,1,13},{PESO_LIQUIDO,14,7},{NUMERO_DECIMAIS,0,3},{QUANTIDADE,21,3},{NUMERO_CAIXA,24,11},{CODIGO_FABRICA,35,3}}'),
  (11, 'NUMERO DA CAIXA', '{{NUMERO_CAIXA,1,11}}');
WITH novos AS (
  INSERT INTO kovra_pcp.parametro_codigo_barras (codigo_empresa, descricao, campo_chave, ativo)
  SELECT :empresa, l.descricao, l.campo_chave, 1 FROM layout l
   WHERE NOT EXISTS (SELECT 1 FROM kovra_pcp.parametro_codigo_barras p WHERE p.campo_chave = l.campo_chave AND p.ativo = 1)
  RETURNING id_parametro_codigo_barras, campo_chave)
INSERT INTO kovra_pcp.item_parametro_codigo_barras (id_parametro_codigo_barras, coluna_relacionada, posicao, qtd_digitos)
SELECT n.id_parametro_codigo_barras, l.itens[i][1], l.itens[i][2]::integer, l.itens[i][3]::integer
  FROM novos n JOIN layout l USING (campo_chave), generate_subscripts(l.itens, 1) i;

-- The bench's terminals: keyboard-type readers (the reader's packets go through the same intake).
INSERT INTO kovra_pcp.parametro_balanca (codigo_empresa, estacao, tipo_leitor, tipo_expedicao, enviar_feedback_leitor_serial)
SELECT :empresa, 'BANCADA' || lpad(t::text, 2, '0'), 'L', 'L', 0 FROM generate_series(1, :terminais) t
ON CONFLICT (codigo_empresa, estacao) DO NOTHING;
-- The stations' user, with the rights of an ordinary loader.
INSERT INTO kovra_rh.funcionario (username, nome, codbar_manual_expedicao, encerrar_item_expedicao, permite_expedicao_manual,
  liberar_expedicao)
SELECT upper(:'usuario'), 'BANCADA', 0, 0, 0, 0
 WHERE NOT EXISTS (SELECT 1 FROM kovra_rh.funcionario WHERE upper(trim(username)) = upper(:'usuario'));

-- Products: a nominal weight where the plant has none; first-expiring-first-out on, warning and
-- refusing only past 90 days (the plant's stock spans 60), so its look-ups run on every label.
UPDATE kovra_ven.produto SET peso_bruto = 25, peso_liquido = 24
 WHERE codigo_empresa = :empresa AND coalesce(peso_bruto, 0) = 0;
UPDATE kovra_ven.linha SET dias_alerta_peps = 90, dias_bloqueio_peps = 90
 WHERE codigo_empresa = :empresa AND habilita_peps IN (1, 2);

-- The company's products in stock: all but the last five go on the order.
CREATE TEMP TABLE produto_bancada ON COMMIT DROP AS
SELECT sequencial_produto, row_number() OVER (ORDER BY sequencial_produto) AS n, count(*) OVER () AS total
  FROM (SELECT DISTINCT sequencial_produto FROM kovra_pcp.lote_entrada
         WHERE codigo_empresa = :empresa AND coalesce(expedido, 0) = 0) p;
ALTER TABLE produto_bancada ADD COLUMN no_pedido boolean;
UPDATE produto_bancada SET no_pedido = n <= greatest(total - 5, 1);
-- One line in nine weighs (kg); the others count boxes.
ALTER TABLE produto_bancada ADD COLUMN tipo text;
UPDATE produto_bancada SET tipo = CASE WHEN n % 9 = 0 THEN 'P' ELSE 'U' END;

-- Boxes that a reader can ship: in stock, not cancelled, blocked or from a return, produced
-- before today; spread over the whole plant (not the newest ones only).
CREATE TEMP TABLE estoque ON COMMIT DROP AS
SELECT le.numero_caixa, le.peso, le.sequencial_produto, pb.no_pedido, pb.n
  FROM kovra_pcp.lote_entrada le JOIN produto_bancada pb USING (sequencial_produto)
 WHERE le.codigo_empresa = :empresa AND coalesce(le.expedido, 0) = 0 AND coalesce(le.cancelado, 0) = 0
   AND coalesce(le.bloqueado, 0) = 0 AND le.id_item_lote_devolucao IS NULL
   AND le.data_producao < date_trunc('day', localtimestamp)
   AND NOT EXISTS (SELECT 1 FROM kovra_pcp.lote_entrada o
                    WHERE o.numero_caixa = le.numero_caixa AND o.id_lote_entrada <> le.id_lote_entrada);
CREATE TEMP TABLE sorteio ON COMMIT DROP AS
SELECT e.*, row_number() OVER (PARTITION BY e.no_pedido, e.n = 1 ORDER BY md5(e.numero_caixa)) AS ordem
  FROM estoque e;
-- The floor ships the first product's boxes that the plain pool leaves.
INSERT INTO bancada.caixa
SELECT 'simples', row_number() OVER (ORDER BY md5(numero_caixa)), numero_caixa, peso, sequencial_produto
  FROM (SELECT * FROM sorteio WHERE no_pedido AND (n <> 1 OR ordem > :piso)
         ORDER BY md5(numero_caixa) LIMIT :simples) s;
INSERT INTO bancada.caixa
SELECT 'piso', ordem, numero_caixa, peso, sequencial_produto FROM sorteio WHERE n = 1 AND ordem <= :piso;
INSERT INTO bancada.caixa
SELECT 'fora', ordem, numero_caixa, peso, sequencial_produto FROM sorteio WHERE NOT no_pedido AND ordem <= :fora;
INSERT INTO bancada.caixa
SELECT 'expedidas', row_number() OVER (ORDER BY md5(le.numero_caixa)), le.numero_caixa, le.peso, le.sequencial_produto
  FROM (SELECT * FROM kovra_pcp.lote_entrada
         WHERE codigo_empresa = :empresa AND expedido = 1 AND coalesce(cancelado, 0) = 0
         ORDER BY md5(numero_caixa) LIMIT :expedidas) le;
INSERT INTO bancada.caixa
SELECT 'inexistentes', g, '8' || lpad(g::text, 10, '0'), 20, NULL FROM generate_series(1, :inexistentes) g;

-- Customer, category, the manifest and its order.
INSERT INTO bancada.ajuste VALUES
  ('cliente', (SELECT coalesce(max(codigo_cliente), 0) + 1 FROM kovra_fin.cliente)),
  ('categoria', (SELECT coalesce(max(sequencial_categoria_pedido), 0) + 1 FROM kovra_ven.categoria_pedido)),
  ('romaneio', nextval('kovra_ven.sq_romaneio')),
  ('pedido', nextval('kovra_ven.sq_pedido')),
  ('romaneio_piso', nextval('kovra_ven.sq_romaneio')),
  ('pedido_piso', nextval('kovra_ven.sq_pedido'));
INSERT INTO kovra_fin.cliente (codigo_cliente, razao_social, nome_fantazia, cgc, isenta_peps, permite_expedir_prod_vencido)
SELECT valor, 'CLIENTE DA BANCADA', 'BANCADA', '99.999.999/0001-99', 0, 0 FROM bancada.ajuste WHERE chave = 'cliente';
INSERT INTO kovra_ven.categoria_pedido (sequencial_categoria_pedido, descricao, gera_consistencia_entrada,
  remessa_armazenagem, retorno_benef_terceiro)
SELECT valor, 'VENDA', 0, 0, 0 FROM bancada.ajuste WHERE chave = 'categoria';
INSERT INTO kovra_ven.romaneio (sequencial_romaneio, codigo_empresa, data, situacao_romaneio, local_expedicao, expedido,
  placa_veiculo, exportacao, observacoes)
SELECT valor, :empresa, date_trunc('day', localtimestamp), 'A', 'L', 1, 'BNC0A00', 0,
       CASE chave WHEN 'romaneio' THEN 'BANCADA' ELSE 'BANCADA: PISO' END
  FROM bancada.ajuste WHERE chave IN ('romaneio', 'romaneio_piso');
INSERT INTO kovra_ven.pedido (sequencial_pedido, sequencial_romaneio, codigo_cliente, sequencial_categoria_pedido,
  codigo_empresa, numero_pedido, situacao, situacao_sefaz_expedicao, expedido, fechado, local_expedicao,
  ordem_carregamento, reentrega)
SELECT p.valor, r.valor, (SELECT valor FROM bancada.ajuste WHERE chave = 'cliente'),
       (SELECT valor FROM bancada.ajuste WHERE chave = 'categoria'), :empresa, p.valor, 'A', 'L', 0, 1, 'L', 1, 0
  FROM bancada.ajuste p JOIN bancada.ajuste r ON r.chave = replace(p.chave, 'pedido', 'romaneio')
 WHERE p.chave IN ('pedido', 'pedido_piso');

-- The order's lines, each sized on what the plain pool holds of its product.
INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade,
  quantidade_original, quantidade_corte, quantidade_faturar, tipo_unidade_medida, expedido, modo_embarque,
  desativar_contrato, permite_carregar_producao_dia)
SELECT nextval('kovra_ven.sq_item_pedido'), (SELECT valor FROM bancada.ajuste WHERE chave = 'pedido'), pb.sequencial_produto,
       q.quantidade, q.quantidade, 0, q.quantidade, pb.tipo, 0, 'L', 0, 0
  FROM produto_bancada pb
  LEFT JOIN (SELECT sequencial_produto, count(*) AS caixas, sum(peso) AS peso FROM bancada.caixa
              WHERE classe = 'simples' GROUP BY sequencial_produto) c USING (sequencial_produto),
  LATERAL (SELECT CASE WHEN pb.tipo = 'U' THEN greatest(ceil(coalesce(c.caixas, 0) * :fracao), 1)
                       ELSE greatest(round(coalesce(c.peso, 0) * :fracao, 3), 25) END AS quantidade) q
 WHERE pb.no_pedido
 ORDER BY pb.n;
INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade,
  quantidade_original, quantidade_corte, quantidade_faturar, tipo_unidade_medida, expedido, modo_embarque,
  desativar_contrato, permite_carregar_producao_dia)
SELECT nextval('kovra_ven.sq_item_pedido'), (SELECT valor FROM bancada.ajuste WHERE chave = 'pedido_piso'),
       sequencial_produto, 1000000000, 1000000000, 0, 1000000000, 'U', 0, 'L', 0, 0
  FROM produto_bancada WHERE n = 1;
INSERT INTO bancada.ajuste
SELECT 'item_piso', sequencial_item_pedido FROM kovra_ven.item_pedido
 WHERE sequencial_pedido = (SELECT valor FROM bancada.ajuste WHERE chave = 'pedido_piso');
COMMIT;
ANALYZE kovra_ven.item_pedido, kovra_ven.pedido, kovra_ven.romaneio;
SELECT format('bancada: manifest %s, %s lines; pool: %s', (SELECT valor FROM bancada.ajuste WHERE chave = 'romaneio'),
              (SELECT count(*) FROM kovra_ven.item_pedido
                WHERE sequencial_pedido = (SELECT valor FROM bancada.ajuste WHERE chave = 'pedido')),
              (SELECT string_agg(classe || ' ' || n, ', ' ORDER BY classe)
                 FROM (SELECT classe, count(*) AS n FROM bancada.caixa GROUP BY classe) c));
