#include "station/RegrasPeps.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include "foundation/Dados.h"
#include "panel/U_MensagemExpedicaoNovo.h"
#include "foundation/Programas.h"
#include "foundation/Rotinas.h"
#include "foundation/Valores.h"

namespace kovra {

namespace {
const QDate DataCriterioPadrao(1899, 1, 1);


std::optional<QDate> dataOpcional(const QVariant& v) {
  if (v.isNull()) return std::nullopt;
  const QDate d = v.toDateTime().date();
  return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

QDateTime inicioDoDia(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// The oldest validity of the stock that may leave, not reserved for a campaign (the reservation of
// the session's key 97 and the look-up run in one call; see schema/40_rotinas.sql).
std::optional<QDate> menorDataValidade(qint64 produto, qint64 empresa, int incluirDevolucao) {
  Consulta q;
  q.add(PRG_ESTACAO + QStringLiteral(" SELECT %1(:EMPRESA, :PRODUTO, :INCLUIR_DEVOLUCAO)").arg(Rotina::MenorDataValidadePeps));
  q.param(QStringLiteral("PRODUTO"), produto);
  q.param(QStringLiteral("EMPRESA"), empresa);
  q.param(QStringLiteral("INCLUIR_DEVOLUCAO"), incluirDevolucao);
  q.abrir();
  return dataOpcional(q.campo(0));
}

// The oldest production date on or after the criterion date, among the units reserved for the
// line's campaign (campaign > 0) or the unreserved ones. A unit's production date is its printed
// one (DATA_IMPRESSA), else DATA_PRODUCAO, as for the label itself.
std::optional<QDate> menorDataProducao(qint64 produto, qint64 empresa, int incluirDevolucao, const QDate& criterio,
                                       qint64 campanha) {
  Consulta q;
  q.add(PRG_ESTACAO + QStringLiteral(" SELECT %1(:EMPRESA, :PRODUTO, :INCLUIR_DEVOLUCAO,").arg(Rotina::MenorDataProducaoPeps));
  q.add(QStringLiteral("        CAST(:CRITERIO AS timestamp), :CAMPANHA)"));
  q.param(QStringLiteral("PRODUTO"), produto);
  q.param(QStringLiteral("EMPRESA"), empresa);
  q.param(QStringLiteral("INCLUIR_DEVOLUCAO"), incluirDevolucao);
  q.param(QStringLiteral("CRITERIO"), inicioDoDia(criterio));
  q.param(QStringLiteral("CAMPANHA"), campanha);
  q.abrir();
  return dataOpcional(q.campo(0));
}

// Whole days from `antiga` to `data`.
qint64 diasEntre(const QDate& antiga, const QDate& data) { return antiga.daysTo(data); }
}  // namespace

QString MensagemPeps::campanhaReservada(qint64 idCampanha, const QString& descricao) {
  return QStringLiteral("Esta etiqueta não pode ser expedida neste pedido!\r A mesma encontra-se reservada para "
                        "venda da campanha: \r") +
         QString::number(idCampanha) + QStringLiteral("-") + descricao + QStringLiteral("\r");
}

// --- Campaigns ---------------------------------------------------------------------------------
void etiquetasCampanhaFifo(qint64 codigoEmpresa, qint64 sequencialProduto, qint64 idCampanhaFifo) {
  Consulta q;
  q.add(PRG_ESTACAO + QStringLiteral(" SELECT %1(:EMPRESA, :PRODUTO, :CAMPANHA)").arg(Rotina::EtiquetasCampanhaFifo));
  q.param(QStringLiteral("EMPRESA"), codigoEmpresa);
  q.param(QStringLiteral("PRODUTO"), sequencialProduto);
  q.param(QStringLiteral("CAMPANHA"), idCampanhaFifo);
  q.abrir();
}

namespace {
qint64 campanhaDaLinha(qint64 sequencialItemPedido, qint64 sequencialPedido, qint64 produto) {
  Consulta q;
  q.add(PRG_ESTACAO + QStringLiteral(" SELECT COALESCE(ip.id_campanha_fifo, 0) FROM kovra_ven.item_pedido ip"));
  q.add(QStringLiteral("  WHERE (ip.sequencial_item_pedido = :ITEM)"));
  q.add(QStringLiteral("     OR (:ITEM = 0 AND ip.sequencial_pedido = :PEDIDO AND ip.sequencial_produto = :PRODUTO)"));
  q.add(QStringLiteral("  ORDER BY ip.sequencial_item_pedido LIMIT 1"));
  q.param(QStringLiteral("ITEM"), sequencialItemPedido);
  q.param(QStringLiteral("PEDIDO"), sequencialPedido);
  q.param(QStringLiteral("PRODUTO"), produto);
  q.abrir();
  return q.eof() ? 0 : inteiro(q.campo(0));
}

CampanhaFifo campanhaDe(qint64 id, const QString& descricao, const QVariant& reservada, bool naCampanha, qint64 caixas) {
  CampanhaFifo c;
  c.id = id;
  c.descricao = descricao;
  c.quantidadeReservada = Decimal::ou(reservada);
  c.caixaNaCampanha = naCampanha;
  c.quantidadeCaixas = caixas;
  return c;
}

QList<CampanhaFifo> campanhasCorrentes(const QString& numeroCaixa, qint64 produto, qint64 empresa) {
  Consulta q;
  q.add(PRG_ESTACAO + QStringLiteral(" SELECT * FROM %1(CAST(:NUMERO_CAIXA AS text), CAST(:EMPRESA AS bigint),")
                          .arg(Rotina::CampanhasFifoCaixa));
  q.add(QStringLiteral("                                CAST(:PRODUTO AS bigint))"));
  q.param(QStringLiteral("EMPRESA"), empresa);
  q.param(QStringLiteral("PRODUTO"), produto);
  q.param(QStringLiteral("NUMERO_CAIXA"), numeroCaixa);
  q.abrir();
  QList<CampanhaFifo> r;
  for (; !q.eof(); q.proximo())
    r << campanhaDe(inteiro(q.campo(QStringLiteral("ID_CAMPANHA_FIFO"))), q.campo(QStringLiteral("DESCRICAO")).toString(),
                    q.campo(QStringLiteral("RESERVADA")), q.campo(QStringLiteral("NA_CAMPANHA")).toBool(),
                    inteiro(q.campo(QStringLiteral("CAIXAS"))));
  return r;
}

FatosCampanhaFifo fatosCampanha(const QString& numeroCaixa, qint64 produto, qint64 campanhaLinha, qint64 empresa) {
  FatosCampanhaFifo f;
  f.campanhaLinha = campanhaLinha;
  // A line that sells a campaign takes its boxes: the campaigns need not be read.
  if (campanhaLinha <= 0) f.campanhas = campanhasCorrentes(numeroCaixa, produto, empresa);
  return f;
}
}  // namespace

FatosCampanhaFifo carregarFatosCampanhaFifo(const QString& numeroCaixa, qint64 sequencialProdutoLinha,
                                            qint64 sequencialItemPedido, qint64 codigoEmpresa) {
  return fatosCampanha(numeroCaixa, sequencialProdutoLinha, campanhaDaLinha(sequencialItemPedido, 0, 0),
                       codigoEmpresa);
}

DecisaoRegra decidirCampanhaFifo(const FatosCampanhaFifo& f) {
  if (f.campanhaLinha > 0) return DecisaoRegra::aceita();
  for (const CampanhaFifo& c : f.campanhas) {
    if (c.caixaNaCampanha && c.quantidadeReservada >= Decimal(c.quantidadeCaixas))
      return DecisaoRegra::recusa(MensagemPeps::campanhaReservada(c.id, c.descricao), 16, true);
  }
  return DecisaoRegra::aceita();
}

void verificarCampanhaFifo(const QString& numeroCaixa, qint64 sequencialProdutoLinha, qint64 sequencialItemPedido,
                           qint64 sequencialPedido, qint64 codigoEmpresa) {
  const qint64 campanha = campanhaDaLinha(sequencialItemPedido, sequencialPedido, sequencialProdutoLinha);
  aplicarDecisao(decidirCampanhaFifo(fatosCampanha(numeroCaixa, sequencialProdutoLinha, campanha, codigoEmpresa)));
}

// --- PEPS --------------------------------------------------------------------------------------
int comparacaoPeps(const FatosPeps& f) {
  if (f.almoxarifadoTerceiros) return 0;
  if ((f.habilitaPeps != 1 && f.habilitaPeps != 2) || f.modoBalanca) return 0;
  if (f.clienteIsento || f.liberacaoPeps) return 0;
  return f.habilitaPeps;
}

std::unique_ptr<Consulta> consultaFatosPeps(const EntradaPeps& e) {
  const qint64 produtoLinha = e.sequencialProdutoLinha > 0 ? e.sequencialProdutoLinha : e.sequencialProduto;
  auto consulta = std::make_unique<Consulta>();
  Consulta& q = *consulta;
  // The oldest stock is looked up in the same statement when the rule compares dates: the outer
  // levels work out comparacaoPeps on the facts and call the look-up it names (checked against the
  // plain function below).
  q.add(PRG_ESTACAO + QStringLiteral(" SELECT f.*,"));
  q.add(QStringLiteral("        CASE WHEN f.comparacao = 2"));
  q.add(QStringLiteral("             THEN %1(:EMPRESA, :PRODUTO, f.incluir_devolucao) END AS menor_validade,").arg(Rotina::MenorDataValidadePeps));
  q.add(QStringLiteral("        CASE WHEN f.comparacao = 1"));
  q.add(QStringLiteral("             THEN %1(:EMPRESA, :PRODUTO, f.incluir_devolucao,").arg(Rotina::MenorDataProducaoPeps));
  q.add(QStringLiteral("                     coalesce(date_trunc('day', f.data_criterio), CAST('1899-01-01' AS timestamp)),"));
  q.add(QStringLiteral("                     f.campanha_linha) END AS menor_producao,"));
  // The current campaigns of the line's product (else the label's), when the rule will check them:
  // no campaign sold by the line, and no release of the order for a line under PEPS.
  q.add(QStringLiteral("        CASE WHEN f.campanha_linha <= 0 AND NOT (f.habilita_peps IN (1, 2)"));
  q.add(QStringLiteral("                  AND CAST(:BALANCA AS integer) <> 1 AND f.isenta_peps = 0 AND f.liberacao)"));
  q.add(QStringLiteral("             THEN (SELECT coalesce(json_agg(json_build_array(cx.id_campanha_fifo, cx.descricao,"));
  q.add(QStringLiteral("                                              cx.reservada::text, cx.na_campanha, cx.caixas)"));
  q.add(QStringLiteral("                                   ORDER BY cx.id_campanha_fifo), '[]'::json)"));
  q.add(QStringLiteral("                     FROM %1(CAST(:NUMERO_CAIXA AS text), CAST(:EMPRESA AS bigint),").arg(Rotina::CampanhasFifoCaixa));
  q.add(QStringLiteral("                             CASE WHEN coalesce(f.produto_item, 0) > 0 THEN f.produto_item"));
  q.add(QStringLiteral("                                  ELSE CAST(:PRODUTO AS bigint) END) cx) END AS campanhas"));
  q.add(QStringLiteral("   FROM (SELECT g.*, CASE WHEN g.terceiros THEN 0"));
  q.add(QStringLiteral("                          WHEN g.habilita_peps NOT IN (1, 2) OR CAST(:BALANCA AS integer) = 1 THEN 0"));
  q.add(QStringLiteral("                          WHEN g.isenta_peps <> 0 OR g.liberacao THEN 0"));
  q.add(QStringLiteral("                          ELSE g.habilita_peps END AS comparacao"));
  q.add(QStringLiteral("   FROM (SELECT COALESCE(l.habilita_peps, 0) AS habilita_peps,"));
  q.add(QStringLiteral("        COALESCE(l.valida_palletizacao_expedicao, 0) AS valida_palletizacao,"));
  q.add(QStringLiteral("        COALESCE(l.dias_alerta_peps, par.dias_alerta_peps, 0) AS dias_alerta,"));
  q.add(QStringLiteral("        COALESCE(l.dias_bloqueio_peps, par.dias_bloqueio_peps, 0) AS dias_bloqueio,"));
  q.add(QStringLiteral("        COALESCE(par.incluir_devolucao_peps, 0) AS incluir_devolucao,"));
  q.add(QStringLiteral("        COALESCE(c.isenta_peps, 0) AS isenta_peps,"));
  q.add(QStringLiteral("        EXISTS (SELECT 1 FROM kovra_ven.liberacao_peps lp"));
  q.add(QStringLiteral("                 WHERE lp.sequencial_pedido = :PEDIDO AND lp.sequencial_produto = :PRODUTO) AS liberacao,"));
  q.add(QStringLiteral("        EXISTS (SELECT 1 FROM kovra_mat.almoxarifado a"));
  q.add(QStringLiteral("                 WHERE a.codigo_empresa = :EMPRESA AND a.codigo_almoxarifado = :ALMOXARIFADO"));
  q.add(QStringLiteral("                   AND COALESCE(a.terceiros, 0) = 1) AS terceiros,"));
  q.add(QStringLiteral("        ip.sequencial_produto AS produto_item, COALESCE(ip.id_campanha_fifo, 0) AS campanha_linha,"));
  q.add(QStringLiteral("        (SELECT ce.data_inicial FROM kovra_ven.criterio_expedicao ce"));
  q.add(QStringLiteral("          WHERE ce.sequencial_item_pedido = ip.sequencial_item_pedido"));
  q.add(QStringLiteral("          ORDER BY ce.id_criterio_expedicao LIMIT 1) AS data_criterio"));
  q.add(QStringLiteral("   FROM (SELECT 1) x"));
  q.add(QStringLiteral("   LEFT JOIN kovra_ven.pedido p ON p.sequencial_pedido = :PEDIDO"));
  q.add(QStringLiteral("   LEFT JOIN kovra_fin.cliente c ON c.codigo_cliente = p.codigo_cliente"));
  q.add(QStringLiteral("   LEFT JOIN kovra_ven.item_pedido ip ON ip.sequencial_item_pedido = :ITEM"));
  q.add(QStringLiteral("   LEFT JOIN kovra_ven.produto pr ON pr.sequencial_produto = :PRODUTO_LINHA"));
  q.add(QStringLiteral("   LEFT JOIN kovra_ven.linha l ON l.sequencial_linha = pr.sequencial_linha"));
  // OFFSET 0: the facts are looked up once, in the inner level; merged into the outer ones, each
  // look-up was copied into every expression that reads it (the release five times, the
  // third-party warehouse four, the criterion's date twice), each copy set up at every label.
  q.add(QStringLiteral("   LEFT JOIN kovra_ven.parametros par ON par.codigo_empresa = :EMPRESA OFFSET 0) g) f"));
  q.param(QStringLiteral("BALANCA"), e.modoBalanca ? 1 : 0);
  q.param(QStringLiteral("NUMERO_CAIXA"), e.numeroCaixa);
  q.param(QStringLiteral("PEDIDO"), e.sequencialPedido);
  q.param(QStringLiteral("PRODUTO"), e.sequencialProduto);
  q.param(QStringLiteral("PRODUTO_LINHA"), produtoLinha);
  q.param(QStringLiteral("ITEM"), e.sequencialItemPedido);
  q.param(QStringLiteral("EMPRESA"), e.codigoEmpresa);
  q.param(QStringLiteral("ALMOXARIFADO"), e.codigoAlmoxarifado);
  q.planoGenerico();
  return consulta;
}

FatosPeps carregarFatosPeps(const EntradaPeps& e) {
  const std::unique_ptr<Consulta> consulta = consultaFatosPeps(e);
  Consulta& q = *consulta;
  q.abrir();

  FatosPeps f;
  f.sequencialProduto = e.sequencialProduto;
  f.habilitaPeps = int(inteiro(q.campo(QStringLiteral("HABILITA_PEPS"))));
  f.validaPalletizacao = inteiro(q.campo(QStringLiteral("VALIDA_PALLETIZACAO"))) == 1;
  f.diasAlerta = Decimal::ou(q.campo(QStringLiteral("DIAS_ALERTA")));
  f.diasBloqueio = Decimal::ou(q.campo(QStringLiteral("DIAS_BLOQUEIO")));
  f.modoBalanca = e.modoBalanca;
  f.almoxarifadoTerceiros = q.campo(QStringLiteral("TERCEIROS")).toBool();
  f.clienteIsento = inteiro(q.campo(QStringLiteral("ISENTA_PEPS"))) != 0;
  f.liberacaoPeps = q.campo(QStringLiteral("LIBERACAO")).toBool();
  f.dataProducao = e.dataProducao;
  f.dataValidade = e.dataValidade;
  f.dataCriterio = dataOpcional(q.campo(QStringLiteral("DATA_CRITERIO"))).value_or(DataCriterioPadrao);
  const int incluirDevolucao = int(inteiro(q.campo(QStringLiteral("INCLUIR_DEVOLUCAO"))));
  const qint64 campanhaLinha = inteiro(q.campo(QStringLiteral("CAMPANHA_LINHA")));
  const qint64 produtoItem = inteiro(q.campo(QStringLiteral("PRODUTO_ITEM")));
  const int comparacaoLida = int(inteiro(q.campo(QStringLiteral("COMPARACAO"))));
  const std::optional<QDate> menorValidadeLida = dataOpcional(q.campo(QStringLiteral("MENOR_VALIDADE")));
  const std::optional<QDate> menorProducaoLida = dataOpcional(q.campo(QStringLiteral("MENOR_PRODUCAO")));
  const QVariant campanhasLidas = q.campo(QStringLiteral("CAMPANHAS"));
  q.fechar();

  if (f.almoxarifadoTerceiros) return f;  // the whole rule is skipped
  // The look-up the statement made, when it is the one the rule calls for; else the rule's own.
  switch (comparacaoPeps(f)) {
    case 2:
      f.menorValidade = comparacaoLida == 2 ? menorValidadeLida
                                            : menorDataValidade(e.sequencialProduto, e.codigoEmpresa, incluirDevolucao);
      break;
    case 1:
      f.menorProducao = comparacaoLida == 1 ? menorProducaoLida
                                            : menorDataProducao(e.sequencialProduto, e.codigoEmpresa, incluirDevolucao,
                                                                f.dataCriterio, campanhaLinha);
      break;
    default: break;
  }
  // A release of the order skips every check, the campaign's too.
  const bool semCampanha = (f.habilitaPeps == 1 || f.habilitaPeps == 2) && !f.modoBalanca && !f.clienteIsento &&
                           f.liberacaoPeps;
  if (!semCampanha) {
    if (campanhaLinha <= 0 && !campanhasLidas.isNull()) {
      // The campaigns the statement read (the same look-up as campanhasCorrentes).
      f.campanha.campanhaLinha = campanhaLinha;
      const QJsonArray lidas = QJsonDocument::fromJson(campanhasLidas.toString().toUtf8()).array();
      for (const QJsonValue& v : lidas) {
        const QJsonArray c = v.toArray();
        f.campanha.campanhas << campanhaDe(c.at(0).toVariant().toLongLong(), c.at(1).toString(),
                                           QVariant(c.at(2).toString()), c.at(3).toBool(),
                                           c.at(4).toVariant().toLongLong());
      }
    } else {
      f.campanha = fatosCampanha(e.numeroCaixa, produtoItem > 0 ? produtoItem : e.sequencialProduto, campanhaLinha,
                                 e.codigoEmpresa);
    }
  }
  return f;
}

DecisaoPeps decidirPeps(const FatosPeps& f) {
  DecisaoPeps d;
  auto campanha = [&] {
    static_cast<DecisaoRegra&>(d) = decidirCampanhaFifo(f.campanha);
    return d;
  };
  // 0. A box in a third party's warehouse: the rule does not apply.
  if (f.almoxarifadoTerceiros) return d;
  // 1. No PEPS for the line, or the scale mode: only the campaign check.
  if ((f.habilitaPeps != 1 && f.habilitaPeps != 2) || f.modoBalanca) return campanha();
  // 2. An exempt client: only the campaign check; an order released for the product: nothing.
  if (f.clienteIsento) return campanha();
  if (f.liberacaoPeps) return d;
  if (f.habilitaPeps == 2) {
    // 3. By validity.
    if (!f.menorValidade || !(*f.menorValidade < f.dataValidade)) return campanha();
    d.codigoProdutoMsg = f.sequencialProduto;
    d.dataBaseMsg = f.dataValidade;
    const Decimal diferenca(diasEntre(*f.menorValidade, f.dataValidade));
    if (f.diasBloqueio <= diferenca) {
      static_cast<DecisaoRegra&>(d) = DecisaoRegra::recusa(MensagemPeps::Validade, 16, true, true);
    } else if (f.diasAlerta <= diferenca) {
      static_cast<DecisaoRegra&>(d) = DecisaoRegra::aviso(MensagemPeps::Validade, 16, true, true);
    }
    // Older stock within the alert days: the label goes on, without the campaign check.
    return d;
  }
  // 4. By production.
  if (!f.menorProducao || !(*f.menorProducao < f.dataProducao)) return campanha();
  d.codigoProdutoMsg = f.sequencialProduto;
  d.dataBaseMsg = f.dataProducao;
  const Decimal diferenca(diasEntre(*f.menorProducao, f.dataProducao));
  if (f.diasBloqueio <= diferenca) {
    static_cast<DecisaoRegra&>(d) = DecisaoRegra::recusa(MensagemPeps::Producao, 16, true, true);
    return d;
  }
  if (f.diasAlerta <= diferenca) {
    static_cast<DecisaoRegra&>(d) = DecisaoRegra::aviso(MensagemPeps::ProducaoAlerta, 16, true, true);
    return d;
  }
  return campanha();
}

DecisaoPeps verificarRegrasPeps(const EntradaPeps& e) {
  const FatosPeps fatos = carregarFatosPeps(e);
  const DecisaoPeps d = decidirPeps(fatos);
  if (d.resultado == DecisaoRegra::Resultado::Aceita) return d;
  // "&Detalhes" of this message lists the stock that should leave first: the hooks in force with
  // this context, registered while the message is shown.
  std::optional<RegistroEstacaoMensagens> comDetalhes;
  if (d.detalhes) {
    EstacaoMensagens ganchos = estacaoMensagens();
    const ContextoDetalheEtiqueta contexto{e.sequencialPedido, e.sequencialRomaneio, d.codigoProdutoMsg,
                                           d.dataBaseMsg, fatos.habilitaPeps == 1};
    ganchos.contextoDetalhe = [contexto] { return contexto; };
    comDetalhes.emplace(std::move(ganchos));
  }
  aplicarDecisao(d);
  return d;
}

DecisaoPeps verificarRegrasPeps(EstadoEstacao& estado, const EntradaPeps& e) {
  const FatosPeps fatos = carregarFatosPeps(e);
  DecisaoPeps d = decidirPeps(fatos);
  d.validaPalletizacao = fatos.validaPalletizacao;
  estado.habilita_peps = fatos.habilitaPeps == 1;
  if (d.codigoProdutoMsg != 0) {
    estado.codigo_produto_msg = d.codigoProdutoMsg;
    estado.data_base_msg = d.dataBaseMsg;
  }
  // The station's own details hook reads the fields just set.
  aplicarDecisao(d);
  return d;
}

}  // namespace kovra
