/*
 * Routes every modal interaction through one replaceable Dialogos object. The free helpers build
 * an Interacao and pass it to dialogos(), which returns whatever atual() holds: a DialogosQt
 * unless definirDialogos installed another. DialogosQt either runs a prepared dialog or builds a
 * QMessageBox whose buttons follow the interaction's kind, and the answer's botao carries the
 * pressed button or the dialog's result.
 */
#include "foundation/Dialogos.h"

#include <QApplication>
#include <QFont>

namespace kovra {

namespace {
// Created on first use, so a program that never calls definirDialogos still shows the real
// dialogs.
std::shared_ptr<Dialogos>& atual() {
  static std::shared_ptr<Dialogos> d = std::make_shared<DialogosQt>();
  return d;
}
}  // namespace

Resposta DialogosQt::mostrar(const Interacao& i, QDialog* dialogo) {
  Resposta r;
  // A prepared dialog's result code is returned as is; the Interacao describing it is not used
  // here.
  if (dialogo) {
    r.botao = dialogo->exec();
    return r;
  }
  QMessageBox caixa(QApplication::activeWindow());
  caixa.setWindowTitle(i.titulo);
  caixa.setText(i.texto);
  if (i.tamanhoFonte > 0) {
    QFont f = caixa.font();
    f.setPointSize(i.tamanhoFonte);
    caixa.setFont(f);
  }
  if (i.tipo == TipoInteracao::Pergunta) {
    caixa.setIcon(QMessageBox::Question);
    caixa.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    caixa.setDefaultButton(QMessageBox::Yes);
  } else if (i.tipo == TipoInteracao::OkCancela) {
    caixa.setIcon(QMessageBox::Question);
    caixa.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    caixa.setDefaultButton(QMessageBox::Ok);
  } else if (i.tipo == TipoInteracao::Confirmacao) {
    caixa.setIcon(QMessageBox::Question);
    caixa.setStandardButtons(QMessageBox::Ok);
  } else {
    // Information, Warning and Critical all get a single OK button; a kind outside TipoInteracao
    // falls to Information.
    caixa.setIcon(i.tipo == TipoInteracao::Erro    ? QMessageBox::Critical
                  : i.tipo == TipoInteracao::Aviso ? QMessageBox::Warning
                                                   : QMessageBox::Information);
    caixa.setStandardButtons(QMessageBox::Ok);
  }
  r.botao = caixa.exec();
  return r;
}

Dialogos& dialogos() { return *atual(); }

void definirDialogos(std::shared_ptr<Dialogos> d) {
  // A null pointer restores the real Qt dialogs rather than leaving the seam empty.
  atual() = d ? std::move(d) : std::make_shared<DialogosQt>();
}

static void caixa(const QString& tipo, const QString& texto, const QString& titulo) {
  dialogos().mostrar(Interacao{tipo, titulo, texto, 0, {}});
}

void informacao(const QString& texto, const QString& titulo) { caixa(TipoInteracao::Informacao, texto, titulo); }
void aviso(const QString& texto, const QString& titulo) { caixa(TipoInteracao::Aviso, texto, titulo); }
void erro(const QString& texto, const QString& titulo) { caixa(TipoInteracao::Erro, texto, titulo); }
void confirmacao(const QString& texto, const QString& titulo) { caixa(TipoInteracao::Confirmacao, texto, titulo); }

bool pergunta(const QString& texto, const QString& titulo) {
  // Only Yes gives true; any other button code gives false.
  return dialogos().mostrar(Interacao{TipoInteracao::Pergunta, titulo, texto, 0, {}}).botao == QMessageBox::Yes;
}

bool okCancela(const QString& texto, const QString& titulo) {
  return dialogos().mostrar(Interacao{TipoInteracao::OkCancela, titulo, texto, 0, {}}).botao == QMessageBox::Ok;
}

int executarDialogo(QDialog* dialogo, const Interacao& descricao) {
  return dialogos().mostrar(descricao, dialogo).botao;
}

}  // namespace kovra
