#pragma once
// The shipping report's data and decisions, without a database or a screen: what one order line
// prints as its quantity, weight and loading order, the per-product summaries of boxes and pieces,
// which criterion columns and which customer cells show, and the A4 band layout built from the
// data the report form read (U_ExpedicaoNovoRelatorio).
//
// Quantities and weights are exact decimals: NUMERIC values come as text and every sum, product
// and quotient is computed exactly (no doubles) and rounded as the report's rules say.
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "forms/Relatorio.h"

namespace kovra {

// One shipping criterion of an order line.
struct CriterioRelatorioExpedicao {
  QString criterio;  // "P" production date, "V" validity date, "C" carcass quality, other: lot
  QVariant dataInicial, dataFinal, quantidade, numeroLote, descQualidade, descClassificacao;
};

// One order line as the report reads it (NUMERIC values as exact text, nulls as null).
struct ItemRelatorioExpedicao {
  qint64 sequencialPedido = 0;
  qint64 sequencialItemPedido = 0;
  QVariant ordemCarregamento;  // the order's loading order
  QVariant codigoCliente;
  QString razaoSocialCliente, nomeFantasia;
  QVariant codigoProduto;
  QString descricaoProduto;
  QString tipoUnidadeMedida;  // "U" by unit, "P" by weight, others
  QString modoEmbarque;       // "L" by reader, "B" without reader, others
  QVariant expedido;          // the line's EXPEDIDO
  QVariant quantidade;        // ordered (kilos for "P" lines)
  QVariant quantidadeExpedido;
  QVariant quantidadePeso;    // shipped kilos
  QVariant pesoLiquido;       // the product's net weight per box
  QString especieVolume;      // "PC" pieces; any other boxes; empty: in no summary
  QVariant observacao;        // the order's observation without carriage returns (null: none)
  QVector<CriterioRelatorioExpedicao> criterios;
};

struct RomaneioRelatorioExpedicao {
  qint64 sequencialRomaneio = 0;
  QString observacoes, agente, cidadeAgente, ufAgente, placaVeiculo;
  QString nomeMotorista, nomeEntregador1, nomeEntregador2, transportadora;
  QVariant dataSaida, dataHoraSaida;
  qint64 pedidos = 0;  // orders neither "E" nor "C"
  QVector<ItemRelatorioExpedicao> itens;
};

struct DadosRelatorioExpedicao {
  QString empresa;   // "Empresa: " + the company's name
  QString familias;  // family heading ("< Todas > " without a filter)
  QString grupos;    // group heading ("< Todos > " without a filter)
  QImage logotipo;
  bool imprimirCriterios = false;
  bool imprimirLinhasObservacao = false;
  QString usuario;   // the database user, printed in the footer
  QDateTime emissao;  // printed in the footer (now when invalid)
  QVector<RomaneioRelatorioExpedicao> romaneios;
};

namespace TextoRelatorioExpedicao {
inline const QString Titulo = QStringLiteral("Expedição - Romaneio: ");
inline const QString TodasFamilias = QStringLiteral("< Todas > ");
inline const QString TodosGrupos = QStringLiteral("< Todos > ");
inline const QString SemLeitor = QStringLiteral("(S/LEITOR)");
inline const QString HoraChegada = QStringLiteral("Hora Chegada:     _____:_____:_____");
inline const QString HoraSaida = QStringLiteral("Hora Saída:     _____:_____:_____");
inline const QString NomeProduto = QStringLiteral("Kovra Expedição");
}  // namespace TextoRelatorioExpedicao

// --- Decisions of one order line ---------------------------------------------------------------
// Whether the line counts as shipped: by reader ("L") its EXPEDIDO; otherwise 1 when anything was
// shipped (QUANTIDADE_EXPEDIDO, null read as 0, not 0).
int linhaExpedida(const ItemRelatorioExpedicao& item);
// The line's "Qtde" as exact decimal text, or null: shipped lines their shipped quantity; lines by
// weight the boxes the ordered kilos make (a fraction of 0.0001 or more is a whole box), null when
// the product has no net weight; any other line its ordered quantity.
QVariant quantidadeItem(const ItemRelatorioExpedicao& item);
// The line's "Peso" as exact decimal text, or null: the shipped kilos when not 0; with nothing
// weighed, 0 for a line by reader that is shipped, the ordered kilos for a line by weight, and the
// ordered quantity times the net weight for any other.
QVariant pesoItem(const ItemRelatorioExpedicao& item);
// "1 - FUNDO" at the rear of the truck (the lowest loading order), "3 - PORTA" at the door (the
// highest), the order alone in between; empty when the line has no loading order.
QString descricaoOrdemCarregamento(const QVariant& ordem, const QVariant& fundo, const QVariant& porta);
QString textoQuantidadeItem(const ItemRelatorioExpedicao& item);  // "#,##0.###"
QString textoPesoItem(const ItemRelatorioExpedicao& item);        // "#,##0.00"
// "(S/LEITOR)" for a line shipped without reader.
QString tipoEmbarque(const ItemRelatorioExpedicao& item);

// The lowest and highest loading order of the lines (null when none has one).
QVariant fundoCarga(const QVector<ItemRelatorioExpedicao>& itens);
QVariant portaCarga(const QVector<ItemRelatorioExpedicao>& itens);
// Per line of a manifest (in print order): whether the loading order, customer code and fantasy
// name print, i.e. the first line of the manifest and every line whose loading order differs
// from the line before.
QVector<bool> clienteVisivel(const QVector<ItemRelatorioExpedicao>& itens);
// Per line: whether its background is shaded (the first line of each order, the third, ...).
QVector<bool> linhaSombreada(const QVector<ItemRelatorioExpedicao>& itens);
// The criterion fields a line's criteria block shows, by the line's first criterion, from the
// left: "DATA_INICIAL", "DATA_FINAL", "QUANTIDADE", "DESC_QUALIDADE", "DESC_CLASSIFICACAO",
// "NUMERO_LOTE".
QStringList camposCriterio(const QString& criterio);
QString tituloCampoCriterio(const QString& campo);

// --- Product summaries -------------------------------------------------------------------------
struct ProdutoResumo {
  QVariant codigoProduto;
  QString descricaoProduto;
  QVariant quantidade;  // exact decimal text, null when no line gave a quantity
  QVariant peso;        // exact decimal text
  int linha = 0;        // 1 on the first, third, fifth... row
};
struct ResumoProdutos {
  QVector<ProdutoResumo> produtos;  // by description
  QVariant quantidadeAcumulada;
  QVariant pesoAcumulado;
};
// The boxes (pecas false: ESPECIE_VOLUME not "PC") or pieces (pecas true: "PC") summary over the
// lines by unit ("U") and by weight ("P"); lines of products without ESPECIE_VOLUME are in
// neither.
ResumoProdutos resumirProdutos(const QVector<ItemRelatorioExpedicao>& itens, bool pecas);
// "Total Geral": the two accumulated quantities ("0.00") and weights (",0.000"), null read as 0.
QString textoQuantidadeGeral(const ResumoProdutos& caixas, const ResumoProdutos& pecas);
QString textoPesoGeral(const ResumoProdutos& caixas, const ResumoProdutos& pecas);

// --- The report --------------------------------------------------------------------------------
// A4 portrait, margins 6.35 mm: the page header (logo, title with the page's manifest, company,
// family and group), one block per manifest on a page of its own with its order lines, criteria,
// observations and the product summaries, and the page footer with the signature lines.
Relatorio montarRelatorioExpedicao(const DadosRelatorioExpedicao& dados);

}  // namespace kovra
