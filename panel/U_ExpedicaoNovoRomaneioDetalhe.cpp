/*
 * Builds and runs the manifest detail editor: a header tab of fields bound to the list's current
 * manifest row, an orders tab and an editable tab of national sanitary certificates. Field widgets
 * are registered by column name in m_widgets (and editable ones in m_colunas); definir writes a
 * column and mirrors it on its widget, while mostrarValor and atualizarTela copy the row onto the
 * widgets under the m_atualizando guard so the change handlers do not write back. editarRomaneio
 * installs the validation hook and opens the record; the first aoMostrar then runs prepararTela,
 * which reads the company settings, shows or hides field groups, fills the lists and sets
 * defaults. Saving writes the manifest through the base form, then settles the current certificate
 * row and closes the dialog.
 */
#include "panel/U_ExpedicaoNovoRomaneioDetalhe.h"

#include <QComboBox>
#include <QToolBar>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "forms/C_PesquisaGlobal.h"
#include "forms/Formatacao.h"
#include "forms/U_Verifica_Senha.h"
#include "foundation/Dialogos.h"
#include "foundation/Erros.h"
#include "foundation/U_Datamodule_Library.h"
#include "integrations/Webhooks_API_Expedicao.h"

namespace kovra {

namespace {
// Prefixed to every statement this file sends, so each query carries the same tag.
const QString PRG = QStringLiteral("/*PRG #7918*/");
// Shared by the date fields' display and the first pattern they try when read back.
const QString FormatoDataHora = QStringLiteral("dd/MM/yyyy HH:mm:ss");

// Empty when the value does not hold a code; romaneio() and empresa() turn that into 0.
std::optional<qint64> codigo(const QVariant& v) { return codigoDe(v); }

// An invalid, null or blank-text value becomes an empty QVariant, so a caller can test isValid()
// alone; prepararTela does this for the default carrier.
QVariant nuloSeVazio(const QVariant& v) {
  if (!v.isValid() || v.isNull() || v.toString().trimmed().isEmpty()) return {};
  return v;
}

// The certificate grid: only the certificate column is typed in; typing it posts and writes the row.
class ModeloCertificados : public QIdentityProxyModel {
 public:
  ModeloCertificados(TF_ExpedicaoNovoRomaneioDetalhe* ed) : QIdentityProxyModel(ed), m_ed(ed) {}
  // Only the certificate column becomes editable, and only when the form is not opened read-only
  // (NO_Update); every other cell keeps the source's flags.
  Qt::ItemFlags flags(const QModelIndex& i) const override {
    Qt::ItemFlags f = QIdentityProxyModel::flags(i);
    if (i.isValid() && m_ed->Q_Certificado->campoDaColuna(i.column()) == QLatin1String("CERTIFICADO_SANITARIO_NACIONAL") &&
        !m_ed->NO_Update)
      f |= Qt::ItemIsEditable;
    return f;
  }
  // The editor is given the displayed text as its starting value, so it opens with what the cell
  // shows.
  QVariant data(const QModelIndex& i, int role) const override {
    if (role == Qt::EditRole) role = Qt::DisplayRole;
    return QIdentityProxyModel::data(i, role);
  }
  // Moves the dataset to the edited row before writing, since the field is set on the current
  // record; the trimmed text is stored and gravarCertificado runs at once, so each edit is
  // persisted on commit.
  bool setData(const QModelIndex& i, const QVariant& v, int role) override {
    if (role != Qt::EditRole || !i.isValid()) return false;
    bool ok = false;
    protegido([&] {
      ConjuntoDados* q = m_ed->Q_Certificado;
      if (q->registroAtual() != i.row()) q->irPara(i.row());
      q->definirCampo(QStringLiteral("CERTIFICADO_SANITARIO_NACIONAL"), v.toString().trimmed());
      m_ed->gravarCertificado();
      // Set last, so setData returns true only when every step in the block ran.
      ok = true;
    });
    return ok;
  }

 private:
  TF_ExpedicaoNovoRomaneioDetalhe* m_ed;
};
}  // namespace

// Translates the container mask from its stored form into a Qt input mask. Only the first ';' part
// is the mask; a third part supplies the blank character (its first letter), otherwise '_'.
// Example: "LLLL 000000-0;1;_" gives "AAAA 999999-9;_": each L becomes A, each 0 becomes 9, and
// the space and '-' pass through since they are not Qt mask characters.
QString mascaraQt(const QString& mascaraErp) {
  if (mascaraErp.trimmed().isEmpty()) return {};
  const QStringList partes = mascaraErp.split(QLatin1Char(';'));
  const QString m = partes.value(0);
  const QString brancos = partes.size() > 2 && !partes[2].isEmpty() ? partes[2].left(1) : QStringLiteral("_");
  static const QString especiais = QStringLiteral("AaNnXx90DdHhBb#><![]{}\\");
  QString r;
  for (int i = 0; i < m.size(); ++i) {
    const QChar c = m[i];
    // Writes a character as a literal; one Qt treats as a mask character is escaped with a
    // backslash, so a literal 'X' in the stored mask comes out as "\X".
    auto literal = [&r](QChar x) {
      if (especiais.contains(x)) r += QLatin1Char('\\');
      r += x;
    };
    switch (c.unicode()) {
      case '\\':
        // A backslash escapes the next character, which is then emitted as a literal; a trailing
        // backslash is dropped.
        if (i + 1 < m.size()) literal(m[++i]);
        break;
      case '!': break;  // leading blanks trimmed: no counterpart, nothing to write
      case '>': r += QLatin1Char('>'); break;
      case '<':
        // The pair "<>" becomes Qt's '!' (case conversion off) and consumes both characters; a
        // lone '<' stays as it is.
        if (i + 1 < m.size() && m[i + 1] == QLatin1Char('>')) {
          r += QLatin1Char('!');
          ++i;
        } else {
          r += QLatin1Char('<');
        }
        break;
      case 'L': r += QLatin1Char('A'); break;
      case 'l': r += QLatin1Char('a'); break;
      case 'A': r += QLatin1Char('N'); break;
      case 'a': r += QLatin1Char('n'); break;
      case 'C': r += QLatin1Char('X'); break;
      case 'c': r += QLatin1Char('x'); break;
      // The digit placeholders swap: '0' is written as '9' and '9' as '0'.
      case '0': r += QLatin1Char('9'); break;
      case '9': r += QLatin1Char('0'); break;
      case '#': r += QLatin1Char('#'); break;
      default: literal(c);
    }
  }
  // The blank character is appended after ';' whether or not the stored mask had one.
  return r + QLatin1Char(';') + brancos;
}

// The base form supplies ToolBar1, B_Novo and Novo1; the screen is built here, so every widget
// pointer exists before the first show.
TF_ExpedicaoNovoRomaneioDetalhe::TF_ExpedicaoNovoRomaneioDetalhe(QWidget* pai) : TF_DetailGrid2(pai) {
  setObjectName(QStringLiteral("F_ExpedicaoNovoRomaneioDetalhe"));
  setWindowTitle(QStringLiteral("Detalhes Romaneio"));
  // The manifest list takes no new rows from here (a tool-bar widget hides through its action).
  for (QAction* a : ToolBar1->actions())
    if (ToolBar1->widgetForAction(a) == B_Novo) a->setVisible(false);
  // Hidden and disabled both, so the menu item cannot be reached through its shortcut either.
  Novo1->setVisible(false);
  Novo1->setEnabled(false);
  montarTela();
  resize(860, 620);
}

TF_ExpedicaoNovoRomaneioDetalhe::~TF_ExpedicaoNovoRomaneioDetalhe() = default;

// 0 when no row is current or the column holds no code; the queries bind this value, so they then
// return no rows.
qint64 TF_ExpedicaoNovoRomaneioDetalhe::romaneio() const {
  return codigo(valor(QStringLiteral("SEQUENCIAL_ROMANEIO"))).value_or(0);
}

qint64 TF_ExpedicaoNovoRomaneioDetalhe::empresa() const {
  return codigo(valor(QStringLiteral("CODIGO_EMPRESA"))).value_or(0);
}

// An empty QVariant when MainTable is missing, closed or empty, so readers never touch a record
// that is not there.
QVariant TF_ExpedicaoNovoRomaneioDetalhe::valor(const QString& campo) const {
  if (!MainTable || !MainTable->ativo() || MainTable->vazio()) return {};
  return MainTable->campo(campo);
}

// Writes only while the record is in edit or insert state; in any other state the call is ignored
// and the widget is not touched. The widget is found by the upper-cased column name, matching the
// keys montarTela registers.
void TF_ExpedicaoNovoRomaneioDetalhe::definir(const QString& campo, const QVariant& v) {
  if (!MainTable || !MainTable->ativo()) return;
  const auto e = MainTable->estado();
  if (e != ConjuntoDados::Estado::Edicao && e != ConjuntoDados::Estado::Insercao) return;
  MainTable->definirCampo(campo, v);
  if (QWidget* w = m_widgets.value(campo.toUpper())) mostrarValor(w, v);
}

void TF_ExpedicaoNovoRomaneioDetalhe::mostrarValor(QWidget* w, const QVariant& v) {
  // The flag tells the field handlers that the change comes from the record, so they do not write
  // it back.
  m_atualizando = true;
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    // Combo entries keep their code as a string; a null value looks for the empty entry, such as
    // the blank first state in CB_UF.
    int i = c->findData(v.isNull() ? QVariant(QString()) : QVariant(v.toString()));
    if (i < 0 && !v.isNull() && !v.toString().isEmpty()) {
      // A value the list does not offer is shown as it is, so nothing is lost.
      c->addItem(v.toString(), v.toString());
      i = c->count() - 1;
    }
    // When nothing matches and the value is empty, i stays -1 and the combo shows no selection.
    c->setCurrentIndex(i);
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    // Date fields are marked with the kovra_data property; their value is shown in
    // FormatoDataHora, and a null or unreadable date shows as blank.
    if (w->property("kovra_data").toBool()) {
      const QDateTime d = v.toDateTime();
      e->setText(v.isNull() || !d.isValid() ? QString() : d.toString(FormatoDataHora));
    } else {
      e->setText(v.isNull() ? QString() : v.toString());
    }
  }
  m_atualizando = false;
}

// Refreshes every registered widget, read-only name fields included, from the current row; nothing
// happens without a row.
void TF_ExpedicaoNovoRomaneioDetalhe::atualizarTela() {
  if (!MainTable || !MainTable->ativo() || MainTable->vazio()) return;
  for (auto it = m_widgets.begin(); it != m_widgets.end(); ++it) mostrarValor(it.value(), MainTable->campo(it.key()));
}

QLineEdit* TF_ExpedicaoNovoRomaneioDetalhe::campoTexto(const QString& campo, QWidget* pai, std::function<void()> aoSair) {
  auto* e = new QLineEdit(pai);
  e->setObjectName(QStringLiteral("E_") + campo);
  // Registered both ways: by column for display and focus, and by widget in m_colunas.
  m_widgets.insert(campo, e);
  m_colunas.insert(e, campo);
  // textEdited fires only on typing, so each keystroke is written to the record while setText in
  // mostrarValor writes nothing back.
  connect(e, &QLineEdit::textEdited, this, [this, campo](const QString& t) {
    protegido([&] {
      if (!m_atualizando && !NO_Update) definir(campo, t);
    });
  });
  // The optional leave step (a code lookup such as sairTransportadora) runs when the field is
  // left.
  if (aoSair) definirValidacaoSaida(e, std::move(aoSair));
  return e;
}

QLineEdit* TF_ExpedicaoNovoRomaneioDetalhe::campoData(const QString& campo, QWidget* pai) {
  auto* e = new QLineEdit(pai);
  e->setObjectName(QStringLiteral("E_") + campo);
  e->setProperty("kovra_data", true);
  e->setPlaceholderText(QStringLiteral("dd/mm/aaaa hh:mm:ss"));
  m_widgets.insert(campo, e);
  m_colunas.insert(e, campo);
  // The typed date is checked and written when the field is left (and before saving).
  definirValidacaoSaida(e, [this, e, campo] {
    if (NO_Update) return;
    const QString t = e->text().trimmed();
    QVariant novo;
    if (!t.isEmpty()) {
      QDateTime d = QDateTime::fromString(t, FormatoDataHora);
      if (!d.isValid()) d = QDateTime::fromString(t, QStringLiteral("dd/MM/yyyy HH:mm"));
      if (!d.isValid()) {
        const auto so = lerData(t);
        if (so) d = QDateTime(*so, QTime(0, 0));
      }
      // Called before anything is written, so an unreadable text never reaches the record through
      // this step.
      if (!d.isValid()) {
        erro(QStringLiteral("Data inválida! Use o formato dd/mm/aaaa hh:mm:ss."));
        abortar();
      }
      novo = d;
    }
    const QVariant atual = valor(campo);
    // Writes only when nullness changes or the moment differs, so leaving an unchanged field does
    // not touch the record.
    if (novo.isNull() != atual.isNull() || (!novo.isNull() && novo.toDateTime() != atual.toDateTime())) definir(campo, novo);
    // Shows the stored value again, so what was typed is redisplayed in the full format.
    mostrarValor(e, valor(campo));
  });
  return e;
}

QComboBox* TF_ExpedicaoNovoRomaneioDetalhe::campoLista(const QString& campo, QWidget* pai) {
  auto* c = new QComboBox(pai);
  c->setObjectName(QStringLiteral("CB_") + campo);
  m_widgets.insert(campo, c);
  m_colunas.insert(c, campo);
  // activated fires only on a user choice; an entry with empty data (the blank state) stores null
  // instead of an empty string.
  connect(c, &QComboBox::activated, this, [this, c, campo](int i) {
    protegido([&] {
      if (m_atualizando || NO_Update) return;
      const QVariant d = c->itemData(i);
      definir(campo, d.toString().isEmpty() ? QVariant() : d);
    });
  });
  return c;
}

// Registered for display and focus lookup but not in m_colunas and with no handlers; it is filled
// only by mostrarValor, such as the carrier's name next to its code.
QLineEdit* TF_ExpedicaoNovoRomaneioDetalhe::campoSomenteLeitura(const QString& campo, QWidget* pai) {
  auto* e = new QLineEdit(pai);
  e->setObjectName(QStringLiteral("E_") + campo);
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
  m_widgets.insert(campo, e);
  return e;
}

QToolButton* TF_ExpedicaoNovoRomaneioDetalhe::botaoPesquisa(const QString& nome, QWidget* pai, std::function<void()> acao) {
  // The button never takes focus, so clicking it leaves focus on the field beside it; the action
  // runs inside protegido.
  auto* b = new QToolButton(pai);
  b->setObjectName(nome);
  b->setText(QStringLiteral("..."));
  b->setToolTip(QStringLiteral("Pesquisar"));
  b->setFocusPolicy(Qt::NoFocus);
  connect(b, &QToolButton::clicked, this, [acao = std::move(acao)] { protegido(acao); });
  return b;
}

// clear and addItem can move the current index, so the guard covers the refill.
void TF_ExpedicaoNovoRomaneioDetalhe::preencherLista(QComboBox* c, const QList<QPair<QString, QVariant>>& itens) {
  m_atualizando = true;
  c->clear();
  for (const auto& [texto, dado] : itens) c->addItem(texto, dado);
  m_atualizando = false;
}

// Lays out three tabs. The header tab uses a four-column grid (label, field, label, field) with
// linha counting the rows; the orders and certificates tabs each hold a grid view over their own
// dataset.
void TF_ExpedicaoNovoRomaneioDetalhe::montarTela() {
  auto* raiz = new QVBoxLayout(corpo());
  raiz->setContentsMargins(6, 6, 6, 6);
  PageControl = new QTabWidget(corpo());
  PageControl->setObjectName(QStringLiteral("PageControl"));
  raiz->addWidget(PageControl);

  // --- The header ---
  TS_Romaneio = new QWidget;
  TS_Romaneio->setObjectName(QStringLiteral("TS_Romaneio"));
  PageControl->addTab(TS_Romaneio, QStringLiteral("&Romaneio"));
  auto* g = new QGridLayout(TS_Romaneio);
  auto* pg = TS_Romaneio;
  // Both validators are owned by the form and shared. Codes take up to 18 digits, which fits a
  // qint64; quantities an optional minus sign and up to 9 digits, which fits an int.
  const auto digitos = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,18}")), this);
  const auto quantidade = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,9}")), this);
  int linha = 0;
  auto rotulo = [&](const QString& texto, QWidget* campo) {
    auto* l = new QLabel(texto, pg);
    l->setBuddy(campo);
    return l;
  };
  // A code field with its search button and the read-only name beside it.
  auto codigoNome = [&](const QString& texto, QLineEdit* codigoCampo, QToolButton* busca, QLineEdit* nome, int col) {
    codigoCampo->setValidator(digitos);
    codigoCampo->setMaximumWidth(90);
    auto* h = new QHBoxLayout;
    h->addWidget(codigoCampo);
    h->addWidget(busca);
    if (nome) h->addWidget(nome, 1);
    else h->addStretch(1);
    auto* l = rotulo(texto, codigoCampo);
    g->addWidget(l, linha, col);
    g->addLayout(h, linha, col + 1);
    return l;
  };

  E_Romaneio = campoSomenteLeitura(QStringLiteral("SEQUENCIAL_ROMANEIO"), pg);
  E_Regiao = campoSomenteLeitura(QStringLiteral("REGIAO_NOME"), pg);
  g->addWidget(new QLabel(QStringLiteral("Romaneio"), pg), linha, 0);
  g->addWidget(E_Romaneio, linha, 1);
  g->addWidget(new QLabel(QStringLiteral("Região"), pg), linha, 2);
  g->addWidget(E_Regiao, linha, 3);
  ++linha;
  E_Data = campoData(QStringLiteral("DATA"), pg);
  E_DataSaida = campoData(QStringLiteral("DATA_SAIDA"), pg);
  g->addWidget(rotulo(QStringLiteral("Data"), E_Data), linha, 0);
  g->addWidget(E_Data, linha, 1);
  g->addWidget(rotulo(QStringLiteral("Data Saída"), E_DataSaida), linha, 2);
  g->addWidget(E_DataSaida, linha, 3);
  ++linha;
  E_Placa = campoTexto(QStringLiteral("PLACA_VEICULO"), pg);
  E_Placa->setMaxLength(10);
  CB_UF = campoLista(QStringLiteral("UF_PLACA"), pg);
  B_PesqUF = botaoPesquisa(QStringLiteral("B_PesqUF"), pg, [this] { pesquisarUF(); });
  E_Marca = campoTexto(QStringLiteral("MARCA_VEICULO"), pg);
  {
    auto* h = new QHBoxLayout;
    h->addWidget(E_Placa);
    h->addWidget(new QLabel(QStringLiteral("UF"), pg));
    h->addWidget(CB_UF);
    h->addWidget(B_PesqUF);
    g->addWidget(rotulo(QStringLiteral("Placa Veículo"), E_Placa), linha, 0);
    g->addLayout(h, linha, 1);
    g->addWidget(rotulo(QStringLiteral("Marca"), E_Marca), linha, 2);
    g->addWidget(E_Marca, linha, 3);
  }
  ++linha;
  CB_TipoTransporte = campoLista(QStringLiteral("TIPO_TRANSPORTE"), pg);
  preencherLista(CB_TipoTransporte, {{QStringLiteral("Terceiros"), QStringLiteral("TE")},
                                     {QStringLiteral("Próprio"), QStringLiteral("PR")}});
  CB_Frete = campoLista(QStringLiteral("FRETE"), pg);
  preencherLista(CB_Frete, {{QStringLiteral("Emitente"), QStringLiteral("E")},
                            {QStringLiteral("Destinatário"), QStringLiteral("D")}});
  g->addWidget(rotulo(QStringLiteral("Transporte"), CB_TipoTransporte), linha, 0);
  g->addWidget(CB_TipoTransporte, linha, 1);
  g->addWidget(rotulo(QStringLiteral("Frete por Conta"), CB_Frete), linha, 2);
  g->addWidget(CB_Frete, linha, 3);
  ++linha;
  CB_ModalidadeFrete = campoLista(QStringLiteral("CODIGO_MODALIDADE_FRETE"), pg);
  g->addWidget(rotulo(QStringLiteral("Modalidade Frete"), CB_ModalidadeFrete), linha, 0);
  g->addWidget(CB_ModalidadeFrete, linha, 1, 1, 3);
  ++linha;
  E_Transportadora = campoTexto(QStringLiteral("SEQUENCIAL_TRANSPORTADORA"), pg, [this] { sairTransportadora(); });
  B_PesqTransportadora = botaoPesquisa(QStringLiteral("B_PesqTransportadora"), pg, [this] { pesquisarTransportadora(); });
  E_NomeTransportadora = campoSomenteLeitura(QStringLiteral("RAZAO_SOCIAL_TRANSPORTADORA"), pg);
  codigoNome(QStringLiteral("Transportadora"), E_Transportadora, B_PesqTransportadora, E_NomeTransportadora, 0);
  E_CtePedido = campoTexto(QStringLiteral("ID_CTE_PEDIDO"), pg, [this] { sairCtePedido(); });
  B_PesqCtePedido = botaoPesquisa(QStringLiteral("B_PesqCtePedido"), pg, [this] { pesquisarCtePedido(); });
  L_CtePedido = codigoNome(QStringLiteral("Pedido CT-e"), E_CtePedido, B_PesqCtePedido, nullptr, 2);
  ++linha;
  E_Motorista = campoTexto(QStringLiteral("CODIGO_MOTORISTA"), pg, [this] { sairMotorista(); });
  B_PesqMotorista = botaoPesquisa(QStringLiteral("B_PesqMotorista"), pg, [this] { pesquisarMotorista(); });
  E_NomeMotorista = campoSomenteLeitura(QStringLiteral("MOTORISTA_NOME"), pg);
  codigoNome(QStringLiteral("Motorista"), E_Motorista, B_PesqMotorista, E_NomeMotorista, 0);
  E_Veiculo = campoTexto(QStringLiteral("CODIGO_VEICULO"), pg, [this] { sairVeiculo(); });
  B_PesqVeiculo = botaoPesquisa(QStringLiteral("B_PesqVeiculo"), pg, [this] { pesquisarVeiculo(); });
  E_DescricaoVeiculo = campoSomenteLeitura(QStringLiteral("VEICULO_DESCRICAO"), pg);
  codigoNome(QStringLiteral("Veículo"), E_Veiculo, B_PesqVeiculo, E_DescricaoVeiculo, 2);
  ++linha;
  E_Entregador1 = campoTexto(QStringLiteral("CODIGO_ENTREGADOR"), pg, [this] { sairEntregador1(); });
  B_PesqEntregador1 = botaoPesquisa(QStringLiteral("B_PesqEntregador1"), pg, [this] { pesquisarEntregador(1); });
  E_NomeEntregador1 = campoSomenteLeitura(QStringLiteral("ENTREGADOR_NOME"), pg);
  codigoNome(QStringLiteral("Entregador 1"), E_Entregador1, B_PesqEntregador1, E_NomeEntregador1, 0);
  E_Entregador2 = campoTexto(QStringLiteral("CODIGO_ENTREGADOR2"), pg, [this] { sairEntregador2(); });
  B_PesqEntregador2 = botaoPesquisa(QStringLiteral("B_PesqEntregador2"), pg, [this] { pesquisarEntregador(2); });
  E_NomeEntregador2 = campoSomenteLeitura(QStringLiteral("ENTREGADOR_NOME2"), pg);
  codigoNome(QStringLiteral("Entregador 2"), E_Entregador2, B_PesqEntregador2, E_NomeEntregador2, 2);
  ++linha;
  // The four seal fields share one leave step.
  E_Lacre = campoTexto(QStringLiteral("NUMERO_LACRE"), pg, [this] { sairLacre(); });
  E_LacreAgencia = campoTexto(QStringLiteral("NUMERO_LACRE_AGENCIA"), pg, [this] { sairLacre(); });
  g->addWidget(rotulo(QStringLiteral("Lacre"), E_Lacre), linha, 0);
  g->addWidget(E_Lacre, linha, 1);
  g->addWidget(rotulo(QStringLiteral("Lacre Agência"), E_LacreAgencia), linha, 2);
  g->addWidget(E_LacreAgencia, linha, 3);
  ++linha;
  E_HorarioLacre = campoData(QStringLiteral("HORARIO_LACRE"), pg);
  E_NumeroCertificado = campoTexto(QStringLiteral("NUMERO_CERTIFICADO"), pg);
  g->addWidget(rotulo(QStringLiteral("Horário Lacre"), E_HorarioLacre), linha, 0);
  g->addWidget(E_HorarioLacre, linha, 1);
  g->addWidget(rotulo(QStringLiteral("Numero Certificado"), E_NumeroCertificado), linha, 2);
  g->addWidget(E_NumeroCertificado, linha, 3);
  ++linha;
  E_LacreNavio = campoTexto(QStringLiteral("LACRE_NAVIO"), pg, [this] { sairLacre(); });
  E_LacreInspecao = campoTexto(QStringLiteral("LACRE_INSPECAO"), pg, [this] { sairLacre(); });
  L_LacreNavio = rotulo(QStringLiteral("Lacre Navio"), E_LacreNavio);
  L_LacreInspecao = rotulo(QStringLiteral("Lacre Inspeção"), E_LacreInspecao);
  g->addWidget(L_LacreNavio, linha, 0);
  g->addWidget(E_LacreNavio, linha, 1);
  g->addWidget(L_LacreInspecao, linha, 2);
  g->addWidget(E_LacreInspecao, linha, 3);
  ++linha;
  E_QtdeGanchos = campoTexto(QStringLiteral("QUANTIDADE_GANCHO"), pg);
  E_QtdeGanchos->setValidator(quantidade);
  E_QtdePallet = campoTexto(QStringLiteral("QUANTIDADE_PALLET"), pg);
  E_QtdePallet->setValidator(quantidade);
  g->addWidget(rotulo(QStringLiteral("Qtde. Ganchos"), E_QtdeGanchos), linha, 0);
  g->addWidget(E_QtdeGanchos, linha, 1);
  g->addWidget(rotulo(QStringLiteral("Qtde. Pallet"), E_QtdePallet), linha, 2);
  g->addWidget(E_QtdePallet, linha, 3);
  ++linha;
  E_Container = campoTexto(QStringLiteral("NUMERO_CONTAINER"), pg);
  L_Container = rotulo(QStringLiteral("Número Container"), E_Container);
  E_Carregamento = campoTexto(QStringLiteral("CARREGAMENTO"), pg);
  L_Carregamento = rotulo(QStringLiteral("Carregamento"), E_Carregamento);
  g->addWidget(L_Container, linha, 0);
  g->addWidget(E_Container, linha, 1);
  g->addWidget(L_Carregamento, linha, 2);
  g->addWidget(E_Carregamento, linha, 3);
  ++linha;
  E_SetorEntrega = campoTexto(QStringLiteral("CODIGO_SETOR_ENTREGA"), pg, [this] { sairSetorEntrega(); });
  B_PesqSetor = botaoPesquisa(QStringLiteral("B_PesqSetor"), pg, [this] { pesquisarSetor(); });
  E_DescricaoSetor = campoSomenteLeitura(QStringLiteral("DESCRICAO_SETOR_ENTREGA"), pg);
  codigoNome(QStringLiteral("Setor Entrega"), E_SetorEntrega, B_PesqSetor, E_DescricaoSetor, 0);
  E_Pesagem = campoTexto(QStringLiteral("ID_PESAGEM"), pg, [this] { sairPesagem(); });
  B_PesqPesagem = botaoPesquisa(QStringLiteral("B_PesqPesagem"), pg, [this] { pesquisarPesagem(); });
  codigoNome(QStringLiteral("Pesagem"), E_Pesagem, B_PesqPesagem, nullptr, 2);
  ++linha;
  E_PlacaCarreta = campoTexto(QStringLiteral("PLACA_CARRETA"), pg);
  E_PlacaCarreta2 = campoTexto(QStringLiteral("PLACA_CARRETA2"), pg);
  g->addWidget(rotulo(QStringLiteral("Placa 1a Carreta"), E_PlacaCarreta), linha, 0);
  g->addWidget(E_PlacaCarreta, linha, 1);
  g->addWidget(rotulo(QStringLiteral("Placa 2a Carreta"), E_PlacaCarreta2), linha, 2);
  g->addWidget(E_PlacaCarreta2, linha, 3);
  ++linha;
  E_SeloNumero = campoTexto(QStringLiteral("SELO_FISCAL_NUMERO"), pg);
  E_SeloSerie = campoTexto(QStringLiteral("SELO_FISCAL_SERIE"), pg);
  E_SeloDigito = campoTexto(QStringLiteral("SELO_FISCAL_DIGITO"), pg);
  L_SeloFiscal = rotulo(QStringLiteral("Selo Fiscal"), E_SeloNumero);
  {
    auto* h = new QHBoxLayout;
    h->addWidget(E_SeloNumero, 2);
    L_SeloSerie = new QLabel(QStringLiteral("Serie"), pg);
    h->addWidget(L_SeloSerie);
    h->addWidget(E_SeloSerie, 1);
    h->addWidget(E_SeloDigito, 1);
    g->addWidget(L_SeloFiscal, linha, 0);
    g->addLayout(h, linha, 1, 1, 3);
  }
  // The stretch row below the last field keeps the rows packed at the top.
  g->setRowStretch(linha + 1, 1);
  g->setColumnStretch(1, 1);
  g->setColumnStretch(3, 1);
  // E_Data is set as the form's first tab field; the manifest number is read-only.
  FirstTabField = E_Data;

  // --- The orders ---
  TS_Pedidos = new QWidget;
  TS_Pedidos->setObjectName(QStringLiteral("TS_Pedidos"));
  PageControl->addTab(TS_Pedidos, QStringLiteral("&Pedidos"));
  auto* lp = new QVBoxLayout(TS_Pedidos);
  Q_Pedidos = new ConjuntoDados(this);
  Q_Pedidos->setObjectName(QStringLiteral("Q_Pedidos"));
  // valor_total sums each order's items: for unit type 'U' quantity times the product's gross
  // weight (0 when missing) times the unit price, otherwise quantity times price; an order without
  // items gives 0. Example: 10 of type 'U', weight 2.5, price 4 give 100.
  Q_Pedidos->SQL = {
      PRG + QStringLiteral(" SELECT p.sequencial_pedido, p.numero_pedido, p.data_chegada, c.cgc, c.nome_fantazia,"),
      QStringLiteral("        (SELECT COALESCE(sum(CASE WHEN ip.tipo_unidade_medida = 'U'"),
      QStringLiteral("                                  THEN ip.quantidade * COALESCE(pr.peso_bruto, 0) * ip.valor_unitario"),
      QStringLiteral("                                  ELSE ip.quantidade * ip.valor_unitario END), 0)"),
      QStringLiteral("           FROM kovra_ven.item_pedido ip"),
      QStringLiteral("           LEFT JOIN kovra_ven.produto pr ON pr.sequencial_produto = ip.sequencial_produto"),
      QStringLiteral("          WHERE ip.sequencial_pedido = p.sequencial_pedido) AS valor_total"),
      QStringLiteral("   FROM kovra_ven.pedido p"),
      QStringLiteral("   LEFT JOIN kovra_fin.cliente c ON c.codigo_cliente = p.codigo_cliente"),
      QStringLiteral("  WHERE p.sequencial_romaneio = :ROMANEIO"),
      QStringLiteral("  ORDER BY p.numero_pedido, p.sequencial_pedido")};
  Q_Pedidos->colunasVisiveis = {QStringLiteral("NUMERO_PEDIDO"), QStringLiteral("DATA_CHEGADA"), QStringLiteral("CGC"),
                                QStringLiteral("NOME_FANTAZIA"), QStringLiteral("VALOR_TOTAL")};
  Q_Pedidos->titulos = {{QStringLiteral("NUMERO_PEDIDO"), QStringLiteral("Pedido")},
                        {QStringLiteral("DATA_CHEGADA"), QStringLiteral("Chegada")},
                        {QStringLiteral("CGC"), QStringLiteral("C.N.P.J.")},
                        {QStringLiteral("NOME_FANTAZIA"), QStringLiteral("Cliente")},
                        {QStringLiteral("VALOR_TOTAL"), QStringLiteral("Valor Total")}};
  // Only VALOR_TOTAL gets a format and right alignment; an empty result for any other column or
  // role leaves the dataset's default.
  Q_Pedidos->formatador = [](const QString& campo, const QVariant& v, int role) -> QVariant {
    if (campo != QLatin1String("VALOR_TOTAL")) return {};
    if (role == Qt::DisplayRole) return formatarValor(v, QStringLiteral("#,###,###,##0.00"));
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  };
  // The manifest is bound when the query opens, so it must be reopened (as prepararTela does)
  // after the current row changes.
  Q_Pedidos->antesDeAbrir = [this](ConjuntoDados& q) { q.param(QStringLiteral("ROMANEIO"), romaneio()); };
  Grid_Pedidos = new QTableView(TS_Pedidos);
  Grid_Pedidos->setObjectName(QStringLiteral("Grid_Pedidos"));
  Grid_Pedidos->setModel(Q_Pedidos);
  Grid_Pedidos->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid_Pedidos->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid_Pedidos->horizontalHeader()->setStretchLastSection(true);
  lp->addWidget(Grid_Pedidos, 1);
  // The count is filled in by prepararTela after the query opens.
  L_QuantidadePedidos = new QLabel(QStringLiteral("Quantidade de Pedidos : "), TS_Pedidos);
  L_QuantidadePedidos->setObjectName(QStringLiteral("L_QuantidadePedidos"));
  lp->addWidget(L_QuantidadePedidos);

  // --- The national sanitary certificates ---
  TS_Certificado = new QWidget;
  TS_Certificado->setObjectName(QStringLiteral("TS_Certificado"));
  PageControl->addTab(TS_Certificado, QStringLiteral("Ce&rtificado Sanitário Nacional"));
  auto* lc = new QVBoxLayout(TS_Certificado);
  auto* barra = new QHBoxLayout;
  B_Adiciona = new QToolButton(TS_Certificado);
  B_Adiciona->setObjectName(QStringLiteral("B_Adiciona"));
  B_Adiciona->setText(QStringLiteral("Adiciona"));
  B_Exclui = new QToolButton(TS_Certificado);
  B_Exclui->setObjectName(QStringLiteral("B_Exclui"));
  B_Exclui->setText(QStringLiteral("Exclui"));
  barra->addWidget(B_Adiciona);
  barra->addWidget(B_Exclui);
  barra->addStretch();
  lc->addLayout(barra);
  Q_Certificado = new ConjuntoDados(this);
  Q_Certificado->setObjectName(QStringLiteral("Q_Certificado"));
  // NUMERO repeats the manifest number through the join, together with its carrier and date, for
  // display in the grid.
  Q_Certificado->SQL = {
      PRG + QStringLiteral(" SELECT c.id_romaneio_certificado, c.sequencial_romaneio, c.certificado_sanitario_nacional,"),
      QStringLiteral("        r.sequencial_romaneio AS numero, t.razao_social AS transportadora, r.data"),
      QStringLiteral("   FROM kovra_ven.romaneio_certificado c"),
      QStringLiteral("   LEFT JOIN kovra_ven.romaneio r ON r.sequencial_romaneio = c.sequencial_romaneio"),
      QStringLiteral("   LEFT JOIN kovra_ven.transportadora t ON t.sequencial_transportadora = r.sequencial_transportadora"),
      QStringLiteral("  WHERE c.sequencial_romaneio = :ROMANEIO"),
      QStringLiteral("  ORDER BY c.id_romaneio_certificado")};
  // Changes stay cached until aplicarAtualizacoes sends them with the statements below; updates
  // and deletes find the row by its id as first read (the OLD_ value).
  Q_Certificado->atualizacoesEmCache = true;
  Q_Certificado->objetoAtualizacao = AtualizacaoSQL{
      PRG + QStringLiteral(" UPDATE kovra_ven.romaneio_certificado"
                           " SET certificado_sanitario_nacional = :CERTIFICADO_SANITARIO_NACIONAL"
                           " WHERE id_romaneio_certificado = :OLD_ID_ROMANEIO_CERTIFICADO"),
      PRG + QStringLiteral(" INSERT INTO kovra_ven.romaneio_certificado"
                           " (id_romaneio_certificado, sequencial_romaneio, certificado_sanitario_nacional)"
                           " VALUES (:ID_ROMANEIO_CERTIFICADO, :SEQUENCIAL_ROMANEIO, :CERTIFICADO_SANITARIO_NACIONAL)"),
      PRG + QStringLiteral(" DELETE FROM kovra_ven.romaneio_certificado"
                           " WHERE id_romaneio_certificado = :OLD_ID_ROMANEIO_CERTIFICADO")};
  Q_Certificado->colunasVisiveis = {QStringLiteral("CERTIFICADO_SANITARIO_NACIONAL"), QStringLiteral("NUMERO"),
                                    QStringLiteral("TRANSPORTADORA"), QStringLiteral("DATA")};
  Q_Certificado->titulos = {{QStringLiteral("CERTIFICADO_SANITARIO_NACIONAL"), QStringLiteral("CSN")},
                            {QStringLiteral("NUMERO"), QStringLiteral("Número")},
                            {QStringLiteral("TRANSPORTADORA"), QStringLiteral("Transportadora")},
                            {QStringLiteral("DATA"), QStringLiteral("Data")}};
  Q_Certificado->antesDeAbrir = [this](ConjuntoDados& q) { q.param(QStringLiteral("ROMANEIO"), romaneio()); };
  Grid_Certificado = new QTableView(TS_Certificado);
  Grid_Certificado->setObjectName(QStringLiteral("Grid_Certificado"));
  // The proxy limits editing to the certificate column and writes each typed value; the dataset
  // stays the source model.
  Grid_Certificado->setModel(new ModeloCertificados(this));
  static_cast<QIdentityProxyModel*>(Grid_Certificado->model())->setSourceModel(Q_Certificado);
  Grid_Certificado->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::AnyKeyPressed);
  Grid_Certificado->horizontalHeader()->setStretchLastSection(true);
  // Adiciona1 and Exclui1 are attached to the grid as well as to its context menu, so they belong
  // to the grid and its popup.
  registrarGrade(Grid_Certificado);
  lc->addWidget(Grid_Certificado, 1);
  Grid_Certificado->addAction(Adiciona1);
  Grid_Certificado->addAction(Exclui1);
  auto* popup = new QMenu(Grid_Certificado);
  popup->addAction(Adiciona1);
  popup->addAction(Exclui1);
  Grid_Certificado->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Grid_Certificado, &QWidget::customContextMenuRequested, this,
          [this, popup](const QPoint& p) { popup->popup(Grid_Certificado->viewport()->mapToGlobal(p)); });
  connect(Adiciona1, &QAction::triggered, this, [this] { protegido([this] { adicionarCertificado(); }); });
  connect(Exclui1, &QAction::triggered, this, [this] { protegido([this] { excluirCertificado(); }); });
  connect(B_Adiciona, &QToolButton::clicked, this, [this] { protegido([this] { adicionarCertificado(); }); });
  connect(B_Exclui, &QToolButton::clicked, this, [this] { protegido([this] { excluirCertificado(); }); });
}

// Hands ValidaRomaneio which optional fields are shown and a way to focus a field by its column
// name.
TelaRomaneio TF_ExpedicaoNovoRomaneioDetalhe::telaRomaneio() {
  TelaRomaneio t;
  t.mostraPlaca = !E_Placa->isHidden();
  t.mostraCte = !E_CtePedido->isHidden();
  t.focar = [this](const QString& campo) { focar(campo); };
  return t;
}

// Always switches to the header tab; focus goes to the widget only when it is visible, enabled and
// takes focus, so read-only name fields are never focused.
void TF_ExpedicaoNovoRomaneioDetalhe::focar(const QString& campo) {
  QWidget* w = m_widgets.value(campo.toUpper());
  if (!w) return;
  PageControl->setCurrentWidget(TS_Romaneio);
  if (!w->isHidden() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) w->setFocus();
}

// Runs the edit of the list's current record through AlteraRegistro and returns its result. The
// list's previous antesDeGravar is put back by Devolver's destructor whenever this scope ends,
// even when AlteraRegistro throws; the QPointer skips the restore if the dataset was destroyed.
int TF_ExpedicaoNovoRomaneioDetalhe::editarRomaneio(ConjuntoDados* q) {
  // While the editor is open, the list's post step validates with what it shows.
  auto anterior = q->antesDeGravar;
  q->antesDeGravar = [this](ConjuntoDados& c) { ValidaRomaneio(c, telaRomaneio()); };
  struct Devolver {
    QPointer<ConjuntoDados> q;
    std::function<void(ConjuntoDados&)> anterior;
    ~Devolver() {
      if (q) q->antesDeGravar = anterior;
    }
  } devolver{q, anterior};
  // Cleared for each edit: m_preparado makes the next aoMostrar prepare the screen again and
  // m_gravou starts false until Grava completes.
  m_gravou = false;
  m_preparado = false;
  return AlteraRegistro(q);
}

void TF_ExpedicaoNovoRomaneioDetalhe::aoMostrar() {
  // Prepares the screen once per editarRomaneio call, before the base show.
  if (!m_preparado) {
    m_preparado = true;
    prepararTela();
  }
  TF_DetailGrid2::aoMostrar();
}

// Swallows Abortar only, so a lookup that aborts while the screen is prepared does not stop the
// later steps; any other exception still propagates.
void TF_ExpedicaoNovoRomaneioDetalhe::passo(const std::function<void()>& f) {
  try {
    f();
  } catch (const Abortar&) {
  }
}

void TF_ExpedicaoNovoRomaneioDetalhe::mostrarCamposCte(bool mostrar) {
  L_CtePedido->setVisible(mostrar);
  E_CtePedido->setVisible(mostrar);
  B_PesqCtePedido->setVisible(mostrar);
}

// Closed and opened again so it binds the current manifest number.
void TF_ExpedicaoNovoRomaneioDetalhe::abrirCertificados() {
  Q_Certificado->fechar();
  Q_Certificado->abrir();
}

void TF_ExpedicaoNovoRomaneioDetalhe::abrirListas() {
  // The states: an empty entry, then every state but ".".
  QList<QPair<QString, QVariant>> estados{{QString(), QString()}};
  {
    Consulta q;
    q.add(PRG + QStringLiteral(" SELECT DISTINCT uf FROM kovra_mat.estado WHERE uf IS NOT NULL AND uf <> '.' ORDER BY uf"));
    q.abrir();
    for (; !q.eof(); q.proximo()) estados.append({q.campo(0).toString(), q.campo(0).toString()});
  }
  preencherLista(CB_UF, estados);
  // The freight modalities of the invoice version: 0, 1, 2 and 9 up to version 3.
  const QChar primeiro = versaoXmlNFE.isEmpty() ? QChar() : versaoXmlNFE.at(0);
  const bool todas = primeiro.isDigit() && primeiro.digitValue() > 3;
  QList<QPair<QString, QVariant>> modalidades;
  {
    Consulta q;
    q.add(PRG + QStringLiteral(" SELECT codigo_modalidade_frete,"));
    q.add(QStringLiteral("        codigo_modalidade_frete || ' - ' || substr(COALESCE(descricao, ''), 1, 120) AS texto"));
    q.add(QStringLiteral("   FROM kovra_fis.modalidade_frete_nfe"));
    if (!todas) q.add(QStringLiteral("  WHERE codigo_modalidade_frete IN (0, 1, 2, 9)"));
    q.add(QStringLiteral("  ORDER BY codigo_modalidade_frete"));
    q.abrir();
    for (; !q.eof(); q.proximo()) modalidades.append({q.campo(1).toString(), q.campo(0).toString()});
  }
  preencherLista(CB_ModalidadeFrete, modalidades);
}

void TF_ExpedicaoNovoRomaneioDetalhe::prepararTela() {
  // True only in edit state, not insert; the freight, transport and carrier defaults below apply
  // only then.
  const bool editando = MainTable && MainTable->estado() == ConjuntoDados::Estado::Edicao;
  // 1. The first tab, the certificates, the orders.
  PageControl->setCurrentIndex(0);
  abrirCertificados();
  Q_Pedidos->fechar();
  Q_Pedidos->abrir();
  L_QuantidadePedidos->setText(QStringLiteral("Quantidade de Pedidos : ") + QString::number(Q_Pedidos->quantidade()));
  // The company's settings.
  QString paisEmpresa = LerConfiguracao(QStringLiteral("codigo_pais_empresa")).toString().trimmed();
  QVariant transportadoraPadrao, mascaraContainer;
  bool controleCsn = false, seloFiscal = false, solicitaPlaca = false;
  {
    Consulta q;
    q.add(PRG + QStringLiteral(" SELECT em.versao_xml_nfe, COALESCE(em.utiliza_controle_csn, 0) AS controle_csn,"));
    q.add(QStringLiteral("        p.sequencial_transportadora, COALESCE(p.utiliza_selo_fiscal, 0) AS selo_fiscal,"));
    q.add(QStringLiteral("        COALESCE(p.solicita_placa_expedicao, 0) AS solicita_placa, x.mascara_numero_container"));
    // The one-row derived table makes the query return one row even when the company has no rows
    // in the joined tables; the missing flags then default to 0 through COALESCE.
    q.add(QStringLiteral("   FROM (SELECT CAST(:EMPRESA AS bigint) AS codigo_empresa) e"));
    q.add(QStringLiteral("   LEFT JOIN kovra_fis.empresa em ON em.codigo_empresa = e.codigo_empresa"));
    q.add(QStringLiteral("   LEFT JOIN kovra_ven.parametros p ON p.codigo_empresa = e.codigo_empresa"));
    q.add(QStringLiteral("   LEFT JOIN kovra_ven.parametro_exportacao x ON x.codigo_empresa = e.codigo_empresa"));
    q.param(QStringLiteral("EMPRESA"), empresa());
    q.abrir();
    versaoXmlNFE = q.campo(QStringLiteral("VERSAO_XML_NFE")).toString().trimmed();
    controleCsn = q.campo(QStringLiteral("CONTROLE_CSN")).toInt() == 1;
    transportadoraPadrao = nuloSeVazio(q.campo(QStringLiteral("SEQUENCIAL_TRANSPORTADORA")));
    seloFiscal = q.campo(QStringLiteral("SELO_FISCAL")).toInt() == 1;
    solicitaPlaca = q.campo(QStringLiteral("SOLICITA_PLACA")).toInt() == 1;
    mascaraContainer = q.campo(QStringLiteral("MASCARA_NUMERO_CONTAINER"));
  }
  // 2. Containers of the manifest's orders.
  QString primeiroContainer;
  // Only the first container by id_container is kept; the field and its label show only when the
  // orders have one.
  bool temContainer = false;
  {
    Consulta q;
    q.add(PRG + QStringLiteral(" SELECT c.numero_container FROM kovra_ven.container c"));
    q.add(QStringLiteral("   JOIN kovra_ven.pedido p ON p.sequencial_pedido = c.sequencial_pedido"));
    q.add(QStringLiteral("  WHERE p.sequencial_romaneio = :ROMANEIO ORDER BY c.id_container"));
    q.param(QStringLiteral("ROMANEIO"), romaneio());
    q.abrir();
    temContainer = !q.eof();
    if (temContainer) primeiroContainer = q.campo(0).toString();
  }
  L_Container->setVisible(temContainer);
  E_Container->setVisible(temContainer);
  // The navy and inspection seals show only with a container and when the company's configured
  // country code equals "5860".
  const bool lacresExportacao = temContainer && paisEmpresa == QLatin1String("5860");
  for (QWidget* w : {static_cast<QWidget*>(L_LacreNavio), static_cast<QWidget*>(E_LacreNavio),
                     static_cast<QWidget*>(L_LacreInspecao), static_cast<QWidget*>(E_LacreInspecao)})
    w->setVisible(lacresExportacao);
  // 4. The container mask (set before the number is written into the field).
  if (!mascaraContainer.toString().trimmed().isEmpty()) E_Container->setInputMask(mascaraQt(mascaraContainer.toString()));
  if (temContainer) definir(QStringLiteral("NUMERO_CONTAINER"), primeiroContainer);
  // 3. Freight by the issuer, third-party transport, the company's carrier.
  if (editando) {
    definir(QStringLiteral("FRETE"), QStringLiteral("E"));
    definir(QStringLiteral("TIPO_TRANSPORTE"), QStringLiteral("TE"));
    // The default carrier applies only when the company has one; its leave step then fills the
    // name and the transport-document fields.
    if (transportadoraPadrao.isValid()) {
      definir(QStringLiteral("SEQUENCIAL_TRANSPORTADORA"), transportadoraPadrao);
      passo([this] { sairTransportadora(); });
    }
  }
  // 5. The invoice version; the certificates and "Carregamento" under the certificate control.
  if (versaoXmlNFE.isEmpty()) versaoXmlNFE = QStringLiteral("3.10");
  PageControl->setTabVisible(PageControl->indexOf(TS_Certificado), controleCsn);
  L_Carregamento->setVisible(controleCsn);
  E_Carregamento->setVisible(controleCsn);
  // 6. A weighing fixes the plate and its state.
  const bool temPesagem = codigo(valor(QStringLiteral("ID_PESAGEM"))).has_value();
  // With a weighing the plate and its state cannot be changed; the same holds for a read-only
  // opening.
  E_Placa->setReadOnly(temPesagem || NO_Update);
  CB_UF->setEnabled(!temPesagem && !NO_Update);
  B_PesqUF->setEnabled(!temPesagem && !NO_Update);
  // 11 (the lists first, so the weighing and carrier steps show their values).
  abrirListas();
  atualizarTela();
  // With a weighing but no plate, the weighing's leave step fills it.
  if (temPesagem && valor(QStringLiteral("PLACA_VEICULO")).toString().trimmed().isEmpty())
    passo([this] { sairPesagem(); });
  // 7. The carrier's transport-document fields.
  if (codigo(valor(QStringLiteral("SEQUENCIAL_TRANSPORTADORA"))))
    passo([this] { sairTransportadora(); });
  else
    mostrarCamposCte(false);
  // 8. The fiscal seal.
  for (QWidget* w : {static_cast<QWidget*>(L_SeloFiscal), static_cast<QWidget*>(E_SeloNumero),
                     static_cast<QWidget*>(L_SeloSerie), static_cast<QWidget*>(E_SeloSerie),
                     static_cast<QWidget*>(E_SeloDigito)})
    w->setVisible(seloFiscal);
  // 9. The weighing asked at the station stays as it was.
  if (solicitaPlaca && codigo(valor(QStringLiteral("ID_PESAGEM")))) {
    E_Pesagem->setReadOnly(true);
    B_PesqPesagem->setEnabled(false);
    E_Placa->setReadOnly(true);
    CB_UF->setEnabled(false);
    B_PesqUF->setEnabled(false);
  }
  // 10. Hooks and pallets by the approver's rights.
  if (usuario.trimmed().isEmpty()) usuario = UsuarioBanco();
  E_QtdeGanchos->setReadOnly(NO_Update || !usuarioTemDireito(usuario, QStringLiteral("PERMITE_INF_QTDE_GANCHOS_ROMAN")));
  E_QtdePallet->setReadOnly(NO_Update || !usuarioTemDireito(usuario, QStringLiteral("PERMITE_INF_QTDE_PALLET_ROMAN")));
  // 11. Without a modality the first of the list.
  if (!codigo(valor(QStringLiteral("CODIGO_MODALIDADE_FRETE"))) && CB_ModalidadeFrete->count() > 0)
    definir(QStringLiteral("CODIGO_MODALIDADE_FRETE"), CB_ModalidadeFrete->itemData(0));
  for (QComboBox* c : {CB_TipoTransporte, CB_Frete, CB_ModalidadeFrete}) c->setEnabled(!NO_Update);
  // A read-only opening: every field shows, none takes typing.
  if (NO_Update)
    for (QWidget* w : m_widgets)
      if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(true);
  // Shown again because the steps above wrote defaults and lookup results into the record.
  atualizarTela();
  // 12. The commit step: the shipping event, last inside the save's transaction.
  OnCommit = [this](int operacao) {
    if (operacao == 0) enviarWebhookExpedicao(romaneio(), QStringLiteral("I"));
  };
}

// --- Saving ----------------------------------------------------------------------------------------
void TF_ExpedicaoNovoRomaneioDetalhe::Grava() {
  // m_gravou is set only after the base save returns, so it stays false when the save throws.
  TF_DetailGrid2::Grava();
  m_gravou = true;
}

// The manifest is saved first; the certificate step then handles only the current row, and the
// dialog closes after both.
void TF_ExpedicaoNovoRomaneioDetalhe::B_GravaClick() {
  Grava();
  // Then the certificate rows: one without a number goes, one being typed is written.
  if (Q_Certificado->ativo()) {
    const auto e = Q_Certificado->estado();
    // A browsed row left without a number is deleted and the delete is applied inside a
    // transaction, then the cache is confirmed; in every other case gravarCertificado writes the
    // row.
    if (e == ConjuntoDados::Estado::Navegacao && !Q_Certificado->vazio() &&
        Q_Certificado->campo(QStringLiteral("CERTIFICADO_SANITARIO_NACIONAL")).toString().trimmed().isEmpty()) {
      Q_Certificado->excluir();
      emTransacao([this] { Q_Certificado->aplicarAtualizacoes(); });
      Q_Certificado->confirmarAtualizacoes();
    } else {
      gravarCertificado();
    }
  }
  accept();
}

bool TF_ExpedicaoNovoRomaneioDetalhe::FormKeyPress(QWidget* foco, QKeyEvent* e) {
  // In the certificate grid Enter moves to the next column; on the last one it adds a row.
  if (foco == Grid_Certificado && e->type() == QEvent::KeyPress && teclaEnter(e) &&
      !(e->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
    const QModelIndex i = Grid_Certificado->currentIndex();
    const int ultima = Grid_Certificado->model()->columnCount() - 1;
    protegido([&] {
      if (!i.isValid() || i.column() >= ultima) {
        adicionarCertificado();
      } else {
        Grid_Certificado->setCurrentIndex(i.sibling(i.row(), i.column() + 1));
      }
    });
    return true;
  }
  return TF_DetailGrid2::FormKeyPress(foco, e);
}

}  // namespace kovra
