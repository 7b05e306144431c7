-- The demo plant's webhook service: the shipping events of load closings and their reversals go
-- to the stand-in that tools/run starts on a free loopback port (tools/sim-webhook); tools/run
-- writes its address into URL each time. The password is the installation secret
-- KOVRA_SEGREDO_WEBHOOK_DEMO, which tools/run sets from tools/demo.conf; the table holds only its name.
-- Without a URL (the demo loaded by other means) the events are skipped.
INSERT INTO kovra_mat.integracao_api (id_integracao_api, nome, url, usuario, senha)
SELECT 900, 'TrivantaWebhooks', NULL, 'kovra', 'KOVRA_SEGREDO_WEBHOOK_DEMO'
 WHERE NOT EXISTS (SELECT 1 FROM kovra_mat.integracao_api WHERE upper(nome) = 'TRIVANTAWEBHOOKS');
INSERT INTO kovra_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso, stored_procedure)
SELECT 900, a.id_integracao_api, 'Expedicao', 'expedicao'
  FROM kovra_mat.integracao_api a
 WHERE upper(a.nome) = 'TRIVANTAWEBHOOKS'
   AND NOT EXISTS (SELECT 1 FROM kovra_mat.integracao_recurso r
                    WHERE r.id_integracao_api = a.id_integracao_api AND upper(r.nome_recurso) = 'EXPEDICAO');

-- A manifest ready for its load closing: its one order's lines are all shipped (ended), no seal
-- yet, its truck weighed in this morning (the company asks for the weighing at the closing).
-- "&Fechamento" is enabled on it; the closing posts its shipping event to the stand-in.
INSERT INTO kovra_pec.pesagem (id_pesagem, id_categoria_pesagem, codigo_empresa, placa, uf_placa, tara, data_criacao,
  data_tara, cancelado)
SELECT 4, 1, 1, 'JKL1M23', 'MS', 9100, date_trunc('second', now() - interval '1 hour'),
       date_trunc('second', now() - interval '1 hour'), 0
 WHERE NOT EXISTS (SELECT 1 FROM kovra_pec.pesagem WHERE id_pesagem = 4)
   AND NOT EXISTS (SELECT 1 FROM kovra_ven.romaneio WHERE sequencial_romaneio = 14);
INSERT INTO kovra_ven.romaneio (sequencial_romaneio, codigo_empresa, data, situacao_romaneio, local_expedicao, expedido,
  sequencial_regiao_venda, id_pesagem, observacoes)
SELECT 14, 1, date_trunc('day', now())::timestamp(0), 'A', 'L', 1, 1,
       (SELECT id_pesagem FROM kovra_pec.pesagem WHERE id_pesagem = 4 AND placa = 'JKL1M23'), 'Pronto para o fechamento'
 WHERE NOT EXISTS (SELECT 1 FROM kovra_ven.romaneio WHERE sequencial_romaneio = 14)
   AND EXISTS (SELECT 1 FROM kovra_ven.produto WHERE sequencial_produto IN (101001, 102001) HAVING count(*) = 2);
INSERT INTO kovra_ven.pedido (sequencial_pedido, sequencial_romaneio, codigo_cliente, codigo_representante,
  sequencial_categoria_pedido, codigo_empresa, numero_pedido, situacao, situacao_sintegra, expedido, fechado,
  local_expedicao, data_pedido)
SELECT 141, 14, 1001, 501, 1, 1, 70141, 'A', 'A', 1, 0, 'L', (date_trunc('day', now()) - interval '2 days')::timestamp(0)
 WHERE EXISTS (SELECT 1 FROM kovra_ven.romaneio WHERE sequencial_romaneio = 14)
   AND NOT EXISTS (SELECT 1 FROM kovra_ven.pedido WHERE sequencial_pedido = 141);
INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade,
  quantidade_original, quantidade_corte, tipo_unidade_medida, valor_unitario, expedido, modo_embarque)
SELECT v.id, 141, v.produto, v.qtd, v.qtd, 0, 'U', v.valor, 0, 'L'
  FROM (VALUES (1411, 101001, 3, 89.90), (1412, 102001, 2, 24.90)) v(id, produto, qtd, valor)
 WHERE EXISTS (SELECT 1 FROM kovra_ven.pedido WHERE sequencial_pedido = 141)
   AND NOT EXISTS (SELECT 1 FROM kovra_ven.item_pedido WHERE sequencial_item_pedido = v.id);
-- Its boxes, taken from free stock through the triggers (which link the units and keep the line
-- totals); then the lines are ended.
INSERT INTO kovra_ven.item_pedido_lote (sequencial_item_pedido, id_lote, numero_caixa, sequencial_produto, peso, tara,
  quantidade, data_producao, data_movimentacao, codigo_almoxarifado, importado, nome_terminal, usuario_criacao)
SELECT ip.sequencial_item_pedido, le.numero_caixa, le.numero_caixa, le.sequencial_produto, le.peso, le.tara_total,
       le.quantidade, le.data_producao, date_trunc('second', now())::timestamp(0), 2, 0, 'EXPEDICAO01', 'SUPERVISOR'
  FROM kovra_ven.item_pedido ip
  CROSS JOIN LATERAL (SELECT l.* FROM kovra_pcp.lote_entrada l
                       WHERE l.sequencial_produto = ip.sequencial_produto AND l.codigo_empresa = 1 AND l.expedido = 0
                         AND l.cancelado = 0 AND coalesce(l.bloqueado, 0) = 0 AND l.id_pallet IS NULL
                       ORDER BY l.id_lote_entrada DESC LIMIT ip.quantidade::int) le
 WHERE ip.sequencial_item_pedido IN (1411, 1412) AND ip.expedido = 0
   AND NOT EXISTS (SELECT 1 FROM kovra_ven.item_pedido_lote x WHERE x.sequencial_item_pedido = ip.sequencial_item_pedido);
UPDATE kovra_ven.item_pedido SET expedido = 1 WHERE sequencial_item_pedido IN (1411, 1412) AND expedido = 0;
INSERT INTO kovra_ven.romaneio_log (sequencial_romaneio, data_inicio, usuario_inicio)
SELECT 14, now()::timestamp(0), 'OPERADOR'
 WHERE EXISTS (SELECT 1 FROM kovra_ven.romaneio WHERE sequencial_romaneio = 14)
   AND NOT EXISTS (SELECT 1 FROM kovra_ven.romaneio_log WHERE sequencial_romaneio = 14);
