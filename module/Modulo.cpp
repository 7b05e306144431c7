#include "module/Modulo.h"

#include <QApplication>
#include <QWidget>

#include "forms/C_PesquisaGlobal.h"
#include "forms/C_PesquisaGlobal2.h"
#include "forms/C_PesquisaGlobal5.h"
#include "foundation/Dialogos.h"
#include "foundation/Erros.h"
#include "foundation/U_Datamodule_Library.h"
#include "forms/U_Erro.h"
#include "module/GanchosPainel.h"
#include "module/Estacao.h"
#include "panel/U_ExpedicaoNovo.h"
#include "panel/U_ExpedicaoNovoRelatorio.h"

namespace kovra {

namespace {
struct Global {
  QList<QPointer<TF_ExpedicaoNovo>> paineisNaoModais;
  QPointer<QWidget> janela;
  QString formatoDataCurta;
  bool carregado = false;
  std::function<QDateTime()> relogioLocal = [] { return QDateTime::currentDateTime(); };
  std::function<void(const QString&)> observador;
  QByteArray ultimoErro;
};

Global& g() {
  static Global global;
  return global;
}

void observar(const QString& passo) {
  if (g().observador) g().observador(passo);
}

template <class T>
void destruir(T* (*referencia)(), void (*definir)(T*), const QString& nome) {
  T* objeto = referencia();
  definir(nullptr);  // the module-wide reference is cleared before the object goes
  if (objeto) {
    observar(QStringLiteral("destruir ") + nome);
    delete objeto;
  }
}
}  // namespace

QWidget* janelaAplicacao() { return g().janela; }
QString formatoDataCurta() { return g().formatoDataCurta; }
QString formatoDataCurtaQt() {
  QString f = g().formatoDataCurta;
  return f.replace(QLatin1String("mm"), QLatin1String("MM"));
}
int idiomaAtivo() { return DataModule_Library() ? DataModule_Library()->idiomaAtivo : 1; }
bool moduloCarregado() { return g().carregado; }
QString ultimoErroExportacao() { return QString::fromUtf8(g().ultimoErro); }
void definirObservadorCicloVida(std::function<void(const QString&)> o) { g().observador = std::move(o); }
void definirRelogioLocal(std::function<QDateTime()> relogio) {
  g().relogioLocal = relogio ? std::move(relogio) : [] { return QDateTime::currentDateTime(); };
}

int idiomaDoParametro(const QString& valor) {
  bool ok = false;
  const int n = valor.trimmed().toInt(&ok);
  return ok ? n : 1;
}

bool relogiosConferem(const QDateTime& servidor, const QDateTime& local) {
  // 0.125 day = 3 hours; compared in exact milliseconds.
  constexpr qint64 limite = 3LL * 60 * 60 * 1000;
  const qint64 diferenca = local.msecsTo(servidor);  // servidor - local
  return diferenca <= limite && diferenca >= -limite;
}

void carregarModulo() {
  if (g().carregado) return;
  definirF_PesquisaGlobal(new TF_PesquisaGlobal);
  observar(QStringLiteral("criar F_PesquisaGlobal"));
  definirF_PesquisaGlobal2(new TF_PesquisaGlobal2);
  observar(QStringLiteral("criar F_PesquisaGlobal2"));
  definirF_PesquisaGlobal5(new TF_PesquisaGlobal5);
  observar(QStringLiteral("criar F_PesquisaGlobal5"));
  definirF_PesquisaGlobal5Report(new TF_PesquisaGlobal5Report);
  observar(QStringLiteral("criar F_PesquisaGlobal5Report"));
  definirF_Erro(new TF_Erro);
  observar(QStringLiteral("criar F_Erro"));
  definirDataModule(new TDataModule_Library);
  observar(QStringLiteral("criar DataModule_Library"));
  // The panel's "&Imprimir": the shipping report of the selected manifests, created for one use.
  ganchosExpedicao().abrirRelatorio = [](TF_ExpedicaoNovo* painel) {
    TF_ExpedicaoNovoRelatorio relatorio(painel, painel);
    relatorio.executar();
  };
  g().formatoDataCurta = QStringLiteral("dd/mm/yyyy");
  // The panel's steps that other screens provide.
  instalarGanchosFechamento();
  instalarConsultaClientes();
  // The panel opens the loading station through its hook.
  instalarEstacao();
  g().carregado = true;
}

void sincronizarBanco(const QString& nomeConexaoHost) {
  carregarModulo();
  // 1. The application's hidden window, so the module's forms can be shown.
  if (!g().janela) {
    g().janela = new QWidget;
    g().janela->setObjectName(QStringLiteral("AplicacaoModulo"));
  }
  // 2. Unhandled errors reach the error dialog.
  definirTratadorErro([](const QString& texto) {
    if (TF_Erro* e = F_Erro()) e->Translate(texto);
  });
  BancoDados& db = DataModule_Library()->Database1;
  // 3. Close every open query, then the connection.
  db.fecharConsultas();
  db.fechar();
  db.desanexar();
  // 4. Adopt the host's connection.
  db.anexar(nomeConexaoHost);
  // 5. The host's session parameters.
  const QStringList linhas = ParametrosSessao();
  // 6. The parameter list changes only while detached.
  db.desanexar();
  db.definirParametros(linhas);
  db.anexar(nomeConexaoHost);
  // 7. The active language.
  DataModule_Library()->idiomaAtivo = idiomaDoParametro(db.parametro(QStringLiteral("LANGUAGE")));
  // 8. The station this session works for, for the audit.
  anunciarEstacao(db.conexao());
}

void abrirExpedicao(bool modal) {
  carregarModulo();
  auto* painel = new TF_ExpedicaoNovo(g().janela);
  definirF_ExpedicaoNovo(painel);
  observar(QStringLiteral("criar F_ExpedicaoNovo"));
  if (!modal) {
    g().paineisNaoModais.append(painel);
    painel->show();
    return;
  }
  // Modal: the panel is destroyed before returning, whatever happens; the module-wide
  // reference then reads null instead of pointing at a destroyed panel.
  std::unique_ptr<TF_ExpedicaoNovo> dono(painel);
  const QDateTime servidor = DataHoraServidor();
  const QDateTime local = g().relogioLocal();
  if (!relogiosConferem(servidor, local)) {
    aviso(QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
  } else {
    executarDialogo(painel, Interacao{QStringLiteral("TF_ExpedicaoNovo"), painel->windowTitle(), QString(), 0, {}});
  }
  observar(QStringLiteral("destruir F_ExpedicaoNovo"));
}

void liberarModulo() {
  // Non-modal panels still open would outlive the data module they read: they go first.
  for (auto& p : g().paineisNaoModais) {
    if (p) {
      p->close();
      delete p.data();
    }
  }
  g().paineisNaoModais.clear();
  definirF_ExpedicaoNovo(nullptr);
  definirTratadorErro(nullptr);
  destruir(&F_PesquisaGlobal, &definirF_PesquisaGlobal, QStringLiteral("F_PesquisaGlobal"));
  destruir(&F_PesquisaGlobal2, &definirF_PesquisaGlobal2, QStringLiteral("F_PesquisaGlobal2"));
  destruir(&F_PesquisaGlobal5, &definirF_PesquisaGlobal5, QStringLiteral("F_PesquisaGlobal5"));
  destruir(&F_PesquisaGlobal5Report, &definirF_PesquisaGlobal5Report, QStringLiteral("F_PesquisaGlobal5Report"));
  destruir(&F_Erro, &definirF_Erro, QStringLiteral("F_Erro"));
  if (TDataModule_Library* dm = DataModule_Library()) {
    definirDataModule(nullptr);
    observar(QStringLiteral("destruir DataModule_Library"));
    delete dm;  // detaches from the host's connection without closing it
  }
  delete g().janela.data();
  g().carregado = false;
}

}  // namespace kovra

// ---------------------------------------------------------------------------------------------
namespace {
template <class F>
void exportacao(F&& passo) noexcept {
  auto& erro = kovra::g().ultimoErro;
  erro.clear();
  try {
    passo();
  } catch (const kovra::Abortar&) {
  } catch (const std::exception& e) {
    erro = kovra::textoDoErro(e).toUtf8();
  } catch (...) {
    erro = "Erro desconhecido.";
  }
}
}  // namespace

extern "C" {

__attribute__((visibility("default"))) void DBSync(void*, void* handleConexaoHost, void*) {
  exportacao([&] {
    if (!handleConexaoHost) throw kovra::Erro(QStringLiteral("Conexão do host não informada."));
    kovra::sincronizarBanco(QString::fromUtf8(static_cast<const char*>(handleConexaoHost)));
  });
}

__attribute__((visibility("default"))) void Ex_F_ExpedicaoNovo(void*, bool modal) {
  // Errors inside the panel go to the error dialog; only a failure to open is reported here.
  exportacao([&] {
    try {
      kovra::abrirExpedicao(modal);
    } catch (const kovra::Abortar&) {
    } catch (const std::exception& e) {
      kovra::tratarErro(kovra::textoDoErro(e));
      throw;
    }
  });
}

__attribute__((visibility("default"))) void LibExit() { exportacao([] { kovra::liberarModulo(); }); }

__attribute__((visibility("default"))) const char* KovraUltimoErro() { return kovra::g().ultimoErro.constData(); }
}

// At load: the module-wide objects, when the host already runs its application object.
__attribute__((constructor)) static void aoCarregarBiblioteca() {
  if (QCoreApplication::instance() && qobject_cast<QApplication*>(QCoreApplication::instance()))
    kovra::carregarModulo();
}
