/*
 * Reads a manifest's master, its truck weighing and its load figures with SQL queries, decides
 * whether one more label fits the truck, and carries out the maximum-load release. The two read
 * queries are built by separate functions, so the same SQL serves both the read that opens it and
 * the batch that sends it ahead. The release runs in a fixed order: an existing release ends it
 * early, then the password, the user's right, the justification and the autocommit insert. After
 * the insert it marks the panel's row and queues the e-mail. A failure after the insert never
 * undoes the release.
 */
#include "panel/CargaMaxima.h"

#include <QLocale>

#include "forms/Formatacao.h"
#include "forms/U_Verifica_Senha.h"
#include "foundation/Dados.h"
#include "foundation/Dialogos.h"
#include "foundation/Erros.h"
#include "foundation/U_Datamodule_Library.h"
#include "panel/U_ExpedicaoNovo.h"
#include "panel/U_ExpedicaoNovoJustificativaLiberacaoCarga.h"
#include "foundation/Rotinas.h"
#include "foundation/Valores.h"

namespace kovra {

namespace {
// Notification process of the load divergences.
constexpr int ProcessoNotificacaoCarga = 5;


// The master of a manifest, its weighing and what a release row shows of the manifest.
struct RomaneioMestre {
  qint64 romaneio = 0;
  // The master's number, which equals `romaneio` when the manifest has no master.
  qint64 mestre = 0;
  qint64 idPesagem = 0;  // the master's weighing, 0 when none
  qint64 codigoEmpresa = 0;
  QDateTime dataSaida;
};

// Builds the query without opening it, so `lerRomaneioMestre` and `anteciparLeiturasCarga` use the
// same SQL and parameter.
std::unique_ptr<Consulta> consultaRomaneioMestre(qint64 romaneio) {
  auto consulta = std::make_unique<Consulta>();
  Consulta& q = *consulta;
  q.add(PRG_EXPEDICAO + QStringLiteral(" SELECT r.sequencial_romaneio, m.sequencial_romaneio AS mestre, m.id_pesagem,"));
  q.add(QStringLiteral("        r.codigo_empresa, r.data_saida"));
  q.add(QStringLiteral("   FROM kovra_ven.romaneio r"));
  q.add(QStringLiteral("   JOIN kovra_ven.romaneio m"));
  // A child joins to its master and a manifest without a master joins to itself: child 120 of
  // master 100 gives m = 100, and manifest 100 also gives m = 100.
  q.add(QStringLiteral("     ON m.sequencial_romaneio = COALESCE(r.sequencial_romaneio_mestre, r.sequencial_romaneio)"));
  q.add(QStringLiteral("  WHERE r.sequencial_romaneio = :ROMANEIO"));
  q.param(QStringLiteral("ROMANEIO"), romaneio);
  return consulta;
}

std::optional<RomaneioMestre> lerRomaneioMestre(qint64 romaneio) {
  const std::unique_ptr<Consulta> consulta = consultaRomaneioMestre(romaneio);
  Consulta& q = *consulta;
  q.abrir();
  // An unknown manifest number yields no row and so no value. Callers treat this as "not
  // releasable" or "no weighing".
  if (q.eof()) return std::nullopt;
  RomaneioMestre r;
  r.romaneio = inteiro(q.campo(QStringLiteral("SEQUENCIAL_ROMANEIO")));
  r.mestre = inteiro(q.campo(QStringLiteral("MESTRE")));
  r.idPesagem = inteiro(q.campo(QStringLiteral("ID_PESAGEM")));
  r.codigoEmpresa = inteiro(q.campo(QStringLiteral("CODIGO_EMPRESA")));
  r.dataSaida = q.campo(QStringLiteral("DATA_SAIDA")).toDateTime();
  return r;
}

// A date and time as the ERP writes it as text: the time only when it is not midnight.
QString dataComoTexto(const QDateTime& d) {
  if (!d.isValid()) return {};
  // A departure at exactly midnight is written as the date alone. Any other time adds the time. An
  // invalid date gives an empty text.
  return d.time() == QTime(0, 0) ? formatarData(d) : formatarDataHora(d);
}

QChar separadorDecimalEstacao() {
  const QString p = QLocale().decimalPoint();
  // Falls back to a comma if the locale reports an empty decimal point.
  return p.isEmpty() ? QLatin1Char(',') : p.front();
}
}  // namespace

QString MensagemCarga::semPermissao(const QString& usuario) {
  return QStringLiteral("ATENÇÃO! O Usuário ") + usuario +
         QStringLiteral(" não possui permissão para Liberação de Carga Máxima na Expedição. Por favor verifique.");
}

// --- Figures -----------------------------------------------------------------------------------
namespace {
std::unique_ptr<Consulta> consultaFigurasCarga(qint64 romaneio) {
  auto consulta = std::make_unique<Consulta>();
  Consulta& q = *consulta;
  q.add(PRG_EXPEDICAO + QStringLiteral(" SELECT m.sequencial_romaneio, m.id_pesagem, m.codigo_empresa, pe.tara AS tara_kg,"));
  q.add(QStringLiteral("        e.capacidade_carga, e.numero_placa, par.percentual_tolerancia_carga,"));
  // Every label of every line of every order travelling on the master or on one of its children.
  q.add(QStringLiteral("        (SELECT COALESCE(SUM(l.peso), 0)"));
  q.add(QStringLiteral("           FROM kovra_ven.romaneio f"));
  q.add(QStringLiteral("           JOIN kovra_ven.pedido p ON p.sequencial_romaneio = f.sequencial_romaneio"));
  q.add(QStringLiteral("           JOIN kovra_ven.item_pedido ip ON ip.sequencial_pedido = p.sequencial_pedido"));
  q.add(QStringLiteral("           JOIN kovra_ven.item_pedido_lote l ON l.sequencial_item_pedido = ip.sequencial_item_pedido"));
  q.add(QStringLiteral("          WHERE f.sequencial_romaneio = m.sequencial_romaneio"));
  // The OR adds the labels of every child of the master, so the loaded weight covers the whole
  // truck and not just the asked manifest.
  q.add(QStringLiteral("             OR f.sequencial_romaneio_mestre = m.sequencial_romaneio) AS peso_expedido,"));
  q.add(QStringLiteral("        EXISTS (SELECT 1 FROM kovra_ven.log_permissao_carga_exp lp"));
  q.add(QStringLiteral("                 WHERE lp.sequencial_romaneio = m.sequencial_romaneio"));
  // True only for a release of the master's current weighing. A release recorded against an
  // earlier `id_pesagem` no longer matches after a new weighing.
  q.add(QStringLiteral("                   AND lp.id_pesagem = m.id_pesagem) AS liberada"));
  q.add(QStringLiteral("   FROM kovra_ven.romaneio r"));
  q.add(QStringLiteral("   JOIN kovra_ven.romaneio m"));
  q.add(QStringLiteral("     ON m.sequencial_romaneio = COALESCE(r.sequencial_romaneio_mestre, r.sequencial_romaneio)"));
  // Inner join: a master without a weighing produces no row, and `lerFigurasCarga` then returns
  // none.
  q.add(QStringLiteral("   JOIN kovra_pec.pesagem pe ON pe.id_pesagem = m.id_pesagem"));
  // The lateral join picks the lowest equipment code among vehicles with the same normalized
  // plate. If no vehicle matches, the whole row is dropped.
  q.add(QStringLiteral("   JOIN LATERAL (SELECT eq.capacidade_carga, eq.numero_placa FROM kovra_fro.equipamento eq"));
  q.add(QStringLiteral("                  WHERE %1(eq.numero_placa) = %1(pe.placa)").arg(Rotina::PlacaNormalizada));
  q.add(QStringLiteral("                  ORDER BY eq.codigo_equipamento LIMIT 1) e ON true"));
  // LEFT JOIN, so a company without parameters still yields figures, with a null tolerance.
  q.add(QStringLiteral("   LEFT JOIN kovra_ven.parametros par ON par.codigo_empresa = m.codigo_empresa"));
  q.add(QStringLiteral("  WHERE r.sequencial_romaneio = :ROMANEIO"));
  q.param(QStringLiteral("ROMANEIO"), romaneio);
  return consulta;
}
}  // namespace

std::optional<FigurasCarga> lerFigurasCarga(qint64 romaneio) {
  const std::unique_ptr<Consulta> consulta = consultaFigurasCarga(romaneio);
  Consulta& q = *consulta;
  q.abrir();
  if (q.eof()) return std::nullopt;
  FigurasCarga f;
  f.sequencialRomaneio = inteiro(q.campo(QStringLiteral("SEQUENCIAL_ROMANEIO")));
  f.idPesagem = inteiro(q.campo(QStringLiteral("ID_PESAGEM")));
  f.codigoEmpresa = inteiro(q.campo(QStringLiteral("CODIGO_EMPRESA")));
  f.tara = Decimal::ou(q.campo(QStringLiteral("TARA_KG")));
  f.capacidade = Decimal::ou(q.campo(QStringLiteral("CAPACIDADE_CARGA")));
  f.carregado = Decimal::ou(q.campo(QStringLiteral("PESO_EXPEDIDO")));
  f.placa = q.campo(QStringLiteral("NUMERO_PLACA")).toString();
  // Stored as an optional, so a null tolerance reaches `limiteCarga`, which counts it as 0.
  f.percentualTolerancia = Decimal::de(q.campo(QStringLiteral("PERCENTUAL_TOLERANCIA_CARGA")));
  f.liberada = q.campo(QStringLiteral("LIBERADA")).toBool();
  return f;
}

// Both queries are built here only to be sent ahead together. The later reads build their own
// query objects with the same SQL.
void anteciparLeiturasCarga(qint64 romaneio) {
  const std::unique_ptr<Consulta> mestre = consultaRomaneioMestre(romaneio), figuras = consultaFigurasCarga(romaneio);
  Antecipacao().antecipar({mestre.get(), figuras.get()});
}

bool possuiPesagemCadastrada(qint64 romaneio) {
  const std::optional<RomaneioMestre> r = lerRomaneioMestre(romaneio);
  // False both for an unknown manifest and for a master whose `id_pesagem` is 0.
  return r && r->idPesagem != 0;
}

bool possuiLiberacaoCargaMaxima(qint64 romaneio) {
  Consulta q;
  q.add(PRG_EXPEDICAO + QStringLiteral(" SELECT 1 FROM kovra_ven.romaneio r"));
  q.add(QStringLiteral("   JOIN kovra_ven.romaneio m"));
  q.add(QStringLiteral("     ON m.sequencial_romaneio = COALESCE(r.sequencial_romaneio_mestre, r.sequencial_romaneio)"));
  q.add(QStringLiteral("   JOIN kovra_ven.log_permissao_carga_exp lp"));
  q.add(QStringLiteral("     ON lp.sequencial_romaneio = m.sequencial_romaneio AND lp.id_pesagem = m.id_pesagem"));
  // The same master-and-current-weighing match as the figures' `liberada`. LIMIT 1 because only
  // presence matters.
  q.add(QStringLiteral("  WHERE r.sequencial_romaneio = :ROMANEIO LIMIT 1"));
  q.param(QStringLiteral("ROMANEIO"), romaneio);
  q.abrir();
  return !q.eof();
}

// --- The check of one label --------------------------------------------------------------------
Decimal limiteCarga(const FigurasCarga& f) {
  const Decimal percentual = f.percentualTolerancia.value_or(Decimal());
  // Example: capacity 10000 and tolerance 5 give 5 × 10000 = 50000, divided by 10² = 500, so the
  // limit is 10500. A null tolerance gives a limit equal to the capacity.
  return f.capacidade + (percentual * f.capacidade).dividirPorPotenciaDeDez(2);
}

DecisaoCapacidade decidirCapacidadeCarga(const std::optional<FigurasCarga>& f, const Decimal& pesoEtiqueta) {
  // Missing figures or a tare not above zero refuse the label before any weight is compared.
  if (!f || f->tara <= Decimal()) return DecisaoCapacidade::TaraZero;
  const Decimal projetado = f->carregado + pesoEtiqueta;
  // Example with limit 10500: loaded 10200 plus a label of 400 is 10600, which asks for release
  // unless already released. A total of exactly 10500 is accepted, since the test is strict.
  if (projetado > limiteCarga(*f) && !f->liberada) return DecisaoCapacidade::PerguntarLiberacao;
  return DecisaoCapacidade::Aceita;
}

// --- The release -------------------------------------------------------------------------------
bool motivoValido(const QString& motivo) { return motivo.size() >= TamanhoMinimoMotivo; }

namespace {
void gravarLiberacao(const RegistroLiberacaoCarga& r) {
  // Autocommit: the release stands whatever the flow that asked for it does next.
  Consulta q(Database1().conexaoAutonoma());
  q.add(PRG_EXPEDICAO + QStringLiteral(" INSERT INTO kovra_ven.log_permissao_carga_exp"));
  q.add(QStringLiteral("   (id_log_permissao_carga_exp, id_pesagem, sequencial_romaneio, usuario, data_liberacao,"));
  q.add(QStringLiteral("    motivo_liberacao)"));
  q.add(QStringLiteral(" VALUES (:ID, :ID_PESAGEM, :ROMANEIO, :USUARIO, :DATA_LIBERACAO, :MOTIVO)"));
  // The id was taken from the sequence before the justification dialog, so a cancelled release
  // still consumes a value.
  q.param(QStringLiteral("ID"), r.id);
  q.param(QStringLiteral("ID_PESAGEM"), r.idPesagem);
  q.param(QStringLiteral("ROMANEIO"), r.sequencialRomaneio);
  q.param(QStringLiteral("USUARIO"), r.usuario);
  q.param(QStringLiteral("DATA_LIBERACAO"), r.dataLiberacao);
  q.param(QStringLiteral("MOTIVO"), r.motivo);
  q.executar();
}

// The panel's manifest row, when it is being edited, shows the release at once.
void marcarLiberacaoNoPainel(qint64 romaneio) {
  TF_ExpedicaoNovo* p = F_ExpedicaoNovo();
  // Leaves the panel alone when there is no panel or row query, or when the row is not being
  // edited.
  if (!p || !p->Q_Romaneio || p->Q_Romaneio->estado() != ConjuntoDados::Estado::Edicao) return;
  // Compares with the manifest that was asked for, not with its master, so the mark applies only
  // to that manifest's row.
  if (inteiro(p->Q_Romaneio->campo(QStringLiteral("SEQUENCIAL_ROMANEIO"))) != romaneio) return;
  // Sets the flag in the edited row directly, so the panel shows the release without reading it
  // again.
  p->Q_Romaneio->definirCampo(QStringLiteral("POSSUI_LIBERACAO_CARGA"), 1);
}
}  // namespace

bool liberacaoCargaMaxima(qint64 romaneio) {
  // 1. Already released.
  if (possuiLiberacaoCargaMaxima(romaneio)) return true;
  const std::optional<RomaneioMestre> manifesto = lerRomaneioMestre(romaneio);
  // An unknown manifest returns false without a message.
  if (!manifesto) return false;
  // A release counts only for a weighing: without one it could never be found again.
  if (manifesto->idPesagem == 0) {
    aviso(MensagemCarga::SemPesagem);
    return false;
  }
  // 2. The supervisor's password.
  QString usuario;
  {
    // Scoped so the password dialog is destroyed before the right check and any error message.
    TF_Verifica_Senha senha;
    if (!senha.executar()) return false;
    usuario = senha.usuarioProvado();
  }
  // 3. The right of the proved user.
  if (!usuarioTemDireito(usuario, QStringLiteral("PERMITE_LIBERAR_CARGA_EXP"))) {
    erro(MensagemCarga::semPermissao(usuario));
    return false;
  }
  // 4. The release row.
  RegistroLiberacaoCarga r;
  // Taken before the justification, so a later cancel leaves this sequence value unused.
  r.id = ProximoValorSequencia(QStringLiteral("KOVRA_VEN.SQ_LOG_PERMISSAO_CARGA_EXP"));
  // Example: manifest 100 gives "100 - Data Saída: " followed by its departure text. The text is
  // empty when the departure date is invalid.
  r.descricao = QString::number(manifesto->romaneio) + QStringLiteral(" - Data Saída: ") +
                dataComoTexto(manifesto->dataSaida);
  r.usuario = usuario;
  // Server time, not the workstation clock, which `abrirExpedicao` only checks to within three
  // hours.
  r.dataLiberacao = DataHoraServidor();
  // 5. The justification, with the load figures of the manifest.
  const std::optional<FigurasCarga> figuras = lerFigurasCarga(romaneio);
  {
    // The dialog receives the record being built and the figures, which may be none when no
    // vehicle matches the plate.
    TF_ExpedicaoNovoJustificativaLiberacaoCarga justificativa(r, figuras);
    // 7. Left without confirming: nothing is written.
    if (justificativa.executar() != QDialog::Accepted) return false;
    r.motivo = justificativa.motivo();
  }
  // 6. The row for the master and its weighing, then the notification.
  r.sequencialRomaneio = figuras ? figuras->sequencialRomaneio : manifesto->mestre;
  r.idPesagem = figuras ? figuras->idPesagem : manifesto->idPesagem;
  gravarLiberacao(r);
  marcarLiberacaoNoPainel(romaneio);
  // The result depends only on the notification, because the release row is already written.
  // Missing figures send zeros and an empty plate into the message.
  return enviarNotificacaoLiberacaoCarga(romaneio, r.motivo, figuras.value_or(FigurasCarga{}));
}

// --- Notification ------------------------------------------------------------------------------
QString mensagemNotificacaoLiberacao(const QString& modelo, const FigurasCarga& f, const QString& motivo,
                                     QChar separadorDecimal) {
  QString m = modelo;
  const QList<QPair<QString, QString>> trocas = {
      {QStringLiteral("<DIFERENCA_PESO_ROMANEIO>"), f.restante().texto(separadorDecimal)},
      {QStringLiteral("<CAPACIDADE_CARGA_VEICULO>"), f.capacidade.texto(separadorDecimal)},
      {QStringLiteral("<PESO_ROMANEIO>"), f.carregado.texto(separadorDecimal)},
      {QStringLiteral("<TARA_VEICULO>"), f.tara.texto(separadorDecimal)},
      {QStringLiteral("<PLACA_VEICULO>"), f.placa},
      {QStringLiteral("<MOTIVO_LIBERACAO>"), motivo}};
  // The reason is replaced last, so placeholder text typed into a reason stays as the user wrote
  // it.
  for (const auto& [marcador, valor] : trocas) m.replace(marcador, valor, Qt::CaseInsensitive);
  return m;
}

bool enviarNotificacaoLiberacaoCarga(qint64 romaneio, const QString& motivo, const FigurasCarga& f) {
  // 1. The company's logistics text.
  Consulta p;
  p.add(PRG_EXPEDICAO + QStringLiteral(" SELECT par.id_auto_texto_exped_logistica, par.email_dest_exped_logistica,"));
  p.add(QStringLiteral("        a.assunto, a.mensagem, r.codigo_empresa"));
  p.add(QStringLiteral("   FROM kovra_ven.romaneio r"));
  p.add(QStringLiteral("   JOIN kovra_ven.parametros par ON par.codigo_empresa = r.codigo_empresa"));
  p.add(QStringLiteral("   LEFT JOIN kovra.auto_texto a ON a.id_auto_texto = par.id_auto_texto_exped_logistica"));
  p.add(QStringLiteral("  WHERE r.sequencial_romaneio = :ROMANEIO"));
  p.param(QStringLiteral("ROMANEIO"), romaneio);
  p.abrir();
  // Returns true with nothing queued when the company has no parameters row or no logistics text
  // id.
  if (p.eof() || inteiro(p.campo(QStringLiteral("ID_AUTO_TEXTO_EXPED_LOGISTICA"))) == 0) return true;
  // 2. The sender: the process's default sender, else the user's own e-mail addresses.
  Consulta s;
  s.add(PRG_EXPEDICAO + QStringLiteral(" SELECT x.remetente FROM ("));
  // Order 1, the process's default sender, wins over order 2, the user's addresses. Blank or null
  // addresses are filtered out before LIMIT 1 picks one.
  s.add(QStringLiteral("   SELECT 1 AS ordem, pn.remetente_default AS remetente"));
  s.add(QStringLiteral("     FROM kovra.processo_notificacao pn WHERE pn.id_processo_notificacao = :PROCESSO"));
  s.add(QStringLiteral("   UNION ALL"));
  s.add(QStringLiteral("   SELECT 2, ee.email FROM kovra_rh.funcionario fu"));
  s.add(QStringLiteral("     JOIN kovra_ven.entidade_email ee ON ee.id_entidade = fu.id_entidade"));
  // The employee is matched to the session user with both names trimmed and upper-cased.
  s.add(QStringLiteral("    WHERE upper(trim(fu.username)) = upper(trim(kovra.usuario()))) x"));
  s.add(QStringLiteral("  WHERE NULLIF(trim(x.remetente), '') IS NOT NULL"));
  s.add(QStringLiteral("  ORDER BY x.ordem LIMIT 1"));
  s.param(QStringLiteral("PROCESSO"), ProcessoNotificacaoCarga);
  s.abrir();
  // The release already stands at this point. Only the notification is missing, and the caller
  // gets false.
  if (s.eof()) {
    aviso(MensagemCarga::SemRemetente);
    return false;
  }
  // 3. The message.
  const QString mensagem = mensagemNotificacaoLiberacao(p.campo(QStringLiteral("MENSAGEM")).toString(), f, motivo,
                                                        separadorDecimalEstacao());
  // 4. Queued on the autocommit connection; 5. a failure only warns.
  try {
    Consulta q(Database1().conexaoAutonoma());
    q.add(PRG_EXPEDICAO + QStringLiteral(" INSERT INTO kovra.notificacao (id_notificacao, id_processo_notificacao, data_criacao,"));
    q.add(QStringLiteral("   usuario_criacao, tipo, remetente, destinatario, assunto, mensagem, enviado, tabela, chave,"));
    q.add(QStringLiteral("   codigo_empresa)"));
    // The creation date is truncated to the day on the server clock.
    q.add(QStringLiteral(" VALUES (nextval('kovra.sq_notificacao'), :PROCESSO, date_trunc('day', kovra.sysdate()),"));
    q.add(QStringLiteral("   trim(kovra.usuario()), 'E', :REMETENTE, :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, NULL, :CHAVE,"));
    q.add(QStringLiteral("   :EMPRESA)"));
    q.param(QStringLiteral("PROCESSO"), ProcessoNotificacaoCarga);
    // Column 0 is the single remetente column chosen above.
    q.param(QStringLiteral("REMETENTE"), s.campo(0));
    q.param(QStringLiteral("DESTINATARIO"), p.campo(QStringLiteral("EMAIL_DEST_EXPED_LOGISTICA")));
    q.param(QStringLiteral("ASSUNTO"), p.campo(QStringLiteral("ASSUNTO")));
    q.param(QStringLiteral("MENSAGEM"), mensagem);
    q.param(QStringLiteral("CHAVE"), QString::number(romaneio));
    q.param(QStringLiteral("EMPRESA"), inteiro(p.campo(QStringLiteral("CODIGO_EMPRESA"))));
    q.executar();
  } catch (const Abortar&) {
    // A cancellation is rethrown to the caller. Any other failure only warns and still counts as
    // sent.
    throw;
  } catch (const std::exception&) {
    aviso(MensagemCarga::ErroEmail);
  }
  return true;
}

}  // namespace kovra
