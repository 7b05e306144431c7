/*
 * Builds the common window frame the program's screens derive from: a white 37-pixel top panel
 * holding a tool bar and a sunken line, and a stretching body widget below it. The protected
 * constructor flag decides whether a 4-pixel separator sits left of the tool bar, which is what
 * TF_Global_Form5 asks for. Screens add buttons with adicionarBotao and lay out their controls on
 * corpo(). executar hands the form and its descricao() to executarDialogo, so a subclass that
 * overrides descricao changes what the dialog seam is told.
 */
#include "forms/U_Global_Form.h"

#include <QFrame>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

// Strips everything up to the last "::" from the meta-object's class name, so "kovra::TF_Preview"
// gives "TF_Preview"; a name without "::" comes back unchanged.
QString nomeClasseFormulario(const QObject* o) {
  QString nome = QString::fromLatin1(o->metaObject()->className());
  const int p = nome.lastIndexOf(QLatin1String("::"));
  return p >= 0 ? nome.mid(p + 2) : nome;
}

TF_Global_Form::TF_Global_Form(QWidget* pai) : TF_Global_Form(pai, false) {}

TF_Global_Form::TF_Global_Form(QWidget* pai, bool comSeparador) : QDialog(pai) { montar(comSeparador); }

void TF_Global_Form::montar(bool comSeparador) {
  setWindowTitle(QStringLiteral("<Inserir um Título>"));
  // Single border, centred on the screen (Qt centres a dialog over its parent or the screen).
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  QFont fonte = font();
  fonte.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                     QStringLiteral("DejaVu Sans")});
  fonte.setPointSize(8);
  setFont(fonte);

  // Zero margins and spacing let Panel1 run flush to the window edges and touch the body directly.
  auto principal = new QVBoxLayout(this);
  principal->setContentsMargins(0, 0, 0, 0);
  principal->setSpacing(0);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  // Without auto-fill the white Window colour set below would not be painted behind the panel.
  Panel1->setAutoFillBackground(true);
  QPalette branco = Panel1->palette();
  branco.setColor(QPalette::Window, Qt::white);
  Panel1->setPalette(branco);
  Panel1->setFixedHeight(37);
  auto painel = new QVBoxLayout(Panel1);
  painel->setContentsMargins(0, 5, 0, 0);
  painel->setSpacing(0);

  auto linhaBarra = new QHBoxLayout;
  linhaBarra->setContentsMargins(0, 0, 0, 0);
  linhaBarra->setSpacing(0);
  // PanelSeparador is created only here, so for the plain frame it stays null and callers must
  // check before using it.
  if (comSeparador) {
    PanelSeparador = new QWidget(Panel1);
    PanelSeparador->setObjectName(QStringLiteral("PanelSeparador"));
    PanelSeparador->setFixedWidth(4);
    linhaBarra->addWidget(PanelSeparador);
  }
  ToolBar1 = new QToolBar(Panel1);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setFixedHeight(30);
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setStyleSheet(QStringLiteral("QToolBar { background: white; border: none; spacing: 1px; }"));
  // Stretch 1 gives the tool bar all the width the separator leaves.
  linhaBarra->addWidget(ToolBar1, 1);
  painel->addLayout(linhaBarra);

  auto linha = new QFrame(Panel1);
  linha->setObjectName(QStringLiteral("LinhaBarra"));
  linha->setFixedHeight(2);
  linha->setFrameShape(QFrame::HLine);
  linha->setFrameShadow(QFrame::Sunken);
  painel->addWidget(linha);
  painel->addSpacing(1);
  principal->addWidget(Panel1);

  m_corpo = new QWidget(this);
  m_corpo->setObjectName(QStringLiteral("Corpo"));
  // Stretch 1 makes the body take all height below the fixed-height panel when the window grows.
  principal->addWidget(m_corpo, 1);
}

QToolButton* TF_Global_Form::adicionarBotao(const QString& nome, const QString& texto, const QString& dica) {
  auto b = new QToolButton(ToolBar1);
  b->setObjectName(nome);
  b->setText(texto);
  b->setToolTip(dica);
  b->setAutoRaise(true);
  b->setFixedSize(70, 26);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Buttons are appended in call order, so the order of adicionarBotao calls is the left-to-right
  // order on the tool bar.
  ToolBar1->addWidget(b);
  return b;
}

Interacao TF_Global_Form::descricao() const {
  Interacao i;
  i.tipo = nomeClasseFormulario(this);
  i.titulo = windowTitle();
  return i;
}

int TF_Global_Form::executar() { return executarDialogo(this, descricao()); }

TF_Global_Form5::TF_Global_Form5(QWidget* pai) : TF_Global_Form(pai, true) {}

}  // namespace kovra
