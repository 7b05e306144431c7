// Opens the loading station from the shipping panel on a manifest of a database, as the panel's
// "&Detalhes" does, and saves a picture of it.
//
//   kovra-captura-estacao OUTPUT.png [MANIFEST [WIDTH HEIGHT]]
//
// Connection settings from the environment, as the host program reads them: KOVRA_DB_HOST,
// KOVRA_DB_PORT, KOVRA_DB_NAME, KOVRA_DB_USER, KOVRA_DB_PASSWORD_FILE, KOVRA_COMPANY. Messages the
// station would show are printed instead (the picture is taken without anyone to answer them).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QPixmap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <cstdio>

#include "foundation/Dados.h"
#include "foundation/Dialogos.h"
#include "module/Estacao.h"
#include "module/Modulo.h"
#include "panel/U_ExpedicaoNovo.h"
#include "station/U_ExpedicaoNovoDetalhe.h"

namespace {
// Prints the message to stderr under the tool's name and returns 1, so `main` can hand the result
// straight back as its exit status.
int falha(const QString& texto) {
  std::fprintf(stderr, "kovra-captura-estacao: %s\n", qPrintable(texto));
  return 1;
}
// Keeps the event loop running for `ms` milliseconds, each pass capped at 50 ms, so the widgets
// can lay out, load their data and paint before the picture is taken.
void esperar(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 50);
}
// Every interaction is answered at once and printed.
class DialogosImpressos : public kovra::Dialogos {
 public:
  // Every message is rejected at once, so no dialog waits for an answer; only its type and text
  // reach stderr.
  kovra::Resposta mostrar(const kovra::Interacao& i, QDialog*) override {
    std::fprintf(stderr, "kovra-captura-estacao: [%s] %s\n", qPrintable(i.tipo), qPrintable(i.texto));
    return kovra::Resposta{QDialog::Rejected, {}, {}};
  }
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return falha(QStringLiteral("usage: kovra-captura-estacao OUTPUT.png [MANIFEST [WIDTH HEIGHT]]"));
  const QString saida = QString::fromLocal8Bit(argv[1]);
  // Without a manifest argument, manifest 12 is opened; a non-numeric argument becomes 0.
  const qint64 romaneio = argc > 2 ? QString::fromLocal8Bit(argv[2]).toLongLong() : 12;
  // Width and height are read only when both are given (argc > 4); otherwise the window is 1180 by
  // 720.
  const int largura = argc > 4 ? QString::fromLocal8Bit(argv[3]).toInt() : 1180;
  const int altura = argc > 4 ? QString::fromLocal8Bit(argv[4]).toInt() : 720;

  // The password is the first line of the named file, trimmed; if the variable is unset or the
  // file cannot be opened, the connection is tried with an empty password.
  QString senha;
  if (QFile f(qEnvironmentVariable("KOVRA_DB_PASSWORD_FILE")); f.open(QIODevice::ReadOnly))
    senha = QString::fromUtf8(f.readLine()).trimmed();
  const QString empresa = qEnvironmentVariable("KOVRA_COMPANY", QStringLiteral("1"));
  {
    // The connection is registered under the name "kovra_host", and `sincronizarBanco` later looks
    // it up by that name. The block only scopes the local handle; the registered connection stays
    // open after it.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("kovra_host"));
    db.setHostName(qEnvironmentVariable("KOVRA_DB_HOST", QStringLiteral("localhost")));
    db.setPort(qEnvironmentVariable("KOVRA_DB_PORT", QStringLiteral("5432")).toInt());
    db.setDatabaseName(qEnvironmentVariable("KOVRA_DB_NAME", QStringLiteral("kovra")));
    db.setUserName(qEnvironmentVariable("KOVRA_DB_USER"));
    db.setPassword(senha);
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // Blanks the local copy of the password once it has been given to the connection.
    senha.fill(QChar(' '));
    if (!db.open()) return falha(QStringLiteral("cannot connect: ") + db.lastError().databaseText());
    QSqlQuery q(db);
    // The results of the role and session-parameter calls are not checked; only a failure to
    // select the company stops the tool.
    q.exec(QStringLiteral("SET ROLE kovra_user"));
    q.exec(QStringLiteral("SELECT kovra.set_nls_parameters()"));
    q.prepare(QStringLiteral("SELECT kovra.pkg_kovra__set_empresa(?)"));
    q.addBindValue(empresa.toLongLong());
    if (!q.exec()) return falha(q.lastError().databaseText());
  }
  // The printing dialogs are installed before the module loads, so any message raised while
  // loading or while the panel starts is printed.
  kovra::definirDialogos(std::make_shared<DialogosImpressos>());
  kovra::carregarModulo();
  kovra::sincronizarBanco(QStringLiteral("kovra_host"));
  int resultado = 0;
  {
    kovra::TF_ExpedicaoNovo painel;
    painel.iniciar();
    // The manifest must be one of the panel's listed rows; locating it makes it the current row
    // the station is created from.
    if (!painel.Q_Romaneio->localizar(QStringLiteral("SEQUENCIAL_ROMANEIO"), romaneio)) {
      resultado = falha(QStringLiteral("manifest %1 is not listed by the panel").arg(romaneio));
    } else {
      std::unique_ptr<kovra::TF_ExpedicaoNovoDetalhe> estacao = kovra::criarEstacao(&painel);
      // Removing the parent makes the station a top-level window, so the requested size applies to
      // it alone. The unique_ptr still owns and deletes it.
      estacao->setParent(nullptr);
      estacao->resize(largura, altura);
      estacao->show();
      esperar(800);
      // Columns are fitted only after the first wait has let the grids load, then a second wait
      // lets them repaint.
      for (QTableView* g : {estacao->GridPedidos, estacao->GridItens}) g->resizeColumnsToContents();
      esperar(300);
      if (!estacao->grab().save(saida, "PNG")) resultado = falha(QStringLiteral("cannot write ") + saida);
      else
        std::printf("%s: manifest %lld, %d orders, %d lines\n", qPrintable(saida), romaneio,
                    estacao->GridPedidos->model()->rowCount(), estacao->GridItens->model()->rowCount());
    }
  }
  // The module is released only after the panel and station scope has closed and their widgets are
  // destroyed.
  kovra::liberarModulo();
  kovra::definirDialogos(nullptr);
  return resultado;
}
