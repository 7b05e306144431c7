/*
 * Scripts the station's dialogs twice over. Each call queues an answer on the shared
 * DialogosRoteiro and records the expectation in m_esperados, where a size or multi-line flag of
 * -1 means unchecked. Calls chain and must follow the order in which the station shows its
 * dialogs. conferir compares the recorded interactions with those expectations, then checks
 * leftovers and clears both, so a test can script and check in rounds.
 */
#include "tests/support/RoteiroEstacao.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

#include "forms/C_PesquisaGlobal.h"
#include "forms/U_Verifica_Senha.h"
#include "foundation/Dialogos.h"

namespace kovra::teste {

namespace {
const QString Mensagem = QStringLiteral("TF_MensagemExpedicaoNovo");
}

RoteiroEstacao& RoteiroEstacao::mensagem(const QString& texto, int tamanho, bool multiLinha) {
  m_esperados << Esperado{Mensagem, texto, tamanho, multiLinha ? 1 : 0};
  m_dialogos->esperar(Mensagem, texto).responder(0);
  return *this;
}

RoteiroEstacao& RoteiroEstacao::opcao(const QString& texto, int tag) {
  m_esperados << Esperado{Mensagem, texto, -1, -1};
  // The tag becomes the answer, so the station sees that option as chosen.
  m_dialogos->esperar(Mensagem, texto).responder(tag);
  return *this;
}

RoteiroEstacao& RoteiroEstacao::senha(const QString& usuario, const QString& senhaDigitada) {
  m_esperados << Esperado{QStringLiteral("TF_Verifica_Senha"), {}, -1, -1};
  m_dialogos->esperar(QStringLiteral("TF_Verifica_Senha")).agir([usuario, senhaDigitada](QDialog* d) {
    auto* s = qobject_cast<TF_Verifica_Senha*>(d);
    ASSERT_NE(s, nullptr);
    // An empty user stands for pressing Cancel.
    if (usuario.isEmpty()) {
      s->B_Cancela->click();
      return;
    }
    s->Usuario->setText(usuario);
    s->Senha->setText(senhaDigitada);
    s->B_OK->click();
  });
  return *this;
}

RoteiroEstacao& RoteiroEstacao::caixa(const QString& tipo, const QString& texto) {
  m_esperados << Esperado{tipo, texto, -1, -1};
  m_dialogos->esperar(tipo, texto).responderOk();
  return *this;
}

RoteiroEstacao& RoteiroEstacao::pesquisa(const QString& valor) {
  m_esperados << Esperado{QStringLiteral("TF_PesquisaGlobal"), {}, -1, -1};
  m_dialogos->esperar(QStringLiteral("TF_PesquisaGlobal")).agir([valor](QDialog* d) {
    auto* p = qobject_cast<TF_PesquisaGlobal*>(d);
    ASSERT_NE(p, nullptr);
    QAbstractItemModel* m = p->Grade->model();
    for (int i = 0; i < m->rowCount(); ++i) {
      if (m->index(i, 0).data().toString() == valor) {
        p->Grade->setCurrentIndex(m->index(i, 0));
        p->escolher();
        return;
      }
    }
    // No row's first column matches, so the search is rejected.
    p->reject();
  });
  return *this;
}

void RoteiroEstacao::conferir() {
  const QList<Interacao>& vistos = m_dialogos->registradas;
  QStringList esperadosTexto, vistosTexto;
  for (const Esperado& e : m_esperados) esperadosTexto << e.tipo + QStringLiteral(": ") + e.texto;
  for (int k = 0; k < vistos.size(); ++k) {
    // A dialog expected without a text (password, search) is compared by its kind only.
    const bool porTipo = k < m_esperados.size() && m_esperados[k].texto.isEmpty();
    vistosTexto << vistos[k].tipo + QStringLiteral(": ") + (porTipo ? QString() : vistos[k].texto);
  }
  // Whole sequences are compared as one string, so a failure shows both lists in full and a
  // missing or extra dialog visibly shifts the rest.
  EXPECT_EQ(vistosTexto.join(QStringLiteral("\n")).toStdString(), esperadosTexto.join(QStringLiteral("\n")).toStdString());
  // Size and multi-line flags are checked only over the positions both lists have.
  for (int k = 0; k < int(std::min(vistos.size(), m_esperados.size())); ++k) {
    const Esperado& e = m_esperados[k];
    if (e.tamanho >= 0) EXPECT_EQ(vistos[k].tamanhoFonte, e.tamanho) << e.texto.toStdString();
    if (e.multiLinha >= 0)
      EXPECT_EQ(vistos[k].detalhes.value(QStringLiteral("multiLinha")).toBool(), e.multiLinha == 1) << e.texto.toStdString();
  }
  // Leftover answers fail here; then expectations and records are cleared for the next round.
  m_dialogos->verificarFim();
  m_esperados.clear();
  m_dialogos->limpar();
}

}  // namespace kovra::teste
