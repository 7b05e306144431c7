// Brazilian number and date formatting with the ERP's display masks.
#include <gtest/gtest.h>

#include "forms/Formatacao.h"
#include "foundation/Erros.h"

using namespace kovra;

// Each case formats an exact decimal given as text, so no binary rounding enters before the mask
// is applied.
TEST(Formatacao, MasksOnExactDecimalText) {
  struct Caso {
    const char* valor;
    const char* mascara;
    const char* esperado;
  };
  // Mask rules shown by the cases: a ',' before the decimal point turns on thousands grouping, '0'
  // forces a digit, '#' shows one only when it matters ("#####" gives nothing for zero), quoted
  // text is literal, and ';' separates positive, negative and zero sections. An empty mask gives
  // the shortest plain form. For example, "999.995" with two decimals rounds to 1000.00, which is
  // grouped as "1.000,00".
  const Caso casos[] = {
      {"1010", "###,###,##0.000", "1.010,000"},
      {"1010.5", ",0.000", "1.010,500"},
      {"1234567.891", "##,###,##0.000", "1.234.567,891"},
      {"1234567890.5", "#,###,###,##0.00", "1.234.567.890,50"},
      {"0", "###,###,##0.000", "0,000"},
      {"-1234.5678", ",0.000", "-1.234,568"},
      {"0.0005", ",0.000", "0,001"},      // half away from zero
      {"-0.0005", ",0.000", "-0,001"},
      {"-0.0004", ",0.000", "0,000"},     // no sign on a zero
      {"12.345", "######0.00", "12,35"},
      {"12.344999", "######0.00", "12,34"},
      {"1234567.2", "######0.00", "1234567,20"},
      {"999.995", "###,###,##0.00", "1.000,00"},  // carry across the thousands
      {"0", "#####", ""},
      {"37", "#####", "37"},
      {"12345", "##,##0", "12.345"},
      {"12.3", "#000.0", "012,3"},
      {"1.5", "#000.000", "001,500"},
      {"1.5", "###0.000", "1,500"},
      {"0.5", "0.00", "0,50"},
      {"2.5", "0", "3"},
      {"123", "0000000", "0000123"},
      {"4.5", ",0", "5"},
      {"1234.56", ",0.0", "1.234,6"},
      {"0.5", "#.##", ",5"},
      {"1.50", "0.0#", "1,5"},
      {"1.567", "0.0#", "1,57"},
      {"1010.500", "", "1010,5"},
      {"-0.000", "", "0"},
      {"5", "0.00 'kg'", "5,00 kg"},
      {"-5", "0.00;(0.00)", "(5,00)"},
      {"0.001", "0.00;-0.00;'zero'", "zero"},
      {"1.2E3", "0.0", "1200,0"},
      {"  +7.25 ", "0.0", "7,3"},
      {"1234", "Total:,0", "Total:1.234"},
      {"1.5", "0.00##", "1,50"},
      {"1.23456", "0.00##", "1,2346"},
      {"1234.5", "#,##0.00", "1.234,50"},
      {"0", "#,##0.00", "0,00"},
      {"5.5", "#000.00", "005,50"},
      {"12.3456", "###0.000", "12,346"},
      {"0", "##,##0", "0"},
      {"123", "00000000000", "00000000123"},
      {"1010", "###,###,##0.00", "1.010,00"},
      {"7", "000", "007"},
      {"007.10", "0.00", "7,10"},
      {".5", "0.00", "0,50"},
      {"5.", "0.00", "5,00"},
      {"-.25", "0.0", "-0,3"},
      {"-0.50", "0.00;(0.00)", "(0,50)"},
      {"0.000", "0.00;-0.00;'zero'", "zero"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(formatarNumero(QString::fromUtf8(c.valor), QString::fromUtf8(c.mascara)), QString::fromUtf8(c.esperado))
        << c.valor << " " << c.mascara;
  // Each of these texts must throw Erro instead of formatting: empty or blank, a lone point or
  // sign, two points, a comma as the decimal mark, trailing letters, and the last entry.
  for (const char* invalido : {"", " ", ".", "+", "-.", "1.2.3", "1,5", "12a", "\xef\xbc\x91\xef\xbc\x92"})
    EXPECT_THROW(formatarNumero(QString::fromUtf8(invalido), QStringLiteral("0.00")), Erro) << invalido;
}

TEST(Formatacao, NumbersIntegersScaledAndVariants) {
  EXPECT_EQ(formatarNumero(1.005, ",0.00"), "1,01");  // by its shortest text, not its binary noise
  // 0.1 + 0.2 is 0.30000000000000004 as a double; at two decimals it is shown as 0,30.
  EXPECT_EQ(formatarNumero(0.1 + 0.2, "0.00"), "0,30");
  EXPECT_EQ(formatarNumero(1010, ",0.000"), "1.010,000");
  // The minus sign stays outside the zero padding: -25 with "00000" gives "-00025".
  EXPECT_EQ(formatarNumero(qint64(-25), "00000"), "-00025");
  // formatarEscalado takes an integer and a count of decimals: 1010500 with 3 is 1010.500, and -5
  // with 3 is -0.005.
  EXPECT_EQ(formatarEscalado(1010500, 3, ",0.000"), "1.010,500");
  EXPECT_EQ(formatarEscalado(-5, 3, ",0.000"), "-0,005");
  // A null variant gives an empty string.
  EXPECT_EQ(formatarValor(QVariant(), ",0.000"), "");
  EXPECT_EQ(formatarValor(QVariant(QStringLiteral("1010.500")), ",0.000"), "1.010,500");
  // A date-time without a mask shows only the date, as DD/MM/YYYY.
  EXPECT_EQ(formatarValor(QVariant(QDateTime(QDate(2026, 3, 5), QTime(14, 2)))), "05/03/2026");
  EXPECT_EQ(formatarValor(QVariant(QStringLiteral("NENHUMA"))), "NENHUMA");
  EXPECT_EQ(formatarValor(QVariant(QStringLiteral("000124"))), "000124");  // a code, not a number
  EXPECT_EQ(formatarDataHora(QDateTime(QDate(2026, 3, 5), QTime(14, 2, 9))), "05/03/2026 14:02:09");
  EXPECT_THROW(formatarNumero(QStringLiteral("12a"), "0.00"), Erro);
  EXPECT_THROW(formatarNumero(QStringLiteral(""), "0.00"), Erro);
}

// lerData accepts day/month/four-digit year with surrounding blanks and checks the calendar; ISO
// form, two-digit years, dashes, 31/02 and trailing text give no value.
TEST(Formatacao, TypedDatesAndNumbers) {
  EXPECT_EQ(lerData("05/03/2026"), QDate(2026, 3, 5));
  EXPECT_EQ(lerData(" 5/3/2026 "), QDate(2026, 3, 5));
  for (const char* invalida : {"31/02/2026", "2026-03-05", "05/03/26", "05-03-2026", "", "05/03/2026'--"})
    EXPECT_FALSE(lerData(invalida).has_value()) << invalida;

  // lerNumero accepts '.' as a thousands separator with ',' decimals, or a plain '.' decimal
  // without grouping, and returns normalized text with leading and trailing zeros dropped:
  // "1.010,5" and "1010,50" both give "1010.5".
  const QList<QPair<QString, QString>> validos = {
      {"1.010,5", "1010.5"}, {"1010,50", "1010.5"}, {"1010.5", "1010.5"}, {"10", "10"},
      {"-0,50", "-0.5"},     {",5", "0.5"},         {"007", "7"},         {"1.234.567,1", "1234567.1"}};
  for (const auto& [texto, esperado] : validos) EXPECT_EQ(lerNumero(texto), esperado) << texto.toStdString();
  // Refused inputs: letters, a group of two digits such as "1.01", several commas, empty text, a
  // lone sign, exponents and hex.
  for (const char* invalido : {"abc", "1; DROP TABLE x", "1.01.0", "1,2,3", "1.01,5", "", "-", "1e5", "0x10"})
    EXPECT_FALSE(lerNumero(QString::fromUtf8(invalido)).has_value()) << invalido;
}
