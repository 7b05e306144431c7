/*
 * Builds the acceptance messages and order-line log texts declared in MensagensAceitacao.h by
 * joining fixed Portuguese text around the caller's pieces. Numbers get into the text in one of
 * two ways: formatarNumero, which receives the Decimal's SQL text and a pattern, or Decimal::texto
 * with a comma passed to it. Dates go through formatoData. Inside the messages a line breaks on
 * "\r" alone or on "\r\n". contatoSuporte reads the per-user settings file each time it is called,
 * so contratoParametrizacao reads it again each time it builds its message.
 */
#include "station/MensagensAceitacao.h"

#include <QSettings>

#include "forms/Formatacao.h"
#include "foundation/U_Datamodule_Library.h"

namespace kovra::MensagemAceitacao {

namespace {
// acimaDoLimite and abaixoDoLimite share this closing hint. It sits in the unnamed namespace, so
// only this file can see it, whereas the header exports FimPalletizacao.
const QString DicaLimite = QStringLiteral(
    "Verifique Cadastro de Produtos aba \"Geral\" - \"Expedição\", ou o Percentual de Tolerância nos Parâmetros de "
    "Vendas, aba \"Expedição\"");
}  // namespace

// The Decimal goes to formatarNumero as its textoSql with the "######0.00" pattern.
// pesoMinimoProduto, limiteProduto and acimaDoLimite use it.
QString formatoKg(const Decimal& valor) { return formatarNumero(valor.textoSql(), QStringLiteral("######0.00")); }
// Only pesoInferiorMinimoPedido uses this, for both the read weight and the order's minimum.
QString formato3(const Decimal& valor) { return formatarNumero(valor.textoSql(), QStringLiteral("0.000")); }
// Qt date pattern of day, month and four-digit year separated by slashes. An invalid QDate gives
// an empty string, so the message shows a gap instead of failing.
QString formatoData(const QDate& data) { return data.toString(QStringLiteral("dd/MM/yyyy")); }

// Takes the production order, analysis type and destination as ready-made text. It differs from
// analiseNaoLiberada only in the middle phrase: this one says the analysis is in progress, the
// other says it was not released.
QString analisePendente(const QString& op, const QString& tipo, const QString& destino) {
  return QStringLiteral("A caixa não pode ser expedida! A OP ") + op +
         QStringLiteral(" está em processo de Análise Laboratorial [") + tipo + QStringLiteral("] para o destino ") +
         destino + QStringLiteral(" !");
}

QString analiseNaoLiberada(const QString& op, const QString& tipo, const QString& destino) {
  return QStringLiteral("A caixa não pode ser expedida! A OP ") + op +
         QStringLiteral(" não foi liberada na Análise Laboratorial [") + tipo + QStringLiteral("] para o destino ") +
         destino + QStringLiteral(" !");
}

// The other-order variant. It closes with "!" and no space before it, while jaExpedidoNestePedido
// closes with " !".
QString jaExpedido(const QString& pedido, const QString& romaneio, const QString& dataHora) {
  return QStringLiteral("Este produto já foi expedido no Pedido: ") + pedido + QStringLiteral(", Romaneio: ") +
         romaneio + QStringLiteral(" em: ") + dataHora + QStringLiteral("!");
}

QString jaExpedidoNestePedido(const QString& pedido) {
  return QStringLiteral("Este produto já foi expedido no Pedido: ") + pedido + QStringLiteral(" !");
}

// Opens with two carriage returns, as almoxarifadoOutroTerceiro also does. The code and name are
// joined by a hyphen, e.g. "7-NOME".
QString almoxarifadoTerceiro(const QString& codigo, const QString& nome) {
  return QStringLiteral("\r\rAtenção! Etiqueta pertence ao Almoxarifado de Terceiro ") + codigo + QStringLiteral("-") +
         nome + QStringLiteral(" Utilize Categoria de Pedido configurada como \"Retorno Beneficiamento para Terceiros\"");
}

// A third "\r" inside the text breaks the line before "almoxarifado".
QString almoxarifadoOutroTerceiro(const QString& almoxarifadoPedido, const QString& terceiro) {
  return QStringLiteral("\r\rNão é possível expedir esta etiqueta, pois a mesma não pertence ao \ralmoxarifado ") +
         almoxarifadoPedido + QStringLiteral(" do terceiro ") + terceiro;
}

QString almoxarifadoOutraEmpresa(const QString& codigo, const QString& nome, const QString& empresa) {
  return QStringLiteral("A caixa não pode ser expedida! Pertence ao Almoxarifado ") + codigo + QStringLiteral("-") +
         nome + QStringLiteral(" da empresa ") + empresa + QStringLiteral(" !");
}

QString remessaArmazenagem(const QString& caixa) {
  return QStringLiteral("Não foi possivel expedir a caixa: ") + caixa +
         QStringLiteral(". Pois existem caixas expedidas pelo arquivo de remessa armazenagem. Utilize a opção "
                        "importação de caixas !");
}

QString produtoSemEtiqueta(const QString& codigo, const QString& descricao) {
  return QStringLiteral("Atenção! Operação não permitida, o produto ") + codigo + QStringLiteral("-") + descricao +
         QStringLiteral(" não está configurado para utilizar etiquetas!");
}

QString restricaoSif(const QString& sif, const QString& cliente, const QString& razaoSocial) {
  return QStringLiteral("Não é permitido enviar produtos do SIF ") + sif + QStringLiteral(" para o cliente ") + cliente +
         QStringLiteral(" - ") + razaoSocial + QStringLiteral("!");
}

// The warehouse name is wrapped in double quotes. A single "\r" separates the two sentences, and
// the second sentence keeps its leading space.
QString almoxarifadoDevolucao(const QString& nome) {
  return QStringLiteral("Operação não Permitida! Etiqueta se Encontra no Almoxarifado Devolução: ") + QLatin1Char('"') +
         nome + QLatin1Char('"') + QStringLiteral(".") + QStringLiteral("\r") +
         QStringLiteral(" É Necessário Finalizar o Controle de Qualidade para Transferir esta Etiqueta para o "
                        "Almoxarifado de Produção!");
}

// Sector and reason each appear as a code and a name joined by a hyphen. For example, codes 3 and
// 12 give "Setor: 3-…! Pelo motivo: 12-…".
QString bloqueada(const QString& codigoSetor, const QString& setor, const QString& codigoMotivo, const QString& motivo) {
  return QStringLiteral("Operação não permitida! Esse produto foi bloqueado pelo Setor: ") + codigoSetor +
         QStringLiteral("-") + setor + QStringLiteral("! Pelo motivo: ") + codigoMotivo + QStringLiteral("-") + motivo +
         QStringLiteral("! Verifique!");
}

QString caixaEstornada(const QString& data, const QString& usuario) {
  return QStringLiteral("Caixa Estornada no dia ") + data + QStringLiteral(" por ") + usuario;
}

// Puts a blank line ("\r\n\r\n") before naming the other box and its place.
// prateleiraProduzidaAntes names the same two pieces in a single sentence.
QString prateleiraValidadeMenor(const QString& caixa, const QString& lugar) {
  return QStringLiteral(
             "Esta Etiqueta não pode ser expedida porque existe caixa com data de validade menor.\r\n\r\nVerifique a "
             "caixa ") +
         caixa + QStringLiteral(" em ") + lugar + QStringLiteral(" !");
}

QString prateleiraProduzidaAntes(const QString& caixa, const QString& lugar) {
  return QStringLiteral("A caixa ") + caixa + QStringLiteral(" em ") + lugar +
         QStringLiteral(" foi produzida anteriormente. Verifique!");
}

// Both dates go through formatoData, so an invalid one leaves an empty slot in the sentence.
QString prazoEntrega(const QDate& validade, const QDate& limite) {
  return QStringLiteral("Data Validade ") + formatoData(validade) + QStringLiteral(" atingiu o prazo de entrega ") +
         formatoData(limite) + QStringLiteral(" !");
}

// All four palletization messages end with FimPalletizacao. Its leading "\r" puts the
// line-obligation sentence on a line of its own.
QString palletizacaoSemLote(const QString& caixa) {
  return QStringLiteral("Foi obtida a Etiqueta ") + caixa + QStringLiteral(" porém ela não está Palletizada!") +
         FimPalletizacao;
}

QString naoPalletizada(const QString& caixa) {
  return QStringLiteral("A Etiqueta ") + caixa + QStringLiteral(" não está Palletizada!") + FimPalletizacao;
}

QString retiradaDoPallet(const QString& caixa, const QString& pallet) {
  return QStringLiteral("A Etiqueta ") + caixa + QStringLiteral(" foi retirada do Pallet ") + pallet +
         QStringLiteral(" e neste momento não está Palletizada!") + FimPalletizacao;
}

QString palletDesmontado(const QString& caixa, const QString& pallet) {
  return QStringLiteral("A Etiqueta ") + caixa + QStringLiteral(" pertence ao Pallet ") + pallet +
         QStringLiteral(" desmontado!") + FimPalletizacao;
}

QString pesoMinimoProduto(const Decimal& minimo) {
  return QStringLiteral("O PESO MÍNIMO PARA ESTE PRODUTO É ") + formatoKg(minimo) + QStringLiteral(" KG!");
}

// The two flags choose the wording. For example, bruto=true and acima=false give "Produto com Peso
// Bruto abaixo do limite de ", then formatoKg(limite), then " KG ", then a "\r\n" break before the
// closing phrase.
QString limiteProduto(bool bruto, bool acima, const Decimal& limite) {
  return QStringLiteral("Produto com Peso ") + (bruto ? QStringLiteral("Bruto") : QStringLiteral("Liquido")) +
         (acima ? QStringLiteral(" acima") : QStringLiteral(" abaixo")) + QStringLiteral(" do limite de ") +
         formatoKg(limite) + QStringLiteral(" KG ") + QStringLiteral("\r\n") +
         QStringLiteral("estipulado no cadastro de produtos!");
}

// Has the same opening and DicaLimite tail as abaixoDoLimite. Here the limit goes through
// formatoKg.
QString acimaDoLimite(const Decimal& limite) {
  return QStringLiteral("PESO INVÁLIDO !\rAcima do Limite de ") + formatoKg(limite) + QStringLiteral(".") +
         QStringLiteral("\r") + DicaLimite;
}

QString abaixoDoLimite(const Decimal& minimo) {
  // The minimum is written as the number it is (the Part formats only the upper limit).
  return QStringLiteral("PESO INVÁLIDO !\rAbaixo do Limite de ") + minimo.texto(QLatin1Char(',')) +
         QStringLiteral(".") + QStringLiteral("\r") + DicaLimite;
}

QString naoEComposicao(const QString& produto, const QString& produtoLinha, const QString& empresa) {
  return QStringLiteral("O produto ") + produto + QStringLiteral(" não está cadastrado como composição do produto ") +
         produtoLinha + QStringLiteral(" em almoxarifados da empresa ") + empresa + QStringLiteral(" !");
}

// Fills the date in with %1 instead of concatenating. The date text has no percent markers, so the
// result is the same as a plain join.
QString dataProducaoMinima(const QDate& data) {
  return QStringLiteral("Data produção deve ser igual ou maior que %1 !").arg(formatoData(data));
}

// Opens DiretorioUsuarioModulo() + "/expedicao.ini" as an INI file on every call and returns the
// value of key Suporte/Contato. If the file or the key is missing, it returns the built-in urgency
// sentence instead. The line comes out empty only when the key is present with an empty value.
QString contatoSuporte() {
  QSettings ini(DiretorioUsuarioModulo() + QStringLiteral("/expedicao.ini"), QSettings::IniFormat);
  return ini
      .value(QStringLiteral("Suporte/Contato"),
             QStringLiteral("Entre em contato com o suporte do sistema com urgência."))
      .toString();
}

// Three lines separated by "\r". Only the middle one, from contatoSuporte, can change per
// deployment.
QString contratoParametrizacao() {
  return QStringLiteral("Sistema de validação de Ordem de Venda está com problemas de parametrização!") +
         QStringLiteral("\r") + contatoSuporte() + QStringLiteral("\r") +
         QStringLiteral("Parâmetro \"Contrato Exportação\" deve ser igual a \"O\"");
}

QString pertenceOrdemVenda(const QString& ordemVenda) {
  return QStringLiteral("Etiqueta não pode ser expedida pois pertence a Ordem de Venda ") + ordemVenda;
}

// An empty lot sales order selects the "SEM CONTRATO" line, which is 40 characters and survives
// left(60) intact. The other prefix is also 40 characters, so only the first 20 characters of
// ordemVendaLote remain; a 25-character one loses its last 5.
QString naoPertenceOrdemVenda(const QString& ordemVendaLinha, const QString& destino, const QString& ordemVendaLote) {
  const QString producao = ordemVendaLote.isEmpty()
                               ? QStringLiteral("Etiqueta lida foi produzida SEM CONTRATO")
                               : QStringLiteral("Etiqueta lida foi produzida para a O.V. ") + ordemVendaLote;
  return QStringLiteral("Etiqueta não pertence a Ordem Venda ") + ordemVendaLinha + QStringLiteral(" - ") + destino +
         QStringLiteral("\r") + QStringLiteral("\r") + producao.left(60);
}

// Both weights go through formato3 and are wrapped in parentheses.
QString pesoInferiorMinimoPedido(const Decimal& peso, const Decimal& minimo) {
  return QStringLiteral("Peso(") + formato3(peso) + QStringLiteral(") inferior ao Peso Mínimo(") + formato3(minimo) +
         QStringLiteral(") especificado no Pedido!");
}

QString dataProducaoNaoPermitida(const QDate& producao, const QDate& dataPedido) {
  return QStringLiteral("Data de Produção(") + formatoData(producao) + QStringLiteral(") da Etiqueta não permitida !") +
         QStringLiteral("\r") + QStringLiteral("Foi fixado no Pedido datas à partir de ") + formatoData(dataPedido);
}

// "V" means validity date and "L" means lot number. Any other value, empty included, falls through
// to production date. valor is inserted as given, e.g. ("L", "A17") gives "Caixas excedidas no
// Número de Lote A17!".
QString caixasExcedidas(const QString& criterio, const QString& valor) {
  if (criterio == QLatin1String("V")) return QStringLiteral("Caixas excedidas na Data de Validade ") + valor + QStringLiteral("!");
  if (criterio == QLatin1String("L")) return QStringLiteral("Caixas excedidas no Número de Lote ") + valor + QStringLiteral("!");
  return QStringLiteral("Caixas excedidas na Data de Produção ") + valor + QStringLiteral("!");
}

// Uses the same codes as caixasExcedidas, tested L first and then V. The result is the same, and
// production date is again the fallback.
QString foraDoCriterio(const QString& criterio) {
  if (criterio == QLatin1String("L"))
    return QStringLiteral("Produto com Número de Lote fora da especificação dos critérios do pedido!");
  if (criterio == QLatin1String("V"))
    return QStringLiteral("Produto com Data de Validade fora da especificação dos critérios do pedido!");
  return QStringLiteral("Produto com Data de Produção fora da especificação dos critérios do pedido!");
}

QString liberadoFaturamento(const QString& numeroPedido) {
  return QStringLiteral("O Pedido ") + numeroPedido + QStringLiteral(" foi liberado para faturamento.") +
         QStringLiteral("\r\n") + QStringLiteral("Será necessário voltar o pedido para expedição antes de expedir!");
}

QString composicaoSemEtiqueta(const QString& codigo) {
  return QStringLiteral("Etiqueta não localizada para o produto ") + codigo +
         QStringLiteral(" pertencente a composição capote!");
}

QString pecaJaExpedidaNoRomaneio(const QString& peca, const QString& romaneio) {
  return QStringLiteral("Etiqueta ") + peca + QStringLiteral(" já expedida no Romaneio ") + romaneio + QStringLiteral(".");
}

QString etiquetaJaExpedida(const QString& caixa) {
  return QStringLiteral("Etiqueta ") + caixa + QStringLiteral(" já expedida!");
}

// The multi-argument arg fills %1 to %3 in a single pass, so a product text that contains "%2" is
// not substituted again. For example, ("10", "11", "500") gives "(TROCA PRODUTO) - PRODUTO PEDIDO
// : 10 - PRODUTO EXPEDIDO : 11 - PEDIDO : 500".
QString logTrocaProduto(const QString& pedido, const QString& expedido, const QString& numeroPedido) {
  return QStringLiteral("(TROCA PRODUTO) - PRODUTO PEDIDO : %1 - PRODUTO EXPEDIDO : %2 - PEDIDO : %3")
      .arg(pedido, expedido, numeroPedido);
}

QString logEncerramento(const QString& produto, const QString& numeroPedido) {
  return QStringLiteral("(ENCERRAMENTO) - PRODUTO : %1 - PEDIDO : %2").arg(produto, numeroPedido);
}

// The average weight and the read weight come from Decimal::texto with a comma, not from a
// pattern. Four strings go through one arg call.
QString logPesoForaFaixa(const QString& produto, const QString& numeroPedido, const Decimal& pesoMedio,
                         const Decimal& peso) {
  return QStringLiteral("(PESO FORA DA FAIXA) - PRODUTO : %1 - PEDIDO : %2 - PESO_MEDIO : %3 - PESO : %4")
      .arg(produto, numeroPedido, pesoMedio.texto(QLatin1Char(',')), peso.texto(QLatin1Char(',')));
}

QString logLiberacao(const QString& produto, const QString& numeroPedido) {
  return QStringLiteral("(LIBERACAO) - PRODUTO : %1 - PEDIDO : %2").arg(produto, numeroPedido);
}

}  // namespace kovra::MensagemAceitacao
