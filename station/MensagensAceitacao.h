/*
 * Declares two kinds of text. The fixed messages are inline const QString, so each is one object
 * shared by every file that includes this header. The builder functions, defined in
 * MensagensAceitacao.cpp, wrap the caller's pieces in fixed text. The sections follow a label
 * through acceptance: order gates, stock unit, weight and dates, palletization, order-line fit,
 * writing, and finally the order-line log texts. Callers pass ready-made strings, except Decimal
 * and QDate parameters, which the functions format with the helpers declared at the end.
 */
#pragma once
// The messages of a box label's acceptance, fitting to its order line and writing, with their
// exact texts (font sizes and forms are given where each is shown). Texts built from pieces are
// functions of their variable parts.
#include <QDate>
#include <QString>

#include "foundation/Decimal.h"

namespace kovra::MensagemAceitacao {

// --- Order-level gates -------------------------------------------------------------------------
inline const QString NaoPertenceRecepcaoDevolucao =
    QStringLiteral("Esta etiqueta não pertence a Recepção Física da Nota Entrada que está sendo devolvida!");
inline const QString PedidoNaoFechado =
    QStringLiteral("Atenção o pedido não esta fechado, varifique o Cadastro do Pedido!");
inline const QString PertenceGancheira = QStringLiteral(
    "Esta etiqueta pertence a uma gancheira, desmonte a mesma ou informe a etiqueta da gancheira!");
// Takes the same three inputs as analiseNaoLiberada. The two texts differ only in whether the
// analysis is still in progress or was not released.
QString analisePendente(const QString& ordemProducao, const QString& tipoAnalise, const QString& destino);
QString analiseNaoLiberada(const QString& ordemProducao, const QString& tipoAnalise, const QString& destino);
// Already shipped: on another order (order, manifest, the movement's date and time) or on this one.
QString jaExpedido(const QString& pedido, const QString& romaneio, const QString& dataHora);
QString jaExpedidoNestePedido(const QString& pedido);
// Three refusals for a box held in another warehouse. They cover a third party's warehouse (this
// message names the order category to use), a warehouse that does not match the order's third
// party, and another company's warehouse.
QString almoxarifadoTerceiro(const QString& codigo, const QString& nome);
QString almoxarifadoOutroTerceiro(const QString& almoxarifadoPedido, const QString& terceiro);
QString almoxarifadoOutraEmpresa(const QString& codigo, const QString& nome, const QString& empresa);
QString remessaArmazenagem(const QString& caixa);

// --- The box's stock unit ----------------------------------------------------------------------
QString produtoSemEtiqueta(const QString& codigo, const QString& descricao);
inline const QString RastreabilidadeSemBalanca =
    QStringLiteral("Para leitura de etiqueta de Rastreabilidade é necessário informar a opção Balança!");
inline const QString DevolucaoAberta = QStringLiteral(
    "Operação não permitida! Esta etiqueta é de origem \"Devolução\" e a mesma encontra-se em aberto! É necessário "
    "concluir a Devolução para efetuar a saida desta etiqueta!");
QString restricaoSif(const QString& sif, const QString& cliente, const QString& razaoSocial);
inline const QString SobraProducao = QStringLiteral(
    "Não é possível expedir este produto, ele foi produzido como \"Sobra de Produção\", só pode ser lido na Entrada "
    "da Desossa!");
inline const QString Cancelada = QStringLiteral(
    "Esta etiqueta está cancelada no sistema. Será necessário fazer o reprocessamento desta caixa!");
// The devolution warehouse name is quoted in the text. bloqueada gives the sector and the reason
// as code-name pairs, and BloqueadaSemHistorico is the fixed text that names neither.
QString almoxarifadoDevolucao(const QString& nome);
QString bloqueada(const QString& codigoSetor, const QString& setor, const QString& codigoMotivo, const QString& motivo);
inline const QString BloqueadaSemHistorico = QStringLiteral(
    "Operação não permitida! Esse produto foi bloqueado pelo processo de Bloqueio Produção! Verifique!");
inline const QString SemEan = QStringLiteral("É necessário informar o Código EAN no Cadastro de Produtos !");
QString caixaEstornada(const QString& data, const QString& usuario);
inline const QString NaoLocalizadaEstoque = QStringLiteral("Etiqueta não Localizada no Estoque!");
inline const QString CodigoProdutoInvalido = QStringLiteral("Código do produto inválido !");
// Shelf-order refusals. Both name the other box and where it lies: the first is for a shorter
// validity, the second for earlier production.
QString prateleiraValidadeMenor(const QString& caixa, const QString& lugar);
QString prateleiraProduzidaAntes(const QString& caixa, const QString& lugar);

// --- Weight, dates and validity ----------------------------------------------------------------
inline const QString QuebraFrioSemBalanca =
    QStringLiteral("É Necessário informar o Modo de Embarque Balança, para Utilizar a Quebra Frio!");
inline const QString SemDiasValidade = QStringLiteral("Produto não possui dias de validade!");
QString prazoEntrega(const QDate& validade, const QDate& limite);

// --- Palletization -----------------------------------------------------------------------------
inline const QString FimPalletizacao = QStringLiteral("\rA linha desse produto obriga a montagem de pallet!");
QString palletizacaoSemLote(const QString& caixa);
QString naoPalletizada(const QString& caixa);
QString retiradaDoPallet(const QString& caixa, const QString& pallet);
QString palletDesmontado(const QString& caixa, const QString& pallet);

// --- Fitting to the order line -----------------------------------------------------------------
QString pesoMinimoProduto(const Decimal& minimo);
// The product's own weight limits: by gross (`bruto`) or net weight, above or below.
QString limiteProduto(bool bruto, bool acima, const Decimal& limite);
// Both end with a hint about product registration and sales tolerance, which is kept private to
// the .cpp.
QString acimaDoLimite(const Decimal& limite);
QString abaixoDoLimite(const Decimal& minimo);
inline const QString QuantidadeAtingida = QStringLiteral("A quantidade total desse produto já foi atingida !");
inline const QString ComposicaoAtingida =
    QStringLiteral("A quantidade total desta composiçao de produto já foi atingida !");
QString naoEComposicao(const QString& produto, const QString& produtoLinha, const QString& empresa);
inline const QString NaoEComposicaoDoSelecionado =
    QStringLiteral("Este produto não é uma composição do produto selecionado !");
QString dataProducaoMinima(const QDate& data);
// The three lines of the sales-order validation refusal; the middle one is the support contact,
// a deployment setting (`contatoSuporte`).
QString contratoParametrizacao();
// The support contact line: "Suporte/Contato" of the module's per-user settings (expedicao.ini).
QString contatoSuporte();
QString pertenceOrdemVenda(const QString& ordemVenda);
// An empty ordemVendaLote selects the "produced without contract" line. The production line is cut
// to 60 characters.
QString naoPertenceOrdemVenda(const QString& ordemVendaLinha, const QString& destino, const QString& ordemVendaLote);
inline const QString CriterioObsoleto =
    QStringLiteral("Critério de expedição usado no item é obsoleto! (Ordem de Produção)");
QString pesoInferiorMinimoPedido(const Decimal& peso, const Decimal& minimo);
QString dataProducaoNaoPermitida(const QDate& producao, const QDate& dataPedido);
// criterio "V" means validity, "L" means lot, and anything else means production date.
// foraDoCriterio reads the same codes.
QString caixasExcedidas(const QString& criterio, const QString& valor);
QString foraDoCriterio(const QString& criterio);
inline const QString ProducaoHojeForaCriterio = QStringLiteral(
    "Data de Produção da caixa fora do \"Critério de Expedição\" e não está permitido carregar produtos produzidos "
    "hoje !");
inline const QString NaoCarregarHoje = QStringLiteral("Não carregar produtos produzidos hoje !");
inline const QString ProducaoFutura = QStringLiteral("Etiqueta com data de produção maior que a data do dia!");
inline const QString SefazRestricao =
    QStringLiteral("Cliente com Restrição na Sefaz! Não é possível expedir este pedido!");
inline const QString PedidoFaturado = QStringLiteral("Pedido Faturado. Impossível expedir !");
inline const QString PedidoCancelado = QStringLiteral("Pedido Cancelado. Impossível expedir !");
QString liberadoFaturamento(const QString& numeroPedido);
inline const QString SemPermissao = QStringLiteral("Usuário não tem permissão para executar essa operação!");

// --- Writing -----------------------------------------------------------------------------------
QString composicaoSemEtiqueta(const QString& codigo);
QString pecaJaExpedidaNoRomaneio(const QString& peca, const QString& romaneio);
QString etiquetaJaExpedida(const QString& caixa);
inline const QString DesmontagemComprometida = QStringLiteral("Desmontagem de Pallet comprometida.");
inline const QString EtiquetaExpedida = QStringLiteral("Etiqueta Expedida");  // the green banner

// --- Order-line log texts (ITEM_PEDIDO_LOG.DESCRICAO) --------------------------------------------
QString logTrocaProduto(const QString& pedido, const QString& expedido, const QString& numeroPedido);
QString logEncerramento(const QString& produto, const QString& numeroPedido);
QString logPesoForaFaixa(const QString& produto, const QString& numeroPedido, const Decimal& pesoMedio,
                         const Decimal& peso);
QString logLiberacao(const QString& produto, const QString& numeroPedido);

// Number and date formats of the messages.
QString formatoKg(const Decimal& valor);      // "######0.00"
// Used for the read weight and the order's minimum weight.
QString formato3(const Decimal& valor);       // "0.000"
// Built with QDate::toString, so an invalid date gives an empty string.
QString formatoData(const QDate& data);       // "dd/mm/yyyy"

}  // namespace kovra::MensagemAceitacao
