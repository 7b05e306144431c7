/*
 * The loading station's detail screen: it builds the toolbar, the orders, lines and composition
 * grids, the manifest and vehicle totals, the barcode and carcass strips and the weighing panel,
 * and wires them to the station core (nucleo), the shared station state (estado()) and the lists
 * (dados()). Control runs one way: clicks, key presses and readings change the state or call
 * nucleo and the installed steps (passos()), then refletirEstado copies the state back into the
 * widgets. The grids and their lists follow each other both ways, so moving either one moves the
 * other. The first show runs iniciar once, which loads the station's data, chooses the reading or
 * scale mode and opens the reader. Buttons of later stages exist from the start but are shown and
 * run only when their step slot in passos() holds a function.
 */
#include "station/U_ExpedicaoNovoDetalhe.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "devices/Leitor.h"
#include "foundation/Programas.h"
#include "devices/Portas.h"
#include "forms/Formatacao.h"
#include "forms/NumEdit.h"
#include "forms/U_ConsultaEstoqueFisico.h"
#include "forms/U_Filter.h"
#include "foundation/Dados.h"
#include "foundation/Dialogos.h"
#include "foundation/Erros.h"
#include "foundation/U_Datamodule_Library.h"
#include "foundation/Valores.h"
#include "panel/U_ExpedicaoNovo.h"
#include "panel/U_MensagemExpedicaoNovo.h"
#include "station/ModelosEstacao.h"
#include "station/RegrasEstacao.h"
#include "station/U_ExpedicaoNovoDetalheItens.h"

namespace kovra {

namespace {
// Prefixed to the text of the statement this screen runs itself (the hook-rail lot look-up), ahead
// of its SELECT.
const QString P = PRG_ESTACAO;


// Every grid of the screen is read-only, selects whole rows one at a time and has no row header.
// The highlighted text is set white for the inactive colour group too, so the current row stays
// readable while focus sits elsewhere, for instance on the barcode edit.
QTableView* criarGrade(QWidget* pai, const QString& nome) {
  auto* g = new QTableView(pai);
  g->setObjectName(nome);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->verticalHeader()->hide();
  g->verticalHeader()->setDefaultSectionSize(20);
  QPalette p = g->palette();
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
  g->setPalette(p);
  return g;
}

// A right-aligned bold value label at least 90 pixels wide, used for the totals, vehicle and
// weighing figures.
QLabel* valor(QWidget* pai) {
  auto* l = new QLabel(pai);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  l->setMinimumWidth(90);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

// A tool-bar button is shown and hidden through its tool-bar action.
void mostrarBotao(QToolBar* barra, QWidget* botao, bool visivel) {
  // A widget placed on a QToolBar is shown and hidden through the QAction the bar made for it;
  // setting the widget's own visibility does not hold there. The action is found by matching
  // widgetForAction against the button.
  for (QAction* a : barra->actions())
    if (barra->widgetForAction(a) == botao) {
      a->setVisible(visivel);
      return;
    }
  // Not on the bar: the widget itself is shown or hidden.
  botao->setVisible(visivel);
}

// Keeps a grid's current row where its list stands (lists move by reading labels too).
void seguirLista(QTableView* grade, ConjuntoDados* lista) {
  // The list reports its new record index; an index outside the grid's rows, or a grid with no
  // model, is ignored.
  QObject::connect(lista, &ConjuntoDados::registroMudou, grade, [grade](int linha) {
    if (!grade->model() || linha < 0 || linha >= grade->model()->rowCount()) return;
    // Already there (the list read again in place, or just reset onto it): nothing to move.
    if (grade->currentIndex().row() == linha && grade->selectionModel()->isRowSelected(linha, {})) return;
    // The current column is kept, or column 0 when the grid has none (-1). Because the grid row
    // then equals the list's record, the grid's own currentRowChanged handler in ligarEventos does
    // not move the list back.
    grade->selectionModel()->setCurrentIndex(grade->model()->index(linha, std::max(0, grade->currentIndex().column())),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  });
  // After a reset the grid reselects the list's current record; a list with no current record (-1)
  // or no rows leaves the grid as it is.
  QObject::connect(lista, &QAbstractItemModel::modelReset, grade, [grade, lista] {
    if (lista->registroAtual() >= 0 && grade->model()->rowCount() > 0)
      grade->selectionModel()->setCurrentIndex(grade->model()->index(lista->registroAtual(), 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  });
}
}  // namespace

// The screen is built before the events are wired, since ligarEventos connects to widgets
// montarTela creates; the steps that need this screen are installed last into passos().
TF_ExpedicaoNovoDetalhe::TF_ExpedicaoNovoDetalhe(const AberturaEstacao& abertura, QWidget* pai)
    : TF_Single_Form(pai), nucleo(abertura) {
  setObjectName(QStringLiteral("F_ExpedicaoNovoDetalhe"));
  setWindowTitle(QStringLiteral("Detalhes da Expedição"));
  montarTela();
  ligarEventos();
  // The screen's own steps.
  passos().desligarBalancaArquivo = [this] {
    b_Liga->setChecked(false);
    b_Liga->setEnabled(false);
  };
  // The weighing product follows the lines list, and nucleo is told whether the lines grid has
  // focus.
  passos().sincronizarProdutoPesagem = [this] { nucleo.sincronizarProdutoPesagem(GridItens->hasFocus()); };
  passos().mostrarEtiquetaExpedida = [this] { mostrarEtiquetaExpedida(); };
  // With no active lines list, or an empty one, nothing opens. The dialog gets the line's key, a
  // "code - description" title, the remaining quantity, and whether the unit type differs from
  // "U".
  passos().detalhesItem = [this] {
    ConjuntoDados* itens = dados().Q_Itens;
    if (!itens->ativo() || itens->vazio()) return;
    TF_ExpedicaoNovoDetalheItens d(this);
    d.carregar(inteiro(itens->campo(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"))),
               itens->campo(QStringLiteral("CODIGO_PRODUTO")).toString() + QStringLiteral(" - ") +
                   itens->campo(QStringLiteral("DESCRICAO")).toString(),
               itens->campo(QStringLiteral("RESTANTE")),
               itens->campo(QStringLiteral("TIPO_UNIDADE_MEDIDA")).toString() != QLatin1String("U"));
    d.executar();
  };
  // The shipped-volume view of the manifest this station was opened with.
  passos().informacoesRomaneio = [this] {
    TF_Expedidos d(this);
    d.carregar(estado().abertura.sequencialRomaneio);
    d.executar();
  };
  // Initial window size in pixels; the splitter and stretch factors share it out.
  resize(1180, 720);
}

TF_ExpedicaoNovoDetalhe::~TF_ExpedicaoNovoDetalhe() = default;

// --- Layout ------------------------------------------------------------------------------------

void TF_ExpedicaoNovoDetalhe::montarTela() {
  // Creates a toolbar button through the form's adicionarBotao, named as given.
  auto botao = [this](const char* nome, const QString& texto, const QString& dica) {
    return adicionarBotao(QString::fromLatin1(nome), texto, dica);
  };
  B_Detalhes = botao("B_Detalhes", QStringLiteral("&Detalhes"), QStringLiteral("Etiquetas expedidas do item"));
  B_Informacoes = botao("B_Informacoes", QStringLiteral("&Informações"), QStringLiteral("Exibe Volume Expedido"));
  B_EstoqueFisico = botao("B_EstoqueFisico", QStringLiteral("Estoque &Físico"), QStringLiteral("Consulta Estoque Físico"));
  B_ZerarContador = botao("B_ZerarContador", QStringLiteral("&Zerar Contador"), QStringLiteral("Zera o contador de etiquetas"));
  B_Porta = botao("B_Porta", QStringLiteral("&Leitor"), QStringLiteral("Configuração da porta do leitor"));
  B_Manual = botao("B_Manual", QStringLiteral("&Manual"), QStringLiteral("Expedição manual"));
  B_EncerraItem = botao("B_EncerraItem", QStringLiteral("&Encerra Item"), QStringLiteral("Encerra o item selecionado"));
  B_UltimaEtiqueta = botao("B_UltimaEtiqueta", QStringLiteral("&Última Etiqueta"), QStringLiteral("Estorna a última etiqueta"));
  B_EtiquetaCliente = botao("B_EtiquetaCliente", QStringLiteral("E&tiqueta Cliente"), QStringLiteral("Etiqueta do cliente"));
  btnPalletsGanchos = botao("btnPalletsGanchos", QStringLiteral("Pallet's / Ganchos"), QStringLiteral("Quantidade de pallets e ganchos"));
  // Each button gets a fixed width of its caption without the '&' mnemonic plus 18 pixels, never
  // under 70: a caption measuring 95 pixels gives 113, one measuring 40 gives 70.
  for (QToolButton* b : {B_Detalhes, B_Informacoes, B_EstoqueFisico, B_ZerarContador, B_Porta, B_Manual, B_EncerraItem,
                         B_UltimaEtiqueta, B_EtiquetaCliente, btnPalletsGanchos})
    b->setFixedWidth(std::max(70, b->fontMetrics().horizontalAdvance(QString(b->text()).remove('&')) + 18));
  // The popup entry clicks B_EtiquetaCliente (see ligarEventos) and is shown or hidden with it in
  // aplicarModoLeitor.
  EtiquetaCliente1 = PopupMenu1->addAction(QStringLiteral("Etiqueta Cliente"));

  // The root layout is made first: montarGrades and montarInferior fetch it again through
  // corpo()->layout() and append below the banner strip.
  auto* raiz = new QVBoxLayout(corpo());
  raiz->setContentsMargins(6, 4, 6, 4);
  raiz->setSpacing(4);

  // Banners and counter.
  auto* faixa = new QHBoxLayout;
  // The reversal banner is hidden until the state's Estorno turns on (refletirEstado,
  // mostrarModoEstorno).
  pnlEstorno = new QLabel(QStringLiteral("Modo Estorno"), corpo());
  pnlEstorno->setObjectName(QStringLiteral("pnlEstorno"));
  pnlEstorno->setAlignment(Qt::AlignCenter);
  pnlEstorno->setStyleSheet(QStringLiteral("QLabel { background: #c00000; color: white; font: bold 16pt; padding: 2px 16px; }"));
  pnlEstorno->hide();
  // Shown by mostrarEtiquetaExpedida and hidden again by TimerEtiquetaExpedida or by typing in the
  // barcode edit.
  pnlEtiquetaExpedida = new QLabel(QStringLiteral("Etiqueta Expedida"), corpo());
  pnlEtiquetaExpedida->setObjectName(QStringLiteral("pnlEtiquetaExpedida"));
  pnlEtiquetaExpedida->setAlignment(Qt::AlignCenter);
  pnlEtiquetaExpedida->setStyleSheet(QStringLiteral("QLabel { background: #008000; color: white; font: bold 16pt; padding: 2px 16px; }"));
  pnlEtiquetaExpedida->hide();
  auto* contador = new QLabel(QStringLiteral("Etiquetas Lidas "), corpo());
  // Starts at zero; refletirEstado rewrites it from contador_caixas and B_ZerarContadorClick
  // resets it.
  txtContador = new QLabel(textoContador(0), corpo());
  txtContador->setObjectName(QStringLiteral("txtContador"));
  txtContador->setStyleSheet(QStringLiteral("QLabel { color: navy; font: bold 16pt; }"));
  faixa->addWidget(pnlEstorno);
  faixa->addWidget(pnlEtiquetaExpedida);
  faixa->addStretch(1);
  faixa->addWidget(contador);
  faixa->addWidget(txtContador);
  raiz->addLayout(faixa);

  // The grids go above the lower panel; both add to the root layout in this order.
  montarGrades();
  montarInferior();
  // Both timers fire once per start: the shipped-label banner lasts 3 seconds and the "Peso
  // Confirmado!" label 5 seconds, each restarted by a new start.
  TimerEtiquetaExpedida.setInterval(3000);
  TimerEtiquetaExpedida.setSingleShot(true);
  TmrPesoConfirmado.setInterval(5000);
  TmrPesoConfirmado.setSingleShot(true);
}

void TF_ExpedicaoNovoDetalhe::montarGrades() {
  // The cast relies on montarTela having given corpo() a QVBoxLayout before this runs.
  auto* raiz = qobject_cast<QVBoxLayout*>(corpo()->layout());
  auto* divisor = new QSplitter(Qt::Vertical, corpo());

  // Orders, with the totals and the vehicle at their right.
  auto* cima = new QWidget(divisor);
  auto* lc = new QHBoxLayout(cima);
  lc->setContentsMargins(0, 0, 0, 0);
  auto* gbPedidos = new QGroupBox(QStringLiteral("Pedidos"), cima);
  auto* lp = new QVBoxLayout(gbPedidos);
  ConjuntoDados* pedidos = dados().Q_Pedidos;
  // The visible columns and their captions are set on the list itself before its grid model is
  // built over it.
  pedidos->colunasVisiveis = {QStringLiteral("NUMERO_PEDIDO"), QStringLiteral("ORDEM_CARREGAMENTO"),
                              QStringLiteral("CLIENTE"),       QStringLiteral("CGC"),
                              QStringLiteral("REPRESENTANTE"), QStringLiteral("SITUACAO"),
                              QStringLiteral("OBSERVACAO")};
  pedidos->titulos = {{QStringLiteral("NUMERO_PEDIDO"), QStringLiteral("Pedido")},
                      {QStringLiteral("ORDEM_CARREGAMENTO"), QStringLiteral("Ordem")},
                      {QStringLiteral("CLIENTE"), QStringLiteral("Cliente")},
                      {QStringLiteral("CGC"), QStringLiteral("CNPJ")},
                      {QStringLiteral("REPRESENTANTE"), QStringLiteral("Representante")},
                      {QStringLiteral("SITUACAO"), QStringLiteral("Situação")},
                      {QStringLiteral("OBSERVACAO"), QStringLiteral("Observação")}};
  GridPedidos = criarGrade(gbPedidos, QStringLiteral("GridPedidos"));
  // The models are parented to the form, so they live as long as it does.
  GridPedidos->setModel(new ModeloGradeEstacao(ModeloGradeEstacao::Grade::Pedidos, pedidos, this));
  lp->addWidget(GridPedidos);
  // Stretch 1 lets the orders grid take the spare width while the totals column keeps its natural
  // width.
  lc->addWidget(gbPedidos, 1);

  auto* direita = new QVBoxLayout;
  GB_Totais = new QGroupBox(QStringLiteral("Totais do Romaneio"), cima);
  GB_Totais->setObjectName(QStringLiteral("GB_Totais"));
  auto* lt = new QGridLayout(GB_Totais);
  lblPesoLiquido = valor(GB_Totais);
  lblPesoBruto = valor(GB_Totais);
  lblQuantidade = valor(GB_Totais);
  lblEtiquetas = valor(GB_Totais);
  lt->addWidget(new QLabel(QStringLiteral("Peso Líquido"), GB_Totais), 0, 0);
  lt->addWidget(lblPesoLiquido, 0, 1);
  lt->addWidget(new QLabel(QStringLiteral("Peso Bruto"), GB_Totais), 1, 0);
  lt->addWidget(lblPesoBruto, 1, 1);
  lt->addWidget(new QLabel(QStringLiteral("Quantidade"), GB_Totais), 2, 0);
  lt->addWidget(lblQuantidade, 2, 1);
  lt->addWidget(new QLabel(QStringLiteral("Etiquetas"), GB_Totais), 3, 0);
  lt->addWidget(lblEtiquetas, 3, 1);
  direita->addWidget(GB_Totais);
  // The title "Placa " is completed with the plate by mostrarTotais; iniciar shows the group only
  // when the opening uses load-capacity validation.
  GB_Veiculo = new QGroupBox(QStringLiteral("Placa "), cima);
  GB_Veiculo->setObjectName(QStringLiteral("GB_Veiculo"));
  auto* lv = new QGridLayout(GB_Veiculo);
  lblCapacidade = valor(GB_Veiculo);
  lblCarregado = valor(GB_Veiculo);
  lblRestante = valor(GB_Veiculo);
  lblTara = valor(GB_Veiculo);
  // Kept as a member so iniciar can hide this caption together with lblCarregado when the gross
  // weight setting is off.
  lblCarregadoTitulo = new QLabel(QStringLiteral("Carregado"), GB_Veiculo);
  lv->addWidget(new QLabel(QStringLiteral("Capacidade"), GB_Veiculo), 0, 0);
  lv->addWidget(lblCapacidade, 0, 1);
  lv->addWidget(lblCarregadoTitulo, 1, 0);
  lv->addWidget(lblCarregado, 1, 1);
  lv->addWidget(new QLabel(QStringLiteral("Restante"), GB_Veiculo), 2, 0);
  lv->addWidget(lblRestante, 2, 1);
  lv->addWidget(new QLabel(QStringLiteral("Tara"), GB_Veiculo), 3, 0);
  lv->addWidget(lblTara, 3, 1);
  GB_Veiculo->hide();
  direita->addWidget(GB_Veiculo);
  direita->addStretch(1);
  lc->addLayout(direita);

  // Lines and the composition.
  auto* baixo = new QWidget(divisor);
  auto* lb = new QHBoxLayout(baixo);
  lb->setContentsMargins(0, 0, 0, 0);
  auto* gbItens = new QGroupBox(QStringLiteral("Itens"), baixo);
  auto* li = new QVBoxLayout(gbItens);
  ConjuntoDados* itens = dados().Q_Itens;
  itens->colunasVisiveis = {QStringLiteral("CODIGO_PRODUTO"),     QStringLiteral("DESCRICAO"),
                            QStringLiteral("TIPO_UNIDADE"),       QStringLiteral("QUANTIDADE"),
                            QStringLiteral("PESADO"),             QStringLiteral("RESTANTE"),
                            QStringLiteral("QUANTIDADE_MINIMA"),  QStringLiteral("QUANTIDADE_MAXIMA"),
                            QStringLiteral("QUANTIDADE_EXPEDIDO"), QStringLiteral("SIGLA")};
  itens->titulos = {{QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("Código")},
                    {QStringLiteral("DESCRICAO"), QStringLiteral("Produto")},
                    {QStringLiteral("TIPO_UNIDADE"), QStringLiteral("Unidade")},
                    {QStringLiteral("QUANTIDADE"), QStringLiteral("Pedido")},
                    {QStringLiteral("PESADO"), QStringLiteral("Expedido")},
                    {QStringLiteral("RESTANTE"), QStringLiteral("Restante")},
                    {QStringLiteral("QUANTIDADE_MINIMA"), QStringLiteral("Mínimo")},
                    {QStringLiteral("QUANTIDADE_MAXIMA"), QStringLiteral("Máximo")},
                    {QStringLiteral("QUANTIDADE_EXPEDIDO"), QStringLiteral("Volumes")},
                    {QStringLiteral("SIGLA"), QStringLiteral("Destino")}};
  auto* modeloItens = new ModeloGradeEstacao(ModeloGradeEstacao::Grade::Itens, itens, this);
  // The grid models ask for the current order's SITUACAO_SEFAZ_EXPEDICAO through this callback;
  // with the order list inactive they get an empty text.
  modeloItens->situacaoSefazPedido = [this] {
    return dados().Q_Pedidos->ativo() ? dados().Q_Pedidos->campo(QStringLiteral("SITUACAO_SEFAZ_EXPEDICAO")).toString()
                                      : QString();
  };
  GridItens = criarGrade(gbItens, QStringLiteral("GridItens"));
  GridItens->setModel(modeloItens);
  li->addWidget(GridItens, 1);
  // Filled by mostrarTotais with the ordered and shipped totals of the lines list.
  lblTotaisItens = new QLabel(gbItens);
  lblTotaisItens->setObjectName(QStringLiteral("lblTotaisItens"));
  li->addWidget(lblTotaisItens);
  // Lines and composition share the lower row 3 to 2.
  lb->addWidget(gbItens, 3);

  GB_Composicao = new QGroupBox(QStringLiteral(" Composição "), baixo);
  GB_Composicao->setObjectName(QStringLiteral("GB_Composicao"));
  auto* lk = new QVBoxLayout(GB_Composicao);
  ConjuntoDados* composicao = dados().Q_Composicao;
  composicao->colunasVisiveis = {QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("DESCRICAO"),
                                 QStringLiteral("QUANTIDADE_PEDIDA"), QStringLiteral("QUANTIDADE_EXPEDIDA"),
                                 QStringLiteral("PESO_EXPEDIDO"), QStringLiteral("RESTANTE")};
  composicao->titulos = {{QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("Código")},
                         {QStringLiteral("DESCRICAO"), QStringLiteral("Componente")},
                         {QStringLiteral("QUANTIDADE_PEDIDA"), QStringLiteral("Pedido")},
                         {QStringLiteral("QUANTIDADE_EXPEDIDA"), QStringLiteral("Expedido")},
                         {QStringLiteral("PESO_EXPEDIDO"), QStringLiteral("Peso")},
                         {QStringLiteral("RESTANTE"), QStringLiteral("Restante")}};
  auto* modeloComposicao = new ModeloGradeEstacao(ModeloGradeEstacao::Grade::Composicao, composicao, this);
  // The composition grid uses the same order-situation callback as the lines grid.
  modeloComposicao->situacaoSefazPedido = modeloItens->situacaoSefazPedido;
  GridComposicao = criarGrade(GB_Composicao, QStringLiteral("GridComposicao"));
  GridComposicao->setModel(modeloComposicao);
  lk->addWidget(GridComposicao);
  // Hidden until aoMudarItem finds a line with COMPOSICAO greater than 0.
  GB_Composicao->hide();
  lb->addWidget(GB_Composicao, 2);

  // The orders part takes 2 shares of the height and the lines part 3.
  divisor->setStretchFactor(0, 2);
  divisor->setStretchFactor(1, 3);
  raiz->addWidget(divisor, 1);
  // List to grid here; ligarEventos adds the grid to list direction.
  seguirLista(GridPedidos, pedidos);
  seguirLista(GridItens, itens);
  seguirLista(GridComposicao, composicao);
}

void TF_ExpedicaoNovoDetalhe::montarInferior() {
  // Like montarGrades, this depends on the QVBoxLayout set in montarTela.
  auto* raiz = qobject_cast<QVBoxLayout*>(corpo()->layout());
  pnlInferior = new QWidget(corpo());
  pnlInferior->setObjectName(QStringLiteral("pnlInferior"));
  auto* li = new QHBoxLayout(pnlInferior);
  li->setContentsMargins(0, 0, 0, 0);

  // Reading mode and switches.
  auto* coluna = new QVBoxLayout;
  // The reader option starts checked; iniciar and refletirEstado then set both buttons from the
  // state's mode, or hide them.
  RG_ModoEmbarque = new QGroupBox(QStringLiteral("Modo de Embarque"), pnlInferior);
  RG_ModoEmbarque->setObjectName(QStringLiteral("RG_ModoEmbarque"));
  auto* lm = new QHBoxLayout(RG_ModoEmbarque);
  rbLeitor = new QRadioButton(QStringLiteral("Leitor"), RG_ModoEmbarque);
  rbLeitor->setObjectName(QStringLiteral("rbLeitor"));
  rbBalanca = new QRadioButton(QStringLiteral("Balança"), RG_ModoEmbarque);
  rbBalanca->setObjectName(QStringLiteral("rbBalanca"));
  rbLeitor->setChecked(true);
  lm->addWidget(rbLeitor);
  lm->addWidget(rbBalanca);
  coluna->addWidget(RG_ModoEmbarque);
  auto* opcoes = new QHBoxLayout;
  // All four boxes report to cbOpcoesClick, which reads all four back into the state at once.
  cbLeituraDePallets = new QCheckBox(QStringLiteral("Leitura de Pallets"), pnlInferior);
  cbLeituraDePallets->setObjectName(QStringLiteral("cbLeituraDePallets"));
  cbImprimeEtiquetaCliente = new QCheckBox(QStringLiteral("Imprime Etq. Cliente"), pnlInferior);
  cbImprimeEtiquetaCliente->setObjectName(QStringLiteral("cbImprimeEtiquetaCliente"));
  cbImprimeEtqAut = new QCheckBox(QStringLiteral("Imprimir Etiqueta"), pnlInferior);
  cbImprimeEtqAut->setObjectName(QStringLiteral("cbImprimeEtqAut"));
  cbPesaAutomatico = new QCheckBox(QStringLiteral("Pesagem Automática"), pnlInferior);
  cbPesaAutomatico->setObjectName(QStringLiteral("cbPesaAutomatico"));
  for (QCheckBox* c : {cbLeituraDePallets, cbImprimeEtiquetaCliente, cbImprimeEtqAut, cbPesaAutomatico}) opcoes->addWidget(c);
  opcoes->addStretch(1);
  coluna->addLayout(opcoes);

  // The barcode strip: a keyboard-type reader types here.
  pnlCodigoBarra = new QWidget(pnlInferior);
  pnlCodigoBarra->setObjectName(QStringLiteral("pnlCodigoBarra"));
  auto* lcb = new QHBoxLayout(pnlCodigoBarra);
  lcb->setContentsMargins(0, 0, 0, 0);
  auto* rotulo = new QLabel(QStringLiteral("Código de Barra"), pnlCodigoBarra);
  QFont grande = rotulo->font();
  grande.setPointSize(14);
  grande.setBold(true);
  rotulo->setFont(grande);
  // Keyboard-type readers type into this edit; its text is read on editingFinished, and
  // GuardaDigitacaoLeitor watches it for hand typing.
  EditCodBarra = new QLineEdit(pnlCodigoBarra);
  EditCodBarra->setObjectName(QStringLiteral("EditCodBarra"));
  EditCodBarra->setFont(grande);
  EditCodBarra->setMaxLength(4 * TamanhoMaximoEtiqueta);
  lcb->addWidget(rotulo);
  lcb->addWidget(EditCodBarra, 1);
  coluna->addWidget(pnlCodigoBarra);

  // The carcass / traceability strip.
  panel_rastreabilidade = new QWidget(pnlInferior);
  panel_rastreabilidade->setObjectName(QStringLiteral("panel_rastreabilidade"));
  auto* lr = new QHBoxLayout(panel_rastreabilidade);
  lr->setContentsMargins(0, 0, 0, 0);
  lblCarcaca = new QLabel(QStringLiteral("Carcaça"), panel_rastreabilidade);
  lblCarcaca->setFont(grande);
  Edit_Carcaca = new QLineEdit(panel_rastreabilidade);
  Edit_Carcaca->setObjectName(QStringLiteral("Edit_Carcaca"));
  Edit_Carcaca->setFont(grande);
  // Read-only until manual carcass entry is switched on in CheckBoxManualClick.
  Edit_Carcaca->setReadOnly(true);
  Edit_Carcaca->setMaxLength(4 * TamanhoMaximoEtiqueta);
  // The manual box sits in its own panel so ajustarModoEmbarque can hide it when a keyboard reader
  // with traceability forces manual entry.
  pnlCheckBoxManual = new QWidget(panel_rastreabilidade);
  auto* lmn = new QHBoxLayout(pnlCheckBoxManual);
  lmn->setContentsMargins(0, 0, 0, 0);
  CheckBoxManual = new QCheckBox(QStringLiteral("Manual <F10>"), pnlCheckBoxManual);
  CheckBoxManual->setObjectName(QStringLiteral("CheckBoxManual"));
  lmn->addWidget(CheckBoxManual);
  // Both boxes of the strip report to CheckBoxManualClick, which reads both into the state.
  CheckBox_LerEtiqueta = new QCheckBox(QStringLiteral("Leitura de Etiqueta <F4>"), panel_rastreabilidade);
  CheckBox_LerEtiqueta->setObjectName(QStringLiteral("CheckBox_LerEtiqueta"));
  lr->addWidget(lblCarcaca);
  lr->addWidget(Edit_Carcaca, 1);
  lr->addWidget(pnlCheckBoxManual);
  lr->addWidget(CheckBox_LerEtiqueta);
  panel_rastreabilidade->hide();
  coluna->addWidget(panel_rastreabilidade);

  // Production line and scale selectors; the scale file switch.
  auto* seletores = new QHBoxLayout;
  pnlLinhaProducao = new QWidget(pnlInferior);
  auto* llp = new QHBoxLayout(pnlLinhaProducao);
  llp->setContentsMargins(0, 0, 0, 0);
  llp->addWidget(new QLabel(QStringLiteral("Linha de Produção"), pnlLinhaProducao));
  // Filled in iniciar with each line's DESCRICAO, with ID_LINHA_PRODUCAO kept as the item's data.
  DBLookupLinhaProducao = new QComboBox(pnlLinhaProducao);
  DBLookupLinhaProducao->setObjectName(QStringLiteral("DBLookupLinhaProducao"));
  DBLookupLinhaProducao->setMinimumWidth(220);
  llp->addWidget(DBLookupLinhaProducao);
  pnlBalanca = new QWidget(pnlInferior);
  auto* lbl = new QHBoxLayout(pnlBalanca);
  lbl->setContentsMargins(0, 0, 0, 0);
  lbl->addWidget(new QLabel(QStringLiteral("Balança"), pnlBalanca));
  cmbBalanca = new QComboBox(pnlBalanca);
  cmbBalanca->setObjectName(QStringLiteral("cmbBalanca"));
  cmbBalanca->setMinimumWidth(200);
  lbl->addWidget(cmbBalanca);
  // Hidden by default; only the version-2 stock path with a scale file shows it.
  b_Liga = new QCheckBox(QStringLiteral("Liga"), pnlInferior);
  b_Liga->setObjectName(QStringLiteral("b_Liga"));
  b_Liga->hide();
  seletores->addWidget(pnlLinhaProducao);
  seletores->addWidget(pnlBalanca);
  seletores->addWidget(b_Liga);
  seletores->addStretch(1);
  coluna->addLayout(seletores);

  // Release for invoicing and the warehouse file.
  pnlLiberacao = new QWidget(pnlInferior);
  auto* llib = new QHBoxLayout(pnlLiberacao);
  llib->setContentsMargins(0, 0, 0, 0);
  B_LiberaFaturamento = new QPushButton(QStringLiteral("Liberar Faturamento"), pnlLiberacao);
  B_LiberaFaturamento->setObjectName(QStringLiteral("B_LiberaFaturamento"));
  llib->addWidget(B_LiberaFaturamento);
  pnlLiberacao->hide();
  // aoMudarPedido shows the file import panel for a current order when the panel uses storage
  // remittance and the state's remessaArmazenagem is not set.
  pnlImportacao = new QWidget(pnlInferior);
  auto* limp = new QHBoxLayout(pnlImportacao);
  limp->setContentsMargins(0, 0, 0, 0);
  B_Importacao = new QPushButton(QStringLiteral("Importar Arquivo"), pnlImportacao);
  B_Importacao->setObjectName(QStringLiteral("B_Importacao"));
  limp->addWidget(B_Importacao);
  pnlImportacao->hide();
  auto* acoes = new QHBoxLayout;
  acoes->addWidget(pnlLiberacao);
  acoes->addWidget(pnlImportacao);
  acoes->addStretch(1);
  coluna->addLayout(acoes);
  // The controls column takes 3 shares of the width and the weighing panel 4.
  li->addLayout(coluna, 3);

  // The weighing panel.
  pnlPesagem = new QGroupBox(QStringLiteral("Pesagem"), pnlInferior);
  pnlPesagem->setObjectName(QStringLiteral("pnlPesagem"));
  auto* lg = new QGridLayout(pnlPesagem);
  // By the captions laid out below: NumEdit1 the lot, NumEdit3 the product, NumEdit4 the pieces
  // (starting at 1), NumEdit2 the tare with one decimal, nedtFatorPesagem the tare factor
  // (starting at 1).
  NumEdit1 = new TNumEdit(pnlPesagem);
  NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
  edDataProducao = new QDateEdit(pnlPesagem);
  edDataProducao->setObjectName(QStringLiteral("edDataProducao"));
  edDataProducao->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  NumEdit2 = new TNumEdit(pnlPesagem);
  NumEdit2->setObjectName(QStringLiteral("NumEdit2"));
  NumEdit2->setDecimals(1);
  NumEdit3 = new TNumEdit(pnlPesagem);
  NumEdit3->setObjectName(QStringLiteral("NumEdit3"));
  NumEdit4 = new TNumEdit(pnlPesagem);
  NumEdit4->setObjectName(QStringLiteral("NumEdit4"));
  NumEdit4->setValue(1);
  nedtFatorPesagem = new TNumEdit(pnlPesagem);
  nedtFatorPesagem->setObjectName(QStringLiteral("nedtFatorPesagem"));
  nedtFatorPesagem->setValue(1);
  // iniciar shows "Fixar" only when the state's fixarTara is 1, and unchecks it while hidden.
  chktarafixa = new QCheckBox(QStringLiteral("Fixar"), pnlPesagem);
  chktarafixa->setObjectName(QStringLiteral("chktarafixa"));
  lblDescricaoProduto = new QLabel(pnlPesagem);
  lblDescricaoProduto->setObjectName(QStringLiteral("lblDescricaoProduto"));
  Label22 = valor(pnlPesagem);
  Label23 = valor(pnlPesagem);
  Label24 = valor(pnlPesagem);
  // Gross, tare and net weight labels start at "0,000"; the tare label is then set to "0,0", the
  // form the mode switches reset it to.
  for (QLabel* l : {Label22, Label23, Label24}) {
    QFont f = l->font();
    f.setPointSize(16);
    l->setFont(f);
    l->setText(QStringLiteral("0,000"));
  }
  Label23->setText(QStringLiteral("0,0"));
  // A 16-pixel square with an 8-pixel corner radius draws as a round lamp.
  LedConfirma = new QLabel(pnlPesagem);
  LedConfirma->setFixedSize(16, 16);
  LedConfirma->setStyleSheet(QStringLiteral("QLabel { background: #404040; border-radius: 8px; }"));
  B_Confirma = new QPushButton(QStringLiteral("Confirma"), pnlPesagem);
  B_Confirma->setObjectName(QStringLiteral("B_Confirma"));
  B_Desativa = new QPushButton(QStringLiteral("Desativar - F6"), pnlPesagem);
  B_Desativa->setObjectName(QStringLiteral("B_Desativa"));
  // Shown after a confirmed weight and hidden again when TmrPesoConfirmado fires.
  LblPesoConfirmado = new QLabel(QStringLiteral("Peso Confirmado!"), pnlPesagem);
  LblPesoConfirmado->hide();
  lg->addWidget(new QLabel(QStringLiteral("Lote"), pnlPesagem), 0, 0);
  lg->addWidget(NumEdit1, 0, 1);
  lg->addWidget(new QLabel(QStringLiteral("Data Produção"), pnlPesagem), 0, 2);
  lg->addWidget(edDataProducao, 0, 3);
  lg->addWidget(new QLabel(QStringLiteral("Produto"), pnlPesagem), 1, 0);
  lg->addWidget(NumEdit3, 1, 1);
  lg->addWidget(lblDescricaoProduto, 1, 2, 1, 4);
  lg->addWidget(new QLabel(QStringLiteral("Peças"), pnlPesagem), 2, 0);
  lg->addWidget(NumEdit4, 2, 1);
  lg->addWidget(new QLabel(QStringLiteral("Tara"), pnlPesagem), 2, 2);
  lg->addWidget(NumEdit2, 2, 3);
  lg->addWidget(new QLabel(QStringLiteral("Fator Tara"), pnlPesagem), 2, 4);
  lg->addWidget(nedtFatorPesagem, 2, 5);
  lg->addWidget(chktarafixa, 2, 6);
  lg->addWidget(new QLabel(QStringLiteral("Peso Bruto"), pnlPesagem), 3, 0);
  lg->addWidget(Label22, 3, 1);
  lg->addWidget(new QLabel(QStringLiteral("Tara"), pnlPesagem), 3, 2);
  lg->addWidget(Label23, 3, 3);
  lg->addWidget(new QLabel(QStringLiteral("Líquido"), pnlPesagem), 3, 4);
  lg->addWidget(Label24, 3, 5);
  lg->addWidget(LedConfirma, 0, 6);
  lg->addWidget(B_Confirma, 0, 7);
  lg->addWidget(B_Desativa, 1, 7);
  lg->addWidget(LblPesoConfirmado, 3, 6, 1, 2);
  li->addWidget(pnlPesagem, 4);
  raiz->addWidget(pnlInferior);
}

void TF_ExpedicaoNovoDetalhe::ligarEventos() {
  // Binds a button to a member handler through a pointer to member; the call runs inside
  // protegido.
  auto ligar = [this](QAbstractButton* b, void (TF_ExpedicaoNovoDetalhe::*m)()) {
    connect(b, &QAbstractButton::clicked, this, [this, m] { protegido([this, m] { (this->*m)(); }); });
  };
  ligar(B_Detalhes, &TF_ExpedicaoNovoDetalhe::B_DetalhesClick);
  ligar(B_Informacoes, &TF_ExpedicaoNovoDetalhe::B_InformacoesClick);
  ligar(B_EstoqueFisico, &TF_ExpedicaoNovoDetalhe::B_EstoqueFisicoClick);
  ligar(B_ZerarContador, &TF_ExpedicaoNovoDetalhe::B_ZerarContadorClick);
  ligar(rbLeitor, &TF_ExpedicaoNovoDetalhe::rbLeitorClick);
  ligar(rbBalanca, &TF_ExpedicaoNovoDetalhe::rbBalancaClick);
  // Every option box runs the same handler.
  for (QCheckBox* c : {cbLeituraDePallets, cbImprimeEtiquetaCliente, cbImprimeEtqAut, cbPesaAutomatico})
    ligar(c, &TF_ExpedicaoNovoDetalhe::cbOpcoesClick);
  ligar(CheckBoxManual, &TF_ExpedicaoNovoDetalhe::CheckBoxManualClick);
  ligar(CheckBox_LerEtiqueta, &TF_ExpedicaoNovoDetalhe::CheckBoxManualClick);
  // The reader port button goes straight to the reader's own handler.
  connect(B_Porta, &QToolButton::clicked, this, [this] { protegido([this] { nucleo.leitor.B_PortaClick(); }); });
  // The later stages' buttons run their steps.
  const QList<QPair<QAbstractButton*, std::function<void()> PassosEstacao::*>> etapas = {
      {B_Manual, &PassosEstacao::expedicaoManual},         {B_EncerraItem, &PassosEstacao::encerrarItem},
      {B_UltimaEtiqueta, &PassosEstacao::ultimaEtiqueta},   {B_EtiquetaCliente, &PassosEstacao::etiquetaCliente},
      {btnPalletsGanchos, &PassosEstacao::palletsGanchos},  {B_LiberaFaturamento, &PassosEstacao::liberarFaturamento},
      {B_Importacao, &PassosEstacao::importarArquivo},      {B_Confirma, &PassosEstacao::confirmarPesagem},
      {B_Desativa, &PassosEstacao::desativarPesagem}};
  // A click runs its step only when the slot holds a function, then always mirrors the state,
  // since a step may change it.
  for (const auto& [b, passo] : etapas)
    connect(b, &QAbstractButton::clicked, this, [this, passo] {
      protegido([this, passo] {
        if (passos().*passo) (passos().*passo)();
        refletirEstado();
      });
    });
  // Clicking the toolbar button means the popup entry takes the same step and the same
  // refletirEstado.
  connect(EtiquetaCliente1, &QAction::triggered, this, [this] { protegido([this] { B_EtiquetaCliente->click(); }); });
  // B_DetalhesClick returns at once while its button is disabled, so a double click does nothing
  // then.
  connect(GridItens, &QTableView::doubleClicked, this, [this] { protegido([this] { B_DetalhesClick(); }); });

  // The lists' moves.
  connect(dados().Q_Pedidos, &ConjuntoDados::registroMudou, this, [this] { protegido([this] { aoMudarPedido(); }); });
  connect(dados().Q_Itens, &ConjuntoDados::registroMudou, this, [this] { protegido([this] { aoMudarItem(); }); });
  connect(dados().Q_Itens, &QAbstractItemModel::modelReset, this, [this] { protegido([this] { aoMudarItem(); }); });
  // Moves the list when the user moves a grid; when the row already equals the list's record, as
  // after seguirLista moved the grid, nothing is done, which ends the round trip between the two.
  auto seguirGrade = [](QTableView* grade, ConjuntoDados* lista) {
    connect(grade->selectionModel(), &QItemSelectionModel::currentRowChanged, grade, [lista](const QModelIndex& i) {
      protegido([&] {
        if (i.isValid() && i.row() != lista->registroAtual()) lista->irPara(i.row());
      });
    });
  };
  seguirGrade(GridPedidos, dados().Q_Pedidos);
  seguirGrade(GridItens, dados().Q_Itens);
  seguirGrade(GridComposicao, dados().Q_Composicao);
  // The totals and the vehicle re-render when their lists are read again; mostrarTotais itself
  // skips parts that did not change.
  connect(dados().Q_Totais, &QAbstractItemModel::modelReset, this, [this] { mostrarTotais(); });
  connect(dados().Q_Veiculo, &QAbstractItemModel::modelReset, this, [this] { mostrarTotais(); });

  // The barcode edit: left (Enter moves on) with text, it is read; typing hides the banner.
  connect(EditCodBarra, &QLineEdit::editingFinished, this, [this] {
    protegido([this] {
      // The text goes to the reading untrimmed; a blank or all-space text is ignored.
      const QString texto = EditCodBarra->text();
      if (!texto.trimmed().isEmpty()) lerCodigoDigitado(texto);
    });
  });
  connect(EditCodBarra, &QLineEdit::textChanged, this, [this](const QString& t) {
    // A clearing (empty text) keeps the banner; any other change hides it.
    if (!t.isEmpty()) pnlEtiquetaExpedida->hide();
  });
  // The guard gets the permission as a function, so each check sees the state's
  // permiteCodigoBarrasManual as it then stands.
  guardaDigitacao = new GuardaDigitacaoLeitor(EditCodBarra, [this] { return estado().permiteCodigoBarrasManual; }, this);
  // Both timers only hide what they were started for.
  connect(&TimerEtiquetaExpedida, &QTimer::timeout, this, [this] { pnlEtiquetaExpedida->hide(); });
  connect(&TmrPesoConfirmado, &QTimer::timeout, this, [this] { LblPesoConfirmado->hide(); });
}

// --- Intakes -----------------------------------------------------------------------------------

bool TF_ExpedicaoNovoDetalhe::lerCodigoDigitado(const QString& texto) {
  // The destructor runs when the reading returns and also when it leaves by an exception, so the
  // widgets reflect the state after every reading, accepted or not.
  struct Depois {
    TF_ExpedicaoNovoDetalhe* t;
    ~Depois() { t->refletirEstado(); }
  } depois{this};
  return nucleo.leitura.lerCodigoDigitado(texto);
}

// Serial-reader packets and codigoBarrasManual come in here; the state is reflected the same way
// on any exit.
bool TF_ExpedicaoNovoDetalhe::lerPacoteLeitor(const QString& pacote) {
  struct Depois {
    TF_ExpedicaoNovoDetalhe* t;
    ~Depois() { t->refletirEstado(); }
  } depois{this};
  return nucleo.leitura.lerPacoteLeitor(pacote);
}

void TF_ExpedicaoNovoDetalhe::refletirEstado() {
  EstadoEstacao& e = estado();
  // While this runs, m_refletindo is true, and cbOpcoesClick and CheckBoxManualClick return at
  // once; the flag is restored on leaving, on an exception too.
  const QScopedValueRollback<bool> refletindo(m_refletindo, true);
  // The signals of the eight switches stay blocked while they are set from the state, so setting
  // them is never taken as a user's choice.
  const QSignalBlocker b1(cbLeituraDePallets), b2(rbLeitor), b3(rbBalanca), b4(cbImprimeEtiquetaCliente),
      b5(cbImprimeEtqAut), b6(cbPesaAutomatico), b7(CheckBoxManual), b8(CheckBox_LerEtiqueta);
  cbLeituraDePallets->setChecked(e.leituraDePallets);
  rbLeitor->setChecked(!e.modoBalanca());
  rbBalanca->setChecked(e.modoBalanca());
  cbImprimeEtiquetaCliente->setChecked(e.imprimeEtiquetaCliente);
  cbImprimeEtqAut->setChecked(e.imprimirEtiqueta);
  cbPesaAutomatico->setChecked(e.pesagemAutomatica);
  CheckBoxManual->setChecked(e.manualCarcaca);
  CheckBox_LerEtiqueta->setChecked(e.leituraEtiqueta);
  // limparCodigoBarra is a one-shot request: the edit is cleared with its signals blocked, so the
  // clearing is not seen as typing, and the request is dropped.
  if (e.limparCodigoBarra) {
    const QSignalBlocker b(EditCodBarra);
    EditCodBarra->clear();
    e.limparCodigoBarra = false;
  }
  // Compared first, so an unchanged text is not set again and the edit sends no textChanged.
  if (Edit_Carcaca->text() != e.textoCarcaca) Edit_Carcaca->setText(e.textoCarcaca);
  txtContador->setText(textoContador(e.contador_caixas));
  pnlEstorno->setVisible(e.Estorno);
  // Same for the weighing product edit.
  if (NumEdit3->text() != e.produtoPesagem) NumEdit3->setText(e.produtoPesagem);
  lblDescricaoProduto->setText(e.detalhesProdutoPesagem.texto(QStringLiteral("DESCRICAO")));
  NumEdit4->setValue(e.quantidadePecas);
  // foco is a one-shot request too: it is applied only when its target is visible, and for the
  // barcode edit enabled, then reset to Nenhum so a later reflection does not pull focus back.
  switch (e.foco) {
    case EstadoEstacao::Foco::CodigoBarra:
      if (pnlCodigoBarra->isVisible() && EditCodBarra->isEnabled()) EditCodBarra->setFocus();
      break;
    case EstadoEstacao::Foco::Carcaca:
      if (panel_rastreabilidade->isVisible()) Edit_Carcaca->setFocus();
      break;
    case EstadoEstacao::Foco::GradeItens: GridItens->setFocus(); break;
    case EstadoEstacao::Foco::GradePedidos: GridPedidos->setFocus(); break;
    case EstadoEstacao::Foco::Nenhum: break;
  }
  e.foco = EstadoEstacao::Foco::Nenhum;
}

void TF_ExpedicaoNovoDetalhe::mostrarEtiquetaExpedida() {
  // A new shipped label shows the banner again and restarts its 3-second timer.
  pnlEtiquetaExpedida->show();
  TimerEtiquetaExpedida.start();
}

void TF_ExpedicaoNovoDetalhe::mostrarModoEstorno() {
  // Shows or hides the reversal banner from the state and readjusts the reading mode to it.
  pnlEstorno->setVisible(estado().Estorno);
  ajustarModoEmbarque();
}

// --- Show sequence -----------------------------------------------------------------------------

void TF_ExpedicaoNovoDetalhe::showEvent(QShowEvent* ev) {
  // Every show reflects the state; iniciar does its work only on the first one.
  TF_Single_Form::showEvent(ev);
  protegido([this] {
    iniciar();
    refletirEstado();
  });
}

// m_iniciado is set before any other step, so aoMudarPedido and aoMudarItem, called from inside,
// already run.
void TF_ExpedicaoNovoDetalhe::iniciar() {
  if (m_iniciado) return;
  m_iniciado = true;
  EstadoEstacao& e = estado();
  const Registro& painel = e.abertura.parametrosPainel;
  // Creation: the loaded weight shows only with the gross weight; the "Fixar" box only with the
  // setting; a later stage's button only once its step is set.
  const bool bruto = painel.inteiro(QStringLiteral("IMPRIME_PESO_BRUTO_ROMANEIO")) == 1;
  lblCarregadoTitulo->setVisible(bruto);
  lblCarregado->setVisible(bruto);
  const QList<QPair<QWidget*, std::function<void()> PassosEstacao::*>> etapas = {
      {B_Manual, &PassosEstacao::expedicaoManual},         {B_EncerraItem, &PassosEstacao::encerrarItem},
      {B_UltimaEtiqueta, &PassosEstacao::ultimaEtiqueta},   {btnPalletsGanchos, &PassosEstacao::palletsGanchos},
      {B_Importacao, &PassosEstacao::importarArquivo},      {B_LiberaFaturamento, &PassosEstacao::liberarFaturamento}};
  // Each button is shown only when its step slot holds a function.
  for (const auto& [w, passo] : etapas) mostrarBotao(ToolBar1, w, bool(passos().*passo));

  // 1 to 10: the station's data.
  nucleo.preparar();
  chktarafixa->setVisible(inteiro(e.fixarTara) == 1);
  // A hidden "Fixar" box is unchecked, so a fixed tare cannot stay on without the setting.
  if (!chktarafixa->isVisible()) chktarafixa->setChecked(false);
  // With load-capacity validation the vehicle group is shown and the totals group capped at 220
  // pixels so both fit beside the orders.
  GB_Veiculo->setVisible(e.abertura.utilizaValidacaoCapacidadeCarga);
  GB_Totais->setMaximumWidth(e.abertura.utilizaValidacaoCapacidadeCarga ? 220 : QWIDGETSIZE_MAX);
  // With the user's parameters loaded the manual button follows PERMITE_EXPEDICAO_MANUAL = 1; with
  // none it keeps its current state, and aplicarEstadoPedido later allows it for an empty user
  // record.
  if (!e.parametros.usuario.vazio())
    B_Manual->setEnabled(e.parametros.usuario.inteiro(QStringLiteral("PERMITE_EXPEDICAO_MANUAL")) == 1);
  mostrarTotais();
  aoMudarPedido();
  {
    // Filled with signals blocked, so loading the combo is not taken as a choice.
    const QSignalBlocker b(DBLookupLinhaProducao);
    DBLookupLinhaProducao->clear();
    ConjuntoDados* linhas = dados().Q_LinhasProducao;
    int padrao = -1;
    for (int i = 0; i < linhas->quantidade(); ++i) {
      DBLookupLinhaProducao->addItem(linhas->campo(i, QStringLiteral("DESCRICAO")).toString(),
                                     linhas->campo(i, QStringLiteral("ID_LINHA_PRODUCAO")));
      // The default is the first line flagged PADRAO = 1 of the opening's company: lines A (PADRAO
      // 1, company 2) then B (PADRAO 1, company 1) with company 1 open give B. With none, index -1
      // leaves the combo empty.
      if (padrao < 0 && inteiro(linhas->campo(i, QStringLiteral("PADRAO"))) == 1 &&
          inteiro(linhas->campo(i, QStringLiteral("CODIGO_EMPRESA"))) == e.abertura.empresa)
        padrao = i;
    }
    DBLookupLinhaProducao->setCurrentIndex(padrao);
  }
  // 11: the reading-mode box and the weighing panel.
  if (painel.texto(QStringLiteral("TIPO_EXPEDICAO")) == QLatin1String("L")) {
    RG_ModoEmbarque->hide();
    pnlPesagem->hide();
    pnlInferior->setFixedHeight(92);
  } else {
    pnlPesagem->show();
    habilitarPesagem(false);
    pnlInferior->setFixedHeight(153);
    // Stock-control version 2 forces reader mode and hides both mode buttons and the box title.
    if (e.abertura.versaoControleEstoque == 2) {
      e.modo = ModoEmbarque::Leitor;
      rbLeitor->hide();
      rbBalanca->hide();
      RG_ModoEmbarque->setTitle(QString());
    } else {
      rbLeitor->show();
      rbBalanca->show();
    }
  }
  // 12, 13.
  ajustarModoEmbarque();
  b_Liga->hide();
  // The close-line button needs V_ENCERRAR_ITEM_EXPEDICAO nonzero and the current order in
  // situation "A"; aplicarEstadoPedido recomputes it on each order move.
  B_EncerraItem->setEnabled(e.V_ENCERRAR_ITEM_EXPEDICAO != 0 && dados().situacaoPedidoAtual() == QLatin1String("A"));
  // 14: the mixed shipping species starts in reader mode.
  if (e.abertura.especieEmbarque == 0 && rbLeitor->isEnabled() && e.abertura.versaoControleEstoque == 1) {
    rbLeitor->setEnabled(true);
    rbBalanca->setEnabled(true);
    e.modo = ModoEmbarque::Leitor;
    panel_rastreabilidade->hide();
  }
  // 16, 17.
  if (!e.modoBalanca()) {
    aplicarModoLeitor();
  } else {
    B_UltimaEtiqueta->setEnabled(true);
    cbImprimeEtqAut->show();
    cbPesaAutomatico->show();
    cbLeituraDePallets->hide();
    cbImprimeEtiquetaCliente->hide();
    mostrarBotao(ToolBar1, B_EtiquetaCliente, false);
    pnlLinhaProducao->show();
    // A user without a hook-rail line is warned but stays in scale mode; the weighing fields stay
    // locked for that user in rbBalancaClick and iniciarModoEmbarque.
    if (!e.usuarioTemLinhaTendal) mostrarMensagemExpedicao(MensagemEstacao::SemLinhaTendal, 20);
  }
  // Automatic weighing is on when the panel's parameters are empty or
  // IMPRESSAO_ETIQUETA_AUTOMATICO = 1; the final refletirEstado puts it into its box.
  e.pesagemAutomatica = painel.vazio() || painel.inteiro(QStringLiteral("IMPRESSAO_ETIQUETA_AUTOMATICO")) == 1;
  // 18, 19.
  pnlLiberacao->setVisible(!e.Estorno && e.v_forma_faturamento == QLatin1String("P") && passos().liberarFaturamento);
  LblPesoConfirmado->hide();
  TmrPesoConfirmado.stop();
  if (!e.modoBalanca()) B_Confirma->setEnabled(false);
  // 21, 23: the scales, the peripheral parameters, the reading mode.
  e.parametroPeriferico = CarregarParametrizacaoPeriferico(e.abertura.empresa, 0);
  e.objBalanca.configurar(e.parametroPeriferico);
  ajustarSeletorBalanca();
  pnlEstorno->hide();
  // iniciarModoEmbarque opens the reader for the chosen mode; the state is then mirrored once here
  // and again by showEvent.
  iniciarModoEmbarque();
  refletirEstado();
}

void TF_ExpedicaoNovoDetalhe::habilitarPesagem(bool habilitar) {
  // The list is typed explicitly because its pointers are of different widget types; the seven
  // weighing inputs are locked and unlocked together.
  for (QWidget* w : std::initializer_list<QWidget*>{NumEdit1, edDataProducao, NumEdit2, NumEdit3, NumEdit4,
                                                    nedtFatorPesagem, chktarafixa})
    w->setEnabled(habilitar);
}

// The reader-mode controls (show step 16).
void TF_ExpedicaoNovoDetalhe::aplicarModoLeitor() {
  EstadoEstacao& e = estado();
  B_UltimaEtiqueta->setEnabled(false);
  cbImprimeEtqAut->hide();
  // Label printing is forced off because its box is hidden in reader mode.
  e.imprimirEtiqueta = false;
  cbPesaAutomatico->hide();
  cbLeituraDePallets->show();
  const Registro& venda = e.parametros.venda;
  // The current order's own client-label layout, or a null value when there is no current order;
  // etiquetaCliente weighs it with the sale parameters' layout and print flag.
  const QVariant layoutCliente =
      dados().Q_Pedidos->ativo() && !dados().Q_Pedidos->vazio()
          ? dados().Q_Pedidos->campo(QStringLiteral("LAYOUT_ETQ_CLIENTE_EXPEDICAO"))
          : QVariant();
  const EtiquetaCliente cliente = etiquetaCliente(venda.valor(QStringLiteral("LAYOUT_ETQ_CLIENTE_EXPEDICAO")),
                                                  venda.texto(QStringLiteral("IMPRIME_ETQ_CLIENTE_EXPEDICAO")), layoutCliente);
  cbImprimeEtiquetaCliente->setVisible(cliente.visivel);
  // The button and its popup entry appear only when the client label is visible and the
  // client-label step is installed.
  mostrarBotao(ToolBar1, B_EtiquetaCliente, cliente.visivel && passos().etiquetaCliente);
  EtiquetaCliente1->setVisible(cliente.visivel && passos().etiquetaCliente);
  // The box's checked state goes through the state, so refletirEstado shows it; whether the user
  // may change it is set directly.
  e.imprimeEtiquetaCliente = cliente.marcado;
  cbImprimeEtiquetaCliente->setEnabled(cliente.alteravel);
  pnlLinhaProducao->hide();
}

void TF_ExpedicaoNovoDetalhe::iniciarModoEmbarque() {
  EstadoEstacao& e = estado();
  const QString tipoLeitor = e.tipoLeitor();
  // No reader port in the scale parameters; the keyboard reader type "L" does not need one.
  const bool semPorta = e.abertura.parametroBalanca.texto(QStringLiteral("PORTA_LEITOR")).isEmpty();
  if (e.abertura.versaoControleEstoque == 2) {
    // Version 2 without a port, and with a non-keyboard reader, only warns: no reader is opened
    // and the weighing fields are left as they were.
    if (semPorta && tipoLeitor != QLatin1String("L")) {
      mostrarMensagemExpedicao(MensagemEstacao::PortaLeitor, 20);
    } else {
      nucleo.abrirLeitorSerial();
      B_UltimaEtiqueta->setEnabled(true);
      cbPesaAutomatico->show();
      pnlLinhaProducao->show();
      // The hook-rail production lot.
      const QVariant lote = valorUnico(P + QStringLiteral(" SELECT numero_lote FROM kovra_pcp.parametro_lote"
                                                          " WHERE codigo_empresa = :EMPRESA AND origem = 'T' AND operacao = 'PR'"
                                                          " ORDER BY id_parametro_lote LIMIT 1"),
                                       {{QStringLiteral("EMPRESA"), e.abertura.empresa}});
      if (lote.isValid()) {
        NumEdit1->setText(lote.toString());
      } else {
        erro(MensagemEstacao::SemLotes);
        // Without a lot the scale file switch is turned off, if a scale file is set and the step
        // is installed.
        if (passos().desligarBalancaArquivo && !e.abertura.arquivoBalanca.isEmpty()) passos().desligarBalancaArquivo();
      }
      edDataProducao->setDate(e.dataProducao);
      // With a scale file the user turns weighing on with "Liga"; without one weighing is active
      // at once.
      if (!e.abertura.arquivoBalanca.isEmpty()) b_Liga->show();
      else e.pesagemAtiva = true;
      // Only users with a hook-rail line may edit the weighing fields.
      habilitarPesagem(e.usuarioTemLinhaTendal);
    }
    // Both version-2 outcomes end with confirmation locked and the scale selector adjusted.
    B_Confirma->setEnabled(false);
    ajustarSeletorBalanca();
    return;
  }
  // Other versions enter reader mode as rbLeitorClick does, without reopening the orders: weighing
  // off, reader open with its buffered input cleared, tare 0 and 1 piece.
  aplicarModoLeitor();
  e.pesagemAtiva = false;
  if (!e.abertura.arquivoBalanca.isEmpty()) b_Liga->setChecked(false);
  nucleo.abrirLeitorSerial();
  if (nucleo.leitor.conectado()) nucleo.leitor.ComPortLeitor->clear();
  habilitarPesagem(false);
  e.valorTara = 0;
  e.quantidadePecas = 1;
  Label23->setText(QStringLiteral("0,0"));
  panel_rastreabilidade->hide();
}

void TF_ExpedicaoNovoDetalhe::ajustarModoEmbarque() {
  EstadoEstacao& e = estado();
  // nucleo adjusts first; the widgets below follow its result through the state.
  nucleo.ajustarModoEmbarque();
  const QString tipoLeitor = e.tipoLeitor();
  // faixaCodigoBarraVisivel decides the strip from the mode and the reader type.
  pnlCodigoBarra->setVisible(faixaCodigoBarraVisivel(e.modoBalanca(), tipoLeitor));
  if (!e.modoBalanca()) {
    panel_rastreabilidade->hide();
    // For a serial reader ("S") the reader takes its parameters from the scale parameters; when it
    // is not connected it is opened and no focus request is made.
    if (tipoLeitor == QLatin1String("S")) {
      nucleo.leitor.definirParametros(parametrosLeitorDe(e.abertura.parametroBalanca));
      if (!nucleo.leitor.conectado()) {
        nucleo.abrirLeitorSerial();
        return;
      }
    }
    // Reader mode asks for focus on the barcode edit at the next reflection.
    e.foco = EstadoEstacao::Foco::CodigoBarra;
  } else {
    cbLeituraDePallets->hide();
    cbImprimeEtiquetaCliente->hide();
    // UTILIZA_ETIQUETA_RAST = 1 in the sale parameters shows the carcass strip in scale mode.
    const bool rastreabilidade = e.parametros.venda.inteiro(QStringLiteral("UTILIZA_ETIQUETA_RAST")) == 1;
    panel_rastreabilidade->setVisible(rastreabilidade);
    // A keyboard reader cannot feed the carcass edit through a port, so with traceability manual
    // carcass entry is forced on, its box hidden, and focus asked for the carcass edit.
    if (tipoLeitor == QLatin1String("L") && rastreabilidade) {
      e.manualCarcaca = true;
      pnlCheckBoxManual->hide();
      e.foco = EstadoEstacao::Foco::Carcaca;
    }
  }
}

void TF_ExpedicaoNovoDetalhe::ajustarSeletorBalanca() {
  // Reader mode hides the scale selector.
  if (!estado().modoBalanca()) {
    pnlBalanca->hide();
    return;
  }
  pnlBalanca->show();
  // With exactly one scale the combo is locked and painted in the button colour, so it reads as a
  // fixed value.
  const bool uma = cmbBalanca->count() == 1;
  cmbBalanca->setEnabled(!uma);
  QPalette p = cmbBalanca->palette();
  p.setColor(QPalette::Base, uma ? palette().color(QPalette::Button) : palette().color(QPalette::Base));
  cmbBalanca->setPalette(p);
}

// Both only forward to the data module.
void TF_ExpedicaoNovoDetalhe::carregarItensPedido() { dados().carregarItensPedido(); }

void TF_ExpedicaoNovoDetalhe::atualizarTotaisRomaneio() { dados().atualizarTotaisRomaneio(); }

// Each part is compared against m_totaisMostrados, one list per part: totals, vehicle, lines.
void TF_ExpedicaoNovoDetalhe::mostrarTotais() {
  ConjuntoDados* t = dados().Q_Totais;
  ConjuntoDados* v = dados().Q_Veiculo;
  ConjuntoDados* i = dados().Q_Itens;
  // Each of the panel's three parts is written again only when what it shows changed: its list's
  // state and the values, with their kind (a NULL and an empty text differ). The panel is asked for
  // at every move of the lines list, and a label changes one part at a time (the lines, then the
  // manifest's totals).
  const auto mudou = [](ConjuntoDados* c, const QStringList& campos, QVariantList& mostrados) {
    const bool ha = c->ativo() && !c->vazio();
    // Compared where they are shown from: copied only when something changed.
    bool igual = mostrados.size() == (ha ? 1 + 2 * campos.size() : 1) && QVariant(ha) == mostrados[0];
    for (qsizetype k = 0; igual && ha && k < campos.size(); ++k) {
      const QVariant x = c->campo(campos[k]);
      // The null flag is compared apart from the value, so a field going from NULL to an empty
      // text counts as a change.
      igual = QVariant(x.isNull()) == mostrados[1 + 2 * k] && x == mostrados[2 + 2 * k];
    }
    if (igual) return false;
    QVariantList agora;
    agora << ha;
    if (ha)
      for (const QString& campo : campos) {
        const QVariant x = c->campo(campo);
        agora << x.isNull() << x;
      }
    mostrados = std::move(agora);
    return true;
  };
  // Built once and kept for all calls.
  static const QStringList totais{QStringLiteral("PESO_LIQUIDO"), QStringLiteral("PESO_BRUTO"),
                                  QStringLiteral("QUANTIDADE"), QStringLiteral("ETIQUETAS")};
  static const QStringList veiculo{QStringLiteral("PLACA"), QStringLiteral("CAPACIDADE"), QStringLiteral("CARREGADO"),
                                   QStringLiteral("RESTANTE"), QStringLiteral("TARA")};
  static const QStringList itens{QStringLiteral("QUANTIDADE_GERAL_UNIDADE"), QStringLiteral("QUANTIDADE_GERAL_PESO"),
                                 QStringLiteral("TOTAL_PESADO_UND"), QStringLiteral("PESO_TOTAL_GERAL")};
  // A NULL weight shows as an empty text; any other value is formatted with thousands and three
  // decimals.
  auto peso = [](const QVariant& v) { return v.isNull() ? QString() : formatarValor(v, QStringLiteral(",0.000")); };
  // The totals are written only when something changed and the list has a row; when the list turns
  // empty the labels keep their last text while the stored copy already records the empty list.
  if (mudou(t, totais, m_totaisMostrados[0]) && t->ativo() && !t->vazio()) {
    lblPesoLiquido->setText(peso(t->campo(QStringLiteral("PESO_LIQUIDO"))));
    lblPesoBruto->setText(peso(t->campo(QStringLiteral("PESO_BRUTO"))));
    lblQuantidade->setText(formatarValor(t->campo(QStringLiteral("QUANTIDADE")), QStringLiteral(",0")));
    lblEtiquetas->setText(formatarValor(t->campo(QStringLiteral("ETIQUETAS")), QStringLiteral(",0")));
  }
  // The vehicle part is written the same way, the plate going into the group's title.
  if (mudou(v, veiculo, m_totaisMostrados[1]) && v->ativo() && !v->vazio()) {
    GB_Veiculo->setTitle(QStringLiteral("Placa ") + v->campo(QStringLiteral("PLACA")).toString());
    lblCapacidade->setText(peso(v->campo(QStringLiteral("CAPACIDADE"))));
    lblCarregado->setText(peso(v->campo(QStringLiteral("CARREGADO"))));
    lblRestante->setText(peso(v->campo(QStringLiteral("RESTANTE"))));
    lblTara->setText(peso(v->campo(QStringLiteral("TARA"))));
  }
  // Unlike the other two parts, the lines summary is cleared when the lines list has no rows.
  if (mudou(i, itens, m_totaisMostrados[2])) {
    if (i->ativo() && !i->vazio())
      lblTotaisItens->setText(
          QStringLiteral("Pedido: %1 Und / %2 Kg    Expedido: %3 Und / %4 Kg")
              .arg(formatarValor(i->campo(QStringLiteral("QUANTIDADE_GERAL_UNIDADE")), QStringLiteral(",0")),
                   formatarValor(i->campo(QStringLiteral("QUANTIDADE_GERAL_PESO")), QStringLiteral(",0.000")),
                   formatarValor(i->campo(QStringLiteral("TOTAL_PESADO_UND")), QStringLiteral(",0")),
                   formatarValor(i->campo(QStringLiteral("PESO_TOTAL_GERAL")), QStringLiteral(",0.000"))));
    else
      lblTotaisItens->clear();
  }
}

// --- Modes and switches ------------------------------------------------------------------------

void TF_ExpedicaoNovoDetalhe::rbLeitorClick() {
  // Switching to reader mode: weighing off, the scale file switch unchecked, the reader opened
  // with buffered input dropped, tare 0 and 1 piece.
  EstadoEstacao& e = estado();
  e.modo = ModoEmbarque::Leitor;
  aplicarModoLeitor();
  e.pesagemAtiva = false;
  if (!e.abertura.arquivoBalanca.isEmpty()) b_Liga->setChecked(false);
  nucleo.abrirLeitorSerial();
  if (nucleo.leitor.conectado()) nucleo.leitor.ComPortLeitor->clear();
  habilitarPesagem(false);
  e.valorTara = 0;
  e.quantidadePecas = 1;
  Label23->setText(QStringLiteral("0,0"));
  // The orders are read again in the new mode before the mode is readjusted.
  dados().reabrirPedidos();
  ajustarModoEmbarque();
  ajustarSeletorBalanca();
  panel_rastreabilidade->hide();
  refletirEstado();
}

void TF_ExpedicaoNovoDetalhe::rbBalancaClick() {
  EstadoEstacao& e = estado();
  e.modo = ModoEmbarque::Balanca;
  // Without a port and with a non-keyboard reader the mode is still set to scale, but only the
  // warning is shown; the mode adjustment below still runs.
  const bool semPorta = e.abertura.parametroBalanca.texto(QStringLiteral("PORTA_LEITOR")).isEmpty();
  if (semPorta && e.tipoLeitor() != QLatin1String("L")) {
    mostrarMensagemExpedicao(MensagemEstacao::PortaLeitor, 20);
  } else {
    // With traceability the carcass strip replaces the barcode strip and the reader stays open for
    // it; its caption reads "Etiqueta" in reversal mode. Without traceability both strips are
    // hidden and the reader is closed.
    if (e.parametros.venda.inteiro(QStringLiteral("UTILIZA_ETIQUETA_RAST")) == 1) {
      panel_rastreabilidade->show();
      e.leituraEtiqueta = true;
      pnlCodigoBarra->hide();
      lblCarcaca->setText(e.Estorno ? QStringLiteral("Etiqueta") : QStringLiteral("Carcaça"));
      nucleo.abrirLeitorSerial();
    } else {
      panel_rastreabilidade->hide();
      pnlCodigoBarra->hide();
      if (nucleo.leitor.conectado()) nucleo.leitor.fecharConexaoLeitor();
    }
    B_UltimaEtiqueta->setEnabled(true);
    cbLeituraDePallets->hide();
    cbImprimeEtiquetaCliente->hide();
    mostrarBotao(ToolBar1, B_EtiquetaCliente, false);
    cbImprimeEtqAut->show();
    cbPesaAutomatico->show();
    pnlLinhaProducao->show();
    if (!e.usuarioTemLinhaTendal) mostrarMensagemExpedicao(MensagemEstacao::SemLinhaTendal, 20);
    // The production date comes from the server's time and the start hour of the working day.
    edDataProducao->setDate(dataProducaoDoDia(DataHoraServidor(), e.parametros.horaInicioDia));
    habilitarPesagem(e.usuarioTemLinhaTendal);
    dados().reabrirPedidos();
    // Focus goes to the product edit only for users who may weigh.
    if (e.usuarioTemLinhaTendal) NumEdit3->setFocus();
  }
  ajustarModoEmbarque();
  B_Confirma->setEnabled(false);
  ajustarSeletorBalanca();
  refletirEstado();
}

void TF_ExpedicaoNovoDetalhe::cbOpcoesClick() {
  // Ignored while refletirEstado is setting the boxes.
  if (m_refletindo) return;
  EstadoEstacao& e = estado();
  e.leituraDePallets = cbLeituraDePallets->isChecked();
  e.imprimeEtiquetaCliente = cbImprimeEtiquetaCliente->isChecked();
  e.imprimirEtiqueta = cbImprimeEtqAut->isChecked();
  e.pesagemAutomatica = cbPesaAutomatico->isChecked();
  ajustarModoEmbarque();
  // After the adjustment the carcass strip is set from scale mode and traceability, as
  // rbBalancaClick set it.
  panel_rastreabilidade->setVisible(e.modoBalanca() &&
                                    e.parametros.venda.inteiro(QStringLiteral("UTILIZA_ETIQUETA_RAST")) == 1);
  refletirEstado();
}

void TF_ExpedicaoNovoDetalhe::CheckBoxManualClick() {
  if (m_refletindo) return;
  EstadoEstacao& e = estado();
  e.manualCarcaca = CheckBoxManual->isChecked();
  e.leituraEtiqueta = CheckBox_LerEtiqueta->isChecked();
  // Manual entry makes the carcass edit writable and empty and closes the reader, so reader bytes
  // cannot mix with typing.
  if (e.manualCarcaca) {
    Edit_Carcaca->setReadOnly(false);
    Edit_Carcaca->setStyleSheet(QString());
    e.textoCarcaca.clear();
    if (nucleo.leitor.conectado()) nucleo.leitor.fecharConexaoLeitor();
  } else {
    // Back to reader entry: the edit is read-only with the button background, the port is
    // configured again from PORTLEITOR.INI and the reader opened if closed.
    Edit_Carcaca->setReadOnly(true);
    Edit_Carcaca->setStyleSheet(QStringLiteral("QLineEdit { background: palette(button); }"));
    CarregarConfiguracaoPorta(*nucleo.leitor.ComPortLeitor, {}, QStringLiteral("PORTLEITOR.INI"));
    if (!nucleo.leitor.conectado()) nucleo.abrirLeitorSerial();
  }
  // Either way focus is asked for the carcass edit.
  e.foco = EstadoEstacao::Foco::Carcaca;
  refletirEstado();
}

// --- Order and line changes --------------------------------------------------------------------

void TF_ExpedicaoNovoDetalhe::aoMudarPedido() {
  if (!m_iniciado) return;
  EstadoEstacao& e = estado();
  ConjuntoDados* pedidos = dados().Q_Pedidos;
  const bool temPedido = pedidos->ativo() && !pedidos->vazio();
  // nucleo decides whether the new order may be shipped from here; the answer is kept in
  // m_pedidoLiberado.
  m_pedidoLiberado = nucleo.aoMudarPedido();
  pnlImportacao->setVisible(temPedido && passos().importarArquivo &&
                            e.abertura.parametrosPainel.inteiro(QStringLiteral("UTILIZA_REMESSA_ARMAZENAGEM")) == 1 &&
                            !e.remessaArmazenagem);
  // An order that is not released locks both mode buttons and stops: the lines, the order's
  // controls and the totals are not refreshed.
  if (!m_pedidoLiberado) {
    rbLeitor->setEnabled(false);
    rbBalanca->setEnabled(false);
    return;
  }
  rbLeitor->setEnabled(true);
  rbBalanca->setEnabled(true);
  aplicarEstadoPedido();
  aoMudarItem();
  mostrarTotais();
}

void TF_ExpedicaoNovoDetalhe::aplicarEstadoPedido() {
  EstadoEstacao& e = estado();
  ConjuntoDados* pedidos = dados().Q_Pedidos;
  // Every control below follows whether the current order is in situation "A".
  const bool aberto = dados().situacaoPedidoAtual() == QLatin1String("A");
  RG_ModoEmbarque->setEnabled(aberto);
  cbLeituraDePallets->setEnabled(aberto);
  // In scale mode confirmation stays locked here; iniciarModoEmbarque and the mode switches lock
  // it too.
  B_Confirma->setEnabled(aberto && !e.modoBalanca());
  // A keyboard-type reader types into the edit whatever the user's right: the typing guard keeps
  // people from typing into it by hand.
  EditCodBarra->setEnabled(aberto);
  B_EncerraItem->setEnabled(aberto && e.V_ENCERRAR_ITEM_EXPEDICAO != 0);
  // Manual shipping needs an open order and either no user record or PERMITE_EXPEDICAO_MANUAL = 1.
  B_Manual->setEnabled(aberto && (e.parametros.usuario.vazio() ||
                                  e.parametros.usuario.inteiro(QStringLiteral("PERMITE_EXPEDICAO_MANUAL")) == 1));
  // Release for invoicing needs a current order with ITENS_EXPEDIDO above 0 and EXPEDIDO not 1,
  // outside reversal mode and with the release panel shown; otherwise the button keeps its state.
  if (!e.Estorno && pnlLiberacao->isVisible())
    B_LiberaFaturamento->setEnabled(pedidos->ativo() && !pedidos->vazio() &&
                                    inteiro(pedidos->campo(QStringLiteral("ITENS_EXPEDIDO"))) > 0 &&
                                    inteiro(pedidos->campo(QStringLiteral("EXPEDIDO"))) != 1);
}

void TF_ExpedicaoNovoDetalhe::aoMudarItem() {
  if (!m_iniciado) return;
  EstadoEstacao& e = estado();
  ConjuntoDados* itens = dados().Q_Itens;
  const bool temItem = itens->ativo() && !itens->vazio();
  // The weighing product follows the new line; nucleo is told whether the lines grid has focus.
  nucleo.sincronizarProdutoPesagem(GridItens->hasFocus());
  // The details button needs a line with TEM_ITEM_LOTE above 0.
  B_Detalhes->setEnabled(temItem && inteiro(itens->campo(QStringLiteral("TEM_ITEM_LOTE"))) > 0);
  const bool composicao = temItem && inteiro(itens->campo(QStringLiteral("COMPOSICAO"))) > 0;
  GB_Composicao->setVisible(composicao);
  e.vComposicaoCapote = temItem && inteiro(itens->campo(QStringLiteral("CAPOTE"))) > 0;
  // The composition is opened for composed or capote lines, except while several labels or a
  // hook-rail pallet are being read.
  if ((composicao || e.vComposicaoCapote) && !e.LendoMultiplasEtiquetas && !e.vLendoPalletTendal) {
    dados().abrirComposicao();
    if (!e.CodigoComposicao.isEmpty()) {
      ConjuntoDados* c = dados().Q_Composicao;
      if (e.modoBalanca()) GridComposicao->setFocus();
      bool achou = false;
      // The first row of the component CodigoComposicao not yet shipped (EXPEDIDO 0) becomes
      // current: rows X shipped, X unshipped, Y with code X pick the second; with none unshipped
      // the first row is taken.
      for (int i = 0; i < c->quantidade(); ++i)
        if (c->campo(i, QStringLiteral("CODIGO_PRODUTO")).toString() == e.CodigoComposicao &&
            inteiro(c->campo(i, QStringLiteral("EXPEDIDO"))) == 0) {
          c->irPara(i);
          achou = true;
          break;
        }
      if (!achou) c->primeiro();
    }
  }
  // The line's description shows only while no weighing product is set; otherwise refletirEstado
  // shows the product's own description.
  if (temItem && e.produtoPesagem.isEmpty()) {
    lblDescricaoProduto->setText(itens->campo(QStringLiteral("DESCRICAO")).toString());
  }
  mostrarTotais();
}

// --- Views -------------------------------------------------------------------------------------

void TF_ExpedicaoNovoDetalhe::B_DetalhesClick() {
  // Double clicks on the lines grid reach here even when the button is disabled.
  if (!B_Detalhes->isEnabled()) return;
  // The reader's bytes wait while the view is open and are thrown away afterwards.
  const bool serial = estado().tipoLeitor() == QLatin1String("S");
  // Only a serial reader is suspended; the suspension ends when this function returns, after the
  // details dialog has closed.
  std::optional<SuspensaoLeitorSerial> suspensao;
  if (serial) suspensao.emplace(&nucleo.leitor);
  if (passos().detalhesItem) passos().detalhesItem();
}

void TF_ExpedicaoNovoDetalhe::B_InformacoesClick() {
  if (passos().informacoesRomaneio) passos().informacoesRomaneio();
}

void TF_ExpedicaoNovoDetalhe::B_EstoqueFisicoClick() {
  // The product typed in the weighing panel wins; else the state's weighing product; with neither
  // the user is asked to select one.
  const QString produto = NumEdit3->text().trimmed().isEmpty() ? estado().produtoPesagem : NumEdit3->text().trimmed();
  if (produto.isEmpty()) {
    informacao(MensagemEstacao::SelecioneProduto);
    return;
  }
  abrirConsultaEstoqueFisico(produto, estado().parametros.venda.valor(QStringLiteral("ALMOXARIFADO_PADRAO")), this);
}

void TF_ExpedicaoNovoDetalhe::B_ZerarContadorClick() {
  // Only the counter is reset, in the state and on screen.
  estado().contador_caixas = 0;
  txtContador->setText(textoContador(0));
}

void TF_ExpedicaoNovoDetalhe::codigoBarrasManual() {
  // Without the right to type barcodes the dialog is not even opened.
  if (!estado().permiteCodigoBarrasManual) {
    mostrarMensagemExpedicao(MensagemEstacao::SemPermissaoManual, 18);
    return;
  }
  const std::optional<QString> codigo =
      perguntarValor(MensagemEstacao::TituloCodigoManual, MensagemEstacao::RotuloCodigoManual);
  // A cancelled dialog returns no value and ends quietly; a blank answer is refused with a
  // message.
  if (!codigo) return;
  if (codigo->trimmed().isEmpty()) {
    mostrarMensagemExpedicao(MensagemEstacao::CodigoNaoInformado, 22);
    return;
  }
  // The trimmed code goes through lerPacoteLeitor, the same path as a serial reader's packet, so
  // the state is reflected afterwards.
  lerPacoteLeitor(codigo->trimmed());
}

void TF_ExpedicaoNovoDetalhe::B_SairClick() {
  // Weighing is turned off before the form's own exit.
  estado().pesagemAtiva = false;
  TF_Single_Form::B_SairClick();
}

// --- Keyboard ----------------------------------------------------------------------------------

bool TF_ExpedicaoNovoDetalhe::FormKeyPress(QWidget* foco, QKeyEvent* e) {
  // Returns true for keys handled here; the rest go to the base form.
  EstadoEstacao& s = estado();
  // Only Ctrl, Shift and Alt are compared: Ctrl+Shift+E opens the manual code, while
  // Ctrl+Alt+Shift+E falls through.
  const auto mod = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  bool tratada = true;
  switch (e->key()) {
    case Qt::Key_F6:
      // F6 and F5 act only while the weighing panel's buttons are visible; F5 also needs
      // confirmation enabled.
      if (B_Desativa->isVisible()) B_Desativa->click();
      break;
    case Qt::Key_F5:
      if (B_Desativa->isVisible() && B_Confirma->isEnabled()) B_Confirma->click();
      break;
    case Qt::Key_F8: NumEdit4->setFocus(); break;
    case Qt::Key_F9: NumEdit2->setFocus(); break;
    case Qt::Key_F10:
      // F10 and F4 focus their box and click it, so CheckBoxManualClick runs as for a mouse click.
      if (panel_rastreabilidade->isVisible() && pnlCheckBoxManual->isVisible() && CheckBoxManual->isEnabled()) {
        CheckBoxManual->setFocus();
        CheckBoxManual->click();
      }
      break;
    case Qt::Key_F4:
      if (panel_rastreabilidade->isVisible() && CheckBox_LerEtiqueta->isEnabled()) {
        CheckBox_LerEtiqueta->setFocus();
        CheckBox_LerEtiqueta->click();
      }
      break;
    case Qt::Key_F11: GridPedidos->setFocus(); break;
    case Qt::Key_F12:
      // F12 goes to the barcode edit when its strip is usable, else to the lines grid with the
      // weighing product synchronised and the state mirrored.
      if (pnlCodigoBarra->isVisible() && EditCodBarra->isEnabled()) {
        EditCodBarra->setFocus();
      } else {
        GridItens->setFocus();
        nucleo.sincronizarProdutoPesagem(true);
        refletirEstado();
      }
      break;
    case Qt::Key_F2:
      // F2 toggles the production date edit only for SOLICITA_DATA_ABATE = 1, panel type "B" and a
      // weighing product of classification "CCO"; unlocking resets the date to the server's date.
      if (s.parametros.venda.inteiro(QStringLiteral("SOLICITA_DATA_ABATE")) == 1 &&
          s.abertura.parametrosPainel.texto(QStringLiteral("TIPO_EXPEDICAO")) == QLatin1String("B") &&
          s.detalhesProdutoPesagem.texto(QStringLiteral("TIPO_CLASSIFICACAO")) == QLatin1String("CCO")) {
        if (edDataProducao->isEnabled()) {
          edDataProducao->setEnabled(false);
        } else {
          edDataProducao->setDate(DataHoraServidor().date());
          edDataProducao->setEnabled(true);
        }
      } else {
        tratada = false;
      }
      break;
    case Qt::Key_E:
      if (mod == (Qt::ControlModifier | Qt::ShiftModifier)) codigoBarrasManual();
      else tratada = false;
      break;
    case Qt::Key_C:
    case Qt::Key_V:
      // Without the right to type barcodes, nothing is copied into or out of the barcode edits.
      if (mod == Qt::ControlModifier && !s.permiteCodigoBarrasManual && (foco == EditCodBarra || foco == Edit_Carcaca)) {
        QApplication::clipboard()->clear();
        if (e->key() == Qt::Key_V) mostrarMensagemExpedicao(MensagemEstacao::SemPermissaoManual, 18);
      } else {
        tratada = false;
      }
      break;
    default: tratada = false;
  }
  if (tratada) return true;
  return TF_Single_Form::FormKeyPress(foco, e);
}

// --- Creation from the panel -------------------------------------------------------------------

std::unique_ptr<TF_ExpedicaoNovoDetalhe> criarExpedicaoNovoDetalhe(TF_ExpedicaoNovo* painel) {
  // The station is opened from the panel's opening data, parented to the panel, and always starts
  // outside reversal mode.
  auto estacao = std::make_unique<TF_ExpedicaoNovoDetalhe>(aberturaDoPainel(*painel), painel);
  estacao->estado().Estorno = false;
  return estacao;
}

}  // namespace kovra
