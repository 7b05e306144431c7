#pragma once
// The password and approval dialogs ("Login"): a person proves who he is with a database user
// name and password, checked by opening a second, separate database session with them.
//
//   TF_ExpedicaoLogin    opening the loading station, the tax-registration release
//   TF_Login_Aprovacao   load closing
//   TF_Verifica_Senha    maximum-load release and the releases at the loading station, with
//                        the right check Usuario_Liberado
//
// How the check works (provarUsuarioBanco):
//  - The user name is shown and kept in upper case, as the ERP writes user names. PostgreSQL role
//    names are lower case, so the session is opened for the typed name in lower case; the session's
//    own user (session_user) must then be exactly that role.
//  - Typed password letters are turned into lower case (the ERP's rule for these dialogs).
//  - An empty user name or password is refused without trying: libpq would otherwise take a
//    password from a password file or the environment. The attempt itself also ignores both: the
//    typed password is always given to the connection, which names no password file
//    (passfile=/dev/null), so neither PGPASSWORD nor a password file is ever consulted.
//  - The connection has a unique name and is closed and removed at once; the password is never
//    logged, shown or kept (the field is emptied after every try).
//  - A server that trusts a plant user without a password cannot be detected by this client
//    library; the clusters the project creates require passwords, and a plant's must too.
#include <QString>

#include "forms/U_Filter.h"

class QLabel;
class QSqlDatabase;
class QLineEdit;
class QKeyEvent;
class QMenu;
class QAction;

namespace kovra {

// Opens and closes a second session on the module's database (Database1's server and database)
// as `usuario` with `senha`. True only when the session opened with that password and its
// session_user is the role of `usuario`. Never raises.
bool provarUsuarioBanco(const QString& usuario, const QString& senha);
// Whether the session of an open connection is exactly the role `papel` (its session_user, which
// SET ROLE does not change).
bool sessaoDoPapel(const QSqlDatabase& db, const QString& papel);
// The PostgreSQL role of a user name as the ERP writes it (trimmed, lower case).
QString papelDoUsuario(const QString& usuario);

// The common part of the three dialogs, on the OK/Cancel dialog base.
class TF_LoginBanco : public TFilter {
  Q_OBJECT
 public:
  explicit TF_LoginBanco(QWidget* pai = nullptr);
  ~TF_LoginBanco() override;

  QLabel* L_Mensagem = nullptr;
  QLineEdit* Usuario = nullptr;
  QLineEdit* Senha = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* Sair1 = nullptr;
  // True after a successful check; false when the dialog opens.
  bool Conectou = false;
  // The name of the check connection (unique per dialog).
  QString Database_Login;

  // "&OK" runs the check, "&Cancela" cancels.
  void B_OKClick() override { verificar(); }
  void B_CancelaClick() override { cancelar(); }
  bool FormKeyPress(QWidget* foco, QKeyEvent* e) override { return teclaPressionada(foco, e); }

  // The check ("&OK"): closes the dialog when the user is proved, otherwise shows
  // "Senha e usuário não combinam !", puts the focus on Senha and stays.
  void verificar();
  // Cancel ("&Cancela", "&Sair", Esc): closes; Conectou keeps its value.
  void cancelar();
  // The user proved by the last successful check (upper case, trimmed); empty otherwise.
  QString usuarioProvado() const { return m_usuarioProvado; }

  // Shows the dialog modally through the dialog seam (user name := the session's database user,
  // Conectou := false first); returns Conectou.
  bool executar();

 protected:
  void showEvent(QShowEvent* e) override;
  // Key preview of the dialog: Enter moves on (TFilter's behaviour) unless a dialog says otherwise.
  virtual bool teclaPressionada(QWidget* foco, QKeyEvent* e);
  virtual bool focaSenhaAoMostrar() const { return true; }
  bool m_verificando = false;

 private:
  QString m_usuarioProvado;
};

}  // namespace kovra
