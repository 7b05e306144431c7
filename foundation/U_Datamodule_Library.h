#pragma once
// The shared data module: Database1 and the shared database routines every screen calls.
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

#include "foundation/Dados.h"

namespace kovra {

class TDataModule_Library : public QObject {
  Q_OBJECT
 public:
  explicit TDataModule_Library(QObject* dono = nullptr);
  ~TDataModule_Library() override;

  BancoDados Database1;
  // The translation dispatcher's active language: 1 Portuguese, 2 Spanish, 3 English.
  int idiomaAtivo = 1;
  // The component platform's localizer: loaded from "traducaodevexpress.ini" beside the host.
  bool localizadorAtivo = false;
  QString idiomaLocalizador;

  // Runs when Database1 logs in by itself (never on the host's adopted connection).
  void aposConectar(QSqlDatabase& db);
};

// The module's data module (null before load and after LibExit).
TDataModule_Library* DataModule_Library();
void definirDataModule(TDataModule_Library* dm);

// --- Shared routines -------------------------------------------------------------------------
// They report (return values, exceptions) and neither show dialogs nor commit: the caller decides
// what to show and when to commit.
QStringList ParametrosSessao();
QDateTime DataHoraServidor();
qint64 ProximoValorSequencia(const QString& nomeSequencia);
qint64 EmpresaAtual();
QString UsuarioBanco();
qint64 CodigoUsuarioBanco();
QString NomeEstacao();
// Tells the database session which station it works for (the setting kovra.estacao, recorded by
// the audit of shipped labels and approvals; a label the client gives, beside the address the
// server sees).
void anunciarEstacao(QSqlDatabase db);
// The choice of NomeEstacao, given the "ClientName" variable and the computer's name.
QString escolherNomeEstacao(const QString& clientName, const QString& nomeComputador);
QVariant LerConfiguracao(const QString& coluna);
QVariant BuscaValor(const QString& tabela, const QString& coluna, const QString& colunaChave,
                    const QVariant& valorChave, const QString& condicaoExtra = {});
QString NomeEmpresa(qint64 codigoEmpresa);
QImage LogotipoEmpresa();
int EntidadeAtiva(qint64 idEntidade);
void ApagaClausulaIn(int chave);
void GravaClausulaIn(int chave, const QVariant& valor);
QString SubstituiTexto(const QString& texto, const QString& antigo, const QString& novo);
void SubstituiTextoSQL(QStringList& linhas, const QString& antigo, const QString& novo);
void SubstituiTextoSQL(Consulta& q, const QString& antigo, const QString& novo);
QString HexParaTexto(const QString& hex);
void SetaDataUtilizacaoLayout(const QString& nomeBanco, qint64 idLayout);
bool PossuiIntegracaoProtheus();

// What the truck-weighing check of a load closing decides on (ValidaPesagemFechamento).
struct DadosPesagemFechamento {
  bool existe = false;
  bool dentroDoPrazo = false;  // created from the start of the day three days ago up to now
  bool cancelada = false;
  bool semTara = false;        // TARA = 0 (or none)
  bool permitePesagemMultRomaneio = false;  // company parameter PERMITE_PESAGEM_MULT_ROMANEIO
  std::optional<qint64> outroRomaneio;      // another manifest using the weighing (not master/child)
  bool confereFaturamento = false;          // the weighing category's CONFERE_FATURAMENTO
  bool desabilitarPesagemBalancao = false;  // company parameter DESABILITAR_PESAGEM_BALANCAO
};
// The problems of a weighing for a load closing, each ending with a line break but the last
// rule's; empty when there is none.
QString problemasPesagemFechamento(const DadosPesagemFechamento& d);
// Reads the weighing `idPesagem` for the manifest `romaneio` and returns its problems.
QString ValidaPesagemFechamento(qint64 romaneio, qint64 idPesagem);

enum RecursoIntegracao {
  riGRUPO, riFAMILIA, riPRODUTO, riRECEBIMENTOANIMAIS, riACERTOPECUARISTA, riABATE, riQUARTEIO,
  riDESOSSA, riRECLASSIFICACAO, riREPROCESSO, riINVENTARIO, riROMANEIOEXPEDICAO,
  riDEVOLUCAOFISICA, riRECEPCAOPRODUTO
};
QString nomeRecursoIntegracao(RecursoIntegracao r);
enum OperacaoIntegracao { oiInclusao = 0, oiAlteracao = 1, oiExclusao = 2 };
// What calling an integration resource's procedure reports: whether it ran, and otherwise the
// message for the operator (the resource is not configured, or the procedure's own error). It
// shows nothing: the screens call ExecutaRecursoProtheus (forms/MensagensRotinas.h), which shows
// the message as information.
struct ResultadoRecursoProtheus {
  bool ok = false;
  QString mensagem;
  explicit operator bool() const { return ok; }
};
ResultadoRecursoProtheus executarRecursoProtheus(RecursoIntegracao recurso, const QString& chave,
                                                 OperacaoIntegracao operacao, const QString& extra = {});
bool PossuiRecursoIntegracao(const QString& fragmentoApi, const QString& nomeRecurso);
void GravaLogLeituraEtiqueta(const QString& chave, const QString& codigoBarras, const QString& terminal,
                             const QString& processo);
QString DiretorioTemporarioSistema();
// The module's own folder for this user (PORT.INI and other per-user files), created on demand.
QString DiretorioUsuarioModulo();

}  // namespace kovra
