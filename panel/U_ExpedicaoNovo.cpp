#include "panel/U_ExpedicaoNovo.h"

namespace kovra {

TF_ExpedicaoNovo::TF_ExpedicaoNovo(QWidget* pai) : QDialog(pai) {
  setObjectName(QStringLiteral("F_ExpedicaoNovo"));
  setWindowTitle(QStringLiteral("Expedição"));
  setWindowFlag(Qt::Window);
  resize(1024, 700);
}

TF_ExpedicaoNovo::~TF_ExpedicaoNovo() = default;

}  // namespace kovra
