// Pallets at the label intake: the ordinary pallet reading (every label of the pallet checked
// before any is shipped) and the hook-rail pallet (carcasses weighed and confirmed as one unit).
#include <QSet>

#include "devices/Peso.h"
#include "foundation/Dados.h"
#include "foundation/Erros.h"
#include "foundation/Valores.h"
#include "panel/U_MensagemExpedicaoNovo.h"
#include "station/DadosEstacao.h"
#include "station/LeituraEtiqueta.h"

namespace kovra {

namespace {
// Prefix put on every query in this file.
const QString P = PRG_ESTACAO;


// The labels of a pallet: its production lots by ID_PALLET, or else by ID_PALLET_EXPEDICAO.
const QString LotesDoPallet = QStringLiteral(
    "(le.id_pallet = :ID_PALLET OR (le.id_pallet IS NULL AND le.id_pallet_expedicao = :ID_PALLET))");
}  // namespace

// Reads a whole pallet as one reading. The pallet id must exist, and its labels are loaded with
// block, SIF and labelling flags for the current order. Every label is checked and matched to its
// order line, and then each box is fed to `validarEtiqueta` in lot order.
void LeituraEtiqueta::lerPallet(const QString& codigo) {
  EstadoEstacao& e = m_estado;
  // A code that gives no id counts as an invalid pallet, the same as an id with no pallet row.
  const std::optional<qint64> id = idPallet(codigo);
  const bool existe =
      id && valorUnico(P + QStringLiteral(" SELECT 1 FROM kovra_pcp.pallet WHERE id_pallet = :ID_PALLET"),
                       {{QStringLiteral("ID_PALLET"), *id}})
                .isValid();
  if (!existe) recusar(Recusa{MensagemEstacao::PalletInvalido, 28});

  struct Etiqueta {
    QString numeroCaixa, codigoProduto, descricao, mensagemBloqueio, sif;
    qint64 sequencialProduto = 0, expedido = 0;
    bool bloqueado = false, sifRestrito = false, semEtiqueta = false;
  };
  std::vector<Etiqueta> etiquetas;
  QString cliente;
  {
    Consulta q;
    // One row per label of the pallet, in lot order. Null `bloqueado` and `expedido` values read
    // as 0.
    q.add(P + QStringLiteral(" SELECT le.numero_caixa, coalesce(le.bloqueado, 0) AS bloqueado, le.codigo_sif,"));
    q.add(QStringLiteral("        coalesce(le.expedido, 0) AS expedido, pr.sequencial_produto, pr.codigo_produto, pr.descricao,"));
    // `sem_etiqueta` is 1 for products with production movement "A" and movement form "S"; these
    // are the products palletSemEtiqueta lists.
    q.add(QStringLiteral("        CASE WHEN pr.movimentacao_producao = 'A' AND pr.forma_movimentacao = 'S' THEN 1 ELSE 0 END"));
    q.add(QStringLiteral("          AS sem_etiqueta,"));
    // The message of the newest blocked history entry: latest operation date first, with ties
    // broken by the highest id.
    q.add(QStringLiteral("        (SELECT h.mensagem_erro_pallet FROM kovra_pcp.v_hist_bloqueio_lote_entrada h"));
    q.add(QStringLiteral("          WHERE h.id_lote_entrada = le.id_lote_entrada AND h.bloqueado = 1"));
    q.add(QStringLiteral("          ORDER BY h.data_operacao DESC, h.id_hist_bloqueio_lote_entrada DESC LIMIT 1) AS mensagem_bloqueio,"));
    // The SIF restriction of the order's client on the product's line, unless the order has a SIF
    // release for the product.
    q.add(QStringLiteral("        CASE WHEN le.codigo_sif IS NOT NULL"));
    q.add(QStringLiteral("              AND EXISTS (SELECT 1 FROM kovra_ven.restricao_sif_cliente r"));
    q.add(QStringLiteral("                            JOIN kovra_ven.linha_cliente lc ON lc.id_linha_cliente = r.id_linha_cliente"));
    q.add(QStringLiteral("                           WHERE r.codigo_cliente = c.codigo_cliente AND lc.sequencial_linha = pr.sequencial_linha"));
    q.add(QStringLiteral("                             AND r.codigo_sif = le.codigo_sif)"));
    q.add(QStringLiteral("              AND NOT EXISTS (SELECT 1 FROM kovra_ven.liberacao_sif ls"));
    q.add(QStringLiteral("                               WHERE ls.sequencial_pedido = :PEDIDO"));
    q.add(QStringLiteral("                                 AND ls.sequencial_produto = le.sequencial_produto)"));
    q.add(QStringLiteral("             THEN 1 ELSE 0 END AS sif_restrito,"));
    q.add(QStringLiteral("        c.codigo_cliente || ' - ' || coalesce(c.razao_social, '') AS cliente"));
    q.add(QStringLiteral("   FROM kovra_pcp.lote_entrada le"));
    q.add(QStringLiteral("   LEFT JOIN kovra_ven.produto pr ON pr.sequencial_produto = le.sequencial_produto"));
    // The order join does not depend on the lot, so every row carries the same client. An unknown
    // order leaves the client null.
    q.add(QStringLiteral("   LEFT JOIN kovra_ven.pedido pe ON pe.sequencial_pedido = :PEDIDO"));
    q.add(QStringLiteral("   LEFT JOIN kovra_fin.cliente c ON c.codigo_cliente = pe.codigo_cliente"));
    q.add(QStringLiteral("  WHERE ") + LotesDoPallet);
    q.add(QStringLiteral("  ORDER BY le.id_lote_entrada"));
    q.param(QStringLiteral("ID_PALLET"), *id);
    // PEDIDO feeds both the client join and the SIF release check.
    q.param(QStringLiteral("PEDIDO"), m_dados.pedidoAtual());
    q.abrir();
    for (; !q.eof(); q.proximo()) {
      Etiqueta t;
      t.numeroCaixa = q.campo(QStringLiteral("NUMERO_CAIXA")).toString();
      t.codigoProduto = q.campo(QStringLiteral("CODIGO_PRODUTO")).toString();
      t.descricao = q.campo(QStringLiteral("DESCRICAO")).toString();
      t.sequencialProduto = inteiro(q.campo(QStringLiteral("SEQUENCIAL_PRODUTO")));
      t.expedido = inteiro(q.campo(QStringLiteral("EXPEDIDO")));
      t.bloqueado = inteiro(q.campo(QStringLiteral("BLOQUEADO"))) == 1;
      t.mensagemBloqueio = q.campo(QStringLiteral("MENSAGEM_BLOQUEIO")).toString();
      t.sif = q.campo(QStringLiteral("CODIGO_SIF")).toString();
      t.sifRestrito = inteiro(q.campo(QStringLiteral("SIF_RESTRITO"))) == 1;
      t.semEtiqueta = inteiro(q.campo(QStringLiteral("SEM_ETIQUETA"))) == 1;
      // Every row holds the same client, so keeping the last one is enough.
      cliente = q.campo(QStringLiteral("CLIENTE")).toString();
      etiquetas.push_back(t);
    }
  }
  // A pallet with no labels is refused as empty.
  if (etiquetas.empty()) recusar(Recusa{MensagemEstacao::PalletVazio, 28});

  // Every label is checked before any is shipped.
  bool expedivel = true;
  QStringList semEtiqueta;
  QSet<QString> sifsAvisados;
  for (const Etiqueta& t : etiquetas) {
    // A blocked label is refused with the block's own message at size 20, or with the generic
    // message when the block has none.
    if (t.bloqueado)
      recusar(Recusa{t.mensagemBloqueio.isEmpty() ? MensagemEstacao::PalletBloqueado : t.mensagemBloqueio, 20});
    if (t.sifRestrito) {
      expedivel = false;
      // One message per SIF code, not one per box of a pallet.
      if (!sifsAvisados.contains(t.sif)) {
        sifsAvisados.insert(t.sif);
        // The transaction is undone before each SIF message. For example, ten boxes of one SIF and
        // two of another give two messages.
        desfazerTransacao();
        mostrarMensagemExpedicao(MensagemEstacao::palletSif(t.sif, cliente), 20);
      }
    }
    if (t.semEtiqueta) {
      expedivel = false;
      if (!semEtiqueta.contains(t.codigoProduto)) semEtiqueta << t.codigoProduto;
    }
    // This runs for each label in the checking pass, before any box is validated.
    setaItemPedido(ProdutoDaCaixa{true, t.sequencialProduto, t.expedido, t.codigoProduto, t.descricao});
  }
  // Unlabelled products are listed once each, joined by ", ", for example "101, 205".
  if (!semEtiqueta.isEmpty())
    recusar(Recusa{MensagemEstacao::palletSemEtiqueta(semEtiqueta.join(QStringLiteral(", "))), 20});
  // Any SIF restriction or unlabelled product sends the reading to `abortar` before any box is
  // validated.
  if (!expedivel) abortar();

  // Second pass: each box number is placed in CodBarra and goes through the `validarEtiqueta`
  // step, in lot order.
  for (const Etiqueta& t : etiquetas) {
    e.CodBarra = t.numeroCaixa;
    // Without a `validarEtiqueta` step, the boxes are not validated.
    if (m_passos.validarEtiqueta) m_passos.validarEtiqueta();
  }
}

// Returns false to leave the code to the ordinary pallet reading when weight confirmation is not
// 1, in reversal mode, or when any label is not a hook-rail carcass. Returns true after filling
// `cdsPalletTendal` with each carcass and the pallet's total weight.
bool LeituraEtiqueta::lerPalletTendal(const QString& codigo) {
  EstadoEstacao& e = m_estado;
  if (e.v_confirma_peso_expedicao != 1 || e.Estorno) return false;
  // Cleared first, so rows from a previous pallet never mix in, even when this pallet is handed
  // on.
  e.cdsPalletTendal.clear();
  const std::optional<qint64> id = idPalletTendal(codigo);
  struct Linha {
    QString numeroCaixa, codigoProduto, peso;
    bool tendal = false;
  };
  std::vector<Linha> linhas;
  if (id) {
    Consulta q;
    q.add(P + QStringLiteral(" SELECT le.numero_caixa, pr.codigo_produto, le.peso,"));
    // Hook-rail carcasses (product line of origin "T") not quartered by another process.
    q.add(QStringLiteral("        CASE WHEN l.origem = 'T' AND NOT EXISTS (SELECT 1 FROM kovra_pcp.quarteio qt"));
    q.add(QStringLiteral("                   WHERE qt.id_lote_entrada = le.id_lote_entrada"));
    // Quartering records of origin H, P or Q do not disqualify a carcass. Any other origin does,
    // including a null origin, which counts as X.
    q.add(QStringLiteral("                     AND coalesce(qt.origem, 'X') NOT IN ('H', 'P', 'Q'))"));
    q.add(QStringLiteral("             THEN 1 ELSE 0 END AS tendal"));
    q.add(QStringLiteral("   FROM kovra_pcp.lote_entrada le"));
    q.add(QStringLiteral("   LEFT JOIN kovra_ven.produto pr ON pr.sequencial_produto = le.sequencial_produto"));
    q.add(QStringLiteral("   LEFT JOIN kovra_ven.linha l ON l.sequencial_linha = pr.sequencial_linha"));
    q.add(QStringLiteral("  WHERE ") + LotesDoPallet);
    q.add(QStringLiteral("  ORDER BY le.id_lote_entrada"));
    q.param(QStringLiteral("ID_PALLET"), *id);
    q.abrir();
    for (; !q.eof(); q.proximo())
      linhas.push_back(Linha{q.campo(QStringLiteral("NUMERO_CAIXA")).toString(),
                             q.campo(QStringLiteral("CODIGO_PRODUTO")).toString(),
                             q.campo(QStringLiteral("PESO")).toString(), inteiro(q.campo(QStringLiteral("TENDAL"))) == 1});
  }
  if (linhas.empty()) {
    // The pallet is refused here: the ordinary pallet reading would only repeat the refusal.
    desligarBalancaArquivo();
    e.foco = EstadoEstacao::Foco::Carcaca;
    recusar(Recusa{MensagemEstacao::PalletNaoEncontrado, 28});
  }
  // A single label that is not a carcass hands the whole pallet to the ordinary reading.
  for (const Linha& l : linhas)
    if (!l.tendal) return false;
  Peso total;
  // A weight that does not parse counts as zero. For example, carcasses of 120 and 80 plus one
  // unreadable weight total 200.
  for (const Linha& l : linhas) total = total + Peso::deTexto(l.peso).value_or(Peso());
  for (const Linha& l : linhas) {
    LinhaPalletTendal r;
    r.CODIGO_PRODUTO = l.codigoProduto;
    r.CODBAR_ETIQUETA = l.numeroCaixa;
    r.PESO_LOTE_ENTRADA = Peso::deTexto(l.peso).value_or(Peso());
    // Every row carries the pallet total alongside its own weight.
    r.PESO_TOTAL = total;
    e.cdsPalletTendal.push_back(r);
  }
  // The piece count is the number of carcasses, and the first carcass's box number stands as the
  // code read.
  e.quantidadePecas = int(linhas.size());
  e.CodBarra = linhas.front().numeroCaixa;
  // Marks that a hook-rail pallet is being read.
  e.vLendoPalletTendal = true;
  return true;
}

}  // namespace kovra
