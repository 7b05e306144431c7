#include "panel/U_MensagemExpedicaoNovo.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIODevice>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSettings>
#include <QTableView>
#include <QVBoxLayout>

#include "devices/Leitor.h"
#include "forms/Formatacao.h"
#include "foundation/Dados.h"
#include "foundation/Erros.h"
#include "foundation/Dialogos.h"
#include "foundation/U_Datamodule_Library.h"
#include "panel/U_ExpedicaoNovo.h"

namespace kovra {

namespace {
const QString SomErroPadrao = QStringLiteral("c:\\work\\Erro.wav");
const int FonteOpcoes = 14;

ContextoMensagem& contexto() {
  static ContextoMensagem c;
  return c;
}
// The hooks set outside every registration, and the registrations in force, latest last.
EstacaoMensagens& estacaoBase() {
  static EstacaoMensagens e;
  return e;
}
std::vector<std::pair<quint64, EstacaoMensagens>>& registrosEstacao() {
  static std::vector<std::pair<quint64, EstacaoMensagens>> r;
  return r;
}
const EstacaoMensagens& estacao() {
  return registrosEstacao().empty() ? estacaoBase() : registrosEstacao().back().second;
}
std::function<void(const QString&)>& observadorSinal() {
  static std::function<void(const QString&)> o;
  return o;
}
void observar(const QString& s) {
  if (observadorSinal()) observadorSinal()(s);
}
QString arquivoConfiguracao() { return DiretorioUsuarioModulo() + QStringLiteral("/expedicao.ini"); }

// Company whose parameters the dialogs read: the panel's selected company, else the open station's,
// else the session's.
qint64 empresaMensagens() {
  if (TF_ExpedicaoNovo* p = F_ExpedicaoNovo(); p && p->empresaSelecionada() > 0) return p->empresaSelecionada();
  if (estacao().empresa)
    if (const qint64 e = estacao().empresa(); e > 0) return e;
  return EmpresaAtual();
}
}  // namespace

// --- Context -----------------------------------------------------------------------------------
void definirContextoMensagem(const QString& codBarra, const QVariant& pedida, const QVariant& expedida,
                             const QVariant& minima, const QVariant& maxima, const QString& formato) {
  contexto() = ContextoMensagem{codBarra, pedida, expedida, minima, maxima, formato};
}
const ContextoMensagem& contextoMensagem() { return contexto(); }

RegistroEstacaoMensagens::RegistroEstacaoMensagens(EstacaoMensagens e) {
  static quint64 proximo = 0;
  m_id = ++proximo;
  registrosEstacao().emplace_back(m_id, std::move(e));
}

namespace {
// The message window kept for a station's next message, and the registration it belongs to.
struct JanelaGuardada {
  QPointer<TF_MensagemExpedicaoNovo> janela;
  quint64 registro = 0;
  bool emUso = false;
};
JanelaGuardada& janelaGuardada() {
  static JanelaGuardada j;
  return j;
}
}  // namespace

RegistroEstacaoMensagens::~RegistroEstacaoMensagens() {
  if (JanelaGuardada& g = janelaGuardada(); g.registro == m_id && g.janela) {
    // Not under its own feet, should the station end while the window is up.
    if (g.emUso) g.janela->deleteLater();
    else delete g.janela.data();
  }
  auto& r = registrosEstacao();
  r.erase(std::remove_if(r.begin(), r.end(), [this](const auto& x) { return x.first == m_id; }), r.end());
}

void definirEstacaoMensagens(const EstacaoMensagens& e) { estacaoBase() = e; }
const EstacaoMensagens& estacaoMensagens() { return estacao(); }

QString formatarQuantia(const QString& formato, const QVariant& valor) {
  if (!valor.isValid() || valor.isNull()) return {};
  if (valor.typeId() != QMetaType::QString) return formatarValor(valor, formato);
  try {
    return formatarNumero(valor.toString().trimmed(), formato);
  } catch (const Erro&) {
    return {};  // not a number: the bar shows nothing
  }
}

// --- Signal ------------------------------------------------------------------------------------
namespace {
// The setting as read from its file, kept for as long as the settings file is the same one: every
// refused label sounds the error, and reading the file each time costs more than the rest of it.
struct SomErroLido {
  QString arquivoConfiguracao;
  QString valor;
};
std::optional<SomErroLido>& somErroLido() {
  static std::optional<SomErroLido> s;
  return s;
}
}  // namespace

QString ArquivoSomErro() {
  const QString configuracao = arquivoConfiguracao();
  std::optional<SomErroLido>& lido = somErroLido();
  if (!lido || lido->arquivoConfiguracao != configuracao) {
    QSettings ini(configuracao, QSettings::IniFormat);
    lido = SomErroLido{configuracao, ini.value(QStringLiteral("Sons/ArquivoErro"), SomErroPadrao).toString()};
  }
  return lido->valor;
}

void definirArquivoSomErro(const QString& arquivo) {
  {
    QSettings ini(arquivoConfiguracao(), QSettings::IniFormat);
    if (arquivo.isEmpty()) ini.remove(QStringLiteral("Sons/ArquivoErro"));
    else ini.setValue(QStringLiteral("Sons/ArquivoErro"), arquivo);
  }
  somErroLido().reset();
}

void definirObservadorSinal(std::function<void(const QString&)> observador) { observadorSinal() = std::move(observador); }

namespace {
void avisarLeitorDaEstacao() {
  try {
    if (estacao().portaAvisoLeitor && escreverAvisoLeitor(estacao().portaAvisoLeitor())) observar(QStringLiteral("leitor"));
  } catch (...) {
    // The reader's beep never stops a message.
  }
}
}  // namespace

void sinalizarErro() {
  try {
    const QString arquivo = ArquivoSomErro();
    bool tocou = false;
    if (!arquivo.isEmpty() && QFileInfo(arquivo).isFile())
      tocou = QProcess::startDetached(QStringLiteral("aplay"), {QStringLiteral("-q"), arquivo});
    if (tocou) {
      observar(QStringLiteral("som:") + arquivo);
    } else {
      QApplication::beep();
      observar(QStringLiteral("beep"));
    }
  } catch (...) {
  }
  avisarLeitorDaEstacao();
}

// --- Answers -----------------------------------------------------------------------------------
int respostaPergunta(PerguntaExpedicao pergunta, int tag) {
  switch (pergunta) {
    case PerguntaExpedicao::LimiteMaximo: return tag == 2 ? 1 : tag == 3 ? 2 : 0;
    case PerguntaExpedicao::LimiteMinimo:
    case PerguntaExpedicao::TrocaProduto:
    case PerguntaExpedicao::LiberacaoQuantidade: return tag == 1 ? 1 : 0;
    case PerguntaExpedicao::PesoForaLimite: return tag == 2 ? 1 : tag == 3 ? 3 : 0;
    case PerguntaExpedicao::ProdutoDiferente: return 0;
    case PerguntaExpedicao::CargaMaxima: return tag == 2 ? 3 : 0;
    case PerguntaExpedicao::ErrosArquivo: return tag == 1 ? 3 : tag == 2 ? 1 : 0;
  }
  return 0;
}

// --- The dialog --------------------------------------------------------------------------------
static QLabel* painelBarra(QWidget* pai) {
  auto* l = new QLabel(pai);
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Sunken);
  l->setMinimumHeight(22);
  return l;
}

TF_MensagemExpedicaoNovo::TF_MensagemExpedicaoNovo(QWidget* pai) : QDialog(pai) {
  setObjectName(QStringLiteral("F_MensagemExpedicaoNovo"));
  setWindowTitle(QStringLiteral("Mensagem"));
  // No title-bar buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* raiz = new QVBoxLayout(this);
  m_painel = new QLabel(this);
  m_painel->setObjectName(QStringLiteral("PanelMensagem"));
  m_painel->setAlignment(Qt::AlignCenter);
  m_painel->setWordWrap(true);
  m_painel->setFocusPolicy(Qt::StrongFocus);
  m_painel->setFrameShape(QFrame::StyledPanel);
  m_painel->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
  raiz->addWidget(m_painel, 1);
  m_memo = new QLabel(this);
  m_memo->setObjectName(QStringLiteral("LabelMultiLinha"));
  m_memo->setWordWrap(true);
  m_memo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_memo->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
  m_memo->hide();
  raiz->addWidget(m_memo, 1);
  m_rotuloOpcoes = new QLabel(this);
  m_rotuloOpcoes->hide();
  raiz->addWidget(m_rotuloOpcoes);
  m_areaOpcoes = new QWidget(this);
  auto* opcoes = new QVBoxLayout(m_areaOpcoes);
  opcoes->setContentsMargins(0, 0, 0, 0);
  raiz->addWidget(m_areaOpcoes);
  m_detalhes = new QPushButton(QStringLiteral("&Detalhes"), this);
  m_detalhes->setObjectName(QStringLiteral("B_Detalhes"));
  m_detalhes->setAutoDefault(false);
  m_detalhes->hide();
  connect(m_detalhes, &QPushButton::clicked, this, [this] { protegido([this] { abrirDetalhes(); }); });
  raiz->addWidget(m_detalhes, 0, Qt::AlignRight);
  auto* barra1 = new QHBoxLayout;
  auto* barra2 = new QHBoxLayout;
  for (int i = 0; i < 4; ++i) {
    m_barraProduto << painelBarra(this);
    barra1->addWidget(m_barraProduto.last(), 1);
    m_barraQuantidade << painelBarra(this);
    barra2->addWidget(m_barraQuantidade.last(), 1);
  }
  raiz->addLayout(barra1);
  raiz->addLayout(barra2);
  resize(760, 180);
}

TF_MensagemExpedicaoNovo::~TF_MensagemExpedicaoNovo() = default;

// The window may have shown another message or question before: everything a form sets is put
// back as the window was made. A station shows a form at every refused label, often the one it
// showed last: a widget is touched only where it differs (a label given a text or a font lays
// itself out again, and a font is resolved and sent to the widget even when it is the one it has).
void TF_MensagemExpedicaoNovo::limparFormulario() {
  if (!m_botoes.isEmpty()) {
    qDeleteAll(m_botoes);
    m_botoes.clear();
  }
  m_opcoes.clear();
  if (!m_rotuloOpcoes->text().isEmpty()) m_rotuloOpcoes->clear();
  m_rotuloOpcoes->hide();
  m_detalhes->hide();
  m_resposta = 0;
}

// The message's text in one of the two labels (the panel, one line, centred; the memo, several
// lines), the other one hidden and empty.
void TF_MensagemExpedicaoNovo::mostrarTexto(bool multiLinha, const QString& texto, int tamanhoFonte) {
  QLabel* usado = multiLinha ? m_memo : m_painel;
  QLabel* outro = multiLinha ? m_painel : m_memo;
  outro->hide();
  if (!outro->text().isEmpty()) outro->clear();
  int& tamanho = multiLinha ? m_fonteMemo : m_fontePainel;
  if (tamanho != tamanhoFonte) {
    QFont f = font();
    if (tamanhoFonte > 0) f.setPointSize(tamanhoFonte);
    usado->setFont(f);
    tamanho = tamanhoFonte;
  }
  usado->setText(texto);  // nothing done when it is the text shown
  usado->show();
}

void TF_MensagemExpedicaoNovo::prepararMensagem(const QString& texto, int tamanhoFonte, bool multiLinha,
                                                bool detalhes) {
  limparFormulario();
  m_id = 1;
  m_texto = texto;
  m_tamanhoFonte = tamanhoFonte;
  m_multiLinha = multiLinha;
  m_comDetalhes = detalhes;
  m_enterFecha = true;
  mostrarTexto(multiLinha, texto, tamanhoFonte);
  m_detalhes->setVisible(detalhes);
  setFixedHeight(multiLinha || detalhes ? 250 : 180);
}

void TF_MensagemExpedicaoNovo::prepararPergunta(int id, int altura, const QString& texto,
                                                const QString& rotuloOpcoes, const QList<OpcaoMensagem>& opcoes,
                                                bool enterFecha) {
  limparFormulario();
  m_id = id;
  m_texto = texto;
  m_tamanhoFonte = FonteOpcoes;
  m_multiLinha = false;
  m_comDetalhes = false;
  m_enterFecha = enterFecha;
  m_opcoes = opcoes;
  mostrarTexto(false, texto, FonteOpcoes);
  m_rotuloOpcoes->setText(rotuloOpcoes);
  m_rotuloOpcoes->setVisible(!rotuloOpcoes.isEmpty());
  QFont f = font();
  f.setPointSize(FonteOpcoes);
  for (const OpcaoMensagem& o : opcoes) {
    auto* b = new QPushButton(o.texto, m_areaOpcoes);
    b->setFont(f);
    b->setMinimumHeight(34);
    b->setProperty("tag", o.tag);
    b->setAutoDefault(true);
    connect(b, &QPushButton::clicked, this, [this, tag = o.tag] { protegido([&] { escolher(tag); }); });
    m_areaOpcoes->layout()->addWidget(b);
    m_botoes << b;
  }
  if (!m_botoes.isEmpty()) m_botoes.first()->setDefault(true);
  setFixedHeight(altura);
}

void TF_MensagemExpedicaoNovo::escolher(int tag) {
  m_resposta = tag;
  done(tag);
}

void TF_MensagemExpedicaoNovo::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  protegido([this] {
    if (!m_botoes.isEmpty()) m_botoes.first()->setFocus();
    else if (m_painel->isVisible()) m_painel->setFocus();
    else m_memo->setFocus();
  });
}

void TF_MensagemExpedicaoNovo::keyPressEvent(QKeyEvent* e) {
  bool tratada = false;
  protegido([&] {
    if (m_enterFecha && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
      m_resposta = 0;
      done(0);
      tratada = true;
    }
  });
  if (!tratada) QDialog::keyPressEvent(e);
}

QStringList TF_MensagemExpedicaoNovo::barraProduto() const {
  QStringList l;
  for (auto* p : m_barraProduto) l << p->text();
  return l;
}

QStringList TF_MensagemExpedicaoNovo::barraQuantidade() const {
  QStringList l;
  for (auto* p : m_barraQuantidade) l << p->text();
  return l;
}

namespace {
struct DadosBarra {
  QString codigo, produto, peso;
  QDate data;
};

DadosBarra lerPallet(const QString& codBarra) {
  DadosBarra d;
  QString id = codBarra.trimmed();
  if (id.startsWith('P', Qt::CaseInsensitive)) id.remove(0, 1);
  d.codigo = id;
  d.data = DataHoraServidor().date();
  bool ok = false;
  const qint64 idPallet = id.toLongLong(&ok);
  if (!ok) return d;
  Consulta q;
  q.add(PRG_EXPEDICAO + QStringLiteral(" SELECT p.tipo, pr.codigo_produto,"));
  q.add(QStringLiteral("        (SELECT SUM(le.peso) FROM kovra_pcp.lote_entrada le WHERE le.id_pallet = p.id_pallet) AS peso"));
  q.add(QStringLiteral("   FROM kovra_pcp.pallet p"));
  q.add(QStringLiteral("   LEFT JOIN kovra_ven.produto pr ON pr.sequencial_produto = p.sequencial_produto"));
  q.add(QStringLiteral("  WHERE p.id_pallet = :ID_PALLET"));
  q.param(QStringLiteral("ID_PALLET"), idPallet);
  q.abrir();
  if (q.eof()) return d;
  d.produto = q.campo(QStringLiteral("TIPO")).toString() == QLatin1String("N")
                  ? q.campo(QStringLiteral("CODIGO_PRODUTO")).toString()
                  : QStringLiteral("Misto");
  d.peso = formatarQuantia(QStringLiteral(",0.000"), q.campo(QStringLiteral("PESO")).isNull()
                                                        ? QVariant(QStringLiteral("0"))
                                                        : q.campo(QStringLiteral("PESO")));
  return d;
}

// The box as the database has it, when the station did not just look it up.
void lerCaixaNoBanco(const CamposEtiqueta& campos, DadosBarra& d) {
  const qint64 empresa = empresaMensagens();
  Consulta q;
  q.add(PRG_EXPEDICAO + QStringLiteral(" SELECT pr.codigo_produto, le.peso, le.data_impressa"));
  q.add(QStringLiteral("   FROM kovra_pcp.lote_entrada le"));
  q.add(QStringLiteral("   JOIN kovra_ven.produto pr ON pr.sequencial_produto = le.sequencial_produto"));
  q.add(QStringLiteral("  WHERE le.numero_caixa = :NUMERO_CAIXA AND pr.codigo_empresa = :EMPRESA"));
  q.add(QStringLiteral("  LIMIT 1"));
  q.param(QStringLiteral("NUMERO_CAIXA"), campos.numeroCaixa);
  q.param(QStringLiteral("EMPRESA"), empresa);
  q.planoGenerico();
  q.abrir();
  if (!q.eof()) {
    d.produto = q.campo(QStringLiteral("CODIGO_PRODUTO")).toString();
    d.peso = formatarQuantia(QStringLiteral(",0.000"), q.campo(QStringLiteral("PESO")));
    d.data = q.campo(QStringLiteral("DATA_IMPRESSA")).toDate();
  } else {
    Consulta p;
    p.add(PRG_EXPEDICAO + QStringLiteral(" SELECT pr.codigo_produto FROM kovra_ven.produto pr"));
    p.add(QStringLiteral("  WHERE pr.codigo_empresa = :EMPRESA"));
    p.add(QStringLiteral("    AND (pr.codigo_produto = :CODIGO OR pr.codigo_barra = :EAN"));
    p.add(QStringLiteral("         OR EXISTS (SELECT 1 FROM kovra_ven.produto_ean e"));
    p.add(QStringLiteral("                     WHERE e.sequencial_produto = pr.sequencial_produto"));
    p.add(QStringLiteral("                       AND e.codigo_empresa = pr.codigo_empresa AND e.codigo_ean = :EAN))"));
    p.add(QStringLiteral("  LIMIT 1"));
    p.param(QStringLiteral("EMPRESA"), empresa);
    p.param(QStringLiteral("CODIGO"), campos.codigoProduto);
    p.param(QStringLiteral("EAN"), campos.ean);
    p.abrir();
    if (!p.eof()) d.produto = p.campo(0).toString();
    else d.produto = campos.codigoProduto;
    d.peso = formatarQuantia(QStringLiteral(",0.000"), campos.pesoLiquido);
    d.data = campos.dataProducao;
  }
}

DadosBarra lerEtiqueta(const QString& codBarra) {
  DadosBarra d;
  d.codigo = codBarra;
  std::optional<CamposEtiqueta> campos;
  if (estacao().decodificarEtiqueta) campos = estacao().decodificarEtiqueta(codBarra);
  if (campos) {
    d.codigo = campos->numeroCaixa;
    const std::optional<CaixaMensagem> lida =
        estacao().caixaLida ? estacao().caixaLida(campos->numeroCaixa) : std::nullopt;
    if (lida) {
      d.produto = lida->codigoProduto;
      d.peso = formatarQuantia(QStringLiteral(",0.000"), lida->peso);
      d.data = lida->dataImpressa;
    } else {
      lerCaixaNoBanco(*campos, d);
    }
  }
  if (!d.data.isValid()) d.data = DataHoraServidor().date();
  return d;
}
}  // namespace

void TF_MensagemExpedicaoNovo::preencherBarras() {
  const ContextoMensagem& c = contexto();
  DadosBarra d;
  if (!c.codBarra.trimmed().isEmpty()) {
    const bool pallets = estacao().leituraDePallets && estacao().leituraDePallets();
    d = pallets ? lerPallet(c.codBarra) : lerEtiqueta(c.codBarra);
  }
  m_barraProduto[0]->setText(QStringLiteral(" Código : ") + d.codigo);
  m_barraProduto[1]->setText(QStringLiteral(" Produto : ") + d.produto);
  m_barraProduto[2]->setText(QStringLiteral(" Peso : ") + d.peso);
  m_barraProduto[3]->setText(QStringLiteral(" Data : ") +
                             (d.data.isValid() ? d.data.toString(QStringLiteral("dd/MM/yyyy")) : QString()));
  m_barraQuantidade[0]->setText(QStringLiteral(" Quantia Pedida : ") + formatarQuantia(c.formato, c.pedida));
  m_barraQuantidade[1]->setText(QStringLiteral(" Quantia Expedida : ") + formatarQuantia(c.formato, c.expedida));
  m_barraQuantidade[2]->setText(QStringLiteral(" Quantia Mínima : ") + formatarQuantia(c.formato, c.minima));
  m_barraQuantidade[3]->setText(QStringLiteral(" Quantia Máxima : ") + formatarQuantia(c.formato, c.maxima));
}

int TF_MensagemExpedicaoNovo::mostrar() {
  preencherBarras();
  sinalizarErro();
  QStringList opcoes;
  QVariantList tags;
  for (const OpcaoMensagem& o : m_opcoes) {
    opcoes << o.texto;
    tags << o.tag;
  }
  QVariantMap detalhes{{QStringLiteral("id"), m_id},
                       {QStringLiteral("altura"), height()},
                       {QStringLiteral("multiLinha"), m_multiLinha},
                       {QStringLiteral("detalhes"), m_comDetalhes},
                       {QStringLiteral("opcoes"), opcoes},
                       {QStringLiteral("tags"), tags},
                       {QStringLiteral("rotuloOpcoes"), m_rotuloOpcoes->text()},
                       {QStringLiteral("barraProduto"), barraProduto()},
                       {QStringLiteral("barraQuantidade"), barraQuantidade()}};
  m_resposta = 0;
  const int r = executarDialogo(this, Interacao{QStringLiteral("TF_MensagemExpedicaoNovo"), windowTitle(), m_texto,
                                                m_tamanhoFonte, detalhes});
  // Only an option's tag is an answer; closing any other way leaves 0.
  for (const OpcaoMensagem& o : m_opcoes)
    if (o.tag == r) return r;
  return 0;
}

void TF_MensagemExpedicaoNovo::abrirDetalhes() {
  TF_MensagemExpedicaoNovoDetalheEtiqueta d(this);
  const ContextoDetalheEtiqueta c =
      estacao().contextoDetalhe ? estacao().contextoDetalhe() : ContextoDetalheEtiqueta{};
  d.carregar(c);
  executarDialogo(&d, Interacao{QStringLiteral("TF_MensagemExpedicaoNovoDetalheEtiqueta"), d.windowTitle(),
                                TF_MensagemExpedicaoNovoDetalheEtiqueta::nota(), 0,
                                {{QStringLiteral("datas"), d.datas()->quantidade()}}});
}

// --- Label details -----------------------------------------------------------------------------
QString TF_MensagemExpedicaoNovoDetalheEtiqueta::nota() {
  return QStringLiteral("*Não estão sendo consideradas etiquetas com Data Validade vencida");
}

TF_MensagemExpedicaoNovoDetalheEtiqueta::TF_MensagemExpedicaoNovoDetalheEtiqueta(QWidget* pai) : QDialog(pai) {
  setObjectName(QStringLiteral("F_MensagemExpedicaoNovoDetalheEtiqueta"));
  setWindowTitle(QStringLiteral("Detalhes das Etiquetas"));
  auto* raiz = new QVBoxLayout(this);
  auto* grades = new QHBoxLayout;
  m_datas = new ConjuntoDados(this);
  m_etiquetas = new ConjuntoDados(this);
  m_gradeDatas = new QTableView(this);
  m_gradeEtiquetas = new QTableView(this);
  for (QTableView* g : {m_gradeDatas, m_gradeEtiquetas}) {
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    grades->addWidget(g, 1);
  }
  m_gradeDatas->setModel(m_datas);
  m_gradeEtiquetas->setModel(m_etiquetas);
  raiz->addLayout(grades, 1);
  auto* n = new QLabel(nota(), this);
  raiz->addWidget(n);
  auto* fechar = new QPushButton(QStringLiteral("&Fechar"), this);
  connect(fechar, &QPushButton::clicked, this, &QDialog::accept);
  raiz->addWidget(fechar, 0, Qt::AlignRight);
  resize(720, 420);
  connect(m_gradeDatas->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& i) {
            protegido([&] {
              m_datas->irPara(i.row());
              mostrarEtiquetasDaData();
            });
          });
}

TF_MensagemExpedicaoNovoDetalheEtiqueta::~TF_MensagemExpedicaoNovoDetalheEtiqueta() = default;

namespace {
// Stock units that should have been shipped before the refused one (grouped or listed).
QStringList sqlUnidadesAnteriores(bool agrupar) {
  QStringList s;
  s << PRG_EXPEDICAO + QStringLiteral(" WITH criterio AS (");
  s << QStringLiteral("   SELECT COALESCE(ip.id_campanha_fifo, 0) AS id_campanha,");
  s << QStringLiteral("          COALESCE((SELECT date_trunc('day', ce.data_inicial) FROM kovra_ven.criterio_expedicao ce");
  s << QStringLiteral("                     WHERE ce.sequencial_item_pedido = ip.sequencial_item_pedido");
  s << QStringLiteral("                     ORDER BY ce.id_criterio_expedicao LIMIT 1),");
  s << QStringLiteral("                   TIMESTAMP '1899-01-01') AS data_inicial");
  s << QStringLiteral("     FROM kovra_ven.item_pedido ip");
  s << QStringLiteral("    WHERE ip.sequencial_pedido = :PEDIDO AND ip.sequencial_produto = :PRODUTO");
  s << QStringLiteral("    ORDER BY ip.sequencial_item_pedido LIMIT 1),");
  s << QStringLiteral(" unidades AS (");
  s << QStringLiteral("   SELECT le.numero_caixa, le.peso,");
  s << QStringLiteral("          date_trunc('day', CASE WHEN :HABILITA_PEPS = 1 THEN le.data_impressa ELSE le.data_validade END) AS data");
  s << QStringLiteral("     FROM kovra_pcp.lote_entrada le");
  s << QStringLiteral("     JOIN kovra_mat.almoxarifado a ON a.codigo_almoxarifado = le.codigo_almoxarifado");
  s << QStringLiteral("                                  AND a.codigo_empresa = :EMPRESA");
  s << QStringLiteral("     LEFT JOIN kovra_pcp.parametro_lote pl ON pl.id_parametro_lote = le.id_parametro_lote");
  s << QStringLiteral("     CROSS JOIN criterio c");
  s << QStringLiteral("    WHERE le.sequencial_produto = :PRODUTO");
  s << QStringLiteral("      AND COALESCE(le.expedido, 0) = 0 AND COALESCE(le.cancelado, 0) = 0");
  s << QStringLiteral("      AND le.sequencial_item_pedido IS NULL AND le.id_item_pedido_lote IS NULL");
  s << QStringLiteral("      AND le.data_validade >= date_trunc('day', kovra.sysdate())");
  s << QStringLiteral("      AND COALESCE((SELECT h.bloqueado FROM kovra_pcp.hist_bloqueio_lote_entrada h");
  s << QStringLiteral("                     WHERE h.id_lote_entrada = le.id_lote_entrada");
  s << QStringLiteral("                     ORDER BY h.data_operacao DESC LIMIT 1), 0) <> 1");
  s << QStringLiteral("      AND (:INCLUIR_DEVOLUCAO = 1 OR (pl.id_parametro_lote IS NOT NULL");
  s << QStringLiteral("           AND COALESCE(pl.sobra_producao, 0) <> 1 AND COALESCE(pl.permiti_expedir_sobra, 0) <> 1");
  s << QStringLiteral("           AND le.id_item_lote_devolucao IS NULL))");
  s << QStringLiteral("      AND ((c.id_campanha > 0 AND EXISTS (SELECT 1 FROM kovra.clausula_in ci");
  s << QStringLiteral("                                            WHERE ci.chave = 97 AND ci.numero = le.id_lote_entrada))");
  s << QStringLiteral("        OR (c.id_campanha <= 0 AND NOT EXISTS (SELECT 1 FROM kovra.clausula_in ci");
  s << QStringLiteral("                                                WHERE ci.chave = 97 AND ci.numero = le.id_lote_entrada))))");
  if (agrupar) {
    s << QStringLiteral(" SELECT u.data, COUNT(*) AS qtde_etiqueta, SUM(u.peso) AS peso_total");
    s << QStringLiteral("   FROM unidades u CROSS JOIN criterio c");
    s << QStringLiteral("  WHERE u.data >= c.data_inicial AND u.data < :DATA_BASE");
    s << QStringLiteral("  GROUP BY u.data ORDER BY u.data");
  } else {
    s << QStringLiteral(" SELECT u.data, u.numero_caixa AS etiqueta, u.peso");
    s << QStringLiteral("   FROM unidades u WHERE u.data = :DATA ORDER BY u.numero_caixa");
  }
  return s;
}
}  // namespace

void TF_MensagemExpedicaoNovoDetalheEtiqueta::carregar(const ContextoDetalheEtiqueta& c) {
  m_contexto = c;
  qint64 empresa = empresaMensagens();
  QVariant incluir = valorUnico(PRG_EXPEDICAO + QStringLiteral(" SELECT COALESCE(incluir_devolucao_peps, 0) FROM kovra_ven.parametros"
                                                     " WHERE codigo_empresa = :EMPRESA"),
                                {{QStringLiteral("EMPRESA"), empresa}});
  m_datas->fechar();
  m_datas->SQL = sqlUnidadesAnteriores(true);
  m_datas->param(QStringLiteral("PEDIDO"), c.sequencialPedido);
  m_datas->param(QStringLiteral("PRODUTO"), c.sequencialProduto);
  m_datas->param(QStringLiteral("HABILITA_PEPS"), c.habilitaPeps ? 1 : 0);
  m_datas->param(QStringLiteral("EMPRESA"), empresa);
  m_datas->param(QStringLiteral("INCLUIR_DEVOLUCAO"), incluir.toInt());
  m_datas->param(QStringLiteral("DATA_BASE"), QDateTime(c.dataBase.isValid() ? c.dataBase : QDate(1899, 1, 1), QTime(0, 0)));
  m_datas->titulos = {{QStringLiteral("DATA"), QStringLiteral("Data")},
                      {QStringLiteral("QTDE_ETIQUETA"), QStringLiteral("Qtde Etiqueta")},
                      {QStringLiteral("PESO_TOTAL"), QStringLiteral("Peso Total")}};
  m_datas->abrir();
  m_etiquetas->SQL = sqlUnidadesAnteriores(false);
  m_etiquetas->parametros = m_datas->parametros;
  m_etiquetas->titulos = {{QStringLiteral("DATA"), QStringLiteral("Data")},
                          {QStringLiteral("ETIQUETA"), QStringLiteral("Etiqueta")},
                          {QStringLiteral("PESO"), QStringLiteral("Peso")}};
  mostrarEtiquetasDaData();
}

void TF_MensagemExpedicaoNovoDetalheEtiqueta::mostrarEtiquetasDaData() {
  m_etiquetas->fechar();
  if (m_datas->vazio()) return;
  m_etiquetas->param(QStringLiteral("DATA"), m_datas->campo(QStringLiteral("DATA")));
  m_etiquetas->abrir();
}

// --- Entry operations --------------------------------------------------------------------------
namespace {

// While a station is open a message window is kept for its next message or question, over the same
// window: a station shows one at every label refused, and building and destroying the window each
// time cost more than the rest of the refusal on the station's side. The window goes when the
// station's registration ends. A message shown while the kept one is up (from its "&Detalhes"), or
// with no station open, gets a window of its own.
int mostrarNaJanela(const std::function<void(TF_MensagemExpedicaoNovo&)>& preparar) {
  JanelaGuardada& g = janelaGuardada();
  QWidget* pai = QApplication::activeWindow();
  if (registrosEstacao().empty() || g.emUso) {
    TF_MensagemExpedicaoNovo d(pai);
    preparar(d);
    return d.mostrar();
  }
  const quint64 registro = registrosEstacao().back().first;
  if (g.janela && (g.registro != registro || g.janela->parentWidget() != pai)) delete g.janela.data();
  if (!g.janela) {
    g.janela = new TF_MensagemExpedicaoNovo(pai);
    g.registro = registro;
  }
  const QPointer<TF_MensagemExpedicaoNovo> janela = g.janela;
  const QScopedValueRollback<bool> emUso(g.emUso, true);
  preparar(*janela);
  return janela->mostrar();
}

int perguntar(int id, int altura, const QString& texto, const QString& rotulo, const QList<OpcaoMensagem>& opcoes,
              bool enterFecha = false) {
  return mostrarNaJanela(
      [&](TF_MensagemExpedicaoNovo& d) { d.prepararPergunta(id, altura, texto, rotulo, opcoes, enterFecha); });
}
}  // namespace

void mostrarMensagemExpedicao(const QString& texto, int tamanhoFonte, bool multiLinha, bool detalhes) {
  mostrarNaJanela([&](TF_MensagemExpedicaoNovo& d) { d.prepararMensagem(texto, tamanhoFonte, multiLinha, detalhes); });
}

void recusarExpedicao(const QString& texto, int tamanhoFonte, bool multiLinha, bool detalhes) {
  Database1().desfazerTransacaoAberta();
  mostrarMensagemExpedicao(texto, tamanhoFonte, multiLinha, detalhes);
  abortar();
}

int perguntarLimiteMaximo(bool porPeso) {
  const QString texto = porPeso ? QStringLiteral("O peso desse produto ultrapassou o limite máximo! ")
                                : QStringLiteral("A quantidade desse produto ultrapassou o limite máximo! ");
  const int tag = perguntar(2, 320, texto, QStringLiteral("Opções :"),
                            {{QStringLiteral("Não aceita o produto e Continua ?"), 1},
                             {QStringLiteral("Não aceita o produto e Encerra ?"), 2},
                             {QStringLiteral("Aceita o produto e Encerra ?"), 3}});
  return respostaPergunta(PerguntaExpedicao::LimiteMaximo, tag);
}

bool perguntarLimiteMinimo() {
  const int tag = perguntar(3, 250, QStringLiteral("O peso desse produto atingiu o limite mínimo ! "), {},
                            {{QStringLiteral("Deseja Continuar ?"), 0}, {QStringLiteral("Deseja Encerrar ?"), 1}});
  return respostaPergunta(PerguntaExpedicao::LimiteMinimo, tag) != 0;
}

bool perguntarTrocaProduto() {
  const int tag = perguntar(4, 280, QStringLiteral("Este produto não pertence a este Pedido !"), {},
                            {{QStringLiteral("Deseja Cancelar ?"), 0},
                             {QStringLiteral("Deseja substituir este produto por outro ?"), 1}},
                            true);
  return respostaPergunta(PerguntaExpedicao::TrocaProduto, tag) != 0;
}

bool perguntarLiberacaoQuantidade() {
  const int tag = perguntar(5, 280, QStringLiteral("A quantidade total desse produto já foi atingida !"), {},
                            {{QStringLiteral("Deseja Cancelar ?"), 0},
                             {QStringLiteral("Deseja liberar expedição deste produto ?"), 1}});
  return respostaPergunta(PerguntaExpedicao::LiberacaoQuantidade, tag) != 0;
}

int perguntarPesoForaLimite() {
  const QVariant exibe = valorUnico(PRG_EXPEDICAO + QStringLiteral(" SELECT COALESCE(exibe_opcao_nao_aceita_encerra, 0)"
                                                         "   FROM kovra_ven.parametros WHERE codigo_empresa = :EMPRESA"),
                                    {{QStringLiteral("EMPRESA"), empresaMensagens()}});
  QList<OpcaoMensagem> opcoes{{QStringLiteral("Não aceita o produto e Continua ?"), 1}};
  if (exibe.toInt() == 1) opcoes << OpcaoMensagem{QStringLiteral("Não aceita o produto e Encerra ?"), 2};
  opcoes << OpcaoMensagem{QStringLiteral("Aceita o produto e Continua ?"), 3};
  const int tag = perguntar(6, 320, QStringLiteral("Peso menor que o mínimo ou maior que o máximo permitido! "), {},
                            opcoes);
  return respostaPergunta(PerguntaExpedicao::PesoForaLimite, tag);
}

bool avisarProdutoDiferente() {
  const int tag = perguntar(7, 240, QStringLiteral("O produto lido na etiqueta é diferente do informado"), {},
                            {{QStringLiteral("Retorna"), 0}});
  return respostaPergunta(PerguntaExpedicao::ProdutoDiferente, tag) != 0;
}

int perguntarCargaMaxima() {
  const int tag = perguntar(8, 320, QStringLiteral("Peso da carga atingiu a Capacidade do veículo"), {},
                            {{QStringLiteral("Voltar"), 1}, {QStringLiteral("Liberar carga"), 2}});
  return respostaPergunta(PerguntaExpedicao::CargaMaxima, tag);
}

int perguntarErrosArquivo() {
  const int tag = perguntar(9, 320, QStringLiteral("O Arquivo importado possue erros !"), {},
                            {{QStringLiteral("Exibir relatório de erros ?"), 1},
                             {QStringLiteral("Cancelar operação ?"), 2}});
  return respostaPergunta(PerguntaExpedicao::ErrosArquivo, tag);
}

}  // namespace kovra
