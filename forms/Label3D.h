#pragma once
// TLabel3D: a label drawn with a highlight and a shadow (the station's red function-key hints).
#include <QColor>
#include <QLabel>

namespace kovra {

class TLabel3D : public QLabel {
  Q_OBJECT
 public:
  enum Estilo { lsRaised, lsLowered, lsFloating };
  enum Disposicao { tlTop, tlCenter, tlBottom };

  explicit TLabel3D(QWidget* pai = nullptr);
  explicit TLabel3D(const QString& texto, QWidget* pai = nullptr);

  Estilo Style() const { return m_estilo; }
  // lsFloating: shadow 5, highlight 0; the others 1 and 1. Every change of style swaps the two
  // colours, except a change between lsRaised and lsFloating.
  void setStyle3D(Estilo estilo);
  QColor ColorHigh = Qt::white;
  QColor ColorShadow = Qt::black;
  int DepthHigh = 1;
  int DepthShadow = 1;
  Disposicao Layout = tlTop;
  bool AutoSize = true;
  bool Transparent = false;
  bool ShowAccelChar = true;

  void setCaption(const QString& texto);
  QString caption() const { return m_texto; }
  void setFocusControl(QWidget* controle) { setBuddy(controle); }
  QWidget* FocusControl() const { return buddy(); }

  // The caption as drawn (accelerator markers removed when ShowAccelChar).
  QString textoDesenhado() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return AutoSize ? sizeHint() : QLabel::minimumSizeHint(); }
  // Applies AutoSize (keeping the right edge when right-aligned).
  void ajustarTamanho();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void iniciar();
  QString m_texto;
  Estilo m_estilo = lsRaised;
};

}  // namespace kovra
