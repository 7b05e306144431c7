#pragma once
// The maximum-load release of a manifest: the load figures of its truck, whether the manifest has
// a registered weighing and a release for it, the release operation with its justification and
// the e-mail notification it queues. Shared by the panel ("&Liberar Carga") and the loading
// station's capacity check (station/CapacidadeCarga.h), always for an explicit manifest.
//
// A release belongs to the master manifest (a child manifest travels on its master's truck) and
// to the master's current truck weighing: when the master is weighed again (a new ID_PESAGEM) the
// old release no longer counts. Releases are never removed here.
//
// The release row and its notification are written on the autocommit connection
// (Database1().conexaoAutonoma()): they stand whatever the flow that asked for them does next (a
// label refused after the release, a client-controlled flow rolled back) and they never commit
// that flow's pending work on the main connection.
#include <QDateTime>
#include <QString>
#include <optional>

#include "foundation/Decimal.h"

namespace kovra {

// --- Load figures ----------------------------------------------------------------------------
// The load figures of a manifest's truck, with what the capacity check needs besides them.
struct FigurasCarga {
  qint64 sequencialRomaneio = 0;  // the master manifest (the manifest itself when it has none)
  qint64 idPesagem = 0;           // the master's truck weighing
  qint64 codigoEmpresa = 0;       // the master's company
  Decimal carregado;              // PESO_EXPEDIDO / CARREGADO_CARGA: labels of the master and children
  Decimal tara;                   // TARA_KG (0 when the weighing has none)
  Decimal capacidade;             // CAPACIDADE_CARGA of the vehicle (0 when not set)
  QString placa;                  // NUMERO_PLACA of the vehicle
  std::optional<Decimal> percentualTolerancia;  // PERCENTUAL_TOLERANCIA_CARGA of the company
  bool liberada = false;          // a release exists for the master and this weighing
  Decimal restante() const { return capacidade - carregado; }  // RESTANTE_CARGA
};
// The figures of manifest `romaneio`; none when its master has no weighing or the weighing's plate
// matches no vehicle (plates compared without blanks and hyphens, in upper case).
std::optional<FigurasCarga> lerFigurasCarga(qint64 romaneio);

// Whether the manifest is a master with a truck weighing, or a child whose master has one.
bool possuiPesagemCadastrada(qint64 romaneio);
// Sends ahead, together, the two reads of a label's check (the weighing's, the figures; see
// Antecipacao): each is then taken by its own read.
void anteciparLeiturasCarga(qint64 romaneio);
// Whether a release exists for the manifest's master and the master's current weighing.
bool possuiLiberacaoCargaMaxima(qint64 romaneio);

// --- The check of one label (plain decision) -------------------------------------------------
// The limit: capacity plus the tolerance (percentage of the capacity; a null tolerance counts 0).
Decimal limiteCarga(const FigurasCarga& f);
enum class DecisaoCapacidade {
  Aceita,              // within capacity and tolerance, or the load is already released
  TaraZero,            // no figures, or the tare is not above 0: refuse
  PerguntarLiberacao,  // over the limit without a release: the truck-full question
};
DecisaoCapacidade decidirCapacidadeCarga(const std::optional<FigurasCarga>& f, const Decimal& pesoEtiqueta);

namespace MensagemCarga {
// Shipping message, size 28.
inline const QString TaraZero =
    QStringLiteral("ATENÇÃO! A Tara do Veículo está com valor igual a Zero!") + QStringLiteral("\r") +
    QStringLiteral("Por favor verifique.");
// Shipping message, size 28, multi-line (also the panel's refusal to release without a weighing).
inline const QString SemPesagem =
    QStringLiteral("ATENÇÃO! Pesagem Balanção não foi informado no Romaneio !\rPor favor verifique.");
inline const QString MotivoCurto = QStringLiteral(
    "ATENÇÃO! O Motivo da Liberação deverá conter no mínimo 20 caracteres. Por favor verifique.");
inline const QString SemRemetente = QStringLiteral(
    "Email do Remetente não configurado para envio das Divergências de Carga, verifique as configurações no "
    "\"Notify\"!");
inline const QString ErroEmail = QStringLiteral("Erro no Envio de Email!");
QString semPermissao(const QString& usuario);
}  // namespace MensagemCarga

// --- The release ------------------------------------------------------------------------------
// The release row being written (the panel's list of a manifest's releases).
struct RegistroLiberacaoCarga {
  qint64 id = 0;             // ID_LOG_PERMISSAO_CARGA_EXP
  QString descricao;         // manifest number + " - Data Saída: " + departure
  QString usuario;           // the releasing user, as proved
  QDateTime dataLiberacao;   // server time
  qint64 idPesagem = 0;
  qint64 sequencialRomaneio = 0;  // the master
  QString motivo;
};
// The minimum length of a reason (line breaks and blanks count).
inline constexpr int TamanhoMinimoMotivo = 20;
bool motivoValido(const QString& motivo);

// Releases the load of manifest `romaneio` (the panel's current manifest): true when it is
// released, already or by this call. Without a release: the supervisor's password dialog, the
// right PERMITE_LIBERAR_CARGA_EXP of the proved user, the justification dialog; on confirmation
// the release row (for the master and its weighing) and then the notification. False when the
// password or the justification is cancelled, the user lacks the right, or the notification's
// sender is missing (the release then stands; a label that asked for it is read again). A
// manifest whose master has no weighing cannot be released: the message says so.
bool liberacaoCargaMaxima(qint64 romaneio);

// The notification message: the template with its placeholders replaced in this order, each
// occurrence and whatever its case: "<DIFERENCA_PESO_ROMANEIO>" remaining, "<CAPACIDADE_CARGA_VEICULO>"
// capacity, "<PESO_ROMANEIO>" loaded, "<TARA_VEICULO>" tare (numbers in their shortest form with
// the workstation's decimal separator, no grouping), "<PLACA_VEICULO>" plate, "<MOTIVO_LIBERACAO>"
// reason.
QString mensagemNotificacaoLiberacao(const QString& modelo, const FigurasCarga& f, const QString& motivo,
                                     QChar separadorDecimal);
// Queues the e-mail notification of a release of manifest `romaneio` (nothing when the company has
// no logistics text). False when the sender is missing (after its warning); a failed insert
// warns "Erro no Envio de Email!" and counts as sent.
bool enviarNotificacaoLiberacaoCarga(qint64 romaneio, const QString& motivo, const FigurasCarga& f);

}  // namespace kovra
