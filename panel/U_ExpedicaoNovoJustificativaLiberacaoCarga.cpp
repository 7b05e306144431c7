/*
 * Builds the maximum-load release reason dialog. The constructor lays out two groups of framed
 * read-only labels, one for the release row and one for the truck's load figures, above the
 * editable reason field. Each label is registered under its caption so textoCampo can read it
 * back. "&Confirmar" runs B_ConfirmarClick inside protegido, which checks the reason with
 * motivoValido before accepting the dialog. When no figures are given, every truck field shows an
 * empty text.
 */
#include "panel/U_ExpedicaoNovoJustificativaLiberacaoCarga.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "forms/Formatacao.h"
#include "foundation/Dialogos.h"
#include "foundation/Erros.h"

namespace kovra {

namespace {
// Reads one Decimal member of the figures through a pointer-to-member, so "Tara Veículo",
// "Capacidade" and "Carregado" share one formatting path: the value's SQL text formatted with the
// pattern ",0.0". With no figures it returns an empty string.
QString figura(const std::optional<FigurasCarga>& f, Decimal FigurasCarga::*campo) {
  return f ? formatarNumero(((*f).*campo).textoSql(), QStringLiteral(",0.0")) : QString();
}
}  // namespace

TF_ExpedicaoNovoJustificativaLiberacaoCarga::TF_ExpedicaoNovoJustificativaLiberacaoCarga(
    const RegistroLiberacaoCarga& registro, const std::optional<FigurasCarga>& figuras, QWidget* pai)
    : TF_Single_Form5(pai) {
  setObjectName(QStringLiteral("F_ExpedicaoNovoJustificativaLiberacaoCarga"));
  setWindowTitle(QStringLiteral("Justificativa Liberação Carga Máxima"));
  B_Confirmar = adicionarBotao(QStringLiteral("B_Confirmar"), QStringLiteral("&Confirmar"),
                               QStringLiteral("Confirmar a liberação da carga"));
  connect(B_Confirmar, &QToolButton::clicked, this, [this] { protegido([this] { B_ConfirmarClick(); }); });

  auto* raiz = new QVBoxLayout(corpo());
  auto* topo = new QHBoxLayout;
  auto* grupoLiberacao = new QGroupBox(QStringLiteral("Liberação"), corpo());
  auto* fl = new QFormLayout(grupoLiberacao);
  adicionarCampo(fl, QStringLiteral("Código"), QString::number(registro.id));
  adicionarCampo(fl, QStringLiteral("Romaneio"), registro.descricao);
  adicionarCampo(fl, QStringLiteral("Usuário"), registro.usuario);
  adicionarCampo(fl, QStringLiteral("Data"), formatarDataHora(registro.dataLiberacao));
  topo->addWidget(grupoLiberacao, 1);

  auto* grupoVeiculo = new QGroupBox(QStringLiteral("Veículo"), corpo());
  auto* fv = new QFormLayout(grupoVeiculo);
  adicionarCampo(fv, QStringLiteral("Placa do Veículo"), figuras ? figuras->placa : QString());
  adicionarCampo(fv, QStringLiteral("Tara Veículo"), figura(figuras, &FigurasCarga::tara));
  adicionarCampo(fv, QStringLiteral("Capacidade"), figura(figuras, &FigurasCarga::capacidade));
  adicionarCampo(fv, QStringLiteral("Carregado"), figura(figuras, &FigurasCarga::carregado));
  // "Restante" comes from the restante() call rather than from a member, so it cannot go through
  // figura; it is formatted inline with the same pattern and the same empty result when there are
  // no figures.
  adicionarCampo(fv, QStringLiteral("Restante"),
                 figuras ? formatarNumero(figuras->restante().textoSql(), QStringLiteral(",0.0")) : QString());
  topo->addWidget(grupoVeiculo, 1);
  raiz->addLayout(topo);

  auto* grupoMotivo = new QGroupBox(QStringLiteral("Motivo"), corpo());
  auto* lm = new QVBoxLayout(grupoMotivo);
  Motivo = new QPlainTextEdit(grupoMotivo);
  Motivo->setObjectName(QStringLiteral("Motivo"));
  // The field starts with the reason already held in the row, so confirming without edits still
  // runs that text through the length check.
  Motivo->setPlainText(registro.motivo);
  lm->addWidget(Motivo);
  raiz->addWidget(grupoMotivo, 1);
  resize(640, 380);
  // Focus starts on the reason because it is the only field the user can change.
  Motivo->setFocus();
}

void TF_ExpedicaoNovoJustificativaLiberacaoCarga::adicionarCampo(QFormLayout* f, const QString& rotulo,
                                                                 const QString& valor) {
  auto* l = new QLabel(valor, f->parentWidget());
  l->setFrameShape(QFrame::StyledPanel);
  l->setMinimumWidth(140);
  f->addRow(rotulo, l);
  // Each label is kept by its caption; QHash::insert replaces the entry, so a repeated caption
  // would leave only the last label reachable through textoCampo.
  m_campos.insert(rotulo, l);
}

QString TF_ExpedicaoNovoJustificativaLiberacaoCarga::textoCampo(const QString& rotulo) const {
  // An unknown caption gives a null pointer from QHash::value and therefore an empty string.
  const QLabel* l = m_campos.value(rotulo);
  return l ? l->text() : QString();
}

QString TF_ExpedicaoNovoJustificativaLiberacaoCarga::motivo() const { return Motivo->toPlainText(); }

void TF_ExpedicaoNovoJustificativaLiberacaoCarga::B_ConfirmarClick() {
  // A refused reason keeps the dialog open with focus back on the field; only a reason that passes
  // motivoValido reaches accept().
  if (!motivoValido(motivo())) {
    aviso(MensagemCarga::MotivoCurto);
    Motivo->setFocus();
    return;
  }
  accept();
}

}  // namespace kovra
