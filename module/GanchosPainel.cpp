#include "module/GanchosPainel.h"

#include "integrations/U_ExpedicaoNovoConsultaClienteSefaz.h"
#include "panel/U_ExpedicaoNovo.h"
#include "panel/U_ExpedicaoPlaca.h"

namespace kovra {

void instalarGanchosFechamento() {
  ganchosExpedicao().solicitarPesagem = [](qint64 romaneio, const QString& placa) {
    return solicitarPesagemPlaca(romaneio, placa, F_ExpedicaoNovo());
  };
}

void instalarConsultaClientes() {
  // The dialog is created for one manifest over the panel and released after its result is read.
  ganchosExpedicao().consultarClientes = [](qint64 romaneio) {
    TF_ExpedicaoNovoConsultaClienteSefaz consulta(F_ExpedicaoNovo());
    consulta.gerenciaConsultaClienteSefaz(romaneio);
    return ResultadoConsultaClientes{consulta.bloqueado, consulta.sMsg, consulta.qtdeNaoConsultado > 0};
  };
  ganchosExpedicao().validarNaoConsultados = [](qint64) {
    return TF_ExpedicaoNovoConsultaClienteSefaz::validarPedidosSemConsulta(F_ExpedicaoNovo());
  };
}

}  // namespace kovra
