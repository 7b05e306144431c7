#pragma once
// TF_SEFAZ: the registration query of one CNPJ in the state tax authority's taxpayer register,
// asked of the company's electronic-document gateway, and the parsed answer.
//
// The request (ConsultaCadastroServico):
//  - the gateway's settings are the EDOC_ columns of KOVRA_NFE.PARAMETROS of the session's current
//    company; EDOC_SENHA names an installation secret of the gateway (KOVRA_SEGREDO_SEFAZ_…), read
//    with lerSegredoIntegracao at the moment of the request and used only in the Basic
//    authentication header (sent with the first request); it is never logged, shown or kept;
//  - GET <base>/ManagerAPIWeb/nfe/conscad with the query values percent-encoded (QUrlQuery), the
//    headers "encode", "cnpj" and "grupo", a read time-out of 12 000 ms, and, for an https
//    address, the server's certificate verified (never relaxed) against the system's authorities
//    and those of the file the installation names in <secret>_CA (caminhoCertificadosIntegracao);
//  - answers are kept a day in KOVRA.CACHE_CADASTRO (per CNPJ and state): an answer younger than
//    24 hours is used without a request; a new answer of at most 4000 characters that carries a
//    status (cStat) is stored, and rows two days old are purged, in one transaction;
//  - the answer is read with Qt's XML stream reader (HTML character entities in the texts are
//    decoded by it), never by searching the text; only the gateway's exception texts, which are
//    not XML, are recognised by their words.
// A request that fails (settings missing, secret missing, refused, time-out, error status, an
// exception text, an answer that is not readable) never raises: the answer has no status
// (SituacaoRetorno empty) and MotivoRetorno says why.
#include <QList>
#include <QString>

namespace kovra {

enum TTipoDocumentoConsulta { tdCNPJ, tdIE, tdCPF };

// The parsed answer.
struct TXMLCadastro {
  QString XML;               // the whole answer text
  QString SituacaoRetorno;   // cStat: "111" one registration, "112" several
  QString MotivoRetorno;     // xMotivo, or the failure text
  QString SituacaoCadastro;  // cSit ("1" active)
  QString Nome;              // xNome
  QString Fantasia;          // xFant
  QString CNPJ;
  QString IE;
  QString Endereco;  // xLgr [+ ", " + xCpl]
  QString Numero;    // nro
  QString Bairro;    // xBairro
  QString Cidade;    // xMun, or the city of cMun
  QString CEP;
  QString UF;
  QString RegimeApuracao;  // xRegApur
  QString CNAE;
  bool operator==(const TXMLCadastro&) const = default;
};

// --- Reading the answer (plain functions) --------------------------------------------------------
// One registration block (infCad) of an answer: its elements' texts by name (the first of each),
// and whether it holds an address (ender).
struct BlocoCadastro {
  QString cSit, xNome, xFant, CNPJ, IE, xLgr, xCpl, nro, xBairro, xMun, cMun, CEP, UF, xRegApur, CNAE;
  bool temEnder = false;
  bool temXMun = false;
  bool temCMun = false;
};
// An answer read with the XML stream reader.
struct RespostaCadastro {
  bool legivel = false;  // well-formed
  QString erro;          // the reader's error when not
  QString cStat;         // the first cStat of the document
  QString xMotivo;       // the first xMotivo of the document
  QList<BlocoCadastro> blocos;  // the infCad blocks, in order
};
RespostaCadastro lerRespostaCadastro(const QString& xml);
// The text of the first element named `tag` in `texto` (read as XML); empty when there is none.
QString GetValueTag(const QString& tag, const QString& texto);
// Whether `parte` occurs in `texto` (case-sensitive).
bool FindString(const QString& parte, const QString& texto);
// Whether the answer is one of the gateway's exception texts ("EXCEPTION", "EspdManNFeException").
bool respostaExcecao(const QString& resposta);
// The exception text without the words "EspdManNFeException" and "EXCEPTION" and the characters
// "|" and ";" (any case).
QString motivoExcecao(const QString& resposta);
// The digits of a text.
QString somenteDigitos(const QString& texto);
// A postal code with "-" before its sixth character ("79002000" → "79002-000"); shorter texts as
// they are.
QString formatarCep(const QString& cep);
// The base address of the gateway: "http://" + host + ":" + port unless the host already begins
// with "http" (blanks around the host ignored; no ":" when the port is empty).
QString enderecoBaseGateway(const QString& host, const QString& porta);
// The text of an answer's bytes in the encoding its XML declaration names (UTF-8 otherwise).
QString textoResposta(const QByteArray& corpo);
// The register's answers are kept only when at most this long.
inline constexpr int TamanhoMaximoCache = 4000;

// --- The query ---------------------------------------------------------------------------------------
class TF_SEFAZ {
 public:
  // Read time-out of the gateway's answer.
  static constexpr int TempoLimiteMs = 12000;

  TXMLCadastro XMLCadastro;

  // Empties XMLCadastro; the result becomes −1.
  void Inicializa(double codigoEmpresa);
  // 0: the registration is active; 1: it is not; −1: no registration answer (nothing found in a
  // "111"/"112" answer: another status, or no status at all when the request failed). Fills
  // XMLCadastro.
  int ConsultaCNPJ(double codigoEmpresa, const QString& cnpj, const QString& uf);
  // The gateway request (cache first).
  TXMLCadastro ConsultaCadastroServico(const QString& cnpj, const QString& uf);

  double codigoEmpresa() const { return m_codigoEmpresa; }
  TTipoDocumentoConsulta tipoDocumento() const { return m_tipoDocumento; }
  QString documento() const { return m_documento; }
  int resultado() const { return m_resultado; }

 private:
  double m_codigoEmpresa = 0;
  TTipoDocumentoConsulta m_tipoDocumento = tdCNPJ;
  QString m_documento;
  int m_resultado = -1;
};

}  // namespace kovra
