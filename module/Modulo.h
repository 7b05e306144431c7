#pragma once
// The module's boundary: the lifecycle of the module-wide objects, the load / DBSync / open / LibExit steps, and
// the three exports with C linkage that the host calls.
#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <functional>

class QWidget;

namespace kovra {

// The module-wide references live with their screens (F_PesquisaGlobal… in forms/C_Pesquisa…,
// F_Erro in forms/U_Erro.h, F_ExpedicaoNovo in panel/U_ExpedicaoNovo.h); this file creates and
// destroys them. It is the top of the module: the one place that may include every screen.

// The module's application window (hidden), owner of non-modal panels.
QWidget* janelaAplicacao();

// The process-wide short date format, "dd/mm/yyyy" after load (Qt form: "dd/MM/yyyy").
QString formatoDataCurta();
QString formatoDataCurtaQt();
// The active language of the translation dispatcher (1 Portuguese, 2 Spanish, 3 English).
int idiomaAtivo();
// LANGUAGE of the parameter list as a language number: 1 when missing or not a number.
int idiomaDoParametro(const QString& valor);

// The clock check of the modal panel: false when the clocks differ by more than 0.125 day (both
// bounds inclusive).
bool relogiosConferem(const QDateTime& servidor, const QDateTime& local);
// The workstation clock (replaceable by tests).
void definirRelogioLocal(std::function<QDateTime()> relogio);

// Lifecycle steps, also behind the exports.
void carregarModulo();
void sincronizarBanco(const QString& nomeConexaoHost);
void abrirExpedicao(bool modal);
void liberarModulo();
bool moduloCarregado();
// The last error of an export (errors cannot cross the C boundary as exceptions).
QString ultimoErroExportacao();
// Records what the lifecycle does ("criar F_Erro", "destruir DataModule_Library"...), for tests.
void definirObservadorCicloVida(std::function<void(const QString&)> observador);

}  // namespace kovra

extern "C" {
void DBSync(void* ignorado1, void* handleConexaoHost, void* ignorado2);
void Ex_F_ExpedicaoNovo(void* ignorado, bool modal);
void LibExit();
// The text of the error of the last export call, or an empty string; valid until the next call.
const char* KovraUltimoErro();
}
