// The decisions of the load closing as plain tables: the thirteen rules of the manifest
// validation, the truck-weighing check of the header editor, and the edit masks.
#include <gtest/gtest.h>

#include "foundation/Dialogos.h"
#include "foundation/U_Datamodule_Library.h"
#include "panel/Fechamento.h"
#include "panel/U_ExpedicaoNovoRomaneioDetalhe.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;

namespace {

// A manifest that passes every rule.
EstadoRomaneio valido() {
  // Starts from a default-constructed state and fills just enough fields for every rule to pass.
  // Each case below changes one or two fields, so a failing case points at the rule it names.
  EstadoRomaneio e;
  // Modality 0 is not one of the exempt modalities 2 and 9, so the plate, carrier and state rules
  // all apply to this manifest.
  e.modalidadeFrete = 0;
  e.placaVeiculo = "ABC 1D23";
  e.numeroLacre = "000777";
  e.ufPlaca = "MS";
  e.marcaVeiculo = "VOLVO";
  e.transportadora = "3";
  // With the plate field shown, rule 5 is live, so ufPlaca and marcaVeiculo must both be filled
  // for the manifest to pass.
  e.telaMostraPlaca = true;
  e.idSetorEntrega = 7;
  // The first member tells whether the entity is set and the second whether it is active. The
  // cases 'inactive deliverer 1' ({true, false}) and 'inactive but not set' ({false, false}) read
  // the pairs this way.
  e.transportadoraEntidade = {true, true};
  e.motorista = {true, true};
  // An existing, active vehicle keeps rule 13 quiet. The 'no vehicle' case shows that a null code
  // skips that rule altogether.
  e.codigoVeiculo = 101;
  e.veiculoExiste = true;
  e.veiculoAtivo = true;
  return e;
}

// One row of the rule table: the change made to the valid manifest, the failure it must produce
// and whether the result must carry the delivery sector.
struct Caso {
  const char* nome;
  std::function<void(EstadoRomaneio&)> mudar;
  QString mensagem;  // empty: passes
  // Holds one of the TipoInteracao strings. This field and campo are compared only when mensagem
  // is non-empty.
  QString tipo;
  QString campo;
  // False for the cases of rules 1 to 5 and true from rule 7 on, since rule 6 sets the sector
  // before the later rules run. The flag therefore shows whether validation got past rule 5.
  bool defineSetor;
};

}  // namespace

TEST(FechamentoRegras, TheThirteenRulesOfTheManifestValidation) {
  const QString erro = TipoInteracao::Erro, info = TipoInteracao::Informacao, aviso = TipoInteracao::Aviso,
                conf = TipoInteracao::Confirmacao;
  // Shared tail of the four inactive-entity messages of rules 11 and 12. Its leading and trailing
  // spaces are part of the exact text compared.
  const QString inativo = " encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ";
  // A case with an empty mensagem expects no failure at all. Otherwise exactly the message,
  // interaction type and field listed must come back.
  const QList<Caso> casos = {
      {"valid", [](EstadoRomaneio&) {}, {}, {}, {}, true},
      // 1. Plate (not for modalities 2 and 9).
      {"no plate", [](EstadoRomaneio& e) { e.placaVeiculo = ""; }, "É necessário digitar a Placa do Veículo !", erro,
       "PLACA_VEICULO", false},
      {"plate -", [](EstadoRomaneio& e) { e.placaVeiculo = "-"; }, "É necessário digitar a Placa do Veículo !", erro,
       "PLACA_VEICULO", false},
      {"modality 9 without plate and carrier",
       [](EstadoRomaneio& e) {
         // Modality 9 lifts the plate, carrier, state and make requirements together. Clearing all
         // of them and still passing shows none of rules 1, 3, 4 and 5 runs for it; with the
         // carrier entity cleared, rule 11 has nothing to check.
         e.modalidadeFrete = 9;
         e.placaVeiculo = "";
         e.transportadora = "";
         e.ufPlaca = "";
         e.marcaVeiculo = "";
         e.transportadoraEntidade = {};
       },
       {}, {}, {}, true},
      // 2. Seal, also for the exempt modalities.
      {"no seal", [](EstadoRomaneio& e) { e.numeroLacre = ""; }, "É necessário digitar o Lacre !", erro, "NUMERO_LACRE",
       false},
      {"modality 2 without seal",
       [](EstadoRomaneio& e) {
         // Modality 2 keeps its plate, so only the seal is missing, and rule 2 still fires: the
         // exemption does not reach the seal.
         e.modalidadeFrete = 2;
         e.numeroLacre = "";
       },
       "É necessário digitar o Lacre !", erro, "NUMERO_LACRE", false},
      // 3. Carrier.
      {"no carrier", [](EstadoRomaneio& e) { e.transportadora = ""; }, "É necessário selecionar a Transportadora !", erro,
       "SEQUENCIAL_TRANSPORTADORA", false},
      // 4. A plate needs its state (trimmed).
      {"plate without state",
       [](EstadoRomaneio& e) {
         // A single space counts as no state once trimmed. Hiding the plate field takes rule 5 out
         // of play, so only rule 4 can report UF_PLACA here.
         e.ufPlaca = " ";
         e.telaMostraPlaca = false;
       },
       "Atenção: Para Romaneio que possui Placa Veículo é necessário informar a UF! Por favor, verifique!", erro,
       "UF_PLACA", false},
      // 5. The editor's plate field: state and make.
      {"blank plate shown without state",
       [](EstadoRomaneio& e) {
         // Three blanks get past rule 1, and once trimmed they count as no plate for rule 4. The
         // failure therefore comes from rule 5, which reports UF_PLACA with its own wording.
         e.placaVeiculo = "   ";
         e.ufPlaca = "";
       },
       "É necessário informar a UF da Placa do Veículo!", erro, "UF_PLACA", false},
      {"no make", [](EstadoRomaneio& e) { e.marcaVeiculo = ""; }, "É necessário informar a Marca do Veículo!", erro,
       "MARCA_VEICULO", false},
      {"no make, plate field not shown",
       [](EstadoRomaneio& e) {
         // The make is required only while the plate field is shown.
         e.marcaVeiculo = "";
         e.telaMostraPlaca = false;
       },
       {}, {}, {}, true},
      // 7. Hooks against the bone-in load (6 sets the sector first).
      {"hooks without bone-in load", [](EstadoRomaneio& e) { e.quantidadeGancho = 3; },
       "Operação não permitida! Foi informado a quantidade de ganchos, mas o romaneio não possue carregamento de carne "
       "com osso!",
       erro, "QUANTIDADE_GANCHO", true},
      {"10 hooks, 8 bone-in",
       [](EstadoRomaneio& e) {
         // Ten hooks against 8 of bone-in load fails because 10 > 8, and the limit appears in the
         // message.
         e.quantidadeGancho = 10;
         e.cargaOsso = {8};
       },
       "Operação não permitida! Quantidade de ganchos maior que o carregamento de carne c/ osso (8)!", erro,
       "QUANTIDADE_GANCHO", true},
      {"-10 hooks count as 10; the first row counts",
       [](EstadoRomaneio& e) {
         // The hook count loses its sign (|-10| = 10), and only the first row of cargaOsso, 8.5,
         // is the limit. The 40 in the second row does not help, and the message prints the limit
         // with a decimal comma, as 8,5.
         e.quantidadeGancho = -10;
         e.cargaOsso = {8.5, 40};
       },
       "Operação não permitida! Quantidade de ganchos maior que o carregamento de carne c/ osso (8,5)!", erro,
       "QUANTIDADE_GANCHO", true},
      {"8 hooks, 8 bone-in",
       [](EstadoRomaneio& e) {
         // Equal counts pass, so the check is strictly greater-than.
         e.quantidadeGancho = 8;
         e.cargaOsso = {8};
       },
       {}, {}, {}, true},
      // 8. A carrier issuing transport documents, its field shown, no order.
      {"transport document missing",
       [](EstadoRomaneio& e) {
         // Both flags are needed: the carrier must generate transport documents and the field must
         // be shown. With idCtePedido left unset, the rule reports as Informacao.
         e.transportadoraGeraCte = true;
         e.telaMostraCte = true;
       },
       "Atenção! A Transportadora informada está parametrizada para gerar Conhecimento de Transporte.\r\nÉ necessário "
       "informar o Pedido CT-e. ",
       info, "ID_CTE_PEDIDO", true},
      {"transport document field not shown", [](EstadoRomaneio& e) { e.transportadoraGeraCte = true; }, {}, {}, {}, true},
      // 9. The transport-document order.
      {"order not found", [](EstadoRomaneio& e) { e.idCtePedido = 5; }, "Atenção! Pedido CT-e não cadastrado.", info,
       "ID_CTE_PEDIDO", true},
      {"other issuer",
       [](EstadoRomaneio& e) {
         // The cte tuple is read as: found, issuer differs from the carrier, status letter,
         // balance. The cases below vary its members one at a time; with cte left at its default,
         // an id of 5 counts as not found.
         e.idCtePedido = 5;
         e.cte = {true, true, "A", 10};
       },
       "Atenção! O emitente do Pedido CT-e é diferente da transportadora informada.", conf, "ID_CTE_PEDIDO", true},
      {"order closed",
       [](EstadoRomaneio& e) {
         e.idCtePedido = 5;
         // Status 'F' is reported as closed and 'C' as cancelled. Both, like a different issuer,
         // come back as Confirmacao rather than Erro.
         e.cte = {true, false, "F", 10};
       },
       "Atenção! O Pedido CT-e informado já está Fechado.", conf, "ID_CTE_PEDIDO", true},
      {"order cancelled",
       [](EstadoRomaneio& e) {
         e.idCtePedido = 5;
         e.cte = {true, false, "C", 10};
       },
       "Atenção! O Pedido CT-e informado foi Cancelado.", conf, "ID_CTE_PEDIDO", true},
      {"no balance",
       [](EstadoRomaneio& e) {
         e.idCtePedido = 5;
         // A zero balance fails as Informacao.
         e.cte = {true, false, "A", 0};
       },
       "Atenção! O Saldo do Pedido CT-e deve ser maior que zero.", info, "ID_CTE_PEDIDO", true},
      {"usable order",
       [](EstadoRomaneio& e) {
         e.idCtePedido = 5;
         // Status 'P' with a balance of 0.5 passes, so a fractional positive balance is enough.
         e.cte = {true, false, "P", 0.5};
       },
       {}, {}, {}, true},
      // 10. The weighing, when the company asks for the plate.
      {"no weighing", [](EstadoRomaneio& e) { e.solicitaPlaca = true; },
       "É necessário informar uma pesagem para este romaneio.", aviso, "ID_PESAGEM", true},
      {"weighing given",
       [](EstadoRomaneio& e) {
         // solicitaPlaca on its own demands a weighing, and setting idPesagem satisfies rule 10
         // here.
         e.solicitaPlaca = true;
         e.idPesagem = 900;
       },
       {}, {}, {}, true},
      // 11 and 12. Active entities.
      {"inactive carrier", [](EstadoRomaneio& e) { e.transportadoraEntidade.ativa = false; },
       "Atenção! Essa Transportadora" + inativo, erro, "SEQUENCIAL_TRANSPORTADORA", true},
      {"inactive driver", [](EstadoRomaneio& e) { e.motorista.ativa = false; }, "Atenção! Esse Mototrista" + inativo,
       erro, "CODIGO_MOTORISTA", true},
      {"inactive deliverer 1", [](EstadoRomaneio& e) { e.entregador1 = {true, false}; },
       "Atenção! Esse Entregador 1" + inativo, erro, "CODIGO_ENTREGADOR", true},
      {"inactive deliverer 2", [](EstadoRomaneio& e) { e.entregador2 = {true, false}; },
       "Atenção! Esse Entregador 2" + inativo, erro, "CODIGO_ENTREGADOR2", true},
      {"inactive but not set", [](EstadoRomaneio& e) { e.entregador2 = {false, false}; }, {}, {}, {}, true},
      // 13. The vehicle.
      {"unknown vehicle", [](EstadoRomaneio& e) { e.veiculoExiste = false; }, "Atenção! Veículo não localizado. Verifique!",
       aviso, "CODIGO_VEICULO", true},
      {"inactive vehicle", [](EstadoRomaneio& e) { e.veiculoAtivo = false; },
       "Atenção! Veículo encontra-se Inativo no sistema. Verifique!", aviso, "CODIGO_VEICULO", true},
      {"no vehicle",
       [](EstadoRomaneio& e) {
         // A null vehicle code turns rule 13 off, even though veiculoExiste is false.
         e.codigoVeiculo = QVariant();
         e.veiculoExiste = false;
       },
       {}, {}, {}, true},
  };
  for (const Caso& c : casos) {
    // Every case starts from a fresh valid manifest, so changes never leak from one case into the
    // next.
    EstadoRomaneio e = valido();
    c.mudar(e);
    const ResultadoValidacaoRomaneio r = validarRomaneio(e);
    if (c.mensagem.isEmpty()) {
      EXPECT_FALSE(r.falha.has_value()) << c.nome << ": " << r.falha->mensagem.toStdString();
    } else {
      // ASSERT ends the whole test at the first case that lacks a failure, because the next line
      // dereferences it.
      ASSERT_TRUE(r.falha.has_value()) << c.nome;
      // FalhaRomaneio is compared as a whole: message, interaction type and field must all be
      // equal.
      EXPECT_EQ(*r.falha, (FalhaRomaneio{c.mensagem, c.tipo, c.campo})) << c.nome << ": " << r.falha->mensagem.toStdString();
    }
    EXPECT_EQ(r.defineSetor, c.defineSetor) << c.nome;
    // Whenever the sector is set, it must be the manifest's own idSetorEntrega, which is 7 from
    // valido().
    if (r.defineSetor) {
      EXPECT_EQ(r.idSetorEntrega, e.idSetorEntrega) << c.nome;
    }
  }
}

TEST(FechamentoRegras, WeighingCheckOfTheClosing) {
  // Each problem line ends in CRLF. The category line is the exception: the cases show it appended
  // without one.
  const QString q = "\r\n";
  // These three flags set to true make a weighing usable. Every other field stays at its default.
  auto usavel = [] {
    DadosPesagemFechamento d;
    d.existe = true;
    d.dentroDoPrazo = true;
    d.confereFaturamento = true;
    return d;
  };
  struct CasoPesagem {
    const char* nome;
    std::function<void(DadosPesagemFechamento&)> mudar;
    QString esperado;
  };
  const QList<CasoPesagem> casos = {
      {"usable", [](DadosPesagemFechamento&) {}, ""},
      {"unknown", [](DadosPesagemFechamento& d) { d = {}; }, "A Pesagem informada não está cadastrada!" + q},
      {"too old (and cancelled)",
       [](DadosPesagemFechamento& d) {
         // Being out of the window is reported alone: the cancelled flag set beside it adds no
         // line.
         d.dentroDoPrazo = false;
         d.cancelada = true;
       },
       "A Pesagem informada foi criada a mais de 3 dias e não pode ser utilizada! Efetue uma nova pesagem!" + q},
      {"cancelled, no tare, category off",
       [](DadosPesagemFechamento& d) {
         // The cancelled, no-tare and category problems accumulate into one string, in that order.
         d.cancelada = true;
         d.semTara = true;
         d.confereFaturamento = false;
       },
       "Esta Pesagem está cancelada!" + q + "Esta Pesagem não possui a tara informada!" + q +
           "A categoria desta Pesagem não está configurada para estar disponível no Fechamento de Expedição! Verifique!"},
      {"category off but the truck scale disabled",
       [](DadosPesagemFechamento& d) {
         // Disabling the truck scale waives the category check.
         d.confereFaturamento = false;
         d.desabilitarPesagemBalancao = true;
       },
       ""},
      {"used by another manifest: stops there",
       [](DadosPesagemFechamento& d) {
         // The other-manifest problem ends the check. The cancelled line before it appears, but
         // the no-tare line after it does not, although semTara is true.
         d.cancelada = true;
         d.outroRomaneio = 77;
         d.semTara = true;
       },
       "Esta Pesagem está cancelada!" + q + "A Pesagem informada já está relacionada ao Romaneio: 77. Verifique!" + q},
      {"another manifest, but many manifests allowed",
       [](DadosPesagemFechamento& d) {
         // permitePesagemMultRomaneio lets a weighing already linked to manifest 77 be used again.
         d.outroRomaneio = 77;
         d.permitePesagemMultRomaneio = true;
       },
       ""},
  };
  for (const auto& c : casos) {
    DadosPesagemFechamento d = usavel();
    c.mudar(d);
    EXPECT_EQ(problemasPesagemFechamento(d), c.esperado) << c.nome;
  }
}

// The same check reading the database: the window (this morning counts), master and child.
class PesagemBanco : public kovra::teste::TesteModulo {};

TEST_F(PesagemBanco, WeighingCheckReadsTheDatabase) {
  using kovra::teste::execAdmin;
  // Weighings 900 to 902 probe the edges of the three-day window, counted from the start of today.
  // 903 is cancelled, has a tare of 0 and belongs to category 2, whose confere_faturamento is 0.
  // 904 is held by child 502 of master 501, and 905 by the unrelated manifest 503.
  execAdmin(
      "DELETE FROM kovra_ven.parametros; DELETE FROM kovra_pec.pesagem; DELETE FROM kovra_pec.categoria_pesagem;"
      "DELETE FROM kovra_ven.romaneio;"
      "INSERT INTO kovra_ven.parametros (codigo_empresa, permite_pesagem_mult_romaneio, desabilitar_pesagem_balancao)"
      "  VALUES (1, 0, 0);"
      "INSERT INTO kovra_pec.categoria_pesagem (id_categoria_pesagem, confere_faturamento) VALUES (1, 1), (2, 0);"
      "INSERT INTO kovra_pec.pesagem (id_pesagem, id_categoria_pesagem, codigo_empresa, tara, data_criacao, cancelado)"
      "  VALUES (900, 1, 1, 8700, date_trunc('day', kovra.sysdate()) + time '00:01', 0),"
      "         (901, 1, 1, 8700, date_trunc('day', kovra.sysdate()) - interval '3 days' - interval '1 second', 0),"
      "         (902, 1, 1, 8700, date_trunc('day', kovra.sysdate()) - interval '3 days', 0),"
      "         (903, 2, 1, 0, kovra.sysdate() - interval '1 hour', 1),"
      "         (904, 1, 1, 8700, kovra.sysdate() - interval '1 hour', 0),"
      "         (905, 1, 1, 8700, kovra.sysdate() - interval '1 hour', 0);"
      "INSERT INTO kovra_ven.romaneio (sequencial_romaneio, codigo_empresa, sequencial_romaneio_mestre, id_pesagem)"
      "  VALUES (501, 1, NULL, NULL), (502, 1, 501, 904), (503, 1, NULL, 905), (504, 1, 501, NULL);");
  const QString q = "\r\n";
  EXPECT_EQ(ValidaPesagemFechamento(501, 900), "");  // this morning's weighing
  // Exactly three days before midnight is inside the window. 901, one second earlier, is outside
  // it.
  EXPECT_EQ(ValidaPesagemFechamento(501, 902), "");  // the first second of the window
  EXPECT_EQ(ValidaPesagemFechamento(501, 901),
            "A Pesagem informada foi criada a mais de 3 dias e não pode ser utilizada! Efetue uma nova pesagem!" + q);
  EXPECT_EQ(ValidaPesagemFechamento(501, 999), "A Pesagem informada não está cadastrada!" + q);
  EXPECT_EQ(ValidaPesagemFechamento(501, 903),
            "Esta Pesagem está cancelada!" + q + "Esta Pesagem não possui a tara informada!" + q +
                "A categoria desta Pesagem não está configurada para estar disponível no Fechamento de Expedição! "
                "Verifique!");
  // The child's weighing serves its master and the master's its child; not a sibling's or another's.
  EXPECT_EQ(ValidaPesagemFechamento(501, 904), "");
  // Linking 900 to master 501 sets up the reverse case: child 502 asking for its master's
  // weighing.
  kovra::teste::execAdmin("UPDATE kovra_ven.romaneio SET id_pesagem = 900 WHERE sequencial_romaneio = 501");
  EXPECT_EQ(ValidaPesagemFechamento(502, 900), "");
  // 504 is also a child of 501, so it is a sibling of 502, and 502's weighing is refused to it.
  EXPECT_EQ(ValidaPesagemFechamento(504, 904), "A Pesagem informada já está relacionada ao Romaneio: 502. Verifique!" + q);
  EXPECT_EQ(ValidaPesagemFechamento(501, 905), "A Pesagem informada já está relacionada ao Romaneio: 503. Verifique!" + q);
  // Once many manifests are allowed, 905 is accepted even though 503 holds it.
  kovra::teste::execAdmin("UPDATE kovra_ven.parametros SET permite_pesagem_mult_romaneio = 1");
  EXPECT_EQ(ValidaPesagemFechamento(501, 905), "");
}

TEST(FechamentoRegras, EditMasksOfTheErp) {
  // The mask letters L, 0, A and 9 become A, 9, N and 0. A middle field such as ';1;' or ';0;' is
  // dropped while the blank character is kept, and a mask without one gets ';_'. An empty mask
  // stays empty, with no ';_' added.
  EXPECT_EQ(mascaraQt("LLL 0A00;1;_"), "AAA 9N99;_");
  EXPECT_EQ(mascaraQt(">LLLL0000000;0; "), ">AAAA9999999; ");
  EXPECT_EQ(mascaraQt("AAAA 999999-9"), "NNNN 000000-0;_");
  // \R loses its backslash, while \B keeps it.
  EXPECT_EQ(mascaraQt("\\B\\R-00.000"), "\\BR-99.999;_");  // literals special to Qt are escaped
  EXPECT_EQ(mascaraQt(""), "");
}
