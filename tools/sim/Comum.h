#pragma once
// What the device simulators share: escaped texts on the command line, the serial end they write
// to (a device path, or a pseudo-terminal pair they create with socat), and lines from stdin.
#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QString>
#include <QThread>
#include <cstdio>
#include <functional>
#include <memory>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace sim {

// "\r", "\n", "\t", "\\", "\xHH" and "\e" (ESC) in a command-line text.
inline QByteArray desescapar(const QString& t) {
  QByteArray r;
  const QByteArray s = t.toUtf8();
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      r += s[i];
      continue;
    }
    const char c = s[++i];
    if (c == 'r') r += '\r';
    else if (c == 'n') r += '\n';
    else if (c == 't') r += '\t';
    else if (c == 'e') r += '\x1b';
    else if (c == '\\') r += '\\';
    else if (c == 'x' && i + 2 < s.size()) {
      r += char(s.mid(i + 1, 2).toInt(nullptr, 16));
      i += 2;
    } else {
      r += '\\';
      r += c;
    }
  }
  return r;
}

inline void dizer(const QString& linha) {
  std::fputs(linha.toLocal8Bit().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// A pseudo-terminal pair made by socat: the module opens `link`, the simulator `link`.sim.
class ParPty {
 public:
  bool criar(const QString& link) {
    QFile::remove(link);
    QFile::remove(link + ".sim");
    m_socat.setProgram(QStringLiteral("socat"));
    m_socat.setArguments({QStringLiteral("pty,raw,echo=0,link=") + link,
                          QStringLiteral("pty,raw,echo=0,link=") + link + QStringLiteral(".sim")});
    m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // socat ends with the simulator, however the simulator ends.
    m_socat.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_socat.start();
    if (!m_socat.waitForStarted(3000)) return false;
    for (int i = 0; i < 300; ++i) {
      if (QFile::exists(link) && QFile::exists(link + ".sim")) return true;
      QThread::msleep(10);
    }
    return false;
  }
  ~ParPty() {
    if (m_socat.state() != QProcess::NotRunning) {
      m_socat.terminate();
      m_socat.waitForFinished(2000);
    }
  }

 private:
  QProcess m_socat;
};

// Opens the serial end: --dispositivo PATH, or --pty LINK (creates the pair, opens LINK.sim).
inline bool abrirSerial(QSerialPort& porta, const QString& dispositivo, const QString& pty,
                        std::unique_ptr<ParPty>& par) {
  QString caminho = dispositivo;
  if (!pty.isEmpty()) {
    par = std::make_unique<ParPty>();
    if (!par->criar(pty)) return false;
    caminho = pty + QStringLiteral(".sim");
  }
  porta.setPortName(caminho);
  porta.setBaudRate(9600);
  return porta.open(QIODevice::ReadWrite);
}

// Calls `linha` for every line typed on stdin, and `fim` at its end.
class Entrada : public QObject {
 public:
  Entrada(std::function<void(const QString&)> linha, std::function<void()> fim)
      : m_notificador(STDIN_FILENO, QSocketNotifier::Read), m_linha(std::move(linha)), m_fim(std::move(fim)) {
    QObject::connect(&m_notificador, &QSocketNotifier::activated, this, [this] { ler(); });
  }

 private:
  void ler() {
    char buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
      m_notificador.setEnabled(false);
      if (!m_resto.isEmpty()) m_linha(QString::fromUtf8(m_resto));
      m_resto.clear();
      m_fim();
      return;
    }
    m_resto.append(buf, int(n));
    int i;
    while ((i = m_resto.indexOf('\n')) >= 0) {
      QByteArray l = m_resto.left(i);
      m_resto.remove(0, i + 1);
      if (l.endsWith('\r')) l.chop(1);
      m_linha(QString::fromUtf8(l));
    }
  }
  QSocketNotifier m_notificador;
  QByteArray m_resto;
  std::function<void(const QString&)> m_linha;
  std::function<void()> m_fim;
};

}  // namespace sim
