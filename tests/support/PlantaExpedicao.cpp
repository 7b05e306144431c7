/*
 * Fixture for the station tests: each test gets the module, a database emptied and refilled with
 * the literal plant, and a RoteiroEstacao over the fixture's dialog script. abrir builds the
 * station for manifest 100 and moves it to an order. The small readers query, as the
 * administrator, what the station wrote.
 */
#include "tests/support/PlantaExpedicao.h"

#include "foundation/Dados.h"

namespace kovra::teste {

void TesteEstacao::SetUp() {
  // Set before the base SetUp loads the module, so the module sees this terminal name.
  qputenv("ClientName", Literal::Terminal.toLocal8Bit());
  TesteModulo::SetUp();
  // Every test starts from the plant as written: the module's tables emptied (the schema template
  // holds no rows), then the plant loaded.
  execAdmin(QStringLiteral(
      "DO $$ DECLARE t text; BEGIN"
      "  SELECT string_agg(format('%I.%I', schemaname, tablename), ', ') INTO t FROM pg_tables"
      "   WHERE schemaname LIKE 'kovra%';"
      "  EXECUTE 'TRUNCATE ' || t || ' CASCADE';"
      " END $$"));
  // Loaded only after the truncation, because the plant's tables must be empty.
  carregarPlantaLiteral();
  roteiro = std::make_unique<RoteiroEstacao>(dialogos);
}

void TesteEstacao::TearDown() {
  // The station goes first, before the script and the base fixture it relies on are torn down.
  estacao.reset();
  roteiro.reset();
  TesteModulo::TearDown();
}

NucleoEstacao& TesteEstacao::abrir(qint64 pedido) {
  estacao = std::make_unique<NucleoEstacao>(aberturaDoBanco(Literal::Romaneio));
  // Counts each green banner instead of showing it; etiquetasExpedidas starts at 0 in every test.
  estacao->passos.mostrarEtiquetaExpedida = [this] { ++etiquetasExpedidas; };
  estacao->preparar();
  estacao->dados.Q_Pedidos->localizar(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido);
  estacao->aoMudarPedido();
  return *estacao;
}

void TesteEstacao::irParaItem(qint64 item) {
  estacao->dados.Q_Itens->localizar(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), item);
}

QString TesteEstacao::rotulo(int caixa, const QString& ean, qint64 gramas, int pecas) const {
  return etiquetaCaixa40(ean, gramas, pecas, Literal::caixa(caixa));
}

int TesteEstacao::linhasExpedidas() const {
  return valorAdmin(QStringLiteral("SELECT count(*) FROM kovra_ven.item_pedido_lote")).toInt();
}

int TesteEstacao::linhasDaCaixa(int caixa) const {
  return valorAdmin(QStringLiteral("SELECT count(*) FROM kovra_ven.item_pedido_lote WHERE numero_caixa = '%1'")
                        .arg(Literal::caixa(caixa)))
      .toInt();
}

// Null columns become 0, so a line whose three columns are null gives "0|0|0"; a missing line
// gives an empty string.
QString TesteEstacao::totais(qint64 item) const {
  return valorAdmin(QStringLiteral("SELECT coalesce(quantidade_expedido, 0)::text || '|' || coalesce(quantidade_peso, 0)::text"
                                   " || '|' || coalesce(expedido, 0)::text FROM kovra_ven.item_pedido"
                                   " WHERE sequencial_item_pedido = %1")
                        .arg(item))
      .toString();
}

}  // namespace kovra::teste
