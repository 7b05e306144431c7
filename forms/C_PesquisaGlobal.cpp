#include "forms/C_PesquisaGlobal.h"

namespace kovra {

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* pai) : QDialog(pai) { setObjectName(QStringLiteral("F_PesquisaGlobal")); }
TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* pai) : QDialog(pai) { setObjectName(QStringLiteral("F_PesquisaGlobal2")); }
TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* pai) : QDialog(pai) { setObjectName(QStringLiteral("F_PesquisaGlobal5")); }
TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* pai) : QDialog(pai) {
  setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
}

}  // namespace kovra
