// The loading station's screen: opened from the panel on a manifest of the demo plant, its set-up
// (releases cleared, lists, counter), the order-level locks, the entry-consistency refusal, the
// switches that mirror the state, Ctrl+Shift+E and the views. Every dialog is scripted.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QInputDialog>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "foundation/Dados.h"
#include "panel/U_ExpedicaoNovo.h"
#include "station/RegrasEstacao.h"
#include "station/U_ExpedicaoNovoDetalhe.h"
#include "tests/support/BancoTeste.h"
#include "tests/support/PlantaEstacao.h"

using namespace kovra;
using namespace kovra::teste;
namespace Planta = kovra::teste::PlantaEstacao;

namespace {

// The dialog type name of the station's messages, used in the scripts.
const QString Mensagem = QStringLiteral("TF_MensagemExpedicaoNovo");

// Scripts the dialogs one step must show and afterwards checks that exactly those types appeared,
// in that order, and that no scripted step was left unused.
class Roteiro {
 public:
  explicit Roteiro(DialogosRoteiro& d) : m_d(d) {}
  // The dialogs a step must show, in order, each with its answer.
  void esperar(const QList<QPair<QString, Resposta>>& passos) {
    // Clears earlier recordings first, so dialogs from a previous step do not count toward this
    // one.
    m_d.limpar();
    m_tipos.clear();
    for (const auto& [tipo, resposta] : passos) {
      m_tipos << tipo;
      DialogosRoteiro::Passo& p = m_d.esperar(tipo);
      // An action, when given, runs on the shown dialog. Otherwise a botao of 0 or more answers
      // with that button. With botao -1 and no action, the step gets neither.
      if (resposta.acao) p.agir(resposta.acao);
      else if (resposta.botao >= 0) p.responder(resposta.botao);
    }
  }
  void conferir() {
    QStringList vistos;
    for (const Interacao& i : m_d.registradas) vistos << i.tipo;
    // On a mismatch, the message lists every text the dialogs showed, joined with " | ".
    EXPECT_EQ(vistos, m_tipos) << m_d.textos().join(" | ").toStdString();
    EXPECT_EQ(m_d.pendentes(), 0);
  }
  // Returns a default Interacao when nothing was recorded, so text comparisons fail instead of
  // reading an empty list.
  Interacao ultima() const { return m_d.registradas.isEmpty() ? Interacao{} : m_d.registradas.last(); }

 private:
  DialogosRoteiro& m_d;
  QStringList m_tipos;
};
// Button 0 with nothing else; used to close message dialogs.
Resposta fechar() { return Resposta{0, {}, {}}; }

// The demo plant, loaded once into this program's database the way `schema/load --demo` does:
// every file of schema/demo, in order.
void carregarPlantaDemo() {
  // The load runs once per test program, and later TelaDemo tests reuse the loaded database. The
  // flag is set only after every file succeeds; a failed ASSERT returns early, so the next SetUp
  // tries again.
  static bool carregada = false;
  if (carregada) return;
  QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
  // Used when psql is not found on PATH.
  if (psql.isEmpty()) psql = QStringLiteral("/usr/lib/postgresql/15/bin/psql");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The cluster's admin password is passed through PGPASSWORD, and PGPASSFILE is removed from
  // psql's environment.
  env.insert(QStringLiteral("PGPASSWORD"), cluster().adminPassword);
  env.remove(QStringLiteral("PGPASSFILE"));
  const QDir pasta(QStringLiteral(KOVRA_SOURCE_DIR) + QStringLiteral("/schema/demo"));
  // Only files named with two digits, an underscore and .sql are taken, sorted by name, so
  // 01_a.sql runs before 02_b.sql. Any other file in the directory is skipped.
  const QStringList arquivos = pasta.entryList({QStringLiteral("[0-9][0-9]_*.sql")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(arquivos.isEmpty());
  for (const QString& arquivo : arquivos) {
    QProcess p;
    p.setProcessEnvironment(env);
    // -X skips psqlrc and -q keeps psql quiet. -1 wraps each file in one transaction, and
    // ON_ERROR_STOP=1 makes the first error end psql with a nonzero exit code and roll that file
    // back.
    p.start(psql, {"-X", "-q", "-1", "-v", "ON_ERROR_STOP=1", "-h", cluster().host, "-p", QString::number(cluster().port),
                   "-U", cluster().adminUser, "-d", nomeBancoTeste(), "-f", pasta.filePath(arquivo)});
    // Each file gets up to two minutes.
    ASSERT_TRUE(p.waitForFinished(120000));
    // A failing file is reported with its name and psql's stderr.
    ASSERT_EQ(p.exitCode(), 0) << arquivo.toStdString() << ": " << p.readAllStandardError().toStdString();
  }
  carregada = true;
}

}  // namespace

// The box the README offers to type on the demo (manifest 12, first order, first line).
const QString CaixaDoReadme = QStringLiteral("10000001299");

class TelaDemo : public TesteModulo {
 protected:
  void SetUp() override {
    qputenv("XDG_CONFIG_HOME", pasta.path().toLocal8Bit());
    // Set before the base SetUp and the load. An empty value, as TelaDemoDesteComputador sets,
    // makes the station use the upper-cased host name, as TheBoxTheReadmeOffersShipsWhenTyped
    // checks.
    qputenv("ClientName", estacao);
    TesteModulo::SetUp();
    carregarPlantaDemo();
  }
  void TearDown() override {
    painel.reset();
    TesteModulo::TearDown();
  }
  QByteArray estacao = "EXPEDICAO02";  // a loading station of the demo with a keyboard-type reader
  QTemporaryDir pasta;
  std::unique_ptr<TF_ExpedicaoNovo> painel;
};

// The station of this computer, the one `tools/run` opens (no "ClientName": the computer's name).
class TelaDemoDesteComputador : public TelaDemo {
 protected:
  // The constructor runs before SetUp, so SetUp already sees the empty name.
  TelaDemoDesteComputador() { estacao = ""; }
};

TEST_F(TelaDemo, TheStationOpensFromThePanelOnADemoManifest) {
  // A supervisor's release on a line of manifest 12 (the complement of manifest 5, being loaded).
  execAdmin("INSERT INTO kovra_ven.item_pedido_log (sequencial_item_pedido, data, username, descricao, liberacao)"
            " SELECT min(sequencial_item_pedido), now(), 'SUPERVISOR', '(LIBERACAO)', 1 FROM kovra_ven.item_pedido"
            " WHERE sequencial_pedido = 121");
  // Asserting that a release exists before opening is what makes the zero count at the end show
  // that opening the station ended it.
  ASSERT_GT(valorAdmin("SELECT count(*) FROM kovra_ven.item_pedido_log lg JOIN kovra_ven.item_pedido i USING"
                       " (sequencial_item_pedido) JOIN kovra_ven.pedido p USING (sequencial_pedido)"
                       " WHERE p.sequencial_romaneio = 12 AND lg.liberacao = 1")
                .toInt(),
            0);
  painel = std::make_unique<TF_ExpedicaoNovo>();
  painel->iniciar();
  ASSERT_NE(painel->B_Detalhes, nullptr) << "the module sets the station's hook when it loads";
  // The panel's current manifest decides which manifest B_Detalhes opens the station on.
  ASSERT_TRUE(painel->Q_Romaneio->localizar("SEQUENCIAL_ROMANEIO", 12));
  // A box of the demo in stock, of the first order's first line.
  Roteiro roteiro(*dialogos);
  bool viu = false;
  // The station is a modal dialog, so every check runs inside this action while it is shown. An
  // ASSERT here only leaves the lambda; viu proves afterwards that the action ran at all.
  roteiro.esperar({{"TF_ExpedicaoNovoDetalhe", Resposta{-1, {}, [&](QDialog* d) {
                      auto* e = qobject_cast<TF_ExpedicaoNovoDetalhe*>(d);
                      ASSERT_NE(e, nullptr);
                      viu = true;
                      EXPECT_EQ(e->windowTitle(), "Detalhes da Expedição");
                      EXPECT_FALSE(e->estado().Estorno);
                      EXPECT_EQ(e->estado().abertura.sequencialRomaneio, 12);
                      EXPECT_EQ(e->GridPedidos->model()->rowCount(), 3);
                      EXPECT_GT(e->GridItens->model()->rowCount(), 0);
                      // The counter is shown zero-padded to six digits.
                      EXPECT_EQ(e->txtContador->text(), "000000");
                      // Manifest 12 is being loaded: its first order has shipped boxes (blue).
                      EXPECT_EQ(e->GridPedidos->model()->data(e->GridPedidos->model()->index(0, 0), Qt::ForegroundRole)
                                    .value<QBrush>()
                                    .color(),
                                CorEstacao::Azul);
                      // The demo's company ships by reader only: no reading-mode box, no weighing panel.
                      EXPECT_TRUE(e->RG_ModoEmbarque->isHidden());
                      EXPECT_TRUE(e->pnlPesagem->isHidden());
                      EXPECT_FALSE(e->pnlCodigoBarra->isHidden());
                      // A label typed by the keyboard-type reader into the barcode edit.
                      const QString pedido = e->dados().Q_Pedidos->campo("SEQUENCIAL_PEDIDO").toString();
                      // Picks the lowest-id box of a reader-mode line of the current order that is
                      // in stock for company 1. It must be neither shipped, cancelled nor blocked,
                      // and not on a pallet. Its chamber must not be 3, with an unset chamber
                      // counted as 1, and its product must not be 1009. The README box is excluded
                      // so the other test still finds it unshipped.
                      const QString caixa =
                          valorAdmin("SELECT le.numero_caixa FROM kovra_pcp.lote_entrada le"
                                     " JOIN kovra_ven.item_pedido i ON i.sequencial_produto = le.sequencial_produto"
                                     " JOIN kovra_ven.produto p ON p.sequencial_produto = le.sequencial_produto"
                                     " WHERE i.sequencial_pedido = " + pedido + " AND i.modo_embarque = 'L'"
                                     " AND le.codigo_empresa = 1 AND le.expedido = 0 AND le.cancelado = 0"
                                     " AND coalesce(le.bloqueado, 0) = 0 AND le.id_pallet IS NULL"
                                     " AND coalesce(le.id_camara, 1) <> 3 AND p.codigo_produto <> 1009"
                                     " AND le.numero_caixa <> '" + CaixaDoReadme + "'"
                                     " ORDER BY le.id_lote_entrada LIMIT 1")
                              .toString();
                      // An 11-character box number; a query with no row returns an empty string
                      // and fails here.
                      ASSERT_EQ(caixa.size(), 11);
                      const int logs = valorAdmin("SELECT count(*) FROM kovra.log_leitura_etiqueta").toInt();
                      e->EditCodBarra->setText(Planta::rotulo40(caixa));
                      // The signal is emitted directly because setText alone does not finish
                      // editing.
                      emit e->EditCodBarra->editingFinished();
                      EXPECT_EQ(e->estado().CodBarra, "");  // version 1: cleared after the acceptance
                      ASSERT_TRUE(e->estado().loteEntrada.has_value());
                      EXPECT_EQ(e->estado().loteEntrada->numeroCaixa, caixa);
                      EXPECT_TRUE(e->EditCodBarra->text().isEmpty());
                      // Each typed reading adds exactly one row to the reading log.
                      EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.log_leitura_etiqueta").toInt(), logs + 1);
                      // The label was accepted and shipped on the order: one row, the counter.
                      EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra_ven.item_pedido_lote ipl JOIN kovra_ven.item_pedido i"
                                           " USING (sequencial_item_pedido) WHERE ipl.numero_caixa = '" + caixa +
                                           "' AND i.sequencial_pedido = " + pedido)
                                    .toInt(),
                                1);
                      EXPECT_EQ(e->estado().contador_caixas, 1);
                    }}}});
  painel->B_Detalhes->click();
  roteiro.conferir();
  EXPECT_TRUE(viu);
  // Opening the station ended the manifest's supervisor releases.
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra_ven.item_pedido_log lg JOIN kovra_ven.item_pedido i USING"
                       " (sequencial_item_pedido) JOIN kovra_ven.pedido p USING (sequencial_pedido)"
                       " WHERE p.sequencial_romaneio = 12 AND lg.liberacao = 1")
                .toInt(),
            0);
}

// What the README tells a newcomer to try: on `tools/run`'s demo, manifest 12 opened at this
// computer's station, the box number typed into "Código de Barra" ships on the first order's line.
TEST_F(TelaDemoDesteComputador, TheBoxTheReadmeOffersShipsWhenTyped) {
  QFile readme(QStringLiteral(KOVRA_SOURCE_DIR) + QStringLiteral("/README.md"));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  // The README must still show this box number in bold.
  ASSERT_TRUE(QString::fromUtf8(readme.readAll()).contains("**" + CaixaDoReadme + "**"));
  // The box must be unshipped before the test starts, or the single-row check below could not
  // hold.
  ASSERT_EQ(valorAdmin("SELECT count(*) FROM kovra_ven.item_pedido_lote WHERE numero_caixa = '" + CaixaDoReadme + "'").toInt(), 0);
  painel = std::make_unique<TF_ExpedicaoNovo>();
  painel->iniciar();
  ASSERT_TRUE(painel->Q_Romaneio->localizar("SEQUENCIAL_ROMANEIO", 12));
  Roteiro roteiro(*dialogos);
  bool viu = false;
  roteiro.esperar({{"TF_ExpedicaoNovoDetalhe", Resposta{-1, {}, [&](QDialog* d) {
                      auto* e = qobject_cast<TF_ExpedicaoNovoDetalhe*>(d);
                      ASSERT_NE(e, nullptr);
                      viu = true;
                      EXPECT_EQ(e->estado().nomeTerminal, QSysInfo::machineHostName().toUpper());
                      ASSERT_FALSE(e->pnlCodigoBarra->isHidden());
                      EXPECT_EQ(e->dados().Q_Pedidos->campo("SEQUENCIAL_PEDIDO").toLongLong(), 123);
                      e->EditCodBarra->setText(CaixaDoReadme);
                      emit e->EditCodBarra->editingFinished();
                      // string_agg joins every shipped row with commas, so a second row for this
                      // box would change the text. Expected: item 1231, weight 20.781, quantity 1,
                      // this host's name.
                      EXPECT_EQ(valorAdmin("SELECT string_agg(sequencial_item_pedido || '|' || peso || '|' || quantidade || '|' ||"
                                           " nome_terminal, ',') FROM kovra_ven.item_pedido_lote WHERE numero_caixa = '" +
                                           CaixaDoReadme + "'")
                                    .toString(),
                                "1231|20.781|1|" + QSysInfo::machineHostName().toUpper());
                      EXPECT_EQ(valorAdmin("SELECT quantidade_expedido || '|' || expedido FROM kovra_ven.item_pedido"
                                           " WHERE sequencial_item_pedido = 1231")
                                    .toString(),
                                "7|0");
                      EXPECT_EQ(e->estado().contador_caixas, 1);
                      EXPECT_EQ(e->txtContador->text(), "000001");
                      EXPECT_FALSE(e->pnlEtiquetaExpedida->isHidden());
                      EXPECT_TRUE(e->EditCodBarra->text().isEmpty());
                    }}}});
  painel->B_Detalhes->click();
  roteiro.conferir();
  EXPECT_TRUE(viu);
}

class Tela : public TesteModulo {
 protected:
  void SetUp() override {
    qputenv("XDG_CONFIG_HOME", pasta.path().toLocal8Bit());
    qputenv("ClientName", Planta::Terminal.toLocal8Bit());
    TesteModulo::SetUp();
    Planta::criar();
  }
  void TearDown() override {
    estacao.reset();
    TesteModulo::TearDown();
  }
  TF_ExpedicaoNovoDetalhe& abrir() {
    estacao = std::make_unique<TF_ExpedicaoNovoDetalhe>(aberturaDoBanco(Planta::Romaneio));
    // Each call replaces the previous station, and the old one is destroyed once the new one is
    // built. The acceptance step only records the barcode, so nothing is shipped.
    estacao->passos().validarEtiqueta = [this] { aceitas << estacao->estado().CodBarra; };
    estacao->iniciar();
    return *estacao;
  }
  QTemporaryDir pasta;
  std::unique_ptr<TF_ExpedicaoNovoDetalhe> estacao;
  QStringList aceitas;
};

TEST_F(Tela, SwitchesMirrorTheStateAndTheCounterResets) {
  TF_ExpedicaoNovoDetalhe& e = abrir();
  Roteiro roteiro(*dialogos);
  roteiro.esperar({});
  // This pallet code ticks the switch and accepts both of its labels, 20000000011 and 20000000012.
  EXPECT_TRUE(e.lerPacoteLeitor("P0000000001"));
  EXPECT_TRUE(e.cbLeituraDePallets->isChecked());
  EXPECT_TRUE(e.lerPacoteLeitor(Planta::rotulo40("10000000001")));
  EXPECT_FALSE(e.cbLeituraDePallets->isChecked());
  // A click on the switch is state too.
  e.cbLeituraDePallets->click();
  EXPECT_TRUE(e.estado().leituraDePallets);
  roteiro.conferir();
  EXPECT_EQ(aceitas, (QStringList{"20000000011", "20000000012", "10000000001"}));

  e.estado().contador_caixas = 17;
  // Copies the counter into the label: 17 becomes "000017".
  e.refletirEstado();
  EXPECT_EQ(e.txtContador->text(), "000017");
  e.B_ZerarContador->click();
  EXPECT_EQ(e.estado().contador_caixas, 0);
  EXPECT_EQ(e.txtContador->text(), "000000");

  // The banner goes as soon as the barcode edit receives text.
  e.mostrarEtiquetaExpedida();
  EXPECT_FALSE(e.pnlEtiquetaExpedida->isHidden());
  EXPECT_TRUE(e.TimerEtiquetaExpedida.isActive());
  EXPECT_EQ(e.TimerEtiquetaExpedida.interval(), 3000);
  // Any text in the edit hides the banner before the timer fires.
  e.EditCodBarra->setText("7");
  EXPECT_TRUE(e.pnlEtiquetaExpedida->isHidden());
}

TEST_F(Tela, AnOrderNotOpenOrWithoutItsCompanyCannotBeShipped) {
  // With order 11's situation set to 'F', the station opens with its reading controls disabled.
  execAdmin("UPDATE kovra_ven.pedido SET situacao = 'F' WHERE sequencial_pedido = 11");
  TF_ExpedicaoNovoDetalhe& e = abrir();
  EXPECT_FALSE(e.EditCodBarra->isEnabled());
  EXPECT_FALSE(e.RG_ModoEmbarque->isEnabled());
  EXPECT_FALSE(e.cbLeituraDePallets->isEnabled());
  EXPECT_FALSE(e.B_EncerraItem->isEnabled());

  // A category that generates entry consistencies needs a company of the client's tax number.
  execAdmin("UPDATE kovra_ven.pedido SET situacao = 'A' WHERE sequencial_pedido = 11;"
            "UPDATE kovra_ven.categoria_pedido SET gera_consistencia_entrada = 1");
  Roteiro roteiro(*dialogos);
  // The error dialog is answered with Ok.
  roteiro.esperar({{TipoInteracao::Erro, Resposta{QMessageBox::Ok, {}, {}}}});
  TF_ExpedicaoNovoDetalhe& f = abrir();
  roteiro.conferir();
  EXPECT_EQ(roteiro.ultima().texto,
            "A categoria do pedido está marcada para gerar as consistências de entrada e não existe empresa \r\n"
            "cadastrada para o cliente do pedido. \r\nO pedido 70011 não será expedido.");
  // The refused order's items are not loaded, and both reading-mode buttons stay disabled.
  EXPECT_FALSE(f.dados().Q_Itens->ativo());
  EXPECT_FALSE(f.rbLeitor->isEnabled());
  EXPECT_FALSE(f.rbBalanca->isEnabled());
  // With a company of that tax number the order opens.
  execAdmin("INSERT INTO kovra_fis.empresa (codigo_empresa, razao_social, cgc) VALUES (9, 'CLIENTE', '22222222000122')");
  roteiro.esperar({});
  TF_ExpedicaoNovoDetalhe& g = abrir();
  roteiro.conferir();
  EXPECT_EQ(g.dados().Q_Itens->quantidade(), 2);
  EXPECT_TRUE(g.rbLeitor->isEnabled());
  EXPECT_TRUE(g.EditCodBarra->isEnabled());
}

TEST_F(Tela, CtrlShiftEAndTheViews) {
  TF_ExpedicaoNovoDetalhe& e = abrir();
  Roteiro roteiro(*dialogos);
  // Builds a response for the manual-entry dialog: it checks the title and label, types the text
  // and accepts.
  auto digitar = [](const QString& texto) {
    return Resposta{-1, {}, [texto](QDialog* d) {
                      auto* i = qobject_cast<QInputDialog*>(d);
                      ASSERT_NE(i, nullptr);
                      EXPECT_EQ(i->windowTitle(), "Expedição Manual - Código de Barras");
                      EXPECT_EQ(i->labelText(), "Código de Barras:");
                      i->setTextValue(texto);
                      i->accept();
                    }};
  };
  // The blanks around the label are trimmed, and the box 10000000001 is accepted.
  roteiro.esperar({{"QInputDialog", digitar("  " + Planta::rotulo40("10000000001") + " ")}});
  e.codigoBarrasManual();
  roteiro.conferir();
  EXPECT_EQ(aceitas, QStringList{"10000000001"});

  // Blanks only: after the input dialog, a message cancels the entry with font size 22.
  roteiro.esperar({{"QInputDialog", digitar("   ")}, {Mensagem, fechar()}});
  e.codigoBarrasManual();
  roteiro.conferir();
  EXPECT_EQ(roteiro.ultima().texto, "Código de Barras não informado. Processo cancelado !");
  EXPECT_EQ(roteiro.ultima().tamanhoFonte, 22);

  // Without the permission, the message appears and no input dialog is shown.
  e.estado().permiteCodigoBarrasManual = false;
  roteiro.esperar({{Mensagem, fechar()}});
  e.codigoBarrasManual();
  roteiro.conferir();
  EXPECT_EQ(roteiro.ultima().texto, "Atenção! Usuário sem permissão para Expedição Manual!!");
  EXPECT_EQ(roteiro.ultima().tamanhoFonte, 18);

  // Physical stock needs a product in the weighing panel.
  roteiro.esperar({{TipoInteracao::Informacao, Resposta{QMessageBox::Ok, {}, {}}}});
  // No product is selected in the weighing panel, so only the information dialog appears.
  e.B_EstoqueFisico->click();
  roteiro.conferir();
  EXPECT_EQ(roteiro.ultima().texto, "Atenção! É necessário selecionar um produto para efetuar a consulta!");

  // The shipped records of a line and the manifest's volumes.
  execAdmin("INSERT INTO kovra_ven.item_pedido_lote (sequencial_item_pedido, numero_caixa, sequencial_produto, peso,"
            " quantidade, data_movimentacao) VALUES (111, '10000000001', 101, 20.5, 1, now())");
  // Orders and items are reloaded so the grid sees the shipped record just inserted; the line is
  // then painted blue.
  e.dados().reabrirPedidos();
  e.dados().carregarItensPedido();
  e.dados().Q_Itens->localizar("SEQUENCIAL_ITEM_PEDIDO", 111);
  EXPECT_TRUE(e.B_Detalhes->isEnabled());
  EXPECT_EQ(e.GridItens->model()->data(e.GridItens->model()->index(e.dados().Q_Itens->registroAtual(), 0),
                                       Qt::ForegroundRole)
                .value<QBrush>()
                .color(),
            CorEstacao::Azul);
  // B_Detalhes shows the line's shipped records in a table named "Grade", with one row.
  // B_Informacoes opens TF_Expedidos, which is closed with button 0.
  roteiro.esperar({{"TF_ExpedicaoNovoDetalheItens", Resposta{-1, {}, [](QDialog* d) {
                      auto* t = d->findChild<QTableView*>("Grade");
                      ASSERT_NE(t, nullptr);
                      EXPECT_EQ(t->model()->rowCount(), 1);
                    }}},
                   {"TF_Expedidos", fechar()}});
  e.B_Detalhes->click();
  e.B_Informacoes->click();
  roteiro.conferir();
}
