/*
 * Loads the loading station's plant through administrator statements and builds box labels for it.
 * criar first deletes every row of the tables the plant touches, then inserts the whole plant in
 * one batch. Each call therefore leaves the database holding the same rows with the same fixed
 * keys, whatever earlier tests wrote. rotulo40 composes labels in the form of the first barcode
 * layout that criar inserts, so tests can present boxes 10000000001 and onward as scanned labels.
 */
#include "tests/support/PlantaEstacao.h"

#include "tests/support/BancoTeste.h"

namespace kovra::teste::PlantaEstacao {

// Joins the pieces without padding or checking, so each argument must already have its width: 7
// weight digits, 3 piece digits, 11 box digits and 3 plant digits. With the defaults and box
// 10000000001, the label is 7891234100015, 0012345, 001, 10000000001, 090 and XXX. That is
// 13+7+3+11+3+3 = 40 characters, at the positions the 'CAIXA 40' layout gives: EAN at 1, weight at
// 14, pieces at 21, box at 24 and plant at 35.
QString rotulo40(const QString& numeroCaixa, const QString& peso, const QString& pecas, const QString& fabrica) {
  // The EAN part is the same for every label; only the box number and the optional fields vary.
  return QStringLiteral("7891234100015") + peso + pecas + numeroCaixa + fabrica + QStringLiteral("XXX");
}

void criar() {
  // Clears the order and manifest rows, the configuration, company and parameters, the catalogue,
  // the stock boxes, pallets, barcode layouts, staff and reading logs. The inserts below use fixed
  // keys such as company 1 and box id 1. The rows must be gone before those inserts run, or a
  // second call would meet the first call's rows.
  execAdmin(
      "DELETE FROM kovra_ven.item_pedido_lote; DELETE FROM kovra_ven.item_pedido_log; DELETE FROM kovra_ven.item_pedido;"
      "DELETE FROM kovra_ven.pedido; DELETE FROM kovra_ven.romaneio; DELETE FROM kovra_ven.romaneio_log;"
      "DELETE FROM kovra.config_kovra; DELETE FROM kovra_fis.empresa; DELETE FROM kovra_ven.parametros;"
      "DELETE FROM kovra_pcp.parametros; DELETE FROM kovra_pcp.parametro_balanca; DELETE FROM kovra_ven.categoria_pedido;"
      "DELETE FROM kovra_fin.cliente; DELETE FROM kovra_ven.linha; DELETE FROM kovra_ven.produto;"
      "DELETE FROM kovra_mat.material; DELETE FROM kovra_ven.grupo_produto; DELETE FROM kovra_ven.composicao;"
      "DELETE FROM kovra_mat.camara; DELETE FROM kovra_mat.almoxarifado; DELETE FROM kovra_pcp.lote_entrada;"
      "DELETE FROM kovra_pcp.pallet; DELETE FROM kovra_pcp.hist_bloqueio_lote_entrada;"
      "DELETE FROM kovra_pcp.item_parametro_codigo_barras; DELETE FROM kovra_pcp.parametro_codigo_barras;"
      "DELETE FROM kovra_pcp.parametro_numero_etiqueta; DELETE FROM kovra_ven.item_recepcao_produto;"
      "DELETE FROM kovra_pcp.quarteio; DELETE FROM kovra_rh.funcionario; DELETE FROM kovra.log_leitura_etiqueta;"
      "DELETE FROM kovra_pcp.linha_producao; DELETE FROM kovra_pcp.usuario_linha_producao;");
  // Inserts one company (1) with one row per parameter table, plus a scale row for station
  // 'ESTACAO_TESTE', the Terminal name the tests run as. Layout 1 reads positions 1, 14, 21, 24
  // and 35 with 13, 7, 3, 11 and 3 digits, ending at 37, so the last three characters are not
  // read. Layouts 2 and 3 read the whole 11- or 16-character code as the box number, and
  // campo_chave carries the same lengths, 40, 11 and 16. Box 7 is linked to receipt 1 by an
  // update, because the receipt row goes in after the boxes.
  execAdmin(
      "INSERT INTO kovra.config_kovra (forma_faturamento, ordem_carregamento_romaneio, estoque_on_line,"
      "  versao_controle_estoque, utiliza_validacao_carga_exped, solicita_senha_expedicao, contrato_exportacao,"
      "  utiliza_rastreabilidade, imprimir_etq_quarteio, fixar_tara_expedicao, filtra_tipo_embarque_expedicao)"
      " VALUES ('R', 0, 0, 1, 0, 0, 0, 0, 0, 0, 0);"
      "INSERT INTO kovra_fis.empresa (codigo_empresa, razao_social, nome_fantasia, cgc)"
      " VALUES (1, 'FRIGORIFICO UM', 'UM', '11.111.111/0001-11');"
      "INSERT INTO kovra_ven.parametros (codigo_empresa, tipo_expedicao, ativa_controle_log_etiqueta, utiliza_etiqueta_rast,"
      "  imprime_peso_bruto_romaneio, confirma_peso_expedicao_tendal, solicita_placa_expedicao, impressao_etiqueta_automatico)"
      " VALUES (1, 'L', 0, 0, 1, 0, 0, 0);"
      "INSERT INTO kovra_pcp.parametros (codigo_empresa, expedicao, estorno_expedicao, utiliza_quarteio_expedicao,"
      "  utiliza_quebra_frio_expedicao) VALUES (1, 2, 3, 0, 0);"
      "INSERT INTO kovra_pcp.parametro_numero_etiqueta (codigo_empresa, imprime_empresa) VALUES (1, 0);"
      "INSERT INTO kovra_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, tipo_leitor)"
      " VALUES (1, 1, 'ESTACAO_TESTE', 'L');"
      // Barcode layouts.
      "INSERT INTO kovra_pcp.parametro_codigo_barras (id_parametro_codigo_barras, descricao, campo_chave, ativo) VALUES"
      "  (1, 'CAIXA 40', 40, 1), (2, 'NUMERO DA CAIXA', 11, 1), (3, 'RASTREABILIDADE', 16, 1);"
      "INSERT INTO kovra_pcp.item_parametro_codigo_barras (id_parametro_codigo_barras, coluna_relacionada, posicao,"
      "  qtd_digitos) VALUES (1, 'EAN13', 1, 13), (1, 'PESO_LIQUIDO', 14, 7), (1, 'QUANTIDADE', 21, 3),"
      "  (1, 'NUMERO_CAIXA', 24, 11), (1, 'CODIGO_FABRICA', 35, 3), (2, 'NUMERO_CAIXA', 1, 11), (3, 'NUMERO_CAIXA', 1, 16);"
      // Products.
      "INSERT INTO kovra_ven.linha (sequencial_linha, codigo_empresa, descricao, origem, local_embarque)"
      " VALUES (1, 1, 'CORTES', 'E', 1);"
      "INSERT INTO kovra_mat.material (codigo_material, nome, horas_liberacao_producao)"
      " SELECT c, 'MATERIAL ' || c, 0 FROM generate_series(1001, 1005) c;"
      "INSERT INTO kovra_ven.produto (sequencial_produto, codigo_produto, codigo_empresa, codigo_material, sequencial_linha,"
      "  descricao, tipo_classificacao, peso_liquido, peso_bruto, movimentacao_producao, forma_movimentacao,"
      "  romaneio_composicao, apuracao_quantidade_expedida, multiplas_etq_expedicao) VALUES"
      "  (101, 1001, 1, 1001, 1, 'PICANHA', 'DES', 0, 0, NULL, 'N', 0, 0, 0),"
      "  (102, 1002, 1, 1002, 1, 'ALCATRA', 'DES', 0, 0, NULL, 'N', 0, 0, 0),"
      "  (103, 1003, 1, 1003, 1, 'CONTRA-FILE', 'DES', 0, 0, NULL, 'N', 0, 0, 0),"
      "  (104, 1004, 1, 1004, 1, 'FRALDINHA', 'DES', 0, 0, NULL, 'N', 0, 0, 0),"
      "  (105, 1005, 1, 1005, 1, 'SEBO', 'MIU', 25, 25, 'A', 'S', 0, 0, 0);"
      "INSERT INTO kovra_ven.grupo_produto (sequencial_produto, produto_substituido) VALUES (103, 102);"
      // Chambers and warehouses.
      "INSERT INTO kovra_mat.camara (id_camara, descricao, codigo_empresa, disponivel_venda)"
      " VALUES (1, 'ESTOCAGEM', 1, 1), (2, 'MATURACAO', 1, 0);"
      "INSERT INTO kovra_mat.almoxarifado (codigo_empresa, codigo_almoxarifado, nome, ativo) VALUES (1, 1, 'ESTOQUE', 1);"
      // Boxes.
      "INSERT INTO kovra_pcp.lote_entrada (id_lote_entrada, codigo_empresa, numero_caixa, sequencial_produto,"
      "  codigo_almoxarifado, id_camara, peso, quantidade, data_producao, data_etiqueta, expedido, cancelado, bloqueado,"
      "  id_pallet, id_pallet_expedicao, origem) VALUES"
      "  (1, 1, '10000000001', 101, 1, 1, 20.5, 1, date_trunc('day', now()), date_trunc('day', now()), 0, 0, 0, NULL, NULL, 'E'),"
      "  (2, 1, '10000000002', 102, 1, 1, 21.5, 1, date_trunc('day', now()), date_trunc('day', now()), 0, 0, 0, NULL, NULL, 'E'),"
      "  (3, 1, '10000000003', 103, 1, 1, 22.5, 1, date_trunc('day', now()), date_trunc('day', now()), 0, 0, 0, NULL, NULL, 'E'),"
      "  (4, 1, '10000000004', 104, 1, 1, 23.5, 1, date_trunc('day', now()), date_trunc('day', now()), 0, 0, 0, NULL, NULL, 'E'),"
      "  (5, 1, '10000000005', 101, 1, 2, 24.5, 1, date_trunc('day', now()), date_trunc('day', now()), 0, 0, 0, NULL, NULL, 'E'),"
      "  (6, 1, '10000000006', 101, 1, 1, 25.5, 1, date_trunc('day', now()), date_trunc('day', now()), 1, 0, 0, NULL, NULL, 'E'),"
      "  (7, 1, '10000000007', 101, 1, 1, 26.5, 1, date_trunc('day', now()), date_trunc('day', now()), 0, 0, 0, NULL, NULL, 'E'),"
      "  (11, 1, '20000000011', 101, 1, 1, 18, 1, date_trunc('day', now()), date_trunc('day', now()), 0, 0, 0, 1, NULL, 'E'),"
      "  (12, 1, '20000000012', 102, 1, 1, 19, 1, date_trunc('day', now()), date_trunc('day', now()), 0, 0, 0, 1, NULL, 'E'),"
      "  (31, 1, '20000000031', 101, 1, 1, 18, 1, date_trunc('day', now()), date_trunc('day', now()), 0, 0, 0, 3, NULL, 'E'),"
      "  (32, 1, '20000000032', 101, 1, 1, 19, 1, date_trunc('day', now()), date_trunc('day', now()), 0, 0, 1, 3, NULL, 'E'),"
      "  (41, 1, '20000000041', 101, 1, 1, 17, 1, date_trunc('day', now()), date_trunc('day', now()), 0, 0, 0, NULL, 4, 'E');"
      "INSERT INTO kovra_ven.item_recepcao_produto (id_item_recepcao_produto, numero_caixa, sequencial_produto_origem)"
      " VALUES (1, '10000000007', 105);"
      "UPDATE kovra_pcp.lote_entrada SET id_item_recepcao_produto = 1 WHERE id_lote_entrada = 7;"
      "INSERT INTO kovra_pcp.pallet (id_pallet, codigo_empresa, numero_pallet, tipo) VALUES"
      "  (1, 1, 'P0000000001', 'C'), (2, 1, 'P0000000002', 'N'), (3, 1, 'P0000000003', 'N'), (4, 1, 'P0000000004', 'N');"
      // The manifest, its order and lines.
      "INSERT INTO kovra_fin.cliente (codigo_cliente, razao_social, nome_fantazia, cgc)"
      " VALUES (1001, 'SUPERMERCADO BOM PRECO S.A.', 'BOM PRECO', '22.222.222/0001-22');"
      "INSERT INTO kovra_ven.categoria_pedido (sequencial_categoria_pedido, descricao, gera_consistencia_entrada,"
      "  remessa_armazenagem, retorno_benef_terceiro) VALUES (1, 'VENDA', 0, 0, 0);"
      "INSERT INTO kovra_ven.romaneio (sequencial_romaneio, codigo_empresa, data, local_expedicao, expedido,"
      "  situacao_romaneio, observacoes) VALUES (1, 1, date_trunc('day', now()), 'L', 1, 'A', 'DOCA 1');"
      "INSERT INTO kovra_ven.pedido (sequencial_pedido, sequencial_romaneio, codigo_cliente, sequencial_categoria_pedido,"
      "  codigo_empresa, numero_pedido, situacao, situacao_sefaz_expedicao, expedido, fechado, local_expedicao,"
      "  ordem_carregamento, reentrega) VALUES (11, 1, 1001, 1, 1, 70011, 'A', 'L', 0, 1, 'L', 1, 0);"
      "INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade,"
      "  quantidade_original, quantidade_corte, tipo_unidade_medida, expedido, modo_embarque) VALUES"
      "  (111, 11, 101, 10, 10, 0, 'U', 0, 'L'), (112, 11, 102, 10, 10, 0, 'U', 0, 'L');"
      "INSERT INTO kovra_rh.funcionario (codigo_funcionario, username, nome, codbar_manual_expedicao,"
      "  encerrar_item_expedicao, permite_expedicao_manual) VALUES (1, 'KOVRA_TESTE', 'TESTE', 1, 1, 1);");
}

}  // namespace kovra::teste::PlantaEstacao
