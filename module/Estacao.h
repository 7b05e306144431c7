#pragma once
// The loading station as the module wires it: the panel's "&Detalhes" creates it through the
// hook set here, and each later stage of the station plugs its steps into it here.
#include <memory>

namespace kovra {

class TF_ExpedicaoNovo;
class TF_ExpedicaoNovoDetalhe;

// Sets the panel's `criarEstacao` hook (the module calls it when it loads).
void instalarEstacao();
// The station for the panel's current manifest, its steps plugged in and its set-up run.
std::unique_ptr<TF_ExpedicaoNovoDetalhe> criarEstacao(TF_ExpedicaoNovo* painel);
// Plugs the station's stages into its named steps (PassosEstacao).
void ligarEtapasEstacao(TF_ExpedicaoNovoDetalhe& estacao);

}  // namespace kovra
