/*
 * Starts a helper program from the build's tools folder as a child process and lets a test drive
 * it through its standard input and output. The constructor passes port 0 and a log path inside a
 * temporary directory, waits for a line beginning "PRONTO", and reads the scheme and port from
 * that line. Each command is written as one line, then the code waits for a "CONFIGURADO" line.
 * Requests are read back from the JSON-lines log. The output handler only runs while events are
 * processed, which `esperar` does in its loop.
 */
#include "tests/support/ServidorWebhook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <QThread>

namespace kovra::teste {

namespace {
// With KOVRA_BUILD_DIR unset the path is relative to the working directory, e.g.
// "./tools/sim-webhook".
QString caminhoPrograma(const QString& nome) {
  const QByteArray b = qgetenv("KOVRA_BUILD_DIR");
  return (b.isEmpty() ? QStringLiteral(".") : QString::fromLocal8Bit(b)) + QStringLiteral("/tools/") + nome;
}
}  // namespace

ServidorWebhook::ServidorWebhook(const QString& usuario, const QString& segredo, const QStringList& extras,
                                 const QString& programa) {
  // Output comes in arbitrary chunks, so bytes after the last newline stay in m_resto until the
  // rest of their line arrives; only whole lines reach m_linhas.
  QObject::connect(&m_p, &QProcess::readyReadStandardOutput, [this] {
    m_resto += m_p.readAllStandardOutput();
    int i;
    while ((i = m_resto.indexOf('\n')) >= 0) {
      m_linhas << QString::fromUtf8(m_resto.left(i));
      m_resto.remove(0, i + 1);
    }
  });
  QStringList args = {QStringLiteral("--porta"), QStringLiteral("0"), QStringLiteral("--registro"),
                      m_dir.filePath(QStringLiteral("registro.jsonl"))};
  if (!usuario.isEmpty()) args << QStringLiteral("--usuario") << usuario << QStringLiteral("--segredo") << segredo;
  args << extras;
  m_p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  m_p.start(caminhoPrograma(programa), args);
  // If the program does not start within 5 s, or no PRONTO line comes within 20 s, m_porta stays 0
  // and pronto() reports false.
  if (!m_p.waitForStarted(5000) || !esperar(QStringLiteral("PRONTO"))) return;
  for (const QString& l : m_linhas)
    if (l.startsWith(QLatin1String("PRONTO"))) {
      // The line reads "PRONTO <scheme> <port>": section 1 is the scheme, section 2 the port.
      m_tls = l.section(QLatin1Char(' '), 1, 1) == QLatin1String("https");
      m_porta = l.section(QLatin1Char(' '), 2, 2).toInt();
    }
}

// Kills a still-running program and waits up to 3 s for it to end.
ServidorWebhook::~ServidorWebhook() {
  if (m_p.state() != QProcess::NotRunning) {
    m_p.kill();
    m_p.waitForFinished(3000);
  }
}

QString ServidorWebhook::url() const {
  return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_porta);
}

bool ServidorWebhook::esperar(const QString& inicio, int ms) {
  QElapsedTimer t;
  t.start();
  const int antes = int(m_linhas.size());
  while (t.elapsed() < ms) {
    for (int i = inicio == QLatin1String("PRONTO") ? 0 : antes; i < m_linhas.size(); ++i)
      if (m_linhas[i].startsWith(inicio)) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    m_p.waitForReadyRead(20);
  }
  return false;
}

void ServidorWebhook::responder(int status, const QString& corpo) {
  comando(QStringLiteral("RESPONDER %1 %2").arg(status).arg(corpo));
}

// The result of esperar is not used, so this returns either on the confirmation or after the 20 s
// timeout.
void ServidorWebhook::comando(const QString& linha) {
  m_p.write((linha + QLatin1Char('\n')).toUtf8());
  esperar(QStringLiteral("CONFIGURADO"));
}

// Reads the log afresh on each call; blank lines are skipped, and a line that is not a JSON object
// yields an empty object.
QList<QJsonObject> ServidorWebhook::pedidos() const {
  QList<QJsonObject> r;
  QFile f(m_dir.filePath(QStringLiteral("registro.jsonl")));
  if (!f.open(QIODevice::ReadOnly)) return r;
  for (const QByteArray& l : f.readAll().split('\n'))
    if (!l.trimmed().isEmpty()) r << QJsonDocument::fromJson(l).object();
  return r;
}

// Binds an ephemeral loopback port, reads its number and releases it, so nothing listens on the
// returned port.
int portaFechada() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  const int p = s.serverPort();
  s.close();
  return p;
}

}  // namespace kovra::teste
