#pragma once
// TF_ExpedicaoPlaca (caption "Placa"): the plate prompt of the truck weighing, asked when a
// manifest that must be weighed is opened at the loading station. The typed plate finds the
// weighing of that truck: no gross weight yet, not cancelled, with a tare, created within the
// last 3 days, used by no other manifest; the oldest first.
#include <QString>
#include <optional>

#include "forms/U_Filter.h"

class QLabel;
class QLineEdit;

namespace kovra {

// The weighing of a plate for a manifest (plates compared in upper case without blanks and
// hyphens), or nothing.
std::optional<qint64> pesagemDaPlaca(qint64 sequencialRomaneio, const QString& placa);
// A plate as the prompt shows it: upper case, blanks and hyphens out, a blank after the letters
// ("ABC1D23" → "ABC 1D23").
QString placaParaMascara(const QString& placa);

class TF_ExpedicaoPlaca : public TFilter {
  Q_OBJECT
 public:
  explicit TF_ExpedicaoPlaca(QWidget* pai = nullptr);

  QLabel* L_Placa = nullptr;
  QLineEdit* E_Placa = nullptr;  // mask "LLL 0A00" (three letters, a blank, a digit, a letter
                                 // or digit, two digits), upper case, 8 characters at most

  qint64 sequencial_romaneio = 0;   // in
  std::optional<qint64> id_pesagem;  // out: the weighing found
  bool pesagem_ok = false;          // out: a weighing was found
  bool cancelou = false;            // out: the user cancelled

  // "&OK" (or Enter in the plate): looks the weighing up and closes, found or not.
  void B_OKClick() override;
  // "&Cancela": closes as cancelled.
  void B_CancelaClick() override;
  bool FormKeyPress(QWidget* foco, QKeyEvent* e) override;
};

// The panel's plate and weighing step: the prompt for the manifest with the plate prefilled;
// the weighing found, or nothing.
std::optional<qint64> solicitarPesagemPlaca(qint64 sequencialRomaneio, const QString& placa, QWidget* pai = nullptr);

}  // namespace kovra
