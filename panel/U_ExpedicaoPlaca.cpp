#include "panel/U_ExpedicaoPlaca.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "forms/U_Single_Form.h"
#include "foundation/Dados.h"
#include "foundation/Erros.h"

namespace kovra {

namespace {
const QString PRG = QStringLiteral("/*PRG #7842*/");

QString normalizarPlaca(const QString& placa) {
  QString r;
  for (const QChar c : placa.toUpper())
    if (c.isLetterOrNumber()) r += c;
  return r;
}
}  // namespace

QString placaParaMascara(const QString& placa) {
  const QString p = normalizarPlaca(placa);
  return p.size() > 3 ? p.left(3) + QLatin1Char(' ') + p.mid(3) : p;
}

std::optional<qint64> pesagemDaPlaca(qint64 sequencialRomaneio, const QString& placa) {
  const QString p = normalizarPlaca(placa);
  if (p.isEmpty()) return std::nullopt;
  Consulta q;
  q.add(PRG + QStringLiteral(" SELECT pe.id_pesagem FROM kovra_pec.pesagem pe"));
  q.add(QStringLiteral("  WHERE COALESCE(pe.peso_bruto, 0) = 0 AND COALESCE(pe.cancelado, 0) = 0"));
  q.add(QStringLiteral("    AND COALESCE(pe.tara, 0) > 0"));
  q.add(QStringLiteral("    AND pe.data_criacao >= kovra.sysdate() - interval '3 days'"));
  q.add(QStringLiteral("    AND upper(translate(pe.placa, ' -', '')) = :PLACA"));
  q.add(QStringLiteral("    AND NOT EXISTS (SELECT 1 FROM kovra_ven.romaneio r"));
  q.add(QStringLiteral("                     WHERE r.id_pesagem = pe.id_pesagem AND r.sequencial_romaneio <> :ROMANEIO)"));
  q.add(QStringLiteral("  ORDER BY pe.data_criacao, pe.id_pesagem DESC LIMIT 1"));
  q.param(QStringLiteral("PLACA"), p);
  q.param(QStringLiteral("ROMANEIO"), sequencialRomaneio);
  q.abrir();
  if (q.eof()) return std::nullopt;
  return q.campo(0).toLongLong();
}

TF_ExpedicaoPlaca::TF_ExpedicaoPlaca(QWidget* pai) : TFilter(pai) {
  setObjectName(QStringLiteral("F_ExpedicaoPlaca"));
  setWindowTitle(QStringLiteral("Placa"));
  auto* l = new QVBoxLayout(corpo());
  L_Placa = new QLabel(QStringLiteral("Digite a Placa do Veículo:"), corpo());
  E_Placa = new QLineEdit(corpo());
  E_Placa->setObjectName(QStringLiteral("E_Placa"));
  // Three letters, a blank, a digit, a letter or digit, two digits; typed in upper case.
  E_Placa->setInputMask(QStringLiteral(">AAA 9N99;_"));
  E_Placa->setMaxLength(8);
  L_Placa->setBuddy(E_Placa);
  l->addWidget(L_Placa);
  l->addWidget(E_Placa);
  setTabOrder(E_Placa, B_OK);
  setTabOrder(B_OK, B_Cancela);
}

void TF_ExpedicaoPlaca::B_OKClick() {
  id_pesagem.reset();
  const QString placa = E_Placa->text().trimmed();
  if (!placa.isEmpty()) {
    id_pesagem = pesagemDaPlaca(sequencial_romaneio, placa);
    pesagem_ok = id_pesagem.has_value();
    cancelou = false;
  }
  accept();
}

void TF_ExpedicaoPlaca::B_CancelaClick() {
  pesagem_ok = false;
  cancelou = true;
  reject();
}

bool TF_ExpedicaoPlaca::FormKeyPress(QWidget* foco, QKeyEvent* e) {
  if (foco == E_Placa && e->type() == QEvent::KeyPress && teclaEnter(e)) {
    protegido([this] { B_OKClick(); });
    return true;
  }
  return TFilter::FormKeyPress(foco, e);
}

std::optional<qint64> solicitarPesagemPlaca(qint64 sequencialRomaneio, const QString& placa, QWidget* pai) {
  TF_ExpedicaoPlaca f(pai);
  f.sequencial_romaneio = sequencialRomaneio;
  f.E_Placa->setText(placaParaMascara(placa));
  f.executar();
  if (f.cancelou || !f.pesagem_ok) return std::nullopt;
  return f.id_pesagem;
}

}  // namespace kovra
