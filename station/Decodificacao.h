#pragma once
// Label barcodes, as plain functions over plain data (no database, no screen): the kind of a label
// by its first character, the barcode layouts by length (kovra_pcp.parametro_codigo_barras and its
// items, read once per station), the box number cut out of a raw label, the fields of a label, the
// traceability ("R") label, pallet ids, and the check that a reading is text at all.
//
// A layout has one header per barcode length (CAMPO_CHAVE) and one item per field
// (COLUNA_RELACIONADA) with its first character POSICAO (from 1) and its length QTD_DIGITOS. A
// field whose item is missing reads as position 0 and length 0.
#include <QDate>
#include <QHash>
#include <QString>
#include <optional>

#include "devices/Peso.h"
#include "station/MensagensEstacao.h"

namespace kovra {

namespace CampoLayout {
inline const QString NumeroCaixa = QStringLiteral("NUMERO_CAIXA");
inline const QString CodigoFabrica = QStringLiteral("CODIGO_FABRICA");
inline const QString Quantidade = QStringLiteral("QUANTIDADE");
inline const QString Ean13 = QStringLiteral("EAN13");
inline const QString PesoLiquido = QStringLiteral("PESO_LIQUIDO");
inline const QString NumeroDecimais = QStringLiteral("NUMERO_DECIMAIS");
inline const QString DataProducao = QStringLiteral("DATA_PRODUCAO");
inline const QString CodigoProduto = QStringLiteral("CODIGO_PRODUTO");
}  // namespace CampoLayout

// The label kind, by the first character of the trimmed, upper-cased barcode.
enum class TipoEtiqueta { Caixa, Pallet, Rastreabilidade, Gancheira };
TipoEtiqueta tipoEtiqueta(const QString& codigo);

// The longest reading taken as a label; anything longer is not a label.
inline constexpr int TamanhoMaximoEtiqueta = 128;
// Whether a reading can be a label at all: printable ASCII only (barcode symbologies carry no
// other characters) and not longer than TamanhoMaximoEtiqueta. Binary noise from a reader fails.
bool textoDeEtiqueta(const QString& leitura);
// The reading as it may be written to a text column: characters that are not printable ASCII as
// "\xNN" (never a NUL that the database would refuse), cut at 4 × TamanhoMaximoEtiqueta.
QString textoParaRegistro(const QString& leitura);

struct ItemLayout {
  int posicao = 0;
  int digitos = 0;
  bool existe() const { return posicao > 0 && digitos > 0; }
};

// One barcode length: its items by field name (upper case).
struct LayoutCodigoBarras {
  int chave = 0;
  QHash<QString, ItemLayout> itens;
  // The item of a field; position 0 and length 0 when the layout has none.
  ItemLayout item(const QString& campo) const { return itens.value(campo.toUpper()); }
  bool tem(const QString& campo) const { return itens.contains(campo.toUpper()); }
};

// Every barcode layout, by length.
class LayoutsCodigoBarras {
 public:
  void adicionar(int chave, const QString& campo, int posicao, int digitos);
  // The layout of a length (LocalizaParametros without a field); null when the length has no item.
  const LayoutCodigoBarras* doTamanho(int tamanho) const;
  // One item of a length (LocalizaParametros with a field).
  ItemLayout item(int tamanho, const QString& campo) const;
  bool vazio() const { return m_porTamanho.isEmpty(); }
  int quantidade() const { return int(m_porTamanho.size()); }

 private:
  QHash<int, LayoutCodigoBarras> m_porTamanho;
};

// The characters of `codigo` from `item.posicao` (counted from 1; a position before the first
// character counts from the first), `item.digitos` long. Empty for a length of 0 or less.
QString cortar(const QString& codigo, ItemLayout item);

// A value or the refusal of the reading that needed it.
template <class T>
struct Resultado {
  std::optional<T> valor;
  std::optional<Recusa> recusa;
  bool ok() const { return valor.has_value(); }
};

// The box number of a raw label at intake: the NUMERO_CAIXA item of the layout for the raw
// label's length. A length without that item is refused with the missing-layout message (key =
// the length, field = NUMERO_CAIXA): a label of a length without layout never goes further.
Resultado<QString> cortarNumeroCaixa(const QString& codigo, const LayoutsCodigoBarras& layouts);

// The fields of a label, decoded with the layout of its own length.
struct EtiquetaDecodificada {
  QString codigo;  // the trimmed code that was decoded
  // NUMERO_CAIXA, extended by the CODIGO_FABRICA length when the company prints its plant code.
  Resultado<QString> numeroCaixa;
  int banda = 1;             // character 15 as a number; 1 when it is not a number
  double quantidade = 1;     // QUANTIDADE when its item has a position and a length; never below 1
  QString ean;               // EAN13 (empty without an item)
  QString codigoProduto;     // CODIGO_PRODUTO (empty without an item)
  int fabrica = 0;           // CODIGO_FABRICA as a number (0 when not numeric)
  int decimais = 2;          // NUMERO_DECIMAIS, 2 when the item has no position
  Resultado<Peso> pesoLiquido;    // for a box that is not in stock
  Resultado<QDate> dataProducao;  // YYMMDD; the server date when the layout has no such field
};

// The whole decoding of a label (the acceptance routine's field decoding). `recusa` is set when
// the label's length has no layout; the fields then stay empty. `hoje` is the server date used
// when the layout has no production date.
struct Decodificacao {
  std::optional<Recusa> recusa;
  EtiquetaDecodificada campos;
};
Decodificacao decodificarEtiqueta(const QString& codigo, const LayoutsCodigoBarras& layouts, bool imprimeEmpresa,
                                  const QDate& hoje);

// Net weight from its fields: digits ÷ 10^decimals, or digits ÷ 10 for plant 90 with 1 or 2
// decimals. Digits that are not a plain number, decimals outside 0..9 or an overflow give
// "Peso do produto inválido !"; a weight of 0 gives "Peso do produto deve ser maior que zero !".
Resultado<Peso> pesoDaEtiqueta(const QString& digitos, int fabrica, const QString& textoDecimais,
                               bool temItemDecimais);
// Production date from six characters YYMMDD (a part that is not a number reads 1, years are
// 20YY); an impossible date gives "Data inválida !".
Resultado<QDate> dataDaEtiqueta(const QString& aammdd);

// A traceability label: "R", the slaughter record in characters 2 to 14, the side in character
// 15 ("A" or "1" = 1, "B" or "2" = 2) and the piece type in character 16.
struct EtiquetaRastreabilidade {
  qint64 registroAbate = 0;
  int banda = 0;
  int tipoPeca = 0;
};
std::optional<EtiquetaRastreabilidade> decodificarRastreabilidade(const QString& codigo);

// Pallet ids: characters 2 to 15 for the pallet reading, every character after the "P" for the
// hook-rail pallet reading. Anything but digits, or more digits than an id has, is no pallet.
std::optional<qint64> idPallet(const QString& codigo);
std::optional<qint64> idPalletTendal(const QString& codigo);
// A number made of digits only (at most 18 of them); empty otherwise.
std::optional<qint64> numeroDeDigitos(const QString& texto);

}  // namespace kovra
