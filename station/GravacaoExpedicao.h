#pragma once
// The writer of the loading station: what an accepted label becomes in the database, and the
// station's small shared services around it.
//
//  - `gravarItemPedidoLote` (aceita, encerra): the shipped-lot row(s) of the order line
//    (KOVRA_VEN.ITEM_PEDIDO_LOTE), the closing of the line, the shipped weight of the stock unit,
//    the release of its shelf slot, the automatic dismantling of its pallet and the logs that
//    belong with the label, all in the reading's one transaction; then the operator's feedback
//    (counter, sound, "Etiqueta Expedida") and the refreshed lists.
//  - `finalizarTransacao`, `adicionarLog`, `setarPesoExpedidoLoteEntrada`, `rejeitarLeitura`.
//
// Transactions (see station/TransacaoEstacao.h). Outside a client-controlled flow the write ends
// the reading's transaction with its commit: everything the label wrote commits at once, and
// nothing else can be pending in it. Inside a client-controlled flow (LENDOGANCHEIRA = 1: hook
// rail, multi-label, pallet rail, weighing confirmation) nothing is committed: the stock unit's
// TARA_TOTAL becomes 0 and the flow commits or rolls back once at its end.
//
// No double shipment, no over-shipment. The database refuses a second live row for a box (its
// triggers); the writer turns that refusal into the already-shipped message. Before it writes, the
// writer takes the order line's lock and hands the line's figures, as they are now, to the
// caller's `revalidar`: when another station changed the line since the label was decided (it
// completed it, say), the write is undone and the caller decides again, with no lock held, so the
// operator gets the question the line now calls for instead of a silent extra unit. Questions are
// never asked while the write holds a lock.
#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "station/ContextoAceitacao.h"
#include "station/EstadoEstacao.h"
#include "station/MensagensEstacao.h"

namespace kovra {

class Consulta;

class ConexaoLeitor;
class DadosEstacao;
struct PassosEstacao;

struct OpcoesGravacao {
  // Called under the line's lock with the line as it is now: the `encerra` to write with, or
  // nothing when the label must be decided again.
  std::function<std::optional<int>(const LinhaPedido& agora)> revalidar;
  // Order-line log rows that belong with this label (written in its transaction, or not at all).
  QList<LogItemPedido> logs;
  // The piece generated at the scale that is being written (`vPProdutoGancheira`), for a composite
  // label whose pieces come from the scale.
  const TProdutoGancheira* peca = nullptr;
};

enum class ResultadoGravacao {
  Gravada,    // written (and committed, outside a client-controlled flow)
  Recusada,   // refused with its message; nothing written
  Redecidir,  // the line changed meanwhile: nothing written, the caller decides again
};

// A shipment of the box found by the already-shipped guard.
struct RemessaAnterior {
  QString sequencialPedido, sequencialRomaneio;
  QDateTime dataMovimentacao;
  bool maisDeDezSegundos = false;  // older than 1/8640 day by the server's clock
  QString nomeTerminal;            // the station that shipped it
  // A repeated reading at this station within 10 seconds (a label read twice): refused without a
  // word. A shipment by another station is always named, however recent.
  bool silenciosa(const QString& terminal) const { return !maisDeDezSegundos && nomeTerminal == terminal; }
};

// The already-shipped guard's look-up (without its program comment): the newest live shipment of
// the box :CAIXA in the company :EMPRESA, while no unit of it waits in stock (:ARMAZEM 1: a unit
// kept for a storage shipment does not count), as one row of SEQUENCIAL_PEDIDO,
// SEQUENCIAL_ROMANEIO, DATA_MOVIMENTACAO, ANTIGO (older than 10 seconds) and NOME_TERMINAL.
QStringList consultaRemessaAnterior();

// Order lines with their figures (shipped, remaining, range, order state), for a condition on
// `i` (KOVRA_VEN.ITEM_PEDIDO) with its bound parameters; `similar`: the ordered quantity is the
// line's QUANTIDADE_FATURAR (the similar-products look-up).
QList<LinhaPedido> consultarLinhasPedido(const QStringList& condicao, const QHash<QString, QVariant>& parametros,
                                         bool similar);
// Its statement, not run (to send it ahead), and the lines it reads when run.
std::unique_ptr<Consulta> consultaLinhasPedido(const QStringList& condicao, const QHash<QString, QVariant>& parametros,
                                               bool similar);
QList<LinhaPedido> lerLinhasPedido(Consulta& q);

// Rounds half to even at `casas` decimals (a composite's shares without a label).
Decimal arredondarMeioPar(const Decimal& valor, int casas);

class GravacaoExpedicao {
 public:
  GravacaoExpedicao(EstadoEstacao& estado, DadosEstacao& dados, PassosEstacao& passos);

  // The reader whose OK sound plays after a shipped label (a beep without one).
  void definirLeitor(ConexaoLeitor* leitor) { m_leitor = leitor; }

  // `gravarItemPedidoLote`. The caller reports the outcome with `finalizarTransacao` afterwards.
  ResultadoGravacao gravarItemPedidoLote(ContextoAceitacao& c, int aceita, int encerra, const OpcoesGravacao& o = {});

  // `finalizarTransacao` (gravou): sets `gravou`; ends the transaction in progress: commits the
  // reading's when `gravou`, rolls it back otherwise. A client-controlled flow's transaction is
  // only rolled back (a refused piece undoes the flow); its commit is the flow's, at its end.
  void finalizarTransacao(bool gravou);
  // `adicionarLog`: one ITEM_PEDIDO_LOG row (server time, id from its sequence); no commit.
  void adicionarLog(const QString& descricao, const QString& usuario, int liberacao, qint64 itemPedido);
  // `setarPesoExpedidoLoteEntrada`: PESO_EXPEDIDO and PESO_BASE_QUEBRA of the stock unit, in the
  // replication mode; no commit (in its own transaction when none is in progress).
  void setarPesoExpedidoLoteEntrada(qint64 idLoteEntrada, const Decimal& peso);
  // `rejeitarLeitura`: the file-based scale switched off, `CodBarra` cleared, the transaction
  // ended without writing.
  void rejeitarLeitura();
  // A refusal in the middle of a reading: nothing of it stays written (the transaction is ended
  // first), then its message.
  void recusar(const Recusa& r);
  // `encerrarItemPedido`: the line marked shipped and its totals summed again (own transaction
  // when none is in progress); the order lines reopened on it.
  void encerrarItemPedido(qint64 itemPedido);

  // The already-shipped guard: the newest live shipment of the box in the panel's company, while
  // no unit of it waits in stock.
  std::optional<RemessaAnterior> remessaAnterior(const QString& numeroCaixa);
  // The order line's figures as the rules read them (its product, quantities, order state).
  std::optional<LinhaPedido> lerLinha(qint64 itemPedido);
  // The station's sounds: a shipped label, an order completed.
  void somOK();
  void somPedido();
  // LENDOGANCHEIRA: the label belongs to a client-controlled flow.
  bool lendoGancheira() const;

 private:
  struct Linha;
  // The row written, and its key. `comOQueSegue`: the row goes with the transaction's next
  // statement (its commit, in the plain case), in that round trip, and its key is not read.
  std::optional<qint64> inserirLinha(const ContextoAceitacao& c, const Linha& l, bool lendo, bool comOQueSegue = false);
  bool gravarLinhas(ContextoAceitacao& c, int aceita, const OpcoesGravacao& o, bool lendo, bool comOQueSegue,
                    QList<qint64>& ids);
  void terminarTransacao(bool confirmar);
  void retornoSonoro();
  void atualizarListas();

  EstadoEstacao& m_estado;
  DadosEstacao& m_dados;
  PassosEstacao& m_passos;
  ConexaoLeitor* m_leitor = nullptr;
};

}  // namespace kovra
