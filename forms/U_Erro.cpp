/*
 * Builds the frameless error dialog and the accounting inconsistency list. Translate takes one of
 * two paths. Text without CTB_ONLINE is turned into the user's message by a database routine,
 * shown in Memo, and kept raw in sMensagemTecnica. Text with it has the inconsistencies recorded,
 * listed when there are any, and then cleared. A function-local QPointer holds the dialog passed
 * to definirF_Erro; F_Erro returns it, and it reads null once that dialog is destroyed.
 */
#include "forms/U_Erro.h"

#include <QPointer>

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPrinter>
#include <QVBoxLayout>

#include "foundation/Dialogos.h"
#include "foundation/Rotinas.h"
#include "foundation/U_Datamodule_Library.h"

namespace kovra {

TF_Erro::TF_Erro(QWidget* pai) : QDialog(pai) {
  setObjectName(QStringLiteral("F_Erro"));
  setWindowTitle(QStringLiteral("Mensagem"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setStyleSheet(QStringLiteral("TF_Erro { background: white; border: 1px solid #7f7f7f; }"));
  resize(460, 240);
  auto* layout = new QVBoxLayout(this);
  auto* topo = new QHBoxLayout;
  auto* icone = new QLabel(this);
  icone->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
  icone->setAlignment(Qt::AlignTop);
  topo->addWidget(icone);
  Memo = new QPlainTextEdit(this);
  Memo->setReadOnly(true);
  Memo->setFrameShape(QFrame::NoFrame);
  // The custom policy replaces the edit's standard context menu with PopupMenu, opened at the
  // clicked point through the handler below.
  Memo->setContextMenuPolicy(Qt::CustomContextMenu);
  topo->addWidget(Memo, 1);
  layout->addLayout(topo, 1);
  B_OK = new QPushButton(QStringLiteral("&OK"), this);
  B_OK->setDefault(true);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(B_OK);
  layout->addLayout(botoes);

  PopupMenu = new QMenu(this);
  A_CopiarInformacoes = PopupMenu->addAction(QStringLiteral("Copiar informações técnicas"));
  A_Fechar = PopupMenu->addAction(QStringLiteral("Fechar"));
  A_Fechar->setShortcut(QKeySequence(Qt::Key_Return));
  connect(Memo, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu->popup(Memo->mapToGlobal(p)); });
  connect(A_CopiarInformacoes, &QAction::triggered, this, [this] { protegido([this] { copiarInformacoesTecnicas(); }); });
  connect(A_Fechar, &QAction::triggered, this, &QDialog::accept);
  connect(B_OK, &QPushButton::clicked, this, &QDialog::accept);
}

QString TF_Erro::informacoesTecnicas() const {
  QStringList linhas;
  linhas << QStringLiteral("****** Mensagem Exibida ******");
  linhas << Memo->toPlainText().split('\n');
  // sMensagemTecnica is set only on the ordinary path of Translate, so after an accounting error
  // this section keeps whatever an earlier error left there.
  linhas << QString() << QStringLiteral("****** Mensagem Técnica ******") << sMensagemTecnica;
  return linhas.join(QStringLiteral("\r\n"));
}

void TF_Erro::copiarInformacoesTecnicas() { QApplication::clipboard()->setText(informacoesTecnicas()); }

void TF_Erro::Translate(const QString& textoErro) {
  if (!textoErro.contains(QLatin1String("CTB_ONLINE"))) {
    sMensagemTecnica = textoErro;
    QString mensagem;
    try {
      // An aborted transaction that is not this event's to end (an outer flow's) refuses every
      // statement until its owner rolls it back: the message is then read on the autocommit
      // connection.
      BancoDados& banco = Database1();
      Consulta q(banco.transacaoAbortada() ? banco.conexaoAutonoma() : banco.conexao());
      // The error text is bound as the TEXTO parameter instead of being pasted into the statement,
      // so quotes in the text cannot break the SQL.
      q.add(QStringLiteral("SELECT %1(:TEXTO)").arg(Rotina::MensagemErro));
      q.param(QStringLiteral("TEXTO"), textoErro);
      q.abrir();
      mensagem = q.campo(0).toString();
    } catch (...) {
      // The message routine itself failed (connection lost, transaction aborted): the user still
      // sees the technical text.
      mensagem = textoErro;
    }
    // Memo is filled before the dialog runs, so "Copiar informações técnicas" copies the message
    // that is on screen.
    Memo->setPlainText(mensagem);
    executarDialogo(this, Interacao{QStringLiteral("TF_Erro"), windowTitle(), mensagem, 0, {}});
    return;
  }
  // On-line accounting: list the inconsistencies the failed step recorded, then clear them
  // whether or not the list could be shown.
  const auto limpar = [] {
    emTransacao([] {
      executarSql(QStringLiteral("SELECT %1()").arg(Rotina::ZeraInconsistencia));
      executarSql(QStringLiteral("DELETE FROM kovra_fis.inconsistencia_contabilizacao"));
    });
  };
  try {
    // The recording step comes first, because the list reads
    // kovra_fis.inconsistencia_contabilizacao, which this step fills.
    executarSql(QStringLiteral("SELECT %1()").arg(Rotina::GravaInconsistencia));
    // The unique_ptr destroys the list form when the scope ends, also when opening or showing it
    // throws.
    std::unique_ptr<TF_ProcessarContabilizacaoInconsistencia> lista(new TF_ProcessarContabilizacaoInconsistencia(this));
    lista->abrirLista();
    // The list is shown only when it has rows; an empty result just clears the table.
    if (!lista->Q_Inconsistencia->vazio())
      executarDialogo(lista.get(), Interacao{QStringLiteral("TF_ProcessarContabilizacaoInconsistencia"),
                                             lista->windowTitle(), QString(), 0, {}});
  } catch (...) {
    limpar();
    throw;
  }
  limpar();
}

// ---------------------------------------------------------------------------------------------
TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* pai)
    : TF_Single_Form5(pai) {
  setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
  setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
  resize(900, 480);
  Q_Inconsistencia = new ConjuntoDados(this);
  Q_Inconsistencia->SQL << QStringLiteral("SELECT codigo_empresa, data, chave, especie, documento,")
                        << QStringLiteral("       substr(descricao_erro, 1, 250) AS descricao, descricao_erro")
                        << QStringLiteral("  FROM kovra_fis.inconsistencia_contabilizacao")
                        << QStringLiteral(" ORDER BY data, especie");
  // The grid shows DESCRICAO, cut to 250 characters; the printed report below uses the full
  // DESCRICAO_ERRO instead.
  Q_Inconsistencia->colunasVisiveis = {QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("DATA"),
                                       QStringLiteral("CHAVE"), QStringLiteral("ESPECIE"),
                                       QStringLiteral("DOCUMENTO"), QStringLiteral("DESCRICAO")};
  Q_Inconsistencia->titulos = {{QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Empresa")},
                               {QStringLiteral("DATA"), QStringLiteral("Data")},
                               {QStringLiteral("CHAVE"), QStringLiteral("Chave")},
                               {QStringLiteral("ESPECIE"), QStringLiteral("Espécie")},
                               {QStringLiteral("DOCUMENTO"), QStringLiteral("Documento")},
                               {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")}};
  B_Imprime = adicionarBotao(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                             QStringLiteral("Imprimir o relatório"));
  auto* layout = new QVBoxLayout(corpo());
  Grid = new QTableView(corpo());
  Grid->setModel(Q_Inconsistencia);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(Grid, 1);
  auto* rodape = new QHBoxLayout;
  L_Total = new QLabel(corpo());
  rodape->addWidget(L_Total);
  rodape->addStretch();
  layout->addLayout(rodape);
  connect(B_Imprime, &QToolButton::clicked, this, [this] { protegido([this] { imprimir(); }); });

  sEmpresaContabil = NomeEmpresa(EmpresaAtual());
  // The period is today to today, taken from the server clock and not the workstation's.
  const QString hoje = DataHoraServidor().toString(QStringLiteral("dd/MM/yyyy"));
  sPeriodoContabil = hoje + QStringLiteral(" a ") + hoje;
}

void TF_ProcessarContabilizacaoInconsistencia::abrirLista() {
  Q_Inconsistencia->reabrir();
  // The count uses Brazilian number formatting, so 1234 rows read "1.234".
  L_Total->setText(QStringLiteral("Total:") + QLocale(QLocale::Portuguese, QLocale::Brazil).toString(Q_Inconsistencia->quantidade()));
}

Relatorio TF_ProcessarContabilizacaoInconsistencia::relatorio() const {
  DadosListagem d;
  d.titulo = QStringLiteral("Relação Inconsistências Contabilização");
  d.cabecalho = {QStringLiteral("Empresa: ") + sEmpresaContabil, QStringLiteral("Período: ") + sPeriodoContabil};
  using T = ColunaRelatorio::Total;
  d.colunas = {
      {QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Empresa"), 16, Qt::AlignRight, {}, T::Nenhum, {}, {}},
      {QStringLiteral("DATA"), QStringLiteral("Data"), 20, Qt::AlignLeft, {}, T::Nenhum, {}, {}},
      {QStringLiteral("CHAVE"), QStringLiteral("Chave"), 26, Qt::AlignLeft, {}, T::Nenhum, {}, {}},
      {QStringLiteral("ESPECIE"), QStringLiteral("Espécie"), 18, Qt::AlignLeft, {}, T::Nenhum, {}, {}},
      {QStringLiteral("DOCUMENTO"), QStringLiteral("Documento"), 24, Qt::AlignLeft, {}, T::Nenhum, {}, {}},
      {QStringLiteral("DESCRICAO_ERRO"), QStringLiteral("Descrição"), 86, Qt::AlignLeft, {}, T::Nenhum, {}, {}},
  };
  // Line wrapping is turned on only for the last column, the full error description.
  d.colunas.last().quebrarLinhas = true;
  d.linhas = linhasDe(*Q_Inconsistencia);
  return montarListagem(d);
}

void TF_ProcessarContabilizacaoInconsistencia::imprimir() {
  QPrinter impressora(QPrinter::HighResolution);
  relatorio().imprimir(impressora);
}

namespace {
QPointer<TF_Erro>& referenciaF_Erro() {
  // Function-local static, created on the first call. The QPointer turns null when the registered
  // dialog is destroyed, so F_Erro never returns a dangling pointer.
  static QPointer<TF_Erro> ref;
  return ref;
}
}  // namespace
TF_Erro* F_Erro() { return referenciaF_Erro(); }
void definirF_Erro(TF_Erro* formulario) { referenciaF_Erro() = formulario; }

}  // namespace kovra
