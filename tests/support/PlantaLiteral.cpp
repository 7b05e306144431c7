/*
 * Reads the literal plant's SQL file from the source tree, loads it as the administrator, and
 * builds the label strings its layouts read.
 */
#include "tests/support/PlantaLiteral.h"

#include <QFile>

#include "tests/support/BancoTeste.h"

namespace kovra::teste {

QString textoPlantaLiteral() {
  QFile f(QStringLiteral(KOVRA_SOURCE_DIR "/tests/fixtures/planta_literal.sql"));
  if (!f.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read " << f.fileName().toStdString();
    return {};
  }
  return QString::fromUtf8(f.readAll());
}

void carregarPlantaLiteral() { execAdmin(textoPlantaLiteral()); }

// For example, (EanPicanha, 20000, 1, "110") gives 7891234100015, 0020000, 001, 00000000110, 001,
// 000: 40 characters. Longer inputs are not cut, so they lengthen the label.
QString etiquetaCaixa40(const QString& ean13, qint64 gramas, int pecas, const QString& caixa, int fabrica) {
  return ean13.rightJustified(13, QLatin1Char('0')) + QString::number(gramas).rightJustified(7, QLatin1Char('0')) +
         QString::number(pecas).rightJustified(3, QLatin1Char('0')) + caixa.rightJustified(11, QLatin1Char('0')) +
         QString::number(fabrica).rightJustified(3, QLatin1Char('0')) + QStringLiteral("000");
}

// For example, (42, "A", 1) gives R0000000000042A1, which is 16 characters.
QString etiquetaRastreabilidade(qint64 registroAbate, const QString& banda, int peca) {
  return QStringLiteral("R") + QString::number(registroAbate).rightJustified(13, QLatin1Char('0')) + banda +
         QString::number(peca);
}

}  // namespace kovra::teste
