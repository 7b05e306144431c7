// Base forms: tool-bar frame, exit button, Esc through the exit button, Enter moving on.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "forms/U_Single_Form.h"
#include "tests/support/DialogosRoteiro.h"

using namespace kovra;

namespace {

// A screen with two edits, a grid of three columns and a multi-line text, in that tab order.
template <class Base>
struct Tela : Base {
  QLineEdit* e1;
  QLineEdit* e2;
  QTableView* grade;
  QPlainTextEdit* texto;
  QLineEdit* e3;
  QStandardItemModel modelo{2, 3};
  int saidas = 0;
  bool confirmar = false;

  Tela() {
    auto l = new QVBoxLayout(this->corpo());
    e1 = new QLineEdit;
    e2 = new QLineEdit;
    grade = new QTableView;
    grade->setModel(&modelo);
    texto = new QPlainTextEdit;
    e3 = new QLineEdit;
    for (QWidget* w : {static_cast<QWidget*>(e1), static_cast<QWidget*>(e2), static_cast<QWidget*>(grade),
                       static_cast<QWidget*>(texto), static_cast<QWidget*>(e3)})
      l->addWidget(w);
  }
  // The screen's own exit step: asks first when told to, then the base closes.
  void B_SairClick() override {
    ++saidas;
    if (confirmar && !pergunta(QStringLiteral("Deseja sair?"))) return;
    Base::B_SairClick();
  }
  void mostrar() {
    this->show();
    QApplication::setActiveWindow(this);
    (void)QTest::qWaitForWindowActive(this);
  }
};

template <class T>
class BaseFormulario : public ::testing::Test {
 protected:
  void SetUp() override {
    roteiro = std::make_shared<DialogosRoteiro>();
    definirDialogos(roteiro);
  }
  void TearDown() override {
    roteiro->verificarFim();
    definirDialogos(nullptr);
  }
  std::shared_ptr<DialogosRoteiro> roteiro;
};

using Bases = ::testing::Types<TF_Single_Form, TF_Single_Form5>;
TYPED_TEST_SUITE(BaseFormulario, Bases);

TYPED_TEST(BaseFormulario, FrameAndExitButton) {
  Tela<TypeParam> t;
  EXPECT_EQ(t.windowTitle(), "<Inserir um Título>");
  EXPECT_EQ(t.Panel1->height(), 37);
  EXPECT_EQ(t.B_Sair->text(), "&Sair");
  EXPECT_TRUE(t.B_Sair->font().bold());
  const bool cinco = std::is_same_v<TypeParam, TF_Single_Form5>;
  EXPECT_EQ(t.B_Sair->toolTip(), cinco ? "Fechar a tela" : "Cerra la pantalla");
  EXPECT_EQ(t.Sair1->text(), cinco ? "&Sair" : "&Salir");
  EXPECT_EQ(t.Sair1->shortcut(), QKeySequence(Qt::Key_Escape));
  EXPECT_EQ(t.PanelSeparador != nullptr, cinco);
}

TYPED_TEST(BaseFormulario, EnterMovesThroughFieldsAndGridColumns) {
  Tela<TypeParam> t;
  t.mostrar();
  t.e1->setFocus();
  t.e1->setText("abc");
  QTest::keyClick(t.e1, Qt::Key_Return);
  EXPECT_TRUE(t.e2->hasFocus());
  EXPECT_EQ(t.e1->text(), "abc");  // swallowed: nothing typed
  QTest::keyClick(t.e2, Qt::Key_Enter);
  ASSERT_TRUE(t.grade->hasFocus());

  // In the grid: next column, wrapping to the first column of the same row; the focus stays.
  t.grade->setCurrentIndex(t.modelo.index(1, 1));
  QTest::keyClick(t.grade, Qt::Key_Return);
  EXPECT_EQ(t.grade->currentIndex(), t.modelo.index(1, 2));
  QTest::keyClick(t.grade, Qt::Key_Return);
  EXPECT_EQ(t.grade->currentIndex(), t.modelo.index(1, 0));
  EXPECT_TRUE(t.grade->hasFocus());
  // A hidden column is skipped.
  t.grade->setColumnHidden(1, true);
  QTest::keyClick(t.grade, Qt::Key_Return);
  EXPECT_EQ(t.grade->currentIndex(), t.modelo.index(1, 2));
  t.grade->setColumnHidden(1, false);
  // Enter in a cell editor keeps the typed value and goes to the next column of the grid.
  t.grade->setCurrentIndex(t.modelo.index(0, 0));
  t.grade->edit(t.modelo.index(0, 0));
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, t.grade);
  QTest::keyClicks(editor, "xyz");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(t.modelo.index(0, 0).data().toString(), "xyz");
  EXPECT_EQ(t.grade->currentIndex(), t.modelo.index(0, 1));
  EXPECT_TRUE(t.grade->hasFocus());

  // Multi-line text: TF_Single_Form5 keeps the line break, TF_Single_Form moves on.
  t.texto->setFocus();
  t.texto->setPlainText("a");
  t.texto->moveCursor(QTextCursor::End);
  QTest::keyClick(t.texto, Qt::Key_Return);
  if (std::is_same_v<TypeParam, TF_Single_Form5>) {
    EXPECT_EQ(t.texto->toPlainText(), "a\n");
    EXPECT_TRUE(t.texto->hasFocus());
  } else {
    EXPECT_EQ(t.texto->toPlainText(), "a");
    EXPECT_TRUE(t.e3->hasFocus());
  }
  // Other keys are left to the control.
  t.e1->setFocus();
  QTest::keyClicks(t.e1, "d");
  EXPECT_EQ(t.e1->text(), "abcd");
}

TYPED_TEST(BaseFormulario, EscDoesWhatTheExitButtonDoes) {
  Tela<TypeParam> t;
  t.confirmar = true;
  t.mostrar();
  t.e2->setFocus();
  // The screen's own exit step runs and its question is asked; "No" keeps it open.
  this->roteiro->esperar(TipoInteracao::Pergunta, "Deseja sair?").responderNao();
  QTest::keyClick(t.e2, Qt::Key_Escape);
  EXPECT_EQ(t.saidas, 1);
  EXPECT_EQ(this->roteiro->textos(), QStringList{"Deseja sair?"});
  EXPECT_TRUE(t.isVisible());
  // "Yes" closes it, the modal result being "cancel".
  this->roteiro->esperar(TipoInteracao::Pergunta, "Deseja sair?").responderSim();
  QTest::keyClick(t.e2, Qt::Key_Escape);
  EXPECT_EQ(t.saidas, 2);
  EXPECT_FALSE(t.isVisible());
  EXPECT_EQ(t.result(), QDialog::Rejected);
}

TYPED_TEST(BaseFormulario, ModalThroughTheSeamAndExitButton) {
  Tela<TypeParam> t;
  this->roteiro->esperar(nomeClasseFormulario(&t)).agir([](QDialog* d) {
    auto f = static_cast<Tela<TypeParam>*>(d);
    f->B_Sair->click();
  });
  EXPECT_EQ(t.executar(), QDialog::Rejected);
  ASSERT_EQ(this->roteiro->registradas.size(), 1);
  EXPECT_EQ(this->roteiro->registradas[0].titulo, "<Inserir um Título>");
  EXPECT_EQ(t.saidas, 1);
}

}  // namespace
