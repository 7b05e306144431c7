/*
 * Builds the physical stock consultation: a form with three header labels, a four-column tree and
 * a bold total label, backed by a grouped stock query whose parameters are read from the form's
 * fields each time it opens. consultar reads the warehouse and product names into a header,
 * reopens the query and walks its ordered rows once. It opens a chamber node and an address node
 * whenever the name changes and adds counts and weights at three levels. relatorio turns the same
 * rows and header into a tabular report with chamber and address groups and a grand summary.
 * abrirConsultaEstoqueFisico checks and resolves the product code, sets the base date, warehouse
 * and product, runs consultar and then executar.
 */
#include "forms/U_ConsultaEstoqueFisico.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "forms/Formatacao.h"
#include "foundation/Dialogos.h"
#include "foundation/Erros.h"
#include "foundation/U_Datamodule_Library.h"

namespace kovra {

TF_Consult_Form5::TF_Consult_Form5(QWidget* pai) : TF_Single_Form5(pai) {}

TF_ConsultaEstoqueFisico::TF_ConsultaEstoqueFisico(QWidget* pai) : TF_Consult_Form5(pai) {
  setObjectName(QStringLiteral("F_ConsultaEstoqueFisico"));
  setWindowTitle(QStringLiteral("Consulta Estoque Físico"));
  resize(760, 520);
  auto layout = new QVBoxLayout(corpo());
  L_Almoxarifado = new QLabel(corpo());
  L_Produto = new QLabel(corpo());
  L_DataBase = new QLabel(corpo());
  for (QLabel* l : {L_Almoxarifado, L_Produto, L_DataBase}) layout->addWidget(l);
  Arvore = new QTreeWidget(corpo());
  Arvore->setObjectName(QStringLiteral("Arvore"));
  Arvore->setHeaderLabels({QStringLiteral("Câmara / Endereço / Data Produção"), QStringLiteral("SIF"),
                           QStringLiteral("CX"), QStringLiteral("KG")});
  Arvore->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  Arvore->header()->setStretchLastSection(false);
  Arvore->setColumnWidth(1, 80);
  Arvore->setColumnWidth(2, 70);
  Arvore->setColumnWidth(3, 120);
  layout->addWidget(Arvore, 1);
  L_Total = new QLabel(corpo());
  L_Total->setAlignment(Qt::AlignRight);
  QFont negrito = L_Total->font();
  negrito.setBold(true);
  L_Total->setFont(negrito);
  layout->addWidget(L_Total);

  // The query groups by chamber, address, production date and inspection number, counting units
  // and summing weight. A unit counts only when it is not cancelled, not shipped, labelled on or
  // before the base date, and still in stock at that date. The ORDER BY on the same four columns
  // lets consultar detect a group change by comparing each row with the node before it.
  Q_Estoque = new ConjuntoDados(this);
  Q_Estoque->SQL
      << QStringLiteral("SELECT COALESCE(v.numero_camara || ' - ' || v.descricao_camara, v.descricao_camara,")
      << QStringLiteral("                v.numero_camara, 'NENHUMA') AS camara,")
      << QStringLiteral("       COALESCE(v.endereco_almoxarifado, 'NENHUM') AS endereco,")
      << QStringLiteral("       v.data_producao::date AS data_producao,")
      << QStringLiteral("       v.codigo_sif,")
      << QStringLiteral("       count(*) AS cx,")
      << QStringLiteral("       COALESCE(sum(v.peso), 0) AS kg")
      << QStringLiteral("  FROM kovra.v_posicao_etiqueta v")
      << QStringLiteral(" WHERE v.codigo_empresa = :EMPRESA")
      << QStringLiteral("   AND v.codigo_almoxarifado = :ALMOXARIFADO")
      << QStringLiteral("   AND v.sequencial_produto = :PRODUTO")
      << QStringLiteral("   AND v.cancelado = 0")
      << QStringLiteral("   AND v.expedido = 0")
      << QStringLiteral("   AND v.data_etiqueta <= :DATA_BASE")
      << QStringLiteral("   AND (v.data_movimentacao_saida IS NULL OR v.data_movimentacao_saida > :DATA_BASE)")
      << QStringLiteral(" GROUP BY 1, 2, 3, 4")
      << QStringLiteral(" ORDER BY 1, 2, 3, 4");
  // The parameters are filled at each open, so the reopen in consultar uses the current
  // almoxarifado, produto and dataBase, not the values they had at construction.
  Q_Estoque->antesDeAbrir = [this](ConjuntoDados& q) {
    q.param(QStringLiteral("EMPRESA"), EmpresaAtual());
    q.param(QStringLiteral("ALMOXARIFADO"), almoxarifado);
    q.param(QStringLiteral("PRODUTO"), produto);
    q.param(QStringLiteral("DATA_BASE"), dataBase);
  };
}

void TF_ConsultaEstoqueFisico::consultar() {
  // The head: warehouse as code - name, product as code - description, base date.
  Consulta cab;
  // The single-row derived table with a LEFT JOIN makes the header query return one row even when
  // no product matches. The warehouse name comes from a scalar subquery and is null when no
  // warehouse matches.
  cab.add(QStringLiteral("SELECT (SELECT a.nome FROM kovra_mat.almoxarifado a"))
      .add(QStringLiteral("         WHERE a.codigo_empresa = :EMPRESA AND a.codigo_almoxarifado = :ALMOXARIFADO) AS nome_almoxarifado,"))
      .add(QStringLiteral("       p.codigo_produto, substr(p.descricao, 1, 150) AS descricao"))
      .add(QStringLiteral("  FROM (SELECT 1) x LEFT JOIN kovra_ven.produto p ON p.sequencial_produto = :PRODUTO"));
  cab.param(QStringLiteral("EMPRESA"), EmpresaAtual());
  cab.param(QStringLiteral("ALMOXARIFADO"), almoxarifado);
  cab.param(QStringLiteral("PRODUTO"), produto);
  cab.abrir();
  // Example: warehouse 3 named CENTRAL gives "3 - CENTRAL". A missing name leaves "3 - ", because
  // a null QVariant converts to an empty string.
  const QString almox = almoxarifado.toString() + QStringLiteral(" - ") + cab.campo(QStringLiteral("NOME_ALMOXARIFADO")).toString();
  const QString prod = cab.campo(QStringLiteral("CODIGO_PRODUTO")).toString() + QStringLiteral(" - ") +
                       cab.campo(QStringLiteral("DESCRICAO")).toString();
  // m_cabecalho is kept for relatorio, so the report repeats the header of the last consultar
  // call.
  m_cabecalho = {QStringLiteral("Almoxarifado: ") + almox, QStringLiteral("Produto: ") + prod,
                 QStringLiteral("Data Base: ") + formatarData(dataBase)};
  L_Almoxarifado->setText(m_cabecalho[0]);
  L_Produto->setText(m_cabecalho[1]);
  L_DataBase->setText(m_cabecalho[2]);

  Q_Estoque->reabrir();
  Arvore->clear();
  // camara and endereco are the group nodes still open. A group is closed by writing its totals
  // into columns 2 and 3 of its node once its rows end.
  QTreeWidgetItem* camara = nullptr;
  QTreeWidgetItem* endereco = nullptr;
  // Weights are added with SomaDecimal so that decimal values sum exactly. Unit counts are whole
  // numbers summed in qint64.
  SomaDecimal kgCamara, kgEndereco, kgTotal;
  qint64 cxCamara = 0, cxEndereco = 0, cxTotal = 0;
  auto fecharEndereco = [&] {
    if (!endereco) return;
    endereco->setText(2, formatarNumero(cxEndereco, MascaraCX));
    endereco->setText(3, formatarNumero(kgEndereco.texto(), MascaraKG));
  };
  auto fecharCamara = [&] {
    if (!camara) return;
    camara->setText(2, formatarNumero(cxCamara, MascaraCX));
    camara->setText(3, formatarNumero(kgCamara.texto(), MascaraKG));
  };
  QFont negrito = Arvore->font();
  negrito.setBold(true);
  for (int i = 0; i < Q_Estoque->quantidade(); ++i) {
    const QString nomeCamara = Q_Estoque->campo(i, QStringLiteral("CAMARA")).toString();
    const QString nomeEndereco = Q_Estoque->campo(i, QStringLiteral("ENDERECO")).toString();
    // A new chamber closes the address before the chamber. It also resets endereco to null, so the
    // next check opens a fresh address even when the name repeats. Example: rows (A, X), (A, Y),
    // (B, X) give A→X, A→Y and B→X.
    if (!camara || camara->text(0) != nomeCamara) {
      fecharEndereco();
      fecharCamara();
      camara = new QTreeWidgetItem(Arvore, {nomeCamara});
      for (int c = 0; c < 4; ++c) camara->setFont(c, negrito);
      endereco = nullptr;
      kgCamara = {};
      cxCamara = 0;
    }
    // Comparing only the node text works because the rows arrive sorted by chamber, then address.
    // Unsorted rows would split one group into several nodes.
    if (!endereco || endereco->text(0) != nomeEndereco) {
      fecharEndereco();
      endereco = new QTreeWidgetItem(camara, {nomeEndereco});
      kgEndereco = {};
      cxEndereco = 0;
    }
    const QVariant cx = Q_Estoque->campo(i, QStringLiteral("CX"));
    const QVariant kg = Q_Estoque->campo(i, QStringLiteral("KG"));
    auto linha = new QTreeWidgetItem(endereco);
    linha->setText(0, formatarValor(Q_Estoque->campo(i, QStringLiteral("DATA_PRODUCAO"))));
    linha->setText(1, Q_Estoque->campo(i, QStringLiteral("CODIGO_SIF")).toString());
    linha->setText(2, formatarValor(cx, MascaraCX));
    linha->setText(3, formatarValor(kg, MascaraKG));
    // A count that does not convert to a number adds 0 to the totals.
    const qint64 n = cx.toLongLong();
    cxEndereco += n;
    cxCamara += n;
    cxTotal += n;
    kgEndereco.somar(kg);
    kgCamara.somar(kg);
    kgTotal.somar(kg);
  }
  // The last address and chamber never see a change of name, so they are closed here, address
  // first.
  fecharEndereco();
  fecharCamara();
  // Alignment is set once every item exists; the iterator visits group nodes and detail rows at
  // all levels.
  for (QTreeWidgetItemIterator it(Arvore); *it; ++it) {
    (*it)->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    (*it)->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
  }
  Arvore->expandAll();
  L_Total->setText(QStringLiteral("Total   CX: ") + formatarNumero(cxTotal, MascaraCX) + QStringLiteral("   KG: ") +
                   formatarNumero(kgTotal.texto(), MascaraKG));
}

Relatorio TF_ConsultaEstoqueFisico::relatorio() const {
  DadosListagem d;
  d.titulo = windowTitle();
  d.cabecalho = m_cabecalho;
  using T = ColunaRelatorio::Total;
  // The column fields match the query's aliases; CX and KG are summed per group and in the summary
  // with the same masks as the tree.
  d.colunas = {{QStringLiteral("DATA_PRODUCAO"), QStringLiteral("Data Produção"), 40, Qt::AlignLeft, {}, T::Nenhum, {}, {}},
               {QStringLiteral("CODIGO_SIF"), QStringLiteral("SIF"), 30, Qt::AlignLeft, {}, T::Nenhum, {}, {}},
               {QStringLiteral("CX"), QStringLiteral("CX"), 30, Qt::AlignRight, MascaraCX, T::Soma, {}, {}},
               {QStringLiteral("KG"), QStringLiteral("KG"), 40, Qt::AlignRight, MascaraKG, T::Soma, {}, {}}};
  GrupoRelatorio camara, endereco;
  camara.campos = {QStringLiteral("CAMARA")};
  camara.titulo = [](const QVariantMap& l) { return QStringLiteral("Câmara: ") + valorLinha(l, QStringLiteral("CAMARA")).toString(); };
  // The address group also lists CAMARA, so the same address name under two chambers still starts
  // a new group.
  endereco.campos = {QStringLiteral("CAMARA"), QStringLiteral("ENDERECO")};
  endereco.titulo = [](const QVariantMap& l) {
    return QStringLiteral("Endereço: ") + valorLinha(l, QStringLiteral("ENDERECO")).toString();
  };
  d.grupos = {camara, endereco};
  d.sumario = true;
  // The rows are whatever Q_Estoque holds now, so consultar must have run for the report to match
  // the screen.
  d.linhas = linhasDe(*Q_Estoque);
  return montarListagem(d);
}

void abrirConsultaEstoqueFisico(const QString& codigoProduto, const QVariant& almoxarifadoPadrao, QWidget* pai) {
  // A blank product code warns and aborts before any form is built.
  if (codigoProduto.trimmed().isEmpty()) {
    aviso(QStringLiteral("Atenção! É necessário selecionar um produto para efetuar a consulta!"));
    abortar();
  }
  // The field holds a product code (a number); anything else finds no product.
  static const QRegularExpression numero(QStringLiteral("^\\d{1,18}$"));
  QVariant produto;
  if (numero.match(codigoProduto.trimmed()).hasMatch())
    produto = BuscaValor(QStringLiteral("KOVRA_VEN.PRODUTO"), QStringLiteral("SEQUENCIAL_PRODUTO"),
                         QStringLiteral("CODIGO_PRODUTO"), codigoProduto.trimmed().toLongLong());
  TF_ConsultaEstoqueFisico f(pai);
  // The base date is the server's time, not the local clock.
  f.dataBase = DataHoraServidor();
  f.almoxarifado = almoxarifadoPadrao;
  f.produto = produto;
  f.consultar();
  f.executar();
}

}  // namespace kovra
