// The scripted dialogs of the tests: every dialog must have been scripted with its kind (and,
// where given, its text); a dialog of another kind or text, a dialog with no answer left, an
// unanswered question, an action for a message box and answers left over each fail the test.
#include <QDialog>
#include <QLineEdit>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "foundation/Dialogos.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;

namespace {

class Roteiro : public ::testing::Test {
 protected:
  void SetUp() override { definirDialogos(roteiro); }
  void TearDown() override {
    roteiro->verificarFim();
    definirDialogos(nullptr);
  }
  std::shared_ptr<DialogosRoteiro> roteiro = std::make_shared<DialogosRoteiro>();
};

}  // namespace

TEST_F(Roteiro, AnswersInOrderByKindAndText) {
  roteiro->esperar(TipoInteracao::Pergunta, "Deseja excluir registro?").responderSim();
  roteiro->esperar(TipoInteracao::Pergunta).responderNao();
  roteiro->esperar(TipoInteracao::Aviso, "Informe a descrição!");
  QDialog d;
  auto* campo = new QLineEdit(&d);
  roteiro->esperar("QDialog").agir([campo](QDialog* dlg) {
    campo->setText("digitado");
    dlg->accept();
  });
  roteiro->esperar("QDialog");  // closed: rejected
  EXPECT_TRUE(pergunta("Deseja excluir registro?"));
  EXPECT_FALSE(pergunta("Outra pergunta?"));
  aviso("Informe a descrição!");
  EXPECT_EQ(executarDialogo(&d, Interacao{"QDialog", "T", {}, 0, {}}), QDialog::Accepted);
  EXPECT_EQ(campo->text(), "digitado");
  EXPECT_EQ(executarDialogo(&d, Interacao{"QDialog", "T", {}, 0, {}}), QDialog::Rejected);
  EXPECT_EQ(roteiro->pendentes(), 0);
  EXPECT_EQ(roteiro->textos(), QStringList({"Deseja excluir registro?", "Outra pergunta?", "Informe a descrição!", "", ""}));
}

TEST_F(Roteiro, ADialogOfAnotherKindOrTextFails) {
  roteiro->esperar(TipoInteracao::Pergunta, "Deseja sair?").responderSim();
  EXPECT_NONFATAL_FAILURE(erro("Senha e usuário não combinam !"), "erro \"Senha e usuário não combinam !\"");
  // The answer is kept for the dialog it names; a question of another text fails too and is
  // answered "no".
  bool sim = true;
  EXPECT_NONFATAL_FAILURE(sim = pergunta("Deseja gravar?"), "the script expects: pergunta \"Deseja sair?\"");
  EXPECT_FALSE(sim);
  EXPECT_TRUE(pergunta("Deseja sair?"));
}

TEST_F(Roteiro, ADialogWithNoAnswerLeftFails) {
  bool sim = true;
  EXPECT_NONFATAL_FAILURE(sim = pergunta("Deseja excluir registro?"),
                          "dialog with no scripted answer: pergunta \"Deseja excluir registro?\"");
  EXPECT_FALSE(sim);
  QDialog d;
  EXPECT_NONFATAL_FAILURE(executarDialogo(&d, Interacao{"TF_PesquisaGlobal2", "Pesquisa ", {}, 0, {}}),
                          "no scripted answer: TF_PesquisaGlobal2");
}

TEST_F(Roteiro, AnswersLeftOverFailAtTheEnd) {
  roteiro->esperar(TipoInteracao::Informacao, "Etiqueta expedida");
  EXPECT_NONFATAL_FAILURE(roteiro->verificarFim(), "left over: informacao \"Etiqueta expedida\"");
  EXPECT_EQ(roteiro->pendentes(), 0);
  // One failure for each answer left.
  roteiro->esperar("TF_MensagemExpedicaoNovo").agir([](QDialog*) {});
  roteiro->esperar(TipoInteracao::Pergunta).responderSim();
  ::testing::TestPartResultArray falhas;
  {
    ::testing::ScopedFakeTestPartResultReporter espiao(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &falhas);
    roteiro->verificarFim();
  }
  ASSERT_EQ(falhas.size(), 2);
  EXPECT_STREQ(falhas.GetTestPartResult(0).message(), "Failed\nscripted answer left over: TF_MensagemExpedicaoNovo");
  EXPECT_STREQ(falhas.GetTestPartResult(1).message(), "Failed\nscripted answer left over: pergunta");
}

TEST_F(Roteiro, AQuestionNeedsItsAnswerAndAMessageBoxTakesNoAction) {
  roteiro->esperar(TipoInteracao::Pergunta, "Deseja sair?");
  EXPECT_NONFATAL_FAILURE(pergunta("Deseja sair?"), "question with no answer scripted");
  // The OK/Cancel confirmation is a question too; unanswered, it is cancelled.
  roteiro->esperar(TipoInteracao::OkCancela, "Confirma?");
  bool ok = true;
  EXPECT_NONFATAL_FAILURE(ok = okCancela("Confirma?"), "question with no answer scripted");
  EXPECT_FALSE(ok);
  roteiro->esperar(TipoInteracao::OkCancela, "Confirma?").responderOk();
  EXPECT_TRUE(okCancela("Confirma?"));
  roteiro->esperar(TipoInteracao::OkCancela).responderCancela();
  EXPECT_FALSE(okCancela("Confirma?"));
  roteiro->esperar(TipoInteracao::Aviso).agir([](QDialog*) {});
  EXPECT_NONFATAL_FAILURE(aviso("Balança desligada"), "an action scripted for a message box: aviso");
}
