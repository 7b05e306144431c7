#pragma once
// The loading station without its screen: its state, its data, its steps and its label intake,
// and the set-up that the screen's show sequence runs (everything of it that is not a widget).
// The screen (TF_ExpedicaoNovoDetalhe) owns one and shows it; tests and benchmarks build one on a
// manifest and read labels through it.
#include <QObject>
#include <memory>

#include "devices/Leitor.h"
#include "station/AceitacaoEtiqueta.h"
#include "station/AjusteItemPedido.h"
#include "foundation/Dados.h"
#include "station/DadosEstacao.h"
#include "station/EstadoEstacao.h"
#include "station/GravacaoExpedicao.h"
#include "station/LeituraEtiqueta.h"
#include "station/PassosEstacao.h"

namespace kovra {

class TF_ExpedicaoNovo;

// What the station opens for, from the shipping panel (its current manifest, selected company and
// the queries it keeps open for the station).
AberturaEstacao aberturaDoPainel(const TF_ExpedicaoNovo& painel);
// The same read from the database for a manifest, as the panel would give it for this terminal
// (for tests, benchmarks and tools that run the station without a panel).
AberturaEstacao aberturaDoBanco(qint64 sequencialRomaneio);
// The serial reader's settings from the terminal's scale parameter row.
ParametrosLeitor parametrosLeitorDe(const Registro& parametroBalanca);

class RegistroEstacaoMensagens;

class NucleoEstacao : public QObject {
  Q_OBJECT
 public:
  explicit NucleoEstacao(const AberturaEstacao& abertura, QObject* pai = nullptr);
  ~NucleoEstacao() override;

  EstadoEstacao estado;
  PassosEstacao passos;
  DadosEstacao dados;
  LeituraEtiqueta leitura;
  // The serial reader: its packets go to `leitura.lerPacoteLeitor`.
  ConexaoLeitor leitor;
  // A box label's acceptance (`validarEtiqueta`), its fitting to the order line and the writer.
  GravacaoExpedicao gravacao;
  AjusteItemPedido ajuste;
  AceitacaoEtiqueta aceitacao;
  // While the station is open a wait on another station's row lock is limited (lock timeout).
  std::unique_ptr<EsperaBloqueioLimitada> esperaBloqueio;
  // What the shipping messages read from this station, registered while it is open.
  std::unique_ptr<RegistroEstacaoMensagens> registroMensagens;

  // The show sequence's data steps: state reset, parameters, releases cleared, orders and their
  // lines, totals, vehicle, production lines, production date, layouts.
  void preparar();
  // The order change (after each move in the order list). False when the order cannot be shipped
  // (the entry-consistency refusal: its message shown, its lines closed).
  bool aoMudarPedido();
  // The order last refused by the entry-consistency check (its message is shown once).
  qint64 pedidoRecusado = 0;
  // The weighing panel follows the selected line (`sincronizarProdutoPesagem`); `gradeComFoco`
  // tells whether the order-line grid has the focus.
  void sincronizarProdutoPesagem(bool gradeComFoco);
  // The reading mode and the state's share of `ajustarModoEmbarque`.
  void ajustarModoEmbarque();
  // Opens the serial reader when the terminal's reader is serial ("S") and it is not connected.
  void abrirLeitorSerial();
};

}  // namespace kovra
