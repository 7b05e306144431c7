#pragma once
// A small plant for the loading station's tests: one company with its parameters, barcode layouts
// (a 40-character box label, the 11-digit box number, the 16-character traceability label), a
// manifest with one order of two lines, boxes in stock and in other situations, and pallets.
// Loaded as the administrator; every call starts from the same plant.
#include <QString>

namespace kovra::teste {

namespace PlantaEstacao {
// The terminal name the tests run as (set in "ClientName" before the module loads).
inline const QString Terminal = QStringLiteral("ESTACAO_TESTE");
inline constexpr qint64 Romaneio = 1;
inline constexpr qint64 Pedido = 11;
inline constexpr qint64 ItemPicanha = 111;  // product 1001, 10 boxes
inline constexpr qint64 ItemAlcatra = 112;  // product 1002, 10 boxes
// Boxes: 10000000001 picanha, 10000000002 alcatra, 10000000003 contra-filé (substitutes alcatra),
// 10000000004 fraldinha (not on the order), 10000000005 picanha in a chamber not for sale,
// 10000000006 picanha already shipped, 10000000007 picanha of a composed receipt.
// Pallets: 1 (picanha and alcatra), 2 (empty), 3 (a blocked box), 4 (by its shipping pallet id).
void criar();

// A 40-character box label: EAN, 7 weight digits, 3 pieces, the 11-digit box number, the plant.
QString rotulo40(const QString& numeroCaixa, const QString& peso = QStringLiteral("0012345"),
                 const QString& pecas = QStringLiteral("001"), const QString& fabrica = QStringLiteral("090"));
}  // namespace PlantaEstacao

}  // namespace kovra::teste
