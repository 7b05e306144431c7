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

// A statement that waited on a row lock longer than the session's lock timeout (SQLSTATE 55P03),
// or was chosen to end a deadlock (40P01): another station holds the row. Nothing is wrong with
// the data; the operator repeats the reading.
class ErroBloqueio : public ErroBanco {
 public:
  using ErroBanco::ErroBanco;
  static bool codigoDeBloqueio(const QString& sqlstate);
};
// What the operator is told when a lock was not obtained in time.
inline const QString MensagemBloqueio =
    QStringLiteral("Outra estação está gravando este item do pedido. Leia a etiqueta novamente.");

// The text of any exception, as the error dialog receives it.
QString textoDoErro(const std::exception& e);

// Runs an event handler: a silent abort ends quietly, a lock not obtained in time shows
// MensagemBloqueio as a warning, any other error reaches the module's unhandled-error handler
// (the error dialog), and nothing escapes into Qt's event loop. Before anything is shown, the
// transaction the handler began on Database1 and left open is rolled back.
void protegido(const std::function<void()>& acao) noexcept;

// The handler of errors no screen handles (installed by DBSync; until then errors go to stderr).
using TratadorErro = std::function<void(const QString& textoTecnico)>;
void definirTratadorErro(TratadorErro tratador);
void tratarErro(const QString& textoTecnico) noexcept;

}  // namespace kovra
