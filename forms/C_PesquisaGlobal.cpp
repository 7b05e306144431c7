/*
 * Offers a search dialog that runs a parameterized SQL query into a table. The user picks a row,
 * and Open returns one of its columns. Open must be called with SQL, parametros, WordSearch and
 * ResultField already set. It opens the query, runs the dialog and always closes the model on the
 * way out. Searching rebinds the WORDSEARCH parameter from the text box and radio buttons.
 * Clicking a column title rewrites the SQL's order by clause, and the previous SQL is restored
 * when the new query fails. Every button, shortcut and Enter key action runs inside protegido.
 */
#include "forms/C_PesquisaGlobal.h"

#include <QPointer>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include "forms/PesquisaComum.h"
#include "forms/TeclasFormulario.h"
#include "forms/U_Global_Form.h"
#include "foundation/Dialogos.h"
#include "foundation/Erros.h"

namespace kovra {

// Cuts at the last "order by" and the last "where" found case-insensitively. Any text between
// where and order by is kept as the condition.
QString ordenarSqlPorTitulo(const QString& sql, const QString& coluna) {
  const QString minusculo = sql.toLower();
  const int pOrdem = int(minusculo.lastIndexOf(QLatin1String("order by")));
  const QString semOrdem = pOrdem >= 0 ? sql.left(pOrdem) : sql;
  const QString ordem = pOrdem >= 0 ? sql.mid(pOrdem) : QString();
  const int pWhere = int(semOrdem.toLower().lastIndexOf(QLatin1String("where")));
  const QString base = pWhere >= 0 ? semOrdem.left(pWhere) : semOrdem;
  const QString condicao = pWhere >= 0 ? semOrdem.mid(pWhere + 5).trimmed() : QString();

  auto normal = [](QString s) { return s.simplified().toLower(); };
  const QString crescente = normal(QStringLiteral("order by ") + coluna);
  const QString atual = normal(ordem);
  // Toggle: if the clause already sorts ascending on this column, the new one is descending; any
  // other clause, or none, becomes ascending. Example: "select a from t where x=1 order by \"A\""
  // with "\"A\"" becomes "select a from t", "where x=1", "order by \"A\" desc" on three lines.
  const bool descendente = atual == crescente || atual == crescente + QStringLiteral(" asc");

  QString novo = base.trimmed();
  if (!condicao.isEmpty()) novo += QStringLiteral("\nwhere ") + condicao;
  novo += QStringLiteral("\norder by ") + coluna + (descendente ? QStringLiteral(" desc") : QString());
  return novo;
}

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* pai) : QDialog(pai) {
  setObjectName(QStringLiteral("F_PesquisaGlobal"));
  setWindowTitle(QStringLiteral("Pesquisa "));
  resize(600, 400);
  auto principal = new QVBoxLayout(this);

  PanelPesquisa = new QWidget(this);
  PanelPesquisa->setObjectName(QStringLiteral("PanelPesquisa"));
  auto painel = new QHBoxLayout(PanelPesquisa);
  painel->setContentsMargins(0, 0, 0, 0);
  E_Pesquisa = new QLineEdit(PanelPesquisa);
  E_Pesquisa->setObjectName(QStringLiteral("E_Pesquisa"));
  RB_Conteudo = new QRadioButton(QStringLiteral("Conteúdo"), PanelPesquisa);
  RB_Iniciado = new QRadioButton(QStringLiteral("Iniciado por"), PanelPesquisa);
  RB_Finalizado = new QRadioButton(QStringLiteral("Finalizado por"), PanelPesquisa);
  RB_Conteudo->setChecked(true);
  auto grupo = new QButtonGroup(PanelPesquisa);
  B_Pesquisar = new QPushButton(QStringLiteral("&Pesquisar"), PanelPesquisa);
  B_Pesquisar->setObjectName(QStringLiteral("B_Pesquisar"));
  B_Pesquisar->setAutoDefault(false);
  painel->addWidget(E_Pesquisa, 1);
  for (auto rb : {RB_Conteudo, RB_Iniciado, RB_Finalizado}) {
    grupo->addButton(rb);
    painel->addWidget(rb);
  }
  painel->addWidget(B_Pesquisar);
  principal->addWidget(PanelPesquisa);

  Q_Pesquisa = new ModeloPesquisa(this);
  montarGradeBotoes(this, principal, Q_Pesquisa, Grade, B_OK, B_Cancela);

  connect(B_OK, &QPushButton::clicked, this, [this] { protegido([this] { escolher(); }); });
  connect(B_Cancela, &QPushButton::clicked, this, [this] { protegido([this] { reject(); }); });
  connect(B_Pesquisar, &QPushButton::clicked, this, [this] { protegido([this] { pesquisar(); }); });
  connect(Grade, &QTableView::doubleClicked, this, [this] { protegido([this] { escolher(); }); });
  connect(Grade->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int c) { protegido([this, c] { ordenarPorTitulo(c); }); });
  // F3 searches only while the search panel is shown, that is, when WordSearch was set for this
  // Open.
  auto f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
  connect(f3, &QShortcut::activated, this, [this] {
    protegido([this] {
      if (PanelPesquisa->isVisible()) pesquisar();
    });
  });
  m_previa = new PreviaTeclado(this, [this](QWidget* foco, QKeyEvent* e) { return eventoTecla(foco, e); });
}

QString TF_PesquisaGlobal::valorWordSearch() const {
  // Example: "abc " with "Iniciado por" checked gives "ABC%", after escaparLike has run on the
  // text.
  const QString texto = escaparLike(E_Pesquisa->text().trimmed().toUpper());
  if (RB_Iniciado->isChecked()) return texto + QLatin1Char('%');
  if (RB_Finalizado->isChecked()) return QLatin1Char('%') + texto;
  return QLatin1Char('%') + texto + QLatin1Char('%');
}

void TF_PesquisaGlobal::abrirConsulta() {
  // Works on a copy, so the caller's parametros never gains the WORDSEARCH entry.
  QHash<QString, QVariant> p = parametros;
  p.insert(QStringLiteral("WORDSEARCH"), valorWordSearch());
  Q_Pesquisa->abrir(SQL.join(QLatin1Char('\n')), p);
  // Selecting the first row gives OK and Enter a current row to choose.
  if (Q_Pesquisa->quantidade() > 0) Grade->setCurrentIndex(Q_Pesquisa->index(0, 0));
}

QVariant TF_PesquisaGlobal::Open() {
  Results.clear();
  E_Pesquisa->clear();
  // WordSearch must be set before Open; without it the panel is hidden, and WORDSEARCH is still
  // bound as "%%".
  PanelPesquisa->setVisible(WordSearch);
  abrirConsulta();
  struct Fechar {
    ModeloPesquisa* m;
    ~Fechar() { m->fechar(); }
  } fechar{Q_Pesquisa};
  Interacao i;
  i.tipo = nomeClasseFormulario(this);
  i.titulo = windowTitle();
  i.detalhes.insert(QStringLiteral("sql"), SQL.join(QLatin1Char('\n')));
  if (executarDialogo(this, i) != QDialog::Accepted) return {};
  return GetResults(ResultField);
}

QVariant TF_PesquisaGlobal::GetResults(int indice) const {
  // ResultField is 1-based: index 1 is the first column of the chosen row; 0 or anything out of
  // range gives null.
  return indice >= 1 && indice <= Results.size() ? Results[indice - 1] : QVariant();
}

void TF_PesquisaGlobal::pesquisar() { abrirConsulta(); }

void TF_PesquisaGlobal::escolher() {
  // Without a current row (an empty list) OK hands back nothing: Open returns null.
  const int linha = Grade->currentIndex().row();
  Results = linha >= 0 ? Q_Pesquisa->linha(linha) : QVector<QVariant>{};
  accept();
}

void TF_PesquisaGlobal::ordenarPorTitulo(int coluna) {
  if (coluna < 0 || coluna >= Q_Pesquisa->nomes().size()) return;
  const QStringList anterior = SQL;
  QString nome = Q_Pesquisa->nomes()[coluna];
  // Doubling embedded quotes keeps the column title valid as a quoted identifier.
  nome.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  // The SQL is split back on newlines, so the list layout changes but joining it again gives the
  // same text.
  SQL = ordenarSqlPorTitulo(anterior.join(QLatin1Char('\n')), QLatin1Char('"') + nome + QLatin1Char('"'))
            .split(QLatin1Char('\n'));
  try {
    abrirConsulta();
  } catch (const Abortar&) {
    throw;
  } catch (const std::exception&) {
    erro(QStringLiteral("Erro no filtro!"));
    SQL = anterior;
    abrirConsulta();
  }
}

void TF_PesquisaGlobal::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (WordSearch) E_Pesquisa->setFocus();
  else Grade->setFocus();
}

bool TF_PesquisaGlobal::eventoTecla(QWidget* foco, QKeyEvent* e) {
  // Only plain Enter or Return is handled, with Shift allowed; every other key returns false
  // untouched.
  if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
  if (e->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) return false;
  if (foco == E_Pesquisa) pesquisar();
  else if (foco == B_Cancela) reject();
  else escolher();
  return true;
}

namespace {
QPointer<TF_PesquisaGlobal>& referenciaF_PesquisaGlobal() {
  // The QPointer turns null when the registered form is destroyed, so F_PesquisaGlobal then
  // returns nullptr.
  static QPointer<TF_PesquisaGlobal> ref;
  return ref;
}
}  // namespace
TF_PesquisaGlobal* F_PesquisaGlobal() { return referenciaF_PesquisaGlobal(); }
void definirF_PesquisaGlobal(TF_PesquisaGlobal* formulario) { referenciaF_PesquisaGlobal() = formulario; }

}  // namespace kovra
