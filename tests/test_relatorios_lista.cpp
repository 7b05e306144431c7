// The list form, its filter dialog (messages, safe values, read-only statements), the column-title
// ordering and the printed listing of a grid.
#include <QHeaderView>
#include <QInputDialog>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

#include "forms/U_DetailGrid.h"
#include "forms/U_EntryGrid.h"
#include "forms/U_FiltroGlobal.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

// The base statement with the :MINIMO parameter; the filter wraps it, and the tests compare
// results against it literally.
const QString SqlBase = QStringLiteral("SELECT id, nome, data, peso FROM kovra.teste_filtro WHERE id > :MINIMO");

// Fixture: three rows whose names hold a quote, a percent sign and an underscore, a table that
// records writes, a function that writes to it when called, and all restrictions cleared.
class Lista : public TesteModulo {
 protected:
  void SetUp() override {
    TesteModulo::SetUp();
    // teste_escreve is VOLATILE and inserts a row each time it is called, so any call shows up in
    // teste_filtro_escrita, whose rows the tests count.
    execAdmin(
        "CREATE TABLE IF NOT EXISTS kovra.teste_filtro (id bigint, nome text, data timestamp(0), peso numeric);"
        "CREATE TABLE IF NOT EXISTS kovra.teste_filtro_escrita (n int);"
        "CREATE OR REPLACE FUNCTION kovra.teste_escreve() RETURNS int LANGUAGE sql VOLATILE AS "
        "$$ INSERT INTO kovra.teste_filtro_escrita VALUES (1); SELECT 1 $$;"
        "GRANT ALL ON kovra.teste_filtro, kovra.teste_filtro_escrita TO kovra_user;"
        "TRUNCATE kovra.teste_filtro, kovra.teste_filtro_escrita;"
        "INSERT INTO kovra.teste_filtro VALUES"
        " (1, 'D''Ávila', '2026-03-05 10:00', 1010.500),"
        " (2, 'Frigorífico 50%', '2026-03-06 00:00', 20.250),"
        " (3, 'Boi_Gordo', '2026-04-01 00:00', 300);");
    for (const char* f : {"no_insert", "no_update", "no_delete"})
      executarSql(QStringLiteral("SELECT kovra.pkg_kovra__set_%1(0)").arg(QLatin1String(f)));
  }
  // Answers the next value prompt with `valor`.
  void valor(const QString& v) {
    // Queues the answer for the next QInputDialog: the text is set and the dialog is accepted.
    dialogos->esperar("QInputDialog").agir([v](QDialog* d) {
      auto* i = qobject_cast<QInputDialog*>(d);
      ASSERT_NE(i, nullptr);
      i->setTextValue(v);
      i->accept();
    });
  }
  // Selects the single list entry that matches the field name exactly; the assertion fails if
  // there are none or several.
  void escolher(TF_FiltroGlobal& f, const QString& campo) {
    const auto itens = f.ListaCampos->findItems(campo, Qt::MatchExactly);
    ASSERT_EQ(itens.size(), 1) << campo.toStdString();
    f.ListaCampos->setCurrentItem(itens.first());
  }
  // Passes the base statement twice with MINIMO bound to 0, plus an optional criterion and order.
  void preparar(TF_FiltroGlobal& f, const QString& criterio = {}, const QString& ordem = {}) {
    f.preparar(SqlBase, {{"MINIMO", 0}}, SqlBase, criterio, ordem, {});
  }
};

}  // namespace

// literal turns a typed value into SQL text for the field's type, or returns false with a message
// in msg.
TEST(FiltroValores, LiteralsAndPatterns) {
  QString msg;
  const QMetaType texto(QMetaType::QString), data(QMetaType::QDateTime), numero(QMetaType::Double);
  // Quotes inside text are doubled, so the whole input stays one string literal, including the
  // text of the second case.
  EXPECT_EQ(TF_FiltroGlobal::literal("D'Ávila", texto, &msg), "'D''Ávila'");
  EXPECT_EQ(TF_FiltroGlobal::literal("x' OR '1'='1", texto, &msg), "'x'' OR ''1''=''1'");
  // Dates are read as DD/MM/YYYY, zero-padded and passed to TO_DATE; anything else, including
  // extra text after a valid date, is refused with the fixed message.
  EXPECT_EQ(TF_FiltroGlobal::literal("5/3/2026", data, &msg), "TO_DATE('05/03/2026', 'DD-MM-YYYY')");
  // Numbers go through the Brazilian reader, so "1.010,5" becomes 1010.5.
  EXPECT_EQ(TF_FiltroGlobal::literal("1.010,5", numero, &msg), "1010.5");
  EXPECT_EQ(TF_FiltroGlobal::literal("-3", QMetaType(QMetaType::LongLong), &msg), "-3");
  for (const char* d : {"31/02/2026", "2026-03-05", "05/03/2026') OR (1=1"}) {
    msg.clear();
    EXPECT_FALSE(TF_FiltroGlobal::literal(d, data, &msg)) << d;
    EXPECT_EQ(msg, "Data Inválida!\n\rEstilo válido : DD/MM/AAAA");
  }
  for (const char* n : {"1; DELETE FROM kovra.teste_filtro", "abc", "1 OR 1=1"}) {
    msg.clear();
    EXPECT_FALSE(TF_FiltroGlobal::literal(n, numero, &msg)) << n;
    EXPECT_FALSE(msg.isEmpty());
  }
  // textoPadraoLike escapes %, _ and the backslash with a backslash and doubles quotes, so a typed
  // pattern matches itself; campoCitado wraps a name in double quotes and doubles any inside it.
  EXPECT_EQ(textoPadraoLike("50%_a'b\\"), "50\\%\\_a''b\\\\");
  EXPECT_EQ(campoCitado("no\"me"), "\"no\"\"me\"");
}

TEST_F(Lista, FilterDialogMessagesAndCriterion) {
  TF_FiltroGlobal f;
  preparar(f);
  ASSERT_EQ(f.ListaCampos->count(), 4);

  // Without a chosen field.
  dialogos->esperar(TipoInteracao::Aviso, "Selecione um campo disponível!");
  dialogos->esperar(TipoInteracao::Aviso, "Selecione um campo disponível!");
  dialogos->esperar(TipoInteracao::Erro, "Nenhum campo foi selecionado !");
  f.B_Igual->click();
  f.B_Periodo->click();
  f.B_Contendo->click();
  EXPECT_EQ(dialogos->textos(), QStringList({"Selecione um campo disponível!", "Selecione um campo disponível!",
                                             "Nenhum campo foi selecionado !"}));
  EXPECT_EQ(dialogos->registradas[2].tipo, TipoInteracao::Erro);
  EXPECT_TRUE(f.criterio().isEmpty());

  // Text: quoted with quotes doubled; the prompt carries its title.
  dialogos->limpar();
  escolher(f, "NOME");
  valor("D'Ávila");
  f.B_Igual->click();
  EXPECT_EQ(dialogos->registradas[0].titulo, "Valor igual a");
  // Each condition starts with a blank and uses the quoted lowercase column name.
  EXPECT_EQ(f.E_Criterio->toPlainText(), " \"nome\" = 'D''Ávila'");

  // Date: checked; an invalid one shows the message and leaves the criterion as it was.
  f.B_OU->click();
  escolher(f, "DATA");
  valor("31/02/2026");
  dialogos->esperar(TipoInteracao::Erro, "Data Inválida!\n\rEstilo válido : DD/MM/AAAA");
  // The invalid date shows the error, and the criterion keeps only the " OR " that B_OU appended.
  f.B_MaiorIgual->click();
  EXPECT_EQ(dialogos->textos().last(), "Data Inválida!\n\rEstilo válido : DD/MM/AAAA");
  EXPECT_EQ(f.E_Criterio->toPlainText(), " \"nome\" = 'D''Ávila' OR ");
  // Periodo asks for two values, start and end, answered in this order.
  valor("01/03/2026");
  valor("31/03/2026");
  f.B_Periodo->click();
  EXPECT_EQ(f.E_Criterio->toPlainText(),
            " \"nome\" = 'D''Ávila' OR  \"data\" BETWEEN TO_DATE('01/03/2026', 'DD-MM-YYYY') AND "
            "TO_DATE('31/03/2026', 'DD-MM-YYYY')");

  // Patterns: typed % and _ match themselves.
  f.B_Limpar->click();
  escolher(f, "NOME");
  // The value is trimmed and wrapped in % for "contains", with the typed % escaped.
  valor(" 50% ");
  f.B_Contendo->click();
  EXPECT_EQ(f.E_Criterio->toPlainText(), " \"nome\" like '%50\\%%'");
  escolher(f, "ID");
  f.B_E->click();
  valor("3");
  // A non-text column is cast to text for the pattern; "ends with" puts % only in front.
  f.B_FinalizadoPor->click();
  EXPECT_EQ(f.E_Criterio->toPlainText(), " \"nome\" like '%50\\%%' AND  \"id\"::text like '%3'");
  f.B_Restaurar->click();
  EXPECT_TRUE(f.criterio().isEmpty());

  // Ordering.
  escolher(f, "PESO");
  f.CK_Decrescente->setChecked(true);
  // Each Adiciona appends the chosen field to the order, with desc if the box is checked at that
  // moment.
  f.B_Adiciona->click();
  f.CK_Decrescente->setChecked(false);
  escolher(f, "ID");
  f.B_Adiciona->click();
  EXPECT_EQ(f.ordem(), "\"peso\" desc, \"id\"");
  // Row 1 is the second entry, "id", which Remove drops.
  f.ListaOrdem->setCurrentRow(1);
  f.B_Remove->click();
  EXPECT_EQ(f.ordem(), "\"peso\" desc");

  // A wrong criterion: the message, and the dialog stays.
  dialogos->limpar();
  f.E_Criterio->setPlainText("nome = = 1");
  dialogos->esperar(TipoInteracao::Erro);
  f.B_OK->click();
  ASSERT_EQ(dialogos->textos().size(), 1);
  EXPECT_TRUE(dialogos->textos()[0].startsWith("Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r"));
  EXPECT_NE(f.result(), QDialog::Accepted);
  // After a refused criterion, resultado still holds the base statement.
  EXPECT_EQ(f.resultado, SqlBase);

  // A good one: the statement for the list.
  f.E_Criterio->setPlainText(" \"nome\" like 'Boi%'");
  f.B_OK->click();
  EXPECT_EQ(f.result(), QDialog::Accepted);
  // The accepted statement wraps the base in a subquery aliased X, puts the criterion in
  // parentheses and appends the order after a marker comment.
  EXPECT_EQ(f.resultado, "SELECT * FROM ( " + SqlBase +
                             ") X where (\"nome\" like 'Boi%')/* Clausula ORDER BY */ order by \"peso\" desc");
  EXPECT_FALSE(Database1().emTransacao());
}

TEST_F(Lista, ListFilterReadOnlyAndOrdering) {
  ConjuntoDados q;
  q.SQL << SqlBase;
  q.param("MINIMO", 0);
  int aberturas = 0;
  // Counts openings: one from abrirLista, then one for each accepted filter.
  q.depoisDeAbrir = [&](ConjuntoDados&) { ++aberturas; };
  TF_EntryGrid2 lista;
  lista.setWindowTitle("Motivos");
  lista.MainTable = &q;
  lista.abrirLista();
  EXPECT_EQ(lista.B_Altera->text(), "&Altera");
  EXPECT_EQ(q.quantidade(), 3);
  // SQL_INICIAL_Filtro keeps the first statement as the base for later filters.
  EXPECT_EQ(lista.SQL_INICIAL_Filtro, SqlBase);

  // The filter: the list reopens on the new statement, parameters kept.
  dialogos->esperar("TF_FiltroGlobal").agir([](QDialog* d) {
    auto* f = static_cast<TF_FiltroGlobal*>(d);
    f->E_Criterio->setPlainText("peso < 1000");
    f->B_OK->click();
  });
  lista.Filtro();
  // peso < 1000 leaves out the row with 1010.500 and keeps 20.25 and 300.
  EXPECT_EQ(q.quantidade(), 2);
  EXPECT_EQ(lista.ULTIMO_CRITERIO_Filtro, "peso < 1000");
  EXPECT_EQ(aberturas, 2);

  // Cancel returns the current statement: nothing is reopened.
  dialogos->esperar("TF_FiltroGlobal").agir([](QDialog* d) { static_cast<TF_FiltroGlobal*>(d)->B_Cancela->click(); });
  lista.Filtro();
  EXPECT_EQ(aberturas, 2);

  // The criterion may read but never write: a function that is not known to only read is refused
  // before anything runs, and the list keeps its statement.
  dialogos->limpar();
  dialogos->esperar("TF_FiltroGlobal").agir([](QDialog* d) {
    auto* f = static_cast<TF_FiltroGlobal*>(d);
    f->E_Criterio->setPlainText("kovra.teste_escreve() = 1");
    f->B_OK->click();
    f->B_Cancela->click();
  });
  dialogos->esperar(TipoInteracao::Erro, "Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r"
                                         "Função não permitida no critério de seleção: kovra.teste_escreve");
  const QStringList antes = q.SQL;
  lista.Filtro();
  ASSERT_EQ(dialogos->textos().size(), 2);  // the filter, its refusal
  EXPECT_EQ(dialogos->textos()[1], QString("Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r"
                                   "Função não permitida no critério de seleção: kovra.teste_escreve"));
  // The function never ran: nothing was written to the write table.
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.teste_filtro_escrita").toInt(), 0);
  EXPECT_EQ(q.SQL, antes);
  EXPECT_FALSE(Database1().emTransacao());

  // Column-title ordering: by NOME, replaced by PESO, ascending every time.
  const int colNome = q.campos().indexOf("NOME"), colPeso = q.campos().indexOf("PESO");
  ordenarColunaGrade(lista.Grade, colNome);
  EXPECT_EQ(q.campo(0, "NOME").toString(), "Boi_Gordo");
  EXPECT_EQ(lista.ULTIMO_ORDER_BY_Filtro, "\"nome\"");
  ordenarColunaGrade(lista.Grade, colPeso);
  // Clicking PESO twice stays ascending and replaces the ORDER BY line instead of adding one, so
  // exactly one remains; 20.25 is the smallest weight.
  ordenarColunaGrade(lista.Grade, colPeso);
  EXPECT_EQ(q.campo(0, "PESO").toString().toDouble(), 20.25);
  EXPECT_EQ(q.SQL.join('\n').count("ORDER BY \""), 1);
  EXPECT_EQ(q.SQL.last(), "ORDER BY \"peso\"");

  // Esc (the dialog's reject) ends the list and closes its query as "&Sair" does.
  lista.show();
  QTest::keyClick(&lista, Qt::Key_Escape);
  EXPECT_FALSE(lista.isVisible());
  EXPECT_FALSE(q.ativo());

  // May not update: "&Visualiza".
  executarSql("SELECT kovra.pkg_kovra__set_no_update(1)");
  executarSql("SELECT kovra.pkg_kovra__set_no_insert(1)");
  lista.abrirLista();
  EXPECT_EQ(lista.B_Altera->text(), "&Visualiza");
  EXPECT_FALSE(lista.B_Novo->isEnabled());
  EXPECT_TRUE(lista.B_Exclui->isEnabled());
}

TEST_F(Lista, AFilteredListStaysReadOnlyOnLaterRefreshes) {
  // A criterion that writes only later (here: once the session is "armed") got past the filter
  // (the dialog refuses such a function; this is the layer behind that check): every later opening
  // of the list still runs read-only as kovra_filtro, so it never writes.
  execAdmin("CREATE OR REPLACE FUNCTION kovra.teste_escreve_armado() RETURNS int LANGUAGE plpgsql VOLATILE AS "
            "$$ BEGIN IF current_setting('kovra.teste_armado', true) = '1' THEN "
            "INSERT INTO kovra.teste_filtro_escrita VALUES (2); END IF; RETURN 1; END $$");
  ConjuntoDados q;
  q.SQL << SqlBase;
  q.param("MINIMO", 0);
  TF_EntryGrid2 lista;
  lista.MainTable = &q;
  lista.abrirLista();
  dialogos->esperar("TF_FiltroGlobal").agir([](QDialog* d) {
    auto* f = static_cast<TF_FiltroGlobal*>(d);
    f->E_Criterio->setPlainText("kovra.teste_escreve_armado() = 1");
    // Bypasses the dialog's own check by setting resultado through sqlResultado and accepting, so
    // the criterion reaches the list.
    f->resultado = TF_FiltroGlobal::sqlResultado(SqlBase, "(kovra.teste_escreve_armado() = 1)", {});
    f->accept();
  });
  lista.Filtro();
  // While the setting is not armed, the function writes nothing and returns 1, so all three rows
  // pass.
  EXPECT_EQ(q.quantidade(), 3);
  executarSql("SELECT set_config('kovra.teste_armado', '1', false)");
  // Once armed, the reopen fails with ErroBanco because the insert runs inside a read-only
  // transaction; the write table stays empty.
  EXPECT_THROW(q.reabrir(), ErroBanco);
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.teste_filtro_escrita").toInt(), 0);
  EXPECT_FALSE(Database1().emTransacao());
  // Disarms the setting; with false, set_config lasts for the whole session, so it would otherwise
  // remain for later tests.
  executarSql("SELECT set_config('kovra.teste_armado', '0', false)");
}

TEST_F(Lista, CriterionCannotEndTheReadOnlyTransaction) {
  // A list without parameters: a criterion that closes the statement and appends others (one
  // ending the read-only transaction, one writing) is refused as a whole; nothing is written.
  const QString semParametros = QStringLiteral("SELECT id, nome FROM kovra.teste_filtro");
  TF_FiltroGlobal f;
  f.preparar(semParametros, {}, semParametros, {}, {}, {});
  // The text tries to close the parenthesis the filter puts around it and to append further
  // statements; the whole text is refused at OK.
  f.E_Criterio->setPlainText(
      "1 = 1) and 1 = 0; COMMIT; INSERT INTO kovra.teste_filtro_escrita VALUES (1); SELECT 1 WHERE (1 = 1");
  dialogos->esperar(TipoInteracao::Erro);
  f.B_OK->click();
  ASSERT_EQ(dialogos->textos().size(), 1);
  EXPECT_TRUE(dialogos->textos()[0].startsWith("Erro no filtro!\r"));
  EXPECT_NE(f.result(), QDialog::Accepted);
  EXPECT_EQ(f.resultado, semParametros);
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.teste_filtro_escrita").toInt(), 0);
  EXPECT_FALSE(Database1().emTransacao());
}

TEST_F(Lista, ReadOnlyInsideAnOpenTransactionKeepsItsWorkAndItsWrites) {
  // The write inside the read-only block fails without ending the outer transaction: its inserts
  // before and after are both committed, giving "7,9" with no 8.
  emTransacao([] {
    executarSql("INSERT INTO kovra.teste_filtro_escrita VALUES (7)");
    EXPECT_THROW(emTransacaoSomenteLeitura([] { executarSql("INSERT INTO kovra.teste_filtro_escrita VALUES (8)"); }),
                 ErroBanco);
    emTransacaoSomenteLeitura([] { EXPECT_EQ(valorUnico("SELECT count(*) FROM kovra.teste_filtro").toInt(), 3); });
    executarSql("INSERT INTO kovra.teste_filtro_escrita VALUES (9)");  // the open transaction writes again
  });
  EXPECT_EQ(valorAdmin("SELECT string_agg(n::text, ',' ORDER BY n) FROM kovra.teste_filtro_escrita").toString(), "7,9");
}

TEST(ListaOrdenacao, StatementOrderedByOneColumn) {
  // sqlOrdenadoPor wraps the statement once in SELECT * FROM (...) X and adds a marker line and an
  // ORDER BY line; applied again, it replaces only the ORDER BY line, so the size stays 4.
  const QStringList base = {"SELECT a, b", "FROM t"};
  const QStringList porA = sqlOrdenadoPor(base, "\"a\"");
  EXPECT_EQ(porA, QStringList({"SELECT * FROM (SELECT a, b", "FROM t) X", "/* Clausula ORDER BY */", "ORDER BY \"a\""}));
  EXPECT_EQ(sqlOrdenadoPor(porA, "\"a\""), porA);
  EXPECT_EQ(sqlOrdenadoPor(porA, "\"b\"").last(), "ORDER BY \"b\"");
  EXPECT_EQ(sqlOrdenadoPor(porA, "\"b\"").size(), 4);
  // The filter's one-line form.
  const QStringList filtrado = {"SELECT * FROM ( x) X where (a = 1)/* Clausula ORDER BY */ order by \"b\" desc"};
  EXPECT_EQ(sqlOrdenadoPor(filtrado, "\"a\""),
            QStringList({"SELECT * FROM ( x) X where (a = 1)", "/* Clausula ORDER BY */", "ORDER BY \"a\""}));
}

TEST(ListaImpressao, GridColumnsTurnThePageOnceAndLeaveOutWhatDoesNotFit) {
  QStandardItemModel m(2, 4);
  m.setHorizontalHeaderLabels({"Código", "Descrição", "Peso", "Obs"});
  m.setItem(0, 0, new QStandardItem("1"));
  m.setItem(0, 2, new QStandardItem("1.010,500"));
  m.item(0, 2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QTableView g;
  g.setModel(&m);
  // Column widths are set in millimetres through the logical DPI, with 96 used when the DPI is not
  // positive.
  const double pxPorMm = (g.logicalDpiX() > 0 ? g.logicalDpiX() : 96) / 25.4;
  auto largura = [&](int c, double mm) { g.horizontalHeader()->resizeSection(c, qRound(mm * pxPorMm)); };
  largura(0, 20);
  largura(1, 100);
  largura(2, 30);
  largura(3, 30);
  // The listing follows the visual order, so Peso comes first.
  g.horizontalHeader()->moveSection(2, 0);  // grid order: Peso, Código, Descrição, Obs
  DadosListagem d = dadosListagemGrade(&g, "Listagem Teste");
  // Together the columns are 180 mm wide and fit a portrait page.
  EXPECT_EQ(d.orientacao, QPageLayout::Portrait);
  ASSERT_EQ(d.colunas.size(), 4);
  EXPECT_EQ(d.colunas[0].titulo, "Peso");
  EXPECT_TRUE(d.colunas[0].alinhamento & Qt::AlignRight);
  // The title, alignment and text of a column come from the model: Peso is right-aligned.
  EXPECT_EQ(d.colunas[0].texto(d.linhas[0]), "1.010,500");

  largura(1, 200);  // 280 mm: landscape (277 mm wide): "Obs" is left out
  d = dadosListagemGrade(&g, "Listagem Teste");
  EXPECT_EQ(d.orientacao, QPageLayout::Landscape);
  // Peso, Código and Descrição make 250 mm, which fits; adding Obs would exceed the page width.
  ASSERT_EQ(d.colunas.size(), 3);
  EXPECT_EQ(d.colunas[2].titulo, "Descrição");
  // Hiding Obs, which was already left out, keeps the count at three.
  g.setColumnHidden(3, true);
  d = dadosListagemGrade(&g, "Listagem Teste");
  EXPECT_EQ(d.colunas.size(), 3);
}
