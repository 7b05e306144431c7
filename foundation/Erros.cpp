/*
 * Defines the module's error types and the guard protegido. The guard catches whatever an event
 * handler raises and rolls back the open transaction. It then stays silent, warns about a lock, or
 * hands the text to the handler set by definirTratadorErro, which falls back to a qWarning line
 * while no handler is set.
 */
#include "foundation/Erros.h"

#include <QDebug>

#include "foundation/Dados.h"
#include "foundation/Dialogos.h"

namespace kovra {

namespace {
TratadorErro& tratadorAtual() {
  static TratadorErro t;
  return t;
}
}  // namespace

void abortar() { throw Abortar(); }

Erro::Erro(const QString& texto) : std::runtime_error(texto.toStdString()), m_texto(texto) {}

ErroBanco::ErroBanco(const QString& texto, const QString& codigo) : Erro(texto), m_codigo(codigo) {}

bool ErroBloqueio::codigoDeBloqueio(const QString& sqlstate) {
  return sqlstate == QLatin1String("55P03") || sqlstate == QLatin1String("40P01");
}

QString textoDoErro(const std::exception& e) {
  if (auto erro = dynamic_cast<const Erro*>(&e)) return erro->texto();
  return QString::fromLocal8Bit(e.what());
}

void definirTratadorErro(TratadorErro tratador) { tratadorAtual() = std::move(tratador); }

void tratarErro(const QString& textoTecnico) noexcept {
  try {
    // A handler that raises is ignored, and the text still goes to the warning log.
    if (tratadorAtual()) {
      tratadorAtual()(textoTecnico);
      return;
    }
  } catch (...) {
  }
  qWarning().noquote() << "kovra:" << textoTecnico;
}

void protegido(const std::function<void()>& acao) noexcept {
  TransacaoDoEvento transacao;
  try {
    acao();
  } catch (const Abortar&) {
    transacao.desfazerSeIniciada();
  } catch (const ErroBloqueio&) {
    transacao.desfazerSeIniciada();
    try {
      aviso(MensagemBloqueio);
    } catch (...) {
      qWarning().noquote() << "kovra:" << MensagemBloqueio;
    }
  } catch (const std::exception& e) {
    transacao.desfazerSeIniciada();
    tratarErro(textoDoErro(e));
  } catch (...) {
    transacao.desfazerSeIniciada();
    tratarErro(QStringLiteral("Erro desconhecido."));
  }
}

}  // namespace kovra
