#pragma once
// TF_ExpedicaoNovoConsultaClienteSefaz: the customer tax-registration check of a load manifest
// before it opens at the loading station. Each order of the manifest whose category asks for the
// check gets its customer queried (TF_SEFAZ) and its outcome written to the order
// (SITUACAO_SEFAZ_EXPEDICAO "H" enabled, "B" blocked, "N" not consulted); a blocked customer also
// gets a blocking-history entry; every query is logged as a customer occurrence. The dialog lists
// the result per order in a fixed-pitch table coloured red, green or black.
//
// Who is queried: a customer whose latest blocking-history entry is "B" (blocked by an earlier
// check) is not queried again and blocks the manifest; a customer that is not a company
// (TIPO_PESSOA other than "J") is enabled without a query.
//
// What the answers mean (situacaoConsultaPedido): an active registration enables; an inactive one
// blocks; an answer of the register without a registration ("111"/"112" not found: another
// status) is exempt ("ISENTO", enabled). A gateway that gave no answer at all (not configured,
// secret missing, refused, time-out, error status, exception text, unreadable answer) leaves the
// order "not consulted": the operator is asked whether to release the manifest, which only a user
// with LIBERA_PEDIDO_SEM_SINTEGRA may do (validarPedidosSemConsulta). A query that fails with an
// error is shown as "***ERRO NA CONSULTA A SEFAZ***", writes nothing and also counts as not
// consulted.
//
// Every write is committed on its own, on the autocommit connection: a refusal of the manifest
// afterwards never undoes the history of what the register said.
#include <QColor>
#include <QList>
#include <QString>
#include <memory>

#include "forms/U_Single_Form.h"
#include "integrations/U_SEFAZ.h"

class QLabel;
class QProgressBar;
class QTextEdit;

namespace kovra {

// What the check makes of one order's query.
enum class SituacaoSefaz { Habilitado, Bloqueado, Isento, NaoConsultado };
// From the result of ConsultaCNPJ and the status the answer carried (empty: no answer).
SituacaoSefaz situacaoConsultaPedido(int resultado, const QString& situacaoRetorno);

namespace MensagemSefaz {
inline const QString ConsultaAutomatica = QStringLiteral("Consulta Automática Sefaz");
inline const QString SemConexao = QStringLiteral(
    "Não foi possível efetuar a consulta na Sefaz no momento da Expedição por problemas com conexão na Internet.");
inline const QString MotivoBloqueio = QStringLiteral("NEGATIVADO - INATIVO NA SEFAZ");
inline const QString SemPedidos = QStringLiteral("NÃO EXISTEM PEDIDOS PARA CONSULTAR");
inline const QString ErroConsulta = QStringLiteral("***ERRO NA CONSULTA A SEFAZ***");
inline const QString SemPermissaoLiberar = QStringLiteral("Usuário sem permissão para Liberar Romaneio");
inline const QString Separador =
    QStringLiteral("+--------+-------------------------------+-----------------+------------+");
inline const QString Cabecalho =
    QStringLiteral("| PEDIDO | CLIENTE                       | SITUAÇÃO SEFAZ  |  BLOQUEADO |");
QString consultando(qint64 romaneio);
// "|" + order (8, right) + "|" + customer (8, right) + "-" + fantasy name + "|".
QString prefixoLinha(qint64 pedido, qint64 cliente, const QString& nomeFantasia);
}  // namespace MensagemSefaz

// One line of the result, as shown.
struct LinhaConsultaSefaz {
  QString texto;
  QColor cor;
  bool operator==(const LinhaConsultaSefaz&) const = default;
};

class TF_ExpedicaoNovoConsultaClienteSefaz : public TF_Single_Form {
  Q_OBJECT
 public:
  explicit TF_ExpedicaoNovoConsultaClienteSefaz(QWidget* pai = nullptr);
  ~TF_ExpedicaoNovoConsultaClienteSefaz() override;

  // --- What the caller reads ---
  bool bloqueado = false;         // at least one customer is blocked
  qint64 romaneioConsulta = 0;    // the manifest checked
  int qtdeNaoConsultado = 0;      // orders left without an answer
  QString sMsg;                   // codes of the blocked customers, joined by CR (character 13)

  QLabel* Label1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QTextEdit* Memo1 = nullptr;

  // The check of a manifest: nothing to check (every category says no) leaves it unblocked
  // without showing anything; otherwise the dialog is shown modally and runs the check when it is
  // first shown (the check runs once, shown or not). Raises a silent abort when the check stopped
  // on an error, which was shown.
  void gerenciaConsultaClienteSefaz(qint64 romaneio);
  // Runs the check of romaneioConsulta (once).
  void executaConsultaSefaz();
  // The check of the manifest's orders, writing the lines.
  void consultarPedidosRomaneio(qint64 romaneio);
  // The release of the orders that could not be checked: the session's user needs
  // LIBERA_PEDIDO_SEM_SINTEGRA (otherwise a warning and a silent abort); then the shipping login,
  // whose proved user must hold the right too. True when released.
  static bool validarPedidosSemConsulta(QWidget* pai = nullptr);

  // The lines written so far.
  const QList<LinhaConsultaSefaz>& linhas() const { return m_linhas; }
  bool consultaConcluida() const { return m_concluida; }

  // The writes of the check.
  static void gravarSituacaoSefazPedido(qint64 pedido, const QString& situacao);
  static void gravarOcorrenciaCliente(qint64 cliente, const QString& cgc, const QString& historico,
                                      const QString& resposta);
  static void gravarBloqueioCliente(qint64 cliente);
  // The type of the customer's latest blocking-history entry ("N" without one).
  static QString tipoUltimoBloqueio(qint64 cliente);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void escrever(const QString& texto, const QColor& cor);
  std::unique_ptr<TF_SEFAZ> m_sefaz;
  QList<LinhaConsultaSefaz> m_linhas;
  bool m_iniciada = false;
  bool m_concluida = false;
};

}  // namespace kovra
