// Barcode reader simulator: writes labels to a serial end, each framed by the start and stop
// strings of the workstation's reader settings (none and CR LF by default), and reports every
// BEL byte the station sends back ("BEL" on stdout).
//
//   sim-leitor (--dispositivo PATH | --pty LINK) [--inicio TEXT] [--fim TEXT] [--intervalo MS]
//              [--manter] [LABEL...]
//
// Labels given as arguments are sent first, then one label per line typed on stdin. --pty makes
// a pseudo-terminal pair with socat: the station's reader port is LINK. Without --manter the
// simulator ends one second after stdin ends.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QQueue>
#include <QTimer>

#include "Comum.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser cl;
  cl.setApplicationDescription(QStringLiteral("Simulador de leitor de código de barras serial"));
  cl.addHelpOption();
  cl.addOption({QStringLiteral("dispositivo"), QStringLiteral("Serial device to write to."), QStringLiteral("caminho")});
  cl.addOption({QStringLiteral("pty"), QStringLiteral("Create a pseudo-terminal pair; the station opens this link."),
                QStringLiteral("link")});
  cl.addOption({QStringLiteral("inicio"), QStringLiteral("Start string (escapes allowed)."), QStringLiteral("texto"), {}});
  cl.addOption({QStringLiteral("fim"), QStringLiteral("Stop string (escapes allowed)."), QStringLiteral("texto"),
                QStringLiteral("\\r\\n")});
  cl.addOption({QStringLiteral("intervalo"), QStringLiteral("Pause between labels, ms."), QStringLiteral("ms"),
                QStringLiteral("0")});
  cl.addOption({QStringLiteral("manter"), QStringLiteral("Keep running after stdin ends.")});
  cl.addPositionalArgument(QStringLiteral("etiqueta"), QStringLiteral("Labels to send first."));
  cl.process(app);

  QSerialPort porta;
  std::unique_ptr<sim::ParPty> par;
  if (!sim::abrirSerial(porta, cl.value(QStringLiteral("dispositivo")), cl.value(QStringLiteral("pty")), par)) {
    sim::dizer(QStringLiteral("ERRO não foi possível abrir a porta: ") + porta.errorString());
    return 1;
  }
  const QByteArray inicio = sim::desescapar(cl.value(QStringLiteral("inicio")));
  const QByteArray fim = sim::desescapar(cl.value(QStringLiteral("fim")));
  const int intervalo = cl.value(QStringLiteral("intervalo")).toInt();

  QQueue<QString> fila;
  for (const QString& e : cl.positionalArguments()) fila.enqueue(e);
  QTimer envio;
  envio.setSingleShot(true);
  auto enviarProxima = [&] {
    if (fila.isEmpty() || envio.isActive()) return;
    const QString etiqueta = fila.dequeue();
    porta.write(inicio + etiqueta.toLatin1() + fim);
    porta.flush();
    sim::dizer(QStringLiteral("ENVIADA ") + etiqueta);
    envio.start(intervalo);
  };
  QObject::connect(&envio, &QTimer::timeout, enviarProxima);
  QObject::connect(&porta, &QSerialPort::readyRead, [&] {
    for (char c : porta.readAll())
      if (c == '\x07') sim::dizer(QStringLiteral("BEL"));
  });

  const bool manter = cl.isSet(QStringLiteral("manter"));
  sim::Entrada entrada(
      [&](const QString& linha) {
        if (linha.trimmed().isEmpty()) return;
        fila.enqueue(linha.trimmed());
        enviarProxima();
      },
      [&] {
        if (!manter) QTimer::singleShot(1000 + intervalo * int(fila.size()), &app, &QCoreApplication::quit);
      });
  sim::dizer(QStringLiteral("PRONTO ") + porta.portName());
  QTimer::singleShot(0, enviarProxima);
  return app.exec();
}
