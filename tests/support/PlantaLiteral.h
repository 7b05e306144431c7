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

}  // namespace kovra::teste
