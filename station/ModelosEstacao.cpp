/*
 * Shows a station list unchanged except for colour, alignment and number text. `data` asks the
 * list for the row's fields by name and passes the values to the colour rule of the Pedidos, Itens
 * or Composicao grid. Every other role and column falls through to the identity proxy. The current
 * order's SEFAZ situation comes from the `situacaoSefazPedido` callback, which is read on each
 * call, so the model holds no copy of it.
 */
#include "station/ModelosEstacao.h"

#include <QBrush>

#include "forms/Formatacao.h"
#include "foundation/Dados.h"
#include "foundation/Valores.h"
#include "station/RegrasEstacao.h"

namespace kovra {

namespace {
// Columns aligned right. All of them except NUMERO_PEDIDO and ORDEM_CARREGAMENTO are also
// reformatted as numbers.
const QStringList CamposNumericos = {QStringLiteral("QUANTIDADE"),         QStringLiteral("PESADO"),
                                     QStringLiteral("RESTANTE"),           QStringLiteral("QUANTIDADE_MINIMA"),
                                     QStringLiteral("QUANTIDADE_MAXIMA"),  QStringLiteral("QUANTIDADE_EXPEDIDO"),
                                     QStringLiteral("QUANTIDADE_PEDIDA"),  QStringLiteral("QUANTIDADE_EXPEDIDA"),
                                     QStringLiteral("PESO_EXPEDIDO"),      QStringLiteral("ORDEM_CARREGAMENTO"),
                                     QStringLiteral("NUMERO_PEDIDO")};
}  // namespace

ModeloGradeEstacao::ModeloGradeEstacao(Grade grade, ConjuntoDados* lista, QObject* pai)
    : QIdentityProxyModel(pai), m_grade(grade), m_lista(lista) {
  setSourceModel(lista);
}

QVariant ModeloGradeEstacao::data(const QModelIndex& i, int role) const {
  // An invalid index, or a model with no list, gets the source's plain data.
  if (!i.isValid() || !m_lista) return QIdentityProxyModel::data(i, role);
  const int r = i.row();
  const QString campo = m_lista->campoDaColuna(i.column());
  auto valor = [&](const char* nome) { return m_lista->campo(r, QString::fromLatin1(nome)); };
  // When the callback is unset, the situation is an empty string.
  const QString sefaz = situacaoSefazPedido ? situacaoSefazPedido() : QString();
  if (role == Qt::ForegroundRole) {
    switch (m_grade) {
      case Grade::Pedidos: {
        const auto cor = corPedido(valor("SITUACAO_SEFAZ_EXPEDICAO").toString(), inteiro(valor("EXPEDIDOS")),
                                   inteiro(valor("LIBERADO")), inteiro(valor("TEM_ITEM_LOTE")));
        // When the rule gives no colour, the order keeps the view's default text colour.
        return cor ? QVariant(QBrush(*cor)) : QVariant();
      }
      case Grade::Itens:
        return QBrush(corItem(sefaz, inteiro(valor("EXPEDIDO")), inteiro(valor("LIBERADO")), inteiro(valor("TEM_ITEM_LOTE"))));
      case Grade::Composicao:
        return QBrush(corComposicao(sefaz, valor("QUANTIDADE_PEDIDA"), valor("QUANTIDADE_EXPEDIDA")));
    }
  }
  // Lines whose COMPOSICAO is above zero get the composition background, whatever their text
  // colour.
  if (role == Qt::BackgroundRole && m_grade == Grade::Itens && inteiro(valor("COMPOSICAO")) > 0)
    return QBrush(CorEstacao::FundoComposicao);
  if (role == Qt::TextAlignmentRole && CamposNumericos.contains(campo)) return int(Qt::AlignRight | Qt::AlignVCenter);
  if (role == Qt::DisplayRole && CamposNumericos.contains(campo) && campo != QLatin1String("NUMERO_PEDIDO") &&
      campo != QLatin1String("ORDEM_CARREGAMENTO")) {
    const QVariant v = m_lista->campo(r, campo);
    if (v.isNull()) return {};
    // Weights with three decimals; counts of units, boxes and components as whole numbers.
    const bool peso = campo == QLatin1String("PESO_EXPEDIDO") ||
                      (m_grade == Grade::Itens && valor("TIPO_UNIDADE_MEDIDA").toString() != QLatin1String("U") &&
                       campo != QLatin1String("QUANTIDADE_EXPEDIDO"));
    // Example: on a line whose unit is not "U", PESADO uses ",0.000", while QUANTIDADE_EXPEDIDO on
    // the same line stays ",0". Every field of a "U" line uses ",0", except PESO_EXPEDIDO, which
    // uses ",0.000" in every grid.
    return formatarValor(v, peso ? QStringLiteral(",0.000") : QStringLiteral(",0"));
  }
  return QIdentityProxyModel::data(i, role);
}

}  // namespace kovra
