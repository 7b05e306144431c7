// The loaded schema holds every table, view, sequence and stored routine the shipping module
// reads, writes or calls, under the names the module uses.
#include <QSqlQuery>
#include <QStringList>

#include "module/Rotinas.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

// Looks names up in the catalog; returns the ones missing. kinds: relkind letters of pg_class.
QStringList faltando(const QStringList& nomes, const QString& tipos) {
  QStringList falta;
  for (const QString& nome : nomes) {
    QSqlQuery q(admin());
    q.prepare(QStringLiteral("SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                             " WHERE n.nspname = ? AND c.relname = ? AND strpos(?, c.relkind::text) > 0"));
    const QStringList partes = nome.toLower().split('.');
    q.addBindValue(partes.value(0));
    q.addBindValue(partes.value(1));
    q.addBindValue(tipos);
    if (!q.exec() || !q.next()) falta << nome;
  }
  return falta;
}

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

TEST(DadosCatalogo, EveryTableViewAndSequenceExists) {
  EXPECT_EQ(faltando(tabelas, "rp"), QStringList());
  EXPECT_EQ(faltando(visoes, "v"), QStringList());
  EXPECT_EQ(faltando(sequencias, "S"), QStringList());
}

TEST(DadosCatalogo, EveryStoredRoutineExistsUnderItsMappedName) {
  QStringList falta;
  for (const QString& rotina : rotinas) {
    const QStringList partes = nomeRotina(rotina).split('.');
    QSqlQuery q(admin());
    q.prepare(QStringLiteral("SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace"
                             " WHERE n.nspname = ? AND p.proname = ?"));
    q.addBindValue(partes.value(0));
    q.addBindValue(partes.value(1));
    if (!q.exec() || !q.next()) falta << rotina;
  }
  EXPECT_EQ(falta, QStringList());
}

TEST(DadosCatalogo, PlantUsersReachTheViewsButNotTheSessionTablesBehindThem) {
  struct Caso { const char* objeto; const char* direito; bool esperado; };
  const Caso casos[] = {
      {"kovra_ven.item_pedido_lote", "INSERT", true},
      {"kovra_pcp.lote_entrada", "UPDATE", true},
      {"kovra_ven.item_pedido_lote_quarteio_tmp", "INSERT", true},
      {"kovra_ven.item_pedido_lote_quarteio_tmp_dados", "SELECT", false},
      {"kovra.clausula_in_dados", "SELECT", false},
      {"kovra.usuario_empresa", "SELECT", true},
  };
  for (const Caso& c : casos) {
    QSqlQuery q(admin());
    q.prepare(QStringLiteral("SELECT has_table_privilege('kovra_user', ?, ?)"));
    q.addBindValue(QString::fromUtf8(c.objeto));
    q.addBindValue(QString::fromUtf8(c.direito));
    ASSERT_TRUE(q.exec() && q.next()) << c.objeto;
    EXPECT_EQ(q.value(0).toBool(), c.esperado) << c.objeto << " " << c.direito;
  }
}

TEST(DadosCatalogo, TypesKeepTheirMeaning) {
  struct Caso { const char* tabela; const char* coluna; const char* tipo; };
  const Caso casos[] = {
      {"item_pedido_lote", "peso", "numeric"},           {"item_pedido_lote", "numero_caixa", "text"},
      {"item_pedido_lote", "id_item_pedido_lote", "bigint"}, {"item_pedido_lote", "data_movimentacao", "timestamp without time zone"},
      {"lote_entrada", "expedido", "smallint"},           {"lote_entrada", "numero_caixa", "text"},
      {"romaneio", "situacao_romaneio", "character"},     {"item_pedido", "quantidade_expedido", "numeric"},
      {"parametro_balanca", "bits_parada", "numeric"},    {"funcionario", "liberar_expedicao", "smallint"},
  };
  for (const Caso& c : casos) {
    QSqlQuery q(admin());
    q.prepare(QStringLiteral("SELECT data_type FROM information_schema.columns"
                             " WHERE table_schema LIKE 'kovra%' AND table_name = ? AND column_name = ?"));
    q.addBindValue(QString::fromUtf8(c.tabela));
    q.addBindValue(QString::fromUtf8(c.coluna));
    ASSERT_TRUE(q.exec() && q.next()) << c.tabela << "." << c.coluna;
    EXPECT_EQ(q.value(0).toString().toStdString(), c.tipo) << c.tabela << "." << c.coluna;
  }
}

}  // namespace
