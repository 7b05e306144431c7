// The main of every test program: a QApplication on the offscreen platform and a fresh database.
#include <QApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "tests/support/BancoTeste.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  kovra::teste::criarBancoTeste(QFileInfo(QString::fromLocal8Bit(argv[0])).baseName());
  return RUN_ALL_TESTS();
}
