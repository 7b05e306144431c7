/*
 * Holds the process-wide data module and the shared database routines the screens call. One static
 * pointer, set by definirDataModule, backs both DataModule_Library and Database1; Database1 throws
 * while no module is set. The constructor hooks aposConectar into Database1, so each connection it
 * opens itself is set up for the default company and told the station's name. The routines build
 * SQL with Consulta and bind values as parameters. Table and column names are checked with
 * identificadorValido or nomeQualificadoValido before they are formatted into the text.
 */
#include "foundation/U_Datamodule_Library.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>

#include "foundation/Rotinas.h"

namespace kovra {

namespace {
// A function-local static is initialized on first use, whatever the order of static
// initialization; returning a reference lets definirDataModule overwrite it.
TDataModule_Library*& dmAtual() {
  static TDataModule_Library* dm = nullptr;
  return dm;
}
}  // namespace

TDataModule_Library* DataModule_Library() { return dmAtual(); }
void definirDataModule(TDataModule_Library* dm) { dmAtual() = dm; }

// Throws instead of dereferencing a null module, before load and after the module is cleared.
BancoDados& Database1() {
  if (!dmAtual()) throw Erro(QStringLiteral("O módulo de dados não está carregado."));
  return dmAtual()->Database1;
}

TDataModule_Library::TDataModule_Library(QObject* dono) : QObject(dono) {
  setObjectName(QStringLiteral("DataModule_Library"));
  // The lambda captures this, so the hook is valid only while this module lives.
  Database1.aposConectar = [this](QSqlDatabase& db) { aposConectar(db); };
  // The component platform's translation file, beside the host's executable.
  const QString arquivo = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("traducaodevexpress.ini"));
  if (QFileInfo::exists(arquivo)) {
    QSettings ini(arquivo, QSettings::IniFormat);
    const QStringList secoes = ini.childGroups();
    // The second section names the localizer's language; a file with one section or none leaves
    // the localizer off.
    if (secoes.size() > 1) {
      idiomaLocalizador = secoes.at(1);
      localizadorAtivo = true;
    }
  }
}

TDataModule_Library::~TDataModule_Library() = default;

void TDataModule_Library::aposConectar(QSqlDatabase& db) {
  bool ok = false;
  // A missing, blank or non-numeric parameter falls back to company 1; " 7 " gives 7, "abc" gives
  // 1.
  qint64 empresa = Database1.parametro(QStringLiteral("DEFAULT COMPANY")).trimmed().toLongLong(&ok);
  if (!ok) empresa = 1;
  // The session is configured first, then the station name is stored on the same connection.
  configurarSessao(db, empresa);
  anunciarEstacao(db);
}

// ---------------------------------------------------------------------------------------------
QStringList ParametrosSessao() {
  // Returns the session rows whose names start with the literal "*BDE*" ('*' is not a LIKE
  // wildcard), in n_value order, as NAME=VALUE lines. It then deletes those rows, so each set is
  // returned once.
  QStringList linhas;
  {
    // The inner scope ends this reading query before the delete below runs.
    Consulta q;
    q.add(QStringLiteral("SELECT name, c_value FROM kovra.kovra_session"));
    q.add(QStringLiteral(" WHERE name LIKE '*BDE*%'"));
    q.add(QStringLiteral(" ORDER BY n_value"));
    q.abrir();
    // A row named "*BDE*USER" with value "X" becomes "USER=X".
    for (; !q.eof(); q.proximo())
      linhas << q.campo(QStringLiteral("NAME")).toString().remove(QStringLiteral("*BDE*")) + '=' +
                    q.campo(QStringLiteral("C_VALUE")).toString();
  }
  Consulta d;
  d.add(QStringLiteral("DELETE FROM kovra.kovra_session WHERE name LIKE '*BDE*%'"));
  d.executar();
  return linhas;
}

QDateTime DataHoraServidor() {
  // The server's clock, not the station's.
  return valorUnico(QStringLiteral("SELECT kovra.sysdate()")).toDateTime();
}

qint64 ProximoValorSequencia(const QString& nomeSequencia) {
  const QString nome = nomeSequencia.trimmed();
  const QString mensagem = QStringLiteral("Sequence ") + nome + QStringLiteral(" não existe!");
  // The name is checked before it reaches SQL. An invalid name, a missing sequence and any
  // database error all raise the same message.
  if (!nomeQualificadoValido(nome)) throw Erro(mensagem);
  try {
    // Only an existing sequence is advanced: a wrong name must not abort the caller's transaction.
    Consulta q;
    q.add(QStringLiteral("SELECT nextval(c.oid) FROM pg_catalog.pg_class c"));
    // to_regclass yields null for an unknown name instead of failing, and relkind 'S' admits only
    // sequences, so a table's name gives no row and nothing is advanced.
    q.add(QStringLiteral(" WHERE c.oid = to_regclass(:NOME) AND c.relkind = 'S'"));
    q.param(QStringLiteral("NOME"), nome);
    q.abrir();
    if (q.eof()) throw Erro(mensagem);
    return q.campo(0).toLongLong();
  } catch (const std::exception&) {
    throw Erro(mensagem);
  }
}

qint64 EmpresaAtual() {
  // The company function's name comes from Rotina::GetEmpresa and is formatted into the call.
  return valorUnico(QStringLiteral("SELECT %1()").arg(Rotina::GetEmpresa)).toLongLong();
}

QString UsuarioBanco() { return valorUnico(QStringLiteral("SELECT kovra.usuario()")).toString(); }

qint64 CodigoUsuarioBanco() { return valorUnico(QStringLiteral("SELECT kovra.uid()")).toLongLong(); }

QString escolherNomeEstacao(const QString& clientName, const QString& nomeComputador) {
  const QString t = clientName.trimmed();
  // Falls back to the computer's name for an empty client name, "Console", "MS Sans Serif", fewer
  // than 4 characters, or a '?' or U+00FF anywhere in the raw value. " caixa01 " gives "CAIXA01";
  // "ab" gives the computer name, upper-cased.
  const bool usarComputador = t.isEmpty() || t == QLatin1String("Console") || t == QLatin1String("MS Sans Serif") ||
                              t.size() < 4 || clientName.contains('?') || clientName.contains(QChar(0x00FF));
  return (usarComputador ? nomeComputador : t).toUpper();
}

void anunciarEstacao(QSqlDatabase db) {
  // set_config's false keeps the setting for the whole session, not just the current transaction.
  Consulta(db)
      .add(QStringLiteral("SELECT set_config('kovra.estacao', :ESTACAO, false)"))
      .param(QStringLiteral("ESTACAO"), NomeEstacao())
      .abrir();
}

QString NomeEstacao() {
  return escolherNomeEstacao(qEnvironmentVariable("ClientName"), QSysInfo::machineHostName());
}

QVariant LerConfiguracao(const QString& coluna) {
  // The column name is formatted into the SQL, so it is validated first and lower-cased. Only the
  // first configuration row is read, and no row gives an invalid QVariant.
  if (!identificadorValido(coluna)) throw Erro(QStringLiteral("Nome de coluna inválido: %1").arg(coluna));
  Consulta q;
  q.add(QStringLiteral("SELECT %1 FROM kovra.config_kovra LIMIT 1").arg(coluna.toLower()));
  q.abrir();
  return q.eof() ? QVariant() : q.campo(0);
}

QVariant BuscaValor(const QString& tabela, const QString& coluna, const QString& colunaChave,
                    const QVariant& valorChave, const QString& condicaoExtra) {
  // Names are validated and lower-cased because they go into the SQL text. The key value is always
  // bound as its text form.
  if (!nomeQualificadoValido(tabela) || !identificadorValido(coluna) || !identificadorValido(colunaChave))
    throw Erro(QStringLiteral("Nome inválido em BuscaValor: %1.%2").arg(tabela, coluna));
  Consulta q;
  q.add(QStringLiteral("SELECT %1 FROM %2").arg(coluna.toLower(), tabela.toLower()));
  q.add(QStringLiteral(" WHERE %1 = :VALOR").arg(colunaChave.toLower()));
  // condicaoExtra is ANDed in parentheses exactly as given. BuscaValor("kovra_ven.entidade",
  // "nome", "id_entidade", 5) runs "SELECT nome FROM kovra_ven.entidade WHERE id_entidade = :VALOR
  // LIMIT 1" with '5'.
  if (!condicaoExtra.trimmed().isEmpty()) q.add(QStringLiteral(" AND (") + condicaoExtra + ')');
  q.add(QStringLiteral(" LIMIT 1"));
  q.param(QStringLiteral("VALOR"), valorChave.toString());
  q.abrir();
  return q.eof() ? QVariant() : q.campo(0);
}

QString NomeEmpresa(qint64 codigoEmpresa) {
  // Zero or a negative code means all companies and is answered without a query; a found name is
  // upper-cased.
  if (codigoEmpresa <= 0) return QStringLiteral("<Todas>");
  Consulta q;
  q.add(QStringLiteral("SELECT razao_social FROM kovra_fis.empresa WHERE codigo_empresa = :EMPRESA"));
  q.param(QStringLiteral("EMPRESA"), codigoEmpresa);
  q.abrir();
  return q.campo(0).toString().toUpper();
}

QImage LogotipoEmpresa() {
  // Any failure, a missing company, or a null logo gives a null image, as does data QImage cannot
  // decode.
  try {
    Consulta q;
    q.add(QStringLiteral("SELECT logotipo FROM kovra_fis.empresa"));
    q.add(QStringLiteral(" WHERE codigo_empresa = %1()").arg(Rotina::GetEmpresa));
    q.abrir();
    if (q.eof() || q.campo(0).isNull()) return {};
    return QImage::fromData(q.campo(0).toByteArray());
  } catch (...) {
    return {};
  }
}

int EntidadeAtiva(qint64 idEntidade) {
  Consulta q;
  q.add(QStringLiteral("SELECT ativa FROM kovra_ven.entidade WHERE id_entidade = :ID"));
  q.param(QStringLiteral("ID"), idEntidade);
  q.abrir();
  // 0 when the entity has no row.
  return q.eof() ? 0 : q.campo(0).toInt();
}

void ApagaClausulaIn(int chave) {
  Consulta q;
  q.add(QStringLiteral("DELETE FROM kovra.clausula_in WHERE chave = :CHAVE"));
  q.param(QStringLiteral("CHAVE"), chave);
  q.executar();
}

// ApagaClausulaIn removes every row of a key; GravaClausulaIn adds one row at a time, and the
// value's type picks the column. The value is always bound as text.
void GravaClausulaIn(int chave, const QVariant& valor) {
  QString coluna;
  QString texto;
  switch (valor.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::UChar:
    case QMetaType::SChar:
      coluna = QStringLiteral("numero");
      texto = valor.toString();
      break;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
      // A QDate becomes midnight in the "yyyy-MM-dd HH:mm:ss" text.
      coluna = QStringLiteral("data");
      texto = valor.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      break;
    case QMetaType::QString:
      coluna = QStringLiteral("caracter");
      texto = valor.toString();
      break;
    default:
      // Bool, a null QVariant and any other type are refused.
      throw Erro(QStringLiteral("Tipo de dado inválido!"));
  }
  Consulta q;
  q.add(QStringLiteral("INSERT INTO kovra.clausula_in (chave, %1) VALUES (:CHAVE, :VALOR)").arg(coluna));
  q.param(QStringLiteral("CHAVE"), chave);
  q.param(QStringLiteral("VALOR"), texto);
  q.executar();
}

QString SubstituiTexto(const QString& texto, const QString& antigo, const QString& novo) {
  // With an empty search text, indexOf would match at every position without ever advancing, so
  // the text is returned as is.
  if (antigo.isEmpty()) return texto;
  QString r;
  r.reserve(texto.size());
  int i = 0;
  for (;;) {
    // Matches are case-sensitive and taken left to right without overlap, and replaced text is
    // never rescanned. ("aaa", "aa", "b") gives "ba".
    const int p = texto.indexOf(antigo, i, Qt::CaseSensitive);
    if (p < 0) break;
    r += QStringView(texto).mid(i, p - i);
    r += novo;
    i = p + int(antigo.size());
  }
  r += QStringView(texto).mid(i);
  return r;
}

void SubstituiTextoSQL(QStringList& linhas, const QString& antigo, const QString& novo) {
  for (QString& l : linhas) l = SubstituiTexto(l, antigo, novo);
}

void SubstituiTextoSQL(Consulta& q, const QString& antigo, const QString& novo) {
  // Edits the query's own lines in place.
  SubstituiTextoSQL(q.linhas(), antigo, novo);
}

QString HexParaTexto(const QString& hex) {
  // Each pair of bytes forms one UTF-16 unit, low byte first. "41004200" gives "AB", and an odd
  // final byte is dropped.
  const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
  QString r;
  for (int i = 0; i + 1 < bytes.size(); i += 2)
    r += QChar(char16_t(quint8(bytes[i]) | (quint16(quint8(bytes[i + 1])) << 8)));
  return r;
}

void SetaDataUtilizacaoLayout(const QString& nomeBanco, qint64 idLayout) {
  Consulta q(nomeBanco);
  // The routine's name comes from Rotina, and the query runs on the named connection.
  q.add(QStringLiteral("SELECT %1(:ID_LAYOUT)").arg(Rotina::SetarDataUtilizacaoLayout));
  q.param(QStringLiteral("ID_LAYOUT"), idLayout);
  q.abrir();
}

bool PossuiIntegracaoProtheus() {
  Consulta q;
  q.add(QStringLiteral("SELECT 1 FROM kovra_mat.integracao_api"));
  // Any API whose name contains the text in any case counts, and only one with a URL.
  q.add(QStringLiteral(" WHERE upper(nome) LIKE '%PROTHEUS%' AND url IS NOT NULL LIMIT 1"));
  q.abrir();
  return !q.eof();
}

// A missing weighing, or one outside the window, gives its single message at once. Cancellation
// and a missing tare add up. Another manifest using the weighing, when that is not allowed, ends
// the list before the tare and category checks. The category message alone has no line break.
QString problemasPesagemFechamento(const DadosPesagemFechamento& d) {
  const QString quebra = QStringLiteral("\r\n");
  if (!d.existe) return QStringLiteral("A Pesagem informada não está cadastrada!") + quebra;
  if (!d.dentroDoPrazo)
    return QStringLiteral("A Pesagem informada foi criada a mais de 3 dias e não pode ser utilizada! Efetue uma nova "
                          "pesagem!") +
           quebra;
  QString r;
  if (d.cancelada) r += QStringLiteral("Esta Pesagem está cancelada!") + quebra;
  if (!d.permitePesagemMultRomaneio && d.outroRomaneio) {
    r += QStringLiteral("A Pesagem informada já está relacionada ao Romaneio: ") + QString::number(*d.outroRomaneio) +
         QStringLiteral(". Verifique!") + quebra;
    return r;
  }
  if (d.semTara) r += QStringLiteral("Esta Pesagem não possui a tara informada!") + quebra;
  if (!d.confereFaturamento && !d.desabilitarPesagemBalancao)
    r += QStringLiteral(
        "A categoria desta Pesagem não está configurada para estar disponível no Fechamento de Expedição! Verifique!");
  return r;
}

QString ValidaPesagemFechamento(qint64 romaneio, qint64 idPesagem) {
  DadosPesagemFechamento d;
  Consulta q;
  // The window runs from the start of the day three days ago up to now: a truck weighed this
  // morning is loaded and closed today.
  q.add(QStringLiteral("SELECT p.data_criacao >= date_trunc('day', kovra.sysdate()) - interval '3 days'"));
  q.add(QStringLiteral("       AND p.data_criacao <= kovra.sysdate() AS dentro_do_prazo,"));
  q.add(QStringLiteral("       COALESCE(p.cancelado, 0) = 1 AS cancelada, COALESCE(p.tara, 0) = 0 AS sem_tara,"));
  q.add(QStringLiteral("       COALESCE(par.permite_pesagem_mult_romaneio, 0) <> 0 AS permite_mult,"));
  q.add(QStringLiteral("       COALESCE(par.desabilitar_pesagem_balancao, 0) <> 0 AS desabilitar,"));
  q.add(QStringLiteral("       COALESCE(c.confere_faturamento, 0) <> 0 AS confere,"));
  // Picks the lowest-numbered other manifest using the weighing, leaving out this one, its master
  // and its children. IS DISTINCT FROM keeps a null master from excluding every row, as <> would.
  q.add(QStringLiteral("       (SELECT o.sequencial_romaneio FROM kovra_ven.romaneio o"));
  q.add(QStringLiteral("          LEFT JOIN kovra_ven.romaneio eu ON eu.sequencial_romaneio = :ROMANEIO"));
  q.add(QStringLiteral("         WHERE o.id_pesagem = p.id_pesagem AND o.sequencial_romaneio <> :ROMANEIO"));
  q.add(QStringLiteral("           AND o.sequencial_romaneio IS DISTINCT FROM eu.sequencial_romaneio_mestre"));
  q.add(QStringLiteral("           AND o.sequencial_romaneio_mestre IS DISTINCT FROM :ROMANEIO"));
  q.add(QStringLiteral("         ORDER BY o.sequencial_romaneio LIMIT 1) AS outro_romaneio"));
  q.add(QStringLiteral("  FROM kovra_pec.pesagem p"));
  q.add(QStringLiteral("  LEFT JOIN kovra_pec.categoria_pesagem c ON c.id_categoria_pesagem = p.id_categoria_pesagem"));
  q.add(QStringLiteral("  LEFT JOIN kovra_ven.parametros par ON par.codigo_empresa = p.codigo_empresa"));
  q.add(QStringLiteral(" WHERE p.id_pesagem = :ID_PESAGEM"));
  q.param(QStringLiteral("ROMANEIO"), romaneio);
  q.param(QStringLiteral("ID_PESAGEM"), idPesagem);
  q.abrir();
  // With no row, existe stays false and the result is the "not registered" message.
  if (!q.eof()) {
    d.existe = true;
    d.dentroDoPrazo = q.campo(QStringLiteral("DENTRO_DO_PRAZO")).toBool();
    d.cancelada = q.campo(QStringLiteral("CANCELADA")).toBool();
    d.semTara = q.campo(QStringLiteral("SEM_TARA")).toBool();
    d.permitePesagemMultRomaneio = q.campo(QStringLiteral("PERMITE_MULT")).toBool();
    d.desabilitarPesagemBalancao = q.campo(QStringLiteral("DESABILITAR")).toBool();
    d.confereFaturamento = q.campo(QStringLiteral("CONFERE")).toBool();
    const QVariant outro = q.campo(QStringLiteral("OUTRO_ROMANEIO"));
    // A null outro_romaneio leaves the optional empty, so the other-manifest rule does not apply.
    if (!outro.isNull()) d.outroRomaneio = outro.toLongLong();
  }
  return problemasPesagemFechamento(d);
}

QString nomeRecursoIntegracao(RecursoIntegracao r) {
  static const char* nomes[] = {"riGRUPO",   "riFAMILIA",          "riPRODUTO",         "riRECEBIMENTOANIMAIS",
                                "riACERTOPECUARISTA", "riABATE",    "riQUARTEIO",        "riDESOSSA",
                                "riRECLASSIFICACAO",  "riREPROCESSO", "riINVENTARIO",    "riROMANEIOEXPEDICAO",
                                "riDEVOLUCAOFISICA",  "riRECEPCAOPRODUTO"};
  // Drops the "ri" prefix, so riABATE gives "ABATE"; the array's order follows the enum's.
  return QString::fromLatin1(nomes[r]).mid(2);
}

ResultadoRecursoProtheus executarRecursoProtheus(RecursoIntegracao recurso, const QString& chave,
                                                 OperacaoIntegracao operacao, const QString& extra) {
  const QString nome = nomeRecursoIntegracao(recurso);
  QString procedimento;
  {
    Consulta q;
    q.add(QStringLiteral("SELECT r.stored_procedure FROM kovra_mat.integracao_recurso r"));
    q.add(QStringLiteral("  JOIN kovra_mat.integracao_api a ON a.id_integracao_api = r.id_integracao_api"));
    q.add(QStringLiteral(" WHERE r.nome_recurso = :NOME"));
    q.add(QStringLiteral("   AND upper(a.nome) LIKE '%PROTHEUS%' AND a.url IS NOT NULL"));
    q.param(QStringLiteral("NOME"), nome);
    q.abrir();
    // The procedure comes from the resource row of the integration API whose name matches and
    // which has a URL. No row or a blank name is reported as not configured.
    if (!q.eof()) procedimento = q.campo(0).toString().trimmed();
  }
  if (procedimento.isEmpty())
    return {false, QStringLiteral("Recurso (") + nome +
                       QStringLiteral(") não lozalizado no Console de Integração. Por favor verifique.")};
  // Inclusion is "I", change "U"; any other operation is "D".
  const QString letra = operacao == oiInclusao ? QStringLiteral("I") : operacao == oiAlteracao ? QStringLiteral("U")
                                                                                               : QStringLiteral("D");
  try {
    const QString funcao = nomeCitado(nomeRotina(procedimento));
    Consulta q;  // outlives the savepoint's rollback, so its statement can be released
    semAbortarTransacao([&] {
      // Only reclassification passes the third argument. The casts fix every argument as text, so
      // the function is called by its text signature.
      if (recurso == riRECLASSIFICACAO) {
        q.add(QStringLiteral("SELECT %1(CAST(:CHAVE AS text), CAST(:OPERACAO AS text), CAST(:EXTRA AS text))").arg(funcao));
        q.param(QStringLiteral("EXTRA"), extra);
      } else {
        q.add(QStringLiteral("SELECT %1(CAST(:CHAVE AS text), CAST(:OPERACAO AS text))").arg(funcao));
      }
      q.param(QStringLiteral("CHAVE"), chave);
      q.param(QStringLiteral("OPERACAO"), letra);
      q.abrir();
    });
    return {true, {}};
  } catch (const Abortar&) {
    throw;
  } catch (const std::exception& e) {
    return {false, textoDoErro(e)};
  }
}

bool PossuiRecursoIntegracao(const QString& fragmentoApi, const QString& nomeRecurso) {
  Consulta q;
  q.add(QStringLiteral("SELECT 1 FROM kovra_mat.integracao_api a"));
  q.add(QStringLiteral("  JOIN kovra_mat.integracao_recurso r ON r.id_integracao_api = a.id_integracao_api"));
  // strpos makes any % or _ in the fragment literal; both the API and resource names are compared
  // case-insensitively.
  q.add(QStringLiteral(" WHERE strpos(upper(a.nome), upper(:API)) > 0 AND a.url IS NOT NULL"));
  q.add(QStringLiteral("   AND upper(r.nome_recurso) = upper(:RECURSO) LIMIT 1"));
  q.param(QStringLiteral("API"), fragmentoApi);
  q.param(QStringLiteral("RECURSO"), nomeRecurso);
  q.abrir();
  return !q.eof();
}

void GravaLogLeituraEtiqueta(const QString& chave, const QString& codigoBarras, const QString& terminal,
                             const QString& processo) {
  // Written on the autocommit connection: the log survives a rollback of the label's flow.
  Consulta q(Database1().conexaoAutonoma());
  q.add(QStringLiteral("INSERT INTO kovra.log_leitura_etiqueta"));
  q.add(QStringLiteral("  (id_log_leitura_etiqueta, usuario, data, terminal, codbar, chave, processo)"));
  // The id comes from the log's sequence, the user is trimmed, and the time is the server's.
  q.add(QStringLiteral("VALUES (nextval('kovra.sq_log_leitura_etiqueta'), trim(kovra.usuario()), kovra.sysdate(),"));
  q.add(QStringLiteral("        :TERMINAL, :CODBAR, :CHAVE, :PROCESSO)"));
  q.param(QStringLiteral("TERMINAL"), terminal);
  q.param(QStringLiteral("CODBAR"), codigoBarras);
  q.param(QStringLiteral("CHAVE"), chave);
  q.param(QStringLiteral("PROCESSO"), processo);
  q.executar();
}

QString DiretorioTemporarioSistema() { return QDir::tempPath(); }

QString DiretorioUsuarioModulo() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  // Used when the platform reports no configuration folder.
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
  const QString dir = base + QStringLiteral("/kovra-expedicao");
  // Made and closed to other users once per folder: the station asks for it at every refused label
  // (the error sound's setting), and making it is three file-system calls.
  static QMutex trava;
  static QString feita;
  const QMutexLocker travada(&trava);
  if (dir != feita) {
    QDir().mkpath(dir);
    // Owner-only read, write and enter, applied also when the folder already existed.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    feita = dir;
  }
  return dir;
}

}  // namespace kovra
