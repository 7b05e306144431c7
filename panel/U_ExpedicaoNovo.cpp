/*
 * Runs the shipping panel: a window listing one company's manifests for a period and a set of
 * situations, with the operations that act on the selected rows. montarTela builds the widgets,
 * the queries and the signal wiring once, at construction. showEvent calls iniciar on the first
 * show only; it reads the configuration, fills the companies, picks the label printer port, sets
 * the period and opens the list. Each filter change then goes through atualizarLista, which
 * reopens the manifest list and both parameter queries. The grid's current row and Q_Romaneio's
 * current record follow each other through the connections, gated by m_estadoLinhaLigado, and
 * estadoLinha enables the operations from the current row.
 */
#include "panel/U_ExpedicaoNovo.h"

#include <QPointer>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSettings>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/Formatacao.h"
#include "forms/U_ExpedicaoLogin.h"
#include "foundation/Dados.h"
#include "foundation/Dialogos.h"
#include "foundation/Rotinas.h"
#include "foundation/U_Datamodule_Library.h"
#include "foundation/Valores.h"
#include "panel/CargaMaxima.h"
#include "panel/EstornoEncerramento.h"
#include "panel/Fechamento.h"

namespace kovra {

namespace {
// Green marks a concluded manifest, blue one in process, black a pending one, both in the grid and
// on the situation check boxes.
const QColor Verde(0, 128, 0);
const QColor Azul(0, 0, 255);
const QColor Preto(0, 0, 0);

// The manifest list's model for the grid: text colours by situation, counts right-aligned.
class ModeloRomaneios : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  // Must be the same list as the source model: the proxy keeps row numbers, and rows and fields
  // are looked up in it by index.
  ConjuntoDados* lista = nullptr;
  QVariant data(const QModelIndex& i, int role) const override {
    if (lista && i.isValid()) {
      const QString campo = lista->campoDaColuna(i.column());
      // Every column of a row takes the colour of the row's situation, from its four counts.
      if (role == Qt::ForegroundRole) {
        const int r = i.row();
        return QBrush(corRomaneio(inteiro(lista->campo(r, QStringLiteral("PEDIDOS"))),
                                  inteiro(lista->campo(r, QStringLiteral("EXPEDIDOS"))),
                                  inteiro(lista->campo(r, QStringLiteral("FATURADOS"))),
                                  inteiro(lista->campo(r, QStringLiteral("TEM_ITEM_LOTE")))));
      }
      if (role == Qt::TextAlignmentRole && (campo == QLatin1String("PEDIDOS") || campo == QLatin1String("EXPEDIDOS")))
        return int(Qt::AlignRight | Qt::AlignVCenter);
      // The manifest date is shown as a date only, and a null date as nothing.
      if (role == Qt::DisplayRole && campo == QLatin1String("DATA")) {
        const QVariant v = lista->campo(i.row(), campo);
        return v.isNull() ? QVariant() : QVariant(v.toDateTime().toString(QStringLiteral("dd/MM/yyyy")));
      }
    }
    return QIdentityProxyModel::data(i, role);
  }
};

// Visible columns of the grid; ordenarPor also accepts only these names before putting one into
// the ORDER BY.
const QStringList ColunasGrade = {QStringLiteral("DATA"),
                                  QStringLiteral("SEQUENCIAL_ROMANEIO"),
                                  QStringLiteral("PLACA_VEICULO"),
                                  QStringLiteral("REGIAO_NOME"),
                                  QStringLiteral("FANTASIA_REPRESENTANTE"),
                                  QStringLiteral("OBSERVACAO"),
                                  QStringLiteral("PEDIDOS"),
                                  QStringLiteral("EXPEDIDOS")};
}  // namespace

// --- Plain decisions -----------------------------------------------------------------------------
QString situacaoRomaneio(qint64 pedidos, qint64 expedidos, qint64 faturados, qint64 temItemLote) {
  // Same decision, in the same order, as the CASE in the manifest query. Pedidos 5, expedidos 5
  // gives CONCLUIDO; expedidos 0 with lot items gives PROCESSO; expedidos 0 without them gives
  // PENDENTE; expedidos 2 gives PROCESSO. A manifest with no orders has 0 = 0 and counts as
  // concluded.
  if (expedidos == pedidos || faturados == pedidos) return QStringLiteral("CONCLUIDO");
  if (expedidos == 0 && temItemLote > 0) return QStringLiteral("PROCESSO");
  if (expedidos == 0) return QStringLiteral("PENDENTE");
  return QStringLiteral("PROCESSO");
}

// The situation as a colour, case by case the same as situacaoRomaneio: concluded green, pending
// black, everything else blue.
QColor corRomaneio(qint64 pedidos, qint64 expedidos, qint64 faturados, qint64 temItemLote) {
  if (pedidos == expedidos || pedidos == faturados) return Verde;
  if (expedidos != 0) return Azul;
  return temItemLote <= 0 ? Preto : Azul;
}

// Joins the keys with commas, as {12, 7} gives "12,7"; an empty list gives empty text. The parts
// are formatted integers only.
QString montarClausulaIn(const QList<qint64>& chaves) {
  QStringList partes;
  for (qint64 c : chaves) partes << QString::number(c);
  return partes.join(',');
}

// CRLF between the two sentences of the message.
QString MensagemPainel::balancaNaoParametrizada(const QString& estacao) {
  return QStringLiteral("A balança não está parametrizada para a estação \"") + estacao + QStringLiteral("\".") +
         QStringLiteral("\r\n") +
         QStringLiteral("Acesse o programa \"Parâmetros de Produção\" e cadastre a balança dessa estação para continuar.");
}

QString MensagemPainel::clientesBloqueados(qint64 romaneio, const QString& mensagemConsulta) {
  return QStringLiteral("OPERAÇÃO NÃO PERMITIDA! O Romaneio (") + QString::number(romaneio) +
         QStringLiteral(") possui Cliente(s) Bloqueado(s). ") + QStringLiteral("\r\n") + mensagemConsulta;
}

// One shared set of hooks for the program, created on first use; each hook is tested before it is
// called.
GanchosExpedicao& ganchosExpedicao() {
  static GanchosExpedicao g;
  return g;
}

// --- The panel -----------------------------------------------------------------------------------
TF_ExpedicaoNovo::TF_ExpedicaoNovo(QWidget* pai) : TF_Single_Form(pai) {
  setObjectName(QStringLiteral("F_ExpedicaoNovo"));
  setWindowTitle(QStringLiteral("Expedição"));
  setWindowFlag(Qt::Window);
  // Widgets and queries only; no data is opened until the first show.
  montarTela();
  resize(1024, 700);
}

TF_ExpedicaoNovo::~TF_ExpedicaoNovo() = default;

// The detail and print operations exist only if their hooks are set when the panel is built;
// otherwise B_Detalhes, B_Imprimir, Detalhes1 and Imprimir1 stay null, and later code tests them.
void TF_ExpedicaoNovo::montarTela() {
  // Tool bar: the operations whose screens are present.
  if (ganchosExpedicao().criarEstacao) {
    B_Detalhes = adicionarBotao(QStringLiteral("B_Detalhes"), QStringLiteral("&Detalhes"),
                                QStringLiteral("Expedir o Romaneio Selecionado"));
    // Every handler runs inside protegido, like all the slots of this panel.
    connect(B_Detalhes, &QToolButton::clicked, this, [this] { protegido([this] { B_DetalhesClick(); }); });
  }
  if (ganchosExpedicao().abrirRelatorio) {
    B_Imprimir = adicionarBotao(QStringLiteral("B_Imprimir"), QStringLiteral("&Imprimir"),
                                QStringLiteral("Imprimir os Romaneios Selecionados"));
    connect(B_Imprimir, &QToolButton::clicked, this, [this] { protegido([this] { B_ImprimirClick(); }); });
  }
  B_Fechamento = adicionarBotao(QStringLiteral("B_Fechamento"), QStringLiteral("&Fechamento"),
                                QStringLiteral("Fechamento da Carga do Romaneio Selecionado"));
  connect(B_Fechamento, &QToolButton::clicked, this, [this] { protegido([this] { B_FechamentoClick(); }); });
  B_EstornarFechamento = adicionarBotao(QStringLiteral("B_EstornarFechamento"), QStringLiteral("&Estornar Fechamento"),
                                        QStringLiteral("Estornar o Fechamento de um Romaneio"));
  connect(B_EstornarFechamento, &QToolButton::clicked, this,
          [this] { protegido([this] { B_EstornarFechamentoClick(); }); });
  B_EncerrarRomaneio = adicionarBotao(QStringLiteral("B_EncerrarRomaneio"), MensagemEncerramento::Encerrar,
                                      MensagemEncerramento::DicaEncerrar);
  connect(B_EncerrarRomaneio, &QToolButton::clicked, this, [this] { protegido([this] { B_EncerrarRomaneioClick(); }); });
  // Shown at start-up only when the maximum-load check is on.
  B_LiberarCarga = adicionarBotao(QStringLiteral("B_LiberarCarga"), QStringLiteral("&Liberar Carga"),
                                  QStringLiteral("Liberar a Carga Máxima do Romaneio Selecionado"));
  B_LiberarCarga->hide();
  connect(B_LiberarCarga, &QToolButton::clicked, this, [this] { protegido([this] { B_LiberarCargaClick(); }); });

  auto* raiz = new QVBoxLayout(corpo());
  raiz->setContentsMargins(6, 6, 6, 6);

  auto* filtros = new QHBoxLayout;
  auto* grupoEmpresa = new QGroupBox(QStringLiteral("Empresa"), corpo());
  auto* colEmpresa = new QHBoxLayout(grupoEmpresa);
  DBLookupCombo_Empresa = new QComboBox(grupoEmpresa);
  DBLookupCombo_Empresa->setObjectName(QStringLiteral("DBLookupCombo_Empresa"));
  DBLookupCombo_Empresa->setMinimumWidth(320);
  colEmpresa->addWidget(DBLookupCombo_Empresa);
  filtros->addWidget(grupoEmpresa);

  auto* periodo = new QGroupBox(QStringLiteral("Período"), corpo());
  auto* lp = new QHBoxLayout(periodo);
  Data_Inicial = new QDateEdit(periodo);
  Data_Inicial->setObjectName(QStringLiteral("Data_Inicial"));
  Data_Final = new QDateEdit(periodo);
  Data_Final->setObjectName(QStringLiteral("Data_Final"));
  for (QDateEdit* d : {Data_Inicial, Data_Final}) {
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setCalendarPopup(true);
  }
  lp->addWidget(Data_Inicial);
  lp->addWidget(new QLabel(QStringLiteral("até"), periodo));
  lp->addWidget(Data_Final);
  filtros->addWidget(periodo);

  auto* situacao = new QGroupBox(QStringLiteral("Situação"), corpo());
  auto* ls = new QHBoxLayout(situacao);
  CB_Pendente = new QCheckBox(QStringLiteral("Pendente"), situacao);
  CB_Processo = new QCheckBox(QStringLiteral("Em processo"), situacao);
  CB_Concluido = new QCheckBox(QStringLiteral("Concluído"), situacao);
  CB_Pendente->setObjectName(QStringLiteral("CB_Pendente"));
  CB_Processo->setObjectName(QStringLiteral("CB_Processo"));
  CB_Concluido->setObjectName(QStringLiteral("CB_Concluido"));
  // Pending and in-process manifests are listed at first, concluded ones are not.
  CB_Pendente->setChecked(true);
  CB_Processo->setChecked(true);
  CB_Concluido->setChecked(false);
  // The check boxes take the grid's colours, so they double as its legend.
  const QList<QPair<QCheckBox*, QColor>> cores = {{CB_Pendente, Preto}, {CB_Processo, Azul}, {CB_Concluido, Verde}};
  for (const auto& [cb, cor] : cores) {
    QPalette p = cb->palette();
    p.setColor(QPalette::WindowText, cor);
    cb->setPalette(p);
    cb->setStyleSheet(QStringLiteral("QCheckBox { color: %1; font-weight: bold; }").arg(cor.name()));
    ls->addWidget(cb);
    // Clicking any box reopens the list; with all three unchecked, atualizarLista reports it and
    // closes the list.
    connect(cb, &QCheckBox::clicked, this, [this] { protegido([this] { atualizarLista(); }); });
  }
  filtros->addWidget(situacao);

  RG_EspecieEmbarque = new QGroupBox(QStringLiteral("Espécie de Embarque"), corpo());
  RG_EspecieEmbarque->setObjectName(QStringLiteral("RG_EspecieEmbarque"));
  auto* le = new QHBoxLayout(RG_EspecieEmbarque);
  // The button order is the index especieEmbarque returns: 0 Misto, 1 Caixas, 2 Tendal.
  for (const QString& t : {QStringLiteral("Misto"), QStringLiteral("Caixas"), QStringLiteral("Tendal")}) {
    auto* rb = new QRadioButton(t, RG_EspecieEmbarque);
    especiesEmbarque << rb;
    le->addWidget(rb);
  }
  especiesEmbarque.first()->setChecked(true);
  filtros->addWidget(RG_EspecieEmbarque);
  filtros->addStretch(1);
  raiz->addLayout(filtros);

  // The manifest list and the queries kept open for the station.
  Q_Empresa = new ConjuntoDados(this);
  Q_Empresa->setObjectName(QStringLiteral("Q_Empresa"));
  // Only companies for which the permission routine returns 1, ordered by the displayed name;
  // iniciar reads NOME and CODIGO_EMPRESA from it.
  Q_Empresa->SQL = {PRG_EXPEDICAO + QStringLiteral(" SELECT codigo_empresa,"),
                    QStringLiteral("        '(' || to_char(codigo_empresa, '09') || ') ' || razao_social AS nome"),
                    QStringLiteral("   FROM kovra_fis.empresa"),
                    QStringLiteral("  WHERE %1(codigo_empresa) = 1").arg(Rotina::PermissaoEmpresa),
                    QStringLiteral("  ORDER BY 2")};

  Q_Romaneio = new ConjuntoDados(this);
  Q_Romaneio->setObjectName(QStringLiteral("Q_Romaneio"));
  Q_Romaneio->atualizacoesEmCache = true;
  // The manifest header is written by its key as read; every post of a row is validated.
  Q_Romaneio->objetoAtualizacao = objetoAtualizacaoRomaneio();
  // Every row posted to the manifest list passes ValidaRomaneio first.
  Q_Romaneio->antesDeGravar = [](ConjuntoDados& q) { ValidaRomaneio(q); };
  Q_Romaneio->colunasVisiveis = ColunasGrade;
  Q_Romaneio->titulos = {{QStringLiteral("DATA"), QStringLiteral("Data")},
                         {QStringLiteral("SEQUENCIAL_ROMANEIO"), QStringLiteral("Romaneio")},
                         {QStringLiteral("PLACA_VEICULO"), QStringLiteral("Placa Veículo")},
                         {QStringLiteral("REGIAO_NOME"), QStringLiteral("Região Venda")},
                         {QStringLiteral("FANTASIA_REPRESENTANTE"), QStringLiteral("Vendedor")},
                         {QStringLiteral("OBSERVACAO"), QStringLiteral("Observação")},
                         {QStringLiteral("PEDIDOS"), QStringLiteral("Pedidos")},
                         {QStringLiteral("EXPEDIDOS"), QStringLiteral("Expedidos")}};
  Q_Romaneio->formatador = [](const QString& campo, const QVariant& v, int role) -> QVariant {
    if (role == Qt::DisplayRole && (campo == QLatin1String("QUANTIDADE_GANCHO") || campo == QLatin1String("QUANTIDADE_PALLET")))
      return v.isNull() ? QVariant() : QVariant(formatarValor(v, QStringLiteral("##,##0")));
    return {};
  };
  // Parameters and SQL are rebuilt on every open, so a new sort column or filter takes effect on
  // the next open or reabrir.
  Q_Romaneio->antesDeAbrir = [this](ConjuntoDados& q) {
    q.param(QStringLiteral("EMPRESA"), empresaSelecionada());
    q.param(QStringLiteral("DATA_INICIAL"), QDateTime(Data_Inicial->date(), QTime(0, 0)));
    q.param(QStringLiteral("DATA_FINAL"), QDateTime(Data_Final->date(), QTime(0, 0)));
    q.param(QStringLiteral("PENDENTE"), CB_Pendente->isChecked() ? QStringLiteral("PENDENTE") : QStringLiteral("NADA"));
    q.param(QStringLiteral("PROCESSO"), CB_Processo->isChecked() ? QStringLiteral("PROCESSO") : QStringLiteral("NADA"));
    q.param(QStringLiteral("CONCLUIDO"), CB_Concluido->isChecked() ? QStringLiteral("CONCLUIDO") : QStringLiteral("NADA"));
    // Situations computed as in situacaoRomaneio from per-manifest counts of orders, fully shipped
    // orders, invoiced shipped orders and lot items; cancelled manifests and orders are left out.
    // DATA_FINAL plus 0.99999 day covers the final day up to 23:59:59. An unchecked situation
    // binds NADA, which no CASE branch yields, so the IN drops it. CONSULTA_SEFAZ counts all the
    // manifest's orders. Ties, or no chosen column, fall back to manifest number, newest first.
    q.SQL = {
        PRG_EXPEDICAO + QStringLiteral(" SELECT * FROM ("),
        QStringLiteral(" SELECT l.*,"),
        QStringLiteral("        CASE WHEN l.expedidos = l.pedidos OR l.faturados = l.pedidos THEN 'CONCLUIDO'"),
        QStringLiteral("             WHEN l.expedidos = 0 AND l.tem_item_lote > 0 THEN 'PROCESSO'"),
        QStringLiteral("             WHEN l.expedidos = 0 THEN 'PENDENTE'"),
        QStringLiteral("             ELSE 'PROCESSO' END AS situacao"),
        QStringLiteral("   FROM ("),
        QStringLiteral("   SELECT r.*,"),
        QStringLiteral("          substr(r.observacoes, 1, 250) AS observacao,"),
        QStringLiteral("          (SELECT count(*) FROM kovra_ven.pedido p"),
        QStringLiteral("            WHERE p.sequencial_romaneio = r.sequencial_romaneio"),
        QStringLiteral("              AND p.situacao IS DISTINCT FROM 'C') AS pedidos,"),
        QStringLiteral("          (SELECT count(*) FROM kovra_ven.pedido p"),
        QStringLiteral("            WHERE p.sequencial_romaneio = r.sequencial_romaneio"),
        QStringLiteral("              AND p.situacao IS DISTINCT FROM 'C'"),
        QStringLiteral("              AND NOT EXISTS (SELECT 1 FROM kovra_ven.item_pedido ip"),
        QStringLiteral("                               WHERE ip.sequencial_pedido = p.sequencial_pedido"),
        QStringLiteral("                                 AND ip.expedido = 0)) AS expedidos,"),
        QStringLiteral("          (SELECT count(*) FROM kovra_ven.pedido p"),
        QStringLiteral("            WHERE p.sequencial_romaneio = r.sequencial_romaneio"),
        QStringLiteral("              AND p.situacao = 'F' AND p.expedido = 1) AS faturados,"),
        QStringLiteral("          (SELECT count(*) FROM kovra_ven.item_pedido_lote ipl"),
        QStringLiteral("             JOIN kovra_ven.item_pedido ip ON ip.sequencial_item_pedido = ipl.sequencial_item_pedido"),
        QStringLiteral("             JOIN kovra_ven.pedido p ON p.sequencial_pedido = ip.sequencial_pedido"),
        QStringLiteral("            WHERE p.sequencial_romaneio = r.sequencial_romaneio) AS tem_item_lote,"),
        QStringLiteral("          (SELECT rp.nome_fantasia FROM kovra_ven.pedido p"),
        QStringLiteral("             JOIN kovra_fin.representante rp ON rp.codigo_representante = p.codigo_representante"),
        QStringLiteral("            WHERE p.sequencial_romaneio = r.sequencial_romaneio LIMIT 1) AS fantasia_representante,"),
        QStringLiteral("          se.codigo_setor_entrega, se.descricao AS descricao_setor_entrega,"),
        QStringLiteral("          (SELECT count(*) FROM kovra_ven.pedido p"),
        QStringLiteral("            WHERE p.sequencial_romaneio = r.sequencial_romaneio) AS consulta_sefaz,"),
        QStringLiteral("          CASE WHEN EXISTS (SELECT 1 FROM kovra_ven.log_permissao_carga_exp lp"),
        QStringLiteral("                             WHERE lp.sequencial_romaneio = r.sequencial_romaneio"),
        QStringLiteral("                               AND lp.id_pesagem = r.id_pesagem) THEN 1 ELSE 0 END AS possui_liberacao_carga"),
        QStringLiteral("     FROM kovra_ven.v_romaneio r"),
        QStringLiteral("     LEFT JOIN kovra_ven.setor_entrega se ON se.id_setor_entrega = r.id_setor_entrega"),
        QStringLiteral("    WHERE r.codigo_empresa = :EMPRESA"),
        QStringLiteral("      AND r.situacao_romaneio IS DISTINCT FROM 'C'"),
        QStringLiteral("      AND EXISTS (SELECT 1 FROM kovra.config_kovra c"),
        QStringLiteral("                   WHERE c.forma_faturamento = 'P'"),
        QStringLiteral("                      OR (c.forma_faturamento = 'R' AND r.numero_lacre IS NULL))"),
        QStringLiteral("      AND NOT EXISTS (SELECT 1 FROM kovra_ven.pedido p"),
        QStringLiteral("                       WHERE p.sequencial_romaneio = r.sequencial_romaneio"),
        QStringLiteral("                         AND (p.situacao = 'E' OR p.situacao_sintegra IN ('N', 'B')))"),
        QStringLiteral("      AND r.data BETWEEN CAST(:DATA_INICIAL AS timestamp)"),
        QStringLiteral("                     AND CAST(:DATA_FINAL AS timestamp) + INTERVAL '0.99999 day'"),
        QStringLiteral("      AND r.local_expedicao IN ('L', 'M')"),
        QStringLiteral("   ) l"),
        QStringLiteral(" ) x"),
        QStringLiteral("  WHERE x.situacao IN (:PENDENTE, :PROCESSO, :CONCLUIDO)"),
        m_ordem.isEmpty() ? QStringLiteral("  ORDER BY x.sequencial_romaneio DESC")
                          : QStringLiteral("  ORDER BY x.%1, x.sequencial_romaneio DESC").arg(m_ordem.toLower())};
  };

  // Company parameters; SOLICITA_PLACA_EXPEDICAO and CONFIRMA_PESO_EXPEDICAO_TENDAL are read from
  // it by the detail checks. abrirParametros reopens it for the selected company.
  Q_Parametros = new ConjuntoDados(this);
  Q_Parametros->setObjectName(QStringLiteral("Q_Parametros"));
  Q_Parametros->SQL = {
      PRG_EXPEDICAO + QStringLiteral(" SELECT p.tipo_expedicao, p.utiliza_peso_minimo, p.tipo_balanca_expedicao,"),
      QStringLiteral("        p.impressao_etiqueta_automatico, p.sleep_toledo, p.imprime_peso_bruto_romaneio,"),
      QStringLiteral("        p.solicita_placa_expedicao, p.diretorio_arquivo_armazenagem, p.utiliza_remessa_armazenagem,"),
      QStringLiteral("        p.imprimir_data_abate_etiqueta, p.incluir_devolucao_peps, p.utiliza_selo_fiscal,"),
      QStringLiteral("        p.confirma_peso_expedicao_tendal, p.id_auto_texto_exped_logistica,"),
      QStringLiteral("        p.desabilitar_pesagem_balancao, p.email_dest_exped_logistica, p.percentual_tolerancia_carga,"),
      QStringLiteral("        a.assunto, a.mensagem"),
      QStringLiteral("   FROM kovra_ven.parametros p"),
      QStringLiteral("   LEFT JOIN kovra.auto_texto a ON a.id_auto_texto = p.id_auto_texto_exped_logistica"),
      QStringLiteral("  WHERE p.codigo_empresa = :EMPRESA")};

  // abrirParametroBalanca reopens it and sets BalancaParametrizada from whether it has a row.
  Q_ParametroBalanca = new ConjuntoDados(this);
  Q_ParametroBalanca->setObjectName(QStringLiteral("Q_ParametroBalanca"));
  Q_ParametroBalanca->SQL = {
      PRG_EXPEDICAO + QStringLiteral(" SELECT pb.*, b.nome_modelo_balanca, COALESCE(b.rotina, 'F') AS rotina,"),
      QStringLiteral("        COALESCE(pbi.id_parametro_balanca_item, 0) AS id_parametro_balanca_item"),
      QStringLiteral("   FROM kovra_pcp.parametro_balanca pb"),
      QStringLiteral("   LEFT JOIN kovra_pcp.balanca b ON b.id_balanca = pb.id_balanca"),
      QStringLiteral("   LEFT JOIN kovra_pcp.parametro_balanca_item pbi ON pbi.id_parametro_balanca = pb.id_parametro_balanca"),
      // Only the default item, as the scale loader reads it: a station whose scale items are all
      // non-default has no scale (the workstation row alone counts when it has no items at all).
      QStringLiteral("  WHERE pb.codigo_empresa = :EMPRESA AND pb.estacao = :ESTACAO AND COALESCE(pbi.padrao, 1) = 1")};

  // The grid shows Q_Romaneio through the colouring proxy; row numbers are the same in both.
  auto* modelo = new ModeloRomaneios(this);
  modelo->lista = Q_Romaneio;
  modelo->setSourceModel(Q_Romaneio);
  Grid = new QTableView(corpo());
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setModel(modelo);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Several rows can be selected for printing and ending; the other operations use the current
  // row.
  Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Grid->verticalHeader()->hide();
  Grid->horizontalHeader()->setStretchLastSection(false);
  Grid->horizontalHeader()->setSectionsClickable(true);
  Grid->setAlternatingRowColors(false);
  QPalette pg = Grid->palette();
  // Selected rows keep white text, also when the grid loses focus.
  pg.setColor(QPalette::HighlightedText, Qt::white);
  pg.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
  Grid->setPalette(pg);
  raiz->addWidget(Grid, 1);
  // A header click sorts by that column's field, if it is one of ColunasGrade.
  connect(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
    protegido([&] { ordenarPor(Q_Romaneio->campoDaColuna(c)); });
  });
  // Moves the list to the chosen row and refreshes the operations; does nothing while
  // romaneiosSelecionados has the link switched off.
  connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
    protegido([&] {
      if (!i.isValid() || !m_estadoLinhaLigado) return;
      Q_Romaneio->irPara(i.row());
      estadoLinha();
    });
  });
  // The grid follows the list's current record (reopening returns to a manifest, printing to the
  // first row).
  connect(Q_Romaneio, &ConjuntoDados::registroMudou, this, [this](int linha) {
    protegido([&] {
      // Rows outside the grid are ignored.
      if (!m_estadoLinhaLigado || linha < 0 || linha >= Grid->model()->rowCount()) return;
      // Already on that row: no reselection, so a multi-row selection is not cleared.
      if (Grid->selectionModel()->currentIndex().row() == linha) return;
      Grid->selectionModel()->setCurrentIndex(Grid->model()->index(linha, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
  });
  // After each reopen, the grid selects the list's current record and the operations are
  // refreshed.
  connect(Q_Romaneio, &QAbstractItemModel::modelReset, this, [this] {
    protegido([this] {
      if (!Q_Romaneio->vazio() && Q_Romaneio->registroAtual() >= 0)
        Grid->selectionModel()->setCurrentIndex(Grid->model()->index(Q_Romaneio->registroAtual(), 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      if (m_estadoLinhaLigado) estadoLinha();
    });
  });
  if (B_Detalhes)
    connect(Grid, &QTableView::doubleClicked, this, [this] { protegido([this] { B_DetalhesClick(); }); });

  PopupGrid = new QMenu(this);
  PopupGrid->setObjectName(QStringLiteral("PopupGrid"));
  if (B_Detalhes) {
    Detalhes1 = PopupGrid->addAction(QStringLiteral("Detalhes"));
    connect(Detalhes1, &QAction::triggered, this, [this] { protegido([this] { B_DetalhesClick(); }); });
  }
  if (B_Imprimir) {
    Imprimir1 = PopupGrid->addAction(QStringLiteral("Imprimir"));
    connect(Imprimir1, &QAction::triggered, this, [this] { protegido([this] { B_ImprimirClick(); }); });
  }
  Fechamento1 = PopupGrid->addAction(QStringLiteral("Fechamento"));
  connect(Fechamento1, &QAction::triggered, this, [this] { protegido([this] { B_FechamentoClick(); }); });
  EstornarFechamento1 = PopupGrid->addAction(QStringLiteral("Estornar Fechamento"));
  connect(EstornarFechamento1, &QAction::triggered, this, [this] { protegido([this] { B_EstornarFechamentoClick(); }); });
  EncerrarRomaneio1 = PopupGrid->addAction(QStringLiteral("Encerrar Romaneio"));
  connect(EncerrarRomaneio1, &QAction::triggered, this, [this] { protegido([this] { B_EncerrarRomaneioClick(); }); });
  SeparadorLiberarCarga = PopupGrid->addSeparator();
  LiberarCarga1 = PopupGrid->addAction(QStringLiteral("Liberar Carga"));
  SeparadorLiberarCarga->setVisible(false);
  LiberarCarga1->setVisible(false);
  connect(LiberarCarga1, &QAction::triggered, this, [this] { protegido([this] { B_LiberarCargaClick(); }); });
  Grid->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu opens at the click point, in screen coordinates.
  connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    protegido([&] {
      if (!PopupGrid->actions().isEmpty()) PopupGrid->popup(Grid->viewport()->mapToGlobal(p));
    });
  });

  // Choosing a company, or finishing an edit of the final date, reopens the list; changing the
  // initial date alone does not.
  connect(DBLookupCombo_Empresa, &QComboBox::activated, this, [this] { protegido([this] { atualizarLista(); }); });
  connect(Data_Final, &QDateEdit::editingFinished, this, [this] { protegido([this] { atualizarLista(); }); });
}

qint64 TF_ExpedicaoNovo::empresaSelecionada() const {
  // No combo or no chosen company gives 0.
  if (!DBLookupCombo_Empresa || DBLookupCombo_Empresa->currentIndex() < 0) return 0;
  return inteiro(DBLookupCombo_Empresa->currentData());
}

void TF_ExpedicaoNovo::selecionarEmpresa(qint64 codigo) {
  // A code not in the combo gives index -1, so no company is selected and empresaSelecionada
  // returns 0.
  const int i = DBLookupCombo_Empresa->findData(codigo);
  DBLookupCombo_Empresa->setCurrentIndex(i);
}

int TF_ExpedicaoNovo::especieEmbarque() const {
  // Index of the checked shipping kind, -1 when none is checked.
  for (int i = 0; i < especiesEmbarque.size(); ++i)
    if (especiesEmbarque[i]->isChecked()) return i;
  return -1;
}

void TF_ExpedicaoNovo::showEvent(QShowEvent* e) {
  TF_Single_Form::showEvent(e);
  // Only the first show starts the panel; later shows keep its state.
  if (m_iniciado) return;
  m_iniciado = true;
  protegido([this] { iniciar(); });
}

// The steps depend on their order: the company is chosen before the printer port query and the
// list; the period is set before atualizarLista; and estadoLinha runs last, after the release
// button is shown or hidden, since it only enables that button while it is shown.
void TF_ExpedicaoNovo::iniciar() {
  m_iniciado = true;
  // 2. Scale file and maximum-load check.
  arquivo_balanca = LerConfiguracao(QStringLiteral("arquivo_balanca_expedicao")).toString().trimmed();
  // Only the value 1 turns the maximum-load check on.
  utilizaValidacaoCapacidadeCarga = inteiro(LerConfiguracao(QStringLiteral("utiliza_validacao_carga_exped"))) == 1;
  // 3 and 6. The companies the user may work for, the session's company selected.
  Q_Empresa->reabrir();
  DBLookupCombo_Empresa->clear();
  for (int i = 0; i < Q_Empresa->quantidade(); ++i)
    DBLookupCombo_Empresa->addItem(Q_Empresa->campo(i, QStringLiteral("NOME")).toString(),
                                   inteiro(Q_Empresa->campo(i, QStringLiteral("CODIGO_EMPRESA"))));
  selecionarEmpresa(EmpresaAtual());
  // 4. This station's label printer port, overridden by the per-user PORT.INI.
  {
    Consulta q;
    q.add(PRG_EXPEDICAO + QStringLiteral(" SELECT porta_impressora_1 FROM kovra_pcp.parametro_balanca"));
    q.add(QStringLiteral("  WHERE estacao = :ESTACAO AND codigo_empresa = :EMPRESA"));
    q.param(QStringLiteral("ESTACAO"), NomeEstacao());
    q.param(QStringLiteral("EMPRESA"), empresaSelecionada());
    q.abrir();
    // No parameter row for this station gives an empty default port.
    const QString padrao = q.eof() ? QString() : q.campo(0).toString();
    QSettings ini(DiretorioUsuarioModulo() + QStringLiteral("/PORT.INI"), QSettings::IniFormat);
    // The PORT.INI entry is read under this form's object name, and the station's port is used
    // when the entry is absent.
    porta_impressora = ini.value(objectName() + QStringLiteral("/PORT"), padrao).toString();
  }
  // 5. Stock-control version 2 ships mixed loads only.
  versao_controle_estoque = int(inteiro(LerConfiguracao(QStringLiteral("versao_controle_estoque"))));
  if (versao_controle_estoque == 2) {
    especiesEmbarque.first()->setChecked(true);
    RG_EspecieEmbarque->hide();
  } else {
    RG_EspecieEmbarque->show();
  }
  // 6. The period: the last fifteen days.
  const QDate hoje = DataHoraServidor().date();
  Data_Inicial->setDate(hoje.addDays(-15));
  Data_Final->setDate(hoje);
  // 7. The list.
  atualizarLista();
  // 8. Load closing, unless billing is per order.
  const bool fechamento = LerConfiguracao(QStringLiteral("forma_faturamento")).toString().trimmed() != QLatin1String("P");
  // A tool-bar widget is shown and hidden through its tool-bar action.
  for (QAction* a : ToolBar1->actions())
    if (ToolBar1->widgetForAction(a) == B_Fechamento) a->setVisible(fechamento);
  Fechamento1->setVisible(fechamento);
  // 9. Company parameters.
  abrirParametros();
  // 10. The maximum-load release.
  B_LiberarCarga->setVisible(utilizaValidacaoCapacidadeCarga);
  SeparadorLiberarCarga->setVisible(utilizaValidacaoCapacidadeCarga);
  LiberarCarga1->setVisible(utilizaValidacaoCapacidadeCarga);
  estadoLinha();
}

void TF_ExpedicaoNovo::abrirParametros() {
  // Closed and reopened so the new company is bound.
  Q_Parametros->fechar();
  Q_Parametros->param(QStringLiteral("EMPRESA"), empresaSelecionada());
  Q_Parametros->abrir();
}

void TF_ExpedicaoNovo::abrirParametroBalanca() {
  Q_ParametroBalanca->fechar();
  Q_ParametroBalanca->param(QStringLiteral("EMPRESA"), empresaSelecionada());
  // The station name is bound in upper case.
  Q_ParametroBalanca->param(QStringLiteral("ESTACAO"), NomeEstacao().toUpper());
  Q_ParametroBalanca->abrir();
  // Any row for the station counts as a parametrized scale.
  BalancaParametrizada = !Q_ParametroBalanca->vazio();
}

void TF_ExpedicaoNovo::atualizarLista() {
  // The three checks run in order. With no situation or a reversed period the list is closed
  // before the step ends; with an invalid date it is left as it was.
  if (!CB_Pendente->isChecked() && !CB_Processo->isChecked() && !CB_Concluido->isChecked()) {
    erro(MensagemPainel::SemSituacao);
    Q_Romaneio->fechar();
    abortar();
  }
  if (!Data_Inicial->date().isValid() || !Data_Final->date().isValid()) {
    erro(MensagemPainel::DatasNulas);
    abortar();
  }
  if (Data_Inicial->date() > Data_Final->date()) {
    erro(MensagemPainel::DataInicialMaior);
    Data_Inicial->setFocus();
    Q_Romaneio->fechar();
    abortar();
  }
  // Every check passed: the list and both parameter queries are reopened for the chosen company.
  Q_Romaneio->fechar();
  Q_Romaneio->abrir();
  abrirParametros();
  abrirParametroBalanca();
}

// Reopens the list keyed by manifest number, so it can return to the same manifest.
void TF_ExpedicaoNovo::reabrirRomaneios() { Q_Romaneio->reabrir(QStringLiteral("SEQUENCIAL_ROMANEIO")); }

void TF_ExpedicaoNovo::ordenarPor(const QString& campo) {
  // Only the grid's own columns: the ORDER BY is program text.
  if (!ColunasGrade.contains(campo.toUpper())) return;
  // Kept in upper case and lowered in the SQL; the list is reopened with the new order.
  m_ordem = campo.toUpper();
  Q_Romaneio->reabrir();
}

bool TF_ExpedicaoNovo::romaneioEncerrado() {
  // No open list or no rows: never ended.
  if (!Q_Romaneio->ativo() || Q_Romaneio->vazio()) return false;
  Consulta q;
  q.add(PRG_EXPEDICAO + QStringLiteral(" SELECT 1 FROM kovra_ven.item_pedido ip"));
  q.add(QStringLiteral("   JOIN kovra_ven.pedido p ON p.sequencial_pedido = ip.sequencial_pedido"));
  q.add(QStringLiteral("  WHERE p.sequencial_romaneio = :ROMANEIO AND ip.expedido = 0 LIMIT 1"));
  q.param(QStringLiteral("ROMANEIO"), inteiro(Q_Romaneio->campo(QStringLiteral("SEQUENCIAL_ROMANEIO"))));
  q.abrir();
  // Ended when no item of the manifest's orders is left unshipped, which also holds for a manifest
  // with no items.
  return q.eof();
}

void TF_ExpedicaoNovo::estadoLinha() {
  // The buttons of the closing, ending and release operations read the row state here as they
  // arrive; the list itself needs nothing else.
  const bool temLinha = Q_Romaneio->ativo() && !Q_Romaneio->vazio();
  if (B_Detalhes) B_Detalhes->setEnabled(temLinha);
  if (Detalhes1) Detalhes1->setEnabled(temLinha);
  // The load closes when every order of the manifest is shipped.
  const bool expedido = temLinha && inteiro(Q_Romaneio->campo(QStringLiteral("EXPEDIDOS"))) ==
                                        inteiro(Q_Romaneio->campo(QStringLiteral("PEDIDOS")));
  B_Fechamento->setEnabled(expedido);
  Fechamento1->setEnabled(expedido);
  // Ending: the caption tells whether the click ends the manifests or undoes their ending; never
  // on a manifest shipped partly elsewhere ("M").
  const bool encerrado = temLinha && romaneioEncerrado();
  B_EncerrarRomaneio->setText(encerrado ? MensagemEncerramento::Desfazer : MensagemEncerramento::Encerrar);
  B_EncerrarRomaneio->setToolTip(encerrado ? MensagemEncerramento::DicaDesfazer : MensagemEncerramento::DicaEncerrar);
  const bool encerravel =
      temLinha && Q_Romaneio->campo(QStringLiteral("LOCAL_EXPEDICAO")).toString().trimmed() != QLatin1String("M");
  B_EncerrarRomaneio->setEnabled(encerravel);
  EncerrarRomaneio1->setEnabled(encerravel);
  // The release is enabled only while its button is shown, and only for a manifest with no release
  // yet.
  if (B_LiberarCarga && !B_LiberarCarga->isHidden()) {
    const bool liberar = temLinha && !possuiLiberacaoCargaMaxima();
    B_LiberarCarga->setEnabled(liberar);
    LiberarCarga1->setEnabled(liberar);
  }
}

void TF_ExpedicaoNovo::B_FechamentoClick() {
  // Also checked here, so the closing never runs while disabled or while hidden for per-order
  // billing.
  if (!B_Fechamento->isEnabled() || !Fechamento1->isVisible()) return;
  fecharCarga(*this);
}

void TF_ExpedicaoNovo::B_EstornarFechamentoClick() { estornarFechamento(*this); }

void TF_ExpedicaoNovo::B_EncerrarRomaneioClick() {
  if (!B_EncerrarRomaneio->isEnabled()) return;
  // The caption set by estadoLinha decides whether the selected manifests are ended or their
  // ending undone.
  encerrarRomaneiosSelecionados(*this, B_EncerrarRomaneio->text() == MensagemEncerramento::Desfazer);
}

bool TF_ExpedicaoNovo::temSelecao() const { return !Grid->selectionModel()->selectedRows().isEmpty(); }

QList<qint64> TF_ExpedicaoNovo::romaneiosSelecionados() {
  // Rows selected in the grid; the keys are taken in list order, not in the order the rows were
  // selected.
  QSet<int> linhas;
  for (const QModelIndex& i : Grid->selectionModel()->selectedRows()) linhas.insert(i.row());
  // Row changes during the walk must not move the list or refresh the operations.
  m_estadoLinhaLigado = false;
  // The row-state step comes back on whatever happens during the walk.
  struct Religar {
    bool& ligado;
    ~Religar() { ligado = true; }
  } religar{m_estadoLinhaLigado};
  QList<qint64> chaves;
  for (int r = 0; r < Q_Romaneio->quantidade(); ++r) {
    if (!linhas.contains(r)) continue;
    bool ok = false;
    // A row whose key does not read as a number is skipped.
    const qint64 n = Q_Romaneio->campo(r, QStringLiteral("SEQUENCIAL_ROMANEIO")).toString().toLongLong(&ok);
    if (ok) chaves << n;
  }
  // Back to the first row, keeping the selection.
  if (!Q_Romaneio->vazio()) {
    // The list goes back to its first row; NoUpdate moves the grid's current index without
    // changing the selection.
    Q_Romaneio->primeiro();
    Grid->selectionModel()->setCurrentIndex(Grid->model()->index(0, 0), QItemSelectionModel::NoUpdate);
  }
  m_estadoLinhaLigado = true;
  estadoLinha();
  return chaves;
}

qint64 TF_ExpedicaoNovo::romaneioAtual() const {
  // 0 when there is no current manifest; the three checks below return false for it without
  // querying.
  if (!Q_Romaneio->ativo() || Q_Romaneio->vazio()) return 0;
  return inteiro(Q_Romaneio->campo(QStringLiteral("SEQUENCIAL_ROMANEIO")));
}

bool TF_ExpedicaoNovo::possuiPesagemCadastrada() {
  const qint64 r = romaneioAtual();
  return r != 0 && kovra::possuiPesagemCadastrada(r);
}

bool TF_ExpedicaoNovo::possuiLiberacaoCargaMaxima() {
  const qint64 r = romaneioAtual();
  return r != 0 && kovra::possuiLiberacaoCargaMaxima(r);
}

bool TF_ExpedicaoNovo::liberacaoCargaMaxima() {
  const qint64 r = romaneioAtual();
  return r != 0 && kovra::liberacaoCargaMaxima(r);
}

void TF_ExpedicaoNovo::B_LiberarCargaClick() {
  // No current manifest: nothing to release.
  if (romaneioAtual() == 0) return;
  liberacaoCargaMaxima();
  // The list again, from its first row.
  Q_Romaneio->fechar();
  Q_Romaneio->abrir();
}

void TF_ExpedicaoNovo::PossuiBalancaParametrizada() {
  // A scale file in the configuration or a scale row for the station is enough; only when both are
  // missing does this stop.
  if (arquivo_balanca.isEmpty() && !BalancaParametrizada) {
    aviso(MensagemPainel::balancaNaoParametrizada(NomeEstacao()));
    abortar();
  }
}

void TF_ExpedicaoNovo::B_ImprimirClick() {
  if (!temSelecao()) {
    informacao(MensagemPainel::SelecioneRomaneios);
    Grid->setFocus();
    abortar();
  }
  // The selected manifests as a comma list in clausula_in, for the report hook to read.
  clausula_in = montarClausulaIn(romaneiosSelecionados());
  if (ganchosExpedicao().abrirRelatorio) ganchosExpedicao().abrirRelatorio(this);
}

// Stops at the first missing setting: no row, no shipping movement, no reversal movement, then,
// only with tendal weight confirmation on, either adjustment movement.
void TF_ExpedicaoNovo::conferirParametrosProducao() {
  Consulta q;
  q.add(PRG_EXPEDICAO + QStringLiteral(" SELECT expedicao, estorno_expedicao, tp_mov_expedicao_ajuste_saida,"));
  q.add(QStringLiteral("        tp_mov_expedicao_ajuste_entda"));
  q.add(QStringLiteral("   FROM kovra_pcp.parametros WHERE codigo_empresa = :EMPRESA"));
  q.param(QStringLiteral("EMPRESA"), empresaSelecionada());
  q.abrir();
  if (q.eof()) {
    aviso(MensagemPainel::SemParametrosProducao);
    abortar();
  }
  if (q.campoNulo(QStringLiteral("EXPEDICAO"))) {
    aviso(MensagemPainel::SemSaida);
    abortar();
  }
  if (q.campoNulo(QStringLiteral("ESTORNO_EXPEDICAO"))) {
    aviso(MensagemPainel::SemEntradaEstorno);
    abortar();
  }
  const bool confirmaTendal = Q_Parametros->ativo() && !Q_Parametros->vazio() &&
                              inteiro(Q_Parametros->campo(QStringLiteral("CONFIRMA_PESO_EXPEDICAO_TENDAL"))) == 1;
  if ((q.campoNulo(QStringLiteral("TP_MOV_EXPEDICAO_AJUSTE_SAIDA")) ||
       q.campoNulo(QStringLiteral("TP_MOV_EXPEDICAO_AJUSTE_ENTDA"))) &&
      confirmaTendal) {
    informacao(MensagemPainel::SemTipoMovimentoQuebra);
    abortar();
  }
}

// True when any order of the manifest has a category that requires the weighing check.
bool TF_ExpedicaoNovo::romaneioObrigaConferenciaPesagem(qint64 romaneio) {
  Consulta q;
  q.add(PRG_EXPEDICAO + QStringLiteral(" SELECT 1 FROM kovra_ven.pedido p"));
  q.add(QStringLiteral("   JOIN kovra_ven.categoria_pedido c ON c.sequencial_categoria_pedido = p.sequencial_categoria_pedido"));
  q.add(QStringLiteral("  WHERE p.sequencial_romaneio = :ROMANEIO AND c.obriga_conferencia_pesagem = 1 LIMIT 1"));
  q.param(QStringLiteral("ROMANEIO"), romaneio);
  q.abrir();
  return !q.eof();
}

// Reads the plate of the weighing linked now, asks the hook for a weighing for it, and writes that
// weighing into the manifest before its items are checked. An item is divergent when its exit
// minus entry weight falls outside the limits: with an upper limit of 50 and a lower of 30, entry
// 1000 and exit 1060 differ by 60 and diverge, while exit 975 differs by -25 and does not. Limits
// come from the vehicle's fleet type when set above zero, else from the company parameters.
void TF_ExpedicaoNovo::conferirPesagem(qint64 romaneio) {
  QString placa;
  {
    Consulta q;
    q.add(PRG_EXPEDICAO + QStringLiteral(" SELECT pe.placa FROM kovra_ven.romaneio r"));
    q.add(QStringLiteral("   JOIN kovra_pec.pesagem pe ON pe.id_pesagem = r.id_pesagem"));
    q.add(QStringLiteral("  WHERE r.sequencial_romaneio = :ROMANEIO"));
    q.param(QStringLiteral("ROMANEIO"), romaneio);
    q.abrir();
    if (!q.eof()) placa = q.campo(0).toString();
  }
  std::optional<qint64> pesagem;
  if (ganchosExpedicao().solicitarPesagem) pesagem = ganchosExpedicao().solicitarPesagem(romaneio, placa);
  // No hook, or no weighing chosen, stops the detail step.
  if (!pesagem) {
    informacao(MensagemPainel::SemPesagem);
    abortar();
  }
  emTransacao([&] {
    Consulta u;
    u.add(PRG_EXPEDICAO + QStringLiteral(" UPDATE kovra_ven.romaneio SET id_pesagem = :ID_PESAGEM"));
    u.add(QStringLiteral("  WHERE sequencial_romaneio = :ROMANEIO"));
    u.param(QStringLiteral("ID_PESAGEM"), *pesagem);
    u.param(QStringLiteral("ROMANEIO"), romaneio);
    u.executar();
  });
  // The weighing's items, newest first, with their divergence from the tolerances.
  Consulta q;
  q.add(PRG_EXPEDICAO + QStringLiteral(" SELECT pi.id_pesagem_item, COALESCE(pi.peso_entrada, 0) AS peso_entrada,"));
  q.add(QStringLiteral("        COALESCE(pi.peso_saida, 0) AS peso_saida, pi.justificativa,"));
  // An item not yet weighed out (no exit weight) has no difference and is never divergent.
  q.add(QStringLiteral("        CASE WHEN COALESCE(pi.peso_entrada, 0) <> 0"));
  q.add(QStringLiteral("              AND (pi.peso_saida - COALESCE(pi.peso_entrada, 0) > lim.superior"));
  q.add(QStringLiteral("                OR pi.peso_saida - COALESCE(pi.peso_entrada, 0) < -lim.inferior)"));
  q.add(QStringLiteral("             THEN 1 ELSE 0 END AS divergente"));
  q.add(QStringLiteral("   FROM kovra_pec.pesagem_item pi"));
  q.add(QStringLiteral("   JOIN kovra_pec.pesagem pe ON pe.id_pesagem = pi.id_pesagem"));
  q.add(QStringLiteral("   LEFT JOIN LATERAL (SELECT tf.peso_maximo_frota_balancao, tf.peso_minimo_frota_balancao"));
  q.add(QStringLiteral("                        FROM kovra_fro.equipamento e"));
  q.add(QStringLiteral("                        JOIN kovra_fro.tipo_frota tf ON tf.codigo_tipo = e.codigo_tipo"));
  // A vehicle's plate matches the weighing's without blanks and hyphens, in upper case.
  q.add(QStringLiteral("                       WHERE %1(e.numero_placa) =").arg(Rotina::PlacaNormalizada));
  q.add(QStringLiteral("                             %1(pe.placa)").arg(Rotina::PlacaNormalizada));
  q.add(QStringLiteral("                       ORDER BY e.codigo_equipamento LIMIT 1) f ON true"));
  q.add(QStringLiteral("   LEFT JOIN kovra_ven.parametros par ON par.codigo_empresa = :EMPRESA"));
  q.add(QStringLiteral("   CROSS JOIN LATERAL (SELECT"));
  q.add(QStringLiteral("        CASE WHEN COALESCE(f.peso_maximo_frota_balancao, 0) > 0 THEN f.peso_maximo_frota_balancao"));
  q.add(QStringLiteral("             ELSE COALESCE(par.peso_maximo_balancao, 0) END AS superior,"));
  q.add(QStringLiteral("        CASE WHEN COALESCE(f.peso_minimo_frota_balancao, 0) > 0 THEN f.peso_minimo_frota_balancao"));
  q.add(QStringLiteral("             ELSE COALESCE(par.peso_minimo_balancao, 0) END AS inferior) lim"));
  q.add(QStringLiteral("  WHERE pi.id_pesagem = :ID_PESAGEM"));
  q.add(QStringLiteral("  ORDER BY pi.id_pesagem_item DESC"));
  q.param(QStringLiteral("ID_PESAGEM"), *pesagem);
  q.param(QStringLiteral("EMPRESA"), empresaSelecionada());
  q.abrir();
  if (!q.eof()) {
    // Text that does not read as a number counts as zero.
    auto zero = [](const QVariant& v) {
      const QString t = v.toString().trimmed();
      bool ok = false;
      const double d = t.toDouble(&ok);
      return !ok || d == 0.0;
    };
    // An exit weight without an entry weight (a missing entry counts as none).
    if (!zero(q.campo(QStringLiteral("PESO_SAIDA"))) && zero(q.campo(QStringLiteral("PESO_ENTRADA")))) {
      aviso(MensagemPainel::SemPesoEntrada);
      abortar();
    }
  }
  // Any divergent item without a justification stops the detail step.
  for (; !q.eof(); q.proximo()) {
    if (inteiro(q.campo(QStringLiteral("DIVERGENTE"))) == 1 &&
        q.campo(QStringLiteral("JUSTIFICATIVA")).toString().trimmed().isEmpty()) {
      aviso(MensagemPainel::PesagemDivergente);
      abortar();
    }
  }
}

void TF_ExpedicaoNovo::consultarClientes(qint64 romaneio) {
  auto& g = ganchosExpedicao();
  // Without the hook, customers are not checked at all.
  if (!g.consultarClientes) return;
  const ResultadoConsultaClientes r = g.consultarClientes(romaneio);
  if (r.bloqueados) {
    erro(MensagemPainel::clientesBloqueados(romaneio, r.mensagem));
    abortar();
  }
  if (r.naoConsultados) {
    if (!pergunta(MensagemPainel::SefazNaoConsultados)) abortar();
    // After the user agrees, a validation hook must exist and accept the manifest, or the step
    // stops.
    if (!g.validarNaoConsultados || !g.validarNaoConsultados(romaneio)) abortar();
  }
}

void TF_ExpedicaoNovo::gravarInicioRomaneio(qint64 romaneio) {
  // One start row per manifest, also when two stations open it at the same moment.
  emTransacao([&] {
    Consulta q;
    q.add(PRG_EXPEDICAO + QStringLiteral(" INSERT INTO kovra_ven.romaneio_log (sequencial_romaneio, data_inicio, usuario_inicio)"));
    q.add(QStringLiteral(" VALUES (:ROMANEIO, kovra.sysdate(), kovra.usuario())"));
    q.add(QStringLiteral(" ON CONFLICT (sequencial_romaneio) DO NOTHING"));
    q.param(QStringLiteral("ROMANEIO"), romaneio);
    q.executar();
  });
}

void TF_ExpedicaoNovo::B_DetalhesClick() {
  // No open list or no rows: nothing to detail.
  if (!Q_Romaneio->ativo() || Q_Romaneio->vazio()) return;
  const qint64 romaneio = inteiro(Q_Romaneio->campo(QStringLiteral("SEQUENCIAL_ROMANEIO")));
  // 1. Released for shipping.
  if (inteiro(Q_Romaneio->campo(QStringLiteral("EXPEDIDO"))) == 0) {
    informacao(MensagemPainel::NaoLiberado);
    abortar();
  }
  // 2. A scale (or a scale file) for this station.
  PossuiBalancaParametrizada();
  // 3. Production parameters of the stock movements.
  if (inteiro(LerConfiguracao(QStringLiteral("estoque_on_line"))) == 1 || versao_controle_estoque == 2)
    conferirParametrosProducao();
  // 4. The shipping login.
  if (inteiro(LerConfiguracao(QStringLiteral("solicita_senha_expedicao"))) == 1) {
    bool entrou = false;
    // A login hook, when set, replaces the built-in login dialog.
    if (ganchosExpedicao().loginExpedicao) {
      entrou = ganchosExpedicao().loginExpedicao();
    } else {
      TF_ExpedicaoLogin login(this);
      entrou = login.executar();
    }
    if (!entrou) {
      informacao(MensagemPainel::SemSenha);
      abortar();
    }
  }
  // 5. Plate and truck weighing.
  if (Q_Parametros->ativo() && !Q_Parametros->vazio() &&
      inteiro(Q_Parametros->campo(QStringLiteral("SOLICITA_PLACA_EXPEDICAO"))) == 1 &&
      romaneioObrigaConferenciaPesagem(romaneio))
    conferirPesagem(romaneio);
  // 6. Customers' tax registration.
  if (inteiro(Q_Romaneio->campo(QStringLiteral("CONSULTA_SEFAZ"))) > 0) consultarClientes(romaneio);
  // 7. The station; whatever happens from here, it is destroyed and the list reopened.
  if (!ganchosExpedicao().criarEstacao) return;
  std::unique_ptr<QDialog> estacao = ganchosExpedicao().criarEstacao(this);
  if (!estacao) return;
  // Declared after estacao, so it is destroyed first: it destroys the station dialog and then
  // reopens the list, inside protegido so a failure there is handled in place.
  struct Depois {
    TF_ExpedicaoNovo* painel;
    std::unique_ptr<QDialog>& estacao;
    ~Depois() {
      estacao.reset();
      protegido([this] { painel->reabrirRomaneios(); });
    }
  } depois{this, estacao};
  // 8. The manifest's start row.
  gravarInicioRomaneio(romaneio);
  // 9. The station, modally.
  Interacao i;
  // The dialog's class and window title describe it to executarDialogo.
  i.tipo = nomeClasseFormulario(estacao.get());
  i.titulo = estacao->windowTitle();
  executarDialogo(estacao.get(), i);
}

namespace {
// QPointer becomes null when the form is destroyed, so F_ExpedicaoNovo then returns null.
QPointer<TF_ExpedicaoNovo>& referenciaF_ExpedicaoNovo() {
  static QPointer<TF_ExpedicaoNovo> ref;
  return ref;
}
}  // namespace
TF_ExpedicaoNovo* F_ExpedicaoNovo() { return referenciaF_ExpedicaoNovo(); }
// Passing null clears the reference.
void definirF_ExpedicaoNovo(TF_ExpedicaoNovo* formulario) { referenciaF_ExpedicaoNovo() = formulario; }

}  // namespace kovra
