/*
 * Checks the tax-registration status of the customers on the orders of one shipping manifest,
 * showing each result in a dialog. gerenciaConsultaClienteSefaz first asks whether any order's
 * category wants the check. If one does, it shows the dialog; the dialog's showEvent starts
 * executaConsultaSefaz once, or the check runs directly if the dialog never showed.
 * consultarPedidosRomaneio walks the orders, queries the registry through m_sefaz, maps each
 * answer with situacaoConsultaPedido and records it through separately committed writes. It leaves
 * bloqueado, qtdeNaoConsultado and sMsg for the caller to read, while m_iniciada and m_concluida
 * keep the check to one run and record whether it ended normally.
 */
#include "integrations/U_ExpedicaoNovoConsultaClienteSefaz.h"

#include <QFontDatabase>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "forms/U_ExpedicaoLogin.h"
#include "forms/U_Verifica_Senha.h"
#include "foundation/Dados.h"
#include "foundation/Dialogos.h"
#include "foundation/Erros.h"
#include "foundation/U_Datamodule_Library.h"

namespace kovra {

namespace {
// Prepended as an SQL comment to the text of every statement in this file.
const QString PRG = QStringLiteral("/*PRG #7842*/");
const QColor Vermelho(255, 0, 0);
const QColor Verde(0, 128, 0);
const QColor Preto(0, 0, 0);

// Each status text is padded to the columns of the table drawn in Memo1, so rows line up in the
// fixed-width font.
const QString Habilitado = QStringLiteral(" HABILITADO      |     NÃO    |");
const QString BloqueadoSim = QStringLiteral(" BLOQUEADO       |     SIM    |");
const QString Isento = QStringLiteral(" ISENTO          |     NÃO    |");
const QString NaoConsultadoSim = QStringLiteral(" NAO CONSULTADO  |     SIM    |");
const QString NaoConsultadoNao = QStringLiteral(" NAO CONSULTADO  |     NÃO    |");

// Integer text is read exactly. Anything else goes through double and is cut toward zero: "7.9"
// gives 7, and empty text gives 0.
qint64 inteiro(const QVariant& v) {
  bool ok = false;
  const qint64 n = v.toString().trimmed().toLongLong(&ok);
  return ok ? n : qint64(v.toDouble());
}
}  // namespace

// Examples: 0 gives Habilitado and 1 gives Bloqueado. -1 with "ISENTO" gives Isento, -1 with blank
// text gives NaoConsultado, and any other code also gives NaoConsultado.
SituacaoSefaz situacaoConsultaPedido(int resultado, const QString& situacaoRetorno) {
  if (resultado == 0) return SituacaoSefaz::Habilitado;
  if (resultado == 1) return SituacaoSefaz::Bloqueado;
  // The register answered, and not with a registration: exempt. No answer at all: not consulted.
  if (resultado == -1 && !situacaoRetorno.trimmed().isEmpty()) return SituacaoSefaz::Isento;
  return SituacaoSefaz::NaoConsultado;
}

QString MensagemSefaz::consultando(qint64 romaneio) {
  return QStringLiteral("Consultando o Romaneio... ") + QString::number(romaneio);
}

// Example: order 1234, customer 56 and name "LOJA" give "|    1234|      56-LOJA|". Both numbers
// are right-aligned to eight places.
QString MensagemSefaz::prefixoLinha(qint64 pedido, qint64 cliente, const QString& nomeFantasia) {
  return QLatin1Char('|') + QString::number(pedido).rightJustified(8, QLatin1Char(' ')) + QLatin1Char('|') +
         QString::number(cliente).rightJustified(8, QLatin1Char(' ')) + QLatin1Char('-') + nomeFantasia +
         QLatin1Char('|');
}

TF_ExpedicaoNovoConsultaClienteSefaz::TF_ExpedicaoNovoConsultaClienteSefaz(QWidget* pai)
    : TF_Single_Form(pai), m_sefaz(std::make_unique<TF_SEFAZ>()) {
  setObjectName(QStringLiteral("F_ExpedicaoNovoConsultaClienteSefaz"));
  setWindowTitle(QStringLiteral("Consulta Situação Cadastral dos Clientes - Sefaz"));
  auto* l = new QVBoxLayout(corpo());
  Label1 = new QLabel(corpo());
  Label1->setObjectName(QStringLiteral("Label1"));
  ProgressBar1 = new QProgressBar(corpo());
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  Memo1 = new QTextEdit(corpo());
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  // No wrapping and a fixed-width font keep the padded table rows aligned.
  Memo1->setLineWrapMode(QTextEdit::NoWrap);
  QFont fixo = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixo.setStyleHint(QFont::Monospace);
  Memo1->setFont(fixo);
  l->addWidget(Label1);
  l->addWidget(ProgressBar1);
  l->addWidget(Memo1, 1);
  resize(640, 420);
}

TF_ExpedicaoNovoConsultaClienteSefaz::~TF_ExpedicaoNovoConsultaClienteSefaz() = default;

void TF_ExpedicaoNovoConsultaClienteSefaz::showEvent(QShowEvent* e) {
  TF_Single_Form::showEvent(e);
  // Guarded so that a second show, such as after the window is restored, neither clears the output
  // nor repeats the check.
  if (m_iniciada) return;
  ProgressBar1->setValue(0);
  Label1->clear();
  Memo1->clear();
  m_linhas.clear();
  // The check runs once the dialog is on the screen, so the operator sees it progress.
  QTimer::singleShot(0, this, [this] { protegido([this] { executaConsultaSefaz(); }); });
}

void TF_ExpedicaoNovoConsultaClienteSefaz::gerenciaConsultaClienteSefaz(qint64 romaneio) {
  romaneioConsulta = romaneio;
  // 1. Nothing to check: no category of the manifest's orders asks for it (null counts as yes).
  Consulta q;
  // A null flag counts as 1. For three orders whose categories hold 0, null and 0, the sum is 1,
  // so the check runs. A manifest with no orders sums to 0 and needs nothing.
  q.add(PRG + QStringLiteral(" SELECT COALESCE(SUM(COALESCE(c.consulta_sit_cliente_sefaz, 1)), 0)"));
  q.add(QStringLiteral("   FROM kovra_ven.pedido p"));
  q.add(QStringLiteral("   LEFT JOIN kovra_ven.categoria_pedido c ON c.sequencial_categoria_pedido = p.sequencial_categoria_pedido"));
  q.add(QStringLiteral("  WHERE p.sequencial_romaneio = :ROMANEIO"));
  q.param(QStringLiteral("ROMANEIO"), romaneio);
  q.abrir();
  if (q.campo(0).toDouble() <= 0) {
    bloqueado = false;
    qtdeNaoConsultado = 0;
    return;
  }
  // 2. The dialog; the operator reads the result and leaves with "&Sair" or Esc.
  executar();
  // Whether or not it was shown, the check is never skipped; a check stopped by an error (shown
  // already) stops the caller.
  if (!m_iniciada) executaConsultaSefaz();
  if (!m_concluida) abortar();
}

void TF_ExpedicaoNovoConsultaClienteSefaz::executaConsultaSefaz() {
  // Both entry points, the timer started by the dialog and the direct call, pass through here, so
  // the registry is queried at most once.
  if (m_iniciada) return;
  m_iniciada = true;
  consultarPedidosRomaneio(romaneioConsulta);
  // Set only when the walk returns normally. An exception leaves it false, and the caller then
  // stops.
  m_concluida = true;
}

void TF_ExpedicaoNovoConsultaClienteSefaz::escrever(const QString& texto, const QColor& cor) {
  m_linhas.append({texto, cor});
  QTextCursor c(Memo1->document());
  c.movePosition(QTextCursor::End);
  // A new block is started only after the first line, so the memo never begins with an empty line.
  if (!Memo1->document()->isEmpty()) c.insertBlock();
  QTextCharFormat f;
  f.setForeground(cor);
  f.setFontWeight(QFont::Normal);
  c.insertText(texto, f);
}

void TF_ExpedicaoNovoConsultaClienteSefaz::consultarPedidosRomaneio(qint64 romaneio) {
  // 1.
  bloqueado = false;
  qtdeNaoConsultado = 0;
  sMsg.clear();
  // 2. The orders whose category asks for the check, with their customers; on a manifest shipped
  // partly elsewhere ("M") only the orders loaded here ("L").
  Consulta q;
  q.add(PRG + QStringLiteral(" SELECT p.sequencial_pedido, p.codigo_empresa, p.codigo_cliente, cl.cgc, cl.uf,"));
  q.add(QStringLiteral("        rpad(COALESCE(cl.nome_fantazia, ' '), 22) AS nome_fantasia, cl.tipo_pessoa,"));
  // The window count places the row total on every row. With five orders, the bar's maximum is 5
  // and it reaches 5 on the last row.
  q.add(QStringLiteral("        count(*) OVER () AS total"));
  q.add(QStringLiteral("   FROM kovra_ven.pedido p"));
  q.add(QStringLiteral("   JOIN kovra_ven.romaneio r ON r.sequencial_romaneio = p.sequencial_romaneio"));
  q.add(QStringLiteral("   JOIN kovra_fin.cliente cl ON cl.codigo_cliente = p.codigo_cliente"));
  q.add(QStringLiteral("   LEFT JOIN kovra_ven.categoria_pedido c ON c.sequencial_categoria_pedido = p.sequencial_categoria_pedido"));
  q.add(QStringLiteral("  WHERE p.sequencial_romaneio = :ROMANEIO"));
  q.add(QStringLiteral("    AND COALESCE(c.consulta_sit_cliente_sefaz, 1) = 1"));
  // IS DISTINCT FROM lets a manifest with a null location keep all its orders.
  q.add(QStringLiteral("    AND (r.local_expedicao IS DISTINCT FROM 'M' OR p.local_expedicao = 'L')"));
  q.add(QStringLiteral("  ORDER BY p.sequencial_pedido"));
  q.param(QStringLiteral("ROMANEIO"), romaneio);
  q.abrir();
  if (q.eof()) {
    escrever(MensagemSefaz::SemPedidos, Preto);
    return;
  }
  // 3.
  ProgressBar1->setMaximum(int(inteiro(q.campo(QStringLiteral("TOTAL")))));
  ProgressBar1->setValue(0);
  Label1->setText(MensagemSefaz::consultando(romaneio));
  escrever(MensagemSefaz::Separador, Preto);
  escrever(MensagemSefaz::Cabecalho, Preto);
  escrever(MensagemSefaz::Separador, Preto);
  // 4.
  for (; !q.eof(); q.proximo()) {
    ProgressBar1->setValue(ProgressBar1->value() + 1);
    const qint64 pedido = inteiro(q.campo(QStringLiteral("SEQUENCIAL_PEDIDO")));
    const qint64 cliente = inteiro(q.campo(QStringLiteral("CODIGO_CLIENTE")));
    const QString cgc = q.campo(QStringLiteral("CGC")).toString();
    const QString prefixo =
        MensagemSefaz::prefixoLinha(pedido, cliente, q.campo(QStringLiteral("NOME_FANTASIA")).toString());
    auto bloquear = [&] {
      bloqueado = true;
      // Each blocked order appends its customer's code, separated by CR, for example "101\r205".
      if (!sMsg.isEmpty()) sMsg += QLatin1Char('\r');
      sMsg += QString::number(cliente);
    };
    try {
      // Blocked by an earlier check: not queried again.
      if (tipoUltimoBloqueio(cliente) == QLatin1String("B")) {
        bloquear();
        escrever(prefixo + NaoConsultadoSim, Vermelho);
        continue;
      }
      // Not a company: nothing to query.
      if (q.campo(QStringLiteral("TIPO_PESSOA")).toString().trimmed() != QLatin1String("J")) {
        gravarSituacaoSefazPedido(pedido, QStringLiteral("H"));
        escrever(prefixo + Habilitado, Verde);
        continue;
      }
      const int resultado = m_sefaz->ConsultaCNPJ(double(inteiro(q.campo(QStringLiteral("CODIGO_EMPRESA")))), cgc,
                                                  q.campo(QStringLiteral("UF")).toString());
      const QString resposta = m_sefaz->XMLCadastro.XML;
      switch (situacaoConsultaPedido(resultado, m_sefaz->XMLCadastro.SituacaoRetorno)) {
        case SituacaoSefaz::Habilitado:
          gravarOcorrenciaCliente(cliente, cgc, MensagemSefaz::ConsultaAutomatica, resposta);
          gravarSituacaoSefazPedido(pedido, QStringLiteral("H"));
          escrever(prefixo + Habilitado, Verde);
          break;
        case SituacaoSefaz::Bloqueado:
          // The manifest is blocked whatever happens to the writes below.
          bloquear();
          gravarOcorrenciaCliente(cliente, cgc, MensagemSefaz::ConsultaAutomatica, resposta);
          gravarBloqueioCliente(cliente);
          gravarSituacaoSefazPedido(pedido, QStringLiteral("B"));
          escrever(prefixo + BloqueadoSim, Vermelho);
          break;
        case SituacaoSefaz::Isento:
          gravarOcorrenciaCliente(cliente, cgc, MensagemSefaz::ConsultaAutomatica, resposta);
          gravarSituacaoSefazPedido(pedido, QStringLiteral("H"));
          escrever(prefixo + Isento, Verde);
          break;
        case SituacaoSefaz::NaoConsultado:
          gravarOcorrenciaCliente(cliente, cgc, MensagemSefaz::SemConexao, resposta);
          gravarSituacaoSefazPedido(pedido, QStringLiteral("N"));
          escrever(prefixo + NaoConsultadoNao, Preto);
          ++qtdeNaoConsultado;
          break;
      }
    } catch (const Abortar&) {
      throw;
    } catch (const std::exception& e) {
      // The order stays unchecked: shown, and counted so the manifest needs a release.
      qWarning("Consulta Sefaz do pedido %lld: %s", pedido, qUtf8Printable(textoDoErro(e)));
      escrever(MensagemSefaz::ErroConsulta, Vermelho);
      // In the blocked case, bloquear() has already run before any write fails, so that order both
      // blocks the manifest and counts as not consulted.
      ++qtdeNaoConsultado;
    }
  }
  // 5.
  escrever(MensagemSefaz::Separador, Preto);
}

bool TF_ExpedicaoNovoConsultaClienteSefaz::validarPedidosSemConsulta(QWidget* pai) {
  // The logged-in database user must hold the right before anyone is asked to prove themselves.
  if (!usuarioTemDireito(UsuarioBanco(), QStringLiteral("LIBERA_PEDIDO_SEM_SINTEGRA"))) {
    aviso(MensagemSefaz::SemPermissaoLiberar);
    abortar();
  }
  TF_ExpedicaoLogin login(pai);
  // Cancelling the login refuses the release.
  if (!login.executar()) return false;
  // The user who proved himself releases: he must hold the right as well.
  if (!usuarioTemDireito(login.usuarioProvado(), QStringLiteral("LIBERA_PEDIDO_SEM_SINTEGRA"))) {
    aviso(MensagemSefaz::SemPermissaoLiberar);
    return false;
  }
  return true;
}

// --- Writes, each committed on its own ------------------------------------------------------------
void TF_ExpedicaoNovoConsultaClienteSefaz::gravarSituacaoSefazPedido(qint64 pedido, const QString& situacao) {
  Consulta q(Database1().conexaoAutonoma());
  q.add(PRG + QStringLiteral(" UPDATE kovra_ven.pedido SET situacao_sefaz_expedicao = :SITUACAO"));
  q.add(QStringLiteral("  WHERE sequencial_pedido = :PEDIDO"));
  q.param(QStringLiteral("SITUACAO"), situacao);
  q.param(QStringLiteral("PEDIDO"), pedido);
  q.executar();
}

void TF_ExpedicaoNovoConsultaClienteSefaz::gravarOcorrenciaCliente(qint64 cliente, const QString& cgc,
                                                                   const QString& historico, const QString& resposta) {
  QString nomeArquivo, arquivo;
  if (!resposta.isEmpty()) {
    // The file name is the customer's cgc followed by the server's date as ddMMyyyy and ".xml". An
    // empty answer leaves both the name and the body empty.
    nomeArquivo = cgc + DataHoraServidor().toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".xml");
    // The answer as lines, each ended by CR LF (a line break at the very end ends the last line,
    // it does not start an empty one).
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    // Example: "a\nb\n" splits into "a", "b" and "". The final empty piece is dropped, giving
    // "a\r\nb\r\n".
    QStringList linhas = resposta.split(quebra);
    if (linhas.size() > 1 && linhas.last().isEmpty()) linhas.removeLast();
    for (const QString& linha : linhas) arquivo += linha + QStringLiteral("\r\n");
  }
  Consulta q(Database1().conexaoAutonoma());
  q.add(PRG + QStringLiteral(" INSERT INTO kovra_fin.ocorrencia_cliente (sequencial_ocorrencia_cliente, codigo_cliente,"));
  q.add(QStringLiteral("   data, data_criacao, tipo_consulta, tipo_ocorrencia, historico, usuario, nome_arquivo, arquivo)"));
  q.add(QStringLiteral(" VALUES (nextval('kovra_fin.sq_ocorrencia_cliente'), :CLIENTE, kovra.sysdate(), kovra.sysdate(),"));
  q.add(QStringLiteral("   'Z', 0, :HISTORICO, kovra.usuario(), :NOME_ARQUIVO, :ARQUIVO)"));
  q.param(QStringLiteral("CLIENTE"), cliente);
  q.param(QStringLiteral("HISTORICO"), historico);
  q.param(QStringLiteral("NOME_ARQUIVO"), nomeArquivo);
  q.param(QStringLiteral("ARQUIVO"), arquivo);
  q.executar();
}

void TF_ExpedicaoNovoConsultaClienteSefaz::gravarBloqueioCliente(qint64 cliente) {
  Consulta q(Database1().conexaoAutonoma());
  q.add(PRG + QStringLiteral(" INSERT INTO kovra_fin.historico_bloqueio_cliente (id_historico_bloqueio, data, motivo,"));
  q.add(QStringLiteral("   tipo, codigo_cliente, usuario, tipo_motivo)"));
  // Written with tipo 'B', so tipoUltimoBloqueio finds this customer blocked on the next check and
  // skips the query.
  q.add(QStringLiteral(" VALUES (nextval('kovra_fin.sq_historico_bloqueio_cliente'), kovra.sysdate(), :MOTIVO, 'B',"));
  q.add(QStringLiteral("   :CLIENTE, kovra.usuario(), 7)"));
  q.param(QStringLiteral("MOTIVO"), MensagemSefaz::MotivoBloqueio);
  q.param(QStringLiteral("CLIENTE"), cliente);
  q.executar();
}

QString TF_ExpedicaoNovoConsultaClienteSefaz::tipoUltimoBloqueio(qint64 cliente) {
  Consulta q;
  q.add(PRG + QStringLiteral(" SELECT tipo FROM kovra_fin.historico_bloqueio_cliente WHERE codigo_cliente = :CLIENTE"));
  // The newest entry wins: rows with a null date come last, and the id breaks ties between rows
  // with the same date.
  q.add(QStringLiteral("  ORDER BY data DESC NULLS LAST, id_historico_bloqueio DESC LIMIT 1"));
  q.param(QStringLiteral("CLIENTE"), cliente);
  q.abrir();
  // A customer with no history reads as "N". The value is trimmed so that a padded column still
  // compares equal to "B".
  return q.eof() ? QStringLiteral("N") : q.campo(0).toString().trimmed();
}

}  // namespace kovra
