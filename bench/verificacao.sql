-- What must hold in a plant's database after any number of stations shipped at once. One query:
-- every row it returns is a violation (rule, key, what was found). Run as the administrator by
-- `bench_estacao verificar` and after every multi-station run, and by the suite's multi-station
-- test.
--
--  caixa_expedida_duas_vezes  a box is on two shipped-label rows (received goods and the later
--                             pieces of one composite label share their box by design)
--  totais_da_linha            an order line's shipped totals differ from the sum of its rows: its
--                             quantity counts the rows, or their pieces when the line's product
--                             counts pieces; its weight is the sum of their weights
--  figuras_do_romaneio        an order line's share of its manifest's totals differs from its rows:
--                             labels, pieces (by each row's own product) and tare (the row's, else
--                             its stock unit's)
--  linha_acima_da_quantidade  a unit line holds more than its ordered quantity
--  linha_acima_do_maximo      a weight line holds more than its maximum: the ordered kg plus one
--                             box (the product's nominal gross weight; none when it ships a
--                             standard weight)
--                             Both may pass their quantity only when an operator accepted a label
--                             out of range or a supervisor released the line: a log row of the
--                             line says so ("(PESO FORA DA FAIXA)", "(LIBERACAO)")
--  unidade_expedida_sem_linha a stock unit marked shipped is not linked to an existing row
--  unidade_em_estoque_com_linha  a stock unit in stock is linked to an existing row
--  linha_sem_unidade          a shipped row of a box that has stock units is linked by none of them
WITH linha AS (
  SELECT ip.sequencial_item_pedido, ip.tipo_unidade_medida, ip.quantidade, ip.quantidade_expedido, ip.quantidade_peso,
         coalesce(p.apuracao_quantidade_expedida, 0) = 1 AS conta_pecas,
         CASE WHEN coalesce(p.permite_peso_padrao, 0) = 1 THEN 0 ELSE coalesce(p.peso_bruto, 0) END AS uma_caixa,
         EXISTS (SELECT 1 FROM kovra_ven.item_pedido_log lg
                  WHERE lg.sequencial_item_pedido = ip.sequencial_item_pedido
                    AND (lg.descricao LIKE '(PESO FORA DA FAIXA)%' OR lg.descricao LIKE '(LIBERACAO)%')) AS liberada
    FROM kovra_ven.item_pedido ip
    LEFT JOIN kovra_ven.produto p ON p.sequencial_produto = ip.sequencial_produto),
soma AS (
  SELECT sequencial_item_pedido, count(*) AS linhas, coalesce(sum(quantidade), 0) AS pecas, coalesce(sum(peso), 0) AS peso
    FROM kovra_ven.item_pedido_lote GROUP BY sequencial_item_pedido),
figuras AS (
  SELECT r.sequencial_item_pedido, count(*) AS etiquetas,
         sum(CASE WHEN coalesce(pr.apuracao_quantidade_expedida, 0) <> 0 THEN coalesce(r.quantidade, 0) ELSE 1 END) AS pecas,
         sum(coalesce(nullif(r.tara, 0), le.tara_total, 0)) AS tara
    FROM kovra_ven.item_pedido_lote r
    LEFT JOIN kovra_ven.produto pr ON pr.sequencial_produto = r.sequencial_produto
    LEFT JOIN kovra_pcp.lote_entrada le ON le.id_item_pedido_lote = r.id_item_pedido_lote
   GROUP BY r.sequencial_item_pedido)
SELECT 'caixa_expedida_duas_vezes' AS regra, numero_caixa || ' (empresa ' || codigo_empresa || ')' AS chave,
       count(*) || ' rows: ' || string_agg(id_item_pedido_lote::text || ' on line ' || sequencial_item_pedido, ', '
                                          ORDER BY id_item_pedido_lote) AS achado
  FROM kovra_ven.item_pedido_lote
 WHERE numero_caixa IS NOT NULL AND id_item_recepcao_produto IS NULL AND id_item_pedido_lote_capote IS NULL
 GROUP BY numero_caixa, codigo_empresa HAVING count(*) > 1
UNION ALL
SELECT 'totais_da_linha', l.sequencial_item_pedido::text,
       format('totals %s / %s kg, rows %s / %s kg', l.quantidade_expedido, l.quantidade_peso,
              CASE WHEN l.conta_pecas THEN coalesce(s.pecas, 0) ELSE coalesce(s.linhas, 0) END, coalesce(s.peso, 0))
  FROM linha l LEFT JOIN soma s USING (sequencial_item_pedido)
 WHERE l.quantidade_expedido <> CASE WHEN l.conta_pecas THEN coalesce(s.pecas, 0) ELSE coalesce(s.linhas, 0) END
    OR l.quantidade_peso <> coalesce(s.peso, 0)
UNION ALL
SELECT 'figuras_do_romaneio', ip.sequencial_item_pedido::text,
       format('kept %s labels / %s pieces / %s kg tare, rows %s / %s / %s', ip.etiquetas_expedidas,
              ip.quantidade_romaneio, ip.tara_expedida, coalesce(f.etiquetas, 0), coalesce(f.pecas, 0), coalesce(f.tara, 0))
  FROM kovra_ven.item_pedido ip LEFT JOIN figuras f USING (sequencial_item_pedido)
 WHERE ip.etiquetas_expedidas <> coalesce(f.etiquetas, 0) OR ip.quantidade_romaneio <> coalesce(f.pecas, 0)
    OR ip.tara_expedida <> coalesce(f.tara, 0)
UNION ALL
SELECT 'linha_acima_da_quantidade', l.sequencial_item_pedido::text,
       format('%s shipped, %s ordered, no acceptance or release logged', l.quantidade_expedido, l.quantidade)
  FROM linha l
 WHERE l.tipo_unidade_medida = 'U' AND l.quantidade_expedido > coalesce(l.quantidade, 0) AND NOT l.liberada
UNION ALL
SELECT 'linha_acima_do_maximo', l.sequencial_item_pedido::text,
       format('%s kg shipped, %s kg ordered + %s kg of one box, no acceptance or release logged', l.quantidade_peso,
              l.quantidade, l.uma_caixa)
  FROM linha l
 WHERE coalesce(l.tipo_unidade_medida, '') <> 'U' AND l.quantidade_peso > coalesce(l.quantidade, 0) + l.uma_caixa
   AND NOT l.liberada
UNION ALL
SELECT 'unidade_expedida_sem_linha', le.id_lote_entrada::text,
       format('box %s marked shipped, linked to row %s', le.numero_caixa, coalesce(le.id_item_pedido_lote::text, 'none'))
  FROM kovra_pcp.lote_entrada le
 WHERE coalesce(le.expedido, 0) = 1 AND coalesce(le.cancelado, 0) = 0
   AND NOT EXISTS (SELECT 1 FROM kovra_ven.item_pedido_lote r WHERE r.id_item_pedido_lote = le.id_item_pedido_lote)
UNION ALL
SELECT 'unidade_em_estoque_com_linha', le.id_lote_entrada::text,
       format('box %s in stock, linked to row %s', le.numero_caixa, le.id_item_pedido_lote)
  FROM kovra_pcp.lote_entrada le
 WHERE coalesce(le.expedido, 0) = 0
   AND EXISTS (SELECT 1 FROM kovra_ven.item_pedido_lote r WHERE r.id_item_pedido_lote = le.id_item_pedido_lote)
UNION ALL
SELECT 'linha_sem_unidade', r.id_item_pedido_lote::text,
       format('box %s on line %s', r.numero_caixa, r.sequencial_item_pedido)
  FROM kovra_ven.item_pedido_lote r
 WHERE r.numero_caixa IS NOT NULL AND r.id_item_recepcao_produto IS NULL AND r.id_item_pedido_lote_capote IS NULL
   AND EXISTS (SELECT 1 FROM kovra_pcp.lote_entrada le
                WHERE le.numero_caixa = r.numero_caixa AND le.codigo_empresa = r.codigo_empresa
                  AND coalesce(le.cancelado, 0) = 0)
   AND NOT EXISTS (SELECT 1 FROM kovra_pcp.lote_entrada le WHERE le.id_item_pedido_lote = r.id_item_pedido_lote)
ORDER BY 1, 2
