/*
 * Builds the serial settings dialog from a port's current settings and writes the chosen values
 * back to the port. Each combo stores the QSerialPort enum value as item data, except the port
 * name, which is plain text. The constructor preselects each item by that data, and aplicar reads
 * it back and casts it into the port setters. editarConfiguracaoSerial shows the dialog through
 * executarDialogo and changes the port only when OK is pressed.
 */
#include "devices/DialogoPortaSerial.h"

#include <QDialogButtonBox>
#include <QFormLayout>

#include "devices/Portas.h"
#include "foundation/Dialogos.h"

namespace kovra {

namespace {
// When the value is not listed, the combo stays on its first item, and aplicar will later write
// that item. For example, a baud rate missing from TaxasBalanca shows, and then saves, the first
// rate in the list.
void selecionar(QComboBox* c, const QVariant& dado) {
  const int i = c->findData(dado);
  if (i >= 0) c->setCurrentIndex(i);
}
}  // namespace

TDialogoPortaSerial::TDialogoPortaSerial(const QSerialPort& porta, QWidget* pai) : QDialog(pai) {
  setObjectName(QStringLiteral("TDialogoPortaSerial"));
  setWindowTitle(QStringLiteral("Configuração da Porta"));
  auto* form = new QFormLayout(this);
  cbPorta = new QComboBox(this);
  // Because the combo is editable, a port past COM20 or any other name can be typed in, and
  // setCurrentText shows the port's current name even when it is not one of the twenty items.
  cbPorta->setEditable(true);
  for (int n = 1; n <= 20; ++n) cbPorta->addItem(QStringLiteral("COM%1").arg(n));
  cbPorta->setCurrentText(nomePorta(porta));
  cbBaud = new QComboBox(this);
  for (int t : TaxasBalanca)
    cbBaud->addItem(QString::number(t), t);
  selecionar(cbBaud, porta.baudRate());
  cbDados = new QComboBox(this);
  // The numbers 5 to 8 are the QSerialPort::DataBits enum values themselves, so the number is
  // stored as the data and cast straight back in aplicar.
  for (int d = 5; d <= 8; ++d) cbDados->addItem(QString::number(d), d);
  selecionar(cbDados, int(porta.dataBits()));
  cbParada = new QComboBox(this);
  cbParada->addItem(QStringLiteral("1"), int(QSerialPort::OneStop));
  cbParada->addItem(QStringLiteral("1.5"), int(QSerialPort::OneAndHalfStop));
  cbParada->addItem(QStringLiteral("2"), int(QSerialPort::TwoStop));
  selecionar(cbParada, int(porta.stopBits()));
  cbParidade = new QComboBox(this);
  cbParidade->addItem(QStringLiteral("Nenhum"), int(QSerialPort::NoParity));
  cbParidade->addItem(QStringLiteral("Par"), int(QSerialPort::EvenParity));
  cbParidade->addItem(QStringLiteral("Ímpar"), int(QSerialPort::OddParity));
  cbParidade->addItem(QStringLiteral("Marca"), int(QSerialPort::MarkParity));
  cbParidade->addItem(QStringLiteral("Espaço"), int(QSerialPort::SpaceParity));
  selecionar(cbParidade, int(porta.parity()));
  cbFluxo = new QComboBox(this);
  cbFluxo->addItem(QStringLiteral("Nenhum"), int(QSerialPort::NoFlowControl));
  cbFluxo->addItem(QStringLiteral("Hardware"), int(QSerialPort::HardwareControl));
  cbFluxo->addItem(QStringLiteral("Software"), int(QSerialPort::SoftwareControl));
  selecionar(cbFluxo, int(porta.flowControl()));
  form->addRow(QStringLiteral("Porta"), cbPorta);
  form->addRow(QStringLiteral("Bits por segundo"), cbBaud);
  form->addRow(QStringLiteral("Bits de dados"), cbDados);
  form->addRow(QStringLiteral("Bits de parada"), cbParada);
  form->addRow(QStringLiteral("Paridade"), cbParidade);
  form->addRow(QStringLiteral("Controle de fluxo"), cbFluxo);
  auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(botoes);
}

void TDialogoPortaSerial::aplicar(QSerialPort& porta) const {
  // The typed name is trimmed so stray spaces from the editable field never reach the port.
  definirNomePorta(porta, cbPorta->currentText().trimmed());
  porta.setBaudRate(cbBaud->currentData().toInt());
  porta.setDataBits(QSerialPort::DataBits(cbDados->currentData().toInt()));
  porta.setStopBits(QSerialPort::StopBits(cbParada->currentData().toInt()));
  porta.setParity(QSerialPort::Parity(cbParidade->currentData().toInt()));
  porta.setFlowControl(QSerialPort::FlowControl(cbFluxo->currentData().toInt()));
}

bool editarConfiguracaoSerial(QSerialPort& porta) {
  TDialogoPortaSerial d(porta);
  Interacao i;
  i.tipo = QStringLiteral("TDialogoPortaSerial");
  i.titulo = d.windowTitle();
  // On Cancel the port is left exactly as it was.
  if (executarDialogo(&d, i) != QDialog::Accepted) return false;
  d.aplicar(porta);
  return true;
}

}  // namespace kovra
