// Two loading stations on one database at once, each in a process of its own (its own module,
// Database1 and session: tests/ajudantes/estacao_concorrente.cpp), reading through the station's
// reading entry point, many times over:
//  - the same box at the same moment ships once; the other station shows the already-shipped
//    refusal;
//  - the last unit of a unit line: one station ships it and closes the line; the other is asked
//    the over-the-maximum question, and nothing beyond the line's quantity is written without
//    that answer.
// "At the same moment" is made certain where it matters: the test holds the order line's lock
// while both stations read, so both decide on the same line and both wait at the write; it lets
// go once both wait.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>

#include "station/MensagensAceitacao.h"
#include "tests/support/PlantaExpedicao.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

bool esperarAte(const std::function<bool()>& cond, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  return true;
}

// One station process.
class Estacao {
 public:
  Estacao(const QString& terminal, qint64 pedido) {
    QObject::connect(&m_p, &QProcess::readyReadStandardOutput, [this] {
      m_resto += m_p.readAllStandardOutput();
      int i;
      while ((i = m_resto.indexOf('\n')) >= 0) {
        m_linhas << QString::fromUtf8(m_resto.left(i));
        m_resto.remove(0, i + 1);
      }
    });
    const QByteArray b = qgetenv("KOVRA_BUILD_DIR");
    m_p.start((b.isEmpty() ? QStringLiteral("..") : QString::fromLocal8Bit(b)) + "/tests/estacao-concorrente",
              {"--banco", nomeBancoTeste(), "--romaneio", QString::number(Literal::Romaneio), "--pedido",
               QString::number(pedido), "--terminal", terminal});
    EXPECT_TRUE(m_p.waitForStarted(10000));
    EXPECT_TRUE(esperarAte([&] { return m_linhas.contains("PRONTO"); })) << m_p.readAllStandardError().toStdString();
  }
  ~Estacao() {
    enviar("SAIR");
    if (!m_p.waitForFinished(10000)) m_p.kill();
  }
  void enviar(const QString& linha) {
    m_p.write((linha + "\n").toUtf8());
    m_p.waitForBytesWritten(1000);
  }
  // Starts a reading; `terminou` and `dialogos` tell its outcome.
  void ler(const QString& rotulo) {
    m_inicio = int(m_linhas.size());
    enviar("LER " + rotulo);
  }
  bool terminou() const { return !fim().isEmpty(); }
  QString fim() const {
    for (int k = m_inicio; k < m_linhas.size(); ++k)
      if (m_linhas[k].startsWith("FIM ")) return m_linhas[k];
    return {};
  }
  QStringList dialogos() const {
    QStringList r;
    for (int k = m_inicio; k < m_linhas.size(); ++k)
      if (m_linhas[k].startsWith("DIALOGO ")) r << m_linhas[k].mid(8).section('\t', 1);
    return r;
  }
  QStringList erros() const {
    QStringList r;
    for (int k = m_inicio; k < m_linhas.size(); ++k)
      if (m_linhas[k].startsWith("ERRO ")) r << m_linhas[k];
    return r;
  }

 private:
  QProcess m_p;
  QStringList m_linhas;
  QByteArray m_resto;
  int m_inicio = 0;
};

class Concorrencia : public TesteEstacao {
 protected:
  // The order line's lock, held by a session of the test while the stations read.
  void travarLinha(qint64 item) {
    QSqlDatabase db = abrirConexao("trava_linha", cluster().adminUser, cluster().adminPassword);
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("BEGIN")) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.exec(QString("SELECT 1 FROM kovra_ven.item_pedido WHERE sequencial_item_pedido = %1 FOR UPDATE").arg(item)));
  }
  void soltarLinha() {
    QSqlQuery q(QSqlDatabase::database("trava_linha"));
    q.exec("COMMIT");
  }
  // Sessions of this database waiting on a lock.
  int esperando() { return valor("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                                 " AND wait_event_type = 'Lock'").toInt(); }

  // Both stations read at once while the line is locked; both wait at the write; then they go.
  void lerJuntas(Estacao& a, const QString& rotuloA, Estacao& b, const QString& rotuloB, qint64 item) {
    travarLinha(item);
    a.ler(rotuloA);
    b.ler(rotuloB);
    const bool ambas = esperarAte([&] { return esperando() == 2 || a.terminou() || b.terminou(); });
    soltarLinha();
    ASSERT_TRUE(ambas);
    ASSERT_TRUE(esperarAte([&] { return a.terminou() && b.terminou(); }));
    EXPECT_TRUE(a.erros().isEmpty()) << a.erros().join('|').toStdString();
    EXPECT_TRUE(b.erros().isEmpty()) << b.erros().join('|').toStdString();
  }
  int linhasDoItem(qint64 item) {
    return valor(QString("SELECT count(*) FROM kovra_ven.item_pedido_lote WHERE sequencial_item_pedido = %1").arg(item)).toInt();
  }
};

const QString JaExpedido = QStringLiteral("Este produto já foi expedido no Pedido: 1001, Romaneio: 100 em: ");

}  // namespace

TEST_F(Concorrencia, TheSameBoxReadByTwoStationsAtOnceShipsOnce) {
  execAdmin("UPDATE kovra_ven.item_pedido SET quantidade = 20, quantidade_original = 20, quantidade_faturar = 20"
            " WHERE sequencial_item_pedido = 10011");
  Estacao a("ESTACAO01", Literal::Pedido), b("ESTACAO02", Literal::Pedido);
  // Both decide on the line and wait at the write: one writes, the other is refused by the
  // database's "a box ships once" and shows it.
  for (int caixa = 101; caixa <= 106; ++caixa) {
    SCOPED_TRACE(caixa);
    lerJuntas(a, rotulo(caixa), b, rotulo(caixa), Literal::ItemPicanha);
    EXPECT_EQ(linhasDaCaixa(caixa), 1);
    const bool aGravou = a.dialogos().isEmpty();
    Estacao& perdedora = aGravou ? b : a;
    Estacao& vencedora = aGravou ? a : b;
    EXPECT_TRUE(vencedora.dialogos().isEmpty()) << vencedora.dialogos().join('|').toStdString();
    ASSERT_EQ(perdedora.dialogos().size(), 1) << perdedora.dialogos().join('|').toStdString();
    EXPECT_TRUE(perdedora.dialogos().first().startsWith(JaExpedido)) << perdedora.dialogos().first().toStdString();
    EXPECT_TRUE(perdedora.fim().startsWith("FIM 1 1 ")) << perdedora.fim().toStdString();  // vErro set
  }
  // Started together without the line's lock (a barrier both stations wait on): still once.
  for (int caixa = 107; caixa <= 109; ++caixa) {
    SCOPED_TRACE(caixa);
    QSqlDatabase db = abrirConexao("barreira", cluster().adminUser, cluster().adminPassword);
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("SELECT pg_advisory_lock(4242)"));
    a.enviar("BARREIRA 4242");
    b.enviar("BARREIRA 4242");
    a.ler(rotulo(caixa));
    b.ler(rotulo(caixa));
    const bool ambas = esperarAte([&] { return esperando() == 2; });
    q.exec("SELECT pg_advisory_unlock(4242)");
    ASSERT_TRUE(ambas);
    ASSERT_TRUE(esperarAte([&] { return a.terminou() && b.terminou(); }));
    EXPECT_EQ(linhasDaCaixa(caixa), 1);
    EXPECT_EQ(a.dialogos().size() + b.dialogos().size(), 1) << a.dialogos().join('|').toStdString() << " / "
                                                            << b.dialogos().join('|').toStdString();
    const QStringList todos = a.dialogos() + b.dialogos();
    if (!todos.isEmpty()) EXPECT_TRUE(todos.first().startsWith(JaExpedido)) << todos.first().toStdString();
  }
  // The line holds every box once: 1 shipped before, 9 now.
  EXPECT_EQ(totais(Literal::ItemPicanha).section('|', 0, 0), "10");
  EXPECT_EQ(linhasDoItem(Literal::ItemPicanha), 10);
}

TEST_F(Concorrencia, TheLastUnitOfALineIsNotShippedTwiceBehindTheOperator) {
  // Picanha: 2 boxes ordered, box 110 shipped: one remains.
  execAdmin("UPDATE kovra_ven.item_pedido SET quantidade = 2, quantidade_original = 2, quantidade_faturar = 2"
            " WHERE sequencial_item_pedido = 10011");
  Estacao a("ESTACAO01", Literal::Pedido), b("ESTACAO02", Literal::Pedido);
  const QString Maximo = QStringLiteral("A quantidade desse produto ultrapassou o limite máximo! ");
  struct Rodada {
    int caixaA, caixaB;
    int resposta;  // the loser's answer to the question: 0 closed, 3 "Aceita o produto e Encerra ?"
  };
  for (const Rodada& r : {Rodada{101, 102, 0}, Rodada{103, 104, 0}, Rodada{105, 106, 0}, Rodada{107, 108, 3}}) {
    SCOPED_TRACE(r.caixaA);
    a.enviar(QString("RESPOSTA %1").arg(r.resposta));
    b.enviar(QString("RESPOSTA %1").arg(r.resposta));
    lerJuntas(a, rotulo(r.caixaA), b, rotulo(r.caixaB), Literal::ItemPicanha);
    const bool aGravou = a.dialogos().isEmpty();
    Estacao& perdedora = aGravou ? b : a;
    EXPECT_TRUE((aGravou ? a : b).dialogos().isEmpty());
    // The other station decided the same last unit, found the line completed at the write, and
    // was asked: nothing written behind its back.
    EXPECT_EQ(perdedora.dialogos(), QStringList{Maximo}) << perdedora.dialogos().join('|').toStdString();
    if (r.resposta == 0) {
      EXPECT_EQ(linhasDoItem(Literal::ItemPicanha), 2);
      EXPECT_EQ(totais(Literal::ItemPicanha).section('|', 0, 0), "2");
      EXPECT_EQ(totais(Literal::ItemPicanha).section('|', 2, 2), "1");  // the winner closed the line
      // Put the line back at one remaining for the next round.
      execAdmin(QString("DELETE FROM kovra_ven.item_pedido_lote WHERE numero_caixa IN ('%1', '%2');"
                        " UPDATE kovra_ven.item_pedido SET expedido = 0 WHERE sequencial_item_pedido = 10011")
                    .arg(Literal::caixa(r.caixaA), Literal::caixa(r.caixaB)));
    } else {
      // "Aceita o produto e Encerra ?": the operator's explicit answer ships one more.
      EXPECT_EQ(linhasDoItem(Literal::ItemPicanha), 3);
    }
  }
}
