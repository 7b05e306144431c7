/*
 * Opens the loading station apart from its screen. An AberturaEstacao is filled either from the
 * shipping panel's open queries or from the database for a manifest, and NucleoEstacao is built
 * from it. The constructor links state, data, reading, writing, line fitting and acceptance
 * through the shared PassosEstacao callbacks, sets up the serial reader and registers the hooks
 * that shipping messages read. `preparar` then runs the data steps, while `aoMudarPedido` and
 * `sincronizarProdutoPesagem` follow moves in the order and line grids. The destructor drops the
 * hooks and the lock limit before closing a serial reader.
 */
#include "station/NucleoEstacao.h"

#include "foundation/Dados.h"
#include "foundation/Programas.h"
#include "foundation/Dialogos.h"
#include "foundation/U_Datamodule_Library.h"
#include "foundation/Valores.h"
#include "panel/U_ExpedicaoNovo.h"
#include "panel/U_MensagemExpedicaoNovo.h"
#include "station/RegrasEstacao.h"

namespace kovra {

namespace {
const QString P = PRG_ESTACAO;

// Copies the current row of an open, non-empty query, with upper-cased keys. A null, closed or
// empty query gives an empty record.
Registro registroDe(const ConjuntoDados* q) {
  Registro r;
  if (!q || !q->ativo() || q->vazio()) return r;
  for (const QString& c : q->campos()) r.valores.insert(c.toUpper(), q->campo(c));
  return r;
}

// Runs one query with named parameters and keeps only its first row, under the field names the
// query reports; these are not upper-cased here. No row gives an empty record.
Registro lerRegistro(const QString& sql, const QHash<QString, QVariant>& params) {
  Consulta q;
  q.add(sql);
  for (auto it = params.begin(); it != params.end(); ++it) q.param(it.key(), it.value());
  q.abrir();
  Registro r;
  if (q.eof()) return r;
  const QStringList campos = q.campos();
  for (int i = 0; i < campos.size(); ++i) r.valores.insert(campos[i], q.campo(i));
  return r;
}
}  // namespace

AberturaEstacao aberturaDoPainel(const TF_ExpedicaoNovo& painel) {
  AberturaEstacao a;
  a.empresa = painel.empresaSelecionada();
  const Registro romaneio = registroDe(painel.Q_Romaneio);
  a.sequencialRomaneio = romaneio.inteiro(QStringLiteral("SEQUENCIAL_ROMANEIO"));
  a.localExpedicaoRomaneio = romaneio.texto(QStringLiteral("LOCAL_EXPEDICAO"));
  // Any version other than 2 is treated as 1.
  a.versaoControleEstoque = painel.versao_controle_estoque == 2 ? 2 : 1;
  a.arquivoBalanca = painel.arquivo_balanca;
  a.utilizaValidacaoCapacidadeCarga = painel.utilizaValidacaoCapacidadeCarga;
  // A negative species from the panel becomes 0.
  a.especieEmbarque = std::max(0, painel.especieEmbarque());
  a.balancaParametrizada = painel.BalancaParametrizada;
  a.parametrosPainel = registroDe(painel.Q_Parametros);
  a.parametroBalanca = registroDe(painel.Q_ParametroBalanca);
  return a;
}

AberturaEstacao aberturaDoBanco(qint64 sequencialRomaneio) {
  AberturaEstacao a;
  a.sequencialRomaneio = sequencialRomaneio;
  // The company read here filters the parameter reads below, so this read has to come first.
  const Registro r = lerRegistro(P + QStringLiteral(" SELECT codigo_empresa, local_expedicao FROM kovra_ven.romaneio"
                                                    " WHERE sequencial_romaneio = :ROMANEIO"),
                                 {{QStringLiteral("ROMANEIO"), sequencialRomaneio}});
  a.empresa = r.inteiro(QStringLiteral("CODIGO_EMPRESA"));
  a.localExpedicaoRomaneio = r.texto(QStringLiteral("LOCAL_EXPEDICAO"));
  const Registro c = lerRegistro(P + QStringLiteral(" SELECT versao_controle_estoque, arquivo_balanca_expedicao,"
                                                    " utiliza_validacao_carga_exped FROM kovra.config_kovra LIMIT 1"),
                                 {});
  // A missing setting reads as 1 through the default given, and any value other than 2 also
  // becomes 1.
  a.versaoControleEstoque = c.inteiro(QStringLiteral("VERSAO_CONTROLE_ESTOQUE"), 1) == 2 ? 2 : 1;
  a.arquivoBalanca = c.texto(QStringLiteral("ARQUIVO_BALANCA_EXPEDICAO"));
  a.utilizaValidacaoCapacidadeCarga = c.inteiro(QStringLiteral("UTILIZA_VALIDACAO_CARGA_EXPED")) == 1;
  a.parametrosPainel = lerRegistro(P + QStringLiteral(" SELECT * FROM kovra_ven.parametros WHERE codigo_empresa = :EMPRESA"),
                                   {{QStringLiteral("EMPRESA"), a.empresa}});
  a.parametroBalanca = lerRegistro(
      P + QStringLiteral(" SELECT pb.* FROM kovra_pcp.parametro_balanca pb"
                         " WHERE pb.codigo_empresa = :EMPRESA AND pb.estacao = :ESTACAO ORDER BY pb.id_parametro_balanca LIMIT 1"),
      {{QStringLiteral("EMPRESA"), a.empresa}, {QStringLiteral("ESTACAO"), NomeEstacao().toUpper()}});
  // Without a scale row for this terminal, the station counts as having no configured scale.
  a.balancaParametrizada = !a.parametroBalanca.vazio();
  return a;
}

ParametrosLeitor parametrosLeitorDe(const Registro& r) {
  ParametrosLeitor p;
  // The port is kept as the raw value; the other fields are converted to text or numbers.
  p.porta_leitor = r.valor(QStringLiteral("PORTA_LEITOR"));
  p.tipo_leitor = r.texto(QStringLiteral("TIPO_LEITOR"));
  p.bits_segundos_leitor = int(r.inteiro(QStringLiteral("BITS_SEGUNDOS_LEITOR")));
  p.bits_dados_leitor = int(r.inteiro(QStringLiteral("BITS_DADOS_LEITOR")));
  p.Bits_Parada_leitor = r.numero(QStringLiteral("BITS_PARADA_LEITOR"));
  p.Paridade_leitor = r.texto(QStringLiteral("PARIDADE_LEITOR"));
  p.Controle_Fluxo_leitor = r.texto(QStringLiteral("CONTROLE_FLUXO_LEITOR"));
  p.ENVIAR_FEEDBACK_LEITOR_SERIAL = int(r.inteiro(QStringLiteral("ENVIAR_FEEDBACK_LEITOR_SERIAL")));
  // The reader's packets end with CR LF; no start string.
  return p;
}

// Members are built in declaration order (estado, passos, dados, leitura, leitor, gravacao,
// ajuste, aceitacao), so each part gets references to parts already built. The `passos` callbacks
// stay empty until the body below sets them.
NucleoEstacao::NucleoEstacao(const AberturaEstacao& abertura, QObject* pai)
    : QObject(pai),
      dados(estado, this),
      leitura(estado, dados, passos),
      gravacao(estado, dados, passos),
      ajuste(estado, dados, passos, gravacao),
      aceitacao(estado, dados, passos, gravacao, ajuste) {
  estado.abertura = abertura;
  // The lock-wait limit is created only when no transaction is open on the connection.
  if (!Database1().emTransacao()) esperaBloqueio = std::make_unique<EsperaBloqueioLimitada>();
  // These callbacks capture `this`, so they stay valid only while this NucleoEstacao lives.
  passos.validarEtiqueta = [this] { aceitacao.validarEtiqueta(); };
  passos.primeirasLeituras = [this](const std::optional<LoteEntrada>& estoque) {
    return aceitacao.primeirasLeituras(estoque);
  };
  gravacao.definirLeitor(&leitor);
  passos.carregarProdutoPesagem = [this](const QString& codigo) { dados.carregarProdutoPesagem(codigo); };
  passos.sincronizarProdutoPesagem = [this] { sincronizarProdutoPesagem(false); };
  // The reader is configured from the scale row here, and `abrirLeitorSerial` reads the row again
  // before connecting.
  leitor.definirParametros(parametrosLeitorDe(abertura.parametroBalanca));
  leitor.mostrarMensagem = [](const QString& texto, int tamanho) { mostrarMensagemExpedicao(texto, tamanho, false, true); };
  leitor.lerPacoteLeitor = [this](const QString& pacote) { leitura.lerPacoteLeitor(pacote); };
  leitura.definirLeitor(&leitor);
  // What the shipping messages read from the station while it is open.
  EstacaoMensagens m;
  m.leituraDePallets = [this] { return estado.leituraDePallets; };
  m.decodificarEtiqueta = [this](const QString& codigo) -> std::optional<CamposEtiqueta> {
    // Without layouts no label can be decoded, so the messages get nothing. A refusal, or a box
    // number that does not decode, also gives nothing.
    if (!estado.layoutsLidos) return std::nullopt;
    // An empty QDate is passed as the reference date.
    const Decodificacao d = decodificarEtiqueta(codigo, estado.layouts, estado.parametros.imprimeEmpresa, QDate());
    if (d.recusa || !d.campos.numeroCaixa.ok()) return std::nullopt;
    CamposEtiqueta c;
    c.numeroCaixa = *d.campos.numeroCaixa.valor;
    c.ean = d.campos.ean;
    c.codigoProduto = d.campos.codigoProduto;
    // The weight is given as text with three decimals, and only when it decoded.
    if (d.campos.pesoLiquido.ok()) c.pesoLiquido = d.campos.pesoLiquido.valor->texto(3);
    if (d.campos.dataProducao.ok()) c.dataProducao = *d.campos.dataProducao.valor;
    return c;
  };
  m.portaAvisoLeitor = [this]() -> QIODevice* {
    // The messages get the port only for a connected serial reader whose feedback is set to 1; in
    // every other case they get null.
    if (estado.tipoLeitor() != QLatin1String("S") || leitor.FeedBackLeitorSerial != 1 || !leitor.conectado())
      return nullptr;
    return leitor.ComPortLeitor;
  };
  m.contextoDetalhe = [this] {
    ContextoDetalheEtiqueta c;
    c.sequencialPedido = dados.pedidoAtual();
    c.sequencialRomaneio = estado.abertura.sequencialRomaneio;
    c.sequencialProduto = estado.codigo_produto_msg;
    c.dataBase = estado.data_base_msg;
    c.habilitaPeps = estado.habilita_peps;
    return c;
  };
  m.empresa = [this] { return estado.abertura.empresa; };
  m.caixaLida = [this](const QString& numeroCaixa) -> std::optional<CaixaMensagem> {
    // Only boxes held by the reading step are reported. Their fields are copied out, so the
    // messages keep no pointer into `leitura`.
    const CaixaConsultada* c = leitura.caixaLida(numeroCaixa);
    if (!c) return std::nullopt;
    return CaixaMensagem{c->codigoProduto, c->peso, c->dataImpressa};
  };
  // The registry holds the hooks until the destructor resets it.
  registroMensagens = std::make_unique<RegistroEstacaoMensagens>(std::move(m));
}

NucleoEstacao::~NucleoEstacao() {
  registroMensagens.reset();  // nothing of this station stays behind in the messages' hooks
  esperaBloqueio.reset();  // the session's lock timeout comes back
  // Only a serial reader has a connection to close.
  if (estado.tipoLeitor() == QLatin1String("S")) leitor.fecharConexaoLeitor();
}

void NucleoEstacao::abrirLeitorSerial() {
  // Parameters are applied again before connecting, so a changed scale row takes effect.
  leitor.definirParametros(parametrosLeitorDe(estado.abertura.parametroBalanca));
  if (estado.tipoLeitor() == QLatin1String("S") && !leitor.conectado()) leitor.abrirConexaoLeitor();
}

void NucleoEstacao::preparar() {
  EstadoEstacao& e = estado;
  // The state is reset first, so nothing from a previous opening survives, and reversal mode is
  // switched off.
  e.reiniciar();
  e.Estorno = false;
  dados.lerParametros();
  // The vehicle is opened only when load-capacity validation is on.
  if (e.abertura.utilizaValidacaoCapacidadeCarga) dados.abrirVeiculo();
  dados.limparLiberacoes();
  dados.lerLayouts();
  // -1 stands for no product seen yet.
  e.old_produto = -1;
  e.nomeTerminal = NomeEstacao();
  // The reading mode: version 2 works in reader mode; the mixed shipping species in reader mode.
  e.modo = ModoEmbarque::Leitor;
  dados.abrirPedidos();
  // The current order row is applied before the totals and the mode are set. Its result is ignored
  // here: a refused order just leaves no lines.
  aoMudarPedido();
  dados.atualizarTotaisRomaneio();
  ajustarModoEmbarque();
  dados.abrirLinhasProducao();
  e.utiliza_quebra_frio = utilizaQuebraFrio(e.parametros.producao.inteiro(QStringLiteral("UTILIZA_QUEBRA_FRIO_EXPEDICAO")),
                                            e.abertura.versaoControleEstoque, e.v_confirma_peso_expedicao);
  // The production date comes from the server's time and the day's start hour, not from the
  // terminal clock.
  e.dataProducao = dataProducaoDoDia(DataHoraServidor(), e.parametros.horaInicioDia);
}

bool NucleoEstacao::aoMudarPedido() {
  EstadoEstacao& e = estado;
  ConjuntoDados* pedidos = dados.Q_Pedidos;
  // With no order, the lines are closed and the remittance flag is cleared, and this still counts
  // as success.
  if (!pedidos->ativo() || pedidos->vazio()) {
    dados.fecharItens();
    e.remessaArmazenagem = false;
    return true;
  }
  // The value is read as text and then as an integer, so both "1" and 1 mark a storage remittance.
  e.remessaArmazenagem = pedidos->campo(QStringLiteral("REMESSA_ARMAZENAGEM")).toString().toInt() == 1;
  // In reversal mode the order's lines load without the entry-consistency check.
  if (e.Estorno) {
    dados.carregarItensPedido();
    return true;
  }
  const qint64 pedido = dados.pedidoAtual();
  // Example: order 10 fails the check and shows its message. Moving back to 10 returns false
  // without a message. Moving to an order 11 that passes resets the mark to 0, so a later return
  // to 10 shows the message again.
  if (pedido == pedidoRecusado) {
    dados.fecharItens();
    return false;
  }
  // The category's consistency flag comes with the order's row.
  if (inteiro(pedidos->campo(QStringLiteral("GERA_CONSISTENCIA_ENTRADA"))) != 0 &&
      !dados.existeEmpresaDoCliente(pedidos->campo(QStringLiteral("CGC")).toString())) {
    pedidoRecusado = pedido;
    dados.fecharItens();
    erro(MensagemEstacao::consistenciaEntrada(pedidos->campo(QStringLiteral("NUMERO_PEDIDO")).toString()));
    return false;
  }
  pedidoRecusado = 0;
  dados.carregarItensPedido();
  return true;
}

void NucleoEstacao::sincronizarProdutoPesagem(bool gradeComFoco) {
  EstadoEstacao& e = estado;
  if (!e.modoBalanca() && e.abertura.versaoControleEstoque != 2) return;
  if (!gradeComFoco && !e.produtoPesagem.isEmpty()) return;
  ConjuntoDados* itens = dados.Q_Itens;
  if (!itens->ativo() || itens->vazio()) return;
  // The load goes through the `passos` step, which the constructor points at `dados`.
  passos.carregarProdutoPesagem(itens->campo(QStringLiteral("CODIGO_PRODUTO")).toString());
}

void NucleoEstacao::ajustarModoEmbarque() {
  dados.releerParametroBalanca();
  // CodBarra is cleared so that no code read before the mode change carries over.
  estado.CodBarra.clear();
}

}  // namespace kovra
