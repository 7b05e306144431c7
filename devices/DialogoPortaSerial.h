#pragma once
// The serial settings dialog of the scale and reader set-up buttons: port, baud rate, data bits,
// stop bits, parity and flow control.
#include <QComboBox>
#include <QDialog>
#include <QSerialPort>

namespace kovra {

class TDialogoPortaSerial : public QDialog {
  Q_OBJECT
 public:
  explicit TDialogoPortaSerial(const QSerialPort& porta, QWidget* pai = nullptr);
  // Applies the chosen settings to the port (the name through its mapping).
  void aplicar(QSerialPort& porta) const;

  QComboBox* cbPorta;
  QComboBox* cbBaud;
  QComboBox* cbDados;
  QComboBox* cbParada;
  QComboBox* cbParidade;
  QComboBox* cbFluxo;
};

// Shows the dialog over the port's settings; true (and the port changed) on OK.
bool editarConfiguracaoSerial(QSerialPort& porta);

}  // namespace kovra
