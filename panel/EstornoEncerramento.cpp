/*
 * Reverses a load closing on the shipping panel, and ends (or undoes the ending of) the selected
 * manifests. estornarFechamento checks rights and an approval, takes a manifest from a search,
 * asks the user and calls the outside ERP. It then hands over to registrarEstorno, which in one
 * transaction re-reads the manifest with its row locked, sends the webhook event, reopens the
 * weighing when asked and calls desfazerFechamentoRomaneio. The state is read twice, unlocked
 * before the questions and locked at writing time, so a change made in between is caught. The
 * ending runs one database routine per manifest, each in its own transaction, and reloads the list
 * on the way out.
 */
#include "panel/EstornoEncerramento.h"

#include <QTableView>

#include "forms/MensagensRotinas.h"
#include "forms/C_PesquisaGlobal2.h"
#include "forms/U_Login_Aprovacao.h"
#include "forms/U_Verifica_Senha.h"
#include "foundation/Dados.h"
#include "foundation/Dialogos.h"
#include "foundation/Erros.h"
#include "foundation/Programas.h"
#include "foundation/Rotinas.h"
#include "foundation/U_Datamodule_Library.h"
#include "integrations/Webhooks_API_Expedicao.h"
#include "panel/U_ExpedicaoNovo.h"

namespace kovra {

namespace {
// Each flag comes back from a CASE as 1 or 0. Only a non-null value whose trimmed text is exactly
// "1" is true, so " 1" is true, while null, "0" and "1.0" are false.
bool verdadeiro(const QVariant& v) { return !v.isNull() && v.toString().trimmed() == QLatin1String("1"); }
}  // namespace

// Used by both reads: the unlocked check in estornarFechamento and the locked re-check in
// recusaEstorno.
QString MensagemEstorno::empresaNaoPermitida(qint64 romaneio) {
  return QStringLiteral("OPERAÇÃO NÃO PERMITIDA! O usuário não possui permissão para a empresa do Romaneio (") +
         QString::number(romaneio) + QStringLiteral("). Por favor verifique.");
}

// recusaEstorno returns this for three cases: no row found, no seal, or an invoiced order.
QString MensagemEstorno::naoMaisFechado(qint64 romaneio) {
  return QStringLiteral("OPERAÇÃO NÃO PERMITIDA! O Romaneio (") + QString::number(romaneio) +
         QStringLiteral(") não está mais fechado ou possui pedido faturado. Por favor verifique.");
}

// The name shown is the session user's, as passed by encerrarRomaneiosSelecionados.
QString MensagemEncerramento::semPermissao(const QString& usuario) {
  return QStringLiteral("OPERAÇÃO NÃO PERMITIDA! O usuário (") + usuario +
         QStringLiteral(") não possui permissão para esta operação. Por favor verifique.");
}

// --- The reversal ----------------------------------------------------------------------------------
EstadoEstorno lerEstadoEstorno(qint64 romaneio, bool bloquear) {
  Consulta q;
  // One row carries all five flags. Closed means a seal number is set. Invoiced means any order
  // has an invoicing date. The company flag comes from the routine named by
  // Rotina::PermissaoEmpresa. Audit means an audit row in situation 'F'. Weighing means a gross
  // weight above zero. The LEFT JOIN keeps a manifest that has no weighing, and COALESCE then
  // reads it as not closed.
  q.add(PRG_EXPEDICAO + QStringLiteral(" SELECT CASE WHEN r.numero_lacre IS NOT NULL THEN 1 ELSE 0 END AS fechado,"));
  q.add(QStringLiteral("        CASE WHEN EXISTS (SELECT 1 FROM kovra_ven.pedido p"));
  q.add(QStringLiteral("                           WHERE p.sequencial_romaneio = r.sequencial_romaneio"));
  q.add(QStringLiteral("                             AND p.data_faturamento IS NOT NULL) THEN 1 ELSE 0 END AS faturado,"));
  q.add(QStringLiteral("        CASE WHEN %1(r.codigo_empresa) = 1 THEN 1 ELSE 0 END AS empresa,").arg(Rotina::PermissaoEmpresa));
  q.add(QStringLiteral("        CASE WHEN EXISTS (SELECT 1 FROM kovra_pec.pesagem_auditoria a"));
  q.add(QStringLiteral("                           WHERE a.sequencial_romaneio = r.sequencial_romaneio"));
  q.add(QStringLiteral("                             AND a.situacao = 'F') THEN 1 ELSE 0 END AS auditoria,"));
  q.add(QStringLiteral("        CASE WHEN COALESCE(pe.peso_bruto, 0) > 0 THEN 1 ELSE 0 END AS pesagem"));
  q.add(QStringLiteral("   FROM kovra_ven.romaneio r"));
  q.add(QStringLiteral("   LEFT JOIN kovra_pec.pesagem pe ON pe.id_pesagem = r.id_pesagem"));
  q.add(QStringLiteral("  WHERE r.sequencial_romaneio = :ROMANEIO"));
  // Locks only the manifest row, not its weighing. The lock lasts only within the caller's
  // transaction, which is why registrarEstorno passes true inside its Transacao.
  if (bloquear) q.add(QStringLiteral("    FOR UPDATE OF r"));
  q.param(QStringLiteral("ROMANEIO"), romaneio);
  q.abrir();
  EstadoEstorno e;
  // No row gives all flags false. recusaEstorno then reports "no longer closed", and
  // estornarFechamento reports the company refusal, because empresaPermitida is also false.
  if (q.eof()) return e;
  e.existe = true;
  e.fechado = verdadeiro(q.campo(QStringLiteral("FECHADO")));
  e.temPedidoFaturado = verdadeiro(q.campo(QStringLiteral("FATURADO")));
  e.empresaPermitida = verdadeiro(q.campo(QStringLiteral("EMPRESA")));
  e.auditoriaFechada = verdadeiro(q.campo(QStringLiteral("AUDITORIA")));
  e.pesagemFechada = verdadeiro(q.campo(QStringLiteral("PESAGEM")));
  return e;
}

std::optional<QString> recusaEstorno(const EstadoEstorno& e, qint64 romaneio) {
  // The order decides which message wins: a missing, unsealed or invoiced manifest is reported
  // before a company or audit problem. A closed weighing is not a refusal here; it only leads to a
  // question.
  if (!e.existe || !e.fechado || e.temPedidoFaturado) return MensagemEstorno::naoMaisFechado(romaneio);
  if (!e.empresaPermitida) return MensagemEstorno::empresaNaoPermitida(romaneio);
  if (e.auditoriaFechada) return MensagemEstorno::AuditoriaFechada;
  return std::nullopt;
}

QString sqlPesquisaEstorno() {
  return PRG_EXPEDICAO + QStringLiteral(
                   " SELECT r.sequencial_romaneio AS \"Romaneio\", rv.nome AS \"Região de Venda\","
                   " r.placa_veiculo AS \"Placa\", r.numero_lacre AS \"Lacre\", r.data_saida AS \"Data\""
                   " FROM kovra_ven.romaneio r"
                   " JOIN kovra_fin.regiao_venda rv ON rv.sequencial_regiao_venda = r.sequencial_regiao_venda"
                   " WHERE r.numero_lacre IS NOT NULL"
                   " AND NOT EXISTS (SELECT 1 FROM kovra_ven.pedido p"
                   " WHERE p.sequencial_romaneio = r.sequencial_romaneio AND p.data_faturamento IS NOT NULL)"
                   // Every company the user may work for (not only the panel's).
                   " AND %1(r.codigo_empresa) = 1")
             .arg(Rotina::PermissaoEmpresa);
}

// IS DISTINCT FROM keeps orders whose situation is null and drops only 'C'. The ordering by number
// makes the undo routine run in a fixed sequence.
QList<qint64> pedidosDoRomaneio(qint64 romaneio) {
  Consulta q;
  q.add(PRG_EXPEDICAO + QStringLiteral(" SELECT sequencial_pedido FROM kovra_ven.pedido"));
  q.add(QStringLiteral("  WHERE sequencial_romaneio = :ROMANEIO AND situacao IS DISTINCT FROM 'C'"));
  q.add(QStringLiteral("  ORDER BY sequencial_pedido"));
  q.param(QStringLiteral("ROMANEIO"), romaneio);
  q.abrir();
  QList<qint64> pedidos;
  for (; !q.eof(); q.proximo()) pedidos << q.campo(0).toLongLong();
  return pedidos;
}

// Opens no transaction of its own and runs inside registrarEstorno's. The steps are: seal cleared,
// similar orders of each non-cancelled order undone, then the undo time and user stamped in the
// log.
void desfazerFechamentoRomaneio(qint64 romaneio) {
  {
    Consulta q;
    q.add(PRG_EXPEDICAO + QStringLiteral(" UPDATE kovra_ven.romaneio SET numero_lacre = NULL WHERE sequencial_romaneio = :ROMANEIO"));
    q.param(QStringLiteral("ROMANEIO"), romaneio);
    q.executar();
  }
  for (qint64 p : pedidosDoRomaneio(romaneio)) {
    Consulta q;
    // The result set is opened only for the routine's effect; nothing is read from it.
    q.add(PRG_EXPEDICAO + QStringLiteral(" SELECT %1(:PEDIDO)").arg(Rotina::DesfazerPedidoSimilar));
    q.param(QStringLiteral("PEDIDO"), p);
    q.abrir();
  }
  Consulta q;
  // Stamps every log row of the manifest; with no log row, the update simply matches nothing.
  q.add(PRG_EXPEDICAO + QStringLiteral(" UPDATE kovra_ven.romaneio_log SET data_desfazer_termino = kovra.sysdate(),"));
  q.add(QStringLiteral("        usuario_desfazer_termino = kovra.usuario() WHERE sequencial_romaneio = :ROMANEIO"));
  q.param(QStringLiteral("ROMANEIO"), romaneio);
  q.executar();
}

void registrarEstorno(qint64 romaneio, bool reabrirPesagem) {
  Transacao t;
  // The row is locked first: a second reversal or an invoicing of the same manifest waits, and
  // what was checked before the questions is checked again now.
  if (const auto recusa = recusaEstorno(lerEstadoEstorno(romaneio, true), romaneio)) {
    // Rolled back before the message, so the row lock is not held while the dialog waits.
    t.desfazer();
    erro(*recusa);
    abortar();
  }
  // The webhook service first, while the manifest still has its seal: a refusal raises and the
  // scope rolls back, so nothing has changed.
  enviarWebhookExpedicao(romaneio, QStringLiteral("D"));
  // Zeroes gross, net and conference weights and clears their dates and user. The weighing is
  // found through the manifest's id_pesagem, so a manifest without one matches no row.
  if (reabrirPesagem) {
    Consulta q;
    q.add(PRG_EXPEDICAO + QStringLiteral(" UPDATE kovra_pec.pesagem SET peso_bruto = 0, data_peso_bruto = NULL, peso_liquido = 0,"));
    q.add(QStringLiteral("        peso_bruto_conferencia = 0, data_conferencia_bruto = NULL, usuario_conferencia_bruto = NULL"));
    q.add(QStringLiteral("  WHERE id_pesagem = (SELECT id_pesagem FROM kovra_ven.romaneio WHERE sequencial_romaneio = :ROMANEIO)"));
    q.param(QStringLiteral("ROMANEIO"), romaneio);
    q.executar();
  }
  desfazerFechamentoRomaneio(romaneio);
  t.confirmar();
}

void estornarFechamento(TF_ExpedicaoNovo& painel) {
  // 1. The session's user may reverse closings.
  if (!usuarioTemDireito(UsuarioBanco(), QStringLiteral("PERMITE_ESTORNO_FECH_EXPEDICAO"))) {
    informacao(MensagemEstorno::SemPermissao);
    abortar();
  }
  // 2 to 4. The approval; the right to change outgoing invoices is the proved user's (the one who
  // approves), never a name typed afterwards nor the session's when another user approved.
  TF_Login_Aprovacao aprovacao(&painel);
  // A cancelled approval and a missing right show the same message.
  if (!aprovacao.executar()) {
    informacao(MensagemEstorno::SemPermissaoOperacao);
    abortar();
  }
  if (!usuarioTemDireito(aprovacao.usuarioProvado(), QStringLiteral("ALTERAR_NOTA_SAIDA"))) {
    informacao(MensagemEstorno::SemPermissaoOperacao);
    abortar();
  }
  // 5. The manifest.
  TF_PesquisaGlobal2* pesquisa = F_PesquisaGlobal2();
  // No search form: nothing happens and no message is shown.
  if (!pesquisa) return;
  const QVariant escolhido = pesquisa->Open(sqlPesquisaEstorno(), 1, 1, 2, pgWordSearch);
  bool ok = false;
  // The chosen key arrives as a variant. Null, text that is not a number, or 0 end the action
  // silently; for example " 42 " gives 42, while "abc" leaves ok false.
  const qint64 romaneio = escolhido.isNull() ? 0 : escolhido.toString().trimmed().toLongLong(&ok);
  if (!ok || romaneio == 0) return;
  // Unlocked read. Only the company is checked before the question, and the audit after it; the
  // locked re-check repeats both.
  const EstadoEstorno estado = lerEstadoEstorno(romaneio);
  if (!estado.empresaPermitida) {
    erro(MensagemEstorno::empresaNaoPermitida(romaneio));
    abortar();
  }
  // 6. The question.
  if (!pergunta(MensagemEstorno::Confirma)) return;
  // 7. A closed audit.
  if (estado.auditoriaFechada) {
    erro(MensagemEstorno::AuditoriaFechada);
    abortar();
  }
  // 8. A closed truck weighing is reopened with the rest, in the transaction below.
  const bool reabrirPesagem = estado.pesagemFechada;
  // Declining the weighing question returns before any outside call.
  if (reabrirPesagem && !pergunta(MensagemEstorno::PesagemFechada)) return;
  // 9. The outside ERP, when configured; a refusal (its message shown) stops with nothing changed.
  if (PossuiIntegracaoProtheus()) {
    const QString chave = QString::number(romaneio);
    // Both calls use the manifest number as key with the exclusion operation. The reclassification
    // call runs only after the first succeeds and carries the extra "EX".
    if (!ExecutaRecursoProtheus(riROMANEIOEXPEDICAO, chave, oiExclusao)) abortar();
    if (!ExecutaRecursoProtheus(riRECLASSIFICACAO, chave, oiExclusao, QStringLiteral("EX"))) abortar();
  }
  // 10. The webhook event and the database, in one transaction.
  registrarEstorno(romaneio, reabrirPesagem);
  // 11. The list again, on the manifest that was current.
  painel.reabrirRomaneios();
}

// --- Ending ------------------------------------------------------------------------------------------
void encerrarRomaneios(const QList<qint64>& romaneios, bool desfazer) {
  // The routine is chosen once and called for each manifest as a SELECT with its number.
  const QString rotina = desfazer ? Rotina::DesfazEncerrExpedRomaneio : Rotina::EncerrarExpedicaoRomaneio;
  for (qint64 r : romaneios) {
    // Each manifest has its own transaction, so those before a failing one stay committed.
    emTransacao([&] {
      Consulta q;
      q.add(PRG_EXPEDICAO + QStringLiteral(" SELECT %1(:ROMANEIO)").arg(rotina));
      q.param(QStringLiteral("ROMANEIO"), r);
      q.abrir();
    });
  }
}

void encerrarRomaneiosSelecionados(TF_ExpedicaoNovo& painel, bool desfazer) {
  // 1. The session's user may end manifests.
  const QString usuario = UsuarioBanco();
  if (!usuarioTemDireito(usuario, QStringLiteral("PERMITE_ENCERRAR_ROMANEIO_EXP"))) {
    erro(MensagemEncerramento::semPermissao(usuario));
    abortar();
  }
  // 2. Something selected.
  if (!painel.temSelecao()) {
    informacao(MensagemPainel::SelecioneRomaneios);
    // Focus returns to the grid so the user can select rows and try again.
    painel.Grid->setFocus();
    abortar();
  }
  // 3. The confirmation.
  if (!okCancela(desfazer ? MensagemEncerramento::ConfirmaDesfazer : MensagemEncerramento::Confirma)) return;
  // 4 and 5. The selected manifests in list order (back on the first row afterwards), each ended
  // and committed; then the list again.
  const QList<qint64> romaneios = painel.romaneiosSelecionados();
  // A guard whose destructor reloads the list when this function leaves, also when
  // encerrarRomaneios stops with an exception. The reload runs inside protegido rather than
  // directly in the destructor.
  struct Reabrir {
    TF_ExpedicaoNovo& painel;
    ~Reabrir() {
      protegido([this] { painel.reabrirRomaneios(); });
    }
  } reabrir{painel};
  encerrarRomaneios(romaneios, desfazer);
}

}  // namespace kovra
