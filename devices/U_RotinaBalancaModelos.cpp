/*
 * Parses the frames of the fixed scale models and the first line of the file-based scale into
 * optional weights and flags, then keeps the windows of repeated readings that decide when a
 * weighing may be confirmed. The LIDER, TOLEDO and DIGITRON readers share the 1-based helpers pos
 * and copiar, so settings positions count from 1. A caller parses a packet, then hands the weight
 * to the JanelaPesagem method of its model. Each call to that method updates the window and
 * decides again, so the window persists between readings.
 */
#include "devices/U_RotinaBalancaModelos.h"

#include <QFile>
#include <QTextStream>

namespace kovra {

ParametrosQuadro ParametrosQuadro::de(const TParametrizacaoPeriferico& p) {
  ParametrosQuadro r;
  r.CaracterInicio = p.CaracterInicio;
  r.CaracterFim = p.CaracterFim;
  r.CaracterEstab = p.CaracterEstab;
  r.CaracterOsc = p.CaracterOsc;
  r.PosicoesInicioPeso = p.PosicoesInicioPeso;
  r.TamanhoString = p.TamanhoString;
  r.PosicoesInicioEstab = p.PosicoesInicioEstab;
  r.NumeroDecimais = p.NumeroDecimais;
  return r;
}

namespace {

// 1-based position of `s` in `t` (0 when missing or empty), as the ERP's Pos.
int pos(const QString& s, const QString& t) {
  if (s.isEmpty()) return 0;
  return int(t.indexOf(s)) + 1;
}
// `n` characters from the 1-based position `i` (a start before 1 counts from 1). Computed in 64
// bits: positions and lengths come from settings and may be anything an int holds.
QString copiar(const QString& t, qint64 i, qint64 n) {
  // Example: copiar("ABCDE", 0, 3) shortens the length by the one position before 1, giving "AB";
  // a start past the end gives an empty text.
  if (n <= 0) return {};
  if (i < 1) {
    n += i - 1;
    i = 1;
    if (n <= 0) return {};
  }
  if (i > t.size()) return {};
  // Capping the length at the text size keeps the 64-bit count inside qsizetype; mid itself stops
  // at the end of the text.
  return t.mid(qsizetype(i - 1), qsizetype(qMin<qint64>(n, t.size())));
}
QString caractere(int codigo) { return QString(QChar(char16_t(codigo))); }

std::optional<Peso> dividido(const std::optional<Peso>& n, int casas) {
  if (!n) return std::nullopt;
  return n->divididoPorPotencia10(casas);
}

}  // namespace

std::optional<Peso> numeroPeso(const QString& texto) { return Peso::deTexto(texto); }

QString RetornaValor(const QString& inicio, const QString& fim, const QString& pacote) {
  if (inicio.isEmpty() || fim.isEmpty()) return {};
  QString resto = pacote;
  QString ultimo;
  // Each pass keeps the piece found and cuts the packet after its end, so the last complete piece
  // wins. Example: "xSabcEySdeE" with "S" and "E" gives "SabcE", then "SdeE", which is returned.
  for (;;) {
    const int i = int(resto.indexOf(inicio));
    const int f = int(resto.indexOf(fim));
    if (i < 0 || f < 0) break;
    if (f < i) {
      // An end before the first start: drop up to that end and look again.
      resto.remove(0, f + fim.size());
      continue;
    }
    ultimo = resto.mid(i, f + fim.size() - i);
    resto.remove(0, f + fim.size());
  }
  return ultimo;
}

LeituraLider lerQuadroLider(const ParametrosQuadro& p, const QString& pacote) {
  LeituraLider r;
  r.quadro = RetornaValor(caractere(p.CaracterInicio), caractere(p.CaracterFim), pacote);
  if (r.quadro.isEmpty()) return r;
  r.caracterEstabilizacao = copiar(r.quadro, p.PosicoesInicioEstab, 1);
  r.peso = numeroPeso(copiar(r.quadro, p.PosicoesInicioPeso, p.TamanhoString));
  r.estavel = r.caracterEstabilizacao == p.CaracterEstab;
  return r;
}

LeituraQuadro lerQuadroToledo(const ParametrosQuadro& p, const QString& pacote) {
  LeituraQuadro r;
  const int i = pos(caractere(p.CaracterInicio), pacote);
  const int f = pos(caractere(p.CaracterFim), pacote);
  // The start character and the one after it are skipped.
  if (i < f) r.quadro = copiar(pacote, qint64(i) + 2, qint64(f) - i - 2);
  const int m = pos(p.CaracterOsc, r.quadro);
  // The motion weight is the six characters after the one following the motion char, divided by 10
  // to the number of decimals. It is computed before the empty-frame check, but an empty frame
  // never contains the char.
  if (m > 0) r.pesoOscilacao = dividido(numeroPeso(copiar(r.quadro, qint64(m) + 2, 6)), p.NumeroDecimais);
  if (r.quadro.isEmpty()) return r;
  const int s = pos(p.CaracterEstab, r.quadro);
  if (s > 0) {
    r.campoEstavelTomado = true;
    r.campoEstavel = copiar(r.quadro, qint64(s) + 2, 6);
    r.pesoEstavel = dividido(numeroPeso(r.campoEstavel), p.NumeroDecimais);
    // A field cut short by the frame end still yields a weight, but it is not marked complete, so
    // it must not enter the window.
    r.campoEstavelCompleto = r.campoEstavel.size() == 6;
  }
  r.oscilando = m > 0;
  return r;
}

LeituraQuadro lerQuadroDigitron(const ParametrosQuadro& p, const QString& pacote) {
  LeituraQuadro r;
  const int i = pos(caractere(p.CaracterInicio), pacote);
  const int f = pos(caractere(p.CaracterFim), pacote);
  // The frame begins with the start character.
  if (i < f) r.quadro = copiar(pacote, i, f - 1);
  if (r.quadro.isEmpty()) return r;
  if (copiar(r.quadro, p.PosicoesInicioEstab, 1) != p.CaracterEstab) {
    r.caracterEstabDiferente = true;
    const QString digitos = SomenteNumeros(copiar(r.quadro, p.PosicoesInicioPeso, p.TamanhoString));
    r.pesoOscilacao = dividido(numeroPeso(digitos), p.NumeroDecimais);
  }
  // The stable field is taken whenever the stable char occurs anywhere in the frame, so one frame
  // can yield both an oscillation weight and a stable weight.
  if (pos(p.CaracterEstab, r.quadro) > 0) {
    r.campoEstavelTomado = true;
    r.campoEstavel = copiar(r.quadro, p.PosicoesInicioPeso, p.TamanhoString);
    r.pesoEstavel = dividido(numeroPeso(SomenteNumeros(r.campoEstavel)), p.NumeroDecimais);
    r.campoEstavelCompleto = r.campoEstavel.size() == p.TamanhoString;
  }
  if (pos(p.CaracterOsc, r.quadro) > 0) r.oscilando = true;
  return r;
}

std::optional<Peso> pesoLinhaArquivoBalanca(const QString& primeiraLinha) {
  // Example: a line whose characters 4 to 9 are "012345" gives 12345 divided by 10 to the first
  // power.
  return dividido(numeroPeso(copiar(primeiraLinha, 4, 6)), 1);
}

std::optional<Peso> lerArquivoBalanca(const QString& caminho) {
  std::optional<Peso> r;
  QFile f(caminho);
  if (!f.exists()) return r;
  if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
    QTextStream in(&f);
    r = pesoLinhaArquivoBalanca(in.readLine());
    f.close();
  }
  // The file is deleted whenever it existed, even when it could not be opened, so each reading is
  // consumed once.
  f.remove();  // errors ignored
  return r;
}

void JanelaPesagem::registrar(Peso peso, int tamanho) {
  // The counter picks the slot and wraps to 0 at `tamanho`. With 2, slots 1 and 2 alternate and
  // slot 3 keeps its value.
  contador += 1;
  if (contador == 1)
    nPeso1 = peso;
  else if (contador == 2)
    nPeso2 = peso;
  else
    nPeso3 = peso;
  if (contador >= tamanho) contador = 0;
}

JanelaPesagem::Decisao JanelaPesagem::lider(Peso peso, Peso limitePeso, bool novaPesagem) {
  if (limitePeso > peso) {
    // The reset puts back three different weights, so at least two new readings are needed before
    // iguais2 can hold.
    reiniciar();
    return {};
  }
  registrar(peso, 2);
  // nPeso1 above zero keeps an emptied scale from confirming at 0.
  if (novaPesagem && nPeso1 > Peso{} && iguais2()) return {true, nPeso2};
  return {};
}

JanelaPesagem::Decisao JanelaPesagem::tresLeituras(Peso peso, Peso liquido, bool novaPesagem) {
  // Readings of 0 or less are not recorded, but the window is still tested, so three equal earlier
  // readings can confirm again.
  if (peso > Peso{}) registrar(peso, 3);
  if (novaPesagem && liquido > Peso::deGramas(1000) && nPeso1 > Peso{} && iguais3()) return {true, nPeso1};
  return {};
}

JanelaPesagem::Decisao JanelaPesagem::arquivo(Peso& peso, Peso limitePeso, bool& ligou) {
  // While `ligou` holds, a load above the limit is replaced by 0. Below the limit that 0 then
  // resets the window, so nothing confirms until the scale is emptied once.
  if (ligou) {
    if (limitePeso >= peso)
      ligou = false;
    else
      peso = Peso{};
  }
  if (limitePeso > peso)
    reiniciar();
  else
    registrar(peso, 3);
  // Slots 1 and 3 hold the two readings three calls apart; equal values confirm with the reading
  // just used.
  if (iguaisArquivo()) return {true, peso};
  return {};
}

}  // namespace kovra
