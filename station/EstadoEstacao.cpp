/*
 * Implements the typed reads of a parameter row and the reset of the station's per-reading flags.
 */
#include "station/EstadoEstacao.h"

#include "foundation/Valores.h"

namespace kovra {

qint64 Registro::inteiro(const QString& coluna, qint64 padrao) const {
  return inteiroOpcional(valor(coluna)).value_or(padrao);
}

// Converts through the text form, so " 12.5 " converts too; a null, missing or non-numeric value
// gives padrao.
double Registro::numero(const QString& coluna, double padrao) const {
  const QVariant v = valor(coluna);
  if (v.isNull() || !v.isValid()) return padrao;
  bool ok = false;
  const double d = v.toString().trimmed().toDouble(&ok);
  return ok ? d : padrao;
}

// Modes, parameters, layouts, old_produto and the current label's fields are left as they are.
void EstadoEstacao::reiniciar() {
  ExpedicaoManual = ExpedicaoPesando = imprimiuEtiqueta = ArquivoImportacao = false;
  LendoMultiplasEtiquetas = vLendoPalletTendal = vExpedidoPesandoCapoteSemEtiqueta = vNaoImprimirEtiqueta = false;
  EtiquetaClienteUnica = vPermiteLiberarProdutoVencido = false;
  LeuTag = terminal_utiliza_rfid = produto_utiliza_rfid = false;
  gerou_quarteio = v_expediu_quarteio = false;
  contador_caixas = 0;
  xquantidade = 1;
  valorTara = Decimal();
  CodBarra.clear();
  ListaEtiquetaRastreabilidade.clear();
  cdsPalletTendal.clear();
}

}  // namespace kovra
