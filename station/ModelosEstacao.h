#pragma once
// The models of the station's three grids over its lists: row colours by the station's rules,
// number formats (weights ",0.000", unit counts ",0") and alignment.
#include <QIdentityProxyModel>
#include <functional>

namespace kovra {

class ConjuntoDados;

class ModeloGradeEstacao : public QIdentityProxyModel {
  Q_OBJECT
 public:
  enum class Grade { Pedidos, Itens, Composicao };
  ModeloGradeEstacao(Grade grade, ConjuntoDados* lista, QObject* pai = nullptr);
  // The current order's SITUACAO_SEFAZ_EXPEDICAO (lines and components are red for "B").
  std::function<QString()> situacaoSefazPedido;
  QVariant data(const QModelIndex& i, int role) const override;

 private:
  Grade m_grade;
  ConjuntoDados* m_lista;
};

}  // namespace kovra
