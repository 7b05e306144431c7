#pragma once
// TF_ExpedicaoNovoRomaneioDetalhe ("Detalhes Romaneio"): the manifest header editor of the load
// closing. It edits the panel's current manifest row (vehicle, plates, driver and deliverers,
// carrier and transport-document order, seals, hooks and pallets, fiscal seal, delivery sector,
// freight modality, truck weighing) and the manifest's national sanitary certificates.
//
// Saving ("&Grava") is one transaction: the manifest validation (the list's post step), the
// manifest update, and last the shipping event "I" posted to the webhook service; any failure
// rolls everything back and keeps the editor open.
#include <QHash>
#include <QString>
#include <functional>

#include "forms/U_DetailGrid.h"
#include "panel/Fechamento.h"

class QComboBox;
class QLabel;
class QTabWidget;
class QTableView;
class QToolButton;

namespace kovra {

// An edit mask of the ERP ("LLL 0A00;1;_": L letter, A letter or digit, 0 digit, 9 optional
// digit, > upper case, \ literal; then whether literals are kept, and the blank) as a Qt input
// mask.
QString mascaraQt(const QString& mascaraErp);

class TF_ExpedicaoNovoRomaneioDetalhe : public TF_DetailGrid2 {
  Q_OBJECT
 public:
  explicit TF_ExpedicaoNovoRomaneioDetalhe(QWidget* pai = nullptr);
  ~TF_ExpedicaoNovoRomaneioDetalhe() override;

  // The approver's name given by the closing (the database user when empty at show time).
  QString usuario;
  // The company's electronic-invoice version ("3.10" when the company has none).
  QString versaoXmlNFE;

  // Opens the editor modally on the current row of the panel's manifest list; while it is open
  // the list's post step validates the row knowing which fields this editor shows.
  int editarRomaneio(ConjuntoDados* q);
  // Whether the header was saved (committed) while the editor was open.
  bool gravou() const { return m_gravou; }
  // What the editor shows, for the manifest validation.
  TelaRomaneio telaRomaneio();

  // --- Lists ---
  ConjuntoDados* Q_Pedidos = nullptr;
  ConjuntoDados* Q_Certificado = nullptr;

  // --- Controls ---
  QTabWidget* PageControl = nullptr;
  QWidget* TS_Romaneio = nullptr;
  QWidget* TS_Pedidos = nullptr;
  QWidget* TS_Certificado = nullptr;
  QLineEdit* E_Romaneio = nullptr;
  QLineEdit* E_Regiao = nullptr;
  QLineEdit* E_Data = nullptr;
  QLineEdit* E_DataSaida = nullptr;
  QLineEdit* E_Placa = nullptr;
  QComboBox* CB_UF = nullptr;
  QLineEdit* E_Marca = nullptr;
  QComboBox* CB_TipoTransporte = nullptr;
  QComboBox* CB_Frete = nullptr;
  QComboBox* CB_ModalidadeFrete = nullptr;
  QLineEdit* E_Transportadora = nullptr;
  QLineEdit* E_NomeTransportadora = nullptr;
  QLabel* L_CtePedido = nullptr;
  QLineEdit* E_CtePedido = nullptr;
  QLineEdit* E_Motorista = nullptr;
  QLineEdit* E_NomeMotorista = nullptr;
  QLineEdit* E_Entregador1 = nullptr;
  QLineEdit* E_NomeEntregador1 = nullptr;
  QLineEdit* E_Entregador2 = nullptr;
  QLineEdit* E_NomeEntregador2 = nullptr;
  QLineEdit* E_Lacre = nullptr;
  QLineEdit* E_LacreAgencia = nullptr;
  QLineEdit* E_HorarioLacre = nullptr;
  QLabel* L_LacreNavio = nullptr;
  QLineEdit* E_LacreNavio = nullptr;
  QLabel* L_LacreInspecao = nullptr;
  QLineEdit* E_LacreInspecao = nullptr;
  QLineEdit* E_NumeroCertificado = nullptr;
  QLineEdit* E_QtdeGanchos = nullptr;
  QLineEdit* E_QtdePallet = nullptr;
  QLabel* L_Container = nullptr;
  QLineEdit* E_Container = nullptr;
  QLabel* L_Carregamento = nullptr;
  QLineEdit* E_Carregamento = nullptr;
  QLineEdit* E_SetorEntrega = nullptr;
  QLineEdit* E_DescricaoSetor = nullptr;
  QLineEdit* E_PlacaCarreta = nullptr;
  QLineEdit* E_PlacaCarreta2 = nullptr;
  QLineEdit* E_Pesagem = nullptr;
  QLineEdit* E_Veiculo = nullptr;
  QLineEdit* E_DescricaoVeiculo = nullptr;
  QLabel* L_SeloFiscal = nullptr;
  QLineEdit* E_SeloNumero = nullptr;
  QLabel* L_SeloSerie = nullptr;
  QLineEdit* E_SeloSerie = nullptr;
  QLineEdit* E_SeloDigito = nullptr;
  QToolButton* B_PesqTransportadora = nullptr;
  QToolButton* B_PesqCtePedido = nullptr;
  QToolButton* B_PesqMotorista = nullptr;
  QToolButton* B_PesqEntregador1 = nullptr;
  QToolButton* B_PesqEntregador2 = nullptr;
  QToolButton* B_PesqVeiculo = nullptr;
  QToolButton* B_PesqSetor = nullptr;
  QToolButton* B_PesqPesagem = nullptr;
  QToolButton* B_PesqUF = nullptr;
  QLabel* L_QuantidadePedidos = nullptr;
  QTableView* Grid_Pedidos = nullptr;
  QTableView* Grid_Certificado = nullptr;
  QToolButton* B_Adiciona = nullptr;
  QToolButton* B_Exclui = nullptr;

  // --- The show steps (run once per opening, when the editor is shown) ---
  void prepararTela();

  // --- Leave steps of the fields ---
  void sairTransportadora();
  void sairMotorista();
  void sairEntregador1();
  void sairEntregador2();
  void sairLacre();
  void sairSetorEntrega();
  void sairVeiculo();
  void sairPesagem();
  void sairCtePedido();

  // --- Searches: the chosen code is written to the field and its leave step runs ---
  void pesquisarTransportadora();
  void pesquisarCtePedido();
  void pesquisarMotorista();
  void pesquisarEntregador(int qual);
  void pesquisarVeiculo();
  void pesquisarSetor();
  void pesquisarPesagem();
  void pesquisarUF();

  // --- Certificates ---
  void adicionarCertificado();
  // Posts the certificate row being edited (a row without a certificate is cancelled instead)
  // and writes it.
  void gravarCertificado();
  void excluirCertificado();

  // The header's value of a column, and its change (the field on the screen follows).
  QVariant valor(const QString& campo) const;
  void definir(const QString& campo, const QVariant& v);
  // Fills every field from the row.
  void atualizarTela();

  void Grava() override;
  void B_GravaClick() override;
  bool FormKeyPress(QWidget* foco, QKeyEvent* e) override;

 protected:
  void aoMostrar() override;

 private:
  void montarTela();
  QLineEdit* campoTexto(const QString& campo, QWidget* pai, std::function<void()> aoSair = {});
  QLineEdit* campoData(const QString& campo, QWidget* pai);
  QComboBox* campoLista(const QString& campo, QWidget* pai);
  QLineEdit* campoSomenteLeitura(const QString& campo, QWidget* pai);
  QToolButton* botaoPesquisa(const QString& nome, QWidget* pai, std::function<void()> acao);
  void focar(const QString& campo);
  void mostrarCamposCte(bool mostrar);
  void abrirListas();
  void abrirCertificados();
  // Runs a word search and returns the chosen value (null when cancelled).
  QVariant pesquisar(const QStringList& sql, int campoResultado, const QHash<QString, QVariant>& parametros = {});
  // Runs a leave step from the show steps or a search: a stop ends that step only.
  void passo(const std::function<void()>& f);
  qint64 romaneio() const;
  qint64 empresa() const;
  void preencherLista(QComboBox* c, const QList<QPair<QString, QVariant>>& itens);
  void mostrarValor(QWidget* w, const QVariant& v);

  QHash<QString, QWidget*> m_widgets;       // column → its field
  QHash<QWidget*, QString> m_colunas;       // field → its column
  bool m_gravou = false;
  bool m_preparado = false;
  bool m_atualizando = false;
};

}  // namespace kovra
