#pragma once
// The station's read-only views of what was shipped:
//   TF_ExpedicaoNovoDetalheItens ("Detalhes Itens Expedidos"): the shipped records of one order
//     line, newest first, with their totals, average weight and what remains;
//   TF_Expedidos ("Expedidos"): the shipped volumes of a manifest by kind of volume.
#include "forms/U_Single_Form.h"

class QLabel;
class QTableView;

namespace kovra {

class ConjuntoDados;

class TF_ExpedicaoNovoDetalheItens : public TF_Single_Form {
  Q_OBJECT
 public:
  explicit TF_ExpedicaoNovoDetalheItens(QWidget* pai = nullptr);
  // Reads the line's records. `restante` and `porPeso` come from the station's line.
  void carregar(qint64 sequencialItemPedido, const QString& produto, const QVariant& restante, bool porPeso);

  ConjuntoDados* Q_Itens = nullptr;
  QTableView* Grade = nullptr;
  QLabel *lblProduto = nullptr, *lblQuantidadeTotal = nullptr, *lblPesoTotal = nullptr, *lblPesoMedio = nullptr,
         *lblQuantidadeRestante = nullptr, *lblPesoRestante = nullptr;
};

class TF_Expedidos : public TF_Single_Form {
  Q_OBJECT
 public:
  explicit TF_Expedidos(QWidget* pai = nullptr);
  void carregar(qint64 sequencialRomaneio);

  ConjuntoDados* Q_Expedidos = nullptr;
  QTableView* Grade = nullptr;
  QLabel* lblTotal = nullptr;
};

}  // namespace kovra
