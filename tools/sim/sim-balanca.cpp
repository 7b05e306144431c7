// Scale simulator: sends the current weight in the frames of a scale protocol, at a fixed pace,
// over a serial end or to every client of a TCP port. The weight and its stability change while
// it runs: type a weight ("12.345") or "estavel" / "instavel" on stdin ("sair" ends).
//
//   sim-balanca (--dispositivo PATH | --pty LINK | --tcp PORT) [--protocolo P] [--peso KG]
//               [--instavel] [--decimais N] [--tamanho N] [--inicio CODE] [--fim CODE]
//               [--estab C] [--osc C] [--intervalo MS]
//
// Protocols and the station settings that read them (positions are 1-based):
//   generico  STX s WWWWWW ETX      stability at 2, weight at 3, TamanhoString = --tamanho,
//                                   NumeroDecimais = --decimais (implied decimals)
//   toledo    STX '0' s ' ' WWWWWW ETX   six digits, implied decimals
//   digitron  STX s WWWWWW ETX      as generico
//   lider     STX s 0012.345 ETX    weight with its decimal point in --tamanho characters
// where s is the stable character (--estab, "E") or the motion character (--osc, "M").
// With --tcp 0 a free port is chosen; the first line on stdout tells which ("PRONTO tcp N").
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "Comum.h"

namespace {

// Weight text ("12.345", "12,345") → units with `casas` implied decimals, exactly.
bool unidades(const QString& texto, int casas, qint64& r) {
  QString t = texto.trimmed();
  t.replace(u',', u'.');
  const bool negativo = t.startsWith(u'-');
  if (negativo) t.remove(0, 1);
  const int ponto = int(t.indexOf(u'.'));
  QString inteira = ponto < 0 ? t : t.left(ponto);
  QString fracao = ponto < 0 ? QString() : t.mid(ponto + 1);
  if (inteira.isEmpty()) inteira = QStringLiteral("0");
  if (fracao.size() > casas) fracao.truncate(casas);
  fracao = fracao.leftJustified(casas, u'0');
  bool ok = false;
  r = (inteira + fracao).toLongLong(&ok);
  if (negativo) r = -r;
  return ok;
}

QByteArray digitos(qint64 u, int tamanho) {
  QByteArray s = QByteArray::number(u < 0 ? -u : u).rightJustified(tamanho, '0');
  if (u < 0) s = '-' + s.mid(1);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser cl;
  cl.setApplicationDescription(QStringLiteral(
      "Simulador de balança\n"
      "Protocols (STX = --inicio, ETX = --fim, s = --estab when stable, --osc when moving):\n"
      "  generico, digitron  STX s WWWWWW ETX        (--tamanho digits, --decimais implied)\n"
      "  toledo              STX '0' s ' ' WWWWWW ETX (six digits, implied decimals)\n"
      "  lider               STX s 0012.345 ETX       (decimal point, --tamanho characters)\n"
      "While it runs, type a weight (\"18.5\"), \"estavel\", \"instavel\" or \"sair\"."));
  cl.addHelpOption();
  cl.addOption({QStringLiteral("dispositivo"), QStringLiteral("Serial device to write to."), QStringLiteral("caminho")});
  cl.addOption({QStringLiteral("pty"), QStringLiteral("Create a pseudo-terminal pair; the station opens this link."),
                QStringLiteral("link")});
  cl.addOption({QStringLiteral("tcp"), QStringLiteral("Listen on this TCP port of 127.0.0.1 (0: any)."),
                QStringLiteral("porta")});
  cl.addOption({QStringLiteral("protocolo"), QStringLiteral("generico, toledo, digitron or lider."),
                QStringLiteral("nome"), QStringLiteral("generico")});
  cl.addOption({QStringLiteral("peso"), QStringLiteral("Initial weight, kg."), QStringLiteral("kg"), QStringLiteral("0")});
  cl.addOption({QStringLiteral("instavel"), QStringLiteral("Start unstable.")});
  cl.addOption({QStringLiteral("decimais"), QStringLiteral("Implied decimals."), QStringLiteral("n"), QStringLiteral("3")});
  cl.addOption({QStringLiteral("tamanho"), QStringLiteral("Weight field length."), QStringLiteral("n"), QStringLiteral("6")});
  cl.addOption({QStringLiteral("inicio"), QStringLiteral("Start character code."), QStringLiteral("codigo"), QStringLiteral("2")});
  cl.addOption({QStringLiteral("fim"), QStringLiteral("End character code."), QStringLiteral("codigo"), QStringLiteral("3")});
  cl.addOption({QStringLiteral("estab"), QStringLiteral("Stable character."), QStringLiteral("c"), QStringLiteral("E")});
  cl.addOption({QStringLiteral("osc"), QStringLiteral("Motion character."), QStringLiteral("c"), QStringLiteral("M")});
  cl.addOption({QStringLiteral("intervalo"), QStringLiteral("Pause between frames, ms."), QStringLiteral("ms"),
                QStringLiteral("200")});
  cl.process(app);

  const QString protocolo = cl.value(QStringLiteral("protocolo")).toLower();
  if (!QStringList{"generico", "toledo", "digitron", "lider"}.contains(protocolo)) {
    sim::dizer(QStringLiteral("ERRO protocolo desconhecido: ") + protocolo);
    return 2;
  }
  const int decimais = cl.value(QStringLiteral("decimais")).toInt();
  const int tamanho = cl.value(QStringLiteral("tamanho")).toInt();
  const char inicio = char(cl.value(QStringLiteral("inicio")).toInt());
  const char fim = char(cl.value(QStringLiteral("fim")).toInt());
  const QByteArray estab = cl.value(QStringLiteral("estab")).toLatin1().left(1);
  const QByteArray osc = cl.value(QStringLiteral("osc")).toLatin1().left(1);
  QString pesoTexto = cl.value(QStringLiteral("peso"));
  bool estavel = !cl.isSet(QStringLiteral("instavel"));

  auto quadro = [&]() -> QByteArray {
    const QByteArray s = estavel ? estab : osc;
    qint64 u = 0;
    unidades(pesoTexto, decimais, u);
    if (protocolo == QLatin1String("toledo")) return inicio + QByteArray("0") + s + ' ' + digitos(u, 6) + fim;
    if (protocolo == QLatin1String("lider")) {
      QByteArray t = digitos(u, decimais + 1);
      if (decimais > 0) t.insert(t.size() - decimais, '.');
      return inicio + s + t.rightJustified(tamanho, '0') + fim;
    }
    return inicio + s + digitos(u, tamanho) + fim;
  };

  QSerialPort porta;
  std::unique_ptr<sim::ParPty> par;
  QTcpServer servidor;
  QList<QPointer<QTcpSocket>> clientes;
  if (cl.isSet(QStringLiteral("tcp"))) {
    if (!servidor.listen(QHostAddress::LocalHost, quint16(cl.value(QStringLiteral("tcp")).toUInt()))) {
      sim::dizer(QStringLiteral("ERRO ") + servidor.errorString());
      return 1;
    }
    QObject::connect(&servidor, &QTcpServer::newConnection, [&] {
      while (QTcpSocket* c = servidor.nextPendingConnection()) {
        clientes << c;
        QObject::connect(c, &QTcpSocket::disconnected, c, &QObject::deleteLater);
      }
    });
    sim::dizer(QStringLiteral("PRONTO tcp %1").arg(servidor.serverPort()));
  } else {
    if (!sim::abrirSerial(porta, cl.value(QStringLiteral("dispositivo")), cl.value(QStringLiteral("pty")), par)) {
      sim::dizer(QStringLiteral("ERRO não foi possível abrir a porta: ") + porta.errorString());
      return 1;
    }
    sim::dizer(QStringLiteral("PRONTO ") + porta.portName());
  }

  QTimer ritmo;
  QObject::connect(&ritmo, &QTimer::timeout, [&] {
    const QByteArray q = quadro();
    if (porta.isOpen()) {
      porta.write(q);
      porta.flush();
    }
    for (auto& c : clientes)
      if (c && c->state() == QAbstractSocket::ConnectedState) c->write(q);
  });
  ritmo.start(qMax(10, cl.value(QStringLiteral("intervalo")).toInt()));

  sim::Entrada entrada(
      [&](const QString& linha) {
        const QString l = linha.trimmed().toLower();
        if (l.isEmpty()) return;
        if (l == QLatin1String("sair")) {
          app.quit();
          return;
        }
        if (l == QLatin1String("estavel") || l == QLatin1String("e")) {
          estavel = true;
        } else if (l == QLatin1String("instavel") || l == QLatin1String("i")) {
          estavel = false;
        } else {
          qint64 u;
          if (!unidades(l, decimais, u)) {
            sim::dizer(QStringLiteral("ERRO peso inválido: ") + l);
            return;
          }
          pesoTexto = l;
        }
        sim::dizer(QStringLiteral("PESO %1 %2").arg(pesoTexto, estavel ? QStringLiteral("estavel") : QStringLiteral("instavel")));
      },
      [] {});
  return app.exec();
}
