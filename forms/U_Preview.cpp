/*
 * Implements the report preview: carregar copies the report, splits it into pages and draws page 1
 * at "Largura da Página" zoom. Navigation buttons, the page field, the zoom list and the keyboard
 * all go through irParaPagina or definirZoom. These redraw through desenhar, which renders the
 * current page at the resolution dpiAtual derives from the zoom and viewport, and they refresh the
 * page field, status line and button states with atualizarEstado. Printing and PDF export work on
 * the stored report rather than the on-screen image. m_renderizado keeps desenhar from drawing
 * before a report is loaded.
 */
#include "forms/U_Preview.h"

#include <QApplication>
#include <QFileDialog>
#include <QRegularExpression>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

#include "forms/MenuFormulario.h"
#include "foundation/Erros.h"

namespace kovra {

namespace {
// Order matters: indices 0 and 1 are the fit-to-window modes that carregar, dpiAtual and
// resizeEvent refer to by position.
const QStringList Zooms = {QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                           QStringLiteral("Tamanho Normal"),    QStringLiteral("10%"),
                           QStringLiteral("25%"),               QStringLiteral("50%"),
                           QStringLiteral("75%"),               QStringLiteral("100%"),
                           QStringLiteral("150%")};

QString nomeArquivoSeguro(QString t) {
  // Each run of characters other than word characters, hyphens and spaces becomes a single "_", so
  // "Carga a/b:c" gives "Carga a_b_c"; a title that is blank after trimming falls back to
  // "relatorio".
  static const QRegularExpression proibidos(QStringLiteral("[^\\w\\- ]+"));
  t.replace(proibidos, QStringLiteral("_"));
  t = t.trimmed();
  return t.isEmpty() ? QStringLiteral("relatorio") : t;
}
}  // namespace

TF_Preview::TF_Preview(QWidget* pai) : TF_Single_Form(pai) {
  setObjectName(QStringLiteral("F_Preview"));
  setWindowTitle(QStringLiteral("Visualização"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  resize(900, 700);

  auto navegar = [this](const QString& nome, const QString& texto, const QString& dica) {
    auto b = adicionarBotao(nome, texto, dica);
    // Navigation buttons are narrowed to 30 pixels from adicionarBotao's 70, since they show only
    // arrow glyphs.
    b->setFixedWidth(30);
    return b;
  };
  B_Primeira = navegar(QStringLiteral("B_Primeira"), QStringLiteral("|◀"), QStringLiteral("Primeira página"));
  B_Anterior = navegar(QStringLiteral("B_Anterior"), QStringLiteral("◀"), QStringLiteral("Página anterior"));
  E_Pagina = new QLineEdit(this);
  E_Pagina->setObjectName(QStringLiteral("E_Pagina"));
  E_Pagina->setToolTip(QStringLiteral("Ir para a página ..."));
  E_Pagina->setFixedWidth(50);
  E_Pagina->setAlignment(Qt::AlignCenter);
  ToolBar1->addWidget(E_Pagina);
  B_Proxima = navegar(QStringLiteral("B_Proxima"), QStringLiteral("▶"), QStringLiteral("Próxima página"));
  B_Ultima = navegar(QStringLiteral("B_Ultima"), QStringLiteral("▶|"), QStringLiteral("Última página"));
  CB_Zoom = new QComboBox(this);
  CB_Zoom->setObjectName(QStringLiteral("CB_Zoom"));
  CB_Zoom->addItems(Zooms);
  CB_Zoom->setToolTip(QStringLiteral("Zoom"));
  ToolBar1->addWidget(CB_Zoom);
  B_Imprime = adicionarBotao(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"));
  B_Pdf = adicionarBotao(QStringLiteral("B_Pdf"), QStringLiteral("&PDF"), QStringLiteral("Exportar o relatório em PDF"));

  auto layout = new QVBoxLayout(corpo());
  layout->setContentsMargins(0, 0, 0, 0);
  Area = new QScrollArea(corpo());
  Area->setObjectName(QStringLiteral("Area"));
  Area->setAlignment(Qt::AlignHCenter);
  Area->setBackgroundRole(QPalette::Dark);
  L_Pagina = new QLabel;
  L_Pagina->setObjectName(QStringLiteral("L_Pagina"));
  Area->setWidget(L_Pagina);
  layout->addWidget(Area, 1);
  L_Status = new QLabel(corpo());
  L_Status->setObjectName(QStringLiteral("L_Status"));
  L_Status->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(L_Status);

  Sair1->setText(QStringLiteral("Sair"));
  A_Imprime = entradaMenuBotao(this, QStringLiteral("A_Imprime"), B_Imprime, QKeySequence(Qt::CTRL | Qt::Key_P),
                               QStringLiteral("Imprime"));
  A_IrPara = entradaMenu(this, QStringLiteral("A_IrPara"), QStringLiteral("Ir para página ..."),
                         QKeySequence(Qt::CTRL | Qt::Key_G), [this] {
                           E_Pagina->setFocus();
                           E_Pagina->selectAll();
                         });
  A_Zoom = entradaMenu(this, QStringLiteral("A_Zoom"), QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] {
    CB_Zoom->setFocus();
    CB_Zoom->showPopup();
  });

  connect(B_Primeira, &QToolButton::clicked, this, [this] { protegido([this] { irParaPagina(1); }); });
  connect(B_Anterior, &QToolButton::clicked, this, [this] { protegido([this] { irParaPagina(m_pagina - 1); }); });
  connect(B_Proxima, &QToolButton::clicked, this, [this] { protegido([this] { irParaPagina(m_pagina + 1); }); });
  connect(B_Ultima, &QToolButton::clicked, this, [this] { protegido([this] { irParaPagina(quantidadePaginas()); }); });
  connect(B_Imprime, &QToolButton::clicked, this, [this] { protegido([this] { imprimir(); }); });
  connect(B_Pdf, &QToolButton::clicked, this, [this] { protegido([this] { exportarPdf(); }); });
  // editingFinished also fires on focus loss, so leaving the page field applies or reverts the
  // typed page.
  connect(E_Pagina, &QLineEdit::editingFinished, this, [this] { protegido([this] { irParaPaginaDigitada(); }); });
  connect(CB_Zoom, &QComboBox::textActivated, this, [this](const QString& z) {
    protegido([this, z] {
      definirZoom(z);
      // Focus returns to the page field, where FormKeyPress handles the paging keys.
      E_Pagina->setFocus();
    });
  });
}

void TF_Preview::carregar(const Relatorio& relatorio) {
  m_relatorio = relatorio;
  m_paginas = m_relatorio.paginar();
  m_pagina = 1;
  // Resetting the combo before drawing makes each report open at page width.
  CB_Zoom->setCurrentIndex(0);  // "Largura da Página"
  if (!relatorio.titulo.isEmpty()) setWindowTitle(QStringLiteral("Visualização - ") + relatorio.titulo);
  // Must be set before desenhar, which does nothing while it is false.
  m_renderizado = true;
  desenhar();
  atualizarEstado();
}

int TF_Preview::Execute(const Relatorio& relatorio) {
  carregar(relatorio);
  return executar();
}

void TF_Preview::irParaPagina(int pagina) {
  if (m_paginas.isEmpty()) return;
  // For example, with 7 pages a request for 9 becomes 7 and a request for 0 becomes 1.
  pagina = std::clamp(pagina, 1, quantidadePaginas());
  if (pagina != m_pagina) {
    m_pagina = pagina;
    desenhar();
  }
  // Always runs, even when the page does not change, so the page field is rewritten with the real
  // page after a bad entry.
  atualizarEstado();
}

void TF_Preview::irParaPaginaDigitada() {
  bool ok = false;
  const int p = E_Pagina->text().trimmed().toInt(&ok);
  // Anything that is not a whole page of the report is rejected, and atualizarEstado puts the
  // current page back in the field.
  if (ok && p >= 1 && p <= quantidadePaginas())
    irParaPagina(p);
  else
    atualizarEstado();
}

double TF_Preview::dpiAtual() const {
  const QSizeF mm = m_relatorio.tamanhoPaginaMm();
  const QString z = CB_Zoom->currentText();
  const double tela = logicalDpiX() > 0 ? logicalDpiX() : 96;
  const QSize vis = Area->viewport()->size();
  // Fits the page width into the viewport less 24 pixels: a 210 mm page (about 8.27 in) in an
  // 800-pixel viewport gives (800-24)/8.27, about 94 dpi, never below 20.
  if (z == Zooms[0]) return std::max(20.0, (vis.width() - 24) / (mm.width() / 25.4));
  if (z == Zooms[1])
    return std::max(10.0, std::min((vis.width() - 24) / (mm.width() / 25.4), (vis.height() - 24) / (mm.height() / 25.4)));
  if (z == Zooms[2]) return tela;
  QString n = z;
  n.remove(QLatin1Char('%'));
  bool ok = false;
  const double pct = n.toDouble(&ok);
  // Percentages scale the screen resolution: "50%" at 96 dpi gives 48 dpi; unparsable text falls
  // back to 100%.
  return ok && pct > 0 ? tela * pct / 100.0 : tela;
}

void TF_Preview::definirZoom(const QString& zoom) {
  const int i = CB_Zoom->findText(zoom);
  // Unknown zoom text leaves the combo as it is but still redraws at the current zoom.
  if (i >= 0) CB_Zoom->setCurrentIndex(i);
  desenhar();
}

void TF_Preview::desenhar() {
  if (!m_renderizado || m_paginas.isEmpty()) return;
  const double dpi = dpiAtual();
  QImage img = m_relatorio.imagemPagina(m_pagina, dpi);
  // A thin frame around the sheet.
  QPainter p(&img);
  p.setPen(QColor(0x80, 0x80, 0x80));
  // The rectangle is shrunk by one pixel on the right and bottom so the frame stays inside the
  // image.
  p.drawRect(img.rect().adjusted(0, 0, -1, -1));
  p.end();
  L_Pagina->setPixmap(QPixmap::fromImage(img));
  // Resizing the label to the image lets the scroll area's scroll bars cover the whole page.
  L_Pagina->resize(img.size());
}

void TF_Preview::atualizarEstado() {
  const int n = quantidadePaginas();
  E_Pagina->setText(QString::number(m_pagina));
  L_Status->setText(QStringLiteral("Página %1 de %2").arg(m_pagina).arg(n));
  // With no pages n is 0, so all four navigation buttons end up disabled.
  B_Primeira->setEnabled(m_pagina > 1);
  B_Anterior->setEnabled(m_pagina > 1);
  B_Proxima->setEnabled(m_pagina < n);
  B_Ultima->setEnabled(m_pagina < n);
}

void TF_Preview::resizeEvent(QResizeEvent* e) {
  TF_Single_Form::resizeEvent(e);
  const int z = CB_Zoom->currentIndex();
  // Only the fit modes depend on the viewport size; fixed resolutions need no redraw on resize.
  if (z == 0 || z == 1) desenhar();
}

void TF_Preview::imprimir() {
  // The printer starts as A4 with the report's orientation, and the dialog can change either
  // before printing.
  QPrinter impressora(QPrinter::HighResolution);
  impressora.setPageSize(QPageSize(QPageSize::A4));
  impressora.setPageOrientation(m_relatorio.orientacao);
  impressora.setDocName(m_relatorio.titulo);
  QPrintDialog dialogo(&impressora, this);
  dialogo.setWindowTitle(QStringLiteral("Imprimir"));
  if (executarDialogo(&dialogo, Interacao{QStringLiteral("QPrintDialog"), dialogo.windowTitle(), m_relatorio.titulo, 0, {}}) !=
      QDialog::Accepted)
    return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    m_relatorio.imprimir(impressora);
  } catch (...) {
    // The wait cursor is restored before the exception goes on, so it does not stay on after a
    // failed print.
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
}

void TF_Preview::exportarPdf() {
  QFileDialog dialogo(this, QStringLiteral("Exportar PDF"));
  // The Qt dialog is used instead of the platform one, so executarDialogo works on the real dialog
  // object.
  dialogo.setOption(QFileDialog::DontUseNativeDialog);
  dialogo.setAcceptMode(QFileDialog::AcceptSave);
  dialogo.setNameFilter(QStringLiteral("PDF (*.pdf)"));
  dialogo.setDefaultSuffix(QStringLiteral("pdf"));
  dialogo.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  dialogo.selectFile(nomeArquivoSeguro(m_relatorio.titulo) + QStringLiteral(".pdf"));
  Interacao i{QStringLiteral("QFileDialog"), dialogo.windowTitle(), m_relatorio.titulo, 0, {}};
  // Cancelling the dialog, or accepting it with no file chosen, writes nothing.
  if (executarDialogo(&dialogo, i) != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return;
  exportarPdfPara(dialogo.selectedFiles().first());
}

void TF_Preview::exportarPdfPara(const QString& arquivo) {
  QString nome = arquivo;
  // The suffix is matched without regard to case: "carga.PDF" is kept as is and "carga" becomes
  // "carga.pdf".
  if (!nome.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) nome += QStringLiteral(".pdf");
  m_relatorio.exportarPdf(nome);
  L_Status->setText(QStringLiteral("Página %1 de %2 - PDF gravado em %3").arg(m_pagina).arg(quantidadePaginas()).arg(nome));
}

bool TF_Preview::teclaPagina(QKeyEvent* e) {
  QScrollBar* v = Area->verticalScrollBar();
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  switch (e->key()) {
    case Qt::Key_PageUp:
      // PageUp at the top of a page moves to the previous page and shows its bottom, so paging
      // reads continuously; otherwise it scrolls ten steps up.
      if (v->value() <= v->minimum() && m_pagina > 1) {
        irParaPagina(m_pagina - 1);
        v->setValue(v->maximum());
      } else {
        v->setValue(v->value() - 10 * v->singleStep());
      }
      return true;
    case Qt::Key_PageDown:
      // PageDown at the bottom moves to the next page's top; otherwise it scrolls ten steps down.
      if (v->value() >= v->maximum() && m_pagina < quantidadePaginas()) {
        irParaPagina(m_pagina + 1);
        v->setValue(v->minimum());
      } else {
        v->setValue(v->value() + 10 * v->singleStep());
      }
      return true;
    case Qt::Key_Home:
      // Ctrl+Home and Ctrl+End change page, while plain Home and End only scroll within the
      // current page.
      if (ctrl)
        irParaPagina(1);
      else
        v->setValue(v->minimum());
      return true;
    case Qt::Key_End:
      if (ctrl)
        irParaPagina(quantidadePaginas());
      else
        v->setValue(v->maximum());
      return true;
    case Qt::Key_Up:
      v->setValue(v->value() - v->singleStep());
      return true;
    case Qt::Key_Down:
      v->setValue(v->value() + v->singleStep());
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
      Area->horizontalScrollBar()->setValue(Area->horizontalScrollBar()->value() +
                                            (e->key() == Qt::Key_Left ? -1 : 1) * Area->horizontalScrollBar()->singleStep());
      return true;
    default:
      return false;
  }
}

bool TF_Preview::FormKeyPress(QWidget* foco, QKeyEvent* e) {
  // The preview keys apply only while focus is in the page field, which is where zoom changes
  // return focus; other widgets use the base handling.
  if (foco == E_Pagina && e->type() == QEvent::KeyPress) {
    // The page field would take Ctrl+Z as its own undo: the menu's shortcut goes first.
    if (e->key() == Qt::Key_Z && e->modifiers() == Qt::ControlModifier) {
      A_Zoom->trigger();
      return true;
    }
    if (teclaEnter(e)) {
      bool r = false;
      // r is set only when the action finishes inside protegido, so the key is reported as handled
      // only in that case.
      protegido([&] {
        irParaPaginaDigitada();
        r = true;
      });
      return r;
    }
    bool r = false;
    protegido([&] { r = teclaPagina(e); });
    return r;
  }
  return TF_Single_Form::FormKeyPress(foco, e);
}

}  // namespace kovra
