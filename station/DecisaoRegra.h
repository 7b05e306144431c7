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

// Shows a warning or a refusal in the shipping message dialog (nothing for an accepted label).
// True when the label goes on.
bool mostrarDecisao(const DecisaoRegra& d);

}  // namespace kovra
