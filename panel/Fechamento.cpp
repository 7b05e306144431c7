/*
 * Checks a manifest's header before it is saved, and closes a load from the shipping panel.
 * lerEstadoRomaneio turns the dataset row and screen options into an EstadoRomaneio, gathering
 * database facts in one or two queries plus lerCtePedido. validarRomaneio reads no database; it
 * applies the rules in a fixed order and returns the first failure, with the field to focus and
 * the delivery sector to write, and ValidaRomaneio applies that result to the dataset. fecharCarga
 * needs every non-cancelled item shipped, an approval and a saved header with a seal. It then
 * commits the similar orders and the log stamp, calls the outside ERP, and either drops the row
 * from the list or undoes the closing through desfazerFechamentoRecusado.
 */
#include "panel/Fechamento.h"

#include <QWidget>
#include <cmath>

#include "forms/MensagensRotinas.h"
#include "forms/U_Login_Aprovacao.h"
#include "foundation/Dialogos.h"
#include "foundation/Erros.h"
#include "foundation/U_Datamodule_Library.h"
#include "integrations/Webhooks_API_Expedicao.h"
#include "panel/U_ExpedicaoNovo.h"
#include "panel/U_ExpedicaoNovoRomaneioDetalhe.h"

namespace kovra {

namespace {
const QString PRG = QStringLiteral("/*PRG #7842*/");
const QString Quebra = QStringLiteral("\r\n");

// A plate of two blanks passes rule 1, because semValor is false, and skips rule 4, because vazio
// is true.
bool vazio(const QString& s) { return s.trimmed().isEmpty(); }
// Rules 1, 2, 3 and 5 ask for a value as typed (blanks count), rule 4 for a trimmed one.
bool semValor(const QString& s) { return s.isEmpty(); }

// A short local name for codigoDe.
std::optional<qint64> codigo(const QVariant& v) { return codigoDe(v); }

double numero(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return 0;
  return v.toString().trimmed().toDouble();
}

// A number in the default format of the plant's settings: no thousands separators, a decimal
// comma only when there are decimals ("8", "8,5").
QString formatoPadrao(double v) {
  // The 'g' format with 15 significant digits drops trailing zeros and uses no group separators.
  // Then the dot becomes a comma: 8.0 gives "8" and 8.5 gives "8,5".
  return QString::number(v, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Without a type, a failure is shown as an error.
FalhaRomaneio falha(const QString& mensagem, const QString& campo, const QString& tipo = TipoInteracao::Erro) {
  return FalhaRomaneio{mensagem, tipo, campo};
}
}  // namespace

// Integer text is tried first, then a whole-valued double. So "12" and "12.0" give 12, while
// "12.5", "", null or invalid give nullopt.
std::optional<qint64> codigoDe(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  bool ok = false;
  const qint64 n = v.toString().trimmed().toLongLong(&ok);
  if (ok) return n;
  const double d = v.toString().trimmed().toDouble(&ok);
  if (ok && d == std::floor(d)) return qint64(d);
  return std::nullopt;
}

// --- The validation ------------------------------------------------------------------------------
std::optional<FalhaRomaneio> falhaCtePedido(const CtePedidoRomaneio& cte) {
  const QString campo = QStringLiteral("ID_CTE_PEDIDO");
  // The first match wins, in this order: missing, other issuer, closed 'F', cancelled 'C', balance
  // zero or less. ValidaRomaneio aborts after showing any of them, whatever its type.
  if (!cte.existe) return falha(QStringLiteral("Atenção! Pedido CT-e não cadastrado."), campo, TipoInteracao::Informacao);
  if (cte.emitenteDiferente)
    return falha(QStringLiteral("Atenção! O emitente do Pedido CT-e é diferente da transportadora informada."), campo,
                 TipoInteracao::Confirmacao);
  if (cte.situacao == QLatin1String("F"))
    return falha(QStringLiteral("Atenção! O Pedido CT-e informado já está Fechado."), campo, TipoInteracao::Confirmacao);
  if (cte.situacao == QLatin1String("C"))
    return falha(QStringLiteral("Atenção! O Pedido CT-e informado foi Cancelado."), campo, TipoInteracao::Confirmacao);
  if (cte.saldo <= 0)
    return falha(QStringLiteral("Atenção! O Saldo do Pedido CT-e deve ser maior que zero."), campo,
                 TipoInteracao::Informacao);
  return std::nullopt;
}

ResultadoValidacaoRomaneio validarRomaneio(const EstadoRomaneio& e) {
  ResultadoValidacaoRomaneio r;
  // Freight modality 2 or 9 skips rules 1, 3, 4 and 5 only; the seal and every later rule still
  // apply. A null modality is not exempt.
  const bool isento = e.modalidadeFrete && (*e.modalidadeFrete == 2 || *e.modalidadeFrete == 9);
  // Returns a copy of r, so anything set before the failure travels with it. Failures in rules 1
  // to 5 carry defineSetor false, so ValidaRomaneio writes no sector for them.
  auto parar = [&r](FalhaRomaneio f) {
    r.falha = std::move(f);
    return r;
  };
  // 1. The vehicle's plate.
  if (!isento && (semValor(e.placaVeiculo) || e.placaVeiculo == QLatin1String("-")))
    return parar(falha(QStringLiteral("É necessário digitar a Placa do Veículo !"), QStringLiteral("PLACA_VEICULO")));
  // 2. The seal.
  if (semValor(e.numeroLacre))
    return parar(falha(QStringLiteral("É necessário digitar o Lacre !"), QStringLiteral("NUMERO_LACRE")));
  // 3. The carrier.
  if (!isento && semValor(e.transportadora))
    return parar(
        falha(QStringLiteral("É necessário selecionar a Transportadora !"), QStringLiteral("SEQUENCIAL_TRANSPORTADORA")));
  // 4. A plate needs its state.
  if (!isento && !vazio(e.placaVeiculo) && vazio(e.ufPlaca))
    return parar(falha(QStringLiteral("Atenção: Para Romaneio que possui Placa Veículo é necessário informar a UF! Por "
                                      "favor, verifique!"),
                       QStringLiteral("UF_PLACA")));
  // 5. The plate field's state and make.
  if (!isento && e.telaMostraPlaca) {
    // Unlike rule 4, this uses the value as typed, so a state of only blanks passes here. It
    // applies whenever the screen shows the plate field, even with no plate.
    if (semValor(e.ufPlaca))
      return parar(falha(QStringLiteral("É necessário informar a UF da Placa do Veículo!"), QStringLiteral("UF_PLACA")));
    if (semValor(e.marcaVeiculo))
      return parar(falha(QStringLiteral("É necessário informar a Marca do Veículo!"), QStringLiteral("MARCA_VEICULO")));
  }
  // 6. The delivery sector of the row's sector code.
  r.defineSetor = true;
  // Written even when invalid, so the dataset's sector is cleared when no sector matches the code.
  r.idSetorEntrega = e.idSetorEntrega;
  // 7. Hooks only with a bone-in load, and no more than it.
  if (e.quantidadeGancho != 0) {
    if (e.cargaOsso.isEmpty())
      return parar(falha(QStringLiteral("Operação não permitida! Foi informado a quantidade de ganchos, mas o romaneio "
                                        "não possue carregamento de carne com osso!"),
                         QStringLiteral("QUANTIDADE_GANCHO")));
    if (std::abs(e.quantidadeGancho) > e.cargaOsso.first())
      return parar(falha(QStringLiteral("Operação não permitida! Quantidade de ganchos maior que o carregamento de carne "
                                        "c/ osso (") +
                             formatoPadrao(std::abs(e.cargaOsso.first())) + QStringLiteral(")!"),
                         QStringLiteral("QUANTIDADE_GANCHO")));
  }
  // 8. A carrier that issues transport documents needs the order.
  if (e.transportadoraGeraCte && e.telaMostraCte && (!e.idCtePedido.isValid() || e.idCtePedido.isNull()))
    return parar(falha(QStringLiteral("Atenção! A Transportadora informada está parametrizada para gerar Conhecimento "
                                      "de Transporte.") +
                           Quebra + QStringLiteral("É necessário informar o Pedido CT-e. "),
                       QStringLiteral("ID_CTE_PEDIDO"), TipoInteracao::Informacao));
  // 9. The transport-document order itself.
  if (e.idCtePedido.isValid() && !e.idCtePedido.isNull())
    if (auto f = falhaCtePedido(e.cte)) return parar(*f);
  // 10. The truck weighing, when the company asks for the plate.
  if (e.solicitaPlaca && (!e.idPesagem.isValid() || e.idPesagem.isNull()))
    return parar(falha(QStringLiteral("É necessário informar uma pesagem para este romaneio."),
                       QStringLiteral("ID_PESAGEM"), TipoInteracao::Aviso));
  // 11 and 12. Carrier, driver and deliverers must be active entities.
  const struct {
    // The entries refer to e's members and live only during this call.
    const EntidadeRomaneio& entidade;
    const char* mensagem;
    const char* campo;
  } entidades[] = {
      {e.transportadoraEntidade,
       "Atenção! Essa Transportadora encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ",
       "SEQUENCIAL_TRANSPORTADORA"},
      {e.motorista, "Atenção! Esse Mototrista encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ",
       "CODIGO_MOTORISTA"},
      {e.entregador1, "Atenção! Esse Entregador 1 encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ",
       "CODIGO_ENTREGADOR"},
      {e.entregador2, "Atenção! Esse Entregador 2 encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ",
       "CODIGO_ENTREGADOR2"},
  };
  // The first informed and inactive entity, in the listed order, wins. An entity that is not
  // informed is never checked.
  for (const auto& x : entidades)
    if (x.entidade.informada && !x.entidade.ativa)
      return parar(falha(QString::fromUtf8(x.mensagem), QString::fromLatin1(x.campo)));
  // 13. The vehicle must exist and be active.
  if (e.codigoVeiculo.isValid() && !e.codigoVeiculo.isNull()) {
    // codigoVeiculo is set only when the vehicle code was numeric.
    if (!e.veiculoExiste)
      return parar(falha(QStringLiteral("Atenção! Veículo não localizado. Verifique!"), QStringLiteral("CODIGO_VEICULO"),
                         TipoInteracao::Aviso));
    if (!e.veiculoAtivo)
      return parar(falha(QStringLiteral("Atenção! Veículo encontra-se Inativo no sistema. Verifique!"),
                         QStringLiteral("CODIGO_VEICULO"), TipoInteracao::Aviso));
  }
  return r;
}

EstadoRomaneio lerEstadoRomaneio(const ConjuntoDados& q, const TelaRomaneio& tela) {
  EstadoRomaneio e;
  auto campo = [&q](const char* nome) { return q.campo(QString::fromLatin1(nome)); };
  // A null number reads as "0" through toString(): null is no text.
  auto texto = [&campo](const char* nome) {
    const QVariant v = campo(nome);
    return v.isNull() ? QString() : v.toString();
  };
  // A missing or non-numeric key becomes 0; it is used only by the bone-in query.
  const qint64 romaneio = codigo(campo("SEQUENCIAL_ROMANEIO")).value_or(0);
  const auto empresa = codigo(campo("CODIGO_EMPRESA"));
  e.modalidadeFrete = codigo(campo("CODIGO_MODALIDADE_FRETE"));
  e.placaVeiculo = texto("PLACA_VEICULO");
  e.numeroLacre = texto("NUMERO_LACRE");
  e.ufPlaca = texto("UF_PLACA");
  e.marcaVeiculo = texto("MARCA_VEICULO");
  // Trimmed, so a carrier of only blanks fails rule 3, unlike plate and seal.
  e.transportadora = texto("SEQUENCIAL_TRANSPORTADORA").trimmed();
  e.telaMostraPlaca = tela.mostraPlaca;
  e.telaMostraCte = tela.mostraCte;
  e.quantidadeGancho = numero(campo("QUANTIDADE_GANCHO"));
  const auto transportadora = codigo(campo("SEQUENCIAL_TRANSPORTADORA"));
  // Bound for a missing code, so the subqueries compare with NULL and find nothing: COALESCE gives
  // 0, and EXISTS gives false.
  const QVariant nulo;

  // The sector, the company parameter and the entities in one reading.
  {
    // A SELECT without FROM always yields exactly one row, so no end-of-data check is needed.
    Consulta c;
    c.add(PRG + QStringLiteral(" SELECT"));
    c.add(QStringLiteral("  (SELECT s.id_setor_entrega FROM kovra_ven.setor_entrega s"));
    // Several sectors with the same code resolve to the lowest id.
    c.add(QStringLiteral("    WHERE s.codigo_setor_entrega = :SETOR ORDER BY s.id_setor_entrega LIMIT 1) AS id_setor,"));
    c.add(QStringLiteral("  COALESCE((SELECT p.solicita_placa_expedicao FROM kovra_ven.parametros p"));
    c.add(QStringLiteral("             WHERE p.codigo_empresa = :EMPRESA), 0) = 1 AS solicita_placa,"));
    c.add(QStringLiteral("  COALESCE((SELECT e.ativa FROM kovra_ven.transportadora t"));
    c.add(QStringLiteral("              JOIN kovra_ven.entidade e ON e.id_entidade = t.id_entidade"));
    c.add(QStringLiteral("             WHERE t.sequencial_transportadora = :TRANSPORTADORA), 0) <> 0 AS transportadora_ativa,"));
    // Builds one column per person: for example "ENTREGADOR2" gives parameter :ENTREGADOR2 and
    // column entregador2_ativo, read below as ENTREGADOR2_ATIVO.
    for (const char* f : {"MOTORISTA", "ENTREGADOR", "ENTREGADOR2"})
      c.add(QStringLiteral("  COALESCE((SELECT e.ativa FROM kovra_rh.funcionario f JOIN kovra_ven.entidade e"
                           " ON e.id_entidade = f.id_entidade WHERE f.codigo_funcionario = :%1), 0) <> 0 AS %2_ativo,")
                .arg(QLatin1String(f), QString::fromLatin1(f).toLower()));
    // A carrier issues transport documents unless it is one of the own companies (same tax number).
    c.add(QStringLiteral("  EXISTS (SELECT 1 FROM kovra_ven.transportadora t WHERE t.sequencial_transportadora = :TRANSPORTADORA"));
    c.add(QStringLiteral("           AND NOT EXISTS (SELECT 1 FROM kovra_fis.empresa em"));
    // Tax numbers are compared by digits only. With no carrier, EXISTS is false, so no CT-e is
    // required.
    c.add(QStringLiteral("                            WHERE kovra.so_numero(em.cgc) = kovra.so_numero(t.cgc))) AS gera_cte,"));
    c.add(QStringLiteral("  (SELECT eq.ativo_inativo FROM kovra_fro.equipamento eq WHERE eq.codigo_equipamento = :VEICULO) AS veiculo,"));
    c.add(QStringLiteral("  EXISTS (SELECT 1 FROM kovra_fro.equipamento eq WHERE eq.codigo_equipamento = :VEICULO) AS veiculo_existe"));
    c.param(QStringLiteral("SETOR"), codigo(campo("CODIGO_SETOR_ENTREGA")) ? QVariant(*codigo(campo("CODIGO_SETOR_ENTREGA"))) : nulo);
    c.param(QStringLiteral("EMPRESA"), empresa ? QVariant(*empresa) : nulo);
    c.param(QStringLiteral("TRANSPORTADORA"), transportadora ? QVariant(*transportadora) : nulo);
    for (const char* f : {"MOTORISTA", "ENTREGADOR", "ENTREGADOR2"}) {
      // Builds CODIGO_MOTORISTA, CODIGO_ENTREGADOR and CODIGO_ENTREGADOR2 to feed the parameters
      // of the same person.
      const auto cod = codigo(campo((QByteArray("CODIGO_") + f).constData()));
      c.param(QString::fromLatin1(f), cod ? QVariant(*cod) : nulo);
    }
    const auto veiculo = codigo(campo("CODIGO_VEICULO"));
    c.param(QStringLiteral("VEICULO"), veiculo ? QVariant(*veiculo) : nulo);
    c.abrir();
    e.idSetorEntrega = c.campo(QStringLiteral("ID_SETOR"));
    // A null sector becomes an invalid QVariant, which ValidaRomaneio then writes to the dataset.
    if (e.idSetorEntrega.isNull()) e.idSetorEntrega = QVariant();
    e.solicitaPlaca = c.campo(QStringLiteral("SOLICITA_PLACA")).toBool();
    e.transportadoraGeraCte = c.campo(QStringLiteral("GERA_CTE")).toBool();
    // Counts as given only with a non-zero numeric code and a non-blank name in the row. Code 0 or
    // a blank name skips the active check.
    auto informada = [&](const char* codigoCampo, const char* nomeCampo) {
      const auto cod = codigo(campo(codigoCampo));
      return cod && *cod != 0 && !vazio(texto(nomeCampo));
    };
    e.transportadoraEntidade = {informada("SEQUENCIAL_TRANSPORTADORA", "RAZAO_SOCIAL_TRANSPORTADORA"),
                                c.campo(QStringLiteral("TRANSPORTADORA_ATIVA")).toBool()};
    e.motorista = {informada("CODIGO_MOTORISTA", "MOTORISTA_NOME"), c.campo(QStringLiteral("MOTORISTA_ATIVO")).toBool()};
    e.entregador1 = {informada("CODIGO_ENTREGADOR", "ENTREGADOR_NOME"), c.campo(QStringLiteral("ENTREGADOR_ATIVO")).toBool()};
    e.entregador2 = {informada("CODIGO_ENTREGADOR2", "ENTREGADOR_NOME2"),
                     c.campo(QStringLiteral("ENTREGADOR2_ATIVO")).toBool()};
    if (veiculo) {
      e.codigoVeiculo = *veiculo;
      e.veiculoExiste = c.campo(QStringLiteral("VEICULO_EXISTE")).toBool();
      // Active only when ativo_inativo is exactly "A", untrimmed; no vehicle row reads as
      // inactive.
      e.veiculoAtivo = c.campo(QStringLiteral("VEICULO")).toString() == QLatin1String("A");
    }
  }
  // The bone-in load, only when hooks were given.
  if (e.quantidadeGancho != 0) {
    Consulta c;
    c.add(PRG + QStringLiteral(" SELECT"));
    // sem_etiqueta sums the shipped quantity of shipped 'CCO' items that have no lot rows;
    // etiquetas counts the lot rows of such items.
    c.add(QStringLiteral("  (SELECT COALESCE(sum(ip.quantidade_expedido), 0) FROM kovra_ven.item_pedido ip"));
    c.add(QStringLiteral("     JOIN kovra_ven.pedido p ON p.sequencial_pedido = ip.sequencial_pedido"));
    c.add(QStringLiteral("     JOIN kovra_ven.produto pr ON pr.sequencial_produto = ip.sequencial_produto"));
    c.add(QStringLiteral("    WHERE p.sequencial_romaneio = :ROMANEIO AND p.expedido = 1 AND ip.expedido = 1"));
    c.add(QStringLiteral("      AND pr.tipo_classificacao = 'CCO'"));
    c.add(QStringLiteral("      AND NOT EXISTS (SELECT 1 FROM kovra_ven.item_pedido_lote l"));
    c.add(QStringLiteral("                       WHERE l.sequencial_item_pedido = ip.sequencial_item_pedido)) AS sem_etiqueta,"));
    c.add(QStringLiteral("  (SELECT count(*) FROM kovra_ven.item_pedido_lote l"));
    c.add(QStringLiteral("     JOIN kovra_ven.item_pedido ip ON ip.sequencial_item_pedido = l.sequencial_item_pedido"));
    c.add(QStringLiteral("     JOIN kovra_ven.pedido p ON p.sequencial_pedido = ip.sequencial_pedido"));
    c.add(QStringLiteral("     JOIN kovra_ven.produto pr ON pr.sequencial_produto = ip.sequencial_produto"));
    c.add(QStringLiteral("    WHERE p.sequencial_romaneio = :ROMANEIO AND p.expedido = 1 AND ip.expedido = 1"));
    c.add(QStringLiteral("      AND pr.tipo_classificacao = 'CCO') AS etiquetas"));
    c.param(QStringLiteral("ROMANEIO"), romaneio);
    c.abrir();
    for (const char* f : {"SEM_ETIQUETA", "ETIQUETAS"}) {
      const double v = numero(c.campo(QString::fromLatin1(f)));
      // Zeros are not appended, so when both values are 0 the list stays empty and rule 7 fails.
      if (v > 0) e.cargaOsso << v;
    }
  }
  // The transport-document order with its issuer and balance.
  const auto cte = codigo(campo("ID_CTE_PEDIDO"));
  if (cte) {
    e.idCtePedido = *cte;
    e.cte = lerCtePedido(*cte, transportadora);
  } else if (!vazio(texto("ID_CTE_PEDIDO"))) {
    e.idCtePedido = texto("ID_CTE_PEDIDO");  // not a number: no such order
  }
  const QVariant pesagem = campo("ID_PESAGEM");
  // A blank weighing id counts as no weighing for rule 10.
  if (!pesagem.isNull() && !vazio(pesagem.toString())) e.idPesagem = pesagem;
  return e;
}

// With no carrier, t is null, so any non-null issuer reads as different. The balance comes from
// the database function, with null read as 0 by numero.
CtePedidoRomaneio lerCtePedido(qint64 idCtePedido, std::optional<qint64> transportadora) {
  CtePedidoRomaneio r;
  Consulta c;
  c.add(PRG + QStringLiteral(" SELECT c.situacao,"));
  c.add(QStringLiteral("        c.id_emitente IS DISTINCT FROM t.id_entidade AS emitente_diferente,"));
  c.add(QStringLiteral("        kovra_fis.pkg_cte_pedido__saldo_pedido_cte(c.id_cte_pedido) AS saldo"));
  c.add(QStringLiteral("   FROM kovra_fis.cte_pedido c"));
  c.add(QStringLiteral("   LEFT JOIN kovra_ven.transportadora t ON t.sequencial_transportadora = :TRANSPORTADORA"));
  c.add(QStringLiteral("  WHERE c.id_cte_pedido = :CTE"));
  c.param(QStringLiteral("TRANSPORTADORA"), transportadora ? QVariant(*transportadora) : QVariant());
  c.param(QStringLiteral("CTE"), idCtePedido);
  c.abrir();
  // No row leaves existe false and the other fields at their defaults.
  if (!c.eof()) {
    r.existe = true;
    r.situacao = c.campo(QStringLiteral("SITUACAO")).toString().trimmed();
    r.emitenteDiferente = c.campo(QStringLiteral("EMITENTE_DIFERENTE")).toBool();
    r.saldo = numero(c.campo(QStringLiteral("SALDO")));
  }
  return r;
}

void mostrarFalhaRomaneio(const FalhaRomaneio& f) {
  // Any type other than the three named, including Erro, is shown as an error.
  if (f.tipo == TipoInteracao::Informacao) informacao(f.mensagem);
  else if (f.tipo == TipoInteracao::Aviso) aviso(f.mensagem);
  else if (f.tipo == TipoInteracao::Confirmacao) confirmacao(f.mensagem);
  else erro(f.mensagem);
}

void ValidaRomaneio(ConjuntoDados& q, const TelaRomaneio& tela) {
  const ResultadoValidacaoRomaneio r = validarRomaneio(lerEstadoRomaneio(q, tela));
  // The sector is written before the failure check, so a failure after rule 6 still leaves it in
  // the dataset.
  if (r.defineSetor) q.definirCampo(QStringLiteral("ID_SETOR_ENTREGA"), r.idSetorEntrega);
  if (!r.falha) return;
  mostrarFalhaRomaneio(*r.falha);
  // focar is optional and receives the failing field's name.
  if (tela.focar) tela.focar(r.falha->campo);
  abortar();
}

AtualizacaoSQL objetoAtualizacaoRomaneio() {
  AtualizacaoSQL a;
  // The row is found by :OLD_SEQUENCIAL_ROMANEIO; horario_lacre is written along with the other
  // fields.
  a.sqlModificar = PRG + QStringLiteral(
                             " UPDATE kovra_ven.romaneio SET"
                             " codigo_empresa = :CODIGO_EMPRESA, sequencial_transportadora = :SEQUENCIAL_TRANSPORTADORA,"
                             " data = :DATA, observacoes = :OBSERVACOES, exportacao = :EXPORTACAO,"
                             " data_saida = :DATA_SAIDA, frete = :FRETE, embarcacao = :EMBARCACAO,"
                             " data_remessa = :DATA_REMESSA, placa_veiculo = :PLACA_VEICULO,"
                             " tipo_transporte = :TIPO_TRANSPORTE, codigo_motorista = :CODIGO_MOTORISTA,"
                             " codigo_entregador = :CODIGO_ENTREGADOR, codigo_entregador2 = :CODIGO_ENTREGADOR2,"
                             " sequencial_regiao_venda = :SEQUENCIAL_REGIAO_VENDA, numero_lacre = :NUMERO_LACRE,"
                             " numero_certificado = :NUMERO_CERTIFICADO, quantidade_gancho = :QUANTIDADE_GANCHO,"
                             " quantidade_gancheira = :QUANTIDADE_GANCHEIRA, id_pesagem = :ID_PESAGEM,"
                             " uf_placa = :UF_PLACA, marca_veiculo = :MARCA_VEICULO, numero_container = :NUMERO_CONTAINER,"
                             " numero_lacre_agencia = :NUMERO_LACRE_AGENCIA, placa_carreta = :PLACA_CARRETA,"
                             " placa_carreta2 = :PLACA_CARRETA2, carregamento = :CARREGAMENTO,"
                             " id_setor_entrega = :ID_SETOR_ENTREGA, quantidade_pallet = :QUANTIDADE_PALLET,"
                             " id_cte_pedido = :ID_CTE_PEDIDO, codigo_veiculo = :CODIGO_VEICULO,"
                             " selo_fiscal_numero = :SELO_FISCAL_NUMERO, selo_fiscal_digito = :SELO_FISCAL_DIGITO,"
                             " selo_fiscal_serie = :SELO_FISCAL_SERIE, lacre_navio = :LACRE_NAVIO,"
                             " lacre_inspecao = :LACRE_INSPECAO, codigo_modalidade_frete = :CODIGO_MODALIDADE_FRETE,"
                             // The seal time the editor lets the user change is kept with the seal.
                             " horario_lacre = :HORARIO_LACRE"
                             " WHERE sequencial_romaneio = :OLD_SEQUENCIAL_ROMANEIO");
  // Deletes no row: it only writes the seal back to its :OLD_NUMERO_LACRE value.
  a.sqlExcluir = PRG + QStringLiteral(
                           " UPDATE kovra_ven.romaneio SET numero_lacre = :OLD_NUMERO_LACRE"
                           " WHERE sequencial_romaneio = :OLD_SEQUENCIAL_ROMANEIO");
  return a;
}

// --- The closing ----------------------------------------------------------------------------------
QString MensagemFechamento::pedidoNaoEncerrado(qint64 sequencialPedido) {
  // Uses a bare '\r' as its line break, unlike Quebra.
  return QStringLiteral("Atenção! Operação não permitida!") + QLatin1Char('\r') +
         QStringLiteral("A Expedição do pedido ") + QString::number(sequencialPedido) +
         QStringLiteral(" não foi encerrada!");
}

// Returns the lowest order number that has an unshipped line. A null rotulo counts as not
// cancelled.
std::optional<qint64> pedidoNaoEncerrado(qint64 sequencialRomaneio) {
  Consulta q;
  q.add(PRG + QStringLiteral(" SELECT ip.sequencial_pedido FROM kovra_ven.item_pedido ip"));
  q.add(QStringLiteral("   JOIN kovra_ven.pedido p ON p.sequencial_pedido = ip.sequencial_pedido"));
  q.add(QStringLiteral("  WHERE p.sequencial_romaneio = :ROMANEIO AND ip.expedido = 0"));
  q.add(QStringLiteral("    AND ip.rotulo IS DISTINCT FROM 'CANCELADO'"));
  q.add(QStringLiteral("  ORDER BY ip.sequencial_pedido LIMIT 1"));
  q.param(QStringLiteral("ROMANEIO"), sequencialRomaneio);
  q.abrir();
  if (q.eof()) return std::nullopt;
  return q.campo(0).toLongLong();
}

namespace {
// The similar orders of the manifest's non-cancelled orders and the closing stamp of its log, in
// one transaction.
void registrarFechamento(qint64 romaneio) {
  // Everything is committed together. The seal itself is not touched here; the editor has already
  // saved it.
  emTransacao([&] {
    QList<qint64> pedidos;
    {
      Consulta q;
      q.add(PRG + QStringLiteral(" SELECT sequencial_pedido FROM kovra_ven.pedido"));
      q.add(QStringLiteral("  WHERE sequencial_romaneio = :ROMANEIO AND situacao IS DISTINCT FROM 'C'"));
      q.add(QStringLiteral("  ORDER BY sequencial_pedido"));
      q.param(QStringLiteral("ROMANEIO"), romaneio);
      q.abrir();
      for (; !q.eof(); q.proximo()) pedidos << q.campo(0).toLongLong();
    }
    for (qint64 p : pedidos) {
      Consulta q;
      q.add(PRG + QStringLiteral(" SELECT kovra_ven.pkg_item_pedido_lote__atualiza_pedido_similar(:PEDIDO)"));
      q.param(QStringLiteral("PEDIDO"), p);
      q.abrir();
    }
    Consulta q;
    q.add(PRG + QStringLiteral(" UPDATE kovra_ven.romaneio_log SET data_termino = kovra.sysdate(),"));
    q.add(QStringLiteral("        usuario_termino = kovra.usuario() WHERE sequencial_romaneio = :ROMANEIO"));
    q.param(QStringLiteral("ROMANEIO"), romaneio);
    q.executar();
  });
}

// The outside ERP refused the closing after the header was committed: the load is not closed.
// The webhook service is told first (the event is read while the manifest still has its seal),
// then the seal is cleared and the closing undone as a reversal undoes it (similar orders
// restored, the log stamped), so no system keeps a closing that was undone.
void desfazerFechamentoRecusado(qint64 romaneio, bool romaneioExpedicaoEnviado) {
  // The first call of the outside ERP went through: it is told to drop what it received.
  if (romaneioExpedicaoEnviado)
    ExecutaRecursoProtheus(riROMANEIOEXPEDICAO, QString::number(romaneio), oiExclusao);
  QString falhaWebhook;
  // Abortar passes through unchanged. Any other failure is kept as text and shown only after the
  // database undo, so it does not stop the seal from being cleared.
  try {
    enviarWebhookExpedicao(romaneio, QStringLiteral("D"));
  } catch (const Abortar&) {
    throw;
  } catch (const std::exception& e) {
    falhaWebhook = textoDoErro(e);
  }
  // The same writes as desfazerFechamentoRomaneio, but without a row lock or a state check.
  emTransacao([&] {
    // Written at once and without the manifest validation.
    Consulta u;
    u.add(PRG + QStringLiteral(" UPDATE kovra_ven.romaneio SET numero_lacre = NULL WHERE sequencial_romaneio = :ROMANEIO"));
    u.param(QStringLiteral("ROMANEIO"), romaneio);
    u.executar();
    QList<qint64> pedidos;
    {
      Consulta q;
      q.add(PRG + QStringLiteral(" SELECT sequencial_pedido FROM kovra_ven.pedido"));
      q.add(QStringLiteral("  WHERE sequencial_romaneio = :ROMANEIO AND situacao IS DISTINCT FROM 'C'"));
      q.add(QStringLiteral("  ORDER BY sequencial_pedido"));
      q.param(QStringLiteral("ROMANEIO"), romaneio);
      q.abrir();
      for (; !q.eof(); q.proximo()) pedidos << q.campo(0).toLongLong();
    }
    for (qint64 p : pedidos) {
      Consulta q;
      q.add(PRG + QStringLiteral(" SELECT kovra_ven.pkg_item_pedido_lote__desfazer_pedido_similar(:PEDIDO)"));
      q.param(QStringLiteral("PEDIDO"), p);
      q.abrir();
    }
    Consulta l;
    l.add(PRG + QStringLiteral(" UPDATE kovra_ven.romaneio_log SET data_desfazer_termino = kovra.sysdate(),"));
    l.add(QStringLiteral("        usuario_desfazer_termino = kovra.usuario() WHERE sequencial_romaneio = :ROMANEIO"));
    l.param(QStringLiteral("ROMANEIO"), romaneio);
    l.executar();
  });
  if (!falhaWebhook.isEmpty()) erro(falhaWebhook);
}
}  // namespace

void fecharCarga(TF_ExpedicaoNovo& painel) {
  ConjuntoDados* q = painel.Q_Romaneio;
  // No dataset, an inactive one or an empty one: nothing happens.
  if (!q || !q->ativo() || q->vazio()) return;
  // A missing key becomes 0, and pedidoNaoEncerrado then finds no order.
  const qint64 romaneio = codigo(q->campo(QStringLiteral("SEQUENCIAL_ROMANEIO"))).value_or(0);
  // 1. Every line not cancelled must be shipped.
  if (const auto pedido = pedidoNaoEncerrado(romaneio)) {
    aviso(MensagemFechamento::pedidoNaoEncerrado(*pedido));
    abortar();
  }
  // 2. The approver (the dialog goes with this scope, whatever happens).
  TF_Login_Aprovacao aprovacao(&painel);
  // A cancelled approval returns without a message.
  if (!aprovacao.executar()) return;
  // 3. The header, completed and saved by the approver.
  bool gravou = false;
  {
    // The editor is destroyed at the end of this block, before anything is registered.
    TF_ExpedicaoNovoRomaneioDetalhe editor(&painel);
    // The editor receives the user name typed in the approval dialog, trimmed.
    editor.usuario = aprovacao.Usuario->text().trimmed();
    editor.editarRomaneio(q);
    gravou = editor.gravou();
  }
  // Leaving the editor without saving closes nothing: no seal, no closing time.
  if (!gravou || !q->ativo() || q->vazio() || codigo(q->campo(QStringLiteral("SEQUENCIAL_ROMANEIO"))) != romaneio)
    return;
  // A seal left blank after saving closes nothing.
  if (q->campo(QStringLiteral("NUMERO_LACRE")).toString().trimmed().isEmpty()) return;
  // 4 and 5. Similar orders and the closing stamp.
  registrarFechamento(romaneio);
  // 6. The outside ERP, when configured; a refusal undoes the closing.
  if (PossuiIntegracaoProtheus()) {
    const QString chave = QString::number(romaneio);
    // The reclassification is called only when the first call succeeds. Either refusal leads to
    // the undo, told whether the first call went through.
    const bool romaneioExpedicao = ExecutaRecursoProtheus(riROMANEIOEXPEDICAO, chave, oiInclusao);
    const bool reclassificacao =
        romaneioExpedicao && ExecutaRecursoProtheus(riRECLASSIFICACAO, chave, oiInclusao, QStringLiteral("EX"));
    if (!reclassificacao) {
      desfazerFechamentoRecusado(romaneio, romaneioExpedicao);
      // The list is reloaded after the undo, and the function returns before the row is removed.
      painel.reabrirRomaneios();
      return;
    }
  }
  // The closed load leaves the list (billing per manifest lists only manifests without a seal);
  // nothing is deleted.
  q->excluir();
  // Applies the pending removal right away.
  q->confirmarAtualizacoes();
  painel.estadoLinha();
}

}  // namespace kovra
