#include "station/DecisaoRegra.h"

#include "panel/U_MensagemExpedicaoNovo.h"

namespace kovra {

bool mostrarDecisao(const DecisaoRegra& d) {
  if (d.resultado != DecisaoRegra::Resultado::Aceita)
    mostrarMensagemExpedicao(d.texto, d.tamanhoFonte, d.multiLinha, d.detalhes);
  return d.segue();
}

}  // namespace kovra
