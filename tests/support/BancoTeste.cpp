/*
 * Test support for a PostgreSQL test cluster. It reads the cluster settings once, creates a
 * per-program database cloned from a template, and opens named Qt SQL connections to that
 * database. It also runs admin statements, creates plant users through an external tool, and sets
 * up and tears down module tests. g_nomeBanco is state shared by all of these: criarBancoTeste or
 * usarBancoTeste must set it before abrirConexao, admin or conexaoHost connect.
 */
#include "tests/support/BancoTeste.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include "foundation/Dados.h"
#include "module/Modulo.h"

namespace kovra::teste {

namespace {
QString g_nomeBanco;

// Reads key=value lines from the directory in KOVRA_TEST_CLUSTER, or from the build-tree default
// when that is empty. Lines without '=' are skipped and unknown keys are ignored. A repeated key
// keeps its last value, and a value may itself contain '='. A missing file ends the process.
ConfigCluster lerCluster() {
  ConfigCluster c;
  QString dir = qEnvironmentVariable("KOVRA_TEST_CLUSTER");
  if (dir.isEmpty()) dir = QStringLiteral(KOVRA_SOURCE_DIR "/build/test-cluster");
  QFile f(dir + QStringLiteral("/conexao.env"));
  if (!f.open(QIODevice::ReadOnly)) {
    qFatal("test cluster not set up (%s): run the tests through ctest", qPrintable(f.fileName()));
  }
  QTextStream in(&f);
  while (!in.atEnd()) {
    const QString l = in.readLine();
    const int p = l.indexOf('=');
    if (p < 0) continue;
    const QString k = l.left(p), v = l.mid(p + 1);
    if (k == QLatin1String("host")) c.host = v;
    else if (k == QLatin1String("port")) c.port = v.toInt();
    else if (k == QLatin1String("admin_user")) c.adminUser = v;
    else if (k == QLatin1String("admin_password")) c.adminPassword = v;
    else if (k == QLatin1String("user")) c.user = v;
    else if (k == QLatin1String("password")) c.password = v;
    else if (k == QLatin1String("template")) c.templateDb = v;
    else if (k == QLatin1String("cluster")) c.pasta = v;
  }
  return c;
}

// Reuses an existing connection of that name without opening it, or else adds a QPSQL one. The
// settings are overwritten on every call. HighPrecision keeps numeric columns from being rounded
// through double.
QSqlDatabase conectar(const QString& nome, const QString& base, const QString& usuario, const QString& senha) {
  QSqlDatabase db = QSqlDatabase::contains(nome) ? QSqlDatabase::database(nome, false)
                                                 : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
  db.setHostName(cluster().host);
  db.setPort(cluster().port);
  db.setDatabaseName(base);
  db.setUserName(usuario);
  db.setPassword(senha);
  db.setNumericalPrecisionPolicy(QSql::HighPrecision);
  return db;
}
}  // namespace

const ConfigCluster& cluster() {
  // The function-local static reads the file only on the first call.
  static ConfigCluster c = lerCluster();
  return c;
}

QString nomeBancoTeste() { return g_nomeBanco; }

void criarBancoTeste(const QString& nomePrograma) {
  // The name is put into the SQL unquoted, so it is lower-cased to match PostgreSQL's folding. For
  // example, "TesteX" becomes t_testex.
  g_nomeBanco = QStringLiteral("t_") + nomePrograma.toLower();
  {
    QSqlDatabase db = conectar(QStringLiteral("teste_criacao"), QStringLiteral("postgres"), cluster().adminUser,
                               cluster().adminPassword);
    if (!db.open()) qFatal("cannot reach the test cluster: %s", qPrintable(db.lastError().text()));
    QSqlQuery q(db);
    // WITH (FORCE) ends other sessions on an earlier database of the same name so the drop
    // succeeds. The new database is a copy of the template.
    if (!q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(g_nomeBanco)) ||
        !q.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(g_nomeBanco, cluster().templateDb)))
      qFatal("cannot create the test database: %s", qPrintable(q.lastError().text()));
    db.close();
  }
  // Removed after the scope closes, so the QSqlDatabase and QSqlQuery copies above are already
  // destroyed.
  QSqlDatabase::removeDatabase(QStringLiteral("teste_criacao"));
}

void usarBancoTeste(const QString& nomeBanco) { g_nomeBanco = nomeBanco; }

QSqlDatabase abrirConexao(const QString& nomeConexao, const QString& usuario, const QString& senha) {
  QSqlDatabase db = conectar(nomeConexao, g_nomeBanco, usuario, senha);
  // A connection that is already open is returned as it is. A failed open throws Erro with the
  // driver's message.
  if (!db.isOpen() && !db.open()) throw Erro(db.lastError().text());
  return db;
}

// The admin connection is kept under one name and reopened only when it is invalid or closed.
QSqlDatabase admin() {
  QSqlDatabase db = QSqlDatabase::database(QStringLiteral("teste_admin"), false);
  if (db.isValid() && db.isOpen()) return db;
  return abrirConexao(QStringLiteral("teste_admin"), cluster().adminUser, cluster().adminPassword);
}

void execAdmin(const QString& sql) {
  QSqlQuery q(admin());
  // ADD_FAILURE marks the test failed but lets it continue.
  if (!q.exec(sql)) {
    ADD_FAILURE() << "admin SQL failed: " << q.lastError().text().toStdString() << "\n" << sql.toStdString();
  }
}

QVariant valorAdmin(const QString& sql) {
  QSqlQuery q(admin());
  if (!q.exec(sql)) {
    ADD_FAILURE() << "admin SQL failed: " << q.lastError().text().toStdString() << "\n" << sql.toStdString();
    return {};
  }
  // Returns the first column of the first row, or a null QVariant when there is no row or the
  // statement failed.
  return q.next() ? q.value(0) : QVariant();
}

void criarUsuarioPlanta(const QString& usuario, const QString& senha, const QString& empresas) {
  // The project's one way of making a plant user (tools/preparar-banco), the password on its
  // standard input.
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral(KOVRA_SOURCE_DIR "/tools/preparar-banco"),
          {QStringLiteral("usuario"), cluster().pasta, g_nomeBanco, usuario.toLower(), empresas});
  if (!p.waitForStarted()) {
    ADD_FAILURE() << "tools/preparar-banco did not start";
    return;
  }
  p.write((senha + QLatin1Char('\n')).toUtf8());
  p.closeWriteChannel();
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    ADD_FAILURE() << "tools/preparar-banco usuario " << usuario.toStdString() << ": " << p.readAll().toStdString();
}

QSqlDatabase conexaoHost() {
  QSqlDatabase db = QSqlDatabase::database(ConexaoHost, false);
  if (db.isValid() && db.isOpen()) return db;
  db = abrirConexao(ConexaoHost, cluster().user, cluster().password);
  QSqlQuery q(db);
  // The role and company are set only when the connection is first opened. A connection returned
  // earlier keeps the session settings it already has.
  q.exec(QStringLiteral("SET ROLE kovra_user"));
  q.exec(QStringLiteral("SELECT kovra.pkg_kovra__set_empresa(1)"));
  return db;
}

// Order matters here: the dialogs are installed before the module loads, and the host connection
// is open before the database is synchronised.
void TesteModulo::SetUp() {
  dialogos = std::make_shared<DialogosRoteiro>();
  definirDialogos(dialogos);
  carregarModulo();
  conexaoHost();
  sincronizarBanco(ConexaoHost);
}

// verificarFim runs before the module is released. The dialog, clock and lifecycle-observer hooks
// are then reset to null, so the next test starts with none.
void TesteModulo::TearDown() {
  dialogos->verificarFim();
  liberarModulo();
  definirDialogos(nullptr);
  definirRelogioLocal(nullptr);
  definirObservadorCicloVida(nullptr);
}

}  // namespace kovra::teste
