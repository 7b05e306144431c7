#pragma once
// What the acceptance of one box label learns and hands on: the box's stock unit as the rules read
// it, the order line chosen for the label (with the quantities that decide it), and the
// acceptance context that the writer turns into shipped-lot rows. Plain data; weights and
// quantities are exact decimals.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

#include "foundation/Decimal.h"

namespace kovra {

// The box's stock unit (Q_LoteEntrada: the newest unshipped unit of the box number in the panel's
// company) with the facts the rules read about it.
struct LoteCaixa {
  qint64 idLoteEntrada = 0;
  QString numeroCaixa;
  qint64 sequencialProduto = 0;
  QString codigoProduto, descricaoProduto;
  Decimal diasValidade;
  QString sexo;
  bool apuracaoQuantidade = false;   // the product counts pieces (APURACAO_QUANTIDADE_EXPEDIDA = 1)
  bool produtoSemEtiqueta = false;   // MOVIMENTACAO_PRODUCAO "A" with FORMA_MOVIMENTACAO "S"
  QString origem;                    // the unit's ORIGEM ("X" when none)
  QString origemOp;                  // "T" for a carcass product, else its production order's origin
  bool cancelado = false;
  Decimal peso, pesoExpedido, taraTotal, quantidade;
  QDate dataProducao;                // DATA_IMPRESSA, else DATA_PRODUCAO
  QDate dataValidade;
  QString numeroLote;
  QString codigoSif;
  qint64 codigoAlmoxarifado = 0;
  qint64 idPallet = 0;
  bool desmontarPalletAutomatico = false;
  bool produtoComposto = false;      // from a composed receipt
  bool permiteExpedirSobra = false;  // the lot parameter's PERMITI_EXPEDIR_SOBRA = 1
  qint64 idTabelaPcp = 0;
  QString ordemVenda;                // the unit's sales order, else its production order item's, else the order's
};

// One order line as the line look-ups give it (Q_LocalizaSimilares, Q_Localiza, the line's own
// figures read again under its lock at the write).
struct LinhaPedido {
  qint64 sequencialItemPedido = 0;
  qint64 sequencialPedido = 0;
  qint64 sequencialProduto = 0;
  QString codigoProduto, descricaoProduto;
  Decimal quantidadePedido;  // ordered (QUANTIDADE_FATURAR for a similar line)
  Decimal pesado;            // shipped: rows, or pieces, on a unit line; weight otherwise
  Decimal restante;          // max(0, ordered − shipped)
  Decimal minima, maxima;    // ordered ∓ one box's gross weight (0 for unit lines and standard weights)
  Decimal faixaLimite;
  QString tipoUnidadeMedida;  // "U" unit line, else a weight line
  bool expedido = false;      // the line is complete (closed)
  qint64 liberado = 0;        // release log rows
  bool apuracaoQuantidade = false;
  QString situacaoPedido, situacaoSefaz, numeroPedido;
  bool pedidoExpedido = false;
  qint64 idDestinoAbate = 0;  // the line's destination market (0 when none)
  bool unidade() const { return tipoUnidadeMedida == QLatin1String("U"); }
};

// The acceptance context of one label, built by the acceptance rules and handed to the writer.
struct ContextoAceitacao {
  QString numeroCaixa;
  QString codigoProduto;          // the label's product (the substitute after a substitution)
  qint64 sequencialProduto = 0;
  QString descricaoProduto;
  qint64 sequencialItemPedido = 0;  // the order line chosen
  QDate dataProducao;
  QDate dataValidade;
  QString numeroLote;
  QDate hoje;                     // the server's date
  qint64 almoxarifado = 0;        // the unit's warehouse; 0 when none
  bool naPrateleira = false;      // the unit sits on a shelf slot that passed the shelf check
  bool substituicao = false;      // the operator ships a substitute for the ordered product
  Decimal diasValidade;

  std::optional<LoteCaixa> lote;  // the box's stock unit, when it has one
  std::optional<LinhaPedido> linha;  // the chosen line
  bool similarTomado = false;     // the line came from the similar-products look-up
  bool linhaComposicao = false;   // the line is shipped by its components
  // The already-shipped guard ran in this reading and found no live shipment of the box: the writer
  // does not ask again (a box shipped meanwhile by another station is refused by the database, with
  // the same words).
  bool remessaVerificada = false;
  // The shipped weight a hook-rail carcass takes at the scale: stored on its stock unit together
  // with the label, never before (a refused reading leaves nothing).
  std::optional<Decimal> pesoExpedidoPendente;
};

// Thrown once a reading has ended early (refused with its message, or stopped by the operator):
// its transaction is already ended, and only the final clean-up of the reading remains.
struct LeituraEncerrada {};

// One row of the order-line log written together with a label (ITEM_PEDIDO_LOG).
struct LogItemPedido {
  QString descricao;
  QString usuario;
  int liberacao = 0;
};

}  // namespace kovra
