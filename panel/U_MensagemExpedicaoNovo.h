#pragma once
// The shipping message dialog: one large modal dialog through which the loading station talks to
// the operator (messages and questions with big option buttons), with the product and quantity
// bars of the label just read, the error sound and the serial reader's beep; and the label
// details dialog opened from a first-in-first-out message.
//
// Every dialog goes through the dialog seam: the interaction's kind is the dialog's class name,
// its text the exact message, its font size the message's size, and `detalhes` describes the form
// ("id", "altura", "multiLinha", "detalhes", "opcoes", "tags", "barraProduto", "barraQuantidade").
#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QIODevice;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;

namespace kovra {

class ConjuntoDados;

// --- Message context (module-wide, set before the checks of each label) ----------------------
struct ContextoMensagem {
  QString codBarra;
  QVariant pedida, expedida, minima, maxima;
  QString formato = QStringLiteral("0.00");
};
void definirContextoMensagem(const QString& codBarra, const QVariant& pedida, const QVariant& expedida,
                             const QVariant& minima, const QVariant& maxima, const QString& formato);
const ContextoMensagem& contextoMensagem();

// A quantity of the bars (exact decimal text or a number) in the context's number format
// ("0.00", ",0.000", "##,##0"), written the Brazilian way ("1.010,000"); empty for null or for
// text that is not a number.
QString formatarQuantia(const QString& formato, const QVariant& valor);

// --- What the dialogs read from the loading station ------------------------------------------
// Fields of a label decoded with the station's barcode layout.
struct CamposEtiqueta {
  QString numeroCaixa;    // label number, extended as the layout says
  QString ean;            // EAN field, when the layout has one
  QString codigoProduto;  // product-code field, when the layout has one
  QString pesoLiquido;    // net weight as exact decimal text, when the layout has one
  QDate dataProducao;     // production date, when the layout has one
};
// The station's first-in-first-out refusal that the label details dialog explains.
struct ContextoDetalheEtiqueta {
  qint64 sequencialPedido = 0;
  qint64 sequencialRomaneio = 0;
  qint64 sequencialProduto = 0;  // codigo_produto_msg
  QDate dataBase;                // data_base_msg
  bool habilitaPeps = false;     // the line's habilita_peps
};
// A box the station has just looked up, as the message's bars show it.
struct CaixaMensagem {
  QString codigoProduto;
  QVariant peso;
  QDate dataImpressa;
};
// Hooks the loading station installs while it is open (all optional).
struct EstacaoMensagens {
  std::function<bool()> leituraDePallets;                                          // cbLeituraDePallets
  std::function<std::optional<CamposEtiqueta>(const QString&)> decodificarEtiqueta;  // barcode layout
  // The reader port to beep: returned only when the reader is serial ("S"), its feedback switch
  // is 1 and the port is connected; null otherwise (ConexaoLeitor::portaAvisoLeitor).
  std::function<QIODevice*()> portaAvisoLeitor;
  std::function<ContextoDetalheEtiqueta()> contextoDetalhe;
  // The company the station loads for (the messages read its products).
  std::function<qint64()> empresa;
  // The box of that number as the label being read found it, when it found it (the bars show it
  // without asking again).
  std::function<std::optional<CaixaMensagem>(const QString& numeroCaixa)> caixaLida;
};
// The hooks for the life of this object: installed when it is made, and when it ends the hooks
// in force before it come back (so nothing of a closed station dangles). Registrations nest; one
// that ends out of order just leaves the others.
class RegistroEstacaoMensagens {
 public:
  explicit RegistroEstacaoMensagens(EstacaoMensagens e);
  ~RegistroEstacaoMensagens();
  RegistroEstacaoMensagens(const RegistroEstacaoMensagens&) = delete;
  RegistroEstacaoMensagens& operator=(const RegistroEstacaoMensagens&) = delete;

 private:
  quint64 m_id;
};
// Sets the hooks in force outside every registration (the older way; clear them with {}).
void definirEstacaoMensagens(const EstacaoMensagens& e);
// The hooks in force: the latest registration's, else those set by definirEstacaoMensagens.
const EstacaoMensagens& estacaoMensagens();

// --- Signal ----------------------------------------------------------------------------------
// The error sound file: a per-user setting of the module, "c:\work\Erro.wav" by default. Read
// from the settings file once (again when the file's place changes, or after definirArquivoSomErro).
QString ArquivoSomErro();
void definirArquivoSomErro(const QString& arquivo);
// Plays the error sound (or the beep when the file is missing) and beeps the serial reader (the
// port of the hook EstacaoMensagens::portaAvisoLeitor, written by escreverAvisoLeitor).
void sinalizarErro();
// Observes the signals given ("som:<file>", "beep", "leitor"), for tests.
void definirObservadorSinal(std::function<void(const QString&)> observador);

// --- Questions and their answers -------------------------------------------------------------
enum class PerguntaExpedicao {
  LimiteMaximo,         // perguntarLimiteMaximo
  LimiteMinimo,         // perguntarLimiteMinimo
  TrocaProduto,         // perguntarTrocaProduto
  LiberacaoQuantidade,  // perguntarLiberacaoQuantidade
  PesoForaLimite,       // perguntarPesoForaLimite
  ProdutoDiferente,     // avisarProdutoDiferente
  CargaMaxima,          // perguntarCargaMaxima
  ErrosArquivo          // perguntarErrosArquivo
};
// The result of a question for the tag of the option chosen (0 when closed otherwise).
int respostaPergunta(PerguntaExpedicao pergunta, int tag);

struct OpcaoMensagem {
  QString texto;
  int tag = 0;
};

class TF_MensagemExpedicaoNovo : public QDialog {
  Q_OBJECT
 public:
  explicit TF_MensagemExpedicaoNovo(QWidget* pai = nullptr);
  ~TF_MensagemExpedicaoNovo() override;

  // Prepares the message form (dialog id 1).
  void prepararMensagem(const QString& texto, int tamanhoFonte, bool multiLinha, bool detalhes);
  // Prepares a question form: its id, height, text, the "Opções :" line and the options.
  void prepararPergunta(int id, int altura, const QString& texto, const QString& rotuloOpcoes,
                        const QList<OpcaoMensagem>& opcoes, bool enterFecha);
  // Fills the two bars from the message context.
  void preencherBarras();
  // Shows the dialog through the seam (after the bars and the signal); returns the answer tag.
  int mostrar();

  int resposta() const { return m_resposta; }
  int idDialogo() const { return m_id; }
  QStringList barraProduto() const;
  QStringList barraQuantidade() const;
  QList<QPushButton*> botoesOpcao() const { return m_botoes; }
  QPushButton* botaoDetalhes() const { return m_detalhes; }

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void abrirDetalhes();
  void escolher(int tag);
  void limparFormulario();
  void mostrarTexto(bool multiLinha, const QString& texto, int tamanhoFonte);
  int m_id = 1;
  int m_tamanhoFonte = 0;
  // The point size last set on the panel's and the memo's font (0: the window's own).
  int m_fontePainel = 0;
  int m_fonteMemo = 0;
  bool m_multiLinha = false;
  bool m_comDetalhes = false;
  bool m_enterFecha = false;
  int m_resposta = 0;
  QString m_texto;
  QLabel* m_painel = nullptr;
  QLabel* m_memo = nullptr;
  QLabel* m_rotuloOpcoes = nullptr;
  QWidget* m_areaOpcoes = nullptr;
  QPushButton* m_detalhes = nullptr;
  QList<QPushButton*> m_botoes;
  QList<OpcaoMensagem> m_opcoes;
  QList<QLabel*> m_barraProduto;
  QList<QLabel*> m_barraQuantidade;
};

// The label details dialog ("Detalhes das Etiquetas").
class TF_MensagemExpedicaoNovoDetalheEtiqueta : public QDialog {
  Q_OBJECT
 public:
  explicit TF_MensagemExpedicaoNovoDetalheEtiqueta(QWidget* pai = nullptr);
  ~TF_MensagemExpedicaoNovoDetalheEtiqueta() override;
  // Reads the older labels for the station's refusal.
  void carregar(const ContextoDetalheEtiqueta& c);
  ConjuntoDados* datas() const { return m_datas; }
  ConjuntoDados* etiquetas() const { return m_etiquetas; }
  static QString nota();

 private:
  void mostrarEtiquetasDaData();
  ConjuntoDados* m_datas = nullptr;
  ConjuntoDados* m_etiquetas = nullptr;
  QTableView* m_gradeDatas = nullptr;
  QTableView* m_gradeEtiquetas = nullptr;
  ContextoDetalheEtiqueta m_contexto;
};

// --- Entry operations (each creates the dialog, shows it modally and destroys it) ------------
void mostrarMensagemExpedicao(const QString& texto, int tamanhoFonte, bool multiLinha = false, bool detalhes = false);
// A refusal in the middle of a reading: rolls back the transaction in progress on Database1 (the
// reading's, or the client-controlled flow's: nothing of it is written), then shows the message
// (mostrarMensagemExpedicao; the dialog reads the database while it is shown, so it must not run
// inside a transaction that may be aborted) and ends the reading with a silent abort.
[[noreturn]] void recusarExpedicao(const QString& texto, int tamanhoFonte, bool multiLinha = false,
                                   bool detalhes = false);
int perguntarLimiteMaximo(bool porPeso);
bool perguntarLimiteMinimo();
bool perguntarTrocaProduto();
bool perguntarLiberacaoQuantidade();
int perguntarPesoForaLimite();
bool avisarProdutoDiferente();
int perguntarCargaMaxima();
int perguntarErrosArquivo();

}  // namespace kovra
