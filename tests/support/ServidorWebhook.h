#pragma once
// The webhook service's stand-in (tools/sim-webhook) for tests: started on a free loopback port,
// it records every request; the test reads what it received and changes its answers. The
// electronic-document gateway's stand-in (tools/sim-sefaz) speaks the same way and runs through
// the same class (`programa`).
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kovra::teste {

class ServidorWebhook {
 public:
  // Starts the server; `usuario` and the password in the environment variable `segredo` are what
  // its Basic authentication expects (none: every request accepted). `extras` go on its command
  // line (--certificado, --chave, --respostas...); `programa` is the stand-in's name in tools/.
  explicit ServidorWebhook(const QString& usuario = {}, const QString& segredo = {}, const QStringList& extras = {},
                           const QString& programa = QStringLiteral("sim-webhook"));
  ~ServidorWebhook();
  ServidorWebhook(const ServidorWebhook&) = delete;
  ServidorWebhook& operator=(const ServidorWebhook&) = delete;

  bool pronto() const { return m_porta > 0; }
  int porta() const { return m_porta; }
  QString url() const;
  // Answers the next requests with this status and body.
  void responder(int status, const QString& corpo);
  // A command typed on the stand-in's input; waits for its "CONFIGURADO" line.
  void comando(const QString& linha);
  // The requests received so far, in order (see tools/sim/sim-webhook.cpp for the keys).
  QList<QJsonObject> pedidos() const;
  QStringList linhas() const { return m_linhas; }

 private:
  bool esperar(const QString& inicio, int ms = 20000);
  QTemporaryDir m_dir;
  QProcess m_p;
  QStringList m_linhas;
  QByteArray m_resto;
  int m_porta = 0;
  bool m_tls = false;
};

// A port of the loopback address where nothing listens (a connection to it is refused).
int portaFechada();

}  // namespace kovra::teste
