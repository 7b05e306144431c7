/*
 * Runs the registration query of one CNPJ against the company's document gateway and reads the
 * answer. ConsultaCNPJ calls ConsultaCadastroServico, which loads the session company's gateway
 * settings and tries the day-old cache first. Otherwise it sends one authenticated GET through
 * consultarGateway, stores a fresh answer that has a status, and parses it with
 * lerRespostaCadastro. Settings, secret, network and parsing failures become MotivoRetorno text
 * with SituacaoRetorno left empty. ConsultaCNPJ then turns status "111" or "112" and the blocks'
 * cSit into 0, 1 or −1, stored in m_resultado and XMLCadastro.
 */
#include "integrations/U_SEFAZ.h"

#include <QEventLoop>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSqlError>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>
#include <QXmlStreamEntityResolver>
#include <QXmlStreamReader>

#include "foundation/Dados.h"
#include "foundation/Erros.h"
#include "foundation/Segredos.h"

namespace kovra {

namespace {
// Every SQL text in this file starts with this prefix, written as a leading SQL comment.
const QString PRG = QStringLiteral("/*PRG #7842*/");

// The HTML character entities the gateway writes in names and addresses that XML does not declare
// (the five XML ones and numeric references are the reader's own): Latin-1 and a few
// punctuation marks.
class EntidadesHtml : public QXmlStreamEntityResolver {
 public:
  // QXmlStreamReader calls this for each entity reference it does not declare itself. A name
  // missing from the table gets an empty QString from value().
  QString resolveUndeclaredEntity(const QString& nome) override {
    // Built once, on the first call, as a function-local static.
    static const QHash<QString, QString> tabela = [] {
      QHash<QString, QString> t;
      static const char* const latin1[] = {
          "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
          "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
          "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
          "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
          "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
          "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
          "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
          "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
          "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
          "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
      static_assert(std::size(latin1) == 96);
      // The names are listed in code-point order, so index i maps to U+00A0+i. For example "nbsp"
      // (0) gives U+00A0, "iexcl" (1) gives U+00A1 and "yuml" (95) gives U+00FF. The static_assert
      // keeps the list at exactly 96 names so the last one lands on U+00FF.
      for (int i = 0; i < 96; ++i) t.insert(QString::fromLatin1(latin1[i]), QString(QChar(char16_t(160 + i))));
      const QList<QPair<const char*, char16_t>> outras = {
          {"OElig", 0x152}, {"oelig", 0x153}, {"ndash", 0x2013}, {"mdash", 0x2014}, {"lsquo", 0x2018},
          {"rsquo", 0x2019}, {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"bull", 0x2022}, {"hellip", 0x2026},
          {"euro", 0x20AC}, {"trade", 0x2122}};
      // Entities outside Latin-1 are mapped to their code points given explicitly in the list
      // above.
      for (const auto& [n, c] : outras) t.insert(QString::fromLatin1(n), QString(QChar(c)));
      return t;
    }();
    return tabela.value(nome);
  }
};

// A failed request: its text for MotivoRetorno.
QString textoFalhaRede(const QNetworkReply* r, const QUrl& url) {
  // port() is −1 when the URL names no port, so the text reads "host:8443" with an explicit port
  // and just "host" without one.
  const QString servidor = url.host() + (url.port() > 0 ? QStringLiteral(":%1").arg(url.port()) : QString());
  switch (r->error()) {
    case QNetworkReply::ConnectionRefusedError:
      return QStringLiteral("Conexão recusada pelo servidor ") + servidor + QLatin1Char('.');
    case QNetworkReply::HostNotFoundError:
      // A host that cannot be found is named without its port, since the port plays no part in
      // that failure.
      return QStringLiteral("Servidor ") + url.host() + QStringLiteral(" não encontrado.");
    case QNetworkReply::TimeoutError:
    // Both codes are reported as a time-out of the server.
    case QNetworkReply::OperationCanceledError:
      return QStringLiteral("Tempo esgotado aguardando o servidor ") + servidor + QLatin1Char('.');
    case QNetworkReply::RemoteHostClosedError:
      return QStringLiteral("O servidor ") + servidor + QStringLiteral(" encerrou a comunicação.");
    case QNetworkReply::SslHandshakeFailedError:
      return QStringLiteral("Certificado do servidor ") + servidor + QStringLiteral(" não é confiável: ") + r->errorString();
    default:
      return QStringLiteral("Falha de comunicação com o servidor ") + servidor + QStringLiteral(": ") + r->errorString();
  }
}

// nomeSegredo holds the EDOC_SENHA column, which is the name handed to lerSegredoIntegracao, not
// the password.
struct Configuracao {
  QString cgc, host, porta, grupo, usuario, nomeSegredo;
};

// Only the first row of the join is read. nullopt means the current company has no parameters row,
// and ConsultaCadastroServico reports that as unconfigured.
std::optional<Configuracao> lerConfiguracao() {
  Consulta q;
  q.add(PRG + QStringLiteral(" SELECT e.cgc, p.edoc_host, p.edoc_porta, p.edoc_grupo, p.edoc_usuario, p.edoc_senha"));
  q.add(QStringLiteral("   FROM kovra_fis.empresa e"));
  q.add(QStringLiteral("   JOIN kovra_nfe.parametros p ON p.codigo_empresa = e.codigo_empresa"));
  q.add(QStringLiteral("  WHERE e.codigo_empresa = kovra.pkg_kovra__get_empresa()"));
  q.abrir();
  if (q.eof()) return std::nullopt;
  Configuracao c;
  c.cgc = q.campo(QStringLiteral("CGC")).toString();
  c.host = q.campo(QStringLiteral("EDOC_HOST")).toString();
  c.porta = q.campo(QStringLiteral("EDOC_PORTA")).toString();
  c.grupo = q.campo(QStringLiteral("EDOC_GRUPO")).toString();
  c.usuario = q.campo(QStringLiteral("EDOC_USUARIO")).toString();
  c.nomeSegredo = q.campo(QStringLiteral("EDOC_SENHA")).toString();
  return c;
}

// An answer kept for this CNPJ and state, younger than a day, that carries a status.
QString respostaEmCache(const QString& cnpj, const QString& uf) {
  // Rows are tried newest first. A row whose XML yields no cStat (unreadable, or without a status)
  // is skipped in favour of an older one. An empty result sends the caller to the gateway.
  Consulta q;
  q.add(PRG + QStringLiteral(" SELECT xml FROM kovra.cache_cadastro"));
  q.add(QStringLiteral("  WHERE cnpj = :CNPJ AND uf = :UF AND data >= kovra.sysdate() - INTERVAL '24 hours'"));
  q.add(QStringLiteral("  ORDER BY data DESC"));
  q.param(QStringLiteral("CNPJ"), cnpj);
  q.param(QStringLiteral("UF"), uf);
  q.abrir();
  for (; !q.eof(); q.proximo()) {
    const QString xml = q.campo(0).toString();
    if (!lerRespostaCadastro(xml).cStat.isEmpty()) return xml;
  }
  return {};
}

// Keeps an answer: the rows dated two days back purged, the CNPJ and state's rows replaced; one
// transaction of the autocommit connection, so it stands whatever the caller does next.
void guardarEmCache(const QString& cnpj, const QString& uf, const QString& xml) {
  QSqlDatabase db = Database1().conexaoAutonoma();
  if (!db.transaction()) lancarErroBanco(db.lastError());
  try {
    {
      Consulta q(db);
      q.add(PRG + QStringLiteral(" DELETE FROM kovra.cache_cadastro"));
      // The cut-off is midnight of today minus two days. A run at any hour of day D deletes rows
      // dated up to D−2 00:00, and keeps rows from later on D−2 onward.
      q.add(QStringLiteral("  WHERE data <= date_trunc('day', kovra.sysdate()) - INTERVAL '2 days'"));
      q.executar();
    }
    {
      Consulta q(db);
      // Deleting before inserting leaves at most one row per CNPJ and state written by this
      // function.
      q.add(PRG + QStringLiteral(" DELETE FROM kovra.cache_cadastro WHERE cnpj = :CNPJ AND uf = :UF"));
      q.param(QStringLiteral("CNPJ"), cnpj);
      q.param(QStringLiteral("UF"), uf);
      q.executar();
    }
    {
      Consulta q(db);
      q.add(PRG + QStringLiteral(" INSERT INTO kovra.cache_cadastro (cnpj, uf, xml) VALUES (:CNPJ, :UF, :XML)"));
      q.param(QStringLiteral("CNPJ"), cnpj);
      q.param(QStringLiteral("UF"), uf);
      q.param(QStringLiteral("XML"), xml);
      q.executar();
    }
    if (!db.commit()) lancarErroBanco(db.lastError());
  } catch (...) {
    // Any failure, the commit included, rolls back all three statements and rethrows. The caller
    // then only logs it unless it is Abortar.
    db.rollback();
    throw;
  }
}

// What one GET gave: the answer's text, or the failure's.
struct Troca {
  bool falhou = false;
  QString texto;
};

Troca consultarGateway(const QUrl& url, const Configuracao& c, const QString& senha,
                       const QList<QSslCertificate>& autoridades) {
  // The manager and the loop live only for this call. The reply is deleted before they go out of
  // scope.
  QNetworkAccessManager rede;
  QNetworkRequest req(url);
  if (!autoridades.isEmpty()) {
    // The installation's own authorities are trusted besides the system's; the server's
    // certificate is still verified against them.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(autoridades);
    req.setSslConfiguration(tls);
  }
  // The company's CNPJ and group travel both as headers here and as query values set by
  // ConsultaCadastroServico.
  req.setRawHeader("encode", "true");
  req.setRawHeader("cnpj", c.cgc.toUtf8());
  req.setRawHeader("grupo", c.grupo.toUtf8());
  // Basic authentication sent with the first request (no challenge round trip).
  req.setRawHeader("Authorization", "Basic " + (c.usuario + QLatin1Char(':') + senha).toUtf8().toBase64());
  // A redirect is not followed: the credentials go only to the address configured.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  // The read time-out; the certificate of an https server is verified (Qt's default, never relaxed).
  req.setTransferTimeout(TF_SEFAZ::TempoLimiteMs);
  QNetworkReply* r = rede.get(req);
  QEventLoop espera;
  QObject::connect(r, &QNetworkReply::finished, &espera, &QEventLoop::quit);
  // Awaited on the user-interface thread without taking user input meanwhile.
  if (!r->isFinished()) espera.exec(QEventLoop::ExcludeUserInputEvents);
  Troca t;
  // A missing status attribute means no HTTP response arrived at all, so the reply's network error
  // is translated. A response outside 2xx is a failure even when it has a body.
  const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) {
    t.falhou = true;
    t.texto = textoFalhaRede(r, url);
  } else if (status.toInt() < 200 || status.toInt() > 299) {
    t.falhou = true;
    // Example: 503 with phrase "Service Unavailable" gives "O gateway respondeu HTTP 503 Service
    // Unavailable." With an empty phrase, the " ." left behind becomes ".", giving "… HTTP 503.".
    t.texto = QStringLiteral("O gateway respondeu HTTP %1 %2.")
                  .arg(status.toInt())
                  .arg(r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                  .replace(QStringLiteral(" ."), QStringLiteral("."));
  } else {
    // Only a 2xx body is decoded, following its XML declaration.
    t.texto = textoResposta(r->readAll());
  }
  delete r;
  return t;
}

// Takes the lowest id_cidade for the IBGE code and state. The result is empty when the table has
// no such row.
QString cidadeDoMunicipio(const QString& codigoIbge, const QString& uf) {
  Consulta q;
  q.add(PRG + QStringLiteral(" SELECT descricao FROM kovra_fin.cidade"));
  q.add(QStringLiteral("  WHERE codigo_municipio_ibge = :CMUN AND uf = :UF ORDER BY id_cidade LIMIT 1"));
  q.param(QStringLiteral("CMUN"), codigoIbge);
  q.param(QStringLiteral("UF"), uf);
  q.abrir();
  return q.eof() ? QString() : q.campo(0).toString();
}

// Cidade of a block: xMun, or, when that is empty or "-", the city of cMun in the block's state.
QString cidadeDoBloco(const BlocoCadastro& b) {
  // temXMun tells an absent xMun from an empty one. The table lookup runs only when the block
  // carries cMun: an xMun of "-" with a cMun present takes the table's city, and neither present
  // gives an empty city.
  QString cidade = b.temXMun ? b.xMun : QString();
  if ((cidade.isEmpty() || cidade == QLatin1String("-")) && b.temCMun) cidade = cidadeDoMunicipio(b.cMun, b.UF);
  return cidade;
}

QString endereco(const BlocoCadastro& b) {
  // With an empty xCpl the street is xLgr alone; otherwise the two are joined by ", ".
  return b.xCpl.isEmpty() ? b.xLgr : b.xLgr + QStringLiteral(", ") + b.xCpl;
}

// The customer's state registration (digits), found by the CNPJ's digits; empty when none.
QString inscricaoEstadualCliente(const QString& cnpj) {
  Consulta q;
  q.add(PRG + QStringLiteral(" SELECT kovra.so_numero(inscricao_estadual) FROM kovra_fin.cliente"));
  // Both sides are reduced to digits, so formatted and bare CNPJs match. When several customers
  // share the CNPJ, the lowest customer code wins.
  q.add(QStringLiteral("  WHERE kovra.so_numero(cgc) = kovra.so_numero(:CNPJ) ORDER BY codigo_cliente LIMIT 1"));
  q.param(QStringLiteral("CNPJ"), cnpj);
  q.abrir();
  return q.eof() ? QString() : q.campo(0).toString();
}
}  // namespace

// --- Reading the answer ----------------------------------------------------------------------------
RespostaCadastro lerRespostaCadastro(const QString& xml) {
  // Only these names are captured, and only inside an infCad. cStat and xMotivo are captured at
  // any depth.
  static const QStringList camposBloco = {
      QStringLiteral("cSit"), QStringLiteral("xNome"), QStringLiteral("xFant"),    QStringLiteral("CNPJ"),
      QStringLiteral("IE"),   QStringLiteral("xLgr"),  QStringLiteral("xCpl"),     QStringLiteral("nro"),
      QStringLiteral("xBairro"), QStringLiteral("xMun"), QStringLiteral("cMun"),  QStringLiteral("CEP"),
      QStringLiteral("UF"),   QStringLiteral("xRegApur"), QStringLiteral("CNAE")};
  RespostaCadastro r;
  EntidadesHtml entidades;
  QXmlStreamReader x(xml);
  x.setEntityResolver(&entidades);
  // profundidade counts open elements. profundidadeBloco is the depth of the infCad being read, or
  // −1 outside one. vistos records which names the current block has already taken.
  bool temCStat = false, temMotivo = false;
  int profundidade = 0;
  int profundidadeBloco = -1;
  BlocoCadastro bloco;
  QSet<QString> vistos;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement()) {
      ++profundidade;
      const QString nome = x.name().toString();
      // While a block is open, a nested infCad is not taken as a new block. The infCad start
      // itself is skipped so it is not read as a field.
      if (profundidadeBloco < 0 && nome == QLatin1String("infCad")) {
        profundidadeBloco = profundidade;
        bloco = {};
        vistos.clear();
        continue;
      }
      const bool global = nome == QLatin1String("cStat") || nome == QLatin1String("xMotivo");
      const bool doBloco = profundidadeBloco >= 0 && camposBloco.contains(nome);
      if (global || doBloco) {
        const QString texto = x.readElementText(QXmlStreamReader::IncludeChildElements);
        --profundidade;  // the element's end was read with its text
        // A read error ends the loop. The block in progress is dropped, the blocks already closed
        // stay, and legivel below becomes false.
        if (x.hasError()) break;
        // A cStat or xMotivo inside an infCad counts too, when it is the document's first.
        if (nome == QLatin1String("cStat") && !temCStat) {
          r.cStat = texto.trimmed();
          temCStat = true;
        } else if (nome == QLatin1String("xMotivo") && !temMotivo) {
          r.xMotivo = texto;
          temMotivo = true;
        }
        // When a name occurs twice in one block, the first text is kept.
        if (doBloco && !vistos.contains(nome)) {
          vistos.insert(nome);
          if (nome == QLatin1String("cSit")) bloco.cSit = texto.trimmed();
          else if (nome == QLatin1String("xNome")) bloco.xNome = texto;
          else if (nome == QLatin1String("xFant")) bloco.xFant = texto;
          else if (nome == QLatin1String("CNPJ")) bloco.CNPJ = texto.trimmed();
          else if (nome == QLatin1String("IE")) bloco.IE = texto.trimmed();
          else if (nome == QLatin1String("xLgr")) bloco.xLgr = texto;
          else if (nome == QLatin1String("xCpl")) bloco.xCpl = texto;
          else if (nome == QLatin1String("nro")) bloco.nro = texto;
          else if (nome == QLatin1String("xBairro")) bloco.xBairro = texto;
          else if (nome == QLatin1String("xMun")) { bloco.xMun = texto; bloco.temXMun = true; }
          else if (nome == QLatin1String("cMun")) { bloco.cMun = texto.trimmed(); bloco.temCMun = true; }
          else if (nome == QLatin1String("CEP")) bloco.CEP = texto.trimmed();
          else if (nome == QLatin1String("UF")) bloco.UF = texto.trimmed();
          else if (nome == QLatin1String("xRegApur")) bloco.xRegApur = texto;
          else if (nome == QLatin1String("CNAE")) bloco.CNAE = texto.trimmed();
        }
        continue;
      }
      // ender is not read as text, so its children (xLgr, nro, xBairro and the like) still reach
      // the branch above as fields of the block.
      if (profundidadeBloco >= 0 && nome == QLatin1String("ender")) bloco.temEnder = true;
    } else if (x.isEndElement()) {
      // Elements consumed by readElementText never arrive here, so matching depths means the
      // infCad's own end tag closed the block.
      if (profundidade == profundidadeBloco) {
        r.blocos << bloco;
        profundidadeBloco = -1;
      }
      --profundidade;
    }
  }
  r.legivel = !x.hasError();
  if (x.hasError()) r.erro = x.errorString();
  return r;
}

// Takes the first element with that name at any depth. An absent tag, a parse error before it, or
// a failure reading its text all give the same empty result.
QString GetValueTag(const QString& tag, const QString& texto) {
  EntidadesHtml entidades;
  QXmlStreamReader x(texto);
  x.setEntityResolver(&entidades);
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement() && x.name() == tag) {
      const QString v = x.readElementText(QXmlStreamReader::IncludeChildElements);
      return x.hasError() ? QString() : v;
    }
  }
  return {};
}

bool FindString(const QString& parte, const QString& texto) { return texto.contains(parte, Qt::CaseSensitive); }

// The test is a case-sensitive substring search over the whole text, XML or not.
bool respostaExcecao(const QString& resposta) {
  return FindString(QStringLiteral("EXCEPTION"), resposta) || FindString(QStringLiteral("EspdManNFeException"), resposta);
}

QString motivoExcecao(const QString& resposta) {
  QString m = resposta;
  // Removal ignores case, and the longer word goes first. Removing "EXCEPTION" first would also
  // strip the "Exception" tail and leave "EspdManNFe" behind. Example:
  // "EspdManNFeException|Falha;" gives "Falha".
  m.remove(QStringLiteral("EspdManNFeException"), Qt::CaseInsensitive);
  m.remove(QStringLiteral("EXCEPTION"), Qt::CaseInsensitive);
  m.remove(QLatin1Char('|'));
  m.remove(QLatin1Char(';'));
  return m;
}

// Keeps only ASCII 0–9; every other character, including other Unicode digits, is dropped.
QString somenteDigitos(const QString& texto) {
  QString d;
  for (const QChar c : texto)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d += c;
  return d;
}

QString formatarCep(const QString& cep) {
  // Example: "1234567" becomes "12345-67", while "12345" is returned unchanged.
  if (cep.size() < 6) return cep;
  return cep.left(5) + QLatin1Char('-') + cep.mid(5);
}

QString enderecoBaseGateway(const QString& host, const QString& porta) {
  const QString h = host.trimmed();
  const QString p = porta.trimmed();
  const QString sufixo = p.isEmpty() ? QString() : QLatin1Char(':') + p;
  if (!h.startsWith(QLatin1String("http"))) return QStringLiteral("http://") + h + sufixo;
  return h + sufixo;
}

QString textoResposta(const QByteArray& corpo) {
  static const QRegularExpression declaracao(
      QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
  // Only the first 200 bytes are scanned, read as Latin-1, which is enough for an ASCII
  // declaration at the start. An encoding name QStringDecoder does not know falls back to UTF-8.
  const QRegularExpressionMatch m = declaracao.match(QString::fromLatin1(corpo.left(200)));
  if (m.hasMatch()) {
    QStringDecoder decodificador(m.captured(1).toLatin1().constData());
    if (decodificador.isValid()) return QString(decodificador.decode(corpo));
  }
  return QString::fromUtf8(corpo);
}

// --- The query -----------------------------------------------------------------------------------------
void TF_SEFAZ::Inicializa(double codigoEmpresa) {
  // The document type and number set by ConsultaCNPJ are not reset here.
  m_codigoEmpresa = codigoEmpresa;
  XMLCadastro = {};
  m_resultado = -1;
}

TXMLCadastro TF_SEFAZ::ConsultaCadastroServico(const QString& cnpj, const QString& uf) {
  TXMLCadastro c;
  // 1. The gateway of the session's company.
  const std::optional<Configuracao> conf = lerConfiguracao();
  // Each early return leaves SituacaoRetorno empty, which ConsultaCNPJ turns into −1.
  if (!conf) {
    c.MotivoRetorno = QStringLiteral("Parametros NFE não configurado para a empresa");
    return c;
  }
  // 2 and 3. An answer of the last 24 hours, else the gateway.
  QString resposta = respostaEmCache(cnpj, uf);
  if (resposta.isEmpty()) {
    const QString base = enderecoBaseGateway(conf->host, conf->porta);
    // StrictMode rejects a malformed base address. The checks below also require a host and an
    // http or https scheme.
    QUrl url(base + QStringLiteral("/ManagerAPIWeb/nfe/conscad"), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
      c.MotivoRetorno = QStringLiteral("Endereço do gateway de documentos eletrônicos inválido: ") + base;
      return c;
    }
    // Every value percent-encoded whole (a "+" or "&" in a group name stays a character of it).
    auto codificado = [](const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    QUrlQuery consulta;
    consulta.addQueryItem(QStringLiteral("grupo"), codificado(conf->grupo));
    consulta.addQueryItem(QStringLiteral("cnpj"), codificado(conf->cgc));
    consulta.addQueryItem(QStringLiteral("CNPJConsCad"), codificado(cnpj));
    consulta.addQueryItem(QStringLiteral("UF"), codificado(uf));
    url.setQuery(consulta);
    QString senha;
    QList<QSslCertificate> autoridades;
    try {
      // The secret is read just before the request. This QString's buffer is overwritten with NULs
      // right after the request.
      senha = lerSegredoIntegracao(ServicoIntegracao::Sefaz, conf->nomeSegredo);
      const QString certificados = caminhoCertificadosIntegracao(ServicoIntegracao::Sefaz, conf->nomeSegredo);
      if (!certificados.isEmpty()) {
        autoridades = QSslCertificate::fromPath(certificados, QSsl::Pem);
        // The file is named by its variable, never by its path.
        if (autoridades.isEmpty())
          throw Erro(QStringLiteral("Os certificados indicados por ") + conf->nomeSegredo.trimmed() +
                     QStringLiteral("_CA não puderam ser lidos."));
      }
    } catch (const Erro& e) {
      c.MotivoRetorno = e.texto();  // names the variable, never a value
      return c;
    }
    const Troca t = consultarGateway(url, *conf, senha, autoridades);
    senha.fill(QLatin1Char('\0'));
    if (t.falhou) {
      c.MotivoRetorno = t.texto;
      return c;
    }
    resposta = t.texto;
    // Only a short, non-exception answer with a status is stored. Failures and exception texts are
    // therefore asked of the gateway again on the next query.
    if (resposta.size() <= TamanhoMaximoCache && !respostaExcecao(resposta) &&
        !lerRespostaCadastro(resposta).cStat.isEmpty()) {
      // Keeping it is a saving, not a condition: an answer that could not be kept is still used.
      try {
        guardarEmCache(cnpj, uf, resposta);
      } catch (const Abortar&) {
        throw;
      } catch (const std::exception& e) {
        qWarning("Cache do cadastro não gravado: %s", qUtf8Printable(textoDoErro(e)));
      }
    }
  }
  // 5. The answer.
  c.XML = resposta;
  // XML is set before this test, so the caller sees the raw exception text alongside the cleaned
  // reason.
  if (respostaExcecao(resposta)) {
    c.MotivoRetorno = motivoExcecao(resposta);
    return c;
  }
  const RespostaCadastro r = lerRespostaCadastro(resposta);
  if (!r.legivel) {
    c.MotivoRetorno = QStringLiteral("Resposta do gateway de documentos eletrônicos ilegível: ") + r.erro;
    return c;
  }
  // Status and reason are set even when no block came back. Only the first block is copied, and
  // its CEP is reduced to digits here; ConsultaCNPJ formats it for "111".
  c.SituacaoRetorno = r.cStat;
  c.MotivoRetorno = r.xMotivo;
  if (!r.blocos.isEmpty()) {
    const BlocoCadastro& b = r.blocos.first();
    c.SituacaoCadastro = b.cSit;
    c.Nome = b.xNome;
    c.Fantasia = b.xFant;
    c.CNPJ = b.CNPJ;
    c.IE = b.IE;
    c.Endereco = endereco(b);
    c.Numero = b.nro;
    c.Bairro = b.xBairro;
    c.UF = b.UF;
    c.Cidade = cidadeDoBloco(b);
    c.CEP = somenteDigitos(b.CEP);
    c.RegimeApuracao = b.xRegApur;
    c.CNAE = b.CNAE;
  }
  return c;
}

int TF_SEFAZ::ConsultaCNPJ(double codigoEmpresa, const QString& cnpj, const QString& uf) {
  // 1.
  Inicializa(codigoEmpresa);
  // Records that this query was made by CNPJ, for the tipoDocumento and documento getters.
  m_tipoDocumento = tdCNPJ;
  m_documento = cnpj;
  // 2. The request itself does not fail; should its database reads fail, there is no answer.
  TXMLCadastro r;
  try {
    r = ConsultaCadastroServico(cnpj, uf);
  } catch (const Abortar&) {
    throw;
  } catch (const std::exception& e) {
    // Reset so that no partial fields survive the failure. The empty SituacaoRetorno then leads to
    // −1 below.
    r = {};
    r.MotivoRetorno = textoDoErro(e);
  }
  // These three fields are copied for every outcome, so a −1 still shows the raw text and the
  // reason.
  XMLCadastro.XML = r.XML;
  XMLCadastro.SituacaoRetorno = r.SituacaoRetorno;
  XMLCadastro.MotivoRetorno = r.MotivoRetorno;
  // 3. One registration.
  if (r.SituacaoRetorno == QLatin1String("111")) {
    XMLCadastro = r;
    XMLCadastro.CEP = r.CEP.isEmpty() ? QString() : formatarCep(r.CEP);
    // Only a cSit of exactly "1" gives 0. Any other value, including an empty one from a "111"
    // answer without an infCad, gives 1.
    m_resultado = r.SituacaoCadastro == QLatin1String("1") ? 0 : 1;
    return m_resultado;
  }
  // 4. Several registrations: the customer's own (by its state registration) or the first active
  // one decides; otherwise the last.
  if (r.SituacaoRetorno == QLatin1String("112")) {
    const QString ieCliente = inscricaoEstadualCliente(cnpj);
    m_resultado = 0;
    // The blocks are parsed again from the raw XML, and each block overwrites the fields. Example:
    // blocks inactive (IE A), then active (IE B), with the customer's IE C: the loop stops at the
    // second with 0. An inactive block with IE C first stops at once with 1.
    for (const BlocoCadastro& b : lerRespostaCadastro(r.XML).blocos) {
      XMLCadastro.SituacaoCadastro = b.cSit;
      XMLCadastro.Nome = b.xNome;
      XMLCadastro.Fantasia = b.xFant;
      XMLCadastro.CNPJ = b.CNPJ;
      XMLCadastro.IE = b.IE;
      XMLCadastro.RegimeApuracao = b.xRegApur;
      XMLCadastro.CNAE = b.CNAE;
      XMLCadastro.UF = b.UF;
      // Address fields are overwritten only by blocks with an ender. A later block without an
      // address therefore keeps an earlier block's address, and its CEP is formatted without first
      // being reduced to digits.
      if (b.temEnder) {
        XMLCadastro.Endereco = endereco(b);
        XMLCadastro.Numero = b.nro;
        XMLCadastro.Bairro = b.xBairro;
        XMLCadastro.Cidade = cidadeDoBloco(b);
        XMLCadastro.CEP = formatarCep(b.CEP);
      }
      m_resultado = b.cSit == QLatin1String("1") ? 0 : 1;
      if (b.IE == ieCliente || m_resultado == 0) break;
    }
    return m_resultado;
  }
  // 5. Anything else.
  m_resultado = -1;
  return m_resultado;
}

}  // namespace kovra
