// Input components: the typing rules of TNumEdit on a table of cases, its value and display, and
// the styles of TLabel3D.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "forms/Label3D.h"
#include "forms/NumEdit.h"

using namespace kovra;

namespace {

// "|" marks the caret, "[...]" a selection (the caret at its end).
EstadoNumEdit estado(QString s) {
  EstadoNumEdit e;
  const int ab = int(s.indexOf('['));
  if (ab >= 0) {
    const int fe = int(s.indexOf(']'));
    e.inicioSelecao = ab;
    e.tamanhoSelecao = fe - ab - 1;
    s.remove(fe, 1);
    s.remove(ab, 1);
    e.cursor = ab + e.tamanhoSelecao;
  } else {
    e.cursor = int(s.indexOf('|'));
    s.remove(e.cursor, 1);
    e.inicioSelecao = e.cursor;
  }
  e.texto = s;
  return e;
}

QString mostrar(const EstadoNumEdit& e) {
  QString s = e.texto;
  if (e.tamanhoSelecao > 0) {
    s.insert(e.inicioSelecao + e.tamanhoSelecao, ']');
    s.insert(e.inicioSelecao, '[');
  } else {
    s.insert(e.cursor, '|');
  }
  return s;
}

struct Caso {
  const char* antes;
  char tecla;
  int decimais;
  char separador;
  const char* depois;  // "BEEP" when refused, "PADRAO" when left to the edit
};

TEST(NumEditDigitacao, TableOfCases) {
  const Caso casos[] = {
      // Comma or point: both are the separator.
      {"12|", ',', 2, ',', "12,|"},
      {"12|", '.', 2, ',', "12,|"},
      {"12|", ',', 2, '.', "12.|"},
      {"12,|", '5', 2, ',', "12,5|"},
      // Separator with decimals 0: refused.
      {"12|", ',', 0, ',', "BEEP"},
      {"12|", '.', 0, '.', "BEEP"},
      // A separator already there: the caret jumps behind it.
      {"1|2,50", ',', 2, ',', "12,|50"},
      {"12,5|0", '.', 2, ',', "12,|50"},
      // Wholly selected: the separator replaces everything.
      {"[12,50]", ',', 2, ',', ",|"},
      // More than `decimais` characters behind the caret are cut before the separator goes in.
      {"1|2345", ',', 2, ',', "1,|23"},
      {"12|34", ',', 2, ',', "12,|34"},
      {"|1234", ',', 3, ',', ",|123"},
      // Sign toggling keeps the caret's distance from the end.
      {"7|", '-', 2, ',', "-7|"},
      {"-7|", '-', 2, ',', "7|"},
      {"1|2,50", '-', 2, ',', "-1|2,50"},
      {"-1|2,50", '-', 2, ',', "1|2,50"},
      {"0,0|0", '-', 2, ',', "0,0|0"},  // zero unchanged
      {"|", '-', 2, ',', "-|"},          // empty: typed
      {"[7,00]", '-', 2, ',', "-|"},     // wholly selected: replaces
      {"1[2,5]0", '-', 2, ',', "-12,5|0"},  // a partial selection still toggles
      // Nothing before the sign of a negative number, except "-".
      {"|-7", '5', 2, ',', "BEEP"},
      {"|-7", ',', 2, ',', "BEEP"},
      {"|-7", '-', 2, ',', "|7"},
      {"[-7]", '5', 2, ',', "5|"},
      // Overwrite behind a full set of decimals; at the very end refused.
      {"1,25|", '7', 2, ',', "BEEP"},
      {"1,2|5", '7', 2, ',', "1,27|"},
      {"1,|25", '7', 2, ',', "1,7|2"},
      {"1,2|", '7', 2, ',', "1,27|"},
      {"1,[25]", '7', 2, ',', "1,7|"},
      {"1|,25", '7', 2, ',', "17|,25"},
      // Only digits, "-", the separator and the editing characters.
      {"12|", 'a', 2, ',', "BEEP"},
      {"12|", ' ', 2, ',', "BEEP"},
      {"12|", '+', 2, ',', "BEEP"},
      {"12|", 8, 2, ',', "PADRAO"},
      {"12|", 3, 2, ',', "PADRAO"},
      {"12|", 22, 2, ',', "PADRAO"},
      {"12|", 24, 2, ',', "PADRAO"},
      {"|-7", 8, 2, ',', "PADRAO"},
  };
  for (const auto& c : casos) {
    const auto d = decidirTeclaNumEdit(estado(QString::fromUtf8(c.antes)), QChar(c.tecla), c.decimais,
                                       QChar(c.separador));
    QString obtido = d.acao == AcaoTecla::Recusar ? QStringLiteral("BEEP")
                     : d.acao == AcaoTecla::Padrao ? QStringLiteral("PADRAO")
                                                   : mostrar(d.estado);
    EXPECT_EQ(obtido.toStdString(), c.depois)
        << c.antes << " + '" << (c.tecla >= 32 ? std::string(1, c.tecla) : std::to_string(c.tecla)) << "' dec "
        << c.decimais << " sep " << c.separador;
  }
}

TEST(NumEditValor, ReadingTheText) {
  const struct {
    const char* texto;
    char sep;
    const char* numero;
  } casos[] = {{"-", ',', "0"},        {"", ',', "0"},          {"12,5", ',', "12.5"},  {"1.234,56", ',', "1234.56"},
               {"-7", ',', "-7"},      {"a1b2", ',', "12"},     {"1,2,3", ',', "1.23"}, {"-,5", ',', "-0.5"},
               {"12.5", '.', "12.5"},  {"1,234.5", '.', "1234.5"}, {"-x", ',', "0"}};
  for (const auto& c : casos)
    EXPECT_EQ(numeroTextoNumEdit(c.texto, QChar(c.sep)).toStdString(), c.numero) << c.texto;
  EXPECT_EQ(valorTextoNumEdit("-", ','), 0.0);
  EXPECT_FALSE(std::signbit(valorTextoNumEdit("-0,00", ',')));
  EXPECT_EQ(textoFixoNumEdit(12.5, 2, ','), "12,50");
  EXPECT_EQ(textoFixoNumEdit(-0.001, 2, ','), "0,00");
  EXPECT_EQ(textoComMilharNumEdit(1234567.5, 3, ','), "1.234.567,500");
  EXPECT_EQ(textoComMilharNumEdit(-1234.5, 2, '.'), "-1,234.50");
  EXPECT_EQ(textoComMilharNumEdit(999, 0, ','), "999");
  EXPECT_FALSE(foraDaFaixaNumEdit(-5, 0, 0));
  EXPECT_TRUE(foraDaFaixaNumEdit(11, 1, 10));
  EXPECT_TRUE(foraDaFaixaNumEdit(0.5, 1, 10));
  EXPECT_FALSE(foraDaFaixaNumEdit(10, 1, 10));
}

// The widget applies the rules to real key presses.
TEST(NumEditCampo, TypingIntoTheField) {
  for (char sep : {',', '.'}) {
    for (const char* teclas : {"12,5", "12.5"}) {
      TNumEdit e;
      e.setSeparador(QChar(sep));
      e.show();
      QApplication::setActiveWindow(&e);
      e.setFocus();
      e.selectAll();
      QTest::keyClicks(&e, teclas);
      EXPECT_EQ(e.Value(), 12.5) << teclas << " sep " << sep;
      EXPECT_EQ(e.valorExato(), "12.5");
    }
  }
  TNumEdit e;
  e.setSeparador(',');
  e.setValue(7);
  EXPECT_EQ(e.text(), "7,00");
  e.show();
  QApplication::setActiveWindow(&e);
  e.setFocus();
  e.setCursorPosition(1);
  QTest::keyClick(&e, Qt::Key_Minus);
  EXPECT_EQ(e.Value(), -7);
  QTest::keyClick(&e, Qt::Key_Minus);
  EXPECT_EQ(e.Value(), 7);
  e.setDecimals(0);
  EXPECT_EQ(e.text(), "7");
  e.setCursorPosition(1);
  QTest::keyClick(&e, Qt::Key_Comma);
  EXPECT_EQ(e.text(), "7");
  // Not focused it shows thousands separators; the text itself stays plain.
  e.setDecimals(2);
  e.setValue(1234.5);
  EXPECT_EQ(e.textoExibido(), "1.234,50");
  e.setShowSeparator(false);
  EXPECT_EQ(e.textoExibido(), "1234,50");
  EXPECT_EQ(e.text(), "1234,50");
}

TEST(NumEditCampo, LeavingOutOfRangeKeepsTheFocus) {
  QWidget janela;
  auto campo = new TNumEdit(&janela);
  auto outro = new QLineEdit(&janela);
  outro->move(0, 40);
  campo->MinValue = 1;
  campo->MaxValue = 10;
  int chamadas = 0;
  campo->OnOutOfRange = [&](TNumEdit*) { ++chamadas; };
  janela.show();
  QApplication::setActiveWindow(&janela);
  (void)QTest::qWaitForWindowActive(&janela);
  campo->setFocus();
  campo->setValue(11);
  outro->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(chamadas, 1);
  EXPECT_TRUE(campo->hasFocus());
  EXPECT_EQ(campo->selectedText(), campo->text());
  campo->setValue(10);
  outro->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(chamadas, 1);
  EXPECT_TRUE(outro->hasFocus());
}

TEST(Label3D, StylesDepthsAndColours) {
  TLabel3D l("<F2>");
  EXPECT_EQ(l.DepthHigh, 1);
  EXPECT_EQ(l.DepthShadow, 1);
  EXPECT_EQ(l.palette().color(QPalette::WindowText), QColor(Qt::gray));
  l.setStyle3D(TLabel3D::lsFloating);  // raised -> floating: no swap
  EXPECT_EQ(l.DepthShadow, 5);
  EXPECT_EQ(l.DepthHigh, 0);
  EXPECT_EQ(l.ColorHigh, QColor(Qt::white));
  l.setStyle3D(TLabel3D::lsLowered);  // swap
  EXPECT_EQ(l.ColorHigh, QColor(Qt::black));
  EXPECT_EQ(l.ColorShadow, QColor(Qt::white));
  EXPECT_EQ(l.DepthShadow, 1);
  l.setStyle3D(TLabel3D::lsRaised);  // swap back
  EXPECT_EQ(l.ColorHigh, QColor(Qt::white));
  const QSize s = l.sizeHint();
  EXPECT_EQ(s.width(), QFontMetrics(l.font()).boundingRect(QRect(0, 0, 10000, 10000), 0, "<F2>").width() + 1);
  TLabel3D acel("&Lote");
  EXPECT_EQ(acel.textoDesenhado(), "Lote");
  QImage img(l.size(), QImage::Format_ARGB32);
  l.render(&img);  // painting runs
}

}  // namespace
