/*
 * Prepares and prints the shipping report for the manifests chosen on the panel, whose keys arrive
 * in the panel's clausula_in. Family and group filters are typed one code per line, or appended
 * from multi-selection searches opened with F3 or "...". They are checked and written as keyed
 * rows of kovra.clausula_in (keys 8 and 9), which the report's SQL reads. prepararDados gathers
 * the company, filters, logo and emission time, then reads the filter headers, the manifests,
 * their lines and, when asked, their shipping criteria inside one read-only snapshot. The result
 * goes to montarRelatorioExpedicao for preview or direct printing. The group search depends on the
 * families being written under key 8 first.
 */
#include "panel/U_ExpedicaoNovoRelatorio.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlError>

#include "forms/C_PesquisaMultiplaSelecao.h"
#include "foundation/Dados.h"
#include "foundation/Dialogos.h"
#include "foundation/Rotinas.h"
#include "foundation/Erros.h"
#include "foundation/U_Datamodule_Library.h"
#include "panel/U_ExpedicaoNovo.h"

namespace kovra {

namespace {

// Keys of kovra.clausula_in for family and group codes. The SQL texts below repeat them as the
// literals 8 and 9, so both places must change together.
constexpr int ChaveFamilia = 8;
constexpr int ChaveGrupo = 9;

// Q_Relatorio as designed: one row per manifest whose orders have a sales representative. Each
// run appends the manifests it prints (a bound list of integers) and the ordering.
const QString SqlRelatorio = PRG_EXPEDICAO + QStringLiteral(R"( SELECT r.sequencial_romaneio,
       substr(r.observacoes, 1, 200) AS observacoes,
       r.data_saida,
)") + QStringLiteral("       substr(%1(r.sequencial_romaneio), 1, 250) AS agente,").arg(Rotina::ConcatenaAgente) +
                             QStringLiteral(R"(
       ag.codigo_representante AS codigo_agente,
       ag.cidade AS cidade_agente,
       ag.uf AS uf_agente,
       (SELECT count(*) FROM kovra_ven.pedido p
         WHERE p.sequencial_romaneio = r.sequencial_romaneio
           AND coalesce(p.situacao, ' ') NOT IN ('E', 'C')) AS pedido,
       r.placa_veiculo,
       mot.nome AS nome_motorista,
       en1.nome AS nome_entregador1,
       en2.nome AS nome_entregador2,
       t.razao_social AS transportadora,
       coalesce((SELECT max(pe.data_peso_bruto) FROM kovra_pec.pesagem pe WHERE pe.id_pesagem = r.id_pesagem),
                (SELECT max(coalesce(nf.data_autorizacao, nf.data_contingencia))
                   FROM kovra_mat.nota_saida ns
                   JOIN kovra_nfe.nota_fiscal nf ON nf.id_nota_fiscal = ns.id_nota_fiscal
                  WHERE ns.sequencial_romaneio = r.sequencial_romaneio),
                (SELECT max(ipl.data_movimentacao)
                   FROM kovra_ven.pedido p
                   JOIN kovra_ven.item_pedido ip ON ip.sequencial_pedido = p.sequencial_pedido
                   JOIN kovra_ven.item_pedido_lote ipl ON ipl.sequencial_item_pedido = ip.sequencial_item_pedido
                  WHERE p.sequencial_romaneio = r.sequencial_romaneio)) AS data_hora_saida,
       trim(kovra.usuario()) AS usuario
  FROM kovra_ven.romaneio r
  JOIN LATERAL (SELECT rep.codigo_representante, rep.cidade, rep.uf
                  FROM kovra_ven.pedido p
                  JOIN kovra_fin.representante rep ON rep.codigo_representante = p.codigo_representante
                 WHERE p.sequencial_romaneio = r.sequencial_romaneio
                 ORDER BY rep.codigo_representante
                 LIMIT 1) ag ON true
  LEFT JOIN kovra_rh.funcionario mot ON mot.codigo_funcionario = r.codigo_motorista
  LEFT JOIN kovra_rh.funcionario en1 ON en1.codigo_funcionario = r.codigo_entregador
  LEFT JOIN kovra_rh.funcionario en2 ON en2.codigo_funcionario = r.codigo_entregador2
  LEFT JOIN kovra_ven.transportadora t ON t.sequencial_transportadora = r.sequencial_transportadora)");

// Q_Pedido: the counted lines of one manifest, in loading order. The order's observation comes
// with each line (Q_Observacao's text), and the summaries are summed from these same lines.
const QString SqlPedido = PRG_EXPEDICAO + QStringLiteral(R"( SELECT p.sequencial_pedido, ip.sequencial_item_pedido,
       p.ordem_carregamento, p.codigo_cliente, c.razao_social AS razao_social_cliente, c.nome_fantazia,
       pr.codigo_produto, pr.descricao AS descricao_produto, pr.peso_liquido, pr.especie_volume,
       ip.tipo_unidade_medida, ip.modo_embarque, ip.expedido, ip.quantidade, ip.quantidade_expedido,
       ip.quantidade_peso, replace(p.observacao, chr(13), '') AS observacao_expedicao
  FROM kovra_ven.pedido p
  JOIN kovra_ven.item_pedido ip ON ip.sequencial_pedido = p.sequencial_pedido
  JOIN kovra_ven.produto pr ON pr.sequencial_produto = ip.sequencial_produto
  LEFT JOIN kovra_mat.material m ON m.codigo_material = pr.codigo_material
  LEFT JOIN kovra_fin.cliente c ON c.codigo_cliente = p.codigo_cliente
 WHERE p.sequencial_romaneio = :SEQUENCIAL_ROMANEIO
   AND coalesce(p.situacao, ' ') NOT IN ('E', 'C')
   AND coalesce(ip.rotulo, '') = ''
   AND (:P_FILTRAR_FAMILIA = 0
        OR m.codigo_familia IN (SELECT ci.numero FROM kovra.clausula_in ci WHERE ci.chave = 8))
   AND (:P_FILTRAR_GRUPO = 0
        OR m.codigo_grupo IN (SELECT ci.numero FROM kovra.clausula_in ci WHERE ci.chave = 9))
 ORDER BY p.ordem_carregamento, c.razao_social, ip.sequencial_item_pedido)");

// Q_CriterioExpedicao, for the lines of one manifest at once.
const QString SqlCriterio = PRG_EXPEDICAO + QStringLiteral(R"( SELECT ce.sequencial_item_pedido, ce.id_criterio_expedicao,
       ce.criterio, ce.data_inicial, ce.data_final, ce.quantidade, ce.numero_lote, ce.automatico,
       ce.usuario_criacao, q.descricao AS desc_qualidade, cl.descricao AS desc_classificacao
  FROM kovra_ven.criterio_expedicao ce
  LEFT JOIN kovra_pec.qualidade_carcaca q ON q.id_qualidade_carcaca = ce.id_qualidade_carcaca
  LEFT JOIN kovra_pec.classificacao_pesagem cl ON cl.id_classificacao_pesagem = ce.id_classificacao_pesagem
 WHERE ce.sequencial_item_pedido = ANY (CAST(:ITENS AS bigint[]))
 ORDER BY ce.sequencial_item_pedido, ce.id_criterio_expedicao)");

// Family search: lists only families that have at least one material with tipo_material 'P'.
const QString SqlPesquisaFamilia = PRG_EXPEDICAO + QStringLiteral(R"( SELECT f.codigo_familia AS "Código", f.nome AS "Nome"
  FROM kovra_mat.familia f
 WHERE EXISTS (SELECT 1 FROM kovra_mat.material m
                WHERE m.codigo_familia = f.codigo_familia AND m.tipo_material = 'P')
 ORDER BY f.codigo_familia)");

// Lists only groups of the families stored under key 8, which is why pesquisarGrupo writes the
// typed families before opening this search.
const QString SqlPesquisaGrupo = PRG_EXPEDICAO + QStringLiteral(R"( SELECT g.codigo_grupo AS "Grupo", g.nome AS "Descrição Grupo",
       f.codigo_familia AS "Família", f.nome AS "Descrição Família"
  FROM kovra_mat.grupo g
  JOIN kovra_mat.familia f ON f.codigo_familia = g.codigo_familia
 WHERE g.codigo_familia IN (SELECT ci.numero FROM kovra.clausula_in ci WHERE ci.chave = 8)
 ORDER BY f.codigo_familia, g.codigo_grupo)");

// A list of integers as a PostgreSQL array literal, bound as one parameter.
QString arrayInteiros(const QList<qint64>& valores) {
  // Example: {12, 7} becomes "{12,7}" and an empty list becomes "{}". The text is bound as one
  // parameter and cast to bigint[] by the SQL, so the keys are never spliced into the query text.
  QStringList partes;
  for (qint64 v : valores) partes << QString::number(v);
  return QLatin1Char('{') + partes.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Appends codes to a filter field, each on a line of its own; what is there stays.
void acrescentarLinhas(QPlainTextEdit* memo, const QStringList& codigos) {
  // Example: a field holding "3" plus the codes "5" and "8" becomes "3\n5\n8". A text that already
  // ends in a line break gets no blank line, and an empty list leaves the field untouched.
  if (codigos.isEmpty()) return;
  QString texto = memo->toPlainText();
  for (const QString& c : codigos) {
    if (!texto.isEmpty() && !texto.endsWith(QLatin1Char('\n'))) texto += QLatin1Char('\n');
    texto += c;
  }
  memo->setPlainText(texto);
}

// Runs the reads of one report in a single read-only snapshot: the lines, summaries and totals
// all see the database as of one moment, and nothing of the report can write.
void lerInstantaneo(const std::function<void()>& acao) {
  BancoDados& banco = Database1();
  if (!banco.iniciarTransacao()) {
    acao();  // inside the caller's transaction: its own view of the data
    return;
  }
  try {
    QSqlQuery q(banco.conexao());
    // SET TRANSACTION must run before any read of the transaction, so the isolation and read-only
    // mode are set before acao touches the data.
    if (!q.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"))) lancarErroBanco(q.lastError());
    acao();
  } catch (...) {
    try {
      // A failing rollback is swallowed here so that the original exception is the one rethrown.
      banco.desfazer();
    } catch (...) {
    }
    throw;
  }
  // Even a successful run ends with a rollback, since the snapshot is read-only and has nothing to
  // keep.
  banco.desfazer();
}

// A null column gives an empty string through QVariant::toString.
QString textoCampo(const Consulta& q, const QString& campo) { return q.campo(campo).toString(); }

}  // namespace

// Each non-blank line must be an optionally signed integer of 1 to 18 digits, so it fits a qint64.
// Surrounding blanks and blank lines are ignored, and any other line throws Erro naming it.
// Example: "5\n\n 12 " gives [5, 12], while "5a" throws before anything is written.
QList<qint64> codigosFiltro(const QString& texto) {
  QList<qint64> r;
  static const QRegularExpression inteiro(QStringLiteral("^[+-]?\\d{1,18}$"));
  for (const QString& linha : texto.split(QLatin1Char('\n'))) {
    const QString t = linha.trimmed();
    if (t.isEmpty()) continue;
    if (!inteiro.match(t).hasMatch()) throw Erro(QStringLiteral("'%1' não é um valor inteiro válido.").arg(t));
    r << t.toLongLong();
  }
  return r;
}

// Splits on commas, skipping empty parts; each part must be 1 to 18 unsigned digits or Erro is
// thrown. Example: "10,20" gives [10, 20]. An empty clause gives an empty list, which lerRomaneios
// turns into no rows and so into the "no data" message.
QList<qint64> romaneiosDaClausula(const QString& clausulaIn) {
  QList<qint64> r;
  static const QRegularExpression inteiro(QStringLiteral("^\\d{1,18}$"));
  for (const QString& parte : clausulaIn.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString t = parte.trimmed();
    if (!inteiro.match(t).hasMatch())
      throw Erro(QStringLiteral("Romaneio inválido na seleção do relatório: '%1'.").arg(t));
    r << t.toLongLong();
  }
  return r;
}

// Builds the form: two filter fields with their search buttons and labels, and the two print
// options. The event filter installed on each field refreshes its label when the focus leaves it.
TF_ExpedicaoNovoRelatorio::TF_ExpedicaoNovoRelatorio(TF_ExpedicaoNovo* painel, QWidget* pai)
    : TF_Print_Form(pai), m_painel(painel) {
  setObjectName(QStringLiteral("F_ExpedicaoNovoRelatorio"));
  setWindowTitle(QStringLiteral("Relatório Expedição"));

  auto grade = new QGridLayout(corpo());
  grade->setContentsMargins(12, 10, 12, 12);
  grade->setHorizontalSpacing(8);
  grade->setVerticalSpacing(6);
  auto memo = [this](const QString& nome) {
    auto m = new QPlainTextEdit(corpo());
    m->setObjectName(nome);
    // Tab moves to the next control instead of typing a tab character, since each line of the
    // field must hold a bare code.
    m->setTabChangesFocus(true);
    m->setFixedSize(150, 90);
    m->installEventFilter(this);
    return m;
  };
  auto botao = [this](const QString& nome) {
    auto b = new QPushButton(QStringLiteral("..."), corpo());
    b->setObjectName(nome);
    b->setFixedWidth(28);
    b->setAutoDefault(false);
    // The "..." buttons take no focus, so clicking one does not count as leaving the field through
    // the event filter.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
  };
  auto rotulo = [this](const QString& nome, const QString& texto) {
    auto l = new QLabel(texto, corpo());
    l->setObjectName(nome);
    return l;
  };

  MemoFamilia = memo(QStringLiteral("MemoFamilia"));
  btnFamilia = botao(QStringLiteral("btnFamilia"));
  lblFamilia = rotulo(QStringLiteral("lblFamilia"), QStringLiteral("<Todas>"));
  MemoGrupo = memo(QStringLiteral("MemoGrupo"));
  btngrupo = botao(QStringLiteral("btngrupo"));
  lblGrupo = rotulo(QStringLiteral("lblGrupo"), QStringLiteral("<Todas>"));
  CheckBox1 = new QCheckBox(QStringLiteral("Imprime Critério Expedição"), corpo());
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  ckbImprimeLinhasObservacao = new QCheckBox(QStringLiteral("Imprime Linhas para Observação por Pedido"), corpo());
  ckbImprimeLinhasObservacao->setObjectName(QStringLiteral("ckbImprimeLinhasObservacao"));

  grade->addWidget(new QLabel(QStringLiteral("Família"), corpo()), 0, 0, Qt::AlignTop);
  grade->addWidget(MemoFamilia, 0, 1);
  grade->addWidget(btnFamilia, 0, 2, Qt::AlignTop);
  grade->addWidget(lblFamilia, 0, 3, Qt::AlignTop);
  grade->addWidget(new QLabel(QStringLiteral("Grupo"), corpo()), 1, 0, Qt::AlignTop);
  grade->addWidget(MemoGrupo, 1, 1);
  grade->addWidget(btngrupo, 1, 2, Qt::AlignTop);
  grade->addWidget(lblGrupo, 1, 3, Qt::AlignTop);
  grade->addWidget(CheckBox1, 2, 1, 1, 3);
  grade->addWidget(ckbImprimeLinhasObservacao, 3, 1, 1, 3);
  grade->setColumnStretch(3, 1);
  setTabOrder(MemoFamilia, MemoGrupo);
  setTabOrder(MemoGrupo, CheckBox1);
  setTabOrder(CheckBox1, ckbImprimeLinhasObservacao);

  connect(btnFamilia, &QPushButton::clicked, this, [this] { protegido([this] { pesquisarFamilia(); }); });
  connect(btngrupo, &QPushButton::clicked, this, [this] { protegido([this] { pesquisarGrupo(); }); });

  // The designed query is kept here and lerRomaneios appends the WHERE and ORDER BY to it on each
  // run.
  v_sql_relatorio = SqlRelatorio;
  resize(440, 330);
}

// Prefers the panel given at construction while it still exists, and otherwise falls back to the
// newest panel. With neither, it throws Erro instead of returning null.
TF_ExpedicaoNovo* TF_ExpedicaoNovoRelatorio::painel() const {
  TF_ExpedicaoNovo* p = m_painel ? m_painel.data() : F_ExpedicaoNovo();
  if (!p) throw Erro(QStringLiteral("O painel de expedição não está aberto."));
  return p;
}

// --- Filters -------------------------------------------------------------------------------------

void TF_ExpedicaoNovoRelatorio::pesquisarFamilia() {
  // The field takes focus before the search opens, so the codes chosen land in the field that will
  // later be refreshed when it is left.
  MemoFamilia->setFocus();
  TF_PesquisaMultiplaSelecao pesquisa(this);
  // Result column 1, default search column 2, operator 3 ("Contendo"), no ordering column.
  const auto codigos = pesquisa.Open(SqlPesquisaFamilia, 1, 2, 3, 0);
  if (codigos) acrescentarLinhas(MemoFamilia, *codigos);
}

// An empty family field shows the all-families text and also clears the group field, because
// groups are only chosen within families. A filled field clears the label.
void TF_ExpedicaoNovoRelatorio::rotuloFamilia() {
  if (MemoFamilia->toPlainText().trimmed().isEmpty()) {
    lblFamilia->setText(TextoRelatorioExpedicao::TodasFamilias);
    MemoGrupo->clear();
  } else {
    lblFamilia->clear();
  }
}

void TF_ExpedicaoNovoRelatorio::pesquisarGrupo() {
  // A group search always starts from the typed families alone.
  if (MemoFamilia->toPlainText().trimmed().isEmpty()) {
    // The family key is emptied as well, so that stale families cannot narrow a later group
    // search.
    ApagaClausulaIn(ChaveFamilia);
    aviso(MensagemRelatorio::InformeFamilia);
    abortar();
  }
  // The typed families are checked whole before the value list changes.
  const QList<qint64> familias = codigosFiltro(MemoFamilia->toPlainText());
  // The erase and the new rows run together inside emTransacao, which pesquisarGrupo relies on to
  // leave a complete family list for SqlPesquisaGrupo to read.
  emTransacao([&] {
    ApagaClausulaIn(ChaveFamilia);
    for (qint64 f : familias) GravaClausulaIn(ChaveFamilia, f);
  });
  MemoGrupo->setFocus();
  TF_PesquisaMultiplaSelecao pesquisa(this);
  const auto codigos = pesquisa.Open(SqlPesquisaGrupo, 1, 2, 3, 0);
  if (codigos) acrescentarLinhas(MemoGrupo, *codigos);
}

void TF_ExpedicaoNovoRelatorio::rotuloGrupo() {
  // The label uses the all-groups text with its surrounding blanks removed, while the printed
  // header in prepararDados uses it as it stands.
  if (MemoGrupo->toPlainText().trimmed().isEmpty())
    lblGrupo->setText(TextoRelatorioExpedicao::TodosGrupos.trimmed());
  else
    lblGrupo->clear();
}

bool TF_ExpedicaoNovoRelatorio::FormKeyPress(QWidget* foco, QKeyEvent* e) {
  if (foco == MemoFamilia || foco == MemoGrupo) {
    // Only a plain F3 opens the search of the focused field. Returning true consumes the key so
    // the base form does not handle it as well.
    if (e->type() == QEvent::KeyPress && e->key() == Qt::Key_F3 && e->modifiers() == Qt::NoModifier) {
      protegido([&] { foco == MemoFamilia ? pesquisarFamilia() : pesquisarGrupo(); });
      return true;
    }
    // One code a line: Enter breaks the line in the filter fields.
    if (teclaEnter(e)) return false;
  }
  // Every other key, in any control, follows the base form's handling.
  return TF_Print_Form::FormKeyPress(foco, e);
}

bool TF_ExpedicaoNovoRelatorio::eventFilter(QObject* alvo, QEvent* e) {
  if (e->type() == QEvent::FocusOut && (alvo == MemoFamilia || alvo == MemoGrupo)) {
    // Leaving the field for another control of the form (not another window taking the focus).
    const auto razao = static_cast<QFocusEvent*>(e)->reason();
    // Example: when the search dialog opens, the field loses focus to another window, so an empty
    // family field does not clear the group field while the search is running.
    if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason)
      protegido([&] { alvo == MemoFamilia ? rotuloFamilia() : rotuloGrupo(); });
  }
  // The event always reaches the base filter afterwards; the label refresh only observes it.
  return TF_Print_Form::eventFilter(alvo, e);
}

// Clears both keys and rewrites them together. An empty list leaves its key with no rows, which
// matches the corresponding flag being off in prepararDados.
void TF_ExpedicaoNovoRelatorio::gravarFiltros(const QList<qint64>& familias, const QList<qint64>& grupos) {
  emTransacao([&] {
    ApagaClausulaIn(ChaveFamilia);
    ApagaClausulaIn(ChaveGrupo);
    for (qint64 f : familias) GravaClausulaIn(ChaveFamilia, f);
    for (qint64 g : grupos) GravaClausulaIn(ChaveGrupo, g);
  });
}

// Without a filter it returns the given all-items text. With a filter it joins "code - name" pairs
// of the stored codes with commas in code order; for example, families 3 and 1 give "1 - <name>,3
// - <name>". Codes missing from the table are left out, and when none match, string_agg yields
// null and thus an empty string. Only the key is bound, because the table and column come from two
// fixed literals.
QString TF_ExpedicaoNovoRelatorio::cabecalhoFiltro(int chave, bool filtrado, const QString& todos) {
  if (!filtrado) return todos;
  const QString tabela = chave == ChaveFamilia ? QStringLiteral("kovra_mat.familia") : QStringLiteral("kovra_mat.grupo");
  const QString codigo = chave == ChaveFamilia ? QStringLiteral("codigo_familia") : QStringLiteral("codigo_grupo");
  Consulta q;
  q.add(PRG_EXPEDICAO + QStringLiteral(" SELECT string_agg(t.%1 || ' - ' || t.nome, ',' ORDER BY t.%1)").arg(codigo));
  q.add(QStringLiteral("   FROM %1 t").arg(tabela));
  q.add(QStringLiteral("  WHERE t.%1 IN (SELECT ci.numero FROM kovra.clausula_in ci WHERE ci.chave = :CHAVE)").arg(codigo));
  q.param(QStringLiteral("CHAVE"), chave);
  q.abrir();
  return q.campo(0).toString();
}

// --- The run -------------------------------------------------------------------------------------

DadosRelatorioExpedicao TF_ExpedicaoNovoRelatorio::prepararDados() {
  TF_ExpedicaoNovo* p = painel();
  DadosRelatorioExpedicao d;
  d.empresa = QStringLiteral("Empresa: ") +
              valorUnico(PRG_EXPEDICAO + QStringLiteral(" SELECT razao_social FROM kovra_fis.empresa WHERE codigo_empresa = :EMPRESA"),
                         {{QStringLiteral("EMPRESA"), p->empresaSelecionada()}})
                  .toString();
  // Without a family there is no group either.
  if (MemoFamilia->toPlainText().trimmed().isEmpty()) MemoGrupo->clear();
  // Both fields and the manifest list are parsed before gravarFiltros, so a bad line stops the run
  // with the stored filters unchanged.
  const QList<qint64> familias = codigosFiltro(MemoFamilia->toPlainText());
  const QList<qint64> grupos = codigosFiltro(MemoGrupo->toPlainText());
  const QList<qint64> romaneios = romaneiosDaClausula(p->clausula_in);
  gravarFiltros(familias, grupos);
  // The flags follow the field text, just like the lists: a field holding only blanks gives no
  // codes and leaves its flag off.
  const bool filtrarFamilia = !MemoFamilia->toPlainText().trimmed().isEmpty();
  const bool filtrarGrupo = !MemoGrupo->toPlainText().trimmed().isEmpty();
  d.imprimirCriterios = CheckBox1->isChecked();
  d.imprimirLinhasObservacao = ckbImprimeLinhasObservacao->isChecked();
  // The logo is read the first time the report prints while the form is open; a failure leaves
  // the page without it.
  if (!m_logotipoLido) {
    m_logotipo = LogotipoEmpresa();
    // The flag is set even when the read returns no logo, so a failed read is not retried while
    // the form stays open.
    m_logotipoLido = true;
  }
  d.logotipo = m_logotipo;
  d.emissao = DataHoraServidor();
  // The headers and all manifest data are read in the same snapshot, so the filter names printed
  // match the lines selected by them.
  lerInstantaneo([&] {
    d.familias = cabecalhoFiltro(ChaveFamilia, filtrarFamilia, TextoRelatorioExpedicao::TodasFamilias);
    d.grupos = cabecalhoFiltro(ChaveGrupo, filtrarGrupo, TextoRelatorioExpedicao::TodosGrupos);
    d.romaneios = lerRomaneios(romaneios, filtrarFamilia, filtrarGrupo, d.usuario);
  });
  // An empty result, whether from no selection or from manifests the query left out, is reported
  // and the run goes no further.
  if (d.romaneios.isEmpty()) {
    informacao(MensagemRelatorio::SemDados);
    abortar();
  }
  return d;
}

QVector<RomaneioRelatorioExpedicao> TF_ExpedicaoNovoRelatorio::lerRomaneios(const QList<qint64>& romaneios,
                                                                             bool filtrarFamilia, bool filtrarGrupo,
                                                                             QString& usuario) {
  QVector<RomaneioRelatorioExpedicao> r;
  // With no manifests there is no query at all.
  if (romaneios.isEmpty()) return r;
  {
    Consulta q;
    q.add(v_sql_relatorio);
    q.add(QStringLiteral(" WHERE r.sequencial_romaneio = ANY (CAST(:ROMANEIOS AS bigint[]))"));
    q.add(QStringLiteral(" ORDER BY r.sequencial_romaneio "));
    q.param(QStringLiteral("ROMANEIOS"), arrayInteiros(romaneios));
    q.abrir();
    for (; !q.eof(); q.proximo()) {
      RomaneioRelatorioExpedicao m;
      m.sequencialRomaneio = q.campo(QStringLiteral("SEQUENCIAL_ROMANEIO")).toLongLong();
      m.observacoes = textoCampo(q, QStringLiteral("OBSERVACOES"));
      m.dataSaida = q.campo(QStringLiteral("DATA_SAIDA"));
      m.agente = textoCampo(q, QStringLiteral("AGENTE"));
      m.cidadeAgente = textoCampo(q, QStringLiteral("CIDADE_AGENTE"));
      m.ufAgente = textoCampo(q, QStringLiteral("UF_AGENTE"));
      m.pedidos = q.campo(QStringLiteral("PEDIDO")).toLongLong();
      m.placaVeiculo = textoCampo(q, QStringLiteral("PLACA_VEICULO"));
      m.nomeMotorista = textoCampo(q, QStringLiteral("NOME_MOTORISTA"));
      m.nomeEntregador1 = textoCampo(q, QStringLiteral("NOME_ENTREGADOR1"));
      m.nomeEntregador2 = textoCampo(q, QStringLiteral("NOME_ENTREGADOR2"));
      m.transportadora = textoCampo(q, QStringLiteral("TRANSPORTADORA"));
      m.dataHoraSaida = q.campo(QStringLiteral("DATA_HORA_SAIDA"));
      // Every row carries the same kovra.usuario() value, so the last row read sets the report's
      // user.
      usuario = textoCampo(q, QStringLiteral("USUARIO"));
      r << m;
    }
  }
  // Lines are read one manifest at a time. A flag of 0 makes its OR condition true, which switches
  // off the family or group condition in SqlPedido.
  for (RomaneioRelatorioExpedicao& m : r) {
    Consulta q;
    q.add(SqlPedido);
    q.param(QStringLiteral("SEQUENCIAL_ROMANEIO"), m.sequencialRomaneio);
    q.param(QStringLiteral("P_FILTRAR_FAMILIA"), filtrarFamilia ? 1 : 0);
    q.param(QStringLiteral("P_FILTRAR_GRUPO"), filtrarGrupo ? 1 : 0);
    q.abrir();
    QList<qint64> itens;
    for (; !q.eof(); q.proximo()) {
      ItemRelatorioExpedicao i;
      i.sequencialPedido = q.campo(QStringLiteral("SEQUENCIAL_PEDIDO")).toLongLong();
      i.sequencialItemPedido = q.campo(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).toLongLong();
      i.ordemCarregamento = q.campo(QStringLiteral("ORDEM_CARREGAMENTO"));
      i.codigoCliente = q.campo(QStringLiteral("CODIGO_CLIENTE"));
      i.razaoSocialCliente = textoCampo(q, QStringLiteral("RAZAO_SOCIAL_CLIENTE"));
      i.nomeFantasia = textoCampo(q, QStringLiteral("NOME_FANTAZIA"));
      i.codigoProduto = q.campo(QStringLiteral("CODIGO_PRODUTO"));
      i.descricaoProduto = textoCampo(q, QStringLiteral("DESCRICAO_PRODUTO"));
      i.pesoLiquido = q.campo(QStringLiteral("PESO_LIQUIDO"));
      i.especieVolume = textoCampo(q, QStringLiteral("ESPECIE_VOLUME")).trimmed();
      i.tipoUnidadeMedida = textoCampo(q, QStringLiteral("TIPO_UNIDADE_MEDIDA")).trimmed();
      i.modoEmbarque = textoCampo(q, QStringLiteral("MODO_EMBARQUE")).trimmed();
      i.expedido = q.campo(QStringLiteral("EXPEDIDO"));
      i.quantidade = q.campo(QStringLiteral("QUANTIDADE"));
      i.quantidadeExpedido = q.campo(QStringLiteral("QUANTIDADE_EXPEDIDO"));
      i.quantidadePeso = q.campo(QStringLiteral("QUANTIDADE_PESO"));
      const QVariant obs = q.campo(QStringLiteral("OBSERVACAO_EXPEDICAO"));
      // The observation is kept only when it is present and non-empty; otherwise the item keeps
      // its default.
      if (!obs.isNull() && !obs.toString().isEmpty()) i.observacao = obs.toString();
      // The item keys are collected so that the criteria of the whole manifest come from a single
      // query.
      itens << i.sequencialItemPedido;
      m.itens << i;
    }
    // Criteria are read only when "Imprime Critério Expedição" is checked and the manifest has
    // lines; otherwise the items keep empty criteria.
    if (!CheckBox1->isChecked() || itens.isEmpty()) continue;
    Consulta c;
    c.add(SqlCriterio);
    c.param(QStringLiteral("ITENS"), arrayInteiros(itens));
    c.abrir();
    QHash<qint64, QVector<CriterioRelatorioExpedicao>> criterios;
    for (; !c.eof(); c.proximo()) {
      CriterioRelatorioExpedicao k;
      k.criterio = textoCampo(c, QStringLiteral("CRITERIO")).trimmed();
      k.dataInicial = c.campo(QStringLiteral("DATA_INICIAL"));
      k.dataFinal = c.campo(QStringLiteral("DATA_FINAL"));
      k.quantidade = c.campo(QStringLiteral("QUANTIDADE"));
      k.numeroLote = c.campo(QStringLiteral("NUMERO_LOTE"));
      k.descQualidade = c.campo(QStringLiteral("DESC_QUALIDADE"));
      k.descClassificacao = c.campo(QStringLiteral("DESC_CLASSIFICACAO"));
      // Criteria are grouped by item key, and SqlCriterio's ORDER BY keeps each item's criteria in
      // id order.
      criterios[c.campo(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).toLongLong()] << k;
    }
    // An item with no criteria gets an empty vector from QHash::value.
    for (ItemRelatorioExpedicao& i : m.itens) i.criterios = criterios.value(i.sequencialItemPedido);
  }
  return r;
}

// Preview and direct printing share this preparation, so a run stopped by an error or by an empty
// result opens neither.
Relatorio TF_ExpedicaoNovoRelatorio::prepararRelatorio() { return montarRelatorioExpedicao(prepararDados()); }

void TF_ExpedicaoNovoRelatorio::B_VisualizaClick() {
  const Relatorio r = prepararRelatorio();
  visualizar(r);
}

void TF_ExpedicaoNovoRelatorio::B_ImprimeClick() {
  const Relatorio r = prepararRelatorio();
  imprimirDireto(r);
}

}  // namespace kovra
