#pragma once
// The shipping panel: the list of load manifests of one company and period, coloured by how far
// their shipping has gone, and the opening of the loading station for the current manifest. The
// station and the panel's dialogs read the current manifest, the company parameters and the
// station's scale parameters through F_ExpedicaoNovo().
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "forms/U_Single_Form.h"
#include "foundation/Programas.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QMenu;
class QRadioButton;
class QTableView;
class QToolButton;

namespace kovra {

class ConjuntoDados;
class TF_ExpedicaoNovo;

// --- Plain decisions of the list -------------------------------------------------------------
// The situation of a manifest from its counts: "CONCLUIDO", "PROCESSO" or "PENDENTE".
QString situacaoRomaneio(qint64 pedidos, qint64 expedidos, qint64 faturados, qint64 temItemLote);
// The text colour of a row that is not selected: green, blue or black.
QColor corRomaneio(qint64 pedidos, qint64 expedidos, qint64 faturados, qint64 temItemLote);
// The value list of the print selection: the integer keys joined by "," (no blanks).
QString montarClausulaIn(const QList<qint64>& chaves);

// Messages of the panel.
namespace MensagemPainel {
inline const QString SemSituacao = QStringLiteral("Selecione uma opção (Pendente,Em Processo,Concluído)!");
inline const QString DatasNulas = QStringLiteral("Data Inicial e Data Final não podem ser nulas !");
inline const QString DataInicialMaior = QStringLiteral("Data inicial não pode ser maior que a final !");
inline const QString NaoLiberado = QStringLiteral(
    "Este Romaneio não está liberado para começar a Expedir! Efeturar a liberação para Expedição na tela de "
    "Cadastro Romaneio ou no cadastro de Pedido botão \"Gerar Romaneio\"!");
inline const QString SemParametrosProducao = QStringLiteral(
    "Para expedir/estornar o Romaneio selecionado, é necessário cadastrar os parâmetros de produção para empresa "
    "selecionada!");
inline const QString SemSaida = QStringLiteral(
    "Para expedir/estornar o Romaneio selecionado, é necessário cadastrar o parâmetro \"Saída\" no cadastro de "
    "parâmetros produção, aba \"Estoque\" grupo \"Expedição\".");
inline const QString SemEntradaEstorno = QStringLiteral(
    "Para expedir/estornar o Romaneio selecionado, é necessário cadastrar o parâmetro \"Entrada/Estorno\" no "
    "cadastro de parâmetros produção, aba \"Estoque\" grupo \"Expedição\".");
inline const QString SemTipoMovimentoQuebra = QStringLiteral(
    "Não Existe espécie de Movimentação Cadastrada nos Parâmetros da Produção aba Estoque/Tipos de "
    "Movimento/Expedição para o controle de Quebra de Peso!");
inline const QString SemSenha =
    QStringLiteral("Para expedir/estornar o Romaneio selecionado, é necessário digitar a senha!");
inline const QString SemPesagem =
    QStringLiteral("Para expedir/estornar o Romaneio selecionado, é necessário pesar o Caminhão!");
inline const QString SemPesoEntrada = QStringLiteral("Atenção! Para expedir é necessário pesar a Entrada do Caminhão!");
inline const QString PesagemDivergente = QStringLiteral(
    "Atenção! O Caminhão encontra-se com diferença de peso fora do limite de tolerância e necessita ser liberado "
    "para prosseguimento da expedição!");
inline const QString SefazNaoConsultados = QStringLiteral(
    "Existem pedidos que não puderam ser consultados na Sefaz. Deseja Liberar o Romaneio para Expedição?");
inline const QString SelecioneRomaneios = QStringLiteral("ATENÇÃO: É necessário selecionar o(s) romaneio(s) !");
QString balancaNaoParametrizada(const QString& estacao);
QString clientesBloqueados(qint64 romaneio, const QString& mensagemConsulta);
}  // namespace MensagemPainel

// --- Steps that other units wire into the panel ----------------------------------------------
// The customer tax-registration check of a manifest.
struct ResultadoConsultaClientes {
  bool bloqueados = false;   // some customer is blocked
  QString mensagem;          // the check's message
  bool naoConsultados = false;  // some orders got no answer
};
struct GanchosExpedicao {
  // Creates the loading station for the panel's current manifest (caption "Detalhes da
  // Expedição", Estorno false). Without it the panel offers no "&Detalhes".
  std::function<std::unique_ptr<QDialog>(TF_ExpedicaoNovo*)> criarEstacao;
  // The plate and truck-weighing prompt for a manifest, with the plate to prefill; returns the
  // id of a valid weighing, or nothing. Without it a manifest that must be weighed is refused.
  std::function<std::optional<qint64>(qint64 romaneio, const QString& placa)> solicitarPesagem;
  // The customer tax-registration check of a manifest and the validation of the orders that got
  // no answer. Without it the step is skipped.
  std::function<ResultadoConsultaClientes(qint64 romaneio)> consultarClientes;
  std::function<bool(qint64 romaneio)> validarNaoConsultados;
  // The shipping login; by default the "Login" dialog TF_ExpedicaoLogin (user and password
  // proved on a second connection). True on success.
  std::function<bool()> loginExpedicao;
  // The shipping report of the selected manifests (reads clausula_in). Without it the panel
  // offers no "&Imprimir".
  std::function<void(TF_ExpedicaoNovo*)> abrirRelatorio;
};
GanchosExpedicao& ganchosExpedicao();

class TF_ExpedicaoNovo : public TF_Single_Form {
  Q_OBJECT
 public:
  explicit TF_ExpedicaoNovo(QWidget* pai = nullptr);
  ~TF_ExpedicaoNovo() override;

  // --- State read by the station and the dialogs ---
  QString arquivo_balanca;
  QString porta_impressora;
  QString clausula_in;
  bool BalancaParametrizada = false;
  bool utilizaValidacaoCapacidadeCarga = false;
  int versao_controle_estoque = 0;

  ConjuntoDados* Q_Empresa = nullptr;
  ConjuntoDados* Q_Romaneio = nullptr;
  ConjuntoDados* Q_Parametros = nullptr;
  ConjuntoDados* Q_ParametroBalanca = nullptr;

  // Filter controls.
  QComboBox* DBLookupCombo_Empresa = nullptr;
  QDateEdit* Data_Inicial = nullptr;
  QDateEdit* Data_Final = nullptr;
  QCheckBox* CB_Pendente = nullptr;
  QCheckBox* CB_Processo = nullptr;
  QCheckBox* CB_Concluido = nullptr;
  QGroupBox* RG_EspecieEmbarque = nullptr;
  QList<QRadioButton*> especiesEmbarque;  // "Misto", "Caixas", "Tendal"
  QTableView* Grid = nullptr;

  QToolButton* B_Detalhes = nullptr;
  QToolButton* B_Imprimir = nullptr;
  QToolButton* B_Fechamento = nullptr;
  QToolButton* B_LiberarCarga = nullptr;
  QToolButton* B_EstornarFechamento = nullptr;
  QToolButton* B_EncerrarRomaneio = nullptr;  // "Encerrar &Romaneio" or "Desfazer Encerramento"
  QMenu* PopupGrid = nullptr;
  QAction* Detalhes1 = nullptr;
  QAction* Imprimir1 = nullptr;
  QAction* Fechamento1 = nullptr;
  QAction* SeparadorLiberarCarga = nullptr;
  QAction* LiberarCarga1 = nullptr;
  QAction* EstornarFechamento1 = nullptr;
  QAction* EncerrarRomaneio1 = nullptr;

  // The selected company (0 when none).
  qint64 empresaSelecionada() const;
  // Selects a company in the selector (as a click on it would).
  void selecionarEmpresa(qint64 codigo);
  // 0 "Misto", 1 "Caixas", 2 "Tendal".
  int especieEmbarque() const;

  // Start-up (runs once when the panel is first shown).
  void iniciar();
  // Refresh the list (the filters' events).
  void atualizarLista();
  // Warns and stops when this station has no scale and no scale file.
  void PossuiBalancaParametrizada();
  // Reopens the list and returns to the manifest that was current.
  void reabrirRomaneios();
  // Row state of the current manifest.
  void estadoLinha();
  // Whether the current manifest is ended (no line of any order still to ship).
  bool romaneioEncerrado();
  // The print selection: fills clausula_in from the selected rows and opens the report.
  void B_ImprimirClick();
  // Opens the loading station on the current manifest (the "&Detalhes" chain).
  void B_DetalhesClick();
  // Closes the load of the current manifest ("&Fechamento"; does nothing while it is disabled).
  void B_FechamentoClick();
  // Reverses the closing of a manifest chosen in a search ("&Estornar Fechamento").
  void B_EstornarFechamentoClick();
  // Ends the selected manifests, or undoes their ending when the button reads "Desfazer
  // Encerramento"; does nothing while the button is disabled.
  void B_EncerrarRomaneioClick();
  // Whether rows are selected in the grid.
  bool temSelecao() const;
  // The SEQUENCIAL_ROMANEIO of the selected rows in list order, walked with the row-state step
  // switched off; the list is back on its first row afterwards.
  QList<qint64> romaneiosSelecionados();
  // Whether an order of the manifest belongs to a category that demands the truck weighing.
  bool romaneioObrigaConferenciaPesagem(qint64 romaneio);
  // Sorts the list by a grid column (ascending, reopening the query).
  void ordenarPor(const QString& campo);

  // Maximum-load release of the current manifest (panel/CargaMaxima.h): whether it (or its
  // master) has a truck weighing, whether its load is released for that weighing, and the
  // release itself (true when released, already or now).
  bool possuiPesagemCadastrada();
  bool possuiLiberacaoCargaMaxima();
  bool liberacaoCargaMaxima();
  // "&Liberar Carga": the release, then the list reopened on its first row.
  void B_LiberarCargaClick();
  // SEQUENCIAL_ROMANEIO of the current manifest (0 when the list is closed or empty).
  qint64 romaneioAtual() const;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void montarTela();
  void abrirParametros();
  void abrirParametroBalanca();
  void conferirParametrosProducao();
  void conferirPesagem(qint64 romaneio);
  void consultarClientes(qint64 romaneio);
  void gravarInicioRomaneio(qint64 romaneio);
  void selecionarLinhaDaGrade();
  bool m_iniciado = false;
  bool m_estadoLinhaLigado = true;
  QString m_ordem;
};

// The newest shipping panel; null once it is destroyed.
TF_ExpedicaoNovo* F_ExpedicaoNovo();
void definirF_ExpedicaoNovo(TF_ExpedicaoNovo* formulario);

}  // namespace kovra
