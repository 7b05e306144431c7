// The stand-in host program: opens its own PostgreSQL connection, hands its session parameters
// to the module through kovra.kovra_session, loads the module at run time and calls its exports.
//
//   kovra-host [--config FILE] [--non-modal] [--library PATH] [--quit-after MS]
//
// Settings (an INI file, default ~/.config/kovra-expedicao/host.ini, and the environment, which
// wins): host (KOVRA_DB_HOST), port (KOVRA_DB_PORT), database (KOVRA_DB_NAME), user
// (KOVRA_DB_USER), company (KOVRA_COMPANY), language (KOVRA_LANGUAGE). The password comes from
// KOVRA_DB_PASSWORD or from the file named by password_file / KOVRA_DB_PASSWORD_FILE; it is never
// printed or written anywhere.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLibrary>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimer>
#include <QDialog>
#include <cstdio>

#include "foundation/Processo.h"

namespace {
// Names the host's registered connection, is handed to the module as its handle, and is used to
// find the connection again when closing at the end.
const char* NomeConexao = "kovra_host";

// A non-empty environment variable wins. An empty or unset one falls back to the INI key, then to
// the default.
QString configuracao(QSettings& ini, const char* chave, const char* variavel, const QString& padrao = {}) {
  const QString env = qEnvironmentVariable(variavel);
  if (!env.isEmpty()) return env;
  return ini.value(QLatin1String(chave), padrao).toString();
}

// Returns 1 so that main can leave with `return falha(...)`.
int falha(const QString& texto) {
  std::fprintf(stderr, "kovra-host: %s\n", qPrintable(texto));
  return 1;
}

// An explicit QT_QPA_PLATFORM, such as offscreen, counts as having a screen. Otherwise DISPLAY or
// WAYLAND_DISPLAY must be set.
bool semTela() {
  const QString plataforma = qEnvironmentVariable("QT_QPA_PLATFORM");
  if (!plataforma.isEmpty()) return false;
  return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
}  // namespace

int main(int argc, char** argv) {
  kovra::fixarFusoHorarioDoProcesso();
  // Checked before QApplication is built, since building it without a usable platform ends the
  // process. The exit code 2 is kept apart from the 1 that falha returns.
  if (semTela()) {
    std::fprintf(stderr,
                 "kovra-host: no display. Run it on a desktop, or under a virtual display:\n"
                 "  xvfb-run -a %s [options]\n"
                 "or without any window system: QT_QPA_PLATFORM=offscreen %s [options]\n",
                 argv[0], argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kovra-host"));
  QCommandLineParser cli;
  cli.setApplicationDescription(QStringLiteral("Host program of the shipping module"));
  cli.addHelpOption();
  QCommandLineOption optConfig(QStringLiteral("config"), QStringLiteral("Settings file."), QStringLiteral("file"));
  QCommandLineOption optNaoModal(QStringLiteral("non-modal"), QStringLiteral("Open the panel without waiting."));
  QCommandLineOption optLib(QStringLiteral("library"), QStringLiteral("Path of the module library."), QStringLiteral("path"));
  cli.addOption(optConfig);
  cli.addOption(optNaoModal);
  QCommandLineOption optSair(QStringLiteral("quit-after"),
                             QStringLiteral("Close the panel after this many milliseconds (demos, checks)."),
                             QStringLiteral("ms"));
  cli.addOption(optLib);
  cli.addOption(optSair);
  cli.process(app);

  // Without --config, the file is host.ini under kovra-expedicao in the user's generic
  // configuration directory.
  QString arquivoConfig = cli.value(optConfig);
  if (arquivoConfig.isEmpty())
    arquivoConfig = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                    QStringLiteral("/kovra-expedicao/host.ini");
  QSettings ini(arquivoConfig, QSettings::IniFormat);

  const QString host = configuracao(ini, "host", "KOVRA_DB_HOST", QStringLiteral("localhost"));
  // A port that is not a number reads as 0.
  const int porta = configuracao(ini, "port", "KOVRA_DB_PORT", QStringLiteral("5432")).toInt();
  const QString base = configuracao(ini, "database", "KOVRA_DB_NAME", QStringLiteral("kovra"));
  const QString usuario = configuracao(ini, "user", "KOVRA_DB_USER");
  // The company and language stay text for the session rows. The company becomes an integer only
  // when it is bound, and text that is not a number binds 0.
  const QString empresa = configuracao(ini, "company", "KOVRA_COMPANY", QStringLiteral("1"));
  const QString idioma = configuracao(ini, "language", "KOVRA_LANGUAGE", QStringLiteral("1"));
  QString senha = qEnvironmentVariable("KOVRA_DB_PASSWORD");
  if (senha.isEmpty()) {
    const QString arquivoSenha = configuracao(ini, "password_file", "KOVRA_DB_PASSWORD_FILE");
    if (!arquivoSenha.isEmpty()) {
      QFile f(arquivoSenha);
      if (!f.open(QIODevice::ReadOnly)) return falha(QStringLiteral("cannot read the password file"));
      // Only the first line is used, trimmed, so the file's trailing newline is not part of the
      // password.
      senha = QString::fromUtf8(f.readLine()).trimmed();
    }
  }
  if (usuario.isEmpty()) return falha(QStringLiteral("no database user configured (user / KOVRA_DB_USER)"));

  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QString::fromLatin1(NomeConexao));
    db.setHostName(host);
    db.setPort(porta);
    db.setDatabaseName(base);
    db.setUserName(usuario);
    db.setPassword(senha);
    // Keeps NUMERIC values as exact text instead of converting them to double.
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // Blanks the local text once it has been handed to the connection.
    senha.fill(QChar(' '));
    if (!db.open()) return falha(QStringLiteral("cannot connect to the database: ") + db.lastError().databaseText());

    // The host's own session: the module's role, session settings and current company.
    QSqlQuery q(db);
    // The role is set first, then the session settings. Short-circuiting stops at the first
    // failing statement, and that statement's error is the one reported.
    if (!q.exec(QStringLiteral("SET ROLE kovra_user")) || !q.exec(QStringLiteral("SELECT kovra.set_nls_parameters()")))
      return falha(q.lastError().databaseText());
    q.prepare(QStringLiteral("SELECT kovra.pkg_kovra__set_empresa(?)"));
    q.addBindValue(empresa.toLongLong());
    if (!q.exec()) return falha(q.lastError().databaseText());
    q.exec(QStringLiteral("SELECT kovra.limpar_sessoes_encerradas()"));

    // The connection parameters, one row per line: name "*BDE*" + parameter, value, position.
    // The password is not handed over: the module's second connection is a copy of this one.
    const QList<QPair<QString, QString>> parametros = {
        {QStringLiteral("SERVER NAME"), QStringLiteral("%1:%2/%3").arg(host).arg(porta).arg(base)},
        {QStringLiteral("USER NAME"), usuario},
        {QStringLiteral("DEFAULT COMPANY"), empresa},
        {QStringLiteral("LANGUAGE"), idioma},
    };
    // Prepared once and rebound per parameter. For example, the first row is "*BDE*SERVER NAME"
    // with "localhost:5432/kovra" at position 0.
    q.prepare(QStringLiteral("INSERT INTO kovra.kovra_session (name, c_value, n_value) VALUES (?, ?, ?)"));
    int posicao = 0;
    for (const auto& [nome, valor] : parametros) {
      q.addBindValue(QStringLiteral("*BDE*") + nome);
      q.addBindValue(valor);
      q.addBindValue(posicao++);
      if (!q.exec()) return falha(q.lastError().databaseText());
    }
  }

  QString caminho = cli.value(optLib);
  // The default library is libkovraexpedicao.so, next to the executable.
  if (caminho.isEmpty()) caminho = QCoreApplication::applicationDirPath() + QStringLiteral("/libkovraexpedicao.so");
  QLibrary biblioteca(caminho);
  if (!biblioteca.load()) return falha(QStringLiteral("cannot load the module: ") + biblioteca.errorString());
  using FnDBSync = void (*)(void*, void*, void*);
  using FnAbrir = void (*)(void*, bool);
  using FnLibExit = void (*)();
  using FnErro = const char* (*)();
  auto dbSync = reinterpret_cast<FnDBSync>(biblioteca.resolve("DBSync"));
  auto abrir = reinterpret_cast<FnAbrir>(biblioteca.resolve("Ex_F_ExpedicaoNovo"));
  auto libExit = reinterpret_cast<FnLibExit>(biblioteca.resolve("LibExit"));
  auto ultimoErro = reinterpret_cast<FnErro>(biblioteca.resolve("KovraUltimoErro"));
  // KovraUltimoErro is optional, and each check that reads it first tests it for null. The other
  // three entry points are required.
  if (!dbSync || !abrir || !libExit) return falha(QStringLiteral("the module lacks its entry points"));

  QByteArray handle(NomeConexao);
  // Only the connection name is passed, as a C string; the other two arguments are null.
  dbSync(nullptr, handle.data(), nullptr);
  if (ultimoErro && *ultimoErro()) return falha(QStringLiteral("DBSync: ") + QString::fromUtf8(ultimoErro()));

  // The timer rejects every visible dialog, so a modal open returns, then quits the event loop. In
  // modal mode it fires inside the loop the module runs.
  if (cli.isSet(optSair)) {
    QTimer::singleShot(cli.value(optSair).toInt(), [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
      QApplication::quit();
    });
  }
  int resultado = 0;
  // Non-modal: the call returns at once and app.exec runs until the last window closes. Modal: the
  // call returns when the panel closes, and resultado stays 0.
  if (cli.isSet(optNaoModal)) {
    abrir(nullptr, false);
    QApplication::setQuitOnLastWindowClosed(true);
    resultado = app.exec();
  } else {
    abrir(nullptr, true);
  }
  if (ultimoErro && *ultimoErro()) std::fprintf(stderr, "kovra-host: %s\n", ultimoErro());
  // Runs while the named connection is still open.
  libExit();
  // Passing false looks the connection up without opening it again.
  QSqlDatabase::database(QString::fromLatin1(NomeConexao), false).close();
  return resultado;
}
