#pragma once
// The loading station's messages to the operator, with their exact texts and font sizes, and the
// refusal of a reading (the message that stops it). Every station message is shown by the shipping
// message dialog (panel/U_MensagemExpedicaoNovo.h).
#include <QString>

namespace kovra {

// A reading refused: the message shown to the operator and how it is shown.
struct Recusa {
  QString mensagem;
  int tamanhoFonte = 28;
  bool multiLinha = false;
  bool detalhes = false;
};

namespace MensagemEstacao {
// Set-up of the station.
inline const QString PortaLeitor = QStringLiteral("\r\nÉ necessário configurar a porta do Leitor no Parâmetros de Produção! ");
inline const QString SemLinhaTendal = QStringLiteral("\r\nUsuário sem permissão nas Linhas de Produção do Tipo Tendal! ");
inline const QString SemLotes = QStringLiteral("É necessário cadastrar os lotes antes de dar início à Pesagem! ");
inline const QString SelecioneProduto =
    QStringLiteral("Atenção! É necessário selecionar um produto para efetuar a consulta!");
inline const QString CodigoNaoInformado = QStringLiteral("Código de Barras não informado. Processo cancelado !");
inline const QString SemPermissaoManual = QStringLiteral("Atenção! Usuário sem permissão para Expedição Manual!!");
inline const QString TituloCodigoManual = QStringLiteral("Expedição Manual - Código de Barras");
inline const QString RotuloCodigoManual = QStringLiteral("Código de Barras:");
QString consistenciaEntrada(const QString& numeroPedido);

// Decoding and intake.
inline const QString CodigoInvalido = QStringLiteral("Código de barra inválido !");
inline const QString DataInvalida = QStringLiteral("Data inválida !");
inline const QString PesoInvalido = QStringLiteral("Peso do produto inválido !");
inline const QString PesoZero = QStringLiteral("Peso do produto deve ser maior que zero !");
inline const QString HabilitarPallets = QStringLiteral("É necessário habilitar a opção \"Leitura de Pallets\" !");
inline const QString NaoLocalizada = QStringLiteral("Etiqueta não localizada ou já Expedida!");
inline const QString GancheiraSemBalanca =
    QStringLiteral("Para ler Etiqueta de Gancheira é Necessário informar a Opção Balança!");
inline const QString CamaraIndisponivel = QStringLiteral(
    "Esta etiqueta não pode ser expedida, pois está endereçada em uma câmara marcada como \"Não disponível para "
    "venda\". Verifique Cadastro de Camara!");
inline const QString BloqueioProducao = QStringLiteral(
    "Esta etiqueta não pode ser expedida, pois não atingiu o tempo de liberação para venda (Bloqueio Produção). "
    "Verifique o cadastro de produtos, aba Informações Complementares/Produção!");
inline const QString RecepcaoComposta = QStringLiteral(
    "Esta etiqueta não é permitida para o Modo de Embarque leitor , é necessário informar Leitor/Balança , pois foi "
    "feita uma recepção de terceiro com produto composto.");
inline const QString AguardandoPesagem = QStringLiteral(
    "Existem Etiquetas Aguardando a Pesagem, Deseja Cancelar as mesmas e ler esta nova Etiqueta?");
inline const QString CarcacaExpedida =
    QStringLiteral("Carcaça expedida, ou não foi passada pela Pesagem de Quarteio !");
// The station's own refusal of a reading that is not a label: bytes that are not text (a reader
// sending noise) or far more characters than any label has.
inline const QString LeituraIlegivel =
    QStringLiteral("Leitura inválida! O código de barras contém caracteres que não são de uma etiqueta.");
QString faltaLayout(int chave, const QString& campo);
QString produtoNaoPertence(const QString& codigo, const QString& descricao);

// Pallets.
inline const QString PalletInvalido = QStringLiteral("Pallet inválido !");
inline const QString PalletVazio = QStringLiteral("Pallet Vazio !");
inline const QString PalletNaoEncontrado = QStringLiteral("Pallet não Encontrado ou Desmontado!");
inline const QString PalletBloqueado = QStringLiteral(
    "Operação não permitida! Esse produto foi bloqueado pelo processo de Bloqueio Produção dentro deste Pallet! "
    "Verifique!");
QString palletSif(const QString& sif, const QString& cliente);
QString palletSemEtiqueta(const QString& codigos);
}  // namespace MensagemEstacao

}  // namespace kovra
