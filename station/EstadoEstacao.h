#pragma once
// The loading station's state: one plain structure that every station step reads and writes (the
// set-up, the label intake, the acceptance rules, the writer, carcasses, weighing, reversal, manual
// entry). Fields keep the names the station has always used. The screen shows this state; switches
// that are state (pallet reading, reading mode, manual carcass entry...) live here and the
// widgets mirror them.
//
// What the station opens for (manifest, company, the panel's parameters) is copied in when the
// station is created, so the reading flow runs from this state alone (tests and benchmarks build
// it without a panel on screen).
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <vector>

#include "devices/U_RotinaBalanca.h"
#include "foundation/Decimal.h"
#include "station/Decodificacao.h"

namespace kovra {

class TransacaoEstacao;

// One row of a parameter table as read (column names in upper case).
struct Registro {
  QVariantMap valores;
  bool vazio() const { return valores.isEmpty(); }
  QVariant valor(const QString& coluna) const { return valores.value(coluna.toUpper()); }
  bool nulo(const QString& coluna) const { return valor(coluna).isNull(); }
  // The column as an integer (`padrao` when null or not a number).
  qint64 inteiro(const QString& coluna, qint64 padrao = 0) const;
  double numero(const QString& coluna, double padrao = 0) const;
  QString texto(const QString& coluna) const { return valor(coluna).toString(); }
};

// The reading modes of the station.
enum class ModoEmbarque { Leitor, Balanca };

// A piece generated at the scale for one confirmation (Part of the writer and the scale lots).
struct TProdutoGancheira {
  qint64 sequencialProduto = 0;
  QString codigoProduto;
  QString numeroEtiqueta;
  Decimal percentualComposicao;
  Decimal pesoLiquido;  // kg, exact
};

// A row of the hook-rail pallet table (cdsPalletTendal), emptied for each pallet.
struct LinhaPalletTendal {
  double ID_REGISTRO_ABATE = 0, ID_ETIQUETA = 0, ID_ESPECIE = 0, ID_TIPIFICACAO = 0, ID_QUALIDADE = 0;
  QString CODBAR_ETIQUETA;
  int BANDA = 0, TIPO_PECA = 0;
  double ID_CARCACA_PESAGEM = 0, ID_ENDERECO_ALMOXARIFADO = 0;
  QString CODIGO_PRODUTO;
  double TIPO_MOVIMENTO_ENTRADA = 0, TIPO_MOVIMENTO_SAIDA = 0;
  QString NUMERO_RASTREABILIDADE;
  Peso PESO_LOTE_ENTRADA;
  Peso PESO_TOTAL;
};

// The box's stock unit (Q_LoteEntrada): the newest unshipped, non-cancelled production lot of the
// box number in the panel's company.
struct LoteEntrada {
  qint64 idLoteEntrada = 0;
  QString numeroCaixa;
  qint64 sequencialProduto = 0;
  QString codigoProduto;
  QString descricao;
  QString tipoClassificacao;
  QString origem;  // "T" for a carcass product ("CCO"), else the ORIGEM of its production order
  qint64 codigoAlmoxarifado = 0;
  qint64 idEnderecoAlmoxarifado = 0;
  qint64 idPallet = 0;
  QString peso;  // exact decimal text
  qint64 multiplasEtiquetas = 0;  // the product's MULTIPLAS_ETQ_EXPEDICAO
  bool recepcaoComposta = false;  // produced from a composed receipt
};

// What the station was opened for, copied from the shipping panel when it is created.
struct AberturaEstacao {
  qint64 empresa = 0;              // the panel's selected company
  qint64 sequencialRomaneio = 0;
  QString localExpedicaoRomaneio;  // the manifest's LOCAL_EXPEDICAO
  int versaoControleEstoque = 1;   // VERSAO_CONTROLE_ESTOQUE (1 or 2)
  QString arquivoBalanca;          // the panel's arquivo_balanca: a file-based scale
  bool utilizaValidacaoCapacidadeCarga = false;
  int especieEmbarque = 0;         // the panel's "Espécie de Embarque": 0 "Misto", 1 "Caixas", 2 "Tendal"
  bool balancaParametrizada = false;
  Registro parametrosPainel;       // the panel's company parameters (TIPO_EXPEDICAO, ...)
  Registro parametroBalanca;       // this terminal's scale parameter row (TIPO_LEITOR, PORTA_LEITOR, ...)
};

// The parameters the station reads when it is shown.
struct ParametrosEstacao {
  Registro venda;        // KOVRA_VEN.PARAMETROS of the company (with the layout and warehouse columns)
  Registro producao;     // KOVRA_PCP.PARAMETROS of the company
  Registro exportacao;   // KOVRA_VEN.PARAMETRO_EXPORTACAO of the company
  Registro usuario;      // KOVRA_RH.FUNCIONARIO of the database user (empty without a row)
  bool imprimeEmpresa = false;  // KOVRA_PCP.PARAMETRO_NUMERO_ETIQUETA.IMPRIME_EMPRESA = 1
  std::optional<QTime> horaInicioDia;  // HORA_INICIO_DIA of the production parameters
  bool filtraTipoEmbarque = false;     // FILTRA_TIPO_EMBARQUE_EXPEDICAO = 1
  QString sqlCarneComOsso;             // SQL_CARNE_COM_OSSO: the bone-in label query, when set
};

struct EstadoEstacao {
  AberturaEstacao abertura;
  ParametrosEstacao parametros;
  LayoutsCodigoBarras layouts;  // every barcode layout, read once per station
  bool layoutsLidos = false;

  // --- Modes and switches (the widgets mirror them) ---
  bool Estorno = false;                 // reversal mode
  ModoEmbarque modo = ModoEmbarque::Leitor;
  bool leituraDePallets = false;        // "Leitura de Pallets"
  bool manualCarcaca = false;           // "Manual <F10>"
  bool leituraEtiqueta = false;         // "Leitura de Etiqueta <F4>"
  bool imprimirEtiqueta = false;        // "Imprimir Etiqueta"
  bool pesagemAutomatica = false;       // "Pesagem Automática"
  bool imprimeEtiquetaCliente = false;  // "Imprime Etq. Cliente"
  bool fixarTaraMarcado = false;        // "Fixar"
  bool modoBalanca() const { return modo == ModoEmbarque::Balanca; }
  // The terminal's reader type: "S" serial on a port, "L" keyboard-type.
  QString tipoLeitor() const { return abertura.parametroBalanca.texto(QStringLiteral("TIPO_LEITOR")); }

  // --- Flags reset when the station is shown ---
  bool ExpedicaoManual = false, ExpedicaoPesando = false, imprimiuEtiqueta = false, ArquivoImportacao = false;
  bool LendoMultiplasEtiquetas = false, vLendoPalletTendal = false, vExpedidoPesandoCapoteSemEtiqueta = false,
       vNaoImprimirEtiqueta = false;
  bool EtiquetaClienteUnica = false, vPermiteLiberarProdutoVencido = false;
  bool LeuTag = false, terminal_utiliza_rfid = false, produto_utiliza_rfid = false;
  bool gerou_quarteio = false, v_expediu_quarteio = false;
  int contador_caixas = 0;
  Decimal xquantidade = 1;  // pieces of the label (never a binary fraction)
  double old_produto = -1;
  Decimal valorTara;  // kg, exact

  // --- Global settings read when the station is shown ---
  QString metodo;                       // Calculo_Faturamento
  int ordem_carregamento_romaneio = 0;
  QString contrato_exportacao;
  int v_utiliza_rastreabilidade = 0;
  QString v_forma_faturamento;
  bool ProcessoEtiqueta = false;        // imprimir_etq_quarteio ≠ 0
  QVariant fixarTara;                   // fixar_tara_expedicao
  double V_ENCERRAR_ITEM_EXPEDICAO = 0;
  QString vBancoConectado;
  QString nomeTerminal;
  int utiliza_quebra_frio = 0;
  double v_confirma_peso_expedicao = 0;
  QString SQL_Localiza;                 // the order-line locator's stored text
  bool permiteCodigoBarrasManual = false;  // CODBAR_MANUAL_EXPEDICAO = 1
  bool usuarioTemLinhaTendal = false;
  bool remessaArmazenagem = false;      // the current order's category is a warehouse consignment
  QDate dataProducao;                   // the weighing panel's production date

  // --- The label being read ---
  QString CodBarra;                     // the barcode, then the box number
  QString codigoLido;                   // the reading as it arrived (trimmed, upper case)
  std::optional<EtiquetaDecodificada> etiqueta;  // the raw label's fields, decoded at intake
  std::optional<LoteEntrada> loteEntrada;        // the box's stock unit (Q_LoteEntrada)
  QString origemOp;
  bool multiplas_etiquetas = false;
  bool LeuProdutoCompostoBalanca = false;
  bool vErro = false;
  bool gravou = false;
  bool etiqueta_lida = false;
  bool pesandoGancheira = false;
  bool vComposicaoCapote = false;
  int banda = 1;
  Decimal peso;          // net weight of the label, kg, exact
  Decimal vPesoBrutoLE;  // its gross weight
  QString v_sexo_produto;
  Decimal peso_liquido_estabilizado;  // the scale's stable weights, kg, exact
  Decimal peso_bruto_estabilizado;
  QString CodigoComposicao;             // the component a label chose on a composition line
  // Composition source of a box produced from a composed receipt (used by the weighing confirmation).
  QVariant V_ID_LOTE_ENTRADA_COMPOSTO, V_PESO_COMPOSICAO, V_TIPO_MOVIMENTO_COMPOSTO, V_NUMERO_CAIXA_COMPOSICAO,
      V_ID_PARAMETRO_LOTE_COMPOSICAO, V_QUANTIDADE_COMPOSICAO, V_CODIGO_ALMOXARIFADO_COMPOSICAO,
      V_ESPECIE_MOVIMENRO_COMPOSICAO;
  QVariant codigo_almox, id_endereco_almox, tipo_movimento_entrada;
  // First-in-first-out refusal explained by the message dialog's "&Detalhes".
  qint64 codigo_produto_msg = 0;
  QDate data_base_msg;
  bool habilita_peps = false;

  // --- Weighing panel (the weighing Parts fill these) ---
  TBalanca objBalanca;
  TParametrizacaoPeriferico parametroPeriferico;
  QString produtoPesagem;               // the weighing product's code ("Produto")
  Registro detalhesProdutoPesagem;      // its details (TIPO_CLASSIFICACAO, MULTIPLAS_ETQ_EXPEDICAO, ...)
  int quantidadePecas = 1;              // "Peças"
  bool pesagemAtiva = false;

  // --- Lists ---
  std::vector<TProdutoGancheira> ListaEtiquetaRastreabilidade;
  std::vector<LinhaPalletTendal> cdsPalletTendal;

  // --- Screen requests (the screen applies them after each step) ---
  QString textoCarcaca;                 // the carcass edit's text
  bool limparCodigoBarra = false;       // empty the barcode edit
  enum class Foco { Nenhum, CodigoBarra, Carcaca, GradeItens, GradePedidos } foco = Foco::Nenhum;

  // --- The transaction in progress and its owner (a reading or a client-controlled flow; null
  // between readings): see station/TransacaoEstacao.h ---
  TransacaoEstacao* transacao = nullptr;

  // Resets the fields the station resets when it is shown.
  void reiniciar();
};

}  // namespace kovra
