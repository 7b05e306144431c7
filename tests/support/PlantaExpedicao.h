#pragma once
// The literal plant (PlantaLiteral) opened at its station "ESTACAO01" on manifest 100, for the
// tests of a box label's acceptance, fitting and writing: the module loaded, the plant loaded, the
// station prepared on order 1001, and small readers of what the database holds afterwards.
#include <QString>
#include <QVariant>
#include <memory>

#include "station/NucleoEstacao.h"
#include "tests/support/BancoTeste.h"
#include "tests/support/PlantaLiteral.h"
#include "tests/support/RoteiroEstacao.h"

namespace kovra::teste {

namespace Literal {
inline const QString Terminal = QStringLiteral("ESTACAO01");
inline constexpr qint64 Romaneio = 100;
inline constexpr qint64 Pedido = 1001;
inline constexpr qint64 ItemPicanha = 10011;   // unit line, 8 boxes, box 110 already shipped
inline constexpr qint64 ItemPatinho = 10012;   // weight line, 100 kg
inline constexpr qint64 ItemCostela = 10021;   // order 1002, counts pieces
inline const QString EanPicanha = QStringLiteral("7891234100015");
inline const QString EanPatinho = QStringLiteral("7891234100060");
// The 11-digit box number of a fixture unit.
inline QString caixa(int n) { return QString::number(n).rightJustified(11, QLatin1Char('0')); }
}  // namespace Literal

class TesteEstacao : public TesteModulo {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The station on manifest 100, on order `pedido`.
  NucleoEstacao& abrir(qint64 pedido = Literal::Pedido);
  // Puts the order lines on a line.
  void irParaItem(qint64 item);
  // A 40-character label of a fixture box.
  QString rotulo(int caixa, const QString& ean = Literal::EanPicanha, qint64 gramas = 20000, int pecas = 1) const;

  // What the database holds (read as the administrator).
  int linhasExpedidas() const;  // rows of KOVRA_VEN.ITEM_PEDIDO_LOTE
  int linhasDaCaixa(int caixa) const;
  QVariant valor(const QString& sql) const { return valorAdmin(sql); }
  QString totais(qint64 item) const;  // "quantidade_expedido|quantidade_peso|expedido"

  std::unique_ptr<NucleoEstacao> estacao;
  std::unique_ptr<RoteiroEstacao> roteiro;
  int etiquetasExpedidas = 0;  // times the green banner was shown
};

}  // namespace kovra::teste
