/*
 * Loads a workstation's peripheral settings and reads weights from scale frames.
 * CarregarParametrizacaoPeriferico builds one query over the workstation row, its scale item and
 * the scale model, and takes the first row. It converts each column into
 * TParametrizacaoPeriferico, turning parity and flow texts into enums, upper-casing port names and
 * clamping frame positions. TBalanca::configurar copies the frame and stability fields. Each frame
 * passed to processarString is then cut into a weight by extrairPeso and judged stable either by a
 * character in the frame or by how often the same weight repeats. TBalanca keeps the previous
 * weight and a repeat count between calls, so the result depends on the order in which frames
 * arrive.
 */
#include "devices/U_RotinaBalanca.h"
#include "devices/Portas.h"
#include "devices/U_RotinaBalancaModelos.h"

#include <algorithm>
#include <cmath>

#include "foundation/Dados.h"
#include "foundation/Valores.h"
#include "foundation/U_Datamodule_Library.h"

namespace kovra {

TParidadePeriferico paridadeDoTexto(const QString& texto) {
  // The text is upper-cased first, so "par" and "Par" both match; any other text gives ppEspaco.
  const QString t = texto.toUpper();
  if (t == QStringLiteral("NENHUM")) return ppNenhum;
  if (t == QStringLiteral("PAR")) return ppPar;
  if (t == QStringLiteral("ÍMPAR")) return ppImpar;
  if (t == QStringLiteral("MARCA")) return ppMarca;
  return ppEspaco;
}

TControleFluxo controleFluxoDoTexto(const QString& texto) {
  // Any text other than HARDWARE or SOFTWARE, in any case, gives cfNenhum.
  const QString t = texto.toUpper();
  if (t == QStringLiteral("HARDWARE")) return cfHardware;
  if (t == QStringLiteral("SOFTWARE")) return cfSoftware;
  return cfNenhum;
}

// Keeps ASCII digits only, so "12.3 kg" becomes "123"; extrairPeso compares the result with its
// input to test that a field holds digits only.
QString SomenteNumeros(const QString& texto) {
  QString r;
  r.reserve(texto.size());
  for (QChar c : texto)
    if (c >= u'0' && c <= u'9') r += c;
  return r;
}

// Replaces every occurrence, not just the first.
QString SubstituirCaractere(const QString& texto, QChar de, QChar para) {
  QString r = texto;
  for (QChar& c : r)
    if (c == de) c = para;
  return r;
}

// --- Loading the record ------------------------------------------------------------------------

namespace {

// A position or length inside a frame, as the settings give it: clamped to 0 .. LimitePosicaoQuadro
// (a setting out of that range, negative or huge, can never point inside a frame anyway).
int posicaoQuadro(const QVariant& v) {
  // For example, -5 gives 0 and a value above the limit gives LimitePosicaoQuadro, so the int
  // conversion cannot overflow.
  return int(std::clamp<qint64>(inteiro(v), 0, LimitePosicaoQuadro));
}
double real(const QVariant& v) {
  if (v.isNull()) return 0;
  bool ok = false;
  const double d = v.toString().trimmed().toDouble(&ok);
  return ok ? d : 0;
}
QString texto(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
// Port names are upper-cased ("com1" → "COM1"); a device path keeps its case.
QString porta(const QVariant& v) {
  const QString t = texto(v);
  return t.contains(u'/') ? t : t.toUpper();
}

}  // namespace

TParametrizacaoPeriferico CarregarParametrizacaoPeriferico(qint64 codigoEmpresa, const QString& nomeEstacao,
                                                           qint64 itemBalanca) {
  TParametrizacaoPeriferico r;  // cleared; both stabilisation settings start at 1

  // Columns with an item override: item, else the workstation's.
  const char* comItem[][2] = {
      {"ARMAZENA_BUFFER", "ARMAZENA_BUFFER"},
      {"PORTA", "PORTA"},
      {"SLEEP", "SLEEP"},
      {"CARACTER_ESTAB", "CARACTER_ESTAB"},
      {"CARACTER_ZERADA", "CARACTER_ZERADA"},
      {"MASCARA_STRING_PESO", "MASCARA_STRING_PESO"},
      {"UTILIZA_ESTABILIZACAO_BALANCA", "UTILIZA_ESTABILIZACAO_BALANCA"},
      {"TAMANHO_STRING", "TAMANHO_STRING"},
      {"NUMERO_DECIMAIS", "NUMERO_DECIMAIS"},
      {"INICIO_STRING", "INICIO_STRING"},
      {"FIM_STRING", "FIM_STRING"},
      {"POSICOES_PESO", "POSICOES_PESO"},
      {"POSICOES_ESTAB", "POSICOES_ESTAB"},
      {"QUANTIDADE_VERIFICACAO_PESO", "QUANTIDADE_VERIFICACAO_PESO"},
      {"VARIACAO_VERIFICACAO_PESO", "VARIACAO_VERIFICACAO_PESO"},
      {"BITS_SEGUNDOS", "BITS_SEGUNDOS"},
      {"BITS_DADOS", "BITS_DADOS"},
      {"BITS_PARADA", "BITS_PARADA"},
      {"PARIDADE", "PARIDADE"},
      {"CONTROLE_FLUXO", "CONTROLE_FLUXO"},
      {"INTERVALO_PESO", "INTERVALO_PESO"},
      {"CASAS_DECIMAIS_ARREDONDA_PESO", "CASAS_DECIMAIS_ARREDONDA_PESO"},
  };
  // Columns of the workstation row alone.
  const char* soGeral[] = {
      "UTILIZA_ESTABILIZACAO_BALANCAO", "PORTA_LEITOR", "TIPO_LEITOR", "STRING_INICIO_LEITOR",
      "STRING_FIM_LEITOR", "BITS_SEGUNDOS_LEITOR", "BITS_DADOS_LEITOR", "BITS_PARADA_LEITOR",
      "PARIDADE_LEITOR", "CONTROLE_FLUXO_LEITOR", "ENVIAR_FEEDBACK_LEITOR_SERIAL", "ATIVA_LEITOR_2",
      "PORTA_LEITOR_2", "TIPO_LEITOR_2", "STRING_INICIO_LEITOR_2", "STRING_FIM_LEITOR_2",
      "BITS_SEGUNDOS_LEITOR_2", "BITS_DADOS_LEITOR_2", "BITS_PARADA_LEITOR_2", "PARIDADE_LEITOR_2",
      "CONTROLE_FLUXO_LEITOR_2", "ENV_FEEDBACK_LEITOR_SERIAL_2", "PORTA_LEITOR_PH", "TIPO_LEITOR_PH",
      "BITS_SEGUNDOS_LEITOR_PH", "BITS_DADOS_LEITOR_PH", "BITS_PARADA_LEITOR_PH", "PARIDADE_LEITOR_PH",
      "CONTROLE_FLUXO_LEITOR_PH", "UTILIZA_LEITOR_PH", "STRING_INICIO_LEITOR_PH", "STRING_FIM_LEITOR_PH",
      "TAMANHO_MEDICAO_PH", "POSICAO_INICIO_MEDICAO_PH", "NUMERO_DECIMAIS_MEDICAO_PH",
      "USA_SPOOL_IMPRESSAO_ETIQUETA", "TERMINAL_SEM_PORTA_SERIAL", "UTILIZA_RFID",
      "EQUIP_CLAS_CONFIRMACAO_AUTO", "EQUIP_CLAS_CARC_INI_STR", "EQUIP_CLAS_CARC_FIM_STR", "EQUIP_CLAS_PORTA",
      "EQUIP_CLAS_BITS_SEGUNDOS", "EQUIP_CLAS_BITS_DADOS", "EQUIP_CLAS_BITS_PARADA", "EQUIP_CLAS_PARIDADE",
      "EQUIP_CLAS_CONTROLE_FLUXO", "EQUIP_CLAS_INICIO_TOUCINHO", "EQUIP_CLAS_TAMANHO_TOUCINHO",
      "EQUIP_CLAS_INICIO_LOMBO", "EQUIP_CLAS_TAMANHO_LOMBO", "EQUIP_CLAS_INICIO_PCM", "EQUIP_CLAS_TAMANHO_PCM",
      "TROCAR_PROD_BALANCA_ZERADA", "PORTA_IMPRESSORA_1", "PORTA_IMPRESSORA_2", "TERMINAL_DIF",
      "ID_PARAMETRO_BALANCA", "EQUIP_CLAS_UTILIZA", "TAMANHO_STRING_LEITOR_2", "TAMANHO_STRING_LEITOR_PH",
  };

  Consulta q;
  q.add(QStringLiteral("SELECT COALESCE(B.NOME_MODELO_BALANCA, P.BALANCA) AS BALANCA,"));
  q.add(QStringLiteral("       B.ROTINA,"));
  q.add(QStringLiteral("       COALESCE(PBI.TAMANHO_BUFFER, 0) AS TAMANHO_BUFFER,"));
  // Each pair becomes COALESCE(PBI.col, P.col) AS col, so a null on the item, or no item at all,
  // falls back to the workstation row.
  for (const auto& c : comItem)
    q.add(QStringLiteral("       COALESCE(PBI.%1, P.%2) AS %1,").arg(QLatin1String(c[0]), QLatin1String(c[1])));
  // These three columns fall back to the scale model instead of the workstation row.
  for (const char* c : {"FORMA_ENVIO_PESO", "POSICAO_INICIO_SEQ_PESAGEM", "TAMANHO_SEQ_PESAGEM"})
    q.add(QStringLiteral("       COALESCE(PBI.%1, B.%1) AS %1,").arg(QLatin1String(c)));
  // Every select line here ends with a comma; the two lines after the loops close the list without
  // one, so they must stay last before FROM.
  for (const char* c : soGeral) q.add(QStringLiteral("       P.%1,").arg(QLatin1String(c)));
  q.add(QStringLiteral("       PBI.COMANDO_LEITURA_BALANCA, PBI.PROTOCOLO_CAPTURA_PESO, PBI.COMUNICACAO,"));
  q.add(QStringLiteral("       PBI.IP, PBI.IP_PORTA, PBI.DETECTAR_PORTA_SERIAL, PBI.ID_PARAMETRO_BALANCA_ITEM"));
  q.add(QStringLiteral("  FROM KOVRA_PCP.PARAMETRO_BALANCA P"));
  // Left joins keep a workstation that has no item or no model; the PBI and B columns then come
  // back null.
  q.add(QStringLiteral("  LEFT JOIN KOVRA_PCP.PARAMETRO_BALANCA_ITEM PBI ON PBI.ID_PARAMETRO_BALANCA = P.ID_PARAMETRO_BALANCA"));
  q.add(QStringLiteral("  LEFT JOIN KOVRA_PCP.BALANCA B ON B.ID_BALANCA = PBI.ID_BALANCA"));
  q.add(QStringLiteral(" WHERE P.ESTACAO = :NOME_ESTACAO"));
  q.add(QStringLiteral("   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
  // A given item selects that item alone. Otherwise the default item is used, and
  // COALESCE(PBI.PADRAO, 1) also admits a workstation row with no item.
  if (itemBalanca != 0) {
    q.add(QStringLiteral("   AND PBI.ID_PARAMETRO_BALANCA_ITEM = :ITEM_BALANCA"));
    q.param(QStringLiteral("ITEM_BALANCA"), itemBalanca);
  } else {
    q.add(QStringLiteral("   AND COALESCE(PBI.PADRAO, 1) = 1"));
  }
  // The first row is used; the order makes "first" the same on every run.
  q.add(QStringLiteral(" ORDER BY PBI.ID_PARAMETRO_BALANCA_ITEM NULLS FIRST"));
  q.add(QStringLiteral(" LIMIT 1"));
  q.param(QStringLiteral("NOME_ESTACAO"), nomeEstacao);
  q.param(QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa);
  q.abrir();
  // With no row, r is returned as constructed, and Parametrizado is not set to true.
  if (q.vazio()) return r;

  // f reads a column by its alias; primeiro keeps the first character, and an empty text stays
  // empty.
  auto f = [&](const char* nome) { return q.campo(QLatin1String(nome)); };
  auto primeiro = [](const QString& s) { return s.left(1); };

  r.Parametrizado = true;
  // Only the value 1 turns on the flags read this way.
  r.ArmazenaBuffer = inteiro(f("ARMAZENA_BUFFER")) == 1;
  r.Balanca = texto(f("BALANCA")).toUpper();
  // When no model is joined, ROTINA is null, which means routine "G".
  r.TipoRotinaBalanca = f("ROTINA").isNull() ? QStringLiteral("G") : texto(f("ROTINA")).toUpper();
  r.PortaComunicacao = porta(f("PORTA"));
  r.TempoEspera = int(inteiro(f("SLEEP")));
  r.CaracterEstab = primeiro(texto(f("CARACTER_ESTAB")));
  r.CaracterOsc = primeiro(texto(f("CARACTER_ZERADA")));
  r.MascaraStringPeso = texto(f("MASCARA_STRING_PESO"));
  r.UtilizaEstabilizacaoBalanca = int(inteiro(f("UTILIZA_ESTABILIZACAO_BALANCA")));
  r.UtilizaEstabilizacaoBalancao = int(inteiro(f("UTILIZA_ESTABILIZACAO_BALANCAO")));
  r.TamanhoBuffer = int(inteiro(f("TAMANHO_BUFFER")));
  // Sizes and positions inside a frame go through posicaoQuadro; counts, rates and flags are taken
  // as plain integers.
  r.TamanhoString = posicaoQuadro(f("TAMANHO_STRING"));
  r.NumeroDecimais = posicaoQuadro(f("NUMERO_DECIMAIS"));
  r.CaracterInicio = int(inteiro(f("INICIO_STRING")));
  r.CaracterFim = int(inteiro(f("FIM_STRING")));
  r.PosicoesInicioPeso = posicaoQuadro(f("POSICOES_PESO"));
  r.PosicoesInicioEstab = posicaoQuadro(f("POSICOES_ESTAB"));
  r.QuantidadeVerificacaoPeso = int(inteiro(f("QUANTIDADE_VERIFICACAO_PESO")));
  r.VariacaoVerificacaoPeso = double(inteiro(f("VARIACAO_VERIFICACAO_PESO")));
  r.BitsSegundos = int(inteiro(f("BITS_SEGUNDOS")));
  r.BitsDados = int(inteiro(f("BITS_DADOS")));
  r.BitsParada = real(f("BITS_PARADA"));
  r.Paridade = paridadeDoTexto(texto(f("PARIDADE")));
  r.ControleFluxo = controleFluxoDoTexto(texto(f("CONTROLE_FLUXO")));
  r.IntervaloPeso = int(inteiro(f("INTERVALO_PESO")));
  r.PortaComunicacaoLeitor = porta(f("PORTA_LEITOR"));
  r.TipoLeitor = texto(f("TIPO_LEITOR"));
  r.StringInicioLeitor = texto(f("STRING_INICIO_LEITOR"));
  r.StringFimLeitor = texto(f("STRING_FIM_LEITOR"));
  r.BitsSegundosLeitor = int(inteiro(f("BITS_SEGUNDOS_LEITOR")));
  r.BitsDadosLeitor = int(inteiro(f("BITS_DADOS_LEITOR")));
  r.BitsParadaLeitor = real(f("BITS_PARADA_LEITOR"));
  r.ParidadeLeitor = paridadeDoTexto(texto(f("PARIDADE_LEITOR")));
  r.ControleFluxoLeitor = controleFluxoDoTexto(texto(f("CONTROLE_FLUXO_LEITOR")));
  r.EnviarFeedBackLeitorSerial = int(inteiro(f("ENVIAR_FEEDBACK_LEITOR_SERIAL")));
  r.FormaEnvioPeso = int(inteiro(f("FORMA_ENVIO_PESO")));
  r.PosicaoInicioIndicadorPesagem = posicaoQuadro(f("POSICAO_INICIO_SEQ_PESAGEM"));
  r.TamanhoIndicadorPesagem = posicaoQuadro(f("TAMANHO_SEQ_PESAGEM"));
  r.AtivaLeitor2 = int(inteiro(f("ATIVA_LEITOR_2")));
  r.PortaComunicacaoLeitor2 = porta(f("PORTA_LEITOR_2"));
  r.TipoLeitor2 = texto(f("TIPO_LEITOR_2"));
  r.StringInicioLeitor2 = texto(f("STRING_INICIO_LEITOR_2"));
  r.StringFimLeitor2 = texto(f("STRING_FIM_LEITOR_2"));
  r.BitsSegundosLeitor2 = int(inteiro(f("BITS_SEGUNDOS_LEITOR_2")));
  r.BitsDadosLeitor2 = int(inteiro(f("BITS_DADOS_LEITOR_2")));
  r.BitsParadaLeitor2 = real(f("BITS_PARADA_LEITOR_2"));
  r.ParidadeLeitor2 = paridadeDoTexto(texto(f("PARIDADE_LEITOR_2")));
  r.ControleFluxoLeitor2 = controleFluxoDoTexto(texto(f("CONTROLE_FLUXO_LEITOR_2")));
  r.EnviarFeedBackLeitorSerial2 = int(inteiro(f("ENV_FEEDBACK_LEITOR_SERIAL_2")));
  r.PortaComunicacaoLeitorPH = porta(f("PORTA_LEITOR_PH"));
  r.TipoLeitorPH = texto(f("TIPO_LEITOR_PH"));
  r.BitsSegundosLeitorPH = int(inteiro(f("BITS_SEGUNDOS_LEITOR_PH")));
  r.BitsDadosLeitorPH = int(inteiro(f("BITS_DADOS_LEITOR_PH")));
  r.BitsParadaLeitorPH = real(f("BITS_PARADA_LEITOR_PH"));
  r.ParidadeLeitorPH = paridadeDoTexto(texto(f("PARIDADE_LEITOR_PH")));
  r.ControleFluxoLeitorPH = controleFluxoDoTexto(texto(f("CONTROLE_FLUXO_LEITOR_PH")));
  r.TerminalPossuiLeitorPH = int(inteiro(f("UTILIZA_LEITOR_PH")));
  r.StringInicioLeitorPH = texto(f("STRING_INICIO_LEITOR_PH"));
  r.StringFimLeitorPH = texto(f("STRING_FIM_LEITOR_PH"));
  r.TamanhoMedicaoPH = posicaoQuadro(f("TAMANHO_MEDICAO_PH"));
  r.PosicaoInicioMedicaoPH = posicaoQuadro(f("POSICAO_INICIO_MEDICAO_PH"));
  r.NumeroDecimaisMedicaoPH = posicaoQuadro(f("NUMERO_DECIMAIS_MEDICAO_PH"));
  r.UsaSpoolImpressaoEtiqueta = inteiro(f("USA_SPOOL_IMPRESSAO_ETIQUETA")) == 1;
  r.TerminalSemPortaSerial = int(inteiro(f("TERMINAL_SEM_PORTA_SERIAL")));
  r.utilizaRFID = int(inteiro(f("UTILIZA_RFID")));
  r.EquipClasConfirmacaoAuto = inteiro(f("EQUIP_CLAS_CONFIRMACAO_AUTO")) == 1;
  r.EquipClasCarcIniStr = texto(f("EQUIP_CLAS_CARC_INI_STR"));
  r.EquipClasCarcFimStr = texto(f("EQUIP_CLAS_CARC_FIM_STR"));
  r.EquipClasPortaComunicacao = porta(f("EQUIP_CLAS_PORTA"));
  r.EquipClasBitsSegundos = int(inteiro(f("EQUIP_CLAS_BITS_SEGUNDOS")));
  r.EquipClasBitsDados = int(inteiro(f("EQUIP_CLAS_BITS_DADOS")));
  r.EquipClasBitsParada = double(inteiro(f("EQUIP_CLAS_BITS_PARADA")));
  r.EquipClasParidade = paridadeDoTexto(texto(f("EQUIP_CLAS_PARIDADE")));
  r.EquipClasControleFluxo = controleFluxoDoTexto(texto(f("EQUIP_CLAS_CONTROLE_FLUXO")));
  r.PosicaoInicialToucinho = qint16(posicaoQuadro(f("EQUIP_CLAS_INICIO_TOUCINHO")));
  r.TamanhoToucinho = qint16(posicaoQuadro(f("EQUIP_CLAS_TAMANHO_TOUCINHO")));
  r.PosicaoInicialLombo = qint16(posicaoQuadro(f("EQUIP_CLAS_INICIO_LOMBO")));
  r.TamanhoLombo = qint16(posicaoQuadro(f("EQUIP_CLAS_TAMANHO_LOMBO")));
  r.PosicaoCarneMagra = qint16(posicaoQuadro(f("EQUIP_CLAS_INICIO_PCM")));
  r.TamanhoCarneMagra = qint16(posicaoQuadro(f("EQUIP_CLAS_TAMANHO_PCM")));
  // PROTOCOLO_CAPTURA_PESO fills both protocoloBalancaPrix and protocoloCapturaPeso.
  r.ComandoLeituraPrix = qint16(inteiro(f("COMANDO_LEITURA_BALANCA")));
  r.protocoloBalancaPrix = qint16(inteiro(f("PROTOCOLO_CAPTURA_PESO")));
  r.trocarProdBalancaZerada = qint16(inteiro(f("TROCAR_PROD_BALANCA_ZERADA")));
  r.protocoloCapturaPeso = qint16(inteiro(f("PROTOCOLO_CAPTURA_PESO")));
  r.portaImpressora1 = texto(f("PORTA_IMPRESSORA_1"));
  r.portaImpressora2 = texto(f("PORTA_IMPRESSORA_2"));
  r.balancaComunicacao = texto(f("COMUNICACAO"));
  r.balancaIP = texto(f("IP"));
  r.balancaIpPorta = int(inteiro(f("IP_PORTA")));
  r.terminalDIF = qint16(inteiro(f("TERMINAL_DIF")));
  r.detectar_porta_serial = qint16(inteiro(f("DETECTAR_PORTA_SERIAL")));
  // A missing item id becomes 0 rather than a null variant, and AtualizarPortaSerialBalanca binds
  // that value as the item.
  r.id_parametro_balanca_item = f("ID_PARAMETRO_BALANCA_ITEM").isNull()
                                    ? QVariant(0)
                                    : QVariant(inteiro(f("ID_PARAMETRO_BALANCA_ITEM")));
  r.id_parametro_balanca = QVariant(inteiro(f("ID_PARAMETRO_BALANCA")));
  return r;
}

TParametrizacaoPeriferico CarregarParametrizacaoPeriferico(qint64 codigoEmpresa, qint64 itemBalanca) {
  // Runs the same query for this workstation's name.
  return CarregarParametrizacaoPeriferico(codigoEmpresa, NomeEstacao(), itemBalanca);
}

// --- TBalanca ----------------------------------------------------------------------------------

void TBalanca::configurar(const TParametrizacaoPeriferico& p) {
  // Copies the frame and stability fields that extrairPeso and processarString use, narrowed to
  // qint16.
  FPosicaoCaracterEstabilizacao = qint16(p.PosicoesInicioEstab);
  FCaracterPesoEstavel = p.CaracterEstab;
  FPosicaoInicioPeso = qint16(p.PosicoesInicioPeso);
  FTamanhoPeso = qint16(p.TamanhoString);
  FCasasDecimaisPeso = qint16(p.NumeroDecimais);
  FUtilizaEstabilizacaoBalanca = qint16(p.UtilizaEstabilizacaoBalanca);
  FQuantidadeVerificacoesPeso = qint16(p.QuantidadeVerificacaoPeso);
}

qint64 TBalanca::divisorDecimais() const {
  qint64 d = 1;
  // Capped at 18 factors, since 10^19 exceeds qint64; a negative decimal count gives 1.
  for (int i = 0; i < FCasasDecimaisPeso && i < 18; ++i) d *= 10;
  return d;
}

Peso TBalanca::extrairPeso(const QString& leitura) const {
  QString s = leitura;
  s.remove(u'\r');
  s.remove(u'\n');
  // 1-based position; a field that runs past the end is shorter.
  const int inicio = qMax(1, int(FPosicaoInicioPeso));
  QString campo = FTamanhoPeso > 0 ? s.mid(inicio - 1, FTamanhoPeso) : QString();
  // The first comma, then the first dot, are separators of the scale's display.
  int i = campo.indexOf(u',');
  // With position 3, length 7 and three decimals, "P  12,345X" gives " 12,345", then " 12345" once
  // the comma is removed, then 12345 units, which is 12.345 kg.
  if (i >= 0) campo.remove(i, 1);
  i = campo.indexOf(u'.');
  if (i >= 0) campo.remove(i, 1);
  // Only digits, with blanks around them; anything else (a sign, a second separator, a letter,
  // blanks between digits) repeats the previous weight.
  const QString t = campo.trimmed();
  if (t.isEmpty() || SomenteNumeros(t) != t) return FPesoAnterior;
  // The untrimmed field may hold only spaces besides digits, so a tab or other blank that trimming
  // removed still rejects the field.
  for (QChar c : campo)
    if (c != u' ' && !(c >= u'0' && c <= u'9')) return FPesoAnterior;
  // More decimals than Peso can hold (above nine) also keep the previous weight.
  if (FCasasDecimaisPeso < 0 || FCasasDecimaisPeso > Peso::CasasMaximas) return FPesoAnterior;
  bool ok = false;
  const qint64 unidades = t.toLongLong(&ok);
  // toLongLong fails on a number too large for qint64.
  if (!ok) return FPesoAnterior;
  const auto p = Peso::deUnidades(unidades, FCasasDecimaisPeso);
  return p ? *p : FPesoAnterior;
}

QString TBalanca::caracterEstabilizacao(const QString& leitura) const {
  // The position is 1-based; a position outside the reading gives an empty text.
  if (FPosicaoCaracterEstabilizacao < 1 || FPosicaoCaracterEstabilizacao > leitura.size()) return {};
  return leitura.mid(FPosicaoCaracterEstabilizacao - 1, 1);
}

void TBalanca::processarString(const QString& stringBalanca) {
  // A rejected frame returns FPesoAnterior, so below it counts as one more repeat of the previous
  // weight.
  FPeso = extrairPeso(stringBalanca);
  // The repeat count is 0 after a change, then 1, 2 and so on. With a threshold of 2 in count
  // mode, the third equal frame in a row is the first stable one.
  const int repeticoes = (FPeso == FPesoAnterior) ? QuantidadeVezesPesoVerificado + 1 : 0;
  bool estavel;
  // Mode 1 compares the frame's stability character, mode 0 counts repeats, and any other mode is
  // never stable.
  if (FUtilizaEstabilizacaoBalanca == 1)
    estavel = caracterEstabilizacao(stringBalanca) == FCaracterPesoEstavel;
  else if (FUtilizaEstabilizacaoBalanca == 0)
    estavel = repeticoes >= FQuantidadeVerificacoesPeso;
  else
    estavel = false;
  // Without this line, a threshold of 0 would make every frame stable in count mode, since 0 ≥ 0.
  if (FQuantidadeVerificacoesPeso == 0 && FUtilizaEstabilizacaoBalanca == 0) estavel = false;

  QuantidadeVezesPesoVerificado = repeticoes;
  FPesoEstavel = estavel;
  // The previous weight is updated last, after the comparison it feeds, so the next frame is
  // compared with this one.
  FPesoAnterior = FPeso;
  FPesoEstavelAnterior = FPesoEstavel;
}

}  // namespace kovra
