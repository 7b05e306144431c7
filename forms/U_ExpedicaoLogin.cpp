#include "forms/U_ExpedicaoLogin.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>

#include "foundation/Erros.h"

namespace kovra {

TF_ExpedicaoLogin::TF_ExpedicaoLogin(QWidget* pai) : TF_LoginBanco(pai) {
  setObjectName(QStringLiteral("F_ExpedicaoLogin"));
  Senha->installEventFilter(this);
}

bool TF_ExpedicaoLogin::eventFilter(QObject* alvo, QEvent* e) {
  if (alvo == Senha && e->type() == QEvent::FocusOut && !m_verificando) {
    const auto motivo = static_cast<QFocusEvent*>(e)->reason();
    // Leaving the field (not the window losing focus to a message or another window).
    if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason && !Senha->text().isEmpty()) {
      // Run after the focus change is complete, so the check may move the focus itself.
      QTimer::singleShot(0, this, [this] {
        protegido([this] {
          if (isVisible() && !Senha->text().isEmpty() && !Conectou) verificar();
        });
      });
    }
  }
  return TF_LoginBanco::eventFilter(alvo, e);
}

}  // namespace kovra
