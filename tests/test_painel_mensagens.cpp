// Shipping message dialogs: forms, answers, bars, signal and the reader's beep.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSerialPort>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <optional>
#include <pty.h>
#include <unistd.h>

#include "foundation/Dados.h"
#include "foundation/U_Datamodule_Library.h"
#include "panel/U_MensagemExpedicaoNovo.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

// Every `esperar` call in these tests matches on this dialog type name together with the exact
// message text.
const QString Msg = QStringLiteral("TF_MensagemExpedicaoNovo");

// Fixture that points the user config folder at a temporary directory and resets the sales
// parameters to a single company-1 row. It clears the station hooks and the message context, and
// records every signal name into `sinais` so tests can compare the exact sequence.
class Mensagens : public TesteModulo {
 protected:
  void SetUp() override {
    // Done before the base SetUp, so the config folder is already the temporary one when the base
    // set-up runs; the sound-file test later reads and writes settings under this folder.
    qputenv("XDG_CONFIG_HOME", pasta.path().toLocal8Bit());
    TesteModulo::SetUp();
    // Delete then insert leaves exactly one parameters row, with `exibe_opcao_nao_aceita_encerra`
    // at 0, so the weight-out-of-limit question offers two options unless a test turns it on.
    execAdmin("DELETE FROM kovra_ven.parametros");
    execAdmin("INSERT INTO kovra_ven.parametros (codigo_empresa, exibe_opcao_nao_aceita_encerra) VALUES (1, 0)");
    definirEstacaoMensagens({});
    // Five empty context values and the "0.00" format; each test that checks the bars sets its own
    // context.
    definirContextoMensagem({}, {}, {}, {}, {}, "0.00");
    // The observer appends each signal name in order, so a message that beeps and then signals the
    // reader yields {"beep", "leitor"}.
    definirObservadorSinal([this](const QString& s) { sinais << s; });
  }
  void TearDown() override {
    // The observer lambda captures `this`, so it is removed before the fixture goes away;
    // otherwise a later signal would write into a destroyed list.
    definirObservadorSinal(nullptr);
    definirEstacaoMensagens({});
    TesteModulo::TearDown();
  }
  // Uses `last()` on the registered interactions, so callers must have shown at least one dialog
  // since the last `limpar`.
  const Interacao& ultima() { return dialogos->registradas.last(); }
  // Lives as long as the fixture, because its path stays the config home for the whole test.
  QTemporaryDir pasta;
  QStringList sinais;
};

// Clicks the option with this caption on the real dialog.
std::function<void(QDialog*)> clicar(const QString& texto) {
  // The returned action clicks the first button whose caption equals `texto` exactly and stops
  // there, so a caption shown twice only ever presses the first.
  return [texto](QDialog* d) {
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text() == texto) {
        b->click();
        return;
      }
    // `FAIL()` returns from the void lambda, leaving the dialog as it is, and marks the test
    // failed with the missing caption.
    FAIL() << "no option " << texto.toStdString();
  };
}

}  // namespace

// Table of tag-to-answer mappings, e.g. `LimiteMaximo` tag 2 gives 1 and tag 3 gives 2;
// `CargaMaxima` tag 2 gives 3; `ErrosArquivo` tag 1 gives 3. Tag 0 gives 0 for every question
// listed, and `ProdutoDiferente` gives 0 even for tag 1.
TEST(MensagensRespostas, EveryQuestionsAnswerMapping) {
  using P = PerguntaExpedicao;
  struct Caso {
    P pergunta;
    int tag, esperado;
  };
  const QList<Caso> casos = {
      {P::LimiteMaximo, 1, 0},        {P::LimiteMaximo, 2, 1},        {P::LimiteMaximo, 3, 2},
      {P::LimiteMaximo, 0, 0},        {P::LimiteMinimo, 0, 0},        {P::LimiteMinimo, 1, 1},
      {P::TrocaProduto, 0, 0},        {P::TrocaProduto, 1, 1},        {P::LiberacaoQuantidade, 0, 0},
      {P::LiberacaoQuantidade, 1, 1}, {P::PesoForaLimite, 1, 0},      {P::PesoForaLimite, 2, 1},
      {P::PesoForaLimite, 3, 3},      {P::PesoForaLimite, 0, 0},      {P::ProdutoDiferente, 0, 0},
      {P::ProdutoDiferente, 1, 0},    {P::CargaMaxima, 1, 0},         {P::CargaMaxima, 2, 3},
      {P::CargaMaxima, 0, 0},         {P::ErrosArquivo, 1, 3},        {P::ErrosArquivo, 2, 1},
      {P::ErrosArquivo, 0, 0}};
  // The question's number and the tag go into the failure message, so a wrong row can be told
  // apart in the table.
  for (const Caso& c : casos)
    EXPECT_EQ(respostaPergunta(c.pergunta, c.tag), c.esperado) << int(c.pergunta) << " tag " << c.tag;
}

// The format string decides decimals and grouping, with "." between thousands and "," before
// decimals, and values round half up. For example, ",0.000" with "1234567.8905" gives
// "1.234.567,891", and "0.00" with "999.995" gives "1000,00" with no grouping, because that format
// has no comma. "-0.004" rounds to an unsigned "0,00", while a null or non-numeric value gives an
// empty string.
TEST(MensagensFormato, NumbersInTheContextFormat) {
  const QList<std::tuple<QString, QVariant, QString>> casos = {
      {",0.000", QString("1010"), "1.010,000"},     {",0.000", QString("1234567.8905"), "1.234.567,891"},
      {"0.00", QString("12.345"), "12,35"},         {"0.00", QString("-0.004"), "0,00"},
      {"0.00", QString("999.995"), "1000,00"},      {",0.000", QString("-1500.5"), "-1.500,500"},
      {"##,##0", QString("12345"), "12.345"},      {"0.00", QVariant(), ""},
      {"0.00", QString("abc"), ""},                 {",0.000", 2.5, "2,500"}};
  for (const auto& [formato, valor, esperado] : casos)
    EXPECT_EQ(formatarQuantia(formato, valor), esperado) << formato.toStdString() << " " << valor.toString().toStdString();
}

// Each question: its text, id, height and options; the option chosen on the real dialog gives
// the operation's result. With a station open the questions, and a message between each two, share
// one window, and each shows only its own options.
TEST_F(Mensagens, QuestionsShowTheirFormAndReturnTheirAnswers) {
  // `operacao` runs one question and returns its answer as int; `escolha` is the caption clicked
  // on the real dialog and `esperado` is what the operation must return after that click.
  struct Caso {
    std::function<int()> operacao;
    QString texto;
    int id, altura;
    QStringList opcoes;
    QString escolha;
    int esperado;
  };
  // Both max-limit variants share these three options; the bool only switches the text between
  // weight and quantity.
  const QStringList limite = {"Não aceita o produto e Continua ?", "Não aceita o produto e Encerra ?",
                              "Aceita o produto e Encerra ?"};
  const QList<Caso> casos = {
      {[] { return perguntarLimiteMaximo(true); }, "O peso desse produto ultrapassou o limite máximo! ", 2, 320,
       limite, "Não aceita o produto e Encerra ?", 1},
      {[] { return perguntarLimiteMaximo(false); }, "A quantidade desse produto ultrapassou o limite máximo! ", 2,
       320, limite, "Aceita o produto e Encerra ?", 2},
      {[] { return int(perguntarLimiteMinimo()); }, "O peso desse produto atingiu o limite mínimo ! ", 3, 250,
       {"Deseja Continuar ?", "Deseja Encerrar ?"}, "Deseja Encerrar ?", 1},
      {[] { return int(perguntarTrocaProduto()); }, "Este produto não pertence a este Pedido !", 4, 280,
       {"Deseja Cancelar ?", "Deseja substituir este produto por outro ?"},
       "Deseja substituir este produto por outro ?", 1},
      {[] { return int(perguntarLiberacaoQuantidade()); }, "A quantidade total desse produto já foi atingida !", 5,
       280, {"Deseja Cancelar ?", "Deseja liberar expedição deste produto ?"}, "Deseja Cancelar ?", 0},
      {[] { return perguntarPesoForaLimite(); }, "Peso menor que o mínimo ou maior que o máximo permitido! ", 6, 320,
       {"Não aceita o produto e Continua ?", "Aceita o produto e Continua ?"}, "Aceita o produto e Continua ?", 3},
      {[] { return int(avisarProdutoDiferente()); }, "O produto lido na etiqueta é diferente do informado", 7, 240,
       {"Retorna"}, "Retorna", 0},
      {[] { return perguntarCargaMaxima(); }, "Peso da carga atingiu a Capacidade do veículo", 8, 320,
       {"Voltar", "Liberar carga"}, "Liberar carga", 3},
      {[] { return perguntarErrosArquivo(); }, "O Arquivo importado possue erros !", 9, 320,
       {"Exibir relatório de erros ?", "Cancelar operação ?"}, "Exibir relatório de erros ?", 3},
  };
  QWidget tela;
  // Two passes: without a station each dialog is separate; with a station the 18 dialogs of the
  // pass (nine questions, each followed by a message) must all be one window, which the final set
  // size of 1 checks.
  for (const bool comEstacao : {false, true}) {
    std::optional<RegistroEstacaoMensagens> estacao;
    if (comEstacao) {
      // The registration lives in the optional and ends when the loop body ends, so the station
      // never outlives its pass.
      estacao.emplace(EstacaoMensagens{});
      tela.show();
      QApplication::setActiveWindow(&tela);
    }
    // In the no-station pass the set is not checked, since separately created dialogs could reuse
    // an address.
    QSet<QDialog*> janelas;
    for (const Caso& c : casos) {
      // Clearing first makes the size check of 1 count only this question's dialog.
      dialogos->limpar();
      dialogos->esperar(Msg, c.texto).agir([&](QDialog* d) {
        janelas << d;
        // Its options, and the hidden "&Detalhes".
        EXPECT_EQ(d->findChildren<QPushButton*>().size(), c.opcoes.size() + 1) << c.texto.toStdString();
        EXPECT_FALSE(d->findChild<QPushButton*>("B_Detalhes")->isVisibleTo(d));
        clicar(c.escolha)(d);
      });
      // The operation shows its modal dialog, where the action set by `esperar` checks the buttons
      // and clicks `escolha`; the click's answer is what comes back here.
      EXPECT_EQ(c.operacao(), c.esperado) << c.texto.toStdString();
      ASSERT_EQ(dialogos->registradas.size(), 1);
      const Interacao& i = ultima();
      EXPECT_EQ(i.tipo, "TF_MensagemExpedicaoNovo");
      EXPECT_EQ(i.titulo, "Mensagem");
      EXPECT_EQ(i.texto, c.texto);
      EXPECT_EQ(i.detalhes["id"].toInt(), c.id) << c.texto.toStdString();
      EXPECT_EQ(i.detalhes["altura"].toInt(), c.altura) << c.texto.toStdString();
      EXPECT_EQ(i.detalhes["opcoes"].toStringList(), c.opcoes) << c.texto.toStdString();
      // Only id 2 (the max-limit question) carries the "Opções :" label; every other question
      // expects an empty one.
      EXPECT_EQ(i.detalhes["rotuloOpcoes"].toString(), c.id == 2 ? "Opções :" : "") << c.texto.toStdString();
      // A message with its details button, between two questions.
      dialogos->limpar();
      dialogos->esperar(Msg, "Entre duas").agir([&](QDialog* d) {
        janelas << d;
        EXPECT_EQ(d->findChildren<QPushButton*>().size(), 1);
        EXPECT_TRUE(d->findChild<QPushButton*>("B_Detalhes")->isVisibleTo(d));
      });
      // Arguments are text, font size, multi-line flag and details flag, in the same order the
      // height test uses at its own call.
      mostrarMensagemExpedicao("Entre duas", 20, false, true);
      EXPECT_TRUE(ultima().detalhes["opcoes"].toStringList().isEmpty());
    }
    if (comEstacao) EXPECT_EQ(janelas.size(), 1);
  }
  // Only the maximum-limit question carries the "Opções :" line.
  dialogos->limpar();
  // No action is attached, so nothing is clicked; only the recorded label is checked, not the
  // answer.
  dialogos->esperar(Msg, "O peso desse produto ultrapassou o limite máximo! ");
  perguntarLimiteMaximo(true);
  EXPECT_EQ(ultima().detalhes["rotuloOpcoes"].toString(), "Opções :");
  // Closing without an option answers 0.
  dialogos->limpar();
  // Two expectations are queued in the order the two questions run; neither has an action, so each
  // dialog closes with no option chosen.
  dialogos->esperar(Msg, "Peso da carga atingiu a Capacidade do veículo");
  dialogos->esperar(Msg, "O Arquivo importado possue erros !");
  EXPECT_EQ(perguntarCargaMaxima(), 0);
  EXPECT_EQ(perguntarErrosArquivo(), 0);
}

// With the parameter at 1, "Não aceita o produto e Encerra ?" appears between the two usual
// options and answers 1. Setting it back to 0 must take effect on the next question, so the
// parameter is read again each time.
TEST_F(Mensagens, WeightOutOfLimitOffersEndingOnlyWhenTheSalesParameterSaysSo) {
  execAdmin("UPDATE kovra_ven.parametros SET exibe_opcao_nao_aceita_encerra = 1 WHERE codigo_empresa = 1");
  const QString texto = "Peso menor que o mínimo ou maior que o máximo permitido! ";
  dialogos->esperar(Msg, texto).agir(clicar("Não aceita o produto e Encerra ?"));
  EXPECT_EQ(perguntarPesoForaLimite(), 1);
  EXPECT_EQ(ultima().detalhes["opcoes"].toStringList(),
            QStringList({"Não aceita o produto e Continua ?", "Não aceita o produto e Encerra ?",
                         "Aceita o produto e Continua ?"}));
  execAdmin("UPDATE kovra_ven.parametros SET exibe_opcao_nao_aceita_encerra = 0 WHERE codigo_empresa = 1");
  dialogos->limpar();
  dialogos->esperar(Msg, texto);
  perguntarPesoForaLimite();
  EXPECT_EQ(ultima().detalhes["opcoes"].toStringList().size(), 2);
}

TEST_F(Mensagens, EnterClosesTheMessageAndTheExchangeQuestionWithNo) {
  // Return on the exchange question gives false, the cancel side; on a plain message it hides the
  // dialog.
  auto enter = [](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); };
  dialogos->esperar(Msg, "Este produto não pertence a este Pedido !").agir(enter);
  EXPECT_FALSE(perguntarTrocaProduto());
  dialogos->esperar(Msg, "Etiqueta já expedida").agir([](QDialog* d) {
    QTest::keyClick(d, Qt::Key_Return);
    // Checked inside the action, right after the key, while the dialog object is still reachable.
    EXPECT_TRUE(d->isHidden());
  });
  mostrarMensagemExpedicao("Etiqueta já expedida", 20);
}

// With no station open each message has a window of its own; while one is open the same message
// window serves one message after another (over the window it was shown over), each shown as if
// the window were new, and it goes with the station.
TEST_F(Mensagens, MessageFormsAndHeights) {
  struct Caso {
    bool multiLinha, detalhes;
    int altura;
  };
  QWidget tela;
  QPointer<QDialog> guardada;
  // Mode 0 has no station, mode 1 has a station with no active window, and mode 2 has a station
  // over an active window; only mode 2 expects the dialog to be parented to `tela`.
  for (const int modo : {0, 1, 2}) {  // no station; a station, over no window; over a window
    std::optional<RegistroEstacaoMensagens> estacao;
    if (modo > 0) estacao.emplace(EstacaoMensagens{});
    const bool sobreJanela = modo == 2;
    if (sobreJanela) {
      tela.show();
      QApplication::setActiveWindow(&tela);
      // Makes sure `tela` really is active, so the parent check below tests a real active window
      // and not a null one.
      ASSERT_EQ(QApplication::activeWindow(), &tela);
    }
    QList<QDialog*> janelas;
    // A single-line message without details is 180 high; multi-line, details, or both give 250.
    // The last case repeats the first, so a reused window must shrink back to 180 and hide the
    // details button again.
    for (const Caso& c : {Caso{false, false, 180}, Caso{true, false, 250}, Caso{false, true, 250}, Caso{true, true, 250},
                          Caso{false, false, 180}}) {
      dialogos->limpar();
      dialogos->esperar(Msg, "\r\nProduto bloqueado!").agir([&](QDialog* d) {
        janelas << d;
        EXPECT_EQ(d->parentWidget(), sobreJanela ? &tela : nullptr);
        auto* b = d->findChild<QPushButton*>("B_Detalhes");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(!b->isHidden(), c.detalhes);
        EXPECT_EQ(d->height(), c.altura);
        // The text is in the one label its form shows.
        auto* painel = d->findChild<QLabel*>("PanelMensagem");
        auto* memo = d->findChild<QLabel*>("LabelMultiLinha");
        EXPECT_EQ(painel->isHidden(), c.multiLinha);
        EXPECT_EQ(memo->isHidden(), !c.multiLinha);
        // The message text is put only in the label the form shows; the other label must be left
        // empty even when the same window showed the other form just before.
        EXPECT_EQ((c.multiLinha ? memo : painel)->text(), "\r\nProduto bloqueado!");
        EXPECT_EQ((c.multiLinha ? painel : memo)->text(), "");
      });
      mostrarMensagemExpedicao("\r\nProduto bloqueado!", 26, c.multiLinha, c.detalhes);
      const Interacao& i = ultima();
      EXPECT_EQ(i.tipo, "TF_MensagemExpedicaoNovo");
      EXPECT_EQ(i.texto, "\r\nProduto bloqueado!");
      EXPECT_EQ(i.tamanhoFonte, 26);
      EXPECT_EQ(i.detalhes["id"].toInt(), 1);
      EXPECT_EQ(i.detalhes["altura"].toInt(), c.altura);
      EXPECT_EQ(i.detalhes["multiLinha"].toBool(), c.multiLinha);
      EXPECT_EQ(i.detalhes["detalhes"].toBool(), c.detalhes);
    }
    // One dialog per case, five in all, in every mode.
    ASSERT_EQ(janelas.size(), 5);
    if (modo > 0) {
      // With a station all five messages used the same dialog pointer.
      EXPECT_EQ(QSet<QDialog*>(janelas.begin(), janelas.end()).size(), 1);
      // `QPointer` turns null when the dialog is destroyed, which shows that ending the station
      // also destroys its window. In mode 0 it was never set, so the check holds trivially.
      guardada = janelas.first();
    }
    estacao.reset();
    EXPECT_TRUE(guardada.isNull());
  }
}

// Pallet 77 (type N, product 501) holds boxes of 10.5 and 1000.25, so its weight bar is 1010.75,
// shown as "1.010,750"; the box on pallet 78 is not counted. With pallet reading on, both "P77"
// and "77" resolve to pallet 77.
TEST_F(Mensagens, BarsShowTheContextAndThePallet) {
  execAdmin("INSERT INTO kovra_ven.produto (sequencial_produto, codigo_empresa, codigo_produto) VALUES (501, 1, '4321')");
  execAdmin("INSERT INTO kovra_pcp.pallet (id_pallet, tipo, sequencial_produto) VALUES (77, 'N', 501), (78, 'M', NULL)");
  execAdmin("INSERT INTO kovra_pcp.lote_entrada (id_pallet, numero_caixa, sequencial_produto, peso) VALUES "
            "(77, '9001', 501, 10.5), (77, '9002', 501, 1000.25), (78, '9003', 501, 3)");
  EstacaoMensagens e;
  e.leituraDePallets = [] { return true; };
  definirEstacaoMensagens(e);
  // The date bar uses the server's date, not the local clock.
  const QString hoje = DataHoraServidor().date().toString("dd/MM/yyyy");
  for (const QString& codigo : {QString("P77"), QString("77")}) {
    // Context order is code, ordered, shipped, minimum, maximum, format; "1100.0005" rounds to
    // "1.100,001" under ",0.000".
    definirContextoMensagem(codigo, QString("1010"), QString("2.5"), QString("1000"), QString("1100.0005"), ",0.000");
    dialogos->limpar();
    dialogos->esperar(Msg, "Pallet");
    mostrarMensagemExpedicao("Pallet", 20);
    EXPECT_EQ(ultima().detalhes["barraProduto"].toStringList(),
              QStringList({" Código : 77", " Produto : 4321", " Peso : 1.010,750", " Data : " + hoje}))
        << codigo.toStdString();
    EXPECT_EQ(ultima().detalhes["barraQuantidade"].toStringList(),
              QStringList({" Quantia Pedida : 1.010,000", " Quantia Expedida : 2,500", " Quantia Mínima : 1.000,000",
                           " Quantia Máxima : 1.100,001"}));
  }
  // Pallet 78 is type M with no product, so the product bar reads "Misto"; plain numbers are
  // accepted as context values too.
  definirContextoMensagem("P78", 1, 0, 0, 2, "0.00");
  dialogos->limpar();
  dialogos->esperar(Msg, "Pallet");
  mostrarMensagemExpedicao("Pallet", 20);
  EXPECT_EQ(ultima().detalhes["barraProduto"].toStringList().at(1), " Produto : Misto");
}

// When the decoded box number exists in `lote_entrada` (123456), product, weight and printed date
// come from that row. Otherwise they come from the decoded label fields. In both cases the weight
// shows three decimals even though the context format is "0.00".
TEST_F(Mensagens, BarsOfALabelUseTheStockUnitOrTheLayoutFields) {
  execAdmin("INSERT INTO kovra_ven.produto (sequencial_produto, codigo_empresa, codigo_produto) VALUES (601, 1, '1111'),"
            " (602, 1, '2222')");
  execAdmin("INSERT INTO kovra_pcp.lote_entrada (numero_caixa, sequencial_produto, peso, data_impressa) VALUES "
            "('123456', 601, 22.4, '2026-12-01 10:00')");
  EstacaoMensagens e;
  // The first six characters of the scanned code become the box number, so "123456XYZ" maps to box
  // 123456.
  e.decodificarEtiqueta = [](const QString& cb) -> std::optional<CamposEtiqueta> {
    CamposEtiqueta c;
    c.numeroCaixa = cb.mid(0, 6);
    c.codigoProduto = "2222";
    c.pesoLiquido = "15.250";
    c.dataProducao = QDate(2026, 11, 30);
    return c;
  };
  definirEstacaoMensagens(e);
  definirContextoMensagem("123456XYZ", 0, 0, 0, 0, "0.00");
  // No `limpar` here, so `ultima` simply reads the newest recorded message.
  dialogos->esperar(Msg, "x");
  mostrarMensagemExpedicao("x", 20);
  EXPECT_EQ(ultima().detalhes["barraProduto"].toStringList(),
            QStringList({" Código : 123456", " Produto : 1111", " Peso : 22,400", " Data : 01/12/2026"}));
  definirContextoMensagem("999999XYZ", 0, 0, 0, 0, "0.00");
  dialogos->esperar(Msg, "x");
  mostrarMensagemExpedicao("x", 20);
  EXPECT_EQ(ultima().detalhes["barraProduto"].toStringList(),
            QStringList({" Código : 999999", " Produto : 2222", " Peso : 15,250", " Data : 30/11/2026"}));
}

TEST_F(Mensagens, MissingSoundFileBeepsAndTheSerialReaderGetsFiveBells) {
  // This is the sound-file path returned before any setting is written.
  EXPECT_EQ(ArquivoSomErro(), "c:\\work\\Erro.wav");
  // A real pseudo-terminal: the module writes to the reader's port, the test reads the other end.
  int mestre = -1, escravo = -1;
  char nome[256] = {};
  // `openpty` returns both ends and writes the slave device name into `nome`; the port opens the
  // slave, and the test reads what arrives on the master.
  ASSERT_EQ(openpty(&mestre, &escravo, nome, nullptr, nullptr), 0);
  QSerialPort porta(QString::fromLocal8Bit(nome));
  ASSERT_TRUE(porta.open(QIODevice::ReadWrite)) << porta.errorString().toStdString();
  bool conectado = true;
  EstacaoMensagens e;
  // The hook gives the port only while `conectado` is true; a null port means there is no reader
  // to signal.
  e.portaAvisoLeitor = [&]() -> QIODevice* { return conectado ? &porta : nullptr; };
  definirEstacaoMensagens(e);

  dialogos->esperar(Msg, "Etiqueta inválida");
  mostrarMensagemExpedicao("Etiqueta inválida", 20);
  // Waits up to one second for the queued bytes to reach the terminal before reading.
  porta.waitForBytesWritten(1000);
  // One message gives the beep first and then the reader signal.
  EXPECT_EQ(sinais, QStringList({"beep", "leitor"}));
  // Non-blocking reads return at once when empty, so the loop can wait 10 ms between tries, up to
  // 500 tries (about 5 s).
  fcntl(mestre, F_SETFL, O_NONBLOCK);
  QByteArray lido;
  // Generous wait: the bytes may take a while on a loaded machine.
  for (int i = 0; i < 500 && lido.size() < 5; ++i) {
    char buf[16];
    const ssize_t n = read(mestre, buf, sizeof buf);
    if (n > 0) lido.append(buf, int(n));
    else QTest::qWait(10);
  }
  // Five BEL characters (0x07) must arrive on the reader, no more and no fewer.
  EXPECT_EQ(lido, QByteArray(5, '\x07'));

  // Reader not connected (or not serial, or feedback off): no beep on the reader.
  conectado = false;
  sinais.clear();
  dialogos->esperar(Msg, "Este produto não pertence a este Pedido !");
  perguntarTrocaProduto();
  EXPECT_EQ(sinais, QStringList({"beep"}));
  porta.close();
  close(mestre);
  close(escravo);

  // The path points to a file that does not exist; the question later still records a "beep".
  definirArquivoSomErro(pasta.filePath("nao-existe.wav"));
  EXPECT_EQ(ArquivoSomErro(), pasta.filePath("nao-existe.wav"));
  // The setting is kept once read, but another user's folder has its own.
  {
    QTemporaryDir outra;
    // A different config home means a different `expedicao.ini`; the value written under
    // "Sons/ArquivoErro" there must be the one returned while that folder is in force.
    qputenv("XDG_CONFIG_HOME", outra.path().toLocal8Bit());
    QSettings(DiretorioUsuarioModulo() + "/expedicao.ini", QSettings::IniFormat)
        .setValue("Sons/ArquivoErro", outra.filePath("outro.wav"));
    EXPECT_EQ(ArquivoSomErro(), outra.filePath("outro.wav"));
    // The config home is restored before `outra` is deleted at the end of the block.
    qputenv("XDG_CONFIG_HOME", pasta.path().toLocal8Bit());
  }
  // Back in the first folder, the path set earlier is still returned.
  EXPECT_EQ(ArquivoSomErro(), pasta.filePath("nao-existe.wav"));
  sinais.clear();
  dialogos->esperar(Msg, "Peso da carga atingiu a Capacidade do veículo");
  perguntarCargaMaxima();
  EXPECT_EQ(sinais, QStringList({"beep"}));
}

// Registrations stack: the newest one in force wins, and the plain setter applies only when no
// registration is in force.
TEST_F(Mensagens, StationHooksLiveForTheirScope) {
  auto pallets = [](bool v) {
    EstacaoMensagens e;
    e.leituraDePallets = [v] { return v; };
    return e;
  };
  auto emVigor = [] {
    const auto& f = estacaoMensagens().leituraDePallets;
    return f ? QString(f() ? "pallets" : "caixas") : QString("nenhum");
  };
  definirEstacaoMensagens(pallets(false));  // the older setter: in force outside registrations
  {
    RegistroEstacaoMensagens estacao(pallets(true));
    EXPECT_EQ(emVigor(), "pallets");
    {
      // An empty station hides the outer registration entirely, so there is no pallet hook at all.
      RegistroEstacaoMensagens outra(EstacaoMensagens{});
      EXPECT_EQ(emVigor(), "nenhum");
    }
    EXPECT_EQ(emVigor(), "pallets");
  }
  EXPECT_EQ(emVigor(), "caixas");
  // Ended out of order: the one that ended is gone, the other stays in force.
  auto a = std::make_unique<RegistroEstacaoMensagens>(pallets(true));
  auto b = std::make_unique<RegistroEstacaoMensagens>(EstacaoMensagens{});
  a.reset();
  EXPECT_EQ(emVigor(), "nenhum");
  b.reset();
  EXPECT_EQ(emVigor(), "caixas");
  // Clears the setter so the next block starts with no hook outside its registration.
  definirEstacaoMensagens({});

  // A station that closed leaves no hook behind: its reader port is never asked for again.
  int perguntas = 0;
  {
    EstacaoMensagens e;
    // Counts how often the reader port is requested.
    e.portaAvisoLeitor = [&]() -> QIODevice* {
      ++perguntas;
      return nullptr;
    };
    RegistroEstacaoMensagens estacao(e);
    dialogos->esperar(Msg, "Etiqueta inválida");
    mostrarMensagemExpedicao("Etiqueta inválida", 20);
    // One message asked for the reader port exactly once.
    EXPECT_EQ(perguntas, 1);
  }
  dialogos->esperar(Msg, "Etiqueta inválida");
  mostrarMensagemExpedicao("Etiqueta inválida", 20);
  // After the registration ends, showing the message does not reach the closed station's hook.
  EXPECT_EQ(perguntas, 1);
}

// From base date 2026-02-10 and criterion start 2026-01-05, only A1, A2 and A3 count. X1 is before
// the criterion, X2 is not older, X3 is expired, X4 is shipped, X5 is in store 20 of company 2, X6
// is leftover, and X7 was last marked blocked. A1 counts because its latest history row unblocks
// it. That leaves 2026-02-01 with A1 and A2 (10 + 12.5 = 22.5) and 2026-02-03 with A3.
TEST_F(Mensagens, LabelDetailsListTheOlderLabelsByDate) {
  execAdmin("INSERT INTO kovra_ven.produto (sequencial_produto, codigo_empresa, codigo_produto) VALUES (701, 1, '7010')");
  execAdmin("INSERT INTO kovra_ven.pedido (sequencial_pedido, codigo_empresa) VALUES (7001, 1)");
  execAdmin("INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto) "
            "VALUES (7101, 7001, 701)");
  execAdmin("INSERT INTO kovra_ven.criterio_expedicao (id_criterio_expedicao, sequencial_item_pedido, data_inicial) "
            "VALUES (7201, 7101, '2026-01-05 14:00')");
  execAdmin("INSERT INTO kovra_mat.almoxarifado (codigo_empresa, codigo_almoxarifado) VALUES (1, 10), (2, 20)");
  execAdmin("INSERT INTO kovra_pcp.parametro_lote (id_parametro_lote, sobra_producao, permiti_expedir_sobra) "
            "VALUES (1, 0, 0), (2, 1, 0)");
  // Validity is measured from the database's own clock, so these labels stay unexpired whenever
  // the test runs.
  const QString validade = "(kovra.sysdate() + interval '30 days')";
  execAdmin("INSERT INTO kovra_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, "
            " codigo_almoxarifado, id_parametro_lote, data_impressa, data_validade, expedido, cancelado) VALUES "
            "(1001, 'A1', 701, 10, 10, 1, '2026-02-01 08:00', " + validade + ", 0, 0),"
            "(1002, 'A2', 701, 12.5, 10, 1, '2026-02-01 09:00', " + validade + ", 0, 0),"
            "(1003, 'A3', 701, 7, 10, 1, '2026-02-03 09:00', " + validade + ", 0, 0),"
            "(1004, 'X1', 701, 1, 10, 1, '2026-01-01 09:00', " + validade + ", 0, 0),"   // before the criterion
            "(1005, 'X2', 701, 1, 10, 1, '2026-02-10 09:00', " + validade + ", 0, 0),"   // not older
            "(1006, 'X3', 701, 1, 10, 1, '2026-02-01 09:00', kovra.sysdate() - interval '2 days', 0, 0),"  // expired
            "(1007, 'X4', 701, 1, 10, 1, '2026-02-01 09:00', " + validade + ", 1, 0),"   // shipped
            "(1008, 'X5', 701, 1, 20, 1, '2026-02-01 09:00', " + validade + ", 0, 0),"   // other company
            "(1009, 'X6', 701, 1, 10, 2, '2026-02-01 09:00', " + validade + ", 0, 0),"   // leftover
            "(1010, 'X7', 701, 1, 10, 1, '2026-02-01 09:00', " + validade + ", 0, 0)");  // blocked
  // For each label the latest history row decides: 1010 ends blocked, 1001 ends unblocked.
  execAdmin("INSERT INTO kovra_pcp.hist_bloqueio_lote_entrada (id_lote_entrada, bloqueado, data_operacao) VALUES "
            "(1010, 0, '2026-02-01'), (1010, 1, '2026-02-02'), (1001, 1, '2026-02-01'), (1001, 0, '2026-02-02')");
  EstacaoMensagens e;
  e.contextoDetalhe = [] {
    ContextoDetalheEtiqueta c;
    c.sequencialPedido = 7001;
    c.sequencialProduto = 701;
    c.dataBase = QDate(2026, 2, 10);
    c.habilitaPeps = true;
    return c;
  };
  definirEstacaoMensagens(e);

  TF_MensagemExpedicaoNovoDetalheEtiqueta d;
  // Loads from the same context the station hook gives, the two date rows and the label list for
  // the first date.
  d.carregar(e.contextoDetalhe());
  ASSERT_EQ(d.datas()->quantidade(), 2);
  EXPECT_EQ(d.datas()->campo(0, "DATA").toDate(), QDate(2026, 2, 1));
  EXPECT_EQ(d.datas()->campo(0, "QTDE_ETIQUETA").toInt(), 2);
  EXPECT_EQ(d.datas()->campo(0, "PESO_TOTAL").toString(), "22.5");
  EXPECT_EQ(d.datas()->campo(1, "DATA").toDate(), QDate(2026, 2, 3));
  ASSERT_EQ(d.etiquetas()->quantidade(), 2);
  EXPECT_EQ(d.etiquetas()->campo(0, "ETIQUETA").toString(), "A1");
  EXPECT_EQ(d.etiquetas()->campo(1, "ETIQUETA").toString(), "A2");

  // Leftovers count when the company includes them.
  execAdmin("UPDATE kovra_ven.parametros SET incluir_devolucao_peps = 1");
  // With `incluir_devolucao_peps` on, leftover X6 joins 2026-02-01, so that date counts 3 labels.
  d.carregar(e.contextoDetalhe());
  EXPECT_EQ(d.datas()->campo(0, "QTDE_ETIQUETA").toInt(), 3);

  // "&Detalhes" of a message opens the dialog through the seam.
  dialogos->esperar(Msg, "Existem etiquetas mais antigas!").agir([](QDialog* m) {
    m->findChild<QPushButton*>("B_Detalhes")->click();
  });
  dialogos->esperar("TF_MensagemExpedicaoNovoDetalheEtiqueta",
                    "*Não estão sendo consideradas etiquetas com Data Validade vencida");
  mostrarMensagemExpedicao("Existem etiquetas mais antigas!", 20, false, true);
  // Both dialogs are recorded, the message first and the detail dialog second.
  ASSERT_EQ(dialogos->registradas.size(), 2);
  EXPECT_EQ(dialogos->registradas[1].tipo, "TF_MensagemExpedicaoNovoDetalheEtiqueta");
  EXPECT_EQ(dialogos->registradas[1].titulo, "Detalhes das Etiquetas");
  EXPECT_EQ(dialogos->registradas[1].texto, "*Não estão sendo consideradas etiquetas com Data Validade vencida");
}
