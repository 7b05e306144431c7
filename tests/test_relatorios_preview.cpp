// The report preview window: pages, navigation, go to page, zoom and PDF export.
// With KOVRA_CAPTURA=<folder> it also saves a picture of the window and the PDF of the demo
// listing there (run under xvfb-run with QT_QPA_PLATFORM=xcb for a real window).
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "forms/U_Preview.h"
#include "forms/U_Print_Form.h"
#include "foundation/Erros.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;

namespace {

// A demonstration listing: physical stock of one product by chamber and address, as the stock
// consultation prints it (production date, inspection number, boxes and kilograms).
Relatorio listagemDemo() {
  // The listing is described as data (title, header lines, issue time, columns, groups, rows), and
  // montarListagem turns it into a paginated Relatorio at the end.
  DadosListagem d;
  d.titulo = QStringLiteral("Consulta Estoque Físico");
  d.cabecalho = {QStringLiteral("Almoxarifado: 10 - CÂMARAS DE ESTOCAGEM"),
                 QStringLiteral("Produto: 1001 - DIANTEIRO BOVINO RESFRIADO"),
                 QStringLiteral("Data Base: 15/12/2026")};
  d.emissao = QDateTime(QDate(2026, 12, 15), QTime(8, 30));
  using T = ColunaRelatorio::Total;
  // Each column gives its field key, heading, width, alignment, number mask and total kind. Only
  // CX and KG carry a sum, so only these two columns get group and summary totals.
  d.colunas = {{QStringLiteral("DATA_PRODUCAO"), QStringLiteral("Data Produção"), 40, Qt::AlignLeft, {}, T::Nenhum, {}, {}},
               {QStringLiteral("CODIGO_SIF"), QStringLiteral("SIF"), 30, Qt::AlignLeft, {}, T::Nenhum, {}, {}},
               {QStringLiteral("CX"), QStringLiteral("CX"), 30, Qt::AlignRight, QStringLiteral("#####"), T::Soma, {}, {}},
               {QStringLiteral("KG"), QStringLiteral("KG"), 40, Qt::AlignRight, QStringLiteral("##,###,##0.000"), T::Soma, {}, {}}};
  // The address group's key lists both the chamber and the address, so an address repeated under
  // another chamber still forms a group of its own.
  GrupoRelatorio camara, endereco;
  camara.campos = {QStringLiteral("CAMARA")};
  camara.titulo = [](const QVariantMap& l) { return QStringLiteral("Câmara: ") + l.value("CAMARA").toString(); };
  endereco.campos = {QStringLiteral("CAMARA"), QStringLiteral("ENDERECO")};
  endereco.titulo = [](const QVariantMap& l) { return QStringLiteral("Endereço: ") + l.value("ENDERECO").toString(); };
  d.grupos = {camara, endereco};
  d.sumario = true;
  const QStringList camaras = {"01 - RESFRIADOS", "02 - CONGELADOS", "03 - EXPEDIÇÃO"};
  // Each chamber has six addresses of 4 to 6 rows. (e + c) % 3 walks 0,1,2,0,1,2 from any start,
  // so every chamber has 30 rows and the listing has 90 in all.
  for (int c = 0; c < camaras.size(); ++c)
    for (int e = 0; e < 6; ++e)
      for (int i = 0; i < 4 + (e + c) % 3; ++i) {
        // Boxes run from 8 to 37. For example, e = 0, i = 0, c = 0 gives 8.
        const int cx = 8 + (e * 7 + i * 5 + c * 3) % 30;
        // Addresses come out as RUA A/B/C with levels 1 and 2. Every third row gets SIF 2501. KG
        // is exact decimal text: for cx = 8, i = 0, e = 0 it is "216.000", with the fraction
        // zero-padded to three digits.
        d.linhas << QVariantMap{{"CAMARA", camaras[c]},
                                {"ENDERECO", QStringLiteral("RUA %1 - NÍVEL %2").arg(QChar('A' + e / 2)).arg(1 + e % 2)},
                                {"DATA_PRODUCAO", QDateTime(QDate(2026, 11, 2).addDays(i * 5 + e + c), QTime(0, 0))},
                                {"CODIGO_SIF", i % 3 == 2 ? "2501" : "1234"},
                                {"CX", cx},
                                {"KG", QStringLiteral("%1.%2").arg(cx * 27 + (i * 37 + e * 11) % 20).arg((i * 131 + e * 17) % 1000, 3, 10, QChar('0'))}};
      }
  return montarListagem(d);
}

}  // namespace

TEST(Preview, NavigationGoToPageAndZoom) {
  // At least three pages are needed so that Next, Last and First each land on a different page.
  const Relatorio r = listagemDemo();
  const int n = r.quantidadePaginas();
  ASSERT_GE(n, 3);
  TF_Preview f;
  f.resize(1000, 800);
  // After loading, the window starts on page 1 at page-width zoom, with the Previous button
  // disabled.
  f.carregar(r);
  EXPECT_EQ(f.windowTitle(), "Visualização - Consulta Estoque Físico");
  EXPECT_EQ(f.quantidadePaginas(), n);
  EXPECT_EQ(f.paginaAtual(), 1);
  EXPECT_EQ(f.CB_Zoom->currentText(), "Largura da Página");
  EXPECT_FALSE(f.B_Anterior->isEnabled());
  EXPECT_EQ(f.L_Status->text(), QStringLiteral("Página 1 de %1").arg(n));

  f.B_Proxima->click();
  EXPECT_EQ(f.paginaAtual(), 2);
  f.B_Ultima->click();
  EXPECT_EQ(f.paginaAtual(), n);
  EXPECT_FALSE(f.B_Proxima->isEnabled());
  f.B_Primeira->click();
  EXPECT_EQ(f.paginaAtual(), 1);

  // The page field: a typed page, a page out of range (ignored), Ctrl+End and Ctrl+Home.
  f.E_Pagina->setText("2");
  // QLineEdit::setText does not emit editingFinished, so the test emits it to run the page field's
  // handler.
  emit f.E_Pagina->editingFinished();
  EXPECT_EQ(f.paginaAtual(), 2);
  // A page beyond the last is ignored. The position stays on 2 and the field is reset to show the
  // current page.
  f.E_Pagina->setText(QString::number(n + 5));
  emit f.E_Pagina->editingFinished();
  EXPECT_EQ(f.paginaAtual(), 2);
  EXPECT_EQ(f.E_Pagina->text(), "2");
  QKeyEvent fim(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
  // FormKeyPress is called directly with the event; true means the form handled the key.
  EXPECT_TRUE(f.FormKeyPress(f.E_Pagina, &fim));
  EXPECT_EQ(f.paginaAtual(), n);
  QKeyEvent inicio(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_TRUE(f.FormKeyPress(f.E_Pagina, &inicio));
  EXPECT_EQ(f.paginaAtual(), 1);

  // Zoom: "Tamanho Normal" is 100 % of the screen, "50%" half of it, and the page follows.
  f.definirZoom("Tamanho Normal");
  // The 100 % resolution and page width are the baseline that the 50 % zoom is measured against.
  const double normal = f.dpiAtual();
  const int larguraNormal = f.L_Pagina->width();
  f.definirZoom("50%");
  EXPECT_DOUBLE_EQ(f.dpiAtual(), normal / 2);
  // A tolerance of 2 pixels absorbs rounding of the scaled page width.
  EXPECT_NEAR(f.L_Pagina->width(), larguraNormal / 2, 2);

  // PDF export of what is shown.
  QTemporaryDir dir;
  // The name is given without an extension; the test expects ".pdf" to be added.
  f.exportarPdfPara(dir.filePath("demo"));
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("demo.pdf")));
}

TEST(Preview, MenuKeysAlsoFromThePageField) {
  TF_Preview f;
  f.carregar(listagemDemo());
  f.show();
  // The offscreen platform may never report the window as exposed, so that platform is accepted as
  // well.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f) || qgetenv("QT_QPA_PLATFORM") == "offscreen");
  f.activateWindow();
  f.E_Pagina->setFocus();
  f.E_Pagina->setText("3");
  // The field's text staying "3" shows the window's Ctrl+Z shortcut took the key before the line
  // edit's own undo.
  QTest::keyClick(f.E_Pagina, Qt::Key_Z, Qt::ControlModifier);  // "Zoom", not the field's undo
  EXPECT_EQ(f.focusWidget(), f.CB_Zoom);
  EXPECT_EQ(f.E_Pagina->text(), "3");
  // The combo's popup is closed before the next shortcut is sent to it.
  f.CB_Zoom->hidePopup();
  QTest::keyClick(f.CB_Zoom, Qt::Key_G, Qt::ControlModifier);  // "Ir para página ..."
  EXPECT_TRUE(f.E_Pagina->hasFocus());
}

TEST(Preview, EscClosesThroughTheExitButton) {
  TF_Preview f;
  f.carregar(listagemDemo());
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f) || qgetenv("QT_QPA_PLATFORM") == "offscreen");
  f.Sair1->trigger();
  EXPECT_FALSE(f.isVisible());
}

TEST(Preview, Captura) {
  const QString pasta = qEnvironmentVariable("KOVRA_CAPTURA");
  // The capture only runs when a folder is given, so normal runs skip it.
  if (pasta.isEmpty()) GTEST_SKIP() << "KOVRA_CAPTURA not set";
  QDir().mkpath(pasta);
  TF_Preview f;
  f.resize(980, 900);
  f.carregar(listagemDemo());
  f.show();
  (void)QTest::qWaitForWindowExposed(&f);
  f.definirZoom("Largura da Página");
  f.irParaPagina(1);
  // The waits let pending layout and painting finish before the window is grabbed.
  QTest::qWait(300);
  // Scrolling to the top makes the picture start at the head of page 1.
  f.Area->verticalScrollBar()->setValue(f.Area->verticalScrollBar()->minimum());
  QTest::qWait(200);
  ASSERT_TRUE(f.grab().save(QDir(pasta).filePath("preview_listagem.png")));
  f.exportarPdfPara(QDir(pasta).filePath("listagem_demo.pdf"));
}

namespace {
class RelatorioTeste : public TF_Print_Form {
 public:
  int execucoes = 0;
  bool falhar = false;
  // The overrides count runs. The nested clicks check that the guard ignores reentry: one click
  // must leave execucoes at 1.
  void B_VisualizaClick() override {
    ++execucoes;
    B_Visualiza->click();  // a second click while running is ignored
    B_Imprime->click();
    // Throwing after the nested clicks checks that the guard is released even when the run fails.
    if (falhar) throw Erro("falhou");
  }
  void B_ImprimeClick() override { ++execucoes; }
};
}  // namespace

TEST(PrintForm, GuardIgnoresSecondClicksAndIsReleasedOnError) {
  RelatorioTeste f;
  f.B_Visualiza->click();
  EXPECT_EQ(f.execucoes, 1);
  EXPECT_FALSE(f.executando());
  f.falhar = true;
  // A handler that drops the message lets the thrown Erro be handled without any visible report;
  // it is removed again at the end.
  kovra::definirTratadorErro([](const QString&) {});
  f.B_Visualiza->click();
  EXPECT_EQ(f.execucoes, 2);
  EXPECT_FALSE(f.executando());
  // Outside a run, the Imprime1 action reaches B_ImprimeClick, which raises the count to 3.
  f.Imprime1->trigger();  // Ctrl+P clicks "&Imprime"
  EXPECT_EQ(f.execucoes, 3);
  kovra::definirTratadorErro(nullptr);
}
