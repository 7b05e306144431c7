#include "foundation/Dados.h"
#include "foundation/Rotinas.h"
#include "foundation/U_Datamodule_Library.h"

#include <libpq-fe.h>

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <list>
#include <map>
#include <optional>
#include <unordered_map>

namespace kovra {

// ---------------------------------------------------------------------------------------------
// Statement text: named parameters ":NAME" become positional placeholders. Quotes, quoted
// identifiers, comments, dollar-quoted bodies and "::" casts are left alone. Names are compared
// without regard to case, as the original's parameters were.
namespace {
struct SqlPosicional {
  QString texto;      // the statement with $1, $2, ... in place of the named parameters
  QStringList nomes;  // one per placeholder, in order, upper case
  std::size_t hash = 0;  // of `texto`, worked out once: statements are long and run often
};

// A statement's text as a key, with its hash worked out beforehand.
struct TextoInstrucao {
  QString texto;
  std::size_t hash;
  bool operator==(const TextoInstrucao& o) const { return hash == o.hash && texto == o.texto; }
};
struct HashGuardado {
  std::size_t operator()(const TextoInstrucao& t) const { return t.hash; }
};

bool inicioNome(QChar c) { return c.isLetter() || c == '_'; }
bool parteNome(QChar c) { return c.isLetterOrNumber() || c == '_'; }

SqlPosicional converterParametros(const QString& sql) {
  SqlPosicional r;
  const int n = int(sql.size());
  r.texto.reserve(n);
  int i = 0;
  while (i < n) {
    const QChar c = sql[i];
    if (c == '\'' || c == '"') {
      int j = i + 1;
      while (j < n) {
        if (sql[j] == c) {
          if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
          break;
        }
        ++j;
      }
      r.texto += sql.mid(i, j - i + 1);
      i = j + 1;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      int j = sql.indexOf('\n', i);
      if (j < 0) j = n;
      r.texto += sql.mid(i, j - i);
      i = j;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      int j = sql.indexOf(QStringLiteral("*/"), i + 2);
      j = j < 0 ? n : j + 2;
      r.texto += sql.mid(i, j - i);
      i = j;
    } else if (c == '$') {
      // $tag$ ... $tag$
      int j = i + 1;
      while (j < n && parteNome(sql[j]) && !sql[j].isDigit()) ++j;
      if (j < n && sql[j] == '$') {
        const QString tag = sql.mid(i, j - i + 1);
        int fim = sql.indexOf(tag, j + 1);
        fim = fim < 0 ? n : fim + int(tag.size());
        r.texto += sql.mid(i, fim - i);
        i = fim;
      } else {
        r.texto += c;
        ++i;
      }
    } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
      r.texto += QStringLiteral("::");
      i += 2;
    } else if (c == ':' && i + 1 < n && inicioNome(sql[i + 1])) {
      int j = i + 1;
      while (j < n && parteNome(sql[j])) ++j;
      r.nomes << sql.mid(i + 1, j - i - 1).toUpper();
      r.texto += u'$' + QString::number(r.nomes.size());
      i = j;
    } else {
      r.texto += c;
      ++i;
    }
  }
  return r;
}

// A statement's lines as a key. Statements are written line by line, mostly of literals, and are
// several kilobytes long: joining, hashing and comparing the whole text at every execution was an
// eighth of the station's work. A literal line (its characters where the program keeps them, never
// changed: Qt's string has no data block of its own) counts by its address and length, any other
// line by its content.
bool linhaLiteral(const QString& l) { return !l.data_ptr().isMutable(); }

struct LinhasInstrucao {
  QStringList linhas;
  std::size_t hash = 0;
  explicit LinhasInstrucao(const QStringList& l) : linhas(l) {
    hash = std::size_t(linhas.size());
    for (const QString& x : linhas) {
      const std::size_t h = linhaLiteral(x) ? qHash(quintptr(x.constData())) ^ (std::size_t(x.size()) << 1)
                                            : qHash(x) ^ 1;
      hash = hash * 1000003u ^ h;
    }
  }
  bool operator==(const LinhasInstrucao& o) const {
    if (hash != o.hash || linhas.size() != o.linhas.size()) return false;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
      const QString& a = linhas[i];
      const QString& b = o.linhas[i];
      const bool literal = linhaLiteral(a);
      if (literal != linhaLiteral(b)) return false;
      if (literal ? a.constData() != b.constData() || a.size() != b.size() : a != b) return false;
    }
    return true;
  }
};
struct HashDasLinhas {
  std::size_t operator()(const LinhasInstrucao& l) const { return l.hash; }
};

// The conversions of the statement texts run so far, kept: the station runs the same few texts
// label after label. A statement is also found by its lines (see LinhasInstrucao).
struct Convertidos {
  std::unordered_map<QString, SqlPosicional> porTexto;
  std::unordered_map<LinhasInstrucao, const SqlPosicional*, HashDasLinhas> porLinhas;
  void limparSeCheio() {  // before a text is added: what points into the texts goes with them
    if (porTexto.size() < 1024) return;
    porLinhas.clear();
    porTexto.clear();
  }
};
Convertidos& convertidos() {
  thread_local Convertidos c;
  return c;
}

const SqlPosicional& posicional(const QString& sql) {
  Convertidos& c = convertidos();
  if (auto it = c.porTexto.find(sql); it != c.porTexto.end()) return it->second;
  c.limparSeCheio();
  SqlPosicional p = converterParametros(sql);
  p.hash = qHash(p.texto);
  return c.porTexto.emplace(sql, std::move(p)).first->second;
}

const SqlPosicional& posicional(const QStringList& linhas) {
  Convertidos& c = convertidos();
  LinhasInstrucao chave(linhas);
  if (auto it = c.porLinhas.find(chave); it != c.porLinhas.end()) return *it->second;
  if (c.porLinhas.size() >= 4096) c.porLinhas.clear();
  const SqlPosicional& p = posicional(linhas.join('\n'));  // may empty both maps when full
  c.porLinhas.emplace(std::move(chave), &p);
  return p;
}

// Whether the connection's transaction was begun by its owner and BEGIN still waits for the
// connection's next statement (see BancoDados::iniciarTransacao); defined with the record of the
// connection's session.
bool& inicioPendente(const QSqlDatabase& db, PGconn* pg);
// The statements deferred on the connection (see Consulta::adiar): sent now, or forgotten.
void enviarAdiadas(const QSqlDatabase& db, PGconn* pg);
bool confirmarComLeituras(const QSqlDatabase& db);
bool desfazerComLeituras(const QSqlDatabase& db);
QSqlError erroPg(PGconn* pg, PGresult* resultado, const QString& acao);
void descartarAdiadas(const QSqlDatabase& db, PGconn* pg);
void adiarSemParametros(QSqlDatabase db, const QByteArray& sql);
bool retirarPontoAdiado(const QSqlDatabase& db, bool comOQueSegue);
const QByteArray kPonto = QByteArrayLiteral("SAVEPOINT kovra_ponto");
// The end of the connection's transaction, for what the session's plan mode became (see
// Consulta::planoGenerico); `desfeita` when it was rolled back (to a savepoint, too).
void fimDeTransacao(const QSqlDatabase& db, bool desfeita, bool aindaNela = false);

}  // namespace

PGconn* conexaoPg(const QSqlDatabase& db) {
  if (!db.isValid() || !db.driver()) return nullptr;
  QVariant v = db.driver()->handle();
  if (v.isValid() && (qstrcmp(v.typeName(), "pg_conn*") == 0 || qstrcmp(v.typeName(), "PGconn*") == 0))
    return *static_cast<PGconn* const*>(v.data());
  return nullptr;
}

QStringList nomesParametros(const QString& sql) { return posicional(sql).nomes; }

QVariant valorParaBanco(const QVariant& v) {
  if (!v.isValid()) return QVariant(QMetaType::fromType<QString>());
  switch (v.metaType().id()) {
    case QMetaType::QString:
      if (v.toString().isEmpty()) return QVariant(QMetaType::fromType<QString>());
      return v;
    case QMetaType::Bool:
      return v.toBool() ? 1 : 0;
    case QMetaType::QDateTime:
      if (v.isNull()) return QVariant(QMetaType::fromType<QString>());
      return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case QMetaType::QDate:
      if (v.isNull()) return QVariant(QMetaType::fromType<QString>());
      return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
      return v;
  }
}

void lancarErroBanco(const QSqlError& e) {
  QString texto = e.databaseText().trimmed();
  if (texto.isEmpty()) texto = e.text().trimmed();
  if (texto.startsWith(QLatin1String("ERROR:"))) texto = texto.mid(6).trimmed();
  // The server's context lines (where inside a routine it failed) are not part of the message.
  for (const char* marca : {"\nCONTEXT:", "\nLINE "}) {
    const int p = texto.indexOf(QLatin1String(marca));
    if (p >= 0) texto = texto.left(p).trimmed();
  }
  // The driver appends the SQLSTATE as "(XXXXX)"; the code travels apart.
  const QString sufixo = QLatin1Char('(') + e.nativeErrorCode() + QLatin1Char(')');
  if (!e.nativeErrorCode().isEmpty() && texto.endsWith(sufixo)) texto = texto.chopped(sufixo.size()).trimmed();
  if (ErroBloqueio::codigoDeBloqueio(e.nativeErrorCode())) throw ErroBloqueio(texto, e.nativeErrorCode());
  throw ErroBanco(texto, e.nativeErrorCode());
}

// ---------------------------------------------------------------------------------------------
BancoDados::BancoDados() = default;

namespace {
// Closes and forgets a connection this component opened (never the host's).
void removerConexaoPropria(QString& nome) {
  if (nome.isEmpty()) return;
  removerConexao(nome);
  nome.clear();
}
}  // namespace

BancoDados::~BancoDados() {
  for (auto* c : QSet<ConjuntoDados*>(m_abertos)) c->fechar();
  fechar();
  desanexar();
  removerConexaoPropria(m_conexaoAutonoma);
}

void BancoDados::definirParametros(const QStringList& linhas) {
  if (anexado()) throw Erro(QStringLiteral("Os parâmetros não podem mudar com a conexão anexada."));
  m_parametros = linhas;
}

QString BancoDados::parametro(const QString& nome) const {
  for (const QString& l : m_parametros) {
    const int p = l.indexOf('=');
    if (p >= 0 && l.left(p).compare(nome, Qt::CaseInsensitive) == 0) return l.mid(p + 1);
  }
  return {};
}

void BancoDados::anexar(const QString& nomeConexaoHost) {
  fechar();
  if (anexado() && m_conexaoHost != nomeConexaoHost) desanexar();
  QSqlDatabase db = QSqlDatabase::database(nomeConexaoHost, false);
  if (!db.isValid() || !db.isOpen())
    throw Erro(QStringLiteral("A conexão do host \"%1\" não está aberta.").arg(nomeConexaoHost));
  m_conexaoHost = nomeConexaoHost;
}

void BancoDados::desanexar() {
  if (!anexado()) return;
  // The host's session goes on without the module: it keeps none of the module's statements.
  for (auto* c : std::as_const(m_abertos)) c->soltarResultado();
  esquecerInstrucoesPreparadas(m_conexaoHost);
  m_conexaoHost.clear();
}

bool BancoDados::conectado() const {
  if (anexado()) return QSqlDatabase::database(m_conexaoHost, false).isOpen();
  return !m_conexaoPropria.isEmpty() && QSqlDatabase::database(m_conexaoPropria, false).isOpen();
}

QSqlDatabase BancoDados::conexao() {
  if (anexado()) {
    QSqlDatabase db = QSqlDatabase::database(m_conexaoHost, false);
    if (!db.isOpen()) throw Erro(QStringLiteral("A conexão do host foi fechada."));
    return db;
  }
  if (m_conexaoPropria.isEmpty()) m_conexaoPropria = QStringLiteral("kovra_data_base_%1").arg(quintptr(this));
  QSqlDatabase db = QSqlDatabase::database(m_conexaoPropria, false);
  if (db.isValid() && db.isOpen()) return db;
  if (!db.isValid()) db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_conexaoPropria);
  db.setNumericalPrecisionPolicy(QSql::HighPrecision);
  // SERVER NAME: host[:port][/database]
  QString servidor = parametro(QStringLiteral("SERVER NAME"));
  QString base = parametro(QStringLiteral("DATABASE NAME"));
  const int barra = servidor.lastIndexOf('/');
  if (barra >= 0) {
    if (base.isEmpty()) base = servidor.mid(barra + 1);
    servidor = servidor.left(barra);
  }
  const int doisPontos = servidor.lastIndexOf(':');
  if (doisPontos > 0) {
    db.setPort(servidor.mid(doisPontos + 1).toInt());
    servidor = servidor.left(doisPontos);
  }
  db.setHostName(servidor);
  db.setDatabaseName(base);
  db.setUserName(parametro(QStringLiteral("USER NAME")));
  QString senha = parametro(QStringLiteral("PASSWORD"));
  if (senha.isEmpty()) senha = qEnvironmentVariable("KOVRA_DB_PASSWORD");
  db.setPassword(senha);
  if (!db.open()) lancarErroBanco(db.lastError());
  if (aposConectar) aposConectar(db);
  return db;
}

void BancoDados::fechar() {
  // The lists keep what they show; their results go with the connection.
  for (auto* c : std::as_const(m_abertos)) c->soltarResultado();
  removerConexaoPropria(m_conexaoPropria);
}

namespace {
PGTransactionStatusType estadoTransacao(BancoDados& banco) {
  if (!banco.conectado()) return PQTRANS_IDLE;
  const QSqlDatabase db = banco.conexao();
  PGconn* c = conexaoPg(db);
  if (!c) return PQTRANS_IDLE;
  const auto s = PQtransactionStatus(c);
  // Begun, its BEGIN waiting for the first statement: in progress, as far as anyone here can tell.
  if (s == PQTRANS_IDLE && inicioPendente(db, c)) return PQTRANS_INTRANS;
  return s;
}

// Ends a transaction whose BEGIN never went to the server: nothing ran in it.
bool encerrarInicioPendente(const QSqlDatabase& db) {
  PGconn* c = conexaoPg(db);
  if (!c || PQtransactionStatus(c) != PQTRANS_IDLE) return false;
  bool& pendente = inicioPendente(db, c);
  const bool havia = pendente;
  pendente = false;
  if (havia) descartarAdiadas(db, c);
  return havia;
}
}  // namespace

bool BancoDados::emTransacao() {
  const auto s = estadoTransacao(*this);
  return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

bool BancoDados::transacaoAbortada() { return estadoTransacao(*this) == PQTRANS_INERROR; }

bool BancoDados::iniciarTransacao(Inicio inicio) {
  if (emTransacao()) return false;
  QSqlDatabase db = conexao();
  PGconn* c = conexaoPg(db);
  if (inicio == Inicio::ComAPrimeiraInstrucao && c && PQtransactionStatus(c) == PQTRANS_IDLE)
    inicioPendente(db, c) = true;
  else if (!db.transaction())
    lancarErroBanco(db.lastError());
  ++m_marcaTransacao;
  return true;
}

void BancoDados::confirmar() {
  QSqlDatabase db = conexao();
  ++m_marcaTransacao;
  if (encerrarInicioPendente(db)) return;
  if (confirmarComLeituras(db)) return;
  enviarAdiadas(db, conexaoPg(db));  // what the transaction deferred runs in it
  const bool ok = db.commit();
  fimDeTransacao(db, !ok);  // a COMMIT that fails ends the transaction rolled back
  if (!ok) lancarErroBanco(db.lastError());
}

void BancoDados::desfazer() {
  QSqlDatabase db = conexao();
  ++m_marcaTransacao;
  if (desfazerComLeituras(db)) return;
  fimDeTransacao(db, true);
  if (encerrarInicioPendente(db)) return;
  descartarAdiadas(db, conexaoPg(db));
  if (!db.rollback()) lancarErroBanco(db.lastError());
}

void BancoDados::desfazerTransacaoAberta() {
  if (emTransacao()) desfazer();
}

QSqlDatabase BancoDados::conexaoAutonoma() {
  if (!m_conexaoAutonoma.isEmpty()) {
    QSqlDatabase db = QSqlDatabase::database(m_conexaoAutonoma, false);
    if (db.isOpen()) return db;
  }
  QSqlDatabase principal = conexao();
  // The session settings the new connection must share with the main one.
  QString papel, empresa;
  {
    QSqlQuery q(principal);
    if (q.exec(QStringLiteral("SELECT current_user::text, %1()").arg(Rotina::GetEmpresa)) && q.next()) {
      papel = q.value(0).toString();
      empresa = q.value(1).toString();
    }
  }
  if (m_conexaoAutonoma.isEmpty()) m_conexaoAutonoma = QStringLiteral("kovra_autonoma_%1").arg(quintptr(this));
  QSqlDatabase db = clonarConexao(principal, m_conexaoAutonoma);
  if (!db.open()) lancarErroBanco(db.lastError());
  configurarSessao(db, empresa.isEmpty() ? QVariant() : QVariant(empresa.toLongLong()),
                   papel == QLatin1String("kovra_user"));
  return db;
}

QSqlDatabase clonarConexao(const QSqlDatabase& origem, const QString& nome) {
  QSqlDatabase db = QSqlDatabase::cloneDatabase(origem, nome);
  db.setNumericalPrecisionPolicy(QSql::HighPrecision);
  return db;
}

void removerConexao(const QString& nome) {
  if (nome.isEmpty() || !QSqlDatabase::contains(nome)) return;
  esquecerInstrucoesPreparadas(nome);
  {
    QSqlDatabase db = QSqlDatabase::database(nome, false);
    db.close();
  }
  QSqlDatabase::removeDatabase(nome);
}

void configurarSessao(QSqlDatabase db, const QVariant& empresa, bool papelKovraUser) {
  if (papelKovraUser) Consulta(db).add(QStringLiteral("SET ROLE kovra_user")).executar();
  Consulta(db).add(QStringLiteral("SELECT %1()").arg(Rotina::SetNlsParameters)).abrir();
  if (!empresa.isNull())
    Consulta(db)
        .add(QStringLiteral("SELECT %1(:EMPRESA)").arg(Rotina::SetEmpresa))
        .param(QStringLiteral("EMPRESA"), empresa)
        .abrir();
}

void BancoDados::registrar(ConjuntoDados* c) { m_abertos.insert(c); }
void BancoDados::desregistrar(ConjuntoDados* c) { m_abertos.remove(c); }
void BancoDados::fecharConsultas() {
  for (auto* c : QSet<ConjuntoDados*>(m_abertos)) c->fechar();
  m_abertos.clear();
}

BancoDados& bancoPorNome(const QString& nome) {
  if (nome.compare(BancoDados::NomeBanco, Qt::CaseInsensitive) != 0)
    throw Erro(QStringLiteral("Banco de dados \"%1\" desconhecido.").arg(nome));
  return Database1();
}

// ---------------------------------------------------------------------------------------------
Transacao::Transacao(BancoDados& banco) : m_banco(&banco) {
  m_dono = banco.iniciarTransacao(BancoDados::Inicio::ComAPrimeiraInstrucao);
  m_marca = banco.marcaTransacao();
}

Transacao::~Transacao() {
  try {
    desfazer();
  } catch (...) {
    // The connection is gone or broken: the server ends the transaction with the session.
  }
}

bool Transacao::dono() const { return m_dono; }

bool Transacao::ativa() const {
  return m_dono && !m_encerrada && m_banco->marcaTransacao() == m_marca && m_banco->emTransacao();
}

void Transacao::confirmar() {
  if (!m_dono || m_encerrada) return;
  if (!ativa()) {
    m_encerrada = true;
    throw Erro(QStringLiteral("A transação foi desfeita antes de ser confirmada."));
  }
  m_encerrada = true;
  try {
    m_banco->confirmar();
  } catch (...) {
    // PostgreSQL ends a transaction whose COMMIT fails; make sure nothing stays open.
    try {
      if (m_banco->emTransacao()) m_banco->desfazer();
    } catch (...) {
    }
    throw;
  }
}

void Transacao::desfazer() {
  if (!m_dono || m_encerrada) return;
  const bool minha = ativa();
  m_encerrada = true;
  if (minha) m_banco->desfazer();
}

void emTransacao(const std::function<void()>& acao, BancoDados& banco) {
  Transacao t(banco);
  acao();
  t.confirmar();
}

PontoSalvamento::PontoSalvamento(BancoDados& banco) : m_banco(&banco) {
  if (!banco.emTransacao()) throw Erro(QStringLiteral("Ponto de salvamento fora de uma transação."));
  m_marca = banco.marcaTransacao();
  // It goes with the transaction's next statement: nothing can happen in between.
  adiarSemParametros(banco.conexao(), kPonto);
}

PontoSalvamento::~PontoSalvamento() {
  try {
    desfazer();
  } catch (...) {
    // The transaction is gone (ended by its owner, or with the session): nothing to undo here.
  }
}

void PontoSalvamento::liberar() {
  if (m_encerrado) return;
  m_encerrado = true;
  // A transaction committed meanwhile released it already.
  if (m_banco->marcaTransacao() != m_marca || !m_banco->emTransacao()) return;
  if (retirarPontoAdiado(m_banco->conexao(), false)) return;  // never sent: nothing to release
  Consulta(m_banco->conexao()).add(QStringLiteral("RELEASE SAVEPOINT kovra_ponto")).executar();
}

void PontoSalvamento::desfazer() {
  if (m_encerrado) return;
  m_encerrado = true;
  // Only inside the transaction it was set in: a transaction ended meanwhile took it along.
  if (m_banco->marcaTransacao() != m_marca || !m_banco->emTransacao()) return;
  if (retirarPontoAdiado(m_banco->conexao(), true)) return;  // nothing after it ever ran
  fimDeTransacao(m_banco->conexao(), true, true);
  Consulta(m_banco->conexao()).add(QStringLiteral("ROLLBACK TO SAVEPOINT kovra_ponto")).executar();
  Consulta(m_banco->conexao()).add(QStringLiteral("RELEASE SAVEPOINT kovra_ponto")).executar();
}

void emTransacaoSomenteLeitura(const std::function<void()>& acao, BancoDados& banco) {
  Transacao transacao(banco);  // never confirmed: rolled back at the end of its scope
  std::optional<PontoSalvamento> ponto;
  if (!transacao.dono()) ponto.emplace(banco);
  // Read-only, and as kovra_filtro: a role that reads what plant users read and acts for no login
  // role, so nothing run here can write, signal another session or take a plant user's rights.
  Consulta(banco.conexao()).add(QStringLiteral("SET TRANSACTION READ ONLY")).executar();
  Consulta(banco.conexao()).add(QStringLiteral("SET LOCAL ROLE kovra_filtro")).executar();
  acao();
}

void emTransacaoSomenteLeitura(const std::function<void()>& acao) { emTransacaoSomenteLeitura(acao, Database1()); }

// ---------------------------------------------------------------------------------------------
namespace {
BancoDados* bancoDoEvento() noexcept {
  TDataModule_Library* dm = DataModule_Library();
  return dm ? &dm->Database1 : nullptr;
}
}  // namespace

TransacaoDoEvento::TransacaoDoEvento() noexcept {
  try {
    if (BancoDados* b = bancoDoEvento()) {
      m_haviaTransacao = b->emTransacao();
      m_marca = b->marcaTransacao();
    }
  } catch (...) {
  }
}

void TransacaoDoEvento::desfazerSeIniciada() noexcept {
  try {
    BancoDados* b = bancoDoEvento();
    if (!b) return;
    // Open now, and either none was open when the event began or the one that was open has
    // ended and another begun since: the event began it.
    if (b->emTransacao() && (!m_haviaTransacao || b->marcaTransacao() != m_marca)) b->desfazer();
  } catch (...) {
  }
}

// ---------------------------------------------------------------------------------------------
EsperaBloqueioLimitada::EsperaBloqueioLimitada(int milissegundos, BancoDados& banco) : m_banco(&banco) {
  if (banco.emTransacao())
    throw Erro(QStringLiteral("O tempo de espera por bloqueio é definido fora de uma transação."));
  Consulta q(banco.conexao());
  q.add(QStringLiteral("SELECT current_setting('lock_timeout'), set_config('lock_timeout', :VALOR, false)"));
  q.param(QStringLiteral("VALOR"), QStringLiteral("%1ms").arg(std::max(1, milissegundos)));
  q.abrir();
  m_anterior = q.campo(0).toString();
}

EsperaBloqueioLimitada::~EsperaBloqueioLimitada() {
  try {
    if (!m_banco->conectado() || m_banco->transacaoAbortada()) return;
    Consulta q(m_banco->conexao());
    q.add(QStringLiteral("SELECT set_config('lock_timeout', :VALOR, false)"));
    q.param(QStringLiteral("VALOR"), m_anterior.isEmpty() ? QStringLiteral("0") : m_anterior);
    q.abrir();
  } catch (...) {
  }
}

void semAbortarTransacao(const std::function<void()>& acao, BancoDados& banco) {
  if (!banco.emTransacao()) {
    acao();
    return;
  }
  PontoSalvamento ponto(banco);
  acao();
  ponto.liberar();
}

// ---------------------------------------------------------------------------------------------
// Prepared statements kept per connection (see Dados.h). Connections belong to the thread that
// opened them, and so does this record of their statements.
namespace {

// A statement sent later: a prepared one (`nome`, with `valores`) or one without parameters
// (`texto`).
struct Adiada {
  QByteArray nome;
  ParametrosTexto valores;
  QByteArray texto;
};

struct InstrucoesSessao {
  PGconn* pg = nullptr;  // the session they were prepared on: libpq handle and backend pid
  int pid = 0;
  std::list<std::pair<QString, QString>> usadas;  // (statement text, name), most recent first
  std::unordered_map<TextoInstrucao, std::list<std::pair<QString, QString>>::iterator, HashGuardado> porTexto;
  QStringList aLiberar;  // names released the next time the session is outside a transaction
  // The columns of a statement's result, by statement name (names are never used twice).
  std::unordered_map<QString, std::shared_ptr<const void>> colunas;
  // A transaction begun whose BEGIN goes with the session's next statement.
  bool inicioPendente = false;
  // Statements of the transaction in progress whose results nobody reads (a savepoint, a routine
  // called for its effect), sent in order before the session's next statement, in its round trip.
  std::vector<Adiada> adiadas;
  // The session's plan mode as this layer set it (see Consulta::planoGenerico): the server's own
  // (never set, or reset), generic, or unknown (a change that a rollback or a failure may have
  // undone, or that was dropped unsent). `planoNaTransacao`: changed inside the transaction in
  // progress, so its rollback may undo it.
  enum class Plano { Padrao, Generico, Incerto };
  Plano plano = Plano::Padrao;
  bool planoNaTransacao = false;
  // Results of reads sent ahead (Antecipacao), by statement name and values, while
  // `escoposAntecipacao` scopes are open on the connection.
  QHash<QByteArray, PGresult*> antecipadas;
  int escoposAntecipacao = 0;
  // The state the kept results were read in: outside a transaction, or inside the one in progress.
  PGTransactionStatusType estadoAntecipadas = PQTRANS_IDLE;
  // A read sent ahead inside the transaction in progress failed and aborted it: its error.
  std::optional<QSqlError> erroAntecipado;
  // Reads that go right after the transaction's COMMIT, in its round trip (with the changes of plan
  // mode they ask for), and the key of each read.
  std::vector<Adiada> aposConfirmar;
  std::vector<QByteArray> chavesAposConfirmar;

  InstrucoesSessao() = default;
  InstrucoesSessao(const InstrucoesSessao&) = delete;
  InstrucoesSessao& operator=(const InstrucoesSessao&) = delete;
  ~InstrucoesSessao() { soltarAntecipadas(); }
  void soltarAntecipadas() {
    for (PGresult* r : std::as_const(antecipadas)) PQclear(r);
    antecipadas.clear();
  }
  void esvaziar() {
    soltarAntecipadas();
    erroAntecipado.reset();
    aposConfirmar.clear();
    chavesAposConfirmar.clear();
    inicioPendente = false;
    plano = Plano::Padrao;
    planoNaTransacao = false;
    adiadas.clear();
    usadas.clear();
    porTexto.clear();
    aLiberar.clear();
    colunas.clear();
  }
};

thread_local std::map<QString, InstrucoesSessao> t_instrucoes;  // by connection name
std::atomic<int> g_limiteInstrucoes{256};
std::atomic<quint64> g_numeroInstrucao{0};

// The record of the connection's statements, emptied when the connection now holds another
// session than the one they were prepared on (nothing of that one exists here).
InstrucoesSessao& instrucoesDa(const QSqlDatabase& db, PGconn* pg) {
  auto [it, nova] = t_instrucoes.try_emplace(db.connectionName());
  InstrucoesSessao& r = it->second;
  const int pid = PQbackendPID(pg);
  if (r.pg != pg || r.pid != pid) {
    r.esvaziar();
    r.pg = pg;
    r.pid = pid;
  }
  if (nova && t_instrucoes.size() > 16) {
    // Connections removed without a word (the tests' own, say) leave their record behind.
    for (auto i = t_instrucoes.begin(); i != t_instrucoes.end();) {
      if (i != it && !QSqlDatabase::contains(i->first)) i = t_instrucoes.erase(i);
      else ++i;
    }
  }
  return r;
}

bool& inicioPendente(const QSqlDatabase& db, PGconn* pg) { return instrucoesDa(db, pg).inicioPendente; }

const QByteArray kPlanoGenerico = QByteArrayLiteral("SET plan_cache_mode = force_generic_plan");
const QByteArray kPlanoPadrao = QByteArrayLiteral("RESET plan_cache_mode");

bool ehPlano(const Adiada& a) { return a.nome.isEmpty() && (a.texto == kPlanoGenerico || a.texto == kPlanoPadrao); }

// Deferred statements that were not run (dropped, or sent in a pipeline that failed): a change of
// the plan mode among them leaves the mode unknown.
void semEfeito(InstrucoesSessao& r, std::vector<Adiada>::const_iterator de, std::vector<Adiada>::const_iterator ate) {
  if (std::any_of(de, ate, ehPlano)) r.plano = InstrucoesSessao::Plano::Incerto;
}

// What a read sent ahead is found again by: its prepared statement and the text of each value.
QByteArray chaveAntecipada(const QString& nome, const ParametrosTexto& v) {
  QByteArray k = nome.toUtf8();
  for (qsizetype i = 0; i < v.textos.size(); ++i) {
    k += '\0';
    if (v.nulos.value(i)) {
      k += '\1';
    } else {
      k += '\2';
      k += v.textos[i];
    }
  }
  return k;
}

// Puts the session in the plan mode the next statement asks for (generic, or the server's own),
// when it is not known to be in it: the SET waits for that statement and goes in its round trip.
void ajustarPlano(const QSqlDatabase& db, PGconn* pg, bool generico) {
  InstrucoesSessao& r = instrucoesDa(db, pg);
  using P = InstrucoesSessao::Plano;
  const P quer = generico ? P::Generico : P::Padrao;
  if (r.plano == quer) return;
  r.adiadas.push_back(Adiada{{}, {}, generico ? kPlanoGenerico : kPlanoPadrao});
  r.plano = quer;
  if (r.inicioPendente || PQtransactionStatus(pg) != PQTRANS_IDLE) r.planoNaTransacao = true;
}

void fimDeTransacao(const QSqlDatabase& db, bool desfeita, bool aindaNela) {
  PGconn* pg = conexaoPg(db);
  if (!pg) return;
  InstrucoesSessao& r = instrucoesDa(db, pg);
  if (desfeita && r.planoNaTransacao) r.plano = InstrucoesSessao::Plano::Incerto;
  if (!aindaNela) r.planoNaTransacao = false;
  // What was read inside it (a rollback to a savepoint included) may show what is undone now.
  if (r.estadoAntecipadas != PQTRANS_IDLE) r.soltarAntecipadas();
  if (!aindaNela) {
    r.erroAntecipado.reset();
    semEfeito(r, r.aposConfirmar.begin(), r.aposConfirmar.end());
    r.aposConfirmar.clear();
    r.chavesAposConfirmar.clear();
  }
}

// Sends `fila` in one pipeline with one sync and gives each entry's result, in order, in
// `resultados` (null for one that did not go, or was not run after a failure: the server skips
// what follows a failure up to the sync); the results are the caller's to clear. False when the
// pipeline could not be entered (nothing went).
bool enviarPipeline(PGconn* pg, const std::vector<Adiada>& fila, std::vector<PGresult*>& resultados) {
  resultados.assign(fila.size(), nullptr);
  if (!PQenterPipelineMode(pg)) return false;
  bool ok = true;
  size_t enviadas = 0;
  for (const Adiada& a : fila) {
    if (a.nome.isEmpty()) {
      ok = ok && PQsendQueryParams(pg, a.texto.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    } else {
      const QVector<const char*> v = a.valores.ponteiros();
      ok = ok && PQsendQueryPrepared(pg, a.nome.constData(), int(v.size()), v.constData(), nullptr, nullptr, 0);
    }
    enviadas += ok;
  }
  ok = ok && PQpipelineSync(pg);
  // Every result is read (each statement's ends with a null), up to the sync's.
  for (size_t i = 0; ok && i < enviadas; ++i) {
    PGresult* res = PQgetResult(pg);
    if (!res) break;
    for (PGresult* resto; (resto = PQgetResult(pg));) PQclear(resto);
    if (PQresultStatus(res) == PGRES_PIPELINE_ABORTED) {
      PQclear(res);
      continue;
    }
    resultados[i] = res;
  }
  while (PGresult* res = PQgetResult(pg)) {
    const bool sincronizado = PQresultStatus(res) == PGRES_PIPELINE_SYNC;
    PQclear(res);
    if (sincronizado) break;
  }
  PQexitPipelineMode(pg);
  return true;
}

bool resultadoBom(const PGresult* r) {
  const auto estado = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  return estado == PGRES_TUPLES_OK || estado == PGRES_COMMAND_OK;
}

// Sends, in one pipeline and one round trip: BEGIN when `comInicio`, the deferred statements, and
// the statement `nome` with `valores` when given. Returns the first failure's result, else the
// last statement's (the caller's to clear); null when the connection failed.
PGresult* enviarEmFila(PGconn* pg, bool comInicio, const std::vector<Adiada>& adiadas, const QByteArray* nome,
                       const ParametrosTexto* valores) {
  if (!comInicio && adiadas.empty() && nome) {
    const QVector<const char*> p = valores->ponteiros();
    return PQexecPrepared(pg, nome->constData(), int(p.size()), p.constData(), nullptr, nullptr, 0);
  }
  if (!PQenterPipelineMode(pg)) return nullptr;
  int enviadas = 0;
  bool ok = true;
  auto semParametros = [&](const char* sql) {
    ok = ok && PQsendQueryParams(pg, sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
    enviadas += ok;
  };
  auto preparada = [&](const QByteArray& n, const ParametrosTexto& v) {
    const QVector<const char*> p = v.ponteiros();
    ok = ok && PQsendQueryPrepared(pg, n.constData(), int(p.size()), p.constData(), nullptr, nullptr, 0);
    enviadas += ok;
  };
  if (comInicio) semParametros("BEGIN");
  for (const Adiada& a : adiadas) {
    if (a.nome.isEmpty()) semParametros(a.texto.constData());
    else preparada(a.nome, a.valores);
  }
  if (nome) preparada(*nome, *valores);
  ok = ok && PQpipelineSync(pg);
  // Every result is read (each statement's ends with a null), up to the sync's.
  PGresult* resultado = nullptr;
  bool falhou = false;
  for (int i = 0; ok && i < enviadas; ++i) {
    PGresult* r = PQgetResult(pg);
    if (!r) break;
    for (PGresult* resto; (resto = PQgetResult(pg));) PQclear(resto);
    if (falhou) {  // the first failure is the one reported; what follows it was not run
      PQclear(r);
      continue;
    }
    falhou = PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK;
    PQclear(resultado);
    resultado = r;
  }
  while (PGresult* r = PQgetResult(pg)) {
    const bool sincronizado = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
    PQclear(r);
    if (sincronizado) break;
  }
  PQexitPipelineMode(pg);
  if (!ok && !falhou) {  // not everything went: no result stands for it
    PQclear(resultado);
    resultado = nullptr;
  }
  return resultado;
}

[[noreturn]] void lancarErroPg(PGconn* pg, PGresult* resultado);
void abrirTransacaoAbortada(PGconn* pg);

// Sends what waits for the session's next statement (BEGIN, deferred statements), alone, before
// a statement that cannot ride with it.
void enviarPendentes(const QSqlDatabase& db, PGconn* pg) {
  if (!pg) return;
  InstrucoesSessao& r = instrucoesDa(db, pg);
  // One begun meanwhile by other means (a QSqlDatabase of the host's) is the one that goes on.
  const bool comInicio = r.inicioPendente && PQtransactionStatus(pg) == PQTRANS_IDLE;
  r.inicioPendente = false;
  if (!comInicio && r.adiadas.empty()) return;
  const std::vector<Adiada> adiadas = std::move(r.adiadas);
  r.adiadas.clear();
  PGresult* resultado = enviarEmFila(pg, comInicio, adiadas, nullptr, nullptr);
  const auto estado = resultado ? PQresultStatus(resultado) : PGRES_FATAL_ERROR;
  if (estado != PGRES_TUPLES_OK && estado != PGRES_COMMAND_OK) {
    semEfeito(r, adiadas.begin(), adiadas.end());
    if (comInicio && PQtransactionStatus(pg) == PQTRANS_IDLE) abrirTransacaoAbortada(pg);
    lancarErroPg(pg, resultado);
  }
  PQclear(resultado);
}

// Sends the deferred statements now (with the BEGIN that waits), when there are any.
void enviarAdiadas(const QSqlDatabase& db, PGconn* pg) {
  if (pg && !instrucoesDa(db, pg).adiadas.empty()) enviarPendentes(db, pg);
}

// Keeps the results of the reads that went right after the end of a transaction (`fila` from
// `primeira` on) as read outside one, up to the first that failed (none when `lidas` is false: the
// end failed, and what followed did not run); every result is taken.
void guardarLeiturasAposFim(InstrucoesSessao& r, const std::vector<Adiada>& fila, const std::vector<QByteArray>& chaves,
                            const std::vector<PGresult*>& resultados, size_t primeira, bool lidas) {
  for (size_t i = primeira; i < fila.size(); ++i) {
    PGresult* res = resultados[i];
    lidas = lidas && resultadoBom(res);
    if (lidas && PQresultStatus(res) == PGRES_TUPLES_OK && !chaves[i].isEmpty()) {
      PQclear(r.antecipadas.take(chaves[i]));
      r.antecipadas.insert(chaves[i], res);
    } else {
      PQclear(res);
    }
  }
  r.estadoAntecipadas = PQTRANS_IDLE;
  if (!lidas) semEfeito(r, fila.begin() + qsizetype(primeira), fila.end());
}

// Commits with the reads kept for after the commit (Antecipacao::aposConfirmar), in one round
// trip: the transaction's deferred statements, COMMIT, the reads. False when there are none (the
// caller commits as usual). A failure is the commit's: a deferred statement that fails leaves the
// transaction aborted (its owner rolls it back), a COMMIT that fails ends it; the reads after a
// failure were not run.
bool confirmarComLeituras(const QSqlDatabase& db) {
  PGconn* pg = conexaoPg(db);
  if (!pg || PQtransactionStatus(pg) != PQTRANS_INTRANS) return false;
  InstrucoesSessao& r = instrucoesDa(db, pg);
  if (r.aposConfirmar.empty() || r.inicioPendente || r.escoposAntecipacao <= 0) return false;
  std::vector<Adiada> fila = std::move(r.adiadas);
  r.adiadas.clear();
  const size_t confirmacao = fila.size();
  fila.push_back(Adiada{{}, {}, QByteArrayLiteral("COMMIT")});
  std::vector<QByteArray> chaves(fila.size());
  for (size_t i = 0; i < r.aposConfirmar.size(); ++i) {
    fila.push_back(std::move(r.aposConfirmar[i]));
    chaves.push_back(std::move(r.chavesAposConfirmar[i]));
  }
  r.aposConfirmar.clear();
  r.chavesAposConfirmar.clear();
  std::vector<PGresult*> resultados;
  if (!enviarPipeline(pg, fila, resultados)) {  // nothing went: the transaction commits as usual
    semEfeito(r, fila.begin() + qsizetype(confirmacao) + 1, fila.end());
    fila.resize(confirmacao);
    r.adiadas = std::move(fila);
    return false;
  }
  std::optional<QSqlError> erro;
  for (size_t i = 0; i <= confirmacao; ++i) {
    if (!erro && !resultadoBom(resultados[i])) {
      erro = erroPg(pg, resultados[i], QStringLiteral("QPSQL: Unable to create query"));  // clears it
      if (i < confirmacao) semEfeito(r, fila.begin(), fila.begin() + qsizetype(confirmacao));
      continue;
    }
    if (!erro && i == confirmacao && qstrcmp(PQcmdStatus(resultados[i]), "ROLLBACK") == 0)
      erro = QSqlError(QStringLiteral("Could not commit transaction"), QString(), QSqlError::TransactionError);
    PQclear(resultados[i]);
  }
  // A deferred statement failed: the transaction is still there, aborted, for its owner to end.
  if (erro && PQtransactionStatus(pg) != PQTRANS_IDLE) {
    for (size_t i = confirmacao + 1; i < fila.size(); ++i) PQclear(resultados[i]);
    semEfeito(r, fila.begin() + qsizetype(confirmacao) + 1, fila.end());
    lancarErroBanco(*erro);
  }
  fimDeTransacao(db, erro.has_value());
  guardarLeiturasAposFim(r, fila, chaves, resultados, confirmacao + 1, !erro);
  if (erro) lancarErroBanco(*erro);
  return true;
}

// Rolls back with the reads kept for after the end of the transaction (Antecipacao::aposConfirmar),
// in one round trip: ROLLBACK, the reads, which see what stands once the transaction is undone, as
// they would run right after it. The transaction's deferred statements are dropped, as a rollback
// drops them. False when there are no such reads (the caller rolls back as usual).
bool desfazerComLeituras(const QSqlDatabase& db) {
  PGconn* pg = conexaoPg(db);
  if (!pg) return false;
  const auto estado = PQtransactionStatus(pg);
  if (estado != PQTRANS_INTRANS && estado != PQTRANS_INERROR) return false;
  InstrucoesSessao& r = instrucoesDa(db, pg);
  if (r.aposConfirmar.empty() || r.inicioPendente || r.escoposAntecipacao <= 0) return false;
  std::vector<Adiada> fila;
  std::vector<QByteArray> chaves;
  fila.push_back(Adiada{{}, {}, QByteArrayLiteral("ROLLBACK")});
  chaves.emplace_back();
  for (size_t i = 0; i < r.aposConfirmar.size(); ++i) {
    fila.push_back(std::move(r.aposConfirmar[i]));
    chaves.push_back(std::move(r.chavesAposConfirmar[i]));
  }
  r.aposConfirmar.clear();
  r.chavesAposConfirmar.clear();
  descartarAdiadas(db, pg);
  std::vector<PGresult*> resultados;
  if (!enviarPipeline(pg, fila, resultados)) {  // nothing went: the caller rolls back as usual
    semEfeito(r, fila.begin() + 1, fila.end());
    return false;
  }
  std::optional<QSqlError> erro;
  if (!resultadoBom(resultados[0]))
    erro = erroPg(pg, resultados[0], QStringLiteral("QPSQL: Unable to rollback transaction"));  // clears it
  else
    PQclear(resultados[0]);
  fimDeTransacao(db, true);
  guardarLeiturasAposFim(r, fila, chaves, resultados, 1, !erro);
  if (erro) lancarErroBanco(*erro);
  return true;
}

// Forgets the deferred statements of a transaction that ends without them.
void descartarAdiadas(const QSqlDatabase& db, PGconn* pg) {
  if (!pg) return;
  InstrucoesSessao& r = instrucoesDa(db, pg);
  semEfeito(r, r.adiadas.begin(), r.adiadas.end());
  r.adiadas.clear();
}

// The statement that was to open the transaction failed, so its BEGIN never ran. The transaction
// is opened now, aborted, as it stands when BEGIN goes first and a statement of it fails: its
// owner finds what it always finds after a failure (every statement fails until the rollback,
// and an error's log goes through the second connection).
void abrirTransacaoAbortada(PGconn* pg) {
  PQclear(PQexec(pg, "BEGIN; DO $$BEGIN RAISE EXCEPTION 'a primeira instrução da transação falhou'; END$$"));
}

// Releases what waits to be released, when the session is outside a transaction (a failure
// there harms nothing), in one round trip.
void liberarPendentes(InstrucoesSessao& r, PGconn* pg) {
  if (r.aLiberar.isEmpty() || PQtransactionStatus(pg) != PQTRANS_IDLE) return;
  QString sql;
  for (const QString& nome : std::as_const(r.aLiberar)) sql += QStringLiteral("DEALLOCATE %1;").arg(nome);
  r.aLiberar.clear();
  PQclear(PQexec(pg, sql.toUtf8().constData()));
}

// A failure as the driver reports it (`acao` its own words): the server's message with its code,
// or the connection's failure. Clears `resultado`.
QSqlError erroPg(PGconn* pg, PGresult* resultado, const QString& acao) {
  QString texto = QString::fromUtf8(resultado ? PQresultErrorMessage(resultado) : PQerrorMessage(pg));
  QString codigo;
  if (resultado) {
    codigo = QString::fromLatin1(PQresultErrorField(resultado, PG_DIAG_SQLSTATE));
    PQclear(resultado);
  }
  if (!codigo.isEmpty()) texto += QLatin1Char('(') + codigo + QLatin1Char(')');
  return QSqlError(acao, texto, QSqlError::StatementError, codigo);
}

[[noreturn]] void lancarErroPg(PGconn* pg, PGresult* resultado) {
  lancarErroBanco(erroPg(pg, resultado, QStringLiteral("QPSQL: Unable to prepare statement")));
}

// The name of the statement `texto` prepared on the connection: the one kept, or a new one.
QString instrucaoPreparada(const QSqlDatabase& db, PGconn* pg, const SqlPosicional& s) {
  const QString& texto = s.texto;
  const TextoInstrucao chave{texto, s.hash};
  InstrucoesSessao& r = instrucoesDa(db, pg);
  if (auto it = r.porTexto.find(chave); it != r.porTexto.end()) {
    r.usadas.splice(r.usadas.begin(), r.usadas, it->second);
    return it->second->second;
  }
  liberarPendentes(r, pg);
  // What waits goes first: a statement that fails to prepare (a routine this database lacks, say)
  // fails after it, as it would have run.
  if (!r.adiadas.empty()) enviarPendentes(db, pg);
  const QString nome = QStringLiteral("kovra_i%1").arg(++g_numeroInstrucao);
  // A protocol-level prepare: one command only, whatever the text holds.
  PGresult* resultado = PQprepare(pg, nome.toUtf8().constData(), texto.toUtf8().constData(), 0, nullptr);
  if (!resultado || PQresultStatus(resultado) != PGRES_COMMAND_OK) lancarErroPg(pg, resultado);
  PQclear(resultado);
  r.usadas.emplace_front(texto, nome);
  r.porTexto.emplace(chave, r.usadas.begin());
  while (int(r.usadas.size()) > std::max(1, g_limiteInstrucoes.load())) {
    r.colunas.erase(r.usadas.back().second);
    r.aLiberar << r.usadas.back().second;
    r.porTexto.erase(TextoInstrucao{r.usadas.back().first, qHash(r.usadas.back().first)});
    r.usadas.pop_back();
  }
  return nome;
}

// After a statement went stale or missing: every statement of the session is prepared afresh.
// Stale ones (`liberar`) are released later; missing ones are gone already.
void perderInstrucoes(const QSqlDatabase& db, bool liberar) {
  auto it = t_instrucoes.find(db.connectionName());
  if (it == t_instrucoes.end()) return;
  InstrucoesSessao& r = it->second;
  if (liberar)
    for (const auto& [texto, nome] : r.usadas) r.aLiberar << nome;
  else
    r.aLiberar.clear();
  r.usadas.clear();
  r.porTexto.clear();
  r.colunas.clear();
}

// "EXECUTE name (values)": each value written by the driver as a literal of its kind, exactly
// as the driver writes the values of its own prepared statements.
QString textoExecucao(const QString& nome, const QVector<QVariant>& valores, const QSqlDriver* driver) {
  QString s = QStringLiteral("EXECUTE ") + nome;
  if (valores.isEmpty()) return s;
  s += QStringLiteral(" (");
  for (int i = 0; i < valores.size(); ++i) {
    const QVariant& v = valores[i];
    QSqlField campo(QString(), v.metaType());
    if (valorNulo(v)) campo.clear();
    else campo.setValue(v);
    if (i > 0) s += QStringLiteral(", ");
    s += driver->formatValue(campo);
  }
  return s + QLatin1Char(')');
}

// The statement's values in the order of its parameters, each as it goes to the server.
QVector<QVariant> valoresNaOrdem(const QStringList& nomes, const QHash<QString, QVariant>& params) {
  QVector<QVariant> valores;
  valores.reserve(nomes.size());
  for (const QString& nome : nomes) {
    auto it = params.constFind(nome);
    if (it == params.constEnd()) throw Erro(QStringLiteral("Parâmetro %1 sem valor.").arg(nome));
    valores << valorParaBanco(it.value());
  }
  return valores;
}

// Whether the connection is inside a sound transaction, free for a statement of ours: one begun
// (its BEGIN waiting or not), not aborted, and no result being read.
bool emTransacaoLivre(const QSqlDatabase& db, PGconn* pg) {
  if (!pg) return false;
  const auto estado = PQtransactionStatus(pg);
  return estado == PQTRANS_INTRANS || (estado == PQTRANS_IDLE && instrucoesDa(db, pg).inicioPendente);
}

// A statement without parameters deferred to the transaction's next statement; run now when the
// connection is not inside a transaction free for it. What waits already goes first, now, so a
// failure of it comes out before this one is set (as it would have, run at once).
void adiarSemParametros(QSqlDatabase db, const QByteArray& sql) {
  PGconn* pg = conexaoPg(db);
  if (!emTransacaoLivre(db, pg)) {
    Consulta(db).add(QString::fromUtf8(sql)).executar();
    return;
  }
  enviarAdiadas(db, pg);
  instrucoesDa(db, pg).adiadas.push_back(Adiada{{}, {}, sql});
}

// The savepoint of the innermost PontoSalvamento when it still waits to be sent (savepoints end
// innermost first, so it is the last one waiting): taken out of the queue, with what was deferred
// after it when `comOQueSegue` (undone before it ever ran). Returns whether it was waiting.
bool retirarPontoAdiado(const QSqlDatabase& db, bool comOQueSegue) {
  PGconn* pg = conexaoPg(db);
  if (!pg) return false;
  InstrucoesSessao& r = instrucoesDa(db, pg);
  std::vector<Adiada>& fila = r.adiadas;
  for (auto it = fila.end(); it != fila.begin();) {
    --it;
    if (!it->nome.isEmpty() || it->texto != kPonto) continue;
    if (comOQueSegue) {
      semEfeito(r, it, fila.end());
      fila.erase(it, fila.end());
    } else {
      fila.erase(it);
    }
    return true;
  }
  return false;
}

}  // namespace

int instrucoesPreparadas(const QSqlDatabase& db) {
  PGconn* pg = conexaoPg(db);
  auto it = t_instrucoes.find(db.connectionName());
  if (!pg || it == t_instrucoes.end() || it->second.pg != pg || it->second.pid != PQbackendPID(pg)) return 0;
  return int(it->second.usadas.size());
}

void esquecerInstrucoesPreparadas(const QString& nomeConexao) {
  auto it = t_instrucoes.find(nomeConexao);
  if (it == t_instrucoes.end()) return;
  InstrucoesSessao& r = it->second;
  const QSqlDatabase db = QSqlDatabase::database(nomeConexao, false);
  PGconn* pg = db.isOpen() ? conexaoPg(db) : nullptr;
  if (pg && r.pg == pg && r.pid == PQbackendPID(pg)) {
    for (const auto& [texto, nome] : r.usadas) r.aLiberar << nome;
    liberarPendentes(r, pg);
    // The session goes back with the server's plan mode (a host's session goes on without us).
    if (r.plano != InstrucoesSessao::Plano::Padrao && PQtransactionStatus(pg) == PQTRANS_IDLE)
      PQclear(PQexec(pg, "RESET plan_cache_mode"));
  }
  t_instrucoes.erase(it);
}

int definirLimiteInstrucoesPreparadas(int limite) { return g_limiteInstrucoes.exchange(std::max(1, limite)); }

// ---------------------------------------------------------------------------------------------
Antecipacao::Antecipacao(const QString& nomeBanco) : m_db(bancoPorNome(nomeBanco).conexao()) {
  if (PGconn* pg = conexaoPg(m_db)) ++instrucoesDa(m_db, pg).escoposAntecipacao;
}

Antecipacao::~Antecipacao() {
  const auto it = t_instrucoes.find(m_db.connectionName());
  if (it == t_instrucoes.end() || it->second.escoposAntecipacao <= 0) return;
  if (--it->second.escoposAntecipacao == 0) {
    InstrucoesSessao& r = it->second;
    r.soltarAntecipadas();
    semEfeito(r, r.aposConfirmar.begin(), r.aposConfirmar.end());
    r.aposConfirmar.clear();
    r.chavesAposConfirmar.clear();
  }
}

namespace {
// A read to send ahead: its lines, its values, its plan mode.
struct LeituraAntecipada {
  const QStringList* linhas;
  const QHash<QString, QVariant>* params;
  bool generico;
};

// The reads that can go ahead, in order, each after the change of plan mode it asks for, into
// `fila` (with `chaves` naming the reads); the plan changes are taken from the session's deferred
// statements. One already kept or already in `chaves`, or a value the protocol cannot carry, is
// left out.
void filaAntecipada(const QSqlDatabase& db, PGconn* pg, const std::vector<LeituraAntecipada>& leituras,
                    std::vector<Adiada>& fila, std::vector<QByteArray>& chaves) {
  InstrucoesSessao& r = instrucoesDa(db, pg);
  for (const LeituraAntecipada& l : leituras) {
    try {
      const SqlPosicional s = posicional(*l.linhas);
      if (s.nomes.isEmpty()) continue;
      std::optional<ParametrosTexto> textos = parametrosEmTexto(valoresNaOrdem(s.nomes, *l.params));
      if (!textos) continue;
      const QString nome = instrucaoPreparada(db, pg, s);
      QByteArray chave = chaveAntecipada(nome, *textos);
      if (r.antecipadas.contains(chave) || std::find(chaves.begin(), chaves.end(), chave) != chaves.end()) continue;
      ajustarPlano(db, pg, l.generico);
      for (Adiada& a : r.adiadas) {
        fila.push_back(std::move(a));
        chaves.emplace_back();
      }
      r.adiadas.clear();
      chaves.push_back(std::move(chave));
      fila.push_back(Adiada{nome.toUtf8(), std::move(*textos), {}});
    } catch (const std::exception&) {
      // It fails again, with its own error, when it is run.
    }
  }
}
}  // namespace

int Antecipacao::antecipar(const std::vector<const Consulta*>& consultas) {
  PGconn* pg = conexaoPg(m_db);
  if (!pg) return 0;
  const auto estado = PQtransactionStatus(pg);
  if (estado != PQTRANS_IDLE && estado != PQTRANS_INTRANS) return 0;
  InstrucoesSessao& r = instrucoesDa(m_db, pg);
  if (r.inicioPendente || r.escoposAntecipacao <= 0 || !std::all_of(r.adiadas.begin(), r.adiadas.end(), ehPlano))
    return 0;
  if (r.estadoAntecipadas != estado) r.soltarAntecipadas();
  std::vector<Adiada> fila;
  std::vector<QByteArray> chaves;
  std::vector<LeituraAntecipada> leituras;
  for (const Consulta* c : consultas) leituras.push_back({&c->m_linhas, &c->m_params, c->m_planoGenerico});
  filaAntecipada(m_db, pg, leituras, fila, chaves);
  if (fila.empty()) return 0;
  std::vector<PGresult*> resultados;
  if (!enviarPipeline(pg, fila, resultados)) {
    semEfeito(r, fila.begin(), fila.end());
    return 0;
  }
  int guardadas = 0;
  bool falhou = false;
  for (size_t i = 0; i < fila.size(); ++i) {
    PGresult* res = resultados[i];
    if (!falhou && !resultadoBom(res)) {
      falhou = true;
      // Inside the transaction the failure aborted it: a statement that fails for that tells why.
      if (estado == PQTRANS_INTRANS) r.erroAntecipado = erroPg(pg, res, QStringLiteral("QPSQL: Unable to create query"));
      else PQclear(res);
      continue;
    }
    if (!falhou && PQresultStatus(res) == PGRES_TUPLES_OK && !chaves[i].isEmpty()) {
      PQclear(r.antecipadas.take(chaves[i]));
      r.antecipadas.insert(chaves[i], res);
      ++guardadas;
    } else {
      PQclear(res);
    }
  }
  r.estadoAntecipadas = estado;
  if (falhou || std::find(resultados.begin(), resultados.end(), nullptr) != resultados.end())
    semEfeito(r, fila.begin(), fila.end());
  return guardadas;
}

int Antecipacao::guardadas() const {
  const auto it = t_instrucoes.find(m_db.connectionName());
  PGconn* pg = conexaoPg(m_db);
  if (it == t_instrucoes.end() || !pg || it->second.pg != pg) return 0;
  return int(it->second.antecipadas.size());
}

int Antecipacao::aposConfirmar(const std::vector<const Consulta*>& consultas) {
  PGconn* pg = conexaoPg(m_db);
  if (!pg) return 0;
  // An aborted transaction too: it ends rolled back, and the reads go with its ROLLBACK.
  if (const auto estado = PQtransactionStatus(pg); estado != PQTRANS_INTRANS && estado != PQTRANS_INERROR) return 0;
  InstrucoesSessao& r = instrucoesDa(m_db, pg);
  if (r.escoposAntecipacao <= 0) return 0;
  // The transaction's own deferred statements stay where they are (before its COMMIT); the changes
  // of plan mode these reads ask for go after it, with them.
  std::vector<Adiada> daTransacao = std::move(r.adiadas);
  r.adiadas.clear();
  const bool planoNaTransacao = r.planoNaTransacao;
  std::vector<Adiada> fila;
  std::vector<QByteArray> chaves;
  for (const QByteArray& k : r.chavesAposConfirmar)
    if (!k.isEmpty()) chaves.push_back(k);  // none twice
  const size_t antes = chaves.size();
  std::vector<LeituraAntecipada> leituras;
  for (const Consulta* c : consultas) leituras.push_back({&c->m_linhas, &c->m_params, c->m_planoGenerico});
  filaAntecipada(m_db, pg, leituras, fila, chaves);
  r.adiadas = std::move(daTransacao);
  r.planoNaTransacao = planoNaTransacao;
  chaves.erase(chaves.begin(), chaves.begin() + qsizetype(antes));
  int n = 0;
  for (size_t i = 0; i < fila.size(); ++i) {
    n += !chaves[i].isEmpty();
    r.aposConfirmar.push_back(std::move(fila[i]));
    r.chavesAposConfirmar.push_back(std::move(chaves[i]));
  }
  return n;
}

Consulta::Consulta(const QString& nomeBanco) : m_db(bancoPorNome(nomeBanco).conexao()) {}
Consulta::Consulta(QSqlDatabase conexao) : m_db(std::move(conexao)) {}
Consulta::~Consulta() { fechar(); }

Consulta& Consulta::add(const QString& linha) {
  m_linhas << linha;
  return *this;
}

void Consulta::limparSql() {
  fechar();
  m_linhas.clear();
}

Consulta& Consulta::param(const QString& nome, const QVariant& valor) {
  QString n = nome.startsWith(':') ? nome.mid(1) : nome;
  m_params.insert(n.toUpper(), valor);
  return *this;
}

void Consulta::novaQSqlQuery() {
  m_q = std::make_unique<QSqlQuery>(m_db);
  m_q->setNumericalPrecisionPolicy(QSql::HighPrecision);
}

// Runs the prepared statement `nome` with the protocol's parameters, in one round trip: BEGIN
// first when `comInicio`, and the statements deferred on the session (`comAdiadas` says whether
// there were any), in one pipeline. The result, or the first error with the text and code the
// driver gives, is kept.
bool Consulta::rodarPreparada(PGconn* pg, const QString& nome, const ParametrosTexto& valores, bool comInicio,
                              bool& comAdiadas) {
  const QByteArray n = nome.toUtf8();
  InstrucoesSessao& sessao = instrucoesDa(m_db, pg);
  const std::vector<Adiada> adiadas = std::move(sessao.adiadas);
  sessao.adiadas.clear();
  // A change of the plan mode alone is sent again with the statement's next run.
  comAdiadas = !std::all_of(adiadas.begin(), adiadas.end(), ehPlano);
  PGresult* resultado = enviarEmFila(pg, comInicio, adiadas, &n, &valores);
  const auto estado = resultado ? PQresultStatus(resultado) : PGRES_FATAL_ERROR;
  if (estado == PGRES_TUPLES_OK || estado == PGRES_COMMAND_OK) {
    m_r = std::make_unique<ResultadoPg>(resultado);
    return true;
  }
  semEfeito(sessao, adiadas.begin(), adiadas.end());
  m_erro = erroPg(pg, resultado, QStringLiteral("QPSQL: Unable to create query"));
  return false;
}

bool Consulta::rodar() {
  fechar();
  m_instrucao.clear();
  m_erro = QSqlError();
  const SqlPosicional s = posicional(m_linhas);  // shared copies of the kept conversion
  PGconn* pg = conexaoPg(m_db);
  // Reads sent ahead serve only the reads that come next: any other statement drops them.
  const auto soltar = [&] {
    if (auto it = t_instrucoes.find(m_db.connectionName()); it != t_instrucoes.end()) it->second.soltarAntecipadas();
  };
  // Through the driver: its result and its error.
  auto peloDriver = [this](bool ok) {
    if (!ok) m_erro = m_q->lastError();
    return ok;
  };
  // Without parameters the statement runs as it is (utility statements such as SET or
  // SAVEPOINT cannot be prepared), after the BEGIN that waits.
  if (s.nomes.isEmpty()) {
    soltar();
    novaQSqlQuery();
    enviarPendentes(m_db, pg);
    return peloDriver(m_q->exec(s.texto));
  }
  const QVector<QVariant> valores = valoresNaOrdem(s.nomes, m_params);
  const auto estado = pg ? PQtransactionStatus(pg) : PQTRANS_UNKNOWN;
  if (!pg || estado == PQTRANS_ACTIVE || estado == PQTRANS_UNKNOWN) {
    // Not a PostgreSQL session free for a statement of ours: the driver's own prepared statement
    // (prepared, run and released).
    soltar();
    novaQSqlQuery();
    enviarPendentes(m_db, pg);
    if (!m_q->prepare(s.texto)) lancarErroBanco(m_q->lastError());
    for (const QVariant& v : valores) m_q->addBindValue(v);
    return peloDriver(m_q->exec());
  }
  // Strings, whole numbers and NULL go as the protocol's parameters; any other value as the
  // driver writes it ("EXECUTE name (literals)").
  const std::optional<ParametrosTexto> textos = parametrosEmTexto(valores);
  for (int tentativa = 0;; ++tentativa) {
    const QString nome = instrucaoPreparada(m_db, pg, s);  // may send what waits first
    ajustarPlano(m_db, pg, m_planoGenerico);
    if (!textos) enviarAdiadas(m_db, pg);  // the driver's message cannot carry them
    const bool foraDeTransacao = PQtransactionStatus(pg) == PQTRANS_IDLE;
    bool& pendente = inicioPendente(m_db, pg);
    if (!foraDeTransacao) pendente = false;  // one begun by other means goes on
    const bool comInicio = foraDeTransacao && pendente;
    // A read sent ahead with these values (see Antecipacao), in the state it was read in: its
    // result. A change of the plan mode that waits goes with the next statement.
    if (textos && !pendente) {
      InstrucoesSessao& sessao = instrucoesDa(m_db, pg);
      if (!sessao.antecipadas.isEmpty() && sessao.estadoAntecipadas == PQtransactionStatus(pg) &&
          std::all_of(sessao.adiadas.begin(), sessao.adiadas.end(), ehPlano))
        if (PGresult* kept = sessao.antecipadas.take(chaveAntecipada(nome, *textos))) {
          m_r = std::make_unique<ResultadoPg>(kept);
          m_instrucao = nome;
          return true;
        }
    }
    soltar();
    bool ok = false;
    bool comAdiadas = false;
    if (textos) {
      // The first statement of a transaction carries its BEGIN: both in one round trip. A
      // statement that fails leaves the transaction aborted, as after BEGIN on its own.
      if (comInicio) pendente = false;
      ok = rodarPreparada(pg, nome, *textos, comInicio, comAdiadas);
      if (comInicio && !ok && PQtransactionStatus(pg) == PQTRANS_IDLE) abrirTransacaoAbortada(pg);
    } else {
      // The statement, then BEGIN, in one message: the server takes a statement followed by BEGIN
      // in one query into the transaction that BEGIN opens. (The driver answers with the
      // statement's result; whether BEGIN took is asked of libpq.)
      novaQSqlQuery();
      QString texto = textoExecucao(nome, valores, m_db.driver());
      if (comInicio) texto += QStringLiteral("; BEGIN");
      ok = peloDriver(m_q->exec(texto));
      if (comInicio) {
        pendente = false;
        if (ok && PQtransactionStatus(pg) != PQTRANS_INTRANS) {
          if (PQtransactionStatus(pg) == PQTRANS_INERROR) PQclear(PQexec(pg, "ROLLBACK"));
          abrirTransacaoAbortada(pg);
          throw ErroBanco(QStringLiteral("A transação não pôde ser iniciada."), QString());
        }
        if (!ok && PQtransactionStatus(pg) == PQTRANS_IDLE) abrirTransacaoAbortada(pg);
      }
    }
    if (ok) {
      m_instrucao = nome;
      return true;
    }
    const QString codigo = m_erro.nativeErrorCode();
    // 0A000: "cached plan must not change result type" (a schema change altered what the
    // statement returns); 26000: the session lost the statement (DISCARD ALL, DEALLOCATE ALL).
    const bool refazer = codigo == QLatin1String("0A000") || codigo == QLatin1String("26000");
    if (refazer) perderInstrucoes(m_db, codigo == QLatin1String("0A000"));
    // A failure inside a transaction aborted it: running again would only fail on that. One this
    // statement began holds nothing else, so it is begun again with the statement's next run.
    if (!refazer || tentativa > 0 || !foraDeTransacao || comAdiadas) return false;
    if (comInicio) {
      PQclear(PQexec(pg, "ROLLBACK"));
      pendente = true;
    }
    m_r.reset();
    m_q.reset();
  }
}

bool Consulta::primeiraLinha() {
  if (m_r) {
    m_linhaAtual = 0;
    return m_r->linhas() > 0;
  }
  return m_q->next();
}

namespace {
// A statement that failed because the transaction was aborted by a read sent ahead (Antecipacao)
// reports that read's error: the cause.
QSqlError comCausa(const QSqlDatabase& db, const QSqlError& e) {
  if (e.nativeErrorCode() != QLatin1String("25P02")) return e;
  const auto it = t_instrucoes.find(db.connectionName());
  return it != t_instrucoes.end() && it->second.erroAntecipado ? *it->second.erroAntecipado : e;
}
}  // namespace

void Consulta::abrir() {
  if (!rodar()) lancarErroBanco(comCausa(m_db, m_erro));
  m_ativa = true;
  m_eof = !primeiraLinha();
  m_vazio = m_eof;
}

void Consulta::executar() {
  if (!rodar()) lancarErroBanco(comCausa(m_db, m_erro));
  m_ativa = m_r ? m_r->comLinhas() : m_q->isSelect();
  if (m_ativa) {
    m_eof = !primeiraLinha();
    m_vazio = m_eof;
  }
}

void Consulta::adiar() {
  PGconn* pg = conexaoPg(m_db);
  const SqlPosicional s = posicional(m_linhas);
  std::optional<ParametrosTexto> textos;
  if (!s.nomes.isEmpty() && emTransacaoLivre(m_db, pg)) textos = parametrosEmTexto(valoresNaOrdem(s.nomes, m_params));
  if (!textos) {
    executar();
    return;
  }
  fechar();
  m_instrucao.clear();
  const QString nome = instrucaoPreparada(m_db, pg, s);
  ajustarPlano(m_db, pg, m_planoGenerico);
  InstrucoesSessao& sessao = instrucoesDa(m_db, pg);
  sessao.soltarAntecipadas();
  sessao.adiadas.push_back(Adiada{nome.toUtf8(), std::move(*textos), {}});
}

void Consulta::fechar() {
  if (m_q) {
    m_q->finish();
    m_q.reset();
  }
  m_r.reset();
  m_linhaAtual = 0;
  m_colunas.reset();
  m_ativa = false;
  m_eof = true;
  m_vazio = true;
}

void Consulta::proximo() {
  if (m_eof) return;
  if (m_r) m_eof = ++m_linhaAtual >= m_r->linhas();
  else if (m_q) m_eof = !m_q->next();
}

void Consulta::irPara(int linha) {
  if (m_r) {
    m_linhaAtual = linha;
    m_eof = linha < 0 || linha >= m_r->linhas();
  } else if (m_q) {
    m_eof = !m_q->seek(linha);
  }
}

const Consulta::Colunas& Consulta::colunas() const {
  if (m_colunas) return *m_colunas;
  std::shared_ptr<const void>* guardadas = nullptr;
  if (!m_instrucao.isEmpty())
    if (auto it = t_instrucoes.find(m_db.connectionName()); it != t_instrucoes.end())
      guardadas = &it->second.colunas[m_instrucao];
  if (guardadas && *guardadas) {
    m_colunas = std::static_pointer_cast<const Colunas>(*guardadas);
    return *m_colunas;
  }
  // The driver may ask the server for a column's table the first time it meets that table: once
  // per statement, not at every execution.
  auto c = std::make_shared<Colunas>();
  if (m_r) {
    for (int i = 0; i < m_r->colunas(); ++i) c->nomes << m_r->nomeColuna(i).toUpper();
  } else {
    const QSqlRecord r = m_q->record();
    for (int i = 0; i < r.count(); ++i) c->nomes << r.fieldName(i).toUpper();
  }
  for (int i = 0; i < c->nomes.size(); ++i)
    if (!c->indice.contains(c->nomes[i])) c->indice.insert(c->nomes[i], i);  // the first of a name
  if (guardadas) *guardadas = c;
  m_colunas = std::move(c);
  return *m_colunas;
}

int Consulta::indiceCampo(const QString& nome) const {
  if (!temResultado()) throw Erro(QStringLiteral("Consulta fechada."));
  const Colunas& c = colunas();
  // Callers mostly spell a column as it comes, in upper case: found as given, without a copy.
  auto it = c.indice.constFind(nome);
  if (it == c.indice.constEnd()) it = c.indice.constFind(nome.toUpper());
  if (it == c.indice.constEnd()) throw Erro(QStringLiteral("Campo %1 não encontrado.").arg(nome.toUpper()));
  return it.value();
}

QVariant Consulta::campo(const QString& nome) const {
  const int indice = indiceCampo(nome);
  if (m_eof) return {};
  return campo(indice);
}

QVariant Consulta::campo(int indice) const {
  if (!temResultado() || m_eof) return {};
  return m_r ? m_r->valor(m_linhaAtual, indice) : m_q->value(indice);
}

QStringList Consulta::campos() const {
  if (!temResultado()) return {};
  return colunas().nomes;
}

QSqlRecord Consulta::registro() const { return m_r ? m_r->registro() : m_q ? m_q->record() : QSqlRecord(); }
int Consulta::linhasAfetadas() const { return m_r ? m_r->linhasAfetadas() : m_q ? m_q->numRowsAffected() : 0; }

QVariant valorUnico(const QString& sql, const QHash<QString, QVariant>& params, const QString& nomeBanco) {
  Consulta q(nomeBanco);
  q.add(sql);
  for (auto it = params.begin(); it != params.end(); ++it) q.param(it.key(), it.value());
  q.abrir();
  return q.eof() ? QVariant() : q.campo(0);
}

int executarSql(const QString& sql, const QHash<QString, QVariant>& params, const QString& nomeBanco) {
  Consulta q(nomeBanco);
  q.add(sql);
  for (auto it = params.begin(); it != params.end(); ++it) q.param(it.key(), it.value());
  q.executar();
  return q.linhasAfetadas();
}

}  // namespace kovra
