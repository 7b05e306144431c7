// The loading station at plant scale: time per label through the station's reading entry point,
// against the bare database cost of one shipment, SQL statements and round trips per label, the
// process's memory, and many stations shipping at once from one pool of boxes, followed by a check
// of the database.
// tools/bench runs it all on a generated plant (see the README's "Performance"); by hand, on a
// database that has the schema and a plant made by tools/gerar-planta:
//
//   bench_estacao preparar  --cluster DIR --banco DB [--simples N] [--fracao F] ...   (bench/bancada.sql)
//   bench_estacao medir     --cluster DIR --banco DB [--etiquetas K]
//   bench_estacao estacoes  --cluster DIR --banco DB [--estacoes N]
//   bench_estacao verificar --cluster DIR --banco DB                                    (bench/verificacao.sql)
//
// DIR holds conexao.env (as tools/test-cluster and tools/bench write it). Every label goes in as a
// packet of the serial reader; every dialog is answered by DialogosPermissivos. Measurements, never
// assertions: the report says which targets the figures meet; `estacoes` and `verificar` fail
// (exit 1) on a violation of the database's invariants.
#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "bench/EstacaoBancada.h"
#include "foundation/Erros.h"
#include "foundation/IdasVoltas.h"
#include "foundation/Processo.h"

using namespace kovra;
using namespace kovra::bancada;

namespace {

using Desfecho = EstacaoBancada::Desfecho;

// All report output goes through this one stdout stream; each Qt::endl flushes it.
QTextStream& saida() {
  static QTextStream s(stdout);
  return s;
}

// Exit code 2 marks the bench itself failing (bad options, SQL errors, unreadable files), apart
// from 1 for a measured violation and 0 for a clean run.
[[noreturn]] void falhar(const QString& texto) {
  QTextStream(stderr) << "bench_estacao: " << texto << Qt::endl;
  std::exit(2);
}

// Without values, the SQL runs as an unprepared query, which is how the verification script is
// passed. With values, it is prepared and bound to the ? placeholders in order. Any failure ends
// the process with the error followed by the SQL.
QSqlQuery executar(QSqlDatabase db, const QString& sql, const QVariantList& valores = {}) {
  QSqlQuery q(db);
  // Forward-only: rows are read once with next() and not kept for scrolling, which every caller
  // here relies on.
  q.setForwardOnly(true);
  bool ok;
  if (valores.isEmpty()) {
    ok = q.exec(sql);
  } else {
    ok = q.prepare(sql);
    for (const QVariant& v : valores) q.addBindValue(v);
    ok = ok && q.exec();
  }
  if (!ok) falhar(q.lastError().text() + QStringLiteral("\n") + sql);
  return q;
}

QVariant valor(QSqlDatabase db, const QString& sql, const QVariantList& valores = {}) {
  QSqlQuery q = executar(db, sql, valores);
  // Gives the first column of the first row, or an invalid QVariant when there is no row.
  return q.next() ? q.value(0) : QVariant();
}

// --- Figures ---------------------------------------------------------------------------------

double percentil(std::vector<double> v, double p) {
  // Uses the nearest rank, the 1-based element ceil(p/100 · n): p 50 of 4 values gives rank 2
  // (index 1), and p 50 of 3 values gives ceil(1.5) = 2, the middle one. The vector is taken by
  // value so sorting leaves the caller's order alone.
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = size_t(std::ceil(p / 100.0 * double(v.size()))) - 1;
  // The clamp keeps the index inside the vector whatever the rounding of p/100 · n.
  return v[std::min(i, v.size() - 1)];
}

QString f2(double v) { return QString::number(v, 'f', 2); }

// The ms times of one group of labels, printed as one report row (count, p50, p95, p99, max) in
// fixed-width columns under the header medir prints; an empty series prints a count of 0 and
// nothing more.
struct Serie {
  std::vector<double> ms;
  void linha(const QString& nome) const {
    if (ms.empty()) {
      saida() << "  " << nome.leftJustified(34) << "      0" << Qt::endl;
      return;
    }
    saida() << "  " << nome.leftJustified(34) << QString::number(ms.size()).rightJustified(7)
            << f2(percentil(ms, 50)).rightJustified(9) << f2(percentil(ms, 95)).rightJustified(9)
            << f2(percentil(ms, 99)).rightJustified(9) << f2(*std::max_element(ms.begin(), ms.end())).rightJustified(9)
            << Qt::endl;
  }
};

// Processor time of this process (user and system), ms.
double tempoCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // Seconds and microseconds are added separately: 1 s 500000 µs user and 0 s 250000 µs system
  // give 1000 + 750 = 1750 ms.
  return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// Processor time the server spent for these connections (user and system of their backends), ms;
// nullopt when the server is not on this machine. A backend started since the last reading is
// counted whole.
class CpuServidor {
 public:
  // The baseline is read at construction, so desdeOInicio covers only what the backends did
  // between building the object and calling it.
  explicit CpuServidor(QList<QSqlDatabase> conexoes) : m_conexoes(std::move(conexoes)) { m_inicio = ler(); }
  std::optional<double> desdeOInicio() const {
    const auto agora = ler();
    // If either reading failed (no /proc entry for a backend here), there is no figure at all
    // rather than a partial one.
    if (!agora || !m_inicio) return std::nullopt;
    double ms = 0;
    // Backends are matched by process id; one missing from the baseline counts from 0.
    for (auto it = agora->cbegin(); it != agora->cend(); ++it) ms += it.value() - m_inicio->value(it.key(), 0.0);
    return ms;
  }

 private:
  // Backend process id -> its processor time so far.
  std::optional<QMap<qint64, double>> ler() const {
    QMap<qint64, double> r;
    for (const QSqlDatabase& db : m_conexoes) {
      QSqlQuery q(db);
      // This query runs on that connection's own backend, so its small cost is included in the
      // figures.
      if (!q.exec(QStringLiteral("SELECT pg_backend_pid()")) || !q.next()) return std::nullopt;
      const qint64 pid = q.value(0).toLongLong();
      QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
      if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
      const QByteArray linha = f.readAll();
      // Fields after the command's closing parenthesis: state is the first, utime the 12th, stime the 13th.
      const QList<QByteArray> campos = linha.mid(linha.lastIndexOf(')') + 2).split(' ');
      if (campos.size() < 13) return std::nullopt;
      // Converts clock ticks to ms: 250 ticks at 100 a second give 2500 ms.
      r.insert(pid, double(campos[11].toLongLong() + campos[12].toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK)));
    }
    return r;
  }
  QList<QSqlDatabase> m_conexoes;
  std::optional<QMap<qint64, double>> m_inicio;
};

// Builds the report's one-line machine description. Processors are counted from the processor
// lines of /proc/cpuinfo and the first model name is kept. Memory comes from the first line of
// /proc/meminfo (MemTotal), and the three load averages follow. A file that cannot be read leaves
// its part 0 or empty.
QString maquina() {
  QString cpu;
  QFile f(QStringLiteral("/proc/cpuinfo"));
  int nucleos = 0;
  if (f.open(QIODevice::ReadOnly))
    for (const QByteArray& l : f.readAll().split('\n')) {
      if (l.startsWith("model name") && cpu.isEmpty()) cpu = QString::fromUtf8(l.mid(l.indexOf(':') + 1)).trimmed();
      if (l.startsWith("processor")) ++nucleos;
    }
  qint64 memKiB = 0;
  QFile m(QStringLiteral("/proc/meminfo"));
  if (m.open(QIODevice::ReadOnly)) memKiB = QString::fromUtf8(m.readLine()).split(' ', Qt::SkipEmptyParts).value(1).toLongLong();
  QString carga;
  QFile c(QStringLiteral("/proc/loadavg"));
  if (c.open(QIODevice::ReadOnly)) carga = QString::fromUtf8(c.readAll()).section(' ', 0, 2);
  return QStringLiteral("%1 cores (%2), %3 GiB, %4; load average %5")
      .arg(nucleos)
      .arg(cpu)
      .arg(memKiB / 1024 / 1024)
      .arg(QSysInfo::prettyProductName(), carga);
}

// --- The bench's database --------------------------------------------------------------------

struct Bancada {
  Conexao conexao;
  QSqlDatabase admin;
  // The prepared bench's settings from bancada.ajuste, key to number; romaneio, pedido and
  // item_piso are the keys read in this file.
  QHash<QString, qint64> ajuste;

  // Opens the administrator's connection and ends the run with exit 2 when bancada.ajuste has no
  // romaneio key.
  explicit Bancada(const Conexao& c) : conexao(c) {
    admin = conexao.abrir(QStringLiteral("bancada_admin"), true);
    QSqlQuery q = executar(admin, QStringLiteral("SELECT chave, valor FROM bancada.ajuste"));
    while (q.next()) ajuste.insert(q.value(0).toString(), q.value(1).toLongLong());
    if (!ajuste.contains(QStringLiteral("romaneio"))) falhar(QStringLiteral("the database holds no bench: run `preparar`"));
  }

  struct Caixa {
    QString numero, peso, classe;
  };
  // Returns one class of the prepared pool in ordem order. A box with no weight is given 20 (read
  // as kg by rotuloCaixa). The weight comes back as text, so it reaches the label and the floor's
  // insert unrounded.
  QList<Caixa> caixas(const QString& classe) {
    QList<Caixa> r;
    QSqlQuery q = executar(admin,
                           QStringLiteral("SELECT numero_caixa, coalesce(peso, 20)::text FROM bancada.caixa"
                                          " WHERE classe = ? ORDER BY ordem"),
                           {classe});
    while (q.next()) r.append({q.value(0).toString(), q.value(1).toString(), classe});
    return r;
  }

  QString planta() {
    QSqlQuery q = executar(
        admin, QStringLiteral(
                   "SELECT (SELECT count(*) FROM kovra_pcp.lote_entrada), (SELECT count(*) FROM kovra_pcp.lote_entrada WHERE expedido = 1),"
                   " (SELECT count(*) FROM kovra_ven.romaneio), (SELECT count(*) FROM kovra_ven.item_pedido),"
                   " (SELECT count(*) FROM kovra_ven.item_pedido_lote), current_setting('server_version'),"
                   " pg_size_pretty(pg_database_size(current_database())), current_setting('shared_buffers'),"
                   " current_setting('synchronous_commit'), current_setting('fsync')"));
    // The single row of counts and settings; the column order differs from the text's
    // placeholders: database size (column 6) fills %6 and the server version (column 5) fills %7.
    q.next();
    return QStringLiteral("%1 stock units (%2 shipped), %3 manifests, %4 order lines, %5 shipped labels; database %6;"
                          " PostgreSQL %7, shared_buffers %8, synchronous_commit %9, fsync %10")
        .arg(q.value(0).toLongLong())
        .arg(q.value(1).toLongLong())
        .arg(q.value(2).toLongLong())
        .arg(q.value(3).toLongLong())
        .arg(q.value(4).toLongLong())
        .arg(q.value(6).toString(), q.value(5).toString(), q.value(7).toString(), q.value(8).toString(),
             q.value(9).toString()) +
           paginasDoServidor();
  }

  // Whether the server's shared memory sits in huge pages, read from the process table of this
  // connection's backend when the server runs on this machine (nothing otherwise).
  QString paginasDoServidor() {
    // The admin connection's backend is looked up by its pid in this machine's /proc; when that
    // file cannot be opened, nothing is added to the plant line.
    QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(valor(admin, QStringLiteral("SELECT pg_backend_pid()")).toLongLong()));
    if (!f.open(QIODevice::ReadOnly)) return {};
    qint64 kb = 0;
    for (const QByteArray& linha : f.readAll().split('\n'))
      if (linha.startsWith("Shared_Hugetlb:") || linha.startsWith("Private_Hugetlb:"))
        kb += linha.simplified().split(' ').value(1).toLongLong();
    return kb > 0 ? QStringLiteral(", shared memory in huge pages") : QStringLiteral(", shared memory in 4 KiB pages");
  }

  int linhasDoPedido() {
    // Gives the number of lines of the bench's order, the one whose number ajuste holds under
    // pedido.
    return valor(admin, QStringLiteral("SELECT count(*) FROM kovra_ven.item_pedido WHERE sequencial_pedido = ?"),
                 {ajuste.value(QStringLiteral("pedido"))})
        .toInt();
  }
};

// --- Verification ------------------------------------------------------------------------------

QString textoArquivo(const QString& caminho) {
  QFile f(caminho);
  // A file that cannot be read ends the run with exit 2.
  if (!f.open(QIODevice::ReadOnly)) falhar(QStringLiteral("cannot read %1").arg(caminho));
  return QString::fromUtf8(f.readAll());
}

// Runs bench/verificacao.sql; prints the violations (at most 20 of each rule) and returns how many.
int verificar(QSqlDatabase admin) {
  QElapsedTimer t;
  t.start();
  // KOVRA_SOURCE_DIR is a compile-time path, so the check reads the script from the source tree,
  // not from beside the binary.
  QSqlQuery q = executar(admin, textoArquivo(QStringLiteral(KOVRA_SOURCE_DIR "/bench/verificacao.sql")));
  QMap<QString, int> porRegra;
  int total = 0;
  while (q.next()) {
    // Each result row is read as rule, subject and detail; per-rule totals then print in rule-name
    // order, since porRegra is a QMap.
    const QString regra = q.value(0).toString();
    // The count is raised before the comparison, so the 20th row of a rule still prints and the
    // 21st does not; every row is still counted.
    if (++porRegra[regra] <= 20)
      saida() << "  VIOLATION " << regra << " " << q.value(1).toString() << ": " << q.value(2).toString() << Qt::endl;
    ++total;
  }
  for (auto it = porRegra.cbegin(); it != porRegra.cend(); ++it)
    saida() << "  " << it.key() << ": " << it.value() << " violation(s)" << Qt::endl;
  saida() << "Database check (bench/verificacao.sql, " << t.elapsed() << " ms): "
          << (total == 0 ? QStringLiteral("no violation") : QStringLiteral("%1 violation(s)").arg(total)) << Qt::endl;
  return total;
}

// --- Statement counts --------------------------------------------------------------------------

// pg_stat_statements of the bench's database, read from the cluster's "postgres" database (so the
// reading itself is not counted). Empty when the cluster does not load it.
struct Contagem {
  QSqlDatabase db;
  qint64 oidBanco = 0;
  bool ativa = false;

  // Counts are read over a separate connection to the postgres database, so the counting queries
  // do not land among the bench database's statements. Only a connection that cannot be opened
  // leaves the count inactive; a failing query still ends the run through executar.
  explicit Contagem(const Conexao& c) {
    try {
      db = c.abrir(QStringLiteral("bancada_contagem"), true, QStringLiteral("postgres"));
      // Active only when pg_stat_statements is installed in the postgres database; the bench
      // database's oid then restricts every reset and reading.
      ativa = valor(db, QStringLiteral("SELECT count(*) FROM pg_extension WHERE extname = 'pg_stat_statements'")).toInt() == 1;
      if (ativa)
        oidBanco = valor(db, QStringLiteral("SELECT oid::bigint FROM pg_database WHERE datname = ?"), {c.banco}).toLongLong();
    } catch (const std::exception&) {
      ativa = false;
    }
  }
  // Resets only the bench database's entries: 0 for the user and the statement id means all users
  // and all statements.
  void zerar() { executar(db, QStringLiteral("SELECT pg_stat_statements_reset(0, ?::oid, 0)"), {oidBanco}); }
  // Statement → calls and server time (ms) since the last reset. The driver's prepared statements
  // are named once per query object: the name is taken off, so the same statement adds up.
  struct Uso {
    qint64 chamadas = 0;
    double ms = 0;
  };
  QHash<QString, Uso> ler() {
    // Drops the driver's per-query statement name, so "PREPARE qpsqlpstmt_1a AS SELECT …" and
    // "PREPARE qpsqlpstmt_2b AS SELECT …" become one key and their calls and times add up;
    // simplified() first collapses whitespace runs.
    static const QRegularExpression preparada(QStringLiteral("^PREPARE qpsqlpstmt_[0-9a-f]+ AS "));
    QHash<QString, Uso> r;
    QSqlQuery q = executar(db, QStringLiteral("SELECT query, calls, total_exec_time FROM pg_stat_statements WHERE dbid = ?::oid"),
                           {oidBanco});
    while (q.next()) {
      Uso& u = r[q.value(0).toString().simplified().remove(preparada)];
      u.chamadas += q.value(1).toLongLong();
      u.ms += q.value(2).toDouble();
    }
    return r;
  }
};

qint64 soma(const QHash<QString, Contagem::Uso>& h) {
  qint64 s = 0;
  // Returns the total calls over every statement in the table.
  for (const Contagem::Uso& u : h) s += u.chamadas;
  return s;
}

// --- The floor: one shipment with no station code ---------------------------------------------

struct Piso {
  QSqlDatabase db;
  QSqlQuery inserir;
  qint64 item = 0;
  QList<Bancada::Caixa> caixas;
  int proxima = 0;
  std::vector<double> tempos;  // allocated and touched beforehand (see medir)
  Serie serie;

  // The session is set up like the station's: the plant user, the kovra_user role, and the company
  // of the floor item's order. tempos is sized to the box list here, so medir stores without
  // allocating during the run.
  Piso(const Conexao& c, qint64 itemPiso, QList<Bancada::Caixa> lista) : item(itemPiso), caixas(std::move(lista)) {
    tempos.assign(size_t(caixas.size()), 0.0);
    db = c.abrir(QStringLiteral("bancada_piso"), false);
    executar(db, QStringLiteral("SET ROLE kovra_user"));
    executar(db, QStringLiteral("SELECT kovra.pkg_kovra__set_empresa(codigo_empresa) FROM kovra_ven.pedido p"
                                " JOIN kovra_ven.item_pedido ip USING (sequencial_pedido) WHERE ip.sequencial_item_pedido = ?"),
             {item});
    inserir = QSqlQuery(db);
    // The shipped-label row as the writer sends it; its triggers lock the line, link and mark the
    // box's stock unit, refuse a second shipment of the box and keep the line's totals.
    if (!inserir.prepare(QStringLiteral(
            "INSERT INTO kovra_ven.item_pedido_lote (id_item_pedido_lote, sequencial_item_pedido, id_lote, numero_caixa,"
            " peso, quantidade, codigo_almoxarifado, importado, nome_terminal, tara)"
            " VALUES (nextval('kovra_ven.sq_item_pedido_lote'), ?, ?, ?, ?::numeric, 1, 1, 0, 'BANCADA-PISO', 0)")))
      falhar(inserir.lastError().text());
  }
  bool medir() {
    // Returns false once the floor's boxes have all been used, so later calls from medir write
    // nothing.
    if (proxima >= caixas.size()) return false;
    const Bancada::Caixa& c = caixas[proxima++];
    QElapsedTimer t;
    t.start();
    if (!db.transaction()) falhar(db.lastError().text());
    inserir.bindValue(0, item);
    // The box number is bound both as id_lote and as numero_caixa.
    inserir.bindValue(1, c.numero);
    inserir.bindValue(2, c.numero);
    inserir.bindValue(3, c.peso);
    if (!inserir.exec()) falhar(inserir.lastError().text());
    if (!db.commit()) falhar(db.lastError().text());
    // The time runs from BEGIN to COMMIT, in ms; proxima was already advanced, so the slot is
    // proxima − 1.
    tempos[size_t(proxima - 1)] = double(t.nsecsElapsed()) / 1e6;
    return true;
  }
};

// --- One station's run ---------------------------------------------------------------------------

struct Leitura {
  // pacote is the label text as the reader hands it over; classe is the pool class the box came
  // from, used to group the report.
  QString pacote, classe;
};

// The single station's labels: in every 20, 17 plain boxes, then one of a product that is not on
// the order, one already shipped and one that is no stock unit (plain boxes where a kind ran out).
QList<Leitura> sequencia(Bancada& b, int quantas, int pular) {
  const QList<Bancada::Caixa> simples = b.caixas(QStringLiteral("simples"));
  QList<QList<Bancada::Caixa>> outras = {b.caixas(QStringLiteral("fora")), b.caixas(QStringLiteral("expedidas")),
                                         b.caixas(QStringLiteral("inexistentes"))};
  QList<Leitura> r;
  int s = 0, o[3] = {0, 0, 0};
  for (int i = 0; i < pular + quantas; ++i) {
    // k = i mod 20 − 17 is negative for positions 0–16 (a plain box) and 0, 1, 2 for positions 17,
    // 18, 19 (fora, expedidas, inexistentes). A kind that ran out falls back to a plain box. The
    // sequence ends, shorter than asked, at the first position that needs a plain box when none is
    // left.
    const int k = i % 20 - 17;
    const Bancada::Caixa* c = nullptr;
    if (k >= 0 && o[k] < outras[k].size()) c = &outras[k][o[k]++];
    else if (s < simples.size()) c = &simples[s++];
    else break;
    // The first pular positions are built but not kept, so the cursors advance exactly as in a
    // sequence started at 0.
    if (i >= pular) r.append({rotuloCaixa(c->numero, c->peso), c->classe});
  }
  return r;
}

// Below this many labels the resident size's slope says more about the allocator's first pages than
// about growth per label (a few hundred KiB over a 3,000-label run reads as 70 bytes a label).
constexpr int MemoriaMinimoEtiquetas = 10000;

// Runs a single station: a warm-up timed apart, then the timed labels with a floor shipment every
// pisoCada labels and resident memory sampled every amostra labels. After that, each label is
// counted statement by statement, and the report follows. Returns 1 only when a timed label ended
// in the error dialog.
int medir(const Conexao& conexao, int etiquetas, int pisoCada, int contagemEtiquetas, int amostra) {
  Bancada b(conexao);
  saida() << "Loading-station bench, " << QDateTime::currentDateTime().toString(Qt::ISODate) << Qt::endl
          << "Machine: " << maquina() << Qt::endl
          << "Plant: " << b.planta() << Qt::endl;
  // Warm-up is a twentieth of the timed labels, at least 1 and at most 100: 20000 gives 100, 600
  // gives 30, and 10 gives 1.
  const int aquecimento = std::min(100, std::max(etiquetas / 20, 1));
  // One sequence feeds the warm-up, the timed run and the counted labels in that order, so the
  // station reads no box twice. Only warm-up plus timed labels must be available; the counted part
  // may come up short.
  const QList<Leitura> todas = sequencia(b, aquecimento + etiquetas + contagemEtiquetas, 0);
  if (todas.size() < aquecimento + etiquetas) falhar(QStringLiteral("the pool holds %1 labels: prepare more").arg(todas.size()));

  QElapsedTimer abrir;
  abrir.start();
  // Timed from here, so the open time includes loading the module, synchronizing it and building
  // the screen.
  EstacaoBancada estacao(conexao, b.ajuste.value(QStringLiteral("romaneio")), QStringLiteral("BANCADA01"));
  saida() << "Station BANCADA01 on manifest " << b.ajuste.value(QStringLiteral("romaneio")) << " (one order of "
          << b.linhasDoPedido() << " lines), opened in " << abrir.elapsed() << " ms; " << etiquetas
          << " labels read as serial-reader packets after " << aquecimento << " untimed" << Qt::endl;
  // The floor draws on the piso class and the item_piso order line, apart from the station's
  // labels.
  Piso piso(conexao, b.ajuste.value(QStringLiteral("item_piso")), b.caixas(QStringLiteral("piso")));

  // What the run records is allocated and touched before it, so that the process's memory over the
  // run is the station's.
  std::vector<double> tempos(size_t(etiquetas), 0.0);
  std::vector<Desfecho> desfechos(size_t(etiquetas), Desfecho::SemGravacao);
  // Samples fall at i = 0, amostra, 2·amostra … plus the last label. With 20000 labels every 1000,
  // that is 20 multiples plus the last, 21 of the 22 slots.
  std::vector<std::pair<int, qint64>> memoria(size_t(etiquetas / amostra + 2), {0, 0});
  size_t amostras = 0;
  // The first labels of a freshly opened station are timed apart: what the operator waits for
  // while the session's statements are planned and its caches fill.
  Serie primeiras;
  for (int i = 0; i < aquecimento; ++i) {
    QElapsedTimer t;
    t.start();
    estacao.ler(todas[i].pacote);
    primeiras.ms.push_back(double(t.nsecsElapsed()) / 1e6);
    // Posted events are handled between warm-up labels as they are in the timed run.
    QCoreApplication::processEvents();
  }
  // The server's baseline is read after the warm-up and covers the station's connections only; the
  // floor's connection is not among them.
  const CpuServidor servidor(estacao.conexoes());
  QElapsedTimer total;
  total.start();
  // Taken over the whole loop, so the station's processor time includes the floor shipments made
  // in it.
  const double cpuAntes = tempoCpuMs();
  for (int i = 0; i < etiquetas; ++i) {
    QElapsedTimer t;
    t.start();
    desfechos[size_t(i)] = estacao.ler(todas[aquecimento + i].pacote);
    tempos[size_t(i)] = double(t.nsecsElapsed()) / 1e6;
    // The station's event loop runs between two packets (timers, deferred deletions).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // With pisoCada 0 the floor ships nothing; otherwise it ships at labels 0, pisoCada,
    // 2·pisoCada … until its boxes run out.
    if (pisoCada > 0 && i % pisoCada == 0) piso.medir();
    // Each sample pairs the labels done so far with the resident size in KiB.
    if (i % amostra == 0 || i == etiquetas - 1) memoria[amostras++] = {i + 1, Memoria::agora().rssKiB};
  }
  const qint64 duracao = total.elapsed();
  const double cpuPorEtiqueta = (tempoCpuMs() - cpuAntes) / etiquetas;
  std::optional<double> servidorPorEtiqueta = servidor.desdeOInicio();
  if (servidorPorEtiqueta) *servidorPorEtiqueta /= etiquetas;
  memoria.resize(amostras);
  // Only the shipments the floor actually made enter its series.
  piso.serie.ms.assign(piso.tempos.begin(), piso.tempos.begin() + piso.proxima);
  // Keyed by (pool class, outcome name); the QMap prints rows by class, then by outcome text.
  QMap<QPair<QString, QString>, Serie> porClasse;
  QMap<Desfecho, Serie> porDesfecho;
  int erros = 0;
  for (int i = 0; i < etiquetas; ++i) {
    const Desfecho d = desfechos[size_t(i)];
    porDesfecho[d].ms.push_back(tempos[size_t(i)]);
    porClasse[{todas[aquecimento + i].classe, QString::fromLatin1(nomeDesfecho(d))}].ms.push_back(tempos[size_t(i)]);
    if (d == Desfecho::Erro) ++erros;
  }

  saida() << Qt::endl << "Time per label (ms), " << duracao / 1000.0 << " s in all; the station's own processor time "
          << f2(cpuPorEtiqueta) << " ms per label (floor included)"
          << (servidorPorEtiqueta ? QStringLiteral(", the server's for the station's connections %1 ms").arg(f2(*servidorPorEtiqueta))
                                  : QString())
          << ":" << Qt::endl
          << "  " << QStringLiteral("label / outcome").leftJustified(34) << "      n      p50      p95      p99      max"
          << Qt::endl;
  for (auto it = porClasse.cbegin(); it != porClasse.cend(); ++it) it.value().linha(it.key().first + " / " + it.key().second);
  saida() << "  by outcome:" << Qt::endl;
  for (auto it = porDesfecho.cbegin(); it != porDesfecho.cend(); ++it) it.value().linha(QString::fromLatin1(nomeDesfecho(it.key())));
  saida() << "  the untimed first labels after the station opened (every outcome):" << Qt::endl;
  primeiras.linha(QStringLiteral("first %1 labels").arg(primeiras.ms.size()));
  // front() always exists, since the warm-up is at least one label.
  saida() << "  " << QStringLiteral("the very first").leftJustified(34) << "      1" << f2(primeiras.ms.front()).rightJustified(9) << Qt::endl;
  saida() << "  floor (insert + triggers + commit):" << Qt::endl;
  piso.serie.linha(QStringLiteral("one prepared insert in a transaction"));

  // The plain label: shipped once shipping is built; until then the label read to its end.
  const auto simplesDe = [&](Desfecho d) { return porClasse.value({QStringLiteral("simples"), QString::fromLatin1(nomeDesfecho(d))}); };
  // A plain box counts as shipped if any plain label shipped in the timed run, and as
  // read-with-nothing-written otherwise; the targets are judged only in the first case.
  const bool expede = !simplesDe(Desfecho::Expedida).ms.empty();
  const Serie simples = expede ? simplesDe(Desfecho::Expedida) : simplesDe(Desfecho::SemGravacao);
  const double p50 = percentil(simples.ms, 50), p99 = percentil(simples.ms, 99);
  const double piso50 = percentil(piso.serie.ms, 50);
  // The ratio is 0 when no floor shipment was timed.
  const double razao = piso50 > 0 ? p50 / piso50 : 0;
  saida() << Qt::endl
          << "Plain box label (" << (expede ? "accepted and shipped" : "decoded, nothing written: the shipping path is not built")
          << "): p50 " << f2(p50) << " ms, p99 " << f2(p99) << " ms; floor p50 " << f2(piso50) << " ms; station p50 / floor p50 = "
          << QString::number(razao, 'f', 2) << Qt::endl;

  // Statements: each of the next labels alone between two resets of pg_stat_statements; its round
  // trips from libpq's trace of the station's connections meanwhile.
  double instrucoesSimples = -1;
  Contagem contagem(conexao);
  if (!contagem.ativa) {
    saida() << Qt::endl << "SQL statements: not counted (the cluster does not load pg_stat_statements)" << Qt::endl;
  } else {
    QMap<Desfecho, std::vector<qint64>> porLabel, idasPorLabel;
    QHash<QString, Contagem::Uso> doSimples;
    int simplesContadas = 0;
    // Each counted label stands alone: the statistics are reset, the one packet is read under
    // libpq's trace of the station's connections, then the statistics are read.
    for (int i = aquecimento + etiquetas; i < todas.size(); ++i) {
      contagem.zerar();
      Desfecho d = Desfecho::SemGravacao;
      qint64 idas = 0;
      // One trace per connection of the station; their round trips are summed for the label.
      for (const TracoConexao& t : rastrearConexoes(estacao.conexoes(), [&] { d = estacao.ler(todas[i].pacote); }))
        idas += t.idasEVoltas;
      const QHash<QString, Contagem::Uso> h = contagem.ler();
      porLabel[d].push_back(soma(h));
      idasPorLabel[d].push_back(idas);
      // Only plain labels with the outcome chosen above feed the statement-by-statement breakdown.
      if (todas[i].classe == QLatin1String("simples") && d == (expede ? Desfecho::Expedida : Desfecho::SemGravacao)) {
        ++simplesContadas;
        for (auto it = h.cbegin(); it != h.cend(); ++it) {
          doSimples[it.key()].chamadas += it.value().chamadas;
          doSimples[it.key()].ms += it.value().ms;
        }
      }
      QCoreApplication::processEvents();
    }
    saida() << Qt::endl
            << "SQL statements per label (pg_stat_statements of the bench's database: every statement the server ran for"
               " the label on both of the station's connections, transaction control included, each prepared once per"
               " connection) and round trips per label (libpq's trace of those connections: a transaction's BEGIN"
               " travels with its first statement, and one round trip may carry more than one statement):"
            << Qt::endl;
    // Called only on vectors that got at least one value, since a map entry exists only after a
    // push.
    const auto media = [](const std::vector<qint64>& v) {
      double m = 0;
      for (qint64 x : v) m += double(x);
      return m / double(v.size());
    };
    for (auto it = porLabel.cbegin(); it != porLabel.cend(); ++it) {
      const std::vector<qint64>& v = it.value();
      const std::vector<qint64>& idas = idasPorLabel[it.key()];
      saida() << "  " << QString::fromLatin1(nomeDesfecho(it.key())).leftJustified(24) << " " << v.size() << " labels, mean "
              << QString::number(media(v), 'f', 1) << ", max " << *std::max_element(v.begin(), v.end())
              << "; round trips mean " << QString::number(media(idas), 'f', 1) << ", max "
              << *std::max_element(idas.begin(), idas.end()) << Qt::endl;
    }
    if (simplesContadas > 0) {
      // instrucoesSimples stays −1 when no plain label was counted, which the target line reports
      // as n/a.
      instrucoesSimples = double(soma(doSimples)) / simplesContadas;
      QList<QPair<Contagem::Uso, QString>> ordem;
      double servidor = 0;
      for (auto it = doSimples.cbegin(); it != doSimples.cend(); ++it) {
        ordem.append({it.value(), it.key()});
        servidor += it.value().ms;
      }
      // Statements are listed by server time per label, highest first.
      std::sort(ordem.begin(), ordem.end(), [](const auto& a, const auto& b) { return a.first.ms > b.first.ms; });
      saida() << "  a plain box label, statement by statement (calls per label, server ms per label; "
              << f2(servidor / simplesContadas) << " ms of server time in all):" << Qt::endl;
      for (const auto& [u, sql] : ordem)
        saida() << "    " << QString::number(double(u.chamadas) / simplesContadas, 'f', 2).rightJustified(6)
                << QString::number(u.ms / simplesContadas, 'f', 3).rightJustified(8) << "  " << sql.left(140) << Qt::endl;
    }
  }

  // Memory: the peak, and the resident size over the run (its slope per label after the first tenth).
  const Memoria fim = Memoria::agora();
  double inclinacao = 0;
  {
    std::vector<std::pair<int, qint64>> m;
    // Samples from the first tenth are dropped: with 20000 labels, those at labels 1 and 1001 go
    // and 2001 onwards stay.
    for (const auto& p : memoria)
      if (p.first > etiquetas / 10) m.push_back(p);
    // The least-squares slope needs at least three samples; with fewer it stays 0.
    if (m.size() >= 3) {
      double sx = 0, sy = 0, sxx = 0, sxy = 0;
      for (const auto& [x, y] : m) {
        sx += x;
        sy += double(y);
        sxx += double(x) * x;
        sxy += double(x) * double(y);
      }
      const double n = double(m.size());
      // The slope is in KiB per label, times 1024 for bytes. Samples of (2001, 100000), (3001,
      // 100001) and (4001, 100002) KiB give 0.001 KiB, which is 1.024 bytes a label.
      inclinacao = (n * sxy - sx * sy) / (n * sxx - sx * sx) * 1024.0;  // bytes per label
    }
  }
  saida() << Qt::endl
          << "Memory: peak (VmHWM) " << fim.picoKiB / 1024 << " MiB; resident " << memoria.front().second / 1024 << " MiB after label "
          << memoria.front().first << ", " << memoria.back().second / 1024 << " MiB after label " << memoria.back().first
          << "; growth " << QString::number(inclinacao, 'f', 1) << " bytes per label ("
          << QString::number(inclinacao * 100000 / 1048576.0, 'f', 1) << " MiB per 100,000 labels)" << Qt::endl
          << "  resident MiB by label:";
  // About ten samples print: every size/10-th one, or every one when there are fewer than 20.
  const size_t passo = std::max<size_t>(1, memoria.size() / 10);
  for (size_t i = 0; i < memoria.size(); i += passo)
    saida() << " " << memoria[i].first << ":" << memoria[i].second / 1024;
  saida() << Qt::endl;

  saida() << Qt::endl << "Dialogs shown (answered by the bench: OK, No, closed):" << Qt::endl;
  {
    QList<QPair<int, QString>> ordem;
    // Dialog texts are listed by the times shown, most first, twelve at most.
    for (auto it = estacao.dialogos->porTexto.cbegin(); it != estacao.dialogos->porTexto.cend(); ++it)
      ordem.append({it.value(), it.key()});
    std::sort(ordem.begin(), ordem.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (int i = 0; i < std::min<qsizetype>(ordem.size(), 12); ++i)
      saida() << "  " << QString::number(ordem[i].first).rightJustified(7) << "  " << ordem[i].second.simplified().left(140)
              << Qt::endl;
  }

  // A target that was not measured reads n/a rather than met or NOT met.
  const auto alvo = [](bool medido, bool ok) { return !medido ? QStringLiteral("n/a") : ok ? QStringLiteral("met") : QStringLiteral("NOT met"); };
  saida() << Qt::endl
          << "Targets (plain box label" << (expede ? "" : "; the shipping path is not built, so none is measured yet") << "):" << Qt::endl
          << "  p50 <= 4 ms: " << alvo(expede, p50 <= 4) << " (" << f2(p50) << ")" << Qt::endl
          << "  p99 <= 15 ms: " << alvo(expede, p99 <= 15) << " (" << f2(p99) << ")" << Qt::endl
          << "  station p50 <= 3 x floor p50: " << alvo(expede, razao <= 3) << " (" << QString::number(razao, 'f', 2) << ")" << Qt::endl
          << "  <= 20 SQL statements: " << alvo(expede && instrucoesSimples >= 0, instrucoesSimples <= 20) << " ("
          << QString::number(instrucoesSimples, 'f', 1) << ")" << Qt::endl
          << "  memory flat (under 1 MiB per 100,000 labels): "
          << (etiquetas < MemoriaMinimoEtiquetas
                  ? QStringLiteral("n/a (a run of %1 labels or more judges it)").arg(MemoriaMinimoEtiquetas)
                  : alvo(true, inclinacao * 100000 / 1048576.0 < 1.0))
          << Qt::endl;
  if (erros > 0) saida() << erros << " label(s) ended in the error dialog" << Qt::endl;
  // A missed target does not change the exit code; only error-dialog labels give 1.
  return erros > 0 ? 1 : 0;
}

// --- Many stations -----------------------------------------------------------------------------

// Station i of n reads 2·(pool/n) boxes: its window of the pool and the next one, interleaved, so
// that each box of the pool is read by two neighbouring stations at about the same moment.
QList<Leitura> janela(Bancada& b, int indice, int estacoes) {
  const QList<Bancada::Caixa> pool = b.caixas(QStringLiteral("simples"));
  const int m = int(pool.size());
  // passo is the whole share per station, and station i reads windows i and i+1 of the pool
  // alternately. With a pool of 100 and 4 stations, passo is 25 and station 1 reads boxes 25, 50,
  // 26, 51, … 49, 74. Station 3's second window wraps round to boxes 0–24.
  const int passo = m / estacoes;
  QList<Leitura> r;
  for (int t = 0; t < passo; ++t)
    for (int k = 0; k < 2; ++k) {
      const Bancada::Caixa& c = pool[(indice * passo + k * passo + t) % m];
      r.append({rotuloCaixa(c.numero, c.peso), c.classe});
    }
  return r;
}

// Runs one station as the child process started by estacoes. It opens its station and prints
// PRONTO, then waits for a stdin line starting with INICIAR. It reads its window and prints one
// RESULTADO line of key=value pairs and one MENSAGEM line per dialog text, which the parent
// parses.
int estacao(const Conexao& conexao, int indice, int estacoes) {
  Bancada b(conexao);
  const QList<Leitura> leituras = janela(b, indice, estacoes);
  // The terminal name is the index plus one, zero-padded to two digits: index 0 gives BANCADA01
  // and index 11 gives BANCADA12.
  EstacaoBancada e(conexao, b.ajuste.value(QStringLiteral("romaneio")), QStringLiteral("BANCADA%1").arg(indice + 1, 2, 10, QLatin1Char('0')));
  saida() << "PRONTO" << Qt::endl;
  QFile entrada;
  // Blocks until the parent writes, so every opened station starts reading at the same signal; end
  // of input or any other line returns 2.
  if (!entrada.open(stdin, QIODevice::ReadOnly) || !entrada.readLine().startsWith("INICIAR")) return 2;
  QMap<Desfecho, int> n;
  const CpuServidor servidor(e.conexoes());
  const double cpuAntes = tempoCpuMs();
  QElapsedTimer t;
  t.start();
  for (const Leitura& l : leituras) {
    ++n[e.ler(l.pacote)];
    QCoreApplication::processEvents();
  }
  const qint64 duracao = t.elapsed();
  const double cpu = tempoCpuMs() - cpuAntes;
  const std::optional<double> cpuServidor = servidor.desdeOInicio();
  saida() << "RESULTADO lidas=" << leituras.size() << " expedidas=" << n.value(Desfecho::Expedida)
          << " recusadas=" << n.value(Desfecho::Recusada) << " sem_gravacao=" << n.value(Desfecho::SemGravacao)
          << " erros=" << n.value(Desfecho::Erro) << " ms=" << duracao << " cpu_us=" << qint64(cpu * 1000);
  // The server's time only when it was read (a server on this machine).
  if (cpuServidor) saida() << " servidor_us=" << qint64(*cpuServidor * 1000);
  saida() << Qt::endl;
  for (auto it = e.dialogos->porTexto.cbegin(); it != e.dialogos->porTexto.cend(); ++it)
    saida() << "MENSAGEM " << it.value() << " " << it.key().simplified().left(160) << Qt::endl;
  return 0;
}

// Drives the multi-station run. It starts n copies of this binary in estacao mode and waits until
// each prints PRONTO, then starts them together and collects their RESULTADO and MENSAGEM lines.
// It reports the aggregate and runs the database check. Returns 1 on any violation, failed station
// or error-dialog label.
int estacoes(const Conexao& conexao, const QString& pastaCluster, int n) {
  Bancada b(conexao);
  const int pool = int(b.caixas(QStringLiteral("simples")).size());
  saida() << "Loading stations at once, " << QDateTime::currentDateTime().toString(Qt::ISODate) << Qt::endl
          << "Machine: " << maquina() << Qt::endl
          << "Plant: " << b.planta() << Qt::endl
          << n << " stations (processes, each its own connections) on manifest " << b.ajuste.value(QStringLiteral("romaneio"))
          << " (one order of " << b.linhasDoPedido() << " lines), a pool of " << pool << " boxes, each read by two stations"
          << Qt::endl;
  // Each station needs at least two boxes of the plain pool.
  if (pool < 2 * n) falhar(QStringLiteral("the pool is too small for %1 stations").arg(n));
  std::vector<std::unique_ptr<QProcess>> ps;
  for (int i = 0; i < n; ++i) {
    auto p = std::make_unique<QProcess>();
    // Children's errors go straight to this process's stderr; their stdout is kept for parsing.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("estacao"), QStringLiteral("--cluster"), pastaCluster, QStringLiteral("--banco"), conexao.banco,
              QStringLiteral("--indice"), QString::number(i), QStringLiteral("--estacoes"), QString::number(n)});
    ps.push_back(std::move(p));
  }
  QList<QByteArray> saidas(n);
  const auto lerSaidas = [&] {
    // Output is appended rather than replaced, so a line split across two reads is still whole
    // when parsed.
    for (int i = 0; i < n; ++i) saidas[i] += ps[size_t(i)]->readAllStandardOutput();
  };
  QElapsedTimer espera;
  espera.start();
  while (true) {
    // Polls each station for up to 50 ms in turn. A station that exits before printing PRONTO
    // fails the run, and so do five minutes without all of them ready.
    for (auto& p : ps) p->waitForReadyRead(50);
    lerSaidas();
    int prontas = 0;
    for (int i = 0; i < n; ++i) {
      if (saidas[i].contains("PRONTO")) ++prontas;
      else if (ps[size_t(i)]->state() == QProcess::NotRunning) falhar(QStringLiteral("station %1 did not open").arg(i + 1));
    }
    if (prontas == n) break;
    if (espera.elapsed() > 300000) falhar(QStringLiteral("the stations did not open in 5 minutes"));
  }
  // The statements of the readings alone: counted from here (what opening the stations ran is not).
  Contagem contagem(conexao);
  // The reset comes after every station has opened, so the count covers the readings alone.
  if (contagem.ativa) contagem.zerar();
  QElapsedTimer total;
  total.start();
  // Every station starts now (QProcess writes only when asked to wait for it).
  for (auto& p : ps) {
    p->write("INICIAR\n");
    // There is no event loop here, so the write is pushed out explicitly, waiting up to a second
    // per station.
    p->waitForBytesWritten(1000);
  }
  // Each station's stdin then reaches end of input.
  for (auto& p : ps) p->closeWriteChannel();
  for (auto& p : ps)
    if (!p->waitForFinished(3600000)) falhar(QStringLiteral("a station did not finish in an hour"));
  const qint64 parede = total.elapsed();
  // Collects whatever each station printed after the last read, including its RESULTADO and
  // MENSAGEM lines.
  lerSaidas();

  qint64 lidas = 0, expedidas = 0, recusadas = 0, semGravacao = 0, erros = 0, maisLonga = 0, cpuUs = 0, servidorUs = 0;
  bool servidorMedido = true;
  QMap<QString, qint64> mensagens;
  bool falhou = false;
  for (int i = 0; i < n; ++i) {
    // A failed station is reported and still has its output parsed.
    if (ps[size_t(i)]->exitCode() != 0 || ps[size_t(i)]->exitStatus() != QProcess::NormalExit) {
      saida() << "station " << i + 1 << " failed (exit " << ps[size_t(i)]->exitCode() << ")" << Qt::endl;
      falhou = true;
    }
    for (const QByteArray& linha : saidas[i].split('\n')) {
      const QString l = QString::fromUtf8(linha);
      if (l.startsWith(QLatin1String("RESULTADO "))) {
        QHash<QString, qint64> v;
        // In each space-separated pair, the key is before the first '=' and the value after it:
        // "ms=8123" gives ms 8123.
        for (const QString& par : l.mid(10).split(' ')) v.insert(par.section('=', 0, 0), par.section('=', 1).toLongLong());
        lidas += v.value(QStringLiteral("lidas"));
        expedidas += v.value(QStringLiteral("expedidas"));
        recusadas += v.value(QStringLiteral("recusadas"));
        semGravacao += v.value(QStringLiteral("sem_gravacao"));
        erros += v.value(QStringLiteral("erros"));
        maisLonga = std::max(maisLonga, v.value(QStringLiteral("ms")));
        cpuUs += v.value(QStringLiteral("cpu_us"));
        // If any station left out servidor_us, the server's figure is not shown at all.
        if (v.value(QStringLiteral("servidor_us"), -1) < 0) servidorMedido = false;
        servidorUs += v.value(QStringLiteral("servidor_us"));
      } else if (l.startsWith(QLatin1String("MENSAGEM "))) {
        // The count is the first word and the dialog text the rest, so the same text from several
        // stations adds up under one key.
        mensagens[l.mid(9).section(' ', 1)] += l.mid(9).section(' ', 0, 0).toLongLong();
      }
    }
  }
  // The rate is over the slowest station's reading time (at least 1 ms), not over the wall clock,
  // which also covers process exit. For example, 16000 labels with the slowest station at 20000 ms
  // give 800 labels/s.
  const double segundos = double(std::max<qint64>(maisLonga, 1)) / 1000.0;
  saida() << Qt::endl
          << "Labels: " << lidas << " read (" << expedidas << " shipped, " << recusadas << " refused, " << semGravacao
          << " read with nothing written, " << erros << " errors) in " << segundos << " s (the slowest station; "
          << parede / 1000.0 << " s until the last process ended)" << Qt::endl
          << "Aggregate: " << QString::number(double(lidas) / segundos, 'f', 0) << " labels/s, "
          << QString::number(double(expedidas) / segundos, 'f', 0) << " shipped labels/s" << Qt::endl;
  // Where the machine's processor time went: when the stations and the server share it, their sum
  // per reading bounds the aggregate.
  if (lidas > 0) {
    const double estacoesMs = double(cpuUs) / 1000.0 / double(lidas);
    saida() << "Processor time per reading: the stations' " << f2(estacoesMs) << " ms";
    if (servidorMedido) {
      const double servidorMs = double(servidorUs) / 1000.0 / double(lidas);
      const int nucleos = int(sysconf(_SC_NPROCESSORS_ONLN));
      saida() << ", the server's for their connections " << f2(servidorMs) << " ms; " << f2(estacoesMs + servidorMs)
              << " ms in all, which on this machine's " << nucleos << " cores allows at most "
              << QString::number(nucleos * 1000.0 / (estacoesMs + servidorMs), 'f', 0) << " readings/s";
    }
    saida() << Qt::endl;
    // Counted, so it compares across runs of a noisy machine.
    if (contagem.ativa)
      saida() << "SQL statements per reading (every outcome; pg_stat_statements of the bench's database): "
              << f2(double(soma(contagem.ler())) / double(lidas)) << Qt::endl;
  }
  QList<QPair<qint64, QString>> ordem;
  for (auto it = mensagens.cbegin(); it != mensagens.cend(); ++it) ordem.append({it.value(), it.key()});
  std::sort(ordem.begin(), ordem.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  saida() << "Dialogs shown (answered by the bench: OK, No, closed):" << Qt::endl;
  for (int i = 0; i < std::min<qsizetype>(ordem.size(), 10); ++i)
    saida() << "  " << QString::number(ordem[i].first).rightJustified(7) << "  " << ordem[i].second.left(140) << Qt::endl;
  saida() << "Target: 8 stations >= 500 labels/s: "
          << (n != 8 || expedidas == 0 ? QStringLiteral("n/a") : double(lidas) / segundos >= 500 ? QStringLiteral("met") : QStringLiteral("NOT met"))
          << Qt::endl
          << Qt::endl;
  // The database check runs after every station has ended, on the parent's admin connection.
  const int violacoes = verificar(b.admin);
  if (erros > 0) saida() << erros << " label(s) ended in the error dialog" << Qt::endl;
  return violacoes > 0 || falhou || erros > 0 ? 1 : 0;
}

int preparar(const Conexao& conexao, const QCommandLineParser& a) {
  // -X skips psql's startup file, -q quiets it, and -tA prints bare, unaligned rows.
  QStringList args{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-tA")};
  const QList<QPair<QString, QString>> variaveis = {
      {QStringLiteral("empresa"), a.value(QStringLiteral("empresa"))},
      {QStringLiteral("usuario"), conexao.usuario},
      {QStringLiteral("terminais"), a.value(QStringLiteral("estacoes"))},
      {QStringLiteral("simples"), a.value(QStringLiteral("simples"))},
      {QStringLiteral("fora"), a.value(QStringLiteral("fora"))},
      {QStringLiteral("expedidas"), a.value(QStringLiteral("expedidas"))},
      {QStringLiteral("inexistentes"), a.value(QStringLiteral("inexistentes"))},
      {QStringLiteral("piso"), a.value(QStringLiteral("piso"))},
      {QStringLiteral("fracao"), a.value(QStringLiteral("fracao"))},
  };
  for (const auto& [nome, v] : variaveis) {
    // Every variable but usuario must be a plain decimal such as 2 or 0.5 before it is passed to
    // the script as a psql variable; usuario comes from conexao.env.
    if (nome != QLatin1String("usuario") && !QRegularExpression(QStringLiteral("^[0-9]+(\\.[0-9]+)?$")).match(v).hasMatch())
      falhar(QStringLiteral("--%1 takes a number").arg(nome));
    args << QStringLiteral("-v") << nome + QLatin1Char('=') + v;
  }
  args << QStringLiteral("-f") << QStringLiteral(KOVRA_SOURCE_DIR "/bench/bancada.sql");
  QProcess p;
  // psql runs as the administrator on the bench's database, with its output and errors forwarded
  // to this process's own.
  p.setProcessEnvironment(conexao.ambientePsql());
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QStringLiteral("psql"), args);
  // Returns 1 when psql fails, crashes or runs past an hour.
  if (!p.waitForFinished(3600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  fixarFusoHorarioDoProcesso();
  // The offscreen platform is used unless the caller chose one, so station screens can be built
  // without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The stations' per-user files and Qt's runtime folder: private to this run.
  const QTemporaryDir pasta;
  // Both variables point inside the temporary folder, which lives until main returns.
  qputenv("XDG_CONFIG_HOME", (pasta.path() + QStringLiteral("/config")).toLocal8Bit());
  qputenv("XDG_RUNTIME_DIR", pasta.path().toLocal8Bit());
  QApplication app(argc, argv);
  QCommandLineParser a;
  a.setApplicationDescription(QStringLiteral("The loading station at plant scale (see the README's \"Performance\")."));
  a.addHelpOption();
  a.addPositionalArgument(QStringLiteral("modo"), QStringLiteral("preparar | medir | estacoes | verificar"));
  const auto opcao = [&](const QString& nome, const QString& descricao, const QString& padrao = {}) {
    // An option with a default takes a value (shown as n in the help); every option below passes
    // one, an empty default included.
    a.addOption(QCommandLineOption(nome, descricao, padrao.isNull() ? QString() : QStringLiteral("n"), padrao));
  };
  opcao(QStringLiteral("cluster"), QStringLiteral("folder of the cluster's conexao.env"), QStringLiteral(""));
  opcao(QStringLiteral("banco"), QStringLiteral("the bench's database"), QStringLiteral(""));
  opcao(QStringLiteral("etiquetas"), QStringLiteral("medir: labels timed"), QStringLiteral("20000"));
  opcao(QStringLiteral("piso-cada"), QStringLiteral("medir: one floor shipment every n labels"), QStringLiteral("10"));
  opcao(QStringLiteral("contagem"), QStringLiteral("medir: labels whose statements are counted"), QStringLiteral("200"));
  opcao(QStringLiteral("amostra"), QStringLiteral("medir: resident memory sampled every n labels"), QStringLiteral("1000"));
  opcao(QStringLiteral("estacoes"), QStringLiteral("stations (processes); preparar: terminals"), QStringLiteral("8"));
  opcao(QStringLiteral("indice"), QStringLiteral("estacao: this station's index"), QStringLiteral("0"));
  opcao(QStringLiteral("empresa"), QStringLiteral("preparar: the plant's company"), QStringLiteral("1"));
  opcao(QStringLiteral("simples"), QStringLiteral("preparar: plain boxes in the pool"), QStringLiteral("25000"));
  opcao(QStringLiteral("fora"), QStringLiteral("preparar: boxes of products not on the order"), QStringLiteral("2000"));
  opcao(QStringLiteral("expedidas"), QStringLiteral("preparar: boxes already shipped"), QStringLiteral("2000"));
  opcao(QStringLiteral("inexistentes"), QStringLiteral("preparar: box numbers that are no stock unit"), QStringLiteral("2000"));
  opcao(QStringLiteral("piso"), QStringLiteral("preparar: boxes of the floor's shipments"), QStringLiteral("3000"));
  opcao(QStringLiteral("fracao"), QStringLiteral("preparar: each line's quantity over its pool's"), QStringLiteral("2"));
  a.process(app);
  const QString modo = a.positionalArguments().value(0);
  // Without --cluster and --banco, the help is shown and the run ends with exit 2.
  if (a.value(QStringLiteral("cluster")).isEmpty() || a.value(QStringLiteral("banco")).isEmpty()) a.showHelp(2);
  const auto inteiro = [&](const QString& nome) {
    bool ok = false;
    const int v = a.value(nome).toInt(&ok);
    // Negative or non-numeric values end the run. Callers raise etiquetas, amostra and estacoes to
    // at least 1, so a sampling step or station count of 0 never reaches a division.
    if (!ok || v < 0) falhar(QStringLiteral("--%1 takes a whole number").arg(nome));
    return v;
  };
  try {
    const Conexao c = Conexao::ler(a.value(QStringLiteral("cluster")), a.value(QStringLiteral("banco")));
    if (modo == QLatin1String("preparar")) return preparar(c, a);
    if (modo == QLatin1String("medir"))
      return medir(c, std::max(1, inteiro(QStringLiteral("etiquetas"))), inteiro(QStringLiteral("piso-cada")),
                   inteiro(QStringLiteral("contagem")), std::max(1, inteiro(QStringLiteral("amostra"))));
    // The child form that estacoes starts; it is not among the modes listed in the help.
    if (modo == QLatin1String("estacao"))
      return estacao(c, inteiro(QStringLiteral("indice")), std::max(1, inteiro(QStringLiteral("estacoes"))));
    if (modo == QLatin1String("estacoes"))
      return estacoes(c, a.value(QStringLiteral("cluster")), std::max(1, inteiro(QStringLiteral("estacoes"))));
    if (modo == QLatin1String("verificar")) {
      const QSqlDatabase admin = c.abrir(QStringLiteral("bancada_admin"), true);
      return verificar(admin) > 0 ? 1 : 0;
    }
    // A missing or unknown mode shows the help and exits with 2.
    a.showHelp(2);
  } catch (const std::exception& e) {
    // An Erro from reading the connection file, connecting or opening a station ends the run here
    // with exit 2.
    falhar(textoDoErro(e));
  }
  return 0;
}
