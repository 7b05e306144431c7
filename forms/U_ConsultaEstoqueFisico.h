#pragma once
// The consultation base and the physical stock consultation of the loading station.
//
// TF_ConsultaEstoqueFisico (caption "Consulta Estoque Físico") lists the stock units of one
// product in one warehouse at a base date, grouped by chamber, warehouse address, production date
// and inspection number, with the count of units ("CX", "#####") and their weight ("KG",
// "##,###,##0.000"), group and grand totals in the same formats.
#include <QDateTime>
#include <QLabel>
#include <QTreeWidget>

#include "forms/Relatorio.h"
#include "forms/U_Single_Form.h"
#include "foundation/Dados.h"

namespace kovra {

class TF_Consult_Form5 : public TF_Single_Form5 {
  Q_OBJECT
 public:
  explicit TF_Consult_Form5(QWidget* pai = nullptr);
};

class TF_ConsultaEstoqueFisico : public TF_Consult_Form5 {
  Q_OBJECT
 public:
  explicit TF_ConsultaEstoqueFisico(QWidget* pai = nullptr);

  static inline const QString MascaraCX = QStringLiteral("#####");
  static inline const QString MascaraKG = QStringLiteral("##,###,##0.000");

  QDateTime dataBase;
  QVariant almoxarifado;  // CODIGO_ALMOXARIFADO
  QVariant produto;       // SEQUENCIAL_PRODUTO

  ConjuntoDados* Q_Estoque = nullptr;
  QLabel* L_Almoxarifado = nullptr;
  QLabel* L_Produto = nullptr;
  QLabel* L_DataBase = nullptr;
  QTreeWidget* Arvore = nullptr;
  QLabel* L_Total = nullptr;

  // Reads the head and the stock, and fills the tree.
  void consultar();
  // The consultation as a report (same groups and totals).
  Relatorio relatorio() const;

 private:
  QStringList m_cabecalho;
};

// The station's "Estoque &Físico": needs a product code in the weighing product field; opens the
// consultation at the server's time on the station's default warehouse.
void abrirConsultaEstoqueFisico(const QString& codigoProduto, const QVariant& almoxarifadoPadrao,
                                QWidget* pai = nullptr);

}  // namespace kovra
