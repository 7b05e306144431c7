// Shipping panel: the manifest list, its filters, situation and colours, the print selection and
// the opening chain of the loading station.
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include "devices/U_RotinaBalanca.h"
#include "forms/U_LoginBanco.h"
#include "foundation/Dados.h"
#include "foundation/U_Datamodule_Library.h"
#include "panel/U_ExpedicaoNovo.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

// Workstation name: SetUp exports it as ClientName, and the scale row and the scale messages use
// the same value.
const QString Estacao = "ESTACAO01";

class Painel : public TesteModulo {
 protected:
  void SetUp() override {
    // Points XDG_CONFIG_HOME at the temporary folder before the base SetUp, so per-user
    // configuration read through that variable is kept there.
    qputenv("XDG_CONFIG_HOME", pasta.path().toLocal8Bit());
    qputenv("ClientName", Estacao.toLocal8Bit());
    TesteModulo::SetUp();
    // Empties every table the panel reads, then seeds it. Billing form is 'R', stock is not on
    // line, stock control is version 1 and no shipping password is asked. There are two companies,
    // and company 1 has sales parameters with the plate not required, tendal confirmation off and
    // a truck scale of 300 to 500.
    execAdmin(
        "DELETE FROM kovra_ven.item_pedido_lote; DELETE FROM kovra_ven.item_pedido; DELETE FROM kovra_ven.pedido;"
        "DELETE FROM kovra_ven.romaneio; DELETE FROM kovra_ven.romaneio_log; DELETE FROM kovra.config_kovra;"
        "DELETE FROM kovra_fis.empresa; DELETE FROM kovra_ven.parametros; DELETE FROM kovra_pcp.parametros;"
        "DELETE FROM kovra_pcp.parametro_balanca; DELETE FROM kovra_ven.categoria_pedido;"
        "DELETE FROM kovra_pec.pesagem; DELETE FROM kovra_pec.pesagem_item; DELETE FROM kovra_fro.equipamento;"
        "DELETE FROM kovra_fro.tipo_frota;"
        "INSERT INTO kovra.config_kovra (forma_faturamento, estoque_on_line, versao_controle_estoque,"
        "  solicita_senha_expedicao) VALUES ('R', 0, 1, 0);"
        "INSERT INTO kovra_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'FRIGORIFICO UM'),"
        "  (2, 'ABATEDOURO DOIS');"
        "INSERT INTO kovra_ven.parametros (codigo_empresa, solicita_placa_expedicao, confirma_peso_expedicao_tendal,"
        "  peso_maximo_balancao, peso_minimo_balancao) VALUES (1, 0, 0, 500, 300);");
    // A scale row for this station with a printer port, so a fresh panel finds its scale
    // parameterised.
    execAdmin(QString("INSERT INTO kovra_pcp.parametro_balanca (codigo_empresa, estacao, porta_impressora_1) "
                      "VALUES (1, '%1', '/dev/usb/lp0')")
                  .arg(Estacao));
    // Hooks capture test locals by reference, so they are cleared before and after each test. This
    // stops a later test from calling into a finished one.
    ganchosExpedicao() = {};
  }
  void TearDown() override {
    // The panel is destroyed before the hooks are cleared and before the base teardown runs.
    painel.reset();
    ganchosExpedicao() = {};
    TesteModulo::TearDown();
  }

  // A manifest of company 1 dated `dias` days before today (at the given time).
  void romaneio(qint64 seq, int dias = 1, const QString& hora = "10:00", const QString& local = "L",
                const QString& alteracao = {}) {
    // The date is the start of the server day minus dias, plus hora, so dias 0 means today. The
    // manifest is released for shipping (expedido 1) with situation 'A', and alteracao is applied
    // afterwards as a raw SET clause.
    execAdmin(QString("INSERT INTO kovra_ven.romaneio (sequencial_romaneio, codigo_empresa, data, local_expedicao,"
                      " expedido, situacao_romaneio, observacoes) VALUES (%1, 1,"
                      " date_trunc('day', kovra.sysdate()) - interval '%2 days' + time '%3', '%4', 1, 'A',"
                      " 'Romaneio %1')")
                  .arg(seq)
                  .arg(dias)
                  .arg(hora, local));
    if (!alteracao.isEmpty())
      execAdmin(QString("UPDATE kovra_ven.romaneio SET %1 WHERE sequencial_romaneio = %2").arg(alteracao).arg(seq));
  }
  // An order of a manifest with lines (1 = shipped, 0 = to ship) and shipped labels on its first line.
  void pedido(qint64 rom, qint64 seq, const QString& situacao, QList<int> linhas, int etiquetas = 0,
              int expedido = 0, const QString& sintegra = {}) {
    // An empty situacao or sintegra becomes SQL NULL; any other value is quoted.
    execAdmin(QString("INSERT INTO kovra_ven.pedido (sequencial_pedido, sequencial_romaneio, codigo_empresa,"
                      " situacao, expedido, situacao_sintegra) VALUES (%1, %2, 1, %3, %4, %5)")
                  .arg(seq)
                  .arg(rom)
                  .arg(situacao.isEmpty() ? "NULL" : "'" + situacao + "'")
                  .arg(expedido)
                  .arg(sintegra.isEmpty() ? "NULL" : "'" + sintegra + "'"));
    // Item keys are seq * 10 + index, so order 1051 gets 10510 and 10511. Each item takes its 1 or
    // 0 from linhas.
    for (int i = 0; i < linhas.size(); ++i)
      execAdmin(QString("INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, expedido)"
                        " VALUES (%1, %2, %3)")
                    .arg(seq * 10 + i)
                    .arg(seq)
                    .arg(linhas[i]));
    // All labels hang on the first item, seq * 10, and their boxes are numbered C0, C1 and so on.
    for (int e = 0; e < etiquetas; ++e)
      execAdmin(QString("INSERT INTO kovra_ven.item_pedido_lote (sequencial_item_pedido, numero_caixa) VALUES (%1, 'C%2')")
                    .arg(seq * 10)
                    .arg(e));
  }
  TF_ExpedicaoNovo* abrir() {
    // Any previous panel is replaced, and with it its query and grid.
    painel = std::make_unique<TF_ExpedicaoNovo>();
    painel->iniciar();
    return painel.get();
  }
  QList<qint64> listados() {
    QList<qint64> l;
    // A closed query yields an empty list rather than failing.
    if (!painel->Q_Romaneio->ativo()) return l;
    for (int i = 0; i < painel->Q_Romaneio->quantidade(); ++i)
      l << painel->Q_Romaneio->campo(i, "SEQUENCIAL_ROMANEIO").toLongLong();
    return l;
  }
  int linhaDe(qint64 seq) {
    // Returns -1 when the manifest is not in the list.
    for (int i = 0; i < painel->Q_Romaneio->quantidade(); ++i)
      if (painel->Q_Romaneio->campo(i, "SEQUENCIAL_ROMANEIO").toLongLong() == seq) return i;
    return -1;
  }
  void posicionar(qint64 seq) {
    const int r = linhaDe(seq);
    ASSERT_GE(r, 0) << seq;
    // Moving the grid's current row must move the query's current record with it. The ASSERT below
    // checks that the two stay in step.
    painel->Grid->selectionModel()->setCurrentIndex(painel->Grid->model()->index(r, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(painel->Q_Romaneio->registroAtual(), r);
  }
  qint64 linhasLog(qint64 seq) {
    return valorAdmin(QString("SELECT count(*) FROM kovra_ven.romaneio_log WHERE sequencial_romaneio = %1").arg(seq))
        .toLongLong();
  }
  QTemporaryDir pasta;
  std::unique_ptr<TF_ExpedicaoNovo> painel;
};

}  // namespace

TEST(PainelDecisoes, SituationAndColourFromTheCounts) {
  // Columns are p for orders, e for shipped, f for billed and t for label rows. p = 0 concludes
  // whatever t holds; a label or a shipped order without all of them done puts the manifest in
  // process. p = 2 with e = 2, p = 2 with f = 2 and p = 3 with f = 3 all conclude.
  const QColor verde(0, 128, 0), azul(0, 0, 255), preto(0, 0, 0);
  struct Caso {
    qint64 p, e, f, t;
    QString situacao;
    QColor cor;
  };
  const QList<Caso> casos = {{0, 0, 0, 0, "CONCLUIDO", verde}, {0, 0, 0, 3, "CONCLUIDO", verde},
                             {1, 0, 0, 0, "PENDENTE", preto},  {1, 0, 0, 2, "PROCESSO", azul},
                             {2, 1, 0, 0, "PROCESSO", azul},   {2, 1, 0, 5, "PROCESSO", azul},
                             {2, 2, 0, 5, "CONCLUIDO", verde}, {2, 0, 2, 0, "CONCLUIDO", verde},
                             {3, 1, 3, 1, "CONCLUIDO", verde}};
  for (const Caso& c : casos) {
    EXPECT_EQ(situacaoRomaneio(c.p, c.e, c.f, c.t), c.situacao) << c.p << c.e << c.f << c.t;
    EXPECT_EQ(corRomaneio(c.p, c.e, c.f, c.t), c.cor) << c.p << c.e << c.f << c.t;
  }
  // Keys are joined with commas in the given order, and an empty list gives an empty string.
  EXPECT_EQ(montarClausulaIn({30, 12, 7}), "30,12,7");
  EXPECT_EQ(montarClausulaIn({}), "");
}

// The same cases built in the database: the query's counts and situation, and the grid's colour.
TEST_F(Painel, QueryCountsSituationAndGridColour) {
  const QColor verde(0, 128, 0), azul(0, 0, 255), preto(0, 0, 0);
  struct Caso {
    qint64 romaneio;
    std::function<void(qint64)> montar;
    qint64 p, e, f, t;
    QString situacao;
    QColor cor;
  };
  // Cancelled orders are left out of PEDIDOS, but their labels still count in TEM_ITEM_LOTE: 102
  // gives t = 2 and 104 gives t = 1. An order with a NULL situation and no lines is counted and
  // comes back shipped (106 gives e = 2). An 'F' order with expedido 0 is not billed (108), while
  // 107's orders with expedido 1 are.
  const QList<Caso> casos = {
      {101, [](qint64) {}, 0, 0, 0, 0, "CONCLUIDO", verde},
      // No non-cancelled order: concluded, whatever the cancelled one carries.
      {102, [this](qint64 r) { pedido(r, 1021, "C", {0}, 2); }, 0, 0, 0, 2, "CONCLUIDO", verde},
      {103, [this](qint64 r) { pedido(r, 1031, "A", {0, 1}); }, 1, 0, 0, 0, "PENDENTE", preto},
      // Label rows only on a cancelled order: in process.
      {104, [this](qint64 r) { pedido(r, 1041, "A", {0}); pedido(r, 1042, "C", {0}, 1); }, 1, 0, 0, 1, "PROCESSO", azul},
      {105, [this](qint64 r) { pedido(r, 1051, "A", {1}, 1); pedido(r, 1052, "A", {0}); }, 2, 1, 0, 1, "PROCESSO", azul},
      {106, [this](qint64 r) { pedido(r, 1061, "A", {1, 1}, 3); pedido(r, 1062, {}, {}); }, 2, 2, 0, 3, "CONCLUIDO", verde},
      {107, [this](qint64 r) { pedido(r, 1071, "F", {0}, 0, 1); pedido(r, 1072, "F", {0}, 0, 1); }, 2, 0, 2, 0, "CONCLUIDO", verde},
      {108, [this](qint64 r) { pedido(r, 1081, "F", {0}, 1, 0); pedido(r, 1082, "A", {0}); }, 2, 0, 0, 1, "PROCESSO", azul},
  };
  for (const Caso& c : casos) {
    romaneio(c.romaneio);
    c.montar(c.romaneio);
  }
  abrir();
  // Pending and in-process are checked at start-up, so ticking concluded makes every situation
  // listed.
  painel->CB_Concluido->setChecked(true);
  painel->atualizarLista();
  for (const Caso& c : casos) {
    const int r = linhaDe(c.romaneio);
    ASSERT_GE(r, 0) << c.romaneio;
    ConjuntoDados* q = painel->Q_Romaneio;
    EXPECT_EQ(q->campo(r, "PEDIDOS").toLongLong(), c.p) << c.romaneio;
    EXPECT_EQ(q->campo(r, "EXPEDIDOS").toLongLong(), c.e) << c.romaneio;
    EXPECT_EQ(q->campo(r, "FATURADOS").toLongLong(), c.f) << c.romaneio;
    EXPECT_EQ(q->campo(r, "TEM_ITEM_LOTE").toLongLong(), c.t) << c.romaneio;
    EXPECT_EQ(q->campo(r, "SITUACAO").toString(), c.situacao) << c.romaneio;
    EXPECT_EQ(situacaoRomaneio(c.p, c.e, c.f, c.t), c.situacao) << c.romaneio;
    // The grid paints each row's text through ForegroundRole with its situation colour.
    const QBrush b = painel->Grid->model()->index(r, 0).data(Qt::ForegroundRole).value<QBrush>();
    EXPECT_EQ(b.color(), c.cor) << c.romaneio;
  }
  // Newest manifest first; grid columns and captions in order.
  EXPECT_EQ(listados().first(), 108);
  QStringList titulos;
  for (int i = 0; i < painel->Grid->model()->columnCount(); ++i)
    titulos << painel->Grid->model()->headerData(i, Qt::Horizontal).toString();
  EXPECT_EQ(titulos, QStringList({"Data", "Romaneio", "Placa Veículo", "Região Venda", "Vendedor", "Observação",
                                  "Pedidos", "Expedidos"}));
  // The Pedidos column, index 6, is right-aligned.
  EXPECT_EQ(painel->Grid->model()->index(0, 6).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);

  // Each situation box alone lists only its manifests.
  struct Filtro {
    bool pendente, processo, concluido;
    QList<qint64> esperados;
  };
  // Each box alone: 103 is the only pending manifest, 104, 105 and 108 are in process, and the
  // rest are concluded.
  for (const Filtro& f : {Filtro{true, false, false, {103}}, Filtro{false, true, false, {108, 105, 104}},
                          Filtro{false, false, true, {107, 106, 102, 101}}}) {
    painel->CB_Pendente->setChecked(f.pendente);
    painel->CB_Processo->setChecked(f.processo);
    painel->CB_Concluido->setChecked(f.concluido);
    painel->atualizarLista();
    EXPECT_EQ(listados(), f.esperados);
  }
}

TEST_F(Painel, StartUpFiltersAndMessages) {
  romaneio(201);
  TF_ExpedicaoNovo* p = abrir();
  // Dates come from the server clock, and the default window runs from 15 days ago up to today.
  const QDate hoje = DataHoraServidor().date();
  EXPECT_EQ(p->Data_Inicial->date(), hoje.addDays(-15));
  EXPECT_EQ(p->Data_Final->date(), hoje);
  EXPECT_TRUE(p->CB_Pendente->isChecked());
  EXPECT_TRUE(p->CB_Processo->isChecked());
  EXPECT_FALSE(p->CB_Concluido->isChecked());
  // With stock control version 1 the shipping-species group is shown. The printer-port test shows
  // version 2 hides it.
  EXPECT_EQ(p->especieEmbarque(), 0);
  EXPECT_FALSE(p->RG_EspecieEmbarque->isHidden());
  EXPECT_EQ(p->empresaSelecionada(), 1);
  // The company caption is the code, padded to two digits, inside parentheses, followed by the
  // name.
  EXPECT_EQ(p->DBLookupCombo_Empresa->itemText(1), "( 02) ABATEDOURO DOIS");
  EXPECT_EQ(p->DBLookupCombo_Empresa->currentText(), "( 01) FRIGORIFICO UM");
  EXPECT_TRUE(p->BalancaParametrizada);
  EXPECT_EQ(p->porta_impressora, "/dev/usb/lp0");
  EXPECT_EQ(p->Q_Parametros->quantidade(), 1);
  // A normal start raises no dialog.
  EXPECT_TRUE(dialogos->registradas.isEmpty());

  // No situation box: the message, and the list is closed.
  p->CB_Pendente->setChecked(false);
  p->CB_Processo->setChecked(false);
  dialogos->limpar();
  dialogos->esperar(TipoInteracao::Erro, "Selecione uma opção (Pendente,Em Processo,Concluído)!");
  // protegido wraps the call while the expected dialog is registered. The query is left closed, so
  // nothing is listed.
  protegido([&] { p->atualizarLista(); });
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].tipo, TipoInteracao::Erro);
  EXPECT_EQ(dialogos->registradas[0].texto, "Selecione uma opção (Pendente,Em Processo,Concluído)!");
  EXPECT_FALSE(p->Q_Romaneio->ativo());

  // Start after end.
  p->CB_Pendente->setChecked(true);
  // The start date is one day past the end date.
  p->Data_Inicial->setDate(hoje);
  p->Data_Final->setDate(hoje.addDays(-1));
  dialogos->limpar();
  dialogos->esperar(TipoInteracao::Erro, "Data inicial não pode ser maior que a final !");
  protegido([&] { p->atualizarLista(); });
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_FALSE(p->Q_Romaneio->ativo());

  // Another company: its own list and parameters; no scale for this station there.
  p->Data_Inicial->setDate(hoje.addDays(-15));
  p->Data_Final->setDate(hoje);
  // Company 2 has no manifests, no sales parameters and no scale row for this station, so all
  // three come back empty.
  p->selecionarEmpresa(2);
  p->atualizarLista();
  EXPECT_TRUE(listados().isEmpty());
  EXPECT_FALSE(p->BalancaParametrizada);
  EXPECT_TRUE(p->Q_Parametros->vazio());
}

TEST_F(Painel, WhichManifestsAreListed) {
  const int fim = 2;  // the end date is two days ago
  romaneio(301, fim, "23:59:59");                   // last second of the end date
  romaneio(302, fim - 1, "00:00:00");               // first second after it
  romaneio(303, 4, "00:00:00");                     // start date, 00:00
  romaneio(304, 5, "23:59:59");                     // before the start date
  romaneio(305, 3);
  pedido(305, 3051, "A", {0}, 0, 0, "B");           // Sintegra "B"
  romaneio(306, 3);
  pedido(306, 3061, "A", {0}, 0, 0, "N");           // Sintegra "N"
  romaneio(307, 3);
  pedido(307, 3071, "E", {0});                      // pending order
  romaneio(308, 3, "10:00", "X");                   // other shipping place
  romaneio(309, 3, "10:00", "M");                   // mixed place
  romaneio(310, 3, "10:00", "L", "numero_lacre='L-1'");  // closed load
  romaneio(311, 3, "10:00", "L", "situacao_romaneio='C'");  // cancelled manifest
  romaneio(312, 3);
  pedido(312, 3121, "A", {0}, 0, 0, "S");           // another Sintegra state
  pedido(312, 3122, "C", {0}, 0, 0, "B");           // ... and a "B" on a cancelled order also hides it
  // 303, with a NULL situation, is still listed, unlike 311 with 'C'.
  execAdmin("UPDATE kovra_ven.romaneio SET situacao_romaneio = NULL WHERE sequencial_romaneio = 303");
  TF_ExpedicaoNovo* p = abrir();
  p->CB_Concluido->setChecked(true);
  const QDate hoje = DataHoraServidor().date();
  p->Data_Inicial->setDate(hoje.addDays(-4));
  p->Data_Final->setDate(hoje.addDays(-fim));
  p->atualizarLista();
  // Of the twelve manifests, only these three remain. Both date bounds hold to the second, and
  // place 'M' is listed beside 'L'.
  EXPECT_EQ(listados(), QList<qint64>({309, 303, 301}));

  // Billing by order: closed loads stay in the list.
  execAdmin("UPDATE kovra.config_kovra SET forma_faturamento = 'P'");
  // With billing by order, the closed load 310 joins the list.
  p->atualizarLista();
  EXPECT_EQ(listados(), QList<qint64>({310, 309, 303, 301}));

  // Sorting by a column title: ascending.
  p->ordenarPor("SEQUENCIAL_ROMANEIO");
  EXPECT_EQ(listados(), QList<qint64>({301, 303, 309, 310}));
}

TEST_F(Painel, PrintSelectionTakesTheSelectedKeysInListOrder) {
  for (qint64 r : {401, 402, 403, 404}) {
    romaneio(r);
    pedido(r, r * 10, "A", {0});
  }
  TF_ExpedicaoNovo* p = abrir();
  ASSERT_EQ(listados(), QList<qint64>({404, 403, 402, 401}));
  // With no row selected, printing only raises the information message.
  p->Grid->clearSelection();
  dialogos->limpar();
  dialogos->esperar(TipoInteracao::Informacao, "ATENÇÃO: É necessário selecionar o(s) romaneio(s) !");
  protegido([&] { p->B_ImprimirClick(); });
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].tipo, TipoInteracao::Informacao);
  EXPECT_EQ(dialogos->registradas[0].texto.toStdString(), "ATENÇÃO: É necessário selecionar o(s) romaneio(s) !");

  auto* sel = p->Grid->selectionModel();
  // Rows 3, 0 and 2 are selected out of order, and the current row is set to 2 without changing
  // the selection.
  for (int r : {3, 0, 2})
    sel->select(p->Grid->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  sel->setCurrentIndex(p->Grid->model()->index(2, 0), QItemSelectionModel::NoUpdate);
  ASSERT_EQ(p->Q_Romaneio->registroAtual(), 2);
  dialogos->limpar();
  p->B_ImprimirClick();
  EXPECT_TRUE(dialogos->registradas.isEmpty());
  // Keys follow list order (rows 0, 2 and 3), not selection order. Afterwards the query and the
  // grid are both back on row 0 with the selection kept.
  EXPECT_EQ(p->clausula_in, "404,402,401");
  EXPECT_EQ(p->Q_Romaneio->registroAtual(), 0);
  EXPECT_EQ(p->Grid->selectionModel()->currentIndex().row(), 0);
  EXPECT_EQ(p->Grid->selectionModel()->selectedRows().size(), 3);
}

TEST_F(Painel, ScaleParametersAndPrinterPortOverride) {
  {
    // Closing the scope destroys the QSettings, which writes the file before the panel reads it.
    QSettings ini(DiretorioUsuarioModulo() + "/PORT.INI", QSettings::IniFormat);
    // This port overrides the '/dev/usb/lp0' of the station's scale row.
    ini.setValue("F_ExpedicaoNovo/PORT", "/dev/usb/lp3");
  }
  // Version 2 hides the shipping-species group, while especieEmbarque still reports 0.
  execAdmin("UPDATE kovra.config_kovra SET versao_controle_estoque = 2");
  TF_ExpedicaoNovo* p = abrir();
  EXPECT_EQ(p->porta_impressora, "/dev/usb/lp3");
  EXPECT_TRUE(p->RG_EspecieEmbarque->isHidden());
  EXPECT_EQ(p->especieEmbarque(), 0);

  execAdmin("DELETE FROM kovra_pcp.parametro_balanca");
  // Refreshing the list re-reads the scale row, so the flag turns false.
  p->atualizarLista();
  EXPECT_FALSE(p->BalancaParametrizada);
  dialogos->limpar();
  dialogos->esperar(TipoInteracao::Aviso,
                    "A balança não está parametrizada para a estação \"ESTACAO01\".\r\nAcesse o programa \"Parâmetros de "
                    "Produção\" e cadastre a balança dessa estação para continuar.");
  protegido([&] { p->PossuiBalancaParametrizada(); });
  ASSERT_EQ(dialogos->registradas.size(), 1);
  // A scale file replaces the configured scale.
  p->arquivo_balanca = "/var/lib/balanca/peso.txt";
  dialogos->limpar();
  p->PossuiBalancaParametrizada();
  EXPECT_TRUE(dialogos->registradas.isEmpty());
}

// The panel and the scale loader agree on whether this station has a scale: only a default item
// (PADRAO null or 1) counts, or the workstation row alone when it has no items at all.
TEST_F(Painel, PanelAndScaleLoaderAgreeOnWhetherTheStationHasAScale) {
  // Id of the single scale row that SetUp inserted.
  const qint64 param = valorAdmin("SELECT id_parametro_balanca FROM kovra_pcp.parametro_balanca").toLongLong();
  struct Caso { const char* itens; bool temBalanca; };
  const Caso casos[] = {
      {"", true},                              // no items: the workstation row is the scale
      {"(%1, 0), (%1, 0)", false},             // every item non-default: no scale
      {"(%1, 0), (%1, 1)", true},              // one default item
      {"(%1, NULL)", true},                    // an item without the flag counts as the default
  };
  TF_ExpedicaoNovo* p = abrir();
  for (const Caso& c : casos) {
    // Each case rebuilds the items from scratch, and %1 in its text becomes the row id.
    execAdmin("DELETE FROM kovra_pcp.parametro_balanca_item");
    if (*c.itens)
      execAdmin(QString("INSERT INTO kovra_pcp.parametro_balanca_item (id_parametro_balanca, padrao) VALUES ") +
                QString(c.itens).arg(param));
    p->atualizarLista();
    EXPECT_EQ(p->BalancaParametrizada, c.temBalanca) << c.itens;
    // The same expectation holds for CarregarParametrizacaoPeriferico, for company 1 and this
    // station, so both paths must agree.
    EXPECT_EQ(CarregarParametrizacaoPeriferico(1, Estacao, 0).Parametrizado, c.temBalanca) << c.itens;
  }
}

// The opening chain: each gate with its message, and the station opened when all pass.
TEST_F(Painel, OpeningTheStationGates) {
  int estacoesAbertas = 0;
  std::optional<qint64> pesagem;
  bool loginOk = false;
  ResultadoConsultaClientes consulta;
  bool consultou = false;
  auto& g = ganchosExpedicao();
  // The station hook counts openings and returns a dialog whose title is checked at the end. The
  // weighing hook returns whatever pesagem holds, which stays empty until step 5.
  g.criarEstacao = [&](TF_ExpedicaoNovo*) {
    ++estacoesAbertas;
    auto d = std::make_unique<QDialog>();
    d->setWindowTitle("Detalhes da Expedição");
    return d;
  };
  g.solicitarPesagem = [&](qint64, const QString&) { return pesagem; };
  g.loginExpedicao = [&] { return loginOk; };
  g.consultarClientes = [&](qint64) {
    consultou = true;
    return consulta;
  };
  // The not-consulted orders always validate here, so only the question in step 6 can stop the
  // opening.
  g.validarNaoConsultados = [](qint64) { return true; };

  romaneio(501);
  pedido(501, 5011, "A", {0});
  romaneio(502);
  pedido(502, 5021, "A", {0});
  // 502 is not released for shipping, so it trips the first gate.
  execAdmin("UPDATE kovra_ven.romaneio SET expedido = 0 WHERE sequencial_romaneio = 502");
  TF_ExpedicaoNovo* p = abrir();
  ASSERT_NE(p->B_Detalhes, nullptr);
  EXPECT_EQ(p->B_Detalhes->text(), "&Detalhes");

  // Registers the expected dialog and its answer, then clicks Details. It checks that no station
  // opened and that the last dialog raised is the expected one.
  auto tentar = [&](const QString& tipo, const QString& texto, int resposta = QMessageBox::Ok) {
    dialogos->limpar();
    dialogos->esperar(tipo, texto).responder(resposta);
    const int antes = estacoesAbertas;
    p->B_Detalhes->click();
    EXPECT_EQ(estacoesAbertas, antes) << texto.toStdString();
    ASSERT_FALSE(dialogos->registradas.isEmpty()) << texto.toStdString();
    EXPECT_EQ(dialogos->registradas.last().tipo, tipo);
    EXPECT_EQ(dialogos->registradas.last().texto, texto);
  };

  // 1. Not released for shipping.
  posicionar(502);
  tentar(TipoInteracao::Informacao,
         "Este Romaneio não está liberado para começar a Expedir! Efeturar a liberação para Expedição na tela de "
         "Cadastro Romaneio ou no cadastro de Pedido botão \"Gerar Romaneio\"!");
  posicionar(501);

  // 2. No scale for the station.
  execAdmin("DELETE FROM kovra_pcp.parametro_balanca");
  p->atualizarLista();
  posicionar(501);
  tentar(TipoInteracao::Aviso, MensagemPainel::balancaNaoParametrizada(Estacao));
  // The station row is put back without a printer port; its presence alone passes this gate.
  execAdmin(QString("INSERT INTO kovra_pcp.parametro_balanca (codigo_empresa, estacao) VALUES (1, '%1')").arg(Estacao));
  p->atualizarLista();
  posicionar(501);

  // 3. Production parameters when stock is on line.
  execAdmin("UPDATE kovra.config_kovra SET estoque_on_line = 1");
  tentar(TipoInteracao::Aviso,
         "Para expedir/estornar o Romaneio selecionado, é necessário cadastrar os parâmetros de produção para "
         "empresa selecionada!");
  execAdmin("INSERT INTO kovra_pcp.parametros (codigo_empresa) VALUES (1)");
  tentar(TipoInteracao::Aviso,
         "Para expedir/estornar o Romaneio selecionado, é necessário cadastrar o parâmetro \"Saída\" no cadastro de "
         "parâmetros produção, aba \"Estoque\" grupo \"Expedição\".");
  execAdmin("UPDATE kovra_pcp.parametros SET expedicao = 31");
  tentar(TipoInteracao::Aviso,
         "Para expedir/estornar o Romaneio selecionado, é necessário cadastrar o parâmetro \"Entrada/Estorno\" no "
         "cadastro de parâmetros produção, aba \"Estoque\" grupo \"Expedição\".");
  execAdmin("UPDATE kovra_pcp.parametros SET estorno_expedicao = 32");
  // Tendal weight confirmation demands the two adjustment movement types.
  execAdmin("UPDATE kovra_ven.parametros SET confirma_peso_expedicao_tendal = 1");
  p->atualizarLista();
  posicionar(501);
  tentar(TipoInteracao::Informacao,
         "Não Existe espécie de Movimentação Cadastrada nos Parâmetros da Produção aba Estoque/Tipos de "
         "Movimento/Expedição para o controle de Quebra de Peso!");
  execAdmin("UPDATE kovra_pcp.parametros SET tp_mov_expedicao_ajuste_saida = 33, tp_mov_expedicao_ajuste_entda = 34");

  // 4. The shipping login.
  execAdmin("UPDATE kovra.config_kovra SET solicita_senha_expedicao = 1");
  // loginOk is still false, so the login hook refuses.
  tentar(TipoInteracao::Informacao, "Para expedir/estornar o Romaneio selecionado, é necessário digitar a senha!");
  loginOk = true;

  // 5. Plate and truck weighing, for an order whose category demands it.
  execAdmin("UPDATE kovra_ven.parametros SET solicita_placa_expedicao = 1");
  // The plate and weighing gate needs both the company flag and an order category that demands
  // weighing.
  execAdmin("INSERT INTO kovra_ven.categoria_pedido (sequencial_categoria_pedido, obriga_conferencia_pesagem) VALUES (9, 1)");
  execAdmin("UPDATE kovra_ven.pedido SET sequencial_categoria_pedido = 9 WHERE sequencial_pedido = 5011");
  p->atualizarLista();
  posicionar(501);
  tentar(TipoInteracao::Informacao, "Para expedir/estornar o Romaneio selecionado, é necessário pesar o Caminhão!");
  // Weighing 71 has item 2 with an entry weight of 0, so it is stored on the manifest (checked
  // below) and then refused.
  execAdmin("INSERT INTO kovra_pec.pesagem (id_pesagem, codigo_empresa, placa) VALUES (71, 1, 'ABC1D23')");
  execAdmin("INSERT INTO kovra_pec.pesagem_item (id_pesagem_item, id_pesagem, peso_entrada, peso_saida) VALUES "
            "(1, 71, 10000, 10400), (2, 71, 0, 15000)");
  pesagem = 71;
  tentar(TipoInteracao::Aviso, "Atenção! Para expedir é necessário pesar a Entrada do Caminhão!");
  EXPECT_EQ(valorAdmin("SELECT id_pesagem FROM kovra_ven.romaneio WHERE sequencial_romaneio = 501").toLongLong(), 71);
  // The fleet type's tolerance (> 0) replaces the company's: 400 over the fleet's 300 diverges.
  execAdmin("DELETE FROM kovra_pec.pesagem_item WHERE id_pesagem_item = 2");
  execAdmin("INSERT INTO kovra_fro.tipo_frota (codigo_tipo, peso_maximo_frota_balancao) VALUES (1, 300)");
  // The vehicle's plate is stored with a hyphen; the weighing's without: they match (blanks and
  // hyphens removed, upper case).
  execAdmin("INSERT INTO kovra_fro.equipamento (codigo_equipamento, codigo_tipo, numero_placa) VALUES (1, 1, 'ABC-1D23')");
  tentar(TipoInteracao::Aviso,
         "Atenção! O Caminhão encontra-se com diferença de peso fora do limite de tolerância e necessita ser liberado "
         "para prosseguimento da expedição!");
  // A justification on the divergent item, 10400 - 10000 = 400, lets it pass.
  execAdmin("UPDATE kovra_pec.pesagem_item SET justificativa = 'Carga de gelo' WHERE id_pesagem_item = 1");
  // A newer weighing with its entry only (no exit weight yet) is neither divergent nor refused.
  execAdmin("INSERT INTO kovra_pec.pesagem_item (id_pesagem_item, id_pesagem, peso_entrada, peso_saida) VALUES "
            "(3, 71, 9000, NULL)");

  // 6. Customers' tax registration.
  consulta.bloqueados = true;
  consulta.mensagem = "Cliente 12 bloqueado.";
  tentar(TipoInteracao::Erro,
         "OPERAÇÃO NÃO PERMITIDA! O Romaneio (501) possui Cliente(s) Bloqueado(s). \r\nCliente 12 bloqueado.");
  consulta = {};
  consulta.naoConsultados = true;
  // Answering No to the question stops the opening before any start row is written.
  tentar(TipoInteracao::Pergunta,
         "Existem pedidos que não puderam ser consultados na Sefaz. Deseja Liberar o Romaneio para Expedição?",
         QMessageBox::No);
  EXPECT_EQ(linhasLog(501), 0);

  // All gates pass: the station opens, once per click; the start row is written once.
  dialogos->limpar();
  dialogos->esperar(TipoInteracao::Pergunta,
                    "Existem pedidos que não puderam ser consultados na Sefaz. Deseja Liberar o Romaneio para Expedição?")
      .responderSim();
  // The station dialog is registered under the type "QDialog".
  dialogos->esperar("QDialog");
  p->B_Detalhes->click();
  EXPECT_EQ(estacoesAbertas, 1);
  ASSERT_EQ(dialogos->registradas.size(), 2);
  EXPECT_EQ(dialogos->registradas[1].tipo, "QDialog");
  EXPECT_EQ(dialogos->registradas[1].titulo, "Detalhes da Expedição");
  EXPECT_EQ(linhasLog(501), 1);
  const QVariant inicio = valorAdmin("SELECT data_inicio FROM kovra_ven.romaneio_log WHERE sequencial_romaneio = 501");
  // The start row records the database user.
  EXPECT_EQ(valorAdmin("SELECT usuario_inicio FROM kovra_ven.romaneio_log").toString(), UsuarioBanco());
  // The list was reopened on the same manifest.
  EXPECT_EQ(p->Q_Romaneio->campo("SEQUENCIAL_ROMANEIO").toLongLong(), 501);
  EXPECT_EQ(p->Grid->selectionModel()->currentIndex().row(), p->Q_Romaneio->registroAtual());

  // With consulta reset, no question comes up. The hook is still called, and the start row keeps
  // its first data_inicio.
  consulta = {};
  dialogos->limpar();
  dialogos->esperar("QDialog");
  p->B_Detalhes->click();
  EXPECT_EQ(estacoesAbertas, 2);
  EXPECT_EQ(linhasLog(501), 1);
  EXPECT_EQ(valorAdmin("SELECT data_inicio FROM kovra_ven.romaneio_log WHERE sequencial_romaneio = 501"), inicio);
  EXPECT_TRUE(consultou);
}

TEST_F(Painel, WithoutTheStationThereIsNoDetailsButton) {
  romaneio(601);
  TF_ExpedicaoNovo* p = abrir();
  // No station hook is set in this test, and the panel then creates neither button, not even as a
  // named child.
  EXPECT_EQ(p->B_Detalhes, nullptr);
  EXPECT_EQ(p->B_Imprimir, nullptr);
  EXPECT_EQ(p->findChild<QToolButton*>("B_Detalhes"), nullptr);
}

TEST_F(Painel, CompanySelectorOnlyOffersPermittedCompanies) {
  execAdmin("DELETE FROM kovra.usuario_empresa");
  // Only company 2 is permitted for the user, whose name is stored in upper case.
  execAdmin(QString("INSERT INTO kovra.usuario_empresa (usuario, codigo_empresa) VALUES ('%1', 2)")
                .arg(cluster().user.toUpper()));
  TF_ExpedicaoNovo* p = abrir();
  ASSERT_EQ(p->DBLookupCombo_Empresa->count(), 1);
  EXPECT_EQ(p->DBLookupCombo_Empresa->itemData(0).toLongLong(), 2);
  execAdmin(QString("INSERT INTO kovra.usuario_empresa (usuario, codigo_empresa) VALUES ('%1', 1)")
                .arg(cluster().user.toUpper()));
}

TEST_F(Painel, AStartRowWrittenByAnotherStationIsKept) {
  ganchosExpedicao().criarEstacao = [](TF_ExpedicaoNovo*) { return std::make_unique<QDialog>(); };
  romaneio(701);
  pedido(701, 7011, "A", {0});
  // A start row already exists for 701 under another user. Opening the station must neither raise
  // an error nor overwrite it.
  execAdmin("INSERT INTO kovra_ven.romaneio_log (sequencial_romaneio, data_inicio, usuario_inicio) "
            "VALUES (701, '2026-01-02 03:04:05', 'OUTRA_ESTACAO')");
  TF_ExpedicaoNovo* p = abrir();
  posicionar(701);
  dialogos->esperar("QDialog");
  p->B_Detalhes->click();
  EXPECT_EQ(dialogos->registradas.size(), 1);  // the station only, no error
  EXPECT_EQ(linhasLog(701), 1);
  EXPECT_EQ(valorAdmin("SELECT usuario_inicio FROM kovra_ven.romaneio_log WHERE sequencial_romaneio = 701").toString(),
            "OUTRA_ESTACAO");
}

TEST_F(Painel, ThePasswordStepUsesTheShippingLogin) {
  // A plant user is created, so the real login dialog can check the password against the database.
  criarUsuarioPlanta("exp_painel", "senha painel1");
  ganchosExpedicao().criarEstacao = [](TF_ExpedicaoNovo*) { return std::make_unique<QDialog>(); };
  execAdmin("UPDATE kovra.config_kovra SET solicita_senha_expedicao = 1");
  romaneio(801);
  pedido(801, 8011, "A", {0});
  TF_ExpedicaoNovo* p = abrir();
  posicionar(801);
  // Builds a dialog action that casts the shown dialog to TF_LoginBanco, fills in user and
  // password, and calls verificar.
  auto entrar = [](const QString& senha) {
    return [senha](QDialog* d) {
      auto* l = qobject_cast<TF_LoginBanco*>(d);
      ASSERT_NE(l, nullptr);
      l->Usuario->setText("EXP_PAINEL");
      l->Senha->setText(senha);
      l->verificar();
    };
  };
  // A wrong password: the dialog's own error, then it is closed without a login.
  dialogos->esperar("TF_ExpedicaoLogin").agir(entrar("errada"));
  dialogos->esperar(TipoInteracao::Erro, "Senha e usuário não combinam !");
  dialogos->esperar(TipoInteracao::Informacao,
                    "Para expedir/estornar o Romaneio selecionado, é necessário digitar a senha!");
  p->B_Detalhes->click();
  ASSERT_GE(dialogos->registradas.size(), 2);
  EXPECT_EQ(dialogos->registradas.first().tipo, "TF_ExpedicaoLogin");
  EXPECT_EQ(dialogos->registradas.last().texto.toStdString(),
            "Para expedir/estornar o Romaneio selecionado, é necessário digitar a senha!");
  EXPECT_EQ(linhasLog(801), 0);
  // The right password opens the station.
  dialogos->limpar();
  dialogos->esperar("TF_ExpedicaoLogin").agir(entrar("senha painel1"));
  dialogos->esperar("QDialog");
  p->B_Detalhes->click();
  EXPECT_EQ(linhasLog(801), 1);
}

// A manifest is ended when no line of any of its orders, cancelled ones included, is still to ship.
TEST_F(Painel, EndedManifestCountsTheCancelledOrdersLines) {
  struct Caso {
    qint64 romaneio;
    std::function<void(qint64)> montar;
    bool encerrado;
  };
  // 902 stays open because of a to-ship line on a cancelled order, and 903 because of an unshipped
  // line on an active one.
  const QList<Caso> casos = {
      {901, [this](qint64 r) { pedido(r, 9011, "A", {1, 1}); }, true},
      {902, [this](qint64 r) { pedido(r, 9021, "A", {1}); pedido(r, 9022, "C", {0}); }, false},
      {903, [this](qint64 r) { pedido(r, 9031, "A", {1, 0}); }, false},
  };
  for (const Caso& c : casos) {
    romaneio(c.romaneio);
    c.montar(c.romaneio);
  }
  TF_ExpedicaoNovo* p = abrir();
  // Concluded manifests are listed too, so 901 can be positioned.
  p->CB_Concluido->setChecked(true);
  p->atualizarLista();
  for (const Caso& c : casos) {
    posicionar(c.romaneio);
    EXPECT_EQ(p->romaneioEncerrado(), c.encerrado) << c.romaneio;
  }
}
