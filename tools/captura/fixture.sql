-- A small plant for the panel's screenshot when the demo plant has no manifests yet: two
-- companies, this station's scale, and manifests in every situation over the last days.
BEGIN;
DELETE FROM kovra_ven.item_pedido_lote; DELETE FROM kovra_ven.item_pedido; DELETE FROM kovra_ven.pedido;
DELETE FROM kovra_ven.romaneio; DELETE FROM kovra.config_kovra; DELETE FROM kovra_ven.parametros;
DELETE FROM kovra_pcp.parametro_balanca; DELETE FROM kovra_fin.representante; DELETE FROM kovra_fin.regiao_venda;
DELETE FROM kovra_fis.empresa WHERE codigo_empresa IN (1, 2);

INSERT INTO kovra.config_kovra (forma_faturamento, estoque_on_line, versao_controle_estoque, solicita_senha_expedicao,
                                utiliza_validacao_carga_exped)
VALUES ('R', 0, 1, 0, 1);
INSERT INTO kovra_fis.empresa (codigo_empresa, razao_social) VALUES
  (1, 'FRIGORÍFICO VALE VERDE LTDA'), (2, 'FRIGORÍFICO VALE VERDE - FILIAL NORTE');
INSERT INTO kovra_ven.parametros (codigo_empresa, solicita_placa_expedicao) VALUES (1, 0), (2, 0);
INSERT INTO kovra_pcp.parametro_balanca (codigo_empresa, estacao, porta_impressora_1, tipo_leitor)
VALUES (1, 'EXPEDICAO01', '/dev/usb/lp0', 'S');
INSERT INTO kovra_fin.regiao_venda (sequencial_regiao_venda, nome) VALUES
  (1, 'GRANDE SÃO PAULO'), (2, 'TRIÂNGULO MINEIRO'), (3, 'NORTE DO PARANÁ');
INSERT INTO kovra_fin.representante (codigo_representante, nome_fantasia) VALUES
  (10, 'CARLOS ANDRADE'), (11, 'MARIA SOUZA'), (12, 'JOÃO PEREIRA');

INSERT INTO kovra_ven.romaneio (sequencial_romaneio, codigo_empresa, data, local_expedicao, expedido,
                                situacao_romaneio, placa_veiculo, sequencial_regiao_venda, observacoes)
SELECT r.seq, 1, date_trunc('day', kovra.sysdate()) - r.dias * interval '1 day' + time '07:30', r.local, 1, 'A',
       r.placa, r.regiao, r.obs
  FROM (VALUES (24511, 0, 'L', 'QRT4E21', 1, 'Entrega até 14h - doca 3'),
               (24510, 0, 'L', 'BEE2A07', 2, 'Carga resfriada'),
               (24508, 1, 'M', 'FTA9C33', 3, 'Misto: caixas e tendal'),
               (24505, 2, 'L', 'KMG1H58', 1, NULL),
               (24503, 3, 'L', 'HJL6B12', 2, 'Cliente exige paletização'),
               (24499, 5, 'L', 'PXO3D90', 3, NULL),
               (24496, 6, 'L', 'RTA8F44', 1, 'Reentrega'),
               (24490, 9, 'L', 'OPA2G19', 2, NULL)) AS r(seq, dias, local, placa, regiao, obs);

-- Orders: (manifest, order, representative, lines shipped / to ship, labels).
INSERT INTO kovra_ven.pedido (sequencial_pedido, sequencial_romaneio, codigo_empresa, situacao, codigo_representante)
SELECT p.ped, p.rom, 1, 'A', p.rep
  FROM (VALUES (245111, 24511, 10), (245112, 24511, 10), (245101, 24510, 11), (245102, 24510, 11),
               (245103, 24510, 11), (245081, 24508, 12), (245082, 24508, 12), (245051, 24505, 10),
               (245031, 24503, 11), (245032, 24503, 11), (244991, 24499, 12), (244961, 24496, 10),
               (244962, 24496, 10), (244901, 24490, 11)) AS p(ped, rom, rep);
INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, expedido)
SELECT i.ped * 10 + i.n, i.ped, i.exp
  FROM (VALUES (245111, 1, 0), (245112, 1, 0),
               (245101, 1, 1), (245102, 1, 0), (245103, 1, 0),
               (245081, 1, 1), (245082, 1, 1),
               (245051, 1, 0),
               (245031, 1, 1), (245032, 1, 0),
               (244991, 1, 1),
               (244961, 1, 1), (244962, 1, 1),
               (244901, 1, 0)) AS i(ped, n, exp);
INSERT INTO kovra_ven.item_pedido_lote (sequencial_item_pedido, numero_caixa)
SELECT l.item, 'CX' || l.item || g FROM (VALUES (2451021), (2450321), (2449011)) AS l(item), generate_series(1, 3) g;
COMMIT;
