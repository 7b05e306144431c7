#include "station/CapacidadeCarga.h"

#include "foundation/Dados.h"
#include "foundation/Erros.h"
#include "panel/U_ExpedicaoNovo.h"
#include "panel/U_MensagemExpedicaoNovo.h"

namespace kovra {

void verificarCapacidadeCarga(qint64 romaneio, const Decimal& peso, bool utilizaValidacaoCapacidadeCarga) {
  if (!utilizaValidacaoCapacidadeCarga) return;
  anteciparLeiturasCarga(romaneio);
  if (!possuiPesagemCadastrada(romaneio)) recusarExpedicao(MensagemCarga::SemPesagem, 28, true);
  switch (decidirCapacidadeCarga(lerFigurasCarga(romaneio), peso)) {
    case DecisaoCapacidade::Aceita: return;
    case DecisaoCapacidade::TaraZero: recusarExpedicao(MensagemCarga::TaraZero, 28);
    case DecisaoCapacidade::PerguntarLiberacao:
      // "Liberar carga" answers 3; "Voltar" or closing the dialog refuse the label, and so does a
      // release that did not happen (its own messages were shown).
      if (perguntarCargaMaxima() == 3 && liberacaoCargaMaxima(romaneio)) return;
      if (Database1().emTransacao()) Database1().desfazerTransacaoAberta();
      abortar();
  }
}

void verificarCapacidadeCarga(qint64 romaneio, const Decimal& peso) {
  const TF_ExpedicaoNovo* painel = F_ExpedicaoNovo();
  verificarCapacidadeCarga(romaneio, peso, painel && painel->utilizaValidacaoCapacidadeCarga);
}

}  // namespace kovra
