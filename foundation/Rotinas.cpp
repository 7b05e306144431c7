/*
 * Validates identifiers with one pattern and builds quoted or folded names from them, raising Erro
 * on any invalid part.
 */
#include "foundation/Rotinas.h"

#include <QRegularExpression>

#include "foundation/Erros.h"

namespace kovra {

bool identificadorValido(const QString& nome) {
  // One leading letter or underscore plus up to 62 more characters, which may include $, keeps a
  // name within 63 characters.
  static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]{0,62}$"));
  return re.match(nome).hasMatch();
}

bool nomeQualificadoValido(const QString& nome) {
  const QStringList partes = nome.split('.');
  if (partes.size() > 2) return false;
  for (const QString& p : partes)
    if (!identificadorValido(p)) return false;
  return true;
}

QString nomeCitado(const QString& nome) {
  // Each part is quoted in lower case, and unlike nomeQualificadoValido any number of parts is
  // accepted: "Kovra.Pedido" gives "kovra"."pedido".
  QStringList partes = nome.split('.');
  for (QString& p : partes) {
    if (!identificadorValido(p)) throw Erro(QStringLiteral("Nome inválido: %1").arg(nome));
    p = '"' + p.toLower() + '"';
  }
  return partes.join('.');
}

QString nomeRotina(const QString& nomeErp) {
  const QStringList partes = nomeErp.trimmed().split('.');
  for (const QString& p : partes)
    if (!identificadorValido(p)) throw Erro(QStringLiteral("Nome de rotina inválido: %1").arg(nomeErp));
  if (partes.size() == 2) return (partes[0] + '.' + partes[1]).toLower();
  if (partes.size() == 3) return (partes[0] + '.' + partes[1] + "__" + partes[2]).toLower();
  // A name of one part, or of four or more parts, reaches this throw.
  throw Erro(QStringLiteral("Nome de rotina inválido: %1").arg(nomeErp));
}

}  // namespace kovra
