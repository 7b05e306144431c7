// The loading station's label intake against the database: both intakes, the box number cut by
// the layout, the missing layout, the order line of a label, the pallets, the sale block and the
// composed receipt of typed labels, reader noise, and the reading-log row that survives a refusal.
// Every dialog a reading shows is scripted.
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "foundation/Dados.h"
#include "foundation/U_Datamodule_Library.h"
#include "station/NucleoEstacao.h"
#include "tests/support/BancoTeste.h"
#include "tests/support/PlantaEstacao.h"

using namespace kovra;
using namespace kovra::teste;
namespace Planta = kovra::teste::PlantaEstacao;

namespace {

const QString Mensagem = QStringLiteral("TF_MensagemExpedicaoNovo");

class Leitura : public TesteModulo {
 protected:
  void SetUp() override {
    qputenv("ClientName", Planta::Terminal.toLocal8Bit());
    TesteModulo::SetUp();
    Planta::criar();
  }
  void TearDown() override {
    estacao.reset();
    TesteModulo::TearDown();
  }

  // The station on the plant's manifest, with the acceptance step recording the box numbers.
  NucleoEstacao& abrir() {
    estacao = std::make_unique<NucleoEstacao>(aberturaDoBanco(Planta::Romaneio));
    estacao->passos.validarEtiqueta = [this] { aceitas << estacao->estado.CodBarra; };
    estacao->preparar();
    return *estacao;
  }
  // The current order line's product code.
  QString produtoDoItem() { return estacao->dados.Q_Itens->campo("CODIGO_PRODUTO").toString(); }

  // The dialogs a step must show, in order (messages are closed), and nothing else.
  void esperar(const QStringList& tipos) {
    dialogos->limpar();
    esperados = tipos;
    for (const QString& t : tipos) dialogos->esperar(t);
  }
  void conferirRoteiro() {
    QStringList vistos;
    for (const Interacao& i : dialogos->registradas) vistos << i.tipo;
    EXPECT_EQ(vistos, esperados);
    EXPECT_EQ(dialogos->pendentes(), 0);
  }
  // The one message a refused reading showed.
  Interacao mensagem() { return dialogos->registradas.isEmpty() ? Interacao{} : dialogos->registradas.last(); }

  std::unique_ptr<NucleoEstacao> estacao;
  QStringList aceitas;
  QStringList esperados;
};

}  // namespace

TEST_F(Leitura, BothIntakesCutTheBoxNumberAndHandItToTheAcceptance) {
  NucleoEstacao& e = abrir();
  ASSERT_EQ(e.dados.Q_Pedidos->quantidade(), 1);
  ASSERT_EQ(e.dados.Q_Itens->quantidade(), 2);
  const QString rotulo = Planta::rotulo40("10000000001");
  esperar({});
  EXPECT_TRUE(e.leitura.lerCodigoDigitado(rotulo));
  conferirRoteiro();
  ASSERT_EQ(aceitas, QStringList{"10000000001"});
  ASSERT_TRUE(e.estado.etiqueta.has_value());
  const EtiquetaDecodificada digitada = *e.estado.etiqueta;
  EXPECT_EQ(digitada.ean, "7891234100015");
  EXPECT_EQ(digitada.pesoLiquido.valor->texto(3), "1234.500");  // plant 90: digits / 10
  EXPECT_EQ(e.estado.origemOp, "");
  ASSERT_TRUE(e.estado.loteEntrada.has_value());
  EXPECT_EQ(e.estado.loteEntrada->idLoteEntrada, 1);
  EXPECT_EQ(e.estado.loteEntrada->codigoProduto, "1001");
  EXPECT_TRUE(e.estado.limparCodigoBarra);

  // The same label from the reader, lower case and with blanks around it.
  aceitas.clear();
  esperar({});
  EXPECT_TRUE(e.leitura.lerPacoteLeitor("  " + rotulo.toLower() + " "));
  conferirRoteiro();
  EXPECT_EQ(aceitas, QStringList{"10000000001"});
  EXPECT_EQ(e.estado.etiqueta->numeroCaixa.valor, digitada.numeroCaixa.valor);
  EXPECT_EQ(e.estado.etiqueta->pesoLiquido.valor, digitada.pesoLiquido.valor);
  EXPECT_EQ(e.estado.etiqueta->quantidade, digitada.quantidade);

  // A label of another product of the order moves the line; a substitute stays on its line.
  esperar({});
  e.leitura.lerPacoteLeitor(Planta::rotulo40("10000000002"));
  EXPECT_EQ(produtoDoItem(), "1002");
  EXPECT_EQ(e.estado.foco, EstadoEstacao::Foco::GradeItens);
  e.leitura.lerPacoteLeitor(Planta::rotulo40("10000000003"));
  EXPECT_EQ(produtoDoItem(), "1002");
  e.leitura.lerPacoteLeitor(Planta::rotulo40("10000000001"));
  EXPECT_EQ(produtoDoItem(), "1001");
  // A box already shipped leaves the line as it is; the acceptance refuses it.
  e.dados.Q_Itens->localizar("CODIGO_PRODUTO", "1002");
  e.leitura.lerPacoteLeitor(Planta::rotulo40("10000000006"));
  EXPECT_EQ(produtoDoItem(), "1002");
  conferirRoteiro();
  EXPECT_EQ(aceitas.last(), "10000000006");
}

TEST_F(Leitura, ALengthWithoutLayoutIsRefusedWithItsKeyAndField) {
  NucleoEstacao& e = abrir();
  // The raw label's length has no layout.
  esperar({Mensagem});
  EXPECT_FALSE(e.leitura.lerPacoteLeitor("1234567890123"));
  conferirRoteiro();
  EXPECT_EQ(mensagem().texto,
            "É necessário parametrizar o Código de Barras no Parâmetros de Código de Barra !\rChave: 13\rCampo: NUMERO_CAIXA");
  EXPECT_EQ(mensagem().tamanhoFonte, 19);
  // The box number's own length has none: the 40-character layout cuts 11 characters, and the
  // 11-character layout is gone.
  execAdmin("DELETE FROM kovra_pcp.item_parametro_codigo_barras WHERE id_parametro_codigo_barras = 2");
  NucleoEstacao& outra = abrir();
  esperar({Mensagem});
  EXPECT_FALSE(outra.leitura.lerCodigoDigitado(Planta::rotulo40("10000000001")));
  conferirRoteiro();
  EXPECT_EQ(mensagem().texto,
            "É necessário parametrizar o Código de Barras no Parâmetros de Código de Barra !\rChave: 11\rCampo: ");
  EXPECT_EQ(mensagem().tamanhoFonte, 19);
  EXPECT_TRUE(aceitas.isEmpty());
}

TEST_F(Leitura, AProductNotOnTheOrderIsRefusedAndSetsVErro) {
  NucleoEstacao& e = abrir();
  esperar({Mensagem});
  EXPECT_FALSE(e.leitura.lerPacoteLeitor(Planta::rotulo40("10000000004")));
  conferirRoteiro();
  EXPECT_EQ(mensagem().texto, "O produto 1004 - FRALDINHA não Pertence a este Pedido");
  EXPECT_EQ(mensagem().tamanhoFonte, 19);
  EXPECT_TRUE(mensagem().detalhes.value("detalhes").toBool());
  EXPECT_TRUE(e.estado.vErro);
  EXPECT_TRUE(aceitas.isEmpty());
  EXPECT_EQ(produtoDoItem(), "1002");  // the line selected at opening (the list is sorted by description)
  // The next reading starts with vErro cleared.
  esperar({});
  EXPECT_TRUE(e.leitura.lerPacoteLeitor(Planta::rotulo40("10000000001")));
  EXPECT_FALSE(e.estado.vErro);
  conferirRoteiro();
}

TEST_F(Leitura, PalletsAreReadWholeOrNotAtAll) {
  NucleoEstacao& e = abrir();
  struct Caso {
    QString codigo, mensagem;
    int tamanho;
  };
  const Caso recusas[] = {
      {"P0000000099", "Pallet inválido !", 28},
      {"PABC", "Pallet inválido !", 28},
      {"P" + QString(60, '9'), "Pallet inválido !", 28},
      {"P0000000002", "Pallet Vazio !", 28},
      {"P0000000003",
       "Operação não permitida! Esse produto foi bloqueado pelo processo de Bloqueio Produção dentro deste Pallet! "
       "Verifique!",
       20},
  };
  for (const Caso& c : recusas) {
    SCOPED_TRACE(c.codigo.toStdString());
    esperar({Mensagem});
    EXPECT_FALSE(e.leitura.lerPacoteLeitor(c.codigo));
    conferirRoteiro();
    EXPECT_EQ(mensagem().texto, c.mensagem);
    EXPECT_EQ(mensagem().tamanhoFonte, c.tamanho);
    EXPECT_TRUE(e.estado.leituraDePallets);  // a "P" code ticks the pallet reading
  }
  EXPECT_TRUE(aceitas.isEmpty());  // the blocked box stops the whole pallet

  // The blocking history's own message, when the box has one.
  execAdmin("INSERT INTO kovra_pcp.setor_industria (id_setor_industria, codigo_setor, descricao) VALUES (9, 1, 'QUALIDADE')"
            " ON CONFLICT DO NOTHING;"
            "INSERT INTO kovra_pcp.motivo_bloqueio (id_motivo_bloqueio, codigo_motivo_bloqueio, descricao)"
            " VALUES (9, 10, 'TEMPERATURA') ON CONFLICT DO NOTHING;"
            "INSERT INTO kovra_pcp.hist_bloqueio_lote_entrada (id_lote_entrada, bloqueado, data_operacao,"
            " id_motivo_bloqueio, id_setor_industria) VALUES (32, 1, now(), 9, 9)");
  esperar({Mensagem});
  e.leitura.lerPacoteLeitor("P0000000003");
  conferirRoteiro();
  EXPECT_EQ(mensagem().texto, "Operação não permitida! Esse produto foi bloqueado pelo Setor: 1-QUALIDADE! Pelo motivo: "
                              "10-TEMPERATURA dentro deste Pallet! Verifique!");

  // A pallet that can go: every label, in the order of the pallet's lots.
  esperar({});
  EXPECT_TRUE(e.leitura.lerPacoteLeitor("P0000000001"));
  conferirRoteiro();
  EXPECT_EQ(aceitas, (QStringList{"20000000011", "20000000012"}));
  // A pallet known by its shipping pallet id.
  aceitas.clear();
  EXPECT_TRUE(e.leitura.lerCodigoDigitado("p0000000004"));
  EXPECT_EQ(aceitas, QStringList{"20000000041"});
  EXPECT_TRUE(e.estado.limparCodigoBarra);
  // A box label unticks the pallet reading and is read as a box.
  aceitas.clear();
  EXPECT_TRUE(e.leitura.lerPacoteLeitor(Planta::rotulo40("10000000001")));
  EXPECT_FALSE(e.estado.leituraDePallets);
  EXPECT_EQ(aceitas, QStringList{"10000000001"});
  conferirRoteiro();

  // A pallet holding a product that does not use labels goes nowhere (the product is on the order).
  execAdmin("UPDATE kovra_pcp.lote_entrada SET sequencial_produto = 105 WHERE id_lote_entrada = 12;"
            "INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade,"
            " quantidade_original, quantidade_corte, tipo_unidade_medida, expedido, modo_embarque)"
            " VALUES (113, 11, 105, 50, 50, 0, 'P', 0, 'L')");
  e.dados.carregarItensPedido();
  aceitas.clear();
  esperar({Mensagem});
  e.leitura.lerPacoteLeitor("P0000000001");
  conferirRoteiro();
  EXPECT_EQ(mensagem().texto, "O produto 1005 contido no Pallet esta parametrizado com Forma de Movimentação Sem "
                              "Código de Barras, o Pallet não pode ser expedido.");
  EXPECT_TRUE(aceitas.isEmpty());
}

TEST_F(Leitura, TypedLabelsAddTheSaleBlockAndTheComposedReceipt) {
  NucleoEstacao& e = abrir();
  struct Caso {
    QString caixa, mensagem;
    int tamanho;
  };
  execAdmin("UPDATE kovra_mat.material SET horas_liberacao_producao = 48 WHERE codigo_material = 1002;"
            "UPDATE kovra_pcp.lote_entrada SET data_etiqueta = now() WHERE id_lote_entrada = 2");
  const Caso casos[] = {
      {"10000000005",
       "Esta etiqueta não pode ser expedida, pois está endereçada em uma câmara marcada como \"Não disponível para "
       "venda\". Verifique Cadastro de Camara!",
       18},
      {"10000000002",
       "Esta etiqueta não pode ser expedida, pois não atingiu o tempo de liberação para venda (Bloqueio Produção). "
       "Verifique o cadastro de produtos, aba Informações Complementares/Produção!",
       18},
      {"10000000007",
       "Esta etiqueta não é permitida para o Modo de Embarque leitor , é necessário informar Leitor/Balança , pois foi "
       "feita uma recepção de terceiro com produto composto.",
       19},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caixa.toStdString());
    esperar({Mensagem});
    EXPECT_FALSE(e.leitura.lerCodigoDigitado(Planta::rotulo40(c.caixa)));
    conferirRoteiro();
    EXPECT_EQ(mensagem().texto, c.mensagem);
    EXPECT_EQ(mensagem().tamanhoFonte, c.tamanho);
  }
  EXPECT_TRUE(aceitas.isEmpty());
  // The reader's packets have neither refusal: the composed receipt is captured for the weighing.
  esperar({});
  for (const Caso& c : casos) EXPECT_TRUE(e.leitura.lerPacoteLeitor(Planta::rotulo40(c.caixa)));
  conferirRoteiro();
  EXPECT_EQ(aceitas, (QStringList{"10000000005", "10000000002", "10000000007"}));
  EXPECT_TRUE(e.estado.LeuProdutoCompostoBalanca);
  EXPECT_EQ(e.estado.V_ID_LOTE_ENTRADA_COMPOSTO.toLongLong(), 7);
  // A hook-rail label typed in reader mode.
  esperar({Mensagem});
  EXPECT_FALSE(e.leitura.lerCodigoDigitado("G000000000000042"));
  conferirRoteiro();
  EXPECT_EQ(mensagem().texto, "Para ler Etiqueta de Gancheira é Necessário informar a Opção Balança!");
}

// The box look-up's sale block is the stock routine's answer for the unit the look-up found: the
// unit's own chamber before its address's, the unshipped unit before a shipped one, a cancelled one
// never, the release hours counted from the label's date or else the production date.
TEST_F(Leitura, TheBoxLookUpBlocksASaleAsTheStockRoutineDoes) {
  execAdmin("INSERT INTO kovra_mat.endereco_almoxarifado (id_endereco_almoxarifado, descricao, id_camara)"
            " VALUES (1, 'RUA A', 2), (2, 'RUA B', 1);"
            "UPDATE kovra_mat.material SET horas_liberacao_producao = 48 WHERE codigo_material = 1004;"
            "INSERT INTO kovra_pcp.lote_entrada (id_lote_entrada, codigo_empresa, numero_caixa, sequencial_produto,"
            " codigo_almoxarifado, id_camara, id_endereco_almoxarifado, data_producao, data_etiqueta, expedido,"
            " cancelado) VALUES"
            " (60, 1, '40000000060', 101, 1, NULL, 1, now() - interval '3 days', NULL, 0, 0),"
            " (61, 1, '40000000061', 101, 1, 1, 1, now() - interval '3 days', NULL, 0, 0),"
            " (62, 1, '40000000062', 101, 1, NULL, 2, now() - interval '3 days', NULL, 0, 0),"
            " (63, 1, '40000000063', 101, 1, 2, NULL, now() - interval '3 days', NULL, 0, 0),"
            " (64, 1, '40000000063', 101, 1, 1, NULL, now() - interval '3 days', NULL, 1, 0),"
            " (65, 1, '40000000065', 101, 1, 1, NULL, now() - interval '3 days', NULL, 0, 0),"
            " (66, 1, '40000000065', 101, 1, 2, NULL, now() - interval '3 days', NULL, 0, 1),"
            " (67, 1, '40000000067', 104, 1, 1, NULL, now() - interval '47 hours', NULL, 0, 0),"
            " (68, 1, '40000000068', 104, 1, 1, NULL, now() - interval '49 hours', NULL, 0, 0),"
            " (69, 1, '40000000069', 104, 1, 1, NULL, now() - interval '49 hours', now() - interval '1 hour', 0, 0),"
            " (70, 1, '40000000070', 104, 1, 2, NULL, now() - interval '1 hour', NULL, 0, 0)");
  NucleoEstacao& e = abrir();
  struct Caso {
    const char* caixa;
    int material;
    int bloqueio;
  };
  const Caso casos[] = {
      {"40000000060", 1001, 1},  // in a chamber not for sale through its address
      {"40000000061", 1001, 0},  // its own chamber first
      {"40000000062", 1001, 0},
      {"40000000063", 1001, 1},  // the unshipped unit, not the newer shipped one
      {"40000000065", 1001, 0},  // the cancelled unit is not the box
      {"40000000067", 1004, 2},  // 47 of the 48 hours since production
      {"40000000068", 1004, 0},
      {"40000000069", 1004, 2},  // counted from the label's date
      {"40000000070", 1004, 1},  // the chamber before the hours
      {"10000000005", 1001, 1},
      {"49999999999", 1001, 0},  // no unit
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caixa);
    EXPECT_EQ(e.leitura.LocalizaCodigoBarras(QString::fromLatin1(c.caixa)).bloqueioVenda, c.bloqueio);
    EXPECT_EQ(valorAdmin(QStringLiteral("SELECT kovra_mat.pkg_saldo_estoque__valida_bloqueio_producao(1, %1, '%2')")
                             .arg(c.material)
                             .arg(QString::fromLatin1(c.caixa)))
                  .toInt(),
              c.bloqueio);
  }
}

TEST_F(Leitura, ATraceabilityLabelIsReadAsItsQuartersBox) {
  execAdmin("INSERT INTO kovra_pcp.lote_entrada (id_lote_entrada, codigo_empresa, numero_caixa, sequencial_produto,"
            " codigo_almoxarifado, peso, expedido, cancelado) VALUES (50, 1, '30000000050', 101, 1, 60, 0, 0);"
            "INSERT INTO kovra_pcp.quarteio (id_quarteio, id_registro_abate, banda, tipo_peca, id_lote_entrada)"
            " VALUES (1, 12345, 1, 1, 50), (2, 12345, 2, 1, NULL)");
  NucleoEstacao& e = abrir();
  esperar({});
  EXPECT_TRUE(e.leitura.lerPacoteLeitor("R0000000012345A1"));
  EXPECT_EQ(aceitas, QStringList{"30000000050"});
  // A reversed quarter is not.
  execAdmin("UPDATE kovra_pcp.quarteio SET data_estorno = now() WHERE id_quarteio = 1");
  EXPECT_TRUE(e.leitura.lerPacoteLeitor("R0000000012345A1"));
  EXPECT_EQ(aceitas.last(), "R0000000012345A1");
  conferirRoteiro();
}

TEST_F(Leitura, ReaderNoiseAndHostileTextAreNotLabels) {
  NucleoEstacao& e = abrir();
  esperar({Mensagem});
  EXPECT_FALSE(e.leitura.lerPacoteLeitor(QString::fromLatin1("\x02\xff\x13""ABC\x00\x7f", 8)));
  conferirRoteiro();
  EXPECT_EQ(mensagem().texto, "Leitura inválida! O código de barras contém caracteres que não são de uma etiqueta.");
  EXPECT_EQ(mensagem().tamanhoFonte, 20);
  // Quotes and LIKE wildcards are text like any other: bound, never part of a statement. Eleven
  // characters are read as a box number that no stock unit has.
  esperar({});
  for (const QString& c : {QString("1' OR 1=1--"), QString("%%%%%%%%%%%"), QString("a_b%c\\d'e;f")})
    EXPECT_TRUE(e.leitura.lerCodigoDigitado(c)) << c.toStdString();
  conferirRoteiro();
  EXPECT_EQ(aceitas, (QStringList{"1' OR 1=1--", "%%%%%%%%%%%", "A_B%C\\D'E;F"}));
  EXPECT_FALSE(e.estado.loteEntrada.has_value());
}

TEST_F(Leitura, TheReadingLogSurvivesARefusedReading) {
  execAdmin("UPDATE kovra_ven.parametros SET ativa_controle_log_etiqueta = 1");
  NucleoEstacao& e = abrir();
  // The acceptance step writes and then refuses: the reading's transaction goes, the log stays.
  e.passos.validarEtiqueta = [&] {
    executarSql("UPDATE kovra_ven.romaneio SET observacoes = 'ESCRITO' WHERE sequencial_romaneio = 1");
    e.leitura.recusar(Recusa{"Recusada.", 20});
  };
  esperar({Mensagem});
  EXPECT_FALSE(e.leitura.lerCodigoDigitado(Planta::rotulo40("10000000001")));
  conferirRoteiro();
  EXPECT_EQ(mensagem().texto, "Recusada.");
  EXPECT_EQ(valorAdmin("SELECT observacoes FROM kovra_ven.romaneio WHERE sequencial_romaneio = 1").toString(), "DOCA 1");
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.log_leitura_etiqueta").toInt(), 1);
  EXPECT_EQ(valorAdmin("SELECT codbar || '|' || chave || '|' || processo || '|' || terminal || '|' || usuario"
                       " FROM kovra.log_leitura_etiqueta")
                .toString(),
            Planta::rotulo40("10000000001") + "|11|EXPEDICAO|" + Planta::Terminal + "|KOVRA_TESTE");
  // A refusal of the intake itself keeps its log row too; noise is logged as text.
  esperar({Mensagem, Mensagem});
  e.leitura.lerCodigoDigitado(Planta::rotulo40("10000000004"));
  e.leitura.lerCodigoDigitado(QString("AB") + QChar(0) + "C");
  conferirRoteiro();
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.log_leitura_etiqueta").toInt(), 3);
  EXPECT_EQ(valorAdmin("SELECT codbar FROM kovra.log_leitura_etiqueta ORDER BY id_log_leitura_etiqueta DESC LIMIT 1")
                .toString(),
            "AB\\x00C");
  // Reader packets write no log.
  e.passos.validarEtiqueta = [] {};
  e.leitura.lerPacoteLeitor(Planta::rotulo40("10000000002"));
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.log_leitura_etiqueta").toInt(), 3);
  // A reading that ends well commits what its steps wrote.
  e.passos.validarEtiqueta = [&] {
    executarSql("UPDATE kovra_ven.romaneio SET observacoes = 'ACEITA' WHERE sequencial_romaneio = 1");
  };
  EXPECT_TRUE(e.leitura.lerCodigoDigitado(Planta::rotulo40("10000000001")));
  EXPECT_FALSE(Database1().emTransacao());
  EXPECT_EQ(valorAdmin("SELECT observacoes FROM kovra_ven.romaneio WHERE sequencial_romaneio = 1").toString(), "ACEITA");
}

TEST_F(Leitura, VersionTwoReportsABoxNotInStock) {
  execAdmin("UPDATE kovra.config_kovra SET versao_controle_estoque = 2");
  NucleoEstacao& e = abrir();
  ASSERT_EQ(e.estado.abertura.versaoControleEstoque, 2);
  esperar({Mensagem});
  EXPECT_FALSE(e.leitura.lerCodigoDigitado("99999999999"));
  conferirRoteiro();
  EXPECT_EQ(mensagem().texto, "Etiqueta não localizada ou já Expedida!");
  EXPECT_EQ(mensagem().tamanhoFonte, 20);
  EXPECT_EQ(aceitas, QStringList{"99999999999"});  // the acceptance ran first
  // In stock: no message.
  esperar({});
  EXPECT_TRUE(e.leitura.lerCodigoDigitado("10000000001"));
  conferirRoteiro();
}

TEST_F(Leitura, ARowLockedByAnotherStationRefusesTheReadingToBeReadAgain) {
  NucleoEstacao& e = abrir();
  ASSERT_NE(e.esperaBloqueio, nullptr) << "the station limits its waits on row locks";
  e.esperaBloqueio.reset();
  e.esperaBloqueio = std::make_unique<EsperaBloqueioLimitada>(200);
  e.passos.validarEtiqueta = [&] {
    executarSql("UPDATE kovra_ven.romaneio SET observacoes = 'ESCRITO' WHERE sequencial_romaneio = 1");
  };
  // Another station holds the manifest's row.
  QSqlDatabase outra = admin();
  ASSERT_TRUE(outra.transaction());
  QSqlQuery trava(outra);
  ASSERT_TRUE(trava.exec("SELECT 1 FROM kovra_ven.romaneio WHERE sequencial_romaneio = 1 FOR UPDATE"));
  esperar({Mensagem});
  EXPECT_FALSE(e.leitura.lerPacoteLeitor(Planta::rotulo40("10000000001")));
  conferirRoteiro();
  EXPECT_EQ(mensagem().texto, "Outra estação está gravando este item do pedido. Leia a etiqueta novamente.");
  EXPECT_FALSE(Database1().emTransacao());
  outra.rollback();
  // Read again, it goes through.
  esperar({});
  EXPECT_TRUE(e.leitura.lerPacoteLeitor(Planta::rotulo40("10000000001")));
  conferirRoteiro();
  EXPECT_EQ(valorAdmin("SELECT observacoes FROM kovra_ven.romaneio WHERE sequencial_romaneio = 1").toString(), "ESCRITO");
}
