/*
 * Counts client messages per connection by turning on libpq's trace into an anonymous temporary
 * file while a callback runs, then reading the file back. Traco owns one connection's trace and
 * file. rastrearConexoes starts every trace before the callback and reads them all after it,
 * counting Query and Sync lines as round trips.
 */
#include "foundation/IdasVoltas.h"
#include "foundation/Dados.h"

#include <libpq-fe.h>

#include <QSqlDriver>
#include <QVariant>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace kovra {

namespace {

// libpq's trace of one connection into a temporary file, for as long as it lives.
class Traco {
 public:
  explicit Traco(const QSqlDatabase& db) : m_conexao(conexaoPg(db)) {
    if (!m_conexao) throw std::runtime_error("not a PostgreSQL connection");
    m_arquivo = std::tmpfile();
    if (!m_arquivo) throw std::runtime_error("no temporary file for the trace");
    PQtrace(m_conexao, m_arquivo);
    // Without timestamps each line starts with its direction, which ler relies on to pick out the
    // client's lines.
    PQsetTraceFlags(m_conexao, PQTRACE_SUPPRESS_TIMESTAMPS);
  }
  ~Traco() {
    parar();
    std::fclose(m_arquivo);
  }
  Traco(const Traco&) = delete;
  Traco& operator=(const Traco&) = delete;

  void parar() {
    if (m_conexao) PQuntrace(m_conexao);
    // Cleared so a second call, from ler and then from the destructor, does nothing.
    m_conexao = nullptr;
  }

  // Stops the trace and reads what the client sent.
  TracoConexao ler() {
    parar();
    // The trace is buffered in the FILE; flushing and then rewinding make every line readable from
    // the start.
    std::fflush(m_arquivo);
    std::rewind(m_arquivo);
    TracoConexao t;
    char* linha = nullptr;
    size_t tamanho = 0;
    while (getline(&linha, &tamanho, m_arquivo) != -1) {
      // "F\t<length>\t<message>\t<contents>" for what the client sent.
      const QStringList campos = QString::fromUtf8(linha).split(QLatin1Char('\t'));
      if (campos.size() < 3 || campos[0] != QLatin1String("F")) continue;
      const QString mensagem = campos[2].trimmed();
      t.mensagens << mensagem;
      if (mensagem == QLatin1String("Query") || mensagem == QLatin1String("Sync")) ++t.idasEVoltas;
      // The remaining fields are rejoined with tabs, since a statement containing a tab was split
      // across several fields.
      if (mensagem == QLatin1String("Query") && campos.size() > 3)
        t.consultas << campos.mid(3).join(QLatin1Char('\t')).trimmed();
    }
    std::free(linha);
    return t;
  }

 private:
  PGconn* m_conexao = nullptr;
  FILE* m_arquivo = nullptr;
};

}  // namespace

std::vector<TracoConexao> rastrearConexoes(const QList<QSqlDatabase>& conexoes, const std::function<void()>& acao) {
  std::vector<std::unique_ptr<Traco>> tracos;
  tracos.reserve(size_t(conexoes.size()));
  // If a constructor raises here, the traces already made stay in the vector, which stops and
  // closes them as it is destroyed.
  for (const QSqlDatabase& db : conexoes) tracos.push_back(std::make_unique<Traco>(db));
  acao();  // on an exception every trace is stopped and its file closed
  std::vector<TracoConexao> r;
  r.reserve(tracos.size());
  for (auto& t : tracos) r.push_back(t->ler());
  return r;
}

TracoConexao rastrear(const QSqlDatabase& db, const std::function<void()>& acao) {
  return rastrearConexoes({db}, acao).front();
}

}  // namespace kovra
