#pragma once
// Errors of the module and the guard every event handler runs under.
#include <QString>
#include <functional>
#include <stdexcept>

namespace kovra {

// The silent abort: unwinds an operation after its message was shown; no further message.
struct Abortar : std::exception {
  const char* what() const noexcept override { return "Operation aborted"; }
};
[[noreturn]] void abortar();

// An error with a text for the user (raised by the module's own checks).
class Erro : public std::runtime_error {
 public:
  explicit Erro(const QString& texto);
  QString texto() const { return m_texto; }

 private:
  QString m_texto;
};

// An error reported by the database: the technical text and the SQLSTATE.
class ErroBanco : public Erro {
 public:
  ErroBanco(const QString& texto, const QString& codigo);
  QString codigo() const { return m_codigo; }

 private:
  QString m_codigo;
};

// The text of any exception, as the error dialog receives it.
QString textoDoErro(const std::exception& e);

// Runs an event handler: a silent abort ends quietly, any other error reaches the module's
// unhandled-error handler (the error dialog), and nothing escapes into Qt's event loop.
void protegido(const std::function<void()>& acao) noexcept;

// The handler of errors no screen handles (installed by DBSync; until then errors go to stderr).
using TratadorErro = std::function<void(const QString& textoTecnico)>;
void definirTratadorErro(TratadorErro tratador);
void tratarErro(const QString& textoTecnico) noexcept;

}  // namespace kovra
