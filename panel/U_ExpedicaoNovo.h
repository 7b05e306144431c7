#pragma once
// The shipping panel: the list of load manifests of one company and period.
#include <QDialog>

namespace kovra {

class TF_ExpedicaoNovo : public QDialog {
  Q_OBJECT
 public:
  explicit TF_ExpedicaoNovo(QWidget* pai = nullptr);
  ~TF_ExpedicaoNovo() override;
};

}  // namespace kovra
