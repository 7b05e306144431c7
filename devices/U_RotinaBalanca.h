#pragma once
// Scale routines: the per-workstation peripheral parameters (scale, readers, pH reader, grading
// equipment, printer ports) and TBalanca, which turns one raw scale reading into a weight and a
// "stable" flag. The connection routines (open, close, find the scale's port) are in Portas.h.
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include "devices/Peso.h"

namespace kovra {

enum TParidadePeriferico { ppNenhum, ppPar, ppImpar, ppMarca, ppEspaco };
enum TControleFluxo { cfNenhum, cfHardware, cfSoftware };

// Parameter texts as stored for the scale: upper-cased first, then compared exactly.
TParidadePeriferico paridadeDoTexto(const QString& texto);
TControleFluxo controleFluxoDoTexto(const QString& texto);

// Frame positions, lengths and decimal places read from the settings are clamped to 0 .. this.
inline constexpr int LimitePosicaoQuadro = 4096;

struct TParametrizacaoPeriferico {
  bool Parametrizado = false;
  bool ArmazenaBuffer = false;
  QString Balanca;
  QString TipoRotinaBalanca;
  QString PortaComunicacao;
  int TempoEspera = 0;
  QString CaracterEstab;
  QString CaracterOsc;
  QString MascaraStringPeso;
  int UtilizaEstabilizacaoBalanca = 1;
  int UtilizaEstabilizacaoBalancao = 1;
  int TamanhoBuffer = 0;
  int TamanhoString = 0;
  int NumeroDecimais = 0;
  int CaracterInicio = 0;
  int CaracterFim = 0;
  int PosicoesInicioPeso = 0;
  int PosicoesInicioEstab = 0;
  int QuantidadeVerificacaoPeso = 0;
  double VariacaoVerificacaoPeso = 0;
  int BitsSegundos = 0;
  int BitsDados = 0;
  double BitsParada = 0;
  TParidadePeriferico Paridade = ppNenhum;
  TControleFluxo ControleFluxo = cfNenhum;
  int IntervaloPeso = 0;
  QString PortaComunicacaoLeitor;
  QString TipoLeitor;
  QString StringInicioLeitor;
  QString StringFimLeitor;
  int BitsSegundosLeitor = 0;
  int BitsDadosLeitor = 0;
  double BitsParadaLeitor = 0;
  TParidadePeriferico ParidadeLeitor = ppNenhum;
  TControleFluxo ControleFluxoLeitor = cfNenhum;
  int EnviarFeedBackLeitorSerial = 0;
  int FormaEnvioPeso = 0;
  int PosicaoInicioIndicadorPesagem = 0;
  int TamanhoIndicadorPesagem = 0;
  int AtivaLeitor2 = 0;
  QString PortaComunicacaoLeitor2;
  QString TipoLeitor2;
  QString StringInicioLeitor2;
  QString StringFimLeitor2;
  int BitsSegundosLeitor2 = 0;
  int BitsDadosLeitor2 = 0;
  double BitsParadaLeitor2 = 0;
  TParidadePeriferico ParidadeLeitor2 = ppNenhum;
  TControleFluxo ControleFluxoLeitor2 = cfNenhum;
  int EnviarFeedBackLeitorSerial2 = 0;
  QString PortaComunicacaoLeitorPH;
  QString TipoLeitorPH;
  int BitsSegundosLeitorPH = 0;
  int BitsDadosLeitorPH = 0;
  double BitsParadaLeitorPH = 0;
  TParidadePeriferico ParidadeLeitorPH = ppNenhum;
  TControleFluxo ControleFluxoLeitorPH = cfNenhum;
  int TerminalPossuiLeitorPH = 0;
  QString StringInicioLeitorPH;
  QString StringFimLeitorPH;
  int TamanhoMedicaoPH = 0;
  int PosicaoInicioMedicaoPH = 0;
  int NumeroDecimaisMedicaoPH = 0;
  bool UsaSpoolImpressaoEtiqueta = false;
  int TerminalSemPortaSerial = 0;
  int utilizaRFID = 0;
  bool EquipClasConfirmacaoAuto = false;
  QString EquipClasCarcIniStr;
  QString EquipClasCarcFimStr;
  QString EquipClasPortaComunicacao;
  int EquipClasBitsSegundos = 0;
  int EquipClasBitsDados = 0;
  double EquipClasBitsParada = 0;
  TParidadePeriferico EquipClasParidade = ppNenhum;
  TControleFluxo EquipClasControleFluxo = cfNenhum;
  qint16 PosicaoInicialToucinho = 0;
  qint16 TamanhoToucinho = 0;
  qint16 PosicaoInicialLombo = 0;
  qint16 TamanhoLombo = 0;
  qint16 PosicaoCarneMagra = 0;
  qint16 TamanhoCarneMagra = 0;
  qint16 ComandoLeituraPrix = 0;
  qint16 protocoloBalancaPrix = 0;
  qint16 trocarProdBalancaZerada = 0;
  qint16 protocoloCapturaPeso = 0;
  QString portaImpressora1;
  QString portaImpressora2;
  QString balancaComunicacao;
  QString balancaIP;
  int balancaIpPorta = 0;  // a TCP port: up to 65535
  qint16 terminalDIF = 0;
  qint16 detectar_porta_serial = 0;
  QVariant id_parametro_balanca_item = 0;
  QVariant id_parametro_balanca = 0;
};

// Loads the workstation's record: the scale item `itemBalanca`, or the default scale when 0 (the
// workstation row alone when it has no items). Parametrizado stays false when nothing is found.
TParametrizacaoPeriferico CarregarParametrizacaoPeriferico(qint64 codigoEmpresa, const QString& nomeEstacao,
                                                           qint64 itemBalanca);
// The same for this workstation (NomeEstacao).
TParametrizacaoPeriferico CarregarParametrizacaoPeriferico(qint64 codigoEmpresa, qint64 itemBalanca);

// The decimal digits of the text, in order.
QString SomenteNumeros(const QString& texto);
// The text with every character equal to `de` replaced by `para`.
QString SubstituirCaractere(const QString& texto, QChar de, QChar para);

// One raw scale reading → weight and stable flag.
class TBalanca {
 public:
  TBalanca() = default;

  // Settings (filled by the station from its TParametrizacaoPeriferico).
  qint16 FPosicaoCaracterEstabilizacao = 0;
  QString FCaracterPesoEstavel;
  qint16 FPosicaoInicioPeso = 0;
  qint16 FTamanhoPeso = 0;
  qint16 FCasasDecimaisPeso = 0;
  qint16 FUtilizaEstabilizacaoBalanca = 0;
  qint16 FQuantidadeVerificacoesPeso = 0;
  // Outputs and history.
  Peso FPesoAnterior;
  Peso FPeso;
  bool FPesoEstavel = false;
  bool FPesoEstavelAnterior = false;
  int QuantidadeVezesPesoVerificado = 0;

  // Copies the seven generic-routine settings from the record.
  void configurar(const TParametrizacaoPeriferico& p);
  void processarString(const QString& stringBalanca);

  // The weight of the reading, or the previous weight when its field is not a plain number.
  Peso extrairPeso(const QString& leitura) const;
  // The character at the stability position of the reading as received (empty past the end).
  QString caracterEstabilizacao(const QString& leitura) const;
  // 10 raised to the number of decimals.
  qint64 divisorDecimais() const;
};

}  // namespace kovra
