#pragma once
// TNumEdit: the numeric edit field (quantities, weights, tares, codes, page numbers).
//
// The typing rules live in decidirTeclaNumEdit, a plain function of the text, caret, selection
// and key, so that they can be checked without a screen; the widget applies its decision.
#include <QLineEdit>
#include <functional>

namespace kovra {

// Text, caret and selection of the field.
struct EstadoNumEdit {
  QString texto;
  int cursor = 0;
  int inicioSelecao = 0;
  int tamanhoSelecao = 0;
  bool operator==(const EstadoNumEdit&) const = default;
};

enum class AcaoTecla {
  Padrao,     // the edit's own handling (Backspace, copy, paste, cut, keys that are not characters)
  Aplicar,    // the field becomes `estado`
  Recusar,    // dropped with a beep
};

struct DecisaoTecla {
  AcaoTecla acao = AcaoTecla::Padrao;
  EstadoNumEdit estado;
};

// Control characters the rules know by name.
inline constexpr QChar TeclaBackspace = QChar(8);
inline constexpr QChar TeclaCtrlC = QChar(3);
inline constexpr QChar TeclaCtrlV = QChar(22);
inline constexpr QChar TeclaCtrlX = QChar(24);

// What one typed character does to the field, given the number of decimals and the decimal
// separator of the regional settings. "," and "." both stand for the separator.
DecisaoTecla decidirTeclaNumEdit(const EstadoNumEdit& antes, QChar tecla, int decimais, QChar separador);

// The value of a text: its digits and first decimal separator, in order, every other character
// ignored; negative when the text begins with "-" and some digit was kept; 0 without digits.
double valorTextoNumEdit(const QString& texto, QChar separador);
// The same number as exact text with "." as separator ("-12.5", "0" without digits).
QString numeroTextoNumEdit(const QString& texto, QChar separador);
// The value in fixed notation with `decimais` decimals and the given separator, no thousands.
QString textoFixoNumEdit(double valor, int decimais, QChar separador);
// The value in number notation: thousands separators ("." with a decimal comma, "," otherwise).
QString textoComMilharNumEdit(double valor, int decimais, QChar separador);
// Whether a value is outside the range (both limits 0 means no range).
bool foraDaFaixaNumEdit(double valor, double minimo, double maximo);

class TNumEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TNumEdit(QWidget* pai = nullptr);

  double Value() const;
  void setValue(double valor);
  // The value as exact text with "." as separator (for NUMERIC parameters).
  QString valorExato() const;

  int Decimals() const { return m_decimais; }
  void setDecimals(int decimais);
  bool ShowSeparator() const { return m_mostrarMilhar; }
  void setShowSeparator(bool mostrar);
  double MaxValue = 0;
  double MinValue = 0;
  // Called when the field is left with a value outside the range (a beep when not set).
  std::function<void(TNumEdit*)> OnOutOfRange;

  // The decimal separator (the regional settings' one unless set).
  QChar separador() const { return m_separador; }
  void setSeparador(QChar s);

  // The text the field paints when it is not focused.
  QString textoExibido() const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void digitar(QKeyEvent* e);
  int m_decimais = 2;
  bool m_mostrarMilhar = true;
  QChar m_separador;
  bool m_selecionarAoSoltar = false;
};

}  // namespace kovra
