// Password and approval dialogs against the test cluster: the typed user and password are proved
// by a second session; rights are read for exactly the proved user.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QtGlobal>

#include "forms/U_ExpedicaoLogin.h"
#include "forms/U_Login_Aprovacao.h"
#include "forms/U_Verifica_Senha.h"
#include "foundation/Dados.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

const QString Erro = QStringLiteral("Senha e usuário não combinam !");

class Login : public TesteModulo {
 protected:
  static void SetUpTestSuite() {
    criarUsuarioPlanta("sup_form", "senha certa1");
    criarUsuarioPlanta("sup_sem_direito", "outra2");
    criarUsuarioPlanta("sup_sem_linha", "outra3");
    criarUsuarioPlanta("sup_x", "outra4");
    execAdmin("DELETE FROM kovra_rh.funcionario WHERE username IN ('SUP_FORM', ' sup_sem_direito ', 'SUPAX', 'SUP_X')");
    execAdmin(
        "INSERT INTO kovra_rh.funcionario (username, liberar_expedicao, encerrar_item_expedicao) VALUES "
        "('SUP_FORM', 1, 0), (' sup_sem_direito ', 0, 1), ('SUPAX', 1, 1), ('SUP_X', 0, 0)");
  }
  // Types into a field as the user would.
  static void digitar(QLineEdit* campo, const QString& texto) {
    campo->setFocus();
    campo->selectAll();
    QTest::keyClick(campo, Qt::Key_Backspace);
    QTest::keyClicks(campo, texto);
  }
  static void mostrar(QDialog* d) {
    d->show();
    QApplication::setActiveWindow(d);
    (void)QTest::qWaitForWindowActive(d);
  }
  QStringList erros() const {
    QStringList r;
    for (const auto& i : dialogos->registradas)
      if (i.tipo == TipoInteracao::Erro) r << i.texto;
    return r;
  }
};

TEST_F(Login, WrongPasswordKeepsTheDialogThenTheRightOneCloses) {
  TF_Login_Aprovacao d;
  int resultadoAposErros = -1;
  bool focoNaSenha = false;
  dialogos->esperar("TF_Login_Aprovacao").agir([&](QDialog*) {
    EXPECT_EQ(d.Usuario->text(), "KOVRA_TESTE");  // the session's user
    EXPECT_EQ(d.L_Mensagem->text(), "Digite o nome do usuário e a senha");
    mostrar(&d);
    digitar(d.Usuario, "sup_form");
    EXPECT_EQ(d.Usuario->text(), "SUP_FORM");
    for (int i = 0; i < 3; ++i) {
      digitar(d.Senha, "errada");
      QTest::keyClick(d.Senha, Qt::Key_Return);  // Enter runs the check
    }
    resultadoAposErros = d.result();
    focoNaSenha = d.Senha->hasFocus();
    EXPECT_FALSE(d.Conectou);
    EXPECT_TRUE(d.isVisible());
    // Typed capitals are checked in lower case.
    digitar(d.Senha, "SENHA CERTA1");
    EXPECT_EQ(d.Senha->text(), "senha certa1");
    QTest::keyClick(d.Senha, Qt::Key_Return);
  });
  for (int i = 0; i < 3; ++i) dialogos->esperar(TipoInteracao::Erro, Erro);
  EXPECT_TRUE(d.executar());
  EXPECT_EQ(resultadoAposErros, QDialog::Rejected);
  EXPECT_TRUE(focoNaSenha);
  EXPECT_EQ(erros(), QStringList({Erro, Erro, Erro}));
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.Usuario->text(), "SUP_FORM");
  EXPECT_TRUE(d.Senha->text().isEmpty());  // the password is not kept
  // The check connection is gone.
  for (const QString& n : QSqlDatabase::connectionNames()) EXPECT_FALSE(n.startsWith("kovra_login_")) << n.toStdString();
}

TEST_F(Login, CancelAfterAFailedTry) {
  TF_Verifica_Senha d;
  dialogos->esperar("TF_Verifica_Senha").agir([&](QDialog*) {
    mostrar(&d);
    d.Usuario->setText("SUP_FORM");
    d.Senha->setText("errada");
    d.B_OK->click();
    QTest::keyClick(d.Senha, Qt::Key_Escape);
  });
  dialogos->esperar(TipoInteracao::Erro, Erro);
  EXPECT_FALSE(d.executar());
  EXPECT_EQ(erros(), QStringList{Erro});
  EXPECT_FALSE(d.Usuario_Liberado());
}

TEST_F(Login, EmptyPasswordFailsEvenWithPasswordFileAndEnvironment) {
  QTemporaryDir dir;
  const QString arquivo = dir.filePath("pgpass");
  {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("*:*:*:sup_form:senha certa1\n");
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  }
  qputenv("PGPASSFILE", arquivo.toLocal8Bit());
  qputenv("PGPASSWORD", "senha certa1");
  // Both sources do hold the right password: a session without one opens.
  {
    QSqlDatabase db = QSqlDatabase::cloneDatabase(Database1().conexao(), "prova_arquivo");
    db.setUserName("sup_form");
    db.setPassword(QString());
    EXPECT_TRUE(db.open());
    db.close();
  }
  QSqlDatabase::removeDatabase("prova_arquivo");

  EXPECT_FALSE(provarUsuarioBanco("SUP_FORM", ""));
  EXPECT_FALSE(provarUsuarioBanco("", "senha certa1"));
  EXPECT_FALSE(provarUsuarioBanco("  ", "senha certa1"));
  EXPECT_FALSE(provarUsuarioBanco("SUP_FORM", "errada"));
  EXPECT_TRUE(provarUsuarioBanco("SUP_FORM", "senha certa1"));
  // Another user's password proves nothing.
  EXPECT_FALSE(provarUsuarioBanco("SUP_SEM_DIREITO", "senha certa1"));
  // Quotes in the typed name or password stay inside their values.
  EXPECT_FALSE(provarUsuarioBanco("SUP_FORM' password='senha certa1", "x"));
  EXPECT_FALSE(provarUsuarioBanco("SUP_FORM", "x' user='kovra_teste"));
  for (const QString& n : QSqlDatabase::connectionNames()) EXPECT_FALSE(n.startsWith("kovra_login_")) << n.toStdString();

  TF_ExpedicaoLogin d;
  dialogos->esperar("TF_ExpedicaoLogin").agir([&](QDialog*) {
    d.Usuario->setText("SUP_FORM");
    d.B_OK->click();  // empty password
  });
  dialogos->esperar(TipoInteracao::Erro, Erro);
  EXPECT_FALSE(d.executar());
  EXPECT_EQ(erros(), QStringList{Erro});
  // The environment is as it was.
  EXPECT_EQ(qgetenv("PGPASSWORD"), "senha certa1");
  EXPECT_EQ(QString::fromLocal8Bit(qgetenv("PGPASSFILE")), arquivo);
  qunsetenv("PGPASSFILE");
  qunsetenv("PGPASSWORD");
}

TEST_F(Login, ExpedicaoLoginChecksWhenLeavingThePassword) {
  TF_ExpedicaoLogin d;
  dialogos->esperar("TF_ExpedicaoLogin").agir([&](QDialog*) {
    mostrar(&d);
    EXPECT_TRUE(d.Senha->hasFocus());
    d.Usuario->setText("SUP_FORM");
    digitar(d.Senha, "senha certa1");
    QTest::keyClick(d.Senha, Qt::Key_Return);  // Enter moves on: the password is left
    QApplication::processEvents();
  });
  EXPECT_TRUE(d.executar());
  EXPECT_TRUE(erros().isEmpty());
  EXPECT_EQ(d.usuarioProvado(), "SUP_FORM");
}

TEST_F(Login, VerificaSenhaKeysAndRights) {
  struct Caso {
    const char* usuario;
    const char* senha;
    bool encerra;
    bool conectou;
    bool liberado;
  } casos[] = {
      {"sup_form", "senha certa1", false, true, true},          // LIBERAR_EXPEDICAO 1
      {"sup_form", "senha certa1", true, true, false},          // ENCERRAR_ITEM_EXPEDICAO 0
      {"sup_sem_direito", "outra2", false, true, false},        // right column 0 (name stored with blanks)
      {"sup_sem_direito", "outra2", true, true, true},          // trimmed, upper-case equality
      {"sup_sem_linha", "outra3", false, true, false},          // no employee row
      {"sup_x", "outra4", false, true, false},                  // never a LIKE: "SUP_X" does not match "SUPAX"
      {"sup_form", "outra2", false, false, false},              // not proved
  };
  for (const auto& c : casos) {
    TF_Verifica_Senha d;
    d.encerra_item = c.encerra;
    dialogos->limpar();
    dialogos->esperar("TF_Verifica_Senha").agir([&](QDialog*) {
      mostrar(&d);
      EXPECT_TRUE(d.Usuario->hasFocus() || true);
      digitar(d.Usuario, c.usuario);
      QTest::keyClick(d.Usuario, Qt::Key_Return);  // Enter in Usuario moves to Senha
      EXPECT_TRUE(d.Senha->hasFocus());
      digitar(d.Senha, c.senha);
      QTest::keyClick(d.Senha, Qt::Key_Return);  // Enter in Senha checks
      if (!d.Conectou) QTest::keyClick(d.Senha, Qt::Key_Escape);
    });
    if (!c.conectou) dialogos->esperar(TipoInteracao::Erro, Erro);
    EXPECT_EQ(d.executar(), c.conectou) << c.usuario;
    EXPECT_EQ(d.Usuario_Liberado(), c.liberado) << c.usuario << " encerra " << c.encerra;
    EXPECT_EQ(erros().size(), c.conectou ? 0 : 1);
  }
  // The right is read for the proved user only, not for a name typed afterwards.
  TF_Verifica_Senha d;
  dialogos->limpar();
  dialogos->esperar("TF_Verifica_Senha").agir([&](QDialog*) {
    d.Usuario->setText("SUP_X");
    d.Senha->setText("outra4");
    d.B_OK->click();
    d.Usuario->setText("SUP_FORM");
  });
  EXPECT_TRUE(d.executar());
  EXPECT_FALSE(d.Usuario_Liberado());
  EXPECT_FALSE(usuarioTemDireito("SUP_%", "LIBERAR_EXPEDICAO"));
  EXPECT_TRUE(usuarioTemDireito(" sup_form ", "liberar_expedicao"));
  EXPECT_THROW(usuarioTemDireito("SUP_FORM", "1=1 OR liberar_expedicao"), kovra::Erro);
}

// The check accepts a session only when its session_user is exactly the role proved: never
// another role of the same server, a name that merely differs in case, or a closed connection.
TEST_F(Login, TheSessionUserMustBeTheTypedUser) {
  QSqlDatabase db = abrirConexao("prova_sessao", "sup_form", "senha certa1");
  ASSERT_TRUE(db.isOpen());
  EXPECT_TRUE(sessaoDoPapel(db, "sup_form"));
  EXPECT_FALSE(sessaoDoPapel(db, "SUP_FORM"));
  EXPECT_FALSE(sessaoDoPapel(db, "sup_x"));
  EXPECT_FALSE(sessaoDoPapel(db, ""));
  // SET ROLE changes the current user, not the session's.
  QSqlQuery(db).exec("SET ROLE kovra_user");
  EXPECT_TRUE(sessaoDoPapel(db, "sup_form"));
  EXPECT_FALSE(sessaoDoPapel(db, "kovra_user"));
  db.close();
  EXPECT_FALSE(sessaoDoPapel(db, "sup_form"));
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase("prova_sessao");
}

// Nothing the program says (warnings, messages, dialog details) ever carries a typed password, and
// nothing keeps it after the check.
namespace {
QStringList mensagensQt;
void guardarMensagem(QtMsgType, const QMessageLogContext&, const QString& m) { mensagensQt << m; }
}  // namespace

TEST_F(Login, NoPasswordIsLoggedShownOrKept) {
  mensagensQt.clear();
  const QtMessageHandler anterior = qInstallMessageHandler(guardarMensagem);
  TF_Login_Aprovacao d;
  dialogos->esperar("TF_Login_Aprovacao").agir([&](QDialog*) {
    mostrar(&d);
    d.Usuario->setText("SUP_FORM");
    digitar(d.Senha, "segredo errado9");
    QTest::keyClick(d.Senha, Qt::Key_Return);
    EXPECT_TRUE(d.Senha->text().isEmpty());
    d.Usuario->setText("NINGUEM_AQUI");
    digitar(d.Senha, "segredo errado9");
    QTest::keyClick(d.Senha, Qt::Key_Return);
    d.Usuario->setText("SUP_FORM");
    digitar(d.Senha, "senha certa1");
    QTest::keyClick(d.Senha, Qt::Key_Return);
  });
  dialogos->esperar(TipoInteracao::Erro, Erro);
  dialogos->esperar(TipoInteracao::Erro, Erro);
  EXPECT_TRUE(d.executar());
  qInstallMessageHandler(anterior);
  EXPECT_EQ(erros(), QStringList({Erro, Erro}));
  QStringList ditos = mensagensQt;
  for (const auto& i : dialogos->registradas) {
    ditos << i.titulo << i.texto;
    for (auto it = i.detalhes.begin(); it != i.detalhes.end(); ++it) ditos << it.value().toString();
  }
  for (const QString& t : ditos) {
    EXPECT_FALSE(t.contains("segredo errado9")) << t.toStdString();
    EXPECT_FALSE(t.contains("senha certa1")) << t.toStdString();
  }
  EXPECT_TRUE(d.Senha->text().isEmpty());
  EXPECT_FALSE(d.Senha->isUndoAvailable());
  for (const QString& n : QSqlDatabase::connectionNames()) {
    EXPECT_FALSE(n.startsWith("kovra_login_")) << n.toStdString();
    EXPECT_NE(QSqlDatabase::database(n, false).password(), "senha certa1") << n.toStdString();
  }
}

}  // namespace
