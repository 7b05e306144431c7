#pragma once
// Fitting a label to its order line: the second stage of the acceptance of a box label. The label
// passed every check of the first stage (AceitacaoEtiqueta); here its weight is held against the
// product's and the sales parameters' limits and the truck's capacity, a composition line checks
// the component, an ordinary line checks the product's presence on the order (offering a
// substitution), the sales-order contract, the line's own minimum weight and date and its
// shipping criteria; then the quantity already shipped decides whether the label is written,
// whether the line closes, or whether the operator chooses, and a supervisor may release a line
// that is already complete. It ends with at most one write (GravacaoExpedicao) and the after-write
// steps.
//
// The decisions that need no database are plain functions below, tested with tables of cases.
// Every question is asked before the write takes any lock; the write re-checks the line under its
// lock and, when another station changed it meanwhile, the quantity is decided again.
#include <QDate>
#include <QList>
#include <QString>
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
struct PassosEstacao;
class GravacaoExpedicao;

// --- Plain decisions --------------------------------------------------------------------------

// The weight bounds of a label from the nominal gross weight of one box (PB) and the sales
// parameters' percentages; `quantidade` (pieces) counts 1 when not above 0.
struct LimitesPeso {
  Decimal maximo, minimo, limite;
};
LimitesPeso limitesPeso(const Decimal& pesoBruto, const Decimal& percentualMaximo, const Decimal& percentualMinimo,
                        const Decimal& percentualLimite, const Decimal& quantidade);

// The product's own weight limits (KOVRA_VEN.PRODUTO) and the order's minimum.
struct LimitesProduto {
  bool validarLimitePeso = false;    // VALIDAR_LIMITE_PESO = 1
  QString tipoLimitePeso;            // "L" net weight, anything else gross weight
  std::optional<Decimal> minimo, maximo;  // PESO_EXPED_MINIMO, PESO_EXPED_MAXIMO
  bool utilizaPesoMinimo = false;    // the panel's UTILIZA_PESO_MINIMO = 1
  Decimal pesoMinimoPedido;          // PESO_MINIMO_EXPEDICAO of the order's line of the product
};
std::optional<Recusa> recusaLimitesProduto(const LimitesProduto& l, const Decimal& pesoLiquido,
                                           const Decimal& pesoBruto);

// Where a weight falls against the bounds.
enum class FaixaPeso { Normal, AcimaDoMaximo, AcimaDoLimite, AbaixoDoMinimo };
FaixaPeso faixaPeso(const LimitesPeso& l, const Decimal& peso, bool permiteSobra);
// The refusal of a weight above the limit or below the minimum ("PESO INVÁLIDO !…").
std::optional<Recusa> recusaFaixaPeso(const LimitesPeso& l, FaixaPeso f);

// What one label adds to its line: the weight on a weight line, the pieces on a unit line whose
// product counts pieces, else 1.
Decimal quantidadeDaEtiqueta(const LinhaPedido& linha, const Decimal& peso, const Decimal& pecas);

// The quantity decision of a label within the weight range, on a line that is not complete.
enum class RamoQuantidade { Gravar, PerguntarMinimo, PerguntarMaximo, Nada };
struct DecisaoQuantidade {
  RamoQuantidade ramo = RamoQuantidade::Nada;
  int aceita = 0, encerra = 0;  // for Gravar
  bool porPeso = true;          // the over-the-maximum question's form
  bool operator==(const DecisaoQuantidade&) const = default;
};
DecisaoQuantidade decidirQuantidade(const LinhaPedido& linha, const Decimal& peso, const Decimal& pecas);

// A shipping criterion of the line (KOVRA_VEN.CRITERIO_EXPEDICAO).
struct CriterioExpedicao {
  QString criterio;  // "P" production date, "V" validity date, "L" lot number
  QDate dataInicial, dataFinal;
  QString numeroLote;
  Decimal quantidade;
};
struct EntradaCriterios {
  QList<CriterioExpedicao> criterios;
  QDate dataProducao, dataValidade, hoje;
  QString numeroLote;
  Decimal expedidoLinha;             // the line's QUANTIDADE_EXPEDIDO (null = 0)
  bool permiteProducaoDia = false;   // PERMITE_CARREGAR_PRODUCAO_DIA ≠ 0
  bool produtoTerceiro = false;      // manual entry of an outside-party product
  bool validarProducaoExpedicao = false;  // the sales parameter VALIDAR_PRODUCAO_EXPEDICAO = 1
};
std::optional<Recusa> recusaCriterios(const EntradaCriterios& e);

// The sales-order contract of the line against the box's.
struct EntradaContrato {
  QString contratoExportacao;  // the global setting: "C" is a set-up fault
  bool desativarContrato = false;
  QString ordemVendaLinha, destinoLinha;
  QString ordemVendaLote;
};
std::optional<Recusa> recusaContrato(const EntradaContrato& e);

// --- The stage ----------------------------------------------------------------------------------

class AjusteItemPedido {
 public:
  AjusteItemPedido(EstadoEstacao& estado, DadosEstacao& dados, PassosEstacao& passos, GravacaoExpedicao& gravacao);

  // The second stage for the label of `c` (its line chosen by the first stage). Ends the reading's
  // transaction one way or the other; a refusal shows its message and throws LeituraEncerrada.
  void ajustar(ContextoAceitacao& c);
  // The line's criteria and the label's product (the second stage's read of an ordinary line).
  std::unique_ptr<Consulta> consultaCriterios(const ContextoAceitacao& c) const;
  // The second stage's first reads for the label of `c`, in the order it runs them, not run, to
  // send them ahead: for an ordinary line, whether the product is on the order (unless the first
  // stage took one of its lines) and the line's criteria. None for a component's label.
  std::vector<std::unique_ptr<Consulta>> primeirasLeituras(const ContextoAceitacao& c) const;
  // `validarComponente` (component, write): the composition test of one component label.
  bool validarComponente(ContextoAceitacao& c, qint64 componente, bool gravar);
  // `avisarPedidoCompleto`: when the order became shipped, the next order and its sound.
  void avisarPedidoCompleto(qint64 pedido);

 private:
  struct Produto;
  Produto lerProduto(qint64 sequencialProduto);
  Produto produtoDe(const Consulta& q, qint64 sequencialProduto) const;
  void verificarCapacidade(const Decimal& peso);
  LimitesPeso limitesDe(const Produto& p);
  void verificarLimites(const Produto& p);
  void ajustarComposicao(ContextoAceitacao& c);
  void ajustarComum(ContextoAceitacao& c);
  std::unique_ptr<Consulta> consultaPresenca(const ContextoAceitacao& c) const;
  bool presencaNoPedido(ContextoAceitacao& c);
  Produto verificarCriterios(ContextoAceitacao& c);
  void acimaDoMaximo(ContextoAceitacao& c, const Produto& p);
  void decidirEGravar(ContextoAceitacao& c);
  void liberarLinhaCompleta(ContextoAceitacao& c, bool comPesoFora);
  void aposGravar(ContextoAceitacao& c);
  [[noreturn]] void recusar(const Recusa& r);

  EstadoEstacao& m_estado;
  DadosEstacao& m_dados;
  PassosEstacao& m_passos;
  GravacaoExpedicao& m_gravacao;
  bool m_gravouComposicao = false;
  qint64 m_componente = 0;
};

}  // namespace kovra
