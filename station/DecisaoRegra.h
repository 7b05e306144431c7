#pragma once
// The outcome of one acceptance rule of the loading station, decided by a plain function from the
// rule's facts: the label goes on, goes on after a warning, or is refused; with the message
// exactly as the operator reads it in the shipping message dialog (text, font size, multi-line
// form, details button).
#include <QString>

namespace kovra {

struct DecisaoRegra {
  enum class Resultado { Aceita, Aviso, Recusa };
  Resultado resultado = Resultado::Aceita;
  QString texto;
  int tamanhoFonte = 0;
  bool multiLinha = false;
  bool detalhes = false;

  // The label goes on (accepted, or after a warning).
  bool segue() const { return resultado != Resultado::Recusa; }
  bool recusada() const { return resultado == Resultado::Recusa; }

  static DecisaoRegra aceita() { return {}; }
  static DecisaoRegra aviso(const QString& texto, int tamanho, bool multiLinha, bool detalhes = false) {
    return {Resultado::Aviso, texto, tamanho, multiLinha, detalhes};
  }
  static DecisaoRegra recusa(const QString& texto, int tamanho, bool multiLinha, bool detalhes = false) {
    return {Resultado::Recusa, texto, tamanho, multiLinha, detalhes};
  }
};

// Applies a decision to the reading in progress: nothing for an accepted label; a warning is shown
// in the shipping message dialog and the reading goes on; a refusal ends the reading as every
// refusal of the station does (recusarExpedicao: the reading's transaction is rolled back, then the
// message is shown, then a silent abort), so this returns only when the label goes on.
void aplicarDecisao(const DecisaoRegra& d);

}  // namespace kovra
