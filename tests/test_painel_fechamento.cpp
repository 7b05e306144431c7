// Load closing from the shipping panel against the test cluster and the webhook service's
// stand-in: approval, the header editor and its save in one transaction with the shipping event,
// similar orders, the manifest log, the outside ERP, and the row leaving the list.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "forms/C_PesquisaGlobal.h"
#include "forms/PesquisaComum.h"
#include "forms/U_Login_Aprovacao.h"
#include "foundation/Dados.h"
#include "foundation/U_Datamodule_Library.h"
#include "module/Modulo.h"
#include "panel/Fechamento.h"
#include "panel/U_ExpedicaoNovo.h"
#include "panel/U_ExpedicaoNovoRomaneioDetalhe.h"
#include "panel/U_ExpedicaoPlaca.h"
#include "tests/support/BancoTeste.h"
#include "tests/support/ServidorWebhook.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

const char* Segredo = "KOVRA_SEGREDO_WEBHOOK_FECHAMENTO";
const QString Aprovador = QStringLiteral("SUP_FECH");
const QString SenhaAprovador = QStringLiteral("fecha1");

void mostrar(QWidget* d) {
  d->show();
  QApplication::setActiveWindow(d);
  (void)QTest::qWaitForWindowActive(d);
}

// Types into a field as the user would, then leaves it with Tab (its leave step runs).
void preencher(QLineEdit* campo, const QString& texto) {
  campo->setFocus();
  campo->selectAll();
  QTest::keyClick(campo, Qt::Key_Backspace);
  QTest::keyClicks(campo, texto);
  QTest::keyClick(campo, Qt::Key_Tab);
}

void escolher(QComboBox* c, const QString& dado) {
  const int i = c->findData(dado);
  ASSERT_GE(i, 0) << dado.toStdString();
  c->setCurrentIndex(i);
  emit c->activated(i);
}

class Fechamento : public TesteModulo {
 protected:
  static void SetUpTestSuite() { criarUsuarioPlanta(Aprovador.toLower(), SenhaAprovador); }
  void SetUp() override {
    qputenv("XDG_CONFIG_HOME", pasta.path().toLocal8Bit());
    qputenv(Segredo, "senha-do-servico");
    TesteModulo::SetUp();
    execAdmin(
        "DELETE FROM kovra_ven.item_pedido_lote; DELETE FROM kovra_ven.item_pedido; DELETE FROM kovra_ven.pedido;"
        "DELETE FROM kovra_ven.romaneio; DELETE FROM kovra_ven.romaneio_log; DELETE FROM kovra.config_kovra;"
        "DELETE FROM kovra_fis.empresa; DELETE FROM kovra_ven.parametros; DELETE FROM kovra_pcp.parametro_balanca;"
        "DELETE FROM kovra_ven.entidade; DELETE FROM kovra_ven.transportadora; DELETE FROM kovra_rh.funcionario;"
        "DELETE FROM kovra_fro.equipamento; DELETE FROM kovra_ven.parametro_equipamento;"
        "DELETE FROM kovra_fis.modalidade_frete_nfe; DELETE FROM kovra_mat.estado; DELETE FROM kovra_ven.setor_entrega;"
        "DELETE FROM kovra_fin.cliente; DELETE FROM kovra_ven.produto; DELETE FROM kovra_pec.pesagem;"
        "DELETE FROM kovra_pec.categoria_pesagem; DELETE FROM kovra_ven.romaneio_certificado;"
        "DELETE FROM kovra_mat.integracao_log; DELETE FROM kovra_mat.integracao_recurso;"
        "DELETE FROM kovra_mat.integracao_api; DELETE FROM kovra_ven.container; DELETE FROM kovra_fis.cte_pedido;"
        "INSERT INTO kovra.config_kovra (forma_faturamento, estoque_on_line, versao_controle_estoque,"
        "  solicita_senha_expedicao, codigo_pais_empresa) VALUES ('R', 0, 1, 0, 1058);"
        "INSERT INTO kovra_fis.empresa (codigo_empresa, razao_social, cgc, versao_xml_nfe, utiliza_controle_csn)"
        "  VALUES (1, 'FRIGORIFICO UM', '11.111.111/0001-11', '3.10', 1);"
        "INSERT INTO kovra_ven.parametros (codigo_empresa, solicita_placa_expedicao, utiliza_selo_fiscal)"
        "  VALUES (1, 0, 0);"
        "INSERT INTO kovra_ven.entidade (id_entidade, nome, ativa) VALUES (50, 'TRANSPORTES TRES', 1),"
        "  (51, 'JOAO', 1), (52, 'INATIVO', 0);"
        "INSERT INTO kovra_ven.transportadora (sequencial_transportadora, id_entidade, razao_social, cgc,"
        "  gerar_conhecimento_transporte) VALUES (3, 50, 'TRANSPORTES TRES', '22.222.222/0001-22', 0);"
        "INSERT INTO kovra_rh.funcionario (codigo_funcionario, username, nome, id_entidade,"
        "  permite_inf_qtde_ganchos_roman, permite_inf_qtde_pallet_roman) VALUES"
        "  (10, 'SUP_FECH', 'JOAO MOTORISTA', 51, 1, 0), (11, 'OUTRO', 'PEDRO', 52, 0, 0);"
        "INSERT INTO kovra_fro.equipamento (codigo_equipamento, descricao, numero_placa, uf_placa, ativo_inativo)"
        "  VALUES (101, 'VOLVO FH', 'ABC-1D23', 'MS', 'A'), (102, 'SCANIA', 'DEF-4G56', 'SP', 'A');"
        "INSERT INTO kovra_ven.parametro_equipamento (codigo_equipamento, codigo_motorista) VALUES (102, 0);"
        "INSERT INTO kovra_fis.modalidade_frete_nfe (codigo_modalidade_frete, descricao) VALUES"
        "  (0, 'Contratação do Frete por conta do Remetente (CIF)'), (1, 'Contratação do Frete por conta do"
        "  Destinatário (FOB)'), (2, 'Contratação do Frete por conta de Terceiros'),"
        "  (3, 'Transporte Próprio por conta do Remetente'), (9, 'Sem Ocorrência de Transporte');"
        "INSERT INTO kovra_mat.estado (uf, nome) VALUES ('.', '-'), ('MS', 'Mato Grosso do Sul'), ('SP', 'São Paulo');"
        "INSERT INTO kovra_ven.setor_entrega (id_setor_entrega, codigo_setor_entrega, descricao)"
        "  VALUES (7, 70, 'CENTRO');"
        "INSERT INTO kovra_fin.cliente (codigo_cliente, cgc) VALUES (70, '12.345.678/0001-90'), (71, NULL);"
        "INSERT INTO kovra_ven.produto (sequencial_produto, codigo_produto) VALUES (800, 1010), (801, 2020);"
        // Manifest 501, yesterday at 10:00, every line shipped.
        "INSERT INTO kovra_ven.romaneio (sequencial_romaneio, codigo_empresa, data, local_expedicao, expedido,"
        "  situacao_romaneio) VALUES (501, 1, date_trunc('day', kovra.sysdate()) - interval '1 day' + time '10:00',"
        "  'L', 1, 'A');"
        "INSERT INTO kovra_ven.pedido (sequencial_pedido, sequencial_romaneio, codigo_cliente, numero_pedido,"
        "  codigo_empresa, situacao, expedido) VALUES (601, 501, 70, 4501, 1, 'A', 1), (602, 501, 71, 4502, 1, 'A', 1);"
        "INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto,"
        "  quantidade_expedido, quantidade_peso, expedido)"
        "  VALUES (6011, 601, 800, 12, 240.500, 1), (6021, 602, 800, 1, 18.125, 1);"
        "INSERT INTO kovra_ven.romaneio_log (sequencial_romaneio, data_inicio, usuario_inicio)"
        "  VALUES (501, kovra.sysdate(), 'OPERADOR');");
    ganchosExpedicao() = {};
  }
  void TearDown() override {
    painel.reset();
    servidor.reset();
    ganchosExpedicao() = {};
    TesteModulo::TearDown();
    qunsetenv(Segredo);
  }
  void configurarWebhook() {
    servidor = std::make_unique<ServidorWebhook>("kovra", Segredo);
    ASSERT_TRUE(servidor->pronto());
    execAdmin(QString("INSERT INTO kovra_mat.integracao_api (id_integracao_api, nome, url, usuario, senha)"
                      " VALUES (1, 'TrivantaWebhooks', '%1', 'kovra', '%2');"
                      "INSERT INTO kovra_mat.integracao_recurso (id_integracao_recurso, id_integracao_api,"
                      "  nome_recurso, stored_procedure) VALUES (1, 1, 'Expedicao', 'expedicao');")
                  .arg(servidor->url(), QString::fromLatin1(Segredo)));
  }
  TF_ExpedicaoNovo* abrir() {
    painel = std::make_unique<TF_ExpedicaoNovo>();
    painel->CB_Concluido->setChecked(true);
    painel->iniciar();
    return painel.get();
  }
  bool listado(qint64 seq) {
    for (int i = 0; i < painel->Q_Romaneio->quantidade(); ++i)
      if (painel->Q_Romaneio->campo(i, "SEQUENCIAL_ROMANEIO").toLongLong() == seq) return true;
    return false;
  }
  void posicionar(qint64 seq) {
    for (int r = 0; r < painel->Q_Romaneio->quantidade(); ++r)
      if (painel->Q_Romaneio->campo(r, "SEQUENCIAL_ROMANEIO").toLongLong() == seq) {
        painel->Grid->selectionModel()->setCurrentIndex(painel->Grid->model()->index(r, 0),
                                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return;
      }
    ADD_FAILURE() << "manifest not listed: " << seq;
  }
  // The approver proves himself in the "Login" dialog.
  void aprovar() {
    dialogos->esperar("TF_Login_Aprovacao").agir([](QDialog* d) {
      auto* l = qobject_cast<TF_Login_Aprovacao*>(d);
      ASSERT_TRUE(l);
      l->Usuario->setText(Aprovador);
      l->Senha->setText(SenhaAprovador);
      l->verificar();
    });
  }
  // The editor, shown, with the header a closing needs typed in; then `depois` (saving, closing).
  void editar(std::function<void(TF_ExpedicaoNovoRomaneioDetalhe*)> depois) {
    dialogos->esperar("TF_ExpedicaoNovoRomaneioDetalhe").agir([this, depois](QDialog* d) {
      auto* ed = qobject_cast<TF_ExpedicaoNovoRomaneioDetalhe*>(d);
      ASSERT_TRUE(ed);
      editor = ed;
      mostrar(ed);
      preencher(ed->E_Veiculo, "101");
      preencher(ed->E_Transportadora, "3");
      escolher(ed->CB_UF, "MS");
      preencher(ed->E_Marca, "VOLVO");
      preencher(ed->E_Lacre, "000777");
      preencher(ed->E_HorarioLacre, "10/03/2026 17:30:00");
      preencher(ed->E_SetorEntrega, "70");
      depois(ed);
    });
  }
  QString campoRomaneio(const QString& coluna) {
    return valorAdmin(QString("SELECT %1 FROM kovra_ven.romaneio WHERE sequencial_romaneio = 501").arg(coluna)).toString();
  }
  QStringList tipos() const {
    QStringList r;
    for (const auto& i : dialogos->registradas) r << i.tipo;
    return r;
  }
  QTemporaryDir pasta;
  std::unique_ptr<TF_ExpedicaoNovo> painel;
  std::unique_ptr<ServidorWebhook> servidor;
  TF_ExpedicaoNovoRomaneioDetalhe* editor = nullptr;
};

}  // namespace

// Every line shipped: the header is written, the event "I" posted with the exact document and
// logged, similar orders closed, the manifest log stamped, and the row leaves the list (nothing
// is deleted).
TEST_F(Fechamento, ClosingWritesTheHeaderPostsTheEventStampsTheLogAndDropsTheRow) {
  configurarWebhook();
  abrir();
  posicionar(501);
  ASSERT_TRUE(painel->B_Fechamento->isEnabled());
  aprovar();
  editar([](TF_ExpedicaoNovoRomaneioDetalhe* ed) {
    // The show steps: freight by the issuer, third-party transport, the first modality.
    EXPECT_EQ(ed->valor("FRETE").toString(), "E");
    EXPECT_EQ(ed->valor("TIPO_TRANSPORTE").toString(), "TE");
    EXPECT_EQ(ed->valor("CODIGO_MODALIDADE_FRETE").toString(), "0");
    EXPECT_EQ(ed->CB_ModalidadeFrete->count(), 4);  // 0, 1, 2 and 9 up to invoice version 3
    EXPECT_EQ(ed->usuario, "SUP_FECH");
    EXPECT_FALSE(ed->E_QtdeGanchos->isReadOnly());  // the approver's rights
    EXPECT_TRUE(ed->E_QtdePallet->isReadOnly());
    EXPECT_EQ(ed->L_QuantidadePedidos->text(), "Quantidade de Pedidos : 2");
    // The leave steps filled names, plate and sector.
    EXPECT_EQ(ed->valor("PLACA_VEICULO").toString(), "ABC-1D23");
    EXPECT_EQ(ed->valor("VEICULO_DESCRICAO").toString(), "VOLVO FH - ABC-1D23");
    EXPECT_EQ(ed->valor("RAZAO_SOCIAL_TRANSPORTADORA").toString(), "TRANSPORTES TRES");
    EXPECT_EQ(ed->valor("DESCRICAO_SETOR_ENTREGA").toString(), "CENTRO");
    ed->B_Grava->click();
  });
  painel->B_Fechamento->click();
  EXPECT_EQ(tipos(), QStringList({"TF_Login_Aprovacao", "TF_ExpedicaoNovoRomaneioDetalhe"}));

  // The header.
  EXPECT_EQ(campoRomaneio("numero_lacre"), "000777");
  EXPECT_EQ(campoRomaneio("placa_veiculo"), "ABC-1D23");
  EXPECT_EQ(campoRomaneio("uf_placa"), "MS");
  EXPECT_EQ(campoRomaneio("marca_veiculo"), "VOLVO");
  EXPECT_EQ(campoRomaneio("sequencial_transportadora"), "3");
  EXPECT_EQ(campoRomaneio("codigo_veiculo"), "101");
  EXPECT_EQ(campoRomaneio("frete"), "E");
  EXPECT_EQ(campoRomaneio("tipo_transporte"), "TE");
  EXPECT_EQ(campoRomaneio("codigo_modalidade_frete"), "0");
  EXPECT_EQ(campoRomaneio("id_setor_entrega"), "7");  // from the sector code, by the validation
  EXPECT_EQ(campoRomaneio("to_char(horario_lacre, 'DD/MM/YYYY HH24:MI:SS')"), "10/03/2026 17:30:00");

  // The event, exactly, and its log row.
  const QString data = campoRomaneio("to_char(data, 'YYYY-MM-DD HH24:MI:SS')");
  const QString esperado = QString(
      R"({"documento":"Expedicao","operacao":"insert","id_integracao":501,)"
      R"("dados":{"codigo_empresa":1,"numero_romaneio":501,"data_emissao":"%1","data_encerramento":null,)"
      R"("numero_lacre":"000777","peso_liquido":0,"peso_bruto":0,"placa":"ABC-1D23","valor_frete":"0.00",)"
      R"("codigo_transportadora":3,"id_documento":501,)"
      R"("pedidos":[{"numero_pedido":4501,"cnpj":"12.345.678/0001-90","itens":[{"codigo_produto":1010,)"
      R"("quantidade":12,"peso":240.5}]},{"numero_pedido":4502,"cnpj":"","itens":[{"codigo_produto":1010,)"
      R"("quantidade":1,"peso":18.125}]}]}})").arg(data);
  const auto pedidos = servidor->pedidos();
  ASSERT_EQ(pedidos.size(), 1);
  EXPECT_EQ(pedidos[0]["corpo"].toString(), esperado);
  EXPECT_TRUE(pedidos[0]["autenticado"].toBool());
  EXPECT_EQ(valorAdmin("SELECT situacao || '|' || identificador || '|' || chave || '|' || resolve_integracao"
                       " FROM kovra_mat.integracao_log").toString(),
            "Integração Concluida|INCLUSÃO|501|0");

  // Similar orders and the closing stamp.
  EXPECT_EQ(valorAdmin("SELECT string_agg(fechado::text, ',' ORDER BY sequencial_pedido) FROM kovra_ven.pedido").toString(), "1,1");
  EXPECT_EQ(valorAdmin("SELECT usuario_termino FROM kovra_ven.romaneio_log WHERE data_termino IS NOT NULL").toString(),
            "KOVRA_TESTE");
  // The row left the list; the manifest is still there.
  EXPECT_FALSE(listado(501));
  EXPECT_FALSE(painel->Q_Romaneio->atualizacoesPendentes());
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra_ven.romaneio WHERE sequencial_romaneio = 501").toInt(), 1);
}

// The service refuses the event: everything rolls back, the error is shown and the editor stays
// open; leaving it then closes nothing.
TEST_F(Fechamento, RefusedEventRollsEverythingBackAndKeepsTheEditorOpen) {
  configurarWebhook();
  servidor->responder(200, R"({"status":"Erro","message":"Carga recusada pelo ERP"})");
  abrir();
  posicionar(501);
  aprovar();
  bool abertoDepois = false;
  ConjuntoDados::Estado estadoDepois{};
  editar([&](TF_ExpedicaoNovoRomaneioDetalhe* ed) {
    dialogos->esperar("TF_Erro", "Erro ao comunicar com o WebHooks \rCarga recusada pelo ERP");
    ed->B_Grava->click();
    abertoDepois = ed->isVisible();
    estadoDepois = painel->Q_Romaneio->estado();
    EXPECT_EQ(campoRomaneio("COALESCE(numero_lacre, '-')"), "-");
    // Leaving without saving: the changes are dropped.
    dialogos->esperar(TipoInteracao::Pergunta, "Dados alterados. Deseja gravar o registro?").responderNao();
    EXPECT_TRUE(ed->close());
  });
  painel->B_Fechamento->click();
  EXPECT_TRUE(abertoDepois);
  EXPECT_EQ(estadoDepois, ConjuntoDados::Estado::Edicao);
  ASSERT_EQ(tipos(), QStringList({"TF_Login_Aprovacao", "TF_ExpedicaoNovoRomaneioDetalhe", "TF_Erro", "pergunta"}));
  EXPECT_EQ(dialogos->registradas[2].texto, "Erro ao comunicar com o WebHooks \rCarga recusada pelo ERP");
  EXPECT_EQ(dialogos->registradas[3].texto, "Dados alterados. Deseja gravar o registro?");
  // Nothing of the header, no similar orders, no closing time; the row stays listed.
  EXPECT_EQ(campoRomaneio("COALESCE(numero_lacre, '-') || COALESCE(placa_veiculo, '-') || COALESCE(horario_lacre::text, '-')"),
            "---");
  EXPECT_EQ(valorAdmin("SELECT sum(fechado) FROM kovra_ven.pedido").toInt(), 0);
  EXPECT_TRUE(valorAdmin("SELECT data_termino FROM kovra_ven.romaneio_log").isNull());
  EXPECT_TRUE(listado(501));
  EXPECT_EQ(servidor->pedidos().size(), 1);
}

// Leaving the editor without saving closes nothing (no closing time on a load without a seal).
TEST_F(Fechamento, LeavingTheEditorWithoutSavingClosesNothing) {
  configurarWebhook();
  abrir();
  posicionar(501);
  aprovar();
  dialogos->esperar("TF_ExpedicaoNovoRomaneioDetalhe").agir([this](QDialog* d) {
    mostrar(d);
    dialogos->esperar(TipoInteracao::Pergunta, "Dados alterados. Deseja gravar o registro?").responderNao();
    EXPECT_TRUE(d->close());
  });
  painel->B_Fechamento->click();
  EXPECT_EQ(tipos(), QStringList({"TF_Login_Aprovacao", "TF_ExpedicaoNovoRomaneioDetalhe", "pergunta"}));
  EXPECT_TRUE(valorAdmin("SELECT data_termino FROM kovra_ven.romaneio_log").isNull());
  EXPECT_EQ(valorAdmin("SELECT sum(fechado) FROM kovra_ven.pedido").toInt(), 0);
  EXPECT_TRUE(servidor->pedidos().isEmpty());
  EXPECT_TRUE(listado(501));
}

// The closing is refused before the approval while a line is still to ship; a cancelled line
// does not count; no approval, no editor.
TEST_F(Fechamento, OpenLinesAndTheApproval) {
  execAdmin("INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, expedido, rotulo)"
            " VALUES (6012, 601, 0, 'CANCELADO')");
  EXPECT_FALSE(pedidoNaoEncerrado(501).has_value());
  execAdmin("INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, expedido)"
            " VALUES (6022, 602, 0)");
  ASSERT_EQ(pedidoNaoEncerrado(501), 602);
  abrir();
  posicionar(501);
  EXPECT_FALSE(painel->B_Fechamento->isEnabled());  // not every order shipped
  dialogos->esperar(TipoInteracao::Aviso, "Atenção! Operação não permitida!\rA Expedição do pedido 602 não foi encerrada!");
  EXPECT_THROW(fecharCarga(*painel), Abortar);
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].tipo, TipoInteracao::Aviso);
  EXPECT_EQ(dialogos->registradas[0].texto, "Atenção! Operação não permitida!\rA Expedição do pedido 602 não foi encerrada!");

  // The approval cancelled: nothing else happens.
  execAdmin("UPDATE kovra_ven.item_pedido SET expedido = 1 WHERE sequencial_item_pedido = 6022");
  dialogos->limpar();
  dialogos->esperar("TF_Login_Aprovacao").agir([](QDialog* d) { static_cast<TF_Login_Aprovacao*>(d)->cancelar(); });
  fecharCarga(*painel);
  EXPECT_EQ(tipos(), QStringList({"TF_Login_Aprovacao"}));

  // Billing per order: no closing button.
  execAdmin("UPDATE kovra.config_kovra SET forma_faturamento = 'P'");
  abrir();
  EXPECT_FALSE(painel->Fechamento1->isVisible());
}

// The outside ERP refuses the closing after the header committed: the webhook service is told
// ("D", sent while the manifest still has its seal), the outside ERP drops what it took, the seal
// is cleared and the closing undone as a reversal undoes it.
TEST_F(Fechamento, OutsideErpRefusalUndoesTheClosingEverywhere) {
  configurarWebhook();
  execAdmin(
      "CREATE TABLE IF NOT EXISTS kovra_mat.teste_protheus_chamada (recurso text, chave text, operacao text);"
      "TRUNCATE kovra_mat.teste_protheus_chamada;"
      "GRANT ALL ON kovra_mat.teste_protheus_chamada TO kovra_user;"
      "CREATE OR REPLACE FUNCTION kovra_mat.teste_protheus_romaneio(p_chave text, p_operacao text) RETURNS void"
      "  LANGUAGE sql AS $$ INSERT INTO kovra_mat.teste_protheus_chamada VALUES ('ROMANEIO', p_chave, p_operacao) $$;"
      "CREATE OR REPLACE FUNCTION kovra_mat.teste_protheus_reclassificacao(p_chave text, p_operacao text, p_extra text)"
      "  RETURNS void LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'Protheus fora do ar'; END $$;"
      "INSERT INTO kovra_mat.integracao_api (id_integracao_api, nome, url) VALUES (2, 'PROTHEUS', 'http://protheus');"
      "INSERT INTO kovra_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso, stored_procedure)"
      "  VALUES (2, 2, 'ROMANEIOEXPEDICAO', 'KOVRA_MAT.TESTE_PROTHEUS_ROMANEIO'),"
      "         (3, 2, 'RECLASSIFICACAO', 'KOVRA_MAT.TESTE_PROTHEUS_RECLASSIFICACAO');");
  abrir();
  posicionar(501);
  aprovar();
  editar([](TF_ExpedicaoNovoRomaneioDetalhe* ed) { ed->B_Grava->click(); });
  dialogos->esperar(TipoInteracao::Informacao, "Protheus fora do ar");  // the outside ERP's message
  painel->B_Fechamento->click();
  ASSERT_EQ(tipos(), QStringList({"TF_Login_Aprovacao", "TF_ExpedicaoNovoRomaneioDetalhe", TipoInteracao::Informacao}));
  EXPECT_EQ(dialogos->registradas[2].texto, "Protheus fora do ar");

  // The service got the closing and then its undoing, both with the seal.
  const auto pedidos = servidor->pedidos();
  ASSERT_EQ(pedidos.size(), 2);
  EXPECT_TRUE(pedidos[0]["corpo"].toString().contains(R"("operacao":"insert")"));
  EXPECT_TRUE(pedidos[1]["corpo"].toString().contains(R"("operacao":"delete")"));
  EXPECT_TRUE(pedidos[1]["corpo"].toString().contains(R"("numero_lacre":"000777")"));
  // The outside ERP's first resource took the closing and was told to drop it.
  EXPECT_EQ(valorAdmin("SELECT string_agg(recurso || ':' || chave || ':' || operacao, ',') FROM"
                       " kovra_mat.teste_protheus_chamada").toString(),
            "ROMANEIO:501:I,ROMANEIO:501:D");
  // The load is not closed: no seal, similar orders reopened, the undoing logged; listed again.
  EXPECT_TRUE(valorAdmin("SELECT numero_lacre FROM kovra_ven.romaneio WHERE sequencial_romaneio = 501").isNull());
  EXPECT_EQ(valorAdmin("SELECT sum(fechado) FROM kovra_ven.pedido").toInt(), 0);
  EXPECT_FALSE(valorAdmin("SELECT data_desfazer_termino FROM kovra_ven.romaneio_log").isNull());
  EXPECT_TRUE(listado(501));
}

// The manifest validation through the database: the sector set from its code, the hooks against
// the bone-in load, the freight modality that needs no vehicle.
TEST_F(Fechamento, ValidationOfTheRowReadsTheDatabase) {
  execAdmin(
      "UPDATE kovra_ven.produto SET tipo_classificacao = 'CCO' WHERE sequencial_produto = 800;"
      "UPDATE kovra_ven.item_pedido SET quantidade_expedido = 8 WHERE sequencial_item_pedido = 6011;"
      "UPDATE kovra_ven.item_pedido SET quantidade_expedido = 0, sequencial_produto = 801"
      "  WHERE sequencial_item_pedido = 6021;");
  abrir();
  posicionar(501);
  ConjuntoDados* q = painel->Q_Romaneio;
  q->editar();
  q->definirCampo("NUMERO_LACRE", "L1");
  q->definirCampo("CODIGO_MODALIDADE_FRETE", 9);  // no plate, no carrier needed
  q->definirCampo("CODIGO_SETOR_ENTREGA", 70);
  q->definirCampo("QUANTIDADE_GANCHO", "10");
  // Hooks 10 with a bone-in load of 8.
  dialogos->esperar(TipoInteracao::Erro,
                    "Operação não permitida! Quantidade de ganchos maior que o carregamento de carne c/ osso (8)!");
  EXPECT_THROW(q->gravar(), Abortar);
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].tipo, TipoInteracao::Erro);
  EXPECT_EQ(dialogos->registradas[0].texto,
            "Operação não permitida! Quantidade de ganchos maior que o carregamento de carne c/ osso (8)!");
  EXPECT_EQ(q->estado(), ConjuntoDados::Estado::Edicao);
  EXPECT_EQ(q->campo("ID_SETOR_ENTREGA").toString(), "7");
  // Eight hooks pass; the seal alone is required under modality 9.
  q->definirCampo("QUANTIDADE_GANCHO", "8");
  q->gravar();
  EXPECT_EQ(q->estado(), ConjuntoDados::Estado::Navegacao);
  EXPECT_EQ(dialogos->registradas.size(), 1);
  q->cancelarAtualizacoes();
}

// Leave steps and lists of the editor.
TEST_F(Fechamento, EditorLeaveStepsAndLists) {
  execAdmin(
      "UPDATE kovra_fis.empresa SET versao_xml_nfe = '4.00';"
      "UPDATE kovra_ven.transportadora SET gerar_conhecimento_transporte = 1;"
      "INSERT INTO kovra_pec.categoria_pesagem (id_categoria_pesagem, confere_faturamento) VALUES (1, 1);"
      // A weighing of this morning and one of four days ago.
      "INSERT INTO kovra_pec.pesagem (id_pesagem, id_categoria_pesagem, codigo_empresa, placa, uf_placa, tara,"
      "  data_criacao, cancelado) VALUES"
      "  (900, 1, 1, 'GHI7J89', 'TO', 8700, date_trunc('day', kovra.sysdate()) + time '00:01', 0),"
      "  (901, 1, 1, 'JKL1M23', 'PR', 8700, date_trunc('day', kovra.sysdate()) - interval '4 days', 0);");
  abrir();
  posicionar(501);
  aprovar();
  dialogos->esperar("TF_ExpedicaoNovoRomaneioDetalhe").agir([this](QDialog* d) {
    auto* ed = static_cast<TF_ExpedicaoNovoRomaneioDetalhe*>(d);
    mostrar(ed);
    // Invoice version 4: every freight modality.
    EXPECT_EQ(ed->CB_ModalidadeFrete->count(), 5);
    EXPECT_EQ(ed->CB_UF->itemData(0).toString(), "");
    EXPECT_EQ(ed->CB_UF->count(), 3);
    // A vehicle whose default driver is 0: the driver is cleared.
    ed->definir("CODIGO_MOTORISTA", 10);
    ed->sairMotorista();
    EXPECT_EQ(ed->valor("MOTORISTA_NOME").toString(), "JOAO MOTORISTA");
    ed->definir("CODIGO_MOTORISTA", QVariant());
    preencher(ed->E_Veiculo, "102");
    EXPECT_TRUE(ed->valor("CODIGO_MOTORISTA").isNull());
    EXPECT_EQ(ed->valor("PLACA_VEICULO").toString(), "DEF-4G56");
    // An inactive driver stops with its message.
    dialogos->esperar(TipoInteracao::Erro,
                      "Atenção! Esse Motorista encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ");
    ed->definir("CODIGO_MOTORISTA", 11);
    EXPECT_THROW(ed->sairMotorista(), Abortar);
    EXPECT_EQ(dialogos->registradas.last().texto,
              "Atenção! Esse Motorista encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ");
    ed->definir("CODIGO_MOTORISTA", QVariant());
    // The carrier issues transport documents: its order field appears.
    EXPECT_TRUE(ed->E_CtePedido->isHidden());
    preencher(ed->E_Transportadora, "3");
    EXPECT_FALSE(ed->E_CtePedido->isHidden());
    // This morning's weighing is usable at the closing; its plate and state are taken.
    ed->definir("ID_PESAGEM", 900);
    ed->sairPesagem();
    EXPECT_EQ(ed->valor("PLACA_VEICULO").toString(), "GHI7J89");
    EXPECT_EQ(ed->valor("UF_PLACA").toString(), "TO");
    EXPECT_TRUE(ed->E_Placa->isReadOnly());
    // One of four days ago is refused.
    dialogos->esperar(TipoInteracao::Aviso);
    ed->definir("ID_PESAGEM", 901);
    EXPECT_THROW(ed->sairPesagem(), Abortar);
    EXPECT_EQ(dialogos->registradas.last().tipo, TipoInteracao::Aviso);
    EXPECT_EQ(dialogos->registradas.last().texto,
              "A Pesagem informada foi criada a mais de 3 dias e não pode ser utilizada! Efetue uma nova pesagem!\r\n");
    // The field keeps the focus until it is valid: cleared, it lets go.
    ed->definir("ID_PESAGEM", QVariant());
    // A certificate added and left empty is not written; one typed is.
    ed->PageControl->setCurrentWidget(ed->TS_Certificado);
    ed->adicionarCertificado();
    ed->gravarCertificado();
    EXPECT_EQ(ed->Q_Certificado->quantidade(), 0);
    ed->adicionarCertificado();
    ed->Grid_Certificado->model()->setData(ed->Grid_Certificado->model()->index(0, 0), "CSN-0001", Qt::EditRole);
    EXPECT_EQ(valorAdmin("SELECT certificado_sanitario_nacional FROM kovra_ven.romaneio_certificado"
                         " WHERE sequencial_romaneio = 501").toString(),
              "CSN-0001");
    dialogos->esperar(TipoInteracao::Pergunta, "Dados alterados. Deseja gravar o registro?").responderNao();
    ed->close();
  });
  painel->B_Fechamento->click();
}

// The plate prompt: a truck weighed within the last 3 days, not yet weighed out, used by no
// other manifest; the panel's plate step goes through it.
TEST_F(Fechamento, PlatePromptFindsTheTrucksWeighing) {
  execAdmin(
      "INSERT INTO kovra_pec.pesagem (id_pesagem, codigo_empresa, placa, tara, peso_bruto, data_criacao, cancelado)"
      " VALUES (910, 1, 'GHI7J89', 8700, NULL, date_trunc('day', kovra.sysdate()) + time '00:01', 0),"
      "        (911, 1, 'GHI7J89', 8700, NULL, kovra.sysdate() - interval '2 days', 0),"
      "        (912, 1, 'MNO4P56', 8700, 20000, kovra.sysdate() - interval '1 hour', 0),"
      "        (913, 1, 'QRS7T89', 8700, NULL, kovra.sysdate() - interval '4 days', 0),"
      "        (914, 1, 'UVW1X23', 8700, NULL, kovra.sysdate() - interval '1 hour', 0);"
      "INSERT INTO kovra_ven.romaneio (sequencial_romaneio, codigo_empresa, id_pesagem) VALUES (502, 1, 914);");
  EXPECT_EQ(pesagemDaPlaca(501, "GHI 7J89"), 911);  // the oldest first
  EXPECT_EQ(pesagemDaPlaca(501, "ghi-7j89"), 911);
  EXPECT_FALSE(pesagemDaPlaca(501, "MNO 4P56"));  // already weighed out
  EXPECT_FALSE(pesagemDaPlaca(501, "QRS 7T89"));  // four days old
  EXPECT_FALSE(pesagemDaPlaca(501, "UVW 1X23"));  // another manifest's
  EXPECT_EQ(pesagemDaPlaca(502, "UVW 1X23"), 914);
  EXPECT_FALSE(pesagemDaPlaca(501, ""));
  EXPECT_EQ(placaParaMascara("ghi-7j89"), "GHI 7J89");

  // The dialog: OK finds it; Cancel cancels.
  TF_ExpedicaoPlaca f;
  EXPECT_EQ(f.windowTitle(), "Placa");
  f.sequencial_romaneio = 501;
  f.E_Placa->setText("GHI7J89");
  EXPECT_EQ(f.E_Placa->text(), "GHI 7J89");
  f.B_OKClick();
  EXPECT_TRUE(f.pesagem_ok);
  EXPECT_FALSE(f.cancelou);
  EXPECT_EQ(f.id_pesagem, 911);
  f.B_CancelaClick();
  EXPECT_TRUE(f.cancelou);
  EXPECT_FALSE(f.pesagem_ok);

  // The module's plate step of the "&Detalhes" chain is this prompt.
  liberarModulo();
  carregarModulo();
  sincronizarBanco(ConexaoHost);
  ASSERT_TRUE(ganchosExpedicao().solicitarPesagem);
  dialogos->esperar("TF_ExpedicaoPlaca").agir([](QDialog* d) {
    auto* p = qobject_cast<TF_ExpedicaoPlaca*>(d);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->E_Placa->text(), "GHI 7J89");  // prefilled
    p->B_OKClick();
  });
  EXPECT_EQ(ganchosExpedicao().solicitarPesagem(501, "GHI7J89"), 911);
}

// The header editor's picture for the documentation (KOVRA_CAPTURA=folder).
TEST_F(Fechamento, Captura) {
  const QString pasta = qEnvironmentVariable("KOVRA_CAPTURA");
  if (pasta.isEmpty()) GTEST_SKIP() << "KOVRA_CAPTURA not set";
  QDir().mkpath(pasta);
  abrir();
  posicionar(501);
  aprovar();
  editar([&](TF_ExpedicaoNovoRomaneioDetalhe* ed) {
    ed->resize(900, 640);
    QApplication::processEvents();
    EXPECT_TRUE(ed->grab().save(QDir(pasta).filePath("fechamento-detalhes-romaneio.png")));
    dialogos->esperar(TipoInteracao::Pergunta, "Dados alterados. Deseja gravar o registro?").responderNao();
    ed->close();
  });
  painel->B_Fechamento->click();
}

// Every search of the editor runs its statement and hands the chosen code to its field.
TEST_F(Fechamento, EditorSearches) {
  execAdmin(
      "INSERT INTO kovra_pec.categoria_pesagem (id_categoria_pesagem, confere_faturamento) VALUES (1, 1);"
      "INSERT INTO kovra_pec.pesagem (id_pesagem, id_categoria_pesagem, codigo_empresa, placa, uf_placa, tara,"
      "  data_criacao, cancelado) VALUES (900, 1, 1, 'GHI7J89', 'TO', 8700, kovra.sysdate() - interval '1 hour', 0);"
      "UPDATE kovra_ven.transportadora SET gerar_conhecimento_transporte = 1;"
      "INSERT INTO kovra_fis.cte_pedido (id_cte_pedido, id_emitente, id_remetente, situacao, codigo_empresa,"
      "  peso_total) VALUES (77, 50, 51, 'A', 1, 1000);");
  abrir();
  posicionar(501);
  aprovar();
  dialogos->esperar("TF_ExpedicaoNovoRomaneioDetalhe").agir([this](QDialog* d) {
    auto* ed = static_cast<TF_ExpedicaoNovoRomaneioDetalhe*>(d);
    mostrar(ed);
    // Each search: its dialog, the first row chosen.
    auto escolherPrimeira = [this](const QString& coluna) {
      dialogos->esperar("TF_PesquisaGlobal").agir([coluna](QDialog* p) {
        auto* f = static_cast<TF_PesquisaGlobal*>(p);
        ASSERT_GT(f->Q_Pesquisa->quantidade(), 0) << coluna.toStdString();
        EXPECT_TRUE(f->Q_Pesquisa->nomes().contains(coluna)) << f->Q_Pesquisa->nomes().join(",").toStdString();
        f->Grade->setCurrentIndex(f->Q_Pesquisa->index(0, 0));
        f->escolher();
      });
    };
    escolherPrimeira("Razão Social");
    ed->pesquisarTransportadora();
    EXPECT_EQ(ed->valor("RAZAO_SOCIAL_TRANSPORTADORA").toString(), "TRANSPORTES TRES");
    escolherPrimeira("Saldo Pedido");
    ed->pesquisarCtePedido();
    EXPECT_EQ(ed->valor("ID_CTE_PEDIDO").toString(), "77");
    escolherPrimeira("Nome");
    ed->pesquisarMotorista();
    EXPECT_FALSE(ed->valor("MOTORISTA_NOME").toString().isEmpty());
    escolherPrimeira("Nome");
    ed->pesquisarEntregador(2);
    EXPECT_FALSE(ed->valor("CODIGO_ENTREGADOR2").isNull());
    escolherPrimeira("Placa");
    ed->pesquisarVeiculo();
    EXPECT_FALSE(ed->valor("CODIGO_VEICULO").isNull());
    escolherPrimeira("Descrição");
    ed->pesquisarSetor();
    EXPECT_EQ(ed->valor("DESCRICAO_SETOR_ENTREGA").toString(), "CENTRO");
    escolherPrimeira("Pesagem");
    ed->pesquisarPesagem();
    EXPECT_EQ(ed->valor("ID_PESAGEM").toString(), "900");
    EXPECT_EQ(ed->valor("PLACA_VEICULO").toString(), "GHI7J89");
    ed->definir("ID_PESAGEM", QVariant());
    ed->sairPesagem();
    escolherPrimeira("UF");
    ed->pesquisarUF();
    EXPECT_EQ(ed->valor("UF_PLACA").toString(), "MS");
    dialogos->esperar(TipoInteracao::Pergunta, "Dados alterados. Deseja gravar o registro?").responderNao();
    ed->close();
  });
  painel->B_Fechamento->click();
}
