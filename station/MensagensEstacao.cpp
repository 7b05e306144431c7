/*
 * Builds the station messages that carry values from a reading or an order. Each function joins
 * fixed text with its arguments, which go in exactly as given, with no trimming or escaping.
 */
#include "station/MensagensEstacao.h"

namespace kovra::MensagemEstacao {

QString consistenciaEntrada(const QString& numeroPedido) {
  // The breaks are CR LF, so the message shows on three lines and the order number lands in the
  // last sentence.
  return QStringLiteral(
             "A categoria do pedido está marcada para gerar as consistências de entrada e não existe empresa \r\n"
             "cadastrada para o cliente do pedido. \r\nO pedido ") +
         numeroPedido + QStringLiteral(" não será expedido.");
}

QString faltaLayout(int chave, const QString& campo) {
  // The key and the field each go on their own line after a lone CR. For example, chave 3 and
  // campo PESO end the text with "Chave: 3\rCampo: PESO".
  return QStringLiteral("É necessário parametrizar o Código de Barras no Parâmetros de Código de Barra !\rChave: ") +
         QString::number(chave) + QStringLiteral("\r") + QStringLiteral("Campo: ") + campo;
}

QString produtoNaoPertence(const QString& codigo, const QString& descricao) {
  return QStringLiteral("O produto ") + codigo + QStringLiteral(" - ") + descricao +
         QStringLiteral(" não Pertence a este Pedido");
}

QString palletSif(const QString& sif, const QString& cliente) {
  return QStringLiteral("Não é permitido enviar produtos do SIF ") + sif + QStringLiteral(" para o cliente ") + cliente +
         QStringLiteral("!");
}

QString palletSemEtiqueta(const QString& codigos) {
  return QStringLiteral("O produto ") + codigos +
         QStringLiteral(" contido no Pallet esta parametrizado com Forma de Movimentação Sem Código de Barras, o "
                        "Pallet não pode ser expedido.");
}

}  // namespace kovra::MensagemEstacao
