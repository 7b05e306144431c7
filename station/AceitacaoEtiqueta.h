#pragma once
// The acceptance rules of a box label: `validarEtiqueta`, the station's single decision point for
// every box label, whatever brought it (reader, typed code, scale, pallet or hook rail, manual
// entry, warehouse file). On the box number left in CodBarra it runs the order-level gates, the
// checks of the box's stock unit and product, the weight, dates and validity, chooses the order
// line, runs the palletization rule and the first-in-first-out and destination-market rules, and
// hands the label to the second stage (AjusteItemPedido), which writes it or not. This first stage
// only shows messages; it never asks the operator anything.
//
// A refusal ends the reading's transaction without writing before its message is shown, and the
// reading always ends with the final clean-up (both edits emptied, `peso` 0). Refusals never reach
// the caller, except a box of another company's warehouse, which aborts the caller's whole reading
// silently after its message (a pallet stops at that box).
//
// The decisions that need no database are plain functions below, tested with tables of cases.
#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/Decimal.h"
#include "station/ContextoAceitacao.h"
#include "station/MensagensEstacao.h"

namespace kovra {

struct EstadoEstacao;
class DadosEstacao;
class Consulta;
struct LoteEntrada;
struct PassosEstacao;
class GravacaoExpedicao;
class AjusteItemPedido;

// --- Plain decisions --------------------------------------------------------------------------

// The validity lock at delivery (TRAVA_DATA_VALIDADE_EXPEDICAO = 1).
struct EntradaValidade {
  bool trava = false;
  Decimal diasValidade;   // the product's
  Decimal limiteDias;     // LIMITE_DIAS_ENTREGA
  QDate dataValidade, hoje;
  bool isento = false;    // the client may receive it (PERMITE_EXPEDIR_PROD_VENCIDO = 1) and the order has a release
};
std::optional<Recusa> recusaValidade(const EntradaValidade& e);

// Palletization: the newest pallet log row of the box's unit (operation and pallet), if any.
struct UltimoPallet {
  int operacao = 0;
  QString pallet;
};
std::optional<Recusa> recusaPalletizacao(bool temLote, const std::optional<UltimoPallet>& ultimo,
                                         const QString& numeroCaixa);

// The warehouse of the box against the order's category and the panel's company.
struct EntradaAlmoxarifado {
  bool existe = false;            // the box has an unshipped unit somewhere
  QString codigo, nome;
  qint64 empresa = 0, empresaPainel = 0;
  bool terceiros = false;         // TERCEIROS > 0
  QString entidade;               // the warehouse's related entity: code + " - " + name ("" without one)
  bool retornoBeneficiamento = false;  // the order's category RETORNO_BENEF_TERCEIRO = 1
  QString almoxarifadoTerceiroPedido;  // the order's CODIGO_ALMOXARIFADO_TERCEIRO
  QString cliente;                // the order's client code + " - " + name
};
struct DecisaoAlmoxarifado {
  std::optional<Recusa> recusa;
  bool outraEmpresa = false;  // the caller's whole reading is aborted
};
DecisaoAlmoxarifado decidirAlmoxarifado(const EntradaAlmoxarifado& e);

// A returned box (a customer return that is not released).
bool recusaDevolucao(bool devolucaoNaoLiberada, qint64 expedirComUmaDevolucaoPendente, qint64 devolucoesAbertas);

// --- The routine ------------------------------------------------------------------------------

class AceitacaoEtiqueta {
 public:
  AceitacaoEtiqueta(EstadoEstacao& estado, DadosEstacao& dados, PassosEstacao& passos, GravacaoExpedicao& gravacao,
                    AjusteItemPedido& ajuste);

  // `validarEtiqueta`: the box number left in CodBarra is accepted and written, or refused.
  void validarEtiqueta();

  // `etiquetaPertenceGancheira`: the newest non-cancelled unit of the box in the company hangs on
  // a hook rail.
  bool etiquetaPertenceGancheira(const QString& numeroCaixa);
  // `almoxarifadoDeTerceiros`: the warehouse (of the panel's company) has TERCEIROS = 1.
  bool almoxarifadoDeTerceiros(qint64 codigoAlmoxarifado);

  // The facts and the lines that may take the box, not run (see PassosEstacao::primeirasLeituras).
  std::vector<std::unique_ptr<Consulta>> primeirasLeituras(const std::optional<LoteEntrada>& estoque) const;

  // The context of the last label (for the screen and tests).
  const ContextoAceitacao& contexto() const { return m_contexto; }

 private:
  struct Fatos;
  void etapas();
  [[noreturn]] void recusar(const Recusa& r);
  void limpezaFinal();
  void encerrarParalisacao();
  // Step 9's refusal of the analysis that holds the box back: result, production order, type, destination.
  void analiseLaboratorial(const QString& numeroCaixa);
  qint64 devolucoesAbertas(const QString& numeroCaixa);
  QString mensagemBloqueio(qint64 idLoteEntrada);
  bool recepcaoDaDevolucao(const QString& numeroCaixa, qint64 notaSaida);
  void produtoSemLote(const Fatos& f);
  void prateleira(const Fatos& f);
  void escolherLinha();
  bool linhaDeComposicao() const;
  std::unique_ptr<Consulta> consultaLinhasSimilares(qint64 pedido, qint64 produto) const;
  std::unique_ptr<Consulta> consultaLinhasPrevistas(qint64 pedido, const std::optional<LoteEntrada>& estoque) const;
  std::unique_ptr<Consulta> consultaFatos(qint64 pedido, const QString& numeroCaixa, bool comRemessa) const;
  template <class F>
  void regraDaLeitura(F&& regra);
  bool regrasPeps();
  void regrasMercado();

  EstadoEstacao& m_estado;
  DadosEstacao& m_dados;
  PassosEstacao& m_passos;
  GravacaoExpedicao& m_gravacao;
  AjusteItemPedido& m_ajuste;
  ContextoAceitacao m_contexto;
};

}  // namespace kovra
