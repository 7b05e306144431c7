// Shipped-label bookkeeping kept by the database, seen from two real sessions: the stock unit
// follows its shipped-label row, a box ships once, and an order line's shipped totals stay exact
// when two stations write on the same line at the same time.
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "tests/support/BancoTeste.h"

using namespace kovra::teste;

namespace {

// A plant user's session with the module's role and company, usable only in the thread that
// opened it (a Qt SQL rule), closed when it goes out of scope.
class Sessao {
 public:
  explicit Sessao(const QString& nome) : nome_(nome) {
    QSqlDatabase db = abrirConexao(nome_, cluster().user, cluster().password);
    exec("SET ROLE kovra_user");
    exec("SELECT kovra.pkg_kovra__set_empresa(1)");
  }
  ~Sessao() {
    { QSqlDatabase db = QSqlDatabase::database(nome_, false); db.close(); }
    QSqlDatabase::removeDatabase(nome_);
  }
  QSqlDatabase db() const { return QSqlDatabase::database(nome_, false); }
  // Runs a statement; returns the error text (empty on success).
  QString tentar(const QString& sql, const QVariantList& valores = {}) {
    QSqlQuery q(db());
    if (!executar(q, sql, valores)) return q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText();
    return {};
  }
  void exec(const QString& sql, const QVariantList& valores = {}) {
    const QString erro = tentar(sql, valores);
    if (!erro.isEmpty()) ADD_FAILURE() << nome_.toStdString() << ": " << erro.toStdString() << "\n" << sql.toStdString();
  }
  QVariant valor(const QString& sql, const QVariantList& valores = {}) {
    QSqlQuery q(db());
    if (!executar(q, sql, valores) || !q.next()) {
      ADD_FAILURE() << nome_.toStdString() << ": " << q.lastError().text().toStdString() << "\n" << sql.toStdString();
      return {};
    }
    return q.value(0);
  }
  // Inserts one shipped-label row the way the station does (no company, id from the sequence).
  QString enviar(qint64 linha, const QString& caixa, const QString& peso, int quantidade = 1) {
    return tentar(QStringLiteral(
                      "INSERT INTO kovra_ven.item_pedido_lote (id_item_pedido_lote, sequencial_item_pedido, id_lote,"
                      " numero_caixa, peso, quantidade, nome_terminal)"
                      " VALUES (nextval('kovra_ven.sq_item_pedido_lote'), ?, ?, ?, ?::numeric, ?, 'TESTE')"),
                  {linha, caixa, caixa, peso, quantidade});
  }

 private:
  // Statements without values run as they are (utility statements cannot be prepared).
  static bool executar(QSqlQuery& q, const QString& sql, const QVariantList& valores) {
    if (valores.isEmpty()) return q.exec(sql);
    q.prepare(sql);
    for (const QVariant& v : valores) q.addBindValue(v);
    return q.exec();
  }
  QString nome_;
};

// Runs f on a thread of its own and returns its result.
template <typename F>
auto emOutraThread(F f) {
  std::packaged_task<decltype(f())()> tarefa(std::move(f));
  auto futuro = tarefa.get_future();
  std::thread(std::move(tarefa)).detach();
  return futuro;
}

// Waits, up to 30 s, until a session of this database waits for a row lock; false when none did
// (or the other station finished first, without waiting).
bool esperarEstacaoEmEspera(const std::atomic<bool>& terminou) {
  for (int i = 0; i < 600 && !terminou; ++i) {
    if (valorAdmin("SELECT count(*) FROM pg_stat_activity"
                   " WHERE datname = current_database() AND wait_event_type = 'Lock'").toInt() > 0)
      return true;
    QThread::msleep(50);
  }
  return false;
}

// Station B ships one box on a thread of its own, so it may wait for station A's locks.
struct EnvioNaOutraEstacao {
  std::shared_ptr<std::atomic<bool>> terminou = std::make_shared<std::atomic<bool>>(false);
  std::future<QString> erro;  // the error text, empty when the box was shipped
  EnvioNaOutraEstacao(qint64 linha, const QString& caixa, const QString& peso) {
    erro = emOutraThread([terminou = terminou, linha, caixa, peso]() -> QString {
      Sessao s("estacao_b");
      s.exec("SET lock_timeout = '20s'");
      const QString e = s.enviar(linha, caixa, peso);
      *terminou = true;
      return e;
    });
  }
  bool esperandoBloqueio() const { return esperarEstacaoEmEspera(*terminou); }
};

class DadosExpedicao : public ::testing::Test {
 protected:
  void SetUp() override {
    execAdmin(R"(
      TRUNCATE kovra_ven.item_pedido_lote, kovra_ven.item_pedido, kovra_ven.pedido, kovra_pcp.lote_entrada,
               kovra_ven.produto, kovra_fis.empresa;
      INSERT INTO kovra_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'Frigorífico Teste'), (2, 'Outra');
      INSERT INTO kovra_ven.produto (sequencial_produto, codigo_empresa, codigo_produto, descricao, apuracao_quantidade_expedida)
        VALUES (10, 1, 100, 'Picanha', 0), (11, 1, 101, 'Costela', 1);
      INSERT INTO kovra_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, situacao) VALUES (1, 1, 5001, 'A');
      INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade, expedido)
        VALUES (1, 1, 10, 500, 0), (2, 1, 10, 500, 0), (3, 1, 11, 50, 0);
      INSERT INTO kovra_pcp.lote_entrada (codigo_empresa, numero_caixa, sequencial_produto, peso, quantidade, data_producao)
        SELECT 1, lpad(g::text, 8, '0'), 10, 10 + g / 1000.0, 1, now()::date FROM generate_series(1, 600) g;
      -- The same box number in the other company is another box.
      INSERT INTO kovra_pcp.lote_entrada (codigo_empresa, numero_caixa, sequencial_produto, peso, quantidade)
        VALUES (2, '00000001', 10, 5, 1);
    )");
  }
};

TEST_F(DadosExpedicao, StockUnitFollowsItsShippedRowInsideTheTransactionAndAfterCommit) {
  Sessao a("estacao_a"), b("estacao_b");
  const QString expedido = "SELECT expedido || '/' || coalesce(sequencial_item_pedido::text, '-') || '/' ||"
                           " (id_item_pedido_lote IS NOT NULL) FROM kovra_pcp.lote_entrada"
                           " WHERE numero_caixa = '00000001' AND codigo_empresa = 1";
  ASSERT_TRUE(a.db().transaction());
  EXPECT_EQ(a.enviar(1, "00000001", "10.001"), "");
  // The writer's own guard sees the box shipped at once; the other station sees it after commit.
  EXPECT_EQ(a.valor(expedido).toString(), "1/1/true");
  EXPECT_EQ(b.valor(expedido).toString(), "0/-/false");
  ASSERT_TRUE(a.db().commit());
  EXPECT_EQ(b.valor(expedido).toString(), "1/1/true");
  // The unit of the other company with the same number is untouched.
  EXPECT_EQ(b.valor("SELECT expedido FROM kovra_pcp.lote_entrada WHERE codigo_empresa = 2").toInt(), 0);
  EXPECT_EQ(b.valor("SELECT codigo_empresa FROM kovra_ven.item_pedido_lote").toInt(), 1);

  // Moving the row to another line moves the unit's line; removing it puts the unit back in stock.
  b.exec("UPDATE kovra_ven.item_pedido_lote SET sequencial_item_pedido = 2");
  EXPECT_EQ(a.valor(expedido).toString(), "1/2/true");
  EXPECT_EQ(a.valor("SELECT quantidade_expedido || '/' || quantidade_peso FROM kovra_ven.item_pedido"
                    " WHERE sequencial_item_pedido = 1").toString(), "0/0");
  b.exec("DELETE FROM kovra_ven.item_pedido_lote");
  EXPECT_EQ(a.valor(expedido).toString(), "0/-/false");
  EXPECT_EQ(a.valor("SELECT quantidade_expedido || '/' || quantidade_peso FROM kovra_ven.item_pedido"
                    " WHERE sequencial_item_pedido = 2").toString(), "0/0");

  // A rolled-back shipment leaves the unit in stock.
  ASSERT_TRUE(a.db().transaction());
  EXPECT_EQ(a.enviar(1, "00000001", "10.001"), "");
  ASSERT_TRUE(a.db().rollback());
  EXPECT_EQ(b.valor(expedido).toString(), "0/-/false");
}

TEST_F(DadosExpedicao, LineTotalsCountRowsOrTheirQuantityAndSumWeightsExactly) {
  Sessao a("estacao_a");
  execAdmin("INSERT INTO kovra_pcp.lote_entrada (codigo_empresa, numero_caixa, sequencial_produto, peso, quantidade)"
            " VALUES (1, 'C1', 11, 7.125, 6), (1, 'C2', 11, 0.875, 4)");
  EXPECT_EQ(a.enviar(3, "C1", "7.125", 6), "");
  EXPECT_EQ(a.enviar(3, "C2", "0.875", 4), "");
  EXPECT_EQ(a.enviar(1, "00000002", "10.002"), "");
  EXPECT_EQ(a.enviar(1, "00000003", "10.003"), "");
  // Product 11 counts pieces, product 10 counts labels; weights are exact decimals.
  EXPECT_EQ(a.valor("SELECT quantidade_expedido || '/' || quantidade_peso FROM kovra_ven.item_pedido"
                    " WHERE sequencial_item_pedido = 3").toString(), "10/8.000");
  EXPECT_EQ(a.valor("SELECT quantidade_expedido || '/' || quantidade_peso FROM kovra_ven.item_pedido"
                    " WHERE sequencial_item_pedido = 1").toString(), "2/20.005");
  // A line whose totals were overwritten is put right by the routine the station calls when it
  // closes a line or reverses a label (the call after each row, with 1, only takes the line's lock:
  // the triggers keep the totals).
  a.exec("UPDATE kovra_ven.item_pedido SET quantidade_expedido = 99, quantidade_peso = 1 WHERE sequencial_item_pedido = 1");
  a.exec("SELECT kovra_ven.pkg_item_pedido_lote__atualiza_item_pedido(?)", {1});
  EXPECT_EQ(a.valor("SELECT quantidade_expedido || '/' || quantidade_peso FROM kovra_ven.item_pedido"
                    " WHERE sequencial_item_pedido = 1").toString(), "2/20.005");
}

TEST_F(DadosExpedicao, SecondStationWaitsForTheLineAndCountsTheFirstStationsLabel) {
  // Station A ships a box and keeps its transaction open; station B ships another box on the
  // same line. B must wait for A and, once A commits, total both labels.
  Sessao a("estacao_a");
  ASSERT_TRUE(a.db().transaction());
  ASSERT_EQ(a.enviar(1, "00000010", "10.010"), "");

  EnvioNaOutraEstacao b(1, "00000011", "10.011");
  EXPECT_TRUE(b.esperandoBloqueio()) << "the second station did not wait for the line";
  EXPECT_FALSE(*b.terminou);
  ASSERT_TRUE(a.db().commit());
  EXPECT_EQ(b.erro.get(), "");
  EXPECT_EQ(a.valor("SELECT quantidade_expedido || '/' || quantidade_peso FROM kovra_ven.item_pedido"
                    " WHERE sequencial_item_pedido = 1").toString(), "2/20.021");
}

TEST_F(DadosExpedicao, TwoStationsShippingOnOneLineAtOnceLoseNoUpdate) {
  constexpr int porEstacao = 150;
  auto estacao = [](int primeiraCaixa, const QString& nome) {
    return [primeiraCaixa, nome]() -> int {
      Sessao s(nome);
      int falhas = 0;
      for (int i = 0; i < porEstacao; ++i) {
        // Each label in a transaction of its own, as the station writes it.
        if (!s.db().transaction()) return -1;
        const QString caixa = QString::number(primeiraCaixa + 2 * i).rightJustified(8, '0');
        if (!s.enviar(2, caixa, QString::number(10 + (primeiraCaixa + 2 * i) / 1000.0, 'f', 3)).isEmpty()) {
          ++falhas;
          s.db().rollback();
          continue;
        }
        if (!s.db().commit()) ++falhas;
      }
      return falhas;
    };
  };
  auto a = emOutraThread(estacao(101, "estacao_a"));
  auto b = emOutraThread(estacao(102, "estacao_b"));
  EXPECT_EQ(a.get(), 0);
  EXPECT_EQ(b.get(), 0);
  // Boxes 101..400 with weights 10.101..10.400: 300 labels, 300 × 10 + (101 + … + 400) / 1000.
  EXPECT_EQ(valorAdmin("SELECT quantidade_expedido || '/' || quantidade_peso FROM kovra_ven.item_pedido"
                       " WHERE sequencial_item_pedido = 2").toString(),
            "300/3075.150");
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra_pcp.lote_entrada WHERE expedido = 1 AND sequencial_item_pedido = 2").toInt(), 300);
}

TEST_F(DadosExpedicao, ABoxShipsOnceEvenWhenTwoStationsReadItAtTheSameMoment) {
  Sessao a("estacao_a");
  ASSERT_TRUE(a.db().transaction());
  ASSERT_EQ(a.enviar(1, "00000020", "10.020"), "");
  // The second station reads the box while the first one still holds it.
  EnvioNaOutraEstacao b(2, "00000020", "10.020");
  EXPECT_TRUE(b.esperandoBloqueio());
  ASSERT_TRUE(a.db().commit());
  const QString erro = b.erro.get();
  EXPECT_TRUE(erro.contains("Este produto já foi expedido no Pedido: 1, Romaneio: ")) << erro.toStdString();
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra_ven.item_pedido_lote WHERE numero_caixa = '00000020'").toInt(), 1);
  EXPECT_EQ(valorAdmin("SELECT quantidade_expedido FROM kovra_ven.item_pedido WHERE sequencial_item_pedido = 2").toInt(), 0);

  // After the first shipment is reversed the box may ship again.
  a.exec("DELETE FROM kovra_ven.item_pedido_lote WHERE numero_caixa = '00000020'");
  EXPECT_EQ(a.enviar(2, "00000020", "10.020"), "");

  // The pieces of one composite label share its box: they are one shipment.
  execAdmin("INSERT INTO kovra_pcp.lote_entrada (codigo_empresa, numero_caixa, sequencial_produto, peso, quantidade)"
            " VALUES (1, 'R0001', 10, 30, 1)");
  ASSERT_EQ(a.enviar(1, "R0001", "15.000"), "");
  const qint64 primeira = a.valor("SELECT id_item_pedido_lote FROM kovra_ven.item_pedido_lote WHERE numero_caixa = 'R0001'").toLongLong();
  EXPECT_EQ(a.tentar("INSERT INTO kovra_ven.item_pedido_lote (sequencial_item_pedido, id_lote, numero_caixa, peso, quantidade,"
                     " id_item_pedido_lote_capote) VALUES (1, 'R0001', 'R0001', 15, 1, ?)", {primeira}), "");
  // A box without a stock unit (unlabelled product) is not held back.
  EXPECT_EQ(a.enviar(1, "SEM-ETIQUETA", "3.5"), "");
  EXPECT_EQ(a.enviar(1, "SEM-ETIQUETA", "3.5"), "");
}

// Replication mode is a setting any plant user can turn on: it switches none of the guards off.
TEST_F(DadosExpedicao, ReplicationModeSwitchesNoGuardOff) {
  Sessao a("estacao_a");
  const QString unidade = "SELECT expedido || '/' || coalesce(sequencial_item_pedido::text, '-') FROM kovra_pcp.lote_entrada"
                          " WHERE codigo_empresa = 1 AND numero_caixa = ?";
  ASSERT_TRUE(a.db().transaction());
  a.exec("SELECT kovra.pkg_rpl__enable_replication_mode()");
  EXPECT_EQ(a.enviar(1, "00000030", "10.030"), "");
  EXPECT_EQ(a.valor(unidade, {"00000030"}).toString(), "1/1");
  EXPECT_TRUE(a.enviar(2, "00000030", "10.030").contains("Este produto já foi expedido no Pedido: 1, Romaneio: "));
  ASSERT_TRUE(a.db().rollback());
  ASSERT_TRUE(a.db().transaction());
  a.exec("SELECT kovra.pkg_rpl__enable_replication_mode()");
  EXPECT_EQ(a.enviar(1, "00000030", "10.030"), "");
  // A row removed in replication mode still puts its unit back, and the line's totals follow.
  a.exec("DELETE FROM kovra_ven.item_pedido_lote WHERE numero_caixa = '00000030'");
  EXPECT_EQ(a.valor(unidade, {"00000030"}).toString(), "0/-");
  EXPECT_EQ(a.enviar(2, "00000030", "10.030"), "");
  // The writer commits without turning the mode off: the mode ends with its transaction.
  ASSERT_TRUE(a.db().commit());
  EXPECT_EQ(a.valor("SELECT kovra.pkg_rpl__replication_mode()").toInt(), 0);
  EXPECT_EQ(a.valor(unidade, {"00000030"}).toString(), "1/2");
  EXPECT_EQ(a.valor("SELECT string_agg(quantidade_expedido || '/' || quantidade_peso, ' ' ORDER BY sequencial_item_pedido)"
                    " FROM kovra_ven.item_pedido WHERE sequencial_item_pedido IN (1, 2)").toString(), "0/0 1/10.030");
}

// A stock unit whose link points at a shipped-label row that no longer exists is in stock: the
// next row of the box takes it, and that row is then the box's only live one.
TEST_F(DadosExpedicao, AUnitLeftPointingAtARemovedRowIsRelinked) {
  Sessao a("estacao_a");
  const QString unidade = "SELECT expedido || '/' || coalesce(sequencial_item_pedido::text, '-') || '/' ||"
                          " (id_item_pedido_lote = (SELECT max(id_item_pedido_lote) FROM kovra_ven.item_pedido_lote"
                          "                          WHERE numero_caixa = ?)) FROM kovra_pcp.lote_entrada"
                          " WHERE codigo_empresa = 1 AND numero_caixa = ?";
  // Units left dangling (as a row removed while the triggers stood aside left them): a link to no
  // row, and a shipped mark without one.
  execAdmin("UPDATE kovra_pcp.lote_entrada SET expedido = 1, id_item_pedido_lote = 987654, sequencial_item_pedido = 1"
            " WHERE codigo_empresa = 1 AND numero_caixa = '00000040';"
            "UPDATE kovra_pcp.lote_entrada SET expedido = 1, id_item_pedido_lote = NULL"
            " WHERE codigo_empresa = 1 AND numero_caixa = '00000041'");
  for (const char* caixa : {"00000040", "00000041"}) {
    EXPECT_EQ(a.enviar(2, caixa, "10.040"), "") << caixa;
    EXPECT_EQ(a.valor(unidade, {caixa, caixa}).toString(), "1/2/true") << caixa;
    EXPECT_TRUE(a.enviar(1, caixa, "10.040").contains("Este produto já foi expedido no Pedido: 1")) << caixa;
    EXPECT_EQ(a.valor("SELECT count(*) FROM kovra_ven.item_pedido_lote WHERE numero_caixa = ?", {caixa}).toInt(), 1) << caixa;
  }
}

// Two stations reading a box whose unit dangles at the same moment: the first relinks it, the
// second waits for the unit and then sees the first station's row.
TEST_F(DadosExpedicao, ADanglingUnitReadByTwoStationsAtOnceShipsOnce) {
  execAdmin("UPDATE kovra_pcp.lote_entrada SET expedido = 1, id_item_pedido_lote = 987654, sequencial_item_pedido = 1"
            " WHERE codigo_empresa = 1 AND numero_caixa = '00000042'");
  Sessao a("estacao_a");
  ASSERT_TRUE(a.db().transaction());
  ASSERT_EQ(a.enviar(1, "00000042", "10.042"), "");
  EnvioNaOutraEstacao b(2, "00000042", "10.042");
  EXPECT_TRUE(b.esperandoBloqueio());
  ASSERT_TRUE(a.db().commit());
  const QString erro = b.erro.get();
  EXPECT_TRUE(erro.contains("Este produto já foi expedido no Pedido: 1, Romaneio: ")) << erro.toStdString();
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra_ven.item_pedido_lote WHERE numero_caixa = '00000042'").toInt(), 1);
  EXPECT_EQ(valorAdmin("SELECT sequencial_item_pedido FROM kovra_pcp.lote_entrada WHERE codigo_empresa = 1"
                       " AND numero_caixa = '00000042'").toInt(), 1);
}

// The row's company is its order's, whatever the writer sent: a row carrying another company
// cannot look the box up in that company's stock and ship it a second time.
TEST_F(DadosExpedicao, TheRowsCompanyAlwaysComesFromItsOrder) {
  Sessao a("estacao_a");
  const QString inserir = "INSERT INTO kovra_ven.item_pedido_lote (sequencial_item_pedido, id_lote, numero_caixa, peso,"
                          " quantidade, codigo_empresa) VALUES (?, ?, ?, 10, 1, 2)";
  ASSERT_EQ(a.enviar(1, "00000001", "10.001"), "");
  // Box 00000001 exists in both companies; the order is company 1's.
  EXPECT_TRUE(a.tentar(inserir, {2, "00000001", "00000001"}).contains("Este produto já foi expedido no Pedido: 1"));
  EXPECT_EQ(a.valor("SELECT expedido FROM kovra_pcp.lote_entrada WHERE codigo_empresa = 2").toInt(), 0);
  // A fresh box sent with company 2 is stored as company 1's and takes company 1's unit.
  EXPECT_EQ(a.tentar(inserir, {2, "00000050", "00000050"}), "");
  EXPECT_EQ(a.valor("SELECT codigo_empresa FROM kovra_ven.item_pedido_lote WHERE numero_caixa = '00000050'").toInt(), 1);
  EXPECT_EQ(a.valor("SELECT expedido FROM kovra_pcp.lote_entrada WHERE codigo_empresa = 1 AND numero_caixa = '00000050'").toInt(), 1);
  // Changing the company afterwards changes nothing.
  a.exec("UPDATE kovra_ven.item_pedido_lote SET codigo_empresa = 2");
  EXPECT_EQ(a.valor("SELECT string_agg(DISTINCT codigo_empresa::text, ',') FROM kovra_ven.item_pedido_lote").toString(), "1");
  EXPECT_EQ(a.valor("SELECT count(*) FROM kovra_pcp.lote_entrada WHERE codigo_empresa = 1 AND expedido = 1").toInt(), 2);
}

// The line totals are kept by adding and subtracting each row; after every kind of write they
// are exactly the sums of the rows (rows, or pieces for a product that counts pieces; weights).
TEST_F(DadosExpedicao, LineTotalsFollowEveryWriteExactly) {
  Sessao a("estacao_a");
  const QString diferencas = R"(
    SELECT coalesce(string_agg(ip.sequencial_item_pedido || ':' || ip.quantidade_expedido || '/' || ip.quantidade_peso
                               || '<>' || t.quantidade || '/' || t.peso, ' '), '')
      FROM kovra_ven.item_pedido ip
      JOIN kovra_ven.produto p ON p.sequencial_produto = ip.sequencial_produto
      CROSS JOIN LATERAL (SELECT CASE WHEN p.apuracao_quantidade_expedida = 1 THEN coalesce(sum(l.quantidade), 0)
                                      ELSE count(*) END AS quantidade, coalesce(sum(l.peso), 0) AS peso
                            FROM kovra_ven.item_pedido_lote l WHERE l.sequencial_item_pedido = ip.sequencial_item_pedido) t
     WHERE ip.quantidade_expedido <> t.quantidade OR ip.quantidade_peso <> t.peso)";
  const QString totais = "SELECT string_agg(trim_scale(quantidade_expedido) || '/' || trim_scale(quantidade_peso), ' '"
                         " ORDER BY sequencial_item_pedido) FROM kovra_ven.item_pedido";
  execAdmin("INSERT INTO kovra_pcp.lote_entrada (codigo_empresa, numero_caixa, sequencial_produto, peso, quantidade)"
            " VALUES (1, 'C1', 11, 7.125, 6), (1, 'C2', 11, 0.875, 4)");
  struct Passo { const char* sql; const char* esperado; };
  const Passo passos[] = {
      {"INSERT INTO kovra_ven.item_pedido_lote (sequencial_item_pedido, id_lote, numero_caixa, peso, quantidade) VALUES"
       " (1, '00000001', '00000001', 10.001, 1), (1, '00000002', '00000002', 10.002, 3), (3, 'C1', 'C1', 7.125, 6)",
       "2/20.003 0/0 6/7.125"},
      // a weight and a count changed
      {"UPDATE kovra_ven.item_pedido_lote SET peso = 9.5 WHERE numero_caixa = '00000002'", "2/19.501 0/0 6/7.125"},
      {"UPDATE kovra_ven.item_pedido_lote SET quantidade = 5, peso = 7 WHERE numero_caixa = 'C1'", "2/19.501 0/0 5/7"},
      // moved to another line of the same product, then to a line that counts pieces
      {"UPDATE kovra_ven.item_pedido_lote SET sequencial_item_pedido = 2 WHERE numero_caixa = '00000001'",
       "1/9.5 1/10.001 5/7"},
      {"UPDATE kovra_ven.item_pedido_lote SET sequencial_item_pedido = 3, peso = 1.25 WHERE numero_caixa = '00000002'",
       "0/0 1/10.001 8/8.25"},
      // several rows in one statement, some moved and some removed
      {"INSERT INTO kovra_ven.item_pedido_lote (sequencial_item_pedido, id_lote, numero_caixa, peso, quantidade) VALUES"
       " (2, 'C2', 'C2', 0.875, 4), (2, '00000003', '00000003', 10.003, 2)", "0/0 3/20.879 8/8.25"},
      {"UPDATE kovra_ven.item_pedido_lote SET sequencial_item_pedido = 1 WHERE sequencial_item_pedido = 2",
       "3/20.879 0/0 8/8.25"},
      {"DELETE FROM kovra_ven.item_pedido_lote WHERE numero_caixa IN ('C2', 'C1')", "2/20.004 0/0 3/1.25"},
      // the line's product changes, the product starts counting pieces
      {"UPDATE kovra_ven.item_pedido SET sequencial_produto = 11 WHERE sequencial_item_pedido = 1", "3/20.004 0/0 3/1.25"},
      {"UPDATE kovra_ven.produto SET apuracao_quantidade_expedida = 0 WHERE sequencial_produto = 11", "2/20.004 0/0 1/1.25"},
      // every row gone: exact zeros
      {"DELETE FROM kovra_ven.item_pedido_lote", "0/0 0/0 0/0"},
  };
  for (const Passo& p : passos) {
    if (QString(p.sql).startsWith("UPDATE kovra_ven.produto") || QString(p.sql).startsWith("UPDATE kovra_ven.item_pedido "))
      execAdmin(p.sql);  // the catalogue is the administrator's
    else
      a.exec(p.sql);
    EXPECT_EQ(a.valor(diferencas).toString(), "") << p.sql;
    EXPECT_EQ(a.valor(totais).toString(), p.esperado) << p.sql;
  }
}

// The manifest's totals (net and gross weight, pieces, labels) are sums of figures each line keeps
// row by row. After every kind of write on rows, stock units and products they equal the sums over
// the manifest's rows that the station used to compute (the gross weight takes the row's tare, else
// its stock unit's total tare; the pieces follow the row's own product).
TEST_F(DadosExpedicao, ManifestTotalsKeptOnTheLinesEqualTheSumsOfTheirRows) {
  Sessao a("estacao_a");
  execAdmin(R"(
    UPDATE kovra_ven.pedido SET sequencial_romaneio = 7;
    UPDATE kovra_pcp.lote_entrada SET tara_total = 0.5 WHERE numero_caixa IN ('00000001', '00000002');
    INSERT INTO kovra_pcp.lote_entrada (codigo_empresa, numero_caixa, sequencial_produto, peso, quantidade, tara_total)
      VALUES (1, 'C1', 11, 7.125, 6, 1.2), (1, 'C2', 11, 0.875, 4, NULL);
  )");
  // The sums over the rows, line by line, as the manifest totals were read before, against the
  // figures the lines keep.
  const QString diferencas = R"(
    SELECT coalesce(string_agg(ip.sequencial_item_pedido || ':' || ip.quantidade_peso || '/' || ip.tara_expedida || '/'
                               || ip.quantidade_romaneio || '/' || ip.etiquetas_expedidas || '<>' || t.liquido || '/'
                               || t.bruto || '/' || t.quantidade || '/' || t.etiquetas, ' '), '')
      FROM kovra_ven.item_pedido ip
      CROSS JOIN LATERAL (
        SELECT coalesce(sum(ipl.peso), 0) AS liquido,
               coalesce(sum(coalesce(ipl.peso, 0) + coalesce(nullif(ipl.tara, 0), le.tara_total, 0)), 0) AS bruto,
               coalesce(sum(CASE WHEN coalesce(pr.apuracao_quantidade_expedida, 0) <> 0
                                 THEN coalesce(ipl.quantidade, 0) ELSE 1 END), 0) AS quantidade,
               count(ipl.id_item_pedido_lote) AS etiquetas
          FROM kovra_ven.item_pedido_lote ipl
          LEFT JOIN kovra_ven.produto pr ON pr.sequencial_produto = ipl.sequencial_produto
          LEFT JOIN kovra_pcp.lote_entrada le ON le.id_item_pedido_lote = ipl.id_item_pedido_lote
         WHERE ipl.sequencial_item_pedido = ip.sequencial_item_pedido) t
     WHERE ip.quantidade_peso <> t.liquido OR ip.quantidade_peso + ip.tara_expedida <> t.bruto
        OR ip.quantidade_romaneio <> t.quantidade OR ip.etiquetas_expedidas <> t.etiquetas)";
  // The manifest's totals as the station reads them now: net/gross/pieces/labels.
  const QString totais = R"(
    SELECT trim_scale(coalesce(sum(i.quantidade_peso), 0)) || '/'
           || trim_scale(coalesce(sum(i.quantidade_peso + i.tara_expedida), 0)) || '/'
           || trim_scale(coalesce(sum(i.quantidade_romaneio), 0)) || '/' || coalesce(sum(i.etiquetas_expedidas), 0)
      FROM kovra_ven.pedido p JOIN kovra_ven.item_pedido i ON i.sequencial_pedido = p.sequencial_pedido
     WHERE p.sequencial_romaneio = 7)";
  struct Passo {
    bool administrador;  // the catalogue and the bookkeeping are the administrator's
    const char* sql;
    const char* esperado;
  };
  const Passo passos[] = {
      // rows with no tare (the unit's counts), their own tare, a product that counts pieces
      {false,
       "INSERT INTO kovra_ven.item_pedido_lote (sequencial_item_pedido, id_lote, numero_caixa, sequencial_produto, peso,"
       " quantidade, tara) VALUES (1, '00000001', '00000001', 10, 10.001, 1, NULL),"
       " (1, '00000002', '00000002', 10, 10.002, 3, 0.8), (3, 'C1', 'C1', 11, 7.125, 6, 0)",
       "27.128/29.628/8/3"},
      // a shipped unit's total tare changes: it counts only where the row has no tare of its own
      {false,
       "UPDATE kovra_pcp.lote_entrada SET tara_total = CASE numero_caixa WHEN '00000001' THEN 0.7 ELSE 2 END"
       " WHERE codigo_empresa = 1 AND numero_caixa IN ('00000001', '00000002')",
       "27.128/29.828/8/3"},
      {false, "UPDATE kovra_ven.item_pedido_lote SET tara = 0.25 WHERE numero_caixa = '00000001'", "27.128/29.378/8/3"},
      // tares cleared (the units' count again) and the rows' product now counts pieces
      {false,
       "UPDATE kovra_ven.item_pedido_lote SET tara = 0, sequencial_produto = 11"
       " WHERE numero_caixa IN ('00000001', '00000002')",
       "27.128/31.028/10/3"},
      // another box: the row is linked to another unit, with no tare
      {false, "UPDATE kovra_ven.item_pedido_lote SET numero_caixa = 'C2', id_lote = 'C2' WHERE numero_caixa = 'C1'",
       "27.128/29.828/10/3"},
      // moved to another line of the manifest
      {false, "UPDATE kovra_ven.item_pedido_lote SET sequencial_item_pedido = 2 WHERE numero_caixa = '00000001'",
       "27.128/29.828/10/3"},
      // the product stops counting pieces
      {true, "UPDATE kovra_ven.produto SET apuracao_quantidade_expedida = 0 WHERE sequencial_produto = 11",
       "27.128/29.828/3/3"},
      {false, "DELETE FROM kovra_ven.item_pedido_lote WHERE numero_caixa = '00000002'", "17.126/17.826/2/2"},
      // figures lost (a database loaded before they were kept): the one-off filling, and the full
      // recount of a line
      {true,
       "UPDATE kovra_ven.item_pedido SET etiquetas_expedidas = 0, quantidade_romaneio = 0, tara_expedida = 0;"
       " SELECT kovra_ven.refazer_figuras_romaneio()",
       "17.126/17.826/2/2"},
      {true,
       "UPDATE kovra_ven.item_pedido SET etiquetas_expedidas = 9, tara_expedida = 9 WHERE sequencial_item_pedido = 2;"
       " SELECT kovra_ven.pkg_item_pedido_lote__atualiza_item_pedido(2)",
       "17.126/17.826/2/2"},
      // every row gone: exact zeros
      {false, "DELETE FROM kovra_ven.item_pedido_lote", "0/0/0/0"},
  };
  for (const Passo& p : passos) {
    if (p.administrador) execAdmin(p.sql);
    else a.exec(p.sql);
    EXPECT_EQ(a.valor(diferencas).toString(), "") << p.sql;
    EXPECT_EQ(a.valor(totais).toString(), p.esperado) << p.sql;
  }
}

TEST_F(DadosExpedicao, CampaignReservationFillsOnlyTheCallersKey97) {
  execAdmin(R"(
    INSERT INTO kovra_ven.campanha_fifo (id_campanha_fifo, codigo_empresa, descricao, tipo_faixa, data_vigencia_final)
      VALUES (1, 1, 'Natal', 'C', now() + interval '10 days');
    INSERT INTO kovra_ven.campanha_fifo_item (id_campanha_fifo, sequencial_produto, quantidade_disponivel) VALUES (1, 10, 3);
    UPDATE kovra_pcp.lote_entrada SET data_validade = now() + interval '30 days', data_impressa = data_producao;
  )");
  Sessao a("estacao_a"), b("estacao_b");
  b.exec("INSERT INTO kovra.clausula_in (chave, numero) VALUES (97, -1)");
  a.exec("SELECT kovra_pcp.pkg_lote_entrada__etiquetas_campanha_fifo(1, 10, 0)");
  EXPECT_EQ(a.valor("SELECT count(*) FROM kovra.clausula_in WHERE chave = 97").toInt(), 3);
  EXPECT_EQ(b.valor("SELECT string_agg(numero::text, ',') FROM kovra.clausula_in WHERE chave = 97").toString(), "-1");
  // The same reservation again writes nothing; a stray entry (or an empty one) is taken out and the
  // reservation stays whole.
  const char* lista = "SELECT string_agg(numero::text, ',' ORDER BY numero) FROM kovra.clausula_in WHERE chave = 97";
  const char* versoes = "SELECT string_agg(d.xmin::text || d.ctid::text, ',' ORDER BY d.numero) "
                        "FROM kovra.clausula_in_dados d WHERE d.chave = 97";
  const QString reservados = a.valor(lista).toString();
  const QString antes = valorAdmin(versoes).toString();
  a.exec("SELECT kovra_pcp.pkg_lote_entrada__etiquetas_campanha_fifo(1, 10, 0)");
  EXPECT_EQ(valorAdmin(versoes).toString(), antes);
  a.exec("INSERT INTO kovra.clausula_in (chave, numero) VALUES (97, 42), (97, NULL)");
  a.exec("SELECT kovra_pcp.pkg_lote_entrada__etiquetas_campanha_fifo(1, 10, 0)");
  EXPECT_EQ(a.valor(lista).toString(), reservados);
  EXPECT_EQ(a.valor("SELECT count(*) FROM kovra.clausula_in WHERE chave = 97").toInt(), 3);
  // A box shipped on a line of the campaign uses up one reserved unit.
  execAdmin("UPDATE kovra_ven.item_pedido SET id_campanha_fifo = 1 WHERE sequencial_item_pedido = 2");
  EXPECT_EQ(a.enviar(2, "00000500", "10.5"), "");
  a.exec("SELECT kovra_pcp.pkg_lote_entrada__etiquetas_campanha_fifo(1, 10, 1)");
  EXPECT_EQ(a.valor("SELECT count(*) FROM kovra.clausula_in WHERE chave = 97").toInt(), 2);
}

TEST(DadosRotinas, PlainRoutines) {
  struct Caso { const char* sql; const char* esperado; };
  const Caso casos[] = {
      {"SELECT kovra.so_numero('12.345.678/0001-90')", "12345678000190"},
      {"SELECT coalesce(kovra.so_numero('abc'), 'nulo')", "nulo"},
      {"SELECT kovra.horas(kovra.diferenca_data_hora('2026-12-15 18:00', '2026-12-14 06:30'))", "35"},
      {"SELECT kovra.horas(kovra.diferenca_data_hora('2026-12-14 06:30', '2026-12-15 18:00'))", "35"},
      {"SELECT concat(kovra.pkg_kovra__get_no_insert(), kovra.pkg_kovra__get_no_update(), kovra.pkg_kovra__get_no_delete())", "000"},
      // a vehicle's plate as weighings are matched to it
      {"SELECT kovra_fro.placa_normalizada('abc-1d23')", "ABC1D23"},
      {"SELECT kovra_fro.placa_normalizada(' ABC 1D-23 ')", "ABC1D23"},
      {"SELECT kovra_fro.placa_normalizada('ABC1D23')", "ABC1D23"},
  };
  for (const Caso& c : casos) EXPECT_EQ(valorAdmin(c.sql).toString(), c.esperado) << c.sql;
}

TEST(DadosRotinas, CompanyPermissionPerUser) {
  execAdmin("TRUNCATE kovra.usuario_empresa, kovra_fis.empresa;"
            "INSERT INTO kovra_fis.empresa (codigo_empresa) VALUES (1), (2)");
  Sessao s("permissao");
  const QString todas = "SELECT concat(kovra.permissao_empresa(1), kovra.permissao_empresa(2), kovra.permissao_empresa(3))";
  EXPECT_EQ(s.valor(todas).toString(), "000");  // no row: no company
  execAdmin(QStringLiteral("INSERT INTO kovra.usuario_empresa VALUES ('%1', 2), ('%1', 3)").arg(cluster().user.toUpper()));
  EXPECT_EQ(s.valor(todas).toString(), "010");  // a company that does not exist is never permitted
}

}  // namespace

namespace {

TEST(DadosRotinas, ClosingAndEndingAManifestAreUndoneExactly) {
  execAdmin(R"(
    TRUNCATE kovra_ven.item_pedido_lote, kovra_ven.item_pedido, kovra_ven.pedido;
    INSERT INTO kovra_ven.pedido (sequencial_pedido, sequencial_romaneio, codigo_cliente, codigo_empresa, situacao, fechado) VALUES
      (1, 7, 100, 1, 'A', 0), (2, 7, 100, 1, 'F', 0), (3, 7, 100, 1, 'C', 0), (4, 7, 200, 1, 'A', 0), (5, 8, 100, 1, 'A', 0),
      (6, 7, 100, 2, 'A', 0);
    INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, expedido) VALUES
      (11, 1, 0), (12, 1, 1), (41, 4, 0), (51, 5, 0);
  )");
  const QString fechados = "SELECT string_agg(sequencial_pedido::text, ',' ORDER BY sequencial_pedido) FROM kovra_ven.pedido WHERE fechado = 1";
  // Closing marks the orders of the same customer, manifest and company, but not a cancelled one.
  execAdmin("SELECT kovra_ven.pkg_item_pedido_lote__atualiza_pedido_similar(1)");
  EXPECT_EQ(valorAdmin(fechados).toString(), "1,2");
  // Undoing it reopens them, but an invoiced order stays closed.
  execAdmin("SELECT kovra_ven.pkg_item_pedido_lote__desfazer_pedido_similar(1)");
  EXPECT_EQ(valorAdmin(fechados).toString(), "2");

  const QString abertas = "SELECT string_agg(sequencial_item_pedido::text, ',' ORDER BY sequencial_item_pedido)"
                          " FROM kovra_ven.item_pedido WHERE expedido = 0";
  execAdmin("SELECT kovra_ven.pkg_romaneio__encerrar_expedicao_romaneio(7)");
  EXPECT_EQ(valorAdmin(abertas).toString(), "51");
  // Undoing the ending reopens only the lines the ending closed.
  execAdmin("SELECT kovra_ven.pkg_romaneio__desfaz_encerr_exped_romaneio(7)");
  EXPECT_EQ(valorAdmin(abertas).toString(), "11,41,51");
}

}  // namespace

namespace {

TEST(DadosRotinas, AutomaticQuarteringCompletesOneSideOnceAndIsReversedBySide) {
  execAdmin(R"(
    TRUNCATE kovra_pcp.quarteio, kovra_pec.registro_abate, kovra_pcp.parametro_quarteio_especie;
    INSERT INTO kovra_pec.registro_abate (id_registro_abate, id_especie) VALUES (1, 1);
    INSERT INTO kovra_pcp.parametro_quarteio_especie (id_especie_gado, tipo_peca, sequencial_produto)
      VALUES (1, '1', 501), (1, '2', 502), (1, '3', 503);
    INSERT INTO kovra_pcp.quarteio (id_quarteio, id_registro_abate, banda, tipo_peca, sequencial_produto, origem, codigo_almoxarifado)
      VALUES (10, 1, 1, 1, 501, 'E', 2);
  )");
  const QString automaticos = "SELECT coalesce(string_agg(concat(banda, ':', tipo_peca, ':', sequencial_produto, ':', codigo_almoxarifado),"
                              " ',' ORDER BY banda, tipo_peca), '-') FROM kovra_pcp.quarteio WHERE origem = 'A' AND data_estorno IS NULL";
  // The hind quarter of side 1 was weighed: the rib and the fore quarter of that side follow.
  execAdmin("SELECT kovra_pcp.pkg_quarteio__gerar_quarteio_automatico(1, 1, 10, 501)");
  EXPECT_EQ(valorAdmin(automaticos).toString(), "1:2:502:2,1:3:503:2");
  execAdmin("SELECT kovra_pcp.pkg_quarteio__gerar_quarteio_automatico(1, 1, 10, 501)");
  EXPECT_EQ(valorAdmin(automaticos).toString(), "1:2:502:2,1:3:503:2");
  // Reversing side 2 touches nothing; reversing side 1 reverses only its automatic pieces.
  execAdmin("SELECT kovra_pcp.pkg_quarteio__estornar_quarteio_automatico(1, 2)");
  EXPECT_EQ(valorAdmin(automaticos).toString(), "1:2:502:2,1:3:503:2");
  execAdmin("SELECT kovra_pcp.pkg_quarteio__estornar_quarteio_automatico(1, 1)");
  EXPECT_EQ(valorAdmin(automaticos).toString(), "-");
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra_pcp.quarteio WHERE origem = 'E' AND data_estorno IS NULL").toInt(), 1);
}

}  // namespace

namespace {

TEST(DadosRotinas, PalletTakenApartLeavesItsUnitsLogged) {
  execAdmin(R"(
    TRUNCATE kovra_pcp.pallet, kovra_pcp.pallet_log, kovra_ven.item_pedido_lote, kovra_pcp.lote_entrada;
    INSERT INTO kovra_pcp.pallet (id_pallet, codigo_empresa, desmontar_automatico) VALUES (1, 1, 1);
    INSERT INTO kovra_pcp.lote_entrada (codigo_empresa, numero_caixa, id_pallet) VALUES (1, 'P1', 1), (1, 'P2', 1), (1, 'FORA', NULL);
  )");
  execAdmin("SELECT kovra_pcp.pkg_pallet__desmontar_pallet(1, 1)");
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra_pcp.lote_entrada WHERE id_pallet IS NOT NULL").toInt(), 0);
  EXPECT_EQ(valorAdmin("SELECT string_agg(le.numero_caixa || ':' || pl.operacao, ',' ORDER BY le.numero_caixa)"
                       " FROM kovra_pcp.pallet_log pl JOIN kovra_pcp.lote_entrada le USING (id_lote_entrada)").toString(),
            "P1:3,P2:3");  // 3: the pallet was dismantled
  EXPECT_EQ(valorAdmin("SELECT data_desmontagem IS NOT NULL FROM kovra_pcp.pallet WHERE id_pallet = 1").toBool(), true);
  QSqlQuery q(admin());
  EXPECT_FALSE(q.exec("SELECT kovra_pcp.pkg_pallet__desmontar_pallet(99, 1)")) << "an unknown pallet is an error";
}

TEST(DadosRotinas, SaleBlockOfAStockUnit) {
  execAdmin(R"(
    TRUNCATE kovra_ven.item_pedido_lote, kovra_pcp.lote_entrada, kovra_mat.camara, kovra_mat.material;
    INSERT INTO kovra_mat.camara (id_camara, disponivel_venda) VALUES (1, 1), (2, 0);
    INSERT INTO kovra_mat.material (codigo_material, horas_liberacao_producao) VALUES (10, 0), (11, 48);
    INSERT INTO kovra_pcp.lote_entrada (codigo_empresa, numero_caixa, id_camara, data_producao) VALUES
      (1, 'LIVRE', 1, now() - interval '1 day'), (1, 'MATURANDO', 2, now() - interval '1 day'),
      (1, 'RECENTE', 1, now() - interval '47 hours'), (1, 'LIBERADA', 1, now() - interval '49 hours');
  )");
  struct Caso { int material; const char* caixa; int esperado; };
  const Caso casos[] = {{10, "LIVRE", 0}, {10, "MATURANDO", 1}, {11, "RECENTE", 2}, {11, "LIBERADA", 0}, {10, "NENHUMA", 0}};
  for (const Caso& c : casos) {
    QSqlQuery q(admin());
    q.prepare("SELECT kovra_mat.pkg_saldo_estoque__valida_bloqueio_producao(1, ?, ?)");
    q.addBindValue(c.material);
    q.addBindValue(QString::fromUtf8(c.caixa));
    ASSERT_TRUE(q.exec() && q.next()) << c.caixa;
    EXPECT_EQ(q.value(0).toInt(), c.esperado) << c.caixa;
  }
}

}  // namespace
