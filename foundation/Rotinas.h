#pragma once
// The one place that maps the ERP's stored-routine names to PostgreSQL functions.
//
// The original database groups routines in packages, named OWNER.PACKAGE.ROUTINE. PostgreSQL has
// no three-part names: a package routine becomes the function OWNER.PACKAGE__ROUTINE (two
// underscores), a plain routine OWNER.ROUTINE keeps its name. Names are unquoted, so they fold to
// lower case: "KOVRA.PKG_KOVRA.GET_EMPRESA" → kovra.pkg_kovra__get_empresa.
// Every routine is a function (called with SELECT); none commits.
#include <QString>

namespace kovra {

// Maps a routine name as the ERP writes it to the PostgreSQL function name (lower case).
// Raises Erro when the name is not a valid OWNER.ROUTINE or OWNER.PACKAGE.ROUTINE.
QString nomeRotina(const QString& nomeErp);

// Whether `nome` is a plain identifier (letters, digits, underscore; not starting with a digit).
bool identificadorValido(const QString& nome);
// Whether `nome` is an identifier optionally qualified by its schema (OWNER.NAME).
bool nomeQualificadoValido(const QString& nome);
// Quotes a validated (possibly qualified) name part by part, in lower case: "owner"."name".
QString nomeCitado(const QString& nome);

namespace Rotina {
inline const QString GetEmpresa = QStringLiteral("kovra.pkg_kovra__get_empresa");
inline const QString SetEmpresa = QStringLiteral("kovra.pkg_kovra__set_empresa");
inline const QString SetNlsParameters = QStringLiteral("kovra.set_nls_parameters");
inline const QString MensagemErro = QStringLiteral("kovra.pkg_erro__mensagem_erro");
inline const QString PermissaoEmpresa = QStringLiteral("kovra.permissao_empresa");
inline const QString SetarDataUtilizacaoLayout = QStringLiteral("kovra_ven.pkg_layout_exp__setar_data_utilizacao");
inline const QString GravaInconsistencia = QStringLiteral("kovra_fis.pkg_inconsistencia_contabil__grava_inconsistencia");
inline const QString ZeraInconsistencia = QStringLiteral("kovra_fis.pkg_inconsistencia_contabil__zera_inconsistencia");
// The session's restrictions of the record editors (1 = the operation is not allowed).
inline const QString GetNoInsert = QStringLiteral("kovra.pkg_kovra__get_no_insert");
inline const QString GetNoUpdate = QStringLiteral("kovra.pkg_kovra__get_no_update");
inline const QString GetNoDelete = QStringLiteral("kovra.pkg_kovra__get_no_delete");
// KOVRA_PCP.PKG_PARAMETRO_BALANCA_ITEM.SETAR_PORTA_SERIAL_BALANCA: the port the detection found.
inline const QString SetarPortaSerialBalanca = QStringLiteral("kovra_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca");
// KOVRA_VEN.PKG_ROMANEIO.CONCATENA_AGENTE: the sales representatives of a manifest's orders.
inline const QString ConcatenaAgente = QStringLiteral("kovra_ven.pkg_romaneio__concatena_agente");
// A vehicle plate without blanks and hyphens, in upper case (plates are matched this way).
inline const QString PlacaNormalizada = QStringLiteral("kovra_fro.placa_normalizada");
// The station's look-ups.
inline const QString PplComposicao = QStringLiteral("kovra_ven.pkg_produto__ppl_composicao");
inline const QString MenorDataValidadePeps = QStringLiteral("kovra_pcp.menor_data_validade_peps");
inline const QString MenorDataProducaoPeps = QStringLiteral("kovra_pcp.menor_data_producao_peps");
inline const QString EtiquetasCampanhaFifo = QStringLiteral("kovra_pcp.pkg_lote_entrada__etiquetas_campanha_fifo");
// A product's current first-in-first-out campaigns with the facts the campaign check needs about a box.
inline const QString CampanhasFifoCaixa = QStringLiteral("kovra_ven.campanhas_fifo_caixa");
inline const QString DesclassificaDestinoAbate = QStringLiteral("kovra_pec.desclassifica_destino_abate");
// KOVRA.SO_NUMERO: the digits of a text (tax numbers compared without punctuation).
inline const QString SoNumero = QStringLiteral("kovra.so_numero");
// KOVRA.PKG_RPL: the replication mode of the session (for the rest of the transaction at most).
inline const QString EnableReplicationMode = QStringLiteral("kovra.pkg_rpl__enable_replication_mode");
inline const QString DisableReplicationMode = QStringLiteral("kovra.pkg_rpl__disable_replication_mode");
// KOVRA_VEN.PKG_ITEM_PEDIDO_LOTE: an order line's totals from its shipped labels, the similar
// products of an order, and the triangular receiving flag.
inline const QString AtualizaItemPedido = QStringLiteral("kovra_ven.pkg_item_pedido_lote__atualiza_item_pedido");
inline const QString AtualizaPedidoSimilar = QStringLiteral("kovra_ven.pkg_item_pedido_lote__atualiza_pedido_similar");
inline const QString DesfazerPedidoSimilar = QStringLiteral("kovra_ven.pkg_item_pedido_lote__desfazer_pedido_similar");
inline const QString SetRecepcaoTriangular = QStringLiteral("kovra_ven.pkg_item_pedido_lote__set_recepcao_triangular");
// KOVRA_VEN.PKG_ROMANEIO: ending a manifest's shipping, and undoing that.
inline const QString EncerrarExpedicaoRomaneio = QStringLiteral("kovra_ven.pkg_romaneio__encerrar_expedicao_romaneio");
inline const QString DesfazEncerrExpedRomaneio = QStringLiteral("kovra_ven.pkg_romaneio__desfaz_encerr_exped_romaneio");
// KOVRA_PCP.PKG_PALLET.DESMONTAR_PALLET: dismantles a pallet.
inline const QString DesmontarPallet = QStringLiteral("kovra_pcp.pkg_pallet__desmontar_pallet");
// KOVRA_FIS.PKG_CTE_PEDIDO.SALDO_PEDIDO_CTE: what is left of a freight order.
inline const QString SaldoPedidoCte = QStringLiteral("kovra_fis.pkg_cte_pedido__saldo_pedido_cte");
// KOVRA_FRO.DESCRICAO_EQUIPAMENTO: a vehicle's description.
inline const QString DescricaoEquipamento = QStringLiteral("kovra_fro.descricao_equipamento");
// Date arithmetic of the ERP: the interval between two moments, and an interval in hours.
inline const QString DiferencaDataHora = QStringLiteral("kovra.diferenca_data_hora");
inline const QString Horas = QStringLiteral("kovra.horas");
}  // namespace Rotina

}  // namespace kovra
