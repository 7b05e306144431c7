/*
 * Builds a loading station for the bench and reports on it. Conexao reads a cluster's key=value
 * connection file, and from it opens named PostgreSQL connections or builds psql's environment.
 * EstacaoBancada installs DialogosPermissivos as the dialog seam, then loads the module and
 * synchronizes it on the host connection. It then opens the station's screen for one manifest and
 * feeds it reader packets, judging each packet's outcome from the dialog counters and the
 * station's box counter. The destructor undoes these steps in reverse order. rotuloCaixa composes
 * box labels, and Memoria reads the process's memory figures.
 */
#include "bench/EstacaoBancada.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <cmath>

#include "foundation/Dados.h"
#include "foundation/Erros.h"
#include "module/Estacao.h"
#include "module/Modulo.h"
#include "station/U_ExpedicaoNovoDetalhe.h"

namespace kovra::bancada {

namespace {
// The host session is registered under this name: the constructor opens it, hands it to
// sincronizarBanco, and the destructor closes it by the same name.
const QString ConexaoHost = QStringLiteral("kovra_host_bancada");
}

// A line without '=' is skipped, and the value is everything after the first '=', so it may hold
// '=' itself. Unknown keys are ignored and a repeated key keeps its last value. An absent port
// keeps the default 5432, while a port that does not parse becomes 0.
Conexao Conexao::ler(const QString& pastaCluster, const QString& banco) {
  Conexao c;
  c.banco = banco;
  QFile f(pastaCluster + QStringLiteral("/conexao.env"));
  if (!f.open(QIODevice::ReadOnly)) throw Erro(QStringLiteral("no connection file %1").arg(f.fileName()));
  QTextStream in(&f);
  while (!in.atEnd()) {
    const QString l = in.readLine();
    const int p = l.indexOf(QLatin1Char('='));
    if (p < 0) continue;
    const QString k = l.left(p), v = l.mid(p + 1);
    if (k == QLatin1String("host")) c.host = v;
    else if (k == QLatin1String("port")) c.porta = v.toInt();
    else if (k == QLatin1String("admin_user")) c.adminUsuario = v;
    else if (k == QLatin1String("admin_password")) c.adminSenha = v;
    else if (k == QLatin1String("user")) c.usuario = v;
    else if (k == QLatin1String("password")) c.senha = v;
  }
  return c;
}

QSqlDatabase Conexao::abrir(const QString& nome, bool comoAdmin, const QString& outroBanco) const {
  // A connection already registered under this name is reused without being opened, and is
  // returned as is when open, so the settings below apply only when it is first opened or
  // reopened.
  QSqlDatabase db = QSqlDatabase::contains(nome) ? QSqlDatabase::database(nome, false)
                                                 : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
  if (db.isOpen()) return db;
  db.setHostName(host);
  db.setPort(porta);
  db.setDatabaseName(outroBanco.isEmpty() ? banco : outroBanco);
  db.setUserName(comoAdmin ? adminUsuario : usuario);
  db.setPassword(comoAdmin ? adminSenha : senha);
  // Numeric columns come back as text rather than double, so amounts and weights are not rounded
  // on the way in.
  db.setNumericalPrecisionPolicy(QSql::HighPrecision);
  if (!db.open()) throw Erro(QStringLiteral("cannot connect to %1: %2").arg(db.databaseName(), db.lastError().text()));
  return db;
}

QProcessEnvironment Conexao::ambientePsql() const {
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  // psql then runs as the administrator on the bench's database, whatever user, database or
  // password file the calling environment named.
  e.remove(QStringLiteral("PGPASSFILE"));
  e.insert(QStringLiteral("PGHOST"), host);
  e.insert(QStringLiteral("PGPORT"), QString::number(porta));
  e.insert(QStringLiteral("PGUSER"), adminUsuario);
  e.insert(QStringLiteral("PGPASSWORD"), adminSenha);
  e.insert(QStringLiteral("PGDATABASE"), banco);
  return e;
}

Resposta DialogosPermissivos::mostrar(const Interacao& interacao, QDialog* dialogo) {
  // Every dialog counts in mostrados; only the TF_Erro kind also counts in erros, which
  // EstacaoBancada::ler turns into the Erro outcome.
  ++mostrados;
  if (interacao.tipo == QLatin1String("TF_Erro")) ++erros;
  const QString chave = interacao.tipo + QStringLiteral(": ") + interacao.texto;
  // A text already seen keeps its own entry; a new text gets one only while fewer than 200 keys
  // exist, otherwise it is counted under "(outros)", so the table stays at 201 entries at most.
  if (porTexto.contains(chave) || porTexto.size() < 200) ++porTexto[chave];
  else ++porTexto[QStringLiteral("(outros)")];
  Resposta r;
  // A modal dialog is always rejected; a plain message gets Ok and a question
  // (TipoInteracao::Pergunta) gets No.
  if (dialogo) r.botao = QDialog::Rejected;
  else r.botao = interacao.tipo == TipoInteracao::Pergunta ? QMessageBox::No : QMessageBox::Ok;
  return r;
}

EstacaoBancada::EstacaoBancada(const Conexao& conexao, qint64 romaneio, const QString& terminal)
    : dialogos(std::make_shared<DialogosPermissivos>()) {
  // The terminal name goes into the process environment as ClientName before the module is loaded
  // and the screen is built.
  qputenv("ClientName", terminal.toLocal8Bit());
  // The seam must be in place before anything below can show a dialog; the destructor removes it
  // only after the screen and module are gone.
  definirDialogos(dialogos);
  carregarModulo();
  // The host's session: the plant user with the module's role, session settings and the
  // manifest's company.
  QSqlDatabase db = conexao.abrir(ConexaoHost, false);
  QSqlQuery q(db);
  // Either statement failing stops construction with the server's error text.
  if (!q.exec(QStringLiteral("SET ROLE kovra_user")) || !q.exec(QStringLiteral("SELECT kovra.set_nls_parameters()")))
    throw Erro(q.lastError().text());
  q.prepare(QStringLiteral("SELECT codigo_empresa FROM kovra_ven.romaneio WHERE sequencial_romaneio = ?"));
  q.addBindValue(romaneio);
  // A manifest number missing from kovra_ven.romaneio, or a failed query, stops construction
  // before any screen exists.
  if (!q.exec() || !q.next()) throw Erro(QStringLiteral("no manifest %1").arg(romaneio));
  const qint64 empresa = q.value(0).toLongLong();
  q.prepare(QStringLiteral("SELECT kovra.pkg_kovra__set_empresa(?)"));
  q.addBindValue(empresa);
  if (!q.exec()) throw Erro(q.lastError().text());
  // The query's last result is released before the same named connection is handed to
  // sincronizarBanco.
  q.finish();
  sincronizarBanco(ConexaoHost);
  // Synchronization reports failure through ultimoErroExportacao rather than by throwing, so a
  // non-empty text becomes Erro here.
  if (!ultimoErroExportacao().isEmpty()) throw Erro(ultimoErroExportacao());
  // What the panel's "&Detalhes" does (criarEstacao), on the manifest read from the database.
  m_tela = std::make_unique<TF_ExpedicaoNovoDetalhe>(aberturaDoBanco(romaneio));
  ligarEtapasEstacao(*m_tela);
  // The show sequence runs only after the module's wiring has plugged in the stages.
  m_tela->iniciar();
}

EstacaoBancada::~EstacaoBancada() {
  // The screen goes first, while the module and the dialog seam it may still call exist; then the
  // module, then the seam, and the host connection last.
  m_tela.reset();
  liberarModulo();
  definirDialogos(nullptr);
  QSqlDatabase::database(ConexaoHost, false).close();
}

EstacaoBancada::Desfecho EstacaoBancada::ler(const QString& pacote) {
  NucleoEstacao& n = m_tela->nucleo;
  const int caixas = n.estado.contador_caixas;
  // The counters are taken before the packet, so the outcome reflects only what this packet
  // changed.
  const int mostrados = dialogos->mostrados, erros = dialogos->erros;
  // As the reader's framing does with each packet.
  protegido([&] {
    // With no packet step bound, nothing runs; the outcome is then SemGravacao, or Recusada if
    // vErro was already set.
    if (n.leitor.lerPacoteLeitor) n.leitor.lerPacoteLeitor(pacote);
  });
  // The outcomes rank in order: an error dialog beats a shipment, which beats a refusal. For
  // example, a packet that raised the box count and also showed a message is Expedida.
  if (dialogos->erros > erros) return Desfecho::Erro;
  if (n.estado.contador_caixas > caixas) return Desfecho::Expedida;
  if (dialogos->mostrados > mostrados || n.estado.vErro) return Desfecho::Recusada;
  return Desfecho::SemGravacao;
}

QList<QSqlDatabase> EstacaoBancada::conexoes() const {
  // Database1's connection always comes first; the autocommit connection is added only when it has
  // a name and is open.
  QList<QSqlDatabase> r{Database1().conexao()};
  const QString autonoma = Database1().nomeConexaoAutonoma();
  if (!autonoma.isEmpty()) {
    const QSqlDatabase db = QSqlDatabase::database(autonoma, false);
    if (db.isOpen()) r << db;
  }
  return r;
}

const char* nomeDesfecho(EstacaoBancada::Desfecho d) {
  switch (d) {
    case EstacaoBancada::Desfecho::Expedida: return "shipped";
    case EstacaoBancada::Desfecho::Recusada: return "refused";
    case EstacaoBancada::Desfecho::SemGravacao: return "read, nothing written";
    case EstacaoBancada::Desfecho::Erro: return "error";
  }
  // Reached only for a value outside the four enumerators.
  return "?";
}

QString rotuloCaixa(const QString& numeroCaixa, const QString& pesoKg, int pecas) {
  // The weight is rounded to whole grams: "12.3456" kg gives 12345.6, then 12346, padded to
  // 0012346; text that does not parse gives 0. The parts are 13, 7, 3, 11 and 6 characters, 40 in
  // all. rightJustified only pads, so a weight of 10,000 kg or more, 1,000 pieces or more, or a
  // box number over 11 digits makes the label longer.
  const qint64 gramas = std::llround(pesoKg.toDouble() * 1000.0);
  return QStringLiteral("7891234100015") + QString::number(gramas).rightJustified(7, QLatin1Char('0')) +
         QString::number(pecas).rightJustified(3, QLatin1Char('0')) + numeroCaixa.rightJustified(11, QLatin1Char('0')) +
         QStringLiteral("001000");
}

Memoria Memoria::agora() {
  Memoria m;
  QFile f(QStringLiteral("/proc/self/status"));
  // Both figures stay 0 when /proc/self/status cannot be read.
  if (!f.open(QIODevice::ReadOnly)) return m;
  for (const QByteArray& l : f.readAll().split('\n')) {
    // Skips the six-character tag and takes the first number after it, e.g. "VmRSS:\t  123456 kB"
    // gives 123456.
    const auto kib = [&l] { return l.mid(6).trimmed().split(' ').value(0).toLongLong(); };
    if (l.startsWith("VmRSS:")) m.rssKiB = kib();
    else if (l.startsWith("VmHWM:")) m.picoKiB = kib();
  }
  return m;
}

}  // namespace kovra::bancada
