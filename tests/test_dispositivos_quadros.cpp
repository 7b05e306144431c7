// Scale frames: TBalanca (weight field, stability by character or by repeated readings) and the
// parsers of the fixed models, the routine without stabilisation and the file-based scale.
#include <QDir>
#include <climits>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "devices/Peso.h"
#include "devices/U_RotinaBalanca.h"
#include "devices/Portas.h"
#include "devices/U_RotinaBalancaModelos.h"
#include "devices/U_RotinaBalancaModelos.h"

using namespace kovra;

namespace {
const QString STX = QStringLiteral("\x02");
const QString ETX = QStringLiteral("\x03");

Peso kg(const char* t) { return *Peso::deTexto(QString::fromLatin1(t)); }

// Frame "STX E <7-char field> ETX": stability at 2, weight at 3, 7 characters, 3 decimals.
TBalanca balancaGenerica(int modo, int verificacoes) {
  TBalanca b;
  b.FPosicaoCaracterEstabilizacao = 2;
  b.FCaracterPesoEstavel = QStringLiteral("E");
  b.FPosicaoInicioPeso = 3;
  b.FTamanhoPeso = 7;
  b.FCasasDecimaisPeso = 3;
  b.FUtilizaEstabilizacaoBalanca = qint16(modo);
  b.FQuantidadeVerificacoesPeso = qint16(verificacoes);
  return b;
}
QString quadro(const QString& estab, const QString& campo) { return STX + estab + campo + ETX; }
}  // namespace

TEST(Peso, ExactDecimalArithmetic) {
  EXPECT_EQ(kg("1.234").gramas(), 1234);
  EXPECT_EQ(kg("0,001").gramas(), 1);
  EXPECT_EQ((kg("0.1") + kg("0.2")), kg("0.3"));  // what doubles get wrong
  EXPECT_EQ(kg("12.3455").texto(3), "12.346");    // half to even
  EXPECT_EQ(kg("12.3445").texto(3), "12.344");
  EXPECT_EQ((kg("1") - kg("2.5")).texto(3), "-1.500");
  EXPECT_EQ(kg("1234.5").textoBr(3), "1234,500");
  EXPECT_FALSE(Peso::deTexto("1.2.3"));
  EXPECT_FALSE(Peso::deTexto("99999999999"));  // does not fit in nanograms
  EXPECT_FALSE(Peso::deTexto("0.0000000001"));  // ten decimals
}

TEST(TBalancaPeso, WeightFieldTable) {
  struct Caso {
    const char* campo;
    int casas;
    const char* esperado;  // weight after a previous reading of 9.999
  };
  const Caso casos[] = {
      {"  1.234", 3, "1.234"},    // dot removed: 1234 / 1000
      {"0001234", 3, "1.234"},
      {"001,234", 3, "1.234"},    // comma removed
      {"1,234.5", 3, "12.345"},   // first comma, then first dot
      {"0123456", 2, "1234.56"},
      {"1234567", 0, "1234567"},
      {"1.234.5", 3, "9.999"},    // second dot: previous weight
      {"  -0012", 3, "9.999"},    // sign: previous weight, never negative
      {"  12 34", 3, "9.999"},    // blank between digits
      {"   ABC ", 3, "9.999"},
      {"       ", 3, "9.999"},    // nothing to convert
  };
  for (const auto& c : casos) {
    TBalanca b = balancaGenerica(1, 0);
    b.FCasasDecimaisPeso = qint16(c.casas);
    b.processarString(quadro("E", "0009999"));
    b.FCasasDecimaisPeso = qint16(c.casas);
    b.FPesoAnterior = kg("9.999");
    b.processarString(quadro("E", QString::fromLatin1(c.campo)));
    EXPECT_EQ(b.FPeso, kg(c.esperado)) << c.campo;
  }
  // A field that runs past the end is shorter, and still read.
  TBalanca b = balancaGenerica(1, 0);
  b.processarString(STX + "E  1.2");
  EXPECT_EQ(b.FPeso, kg("0.012"));
}

TEST(TBalancaEstabilidade, ByCharacter) {
  TBalanca b = balancaGenerica(1, 0);
  b.processarString(quadro("E", "0001234"));
  EXPECT_TRUE(b.FPesoEstavel);
  EXPECT_EQ(b.FPeso.gramas(), 1234);
  b.processarString(quadro("M", "0001300"));
  EXPECT_FALSE(b.FPesoEstavel);
  EXPECT_EQ(b.FPeso.gramas(), 1300);
  // A position past the end gives an empty character, which equals an empty stable character.
  b.FPosicaoCaracterEstabilizacao = 40;
  EXPECT_FALSE((b.processarString(quadro("E", "0001300")), b.FPesoEstavel));
  b.FCaracterPesoEstavel.clear();
  b.processarString(quadro("E", "0001300"));
  EXPECT_TRUE(b.FPesoEstavel);
}

TEST(TBalancaEstabilidade, ByRepeatedReadings) {
  // Mode 0 with a count of 3: the fourth equal reading in a row is the first stable one.
  TBalanca b = balancaGenerica(0, 3);
  QList<bool> estaveis;
  QList<int> contagens;
  for (int i = 0; i < 5; ++i) {
    b.processarString(quadro("M", "0002500"));
    estaveis << b.FPesoEstavel;
    contagens << b.QuantidadeVezesPesoVerificado;
  }
  EXPECT_EQ(estaveis, QList<bool>({false, false, false, true, true}));
  EXPECT_EQ(contagens, QList<int>({0, 1, 2, 3, 4}));
  // Another weight starts the count again.
  b.processarString(quadro("M", "0002501"));
  EXPECT_FALSE(b.FPesoEstavel);
  EXPECT_EQ(b.QuantidadeVezesPesoVerificado, 0);
  // An invalid field repeats the previous weight, and so counts as a repeat.
  b.processarString(quadro("M", "xx"));
  EXPECT_EQ(b.FPeso.gramas(), 2501);
  EXPECT_EQ(b.QuantidadeVezesPesoVerificado, 1);

  // The first reading compares against weight 0: zero readings count from the start.
  TBalanca z = balancaGenerica(0, 1);
  z.processarString(quadro("M", "0000000"));
  EXPECT_TRUE(z.FPesoEstavel);
}

TEST(TBalancaEstabilidade, BothSettingsZeroOrUnknownModeNeverStable) {
  for (auto [modo, verificacoes] : {std::pair{0, 0}, std::pair{2, 0}, std::pair{2, 3}, std::pair{-1, 1}}) {
    TBalanca b = balancaGenerica(modo, verificacoes);
    for (int i = 0; i < 10; ++i) {
      b.processarString(quadro("E", "0001000"));
      EXPECT_FALSE(b.FPesoEstavel) << modo << "/" << verificacoes << " reading " << i;
    }
  }
}

TEST(TBalancaEstabilidade, LeadingLineFeedShiftsOnlyTheStabilityPosition) {
  TBalanca b = balancaGenerica(1, 0);
  // Weight field counted without the line feed: still 1.234; stability position 2 is now STX.
  b.processarString("\n" + quadro("E", "  1.234"));
  EXPECT_EQ(b.FPeso, kg("1.234"));
  EXPECT_FALSE(b.FPesoEstavel);
  b.FPosicaoCaracterEstabilizacao = 3;
  b.processarString("\n" + quadro("E", "  1.234"));
  EXPECT_TRUE(b.FPesoEstavel);
  // CR LF at the end do not disturb the weight.
  b.processarString(quadro("E", "  2.000") + "\r\n");
  EXPECT_EQ(b.FPeso.gramas(), 2000);
}

TEST(TBalancaConfiguracao, CopiesTheSevenSettings) {
  TParametrizacaoPeriferico p;
  p.PosicoesInicioEstab = 2;
  p.CaracterEstab = "E";
  p.PosicoesInicioPeso = 3;
  p.TamanhoString = 6;
  p.NumeroDecimais = 2;
  p.UtilizaEstabilizacaoBalanca = 1;
  p.QuantidadeVerificacaoPeso = 4;
  TBalanca b;
  b.configurar(p);
  b.processarString(STX + "E012345" + ETX);
  EXPECT_EQ(b.FPeso, kg("123.45"));
  EXPECT_TRUE(b.FPesoEstavel);
  EXPECT_EQ(b.divisorDecimais(), 100);
  EXPECT_EQ(b.FQuantidadeVerificacoesPeso, 4);
}

TEST(TextosParametro, ParityAndFlowAsStoredForTheScale) {
  EXPECT_EQ(paridadeDoTexto("Nenhum"), ppNenhum);
  EXPECT_EQ(paridadeDoTexto("par"), ppPar);
  EXPECT_EQ(paridadeDoTexto("Ímpar"), ppImpar);
  EXPECT_EQ(paridadeDoTexto("IMPAR"), ppEspaco);  // without the accent: not recognised
  EXPECT_EQ(paridadeDoTexto("marca"), ppMarca);
  EXPECT_EQ(paridadeDoTexto(""), ppEspaco);
  EXPECT_EQ(controleFluxoDoTexto("hardware"), cfHardware);
  EXPECT_EQ(controleFluxoDoTexto("Software"), cfSoftware);
  EXPECT_EQ(controleFluxoDoTexto("xon"), cfNenhum);
  EXPECT_EQ(SomenteNumeros("a1-2.3 4"), "1234");
  EXPECT_EQ(SubstituirCaractere("1 2 3", ' ', '0'), "10203");
}

// --- Fixed models -----------------------------------------------------------------------------

namespace {
ParametrosQuadro parametrosModelo() {
  ParametrosQuadro p;
  p.CaracterInicio = 2;
  p.CaracterFim = 3;
  p.CaracterEstab = "E";
  p.CaracterOsc = "M";
  p.PosicoesInicioEstab = 2;
  p.PosicoesInicioPeso = 3;
  p.TamanhoString = 6;
  p.NumeroDecimais = 3;
  return p;
}
}  // namespace

TEST(RetornaValor, LastCompletePiece) {
  const struct {
    QString pacote, esperado;
  } casos[] = {
      {STX + "E1" + ETX, STX + "E1" + ETX},
      {"xx" + STX + "E1" + ETX + STX + "E2" + ETX + "yy", STX + "E2" + ETX},
      {ETX + "lixo" + STX + "E3" + ETX, STX + "E3" + ETX},  // an end before the start is dropped
      {STX + "E4" + ETX + STX + "E5", STX + "E4" + ETX},    // the incomplete tail is ignored
      {STX + "E6", ""},
      {"E7" + ETX, ""},
  };
  for (const auto& c : casos) EXPECT_EQ(RetornaValor(STX, ETX, c.pacote), c.esperado) << c.pacote.toStdString();
}

TEST(QuadroLider, WeightNotDividedAndStabilityFromTheFrame) {
  auto p = parametrosModelo();
  auto l = lerQuadroLider(p, "ruido" + STX + "E0012.5" + ETX + STX + "E0013.5" + ETX);
  EXPECT_EQ(l.quadro, STX + "E0013.5" + ETX);
  ASSERT_TRUE(l.peso);
  EXPECT_EQ(*l.peso, kg("13.5"));
  EXPECT_TRUE(l.estavel);
  l = lerQuadroLider(p, STX + "M001,25" + ETX);
  EXPECT_EQ(*l.peso, kg("1.25"));
  EXPECT_FALSE(l.estavel);
  l = lerQuadroLider(p, STX + "E00AB00" + ETX);
  EXPECT_FALSE(l.peso);
  EXPECT_TRUE(lerQuadroLider(p, STX + "E001").quadro.isEmpty());
}

TEST(QuadroToledo, StableAndMotionFields) {
  auto p = parametrosModelo();
  // Frame from two after the start to before the end: "E 012345".
  auto t = lerQuadroToledo(p, STX + "A" + "E 012345" + ETX);
  EXPECT_EQ(t.quadro, "E 012345");
  EXPECT_TRUE(t.campoEstavelTomado);
  EXPECT_TRUE(t.campoEstavelCompleto);
  EXPECT_EQ(*t.pesoEstavel, kg("12.345"));
  EXPECT_FALSE(t.oscilando);
  EXPECT_FALSE(t.pesoOscilacao);

  t = lerQuadroToledo(p, STX + "A" + "M 012400" + ETX);
  EXPECT_TRUE(t.oscilando);
  EXPECT_EQ(*t.pesoOscilacao, kg("12.4"));
  EXPECT_FALSE(t.campoEstavelTomado);

  // A stable field shorter than six characters never enters the window.
  t = lerQuadroToledo(p, STX + "A" + "E 0123" + ETX);
  EXPECT_TRUE(t.campoEstavelTomado);
  EXPECT_FALSE(t.campoEstavelCompleto);
  EXPECT_EQ(*t.pesoEstavel, kg("0.123"));

  // No end after the start: no frame.
  t = lerQuadroToledo(p, ETX + STX + "AE 012345");
  EXPECT_TRUE(t.quadro.isEmpty());
  EXPECT_FALSE(t.campoEstavelTomado);
}

TEST(QuadroDigitron, FixedPositions) {
  auto p = parametrosModelo();
  // The frame keeps the start character.
  auto d = lerQuadroDigitron(p, STX + "E012345" + ETX);
  EXPECT_EQ(d.quadro, STX + "E012345");
  EXPECT_FALSE(d.oscilando);
  EXPECT_FALSE(d.caracterEstabDiferente);
  EXPECT_TRUE(d.campoEstavelCompleto);
  EXPECT_EQ(*d.pesoEstavel, kg("12.345"));

  d = lerQuadroDigitron(p, STX + "M01.300" + ETX);
  EXPECT_TRUE(d.caracterEstabDiferente);
  EXPECT_TRUE(d.oscilando);  // the motion char is in the frame too
  EXPECT_EQ(*d.pesoOscilacao, kg("1.3"));  // only the digits are kept
  EXPECT_FALSE(d.campoEstavelTomado);

  // Stability position elsewhere, stable char inside the frame: both readings are taken.
  d = lerQuadroDigitron(p, STX + "XE12345" + ETX);
  EXPECT_TRUE(d.caracterEstabDiferente);
  EXPECT_FALSE(d.oscilando);
  EXPECT_EQ(*d.pesoOscilacao, kg("12.345"));
  EXPECT_TRUE(d.campoEstavelTomado);

  d = lerQuadroDigitron(p, STX + "E0123" + ETX);
  EXPECT_TRUE(d.campoEstavelTomado);
  EXPECT_FALSE(d.campoEstavelCompleto);
}

// Positions and lengths at the ends of int (a frame routine fed settings that were never
// clamped) read nothing instead of overflowing.
TEST(QuadroModelos, ExtremePositionsReadNothing) {
  for (const int posicao : {INT_MIN, INT_MIN + 1, -1, 0, INT_MAX - 1, INT_MAX}) {
    for (const int tamanho : {INT_MIN, 0, 1, INT_MAX}) {
      ParametrosQuadro p = parametrosModelo();
      p.PosicoesInicioPeso = posicao;
      p.PosicoesInicioEstab = posicao;
      p.TamanhoString = tamanho;
      const auto l = lerQuadroLider(p, STX + "E012345" + ETX);
      EXPECT_FALSE(l.estavel && posicao > 8) << posicao << " " << tamanho;
      const auto d = lerQuadroDigitron(p, STX + "E012345" + ETX);
      EXPECT_LE(d.campoEstavel.size(), 8) << posicao << " " << tamanho;
    }
  }
}

TEST(JanelaPesagem, TwoAndThreeReadings) {
  JanelaPesagem j;
  EXPECT_FALSE(j.iguais2());  // a reset window never looks stable
  j.registrar(kg("10"), 2);
  j.registrar(kg("10"), 2);
  EXPECT_TRUE(j.iguais2());
  EXPECT_EQ(j.contador, 0);

  j.reiniciar();
  for (const char* w : {"10", "10"}) j.registrar(kg(w), 3);
  EXPECT_FALSE(j.iguais3());
  j.registrar(kg("10"), 3);
  EXPECT_TRUE(j.iguais3());
  j.registrar(kg("10.002"), 3);
  EXPECT_FALSE(j.iguais3());
  j.zerar();
  EXPECT_TRUE(j.iguais3());

  // File-based: the first and the third reading; a tenth apart is not still.
  j.reiniciar();
  for (const char* w : {"120.0", "999", "120.0"}) j.registrar(kg(w), 3);
  EXPECT_TRUE(j.iguaisArquivo());
  for (const char* w : {"120.0", "120.0", "120.1"}) j.registrar(kg(w), 3);
  EXPECT_FALSE(j.iguaisArquivo());
}

TEST(JanelaPesagem, ConfirmationRulesOfTheModels) {
  // TOLEDO / DIGITRON: the third equal reading confirms, only above 1 kg net, only on a new weighing.
  struct Caso {
    const char* liquido;
    bool novaPesagem;
    QList<bool> esperado;  // after each of three readings of 25 kg
  };
  const Caso casos[] = {
      {"24", true, {false, false, true}},
      {"1.001", true, {false, false, true}},
      {"1", true, {false, false, false}},  // exactly 1 kg net never confirms
      {"24", false, {false, false, false}},
  };
  for (const auto& c : casos) {
    JanelaPesagem j;
    QList<bool> obtido;
    JanelaPesagem::Decisao d;
    for (int i = 0; i < 3; ++i) obtido << (d = j.tresLeituras(kg("25"), kg(c.liquido), c.novaPesagem)).confirmavel;
    EXPECT_EQ(obtido, c.esperado) << c.liquido << " " << c.novaPesagem;
    if (d.confirmavel) {
      EXPECT_EQ(d.peso, kg("25"));
    }
  }
  // A zero reading stays out of the window.
  JanelaPesagem z;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(z.tresLeituras(Peso{}, kg("5"), true).confirmavel);
  EXPECT_EQ(z.contador, 0);

  // LIDER: two equal readings suffice, with no minimum; below the limit the window starts again.
  JanelaPesagem l;
  EXPECT_FALSE(l.lider(kg("0.4"), kg("0.2"), true).confirmavel);
  auto d = l.lider(kg("0.4"), kg("0.2"), true);
  EXPECT_TRUE(d.confirmavel);
  EXPECT_EQ(d.peso, kg("0.4"));
  EXPECT_FALSE(l.lider(kg("0.1"), kg("0.2"), true).confirmavel);
  EXPECT_EQ(l.nPeso1, kg("1"));  // reset
  EXPECT_FALSE(l.lider(kg("0.4"), kg("0.2"), false).confirmavel);
  EXPECT_FALSE(l.lider(kg("0.4"), kg("0.2"), false).confirmavel);

  // File-based: right after switching on, goods left above the limit show 0 and are not counted.
  JanelaPesagem a;
  bool ligou = true;
  Peso p = kg("80");
  EXPECT_FALSE(a.arquivo(p, kg("5"), ligou).confirmavel);
  EXPECT_EQ(p, Peso{});
  EXPECT_TRUE(ligou);
  EXPECT_EQ(a.contador, 0);
  p = kg("0.5");  // the scale was emptied
  EXPECT_FALSE(a.arquivo(p, kg("5"), ligou).confirmavel);
  EXPECT_FALSE(ligou);
  QList<bool> obtido;
  for (const char* w : {"80", "80", "80"}) {
    p = kg(w);
    obtido << a.arquivo(p, kg("5"), ligou).confirmavel;
  }
  EXPECT_EQ(obtido, QList<bool>({false, false, true}));
  EXPECT_EQ(p, kg("80"));
}

TEST(ArquivoBalanca, CharactersFourToNineInTenths) {
  EXPECT_EQ(*pesoLinhaArquivoBalanca("P: 012345 kg"), kg("1234.5"));
  EXPECT_EQ(*pesoLinhaArquivoBalanca("xxx   15"), kg("1.5"));
  EXPECT_FALSE(pesoLinhaArquivoBalanca("abc"));  // shorter than 4: nothing
  EXPECT_FALSE(pesoLinhaArquivoBalanca("xxxABCDEF"));

  QTemporaryDir dir;
  const QString caminho = dir.filePath("peso.txt");
  for (const auto& [linha, esperado] : {std::pair<QByteArray, std::optional<Peso>>{"000001200\nresto\n", kg("120")},
                                        {"ab\n", std::nullopt}}) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(linha);
    f.close();
    EXPECT_EQ(lerArquivoBalanca(caminho), esperado);
    EXPECT_FALSE(QFile::exists(caminho));  // always deleted
  }
  EXPECT_FALSE(lerArquivoBalanca(caminho));
}
