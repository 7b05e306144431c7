// The record editor: close and delete prompts, one transaction per save with its commit hook,
// rollback on failure, and the restrictions of the database session.
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "forms/U_DetailGrid.h"
#include "forms/U_Filter.h"
#include "foundation/Dados.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

// The kind the editor shows itself as (its screen class).
const QString TelaEditor = QStringLiteral("TF_DetailGrid2");
// The question the editor asks when it is closed with unsaved changes; the assertions also compare
// the recorded prompts against this literal text.
const QString DadosAlterados = QStringLiteral("Dados alterados. Deseja gravar o registro?");

// A minimal editor: two line edits bound to the ID and DESCRICAO fields and one registered grid,
// all inside the form's body, so the tests can type into fields and check their read-only states.
class Editor : public TF_DetailGrid2 {
 public:
  Editor() {
    // The widgets are parented to corpo(), so they are owned by the editor and destroyed with it.
    E_Id = new QLineEdit(corpo());
    E_Descricao = new QLineEdit(corpo());
    Grade = new QTableView(corpo());
    // vincularCampo ties each edit to a dataset field by name; the tests read typed values back
    // through q->campo.
    vincularCampo(E_Id, QStringLiteral("ID"));
    vincularCampo(E_Descricao, QStringLiteral("DESCRICAO"));
    registrarGrade(Grade);
    FirstTabField = E_Id;
  }
  QLineEdit* E_Id;
  QLineEdit* E_Descricao;
  QTableView* Grade;
};

// Shows `w` as the active window with the focus on `campo`.
void focar(QWidget* w, QWidget* campo) {
  // A widget can only take focus in a visible, active window, so the window is shown, exposed and
  // activated first; the exit-check tests rely on the focus really being on the field.
  w->show();
  (void)QTest::qWaitForWindowExposed(w);
  QApplication::setActiveWindow(w);
  campo->setFocus();
}

// setText alone does not emit textEdited, so the signal is emitted by hand to imitate typing;
// afterwards the dataset field holds the typed value.
void digitar(QLineEdit* e, const QString& t) {
  e->setText(t);
  emit e->textEdited(t);
}

// Reads the table through the admin connection, ordered by id, as "id:descricao" strings; a
// separate session sees only committed rows, not the dataset's cache.
QStringList motivos() {
  QStringList r;
  QSqlQuery q(admin());
  q.exec("SELECT id || ':' || descricao FROM kovra.teste_motivo ORDER BY id");
  while (q.next()) r << q.value(0).toString();
  return r;
}

// Fixture: a two-row table and a log table, all three session restrictions cleared, a
// cached-updates dataset with its own update, insert and delete statements, and an editor whose
// commit hook records each operation code, logs it and can be made to throw.
class EditorRegistro : public TesteModulo {
 protected:
  void SetUp() override {
    TesteModulo::SetUp();
    // TRUNCATE runs after CREATE IF NOT EXISTS, so every test starts from rows 1 and 2 and an
    // empty log.
    execAdmin(
        "CREATE TABLE IF NOT EXISTS kovra.teste_motivo (id bigint PRIMARY KEY, descricao text NOT NULL);"
        "CREATE TABLE IF NOT EXISTS kovra.teste_motivo_log (id bigint, operacao int);"
        "GRANT ALL ON kovra.teste_motivo, kovra.teste_motivo_log TO kovra_user;"
        "TRUNCATE kovra.teste_motivo, kovra.teste_motivo_log;"
        "INSERT INTO kovra.teste_motivo VALUES (1, 'Falta de caixas'), (2, 'Quebra da balança');");
    // Each flag is set back to 0 so that a restriction set by an earlier test does not carry over.
    for (const char* f : {"no_insert", "no_update", "no_delete"}) restricao(f, 0);
    q = std::make_unique<ConjuntoDados>();
    q->SQL << "SELECT id, descricao FROM kovra.teste_motivo ORDER BY id";
    // With cached updates, edits stay in the dataset until the editor applies them;
    // atualizacoesPendentes() reports whether any remain.
    q->atualizacoesEmCache = true;
    // The WHERE clauses use :OLD_ID, so an update that changes the id still finds the original
    // row.
    q->objetoAtualizacao = AtualizacaoSQL{
        "UPDATE kovra.teste_motivo SET id = :ID, descricao = :DESCRICAO WHERE id = :OLD_ID",
        "INSERT INTO kovra.teste_motivo (id, descricao) VALUES (:ID, :DESCRICAO)",
        "DELETE FROM kovra.teste_motivo WHERE id = :OLD_ID"};
    q->abrir();
    ed = std::make_unique<Editor>();
    // The hook runs inside the save transaction: when falharCommit makes it throw, its log insert
    // is undone together with the row, which the failure tests check by counting log rows. The
    // code is 0 for a save and 1 for a delete.
    ed->OnCommit = [this](int operacao) {
      commits << operacao;
      executarSql("INSERT INTO kovra.teste_motivo_log (id, operacao) VALUES (:ID, :OP)",
                  {{"ID", q->campo("ID")}, {"OP", operacao}});
      if (falharCommit) throw Erro("falha no gancho");
    };
  }
  // The editor is destroyed before the dataset it points to, then the base fixture tears down.
  void TearDown() override {
    ed.reset();
    q.reset();
    TesteModulo::TearDown();
  }
  // Builds the setter name kovra.pkg_kovra__set_<nome> and passes the value as a bound parameter.
  void restricao(const char* nome, int valor) {
    executarSql(QStringLiteral("SELECT kovra.pkg_kovra__set_%1(:V)").arg(QLatin1String(nome)), {{"V", valor}});
  }
  std::unique_ptr<ConjuntoDados> q;
  std::unique_ptr<Editor> ed;
  QList<int> commits;
  bool falharCommit = false;
};

}  // namespace

TEST_F(EditorRegistro, ClosePromptCancelKeepsTheChangesNoDropsThemYesSaves) {
  // New record, typed, then closed: Cancel keeps the editor open with the typed values.
  dialogos->esperar(TelaEditor).agir([&](QDialog* d) {
    auto* e = static_cast<Editor*>(d);
    digitar(e->E_Id, "3");
    digitar(e->E_Descricao, "Falta de energia");
    EXPECT_FALSE(e->close());
    EXPECT_EQ(q->estado(), ConjuntoDados::Estado::Insercao);
    EXPECT_EQ(q->campo("DESCRICAO").toString(), "Falta de energia");
    EXPECT_TRUE(e->close());
  });
  // Expectations are queued in the order the prompts appear: the first close gets Cancel, the
  // second gets No.
  dialogos->esperar(TipoInteracao::Pergunta, DadosAlterados).responder(QMessageBox::Cancel);
  dialogos->esperar(TipoInteracao::Pergunta, DadosAlterados).responderNao();
  // NovoRegistro blocks while the editor runs, so everything in the agir callback happens before
  // it returns.
  ed->NovoRegistro(q.get());
  // Three registrations: the editor screen at index 0, then the two prompts.
  ASSERT_EQ(dialogos->registradas.size(), 3);
  EXPECT_EQ(dialogos->registradas[1].texto, "Dados alterados. Deseja gravar o registro?");
  EXPECT_EQ(dialogos->registradas[1].tipo, TipoInteracao::Pergunta);
  EXPECT_EQ(dialogos->registradas[2].texto, "Dados alterados. Deseja gravar o registro?");
  // After No, there are still two rows: the new row was discarded rather than cached, and nothing
  // reached the table.
  EXPECT_EQ(q->quantidade(), 2);
  EXPECT_FALSE(q->atualizacoesPendentes());
  EXPECT_EQ(motivos(), QStringList({"1:Falta de caixas", "2:Quebra da balança"}));

  // Yes saves in one transaction with the commit hook (0 = save).
  dialogos->limpar();
  dialogos->esperar(TelaEditor).agir([&](QDialog* d) {
    auto* e = static_cast<Editor*>(d);
    digitar(e->E_Id, "3");
    digitar(e->E_Descricao, "Falta de energia");
    EXPECT_TRUE(e->close());
  });
  dialogos->esperar(TipoInteracao::Pergunta, DadosAlterados).responderSim();
  ed->NovoRegistro(q.get());
  EXPECT_EQ(motivos(), QStringList({"1:Falta de caixas", "2:Quebra da balança", "3:Falta de energia"}));
  EXPECT_EQ(commits, QList<int>({0}));
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.teste_motivo_log WHERE id = 3 AND operacao = 0").toInt(), 1);
  EXPECT_FALSE(q->atualizacoesPendentes());

  // Nothing changed: closing asks nothing.
  dialogos->limpar();
  // Positions on row 1 before opening it for changes.
  q->localizar("ID", 1);
  dialogos->esperar(TelaEditor).agir([&](QDialog* d) { EXPECT_TRUE(d->close()); });
  ed->AlteraRegistro(q.get());
  // Only the editor screen is recorded: with no edits, closing asks nothing.
  EXPECT_EQ(dialogos->registradas.size(), 1);
}

TEST_F(EditorRegistro, DeletePromptAndHook) {
  q->localizar("ID", 2);
  // No leaves the row in place and calls no hook.
  dialogos->esperar(TipoInteracao::Pergunta, "Deseja excluir registro?").responderNao();
  ed->ExcluiRegistro(q.get());
  EXPECT_EQ(dialogos->textos(), QStringList({"Deseja excluir registro?"}));
  EXPECT_EQ(motivos().size(), 2);
  EXPECT_TRUE(commits.isEmpty());

  dialogos->esperar(TipoInteracao::Pergunta, "Deseja excluir registro?").responderSim();
  ed->ExcluiRegistro(q.get());
  EXPECT_EQ(motivos(), QStringList({"1:Falta de caixas"}));
  // The hook receives 1 for a delete.
  EXPECT_EQ(commits, QList<int>({1}));
  EXPECT_FALSE(q->atualizacoesPendentes());

  // A failing delete rolls back and cancels the cache: the row is back on the screen.
  falharCommit = true;
  q->localizar("ID", 1);
  dialogos->esperar(TipoInteracao::Pergunta, "Deseja excluir registro?").responderSim();
  EXPECT_THROW(ed->ExcluiRegistro(q.get()), Erro);
  EXPECT_EQ(motivos(), QStringList({"1:Falta de caixas"}));
  // Row 1 is back in the dataset and no cached delete remains.
  EXPECT_EQ(q->quantidade(), 1);
  EXPECT_FALSE(q->atualizacoesPendentes());
  // The single delete entry is the one from the earlier delete of row 2; the failing delete's log
  // insert was rolled back with it.
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.teste_motivo_log WHERE operacao = 1").toInt(), 1);
}

TEST_F(EditorRegistro, FailingSaveRollsBackAndKeepsTheEditorOpen) {
  // The hook fails after the row was written: the write is undone, the row stays in editing.
  q->localizar("ID", 1);
  falharCommit = true;
  dialogos->esperar(TelaEditor).agir([&](QDialog* d) {
    auto* e = static_cast<Editor*>(d);
    digitar(e->E_Descricao, "Falta de caixas vazias");
    EXPECT_FALSE(e->close());  // save on close fails: the editor stays open
    EXPECT_EQ(q->estado(), ConjuntoDados::Estado::Edicao);
    EXPECT_EQ(q->campo("DESCRICAO").toString(), "Falta de caixas vazias");
    // The table still has the old description, so the row write itself was rolled back, not only
    // the hook's log insert.
    EXPECT_EQ(motivos().first(), "1:Falta de caixas");
    EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.teste_motivo_log").toInt(), 0);
    // The error reached the error dialog.
    EXPECT_EQ(dialogos->registradas.last().tipo, "TF_Erro");
    // Fixed: saved.
    falharCommit = false;
    // A successful save through the button ends the dialog with Accepted, which AlteraRegistro
    // then returns.
    e->B_Grava->click();
    EXPECT_EQ(e->result(), QDialog::Accepted);
  });
  // Queued in the order of the flow: the close prompt answered Yes, then the error dialog carrying
  // the hook's message.
  dialogos->esperar(TipoInteracao::Pergunta, DadosAlterados).responderSim();
  dialogos->esperar("TF_Erro", "falha no gancho");
  EXPECT_EQ(ed->AlteraRegistro(q.get()), QDialog::Accepted);
  EXPECT_EQ(motivos().first(), "1:Falta de caixas vazias");
  // No transaction is left open after the failed save and the successful one.
  EXPECT_FALSE(Database1().emTransacao());

  // A duplicate key: the database refuses, nothing is written, the new row stays in editing.
  commits.clear();
  // From here the editor is driven directly rather than run as a dialog: MainTable is set by hand,
  // then Novo and Grava.
  ed->MainTable = q.get();
  ed->Novo();
  digitar(ed->E_Id, "2");
  digitar(ed->E_Descricao, "Repetido");
  // Id 2 already exists, so the database rejects the insert with ErroBanco before the hook runs;
  // commits stays empty and the row stays in editing.
  EXPECT_THROW(ed->Grava(), ErroBanco);
  EXPECT_TRUE(commits.isEmpty());
  EXPECT_EQ(q->estado(), ConjuntoDados::Estado::Edicao);
  EXPECT_EQ(motivos().size(), 2);
  // Only the id is changed; the description typed before the failure is kept and saved with it.
  digitar(ed->E_Id, "4");
  ed->Grava();
  EXPECT_EQ(motivos().last(), "4:Repetido");
  EXPECT_EQ(commits, QList<int>({0}));
}

TEST_F(EditorRegistro, SessionRestrictions) {
  // May not update: only "&Sair" works, grids and fields are read-only, nothing to ask on close.
  restricao("no_update", 1);
  q->localizar("ID", 1);
  dialogos->esperar(TelaEditor).agir([&](QDialog* d) {
    auto* e = static_cast<Editor*>(d);
    // NO_Update reflects the session flag that was set before opening.
    EXPECT_TRUE(e->NO_Update);
    EXPECT_FALSE(e->B_Novo->isEnabled());
    EXPECT_FALSE(e->B_Grava->isEnabled());
    EXPECT_FALSE(e->Grava1->isEnabled());
    EXPECT_TRUE(e->B_Sair->isEnabled());
    EXPECT_TRUE(e->Sair1->isEnabled());
    EXPECT_EQ(e->Grade->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(e->E_Descricao->isReadOnly());
    // The dataset stays in browse state: opening for changes did not put it into edit mode.
    EXPECT_EQ(q->estado(), ConjuntoDados::Estado::Navegacao);
    // Saving a changed row is refused by the code too.
    q->definirCampo("DESCRICAO", "Alterado");
    EXPECT_THROW(e->Grava(), Abortar);
    // Dropping the change leaves nothing to ask about on the close that follows.
    q->cancelar();
    EXPECT_TRUE(e->close());
  });
  dialogos->esperar(TipoInteracao::Aviso, "Usuário sem permissão para alterar registros.");
  ed->AlteraRegistro(q.get());
  EXPECT_EQ(dialogos->textos().last(), "Usuário sem permissão para alterar registros.");
  // The read-only opening stored the widgets' earlier states so that a later opening can restore
  // them.
  EXPECT_GT(ed->SavedObjectsCount(), 0);

  // The next opening for a new record restores the saved states.
  restricao("no_update", 0);
  dialogos->limpar();
  dialogos->esperar(TelaEditor).agir([&](QDialog* d) {
    auto* e = static_cast<Editor*>(d);
    EXPECT_TRUE(e->B_Grava->isEnabled());
    EXPECT_NE(e->Grade->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(e->E_Descricao->isReadOnly());
  });
  ed->NovoRegistro(q.get());
  // Restoring the states empties the saved list.
  EXPECT_EQ(ed->SavedObjectsCount(), 0);
  EXPECT_EQ(q->quantidade(), 2);  // the empty new row was cancelled after the editor closed

  // May not insert / delete: refused before anything happens.
  restricao("no_insert", 1);
  restricao("no_delete", 1);
  dialogos->limpar();
  dialogos->esperar(TipoInteracao::Aviso, "Usuário sem permissão para incluir registros.");
  // Each refusal throws Abortar before any editor opens, and only the warning is recorded; the
  // table keeps both rows.
  EXPECT_THROW(ed->NovoRegistro(q.get()), Abortar);
  EXPECT_EQ(dialogos->textos(), QStringList({"Usuário sem permissão para incluir registros."}));
  dialogos->limpar();
  dialogos->esperar(TipoInteracao::Aviso, "Usuário sem permissão para excluir registros.");
  EXPECT_THROW(ed->ExcluiRegistro(q.get()), Abortar);
  EXPECT_EQ(dialogos->textos(), QStringList({"Usuário sem permissão para excluir registros."}));
  EXPECT_EQ(motivos().size(), 2);
}

TEST_F(EditorRegistro, ExitCheckOfTheFocusedFieldRunsOnceBeforeSaving) {
  int checagens = 0;
  // Attaches a check to the description field that counts its calls and refuses an empty text with
  // a warning and abortar.
  ed->definirValidacaoSaida(ed->E_Descricao, [&] {
    ++checagens;
    if (ed->E_Descricao->text().trimmed().isEmpty()) {
      aviso("Informe a descrição!");
      abortar();
    }
  });
  ed->MainTable = q.get();
  q->localizar("ID", 1);
  ed->Altera();
  // The focus must really be on the description so that Grava has a focused field whose check it
  // runs.
  focar(ed.get(), ed->E_Descricao);
  digitar(ed->E_Descricao, "");
  dialogos->esperar(TipoInteracao::Aviso, "Informe a descrição!");
  EXPECT_THROW(ed->Grava(), Abortar);  // the refusal stops the save...
  EXPECT_EQ(checagens, 1);             // ...called once, directly, not again by the focus leaving
  EXPECT_EQ(dialogos->textos(), QStringList({"Informe a descrição!"}));
  // After the refusal, the focus stays on the refused field.
  EXPECT_EQ(ed->focusWidget(), ed->E_Descricao);
  EXPECT_EQ(motivos().first(), "1:Falta de caixas");
  digitar(ed->E_Descricao, "Falta de gelo");
  ed->Grava();
  // The second save runs the check once more, for two calls in total.
  EXPECT_EQ(checagens, 2);
  EXPECT_EQ(motivos().first(), "1:Falta de gelo");
  // Hides the window shown by focar before the fixture destroys the editor.
  ed->hide();
}

// Opening read-only twice must not overwrite the saved states with the already disabled ones; the
// later writable opening must still find B_Grava, Grava1 and the field enabled.
TEST_F(EditorRegistro, SecondReadOnlyOpeningKeepsTheStatesToRestore) {
  restricao("no_update", 1);
  q->localizar("ID", 1);
  for (int i = 0; i < 2; ++i) {
    // Each opening is closed at once; B_Grava stays disabled after each one.
    dialogos->esperar(TelaEditor).agir([](QDialog* d) { d->close(); });
    ed->AlteraRegistro(q.get());
    EXPECT_FALSE(ed->B_Grava->isEnabled());
  }
  restricao("no_update", 0);
  dialogos->esperar(TelaEditor).agir([](QDialog* d) {
    auto* e = static_cast<Editor*>(d);
    EXPECT_TRUE(e->B_Grava->isEnabled());
    EXPECT_TRUE(e->Grava1->isEnabled());
    EXPECT_FALSE(e->E_Descricao->isReadOnly());
  });
  ed->NovoRegistro(q.get());
}

// Runs without the fixture: it installs its own scripted dialog handler and puts the Qt one back
// at the end.
TEST(DialogoOkCancela, ExitCheckThatRefusesKeepsTFilter5Open) {
  TFilter5 d;
  auto* campo = new QLineEdit(d.corpo());
  auto* outro = new QLineEdit(d.corpo());
  (void)outro;
  auto roteiro = std::make_shared<DialogosRoteiro>();
  definirDialogos(roteiro);
  d.definirValidacaoSaida(campo, [campo] {
    if (campo->text().isEmpty()) {
      aviso("Campo obrigatório!");
      abortar();
    }
  });
  focar(&d, campo);
  roteiro->esperar(TipoInteracao::Aviso, "Campo obrigatório!");
  // OK with an empty field runs the check, which warns and aborts, so the dialog stays visible
  // with the focus still on the field.
  d.B_OK->click();
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(roteiro->textos(), QStringList({"Campo obrigatório!"}));
  EXPECT_EQ(d.focusWidget(), campo);
  campo->setText("1");
  d.B_OK->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Accepted);
  // verificarFim confirms that every queued expectation was used.
  roteiro->verificarFim();
  // Putting the Qt handler back keeps later tests from using this script.
  definirDialogos(std::make_shared<DialogosQt>());
}
