/*
 * Dispatches a rule decision by its outcome, passing text, font size, multi-line form and details
 * flag unchanged to the dialog or to the refusal.
 */
#include "station/DecisaoRegra.h"

#include "panel/U_MensagemExpedicaoNovo.h"

namespace kovra {

void aplicarDecisao(const DecisaoRegra& d) {
  switch (d.resultado) {
    case DecisaoRegra::Resultado::Aceita: return;
    case DecisaoRegra::Resultado::Aviso: mostrarMensagemExpedicao(d.texto, d.tamanhoFonte, d.multiLinha, d.detalhes); return;
    case DecisaoRegra::Resultado::Recusa: recusarExpedicao(d.texto, d.tamanhoFonte, d.multiLinha, d.detalhes);
  }
}

}  // namespace kovra
