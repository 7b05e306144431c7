// One loading station in a process of its own, driven line by line on stdin, for tests (and
// benchmarks) that run several stations on one database at once. Each process has the module
// loaded on its own host-like connection (its own Database1, its own database session), the
// station opened on a manifest, and every dialog answered by a fixed rule and reported on stdout.
//
//   estacao-concorrente --banco DATABASE --romaneio N [--pedido N] [--terminal NAME]
//
// Commands (stdin), one per line:
//   LER <label>            the label through the typed reading entry point (lerCodigoDigitado)
//   PACOTE <label>         the label through the serial reader's entry point (lerPacoteLeitor)
//   BARREIRA <key>         the next reading first waits on the shared advisory lock <key> (the
//                          caller holds it exclusively and releases it when every station waits)
//   RESPOSTA <tag>         the option tag answered to the over-the-maximum question (default 0:
//                          closed without an option, "Não aceita o produto e Continua ?")
//   SAIR
// Output (stdout): "PRONTO" once the station is open; for every dialog "DIALOGO <kind>\t<text>"
// (CR and LF written as \r and \n); after every reading "FIM <read> <vErro> <gravou>" (0/1), or
// "ERRO <text>" before it when the reading raised an error.
#include <QApplication>
#include <QStringList>
#include <iostream>
#include <string>

#include "foundation/Dados.h"
#include "foundation/Dialogos.h"
#include "foundation/Erros.h"
#include "module/Modulo.h"
#include "station/NucleoEstacao.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;

namespace {

QString escapar(QString t) { return t.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n")); }

void escrever(const QString& linha) { std::cout << linha.toStdString() << std::endl; }

class DialogosProcesso : public Dialogos {
 public:
  int respostaMaximo = 0;
  Resposta mostrar(const Interacao& i, QDialog* dialogo) override {
    escrever(QStringLiteral("DIALOGO ") + i.tipo + QLatin1Char('\t') + escapar(i.texto));
    if (i.tipo == QLatin1String("TF_MensagemExpedicaoNovo")) {
      const bool maximo = i.texto.startsWith(QLatin1String("A quantidade desse produto ultrapassou")) ||
                          i.texto.startsWith(QLatin1String("O peso desse produto ultrapassou"));
      return Resposta{maximo ? respostaMaximo : 0, {}, {}};
    }
    if (dialogo) return Resposta{QDialog::Rejected, {}, {}};
    return Resposta{i.tipo == TipoInteracao::Pergunta ? QMessageBox::No : QMessageBox::Ok, {}, {}};
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QString banco, terminal = QStringLiteral("ESTACAO01");
  qint64 romaneio = 0, pedido = 0;
  const QStringList args = app.arguments();
  for (int k = 1; k + 1 < args.size(); k += 2) {
    if (args[k] == QLatin1String("--banco")) banco = args[k + 1];
    else if (args[k] == QLatin1String("--romaneio")) romaneio = args[k + 1].toLongLong();
    else if (args[k] == QLatin1String("--pedido")) pedido = args[k + 1].toLongLong();
    else if (args[k] == QLatin1String("--terminal")) terminal = args[k + 1];
  }
  if (banco.isEmpty() || romaneio == 0) {
    std::cerr << "use: estacao-concorrente --banco DATABASE --romaneio N [--pedido N] [--terminal NAME]" << std::endl;
    return 2;
  }
  qputenv("ClientName", terminal.toLocal8Bit());
  teste::usarBancoTeste(banco);
  auto dialogos = std::make_shared<DialogosProcesso>();
  definirDialogos(dialogos);
  carregarModulo();
  teste::conexaoHost();
  sincronizarBanco(teste::ConexaoHost);
  int codigo = 0;
  {
    NucleoEstacao estacao(aberturaDoBanco(romaneio));
    estacao.preparar();
    if (pedido != 0) {
      estacao.dados.Q_Pedidos->localizar(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido);
      estacao.aoMudarPedido();
    }
    escrever(QStringLiteral("PRONTO"));
    std::optional<qint64> barreira;
    std::string bruta;
    while (std::getline(std::cin, bruta)) {
      const QString linha = QString::fromStdString(bruta).trimmed();
      const QString comando = linha.section(QLatin1Char(' '), 0, 0);
      const QString valor = linha.section(QLatin1Char(' '), 1);
      if (comando == QLatin1String("SAIR")) break;
      if (comando == QLatin1String("RESPOSTA")) {
        dialogos->respostaMaximo = valor.toInt();
      } else if (comando == QLatin1String("BARREIRA")) {
        barreira = valor.toLongLong();
      } else if (comando == QLatin1String("LER") || comando == QLatin1String("PACOTE")) {
        try {
          if (barreira) {
            valorUnico(QStringLiteral("SELECT pg_advisory_lock_shared(:CHAVE)"), {{QStringLiteral("CHAVE"), *barreira}});
            valorUnico(QStringLiteral("SELECT pg_advisory_unlock_shared(:CHAVE)"), {{QStringLiteral("CHAVE"), *barreira}});
            barreira.reset();
          }
          const bool lida = comando == QLatin1String("LER") ? estacao.leitura.lerCodigoDigitado(valor)
                                                            : estacao.leitura.lerPacoteLeitor(valor);
          escrever(QStringLiteral("FIM %1 %2 %3").arg(lida ? 1 : 0).arg(estacao.estado.vErro ? 1 : 0).arg(estacao.estado.gravou ? 1 : 0));
        } catch (const std::exception& x) {
          const auto* banco = dynamic_cast<const ErroBanco*>(&x);
          escrever(QStringLiteral("ERRO ") + (banco ? QStringLiteral("[") + banco->codigo() + QStringLiteral("] ") : QString()) +
                   escapar(textoDoErro(x)));
          escrever(QStringLiteral("FIM 0 %1 0").arg(estacao.estado.vErro ? 1 : 0));
        }
      } else if (!comando.isEmpty()) {
        escrever(QStringLiteral("ERRO comando desconhecido: ") + comando);
        codigo = 1;
      }
    }
  }
  liberarModulo();
  definirDialogos(nullptr);
  return codigo;
}
