// The loaded schema holds every table, view, sequence and stored routine the shipping module
// reads, writes or calls, under the names the module uses.
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "foundation/Rotinas.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

// Looks names up in the catalog; returns the ones missing. kinds: relkind letters of pg_class.
QStringList faltando(const QStringList& nomes, const QString& tipos) {
  // Collects every name the catalog lookup does not find, in the order of nomes. An empty result
  // means each object exists with one of the accepted kinds. Lookups are independent, so one
  // absent name does not hide the others.
  QStringList falta;
  for (const QString& nome : nomes) {
    // A fresh query is prepared for each name on the admin() connection, so each lookup binds only
    // its own three values.
    QSqlQuery q(admin());
    // relkind is a single letter in pg_class, and strpos finds it inside the kinds string. For
    // tipos "rp", a partitioned table with relkind 'p' gives strpos 2 and matches, while a view
    // with 'v' gives 0 and does not. An object that exists with the wrong kind is therefore
    // reported as missing.
    q.prepare(QStringLiteral("SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                             " WHERE n.nspname = ? AND c.relname = ? AND strpos(?, c.relkind::text) > 0"));
    // The name is lowercased because PostgreSQL stores unquoted identifiers in lowercase.
    // "KOVRA_VEN.ROMANEIO" becomes "kovra_ven" and "romaneio". Only the first two dot-separated
    // parts are bound, so any further parts are ignored.
    const QStringList partes = nome.toLower().split('.');
    // QStringList::value returns an empty string for an index past the end. A name without a dot
    // therefore gets no table part, never matches a relname, and is reported as missing.
    q.addBindValue(partes.value(0));
    q.addBindValue(partes.value(1));
    // The third placeholder is the kinds string itself, searched by strpos for the row's relkind
    // letter.
    q.addBindValue(tipos);
    // A failed exec and an absent row are treated alike. A query error shows up as the name being
    // missing rather than as a separate failure.
    if (!q.exec() || !q.next()) falta << nome;
  }
  // Callers compare the result with an empty QStringList, so an empty list means success.
  return falta;
}

// These are the tables, written in uppercase schema.name form. faltando lowercases each one and
// accepts only ordinary or partitioned tables. Any table listed here that exists only as a view or
// sequence fails the first test. The comment lines only group the names by schema; order does not
// matter.
const QStringList tabelas = {
    // core
    "KOVRA.CONFIG_KOVRA", "KOVRA.NOTIFICACAO", "KOVRA.PROCESSO_NOTIFICACAO", "KOVRA.AUTO_TEXTO",
    "KOVRA.LOG_LEITURA_ETIQUETA", "KOVRA.CACHE_CADASTRO",
    // sales and shipping
    "KOVRA_VEN.ROMANEIO", "KOVRA_VEN.ROMANEIO_LOG", "KOVRA_VEN.ROMANEIO_CERTIFICADO", "KOVRA_VEN.LOG_PERMISSAO_CARGA_EXP",
    "KOVRA_VEN.PEDIDO", "KOVRA_VEN.ITEM_PEDIDO", "KOVRA_VEN.ITEM_PEDIDO_LOTE", "KOVRA_VEN.ITEM_PEDIDO_LOTE_ESTORNO",
    "KOVRA_VEN.MOTIVO_ESTORNO_EXPEDICAO", "KOVRA_VEN.ITEM_PEDIDO_LOG", "KOVRA_VEN.CATEGORIA_PEDIDO",
    "KOVRA_VEN.CRITERIO_EXPEDICAO", "KOVRA_VEN.PRODUTO", "KOVRA_VEN.LINHA", "KOVRA_VEN.LINHA_CLIENTE",
    "KOVRA_VEN.PRODUTO_EAN", "KOVRA_VEN.GRUPO_PRODUTO", "KOVRA_VEN.COMPOSICAO", "KOVRA_VEN.EMBALAGEM",
    "KOVRA_VEN.PARAMETROS", "KOVRA_VEN.PARAMETRO_EXPEDICAO_TENDAL", "KOVRA_VEN.PARAMETRO_EXPORTACAO",
    "KOVRA_VEN.PARAMETRO_EQUIPAMENTO", "KOVRA_VEN.TRANSPORTADORA", "KOVRA_VEN.ENTIDADE", "KOVRA_VEN.ENTIDADE_EMAIL",
    "KOVRA_VEN.SETOR_ENTREGA", "KOVRA_VEN.CONTAINER", "KOVRA_VEN.CONTAINER_PRODUTO", "KOVRA_VEN.INVOICE",
    "KOVRA_VEN.ORDEM_VENDA", "KOVRA_VEN.CAMPANHA_FIFO", "KOVRA_VEN.CAMPANHA_FIFO_ITEM", "KOVRA_VEN.LIBERACAO_PEPS",
    "KOVRA_VEN.LIBERACAO_VENCIDOS", "KOVRA_VEN.LIBERACAO_SIF", "KOVRA_VEN.RESTRICAO_SIF_CLIENTE",
    "KOVRA_VEN.RECEPCAO_PRODUTO", "KOVRA_VEN.ITEM_RECEPCAO_PRODUTO", "KOVRA_VEN.LOTE_DEVOLUCAO",
    "KOVRA_VEN.ITEM_LOTE_DEVOLUCAO", "KOVRA_VEN.LAYOUT_EXP", "KOVRA_VEN.LAYOUT_EXP_REGISTRO",
    "KOVRA_VEN.LAYOUT_EXP_CAMPO", "KOVRA_VEN.LAYOUT_EXP_GRF",
    // finance, fiscal, staff, fleet, electronic invoices
    "KOVRA_FIN.CLIENTE", "KOVRA_FIN.REPRESENTANTE", "KOVRA_FIN.REGIAO_VENDA", "KOVRA_FIN.HISTORICO_BLOQUEIO_CLIENTE",
    "KOVRA_FIN.OCORRENCIA_CLIENTE", "KOVRA_FIN.CIDADE", "KOVRA_FIN.CEP", "KOVRA_FIS.EMPRESA", "KOVRA_FIS.PAIS",
    "KOVRA_FIS.CTE_PEDIDO", "KOVRA_FIS.MODALIDADE_FRETE_NFE", "KOVRA_FIS.INCONSISTENCIA_CONTABILIZACAO",
    "KOVRA_RH.FUNCIONARIO", "KOVRA_FRO.EQUIPAMENTO", "KOVRA_FRO.TIPO_FROTA", "KOVRA_NFE.NOTA_FISCAL",
    "KOVRA_NFE.PARAMETROS",
    // production and labels
    "KOVRA_PCP.LOTE_ENTRADA", "KOVRA_PCP.LOTE_ENTRADA_ESTORNO", "KOVRA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA",
    "KOVRA_PCP.PARAMETRO_LOTE", "KOVRA_PCP.PARAMETROS", "KOVRA_PCP.QUARTEIO", "KOVRA_PCP.PARAMETRO_QUARTEIO_ESPECIE",
    "KOVRA_PCP.PARAMETRO_QUARTEIO_LINHA", "KOVRA_PCP.PALLET", "KOVRA_PCP.PALLET_LOG",
    "KOVRA_PCP.PARAMETRO_CODIGO_BARRAS", "KOVRA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS", "KOVRA_PCP.PARAMETRO_NUMERO_ETIQUETA",
    "KOVRA_PCP.PARAMETRO_BALANCA", "KOVRA_PCP.PARAMETRO_BALANCA_ITEM", "KOVRA_PCP.BALANCA", "KOVRA_PCP.PACOTE_GRF",
    "KOVRA_PCP.ARQUIVOS_GRF", "KOVRA_PCP.ARQUIVOS_GRF_IMPRESSAO", "KOVRA_PCP.PARALISACAO",
    "KOVRA_PCP.MOTIVO_PARALISACAO", "KOVRA_PCP.TABELA_PCP", "KOVRA_PCP.ITEM_TABELA_PCP",
    "KOVRA_PCP.HISTORICO_HORAS_TABELA_PCP", "KOVRA_PCP.LINHA_PRODUCAO", "KOVRA_PCP.USUARIO_LINHA_PRODUCAO",
    "KOVRA_PCP.PRATELEIRA", "KOVRA_PCP.ITEM_PRATELEIRA", "KOVRA_PCP.FAMILIA", "KOVRA_PCP.FAMILIA_MATERIA_PRIMA",
    "KOVRA_PCP.CONTRATO", "KOVRA_PCP.ANALISE_LABORATORIAL", "KOVRA_PCP.ANALISE_LABORATORIAL_OP",
    "KOVRA_PCP.ANALISE_TIPO", "KOVRA_PCP.ANALISE_TIPO_DESTINO", "KOVRA_PCP.RECEPCAO_ITEM_RASTREADO",
    // slaughter and weighings
    "KOVRA_PEC.PESAGEM", "KOVRA_PEC.PESAGEM_ITEM", "KOVRA_PEC.CATEGORIA_PESAGEM", "KOVRA_PEC.PESAGEM_AUDITORIA",
    "KOVRA_PEC.PESAGEM_DESOSSA", "KOVRA_PEC.REGISTRO_ABATE", "KOVRA_PEC.CARCACA_PESAGEM", "KOVRA_PEC.LOTE_ABATE",
    "KOVRA_PEC.ORDEM_COMPRA_GADO", "KOVRA_PEC.DESTINO_ABATE", "KOVRA_PEC.DESTINO_ABATE_PROCEDENCIA",
    "KOVRA_PEC.DESTINO_ABATE_MOTIVO", "KOVRA_PEC.ESPECIE_GADO", "KOVRA_PEC.IDADE", "KOVRA_PEC.LINHA_ABATE",
    "KOVRA_PEC.CLASSIFICACAO_PESAGEM", "KOVRA_PEC.QUALIDADE_CARCACA", "KOVRA_PEC.HISTORICO_ABERTURA_CAMARA",
    "KOVRA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM", "KOVRA_PEC.HISTORICO_ANOMALIA", "KOVRA_PEC.PARAMETROS",
    // stock, materials, invoices
    "KOVRA_MAT.ALMOXARIFADO", "KOVRA_MAT.ENDERECO_ALMOXARIFADO", "KOVRA_MAT.CAMARA", "KOVRA_MAT.MATERIAL",
    "KOVRA_MAT.FAMILIA", "KOVRA_MAT.GRUPO", "KOVRA_MAT.NOTA_SAIDA", "KOVRA_MAT.NOTA_ENTRADA", "KOVRA_MAT.NOTA_DEVOLUCAO",
    "KOVRA_MAT.ENTRADA_NOTA_DEVOLUCAO", "KOVRA_MAT.FORNECEDOR", "KOVRA_MAT.TIPO_MOVIMENTACAO", "KOVRA_MAT.ESTADO",
    "KOVRA_MAT.INTEGRACAO_API", "KOVRA_MAT.INTEGRACAO_RECURSO", "KOVRA_MAT.INTEGRACAO_LOG",
};

// Views, the session-private work tables included (users reach them only as views).
const QStringList visoes = {
    "KOVRA.V_POSICAO_ETIQUETA", "KOVRA_VEN.V_ROMANEIO", "KOVRA_VEN.V_ENTIDADE", "KOVRA_PCP.V_HIST_BLOQUEIO_LOTE_ENTRADA",
    "KOVRA_MAT.V_ALMOXARIFADO", "KOVRA.KOVRA_SESSION", "KOVRA.CLAUSULA_IN", "KOVRA_VEN.ITEM_PEDIDO_LOTE_QUARTEIO_TMP",
};

// These are the sequences, checked with the kind letter 'S'. A table or view with one of these
// names would not satisfy its entry.
const QStringList sequencias = {
    "KOVRA.SQ_NOTIFICACAO", "KOVRA.SQ_LOG_LEITURA_ETIQUETA", "KOVRA_VEN.SQ_ROMANEIO_CERTIFICADO",
    "KOVRA_VEN.SQ_LOG_PERMISSAO_CARGA_EXP", "KOVRA_VEN.SQ_ITEM_PEDIDO_LOTE", "KOVRA_VEN.SQ_ITEM_PEDIDO_LOG",
    "KOVRA_FIN.SQ_HISTORICO_BLOQUEIO_CLIENTE", "KOVRA_FIN.SQ_OCORRENCIA_CLIENTE", "KOVRA_FIN.SQ_CIDADE",
    "KOVRA_PCP.SQ_LOTE_ENTRADA", "KOVRA_PCP.SQ_NUMERO_CAIXA", "KOVRA_PCP.SQ_QUARTEIO", "KOVRA_PCP.SQ_ARQUIVOS_GRF_IMPRESSAO",
    "KOVRA_PCP.SQ_PARALISACAO", "KOVRA_PCP.SQ_MOTIVO_PARALISACAO", "KOVRA_MAT.SQ_INTEGRACAO_LOG",
};

// Stored routines as the ERP names them; the module maps them with nomeRotina().
const QStringList rotinas = {
    "KOVRA.PKG_RPL.ENABLE_REPLICATION_MODE", "KOVRA.PKG_RPL.DISABLE_REPLICATION_MODE", "KOVRA.PERMISSAO_EMPRESA",
    "KOVRA.SO_NUMERO", "KOVRA.PKG_KOVRA.GET_EMPRESA", "KOVRA.PKG_KOVRA.SET_EMPRESA", "KOVRA.PKG_KOVRA.GET_NO_INSERT",
    "KOVRA.PKG_KOVRA.GET_NO_UPDATE", "KOVRA.PKG_KOVRA.GET_NO_DELETE", "KOVRA.SET_NLS_PARAMETERS",
    "KOVRA.PKG_ERRO.MENSAGEM_ERRO", "KOVRA.HORAS", "KOVRA.DIFERENCA_DATA_HORA",
    "KOVRA_VEN.PESO_BRUTO_PRODUTO", "KOVRA_VEN.PESO_BRUTO_PRODUTO_EXPEDIDO",
    "KOVRA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO", "KOVRA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_PEDIDO_SIMILAR",
    "KOVRA_VEN.PKG_ITEM_PEDIDO_LOTE.DESFAZER_PEDIDO_SIMILAR", "KOVRA_VEN.PKG_ITEM_PEDIDO_LOTE.SET_RECEPCAO_TRIANGULAR",
    "KOVRA_VEN.PKG_ROMANEIO.ENCERRAR_EXPEDICAO_ROMANEIO", "KOVRA_VEN.PKG_ROMANEIO.DESFAZ_ENCERR_EXPED_ROMANEIO",
    "KOVRA_VEN.PKG_ROMANEIO.CONCATENA_AGENTE", "KOVRA_VEN.PKG_LAYOUT_EXP.SETAR_DATA_UTILIZACAO",
    "KOVRA_VEN.PKG_PRODUTO.PPL_COMPOSICAO", "KOVRA_FIS.PKG_CTE_PEDIDO.SALDO_PEDIDO_CTE",
    "KOVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA",
    "KOVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", "KOVRA_FRO.DESCRICAO_EQUIPAMENTO",
    "KOVRA_PCP.PKG_LOTE_ENTRADA.ETIQUETAS_CAMPANHA_FIFO", "KOVRA_PCP.PKG_LOTE_ENTRADA.INCLUIR_CONTA_CORRENTE",
    "KOVRA_PCP.PKG_QUARTEIO.GERAR_QUARTEIO_AUTOMATICO", "KOVRA_PCP.PKG_QUARTEIO.ESTORNAR_QUARTEIO_AUTOMATICO",
    "KOVRA_PCP.PKG_PALLET.DESMONTAR_PALLET", "KOVRA_PCP.PKG_PARAMETRO_BALANCA_ITEM.SETAR_PORTA_SERIAL_BALANCA",
    "KOVRA_MAT.PKG_SALDO_ESTOQUE.VALIDA_BLOQUEIO_PRODUCAO", "KOVRA_PEC.DESCLASSIFICA_DESTINO_ABATE",
};


// The columns each table and view is read or written by, table by table.
struct Colunas { const char* objeto; const char* colunas; };
const Colunas colunas[] = {
    {"kovra.config_kovra",
     "arquivo_balanca_expedicao calculo_faturamento codigo_funcao_motorista "
     "codigo_pais_empresa contrato_exportacao estoque_on_line filtra_tipo_embarque_expedicao "
     "fixar_tara_expedicao forma_faturamento imprimir_etq_quarteio "
     "numero_caixa_expedicao_manual ordem_carregamento_romaneio solicita_senha_expedicao "
     "utiliza_rastreabilidade utiliza_validacao_carga_exped versao_controle_estoque"},
    {"kovra.kovra_session",
     "c_value n_value name"},
    {"kovra.clausula_in",
     "caracter chave data numero"},
    {"kovra.notificacao",
     "assunto chave codigo_empresa data_criacao destinatario enviado id_notificacao "
     "id_processo_notificacao mensagem remetente tabela tipo usuario_criacao"},
    {"kovra.processo_notificacao",
     "id_processo_notificacao remetente_default"},
    {"kovra.auto_texto",
     "assunto id_auto_texto mensagem"},
    {"kovra.log_leitura_etiqueta",
     "chave codbar data id_log_leitura_etiqueta processo terminal usuario"},
    {"kovra.cache_cadastro",
     "cnpj uf xml"},
    {"kovra_ven.romaneio",
     "carregamento codigo_empresa codigo_entregador codigo_entregador2 codigo_modalidade_frete "
     "codigo_motorista codigo_veiculo data data_remessa data_saida embarcacao exportacao frete "
     "id_cte_pedido id_pesagem id_setor_entrega lacre_inspecao lacre_navio local_expedicao "
     "marca_veiculo numero_certificado numero_container numero_lacre numero_lacre_agencia "
     "observacoes placa_carreta placa_carreta2 placa_veiculo quantidade_gancheira "
     "quantidade_gancho quantidade_pallet selo_fiscal_digito selo_fiscal_numero "
     "selo_fiscal_serie sequencial_regiao_venda sequencial_romaneio sequencial_romaneio_mestre "
     "sequencial_transportadora situacao_romaneio tipo_transporte uf_placa valor_frete"},
    {"kovra_ven.v_romaneio",
     "entregador_nome entregador_nome2 expedido horario_lacre motorista_nome "
     "razao_social_transportadora regiao_nome veiculo_descricao"},
    {"kovra_ven.romaneio_log",
     "data_desfazer_termino data_inicio data_termino sequencial_romaneio "
     "usuario_desfazer_termino usuario_inicio usuario_termino"},
    {"kovra_ven.romaneio_certificado",
     "certificado_sanitario_nacional id_romaneio_certificado sequencial_romaneio"},
    {"kovra_ven.log_permissao_carga_exp",
     "data_liberacao id_log_permissao_carga_exp id_pesagem motivo_liberacao "
     "sequencial_romaneio usuario"},
    {"kovra_ven.pedido",
     "codigo_cliente codigo_empresa codigo_representante data_chegada data_faturamento "
     "expedido fechado local_expedicao numero_pedido observacao ordem_carregamento reentrega "
     "sequencial_categoria_pedido sequencial_pedido sequencial_romaneio situacao "
     "situacao_sefaz_expedicao situacao_sintegra"},
    {"kovra_ven.item_pedido",
     "data_validade desativar_contrato expedido id_campanha_fifo id_contrato id_destino_abate "
     "id_item_prateleira id_lote_entrada id_ordem_venda id_prateleira id_tabela_pcp meses_fim "
     "meses_inicio modo_embarque nivel permite_carregar_producao_dia peso_minimo_expedicao "
     "posicao quantidade quantidade_corte quantidade_expedido quantidade_faturar "
     "quantidade_original quantidade_peso rotulo sequencial_item_pedido sequencial_pedido "
     "sequencial_produto tipo_unidade_medida valor_unitario"},
    {"kovra_ven.item_pedido_lote",
     "codigo_almoxarifado data_movimentacao data_producao id_item_pedido_lote "
     "id_item_pedido_lote_capote id_item_prateleira id_item_recepcao_produto id_lote "
     "id_registro_abate_capote importado nome_terminal numero_caixa peso quantidade "
     "sequencial_item_pedido sequencial_produto status_transferencia tara usuario_criacao"},
    {"kovra_ven.item_pedido_lote_estorno",
     "data id_item_pedido_lote id_item_pedido_lote_estorno id_motivo_estorno_expedicao "
     "numero_caixa peso quantidade sequencial_item_pedido sequencial_produto usuario"},
    {"kovra_ven.motivo_estorno_expedicao",
     "ativo"},
    {"kovra_ven.item_pedido_log",
     "data descricao id_item_pedido_log liberacao sequencial_item_pedido username"},
    {"kovra_ven.item_pedido_lote_quarteio_tmp",
     "banda id_registro_abate tipo_peca"},
    {"kovra_ven.categoria_pedido",
     "almoxarifado_exp_carne_osso codigo_almoxarifado consulta_sit_cliente_sefaz "
     "gera_consistencia_entrada obriga_conferencia_pesagem remessa_armazenagem "
     "retorno_benef_terceiro sequencial_categoria_pedido"},
    {"kovra_ven.criterio_expedicao",
     "automatico codigo_almoxarifado criterio data_final data_inicial id_classificacao_pesagem "
     "id_contrato id_criterio_expedicao id_qualidade_carcaca numero_lote quantidade "
     "sequencial_item_pedido sequencial_produto sequencial_produto_filho usuario_criacao"},
    {"kovra_ven.produto",
     "apuracao_quantidade_expedida codigo_barra codigo_empresa codigo_material codigo_produto "
     "descricao descricao_etiqueta descricao_ministerio dias_alerta_peps dias_bloqueio_peps "
     "dias_validade embalagem_coletiva embalagem_individual emitir_etiqueta especie_volume "
     "exibe_opcao_nao_aceita_encerra exige_expedir_todas_etiquetas forma_movimentacao "
     "id_embalagem movimentacao_producao multiplas_etq_expedicao percentual_limite_peso "
     "permite_peso_padrao permite_tendal peso_bruto peso_liquido quantidade_caixa_pallet "
     "quantidade_embalagem quarto_traseiro registro_rotulo romaneio_composicao "
     "sequencial_produto sexo sif tara_carretilha tara_gancheira tipo_classificacao tipo_peca "
     "utiliza_gancheira"},
    {"kovra_ven.linha",
     "dias_alerta_peps dias_bloqueio_peps habilita_peps origem produto_terceiro "
     "sequencial_linha valida_palletizacao_expedicao valida_producao_expedicao"},
    {"kovra_ven.linha_cliente",
     "codigo_cliente id_linha_cliente sequencial_linha"},
    {"kovra_ven.produto_ean",
     "codigo_ean codigo_empresa sequencial_produto"},
    {"kovra_ven.grupo_produto",
     "produto_substituido sequencial_produto"},
    {"kovra_ven.composicao",
     "codigo_almoxarifado percentual_peso quantidade sequencial_produto "
     "sequencial_produto_filho"},
    {"kovra_ven.embalagem",
     "id_embalagem peso"},
    {"kovra_ven.parametros",
     "almoxarifado_devolucao almoxarifado_padrao ativa_controle_log_etiqueta "
     "codigo_almoxarifado_expedicao codigo_empresa confirma_peso_expedicao_tendal "
     "desab_estabilizacao_pesagem desabilitar_pesagem_balancao dias_alerta_peps "
     "dias_bloqueio_peps diretorio_arquivo_armazenagem email_dest_exped_logistica "
     "exibe_opcao_nao_aceita_encerra expede_produto_terceiro expedir_com_uma_dev_pendente "
     "id_auto_texto_exped_logistica impressao_etiqueta_automatico "
     "imprime_etq_cliente_expedicao imprime_peso_bruto_romaneio imprimir_data_abate_etiqueta "
     "incluir_devolucao_peps layout_cliente_carne_osso layout_etq_cliente_expedicao "
     "limite_dias_entrega manter_marcado_f4_expedicao percentual_tolerancia_carga "
     "permite_pesagem_mult_romaneio peso_limite_expedicao peso_maximo_balancao "
     "peso_maximo_expedicao peso_minimo_balancao peso_minimo_expedicao sleep_toledo "
     "solicita_data_abate solicita_placa_expedicao tipo_balanca_expedicao tipo_expedicao "
     "trava_data_validade_expedicao utiliza_etiqueta_rast utiliza_layout_carne_osso_exp "
     "utiliza_peso_minimo utiliza_remessa_armazenagem utiliza_selo_fiscal "
     "validar_producao_expedicao validar_sexo_produto_expedicao"},
    {"kovra_ven.parametro_expedicao_tendal",
     "codigo_empresa peso_bruto sequencial_produto"},
    {"kovra_ven.parametro_exportacao",
     "codigo_empresa mascara_certificado_sanitario mascara_numero_container "
     "percent_tolerancia_expedicao peso_tolerancia_expedicao tipo_tolerancia_expedicao"},
    {"kovra_ven.parametro_equipamento",
     "codigo_equipamento codigo_motorista"},
    {"kovra_ven.transportadora",
     "cgc gerar_conhecimento_transporte id_entidade placa_veiculo razao_social "
     "sequencial_transportadora"},
    {"kovra_ven.entidade",
     "ativa codigo_empresa codigo_entidade fantasia id_entidade id_pais nome tipo_entidade"},
    {"kovra_ven.entidade_email",
     "email id_entidade"},
    {"kovra_ven.setor_entrega",
     "codigo_setor_entrega descricao id_setor_entrega"},
    {"kovra_ven.container",
     "codigo_cliente id_container id_entidade id_invoice numero_container sequencial_pedido"},
    {"kovra_ven.container_produto",
     "desativar_tolerancia_expedicao sequencial_item_pedido"},
    {"kovra_ven.ordem_venda",
     "id_destino_abate id_ordem_venda"},
    {"kovra_ven.invoice",
     "id_invoice"},
    {"kovra_ven.campanha_fifo",
     "codigo_empresa data_vigencia_final descricao id_campanha_fifo id_faixa_fifo tipo_faixa"},
    {"kovra_ven.campanha_fifo_item",
     "data_producao_final data_producao_inicial data_validade_final data_validade_inicial "
     "quantidade_disponivel sequencial_produto"},
    {"kovra_ven.liberacao_sif",
     "codigo_cliente id_linha_cliente sequencial_linha"},
    {"kovra_ven.liberacao_peps",
     "data_liberacao sequencial_pedido sequencial_produto usuario_liberacao"},
    {"kovra_ven.restricao_sif_cliente",
     "codigo_cliente codigo_sif id_linha_cliente"},
    {"kovra_ven.item_recepcao_produto",
     "coluna_relacionada id_historico_abertura_camara id_item_recepcao_produto "
     "id_parametro_codigo_barras id_recepcao_item_rastreado id_registro_abate numero_caixa "
     "resultado_classificacao sequencial_produto_origem valor_ph"},
    {"kovra_ven.recepcao_produto",
     "id_entidade id_recepcao_produto numero_nota_entrada sequencial_pedido_export_local serie "
     "tipo_recepcao"},
    {"kovra_ven.lote_devolucao",
     "data_fim_processo id_lote_devolucao"},
    {"kovra_ven.item_lote_devolucao",
     "id_item_lote_devolucao"},
    {"kovra_fin.cliente",
     "cgc codigo_cliente id_entidade inscricao_estadual isenta_peps "
     "layout_etq_cliente_expedicao nome_fantazia permite_expedir_prod_vencido razao_social "
     "tipo_pessoa uf"},
    {"kovra_fin.representante",
     "cidade codigo_representante nome_fantasia razao_social uf"},
    {"kovra_fin.regiao_venda",
     "sequencial_regiao_venda"},
    {"kovra_fin.cep",
     "bairro cep codigo_cidade logradouro"},
    {"kovra_fin.cidade",
     "codigo codigo_municipio_ibge descricao id_cidade uf"},
    {"kovra_fis.empresa",
     "bairro cgc cidade codigo_empresa endereco fax fone id_pais inscricao_estadual logotipo "
     "numero razao_social sif uf"},
    {"kovra_fis.pais",
     "codigo_pais id_pais mascara_certificado_sanitario mascara_numero_container"},
    {"kovra_fis.cte_pedido",
     "codigo_empresa data_emissao id_cte_pedido id_emitente id_remetente situacao"},
    {"kovra_fis.modalidade_frete_nfe",
     "codigo_modalidade_frete"},
    {"kovra_fis.inconsistencia_contabilizacao",
     "data descricao_erro"},
    {"kovra_rh.funcionario",
     "alterar_nota_saida codbar_manual_expedicao codigo_funcao codigo_funcionario "
     "encerrar_item_expedicao id_entidade libera_pedido_sem_sintegra liberar_expedicao nome "
     "permite_inf_qtde_ganchos_roman permite_inf_qtde_pallet_roman permite_liberar_carga_exp "
     "username"},
    {"kovra_fro.equipamento",
     "ativo_inativo capacidade_carga codigo_equipamento codigo_tipo condicao_equipamento "
     "numero_placa uf_placa"},
    {"kovra_fro.tipo_frota",
     "codigo_tipo peso_maximo_frota_balancao peso_minimo_frota_balancao"},
    {"kovra_nfe.nota_fiscal",
     "data_autorizacao data_contingencia id_nota_fiscal"},
    {"kovra_nfe.parametros",
     "codigo_empresa edoc_grupo edoc_host edoc_porta edoc_senha edoc_usuario"},
    {"kovra_pcp.lote_entrada",
     "bloqueado cancelado codigo_almoxarifado codigo_sif data_etiqueta data_impressa "
     "data_montagem_pallet data_producao data_validade especie_movimento estorno "
     "exclui_estoque expedido id_endereco_almoxarifado id_gancheira id_idioma "
     "id_item_lote_devolucao id_item_pedido_lote id_item_recepcao_produto id_item_tabela_pcp "
     "id_lote_anterior id_lote_entrada id_ordem_venda id_pallet id_pallet_expedicao "
     "id_parametro_lote id_tabela_pcp item_pedido_lote_armazenagem liberado numero_caixa "
     "numero_lote origem peso peso_base_quebra peso_expedido procedencia producao quantidade "
     "reimpressao reprocessamento segunda_via sequencial_item_pedido sequencial_produto "
     "tara_caixa tara_embalagem tara_total tipo_embalagem tipo_movimento usuario_criacao"},
    {"kovra_pcp.lote_entrada_estorno",
     "numero_caixa data_estorno usuario_estorno"},
    {"kovra_pcp.hist_bloqueio_lote_entrada",
     "bloqueado data_operacao id_lote_entrada"},
    {"kovra_pcp.v_hist_bloqueio_lote_entrada",
     "codigo_motivo_bloqueio codigo_setor descricao_motivo_bloqueio descricao_setor_industria mensagem_erro "
     "mensagem_erro_pallet"},
    {"kovra_pcp.parametro_lote",
     "codigo_empresa descricao hora_inicio_dia id_parametro_lote numero_lote operacao origem "
     "permiti_expedir_sobra producao sobra_producao"},
    {"kovra_pcp.parametros",
     "codigo_empresa desossa estorno_entrada estorno_expedicao expedicao hora_inicio_dia "
     "imprime_etiq_estoque_quartos layout_gancheira layout_quarteio miudos "
     "padrao_etq_rastreabilidade producao sql_carne_com_osso sql_codigo_barras tara_carretilha "
     "tara_gancheira tipo_mov_quarteio_entrada tipo_mov_quarteio_saida "
     "tp_mov_expedicao_ajuste_entda tp_mov_expedicao_ajuste_saida utiliza_estocagem_miudos "
     "utiliza_estocagem_producao utiliza_quarteio_expedicao utiliza_quebra_frio_expedicao "
     "validar_padrao_etq_rastreab"},
    {"kovra_pcp.quarteio",
     "banda data_estorno id_carcaca_pesagem id_lote_entrada id_quarteio id_registro_abate "
     "origem sequencial_produto tipo_peca usuario_estorno"},
    {"kovra_pcp.parametro_quarteio_linha",
     "dias_validade id_linha_abate peso_liquido quantidade_embalagem"},
    {"kovra_pcp.parametro_quarteio_especie",
     "id_especie_gado sequencial_produto"},
    {"kovra_pcp.pallet",
     "id_pallet sequencial_produto tipo"},
    {"kovra_pcp.pallet_log",
     "id_lote_entrada id_pallet id_pallet_log operacao"},
    {"kovra_pcp.parametro_codigo_barras",
     "campo_chave id_parametro_codigo_barras"},
    {"kovra_pcp.item_parametro_codigo_barras",
     "coluna_relacionada"},
    {"kovra_pcp.parametro_numero_etiqueta",
     "codigo_empresa"},
    {"kovra_pcp.parametro_balanca",
     "armazena_buffer ativa_leitor_2 balanca bits_dados bits_dados_leitor bits_parada "
     "bits_parada_leitor bits_segundos bits_segundos_leitor caracter_estab caracter_zerada "
     "casas_decimais_arredonda_peso codigo_empresa controle_fluxo controle_fluxo_leitor "
     "descricao_balanca env_feedback_leitor_serial_2 enviar_feedback_leitor_serial estacao "
     "fim_string id_balanca id_parametro_balanca inicio_string intervalo_peso ip ip_porta "
     "mascara_string_peso numero_decimais numero_decimais_medicao_ph paridade paridade_leitor "
     "porta porta_impressora_1 porta_impressora_2 porta_leitor posicao_inicio_medicao_ph "
     "posicoes_estab posicoes_peso quantidade_verificacao_peso resolucao_impressora_zebra "
     "sleep string_fim_leitor string_inicio_leitor tamanho_medicao_ph tamanho_string "
     "tamanho_string_leitor_2 terminal_dif terminal_sem_porta_serial tipo_expedicao "
     "tipo_leitor trocar_prod_balanca_zerada usa_spool_impressao_etiqueta "
     "utiliza_estabilizacao_balanca utiliza_estabilizacao_balancao utiliza_leitor_ph "
     "utiliza_rfid variacao_verificacao_peso"},
    {"kovra_pcp.parametro_balanca_item",
     "comando_leitura_balanca comunicacao detectar_porta_serial forma_envio_peso id_balanca "
     "id_parametro_balanca id_parametro_balanca_item padrao protocolo_captura_peso "
     "tamanho_buffer"},
    {"kovra_pcp.balanca",
     "forma_envio_peso id_balanca nome_modelo_balanca posicao_inicio_seq_pesagem rotina "
     "tamanho_seq_pesagem"},
    {"kovra_pcp.arquivos_grf_impressao",
     "data_impressao descricao_pacote estacao_trabalho id_arquivos_grf_impressao "
     "porta_impressao usuario_impressao id_arquivos_grf nome_arquivo"},
    {"kovra_pcp.pacote_grf",
     "descricao id_pacote_grf"},
    {"kovra_pcp.arquivos_grf",
     "id_arquivos_grf nome_arquivo"},
    {"kovra_pcp.paralisacao",
     "data_final data_inicial id_motivo_paralisacao id_paralisacao sequencial_romaneio usuario"},
    {"kovra_pcp.motivo_paralisacao",
     "descricao_motivo id_motivo_paralisacao observacao"},
    {"kovra_pcp.historico_horas_tabela_pcp",
     "data_fim situacao"},
    {"kovra_pcp.tabela_pcp",
     "id_contrato id_linha_producao id_ordem_venda id_tabela_pcp origem"},
    {"kovra_pcp.item_tabela_pcp",
     "id_item_tabela_pcp sequencial_produto"},
    {"kovra_pcp.linha_producao",
     "ativa codigo_empresa codigo_fabrica descricao id_linha_producao tipo_processo "
     "id_endereco_almoxarifado codigo_almoxarifado_producao"},
    {"kovra_pcp.usuario_linha_producao",
     "usuario"},
    {"kovra_pcp.prateleira",
     "corredor id_prateleira numero_prateleira"},
    {"kovra_pcp.item_prateleira",
     "id_item_prateleira id_lote_entrada nivel posicao"},
    {"kovra_pcp.familia_materia_prima",
     "codigo_material"},
    {"kovra_pcp.familia",
     "descricao id_familia referencia_rastreabilidade"},
    {"kovra_pcp.contrato",
     "id_contrato"},
    {"kovra_pcp.analise_laboratorial",
     "id_analise_laboratorial id_analise_tipo resultado"},
    {"kovra_pcp.recepcao_item_rastreado",
     "data_abate id_recepcao_item_rastreado maturacao_sanitaria valor_ph"},
    {"kovra_pec.pesagem",
     "cancelado codigo_empresa data_conferencia_bruto data_criacao data_peso_bruto data_tara "
     "id_categoria_pesagem id_pesagem observacao peso_bruto peso_bruto_conferencia "
     "peso_liquido placa tara uf_placa usuario_conferencia_bruto"},
    {"kovra_pec.pesagem_item",
     "data_justificativa id_pesagem id_pesagem_item justificativa peso_entrada peso_saida "
     "usuario_justificativa"},
    {"kovra_pec.categoria_pesagem",
     "confere_faturamento id_categoria_pesagem"},
    {"kovra_pec.pesagem_auditoria",
     "sequencial_romaneio situacao"},
    {"kovra_pec.pesagem_desossa",
     "id_lote_entrada"},
    {"kovra_pec.registro_abate",
     "classificacao_chile_a classificacao_chile_b data_abate id_carcaca_pesagem id_especie "
     "id_idade id_linha_abate id_linha_abate_b id_lote_abate id_registro_abate "
     "procedencia_final resultado_classificacao sequencia_abate sexo"},
    {"kovra_pec.carcaca_pesagem",
     "codigo_almoxarifado id_carcaca_pesagem"},
    {"kovra_pec.lote_abate",
     "id_destino_abate id_lote_abate id_ordem_compra_gado"},
    {"kovra_pec.ordem_compra_gado",
     "id_entidade_proprietario tipo_abate"},
    {"kovra_pec.destino_abate_procedencia",
     "classificacoes_permitidas exige_classificacao_chile id_destino_procedencia permitir"},
    {"kovra_pec.destino_abate",
     "classificado_abate data_abate descricao exigencia_cronologia id_destino_abate "
     "imprime_etiqueta layout_etiqueta limite_ph limite_ph_maturado mes_maximo_cronologia "
     "mes_minino_cronologia minimo_ph minimo_ph_maturado modelo_rastreabilidade ph "
     "quantidade_tempo sigla tempo_maturacao"},
    {"kovra_pec.destino_abate_motivo",
     "desclassifica motivo_desclassificacao"},
    {"kovra_pec.especie_gado",
     "descricao id_especie_gado sequencial_produto sexo"},
    {"kovra_pec.idade",
     "id_idade meses_fim meses_inicio"},
    {"kovra_pec.linha_abate",
     "id_linha_abate"},
    {"kovra_pec.classificacao_pesagem",
     "descricao"},
    {"kovra_pec.historico_abertura_camara",
     "data_abertura_camara data_fechamento_camara id_camara id_historico_abertura_camara "
     "maturacao"},
    {"kovra_pec.historico_anomalia",
     "id_registro_abate motivo_desclassificacao"},
    {"kovra_pec.parametros",
     "codigo_empresa habilitado_ue"},
    {"kovra_mat.almoxarifado",
     "ativo codigo_almoxarifado codigo_empresa devolucao id_endereco_almoxarifado "
     "id_entidade_relacionada nome terceiros"},
    {"kovra_mat.endereco_almoxarifado",
     "descricao id_camara id_endereco_almoxarifado"},
    {"kovra_mat.camara",
     "numero_camara"},
    {"kovra_mat.material",
     "codigo_familia codigo_grupo codigo_material id_layout_exp nome tipo_material"},
    {"kovra_mat.familia",
     "codigo_familia nome"},
    {"kovra_mat.grupo",
     "codigo_familia codigo_grupo nome"},
    {"kovra_mat.nota_saida",
     "id_nota_fiscal sequencial_nota_saida sequencial_pedido sequencial_romaneio"},
    {"kovra_mat.nota_entrada",
     "codigo_fornecedor nota_entrada sequencial_nota_entrada serie"},
    {"kovra_mat.fornecedor",
     "descricao sigla"},
    {"kovra_mat.nota_devolucao",
     "id_destino_abate id_nota_devolucao layout_etiqueta"},
    {"kovra_mat.tipo_movimentacao",
     "codigo_tipo_movimentacao especie_relacionada"},
    {"kovra_mat.estado",
     "uf"},
    {"kovra_mat.integracao_api",
     "id_integracao_api nome url"},
    {"kovra_mat.integracao_log",
     "id_integracao_log identificador"},
    {"kovra_mat.integracao_recurso",
     "id_integracao_recurso nome_recurso stored_procedure"},
    {"kovra_ven.layout_exp",
     "ativo descricao extensao id_idioma id_layout_exp layout_etiqueta layout_etiqueta_300dpi "
     "layout_etiqueta_600dpi novo_layout prefixo sql tipo"},
    {"kovra_ven.layout_exp_campo",
     "conteudo formato id_layout_exp_campo nome tamanho tipo"},
    {"kovra_ven.layout_exp_registro",
     "id_layout_exp_registro ordem"},
    {"kovra_ven.layout_exp_grf",
     "id_layout_exp id_pacote_grf"},
    {"kovra_fin.ocorrencia_cliente",
     "nome_arquivo arquivo"},
};

// Each list is checked against the relkind letters of its kind: 'r' and 'p' for ordinary and
// partitioned tables, 'v' for views and 'S' for sequences. EXPECT_EQ rather than ASSERT lets all
// three lists be checked in one run, even when the first list already has gaps.
TEST(DadosCatalogo, EveryTableViewAndSequenceExists) {
  // This fails if any table is missing or exists only as some other kind of relation.
  EXPECT_EQ(faltando(tabelas, "rp"), QStringList());
  // The session work tables are listed among the views, so they must be reachable as views even if
  // tables with other names sit behind them.
  EXPECT_EQ(faltando(visoes, "v"), QStringList());
  // The uppercase 'S' matters, because relkind letters are case-sensitive in strpos.
  EXPECT_EQ(faltando(sequencias, "S"), QStringList());
}

TEST(DadosCatalogo, EveryTableAndViewHasTheColumnsTheScreensUse) {
  // Gathers schema.table.column for every listed column not found, across all entries. One run
  // therefore reports every gap instead of stopping at the first.
  QStringList falta;
  for (const Colunas& c : colunas) {
    // The object name is split but not lowercased here, so entries in colunas must be written in
    // the lowercase spelling the catalog stores.
    const QStringList partes = QString::fromUtf8(c.objeto).split('.');
    QSqlQuery q(admin());
    // string_agg joins the object's column names with single spaces into one value. Being an
    // aggregate, it returns one row even when no columns match, with a NULL value.
    q.prepare(QStringLiteral("SELECT string_agg(column_name::text, ' ') FROM information_schema.columns"
                             " WHERE table_schema = ? AND table_name = ?"));
    q.addBindValue(partes.value(0));
    q.addBindValue(partes.value(1));
    // For an absent object the NULL converts to an empty string, whose split gives one empty
    // element. Every listed column of that object is then reported, and a failed exec gives an
    // empty list with the same outcome. Example: for kovra_ven.embalagem with "id_embalagem peso",
    // if only id_embalagem exists, falta receives "kovra_ven.embalagem.peso".
    const QStringList existentes = q.exec() && q.next() ? q.value(0).toString().split(' ') : QStringList();
    // SkipEmptyParts drops pieces left by doubled spaces, so an empty column name is never looked
    // up. contains is exact and case-sensitive, so a column created with quoted uppercase letters
    // would be reported as missing.
    for (const QString& coluna : QString::fromUtf8(c.colunas).split(' ', Qt::SkipEmptyParts))
      if (!existentes.contains(coluna)) falta << QString::fromUtf8(c.objeto) + '.' + coluna;
  }
  // A single comparison at the end lists every missing column of every object together.
  EXPECT_EQ(falta, QStringList());
}

TEST(DadosCatalogo, EveryStoredRoutineExistsUnderItsMappedName) {
  // Entries are reported by their ERP names, so the failure names the line in rotinas to look at.
  QStringList falta;
  for (const QString& rotina : rotinas) {
    // nomeRotina, declared in foundation/Rotinas.h, gives the name the module calls for each ERP
    // routine name. Its first two dot-separated parts are used as schema and function name, with
    // no lowercasing here. The mapped name must therefore already match the catalog's spelling.
    const QStringList partes = nomeRotina(rotina).split('.');
    QSqlQuery q(admin());
    // pg_proc lists functions and procedures. Argument types are not compared, so any overload
    // with that name in that schema satisfies the check.
    q.prepare(QStringLiteral("SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace"
                             " WHERE n.nspname = ? AND p.proname = ?"));
    q.addBindValue(partes.value(0));
    q.addBindValue(partes.value(1));
    // As in faltando, a query error and an absent routine are both counted as missing.
    if (!q.exec() || !q.next()) falta << rotina;
  }
  EXPECT_EQ(falta, QStringList());
}

TEST(DadosCatalogo, PlantUsersReachTheViewsButNotTheSessionTablesBehindThem) {
  // Each case names an object, a privilege, and whether the role kovra_user must hold it.
  struct Caso { const char* objeto; const char* direito; bool esperado; };
  // The work-table view item_pedido_lote_quarteio_tmp must accept INSERT, while the _dados tables
  // behind the session objects stay unreadable. usuario_empresa and funcionario must be readable
  // but not writable by the plant role.
  const Caso casos[] = {
      {"kovra_ven.item_pedido_lote", "INSERT", true},
      {"kovra_pcp.lote_entrada", "UPDATE", true},
      {"kovra_ven.item_pedido_lote_quarteio_tmp", "INSERT", true},
      {"kovra_ven.item_pedido_lote_quarteio_tmp_dados", "SELECT", false},
      {"kovra.clausula_in_dados", "SELECT", false},
      {"kovra.usuario_empresa", "SELECT", true},
      // rights are granted by the administrator, never by the plant users themselves
      {"kovra.usuario_empresa", "INSERT", false},
      {"kovra_rh.funcionario", "SELECT", true},
      {"kovra_rh.funcionario", "UPDATE", false},
  };
  // All cases run even after one fails an EXPECT, so every wrong right is reported. Only a failed
  // query stops the loop.
  for (const Caso& c : casos) {
    QSqlQuery q(admin());
    // has_table_privilege judges the named role, not the user of the connection running the query.
    // The admin connection can therefore check kovra_user without logging in as it. Both
    // placeholders are bound as text.
    q.prepare(QStringLiteral("SELECT has_table_privilege('kovra_user', ?, ?)"));
    q.addBindValue(QString::fromUtf8(c.objeto));
    q.addBindValue(QString::fromUtf8(c.direito));
    // has_table_privilege raises an error for an object that does not exist. A missing table
    // therefore stops the test here with its name, instead of reading as the right being absent.
    ASSERT_TRUE(q.exec() && q.next()) << c.objeto;
    // A right that is present where false is expected fails just as a withheld one does. Extra
    // grants are caught in both directions.
    EXPECT_EQ(q.value(0).toBool(), c.esperado) << c.objeto << " " << c.direito;
  }
}

TEST(DadosCatalogo, TypesKeepTheirMeaning) {
  // Tables are named without a schema. The query matches them across all kovra schemas.
  struct Caso { const char* tabela; const char* coluna; const char* tipo; };
  // The expected strings are the names information_schema reports in data_type. Examples are
  // "character" for a fixed-length char column and "timestamp without time zone" for a plain
  // timestamp. A change to varchar, integer or boolean fails even if values still convert on read.
  const Caso casos[] = {
      {"item_pedido_lote", "peso", "numeric"},           {"item_pedido_lote", "numero_caixa", "text"},
      {"item_pedido_lote", "id_item_pedido_lote", "bigint"}, {"item_pedido_lote", "data_movimentacao", "timestamp without time zone"},
      {"lote_entrada", "expedido", "smallint"},           {"lote_entrada", "numero_caixa", "text"},
      {"romaneio", "situacao_romaneio", "character"},     {"item_pedido", "quantidade_expedido", "numeric"},
      {"parametro_balanca", "bits_parada", "numeric"},    {"funcionario", "liberar_expedicao", "smallint"},
      {"quarteio", "banda", "smallint"},                  {"lote_entrada", "tipo_movimento", "bigint"},
      // compared with letters: "C"/"O", "N"/"U"/"P"
      {"config_kovra", "contrato_exportacao", "text"},    {"parametros", "imprime_etq_cliente_expedicao", "text"},
      // compared with numbers: operations 2 and 3, piece types, 0/1 flags, states, kinds written as 1
      {"pallet_log", "operacao", "smallint"},             {"produto", "tipo_peca", "smallint"},
      {"quarteio", "tipo_peca", "smallint"},              {"parametro_quarteio_especie", "tipo_peca", "smallint"},
      {"parametro_quarteio_linha", "tipo_peca", "smallint"}, {"item_pedido_lote_quarteio_tmp", "tipo_peca", "smallint"},
      {"item_pedido_lote_quarteio_tmp", "banda", "smallint"}, {"familia", "referencia_rastreabilidade", "smallint"},
      {"produto", "quarto_traseiro", "smallint"},         {"item_pedido_lote", "status_transferencia", "smallint"},
      {"lote_entrada", "tipo_embalagem", "smallint"},     {"lote_entrada", "producao", "smallint"},
  };
  // Each case is looked up and compared on its own. A missing column stops the test at the ASSERT
  // below.
  for (const Caso& c : casos) {
    QSqlQuery q(admin());
    // The table is matched by name in any schema whose name starts with kovra. Names such as
    // parametros or familia, present in several schemas, are told apart only by which of them has
    // the column. If more than one row matches, only the first row read is compared.
    q.prepare(QStringLiteral("SELECT data_type FROM information_schema.columns"
                             " WHERE table_schema LIKE 'kovra%' AND table_name = ? AND column_name = ?"));
    q.addBindValue(QString::fromUtf8(c.tabela));
    q.addBindValue(QString::fromUtf8(c.coluna));
    // No row means no kovra schema has that table with that column, so comparing a type would be
    // meaningless. The test stops here with the table and column name.
    ASSERT_TRUE(q.exec() && q.next()) << c.tabela << "." << c.coluna;
    // Both values are compared as std::string, so the failure prints the actual and the expected
    // type names side by side.
    EXPECT_EQ(q.value(0).toString().toStdString(), c.tipo) << c.tabela << "." << c.coluna;
  }
}

}  // namespace

namespace {

// Integration passwords live in the installation's environment; the database keeps only the name
// of the variable that holds each one, named after its service, and refuses anything else with a
// fixed message: a password typed there by mistake is never repeated in the error (no "Failing
// row contains" detail for the server's log or the error dialog).
TEST(DadosCatalogo, IntegrationPasswordsAreNamesOfSecretsNeverThePasswords) {
  // Each case is a statement with one placeholder for the password column, the value bound there,
  // and whether the database must accept the statement.
  struct Caso { const char* sql; const char* senha; bool aceita; };
  // Inserts a new integracao_api row named 'Webhooks'. The row is deleted after every case, so the
  // next case with this statement starts from no row.
  const char* api = "INSERT INTO kovra_mat.integracao_api (nome, url, usuario, senha) VALUES ('Webhooks', 'https://x', 'u', ?)";
  // Company 77 is used only by these inserts and is deleted after each case. A later insert for it
  // never collides with the row an earlier accepted case left.
  const char* edoc = "INSERT INTO kovra_nfe.parametros (codigo_empresa, edoc_usuario, edoc_senha) VALUES (77, 'u', ?)";
  // Changes the row of company 1 prepared before the loop, so the rule is checked on UPDATE as
  // well as on INSERT.
  const char* mudar = "UPDATE kovra_nfe.parametros SET edoc_senha = ? WHERE codigo_empresa = 1";
  // integracao_api accepts KOVRA_SEGREDO_WEBHOOK_EXPEDICAO and KOVRA_SEGREDO_PROTHEUS_ERP. It
  // refuses the bare KOVRA_SEGREDO_WEBHOOK and the SEFAZ name. kovra_nfe.parametros accepts
  // KOVRA_SEGREDO_SEFAZ_1 but refuses the webhook name and the lowercase spelling. Plain passwords
  // are refused by both tables.
  const Caso casos[] = {
      {api, "KOVRA_SEGREDO_WEBHOOK_EXPEDICAO", true}, {api, "KOVRA_SEGREDO_PROTHEUS_ERP", true},
      {api, "KOVRA_SEGREDO_WEBHOOK", false},  // a service without the secret's own name
      {api, "KOVRA_SEGREDO_SEFAZ_GATEWAY", false},  // the gateway's secret is not an API's
      {api, "s3nha-do-webhook", false}, {api, "SENHA123", false},
      {edoc, "KOVRA_SEGREDO_SEFAZ_1", true}, {edoc, "KOVRA_SEGREDO_WEBHOOK_EXPEDICAO", false},
      {edoc, "Gateway#2026", false}, {edoc, "kovra_segredo_sefaz_x", false},
      {mudar, "Gateway#2026", false},
  };
  // Without a row for company 1, the UPDATE case would match nothing and succeed, failing its
  // expectation. ON CONFLICT DO NOTHING leaves an existing row as it is instead of raising a
  // duplicate error.
  execAdmin("INSERT INTO kovra_nfe.parametros (codigo_empresa, edoc_senha) VALUES (1, NULL) ON CONFLICT DO NOTHING");
  for (const Caso& c : casos) {
    QSqlQuery q(admin());
    // The statement text comes from the case, so one query object serves INSERT and UPDATE alike.
    q.prepare(QString::fromUtf8(c.sql));
    // The value is bound as text, never spliced into the SQL. A refusal therefore depends only on
    // its content.
    q.addBindValue(QString::fromUtf8(c.senha));
    // exec returns false when the database refuses the statement. The failure message prints the
    // statement and the value that disagreed with the expectation.
    EXPECT_EQ(q.exec(), c.aceita) << c.sql << " " << c.senha;
    if (!c.aceita) {
      // lastError().text() combines the database's message with the driver's, so both are searched
      // by the checks below.
      const QString erro = q.lastError().text();
      // A refused password is never repeated (a refused name may be: the message names the form).
      if (!QString::fromUtf8(c.senha).startsWith("KOVRA_SEGREDO_")) {
        EXPECT_FALSE(erro.contains(QString::fromUtf8(c.senha))) << erro.toStdString();
      }
      // "Failing row contains" is the detail PostgreSQL adds to check and not-null violations,
      // listing the row's values. Requiring its absence means the refused password cannot reach
      // the error through that detail.
      EXPECT_FALSE(erro.contains("Failing row")) << erro.toStdString();
      // Every refusal, name or password, must carry this fixed phrase. A statement refused for
      // another reason, such as a missing column or a duplicate key, therefore fails here.
      EXPECT_TRUE(erro.contains("nome de um segredo da instalação")) << erro.toStdString();
    }
    // This runs after every case, accepted or refused, and removes the 'Webhooks' row and the
    // company 77 row. The row for company 1 stays for the UPDATE case.
    execAdmin("DELETE FROM kovra_mat.integracao_api WHERE nome = 'Webhooks'; DELETE FROM kovra_nfe.parametros WHERE codigo_empresa = 77");
  }
  // Rows kept from before the rule stay until their password column is changed.
  execAdmin("ALTER TABLE kovra_nfe.parametros DISABLE TRIGGER parametros_edoc_senha_verificar;"
            "UPDATE kovra_nfe.parametros SET edoc_senha = 'antiga' WHERE codigo_empresa = 1;"
            "ALTER TABLE kovra_nfe.parametros ENABLE TRIGGER parametros_edoc_senha_verificar;"
            "UPDATE kovra_nfe.parametros SET edoc_host = 'gateway' WHERE codigo_empresa = 1;"
            "UPDATE kovra_nfe.parametros SET edoc_senha = NULL WHERE codigo_empresa = 1");
}

}  // namespace
