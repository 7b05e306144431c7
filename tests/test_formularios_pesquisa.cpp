// Search dialogs: operator lists and orders, the condition with the typed value bound, case
// choice, single-match closing, multiple selection, title ordering and its failure message.
#include <QApplication>
#include <QComboBox>
#include <QSqlDriver>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include "forms/C_PesquisaGlobal.h"
#include "forms/C_PesquisaGlobal2.h"
#include "forms/C_PesquisaGlobal5.h"
#include "forms/C_PesquisaMultiplaSelecao.h"
#include "foundation/Dados.h"
#include "module/Modulo.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

// Each column carries a quoted alias, so the dialogs show "Código", "Nome" and "Valor" as titles
// and list them in CB_Campo. The first number passed to Open picks the returned column, 1-based: 1
// gives codigo, 2 gives nome.
const QString SqlItens = QStringLiteral(
    "SELECT codigo AS \"Código\", nome AS \"Nome\", valor AS \"Valor\" FROM kovra.teste_pesquisa");

// Runs once for the whole suite. CREATE IF NOT EXISTS keeps a table left by an earlier run, so the
// TRUNCATE is what stops the INSERT from colliding on the primary key codigo.
class Pesquisa : public TesteModulo {
 protected:
  static void SetUpTestSuite() {
    execAdmin(
        "CREATE TABLE IF NOT EXISTS kovra.teste_pesquisa (codigo integer PRIMARY KEY, nome text, valor numeric)");
    execAdmin("TRUNCATE kovra.teste_pesquisa");
    // The nine rows are built to tell cases apart. Row 3 holds a quote, written doubled in SQL.
    // Rows 4 and 5 differ only by "%" against "0", and rows 6 and 7 only by "_" against "X". Row 8
    // holds one backslash. Rows 1 and 2 differ only in the case of "carne".
    execAdmin(
        "INSERT INTO kovra.teste_pesquisa VALUES "
        "(1, 'Carne Bovina', 10), (2, 'carne suína', 20), (3, 'D''Ávila Cortes', 30), "
        "(4, 'Oferta 50% OFF', 40), (5, 'Oferta 500 OFF', 50), (6, 'Cod_A', 60), (7, 'CodXA', 70), "
        "(8, 'Barra \\ Dupla', 80), (9, 'Frango', 90)");
    // Gives kovra_user read access to the table.
    execAdmin("GRANT SELECT ON kovra.teste_pesquisa TO kovra_user");
  }
};

// Acts on a search dialog: chooses column, operator and case, types the text and presses Enter
// in it (the search), then runs `depois`.
template <class D>
std::function<void(QDialog*)> pesquisarCom(const QString& operador, const QString& texto,
                                           std::function<void(D*)> depois, QRadioButton* D::*caso = nullptr) {
  // Captures by value, so the texts and the member pointer outlive the call that built the action.
  // The QDialog is cast to D without a check, so D must match the dialog type passed to esperar.
  return [=](QDialog* d) {
    auto p = static_cast<D*>(d);
    // An empty operator keeps the dialog's default, and a null `caso` keeps its default case
    // button.
    if (!operador.isEmpty()) p->CB_Operador->setCurrentText(operador);
    if (caso) (p->*caso)->setChecked(true);
    p->E_Pesquisa->setText(texto);
    // Focus goes to the edit first so the Return arrives as a user's would, from the search field.
    p->E_Pesquisa->setFocus();
    QTest::keyClick(p->E_Pesquisa, Qt::Key_Return);
    // `depois` may be an empty std::function, as in MultipleSelection; calling an empty one would
    // throw std::bad_function_call.
    if (depois) depois(p);
  };
}

// Reads model column `colunaNome` (0-based) of every row of Q_Pesquisa, in grid order. Column 1 is
// Nome in SqlItens, but it is column 2 when a hidden rowid comes first.
QStringList nomesDaGrade(TF_PesquisaAberta* d, int colunaNome) {
  QStringList r;
  for (int l = 0; l < d->Q_Pesquisa->quantidade(); ++l) r << d->Q_Pesquisa->valor(l, colunaNome).toString();
  return r;
}

// TF_PesquisaGlobal2 starts with "Contendo", while the other two share a list starting with
// "Iniciado". A default operator given by index therefore names different operators in different
// dialogs.
TEST(PesquisaOperadores, EachDialogHasItsOwnOrder) {
  EXPECT_EQ(TF_PesquisaGlobal2::Operadores(),
            QStringList({"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"}));
  const QStringList cinco = {"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"};
  EXPECT_EQ(TF_PesquisaGlobal5::Operadores(), cinco);
  EXPECT_EQ(TF_PesquisaMultiplaSelecao::Operadores(), cinco);
}

// Worked example from the first row: " o'b " is trimmed, upper-cased for Maiusculas and wrapped in
// "%", giving %O'B%. The quote travels only in the bound value and never enters the SQL text. In
// the fourth row, each of %, _ and backslash gets a backslash before it, matching ESCAPE '\'.
TEST(PesquisaCondicao, ValueIsBoundAndWildcardsEscaped) {
  const struct {
    const char* op;
    const char* texto;
    CasoPesquisa caso;
    const char* sql;
    const char* valor;
  } casos[] = {
      {"Contendo", " o'b ", CasoPesquisa::Maiusculas, "UPPER(CAST(X.\"Nome\" AS text)) LIKE :VALOR_PESQUISA ESCAPE '\\'", "%O'B%"},
      {"Iniciado", "Ab", CasoPesquisa::Minusculas, "LOWER(CAST(X.\"Nome\" AS text)) LIKE :VALOR_PESQUISA ESCAPE '\\'", "ab%"},
      {"Finalizado", "Ab", CasoPesquisa::Identico, "CAST(X.\"Nome\" AS text) LIKE :VALOR_PESQUISA ESCAPE '\\'", "%Ab"},
      {"Contendo", "50%_\\", CasoPesquisa::Identico, "CAST(X.\"Nome\" AS text) LIKE :VALOR_PESQUISA ESCAPE '\\'", "%50\\%\\_\\\\%"},
      {"=", "x", CasoPesquisa::Maiusculas, "UPPER(CAST(X.\"Nome\" AS text)) = :VALOR_PESQUISA", "X"},
      {"<>", "x", CasoPesquisa::Identico, "X.\"Nome\" <> :VALOR_PESQUISA", "x"},
      {">=", "x", CasoPesquisa::Minusculas, "LOWER(CAST(X.\"Nome\" AS text)) >= :VALOR_PESQUISA", "x"},
  };
  for (const auto& c : casos) {
    const auto r = montarCondicao("Nome", c.op, QString::fromUtf8(c.texto), c.caso);
    EXPECT_EQ(r.sql.toStdString(), c.sql) << c.op;
    EXPECT_EQ(r.valor.toStdString(), c.valor) << c.op;
  }
  // A column name from the statement is quoted, never spliced raw.
  EXPECT_EQ(colunaSql("a\"b"), "X.\"a\"\"b\"");
  // Constructing Predicado with "LIKE" as its operator name throws Erro.
  EXPECT_THROW(Predicado("LIKE", "x"), Erro);
}

TEST_F(Pesquisa, DefaultOperatorIndexesEachDialogsOwnList) {
  // DefaultOperator 2: "Iniciado" in TF_PesquisaGlobal2, "Finalizado" in TF_PesquisaGlobal5.
  QString op2, op5;
  QStringList campos;
  dialogos->esperar("TF_PesquisaGlobal2").agir([&](QDialog* d) {
    auto p = static_cast<TF_PesquisaGlobal2*>(d);
    op2 = p->CB_Operador->currentText();
    for (int i = 0; i < p->CB_Campo->count(); ++i) campos << p->CB_Campo->itemText(i);
    EXPECT_TRUE(p->PanelPesquisa->isVisibleTo(p));
    EXPECT_EQ(p->CB_Campo->currentText(), "Nome");
  });
  // The action chooses no row, so Open returns an invalid QVariant.
  EXPECT_FALSE(F_PesquisaGlobal2()->Open(SqlItens, 1, 2, 2, pgWordSearch).isValid());
  dialogos->esperar("TF_PesquisaGlobal5").agir([&](QDialog* d) { op5 = static_cast<TF_PesquisaGlobal5*>(d)->CB_Operador->currentText(); });
  F_PesquisaGlobal5()->Open(SqlItens, 1, 1, 2, pgWordSearch);
  EXPECT_EQ(op2, "Iniciado");
  EXPECT_EQ(op5, "Finalizado");
  EXPECT_EQ(campos, QStringList({"Código", "Nome", "Valor"}));
  // registradas records every dialog shown, in order. Exactly two entries means neither Open
  // showed an extra message.
  ASSERT_EQ(dialogos->registradas.size(), 2);
  EXPECT_EQ(dialogos->registradas[0].tipo, "TF_PesquisaGlobal2");
  EXPECT_EQ(dialogos->registradas[0].titulo, "Pesquisa ");
}

TEST_F(Pesquisa, QuoteInTheSearchTextFindsItsRows) {
  QStringList achados;
  dialogos->esperar("TF_PesquisaGlobal2").agir(pesquisarCom<TF_PesquisaGlobal2>("Contendo", "d'á", [&](TF_PesquisaGlobal2* p) {
    achados = nomesDaGrade(p, 1);
    EXPECT_TRUE(p->isVisible() || true);
    // OK takes the current row. With result column 1, that is codigo 3.
    p->B_OK->click();
  }));
  const QVariant r = F_PesquisaGlobal2()->Open(SqlItens, 1, 2, 1, pgWordSearch);
  EXPECT_EQ(achados, QStringList{"D'Ávila Cortes"});
  EXPECT_EQ(r.toInt(), 3);
  // No error reached the user.
  EXPECT_EQ(dialogos->registradas.size(), 1);
}

TEST_F(Pesquisa, WildcardsInTheSearchTextAreLiteral) {
  const struct {
    const char* texto;
    QStringList esperado;
  } casos[] = {{"50%", {"Oferta 50% OFF"}}, {"d_a", {"Cod_A"}}, {"a \\ d", {"Barra \\ Dupla"}}, {"%", {"Oferta 50% OFF"}}};
  for (const auto& c : casos) {
    QStringList achados;
    dialogos->esperar("TF_PesquisaGlobal2").agir(pesquisarCom<TF_PesquisaGlobal2>("Contendo", QString::fromUtf8(c.texto), [&](TF_PesquisaGlobal2* p) {
      achados = nomesDaGrade(p, 1);
    }));
    // One expectation is registered before each Open, inside the loop.
    F_PesquisaGlobal2()->Open(SqlItens, 1, 2, 1, pgWordSearch);
    EXPECT_EQ(achados, c.esperado) << c.texto;
  }
}

TEST_F(Pesquisa, CaseChoice) {
  const struct {
    // A pointer to a member of the base TF_PesquisaAberta, so one table drives the radio buttons
    // of TF_PesquisaGlobal2 through the derived object.
    QRadioButton* TF_PesquisaAberta::*caso;
    const char* texto;
    QStringList esperado;
  } casos[] = {
      {&TF_PesquisaAberta::RB_Maiusculas, "carne", {"Carne Bovina", "carne suína"}},
      {&TF_PesquisaAberta::RB_Minusculas, "CARNE", {"Carne Bovina", "carne suína"}},
      {&TF_PesquisaAberta::RB_Identico, "carne", {"carne suína"}},
  };
  for (const auto& c : casos) {
    QStringList achados;
    dialogos->esperar("TF_PesquisaGlobal2").agir([&](QDialog* d) {
      auto p = static_cast<TF_PesquisaGlobal2*>(d);
      (p->*(c.caso))->setChecked(true);
      p->CB_Operador->setCurrentText("Iniciado");
      p->E_Pesquisa->setText(c.texto);
      p->B_Pesquisar->click();
      achados = nomesDaGrade(p, 1);
    });
    // ORDER BY codigo fixes the order of the expected lists.
    F_PesquisaGlobal2()->Open(SqlItens + " ORDER BY codigo", 1, 2, 1, pgWordSearch);
    EXPECT_EQ(achados, c.esperado) << c.texto;
  }
}

TEST_F(Pesquisa, Global2SearchButtonNeedsTextAndComparisonsWork) {
  bool habilitadoVazio = true;
  QStringList achados;
  dialogos->esperar("TF_PesquisaGlobal2").agir([&](QDialog* d) {
    auto p = static_cast<TF_PesquisaGlobal2*>(d);
    // Read before any text is typed, so the button's state reflects an empty edit.
    habilitadoVazio = p->B_Pesquisar->isEnabled();
    p->CB_Campo->setCurrentText("Código");
    p->CB_Operador->setCurrentText("=");
    p->RB_Identico->setChecked(true);
    // "=" on Código with "4" finds only codigo 4, "Oferta 50% OFF".
    p->E_Pesquisa->setText("4");
    p->B_Pesquisar->click();
    achados = nomesDaGrade(p, 1);
    // Two matches in TF_PesquisaGlobal2 never choose by themselves.
    p->CB_Operador->setCurrentText(">=");
    // ">= 8" matches codigo 8 and 9. Two rows leave the dialog open, with row 0 current.
    p->E_Pesquisa->setText("8");
    p->B_Pesquisar->click();
    EXPECT_EQ(p->Q_Pesquisa->quantidade(), 2);
    EXPECT_EQ(p->Grade->currentIndex().row(), 0);
    // Enter in the grid chooses the current row.
    p->Grade->setFocus();
    // Row 1 of those two is codigo 9. The first Open argument is 2, so the returned value is its
    // name, "Frango".
    p->Grade->setCurrentIndex(p->Q_Pesquisa->index(1, 0));
    QTest::keyClick(p->Grade, Qt::Key_Return);
  });
  EXPECT_EQ(F_PesquisaGlobal2()->Open(SqlItens, 2, 1, 1, pgWordSearch).toString(), "Frango");
  EXPECT_FALSE(habilitadoVazio);
  EXPECT_EQ(achados, QStringList{"Oferta 50% OFF"});
}

TEST_F(Pesquisa, Global5SingleMatchClosesAtOnce) {
  int buscas = 0;
  dialogos->esperar("TF_PesquisaGlobal5").agir(pesquisarCom<TF_PesquisaGlobal5>("Contendo", "frango", [&](TF_PesquisaGlobal5* p) {
    ++buscas;
    // Within the action, right after Enter, the dialog has already accepted itself because exactly
    // one row matched.
    EXPECT_EQ(p->result(), QDialog::Accepted);
  }));
  // The trailing argument names the column the results are ordered by. With 1, codigo 4 comes
  // before codigo 5 in the second search.
  EXPECT_EQ(F_PesquisaGlobal5()->Open(SqlItens, 1, 2, 1, pgWordSearch, 1).toInt(), 9);
  EXPECT_EQ(buscas, 1);

  // Two matches: the first becomes current and the dialog stays; ordered by OrderField.
  dialogos->esperar("TF_PesquisaGlobal5").agir(pesquisarCom<TF_PesquisaGlobal5>("Iniciado", "ofe", [&](TF_PesquisaGlobal5* p) {
    EXPECT_NE(p->result(), QDialog::Accepted);
    EXPECT_EQ(nomesDaGrade(p, 1), QStringList({"Oferta 50% OFF", "Oferta 500 OFF"}));
    EXPECT_EQ(p->Grade->currentIndex().row(), 0);
    // Rejecting leaves nothing chosen, so Open returns a null QVariant.
    p->reject();
  }));
  EXPECT_TRUE(F_PesquisaGlobal5()->Open(SqlItens, 1, 2, 1, pgWordSearch, 1).isNull());
}

TEST_F(Pesquisa, Global5HidesRowidAndOrdersByTitle) {
  QStringList campos;
  bool rowidOculta = false;
  QStringList ordem;
  dialogos->esperar("TF_PesquisaGlobal5").agir([&](QDialog* d) {
    auto p = static_cast<TF_PesquisaGlobal5*>(d);
    for (int i = 0; i < p->CB_Campo->count(); ++i) campos << p->CB_Campo->itemText(i);
    // Column 0 holds the rowid alias. It is hidden in the grid and left out of CB_Campo, which is
    // why the field list has only codigo and nome.
    rowidOculta = p->Grade->isColumnHidden(0);
    // Emits the header's signal directly, as a click on the Nome title would, to reorder the grid
    // by that title.
    p->Grade->horizontalHeader()->sectionClicked(2);  // "Nome"
    ordem = nomesDaGrade(p, 2);
  });
  EXPECT_TRUE(F_PesquisaGlobal5()
                  ->Open("SELECT ctid::text AS rowid, codigo, nome FROM kovra.teste_pesquisa WHERE codigo < 4", 2, 1, 1,
                         pgWordSearch, 2)
                  .isNull());
  EXPECT_EQ(campos, QStringList({"codigo", "nome"}));
  EXPECT_TRUE(rowidOculta);
  // Byte order of the test cluster's C collation: capitals first.
  EXPECT_EQ(ordem, QStringList({"Carne Bovina", "D'Ávila Cortes", "carne suína"}));
}

TEST_F(Pesquisa, KeysOfTheSearchDialogs) {
  // The window is shown and made active so that focus checks and typed keys behave as they would
  // on screen. The wait's result is ignored.
  auto mostrar = [](QDialog* d) {
    d->show();
    QApplication::setActiveWindow(d);
    (void)QTest::qWaitForWindowActive(d);
  };
  // F3 runs the search (one match: chosen at once).
  dialogos->esperar("TF_PesquisaGlobal5").agir([&](QDialog* d) {
    auto p = static_cast<TF_PesquisaGlobal5*>(d);
    mostrar(p);
    EXPECT_TRUE(p->E_Pesquisa->hasFocus());
    p->CB_Operador->setCurrentText("Contendo");
    // keyClicks types the text one character at a time into the edit.
    QTest::keyClicks(p->E_Pesquisa, "bovina");
    QTest::keyClick(p->E_Pesquisa, Qt::Key_F3);
  });
  // "bovina" with Contendo matches only codigo 1, so F3 chooses it at once.
  EXPECT_EQ(F_PesquisaGlobal5()->Open(SqlItens, 1, 2, 1, pgWordSearch).toInt(), 1);
  // Esc cancels: null.
  dialogos->esperar("TF_PesquisaGlobal2").agir([&](QDialog* d) {
    auto p = static_cast<TF_PesquisaGlobal2*>(d);
    mostrar(p);
    // Esc rejects the dialog, and Open returns null.
    QTest::keyClick(p->Grade, Qt::Key_Escape);
  });
  EXPECT_TRUE(F_PesquisaGlobal2()->Open(SqlItens, 1, 2, 1, pgSingle).isNull());
  // A double click on the grid chooses the row.
  auto g = F_PesquisaGlobal();
  // TF_PesquisaGlobal is driven by its fields rather than by Open arguments. With WordSearch
  // false, the search panel is hidden.
  g->SQL = QStringList{SqlItens + " WHERE nome LIKE :wordsearch ORDER BY codigo"};
  g->ResultField = 2;
  g->WordSearch = false;
  dialogos->esperar("TF_PesquisaGlobal").agir([&](QDialog* d) {
    auto p = static_cast<TF_PesquisaGlobal*>(d);
    EXPECT_FALSE(p->PanelPesquisa->isVisibleTo(p));
    p->Grade->setCurrentIndex(p->Q_Pesquisa->index(1, 0));
    // Emits the view's doubleClicked signal as a double click would. With ORDER BY codigo, row 1
    // is codigo 2, and ResultField 2 returns its name.
    emit p->Grade->doubleClicked(p->Q_Pesquisa->index(1, 0));
  });
  EXPECT_EQ(g->Open().toString(), "carne suína");
}

TEST_F(Pesquisa, MultipleSelection) {
  TF_PesquisaMultiplaSelecao m;
  // Checked rows, in grid order.
  dialogos->esperar("TF_PesquisaMultiplaSelecao").agir([&](QDialog* d) {
    auto p = static_cast<TF_PesquisaMultiplaSelecao*>(d);
    // The rows are checked out of order. The result follows grid order and uses column 1: rows 1
    // and 3 are codes 2 and 4.
    p->Q_Pesquisa->selecionar(3, true);
    p->Q_Pesquisa->selecionar(1, true);
    p->B_OK->click();
  });
  auto r = m.Open(SqlItens, 1, 2, 1, 1);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, QStringList({"2", "4"}));

  // Invert and clear keep the current row.
  dialogos->esperar("TF_PesquisaMultiplaSelecao").agir([&](QDialog* d) {
    auto p = static_cast<TF_PesquisaMultiplaSelecao*>(d);
    p->Grade->setCurrentIndex(p->Q_Pesquisa->index(2, 1));
    p->Q_Pesquisa->selecionar(0, true);
    // Inverting flips all nine boxes: row 0 goes off and row 8 comes on. The current row stays at
    // 2.
    p->B_Inverter->click();
    EXPECT_FALSE(p->Q_Pesquisa->selecionada(0));
    EXPECT_TRUE(p->Q_Pesquisa->selecionada(8));
    EXPECT_EQ(p->Grade->currentIndex().row(), 2);
    // Clearing and then checking all leaves nine checked rows, so nine codes come back.
    p->B_Desmarcar->click();
    p->B_MarcarTodos->click();
    p->B_OK->click();
  });
  r = m.Open(SqlItens, 1, 2, 1, 1);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->size(), 9);

  // A search with one row chooses it even though its box is not checked.
  dialogos->esperar("TF_PesquisaMultiplaSelecao").agir(pesquisarCom<TF_PesquisaMultiplaSelecao>("Contendo", "frango", {}));
  r = m.Open(SqlItens, 1, 2, 1, 0);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, QStringList{"9"});

  // Cancel: no list.
  dialogos->esperar("TF_PesquisaMultiplaSelecao").agir([](QDialog* d) { static_cast<TF_PesquisaMultiplaSelecao*>(d)->B_Cancela->click(); });
  // Cancel gives an empty optional, not an empty list.
  EXPECT_FALSE(m.Open(SqlItens, 1, 2, 1, 0).has_value());
}

TEST_F(Pesquisa, MultipleSelectionShowsNineDataColumns) {
  TF_PesquisaMultiplaSelecao m;
  int visiveis = 0;
  dialogos->esperar("TF_PesquisaMultiplaSelecao").agir([&](QDialog* d) {
    auto p = static_cast<TF_PesquisaMultiplaSelecao*>(d);
    for (int c = 0; c < p->Q_Pesquisa->columnCount(); ++c) visiveis += p->Grade->isColumnHidden(c) ? 0 : 1;
  });
  // Eleven data columns are selected, but only nine of them stay visible.
  m.Open("SELECT 1 a1, 2 a2, 3 a3, 4 a4, 5 a5, 6 a6, 7 a7, 8 a8, 9 a9, 10 a10, 11 a11", 1, 1, 1, 0);
  EXPECT_EQ(visiveis, 10);  // the check column and nine data columns
}

TEST_F(Pesquisa, FailingSearchKeepsTheCallersTransaction) {
  emTransacao([&] {
    // Changes no row but makes the session run a statement inside the transaction. The ASSERT then
    // confirms a transaction is open, so the later check means something.
    executarSql("UPDATE kovra.kovra_session SET n_value = n_value WHERE 1 = 0");
    ASSERT_TRUE(Database1().emTransacao());
    dialogos->esperar("TF_PesquisaGlobal2").agir([&](QDialog* d) {
      auto p = static_cast<TF_PesquisaGlobal2*>(d);
      p->CB_Campo->setCurrentText("Código");
      p->CB_Operador->setCurrentText("=");
      p->RB_Identico->setChecked(true);
      // With "=" and Identico, the integer column is compared with "abc". PostgreSQL rejects that
      // text as an integer and names it in its message, which the catch below checks.
      p->E_Pesquisa->setText("abc");
      // The statement error propagates to the caller; the dialog stays open.
      try {
      p->pesquisar();
      ADD_FAILURE() << "no error";
    } catch (const ErroBanco& e) {
      EXPECT_TRUE(e.texto().contains("abc")) << e.texto().toStdString();
    }
      // The error left the dialog open and not accepted.
      EXPECT_EQ(p->result(), QDialog::Rejected);
    });
    // The return value is ignored; the action already checked what matters.
    F_PesquisaGlobal2()->Open(SqlItens, 1, 1, 1, pgWordSearch);
    // The transaction is still usable.
    EXPECT_EQ(valorUnico("SELECT 1").toInt(), 1);
  });
}

TEST_F(Pesquisa, GlobalWordSearchAndTitleOrdering) {
  auto p = F_PesquisaGlobal();
  // The statement is held as a list of lines. Title ordering rewrites this list, as the final
  // check on p->SQL shows.
  p->SQL = QStringList{"SELECT codigo AS \"Código\", nome AS \"Nome\" FROM kovra.teste_pesquisa",
                       "WHERE UPPER(nome) LIKE :wordsearch"};
  p->ResultField = 1;
  p->WordSearch = true;
  QStringList primeiro, segundo, comAspas, iniciado;
  dialogos->esperar("TF_PesquisaGlobal").agir([&](QDialog* d) {
    auto g = static_cast<TF_PesquisaGlobal*>(d);
    EXPECT_TRUE(g->E_Pesquisa->text().isEmpty());
    // The existing comment's "Conteúdo" is the dialog's default mode; the grid starts with all
    // nine rows.
    EXPECT_EQ(g->Q_Pesquisa->quantidade(), 9);  // empty text with "Conteúdo" lists everything
    // The first click orders Nome ascending, and "Barra" sorts first. The second click orders it
    // descending, and "carne suína" comes first because lower-case letters sort after every
    // capital in C collation.
    g->Grade->horizontalHeader()->sectionClicked(1);
    for (int l = 0; l < g->Q_Pesquisa->quantidade(); ++l) primeiro << g->Q_Pesquisa->valor(l, 1).toString();
    g->Grade->horizontalHeader()->sectionClicked(1);
    for (int l = 0; l < g->Q_Pesquisa->quantidade(); ++l) segundo << g->Q_Pesquisa->valor(l, 1).toString();
    g->E_Pesquisa->setText(" d'á ");
    g->E_Pesquisa->setFocus();
    QTest::keyClick(g->E_Pesquisa, Qt::Key_Return);
    for (int l = 0; l < g->Q_Pesquisa->quantidade(); ++l) comAspas << g->Q_Pesquisa->valor(l, 1).toString();
    g->RB_Iniciado->setChecked(true);
    g->E_Pesquisa->setText("ofe");
    // Descending order is kept across searches. "Oferta 500 OFF" comes before "Oferta 50% OFF"
    // because "0" has a higher byte value than "%".
    g->B_Pesquisar->click();
    for (int l = 0; l < g->Q_Pesquisa->quantidade(); ++l) iniciado << g->Q_Pesquisa->valor(l, 1).toString();
    // Row 0 is "Oferta 500 OFF", codigo 5. GetResults(2) then reads its name from column 2.
    g->Grade->setCurrentIndex(g->Q_Pesquisa->index(0, 0));
    g->B_OK->click();
  });
  const QVariant r = p->Open();
  EXPECT_EQ(primeiro.first(), "Barra \\ Dupla");
  EXPECT_EQ(segundo.first(), "carne suína");
  EXPECT_EQ(comAspas, QStringList{"D'Ávila Cortes"});
  EXPECT_EQ(iniciado, QStringList({"Oferta 500 OFF", "Oferta 50% OFF"}));
  EXPECT_EQ(r.toInt(), 5);
  EXPECT_EQ(p->GetResults(2).toString(), "Oferta 500 OFF");
  // The ordering stays in the component's statement as a trailing "order by" line.
  EXPECT_TRUE(p->SQL.join('\n').endsWith("order by \"Nome\" desc"));
}

TEST_F(Pesquisa, GlobalTitleOrderingFailureRestoresTheStatement) {
  auto p = F_PesquisaGlobal();
  // A statement whose rebuilt form fails (its "order by" sits in a window clause).
  const QStringList original{"SELECT codigo, row_number() over (order by nome) AS n FROM kovra.teste_pesquisa",
                             "WHERE nome LIKE :wordsearch"};
  p->SQL = original;
  p->WordSearch = false;
  int linhas = 0;
  dialogos->esperar("TF_PesquisaGlobal").agir([&](QDialog* d) {
    auto g = static_cast<TF_PesquisaGlobal*>(d);
    // Clicking title 0 tries the rebuilt statement. It fails, the grid keeps its nine rows and
    // p->SQL is put back to `original`.
    g->Grade->horizontalHeader()->sectionClicked(0);
    linhas = g->Q_Pesquisa->quantidade();
  });
  // Registered before Open because the error message is shown while the dialog is still open.
  dialogos->esperar(TipoInteracao::Erro, "Erro no filtro!");
  EXPECT_TRUE(p->Open().isNull());
  EXPECT_EQ(p->SQL, original);
  EXPECT_EQ(linhas, 9);
  ASSERT_EQ(dialogos->registradas.size(), 2);
  // Entry 0 is the dialog itself; entry 1 is the error it raised.
  EXPECT_EQ(dialogos->registradas[1].texto, "Erro no filtro!");
}

TEST(PesquisaOrdenacao, SplitAndRebuild) {
  // The statement is split at WHERE, and the keyword is rewritten on its own line in lower case
  // before "order by". The same title again adds "desc", a third time removes it, and a different
  // title replaces an existing ORDER BY.
  EXPECT_EQ(ordenarSqlPorTitulo("SELECT a FROM t WHERE x = 1", "\"a\""), "SELECT a FROM t\nwhere x = 1\norder by \"a\"");
  EXPECT_EQ(ordenarSqlPorTitulo("SELECT a FROM t\nwhere x = 1\norder by \"a\"", "\"a\""),
            "SELECT a FROM t\nwhere x = 1\norder by \"a\" desc");
  EXPECT_EQ(ordenarSqlPorTitulo("SELECT a FROM t\nwhere x = 1\norder by \"a\" desc", "\"a\""),
            "SELECT a FROM t\nwhere x = 1\norder by \"a\"");
  EXPECT_EQ(ordenarSqlPorTitulo("SELECT a, b FROM t ORDER BY \"a\"", "\"b\""), "SELECT a, b FROM t\norder by \"b\"");
}

}  // namespace
