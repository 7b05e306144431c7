// The reading's transaction: one owner that commits or rolls back the whole; the event guard that
// rolls back what a failed event left open; the refusal that ends the reading without writing;
// and the lock timeout that turns a wait on another station's line lock into a message.
#include <QElapsedTimer>
#include <QSqlQuery>

#include "forms/U_Erro.h"
#include "foundation/Dados.h"
#include "foundation/U_Datamodule_Library.h"
#include "panel/U_MensagemExpedicaoNovo.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

constexpr qint64 Linha = 8101;

class TransacaoLeitura : public TesteModulo {
 protected:
  void SetUp() override {
    TesteModulo::SetUp();
    execAdmin("DELETE FROM kovra_ven.item_pedido_lote; DELETE FROM kovra_ven.item_pedido;"
              "DELETE FROM kovra_ven.pedido WHERE sequencial_pedido = 8001;"
              "INSERT INTO kovra_ven.pedido (sequencial_pedido, codigo_empresa) VALUES (8001, 1);"
              "INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido) VALUES (8101, 8001), (8102, 8001);");
    definirEstacaoMensagens({});
    definirContextoMensagem({}, {}, {}, {}, {}, "0.00");
  }
  void TearDown() override {
    definirContextoMensagem({}, {}, {}, {}, {}, "0.00");
    TesteModulo::TearDown();
  }
  // The reading's write: one shipped-label row on the line (its trigger takes the line's lock).
  static void gravarEtiqueta(const QString& caixa, qint64 linha = Linha) {
    executarSql("INSERT INTO kovra_ven.item_pedido_lote (sequencial_item_pedido, id_lote, numero_caixa, peso, quantidade)"
                " VALUES (:ITEM, :CAIXA, :CAIXA, 12.5, 1)",
                {{"ITEM", linha}, {"CAIXA", caixa}});
  }
  static int etiquetasGravadas() {
    return valorAdmin("SELECT count(*) FROM kovra_ven.item_pedido_lote WHERE sequencial_item_pedido = 8101").toInt();
  }
};

}  // namespace

TEST_F(TransacaoLeitura, OneOwnerCommitsTheJoinersLeaveItToIt) {
  {
    Transacao leitura;
    EXPECT_TRUE(leitura.dono());
    gravarEtiqueta("CX1");
    {
      Transacao passo;  // a step of the reading joins it
      EXPECT_FALSE(passo.dono());
      gravarEtiqueta("CX2");
      passo.confirmar();  // not its to commit
      EXPECT_TRUE(Database1().emTransacao());
    }
    EXPECT_TRUE(Database1().emTransacao()) << "a joiner's scope rolls nothing back";
    EXPECT_EQ(etiquetasGravadas(), 0);
    leitura.confirmar();
    EXPECT_FALSE(Database1().emTransacao());
  }
  EXPECT_EQ(etiquetasGravadas(), 2);

  // Left uncommitted, the owner's scope rolls the whole back; desfazer() may come first, twice.
  {
    Transacao leitura;
    gravarEtiqueta("CX3");
    leitura.desfazer();
    leitura.desfazer();
    EXPECT_FALSE(leitura.ativa());
  }
  {
    Transacao leitura;
    gravarEtiqueta("CX4");
  }
  EXPECT_FALSE(Database1().emTransacao());
  EXPECT_EQ(etiquetasGravadas(), 2);

  // emTransacao is a use of it: an error rolls back and re-raises.
  EXPECT_THROW(emTransacao([] {
                 gravarEtiqueta("CX5");
                 throw Erro("recusada");
               }),
               Erro);
  EXPECT_EQ(etiquetasGravadas(), 2);
}

TEST_F(TransacaoLeitura, AnOwnerWhoseTransactionWasEndedElsewhereNeitherCommitsNorEndsAnother) {
  Transacao leitura;
  gravarEtiqueta("CX1");
  Database1().desfazerTransacaoAberta();  // a refusal ended it
  EXPECT_FALSE(leitura.ativa());
  Transacao seguinte;  // the next reading's
  gravarEtiqueta("CX2");
  EXPECT_THROW(leitura.confirmar(), Erro) << "commits nothing in silence";
  leitura.desfazer();
  EXPECT_TRUE(seguinte.ativa()) << "the stale owner must not end the next reading's transaction";
  seguinte.confirmar();
  EXPECT_EQ(valorAdmin("SELECT string_agg(numero_caixa, ',') FROM kovra_ven.item_pedido_lote").toString(), "CX2");
}

TEST_F(TransacaoLeitura, AFailedEventLeavesNoAbortedTransactionBehind) {
  // A client-controlled flow keeps its transaction beyond the statement that begins it; the event
  // fails in the middle.
  std::optional<Transacao> fluxo;
  dialogos->esperar("TF_Erro", "Campo obrigatório não informado: id_log_leitura_etiqueta.");
  protegido([&] {
    fluxo.emplace();
    gravarEtiqueta("CX1");
    executarSql("INSERT INTO kovra.log_leitura_etiqueta (id_log_leitura_etiqueta) VALUES (NULL)");
  });
  // The error dialog's own query worked: it showed the user's message, not the technical text.
  EXPECT_TRUE(F_Erro()->sMensagemTecnica.contains("not-null")) << F_Erro()->sMensagemTecnica.toStdString();
  EXPECT_FALSE(Database1().emTransacao());
  EXPECT_FALSE(fluxo->ativa());
  fluxo.reset();
  EXPECT_EQ(etiquetasGravadas(), 0);

  // A silent abort after a message ends its event's transaction as well.
  protegido([] {
    Database1().iniciarTransacao();
    gravarEtiqueta("CX2");
    abortar();
  });
  EXPECT_FALSE(Database1().emTransacao());

  // The next event works.
  protegido([] { emTransacao([] { gravarEtiqueta("CX3"); }); });
  EXPECT_EQ(valorAdmin("SELECT string_agg(numero_caixa, ',') FROM kovra_ven.item_pedido_lote").toString(), "CX3");

  // A transaction open before the event (an outer event's) is its owner's to end.
  Transacao externa;
  gravarEtiqueta("CX4");
  dialogos->esperar("TF_Erro", "falha");
  protegido([] { throw Erro("falha"); });
  EXPECT_TRUE(externa.ativa());
  externa.confirmar();
  EXPECT_EQ(etiquetasGravadas(), 2);
}

// The rule: a refusal rolls back the reading's transaction first, then shows its message (the
// shipping message dialog reads the database while it is shown), then ends the reading.
TEST_F(TransacaoLeitura, ARefusalAfterAFailedStatementShowsItsTextAndWritesNothing) {
  definirContextoMensagem("7891234567890", QString("10"), QString("2"), QString("1"), QString("12"), "0.00");
  const QString hoje = DataHoraServidor().date().toString("dd/MM/yyyy");
  dialogos->esperar("TF_MensagemExpedicaoNovo", "Etiqueta não pertence a este pedido!");
  bool chegouAoFim = false;
  protegido([&] {
    Transacao leitura;
    gravarEtiqueta("CX1");
    // A look-up of the reading fails: the transaction is aborted.
    try {
      executarSql("SELECT 1 / (SELECT count(*) FROM kovra_ven.item_pedido WHERE sequencial_item_pedido = -1)");
    } catch (const ErroBanco&) {
    }
    ASSERT_TRUE(Database1().transacaoAbortada());
    recusarExpedicao("Etiqueta não pertence a este pedido!", 20);
    chegouAoFim = true;
  });
  EXPECT_FALSE(chegouAoFim);
  ASSERT_EQ(dialogos->registradas.size(), 1);
  const Interacao& i = dialogos->registradas[0];
  EXPECT_EQ(i.tamanhoFonte, 20);
  // The bars were read from the database while the dialog was shown.
  EXPECT_EQ(i.detalhes["barraProduto"].toStringList().value(3), " Data : " + hoje);
  EXPECT_EQ(i.detalhes["barraQuantidade"].toStringList().value(0), " Quantia Pedida : 10,00");
  EXPECT_EQ(etiquetasGravadas(), 0);
  EXPECT_EQ(valorAdmin("SELECT quantidade_peso FROM kovra_ven.item_pedido WHERE sequencial_item_pedido = 8101").toDouble(),
            0);
  EXPECT_FALSE(Database1().emTransacao());
  // The next reading works.
  protegido([] {
    Transacao leitura;
    gravarEtiqueta("CX2");
    leitura.confirmar();
  });
  EXPECT_EQ(etiquetasGravadas(), 1);
}

// Two stations: the first holds the line's lock; the second's reading waits at most the lock
// timeout, is rolled back whole and tells the operator to read the label again.
TEST_F(TransacaoLeitura, ASecondStationWaitingOnAHeldLineGetsTheMessageWithinTheTimeout) {
  EXPECT_EQ(valorUnico("SELECT current_setting('lock_timeout')").toString(), "0");
  {
    EsperaBloqueioLimitada padrao;
    EXPECT_EQ(valorUnico("SELECT current_setting('lock_timeout')").toString(), "5s");
  }
  EXPECT_EQ(valorUnico("SELECT current_setting('lock_timeout')").toString(), "0");
  {
    Transacao t;
    EXPECT_THROW(EsperaBloqueioLimitada(1000), Erro) << "a rollback would undo the setting";
  }

  QSqlDatabase outra = abrirConexao("estacao_um", cluster().user, cluster().password);
  QSqlQuery(outra).exec("SET ROLE kovra_user");
  ASSERT_TRUE(outra.transaction());
  QSqlQuery trava(outra);
  ASSERT_TRUE(trava.exec("SELECT 1 FROM kovra_ven.item_pedido WHERE sequencial_item_pedido = 8101 FOR UPDATE"));

  EsperaBloqueioLimitada espera(1000);
  const auto leitura = [] {
    Transacao t;
    gravarEtiqueta("CX0", 8102);  // an earlier step of the reading, on a line nobody holds
    gravarEtiqueta("CX1");
    t.confirmar();
  };
  // Any flow: the guard shows the message as a warning (never the error dialog).
  dialogos->esperar(TipoInteracao::Aviso, MensagemBloqueio);
  QElapsedTimer relogio;
  relogio.start();
  protegido(leitura);
  EXPECT_GE(relogio.elapsed(), 900);
  EXPECT_LT(relogio.elapsed(), 4000);
  EXPECT_FALSE(Database1().emTransacao());

  // The station shows it as a refusal through its message dialog.
  dialogos->esperar("TF_MensagemExpedicaoNovo", MensagemBloqueio);
  relogio.restart();
  protegido([&] {
    try {
      leitura();
    } catch (const ErroBloqueio&) {
      recusarExpedicao(MensagemBloqueio, 20);
    }
  });
  EXPECT_LT(relogio.elapsed(), 4000);
  EXPECT_EQ(etiquetasGravadas(), 0);
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra_ven.item_pedido_lote").toInt(), 0);

  // The first station ends its reading; the operator reads the label again and it ships.
  ASSERT_TRUE(outra.rollback());
  protegido(leitura);
  EXPECT_EQ(etiquetasGravadas(), 1);
  trava = QSqlQuery();
  outra.close();
  outra = QSqlDatabase();
  QSqlDatabase::removeDatabase("estacao_um");
}
