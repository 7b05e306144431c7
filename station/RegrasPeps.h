#pragma once
// First-in-first-out (PEPS) rules and first-in-first-out campaigns of the loading station.
//
// Call contract (acceptance rules, after the order line was chosen and its line parameters read,
// before the palletization rule):
//
//     EntradaPeps e;             // explicit keys of the label being read
//     e.numeroCaixa = ...;       // box number cut from the code
//     e.sequencialProduto = ...; // the label's product
//     e.sequencialProdutoLinha   // product whose line (KOVRA_VEN.LINHA) switches the rules: the
//                                // composition line's product, else 0 (= the label's product)
//     e.sequencialItemPedido, e.sequencialPedido, e.sequencialRomaneio, e.codigoEmpresa (panel's),
//     e.codigoAlmoxarifado (the box's warehouse, 0 without a lot),
//     e.dataProducao, e.dataValidade (the label's), e.modoBalanca (scale mode selected)
//     const DecisaoPeps d = verificarRegrasPeps(estado, e);  // returns only when the label goes on
//     // estado.codigo_produto_msg / data_base_msg / habilita_peps: set for the details list
//
// verificarRegrasPeps loads the facts (one function, bound parameters), decides with the plain
// decidirPeps and applies the decision: a warning is shown in the shipping messages and the label
// goes on; a refusal ends the reading as every refusal does (recusarExpedicao: the reading's
// transaction is rolled back, the message shown, then a silent abort). The message's "&Detalhes"
// lists the older labels: the overload with the station's state sets the fields its details hook
// reads; the one without installs the details context for the moment of the message. Nothing is
// written except the session's own value list KOVRA.CLAUSULA_IN key 97 (the campaign reservation).
// The whole rule is skipped for a box in a third party's warehouse.
//
// Days are whole days: the difference between the label's date and the oldest stock's date is
// taken between their date parts, so the time of day of either never decides.
//
// verificarRegrasPeps runs the campaign check wherever the rules call for it (scale mode, lines
// without PEPS, exempt clients, no older stock); verificarCampanhaFifo is that check alone: it
// returns when the box may go on this order and refuses the reading otherwise.
#include <QDate>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "foundation/Decimal.h"
#include "station/DecisaoRegra.h"
#include "station/EstadoEstacao.h"

namespace kovra {

class Consulta;

// --- Campaigns ---------------------------------------------------------------------------------
// One current campaign of the line's product.
struct CampanhaFifo {
  qint64 id = 0;
  QString descricao;
  Decimal quantidadeReservada;  // QUANTIDADE_DISPONIVEL − boxes shipped on its open orders
  bool caixaNaCampanha = false;  // the box is an available box of the campaign's range
  // Available boxes of the range (counted only for a box in the campaign, and only up to one more
  // than the reserved quantity).
  qint64 quantidadeCaixas = 0;
};
struct FatosCampanhaFifo {
  qint64 campanhaLinha = 0;  // ID_CAMPANHA_FIFO of the order line (0 when none)
  // Current campaigns of the product, in the look-up's order (by id); not read when the line sells
  // a campaign, since such a line takes any box.
  QList<CampanhaFifo> campanhas;
};
FatosCampanhaFifo carregarFatosCampanhaFifo(const QString& numeroCaixa, qint64 sequencialProdutoLinha,
                                            qint64 sequencialItemPedido, qint64 codigoEmpresa);
DecisaoRegra decidirCampanhaFifo(const FatosCampanhaFifo& f);
// The campaign check of a box on an order line: returns when it may go on, else refuses the reading.
void verificarCampanhaFifo(const QString& numeroCaixa, qint64 sequencialProdutoLinha, qint64 sequencialItemPedido,
                           qint64 sequencialPedido, qint64 codigoEmpresa);
// KOVRA_PCP.PKG_LOTE_ENTRADA.ETIQUETAS_CAMPANHA_FIFO: fills this session's KOVRA.CLAUSULA_IN key 97
// with the stock units reserved for campaigns of the product (campaign 0: every current one).
void etiquetasCampanhaFifo(qint64 codigoEmpresa, qint64 sequencialProduto, qint64 idCampanhaFifo);

// --- PEPS ------------------------------------------------------------------------------------
struct EntradaPeps {
  QString numeroCaixa;
  qint64 sequencialProduto = 0;
  qint64 sequencialProdutoLinha = 0;
  qint64 sequencialItemPedido = 0;
  qint64 sequencialPedido = 0;
  qint64 sequencialRomaneio = 0;
  qint64 codigoEmpresa = 0;
  qint64 codigoAlmoxarifado = 0;
  QDate dataProducao;
  QDate dataValidade;
  bool modoBalanca = false;
};

struct FatosPeps {
  qint64 sequencialProduto = 0;  // the label's product (codigo_produto_msg)
  int habilitaPeps = 0;          // 1 by production, 2 by validity, else none
  Decimal diasAlerta, diasBloqueio;  // the line's, else the company's, else 0
  bool modoBalanca = false;
  bool almoxarifadoTerceiros = false;
  bool clienteIsento = false;    // ISENTA_PEPS ≠ 0
  bool liberacaoPeps = false;    // the order has a PEPS release for the product
  QDate dataProducao, dataValidade;  // the label's (date parts)
  QDate dataCriterio;            // first shipping criterion's start, or 01/01/1899
  // The oldest eligible stock (date parts), looked up only when the rule compares dates.
  std::optional<QDate> menorValidade, menorProducao;
  FatosCampanhaFifo campanha;
  // The line's product line validates palletization at shipping (VALIDA_PALLETIZACAO_EXPEDICAO),
  // read with these facts for the palletization step that follows the rule.
  bool validaPalletizacao = false;
};
// Which date comparison the rule makes for these facts: 1 production, 2 validity, 0 none (only the
// campaign check, or nothing at all).
int comparacaoPeps(const FatosPeps& f);
FatosPeps carregarFatosPeps(const EntradaPeps& e);
// The facts' statement, not run (to send it ahead).
std::unique_ptr<Consulta> consultaFatosPeps(const EntradaPeps& e);

struct DecisaoPeps : DecisaoRegra {
  // codigo_produto_msg and data_base_msg: set when older stock was found (the details list).
  qint64 codigoProdutoMsg = 0;
  QDate dataBaseMsg;
  // verificarRegrasPeps(estado, …): the facts' validaPalletizacao, for the step after the rule.
  bool validaPalletizacao = false;
};
DecisaoPeps decidirPeps(const FatosPeps& f);
DecisaoPeps verificarRegrasPeps(const EntradaPeps& e);
DecisaoPeps verificarRegrasPeps(EstadoEstacao& estado, const EntradaPeps& e);

namespace MensagemPeps {
inline const QString Validade = QStringLiteral(
    "Etiqueta lida não atende o critério de PEPS.\r Existem etiquetas produzidas com data de Validade mais antiga "
    "disponível no estoque.");
inline const QString Producao = QStringLiteral(
    "Etiqueta lida não atende o critério de PEPS.\r Existem etiquetas produzidas com data de Produção mais antiga "
    "disponível no estoque.");
inline const QString ProducaoAlerta = Producao + QStringLiteral("\r\nAlerta!");
QString campanhaReservada(qint64 idCampanha, const QString& descricao);
}  // namespace MensagemPeps

}  // namespace kovra
