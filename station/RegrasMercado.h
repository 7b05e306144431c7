#pragma once
// Destination-market rules of the loading station: a label read for an order line that names a
// destination market ("Destino Abate") must come from a carcass that meets the market's demands.
//
// Call contract (acceptance rules, last test of the first stage, only when the chosen order line
// has ITEM_PEDIDO.ID_DESTINO_ABATE):
//
//     EntradaMercado e;
//     e.idLoteEntrada = ...;     // the box's stock lot (0 without one: never ships to a market)
//     e.banda = ...;             // carcass side: character 15 of the code, 1 when not a number
//     e.idDestinoAbate = ...;    // the order line's market
//     e.codigoEmpresa = ...;     // the panel's company (its EU enablement)
//     verificarRegrasMercado(e); // returns only when the label goes on
//
// verificarRegrasMercado loads every fact once (carregarFatosMercado), decides with the plain
// decidirMercado and refuses as every refusal of the reading does (recusarExpedicao: the reading's
// transaction is rolled back, the message shown, size 16 and multi-line unless a rule says
// otherwise, and the reading ends with a silent abort). The rules run in this order and the first that fails refuses: quarter
// record, disqualified slaughter lot, procedence rule, procedence allowed, Chilean class, pH,
// maturation, chronology (age), anomalies. The company's EU enablement is a condition inside the
// pH and anomaly rules. Nothing is written.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "foundation/Decimal.h"
#include "station/DecisaoRegra.h"

namespace kovra {

struct EntradaMercado {
  qint64 idLoteEntrada = 0;
  int banda = 1;
  qint64 idDestinoAbate = 0;
  qint64 codigoEmpresa = 0;
};

// The market (KOVRA_PEC.DESTINO_ABATE; missing values read as 0).
struct MercadoDestino {
  qint64 id = 0;
  QString sigla, descricao;
  bool ph = false, tempoMaturacao = false, exigenciaCronologia = false, classificadoAbate = false;
  Decimal quantidadeTempo;  // required maturation hours
  int modeloRastreabilidade = 0;  // "S" 3, "B" 2, "N" 1, none 0
  Decimal mesMinimoCronologia, mesMaximoCronologia;
  Decimal minimoPh, limitePh, minimoPhMaturado, limitePhMaturado;
};

// The procedence rule of the market for the carcass's procedence.
struct RegraProcedencia {
  bool permitir = false;
  bool exigeClassificacaoChile = false;
  QStringList classificacoesPermitidas;  // CLASSIFICACOES_PERMITIDAS split by ";"
  QString sigla, descricao;  // of the procedence (itself a DESTINO_ABATE row)
};

// One pH reading of the carcass: chamber history first, then the traced receipt.
struct LeituraPh {
  QDateTime fechamento, abertura;
  QString camara;  // chamber number + " - " + description
  QDateTime dataAbate;
  QString resultadoClassificacao;
  Decimal horas;  // whole hours between closing and opening (maturation hours of a receipt)
  bool maturacao = false;
  Decimal valorPh;
};

struct FatosMercado {
  MercadoDestino mercado;
  bool habilitadoUe = false;  // KOVRA_PEC.PARAMETROS.HABILITADO_UE = 1 for the company
  int banda = 1;
  // The carcass of the box (its quarter record); none when the box was not made at quartering.
  bool possuiQuarteio = false;
  qint64 idRegistroAbate = 0, idLoteAbate = 0;
  QString resultadoClassificacao;
  qint64 procedencia = 0;  // the lot's, else the record's final, else the slaughter lot's market
  Decimal idadeMinima, idadeMaxima;  // months of the age class (0 when missing)
  QString classificacaoChileA, classificacaoChileB;
  QString desclassificacaoLote;  // KOVRA_PEC.DESCLASSIFICA_DESTINO_ABATE: not empty when disqualified
  std::optional<RegraProcedencia> regra;
  QList<LeituraPh> leituras;
  QStringList motivosDesclassificacao;  // disqualifying anomalies of the carcass for the market
};

FatosMercado carregarFatosMercado(const EntradaMercado& e);
DecisaoRegra decidirMercado(const FatosMercado& f);
void verificarRegrasMercado(const EntradaMercado& e);

// MODELO_RASTREABILIDADE as a number.
int modeloRastreabilidade(const QString& codigo);
// `verifica_habilitado_ue`: the company is enabled for the European Union market.
bool verifica_habilitado_ue(qint64 codigoEmpresa);

namespace MensagemMercado {
inline const QString SemQuarteio = QStringLiteral(
    "A etiqueta lida não foi gerada pela pesagem de Quarteio!\rNão é possível obter dados necessários para validação de "
    "exigências do destino informado no Item do Pedido !\rEsta etiqueta não pode ser expedida!");
inline const QString SemProcedencia = QStringLiteral(
    "Não está parametrizado as procedências do Mercado Destino Informado no Item deste Pedido.\rAcesse o cadastro de "
    "\"Destino Abate\" e informe as procedências permitidas!!!");
inline const QString NaoExportavel = QStringLiteral(
    "Esta carcaça não está classificada como \"EX\" - Exportável na Digitação de PH. \rE o destino informado no Item "
    "do Pedido exige que o PH seja verificado.!!");
inline const QString NaoExportavelNr = QStringLiteral(
    "Esta carcaça não está classificada como \"EX\" ou \"NR\" - Exportável ou Não Exportável na Digitação de PH. \rE "
    "o destino informado no Item do Pedido exige que o PH seja verificado.!!");
inline const QString CamaraNaoMaturada = QStringLiteral(
    "A Carcaça pertence a uma Câmara que NÃO está marcada como Maturada na Digitação de PH!!\rE o destino informado "
    "no Item do Pedido exige o tempo de maturação!");
}  // namespace MensagemMercado

}  // namespace kovra
