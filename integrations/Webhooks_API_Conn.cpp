/*
 * Sends a JSON document to a configured outside API over HTTP and records each sent attempt in the
 * integration log. Small free functions turn an operation letter into a verb or log word, build
 * the client's own error document and map a status to a log situation. TConexao reads the API and
 * resource rows on its own connection m_db. RequestJson sends through the local enviar helper and
 * calls gravarLogIntegracao on every path once a request went out. gravarLogIntegracao settles
 * earlier pending rows inside one transaction; the shipping caller checks RecursoHabilitado and
 * fetches the path with RetornaNomeServico before RequestJson.
 */
#include "integrations/Webhooks_API_Conn.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSqlError>
#include <QUrl>

#include "foundation/Dados.h"
#include "foundation/Erros.h"
#include "foundation/Segredos.h"
#include "foundation/U_Datamodule_Library.h"

namespace kovra {

// --- Plain decisions ------------------------------------------------------------------------------
QString operacaoWebhook(const QString& operacao) {
  // Only the first character counts, upper-cased: "inserir" or "i" give "insert", while an empty
  // operation or "A" falls through to "update".
  const QString l = operacao.left(1).toUpper();
  if (l == QLatin1String("I")) return QStringLiteral("insert");
  if (l == QLatin1String("D")) return QStringLiteral("delete");
  return QStringLiteral("update");
}

QString palavraLogWebhook(const QString& metodoLog) {
  // Same first-letter rule as operacaoWebhook, so "U", "A" or an empty string all log as
  // ALTERAÇÃO.
  const QString l = metodoLog.left(1).toUpper();
  if (l == QLatin1String("I")) return QStringLiteral("INCLUSÃO");
  if (l == QLatin1String("D")) return QStringLiteral("EXCLUSÃO");
  return QStringLiteral("ALTERAÇÃO");
}

QString documentoErroWebhook(const QString& mensagem) {
  ObjetoJson o;
  // The errorCode is the text "404" whatever the failure, so callers tell failures apart only by
  // the message.
  o.inserir(QStringLiteral("errorCode"), QStringLiteral("404"));
  o.inserir(QStringLiteral("status"), QStringLiteral("Erro"));
  o.inserir(QStringLiteral("message"), mensagem);
  return QString::fromUtf8(o.texto());
}

QString normalizarRespostaWebhook(const QString& resposta) {
  QString r = resposta;
  const QString chave = QStringLiteral("\"mensagem\"");
  const int p = int(r.indexOf(chave));
  // Only the first occurrence is renamed, wherever it stands in the text: {"mensagem":"x"} becomes
  // {"message":"x"}.
  if (p >= 0) r.replace(p, chave.size(), QStringLiteral("\"message\""));
  return r;
}

// Ranges are inclusive and tried in order: 201 gives Concluida and not pending, 404 the
// client-pending row, 503 the server one, 10061 the refused text, and anything else, such as 415,
// 450 or 102, lands in ERRO DESCONHECIDO, still pending.
SituacaoLogIntegracao situacaoLogIntegracao(int status) {
  if (status >= 200 && status <= 299)
    return {QStringLiteral("Integração Concluida"), QStringLiteral("Integração OK"), false};
  if (status >= 300 && status <= 414)
    return {QStringLiteral("Integração Pendente (Cliente)"), QStringLiteral("Integração com pendências"), true};
  if (status >= 500 && status <= 511)
    return {QStringLiteral("Integração Pendente (Servidor)"), QStringLiteral("Integração com pendências"), true};
  if (status == StatusConexaoRecusada)
    return {QStringLiteral("Conexão Recusada (Servidor não está online)"), QStringLiteral("Não Houve Integração"), true};
  return {QStringLiteral("ERRO DESCONHECIDO"), QStringLiteral("Integração com pendências"), true};
}

// --- The connection --------------------------------------------------------------------------------
TConexao::TConexao() : m_db(Database1().conexaoAutonoma()) {}

// The API name is matched as a substring (strpos > 0) while the resource name must match whole,
// both ignoring case; an API without a URL never counts, and LIMIT 1 suffices because only
// existence is read.
bool TConexao::RecursoHabilitado(const QString& nomeApi, const QString& nomeRecurso) {
  Consulta q(m_db);
  q.add(QStringLiteral("SELECT 1 FROM kovra_mat.integracao_api a"));
  q.add(QStringLiteral("  JOIN kovra_mat.integracao_recurso r ON r.id_integracao_api = a.id_integracao_api"));
  q.add(QStringLiteral(" WHERE strpos(upper(a.nome), upper(:API)) > 0 AND a.url IS NOT NULL"));
  q.add(QStringLiteral("   AND upper(r.nome_recurso) = upper(:RECURSO) LIMIT 1"));
  q.param(QStringLiteral("API"), nomeApi);
  q.param(QStringLiteral("RECURSO"), nomeRecurso);
  q.abrir();
  return !q.eof();
}

QString TConexao::RetornaNomeServico(const QString& nomeApi, const QString& nomeRecurso) {
  Consulta q(m_db);
  q.add(QStringLiteral("SELECT r.stored_procedure FROM kovra_mat.integracao_api a"));
  q.add(QStringLiteral("  JOIN kovra_mat.integracao_recurso r ON r.id_integracao_api = a.id_integracao_api"));
  q.add(QStringLiteral(" WHERE strpos(upper(a.nome), upper(:API)) > 0 AND a.url IS NOT NULL"));
  q.add(QStringLiteral("   AND upper(r.nome_recurso) = upper(:RECURSO)"));
  q.add(QStringLiteral(" ORDER BY r.id_integracao_recurso LIMIT 1"));
  q.param(QStringLiteral("API"), nomeApi);
  q.param(QStringLiteral("RECURSO"), nomeRecurso);
  q.abrir();
  // With several matches the lowest resource id wins; no row or a blank stored_procedure gives
  // back nomeRecurso, so a resource "Expedicao" without a path is posted to URL + "/Expedicao".
  if (q.eof() || q.campo(0).toString().trimmed().isEmpty()) return nomeRecurso;
  return q.campo(0).toString().trimmed();
}

namespace {
// What one HTTP exchange gave.
struct Troca {
  bool transporteFalhou = false;  // no HTTP answer (refused, name, TLS, time-out)
  bool recusada = false;          // connection refused
  int status = 0;                 // HTTP status
  QString motivo;                 // HTTP reason phrase
  QString corpo;                  // answer body (UTF-8)
  QString mensagemErro;           // the client's error text
};

// The client's error text, in the plant's language for the failures an operator meets.
QString textoFalhaRede(const QNetworkReply* r, const QUrl& url) {
  const QString servidor = url.host() + (url.port() > 0 ? QStringLiteral(":%1").arg(url.port()) : QString());
  switch (r->error()) {
    case QNetworkReply::ConnectionRefusedError:
      return QStringLiteral("Conexão recusada pelo servidor ") + servidor + QLatin1Char('.');
    case QNetworkReply::HostNotFoundError:
      return QStringLiteral("Servidor ") + url.host() + QStringLiteral(" não encontrado.");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
      return QStringLiteral("Tempo esgotado aguardando o servidor ") + servidor + QLatin1Char('.');
    case QNetworkReply::RemoteHostClosedError:
      return QStringLiteral("O servidor ") + servidor + QStringLiteral(" encerrou a comunicação.");
    case QNetworkReply::SslHandshakeFailedError:
      return QStringLiteral("Certificado do servidor ") + servidor + QStringLiteral(" não é confiável: ") + r->errorString();
    default:
      return QStringLiteral("Falha de comunicação com o servidor ") + servidor + QStringLiteral(": ") + r->errorString();
  }
}

// Blocks until the reply finishes, then splits the outcome: a valid HTTP status, even 404 or 500,
// is an answer, and no status at all is a transport failure with a readable text. The manager
// lives only for this call.
Troca enviar(const QString& verbo, const QUrl& url, const QByteArray& corpo, const QString& usuario,
             const QString& senha, int tempoLimiteMs) {
  QNetworkAccessManager rede;
  QNetworkRequest req(url);
  req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  req.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
  req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
  // Basic authentication sent with the first request (no challenge round trip).
  req.setRawHeader("Authorization", "Basic " + (usuario + QLatin1Char(':') + senha).toUtf8().toBase64());
  // HTTP/1.1 only; the certificate of an https server is verified (Qt's default, never relaxed).
  req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  // Bounds the wait in the event loop below, so a silent server ends the reply instead of holding
  // the call.
  req.setTransferTimeout(tempoLimiteMs);
  // The verb goes out as Latin-1 bytes, and DELETE and PUT carry the same body a POST would.
  QNetworkReply* r = rede.sendCustomRequest(req, verbo.toLatin1(), corpo);
  QEventLoop espera;
  // Connected before the isFinished check, so a reply ending between the two still quits the loop;
  // one already finished skips the loop, since its signal would not come again.
  QObject::connect(r, &QNetworkReply::finished, &espera, &QEventLoop::quit);
  // The answer is awaited on the user-interface thread without taking user input meanwhile.
  if (!r->isFinished()) espera.exec(QEventLoop::ExcludeUserInputEvents);
  Troca t;
  // Qt sets the status attribute only when an HTTP response arrived, so its presence, not
  // r->error(), separates an error answer from a transport failure.
  const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // The body is read in both cases, so a 4xx or 5xx answer keeps the server's own text.
  t.corpo = QString::fromUtf8(r->readAll());
  if (status.isValid()) {
    t.status = status.toInt();
    t.motivo = r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  } else {
    t.transporteFalhou = true;
    t.recusada = r->error() == QNetworkReply::ConnectionRefusedError;
    t.mensagemErro = textoFalhaRede(r, url);
  }
  // Deleted only after all its attributes were copied into t, and before the local manager ends.
  delete r;
  return t;
}
}  // namespace

// Configuration problems (no URL, unreadable secret, invalid URL) return the error document
// without sending or logging; after sending, a transport failure logs and throws, a status of 400
// or more logs and returns the server text, an answer lacking status or message logs and throws,
// and any other answer is logged, then returned or judged.
QString TConexao::RequestJson(const QString& nomeApi, const QString& operacao, const QString& servico,
                              const QString& idIntegracao, const ObjetoJson& json, int& statusCode,
                              const QString& metodoLog, const QString& jsonRetorno) {
  // 1. The body: the document as JSON text in UTF-8.
  const QByteArray corpo = json.texto();
  // envio is the logged copy of exactly the bytes sent.
  const QString envio = QString::fromUtf8(corpo);
  // 2. The HTTP operation and the log word.
  const QString letra = operacao.left(1).toUpper();
  // Only the first letter picks the verb: "D" DELETE, "U" PUT, anything else including "I" or
  // empty POST; the log word comes from metodoLog, so a POST can log as EXCLUSÃO.
  const QString verbo = letra == QLatin1String("D")   ? QStringLiteral("DELETE")
                        : letra == QLatin1String("U") ? QStringLiteral("PUT")
                                                      : QStringLiteral("POST");
  const QString palavra = palavraLogWebhook(metodoLog);
  // 3. The API by its exact name (ignoring case): without a URL nothing is sent or logged.
  QString url, usuario, nomeSegredo;
  {
    Consulta q(m_db);
    q.add(QStringLiteral("SELECT url, usuario, senha FROM kovra_mat.integracao_api"));
    // Unlike RecursoHabilitado this matches the whole API name, so an API that passed the
    // substring check may have no row here and the call ends with the error document.
    q.add(QStringLiteral(" WHERE upper(nome) = upper(:API) ORDER BY id_integracao_api LIMIT 1"));
    q.param(QStringLiteral("API"), nomeApi);
    q.abrir();
    if (!q.eof()) {
      url = q.campo(QStringLiteral("URL")).toString().trimmed();
      usuario = q.campo(QStringLiteral("USUARIO")).toString().trimmed();
      nomeSegredo = q.campo(QStringLiteral("SENHA")).toString();
    }
  }
  // An empty URL, a missing row included, returns before any request or log row.
  if (url.isEmpty()) return documentoErroWebhook(QStringLiteral("URL API não informado."));
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  QString senha;
  try {
    // The secret is read only once a URL exists; failing to read it returns its text as the error
    // document, unlogged.
    senha = lerSegredoIntegracao(ServicoIntegracao::Webhook, nomeSegredo).trimmed();
  } catch (const Erro& e) {
    return documentoErroWebhook(e.texto());
  }
  const QUrl endereco(url + QLatin1Char('/') + servico, QUrl::StrictMode);
  if (!endereco.isValid() || (endereco.scheme() != QLatin1String("http") && endereco.scheme() != QLatin1String("https")))
    return documentoErroWebhook(QStringLiteral("URL API inválido: ") + url);

  // 4. The request.
  const Troca t = enviar(verbo, endereco, corpo, usuario, senha, TempoLimiteMs);
  // The local password copy is overwritten with NUL characters once the request is done.
  senha.fill(QLatin1Char('\0'));

  // 9. Transport errors: logged, then raised again.
  if (t.transporteFalhou) {
    // 10061 marks a refused connection and every other transport failure logs 404, which
    // situacaoLogIntegracao maps to the refused text and the client-pending row.
    statusCode = t.recusada ? StatusConexaoRecusada : 404;
    gravarLogIntegracao(nomeApi, servico, palavra, idIntegracao, statusCode, envio,
                        documentoErroWebhook(t.mensagemErro), t.mensagemErro);
    // The throw comes after the log so the failed attempt stays recorded as pending.
    throw Erro(t.mensagemErro);
  }
  statusCode = t.status;
  // 8. An HTTP error status: the server's text as it is (the error document when it sent none).
  if (t.status >= 400) {
    QString resultado = t.corpo;
    // A blank or whitespace-only body is replaced: a 500 with reason "Internal Server Error" and
    // no body yields the message "500 : Internal Server Error".
    if (resultado.trimmed().isEmpty())
      resultado = documentoErroWebhook(t.status == 403 ? QStringLiteral("403 : Permissão negada")
                                                       : QString::number(t.status) + QStringLiteral(" : ") + t.motivo);
    // The log message takes the status-line form, e.g. "HTTP/1.1 403 Forbidden", while the caller
    // gets the body; nothing is raised here, unlike a transport failure.
    const QString mensagem = QStringLiteral("HTTP/1.1 %1 %2").arg(t.status).arg(t.motivo);
    gravarLogIntegracao(nomeApi, servico, palavra, idIntegracao, t.status, envio, resultado, mensagem);
    return resultado;
  }
  // 5. The answer, with "mensagem" accepted for "message".
  const QString resposta = normalizarRespostaWebhook(t.corpo);
  // 7. Without "status" and "message" the answer is not what the service speaks: logged as an
  // error with the answer, then raised.
  if (!resposta.contains(QLatin1String("status")) || !resposta.contains(QLatin1String("message"))) {
    const QString mensagem = QStringLiteral(
        "Atenção Json fora do padrão esperado pelo Trivanta ERP! Campos esperados: status e message, por favor "
        "verifique!");
    // The caller sees 404 whatever status the server sent, and the log row becomes the
    // client-pending one.
    statusCode = 404;
    gravarLogIntegracao(nomeApi, servico, palavra, idIntegracao, statusCode, envio, resposta, mensagem);
    throw Erro(mensagem);
  }
  // 6. Logged with the answer; then judged.
  gravarLogIntegracao(nomeApi, servico, palavra, idIntegracao, statusCode, envio, resposta, QString());
  // Any jsonRetorno other than exactly "N", even "n", returns the answer text unjudged.
  if (jsonRetorno != QLatin1String("N")) return resposta;
  const QJsonDocument doc = QJsonDocument::fromJson(resposta.toUtf8());
  // Text that is not a JSON object, or has no "status" key, is returned as it is instead of
  // raising.
  if (!doc.isObject() || !doc.object().contains(QLatin1String("status"))) return resposta;
  const QJsonObject o = doc.object();
  const QJsonValue status = o.value(QLatin1String("status"));
  // Only the exact string "OK" passes; "ok" or a non-string status such as true, whose toString is
  // empty, reaches the throw below.
  if (status.toString() == QLatin1String("OK")) return QStringLiteral("OK");
  const QJsonValue msg = o.value(QLatin1String("message"));
  // A non-string message is wrapped in a one-element array and written compactly, so a message of
  // 5 raises "[5]" and {"a":1} raises "[{"a":1}]".
  throw Erro(msg.isString() ? msg.toString()
                            : QString::fromUtf8(QJsonDocument(QJsonArray{msg}).toJson(QJsonDocument::Compact)));
}

// Finds the resource for the service path, then in one transaction takes a new id, settles older
// pending rows, inserts the new row and, only when nothing was settled, refreshes the resource
// summary; any failure rolls all of it back and rethrows.
void TConexao::gravarLogIntegracao(const QString& nomeApi, const QString& servico, const QString& palavraLog,
                                   const QString& chave, int status, const QString& jsonEnvio,
                                   const QString& jsonRetorno, const QString& mensagemErro) {
  // 1. The resource: the one named as the resource of this service path, whose path contains it.
  QVariant recurso;
  {
    Consulta q(m_db);
    q.add(QStringLiteral("SELECT r.id_integracao_recurso FROM kovra_mat.integracao_recurso r"));
    // The subquery picks, for an API whose name contains nomeApi and has a URL, the lowest-id
    // resource whose stored_procedure equals servico; the outer query then takes the lowest-id
    // resource of that same name whose path merely contains servico, with no API filter.
    q.add(QStringLiteral(" WHERE upper(r.nome_recurso) = (SELECT upper(r2.nome_recurso)"));
    q.add(QStringLiteral("                                  FROM kovra_mat.integracao_recurso r2"));
    q.add(QStringLiteral("                                  JOIN kovra_mat.integracao_api a ON a.id_integracao_api = r2.id_integracao_api"));
    q.add(QStringLiteral("                                 WHERE strpos(upper(a.nome), upper(:API)) > 0 AND a.url IS NOT NULL"));
    q.add(QStringLiteral("                                   AND upper(r2.stored_procedure) = upper(:SERVICO)"));
    q.add(QStringLiteral("                                 ORDER BY r2.id_integracao_recurso LIMIT 1)"));
    q.add(QStringLiteral("   AND strpos(upper(r.stored_procedure), upper(:SERVICO)) > 0"));
    q.add(QStringLiteral(" ORDER BY r.id_integracao_recurso LIMIT 1"));
    q.param(QStringLiteral("API"), nomeApi);
    q.param(QStringLiteral("SERVICO"), servico);
    q.abrir();
    // Without a matching resource the attempt goes unlogged, and no error is raised.
    if (q.eof()) return;
    recurso = q.campo(0);
  }
  const SituacaoLogIntegracao s = situacaoLogIntegracao(status);
  // Steps 2 to 5 together: two stations logging the same key settle each other's rows once.
  if (!m_db.transaction()) lancarErroBanco(m_db.lastError());
  try {
    // 2. The new row's id.
    const QString sequencia = QStringLiteral("kovra_mat.sq_integracao_log");
    qint64 id = 0;
    try {
      Consulta q(m_db);
      // The sequence name is bound as text and cast to regclass, so a missing sequence fails
      // inside this query.
      q.add(QStringLiteral("SELECT nextval(CAST(:SEQ AS regclass))"));
      q.param(QStringLiteral("SEQ"), sequencia);
      q.abrir();
      id = q.campo(0).toLongLong();
    } catch (const std::exception&) {
      // Any std::exception from that query is reported as a missing sequence.
      throw Erro(QStringLiteral("Sequence ") + sequencia + QStringLiteral(" não existe!"));
    }
    // 3. Earlier pending rows of the same resource, word and key are settled by this one.
    int resolvidas = 0;
    {
      Consulta q(m_db);
      // Pending means resolve_integracao = 1; settled rows get 0 and point at the new row. The
      // smaller-id condition keeps the new row out, and rows are settled whether this attempt
      // succeeded or failed, a failed one being pending again in its own row.
      q.add(QStringLiteral("UPDATE kovra_mat.integracao_log SET id_resolve_integracao = :ID, resolve_integracao = 0"));
      q.add(QStringLiteral(" WHERE id_integracao_recurso = :RECURSO AND identificador = :IDENTIFICADOR"));
      q.add(QStringLiteral("   AND chave = :CHAVE AND resolve_integracao = 1 AND id_integracao_log < :ID"));
      q.param(QStringLiteral("ID"), id);
      q.param(QStringLiteral("RECURSO"), recurso);
      q.param(QStringLiteral("IDENTIFICADOR"), palavraLog);
      q.param(QStringLiteral("CHAVE"), chave);
      q.executar();
      resolvidas = q.linhasAfetadas();
    }
    // 4. The new row.
    {
      Consulta q(m_db);
      q.add(QStringLiteral("INSERT INTO kovra_mat.integracao_log (id_integracao_log, id_integracao_recurso,"));
      q.add(QStringLiteral("  timestamp_log, identificador, chave, situacao, json_envio, json_retorno,"));
      q.add(QStringLiteral("  mensagem_retorno, resolve_integracao)"));
      q.add(QStringLiteral("VALUES (:ID, :RECURSO, :MOMENTO, :IDENTIFICADOR, :CHAVE, :SITUACAO, :ENVIO, :RETORNO,"));
      q.add(QStringLiteral("        :MENSAGEM, :RESOLVE)"));
      q.param(QStringLiteral("ID"), id);
      q.param(QStringLiteral("RECURSO"), recurso);
      q.param(QStringLiteral("MOMENTO"), QDateTime::currentDateTime());
      q.param(QStringLiteral("IDENTIFICADOR"), palavraLog);
      q.param(QStringLiteral("CHAVE"), chave);
      q.param(QStringLiteral("SITUACAO"), s.situacao);
      q.param(QStringLiteral("ENVIO"), jsonEnvio);
      q.param(QStringLiteral("RETORNO"), jsonRetorno);
      // With no error text the answer also fills mensagem_retorno, so a successful request stores
      // it in both columns.
      q.param(QStringLiteral("MENSAGEM"), mensagemErro.isEmpty() ? jsonRetorno : mensagemErro);
      // Only statuses 200 to 299 give 0 here.
      q.param(QStringLiteral("RESOLVE"), s.pendente ? 1 : 0);
      q.executar();
    }
    // 5. The resource's summary, only when this request settled no earlier one.
    if (resolvidas == 0) {
      Consulta q(m_db);
      q.add(QStringLiteral("UPDATE kovra_mat.integracao_recurso SET ponteiro_integracao = :PONTEIRO,"));
      q.add(QStringLiteral("       ultima_mensagem = :MENSAGEM WHERE id_integracao_recurso = :RECURSO"));
      // The pointer is stored as text in day/month/year form with seconds, taken from this
      // station's local clock.
      q.param(QStringLiteral("PONTEIRO"), QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
      q.param(QStringLiteral("MENSAGEM"), s.ultimaMensagem);
      q.param(QStringLiteral("RECURSO"), recurso);
      q.executar();
    }
    if (!m_db.commit()) lancarErroBanco(m_db.lastError());
  } catch (...) {
    // The rollback undoes settling, insert and summary together; the id taken from the sequence is
    // not given back, since nextval ignores rollbacks.
    m_db.rollback();
    throw;
  }
}

}  // namespace kovra
