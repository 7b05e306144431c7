/*
 * Decides whether the carcass behind a shipped box may go to the destination market of its order
 * line, and applies that decision. carregarFatosMercado gathers the facts the rules need into a
 * FatosMercado with up to three statements. The first reads the market, carcass and procedence
 * rule as one row; the pH readings and the disqualifying anomalies follow only when the box's lot
 * has a quarter record. decidirMercado works on those facts alone, runs its gates in a fixed order
 * and returns the first refusal or an acceptance. verificarRegrasMercado chains the two and hands
 * the result to aplicarDecisao, skipping everything when no market is set.
 */
#include "station/RegrasMercado.h"

#include "foundation/Dados.h"
#include "foundation/Programas.h"
#include "foundation/Rotinas.h"
#include "foundation/Valores.h"

namespace kovra {

namespace {
// The double quote put around names in the refusal messages.
const QChar Aspas = QLatin1Char('"');


// Only the value 1 counts as set; 0, 2 or any other value reads as off.
bool flag(const QVariant& v) { return inteiro(v) == 1; }

// Numbers in the messages as the plant reads them: shortest form, decimal comma.
QString num(const Decimal& d) { return d.texto(QLatin1Char(',')); }

QString entreAspas(const QString& s) { return Aspas + s + Aspas; }
}  // namespace

// Case and outer spaces are ignored, so " s" gives 3. Any other code, empty included, gives 0,
// which none of decidirMercado's class-result checks act on.
int modeloRastreabilidade(const QString& codigo) {
  const QString c = codigo.trimmed().toUpper();
  if (c == QLatin1String("S")) return 3;
  if (c == QLatin1String("B")) return 2;
  if (c == QLatin1String("N")) return 1;
  return 0;
}

// Reads the company's EU enablement flag on its own, true only for a value of 1.
// carregarFatosMercado reads the same flag inside its own statement, coalesced to 0 when the
// company has no parameters row.
bool verifica_habilitado_ue(qint64 codigoEmpresa) {
  return inteiro(valorUnico(PRG_ESTACAO + QStringLiteral(" SELECT habilitado_ue FROM kovra_pec.parametros"
                                                 " WHERE codigo_empresa = :EMPRESA"),
                            {{QStringLiteral("EMPRESA"), codigoEmpresa}})) == 1;
}

FatosMercado carregarFatosMercado(const EntradaMercado& e) {
  FatosMercado f;
  f.banda = e.banda;
  // The market, the carcass of the box, the procedence rule and the EU enablement.
  Consulta q;
  q.add(PRG_ESTACAO + QStringLiteral(" SELECT d.id_destino_abate, d.sigla, d.descricao, d.ph, d.tempo_maturacao,"));
  q.add(QStringLiteral("        d.quantidade_tempo, d.exigencia_cronologia, d.mes_minino_cronologia, d.mes_maximo_cronologia,"));
  q.add(QStringLiteral("        d.classificado_abate, d.modelo_rastreabilidade, d.minimo_ph, d.limite_ph,"));
  q.add(QStringLiteral("        d.minimo_ph_maturado, d.limite_ph_maturado,"));
  q.add(QStringLiteral("        COALESCE((SELECT pp.habilitado_ue FROM kovra_pec.parametros pp"));
  q.add(QStringLiteral("                   WHERE pp.codigo_empresa = :EMPRESA), 0) AS habilitado_ue,"));
  q.add(QStringLiteral("        qu.id_quarteio, ra.id_registro_abate, ra.id_lote_abate, ra.resultado_classificacao,"));
  q.add(QStringLiteral("        ra.classificacao_chile_a, ra.classificacao_chile_b, ida.meses_inicio, ida.meses_fim,"));
  q.add(QStringLiteral("        pr.procedencia,"));
  q.add(QStringLiteral("        CASE WHEN ra.id_lote_abate IS NOT NULL"));
  // The disqualification routine runs only when the carcass has a slaughter lot. Otherwise the
  // column is NULL, read as empty text, and gate 2 passes.
  q.add(QStringLiteral("             THEN %1(ra.id_lote_abate, 0, :DESTINO) END AS desclassificacao,").arg(Rotina::DesclassificaDestinoAbate));
  q.add(QStringLiteral("        rg.permitir, rg.exige_classificacao_chile, rg.classificacoes_permitidas,"));
  q.add(QStringLiteral("        rg.sigla AS sigla_procedencia, rg.descricao AS descricao_procedencia, rg.existe AS possui_regra"));
  // A one-row source with only LEFT joins and single-row laterals, so the statement always yields
  // exactly one row. An unknown market or lot leaves its columns NULL instead of emptying the
  // result.
  q.add(QStringLiteral("   FROM (SELECT 1) x"));
  q.add(QStringLiteral("   LEFT JOIN kovra_pec.destino_abate d ON d.id_destino_abate = :DESTINO"));
  q.add(QStringLiteral("   LEFT JOIN kovra_pcp.lote_entrada le ON le.id_lote_entrada = :LOTE"));
  // The quarter record of the box's lot (a reversed one only when there is no other).
  q.add(QStringLiteral("   LEFT JOIN LATERAL (SELECT q.id_quarteio, q.id_registro_abate FROM kovra_pcp.quarteio q"));
  q.add(QStringLiteral("                       WHERE q.id_lote_entrada = :LOTE"));
  // false sorts before true, so a non-reversed quarter record wins, the highest id among equals; a
  // reversed one is used only when no other exists.
  q.add(QStringLiteral("                       ORDER BY (q.data_estorno IS NOT NULL), q.id_quarteio DESC LIMIT 1) qu ON true"));
  q.add(QStringLiteral("   LEFT JOIN kovra_pec.registro_abate ra ON ra.id_registro_abate = qu.id_registro_abate"));
  q.add(QStringLiteral("   LEFT JOIN kovra_pec.lote_abate la ON la.id_lote_abate = ra.id_lote_abate"));
  q.add(QStringLiteral("   LEFT JOIN kovra_pec.idade ida ON ida.id_idade = ra.id_idade"));
  // The procedence is the lot's own, else the slaughter record's final procedence, else the
  // slaughter lot's destination; NULL at every step leaves no rule to match.
  q.add(QStringLiteral("   CROSS JOIN LATERAL (SELECT COALESCE(le.procedencia, ra.procedencia_final, la.id_destino_abate)"));
  q.add(QStringLiteral("                         AS procedencia) pr"));
  q.add(QStringLiteral("   LEFT JOIN LATERAL (SELECT true AS existe, dp.permitir, dp.exige_classificacao_chile,"));
  q.add(QStringLiteral("                             dp.classificacoes_permitidas, pd.sigla, pd.descricao"));
  q.add(QStringLiteral("                        FROM kovra_pec.destino_abate_procedencia dp"));
  q.add(QStringLiteral("                        LEFT JOIN kovra_pec.destino_abate pd ON pd.id_destino_abate = dp.id_procedencia"));
  q.add(QStringLiteral("                       WHERE dp.id_destino_abate = :DESTINO AND dp.id_procedencia = pr.procedencia"));
  // Only the first matching rule by its id is taken. existe is true only for a found rule, so
  // POSSUI_REGRA is NULL otherwise and gate 3 refuses.
  q.add(QStringLiteral("                       ORDER BY dp.id_destino_procedencia LIMIT 1) rg ON true"));
  q.param(QStringLiteral("DESTINO"), e.idDestinoAbate);
  q.param(QStringLiteral("LOTE"), e.idLoteEntrada);
  q.param(QStringLiteral("EMPRESA"), e.codigoEmpresa);
  q.abrir();

  MercadoDestino& m = f.mercado;
  m.id = e.idDestinoAbate;
  m.sigla = q.campo(QStringLiteral("SIGLA")).toString();
  m.descricao = q.campo(QStringLiteral("DESCRICAO")).toString();
  m.ph = flag(q.campo(QStringLiteral("PH")));
  m.tempoMaturacao = flag(q.campo(QStringLiteral("TEMPO_MATURACAO")));
  m.quantidadeTempo = Decimal::ou(q.campo(QStringLiteral("QUANTIDADE_TEMPO")));
  m.exigenciaCronologia = flag(q.campo(QStringLiteral("EXIGENCIA_CRONOLOGIA")));
  m.mesMinimoCronologia = Decimal::ou(q.campo(QStringLiteral("MES_MININO_CRONOLOGIA")));
  m.mesMaximoCronologia = Decimal::ou(q.campo(QStringLiteral("MES_MAXIMO_CRONOLOGIA")));
  m.classificadoAbate = flag(q.campo(QStringLiteral("CLASSIFICADO_ABATE")));
  m.modeloRastreabilidade = modeloRastreabilidade(q.campo(QStringLiteral("MODELO_RASTREABILIDADE")).toString());
  m.minimoPh = Decimal::ou(q.campo(QStringLiteral("MINIMO_PH")));
  m.limitePh = Decimal::ou(q.campo(QStringLiteral("LIMITE_PH")));
  m.minimoPhMaturado = Decimal::ou(q.campo(QStringLiteral("MINIMO_PH_MATURADO")));
  m.limitePhMaturado = Decimal::ou(q.campo(QStringLiteral("LIMITE_PH_MATURADO")));
  f.habilitadoUe = flag(q.campo(QStringLiteral("HABILITADO_UE")));
  // A NULL quarter id means the lot has no quarter record; decidirMercado refuses on that before
  // looking at anything else.
  f.possuiQuarteio = !q.campoNulo(QStringLiteral("ID_QUARTEIO"));
  f.idRegistroAbate = inteiro(q.campo(QStringLiteral("ID_REGISTRO_ABATE")));
  f.idLoteAbate = inteiro(q.campo(QStringLiteral("ID_LOTE_ABATE")));
  f.resultadoClassificacao = q.campo(QStringLiteral("RESULTADO_CLASSIFICACAO")).toString();
  f.classificacaoChileA = q.campo(QStringLiteral("CLASSIFICACAO_CHILE_A")).toString();
  f.classificacaoChileB = q.campo(QStringLiteral("CLASSIFICACAO_CHILE_B")).toString();
  f.idadeMinima = Decimal::ou(q.campo(QStringLiteral("MESES_INICIO")));
  f.idadeMaxima = Decimal::ou(q.campo(QStringLiteral("MESES_FIM")));
  f.procedencia = inteiro(q.campo(QStringLiteral("PROCEDENCIA")));
  f.desclassificacaoLote = q.campo(QStringLiteral("DESCLASSIFICACAO")).toString();
  // Rule fields are kept only for a found rule, leaving f.regra empty otherwise.
  if (q.campo(QStringLiteral("POSSUI_REGRA")).toBool()) {
    RegraProcedencia r;
    r.permitir = flag(q.campo(QStringLiteral("PERMITIR")));
    r.exigeClassificacaoChile = flag(q.campo(QStringLiteral("EXIGE_CLASSIFICACAO_CHILE")));
    // The allowed classes are a ';'-separated list. Each entry is trimmed and empty ones are
    // dropped, so "A; B;;C " gives A, B and C.
    for (const QString& c : q.campo(QStringLiteral("CLASSIFICACOES_PERMITIDAS")).toString().split(QLatin1Char(';')))
      if (!c.trimmed().isEmpty()) r.classificacoesPermitidas << c.trimmed();
    r.sigla = q.campo(QStringLiteral("SIGLA_PROCEDENCIA")).toString();
    r.descricao = q.campo(QStringLiteral("DESCRICAO_PROCEDENCIA")).toString();
    f.regra = r;
  }
  q.fechar();
  // Without a quarter record the other statements are skipped: there is no slaughter record to
  // read readings or anomalies for, and the decision refuses at its first gate.
  if (!f.possuiQuarteio) return f;

  // The pH readings: the chamber openings of the slaughter record, then the traced receipt of a
  // carcass received from another plant.
  Consulta l;
  // Origin 1 rows are the chamber openings of the slaughter record, with their hours computed by
  // the database routines from the closing and opening times. The origin 2 row is the lot's traced
  // receipt: its sanitary maturation fills the hours column and marks the reading matured when
  // present.
  l.add(PRG_ESTACAO + QStringLiteral(" SELECT 1 AS origem, h.data_fechamento_camara, h.data_abertura_camara,"));
  l.add(QStringLiteral("        c.numero_camara || ' - ' || c.descricao AS camara, ra.data_abate, ra.resultado_classificacao,"));
  l.add(QStringLiteral("        %1(%2(h.data_fechamento_camara, h.data_abertura_camara)) AS horas,").arg(Rotina::Horas, Rotina::DiferencaDataHora));
  l.add(QStringLiteral("        COALESCE(h.maturacao, 0) AS maturacao, hi.valor_ph, h.id_historico_abertura_camara AS ordem"));
  l.add(QStringLiteral("   FROM kovra_pec.historico_abertura_camara_item hi"));
  l.add(QStringLiteral("   JOIN kovra_pec.historico_abertura_camara h"));
  l.add(QStringLiteral("     ON h.id_historico_abertura_camara = hi.id_historico_abertura_camara"));
  l.add(QStringLiteral("   LEFT JOIN kovra_mat.camara c ON c.id_camara = h.id_camara"));
  l.add(QStringLiteral("   JOIN kovra_pec.registro_abate ra ON ra.id_registro_abate = hi.id_registro_abate"));
  l.add(QStringLiteral("  WHERE hi.id_registro_abate = :REGISTRO"));
  l.add(QStringLiteral(" UNION ALL"));
  l.add(QStringLiteral(" SELECT 2, NULL, NULL, NULL, rir.data_abate, ra.resultado_classificacao, rir.maturacao_sanitaria,"));
  l.add(QStringLiteral("        CASE WHEN rir.maturacao_sanitaria IS NOT NULL THEN 1 ELSE 0 END, rir.valor_ph,"));
  l.add(QStringLiteral("        rir.id_recepcao_item_rastreado"));
  l.add(QStringLiteral("   FROM kovra_pcp.lote_entrada le"));
  l.add(QStringLiteral("   JOIN kovra_ven.item_recepcao_produto irp ON irp.id_item_recepcao_produto = le.id_item_recepcao_produto"));
  l.add(QStringLiteral("   JOIN kovra_pcp.recepcao_item_rastreado rir"));
  l.add(QStringLiteral("     ON rir.id_recepcao_item_rastreado = irp.id_recepcao_item_rastreado"));
  l.add(QStringLiteral("   LEFT JOIN kovra_pec.registro_abate ra ON ra.id_registro_abate = :REGISTRO"));
  l.add(QStringLiteral("  WHERE le.id_lote_entrada = :LOTE"));
  // Ordered by origin, then closing date, then id. Chamber readings therefore come before the
  // traced receipt, so the first reading, which decidirMercado uses for maturation and the class
  // result, is the earliest-closed chamber opening when there is one.
  l.add(QStringLiteral("  ORDER BY 1, 2, 10"));
  l.param(QStringLiteral("REGISTRO"), f.idRegistroAbate);
  l.param(QStringLiteral("LOTE"), e.idLoteEntrada);
  l.abrir();
  for (; !l.eof(); l.proximo()) {
    LeituraPh p;
    p.fechamento = l.campo(QStringLiteral("DATA_FECHAMENTO_CAMARA")).toDateTime();
    p.abertura = l.campo(QStringLiteral("DATA_ABERTURA_CAMARA")).toDateTime();
    p.camara = l.campo(QStringLiteral("CAMARA")).toString();
    p.dataAbate = l.campo(QStringLiteral("DATA_ABATE")).toDateTime();
    p.resultadoClassificacao = l.campo(QStringLiteral("RESULTADO_CLASSIFICACAO")).toString();
    p.horas = Decimal::ou(l.campo(QStringLiteral("HORAS")));
    // Any non-zero maturation counts as matured.
    p.maturacao = inteiro(l.campo(QStringLiteral("MATURACAO"))) != 0;
    p.valorPh = Decimal::ou(l.campo(QStringLiteral("VALOR_PH")));
    f.leituras << p;
  }
  l.fechar();

  // The carcass's anomalies that disqualify it for the market.
  Consulta a;
  // Only reasons the market marks as disqualifying (desclassifica 1) that also appear in the
  // slaughter record's anomaly history are kept, each once and in sorted order, as the refusal
  // lists them.
  a.add(PRG_ESTACAO + QStringLiteral(" SELECT DISTINCT m.motivo_desclassificacao FROM kovra_pec.destino_abate_motivo m"));
  a.add(QStringLiteral("  WHERE m.id_destino_abate = :DESTINO AND COALESCE(m.desclassifica, 0) = 1"));
  a.add(QStringLiteral("    AND m.motivo_desclassificacao IN (SELECT ha.motivo_desclassificacao FROM kovra_pec.historico_anomalia ha"));
  a.add(QStringLiteral("                                       WHERE ha.id_registro_abate = :REGISTRO)"));
  a.add(QStringLiteral("  ORDER BY 1"));
  a.param(QStringLiteral("DESTINO"), e.idDestinoAbate);
  a.param(QStringLiteral("REGISTRO"), f.idRegistroAbate);
  a.abrir();
  for (; !a.eof(); a.proximo()) f.motivosDesclassificacao << a.campo(0).toString();
  return f;
}

// Gates run in their numbered order and the first that fails returns its refusal. A failure at an
// early gate therefore hides any later ones, and the order decides which message the operator
// sees.
DecisaoRegra decidirMercado(const FatosMercado& f) {
  const MercadoDestino& m = f.mercado;
  // Every refusal goes out with the third argument true; the size defaults to 16, and only the
  // missing-procedence refusal passes 18.
  auto recusa = [](const QString& texto, int tamanho = 16) { return DecisaoRegra::recusa(texto, tamanho, true); };
  // 1. The carcass data come from the quarter record.
  if (!f.possuiQuarteio) return recusa(MensagemMercado::SemQuarteio);
  // 2. The slaughter lot disqualified for the market.
  if (!f.desclassificacaoLote.trimmed().isEmpty())
    return recusa(QStringLiteral("Operação não permitida!\rEsta carcaça pertence a um lote desclassificado para o "
                                 "Mercado de Destino ") +
                  f.desclassificacaoLote + QStringLiteral("!"));
  // 3. and 4. The procedence.
  if (!f.regra) return recusa(MensagemMercado::SemProcedencia, 18);
  // Gate 3 has already refused when no rule matched the procedence, so the rule exists from here;
  // gate 4 refuses a rule that does not permit the carcass.
  const RegraProcedencia& r = *f.regra;
  if (!r.permitir)
    return recusa(QStringLiteral("O Mercado Destino ") + entreAspas(m.sigla) + QStringLiteral(" - ") + m.descricao +
                  QStringLiteral(" da O.V. não permite carcaça habilitada para ") + entreAspas(r.sigla) +
                  QStringLiteral(" - ") + r.descricao);
  // 5. The Chilean class of the side.
  if (r.exigeClassificacaoChile) {
    // Side 1 uses classification A and any other side value uses B. The class is compared trimmed
    // but shown as stored.
    const QString classe = f.banda == 1 ? f.classificacaoChileA : f.classificacaoChileB;
    if (!r.classificacoesPermitidas.contains(classe.trimmed()))
      return recusa(QStringLiteral("O Mercado Destino ") + entreAspas(m.descricao) +
                    QStringLiteral(" da O.V. não permite a Classificação Chile ") + entreAspas(classe));
  }
  // The first reading in the statement's order, or null when the lot had no readings; the pH and
  // maturation gates treat null as unmatured and without a class result.
  const LeituraPh* primeira = f.leituras.isEmpty() ? nullptr : &f.leituras.first();
  // 6. The pH.
  if (m.ph) {
    if (f.habilitadoUe) {
      // Whether the first reading is matured picks either the matured or the plain pH bounds, and
      // those bounds are used for every reading.
      const bool maturada = primeira && primeira->maturacao;
      const Decimal minimo = maturada ? m.minimoPhMaturado : m.minimoPh;
      const Decimal limite = maturada ? m.limitePhMaturado : m.limitePh;
      // Bounds are inclusive and every reading is checked. With bounds 5.4 and 5.8, readings of
      // 5.6 and 5.8 pass, while 5.9 refuses and is the value shown. With no readings this check
      // passes.
      for (const LeituraPh& l : f.leituras)
        if (l.valorPh < minimo || l.valorPh > limite)
          return recusa(QStringLiteral("Esta carcaça não está classificada por PH!\rPH Carcaça = ") + num(l.valorPh) +
                        QStringLiteral("\r") + QStringLiteral("PH Mercado Destino = ") + num(minimo) +
                        QStringLiteral(" e ") + num(limite));
    } else {
      // The class result of the first reading, trimmed and uppercased; empty without readings.
      const QString resultado = primeira ? primeira->resultadoClassificacao.trimmed().toUpper() : QString();
      // Models 2 and 3 require the result EX, so an empty result refuses. Model 1 refuses only an
      // explicit NE, so an empty result passes; model 0 checks nothing.
      if ((m.modeloRastreabilidade == 2 || m.modeloRastreabilidade == 3) && resultado != QLatin1String("EX"))
        return recusa(MensagemMercado::NaoExportavel);
      if (m.modeloRastreabilidade == 1 && resultado == QLatin1String("NE"))
        return recusa(MensagemMercado::NaoExportavelNr);
    }
  }
  // 7. The maturation.
  if (m.tempoMaturacao) {
    // The first reading must be matured; with no readings, a market that demands maturation always
    // refuses.
    if (!primeira || !primeira->maturacao) return recusa(MensagemMercado::CamaraNaoMaturada);
    // Equal hours pass: with 24 hours required, 24 is accepted and 23.5 refused.
    if (primeira->horas < m.quantidadeTempo)
      return recusa(QStringLiteral("A quantidade de tempo de maturação - ") + num(m.quantidadeTempo) +
                    QStringLiteral(" hora(s) -  é maior que o intervalo entre o fechamento e a abertura da câmara (") +
                    primeira->camara + QStringLiteral(") - ") + num(primeira->horas) + QStringLiteral(" hora(s) -. ") +
                    QStringLiteral("\r") +
                    QStringLiteral("E o destino informado no Item do Pedido exige que seja maior ou igual.!!"));
  }
  // 8. The age (dentition chronology).
  if (m.exigenciaCronologia && (f.idadeMinima < m.mesMinimoCronologia || f.idadeMaxima > m.mesMaximoCronologia))
    return recusa(QStringLiteral("Esta carcaça possui uma cronologia(") + num(f.idadeMinima) + QStringLiteral(" - ") +
                  num(f.idadeMaxima) +
                  QStringLiteral(") não válida para o Destino informado no Item do Pedido ") +
                  QStringLiteral("que prevê Cronologia de ") + Aspas + num(m.mesMinimoCronologia) +
                  QStringLiteral(" à ") + num(m.mesMaximoCronologia) + Aspas + QStringLiteral(". ") +
                  QStringLiteral("\r") +
                  QStringLiteral("O destino informado no Item do Pedido exige que a Cronologia seja válida!!"));
  // 9. The anomalies.
  if ((m.classificadoAbate || f.habilitadoUe) && !f.motivosDesclassificacao.isEmpty())
    return recusa(QStringLiteral("Esta carcaça foi desclassificada para o Mercado Destino ") + entreAspas(m.sigla) +
                  QStringLiteral(" !") + QStringLiteral("\r") + QStringLiteral("Motivos: ") +
                  f.motivosDesclassificacao.join(QStringLiteral(", ")));
  // Reached once every gate has passed. The age gate refuses only below the market's minimum
  // months or above its maximum, bounds included. The anomaly gate counts reasons only when the
  // market is classified at slaughter or the company is EU-enabled.
  return DecisaoRegra::aceita();
}

void verificarRegrasMercado(const EntradaMercado& e) {
  // A destination id of 0 means the line names no market, so nothing is loaded and no decision is
  // applied.
  if (e.idDestinoAbate == 0) return;
  // Facts are loaded first, then decided, then applied; decidirMercado reads nothing from the
  // database itself.
  aplicarDecisao(decidirMercado(carregarFatosMercado(e)));
}

}  // namespace kovra
