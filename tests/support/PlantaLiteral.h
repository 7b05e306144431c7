#pragma once
// The small plant of tests/fixtures/planta_literal.sql: one company, one manifest with its orders,
// lines, products, stock units with their box numbers, barcode layouts and the station
// "ESTACAO01", written with the letters and numbers the shipping rules compare its columns with.
// See the file's header for the keys and box numbers it holds.
#include <QString>

namespace kovra::teste {

// Loads the plant into this program's database (as the administrator); the tables it fills
// should be empty. Fails the test when a statement fails.
void carregarPlantaLiteral();
// The fixture's text, for tests that load it by other means.
QString textoPlantaLiteral();

// The 40-character box label of the fixture's layout: EAN-13, net weight in grams (7 digits),
// pieces (3), box number (11), plant code (3), "000".
QString etiquetaCaixa40(const QString& ean13, qint64 gramas, int pecas, const QString& caixa, int fabrica = 1);
// A carcass piece's traceability label: "R", the slaughter record in 13 digits, the side ("A"/"B"
// or "1"/"2") and the piece type (1 hind quarter, 2 P.A., 3 fore quarter).
QString etiquetaRastreabilidade(qint64 registroAbate, const QString& banda, int peca);

}  // namespace kovra::teste
