#pragma once
// Load closing ("&Fechamento"): the manifest validation that every post of a manifest row of the
// panel passes, the manifest update object of the panel's list, and the closing of the current
// manifest (approval, header editor, similar orders, the manifest log, the outside ERP).
//
// The validation is one plain decision over the row's state (validarRomaneio), read from the
// database by lerEstadoValidacaoRomaneio; ValidaRomaneio shows the first failure and stops the
// post.
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

#include "foundation/Dados.h"

namespace kovra {

class TF_ExpedicaoNovo;

// A code of a manifest row (a number read, or the text typed) as a number; nothing when null,
// empty or not a number.
std::optional<qint64> codigoDe(const QVariant& v);

// --- The manifest validation -------------------------------------------------------------------
// An entity of the manifest (carrier, driver, deliverer): whether one is set (code not null, not
// 0, with a name) and whether its entity is active.
struct EntidadeRomaneio {
  bool informada = false;
  bool ativa = false;
};
// The transport-document order (CT-e) of the manifest, as read with its issuing carrier.
struct CtePedidoRomaneio {
  bool existe = false;
  bool emitenteDiferente = false;  // issued by another entity than the manifest's carrier
  QString situacao;                // "P", "A" usable, "F" closed, "C" cancelled
  double saldo = 0;                // kovra_fis.pkg_cte_pedido__saldo_pedido_cte
};
// Everything the validation decides on.
struct EstadoRomaneio {
  std::optional<qint64> modalidadeFrete;  // CODIGO_MODALIDADE_FRETE
  QString placaVeiculo, numeroLacre, ufPlaca, marcaVeiculo;
  QString transportadora;           // SEQUENCIAL_TRANSPORTADORA as text ("" = none)
  bool telaMostraPlaca = false;     // the header editor shows its plate field
  bool telaMostraCte = false;       // the header editor shows its transport-document field
  QVariant idSetorEntrega;          // the sector of the row's codigo_setor_entrega (null: none)
  double quantidadeGancho = 0;      // QUANTIDADE_GANCHO (null = 0)
  QList<double> cargaOsso;          // the bone-in load rows kept, in order: (a) the shipped
                                    // quantity without labels, (b) the number of labels
  bool transportadoraGeraCte = false;
  QVariant idCtePedido;             // ID_CTE_PEDIDO (null: none)
  CtePedidoRomaneio cte;
  bool solicitaPlaca = false;       // company parameter SOLICITA_PLACA_EXPEDICAO = 1
  QVariant idPesagem;               // ID_PESAGEM
  EntidadeRomaneio transportadoraEntidade, motorista, entregador1, entregador2;
  QVariant codigoVeiculo;           // CODIGO_VEICULO (null: none)
  bool veiculoExiste = false;
  bool veiculoAtivo = false;        // ATIVO_INATIVO = "A"
};
// A failure: the message, its box (a TipoInteracao kind) and the column whose field gets the focus.
struct FalhaRomaneio {
  QString mensagem;
  QString tipo;
  QString campo;
  bool operator==(const FalhaRomaneio&) const = default;
};
struct ResultadoValidacaoRomaneio {
  std::optional<FalhaRomaneio> falha;  // the first failure, or none
  bool defineSetor = false;            // the sector step was reached: ID_SETOR_ENTREGA := idSetorEntrega
  QVariant idSetorEntrega;
};
// The thirteen rules, in order; the first failure stops.
ResultadoValidacaoRomaneio validarRomaneio(const EstadoRomaneio& e);
// The checks of the transport-document order (rule 9, also the field's leave step).
std::optional<FalhaRomaneio> falhaCtePedido(const CtePedidoRomaneio& cte);

// Reads a transport-document order with its issuer (compared with the carrier) and balance.
CtePedidoRomaneio lerCtePedido(qint64 idCtePedido, std::optional<qint64> transportadora);

// What the screen that posts the row shows, and how it focuses a column's field.
struct TelaRomaneio {
  bool mostraPlaca = false;
  bool mostraCte = false;
  std::function<void(const QString& campo)> focar;
};
// Reads the state of the current (edited) row of a manifest list.
EstadoRomaneio lerEstadoRomaneio(const ConjuntoDados& q, const TelaRomaneio& tela);
// The validation step of a post: sets ID_SETOR_ENTREGA, or shows the first failure, focuses its
// field and stops (silent abort).
void ValidaRomaneio(ConjuntoDados& q, const TelaRomaneio& tela = {});
// Shows a failure in its box.
void mostrarFalhaRomaneio(const FalhaRomaneio& f);

// The update object of the panel's manifest list: the header's columns keyed on the key as read;
// a "delete" only puts back the seal number the row was read with.
AtualizacaoSQL objetoAtualizacaoRomaneio();

// --- The closing -------------------------------------------------------------------------------
namespace MensagemFechamento {
QString pedidoNaoEncerrado(qint64 sequencialPedido);
}
// The first order of the manifest (any situation) with a line still to ship that is not
// cancelled ("CANCELADO" label), or nothing.
std::optional<qint64> pedidoNaoEncerrado(qint64 sequencialRomaneio);

// The closing of the panel's current manifest ("&Fechamento").
void fecharCarga(TF_ExpedicaoNovo& painel);

}  // namespace kovra
