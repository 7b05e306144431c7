// The host program end to end: its own connection, the session rows, the module loaded at run
// time, the panel opened and closed, LibExit.
#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/BancoTeste.h"

using namespace kovra::teste;

namespace {
QString hostBinario() { return qEnvironmentVariable("KOVRA_BUILD_DIR") + "/bin/kovra-host"; }

// The offscreen platform lets the host run without a display. The database coordinates come from
// the test cluster. Removing PGPASSFILE and PGPASSWORD keeps libpq from supplying a password by
// itself, so each test decides where the password comes from.
QProcessEnvironment ambiente() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("KOVRA_DB_HOST", cluster().host);
  env.insert("KOVRA_DB_PORT", QString::number(cluster().port));
  env.insert("KOVRA_DB_NAME", nomeBancoTeste());
  env.insert("KOVRA_DB_USER", cluster().user);
  env.remove("PGPASSFILE");
  env.remove("PGPASSWORD");
  return env;
}
}  // namespace

// Runs once without flags and once with --non-modal. The 60-second wait bounds a host that never
// exits, and stdout and stderr together are searched for the password.
TEST(Host, OpensThePanelModallyAndNonModallyAndLeavesNoSecretOnItsOutput) {
  for (const QStringList& modo : {QStringList{}, QStringList{"--non-modal"}}) {
    QProcessEnvironment env = ambiente();
    env.insert("KOVRA_DB_PASSWORD", cluster().password);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(hostBinario(), modo + QStringList{"--quit-after", "1500"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString saida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << saida.toStdString();
    EXPECT_FALSE(saida.contains(cluster().password));
  }
}

// The file holds a wrong password followed by a newline. The host must exit with code 1, report
// that it cannot connect, and never echo the file's content.
TEST(Host, ReadsThePasswordFromAFileAndRefusesAWrongOne) {
  QTemporaryDir dir;
  QFile f(dir.filePath("senha"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("errada-123\n");
  f.close();
  QProcessEnvironment env = ambiente();
  env.insert("KOVRA_DB_PASSWORD_FILE", f.fileName());
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(hostBinario(), {"--quit-after", "1000"});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString saida = QString::fromUtf8(p.readAllStandardError());
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(saida.contains("cannot connect to the database")) << saida.toStdString();
  EXPECT_FALSE(saida.contains("errada-123"));
}

// With QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY all removed, there is no platform to open a
// window on. The host must exit with code 2 and mention xvfb-run.
TEST(Host, WithoutADisplayItSaysHowToRunIt) {
  QProcessEnvironment env = ambiente();
  env.remove("QT_QPA_PLATFORM");
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(hostBinario(), {});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 2);
  EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("xvfb-run"));
}
