#pragma once
// Test support: the test cluster, a database of this program's own (copied from the schema
// template), connections as the administrator or as a plant user, and the module loaded on a
// host-like connection with scripted dialogs.
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

#include "tests/support/DialogosRoteiro.h"

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']'; }

namespace kovra::teste {

struct ConfigCluster {
  QString host;
  int port = 5432;
  QString adminUser, adminPassword;
  QString user, password;  // the plant user of the tests (member of kovra_user)
  QString templateDb;
  QString pasta;  // the cluster's folder (tools/pg-cluster)
};
const ConfigCluster& cluster();
QString nomeBancoTeste();
// Called once by the test main: a fresh database for this program.
void criarBancoTeste(const QString& nomePrograma);
// Works on an existing test database (a helper process of a test uses its parent's database).
void usarBancoTeste(const QString& nomeBanco);

// Opens a named connection to this program's database.
QSqlDatabase abrirConexao(const QString& nomeConexao, const QString& usuario, const QString& senha);
// The administrator's connection (owner of everything; for fixtures).
QSqlDatabase admin();
// Runs statements as the administrator; fails the test on error.
void execAdmin(const QString& sql);
QVariant valorAdmin(const QString& sql);
// Makes a plant login role (member of kovra_user) with a password, working for the companies
// listed (a comma list) in this program's database; an existing one gets the new password.
void criarUsuarioPlanta(const QString& usuario, const QString& senha, const QString& empresas = QStringLiteral("1"));

// The host-like connection: the plant user, SET ROLE kovra_user, current company 1.
inline const QString ConexaoHost = QStringLiteral("kovra_host_teste");
QSqlDatabase conexaoHost();

// A test with the module loaded and synchronized on the host-like connection, answering dialogs
// from a script. Each test starts with a fresh module and an empty script.
class TesteModulo : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::shared_ptr<DialogosRoteiro> dialogos;
};

}  // namespace kovra::teste
