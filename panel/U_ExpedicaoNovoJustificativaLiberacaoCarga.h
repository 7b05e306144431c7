#pragma once
// TF_ExpedicaoNovoJustificativaLiberacaoCarga ("Justificativa Liberação Carga Máxima"): the
// reason for a maximum-load release. Shows the release row being written (code, manifest, user,
// date) and the truck's load figures, and edits the reason. "&Confirmar" closes confirmed
// (QDialog::Accepted) only with a reason of at least 20 characters; "&Sair" (Esc) closes without
// confirming.
#include <QHash>
#include <optional>

#include "forms/U_Single_Form.h"
#include "panel/CargaMaxima.h"

class QFormLayout;
class QLabel;
class QPlainTextEdit;

namespace kovra {

class TF_ExpedicaoNovoJustificativaLiberacaoCarga : public TF_Single_Form5 {
  Q_OBJECT
 public:
  TF_ExpedicaoNovoJustificativaLiberacaoCarga(const RegistroLiberacaoCarga& registro,
                                              const std::optional<FigurasCarga>& figuras, QWidget* pai = nullptr);

  QToolButton* B_Confirmar = nullptr;
  QPlainTextEdit* Motivo = nullptr;
  // The row and figures shown, by caption ("Código", "Romaneio", "Usuário", "Data", "Placa do
  // Veículo", "Tara Veículo", "Capacidade", "Carregado", "Restante").
  QString textoCampo(const QString& rotulo) const;

  QString motivo() const;
  // "&Confirmar": refuses a short reason with its warning and stays; otherwise closes confirmed.
  void B_ConfirmarClick();

 private:
  void adicionarCampo(QFormLayout* f, const QString& rotulo, const QString& valor);
  QHash<QString, QLabel*> m_campos;
};

}  // namespace kovra
