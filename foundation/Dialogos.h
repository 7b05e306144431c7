#pragma once
// The one seam for every modal interaction of the module: message boxes, questions and every
// modal dialog (shipping messages, passwords and approvals, files, searches, the panel itself
// when opened modally). The default implementation shows the real Qt dialogs; tests install a
// strict script (DialogosRoteiro) that checks each interaction against the answer scripted for it.
#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace kovra {

// Kinds of plain message boxes; custom dialogs use their class name as the kind.
namespace TipoInteracao {
inline const QString Informacao = QStringLiteral("informacao");
inline const QString Aviso = QStringLiteral("aviso");
inline const QString Erro = QStringLiteral("erro");
inline const QString Pergunta = QStringLiteral("pergunta");
// A confirmation box with a single OK button (a question mark, nothing to choose).
inline const QString Confirmacao = QStringLiteral("confirmacao");
// A confirmation with the buttons OK and Cancel.
inline const QString OkCancela = QStringLiteral("okcancela");
}  // namespace TipoInteracao

// What the module shows: kind, caption, exact text, font size (0 = the dialog's default) and
// anything else that describes the form (multi-line, details text, buttons...).
struct Interacao {
  QString tipo;
  QString titulo;
  QString texto;
  int tamanhoFonte = 0;
  QVariantMap detalhes;
};

// The user's answer: the button (QMessageBox::StandardButton for message boxes,
// QDialog::DialogCode or the dialog's own result for dialogs) and typed values.
struct Resposta {
  int botao = -1;
  QVariantMap valores;
  // For scripted answers to a real dialog: acts on the dialog as the user would (types, clicks).
  std::function<void(QDialog*)> acao;
};

class Dialogos {
 public:
  virtual ~Dialogos() = default;
  // Shows the interaction modally. For a custom dialog, `dialogo` is the prepared dialog; for a
  // message box it is null and `interacao.tipo` is one of TipoInteracao.
  virtual Resposta mostrar(const Interacao& interacao, QDialog* dialogo = nullptr) = 0;
};

// The real Qt dialogs.
class DialogosQt : public Dialogos {
 public:
  Resposta mostrar(const Interacao& interacao, QDialog* dialogo) override;
};

Dialogos& dialogos();
void definirDialogos(std::shared_ptr<Dialogos> d);

// Message boxes with one OK button, and the Yes/No question.
void informacao(const QString& texto, const QString& titulo = QStringLiteral("Informação"));
void aviso(const QString& texto, const QString& titulo = QStringLiteral("Aviso"));
void erro(const QString& texto, const QString& titulo = QStringLiteral("Erro"));
bool pergunta(const QString& texto, const QString& titulo = QStringLiteral("Confirmação"));
void confirmacao(const QString& texto, const QString& titulo = QStringLiteral("Confirmação"));
// The OK/Cancel confirmation: true for OK.
bool okCancela(const QString& texto, const QString& titulo = QStringLiteral("Confirmação"));
// Shows a prepared dialog modally through the seam; returns its result code.
int executarDialogo(QDialog* dialogo, const Interacao& descricao);

}  // namespace kovra
