/*
 * Builds the shipping event of a load manifest from the manifest, its orders and their items, and
 * posts it through TConexao. montarDocumento reads the sealed manifest, then loops over its orders
 * and, per order, its items, nesting the items under each order and the orders under dados.
 * Post_Expedicao checks the resource, builds the document, looks up the service path and sends it,
 * turning errors into returned text. enviarWebhookExpedicao turns any result other than "OK" into
 * an exception.
 */
#include "integrations/Webhooks_API_Expedicao.h"

#include "foundation/Dados.h"
#include "foundation/Erros.h"
#include "foundation/U_Datamodule_Library.h"
#include "integrations/LinhaJson.h"
#include "integrations/Webhooks_API_Conn.h"

namespace kovra {

ObjetoJson TExpedicao::montarDocumento(const QString& sequencialRomaneio, const QString& operacao) {
  bool ok = false;
  // Surrounding spaces are ignored; a non-number such as "12a" or an empty string raises the same
  // incomplete-manifest error as an unsealed manifest.
  const qint64 romaneio = sequencialRomaneio.trimmed().toLongLong(&ok);
  const QString incompleto = QStringLiteral("Romaneio ") + sequencialRomaneio +
                             QStringLiteral(" está incompleto, verifique o número do lacre no Encerramento!");
  if (!ok) throw Erro(incompleto);
  ObjetoJson documento;
  documento.inserir(QStringLiteral("documento"), QStringLiteral("Expedicao"));
  documento.inserir(QStringLiteral("operacao"), operacaoWebhook(operacao));
  documento.inserir(QStringLiteral("id_integracao"), romaneio);
  // The manifest, with its carrier and its truck weighing; only a sealed manifest.
  ObjetoJson dados;
  {
    Consulta q;
    q.add(QStringLiteral("SELECT r.codigo_empresa, r.sequencial_romaneio AS numero_romaneio, r.data AS data_emissao,"));
    q.add(QStringLiteral("       r.data_saida AS data_encerramento, r.numero_lacre,"));
    // A manifest without a weighing sends weights of 0.
    q.add(QStringLiteral("       COALESCE(p.peso_liquido, 0) AS peso_liquido, COALESCE(p.peso_bruto, 0) AS peso_bruto,"));
    q.add(QStringLiteral("       r.placa_veiculo AS placa, r.valor_frete,"));
    q.add(QStringLiteral("       t.sequencial_transportadora AS codigo_transportadora, r.sequencial_romaneio AS id_documento"));
    q.add(QStringLiteral("  FROM kovra_ven.romaneio r"));
    q.add(QStringLiteral("  LEFT JOIN kovra_ven.transportadora t ON t.sequencial_transportadora = r.sequencial_transportadora"));
    q.add(QStringLiteral("  LEFT JOIN kovra_pec.pesagem p ON p.id_pesagem = r.id_pesagem"));
    q.add(QStringLiteral(" WHERE r.sequencial_romaneio = :ROMANEIO AND r.numero_lacre IS NOT NULL"));
    q.param(QStringLiteral("ROMANEIO"), romaneio);
    q.abrir();
    // A missing manifest and one without a seal number both give no row here and end with the same
    // incomplete error.
    if (q.eof()) throw Erro(incompleto);
    dados = linhaJson(q, {QStringLiteral("valor_frete")});
  }
  // Its orders with their customers, each with its lines.
  QList<ObjetoJson> pedidos;
  Consulta qp;
  qp.add(QStringLiteral("SELECT p.sequencial_pedido, p.numero_pedido, c.cgc AS cnpj"));
  qp.add(QStringLiteral("  FROM kovra_ven.pedido p"));
  qp.add(QStringLiteral("  JOIN kovra_fin.cliente c ON c.codigo_cliente = p.codigo_cliente"));
  qp.add(QStringLiteral(" WHERE p.sequencial_romaneio = :ROMANEIO"));
  qp.add(QStringLiteral(" ORDER BY p.sequencial_pedido"));
  qp.param(QStringLiteral("ROMANEIO"), romaneio);
  qp.abrir();
  // A manifest with no orders raises before any item query.
  if (qp.eof()) throw Erro(QStringLiteral("Romaneio ") + sequencialRomaneio + QStringLiteral(" não existe pedidos."));
  for (; !qp.eof(); qp.proximo()) {
    ObjetoJson pedido = linhaJson(qp, {}, {QStringLiteral("sequencial_pedido")});
    // One item query per order, run while the order cursor stays on that order.
    Consulta qi;
    qi.add(QStringLiteral("SELECT pr.codigo_produto, ip.quantidade_expedido AS quantidade, ip.quantidade_peso AS peso"));
    qi.add(QStringLiteral("  FROM kovra_ven.item_pedido ip"));
    qi.add(QStringLiteral("  JOIN kovra_ven.produto pr ON pr.sequencial_produto = ip.sequencial_produto"));
    qi.add(QStringLiteral(" WHERE ip.sequencial_pedido = :PEDIDO"));
    qi.add(QStringLiteral(" ORDER BY ip.sequencial_item_pedido"));
    qi.param(QStringLiteral("PEDIDO"), qp.campo(QStringLiteral("SEQUENCIAL_PEDIDO")));
    qi.abrir();
    // A single order without items aborts the whole document.
    if (qi.eof())
      throw Erro(QStringLiteral("O Pedido Número ") + qp.campo(QStringLiteral("NUMERO_PEDIDO")).toString() +
                 QStringLiteral(" não existe Itens, Processo parou."));
    QList<ObjetoJson> itens;
    for (; !qi.eof(); qi.proximo()) itens.append(linhaJson(qi));
    pedido.inserir(QStringLiteral("itens"), itens);
    pedidos.append(pedido);
  }
  dados.inserir(QStringLiteral("pedidos"), pedidos);
  documento.inserir(QStringLiteral("dados"), dados);
  return documento;
}

QString TExpedicao::Post_Expedicao(const QString& sequencialRomaneio, const QString& operacao,
                                   const QString& jsonRetorno) {
  try {
    TConexao conexao;
    // When the resource is not set up nothing is read or sent, and "OK" is returned.
    if (!conexao.RecursoHabilitado(Webhook::NomeApi, Webhook::RecursoExpedicao)) return QStringLiteral("OK");
    // Built before the service lookup, so a data error returns its text with no request and no log
    // row.
    const ObjetoJson documento = montarDocumento(sequencialRomaneio, operacao);
    const QString servico = conexao.RetornaNomeServico(Webhook::NomeApi, Webhook::RecursoExpedicao);
    int status = 0;
    // The operation passed is always "I", so the event goes out as POST; the caller's operacao
    // still fills the document's "operacao" and picks the log word, so "D" logs as EXCLUSÃO.
    return conexao.RequestJson(Webhook::NomeApi, QStringLiteral("I"), servico, sequencialRomaneio.trimmed(),
                               documento, status, operacao, jsonRetorno);
  } catch (const Abortar&) {
    // Abortar passes through unchanged; any other std::exception, including the server's refusal
    // raised by RequestJson, comes back as its text.
    throw;
  } catch (const std::exception& e) {
    return textoDoErro(e);
  }
}

void enviarWebhookExpedicao(qint64 sequencialRomaneio, const QString& operacao) {
  // When the check fails no connection or document is created.
  if (!PossuiRecursoIntegracao(Webhook::NomeApi, Webhook::RecursoExpedicao)) return;
  TExpedicao expedicao;
  // With "N" an accepted event comes back as exactly "OK", so any other text means a failure.
  const QString resultado = expedicao.Post_Expedicao(QString::number(sequencialRomaneio), operacao, QStringLiteral("N"));
  if (resultado != QLatin1String("OK")) throw Erro(Webhook::ErroComunicacao + QLatin1Char('\r') + resultado);
}

}  // namespace kovra
