/*
 * Decodes raw label readings into typed fields with no database or screen. A layout table keyed by
 * barcode length is filled by adicionar; every cut then looks up the trimmed reading's own length
 * and slices it with cortar. Numeric fields go through numeroDeDigitos, which takes ASCII digits
 * only. Failures come back as a Recusa inside each Resultado, so one label can carry a good box
 * number beside a refused weight.
 */
#include "station/Decodificacao.h"

namespace kovra {

// A blank code has no first character and falls through to Caixa; lower-case prefixes count
// because of the upper-casing.
TipoEtiqueta tipoEtiqueta(const QString& codigo) {
  const QString c = codigo.trimmed().toUpper();
  if (c.startsWith('P')) return TipoEtiqueta::Pallet;
  if (c.startsWith('R')) return TipoEtiqueta::Rastreabilidade;
  if (c.startsWith('G')) return TipoEtiqueta::Gancheira;
  return TipoEtiqueta::Caixa;
}

// An empty reading passes; a tab (0x09), or any character above 0x7E such as an accented letter,
// fails.
bool textoDeEtiqueta(const QString& leitura) {
  if (leitura.size() > TamanhoMaximoEtiqueta) return false;
  for (QChar c : leitura)
    if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
  return true;
}

// Escapes use at least two lower-case hex digits, so a tab becomes \x09. An escape can overshoot
// the limit, hence the final cut: 510 characters plus a four-character escape give 514, cut to
// 512.
QString textoParaRegistro(const QString& leitura) {
  QString s;
  const int limite = 4 * TamanhoMaximoEtiqueta;
  for (QChar c : leitura) {
    if (s.size() >= limite) break;
    const ushort u = c.unicode();
    if (u >= 0x20 && u <= 0x7E) s += c;
    else s += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
  }
  return s.left(limite);
}

// operator[] creates the length's layout on first use; a field added twice keeps only its last
// position and length.
void LayoutsCodigoBarras::adicionar(int chave, const QString& campo, int posicao, int digitos) {
  LayoutCodigoBarras& l = m_porTamanho[chave];
  l.chave = chave;
  l.itens.insert(campo.trimmed().toUpper(), ItemLayout{posicao, digitos});
}

// The pointer points into the hash, so it stays valid only while no layout is added.
const LayoutCodigoBarras* LayoutsCodigoBarras::doTamanho(int tamanho) const {
  const auto i = m_porTamanho.constFind(tamanho);
  return i == m_porTamanho.cend() || i->itens.isEmpty() ? nullptr : &*i;
}

ItemLayout LayoutsCodigoBarras::item(int tamanho, const QString& campo) const {
  const LayoutCodigoBarras* l = doTamanho(tamanho);
  return l ? l->item(campo) : ItemLayout{};
}

// mid stops at the end of the code, so the result can be shorter than digitos: code 12345 with
// position 4 and length 5 gives 45.
QString cortar(const QString& codigo, ItemLayout item) {
  if (item.digitos <= 0) return {};
  const int inicio = item.posicao < 1 ? 0 : item.posicao - 1;
  if (inicio >= codigo.size()) return {};
  return codigo.mid(inicio, item.digitos);
}

namespace {
Recusa recusaFaltaLayout(int chave, const QString& campo) {
  return Recusa{MensagemEstacao::faltaLayout(chave, campo), 19};
}
bool soDigitos(const QString& t) {
  if (t.isEmpty()) return false;
  for (QChar c : t)
    if (c < '0' || c > '9') return false;
  return true;
}
}  // namespace

// Eighteen digits always fit a qint64; leading zeros are fine (007 gives 7), while signs and
// spaces give nothing.
std::optional<qint64> numeroDeDigitos(const QString& texto) {
  if (!soDigitos(texto) || texto.size() > 18) return std::nullopt;
  return texto.toLongLong();
}

Resultado<QString> cortarNumeroCaixa(const QString& codigo, const LayoutsCodigoBarras& layouts) {
  const QString c = codigo.trimmed();
  const ItemLayout item = layouts.item(int(c.size()), CampoLayout::NumeroCaixa);
  if (!item.existe()) return {std::nullopt, recusaFaltaLayout(int(c.size()), CampoLayout::NumeroCaixa)};
  const QString numero = cortar(c, item);
  if (numero.size() < item.digitos) return {std::nullopt, Recusa{MensagemEstacao::CodigoInvalido, 28}};
  return {numero, std::nullopt};
}

Resultado<Peso> pesoDaEtiqueta(const QString& digitos, int fabrica, const QString& textoDecimais,
                               bool temItemDecimais) {
  const Resultado<Peso> invalido{std::nullopt, Recusa{MensagemEstacao::PesoInvalido, 28}};
  int decimais = 2;
  if (temItemDecimais) {
    const auto d = numeroDeDigitos(textoDecimais);
    if (!d || *d > Peso::CasasMaximas) return invalido;
    decimais = int(*d);
  }
  const auto unidades = numeroDeDigitos(digitos);
  if (!unidades) return invalido;
  // With plant 90, a declared 1 or 2 decimals is replaced by 1: digits 001250 give 12.50 kg
  // elsewhere with 2 decimals, but 125.0 kg here.
  const std::optional<Peso> p = (fabrica == 90 && (decimais == 1 || decimais == 2))
                                    ? Peso::deUnidades(*unidades, 1)
                                    : Peso::deUnidades(*unidades, decimais);
  if (!p) return invalido;
  if (p->zero()) return {std::nullopt, Recusa{MensagemEstacao::PesoZero, 26}};
  return {*p, std::nullopt};
}

Resultado<QDate> dataDaEtiqueta(const QString& aammdd) {
  // mid of a short input returns fewer characters and a non-numeric part reads 1, so 2403 gives
  // 2024-03-01, while 240231 is refused as 31 February.
  auto parte = [&](int i) {
    const auto n = numeroDeDigitos(aammdd.mid(i, 2));
    return n ? int(*n) : 1;
  };
  const QDate d(2000 + parte(0), parte(2), parte(4));
  if (!d.isValid()) return {std::nullopt, Recusa{MensagemEstacao::DataInvalida, 28}};
  return {d, std::nullopt};
}

Decodificacao decodificarEtiqueta(const QString& codigo, const LayoutsCodigoBarras& layouts, bool imprimeEmpresa,
                                  const QDate& hoje) {
  Decodificacao r;
  EtiquetaDecodificada& e = r.campos;
  e.codigo = codigo.trimmed();
  const int tamanho = int(e.codigo.size());
  const LayoutCodigoBarras* l = layouts.doTamanho(tamanho);
  const ItemLayout itemCaixa = l ? l->item(CampoLayout::NumeroCaixa) : ItemLayout{};
  // The missing-layout refusal goes both to the whole decoding and to the box-number field; every
  // other field keeps its default.
  if (!l || !itemCaixa.existe()) {
    r.recusa = recusaFaltaLayout(tamanho, CampoLayout::NumeroCaixa);
    e.numeroCaixa.recusa = r.recusa;
    return r;
  }
  // Box number, lengthened by the plant code when the company prints it after the number.
  ItemLayout caixa = itemCaixa;
  // A layout without CODIGO_FABRICA adds 0 digits; with a box length of 8 and a plant length of 3,
  // 11 characters are cut.
  if (imprimeEmpresa) caixa.digitos += l->item(CampoLayout::CodigoFabrica).digitos;
  const QString numero = cortar(e.codigo, caixa);
  if (numero.size() < caixa.digitos) e.numeroCaixa.recusa = Recusa{MensagemEstacao::CodigoInvalido, 28};
  else e.numeroCaixa.valor = numero;

  bool ok = false;
  // A digit 0 gives band 0; only a missing or non-numeric character falls back to 1.
  const int banda = e.codigo.mid(14, 1).toInt(&ok);
  e.banda = ok ? banda : 1;

  const ItemLayout qtd = l->item(CampoLayout::Quantidade);
  if (qtd.existe()) {
    const double q = cortar(e.codigo, qtd).toDouble(&ok);
    e.quantidade = ok && q > 0 ? q : 1;
  }
  e.ean = cortar(e.codigo, l->item(CampoLayout::Ean13));
  e.codigoProduto = cortar(e.codigo, l->item(CampoLayout::CodigoProduto));
  const auto fabrica = numeroDeDigitos(cortar(e.codigo, l->item(CampoLayout::CodigoFabrica)));
  e.fabrica = fabrica && *fabrica <= 999999 ? int(*fabrica) : 0;

  const ItemLayout dec = l->item(CampoLayout::NumeroDecimais);
  const QString textoDecimais = cortar(e.codigo, dec);
  // The weight is decoded even when the box number was refused. An item with a position but length
  // 0 yields empty decimals text, which refuses the weight.
  e.pesoLiquido = pesoDaEtiqueta(cortar(e.codigo, l->item(CampoLayout::PesoLiquido)), e.fabrica, textoDecimais,
                                 dec.posicao > 0);
  if (dec.posicao > 0) {
    const auto d = numeroDeDigitos(textoDecimais);
    e.decimais = d && *d <= Peso::CasasMaximas ? int(*d) : e.decimais;
  }

  const ItemLayout data = l->item(CampoLayout::DataProducao);
  // Six characters are taken from the position, whatever the item's length says.
  if (data.posicao > 0) e.dataProducao = dataDaEtiqueta(e.codigo.mid(data.posicao - 1, 6));
  else e.dataProducao = {hoje, std::nullopt};
  return r;
}

std::optional<EtiquetaRastreabilidade> decodificarRastreabilidade(const QString& codigo) {
  const QString c = codigo.trimmed().toUpper();
  // Example: R0000000012345A3 gives record 12345, side 1 and piece type 3.
  if (c.size() != 16 || !c.startsWith('R')) return std::nullopt;
  const auto registro = numeroDeDigitos(c.mid(1, 13));
  const auto peca = numeroDeDigitos(c.mid(15, 1));
  if (!registro || !peca) return std::nullopt;
  const QChar lado = c.at(14);
  int banda = 0;
  if (lado == 'A' || lado == '1') banda = 1;
  else if (lado == 'B' || lado == '2') banda = 2;
  else return std::nullopt;
  return EtiquetaRastreabilidade{*registro, banda, int(*peca)};
}

std::optional<qint64> idPallet(const QString& codigo) {
  // The first character is not checked, and a code shorter than 15 characters simply yields fewer
  // digits.
  return numeroDeDigitos(codigo.trimmed().mid(1, 14));
}

std::optional<qint64> idPalletTendal(const QString& codigo) {
  return numeroDeDigitos(codigo.trimmed().mid(1));
}

}  // namespace kovra
