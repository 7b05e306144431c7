#pragma once
// The loading station's plain decisions (no database, no screen): the production day, the row
// colours of its three lists, the counter, the order list's sort, the boarding-place filter, and
// the choices of the reading set-up (which strips and switches show, which branch a label takes).
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QVector>
#include <array>
#include <optional>

namespace kovra {

namespace CorEstacao {
inline const QColor Vermelho(255, 0, 0);
inline const QColor Marrom(128, 0, 0);
inline const QColor Verde(0, 128, 0);
inline const QColor Azul(0, 0, 255);
inline const QColor Preto(0, 0, 0);
inline const QColor FundoComposicao(255, 255, 225);  // the info-tip background
}  // namespace CorEstacao

// The production date: the server date, or the day before while the server's time ("HH:MI")
// sorts before the production parameters' HORA_INICIO_DIA.
QDate dataProducaoDoDia(const QDateTime& servidor, const std::optional<QTime>& horaInicioDia);

// Text colour of an order line: red for a customer blocked at the tax authority (SITUACAO_SEFAZ_
// EXPEDICAO "B"); a shipped line maroon with a release, green without; an unshipped line blue with
// shipped records, black without.
QColor corItem(const QString& situacaoSefaz, qint64 expedido, qint64 liberado, qint64 temItemLote);
// Text colour of an order: red for "B"; a shipped order green without a release and the default
// colour (empty) with one; an unshipped order blue with shipped records, black without.
std::optional<QColor> corPedido(const QString& situacaoSefaz, qint64 expedidos, qint64 liberado, qint64 temItemLote);
// Text colour of a component: red for "B"; with a shipped quantity blue while the ordered quantity
// is greater, green otherwise; black without. Quantities as exact decimal text or numbers.
QColor corComposicao(const QString& situacaoSefazPedido, const QVariant& pedida, const QVariant& expedida);

// The totals of the order's lines list, in every row of it: the fields, in the order
// `totaisItens` gives them.
inline const std::array<QString, 5> CamposTotaisItens{
    QStringLiteral("QUANTIDADE_GERAL_UNIDADE"), QStringLiteral("QUANTIDADE_GERAL_PESO"),
    QStringLiteral("TOTAL_PESADO_UND"), QStringLiteral("TOTAL_PESADO_PESO"), QStringLiteral("PESO_TOTAL_GERAL")};
// A line of the list as the totals read it: its values as the list holds them (a NUMERIC as its
// text, NULL as a null value).
struct LinhaTotaisItens {
  QVariant tipoUnidadeMedida, quantidade, quantidadeExpedido, quantidadePeso;
};
// The list's totals worked out from its lines, the very values (type, text and scale, NULL) that
// the list's own statement reads for them: on a unit line ("U") its quantity and shipped quantity,
// on any other its quantity and weight, and the weight of every line, each summed as PostgreSQL
// sums NUMERIC (NULLs skipped, a missing shipped quantity or weight counted as 0, the largest
// scale of the terms; NULL when nothing was summed). Nothing when a value is not a NUMERIC's text
// or lies beyond what is summed exactly here (more than 17 digits on either side of the point).
std::optional<std::array<QVariant, 5>> totaisItens(const QVector<LinhaTotaisItens>& linhas);

// The box counter as shown: six digits.
QString textoContador(int contador);
// Sort direction of the order list by loading order: descending for 1, ascending otherwise.
QString ordemPedidos(int ordemCarregamentoRomaneio);
// Boarding-place filter of the order lines (the product line's LOCAL_EMBARQUE): with the setting
// FILTRA_TIPO_EMBARQUE_EXPEDICAO, 2 in scale mode, none with stock-control version 2, 1 otherwise;
// none without the setting.
std::optional<int> filtroLocalEmbarque(bool filtraTipoEmbarque, bool modoBalanca, int versaoControleEstoque);

// The barcode strip ("Código de Barra" and its edit) shows when the scale mode is not selected and
// the reader is not serial (a serial reader delivers packets, a keyboard-type reader types).
bool faixaCodigoBarraVisivel(bool modoBalanca, const QString& tipoLeitor);
// Cold-shrink weighing: the production parameter, or stock-control version 2 with the weight
// confirmation of hook-rail carcasses.
int utilizaQuebraFrio(qint64 parametroQuebraFrio, int versaoControleEstoque, double confirmaPesoExpedicao);
// `calcularConfirmacaoPeso`: 1 for a carcass product ("CCO") whose shipped weight is confirmed on
// the scale (CONFIRMA_PESO_EXPEDICAO_TENDAL ≠ 0) and that has no hook-rail shipping parameter of
// the company; always 0 when the terminal has no scale.
double confirmacaoPeso(qint64 confirmaPesoTendal, const QString& tipoClassificacao, bool temParametroTendal,
                       bool terminalComBalanca);
// The carcass weighing branch of a reading: scale mode, or a carcass weighing product whose weight
// is confirmed; and traceability labels in use (UTILIZA_ETIQUETA_RAST = 1).
bool ramoPesagemCarcaca(bool modoBalanca, double confirmaPesoExpedicao, const QString& tipoClassificacaoPesagem,
                        qint64 utilizaEtiquetaRast);

// The customer-label controls in reader mode.
struct EtiquetaCliente {
  bool visivel = false;
  bool marcado = false;
  bool alteravel = false;
};
// From the company's LAYOUT_ETQ_CLIENTE_EXPEDICAO and IMPRIME_ETQ_CLIENTE_EXPEDICAO and the current
// order client's LAYOUT_ETQ_CLIENTE_EXPEDICAO.
EtiquetaCliente etiquetaCliente(const QVariant& layoutEmpresa, const QString& imprimeEtiquetaCliente,
                                const QVariant& layoutCliente);

}  // namespace kovra
