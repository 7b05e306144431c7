#include "station/CapacidadeCarga.h"

#include "panel/U_ExpedicaoNovo.h"
#include "panel/U_MensagemExpedicaoNovo.h"

namespace kovra {

bool verificarCapacidadeCarga(qint64 romaneio, const Decimal& peso, bool utilizaValidacaoCapacidadeCarga) {
  if (!utilizaValidacaoCapacidadeCarga) return true;
  if (!possuiPesagemCadastrada(romaneio)) {
    mostrarMensagemExpedicao(MensagemCarga::SemPesagem, 28, true);
    return false;
  }
  switch (decidirCapacidadeCarga(lerFigurasCarga(romaneio), peso)) {
    case DecisaoCapacidade::Aceita: return true;
    case DecisaoCapacidade::TaraZero: mostrarMensagemExpedicao(MensagemCarga::TaraZero, 28); return false;
    case DecisaoCapacidade::PerguntarLiberacao:
      // "Liberar carga" answers 3; "Voltar" or closing the dialog refuse the label.
      return perguntarCargaMaxima() == 3 && liberacaoCargaMaxima(romaneio);
  }
  return false;
}

bool verificarCapacidadeCarga(qint64 romaneio, const Decimal& peso) {
  const TF_ExpedicaoNovo* painel = F_ExpedicaoNovo();
  return verificarCapacidadeCarga(romaneio, peso, painel && painel->utilizaValidacaoCapacidadeCarga);
}

}  // namespace kovra
