#pragma once
// The loading station's data: the lists it keeps open for its manifest (orders, the selected
// order's lines, a line's composition, the manifest totals, the vehicle capacity, the user's
// hook-rail production lines) and the reading of its parameters, settings and barcode layouts into
// the station's state. No widgets: the screen's grids show these lists, and the reading flow reads
// and moves them, with or without a screen.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/Programas.h"
#include "station/EstadoEstacao.h"

namespace kovra {

class Antecipacao;
class ConjuntoDados;
class Consulta;

class DadosEstacao : public QObject {
  Q_OBJECT
 public:
  DadosEstacao(EstadoEstacao& estado, QObject* pai = nullptr);
  ~DadosEstacao() override;

  ConjuntoDados* Q_Pedidos;     // the manifest's orders (grid "Pedidos")
  ConjuntoDados* Q_Itens;       // the selected order's lines (grid "Itens")
  ConjuntoDados* Q_Composicao;  // the selected line's components (grid " Composição ")
  ConjuntoDados* Q_Totais;      // manifest totals: net and gross weight, quantity, labels
  ConjuntoDados* Q_Veiculo;     // vehicle capacity of the manifest's weighing
  ConjuntoDados* Q_LinhasProducao;  // the user's active hook-rail production lines

  // --- Set-up ---
  // The database name, the global settings, the user's rights and the company's shipping,
  // production and export parameters (show steps 3 to 7 and 13).
  void lerParametros();
  // The barcode layouts and the company's label-number parameter, once per station.
  void lerLayouts();
  // Every supervisor release of the manifest's lines ends when the station opens.
  void limparLiberacoes();
  // The weighing panel's product details (by product code) and the weight confirmation flag.
  void carregarProdutoPesagem(const QString& codigoProduto);
  // The terminal's reader settings again (the reading-mode set-up reads them at every change).
  void releerParametroBalanca();

  // --- Lists ---
  // Within a reading (see AdiamentoListas) the order list, the lines and the totals that the
  // reading's steps ask for are read once, when the reading has ended; a step that needs fresh
  // rows at once reopens the list itself, and that read serves what waits.
  void abrirPedidos();
  // Reopens the orders keeping the current one, at once.
  void reabrirPedidos();
  // The order list again: at once, or within a reading at its end.
  void atualizarPedidos();
  // `carregarItensPedido`: the selected order's lines (not while a multi-label or hook-rail pallet
  // reading is in progress), then the manifest totals. Only the lines that changed since the lines
  // were read are read again when they can be taken in where they stand (see relerItens).
  void carregarItensPedido();
  // The selected order's lines again, at once: line `item` and the lines changed since they were
  // read, when they can be taken in where they stand (see relerItens), else the whole list; the
  // current record stays.
  void atualizarItens(qint64 item);
  void fecharItens();
  // The manifest totals (net and gross weight, quantity, labels).
  void atualizarTotaisRomaneio();
  // Within a reading, the reads that follow a written label (the order list, the changed lines of
  // line `item`, the manifest totals, the vehicle's figures when the truck's capacity is checked)
  // sent ahead together, in one round trip (inside the reading's transaction, in its commit's);
  // each is taken by its own read when it comes next with the same values (see Antecipacao).
  void anteciparListas(qint64 item);
  void abrirVeiculo();
  void abrirComposicao();
  void abrirLinhasProducao();

  // The current order and line (0 when none).
  qint64 pedidoAtual() const;
  qint64 itemAtual() const;
  QString situacaoPedidoAtual() const;

  // --- Checks of the order change ---
  bool existeEmpresaDoCliente(const QString& cgc);
  // Sends `antes` now, in one round trip with the reads a reading's flow runs right after it: the
  // order list (`pedidos`) and the changed lines of line `item` (0: none). Each read takes its own
  // result when nothing ran in between (Antecipacao). Only inside a reading.
  void anteciparComListas(const Consulta& antes, bool pedidos, qint64 item);

 private:
  friend class AdiamentoListas;
  void concluirAdiamento();
  // The lines' filter of shipping places, and what a read of the lines depends on.
  QVariant localEmbarqueItens() const;
  QVariantList chaveItens() const;
  bool relerItens(qint64 item);
  void anteciparLeituras(bool pedidos, qint64 item, bool totais, bool veiculo = false);
  // The lists' reads a reading does again, built to be sent ahead, in the order it does them: the
  // order list, the changed lines of line `item` (`releitura`, one of `consultas`), the totals, the
  // vehicle's figures. devolverReleitura hands the changed lines' read back to relerItens.
  struct LeiturasListas {
    std::vector<std::unique_ptr<Consulta>> consultas;
    const Consulta* releitura = nullptr;
  };
  LeiturasListas leiturasDasListas(bool pedidos, qint64 item, bool totais, bool veiculo);
  void devolverReleitura(LeiturasListas& l);
  // The read of the changed lines that relerItens runs for line `item`; none when the whole list
  // must be read again. The one the reads sent ahead built (anteciparLeituras) is given again
  // while it stands for the same line, key, rows and row versions: it is the very statement, with
  // the very values, whose result was sent ahead.
  std::unique_ptr<Consulta> consultaReleituraItens(qint64 item);
  struct ReleituraItens {
    qint64 item = 0;
    QVariantList chave;                 // m_chaveItens when it was built
    std::vector<qint64> ids, versoes;  // the rows on screen and their versions, in order
    std::unique_ptr<Consulta> consulta;  // kept by anteciparLeituras, for relerItens
  };
  std::optional<ReleituraItens> m_releitura;  // the last one built, within a reading
  static constexpr int ReleituraCompletaMs = 10000;
  QElapsedTimer m_leituraItens;  // since the last read of the whole list
  QVariantList m_chaveItens;     // order, company and filter of that read
  EstadoEstacao& m_estado;
  int m_adiamentos = 0;  // readings in progress (nested scopes)
  bool m_pedidosPendentes = false;
  bool m_itensPendentes = false;
  bool m_totaisPendentes = false;
};

// For its scope (one label's reading), the order list, the lines and the manifest totals that the
// reading's steps ask for are read once when it ends, after the reading's transaction has
// committed or rolled back; a step that reopens a list itself serves what waits for it. Nests.
class AdiamentoListas {
 public:
  explicit AdiamentoListas(DadosEstacao& dados);
  ~AdiamentoListas();
  AdiamentoListas(const AdiamentoListas&) = delete;
  AdiamentoListas& operator=(const AdiamentoListas&) = delete;

 private:
  DadosEstacao& m_dados;
  std::unique_ptr<Antecipacao> m_antecipacao;  // the reads sent ahead live as long as the reading
};

}  // namespace kovra
