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

}  // namespace kovra::teste
