/*
 * Implements the record editor base. TF_DetailGrid2 edits one row of MainTable through bound line
 * edits, and inserts, updates and deletes are gated by session restrictions read from the
 * database. TF_DetailGrid5 runs exit validation in the button handlers instead of in Grava, and
 * binds Modifica1 to plain Return. NovoRegistro, AlteraRegistro and ExcluiRegistro read the
 * restrictions and set the table state; the first two then open the form. Grava and ExcluiRegistro
 * apply changes inside a transaction and confirm cached updates only afterwards. A read-only
 * opening disables controls through salvarObjetos, and the next restriction read brings them back
 * through restaurarObjetos.
 */
#include "forms/U_DetailGrid.h"

#include <QCloseEvent>
#include <QWidgetAction>
#include <QToolBar>

#include "forms/MenuFormulario.h"
#include "forms/U_Filter.h"
#include "foundation/Dialogos.h"
#include "foundation/Erros.h"
#include "foundation/Rotinas.h"

namespace kovra {

RestricoesSessao lerRestricoesSessao() {
  Consulta q;
  // Each flag is true only when its routine returns 1. A null result counts as 0 through COALESCE,
  // so no restriction is the default.
  q.add(QStringLiteral("SELECT COALESCE(%1(), 0) = 1 AS no_insert,").arg(Rotina::GetNoInsert))
      .add(QStringLiteral("       COALESCE(%1(), 0) = 1 AS no_update,").arg(Rotina::GetNoUpdate))
      .add(QStringLiteral("       COALESCE(%1(), 0) = 1 AS no_delete").arg(Rotina::GetNoDelete));
  q.abrir();
  RestricoesSessao r;
  r.NO_Insert = q.campo(QStringLiteral("NO_INSERT")).toBool();
  r.NO_Update = q.campo(QStringLiteral("NO_UPDATE")).toBool();
  r.NO_Delete = q.campo(QStringLiteral("NO_DELETE")).toBool();
  return r;
}

namespace {
const QString SemInclusao = QStringLiteral("Usuário sem permissão para incluir registros.");
const QString SemAlteracao = QStringLiteral("Usuário sem permissão para alterar registros.");
const QString SemExclusao = QStringLiteral("Usuário sem permissão para excluir registros.");

// A null data set counts as not editing.
bool editando(const ConjuntoDados* q) {
  return q && (q->estado() == ConjuntoDados::Estado::Edicao || q->estado() == ConjuntoDados::Estado::Insercao);
}
}  // namespace

TF_DetailGrid2::TF_DetailGrid2(QWidget* pai) : TF_Single_Form(pai) {
  // Multi-line texts keep Enter, and in grids Enter moves to the next column.
  modoEnter = ModoEnter{true, true};
  m_validacoes = new ValidacoesSaida(this);
  B_Novo = adicionarBotao(QStringLiteral("B_Novo"), QStringLiteral("&Novo"), QStringLiteral("Novo registro"));
  B_Grava = adicionarBotao(QStringLiteral("B_Grava"), QStringLiteral("&Grava"), QStringLiteral("Gravar o registro"));
  // The exit button stays the first of the tool bar; the new buttons follow it.
  auto acao = [this](const QString& nome, const QString& texto, const QKeySequence& tecla, Qt::ShortcutContext ctx) {
    auto a = new QAction(texto, this);
    a->setObjectName(nome);
    a->setShortcut(tecla);
    a->setShortcutContext(ctx);
    return a;
  };
  Novo1 = entradaMenuBotao(this, QStringLiteral("Novo1"), B_Novo, QKeySequence(Qt::Key_Insert));
  Grava1 = entradaMenuBotao(this, QStringLiteral("Grava1"), B_Grava, QKeySequence(Qt::CTRL | Qt::Key_S));
  // The inner grids' menu: derived forms connect these to their own handlers.
  Adiciona1 = acao(QStringLiteral("Adiciona1"), QStringLiteral("&Adiciona"), QKeySequence(Qt::Key_Insert), Qt::WidgetShortcut);
  Modifica1 = acao(QStringLiteral("Modifica1"), QStringLiteral("&Modifica"), QKeySequence(Qt::ALT | Qt::Key_Return),
                   Qt::WidgetShortcut);
  Exclui1 = acao(QStringLiteral("Exclui1"), QStringLiteral("&Exclui"), QKeySequence(Qt::CTRL | Qt::Key_Delete), Qt::WidgetShortcut);
  connect(B_Novo, &QToolButton::clicked, this, [this] { protegido([this] { B_NovoClick(); }); });
  connect(B_Grava, &QToolButton::clicked, this, [this] { protegido([this] { B_GravaClick(); }); });
}

TF_DetailGrid5::TF_DetailGrid5(QWidget* pai) : TF_DetailGrid2(pai) {
  variante5 = true;
  // Variant 5 edits a grid row with plain Return, still only in the grid's own context.
  Modifica1->setShortcut(QKeySequence(Qt::Key_Return));
}

void TF_DetailGrid2::lerRestricoes() {
  // States saved by an earlier read-only opening come back first, so that a second read-only
  // opening never saves the disabled states as the ones to restore.
  restaurarObjetos();
  const RestricoesSessao r = lerRestricoesSessao();
  NO_Insert = r.NO_Insert;
  NO_Update = r.NO_Update;
  NO_Delete = r.NO_Delete;
  // Only the insert and delete entries are toggled here; forbidden updates are handled by the
  // read-only opening in AlteraRegistro.
  B_Novo->setEnabled(!NO_Insert);
  Novo1->setEnabled(!NO_Insert);
  Adiciona1->setEnabled(!NO_Insert);
  Exclui1->setEnabled(!NO_Delete);
}

int TF_DetailGrid2::abrirModal() {
  // Activation: a read-only opening keeps only the exit working.
  if (SaveObjectsNow) salvarObjetos();
  return executar();
}

int TF_DetailGrid2::NovoRegistro(ConjuntoDados* q) {
  lerRestricoes();  // also restores the states saved by a read-only opening
  if (NO_Insert) {
    aviso(SemInclusao);
    abortar();
  }
  MainTable = q;
  // A new row is never opened read-only.
  SaveObjectsNow = false;
  Novo();
  const int r = abrirModal();
  // A row left in edit or insert state when the dialog returns, because it was closed without
  // saving, is cancelled.
  if (editando(MainTable)) MainTable->cancelar();
  return r;
}

int TF_DetailGrid2::AlteraRegistro(ConjuntoDados* q) {
  MainTable = q;
  lerRestricoes();
  // Without update rights the row is shown, but every control except the exit is disabled for the
  // session.
  SaveObjectsNow = NO_Update;
  Altera();
  const int r = abrirModal();
  if (editando(MainTable)) MainTable->cancelar();
  return r;
}

void TF_DetailGrid2::Novo() {
  if (!MainTable) return;
  if (NO_Insert) {
    aviso(SemInclusao);
    abortar();
  }
  if (!MainTable->ativo()) MainTable->abrir();
  MainTable->inserir();
  atualizarCampos();
}

void TF_DetailGrid2::Altera() {
  if (!MainTable) return;
  if (!MainTable->ativo()) MainTable->abrir();
  // Without update rights the table is not put into edit; the fields are still filled for viewing.
  if (!NO_Update) MainTable->editar();
  atualizarCampos();
}

void TF_DetailGrid2::Grava() {
  if (!MainTable) return;
  // Variant 2 runs the focused control's exit validation here. Variant 5 runs it in the button
  // handlers, so it never runs twice.
  if (!variante5) ExecutaOnExit();
  if (MainTable->estado() == ConjuntoDados::Estado::Insercao && NO_Insert) {
    aviso(SemInclusao);
    abortar();
  }
  if (NO_Update && MainTable->estado() == ConjuntoDados::Estado::Edicao) {
    aviso(SemAlteracao);
    abortar();
  }
  try {
    // OnCommit receives 0 for a save and 1 for a delete. Because it runs inside the same
    // transaction, its failure rolls back the save as well.
    emTransacao([this] {
      MainTable->gravar();
      MainTable->aplicarAtualizacoes();
      if (OnCommit) OnCommit(0);
    });
  } catch (...) {
    // Rolled back: the row goes back to editing with what the user typed.
    if (MainTable && MainTable->estado() == ConjuntoDados::Estado::Navegacao && !MainTable->vazio())
      MainTable->editar();
    throw;
  }
  // Updates are confirmed only after emTransacao returns; a failure skips this line and is
  // rethrown above.
  MainTable->confirmarAtualizacoes();
}

void TF_DetailGrid2::Cancela() {
  if (!MainTable) return;
  MainTable->cancelarAtualizacoes();
  if (OnCancel) OnCancel();
}

void TF_DetailGrid2::ExcluiRegistro(ConjuntoDados* q) {
  if (!q) return;
  lerRestricoes();
  if (NO_Delete) {
    aviso(SemExclusao);
    abortar();
  }
  // Answering no leaves the row and the table untouched.
  if (!pergunta(TextoExcluir)) return;
  try {
    emTransacao([this, q] {
      q->excluir();
      q->aplicarAtualizacoes();
      if (OnCommit) OnCommit(1);
    });
  } catch (...) {
    // On failure the cached updates are cancelled before the error goes on to the caller.
    q->cancelarAtualizacoes();
    throw;
  }
  q->confirmarAtualizacoes();
}

void TF_DetailGrid2::ExecutaOnExit() { m_validacoes->executarDoFoco(); }

// The current row is saved before a new one starts. A failing save throws, so Novo and the refocus
// do not run.
void TF_DetailGrid2::B_NovoClick() {
  if (variante5) ExecutaOnExit();
  Grava();
  Novo();
  aoMostrar();
}

void TF_DetailGrid2::B_GravaClick() {
  if (variante5) ExecutaOnExit();
  Grava();
  // m_fechando is raised around accept, so a closeEvent reached during it skips the save question
  // for a row just saved.
  m_fechando = true;
  accept();
  m_fechando = false;
}

bool TF_DetailGrid2::temAlteracoes() const {
  // Changes are reported only when updates are allowed and cached: pending cached updates, or a
  // changed current row.
  if (!MainTable || NO_Update || !MainTable->atualizacoesEmCache) return false;
  return MainTable->atualizacoesPendentes() || RegistroAlterado(MainTable);
}

void TF_DetailGrid2::closeEvent(QCloseEvent* e) {
  if (!m_fechando) {
    // Any failure (the question, the save, the cancel hook) keeps the editor open.
    bool fechar = false;
    protegido([&] {
      if (temAlteracoes()) {
        switch (perguntaSimNaoCancela(TextoDadosAlterados)) {
          case QMessageBox::Yes:
            Grava();
            break;
          case QMessageBox::No:
            Cancela();
            break;
          // Cancel, or dismissing the box, leaves fechar false and the close is ignored.
          default:
            return;
        }
      }
      fechar = true;
    });
    if (!fechar) {
      e->ignore();
      return;
    }
  }
  // The flag also covers the base closeEvent, so a close re-entered from it is not questioned
  // again.
  m_fechando = true;
  TF_Single_Form::closeEvent(e);
  m_fechando = false;
}

void TF_DetailGrid2::showEvent(QShowEvent* e) {
  TF_Single_Form::showEvent(e);
  // In variant 5, the widget focused at the first show becomes the first field when none was set.
  if (variante5 && !FirstTabField) FirstTabField = focusWidget();
  protegido([this] { aoMostrar(); });
}

void TF_DetailGrid2::aoMostrar() {
  if (FirstTabField && FirstTabField->isEnabled() && FirstTabField->focusPolicy() != Qt::NoFocus)
    FirstTabField->setFocus();
}

// The exit button and Sair1 stay enabled, and menu and widget actions are skipped. A grid's edit
// triggers are kept in a dynamic property, because the saved bool cannot hold them. Line edits
// become read-only instead of disabled.
void TF_DetailGrid2::salvarObjetos() {
  SavedObjects.clear();
  for (QToolButton* b : findChildren<QToolButton*>()) {
    if (b == B_Sair) continue;
    SavedObjects.append({b, b->isEnabled()});
    b->setEnabled(false);
  }
  for (QAction* a : findChildren<QAction*>()) {
    if (a == Sair1 || a->menu() || qobject_cast<QWidgetAction*>(a)) continue;
    SavedObjects.append({a, a->isEnabled()});
    a->setEnabled(false);
  }
  for (const auto& g : m_grades)
    if (g) {
      SavedObjects.append({QPointer<QObject>(g.data()), g->editTriggers() != QAbstractItemView::NoEditTriggers});
      g->setProperty("kovra_gatilhos", int(g->editTriggers()));
      g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
  for (const auto& v : m_vinculos)
    if (v.edit) {
      SavedObjects.append({QPointer<QObject>(v.edit.data()), !v.edit->isReadOnly()});
      v.edit->setReadOnly(true);
    }
}

void TF_DetailGrid2::restaurarObjetos() {
  for (const auto& [obj, estado] : SavedObjects) {
    if (!obj) continue;
    // The order of the casts matters: grids and line edits are widgets too, and must get their
    // triggers or read-only state back before the generic enable branch. Clearing afterwards makes
    // a second call do nothing.
    if (auto g = qobject_cast<QAbstractItemView*>(obj.data()))
      g->setEditTriggers(QAbstractItemView::EditTriggers(g->property("kovra_gatilhos").toInt()));
    else if (auto e = qobject_cast<QLineEdit*>(obj.data()))
      e->setReadOnly(!estado);
    else if (auto w = qobject_cast<QWidget*>(obj.data()))
      w->setEnabled(estado);
    else if (auto a = qobject_cast<QAction*>(obj.data()))
      a->setEnabled(estado);
  }
  SavedObjects.clear();
}

void TF_DetailGrid2::vincularCampo(QLineEdit* edit, const QString& campo, std::function<void()> aoSair) {
  m_vinculos.append({edit, campo});
  // Only typed text reaches the field, because textEdited is not emitted by setText in
  // atualizarCampos. It is written only while the table is open and either updates are allowed or
  // the row is new.
  connect(edit, &QLineEdit::textEdited, this, [this, campo](const QString& t) {
    protegido([&] {
      if (MainTable && MainTable->ativo() && (!NO_Update || MainTable->estado() == ConjuntoDados::Estado::Insercao))
        MainTable->definirCampo(campo, t);
    });
  });
  if (aoSair) definirValidacaoSaida(edit, std::move(aoSair));
}

void TF_DetailGrid2::definirValidacaoSaida(QWidget* w, std::function<void()> aoSair) {
  m_validacoes->definir(w, std::move(aoSair));
}

void TF_DetailGrid2::atualizarCampos() {
  if (!MainTable || !MainTable->ativo()) return;
  // Bound edits that no longer exist are skipped, and each remaining edit shows the current row's
  // field as text.
  for (const auto& v : m_vinculos)
    if (v.edit) v.edit->setText(MainTable->campo(v.campo).toString());
}

}  // namespace kovra
