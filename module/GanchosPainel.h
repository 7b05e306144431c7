#pragma once
// The steps of other screens that the shipping panel reaches through its hooks
// (ganchosExpedicao()), set when the module loads, before any panel is created.

namespace kovra {

// The plate and truck-weighing prompt of the "&Detalhes" chain (TF_ExpedicaoPlaca).
void instalarGanchosFechamento();
// The customers' tax-registration check of the "&Detalhes" chain and the release of the orders
// it could not check (TF_ExpedicaoNovoConsultaClienteSefaz).
void instalarConsultaClientes();

}  // namespace kovra
