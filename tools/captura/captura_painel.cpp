// Opens the shipping panel on a database, as the host does, and saves a picture of it.
//
//   kovra-captura-painel OUTPUT.png [WIDTH HEIGHT]
//
// Connection settings from the environment, as the host program reads them: KOVRA_DB_HOST,
// KOVRA_DB_PORT, KOVRA_DB_NAME, KOVRA_DB_USER, KOVRA_DB_PASSWORD_FILE, KOVRA_COMPANY.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <cstdio>

#include "module/Modulo.h"
#include "panel/U_ExpedicaoNovo.h"

namespace {
int falha(const QString& texto) {
  std::fprintf(stderr, "kovra-captura-painel: %s\n", qPrintable(texto));
  return 1;
}
void esperar(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 50);
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return falha(QStringLiteral("usage: kovra-captura-painel OUTPUT.png [WIDTH HEIGHT]"));
  const QString saida = QString::fromLocal8Bit(argv[1]);
  // Width and height are read only when both are given (argc > 3); otherwise the window is 1180 by
  // 560.
  const int largura = argc > 3 ? QString::fromLocal8Bit(argv[2]).toInt() : 1180;
  const int altura = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 560;

  // The password is the first line of the named file; if the variable is unset or the file is
  // unreadable, it stays empty.
  QString senha;
  if (QFile f(qEnvironmentVariable("KOVRA_DB_PASSWORD_FILE")); f.open(QIODevice::ReadOnly))
    senha = QString::fromUtf8(f.readLine()).trimmed();
  const QString empresa = qEnvironmentVariable("KOVRA_COMPANY", QStringLiteral("1"));
  {
    // The connection name "kovra_host" is the one passed to `sincronizarBanco`; the registered
    // connection outlives this block's handle.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("kovra_host"));
    db.setHostName(qEnvironmentVariable("KOVRA_DB_HOST", QStringLiteral("localhost")));
    db.setPort(qEnvironmentVariable("KOVRA_DB_PORT", QStringLiteral("5432")).toInt());
    db.setDatabaseName(qEnvironmentVariable("KOVRA_DB_NAME", QStringLiteral("kovra")));
    db.setUserName(qEnvironmentVariable("KOVRA_DB_USER"));
    db.setPassword(senha);
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // Blanks the local password copy once it has been handed to the connection.
    senha.fill(QChar(' '));
    if (!db.open()) return falha(QStringLiteral("cannot connect: ") + db.lastError().databaseText());
    QSqlQuery q(db);
    // The role and session-parameter calls are not checked; only a failed company selection ends
    // the tool.
    q.exec(QStringLiteral("SET ROLE kovra_user"));
    q.exec(QStringLiteral("SELECT kovra.set_nls_parameters()"));
    q.prepare(QStringLiteral("SELECT kovra.pkg_kovra__set_empresa(?)"));
    q.addBindValue(empresa.toLongLong());
    if (!q.exec()) return falha(q.lastError().databaseText());
  }
  kovra::carregarModulo();
  kovra::sincronizarBanco(QStringLiteral("kovra_host"));
  {
    // The panel lists the manifests itself once it is shown; the 800 ms wait gives it time to load
    // and paint.
    kovra::TF_ExpedicaoNovo painel;
    painel.resize(largura, altura);
    painel.show();
    esperar(800);
    // The grid's columns are fitted to the loaded rows, followed by a shorter wait so the new
    // widths are painted before the grab.
    painel.Grid->resizeColumnsToContents();
    esperar(200);
    if (!painel.grab().save(saida, "PNG")) return falha(QStringLiteral("cannot write ") + saida);
    // The row count printed is the number of manifests the grid holds at the moment of the
    // picture.
    std::printf("%s: %d manifests listed\n", qPrintable(saida), painel.Grid->model()->rowCount());
  }
  kovra::liberarModulo();
  return 0;
}
