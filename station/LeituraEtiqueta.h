#pragma once
// The label intake of the loading station: the two doors a label comes in by and everything up to
// a decoded label handed to its stage.
//
//  - `lerPacoteLeitor` (text): one packet of the serial reader, or the Ctrl+Shift+E entry.
//  - `lerCodigoDigitado` (text): the barcode edit, typed by a keyboard-type reader or by a user
//    allowed to type barcodes; writes the label-reading log and adds its own refusals.
//
// Each is one call with the label's text and returns when the reading is over: true when it went
// to its end, false when it was refused (its message shown through the dialog seam) or ignored. No
// timer, no wait: tests and benchmarks call them directly on the offscreen platform.
//
// One reading, one transaction (Transacao): the reading begins one on Database1 (or joins the one
// in progress); a refusal rolls it back first and then shows its message (recusarExpedicao); a
// reading that ends well commits it. A row lock of another station not obtained in time
// (ErroBloqueio) refuses the reading with the message to read the label again. The label-reading log goes through the autocommit connection and survives a refusal.
// Every box number and pallet id reaches SQL as a bound parameter.
#include <QDate>
#include <QHash>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

#include "station/EstadoEstacao.h"
#include "station/PassosEstacao.h"

namespace kovra {

class ConexaoLeitor;
class DadosEstacao;

// The box as the intake finds it in one statement (by box number).
struct CaixaConsultada {
  QString numeroCaixa;
  // `LocalizaCodigoBarras`: the box's newest production lot that is not cancelled (shipped or not).
  bool localizada = false;
  qint64 sequencialProduto = 0;
  QString codigoProduto, descricao, tipoClassificacao, origem;
  qint64 expedido = 0;
  QVariant peso;                      // its weight and printed date (the messages' bars)
  QDate dataImpressa;
  int bloqueioVenda = 0;              // `verificarBloqueioVenda`: 1 chamber not for sale, 2 release time
  bool recepcaoComposta = false;      // some lot of the box comes from a composed receipt
  std::optional<LoteEntrada> estoque;  // Q_LoteEntrada: the unshipped stock unit in the company
  // The unshipped stock unit of a composed receipt, when there is one (the composed-receipt capture).
  std::optional<Registro> composta;
};

class LeituraEtiqueta {
 public:
  LeituraEtiqueta(EstadoEstacao& estado, DadosEstacao& dados, PassosEstacao& passos);
  ~LeituraEtiqueta();
  LeituraEtiqueta(const LeituraEtiqueta&) = delete;
  LeituraEtiqueta& operator=(const LeituraEtiqueta&) = delete;

  // The box of that number as the label being read looked it up; null when it did not.
  const CaixaConsultada* caixaLida(const QString& numeroCaixa) const;

  // The serial reader whose bytes are thrown away while a label is processed (null without one).
  void definirLeitor(ConexaoLeitor* leitor) { m_leitor = leitor; }

  bool lerPacoteLeitor(const QString& pacote);
  bool lerCodigoDigitado(const QString& texto);

  // --- Steps of the intake (public for the stages that follow it) ---
  // `LocalizaParametros`: the layout of a length (all its items), null when it has none.
  const LayoutCodigoBarras* LocalizaParametros(int tamanho);
  // `LocalizaCodigoBarras` with the other facts of the box (one statement per box and reading).
  const CaixaConsultada& LocalizaCodigoBarras(const QString& numeroCaixa);
  // `verificarBloqueioVenda`: 1 or 2 when the box may not be sold yet, else 0.
  int verificarBloqueioVenda(const QString& numeroCaixa);
  // `SetaItemPedido`: moves the order-line list to the label's line, or refuses the label (its
  // product is not on the selected order: message, `vErro`, the reading ends).
  void SetaItemPedido(const QString& numeroCaixa);
  // Opens the box's stock unit (Q_LoteEntrada) into the state and sets `origemOp` from it.
  void abrirLoteEntrada();
  // Pallets: `lerPallet` ships every label of a pallet or none; `lerPalletTendal` takes a pallet
  // of hook-rail carcasses to be weighed as one unit (true when it took it).
  void lerPallet(const QString& codigo);
  bool lerPalletTendal(const QString& codigo);

  // A refusal: the reading's transaction is rolled back, then the message is shown and the reading
  // ends (silent abort).
  [[noreturn]] void recusar(const Recusa& r);
  // Whether a reading is in progress (a second one arriving meanwhile is ignored).
  bool lendo() const { return m_lendo; }

 private:
  enum class Porta { Pacote, Digitado };
  bool ler(const QString& texto, Porta porta);
  void processar(Porta porta);
  void ramoCarcaca(Porta porta, TipoEtiqueta tipo, bool estornoNoInicio);
  void ramoComum(Porta porta, TipoEtiqueta tipo, bool estornoNoInicio);
  void capturarRecepcaoComposta();
  void trocarRastreabilidadePorQuarteio();
  void expedirEtiquetaComLayout();
  void validarEtiqueta();
  void desligarBalancaArquivo();
  // Rolls the reading's transaction back (before a message that stops the reading).
  void desfazerTransacao();
  void gravarLog(const QString& texto);
  struct ProdutoDaCaixa {
    bool localizada = false;
    qint64 sequencialProduto = 0, expedido = 0;
    QString codigoProduto, descricao;
  };
  void setaItemPedido(const ProdutoDaCaixa& p);
  bool permaneceNoItem(qint64 produtoEtiqueta, qint64 produtoItem);

  EstadoEstacao& m_estado;
  DadosEstacao& m_dados;
  PassosEstacao& m_passos;
  ConexaoLeitor* m_leitor = nullptr;
  // What one reading learnt (emptied when the next begins).
  QHash<QString, CaixaConsultada> m_caixas;
  QHash<QPair<qint64, qint64>, bool> m_permanece;
  bool m_lendo = false;
};

}  // namespace kovra
