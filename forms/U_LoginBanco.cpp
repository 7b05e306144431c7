/*
 * Implements database-login dialogs that prove a user by opening a second, throw-away PostgreSQL
 * session with the typed name and password. The user name is lowered to a role with
 * papelDoUsuario. The module connection is cloned under a unique name, its options are stripped of
 * credential sources, it is opened and checked with sessaoDoPapel, and then it is closed and
 * removed. TF_LoginBanco wraps this in a dialog. executar resets state and pre-fills the user,
 * verificar runs the check and accepts or reports, and teclaPressionada routes Enter keys.
 * Subclasses change the Enter behaviour and the initial focus through the two virtuals.
 */
#include "forms/U_LoginBanco.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QVBoxLayout>

#include "forms/TeclasFormulario.h"
#include "forms/U_Global_Form.h"
#include "foundation/Dados.h"
#include "foundation/Dialogos.h"
#include "foundation/Erros.h"
#include "foundation/U_Datamodule_Library.h"

namespace kovra {

// For example, " Admin " becomes "admin".
QString papelDoUsuario(const QString& usuario) { return usuario.trimmed().toLower(); }

namespace {

// The module connection's options without anything that names a user, password or source of one.
QString opcoesSemCredenciais(const QString& opcoes) {
  // Any part whose key (text before "=", trimmed and lower-cased) is one of these is dropped, so
  // no option can supply or select credentials.
  static const QStringList proibidas = {QStringLiteral("passfile"), QStringLiteral("password"),
                                        QStringLiteral("user"), QStringLiteral("service"),
                                        QStringLiteral("require_auth")};
  QStringList mantidas;
  // For example, "sslmode=require;user=x" keeps "sslmode=require", then gains "passfile=/dev/null"
  // and "connect_timeout=10".
  for (const QString& parte : opcoes.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString nome = parte.section(QLatin1Char('='), 0, 0).trimmed().toLower();
    if (!proibidas.contains(nome)) mantidas << parte.trimmed();
  }
  mantidas << QStringLiteral("passfile=/dev/null");
  // A caller's own timeout is kept; the check is a case-insensitive substring test over the whole
  // option string.
  if (!opcoes.contains(QLatin1String("connect_timeout"), Qt::CaseInsensitive))
    mantidas << QStringLiteral("connect_timeout=10");
  return mantidas.join(QLatin1Char(';'));
}

}  // namespace

bool sessaoDoPapel(const QSqlDatabase& db, const QString& papel) {
  if (!db.isOpen() || papel.isEmpty()) return false;
  QSqlQuery q(db);
  // A failed query or an empty result counts as a mismatch; the comparison is exact, so the role
  // must already be in lower case.
  const bool igual = q.exec(QStringLiteral("SELECT session_user::text")) && q.next() && q.value(0).toString() == papel;
  // Releases the active result before the query object and connection go away.
  q.finish();
  return igual;
}

bool provarUsuarioBanco(const QString& usuario, const QString& senha) {
  const QString papel = papelDoUsuario(usuario);
  // Refused before any connection is made, so libpq never gets the chance to look for a password
  // elsewhere.
  if (papel.isEmpty() || senha.isEmpty()) return false;
  // The UUID makes the name unique, so two checks never share or replace each other's registered
  // connection.
  const QString nome = QStringLiteral("kovra_login_") + QUuid::createUuid().toString(QUuid::Id128);
  bool provado = false;
  try {
    QSqlDatabase principal = Database1().conexao();
    {
      QSqlDatabase db = clonarConexao(principal, nome);
      db.setUserName(papel);
      db.setPassword(senha);
      db.setConnectOptions(opcoesSemCredenciais(principal.connectOptions()));
      // The typed password is always given (never empty here), so libpq never falls back on
      // PGPASSWORD; the password file is named as none. The process environment is left alone: other
      // threads of the program may be reading it.
      const bool abriu = db.open();
      // The password is wiped from the connection object as soon as the open attempt is over,
      // whether or not it succeeded.
      db.setPassword(QString());
      if (abriu) provado = sessaoDoPapel(db, papel);
      db.close();
    }
  } catch (...) {
    // Any exception counts as "not proved", which keeps the header's promise that the check never
    // raises.
    provado = false;
  }
  // Runs on every path, including after an exception, so no connection under this name stays
  // registered.
  removerConexao(nome);
  return provado;
}

TF_LoginBanco::TF_LoginBanco(QWidget* pai) : TFilter(pai) {
  setWindowTitle(QStringLiteral("Login"));
  // Same naming scheme as the check connections; the destructor removes this name if it was ever
  // registered.
  Database_Login = QStringLiteral("kovra_login_") + QUuid::createUuid().toString(QUuid::Id128);
  auto principal = new QVBoxLayout(corpo());
  principal->setContentsMargins(0, 0, 0, 0);
  L_Mensagem = new QLabel(QStringLiteral("Digite o nome do usuário e a senha"), corpo());
  L_Mensagem->setObjectName(QStringLiteral("L_Mensagem"));
  principal->addWidget(L_Mensagem);
  auto campos = new QFormLayout;
  Usuario = new QLineEdit(corpo());
  Usuario->setObjectName(QStringLiteral("Usuario"));
  Senha = new QLineEdit(corpo());
  Senha->setObjectName(QStringLiteral("Senha"));
  Senha->setEchoMode(QLineEdit::Password);
  Senha->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
  Senha->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
  campos->addRow(QStringLiteral("Usuário"), Usuario);
  campos->addRow(QStringLiteral("Senha"), Senha);
  principal->addLayout(campos);
  // Tab order: user, password, then the buttons.
  setTabOrder(Usuario, Senha);
  // B_OK and B_Cancela come from TFilter and are expected to exist once the base constructor has
  // run.
  setTabOrder(Senha, B_OK);
  setTabOrder(B_OK, B_Cancela);

  // The user name shows and keeps upper case; typed password letters become lower case.
  connect(Usuario, &QLineEdit::textEdited, this, [this](const QString& t) {
    protegido([&] {
      const int c = Usuario->cursorPosition();
      Usuario->setText(t.toUpper());
      Usuario->setCursorPosition(c);
    });
  });
  // Upper-cases again when editing ends, covering any text that reached the field without a
  // textEdited signal.
  connect(Usuario, &QLineEdit::editingFinished, this,
          [this] { protegido([this] { Usuario->setText(Usuario->text().toUpper()); }); });
  connect(Senha, &QLineEdit::textEdited, this, [this](const QString& t) {
    protegido([&] {
      const int c = Senha->cursorPosition();
      Senha->setText(t.toLower());
      Senha->setCursorPosition(c);
    });
  });

  // The menu entry "&Sair" (Esc) cancels.
  PopupMenu1 = new QMenu(this);
  Sair1 = new QAction(QStringLiteral("&Sair"), this);
  Sair1->setObjectName(QStringLiteral("Sair1"));
  Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
  PopupMenu1->addAction(Sair1);
  // Adding the action to the dialog itself makes the Esc shortcut work while the popup menu is
  // closed.
  addAction(Sair1);
  connect(Sair1, &QAction::triggered, this, [this] { protegido([this] { cancelar(); }); });
}

TF_LoginBanco::~TF_LoginBanco() {
  Senha->setText(QString());  // also forgets the field's undo history
  if (QSqlDatabase::contains(Database_Login)) QSqlDatabase::removeDatabase(Database_Login);
}

void TF_LoginBanco::verificar() {
  // Re-entrancy guard: a second Enter or click during a slow check is ignored.
  if (m_verificando) return;
  m_verificando = true;
  struct Fim {
    bool& f;
    // The destructor clears the guard on every exit, including return paths and exceptions.
    ~Fim() { f = false; }
  } fim{m_verificando};
  Usuario->setText(Usuario->text().toUpper());
  const QString usuario = Usuario->text().trimmed();
  QString senha = Senha->text();
  // The field is cleared before the check, so the password is gone from the dialog even if the
  // check throws.
  Senha->setText(QString());  // also forgets the field's undo history
  const bool provado = provarUsuarioBanco(usuario, senha);
  // Overwrites the local copy's characters before clear() releases its buffer.
  senha.fill(QLatin1Char('\0'));
  senha.clear();
  if (provado) {
    Conectou = true;
    m_usuarioProvado = usuario;
    // accept() ends the modal loop, so executar then returns Conectou as true.
    accept();
    return;
  }
  Conectou = false;
  m_usuarioProvado.clear();
  erro(QStringLiteral("Senha e usuário não combinam !"));
  Senha->setFocus();
}

void TF_LoginBanco::cancelar() { reject(); }

bool TF_LoginBanco::executar() {
  // On show: the session's user, no check yet.
  Conectou = false;
  m_usuarioProvado.clear();
  Usuario->setText(UsuarioBanco());
  Senha->setText(QString());  // also forgets the field's undo history
  Interacao i;
  i.tipo = nomeClasseFormulario(this);
  i.titulo = windowTitle();
  i.texto = L_Mensagem->text();
  // The dialog's own result is ignored; only Conectou, set by verificar, decides the return value.
  executarDialogo(this, i);
  return Conectou;
}

void TF_LoginBanco::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Done after the base show handling so the focus set here is the one that remains.
  if (focaSenhaAoMostrar()) Senha->setFocus();
}

bool TF_LoginBanco::teclaPressionada(QWidget* foco, QKeyEvent* e) {
  if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
  // Alt+Enter and Ctrl+Enter are left to other handlers.
  if (e->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) return false;
  if (foco == B_OK) {
    verificar();
    return true;
  }
  if (foco == B_Cancela) {
    cancelar();
    return true;
  }
  // Enter in any other field advances focus instead of submitting.
  moverParaProximo(this, foco);
  return true;
}

}  // namespace kovra
