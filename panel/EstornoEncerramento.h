#pragma once
// Reversal of a load closing ("&Estornar Fechamento") and the ending of manifests ("Encerrar
// &Romaneio" / "Desfazer Encerramento") from the shipping panel.
//
// The reversal works on a manifest chosen in a search (closed, no invoiced order, of a company
// the user may work for), not on the list's current row. Its order:
//   1. rights: the session user's PERMITE_ESTORNO_FECH_EXPEDICAO, the approval ("Login"), and
//      ALTERAR_NOTA_SAIDA of the user proved in it;
//   2. the search, the question, the audit check, the weighing question;
//   3. the outside calls: the outside ERP (ROMANEIOEXPEDICAO "D", RECLASSIFICACAO "D" "EX"),
//      then, inside the transaction and before anything is written, the webhook event "D" (read
//      while the manifest still has its seal);
//   4. one transaction on Database1: the manifest row locked and its state checked again, the
//      weighing reopened (when the user said so), the seal cleared, the similar orders undone, the
//      manifest log stamped; committed whole or not at all.
// So a refused webhook event, or an outside ERP that refuses, changes nothing in the database;
// the weighing is never left reopened on a load that stays closed.
//
// The ending runs the database routine once per selected row, in list order, each committed on
// its own: a failure leaves the manifests before it ended.
#include <QList>
#include <QString>
#include <optional>

namespace kovra {

class TF_ExpedicaoNovo;

namespace MensagemEstorno {
inline const QString SemPermissao = QStringLiteral("Usuário não possui permissão para estornar o fechamento !");
inline const QString SemPermissaoOperacao = QStringLiteral("Usuário sem permissão para esta operação!");
inline const QString Confirma = QStringLiteral("Deseja estornar o fechamento do Romaneio Selecionado? ");
inline const QString AuditoriaFechada =
    QStringLiteral("OPERAÇÃO NÃO PERMITIDA! O Romaneio possui Auditoria Fechada. Por favor verifique.");
inline const QString PesagemFechada = QStringLiteral(
    "Este Romaneio já possui uma Pesagem Balanção fechada! Ao estornar o fechamento do Romaneio será necessário "
    "pesar o caminhão novamente antes do Faturamento! Deseja continuar?");
// The manifest belongs to a company the user may not work for.
QString empresaNaoPermitida(qint64 romaneio);
// Between the choice and the reversal another session reopened the load or invoiced an order.
QString naoMaisFechado(qint64 romaneio);
}  // namespace MensagemEstorno

namespace MensagemEncerramento {
inline const QString Encerrar = QStringLiteral("Encerrar &Romaneio");
inline const QString DicaEncerrar = QStringLiteral("Encerra o Romaneio Selecionado");
inline const QString Desfazer = QStringLiteral("Desfazer Encerramento");
inline const QString DicaDesfazer = QStringLiteral("Desfaz o Encerramento da Expedição do Romaneio Selecionado");
inline const QString Confirma = QStringLiteral("Confirma Encerramento do(s) Romaneio(s) selecionado(s)?");
inline const QString ConfirmaDesfazer =
    QStringLiteral("Confirma a ação Desfazer Encerramento do(s) Romaneio(s) selecionado(s)?");
QString semPermissao(const QString& usuario);
}  // namespace MensagemEncerramento

// --- The reversal ------------------------------------------------------------------------------
// What the reversal decides on, read for one manifest.
struct EstadoEstorno {
  bool existe = false;
  bool fechado = false;            // NUMERO_LACRE not null
  bool temPedidoFaturado = false;  // an order with DATA_FATURAMENTO
  bool empresaPermitida = false;   // KOVRA.PERMISSAO_EMPRESA of its company = 1
  bool auditoriaFechada = false;   // a KOVRA_PEC.PESAGEM_AUDITORIA row with SITUACAO "F"
  bool pesagemFechada = false;     // its truck weighing has a gross weight (PESO_BRUTO > 0)
};
// Reads the state of a manifest; `bloquear` locks its row (inside the caller's transaction).
EstadoEstorno lerEstadoEstorno(qint64 romaneio, bool bloquear = false);
// The refusal of a reversal of a manifest in this state, checked again at the moment of writing:
// no longer closed (or an order invoiced), a company not permitted, a closed audit.
std::optional<QString> recusaEstorno(const EstadoEstorno& e, qint64 romaneio);

// The search statement: closed manifests without an invoiced order, of the companies the user may
// work for, with their sales region ("Romaneio", "Região de Venda", "Placa", "Lacre", "Data").
QString sqlPesquisaEstorno();

// The database part of the reversal, in one transaction: the row locked and checked, the webhook
// event "D", the weighing reopened (`reabrirPesagem`), the seal cleared, the similar orders of the
// non-cancelled orders undone, the log stamped. A refusal of the check is shown after the
// rollback, then a silent abort.
void registrarEstorno(qint64 romaneio, bool reabrirPesagem);

// "&Estornar Fechamento".
void estornarFechamento(TF_ExpedicaoNovo& painel);

// --- Ending the selected manifests -------------------------------------------------------------
// Runs the ending routine (or the one that undoes it) for each manifest, in the given order, each
// in a transaction of its own.
void encerrarRomaneios(const QList<qint64>& romaneios, bool desfazer);
// "Encerrar &Romaneio" / "Desfazer Encerramento" over the panel's selected rows.
void encerrarRomaneiosSelecionados(TF_ExpedicaoNovo& painel, bool desfazer);

}  // namespace kovra
