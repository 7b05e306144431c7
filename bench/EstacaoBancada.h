#pragma once
// What the loading-station bench (bench_estacao) is made of: where its database is, the dialog
// seam that answers as an operator who lets nothing through that was not plainly accepted, and
// one loading station as the module runs it, fed by the serial reader's path.
#include <QHash>
#include <QList>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QString>
#include <memory>

#include "foundation/Dialogos.h"

namespace kovra {
class TF_ExpedicaoNovoDetalhe;
}

namespace kovra::bancada {

// A cluster's connection file (conexao.env, as tools/test-cluster and tools/bench write it) and
// the database of the bench.
struct Conexao {
  QString host;
  int porta = 5432;
  QString banco;
  QString adminUsuario, adminSenha;
  QString usuario, senha;  // the plant user the stations log in as (a member of kovra_user)

  static Conexao ler(const QString& pastaCluster, const QString& banco);
  // A named connection to the bench's database (or to `outroBanco`), as the administrator or as
  // the plant user. Raises Erro when it cannot connect.
  QSqlDatabase abrir(const QString& nome, bool comoAdmin, const QString& outroBanco = {}) const;
  // psql's environment as the administrator on the bench's database.
  QProcessEnvironment ambientePsql() const;
};

// Every dialog answered the way that writes nothing an operator did not plainly accept: a message
// is closed with OK, a question answered No, a dialog closed (Rejected: a shipping question with
// an option tagged 0 takes that option, e.g. "Deseja Cancelar ?"). Each is counted by its kind
// and text; the error dialog (an error, not a refusal) is counted apart.
class DialogosPermissivos : public Dialogos {
 public:
  Resposta mostrar(const Interacao& interacao, QDialog* dialogo) override;

  int mostrados = 0;
  int erros = 0;
  // "kind: text" → times shown (the first 200 different texts; the rest under "(outros)").
  QHash<QString, int> porTexto;
};

// One loading station, the way the panel's "&Detalhes" opens it: the module loaded and
// synchronized on a host-like connection (the plant user, kovra_user, the company), the station's
// screen on the offscreen platform for a manifest, its stages plugged in by the module's own
// wiring, its show sequence run. Labels go in through the serial reader's packet path.
class EstacaoBancada {
 public:
  EstacaoBancada(const Conexao& conexao, qint64 romaneio, const QString& terminal);
  ~EstacaoBancada();
  EstacaoBancada(const EstacaoBancada&) = delete;
  EstacaoBancada& operator=(const EstacaoBancada&) = delete;

  enum class Desfecho {
    Expedida,     // a shipped-label row was written (the station's box counter went up)
    Recusada,     // refused: a message was shown, or the box was already shipped
    SemGravacao,  // the reading went to its end and wrote nothing, without a word
    Erro,         // the error dialog was shown (a fault, never an answer to a label)
  };
  // One packet of the serial reader, exactly as the reader's framing hands it over (under the
  // event guard, to the reader's packet step).
  Desfecho ler(const QString& pacote);

  // The station's open connections to the server: Database1's (the host's session, adopted) and,
  // once the station opened it, its autocommit connection.
  QList<QSqlDatabase> conexoes() const;

  TF_ExpedicaoNovoDetalhe& tela() { return *m_tela; }
  std::shared_ptr<DialogosPermissivos> dialogos;

 private:
  std::unique_ptr<TF_ExpedicaoNovoDetalhe> m_tela;
};

const char* nomeDesfecho(EstacaoBancada::Desfecho d);

// The 40-character box label of the bench's layout: EAN-13, net weight in grams, pieces, the
// 11-digit box number, the plant.
QString rotuloCaixa(const QString& numeroCaixa, const QString& pesoKg, int pecas = 1);

// The process's resident and peak resident memory (VmRSS, VmHWM), in KiB.
struct Memoria {
  qint64 rssKiB = 0, picoKiB = 0;
  static Memoria agora();
};

}  // namespace kovra::bancada
