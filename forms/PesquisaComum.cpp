/*
 * Implements the look-up dialog. The caller's SQL becomes a subquery named X, optionally filtered
 * by one condition built from a field, an operator, typed text and a case choice, and optionally
 * ordered. ModeloPesquisa reads the whole result into memory for the grid, with an optional check
 * column at grid column 0. abrirValor runs prepararAbertura, then the modal dialog, then closes
 * the model. Searches (button, F3, Enter in the search box) and header clicks each rebuild the
 * condition or order and call reabrir. The typed value always travels as the named parameter
 * ParametroPesquisa; only column names are spliced in, quoted by colunaSql.
 */
#include "forms/PesquisaComum.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

#include "forms/TeclasFormulario.h"
#include "forms/U_Global_Form.h"
#include "foundation/Dados.h"
#include "foundation/Erros.h"

namespace kovra {

QString escaparLike(const QString& texto) {
  QString r;
  r.reserve(texto.size() + 4);
  for (QChar c : texto) {
    // Escapes each backslash, '%' and '_' so they match literally under ESCAPE '\'. For example,
    // "50%_a" becomes "50\%\_a".
    if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) r += QLatin1Char('\\');
    r += c;
  }
  return r;
}

QString colunaSql(const QString& nome, const QString& apelido) {
  QString n = nome;
  n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  // Embedded double quotes are doubled inside a quoted identifier after the alias: nome a"b with
  // alias X gives X."a""b".
  return apelido + QStringLiteral(".\"") + n + QLatin1Char('"');
}

ParteCondicao Predicado(const QString& operador, const QString& valor) {
  static const QString like = QStringLiteral("LIKE :%1 ESCAPE '\\'").arg(ParametroPesquisa);
  // The three text operators produce LIKE with wildcards around the escaped value and ask for the
  // column as text. For example, "Iniciado" with "AB" binds "AB%".
  if (operador == QLatin1String("Contendo"))
    return {like, QLatin1Char('%') + escaparLike(valor) + QLatin1Char('%'), true};
  if (operador == QLatin1String("Iniciado")) return {like, escaparLike(valor) + QLatin1Char('%'), true};
  if (operador == QLatin1String("Finalizado")) return {like, QLatin1Char('%') + escaparLike(valor), true};
  static const QStringList comparacoes = {QStringLiteral("="),  QStringLiteral("<"), QStringLiteral("<="),
                                          QStringLiteral(">"),  QStringLiteral(">="), QStringLiteral("<>")};
  // Comparison operators bind the value untouched and keep the column's own type. Any other
  // operator throws Erro.
  if (comparacoes.contains(operador)) return {operador + QStringLiteral(" :") + ParametroPesquisa, valor, false};
  throw Erro(QStringLiteral("Operador de pesquisa desconhecido: %1").arg(operador));
}

CondicaoPesquisa montarCondicao(const QString& coluna, const QString& operador, const QString& texto, CasoPesquisa caso) {
  QString valor = texto.trimmed();
  // The value's case is changed to match the UPPER or LOWER applied to the column, so the
  // comparison ignores case on both sides.
  if (caso == CasoPesquisa::Maiusculas) valor = valor.toUpper();
  else if (caso == CasoPesquisa::Minusculas) valor = valor.toLower();
  const ParteCondicao p = Predicado(operador, valor);
  const QString col = colunaSql(coluna);
  const QString comoTexto = QStringLiteral("CAST(%1 AS text)").arg(col);
  QString lado;
  switch (caso) {
    // With Maiusculas or Minusculas, even '=' or '<' compares text, because the column is cast
    // before the case change.
    case CasoPesquisa::Maiusculas: lado = QStringLiteral("UPPER(%1)").arg(comoTexto); break;
    case CasoPesquisa::Minusculas: lado = QStringLiteral("LOWER(%1)").arg(comoTexto); break;
    // As it is: patterns need text; a comparison keeps the column's own type.
    case CasoPesquisa::Identico: lado = p.comoTexto ? comoTexto : col; break;
  }
  return {lado + QLatin1Char(' ') + p.sql, p.valor};
}

void montarGradeBotoes(QDialog* d, QVBoxLayout* layout, ModeloPesquisa* modelo, QTableView*& grade, QPushButton*& ok,
                       QPushButton*& cancela) {
  grade = new QTableView(d);
  grade->setObjectName(QStringLiteral("Grade"));
  grade->setModel(modelo);
  grade->setSelectionBehavior(QAbstractItemView::SelectRows);
  grade->setSelectionMode(QAbstractItemView::SingleSelection);
  grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grade->verticalHeader()->hide();
  // The grid takes the stretch, so resizing the dialog grows the rows area rather than the
  // buttons.
  layout->addWidget(grade, 1);

  auto botoes = new QHBoxLayout;
  botoes->addStretch(1);
  ok = new QPushButton(QStringLiteral("&OK"), d);
  ok->setObjectName(QStringLiteral("B_OK"));
  cancela = new QPushButton(QStringLiteral("&Cancela"), d);
  cancela->setObjectName(QStringLiteral("B_Cancela"));
  for (auto b : {ok, cancela}) {
    // With autoDefault off, focus never makes a button the dialog's default for Enter; Enter is
    // handled in eventoTecla.
    b->setAutoDefault(false);
    botoes->addWidget(b);
  }
  layout->addLayout(botoes);
}

// --- ModeloPesquisa --------------------------------------------------------------------------

void ModeloPesquisa::abrir(const QString& sql, const QHash<QString, QVariant>& parametros) {
  // Everything is read into locals first, so a failing query throws before the reset and the grid
  // keeps its previous rows.
  QStringList nomes;
  QVector<QVector<QVariant>> linhas;
  // The query outlives a failure until the savepoint is rolled back, so that its prepared
  // statement can still be released.
  std::unique_ptr<Consulta> consulta;
  auto ler = [&] {
    consulta = std::make_unique<Consulta>();
    Consulta& q = *consulta;
    q.add(sql);
    for (auto it = parametros.begin(); it != parametros.end(); ++it) q.param(it.key(), it.value());
    q.abrir();
    const QSqlRecord r = q.registro();
    // Column names come from the result record; each row holds one value per name, in that order.
    for (int i = 0; i < r.count(); ++i) nomes << r.fieldName(i);
    while (!q.eof()) {
      QVector<QVariant> l(nomes.size());
      for (int i = 0; i < nomes.size(); ++i) l[i] = q.campo(i);
      linhas.append(std::move(l));
      q.proximo();
    }
    // On success, the query is released inside the protected call.
    consulta.reset();
  };
  try {
    semAbortarTransacao(ler);
  } catch (...) {
    // On failure, the query is released only after semAbortarTransacao has finished, and the error
    // is rethrown to the caller.
    consulta.reset();
    throw;
  }
  beginResetModel();
  m_nomes = nomes;
  m_linhas = std::move(linhas);
  // Every row starts unchecked, with one flag per row.
  m_sel = QVector<bool>(m_linhas.size(), false);
  m_ativo = true;
  endResetModel();
}

void ModeloPesquisa::fechar() {
  // The column names are kept, so the grid keeps its columns with no rows.
  beginResetModel();
  m_linhas.clear();
  m_sel.clear();
  m_ativo = false;
  endResetModel();
}

int ModeloPesquisa::indiceNome(const QString& nome) const {
  // Returns the first name matching without regard to case, or -1 when there is none.
  for (int i = 0; i < m_nomes.size(); ++i)
    if (m_nomes[i].compare(nome, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QVariant ModeloPesquisa::valor(int linha, int coluna) const {
  // Out-of-range row or column gives an invalid QVariant, which is how abrirValor ends up with no
  // value.
  if (linha < 0 || linha >= m_linhas.size() || coluna < 0 || coluna >= m_nomes.size()) return {};
  return m_linhas[linha][coluna];
}

void ModeloPesquisa::selecionar(int l, bool marcado) {
  if (l < 0 || l >= m_sel.size()) return;
  m_sel[l] = marcado;
  // Only column 0 is reported changed, since it holds the check box.
  emit dataChanged(index(l, 0), index(l, 0));
}

void ModeloPesquisa::selecionarTodas(bool marcado) {
  m_sel.fill(marcado);
  if (!m_sel.isEmpty()) emit dataChanged(index(0, 0), index(int(m_sel.size()) - 1, 0));
}

void ModeloPesquisa::inverterSelecao() {
  for (auto& s : m_sel) s = !s;
  if (!m_sel.isEmpty()) emit dataChanged(index(0, 0), index(int(m_sel.size()) - 1, 0));
}

int ModeloPesquisa::rowCount(const QModelIndex& p) const { return p.isValid() ? 0 : int(m_linhas.size()); }

int ModeloPesquisa::columnCount(const QModelIndex& p) const {
  // With comSelecao, grid column 0 is the check column and the data columns follow it.
  return p.isValid() ? 0 : int(m_nomes.size()) + (comSelecao ? 1 : 0);
}

QVariant ModeloPesquisa::data(const QModelIndex& i, int role) const {
  if (!i.isValid()) return {};
  if (comSelecao && i.column() == 0) {
    // The check column answers only CheckStateRole and never shows text.
    if (role == Qt::CheckStateRole) return selecionada(i.row()) ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  const QVariant v = valor(i.row(), colunaDados(i.column()));
  if (role == Qt::DisplayRole) {
    if (v.isNull()) return QString();
    if (v.metaType().id() == QMetaType::QDateTime) {
      const QDateTime d = v.toDateTime();
      // A QDateTime whose time is 00:00 shows the date alone; any other time adds hh:mm:ss.
      return d.time() == QTime(0, 0) ? d.toString(QStringLiteral("dd/MM/yyyy"))
                                     : d.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    if (v.metaType().id() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return v.toString();
  }
  return {};
}

bool ModeloPesquisa::setData(const QModelIndex& i, const QVariant& v, int role) {
  // Only the check cell accepts edits, and only of its check state.
  if (!comSelecao || !i.isValid() || i.column() != 0 || role != Qt::CheckStateRole) return false;
  selecionar(i.row(), v.toInt() == Qt::Checked);
  return true;
}

Qt::ItemFlags ModeloPesquisa::flags(const QModelIndex& i) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (comSelecao && i.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant ModeloPesquisa::headerData(int s, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(s, o, role);
  // The check column gets an empty header; the others show the field name.
  if (comSelecao && s == 0) return QString();
  return m_nomes.value(colunaDados(s));
}

// --- TF_PesquisaAberta -----------------------------------------------------------------------

TF_PesquisaAberta::TF_PesquisaAberta(QWidget* pai) : QDialog(pai) {
  setWindowTitle(QStringLiteral("Pesquisa "));
  resize(640, 420);
  auto principal = new QVBoxLayout(this);

  PanelPesquisa = new QWidget(this);
  PanelPesquisa->setObjectName(QStringLiteral("PanelPesquisa"));
  auto painel = new QVBoxLayout(PanelPesquisa);
  painel->setContentsMargins(0, 0, 0, 0);
  auto linha1 = new QHBoxLayout;
  CB_Campo = new QComboBox(PanelPesquisa);
  CB_Campo->setObjectName(QStringLiteral("CB_Campo"));
  CB_Operador = new QComboBox(PanelPesquisa);
  CB_Operador->setObjectName(QStringLiteral("CB_Operador"));
  E_Pesquisa = new QLineEdit(PanelPesquisa);
  E_Pesquisa->setObjectName(QStringLiteral("E_Pesquisa"));
  B_Pesquisar = new QPushButton(QStringLiteral("&Localizar"), PanelPesquisa);
  B_Pesquisar->setObjectName(QStringLiteral("B_Pesquisar"));
  B_Pesquisar->setAutoDefault(false);
  linha1->addWidget(CB_Campo, 2);
  linha1->addWidget(CB_Operador, 1);
  linha1->addWidget(E_Pesquisa, 3);
  linha1->addWidget(B_Pesquisar);
  painel->addLayout(linha1);
  auto linha2 = new QHBoxLayout;
  RB_Maiusculas = new QRadioButton(QStringLiteral("&Maiúsculas"), PanelPesquisa);
  RB_Minusculas = new QRadioButton(QStringLiteral("Mi&núsculas"), PanelPesquisa);
  RB_Identico = new QRadioButton(QStringLiteral("&Idêntico"), PanelPesquisa);
  // Upper case is the starting choice, so a plain search ignores case.
  RB_Maiusculas->setChecked(true);
  auto grupo = new QButtonGroup(PanelPesquisa);
  for (auto rb : {RB_Maiusculas, RB_Minusculas, RB_Identico}) {
    grupo->addButton(rb);
    linha2->addWidget(rb);
  }
  linha2->addStretch(1);
  painel->addLayout(linha2);
  principal->addWidget(PanelPesquisa);

  Q_Pesquisa = new ModeloPesquisa(this);
  montarGradeBotoes(this, principal, Q_Pesquisa, Grade, B_OK, B_Cancela);
  // Clickable headers order the result through ordenarPorColuna.
  Grade->horizontalHeader()->setSectionsClickable(true);

  connect(B_OK, &QPushButton::clicked, this, [this] { protegido([this] { escolher(); }); });
  connect(B_Cancela, &QPushButton::clicked, this, [this] { protegido([this] { reject(); }); });
  connect(B_Pesquisar, &QPushButton::clicked, this, [this] { protegido([this] { pesquisar(); }); });
  connect(Grade, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
    protegido([this, i] {
      // A double-click on the check column only toggles the check and does not choose the row.
      if (Q_Pesquisa->comSelecao && i.column() == 0) return;
      escolher();
    });
  });
  connect(Grade->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int coluna) { protegido([this, coluna] { ordenarPorColuna(coluna); }); });
  auto f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
  connect(f3, &QShortcut::activated, this, [this] {
    protegido([this] {
      // F3 searches only while the panel is shown and Localizar is enabled, the same guard as the
      // button.
      if (PanelPesquisa->isVisible() && B_Pesquisar->isEnabled()) pesquisar();
    });
  });
  // Key events reach eventoTecla through PreviaTeclado, so Enter is decided by where the focus is.
  m_previa = new PreviaTeclado(this, [this](QWidget* foco, QKeyEvent* e) { return eventoTecla(foco, e); });
}

QString TF_PesquisaAberta::sqlAtual() const {
  // The result looks like "SELECT * FROM (\n<caller SQL>\n) X\nWHERE <condition>\nORDER BY 2".
  // Columns are addressed through the alias X.
  QString s = QStringLiteral("SELECT * FROM (\n") + m_sqlChamador + QStringLiteral("\n) X");
  if (!m_condicao.isEmpty()) s += QStringLiteral("\nWHERE ") + m_condicao;
  if (!m_ordem.isEmpty()) s += QLatin1Char('\n') + m_ordem;
  return s;
}

CasoPesquisa TF_PesquisaAberta::caso() const {
  if (RB_Minusculas->isChecked()) return CasoPesquisa::Minusculas;
  if (RB_Identico->isChecked()) return CasoPesquisa::Identico;
  return CasoPesquisa::Maiusculas;
}

// No column is hidden here, so every column is shown and offered as a search field.
bool TF_PesquisaAberta::colunaOculta(const QString&) const { return false; }

void TF_PesquisaAberta::reabrir() {
  QHash<QString, QVariant> p;
  // The parameter is bound only when a condition uses it.
  if (!m_condicao.isEmpty()) p.insert(ParametroPesquisa, m_valorPesquisa);
  Q_Pesquisa->abrir(sqlAtual(), p);
  for (int c = 0; c < Q_Pesquisa->nomes().size(); ++c)
    Grade->setColumnHidden(Q_Pesquisa->colunaGrade(c), colunaOculta(Q_Pesquisa->nomes()[c]));
  if (Q_Pesquisa->quantidade() > 0) {
    int primeira = 0;
    while (primeira < Q_Pesquisa->columnCount() && Grade->isColumnHidden(primeira)) ++primeira;
    Grade->setCurrentIndex(Q_Pesquisa->index(0, std::min(primeira, Q_Pesquisa->columnCount() - 1)));
  }
  aposAbrir();
}

void TF_PesquisaAberta::prepararAbertura(const QString& sql, int defaultField, int defaultOperator, bool comPainel,
                                         int orderField) {
  m_sqlChamador = sql;
  m_condicao.clear();
  m_valorPesquisa.clear();
  // orderField is a 1-based column position in the result: 3 gives "ORDER BY 3", and 0 or less
  // gives no order.
  m_ordem = orderField > 0 ? QStringLiteral("ORDER BY %1").arg(orderField) : QString();
  m_comPainel = comPainel;
  // The data is opened before the combos are filled, since the field names come from the result.
  reabrir();
  PanelPesquisa->setVisible(comPainel);
  CB_Campo->clear();
  CB_Operador->clear();
  E_Pesquisa->clear();
  if (comPainel) {
    for (const QString& n : Q_Pesquisa->nomes())
      if (!colunaOculta(n)) CB_Campo->addItem(n);
    CB_Operador->addItems(operadores());
    // defaultField and defaultOperator are 1-based; out-of-range values leave the combo on its
    // first entry.
    if (defaultField >= 1 && defaultField <= CB_Campo->count()) CB_Campo->setCurrentIndex(defaultField - 1);
    if (defaultOperator >= 1 && defaultOperator <= CB_Operador->count())
      CB_Operador->setCurrentIndex(defaultOperator - 1);
  }
}

void TF_PesquisaAberta::pesquisar() {
  // Nothing happens until both a field and an operator are chosen.
  if (CB_Campo->currentIndex() < 0 || CB_Operador->currentIndex() < 0) return;
  const CondicaoPesquisa c = montarCondicao(CB_Campo->currentText(), CB_Operador->currentText(), E_Pesquisa->text(), caso());
  m_condicao = c.sql;
  m_valorPesquisa = c.valor;
  reabrir();
  // When escolheUnicaLinha holds and exactly one row matched, it is chosen without waiting for the
  // user.
  if (escolheUnicaLinha() && Q_Pesquisa->quantidade() == 1) {
    escolher();
    return;
  }
}

void TF_PesquisaAberta::ordenarPorColuna(int colunaGrade) {
  const int coluna = Q_Pesquisa->colunaDados(colunaGrade);
  if (coluna < 0 || coluna >= Q_Pesquisa->nomes().size()) return;
  // The order uses the quoted name rather than a position and replaces any earlier order; the
  // condition stays.
  m_ordem = QStringLiteral("ORDER BY ") + colunaSql(Q_Pesquisa->nomes()[coluna]);
  reabrir();
}

void TF_PesquisaAberta::escolher() { accept(); }

QVariant TF_PesquisaAberta::abrirValor(const QString& sql, int resultField, int defaultField, int defaultOperator,
                                       bool comPainel, int orderField) {
  prepararAbertura(sql, defaultField, defaultOperator, comPainel, orderField);
  QVariant resultado;
  // Its destructor closes the model on every way out of abrirValor, including an exception.
  struct Fechar {
    ModeloPesquisa* m;
    ~Fechar() { m->fechar(); }
  } fechar{Q_Pesquisa};
  if (executarModal()) {
    const int linha = Grade->currentIndex().row();
    // resultField is a 1-based data column. With no current row, a rejected dialog or an
    // out-of-range field, the result stays a null QVariant.
    if (linha >= 0) resultado = Q_Pesquisa->valor(linha, resultField - 1);
  }
  return resultado;
}

bool TF_PesquisaAberta::executarModal() {
  Interacao i;
  // The dialog is described by its class, title and current SQL, and run through executarDialogo;
  // only QDialog::Accepted counts as a choice.
  i.tipo = nomeClasseFormulario(this);
  i.titulo = windowTitle();
  i.detalhes.insert(QStringLiteral("sql"), sqlAtual());
  const int r = executarDialogo(this, i);
  return r == QDialog::Accepted;
}

void TF_PesquisaAberta::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  protegido([this] { aoMostrar(); });
}

bool TF_PesquisaAberta::eventoTecla(QWidget* foco, QKeyEvent* e) {
  // Keys other than Return or Enter, and Enter with Alt or Ctrl, return false so normal handling
  // goes on.
  if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
  if (e->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) return false;
  if (foco == E_Pesquisa) {
    // Enter in the search box searches and is consumed even when Localizar is disabled.
    if (B_Pesquisar->isEnabled()) pesquisar();
    return true;
  }
  if (foco == B_Cancela) {
    reject();
    return true;
  }
  // Enter anywhere else, the grid included, chooses the current row.
  escolher();
  return true;
}

}  // namespace kovra
