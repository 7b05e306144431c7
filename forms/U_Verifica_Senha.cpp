/*
 * Checks a supervisor's release rights. usuarioTemDireito tests one named right column for a user.
 * TF_Verifica_Senha applies it to the user its login base proved, and picks the column by
 * encerra_item. Its key handler walks Enter through the user field, the password field and the
 * buttons.
 */
#include "forms/U_Verifica_Senha.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "forms/TeclasFormulario.h"
#include "foundation/Dados.h"

namespace kovra {

// Only names in this list reach the statement text, where the column is written in lower case,
// e.g. " AND f.liberar_expedicao = 1". Any other name throws Erro rather than returning false.
bool usuarioTemDireito(const QString& usuario, const QString& coluna) {
  static const QStringList direitos = {
      QStringLiteral("ENCERRAR_ITEM_EXPEDICAO"),   QStringLiteral("LIBERAR_EXPEDICAO"),
      QStringLiteral("PERMITE_ESTORNO_EXPEDICAO"), QStringLiteral("PERMITE_LIBERAR_CARGA_EXP"),
      QStringLiteral("PERMITE_ESTORNO_FECH_EXPEDICAO"), QStringLiteral("PERMITE_ENCERRAR_ROMANEIO_EXP"),
      QStringLiteral("LIBERA_PEDIDO_SEM_SINTEGRA"), QStringLiteral("PERMITE_EXPEDICAO_MANUAL"),
      QStringLiteral("CODBAR_MANUAL_EXPEDICAO"),   QStringLiteral("PERMITE_INF_QTDE_GANCHOS_ROMAN"),
      QStringLiteral("PERMITE_INF_QTDE_PALLET_ROMAN"), QStringLiteral("ALTERAR_NOTA_SAIDA")};
  const QString c = coluna.trimmed().toUpper();
  if (!direitos.contains(c)) throw Erro(QStringLiteral("Direito desconhecido: %1").arg(coluna));
  const QString nome = usuario.trimmed().toUpper();
  // An empty or blank user name is false without a query.
  if (nome.isEmpty()) return false;
  Consulta q;
  q.add(QStringLiteral("SELECT 1 FROM kovra_rh.funcionario f"));
  q.add(QStringLiteral(" WHERE UPPER(TRIM(f.username)) = :USUARIO"));
  // The right is held only when the column equals 1. LIMIT 1 stops at the first matching row, so
  // repeated usernames do not matter, and eof after opening means no such row.
  q.add(QStringLiteral("   AND f.%1 = 1").arg(c.toLower()));
  q.add(QStringLiteral(" LIMIT 1"));
  q.param(QStringLiteral("USUARIO"), nome);
  q.abrir();
  return !q.eof();
}

TF_Verifica_Senha::TF_Verifica_Senha(QWidget* pai) : TF_LoginBanco(pai) {
  setObjectName(QStringLiteral("F_Verifica_Senha"));
}

bool TF_Verifica_Senha::Usuario_Liberado() {
  // Only the user that was proved counts, never a name typed afterwards.
  if (!Conectou || usuarioProvado().isEmpty()) return false;
  // encerra_item must be set before the call, because it picks the column.
  return usuarioTemDireito(usuarioProvado(), encerra_item ? QStringLiteral("ENCERRAR_ITEM_EXPEDICAO")
                                                          : QStringLiteral("LIBERAR_EXPEDICAO"));
}

bool TF_Verifica_Senha::teclaPressionada(QWidget* foco, QKeyEvent* e) {
  // Plain Enter is always swallowed. From Usuario it moves to Senha, Senha or B_OK verifies,
  // B_Cancela cancels, and from any other control focus moves on.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
      !(e->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
    if (foco == Usuario) Senha->setFocus(Qt::TabFocusReason);
    else if (foco == Senha || foco == B_OK) verificar();
    else if (foco == B_Cancela) cancelar();
    else moverParaProximo(this, foco);
    return true;
  }
  return false;
}

}  // namespace kovra
