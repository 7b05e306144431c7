#pragma once
// TExpedicao: the shipping event of a load manifest for the webhook service ("Expedicao" of the
// API "TrivantaWebhooks"): the document with the manifest, its orders and their shipped lines,
// posted through TConexao.
//
// The manifest's data are read on the module's connection (Database1), inside the caller's
// transaction, so a header saved but not yet committed is what the event describes.
#include <QString>

#include "integrations/LinhaJson.h"

namespace kovra {

class TExpedicao {
 public:
  // Posts the event of the manifest with the operation "I" or "D". Returns "OK" when the service
  // accepted it or the resource is not configured; otherwise the error text (the service's
  // message, the answer, the error document or the data error). Nothing raises.
  QString Post_Expedicao(const QString& sequencialRomaneio, const QString& operacao,
                         const QString& jsonRetorno = QStringLiteral("N"));

  // The document of the manifest (only a manifest with a seal number): raises the data errors
  // "Romaneio … está incompleto…", "Romaneio … não existe pedidos." and "O Pedido Número … não
  // existe Itens, Processo parou.".
  // The keys keep the order the service reads them in.
  static ObjetoJson montarDocumento(const QString& sequencialRomaneio, const QString& operacao);
};

// The callers' step (load closing "I", closing reversal "D"): when the webhook service offers
// the resource, posts the event and raises "Erro ao comunicar com o WebHooks " + a carriage
// return + the result when it is not "OK"; does nothing otherwise.
void enviarWebhookExpedicao(qint64 sequencialRomaneio, const QString& operacao);

namespace Webhook {
inline const QString NomeApi = QStringLiteral("TrivantaWebhooks");
inline const QString RecursoExpedicao = QStringLiteral("Expedicao");
inline const QString ErroComunicacao = QStringLiteral("Erro ao comunicar com o WebHooks ");
}  // namespace Webhook

}  // namespace kovra
