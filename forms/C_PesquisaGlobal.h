#pragma once
// The module's shared search dialogs, created at load and released by LibExit.
#include <QDialog>

namespace kovra {

class TF_PesquisaGlobal : public QDialog {
  Q_OBJECT
 public:
  explicit TF_PesquisaGlobal(QWidget* pai = nullptr);
};

class TF_PesquisaGlobal2 : public QDialog {
  Q_OBJECT
 public:
  explicit TF_PesquisaGlobal2(QWidget* pai = nullptr);
};

class TF_PesquisaGlobal5 : public QDialog {
  Q_OBJECT
 public:
  explicit TF_PesquisaGlobal5(QWidget* pai = nullptr);
};

class TF_PesquisaGlobal5Report : public QDialog {
  Q_OBJECT
 public:
  explicit TF_PesquisaGlobal5Report(QWidget* pai = nullptr);
};

}  // namespace kovra
