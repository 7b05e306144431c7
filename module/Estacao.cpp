#include "module/Estacao.h"

#include "panel/U_ExpedicaoNovo.h"
#include "station/U_ExpedicaoNovoDetalhe.h"

namespace kovra {

void ligarEtapasEstacao(TF_ExpedicaoNovoDetalhe& estacao) {
  // The stages that follow the label intake plug in here, each into its named step of
  // estacao.passos() (validarEtiqueta, lerEtiquetaGancheira, expedirEtiquetaComLayout, ...).
  (void)estacao;
}

std::unique_ptr<TF_ExpedicaoNovoDetalhe> criarEstacao(TF_ExpedicaoNovo* painel) {
  std::unique_ptr<TF_ExpedicaoNovoDetalhe> estacao = criarExpedicaoNovoDetalhe(painel);
  ligarEtapasEstacao(*estacao);
  estacao->iniciar();
  return estacao;
}

void instalarEstacao() {
  ganchosExpedicao().criarEstacao = [](TF_ExpedicaoNovo* painel) -> std::unique_ptr<QDialog> {
    return criarEstacao(painel);
  };
}

}  // namespace kovra
