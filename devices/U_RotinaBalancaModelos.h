#pragma once
// Frame parsers of the fixed scale models (LIDER, TOLEDO, DIGITRON), of the routine without
// stabilisation and of the file-based scale: frame in, weights and flags out. The station keeps
// the windows of repeated readings (JanelaPesagem) and drives its lamp and button from them.
#include <QString>
#include <optional>

#include "devices/Peso.h"
#include "devices/U_RotinaBalanca.h"

namespace kovra {

// The frame settings of the scale (from TParametrizacaoPeriferico).
struct ParametrosQuadro {
  int CaracterInicio = 0;
  int CaracterFim = 0;
  QString CaracterEstab;  // stable char
  QString CaracterOsc;    // motion char
  int PosicoesInicioPeso = 0;
  int TamanhoString = 0;
  int PosicoesInicioEstab = 0;
  int NumeroDecimais = 0;
  static ParametrosQuadro de(const TParametrizacaoPeriferico& p);
};

// The last complete piece of `pacote` that begins with `inicio` and ends with the next `fim`, both
// included; empty when there is none.
QString RetornaValor(const QString& inicio, const QString& fim, const QString& pacote);

// A text that converts to a number after trimming blanks (sign and one decimal separator, "," or
// ".", allowed).
std::optional<Peso> numeroPeso(const QString& texto);

struct LeituraLider {
  QString quadro;                 // empty: nothing to do
  QString caracterEstabilizacao;  // the character at the stability position of the frame
  std::optional<Peso> peso;       // the field as a number (not divided by the decimals)
  bool estavel = false;           // stability character = stable char
};
LeituraLider lerQuadroLider(const ParametrosQuadro& p, const QString& pacote);

// TOLEDO, DIGITRON and the routine without stabilisation.
struct LeituraQuadro {
  QString quadro;
  // Weight shown while the goods move (TOLEDO: the field after the motion char; DIGITRON: the
  // field when the stability character is not the stable char).
  std::optional<Peso> pesoOscilacao;
  // The stable field was taken (stable char in the frame) and its weight when it is a number.
  bool campoEstavelTomado = false;
  QString campoEstavel;
  std::optional<Peso> pesoEstavel;
  // The stable field has its full length: the reading may enter the window.
  bool campoEstavelCompleto = false;
  // The motion char occurs in the frame: not confirmable (until a later step decides again).
  bool oscilando = false;
  // DIGITRON: the character at the stability position is not the stable char (not confirmable;
  // the weight of the field is pesoOscilacao).
  bool caracterEstabDiferente = false;
};
LeituraQuadro lerQuadroToledo(const ParametrosQuadro& p, const QString& pacote);
LeituraQuadro lerQuadroDigitron(const ParametrosQuadro& p, const QString& pacote);
// Frame, motion-char weight and stable-char weight as TOLEDO.
inline LeituraQuadro lerQuadroSemEstabilizacao(const ParametrosQuadro& p, const QString& pacote) {
  return lerQuadroToledo(p, pacote);
}

// File-based scale: the number formed by characters 4 to 9 of the first line, in tenths of a kilogram.
std::optional<Peso> pesoLinhaArquivoBalanca(const QString& primeiraLinha);
// Reads the file's first line and deletes the file; errors are never reported (empty result).
std::optional<Peso> lerArquivoBalanca(const QString& caminho);

// Window of the last readings of a multi-reading stability test (2 for LIDER, 3 for the others).
struct JanelaPesagem {
  int contador = 0;
  Peso nPeso1 = Peso::deGramas(1000), nPeso2 = Peso::deGramas(2000), nPeso3 = Peso::deGramas(3000);
  // Three different values: no stability until new readings fill the window.
  void reiniciar() { *this = JanelaPesagem{}; }
  // Closed or empty product details (TOLEDO, DIGITRON).
  void zerar() {
    contador = 0;
    nPeso1 = nPeso2 = nPeso3 = Peso{};
  }
  // Puts the reading in the next slot of a window of `tamanho` (2 or 3) readings.
  void registrar(Peso peso, int tamanho);
  bool iguais2() const { return nPeso1 == nPeso2; }
  bool iguais3() const { return nPeso1 == nPeso2 && nPeso2 == nPeso3; }
  // File-based scale: the first and third readings are equal. Readings in tenths that differ by
  // exactly 0.1 kg are not taken as equal: the weight must stand still.
  bool iguaisArquivo() const { return nPeso1 == nPeso3; }

  // The confirmation rules of the models over this window. Each takes one reading, updates the
  // window and tells whether the weighing may be confirmed, and with which weight.
  struct Decisao {
    bool confirmavel = false;
    Peso peso;  // the window's weight when confirmable
  };
  // LIDER, a stable reading: below the limit the window starts again; otherwise two equal
  // readings confirm (no minimum net weight) when a new weighing is on.
  Decisao lider(Peso peso, Peso limitePeso, bool novaPesagem);
  // TOLEDO and DIGITRON, a stable reading of full length: a reading above zero enters the window;
  // three equal readings confirm when a new weighing is on and the net is above 1 kg.
  Decisao tresLeituras(Peso peso, Peso liquido, bool novaPesagem);
  // File-based scale, one reading with the product details open. Right after switching on
  // (`ligou`), goods left on the scale count as 0 until it has been emptied once; the weight
  // actually used is written back to `peso`.
  Decisao arquivo(Peso& peso, Peso limitePeso, bool& ligou);
};

}  // namespace kovra
