/*
 * Builds the list form: a toolbar of five buttons whose clicks run their handlers through
 * protegido, with matching menu entries, and a read-only, row-selecting grid on MainTable. Each
 * show runs abrirLista, which reads the session restrictions, sets the buttons and opens
 * MainTable, and done closes it however the form ends. Filtro swaps the filter query's statement
 * and opening wrapper together, and puts both back when the reopen fails. The printed listing is
 * taken from the grid's visible columns, and a click on a column title rewrites the grid query's
 * ORDER BY tail and reopens it.
 */
#include "forms/U_EntryGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QVBoxLayout>

#include "forms/Formatacao.h"
#include "forms/MenuFormulario.h"
#include "forms/U_DetailGrid.h"
#include "forms/U_FiltroGlobal.h"
#include "forms/U_Preview.h"
#include "foundation/Erros.h"
#include "foundation/U_Datamodule_Library.h"

namespace kovra {

namespace {
// Sets the wait cursor while a reopen runs and restores it when the scope ends, also when the
// reopen throws, so an error cannot leave the cursor stuck.
struct CursorEspera {
  CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CursorEspera() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

TF_EntryGrid2::TF_EntryGrid2(QWidget* pai) : TF_Single_Form(pai) {
  resize(760, 480);
  modoEnter = ModoEnter{false, false};  // Enter always moves on, also out of grids
  B_Novo = adicionarBotao(QStringLiteral("B_Novo"), QStringLiteral("&Novo"), QStringLiteral("Novo registro"));
  B_Altera = adicionarBotao(QStringLiteral("B_Altera"), QStringLiteral("&Altera"), QStringLiteral("Alterar o registro"));
  B_Exclui = adicionarBotao(QStringLiteral("B_Exclui"), QStringLiteral("&Exclui"), QStringLiteral("Excluir o registro"));
  B_Filtro = adicionarBotao(QStringLiteral("B_Filtro"), QStringLiteral("&Filtro"), QStringLiteral("Filtrar a lista"));
  B_Imprime = adicionarBotao(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"), QStringLiteral("Imprimir a lista"));
  Sair1->setText(QStringLiteral("&Sair"));
  Sair1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

  Novo1 = entradaMenuBotao(this, QStringLiteral("Novo1"), B_Novo, QKeySequence(Qt::Key_Insert));
  Altera1 = entradaMenuBotao(this, QStringLiteral("Altera1"), B_Altera, QKeySequence(Qt::ALT | Qt::Key_Return));
  Exclui1 = entradaMenuBotao(this, QStringLiteral("Exclui1"), B_Exclui, QKeySequence(Qt::CTRL | Qt::Key_Delete));
  Filtro1 = entradaMenuBotao(this, QStringLiteral("Filtro1"), B_Filtro, QKeySequence(Qt::CTRL | Qt::Key_F));
  Imprime1 = entradaMenuBotao(this, QStringLiteral("Imprime1"), B_Imprime, QKeySequence(Qt::CTRL | Qt::Key_P));

  auto layout = new QVBoxLayout(corpo());
  Grade = new QTableView(corpo());
  Grade->setObjectName(QStringLiteral("Grade"));
  Grade->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(Grade);

  connect(B_Novo, &QToolButton::clicked, this, [this] { protegido([this] { NovoClick(); }); });
  connect(B_Altera, &QToolButton::clicked, this, [this] { protegido([this] { AlteraClick(); }); });
  connect(B_Exclui, &QToolButton::clicked, this, [this] { protegido([this] { ExcluiClick(); }); });
  connect(B_Filtro, &QToolButton::clicked, this, [this] { protegido([this] { Filtro(); }); });
  connect(B_Imprime, &QToolButton::clicked, this, [this] { protegido([this] { Imprime(); }); });
  // The click reorders whatever query is the grid's model; ordenarColunaGrade does nothing when
  // the model is not a ConjuntoDados or the column has no field.
  connect(Grade->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int coluna) { protegido([this, coluna] { ordenarColunaGrade(Grade, coluna); }); });
}

void TF_EntryGrid2::abrirLista() {
  // This runs on every show, so SQL_INICIAL_Filtro takes the statement the filter query has at
  // that moment; after a filter and a later show, that is the filtered statement.
  if (!MainTableFiltro) MainTableFiltro = MainTable;
  if (MainTableFiltro) SQL_INICIAL_Filtro = MainTableFiltro->SQL.join(QLatin1Char('\n'));
  // The restrictions are read again on each show. NO_Update only renames the edit button to
  // "&Visualiza" and leaves it enabled, while NO_Insert and NO_Delete disable their buttons and
  // menu entries.
  const RestricoesSessao r = lerRestricoesSessao();
  NO_Insert = r.NO_Insert;
  NO_Update = r.NO_Update;
  NO_Delete = r.NO_Delete;
  B_Novo->setEnabled(!NO_Insert);
  B_Exclui->setEnabled(!NO_Delete);
  B_Altera->setText(NO_Update ? QStringLiteral("&Visualiza") : QStringLiteral("&Altera"));
  Novo1->setEnabled(B_Novo->isEnabled());
  Exclui1->setEnabled(B_Exclui->isEnabled());
  Altera1->setText(B_Altera->text());
  if (MainTable) {
    // Setting a model resets the view, so a show that finds the grid already bound to MainTable
    // keeps its current state.
    if (Grade->model() != MainTable) Grade->setModel(MainTable);
    MainTable->abrir();
  }
}

void TF_EntryGrid2::showEvent(QShowEvent* e) {
  TF_Single_Form::showEvent(e);
  protegido([this] { abrirLista(); });
}

// The query is closed after the base class ends the dialog, on every path that reaches done.
void TF_EntryGrid2::done(int resultado) {
  TF_Single_Form::done(resultado);
  if (MainTable) MainTable->fechar();
}

void TF_EntryGrid2::Filtro() {
  ConjuntoDados* q = MainTableFiltro ? MainTableFiltro.data() : MainTable.data();
  if (!q) return;
  const QString atual = q->SQL.join(QLatin1Char('\n'));
  // The base statement is recorded at most once here, when the show step left it empty (no filter
  // query at show time).
  if (SQL_INICIAL_Filtro.isEmpty()) SQL_INICIAL_Filtro = atual;
  TF_FiltroGlobal filtro(this);
  filtro.preparar(SQL_INICIAL_Filtro, q->parametros, atual, ULTIMO_CRITERIO_Filtro, ULTIMO_ORDER_BY_Filtro,
                  ULTIMA_CONDICAO_EXTRA, q->nomeBanco);
  filtro.executar();
  const QString novo = filtro.resultado;
  // The comparison ignores case: a dialog that returns the current statement, or one differing
  // only in case, reopens nothing and keeps the last criterion and order.
  if (novo.toLower() == atual.toLower()) return;
  ULTIMO_CRITERIO_Filtro = filtro.criterio();
  ULTIMO_ORDER_BY_Filtro = filtro.ordem();
  // The old statement and opening wrapper are saved so that a failed reopen restores both and
  // rethrows to protegido, leaving the list on its last working query.
  const QStringList anterior = q->SQL;
  CursorEspera espera;
  // The parameters stay in the query with their names, types and values.
  const auto envolverAnterior = q->envolverAbertura;
  q->SQL = novo.split(QLatin1Char('\n'));
  // From now on the list carries the typed criterion: every opening runs read-only.
  q->envolverAbertura = [nome = q->nomeBanco](const std::function<void()>& abrir) {
    emTransacaoSomenteLeitura(abrir, bancoPorNome(nome));
  };
  try {
    q->reabrir();
  } catch (...) {
    q->SQL = anterior;
    q->envolverAbertura = envolverAnterior;
    throw;
  }
}

DadosListagem dadosListagemGrade(const QTableView* grade, const QString& titulo) {
  DadosListagem d;
  d.titulo = titulo;
  const QAbstractItemModel* m = grade->model();
  if (!m) return d;
  const QHeaderView* h = grade->horizontalHeader();
  // A view that reports no logical DPI is measured at 96, the usual screen resolution.
  const double dpi = grade->logicalDpiX() > 0 ? grade->logicalDpiX() : 96;
  struct Col {
    int logica;
    double larguraMm;
  };
  QVector<Col> cols;
  double total = 0;
  for (int v = 0; v < h->count(); ++v) {
    const int l = h->logicalIndex(v);
    if (h->isSectionHidden(l)) continue;
    // Pixel widths become millimetres with a 5 mm floor: a 150 px column at 96 DPI gives 150 ×
    // 25.4 / 96 ≈ 39.7 mm, and a 10 px column gives 5 mm.
    const double mm = std::max(5.0, h->sectionSize(l) * 25.4 / dpi);
    cols.append({l, mm});
    total += mm;
  }
  Relatorio medida;
  double largura = medida.larguraUtilMm();
  // The switch to landscape happens once; no narrower layout is tried after it.
  if (total > largura) {
    d.orientacao = QPageLayout::Landscape;
    medida.orientacao = QPageLayout::Landscape;
    largura = medida.larguraUtilMm();
  }
  double x = 0;
  for (const Col& c : cols) {
    // Because this skips instead of stopping, a narrow column after a skipped wide one can still
    // be placed. With 270 mm usable: columns of 200, 100 and 60 mm give 200, the 100 is skipped,
    // and the 60 fits at 260.
    if (x + c.larguraMm > largura + 1e-6) continue;  // does not fit even across the page
    x += c.larguraMm;
    ColunaRelatorio cr;
    // The key "C" + logical index ties together the column's field, its text lambda and each row
    // map filled below.
    cr.campo = QStringLiteral("C%1").arg(c.logica);
    cr.titulo = m->headerData(c.logica, Qt::Horizontal, Qt::DisplayRole).toString();
    cr.larguraMm = c.larguraMm;
    // The alignment is taken from the first row only; an empty model, or a model with no
    // alignment, gives left.
    QVariant al = m->rowCount() > 0 ? m->data(m->index(0, c.logica), Qt::TextAlignmentRole) : QVariant();
    cr.alinhamento = al.isValid() ? Qt::Alignment(al.toInt()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
    const int logica = c.logica;
    cr.texto = [logica](const QVariantMap& l) { return l.value(QStringLiteral("C%1").arg(logica)).toString(); };
    d.colunas.append(cr);
  }
  for (int r = 0; r < m->rowCount(); ++r) {
    QVariantMap linha;
    for (const Col& c : cols) {
      const QVariant v = m->data(m->index(r, c.logica), Qt::DisplayRole);
      linha.insert(QStringLiteral("C%1").arg(c.logica),
                   v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate ? formatarValor(v) : v.toString());
    }
    d.linhas.append(linha);
  }
  return d;
}

Relatorio TF_EntryGrid2::listagem() const {
  DadosListagem d = dadosListagemGrade(Grade, QStringLiteral("Listagem ") + windowTitle());
  d.logotipo = LogotipoEmpresa();
  return montarListagem(d);
}

void TF_EntryGrid2::Imprime() {
  const Relatorio r = listagem();
  TF_Preview preview(this);
  preview.Execute(r);
}

// Everything from the marker on is cut, so repeated clicks replace the order instead of adding to
// it. Example: "SELECT a FROM t" gives "SELECT * FROM (SELECT a FROM t) X", the marker, and "ORDER
// BY col"; the next call finds the marker and replaces only the last two lines.
QStringList sqlOrdenadoPor(const QStringList& sql, const QString& campoCitado) {
  QString texto = sql.join(QLatin1Char('\n'));
  const int marca = int(texto.indexOf(QStringLiteral("/* Clausula ORDER BY */")));
  QStringList r;
  if (marca >= 0) {
    texto = texto.left(marca);
    if (texto.endsWith(QLatin1Char('\n'))) texto.chop(1);
    r = texto.split(QLatin1Char('\n'));
  } else {
    r = (QStringLiteral("SELECT * FROM (") + texto + QStringLiteral(") X")).split(QLatin1Char('\n'));
  }
  r << QStringLiteral("/* Clausula ORDER BY */") << QStringLiteral("ORDER BY ") + campoCitado;
  return r;
}

void ordenarColunaGrade(QTableView* grade, int coluna) {
  auto* q = qobject_cast<ConjuntoDados*>(grade->model());
  if (!q) return;
  const QString campo = q->campoDaColuna(coluna);
  if (campo.isEmpty()) return;
  // Result names reach the screen in upper case; the database folds unquoted names to lower case.
  const QString citado = campoCitado(campo.toLower());
  CursorEspera espera;
  q->SQL = sqlOrdenadoPor(q->SQL, citado);
  q->reabrir();
  // The order is recorded only when the grid belongs to a list form whose MainTable is this very
  // query, so the next filter dialog starts with it.
  if (auto* lista = qobject_cast<TF_EntryGrid2*>(grade->window()); lista && lista->MainTable == q)
    lista->ULTIMO_ORDER_BY_Filtro = citado;
}

}  // namespace kovra
