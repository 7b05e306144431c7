#pragma once
// The loading station "Detalhes da Expedição": the screen on which one manifest is shipped. It
// owns the station (NucleoEstacao: state, lists, steps and label intake) and shows it: the orders,
// the selected order's lines and a line's composition with their colours, the totals and the
// vehicle capacity, the reading mode ("Leitor" / "Balança") with its switches, the barcode and
// carcass strips, the weighing panel, the counter and the "Etiqueta Expedida" banner.
//
// The widgets mirror the state: a switch clicked writes the state and the set-up runs; after each
// reading the screen shows what the reading left in the state (edits emptied, pallet switch,
// counter, focus). Both label intakes are one call each: lerCodigoDigitado and lerPacoteLeitor.
#include <QPointer>
#include <QTimer>
#include <memory>

#include "forms/U_Single_Form.h"
#include "station/NucleoEstacao.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableView;

namespace kovra {

class GuardaDigitacaoLeitor;
class TF_ExpedicaoNovo;
class TNumEdit;

class TF_ExpedicaoNovoDetalhe : public TF_Single_Form {
  Q_OBJECT
 public:
  // The station for the panel's current manifest (or for `abertura` when given).
  explicit TF_ExpedicaoNovoDetalhe(const AberturaEstacao& abertura, QWidget* pai = nullptr);
  ~TF_ExpedicaoNovoDetalhe() override;

  NucleoEstacao nucleo;
  EstadoEstacao& estado() { return nucleo.estado; }
  DadosEstacao& dados() { return nucleo.dados; }
  PassosEstacao& passos() { return nucleo.passos; }

  // --- The two label intakes (what the reading left is shown afterwards) ---
  bool lerCodigoDigitado(const QString& texto);
  bool lerPacoteLeitor(const QString& pacote);

  // --- Set-up and modes ---
  // The show sequence (runs once, when the station is first shown).
  void iniciar();
  void iniciarModoEmbarque();
  void ajustarModoEmbarque();
  void ajustarSeletorBalanca();
  void carregarItensPedido();
  void atualizarTotaisRomaneio();
  // The reading modes and switches, as the operator's clicks run them.
  void rbLeitorClick();
  void rbBalancaClick();
  void cbOpcoesClick();       // "Leitura de Pallets", "Imprimir Etiqueta", "Pesagem Automática", "Imprime Etq. Cliente"
  void CheckBoxManualClick();  // "Manual <F10>" and "Leitura de Etiqueta <F4>"
  // The order and line changes.
  void aoMudarPedido();
  void aoMudarItem();
  // Shows the green "Etiqueta Expedida" banner for 3 seconds (the writer's feedback).
  void mostrarEtiquetaExpedida();
  // The reversal banner "Modo Estorno" follows `Estorno`.
  void mostrarModoEstorno();
  // Shows the state: switches, edits, counter, focus requests.
  void refletirEstado();

  // --- Views ---
  void B_DetalhesClick();
  void B_InformacoesClick();
  void B_EstoqueFisicoClick();
  void B_ZerarContadorClick();
  void codigoBarrasManual();  // Ctrl+Shift+E

  void B_SairClick() override;
  bool FormKeyPress(QWidget* foco, QKeyEvent* e) override;

  // --- Widgets ---
  QToolButton *B_Detalhes = nullptr, *B_Informacoes = nullptr, *B_EstoqueFisico = nullptr,
              *B_ZerarContador = nullptr, *B_Porta = nullptr, *B_Manual = nullptr, *B_EncerraItem = nullptr,
              *B_UltimaEtiqueta = nullptr, *B_EtiquetaCliente = nullptr, *btnPalletsGanchos = nullptr;
  QAction* EtiquetaCliente1 = nullptr;
  QLabel* pnlEstorno = nullptr;            // "Modo Estorno"
  QLabel* pnlEtiquetaExpedida = nullptr;   // "Etiqueta Expedida"
  QTimer TimerEtiquetaExpedida;
  QLabel* txtContador = nullptr;
  QTableView* GridPedidos = nullptr;
  QTableView* GridItens = nullptr;
  QTableView* GridComposicao = nullptr;
  QGroupBox* GB_Composicao = nullptr;
  QGroupBox* GB_Totais = nullptr;
  QGroupBox* GB_Veiculo = nullptr;
  QLabel *lblPesoLiquido = nullptr, *lblPesoBruto = nullptr, *lblQuantidade = nullptr, *lblEtiquetas = nullptr;
  QLabel *lblCapacidade = nullptr, *lblCarregadoTitulo = nullptr, *lblCarregado = nullptr, *lblRestante = nullptr,
         *lblTara = nullptr;
  QLabel* lblTotaisItens = nullptr;
  QWidget* pnlInferior = nullptr;
  QGroupBox* RG_ModoEmbarque = nullptr;
  QRadioButton* rbLeitor = nullptr;
  QRadioButton* rbBalanca = nullptr;
  QCheckBox* cbLeituraDePallets = nullptr;
  QCheckBox* cbImprimeEtiquetaCliente = nullptr;
  QCheckBox* cbImprimeEtqAut = nullptr;   // "Imprimir Etiqueta"
  QCheckBox* cbPesaAutomatico = nullptr;  // "Pesagem Automática"
  QWidget* pnlCodigoBarra = nullptr;      // "Código de Barra" and its edit
  QLineEdit* EditCodBarra = nullptr;
  QWidget* panel_rastreabilidade = nullptr;
  QLabel* lblCarcaca = nullptr;
  QLineEdit* Edit_Carcaca = nullptr;
  QWidget* pnlCheckBoxManual = nullptr;
  QCheckBox* CheckBoxManual = nullptr;      // "Manual <F10>"
  QCheckBox* CheckBox_LerEtiqueta = nullptr;  // "Leitura de Etiqueta <F4>"
  QWidget* pnlLinhaProducao = nullptr;
  QComboBox* DBLookupLinhaProducao = nullptr;
  QWidget* pnlBalanca = nullptr;
  QComboBox* cmbBalanca = nullptr;
  QCheckBox* b_Liga = nullptr;            // the file-based scale's switch
  QGroupBox* pnlPesagem = nullptr;        // the weighing panel
  TNumEdit *NumEdit1 = nullptr, *NumEdit2 = nullptr, *NumEdit3 = nullptr, *NumEdit4 = nullptr,
           *nedtFatorPesagem = nullptr;
  QDateEdit* edDataProducao = nullptr;
  QLabel* lblDescricaoProduto = nullptr;
  QCheckBox* chktarafixa = nullptr;       // "Fixar"
  QLabel *Label22 = nullptr, *Label23 = nullptr, *Label24 = nullptr;  // gross, tare, net
  QLabel* LedConfirma = nullptr;
  QPushButton* B_Confirma = nullptr;
  QPushButton* B_Desativa = nullptr;      // "Desativar - F6"
  QLabel* LblPesoConfirmado = nullptr;
  QTimer TmrPesoConfirmado;
  QWidget* pnlLiberacao = nullptr;        // release for invoicing
  QPushButton* B_LiberaFaturamento = nullptr;
  QWidget* pnlImportacao = nullptr;       // warehouse file
  QPushButton* B_Importacao = nullptr;
  GuardaDigitacaoLeitor* guardaDigitacao = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void montarTela();
  void montarGrades();
  void montarInferior();
  void ligarEventos();
  void mostrarTotais();
  void aplicarEstadoPedido();
  void aplicarModoLeitor();
  void habilitarPesagem(bool habilitar);
  bool m_iniciado = false;
  // The figures each part of the totals panel shows (manifest, vehicle, lines), as read: a part is
  // written again only when they change (the panel is asked for on every move of the lines list).
  QVariantList m_totaisMostrados[3];
  bool m_refletindo = false;
  bool m_pedidoLiberado = true;
};

// The station for the panel's current manifest, caption "Detalhes da Expedição", Estorno false.
std::unique_ptr<TF_ExpedicaoNovoDetalhe> criarExpedicaoNovoDetalhe(TF_ExpedicaoNovo* painel);

}  // namespace kovra
