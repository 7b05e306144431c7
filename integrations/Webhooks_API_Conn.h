#pragma once
// TConexao: the webhook client's connection to an outside API: the configuration lookup
// (kovra_mat.integracao_api / integracao_recurso), the HTTP request with its answer check, and the
// integration log (kovra_mat.integracao_log).
//
// The configuration and the log go through the module's autocommit connection
// (Database1().conexaoAutonoma()), so the log survives a rollback of the caller's transaction.
// Requests go through Qt Network (QNetworkAccessManager) with the JSON of QJsonDocument; an
// "https" address is served over TLS with the standard verification of the server's certificate.
// The API's password is never in a table: integracao_api.senha holds the name of an installation
// secret of the webhook service (KOVRA_SEGREDO_WEBHOOK_…, foundation/Segredos.h), read when the
// request is made and used only for the Basic authentication header; it is never logged or shown.
#include <QSqlDatabase>
#include <QString>

#include "integrations/LinhaJson.h"

namespace kovra {

// --- Plain decisions of the client ----------------------------------------------------------
// "insert" for an operation beginning with "I", "delete" for "D", "update" for any other.
QString operacaoWebhook(const QString& operacao);
// The log word of an operation: "INCLUSÃO" for "I", "EXCLUSÃO" for "D", "ALTERAÇÃO" otherwise.
QString palavraLogWebhook(const QString& metodoLog);
// The document the client builds itself for a failure: {"errorCode": "404", "status": "Erro",
// "message": texto} in this order, as compact JSON text.
QString documentoErroWebhook(const QString& mensagem);
// The answer text with its first "mensagem" key (with its quotes) written "message".
QString normalizarRespostaWebhook(const QString& resposta);

// The log row's situation and the resource's summary for a status.
struct SituacaoLogIntegracao {
  QString situacao;        // integracao_log.situacao
  QString ultimaMensagem;  // integracao_recurso.ultima_mensagem
  bool pendente = true;    // integracao_log.resolve_integracao = 1
};
SituacaoLogIntegracao situacaoLogIntegracao(int status);
// The status logged for a transport failure: 10061 for a refused connection, 404 otherwise.
inline constexpr int StatusConexaoRecusada = 10061;

class TConexao {
 public:
  TConexao();
  TConexao(const TConexao&) = delete;
  TConexao& operator=(const TConexao&) = delete;

  // Whether a resource of that name (ignoring case) exists for an API whose name contains
  // `nomeApi` (ignoring case) and has a URL.
  bool RecursoHabilitado(const QString& nomeApi, const QString& nomeRecurso);
  // The resource's service path (stored_procedure), or `nomeRecurso` itself when not found.
  QString RetornaNomeServico(const QString& nomeApi, const QString& nomeRecurso);
  static QString RetornaOperacao(const QString& operacao) { return operacaoWebhook(operacao); }

  // Sends `json` to the API named `nomeApi` (URL + "/" + `servico`) and logs the request with its
  // answer under the key `idIntegracao`. Returns "OK" (answer accepted, `jsonRetorno` "N"), the
  // answer text, or the error document; raises the server's "message" when it refused the event,
  // and transport errors (after logging them). `statusCode` gets the HTTP status (or 10061/404
  // for a transport failure).
  QString RequestJson(const QString& nomeApi, const QString& operacao, const QString& servico,
                      const QString& idIntegracao, const ObjetoJson& json, int& statusCode, const QString& metodoLog,
                      const QString& jsonRetorno);

  // One log row of a request, settling the earlier pending rows of the same resource, word and
  // key. Nothing is logged when no resource has this service path.
  void gravarLogIntegracao(const QString& nomeApi, const QString& servico, const QString& palavraLog,
                           const QString& chave, int status, const QString& jsonEnvio, const QString& jsonRetorno,
                           const QString& mensagemErro);

  // Time allowed for a whole request (connect, send, answer), in milliseconds.
  static constexpr int TempoLimiteMs = 60000;

 private:
  QSqlDatabase m_db;
};

}  // namespace kovra
