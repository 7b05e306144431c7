#include "module/GanchosPainel.h"

#include "panel/U_ExpedicaoNovo.h"
#include "panel/U_ExpedicaoPlaca.h"

namespace kovra {

void instalarGanchosFechamento() {
  ganchosExpedicao().solicitarPesagem = [](qint64 romaneio, const QString& placa) {
    return solicitarPesagemPlaca(romaneio, placa, F_ExpedicaoNovo());
  };
}

}  // namespace kovra
