#pragma once
// The named steps through which a reading reaches the station's other stages. The label intake
// (LeituraEtiqueta) decodes a label and dispatches it here; each stage fills its step in when it is
// built (the screen sets the ones that are its own). An empty step does nothing, except where its
// comment says what happens without it.
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/Decimal.h"

namespace kovra {

struct LoteEntrada;
class Consulta;

struct PassosEstacao {
  // --- Shipping: acceptance rules, fitting to the order line, the writer ---
  // `validarEtiqueta`: the box number left in CodBarra is accepted and written, or refused (its
  // message shown, `vErro` / `gravou` set). Without it a decoded box label goes no further.
  std::function<void()> validarEtiqueta;
  // `primeirasLeituras`: the statements `validarEtiqueta` will read first for the box number in
  // CodBarra whose unit in stock is the one given, not run, for the intake to send them ahead with
  // what it reads before (none when they cannot be told yet).
  std::function<std::vector<std::unique_ptr<Consulta>>(const std::optional<LoteEntrada>&)> primeirasLeituras;
  // `estornarEtiqueta`: in reversal mode the box number left in CodBarra is reversed (the
  // acceptance rules hand it over after their order-level gates). Without it nothing happens.
  std::function<void()> estornarEtiqueta;
  // The green "Etiqueta Expedida" panel, shown for 3000 ms after a shipped label (the screen's).
  std::function<void()> mostrarEtiquetaExpedida;
  // The customer label of a shipped box (`ImprimirEtiquetaCliente`), printed once after the write.
  std::function<void()> imprimirEtiquetaCliente;

  // --- Carcasses and hook rails ---
  // `lerEtiquetaGancheira` (code, weight): ships, or in reversal mode reverses, every label of a
  // hook rail.
  std::function<void(const QString& codigo, const Decimal& peso)> lerEtiquetaGancheira;
  // `localizarProdutoQuarteio` (label, line product code or "0"): positions the order line and the
  // weighing product for a carcass piece that is produced at the scale.
  std::function<bool(const QString& etiqueta, const QString& codigoProduto)> localizarProdutoQuarteio;
  // `localizarComposicaoDaEtiqueta`: positions the composition list on the label's component;
  // false when the label's product is not a component of the line.
  std::function<bool()> localizarComposicaoDaEtiqueta;

  // --- Multi-label reading dialog and the hook-rail pallet ---
  // Labels of an earlier multi-label or hook-rail pallet reading still wait to be weighed. Without
  // the dialog only the hook-rail pallet table counts.
  std::function<bool()> etiquetasAguardandoPesagem;
  // Empties the waiting labels (the dialog's list). The hook-rail pallet table is emptied anyway.
  std::function<void()> cancelarEtiquetasAguardando;
  // Hands a code to the multi-label reading dialog: its list emptied, the pieces count and the
  // weighing product given, the code entered and the dialog shown.
  std::function<void(const QString& codigo)> lerMultiplasEtiquetas;

  // --- Label printing ---
  // `expedirEtiquetaComLayout` once the box and its stock unit are known: builds the export-layout
  // label of the box's product (as a similar product of the selected line when `similar`), runs
  // `validarEtiqueta` while weighing and prints the label when it was written. Without it the box
  // is accepted (`validarEtiqueta` while weighing) with no label printed.
  std::function<void(const LoteEntrada& lote, bool similar)> expedirEtiquetaComLayout;

  // --- Screen and weighing panel ---
  // `sincronizarProdutoPesagem`: the weighing panel follows the selected line.
  std::function<void()> sincronizarProdutoPesagem;
  // Loads a product into the weighing panel (and its details).
  std::function<void(const QString& codigoProduto)> carregarProdutoPesagem;
  // The file-based scale's switch turned off (a refused reading stops the scale file).
  std::function<void()> desligarBalancaArquivo;

  // --- The operator's buttons of the later stages (a button shows only once its step is set) ---
  std::function<void()> encerrarItem;          // "&Encerra Item": closing an order line
  std::function<void()> liberarFaturamento;    // "Liberar Faturamento": the order released for invoicing
  std::function<void()> expedicaoManual;       // "&Manual": manual shipping entry
  std::function<void()> ultimaEtiqueta;        // "&Última Etiqueta": reversal of the last label
  std::function<void()> etiquetaCliente;       // "E&tiqueta Cliente": the customer label
  std::function<void()> palletsGanchos;        // "Pallet's / Ganchos": the manifest's counts
  std::function<void()> importarArquivo;       // the warehouse file import
  std::function<void()> confirmarPesagem;      // "Confirma" (F5): the weighing confirmation
  std::function<void()> desativarPesagem;      // "Desativar - F6"
  // Shows the shipped records of the selected line (TF_ExpedicaoNovoDetalheItens) and the
  // shipped volumes of the manifest (TF_Expedidos); the screen's own dialogs by default.
  std::function<void()> detalhesItem;
  std::function<void()> informacoesRomaneio;
};

}  // namespace kovra
