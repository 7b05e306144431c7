#pragma once
// The report preview window (caption "Visualização"): shows a report page by page, with page
// navigation, "go to page", zoom, printing and PDF export.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>

#include "forms/Relatorio.h"
#include "forms/U_Single_Form.h"

namespace kovra {

class TF_Preview : public TF_Single_Form {
  Q_OBJECT
 public:
  explicit TF_Preview(QWidget* pai = nullptr);

  // Shows the report modally in the preview.
  int Execute(const Relatorio& relatorio);
  // Loads the report without showing the window (Execute does this first).
  void carregar(const Relatorio& relatorio);

  QToolButton* B_Primeira = nullptr;
  QToolButton* B_Anterior = nullptr;
  QToolButton* B_Proxima = nullptr;
  QToolButton* B_Ultima = nullptr;
  QToolButton* B_Imprime = nullptr;
  QToolButton* B_Pdf = nullptr;
  QLineEdit* E_Pagina = nullptr;
  QComboBox* CB_Zoom = nullptr;
  QLabel* L_Status = nullptr;
  QScrollArea* Area = nullptr;
  QLabel* L_Pagina = nullptr;
  QAction* A_Imprime = nullptr;
  QAction* A_IrPara = nullptr;
  QAction* A_Zoom = nullptr;

  int paginaAtual() const { return m_pagina; }
  int quantidadePaginas() const { return int(m_paginas.size()); }
  void irParaPagina(int pagina);
  // The typed page of E_Pagina (ignored when it is not a page of the report).
  void irParaPaginaDigitada();
  // Zoom by the text of the zoom list ("Largura da Página", "Página Inteira", "Tamanho Normal", "50%"...).
  void definirZoom(const QString& zoom);
  // Resolution the page is drawn at, after the zoom.
  double dpiAtual() const;

  void imprimir();
  void exportarPdf();
  // Writes the report as a PDF to `arquivo` (no dialog).
  void exportarPdfPara(const QString& arquivo);

  bool FormKeyPress(QWidget* foco, QKeyEvent* e) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void desenhar();
  void atualizarEstado();
  bool teclaPagina(QKeyEvent* e);
  Relatorio m_relatorio;
  QVector<QVector<int>> m_paginas;
  int m_pagina = 0;
  bool m_renderizado = false;
};

}  // namespace kovra
