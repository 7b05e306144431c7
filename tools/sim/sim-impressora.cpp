// Label-printer sink: records what a station prints, through a TCP port (raw printing, 9100 by
// default) or a named pipe the station's printer port points at. Each job (one connection, or
// what one writer sent to the pipe) is appended to the output file and announced on stdout
// ("ETIQUETA <bytes>").
//
//   sim-impressora (--tcp PORT | --fifo PATH) [--saida FILE]
//
// With --tcp 0 a free port is chosen; the first line on stdout tells which ("PRONTO tcp N").
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Comum.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser cl;
  cl.setApplicationDescription(QStringLiteral("Simulador de impressora de etiquetas"));
  cl.addHelpOption();
  cl.addOption({QStringLiteral("tcp"), QStringLiteral("Listen on this TCP port of 127.0.0.1 (0: any)."),
                QStringLiteral("porta"), QStringLiteral("9100")});
  cl.addOption({QStringLiteral("fifo"), QStringLiteral("Create and read this named pipe instead."), QStringLiteral("caminho")});
  cl.addOption({QStringLiteral("saida"), QStringLiteral("File the jobs are appended to (stdout when absent)."),
                QStringLiteral("arquivo")});
  cl.process(app);

  QFile saida;
  if (cl.isSet(QStringLiteral("saida"))) {
    saida.setFileName(cl.value(QStringLiteral("saida")));
    if (!saida.open(QIODevice::Append)) {
      sim::dizer(QStringLiteral("ERRO ") + saida.errorString());
      return 1;
    }
  } else if (!saida.open(stdout, QIODevice::WriteOnly)) {
    return 1;
  }
  auto registrar = [&](const QByteArray& trabalho) {
    if (trabalho.isEmpty()) return;
    saida.write(trabalho);
    saida.flush();
    if (saida.fileName().isEmpty()) return;  // stdout is the record itself
    sim::dizer(QStringLiteral("ETIQUETA %1").arg(trabalho.size()));
  };

  if (cl.isSet(QStringLiteral("fifo"))) {
    const QByteArray caminho = QFile::encodeName(cl.value(QStringLiteral("fifo")));
    ::unlink(caminho.constData());
    if (::mkfifo(caminho.constData(), 0600) != 0) {
      sim::dizer(QStringLiteral("ERRO não foi possível criar o pipe"));
      return 1;
    }
    // Opened read-write so that the pipe never reports the end between two writers.
    const int fd = ::open(caminho.constData(), O_RDWR | O_NONBLOCK);
    if (fd < 0) return 1;
    auto* notificador = new QSocketNotifier(fd, QSocketNotifier::Read, &app);
    auto* trabalho = new QByteArray;
    auto* pausa = new QTimer(&app);
    pausa->setSingleShot(true);
    // A job ends when the pipe stays quiet for 300 ms.
    QObject::connect(pausa, &QTimer::timeout, [&, trabalho] {
      registrar(*trabalho);
      trabalho->clear();
    });
    QObject::connect(notificador, &QSocketNotifier::activated, [fd, trabalho, pausa] {
      char buf[8192];
      ssize_t n;
      while ((n = ::read(fd, buf, sizeof buf)) > 0) trabalho->append(buf, int(n));
      pausa->start(300);
    });
    sim::dizer(QStringLiteral("PRONTO fifo ") + QString::fromLocal8Bit(caminho));
    return app.exec();
  }

  QTcpServer servidor;
  if (!servidor.listen(QHostAddress::LocalHost, quint16(cl.value(QStringLiteral("tcp")).toUInt()))) {
    sim::dizer(QStringLiteral("ERRO ") + servidor.errorString());
    return 1;
  }
  QObject::connect(&servidor, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* c = servidor.nextPendingConnection()) {
      auto* trabalho = new QByteArray;
      QObject::connect(c, &QTcpSocket::readyRead, [c, trabalho] { trabalho->append(c->readAll()); });
      QObject::connect(c, &QTcpSocket::disconnected, [&, c, trabalho] {
        trabalho->append(c->readAll());
        registrar(*trabalho);
        delete trabalho;
        c->deleteLater();
      });
    }
  });
  sim::dizer(QStringLiteral("PRONTO tcp %1").arg(servidor.serverPort()));
  return app.exec();
}
