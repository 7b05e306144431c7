#pragma once
// The data-access layer every screen uses, on QtSql with the PostgreSQL driver.
//
//  - BancoDados: the connection component `Database1` (database name "Data_Base"). It runs on the
//    host's connection (adopted by name, the same database session) or logs in by itself. It is
//    the one owner of the transaction on that connection.
//  - Consulta: a run-time query, built line by line, named parameters always bound, cleaned up
//    by its destructor.
//  - ConjuntoDados: a declared query kept open by a screen: rows held in memory, refreshed by
//    close/open keeping the position, editable with cached updates applied through an update
//    object (AtualizacaoSQL). It is also the Qt model of the screen's grid.
//
// Conventions (see docs/ARCHITECTURE.md): empty text is bound as NULL; bool as 0/1; date-times as
// local timestamps; result column names reach callers in upper case; NUMERIC values arrive as
// exact text (QString) and are converted by the caller (Decimal helpers).
#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/Erros.h"
#include "foundation/ResultadoPg.h"

struct pg_conn;  // libpq's connection (PGconn)

namespace kovra {

class ConjuntoDados;

// libpq's handle of a connection of the PostgreSQL driver (null for any other).
pg_conn* conexaoPg(const QSqlDatabase& db);
// The named parameters of a statement (":NAME", upper case), one per occurrence, in order.
QStringList nomesParametros(const QString& sql);
// Converts a value to what is bound: '' → NULL, bool → 0/1, dates as local timestamp text.
QVariant valorParaBanco(const QVariant& v);
// Raises the database error of a failed statement as ErroBanco.
[[noreturn]] void lancarErroBanco(const class QSqlError& e);

class BancoDados {
 public:
  static inline const QString NomeBanco = QStringLiteral("Data_Base");

  BancoDados();
  ~BancoDados();
  BancoDados(const BancoDados&) = delete;
  BancoDados& operator=(const BancoDados&) = delete;

  // The parameter list: one "NAME=value" line per parameter. May change only while detached.
  QStringList parametros() const { return m_parametros; }
  void definirParametros(const QStringList& linhas);
  // The value of a parameter (name compared without regard to case); empty when missing.
  QString parametro(const QString& nome) const;

  // Adopts the host's open connection, given by its QSqlDatabase connection name.
  void anexar(const QString& nomeConexaoHost);
  // Lets go of the adopted handle (never closes the host's connection).
  void desanexar();
  bool anexado() const { return !m_conexaoHost.isEmpty(); }
  QString nomeConexaoHost() const { return m_conexaoHost; }

  // The connection in use. Not attached and not connected: logs in by itself with the
  // parameter list and runs the after-connect step.
  QSqlDatabase conexao();
  bool conectado() const;
  // Closes the connection this component opened by itself (an adopted handle is left open).
  void fechar();

  // The after-connect step run when the component logs in by itself.
  std::function<void(QSqlDatabase&)> aposConectar;

  // Transactions: one owner on this connection (see Transacao, the way flows use them).
  // Whether a transaction is in progress (asked of libpq, so the host's counts too).
  bool emTransacao();
  // Whether the transaction in progress is aborted (a statement of it failed): only a rollback
  // ends it, and every statement until then fails.
  bool transacaoAbortada();
  // Starts a transaction only when none is in progress; true when this call started it.
  // `Imediato` sends BEGIN now. `ComAPrimeiraInstrucao` lets BEGIN travel with the first statement
  // of the transaction run through Consulta (one round trip less); until then the transaction is
  // in progress for everyone here, and one ended before any statement ran sends nothing at all.
  // Statements of that transaction must go through Consulta (or ConjuntoDados), not a QSqlQuery of
  // their own, which would run before the BEGIN.
  enum class Inicio { Imediato, ComAPrimeiraInstrucao };
  bool iniciarTransacao(Inicio inicio = Inicio::Imediato);
  void confirmar();
  void desfazer();
  // Rolls back the transaction in progress, whoever began it: a refusal ends the reading's (or
  // the client-controlled flow's) transaction without writing. Its owner then finds it ended.
  void desfazerTransacaoAberta();
  // Changes every time a transaction of this component begins or ends, so an owner recognises
  // its own transaction (and never ends one that began after its own was ended elsewhere).
  quint64 marcaTransacao() const { return m_marcaTransacao; }

  // A second connection in autocommit mode, for writes that must survive a rollback of the main
  // transaction (reading logs, integration logs). Same server, user and session settings.
  QSqlDatabase conexaoAutonoma();
  // The autocommit connection's name once it was opened (empty until then); never opens it.
  QString nomeConexaoAutonoma() const { return m_conexaoAutonoma; }

  // Declared queries open on this component (closed by DBSync).
  void registrar(ConjuntoDados* c);
  void desregistrar(ConjuntoDados* c);
  void fecharConsultas();

 private:
  QStringList m_parametros;
  QString m_conexaoHost;
  QString m_conexaoPropria;
  QString m_conexaoAutonoma;
  QSet<ConjuntoDados*> m_abertos;
  quint64 m_marcaTransacao = 0;
};

// Database1 of the module's data module. Raises when the module is not loaded.
BancoDados& Database1();
// The component a query names ("Data_Base" matched without regard to case).
BancoDados& bancoPorNome(const QString& nome);

// A transaction on a connection with one owner: begins one when none is in progress (else it
// joins the one in progress and leaves commit/rollback to its owner); rolls back in its
// destructor when it began it and was not committed.
//
// A reading of the loading station is one Transacao: every step writes inside it, and the
// reading ends in one `confirmar()` or in the rollback of its scope. A refusal ends it first
// (`BancoDados::desfazerTransacaoAberta`); `confirmar()` on a transaction that was ended that way
// raises instead of committing nothing in silence. Its BEGIN travels with its first statement
// (BancoDados::Inicio::ComAPrimeiraInstrucao).
class Transacao {
 public:
  explicit Transacao(BancoDados& banco = Database1());
  ~Transacao();
  Transacao(const Transacao&) = delete;
  Transacao& operator=(const Transacao&) = delete;
  void confirmar();   // commits when this object began the transaction
  void desfazer();    // rolls back when this object began it (idempotent)
  bool dono() const;  // whether this object began it
  // Whether the transaction this object began is still in progress.
  bool ativa() const;

 private:
  BancoDados* m_banco;
  bool m_dono = false;
  bool m_encerrada = false;
  quint64 m_marca = 0;
};

// Runs `acao` inside the transaction of Database1: starts one when none is in progress, commits
// at the end when it started it, and on any error rolls back (when it started it) and re-raises.
// A use of Transacao.
void emTransacao(const std::function<void()>& acao, BancoDados& banco = Database1());

// A savepoint inside the transaction in progress on `banco`'s connection, with one owner: set
// when it is created, kept by `liberar()` (RELEASE), and rolled back to and released when it goes
// out of scope not kept, so the open transaction goes on as it was before it (also after a
// failed statement, which would otherwise abort the whole transaction). Savepoints nest in the
// order of their scopes. Raises when no transaction is in progress. The SAVEPOINT goes with the
// transaction's next statement, in its round trip (see Consulta::adiar); one kept or rolled back
// before anything went sends nothing.
class PontoSalvamento {
 public:
  explicit PontoSalvamento(BancoDados& banco = Database1());
  ~PontoSalvamento();
  PontoSalvamento(const PontoSalvamento&) = delete;
  PontoSalvamento& operator=(const PontoSalvamento&) = delete;
  void liberar();   // keeps what was done since the savepoint (nothing to do once its transaction committed)
  void desfazer();  // undoes it (idempotent); the transaction goes on

 private:
  BancoDados* m_banco;
  quint64 m_marca = 0;
  bool m_encerrado = false;
};

// Runs `acao` read-only on the connection of `banco`, as the role kovra_filtro, and undoes
// everything afterwards: a Transacao that is never confirmed (READ ONLY, rolled back at the end)
// or, when a transaction is already open, a PontoSalvamento rolled back at the end (READ ONLY and
// the role inside it; the open transaction's work, read-write mode and role are kept). The lists filtered by a criterion the
// user typed run their statements this way.
void emTransacaoSomenteLeitura(const std::function<void()>& acao, BancoDados& banco);
void emTransacaoSomenteLeitura(const std::function<void()>& acao);

// What the event guard `protegido` asks of the data-access layer: it notes, when an event
// begins, whether Database1 has a transaction in progress, and when an error or a silent abort
// ends the event, rolls back the transaction that the event began and left open, before any
// message is shown. A transaction that was already open (an outer event's, a client-controlled
// flow's that spans readings) is left to its owner.
class TransacaoDoEvento {
 public:
  TransacaoDoEvento() noexcept;
  void desfazerSeIniciada() noexcept;

 private:
  bool m_haviaTransacao = true;
  quint64 m_marca = 0;
};

// The lock timeout of the loading station's session. While an object lives, a statement of the
// connection that waits on a row lock longer than `milissegundos` fails (SQLSTATE 55P03, raised
// as ErroBloqueio) instead of freezing the screen; the session's previous setting comes back at
// the end. Create it outside a transaction: a rollback would undo the setting.
class EsperaBloqueioLimitada {
 public:
  static constexpr int PadraoEstacao = 5000;
  explicit EsperaBloqueioLimitada(int milissegundos = PadraoEstacao, BancoDados& banco = Database1());
  ~EsperaBloqueioLimitada();
  EsperaBloqueioLimitada(const EsperaBloqueioLimitada&) = delete;
  EsperaBloqueioLimitada& operator=(const EsperaBloqueioLimitada&) = delete;

 private:
  BancoDados* m_banco;
  QString m_anterior;
};

// The connections the module opens itself (its own login, the autocommit connection, the proof
// connection of the approval dialogs, any clone) read NUMERIC values exactly: QSql::HighPrecision,
// so weights and money arrive as exact decimal text and never pass through double. Every Consulta
// asks for the same on its own statement, so even an adopted host connection reads exactly.
//
// A copy of `origem`'s settings under the name `nome` (not opened), exact as above.
QSqlDatabase clonarConexao(const QSqlDatabase& origem, const QString& nome);
// Closes and removes a connection the module opened, forgetting its prepared statements first.
void removerConexao(const QString& nome);

// Prepared statements kept per connection. A parameterised Consulta (or ConjuntoDados) prepares
// its statement on the connection the first time its text is seen there (a protocol-level
// prepare, which the server refuses for more than one command) and from then on runs it with one
// round trip instead of prepare, execute and release: its values go as the protocol's parameters
// (strings, whole numbers and NULL, each as its text) and this layer reads the result itself, as
// the driver would (foundation/ResultadoPg.h); a statement with a value of another kind runs as
// "EXECUTE name (values)", each value written by the driver. The statements of
// a connection are kept by their text, the least recently used released beyond the limit (when
// the session is next outside a transaction). A statement whose result type a schema change made
// stale, or that the session lost, is prepared again once and run again when that is safe (the
// failed run was outside a transaction); inside a transaction the error goes up (the transaction
// is aborted) and the next run prepares afresh. A rollback keeps them (prepared statements are not
// transactional); another session on the same connection name (closed and opened again, DBSync to
// another host connection) starts empty.
//
// How many statements the connection keeps prepared now.
int instrucoesPreparadas(const QSqlDatabase& db);
// Forgets the statements kept for the connection, releasing them on its session when it is open
// and outside a transaction (a detached host connection keeps nothing of the module's).
void esquecerInstrucoesPreparadas(const QString& nomeConexao);
// The most statements kept per connection (256 by default); returns the previous limit.
int definirLimiteInstrucoesPreparadas(int limite);

// The session settings of a connection the module opens itself: the role kovra_user (on
// PostgreSQL the right to take it is the login role's membership), the date settings and the
// current company (left unset when `empresa` is null).
void configurarSessao(QSqlDatabase db, const QVariant& empresa, bool papelKovraUser = true);

// Runs `acao` so that its failure does not abort the transaction in progress (PostgreSQL aborts a
// transaction at its first failed statement): inside a transaction it runs under a
// PontoSalvamento that is rolled back on failure; the error still reaches the caller. Queries that `acao` prepares
// should outlive the call, so their statements can be released after the rollback.
void semAbortarTransacao(const std::function<void()>& acao, BancoDados& banco = Database1());

class Consulta;

// Reads sent ahead, together. While an `Antecipacao` lives, `antecipar` sends the given statements
// in one round trip (a pipeline ending in one sync: outside a transaction they read one snapshot),
// and a later run of one of them on that connection with the same values, in the same state
// (outside a transaction if they were sent outside one, in the same transaction if sent inside
// it), takes the result kept for it instead of going to the server, each result once, as long as
// it comes before any other statement: any statement that does not take a kept result (a write, a
// transaction begun or ended, a savepoint, another read) drops them all, so a kept result never
// stands for a read that a change made since should have seen. What is left when the outermost
// scope ends is dropped. A statement that cannot go ahead (statements of the transaction waiting
// to be sent, no parameters, a value the protocol's parameters cannot carry) or whose read failed
// simply runs when it is asked for. Inside a transaction a read sent ahead that fails aborts the
// transaction as it would have when run: a statement that then fails for the aborted transaction
// reports that read's error. Send ahead, inside a transaction, only plain reads that the flow runs
// next (a refusal between them is no harm: it rolls the transaction back).
// `aposConfirmar`, inside a transaction (an aborted one too), keeps the reads to go right after
// its end, in the round trip of its COMMIT or of its ROLLBACK, their results kept as if sent ahead
// then (outside a transaction): they see what the end left. A COMMIT that fails, or a rollback to a
// savepoint, keeps nothing of them. For the reads a screen does again one after the other (lists
// after a label is written or refused).
class Antecipacao {
 public:
  explicit Antecipacao(const QString& nomeBanco = BancoDados::NomeBanco);
  ~Antecipacao();
  Antecipacao(const Antecipacao&) = delete;
  Antecipacao& operator=(const Antecipacao&) = delete;
  // Returns how many were sent ahead.
  int antecipar(const std::vector<const Consulta*>& consultas);
  // Returns how many will go with the end of the transaction.
  int aposConfirmar(const std::vector<const Consulta*>& consultas);
  // How many results are kept on the connection, waiting for their reads (a caller that sent its
  // reads ahead earlier in a flow need not build them again while some are still there).
  int guardadas() const;

 private:
  QSqlDatabase m_db;
};

class Consulta {
 public:
  explicit Consulta(const QString& nomeBanco = BancoDados::NomeBanco);
  explicit Consulta(QSqlDatabase conexao);
  ~Consulta();
  Consulta(const Consulta&) = delete;
  Consulta& operator=(const Consulta&) = delete;

  // The statement, line by line.
  Consulta& add(const QString& linha);
  void limparSql();
  QString sql() const { return m_linhas.join('\n'); }
  QStringList& linhas() { return m_linhas; }

  // Named parameter (":NAME" in the statement); the name is given without the colon.
  Consulta& param(const QString& nome, const QVariant& valor);
  void limparParametros() { m_params.clear(); }

  // The statement's plan does not hang on its values (a look-up by key, whatever the key): the
  // server keeps one generic plan for it instead of planning it afresh for each set of values.
  // PostgreSQL plans a prepared statement for its values at its first five runs and goes on doing
  // so while the plan made for the values it was given looks cheaper than the generic one; for a
  // manifest that the statistics see as small, say, it plans the order list at every label, which
  // costs several times its run. The session's plan mode follows the statements: generic for one
  // marked so, the server's own for any other parameterised one; the change goes with the
  // statement, in its round trip, and only when the mode is not already the one wanted. Leave it
  // off for a statement whose best plan depends on its values (a LIKE pattern, an optional filter).
  Consulta& planoGenerico(bool sim = true) {
    m_planoGenerico = sim;
    return *this;
  }

  void abrir();     // runs a SELECT and stands on the first row
  void executar();  // runs any other statement
  // Runs the statement with the connection's next one, in its round trip, when inside a sound
  // transaction: for a statement whose result nobody reads (a routine called for its effect). Its
  // failure is that next statement's (or the commit's: whatever the transaction deferred runs
  // before it commits; a rollback drops it). A statement that must first be prepared, a savepoint
  // being set, or one the driver writes, sends what waits before it. Outside a transaction, or in
  // an aborted one, it runs now, as executar().
  void adiar();
  void fechar();

  bool ativa() const { return m_ativa; }
  bool eof() const { return m_eof; }
  bool vazio() const { return m_vazio; }
  void proximo();
  // Stands on row `linha` of the result (0 the first).
  void irPara(int linha);
  // Field of the current row, by name (without regard to case); invalid QVariant when eof.
  QVariant campo(const QString& nome) const;
  QVariant campo(int indice) const;
  // The position of a field (without regard to case), for campo(int); raises when the result has
  // no such field.
  int indiceCampo(const QString& nome) const;
  bool campoNulo(const QString& nome) const { return campo(nome).isNull(); }
  // Column names in upper case.
  QStringList campos() const;
  QSqlRecord registro() const;
  int linhasAfetadas() const;

 private:
  friend class Antecipacao;
  bool rodar();
  bool rodarPreparada(pg_conn* pg, const QString& nome, const ParametrosTexto& valores, bool comInicio,
                      bool& comAdiadas);
  void novaQSqlQuery();
  bool primeiraLinha();
  bool temResultado() const { return m_q || m_r; }
  QSqlDatabase m_db;
  QStringList m_linhas;
  QHash<QString, QVariant> m_params;
  // The result: read by this layer from libpq (a prepared statement run with the protocol's own
  // parameters), or by the driver (statements run as they are, values it alone can write).
  std::unique_ptr<ResultadoPg> m_r;
  int m_linhaAtual = 0;
  std::unique_ptr<QSqlQuery> m_q;
  QSqlError m_erro;
  bool m_planoGenerico = false;
  // The prepared statement the result came from (empty for a statement run as it is).
  QString m_instrucao;
  // The result's column names (upper case) and their positions: kept with the prepared statement,
  // whose result has the same columns at every execution (QSqlQuery::record() builds them anew on
  // every call, field by field).
  struct Colunas {
    QStringList nomes;
    QHash<QString, int> indice;
  };
  const Colunas& colunas() const;
  mutable std::shared_ptr<const Colunas> m_colunas;
  bool m_ativa = false, m_eof = true, m_vazio = true;
};

// One-shot helpers over Consulta.
QVariant valorUnico(const QString& sql, const QHash<QString, QVariant>& params = {},
                    const QString& nomeBanco = BancoDados::NomeBanco);
int executarSql(const QString& sql, const QHash<QString, QVariant>& params = {},
                const QString& nomeBanco = BancoDados::NomeBanco);

// Update object of an edited list: statements with ":COLUMN" for the new value and
// ":OLD_COLUMN" for the value read from the database.
struct AtualizacaoSQL {
  QString sqlModificar;
  QString sqlInserir;
  QString sqlExcluir;
};

class ConjuntoDados : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum class Estado { Inativo, Navegacao, Edicao, Insercao };
  enum class Alteracao { Nenhuma, Modificado, Inserido, Excluido };

  explicit ConjuntoDados(QObject* pai = nullptr, const QString& nomeBanco = BancoDados::NomeBanco);
  ~ConjuntoDados() override;

  QString nomeBanco;
  QStringList SQL;
  QHash<QString, QVariant> parametros;
  // Fills the parameters from the screen before the query opens.
  std::function<void(ConjuntoDados&)> antesDeAbrir;
  std::function<void(ConjuntoDados&)> depoisDeAbrir;
  // Runs before a row being edited or inserted is posted, whoever posts it (a save, a move to
  // another row, applying the cache); a refusal (any throw) keeps the row in its state.
  std::function<void(ConjuntoDados&)> antesDeGravar;
  // Runs the opening statement inside a wrapper (a list filtered by a criterion the user typed
  // opens read-only every time, not only the first).
  std::function<void(const std::function<void()>&)> envolverAbertura;
  bool atualizacoesEmCache = false;
  // The list's statement keeps one generic plan (see Consulta::planoGenerico).
  bool planoGenerico = false;
  // The statement opening the list runs, with its values as the before-open hook leaves them: to
  // send it ahead (Antecipacao) of a reopening that follows.
  std::unique_ptr<Consulta> consultaDeAbertura();
  std::optional<AtualizacaoSQL> objetoAtualizacao;
  // Column captions for the grid, by field name; fields without a caption are still columns.
  QHash<QString, QString> titulos;
  // Fields shown by the grid, in order (all fields when empty).
  QStringList colunasVisiveis;

  void param(const QString& nome, const QVariant& v) { parametros.insert(nome.toUpper(), v); }

  void abrir();
  void fechar();
  bool ativo() const { return m_estado != Estado::Inativo; }
  // Reads the rows again; with a key field, stands on the record with the same key when there is
  // one (else on the first). The rows change in one model reset and the record's listeners hear
  // of it once, at the record it ends on (never at the first row on the way).
  void reabrir(const QString& campoChave = {});
  // Reads the rows again as reabrir does; when they are the list's rows again (the same fields, and
  // the same keys in `campoChave` in the same order) their values change in place: the views hear
  // of changed data instead of a new list, the record stays where it stands and its listeners hear
  // of it once. Else, and while a row is edited or changes are cached, exactly as reabrir.
  void reabrirNoLugar(const QString& campoChave);
  // Reads every value still in the result and lets the result go (before its connection closes).
  void soltarResultado();
  // Takes in rows read again by themselves: every row of `fonte` from its current record on, of a
  // statement with the list's fields (or some of them), replaces the values of the row whose
  // `campoChave` equals its own, as read (not an edit: nothing to post). The fields in `emTodas`
  // (totals over the rows, worked out by the caller) take their value there in every row, as read.
  // The views hear of changed data and the record's listeners of the record once, as after
  // `reabrir`. False, and nothing changed, when a row read has no row here, a field of `emTodas`
  // is not the list's or a row is being edited.
  bool relerLinhas(const QString& campoChave, Consulta& fonte, const QHash<QString, QVariant>& emTodas = {});

  int quantidade() const { return int(m_linhas.size()); }
  bool vazio() const { return m_linhas.isEmpty(); }
  int registroAtual() const { return m_atual; }
  void irPara(int linha);
  void primeiro() { irPara(0); }
  void proximo();
  bool eof() const { return m_eof; }
  bool localizar(const QString& campo, const QVariant& valor);

  QStringList campos() const { return m_campos; }
  int indiceCampo(const QString& nome) const;  // raises when the list has no such field
  int posicaoCampo(const QString& nome) const;  // -1 when the list has no such field
  QVariant campo(const QString& nome) const;
  QVariant campo(int linha, const QString& nome) const;
  // Field `coluna` (see indiceCampo) of row `linha`: for a loop over the rows, which looks the
  // name up once.
  QVariant campo(int linha, int coluna) const;
  QVariant valorAntigo(const QString& nome) const;

  Estado estado() const { return m_estado; }
  void editar();
  void inserir();
  void definirCampo(const QString& nome, const QVariant& valor);
  void gravar();    // Post
  void cancelar();  // Cancel
  void excluir();   // Delete (with cached updates, held until applied)
  void marcarBlobAlterado(const QString& nome);
  bool blobAlterado(const QString& nome) const;

  bool atualizacoesPendentes() const;
  // Runs the update object's statement for every changed row (inside the caller's transaction).
  void aplicarAtualizacoes();
  // Clears the cache: the rows stay as they are on the screen.
  void confirmarAtualizacoes();
  // Drops the cached changes and restores the rows read from the database.
  void cancelarAtualizacoes();

  // QAbstractTableModel
  int rowCount(const QModelIndex& = {}) const override;
  int columnCount(const QModelIndex& = {}) const override;
  QVariant data(const QModelIndex& i, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
  QString campoDaColuna(int coluna) const;
  // Text shown for a value in the grid (dates as dd/mm/yyyy, numbers as they came).
  std::function<QVariant(const QString& campo, const QVariant& valor, int role)> formatador;

 signals:
  void registroMudou(int linha);

 private:
  std::unique_ptr<Consulta> montarConsulta() const;
  struct Linha {
    QVector<QVariant> valores;
    QVector<QVariant> originais;
    Alteracao alteracao = Alteracao::Nenhuma;
    QSet<int> blobs;
    // A row as read and not yet touched: its row in m_resultado, whence each value is converted
    // the first time it is asked for (a value not yet read is an invalid QVariant; the driver gives
    // a typed one even for NULL). -1 once every value is here and `originais` holds them.
    int origem = -1;
  };
  void exigirNavegacao(const char* operacao) const;
  void carregar(const std::optional<std::pair<QString, QVariant>>& chave, bool noLugar = false);
  // Whether `linhas`, just read by `lidas` with `campos`, are the list's rows again (see
  // reabrirNoLugar); their keys are then converted already.
  bool mesmasLinhas(const QString& campoChave, const QStringList& campos, QVector<Linha>& linhas, Consulta& lidas) const;
  void executarAtualizacao(const QString& sql, const Linha& l);
  // A value of a row, read from the result when not read yet.
  const QVariant& valor(int linha, int coluna) const;
  // Every value of the row read, its originals set: before the row is edited, removed or copied.
  void completar(int linha) const;
  BancoDados* m_banco = nullptr;
  QStringList m_campos;
  mutable QHash<QString, int> m_indicePorNome;  // the column of a name as callers spell it
  // Filled in as values are asked for (see Linha::origem).
  mutable QVector<Linha> m_linhas;
  // The result the rows came from, kept while a row still has values to read from it (a list
  // shows and reads a few of its columns: the rest are never converted).
  mutable std::shared_ptr<Consulta> m_resultado;
  QVector<Linha> m_excluidas;
  Linha m_edicao;
  int m_atual = -1;
  bool m_eof = true;
  Estado m_estado = Estado::Inativo;
};

// Whether the current record of the list has changes (false when missing, closed or empty).
bool RegistroAlterado(const ConjuntoDados* q);

}  // namespace kovra
