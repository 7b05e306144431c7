#include "foundation/Erros.h"

#include <QDebug>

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

QString textoDoErro(const std::exception& e) {
  if (auto erro = dynamic_cast<const Erro*>(&e)) return erro->texto();
  return QString::fromLocal8Bit(e.what());
}

void definirTratadorErro(TratadorErro tratador) { tratadorAtual() = std::move(tratador); }

void tratarErro(const QString& textoTecnico) noexcept {
  try {
    if (tratadorAtual()) {
      tratadorAtual()(textoTecnico);
      return;
    }
  } catch (...) {
  }
  qWarning().noquote() << "kovra:" << textoTecnico;
}

void protegido(const std::function<void()>& acao) noexcept {
  try {
    acao();
  } catch (const Abortar&) {
  } catch (const std::exception& e) {
    tratarErro(textoDoErro(e));
  } catch (...) {
    tratarErro(QStringLiteral("Erro desconhecido."));
  }
}

}  // namespace kovra
