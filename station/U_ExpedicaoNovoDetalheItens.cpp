/*
 * Builds two read-only views of shipped records: one order line's records with their totals, and a
 * manifest's record count by kind of volume. Each constructor sets up a ConjuntoDados with its
 * captions, a grid bound to it that selects one row at a time, and the summary labels. Each
 * carregar then sets the query, binds its one parameter, reopens the data set and recomputes the
 * summary from the rows it read. carregar writes into labels the constructor creates, so it must
 * run after construction.
 */
#include "station/U_ExpedicaoNovoDetalheItens.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "devices/Peso.h"
#include "forms/Formatacao.h"
#include "foundation/Dados.h"
#include "station/DadosEstacao.h"

namespace kovra {

namespace {
// Each grid is read-only and selects one whole row. The highlighted text is white in the inactive
// colour group too, so the selected row looks the same when the grid loses focus.
QTableView* gradeSomenteLeitura(QWidget* pai, const QString& nome) {
  auto* g = new QTableView(pai);
  g->setObjectName(nome);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->verticalHeader()->hide();
  QPalette p = g->palette();
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
  g->setPalette(p);
  return g;
}

// Records shipped from a reception are blue, the others black.
class ModeloItensExpedidos : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  // The data set the colour is read from. Rows are passed through unchanged, which holds because
  // an identity proxy keeps the source's row order. While this is null, every role comes from the
  // source.
  ConjuntoDados* lista = nullptr;
  QVariant data(const QModelIndex& i, int role) const override {
    // Only the foreground role is replaced. A record whose ID_ITEM_RECEPCAO_PRODUTO is null is
    // drawn black.
    if (lista && i.isValid() && role == Qt::ForegroundRole)
      return QBrush(lista->campo(i.row(), QStringLiteral("ID_ITEM_RECEPCAO_PRODUTO")).isNull() ? Qt::black : Qt::blue);
    return QIdentityProxyModel::data(i, role);
  }
};

// A null field counts as a zero weight, and so does text that Peso::deTexto cannot parse. A bad
// value therefore drops out of the sums instead of stopping the load.
Peso peso(const QVariant& v) { return v.isNull() ? Peso() : Peso::deTexto(v.toString()).value_or(Peso()); }
}  // namespace

TF_ExpedicaoNovoDetalheItens::TF_ExpedicaoNovoDetalheItens(QWidget* pai) : TF_Single_Form(pai) {
  setObjectName(QStringLiteral("F_ExpedicaoNovoDetalheItens"));
  setWindowTitle(QStringLiteral("Detalhes Itens Expedidos"));
  auto* raiz = new QVBoxLayout(corpo());
  lblProduto = new QLabel(corpo());
  raiz->addWidget(lblProduto);
  Q_Itens = new ConjuntoDados(this);
  // ID_ITEM_RECEPCAO_PRODUTO is selected but left out of this list. Only the colour proxy reads
  // it.
  Q_Itens->colunasVisiveis = {QStringLiteral("QUANTIDADE"), QStringLiteral("PESO"), QStringLiteral("NUMERO_CAIXA"),
                              QStringLiteral("DATA_PRODUCAO"), QStringLiteral("ID_LOTE"), QStringLiteral("CODIGO_PRODUTO")};
  // ID_LOTE is the column captioned "Código Barra".
  Q_Itens->titulos = {{QStringLiteral("QUANTIDADE"), QStringLiteral("Qtde")},
                      {QStringLiteral("PESO"), QStringLiteral("Peso")},
                      {QStringLiteral("NUMERO_CAIXA"), QStringLiteral("Número Caixa")},
                      {QStringLiteral("DATA_PRODUCAO"), QStringLiteral("Data Produção")},
                      {QStringLiteral("ID_LOTE"), QStringLiteral("Código Barra")},
                      {QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("Produto")}};
  // Only PESO's display text is formatted, to three decimals. Every other field and role gets an
  // empty result from this formatter.
  Q_Itens->formatador = [](const QString& campo, const QVariant& v, int role) -> QVariant {
    if (role == Qt::DisplayRole && campo == QLatin1String("PESO") && !v.isNull())
      return formatarValor(v, QStringLiteral(",0.000"));
    return {};
  };
  auto* modelo = new ModeloItensExpedidos(this);
  modelo->lista = Q_Itens;
  modelo->setSourceModel(Q_Itens);
  Grade = gradeSomenteLeitura(corpo(), QStringLiteral("Grade"));
  Grade->setModel(modelo);
  raiz->addWidget(Grade, 1);
  auto* totais = new QFormLayout;
  // Each label is created through a pointer to its member, so the five members are set and added
  // to the form in this order.
  for (auto [rotulo, l] : {std::pair{QStringLiteral("Quantidade Total"), &lblQuantidadeTotal},
                           std::pair{QStringLiteral("Peso Total"), &lblPesoTotal},
                           std::pair{QStringLiteral("Peso Médio"), &lblPesoMedio},
                           std::pair{QStringLiteral("Quantidade Restante"), &lblQuantidadeRestante},
                           std::pair{QStringLiteral("Peso Restante"), &lblPesoRestante}}) {
    *l = new QLabel(corpo());
    (*l)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totais->addRow(rotulo, *l);
  }
  raiz->addLayout(totais);
  resize(720, 460);
}

void TF_ExpedicaoNovoDetalheItens::carregar(qint64 item, const QString& produto, const QVariant& restante, bool porPeso) {
  lblProduto->setText(QStringLiteral("Produto: ") + produto);
  // The records are listed newest first by id_item_pedido_lote. The LEFT JOIN keeps records whose
  // product row is missing; their CODIGO_PRODUTO is then null.
  Q_Itens->SQL = {PRG_ESTACAO + QStringLiteral(" SELECT ipl.quantidade, ipl.peso, ipl.numero_caixa, ipl.data_producao,"),
                  QStringLiteral("        ipl.id_lote, pr.codigo_produto, ipl.id_item_recepcao_produto"),
                  QStringLiteral("   FROM kovra_ven.item_pedido_lote ipl"),
                  QStringLiteral("   LEFT JOIN kovra_ven.produto pr ON pr.sequencial_produto = ipl.sequencial_produto"),
                  QStringLiteral("  WHERE ipl.sequencial_item_pedido = :ITEM"),
                  QStringLiteral("  ORDER BY ipl.id_item_pedido_lote DESC")};
  Q_Itens->param(QStringLiteral("ITEM"), item);
  // The data set is closed before it is opened, so a second call reruns the new SQL and parameter
  // on a data set an earlier call left open.
  Q_Itens->fechar();
  Q_Itens->abrir();
  // The sums are added as Peso values. The conversion to double happens only for the average and
  // the remainders.
  Peso quantidade, total;
  for (int i = 0; i < Q_Itens->quantidade(); ++i) {
    quantidade = quantidade + peso(Q_Itens->campo(i, QStringLiteral("QUANTIDADE")));
    total = total + peso(Q_Itens->campo(i, QStringLiteral("PESO")));
  }
  // Exact sums; the average and the remainders are shown rounded to their formats.
  const double q = double(quantidade.valorInterno()) / Peso::Escala;
  const double t = double(total.valorInterno()) / Peso::Escala;
  // When the quantity is zero the average is zero, which avoids a division by zero. For example,
  // 10 units weighing 25.000 give an average of 2.500.
  const double medio = q == 0 ? 0 : t / q;
  // The remainder is read through its text form, so a null or non-numeric value becomes 0.
  const double resto = restante.toString().toDouble();
  lblQuantidadeTotal->setText(formatarNumero(quantidade.texto(9), QStringLiteral("0")));
  lblPesoTotal->setText(formatarNumero(total.texto(9), QStringLiteral(",0.000")));
  lblPesoMedio->setText(formatarNumero(medio, QStringLiteral(",0.000")));
  // When the line is by weight, the remainder is a weight and the quantity is derived from it:
  // 50.000 at an average of 2.500 gives 20. With an average of 0, the weight itself is shown as
  // the quantity. Otherwise the remainder is a count, and its weight is average × count: 8 × 2.500
  // = 20.000.
  if (porPeso) {
    lblPesoRestante->setText(formatarNumero(resto, QStringLiteral(",0.000")));
    lblQuantidadeRestante->setText(formatarNumero(medio == 0 ? resto : resto / medio, QStringLiteral("0")));
  } else {
    lblQuantidadeRestante->setText(formatarNumero(resto, QStringLiteral("0")));
    lblPesoRestante->setText(formatarNumero(medio * resto, QStringLiteral(",0.000")));
  }
}

TF_Expedidos::TF_Expedidos(QWidget* pai) : TF_Single_Form(pai) {
  setObjectName(QStringLiteral("F_Expedidos"));
  setWindowTitle(QStringLiteral("Expedidos"));
  auto* raiz = new QVBoxLayout(corpo());
  Q_Expedidos = new ConjuntoDados(this);
  Q_Expedidos->titulos = {{QStringLiteral("ESPECIE_VOLUME"), QStringLiteral("Unidade")},
                          {QStringLiteral("QUANTIDADE"), QStringLiteral("Quantidade")}};
  Grade = gradeSomenteLeitura(corpo(), QStringLiteral("Grade"));
  Grade->setModel(Q_Expedidos);
  raiz->addWidget(Grade, 1);
  lblTotal = new QLabel(corpo());
  lblTotal->setStyleSheet(QStringLiteral("QLabel { color: navy; font-weight: bold; }"));
  lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  raiz->addWidget(lblTotal);
  resize(360, 320);
}

void TF_Expedidos::carregar(qint64 romaneio) {
  // Counts the lot records of every order on the manifest, grouped by the product's
  // especie_volume. Records with no product row fall into one group whose kind is null.
  Q_Expedidos->SQL = {PRG_ESTACAO + QStringLiteral(" SELECT pr.especie_volume, count(*) AS quantidade"),
                      QStringLiteral("   FROM kovra_ven.pedido p"),
                      QStringLiteral("   JOIN kovra_ven.item_pedido i ON i.sequencial_pedido = p.sequencial_pedido"),
                      QStringLiteral("   JOIN kovra_ven.item_pedido_lote ipl ON ipl.sequencial_item_pedido = i.sequencial_item_pedido"),
                      QStringLiteral("   LEFT JOIN kovra_ven.produto pr ON pr.sequencial_produto = ipl.sequencial_produto"),
                      QStringLiteral("  WHERE p.sequencial_romaneio = :ROMANEIO"),
                      QStringLiteral("  GROUP BY pr.especie_volume ORDER BY pr.especie_volume")};
  Q_Expedidos->param(QStringLiteral("ROMANEIO"), romaneio);
  Q_Expedidos->fechar();
  Q_Expedidos->abrir();
  qint64 total = 0;
  // The total is the sum of the group counts, which is every lot record the query counted for the
  // manifest.
  for (int i = 0; i < Q_Expedidos->quantidade(); ++i) total += Q_Expedidos->campo(i, QStringLiteral("QUANTIDADE")).toLongLong();
  lblTotal->setText(QStringLiteral("Total Expedido: ") + QString::number(total));
}

}  // namespace kovra
