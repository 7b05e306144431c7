// Maximum-load release: the truck's load figures for master and child manifests, the station's
// capacity check with its tolerance, the release with the supervisor's password, right and reason,
// the notification it queues, and the release standing whatever the flow that asked for it does.
// (Expected texts with accents are QStrings: Qt 6.4 compares a QString with a long UTF-8 literal
// wrongly.)
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include "forms/U_Verifica_Senha.h"
#include "foundation/Dados.h"
#include "panel/CargaMaxima.h"
#include "panel/U_ExpedicaoNovo.h"
#include "panel/U_ExpedicaoNovoJustificativaLiberacaoCarga.h"
#include "panel/U_MensagemExpedicaoNovo.h"
#include "station/CapacidadeCarga.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

// Only for literals that parse: the optional returned by Decimal::ler is dereferenced without a
// check.
Decimal dec(const char* t) { return *Decimal::ler(QString::fromUtf8(t)); }

// Without a tolerance, percentualTolerancia keeps its default, which the null-tolerance cases rely
// on; the tare defaults to 8000, so only the zero-tare cases pass one.
FigurasCarga figuras(const char* capacidade, const char* carregado, std::optional<const char*> tolerancia,
                     const char* tara = "8000", bool liberada = false) {
  FigurasCarga f;
  f.capacidade = dec(capacidade);
  f.carregado = dec(carregado);
  f.tara = dec(tara);
  if (tolerancia) f.percentualTolerancia = dec(*tolerancia);
  f.liberada = liberada;
  return f;
}

// texto(',') writes the shortest form with a comma: trailing zeros go ("1010.500" gives "1010,5"),
// surrounding blanks and a '+' are accepted, a comma is read as the separator, and a double keeps
// all its digits (0.1 + 0.2 gives "0,30000000000000004").
TEST(DecimalExato, ReadsComparesAndWritesExactly) {
  struct Leitura {
    QVariant entrada;
    std::optional<QString> texto;  // shortest text with a comma, or not a number
  };
  const QList<Leitura> leituras = {
      {QString("20900"), "20900"},       {QString("1010.500"), "1010,5"}, {QString(" -0.004 "), "-0,004"},
      {QString("1,5"), "1,5"},           {QString("+7"), "7"},            {QString("0.10"), "0,1"},
      {QString("abc"), std::nullopt},    {QString("1.2.3"), std::nullopt}, {QString(""), std::nullopt},
      {QString("-"), std::nullopt},      {QVariant(), std::nullopt},      {qint64(42), "42"},
      {0.1 + 0.2, "0,30000000000000004"}, {2.5, "2,5"}};
  for (const Leitura& l : leituras) {
    const std::optional<Decimal> d = Decimal::de(l.entrada);
    EXPECT_EQ(d.has_value(), l.texto.has_value()) << l.entrada.toString().toStdString();
    if (d && l.texto) {
      EXPECT_EQ(d->texto(','), *l.texto) << l.entrada.toString().toStdString();
    }
  }
  // Exact sum, where the same sum in doubles would differ from 0.3.
  EXPECT_EQ(dec("0.1") + dec("0.2"), dec("0.3"));
  // 5 × 20000 = 100000, shifted two places gives 1000, which is 5 % of 20 000.
  EXPECT_EQ((dec("5") * dec("20000")).dividirPorPotenciaDeDez(2), dec("1000"));
  EXPECT_TRUE(dec("21000.001") > dec("21000"));
  EXPECT_TRUE(dec("-900") < Decimal());
  // Equality ignores trailing zeros.
  EXPECT_EQ(dec("1.10"), dec("1.1"));
  // A null variant falls back to the second argument.
  EXPECT_EQ(Decimal::ou(QVariant(), Decimal(7)), Decimal(7));
}

TEST(CargaMaximaDecisao, CapacityWithinTheToleranceAndTheRelease) {
  using D = DecisaoCapacidade;
  struct Caso {
    std::optional<FigurasCarga> f;
    const char* peso;
    D esperado;
    const char* nome;
  };
  // The limit is capacity plus the tolerance percent of it: 20000 + 5 % = 21000, so 20900 + 100
  // lands on the limit and is accepted, while 100.001 is asked about. With 2.5 %, 19000 + 1500 =
  // 20500 is the limit. Released figures accept any weight; a tare of zero or below, or no figures
  // at all, gives TaraZero.
  const QList<Caso> casos = {
      {figuras("20000", "20900", "5"), "100", D::Aceita, "21 000 is the limit itself"},
      {figuras("20000", "20900", "5"), "100.001", D::PerguntarLiberacao, "a gram over the limit"},
      {figuras("20000", "20900", "5"), "101", D::PerguntarLiberacao, "over capacity plus tolerance"},
      {figuras("20000", "20900", "5", "8000", true), "101", D::Aceita, "released for this weighing"},
      {figuras("20000", "19900", std::nullopt), "100", D::Aceita, "null tolerance: the capacity is the limit"},
      {figuras("20000", "19900", std::nullopt), "101", D::PerguntarLiberacao, "null tolerance counts 0"},
      {figuras("20000", "19000", "2.5"), "1500", D::Aceita, "fractional tolerance: 20 500"},
      {figuras("20000", "19000", "2.5"), "1500.5", D::PerguntarLiberacao, "fractional tolerance exceeded"},
      {figuras("20000", "0", "5", "0"), "1", D::TaraZero, "zero tare"},
      {figuras("20000", "0", "5", "-1"), "1", D::TaraZero, "negative tare"},
      {std::nullopt, "1", D::TaraZero, "no figures (no weighing or no vehicle)"},
  };
  for (const Caso& c : casos) EXPECT_EQ(decidirCapacidadeCarga(c.f, dec(c.peso)), c.esperado) << c.nome;
  // The limit does not depend on what is already loaded.
  EXPECT_EQ(limiteCarga(figuras("20000", "0", "5")), dec("21000"));
}

TEST(CargaMaximaDecisao, ReasonLengthAndNotificationPlaceholders) {
  // Length is counted on the raw text, 20 characters being the minimum.
  EXPECT_FALSE(motivoValido(QString(19, 'x')));
  EXPECT_TRUE(motivoValido(QString(20, 'x')));
  EXPECT_TRUE(motivoValido("linha um\nlinha dois "));  // line breaks and blanks count: 20
  // Nine line breaks and ten blanks make 19 characters.
  EXPECT_FALSE(motivoValido(" \n \n \n \n \n \n \n \n \n "));

  // Placeholders match whatever their case; the remainder is capacity minus load, 20000.5 −
  // 20900.25 = −899.75, written with the comma given.
  FigurasCarga f = figuras("20000.5", "20900.25", "5", "8000");
  f.placa = "ABC-1D23";
  const QString modelo =
      "Sobra <diferenca_peso_romaneio>; cap <Capacidade_Carga_Veiculo>; peso <PESO_ROMANEIO> e <peso_romaneio>;"
      " tara <Tara_Veiculo>; placa <placa_VEICULO>; motivo: <MOTIVO_LIBERACAO>";
  // The reason goes in after the other placeholders, so a placeholder typed inside it stays as
  // typed.
  EXPECT_EQ(mensagemNotificacaoLiberacao(modelo, f, "<PLACA_VEICULO> no motivo fica", ','),
            "Sobra -899,75; cap 20000,5; peso 20900,25 e 20900,25; tara 8000; placa ABC-1D23;"
            " motivo: <PLACA_VEICULO> no motivo fica");
}

// One password shared by both supervisor accounts.
const QString Senha = QStringLiteral("senha da carga");

class Carga : public TesteModulo {
 protected:
  // The employee rows are deleted first so a rerun does not duplicate them; SUP_CARGA has the
  // release right, SUP_SEM_CARGA lacks it, and KOVRA_TESTE is tied to entity 900, whose e-mail the
  // sender test adds.
  static void SetUpTestSuite() {
    criarUsuarioPlanta("sup_carga", Senha);
    criarUsuarioPlanta("sup_sem_carga", Senha);
    execAdmin("DELETE FROM kovra_rh.funcionario WHERE upper(trim(username)) IN ('SUP_CARGA', 'SUP_SEM_CARGA', 'KOVRA_TESTE')");
    execAdmin("INSERT INTO kovra_rh.funcionario (username, permite_liberar_carga_exp, id_entidade) VALUES"
              " ('SUP_CARGA', 1, NULL), ('SUP_SEM_CARGA', 0, NULL), ('KOVRA_TESTE', 0, 900)");
  }
  void SetUp() override {
    // Set before the base SetUp, so any per-user settings files are written inside this test's
    // temporary folder.
    qputenv("XDG_CONFIG_HOME", pasta.path().toLocal8Bit());
    TesteModulo::SetUp();
    // Each test rebuilds the plant: company 1 with the load check on, 5 % tolerance, logistics
    // text 7 with mixed-case placeholders and process 5's sender. Plates in weighings 10, 11 and
    // 13 are spellings of vehicle 1's plate. Labels total 12000 + 8000 + 400 + 500 = 20900 across
    // master 100 and child 101, the cancelled order 1001 included.
    execAdmin(
        "DELETE FROM kovra_ven.item_pedido_lote; DELETE FROM kovra_ven.item_pedido; DELETE FROM kovra_ven.pedido;"
        "DELETE FROM kovra_ven.romaneio; DELETE FROM kovra_pec.pesagem; DELETE FROM kovra_fro.equipamento;"
        "DELETE FROM kovra_ven.log_permissao_carga_exp; DELETE FROM kovra.notificacao;"
        "DELETE FROM kovra_ven.parametros; DELETE FROM kovra.auto_texto; DELETE FROM kovra.processo_notificacao;"
        "DELETE FROM kovra_ven.entidade_email; DELETE FROM kovra.config_kovra; DELETE FROM kovra_fis.empresa;"
        "INSERT INTO kovra_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'FRIGORIFICO UM');"
        "INSERT INTO kovra.config_kovra (forma_faturamento, utiliza_validacao_carga_exped) VALUES ('R', 1);"
        "INSERT INTO kovra_ven.parametros (codigo_empresa, percentual_tolerancia_carga, id_auto_texto_exped_logistica,"
        "  email_dest_exped_logistica) VALUES (1, 5, 7, 'logistica@planta.example');"
        "INSERT INTO kovra.auto_texto (id_auto_texto, assunto, mensagem) VALUES (7, 'Carga liberada',"
        "  'Placa <Placa_Veiculo>: capacidade <CAPACIDADE_CARGA_VEICULO>, carregado <peso_romaneio>,"
        " restante <Diferenca_Peso_Romaneio>, tara <TARA_VEICULO>. Motivo: <motivo_liberacao>');"
        "INSERT INTO kovra.processo_notificacao (id_processo_notificacao, remetente_default) VALUES (5, 'notify@planta.example');"
        // The truck: plates written three ways, one vehicle.
        "INSERT INTO kovra_fro.equipamento (codigo_equipamento, numero_placa, capacidade_carga) VALUES"
        "  (1, 'ABC-1D23', 20000), (2, 'XYZ9999', 30000);"
        "INSERT INTO kovra_pec.pesagem (id_pesagem, codigo_empresa, placa, tara) VALUES"
        "  (10, 1, ' abc 1d23 ', 8000), (11, 1, 'ABC1D23', 0), (12, 1, 'SEM-CARRO', 7000), (13, 1, 'abc-1d23', 8100);"
        // Manifests: 100 master weighed, 101 its child (not weighed itself), 200 a master without a
        // weighing with 201 a child weighed on its own, 300 a truck with a zero tare, 400 an unknown plate.
        "INSERT INTO kovra_ven.romaneio (sequencial_romaneio, sequencial_romaneio_mestre, codigo_empresa, id_pesagem,"
        "  data_saida) VALUES (100, NULL, 1, 10, timestamp '2024-03-05 14:30:00'), (101, 100, 1, NULL, NULL),"
        "  (200, NULL, 1, NULL, NULL), (201, 200, 1, 10, NULL), (300, NULL, 1, 11, NULL), (400, NULL, 1, 12, NULL);"
        "INSERT INTO kovra_ven.pedido (sequencial_pedido, sequencial_romaneio, codigo_empresa, situacao) VALUES"
        "  (1000, 100, 1, 'A'), (1001, 101, 1, 'C'), (1002, 101, 1, 'A');"
        "INSERT INTO kovra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido) VALUES"
        "  (5000, 1000), (5001, 1000), (5002, 1001), (5003, 1002);"
        "INSERT INTO kovra_ven.item_pedido_lote (sequencial_item_pedido, numero_caixa, peso) VALUES"
        "  (5000, 'A1', 12000), (5000, 'A2', 8000), (5002, 'B1', 400), (5003, 'C1', 500);");
  }
  void TearDown() override {
    // The panel is destroyed before the base TearDown runs.
    painel.reset();
    TesteModulo::TearDown();
  }

  // Scripted answers: the password dialog, the justification, the truck-full question.
  void senha(const QString& usuario, const QString& senhaDigitada = Senha) {
    // Queues the answer for the next password dialog, so it must be called before the code that
    // opens it; the dialog is filled and OK clicked.
    dialogos->esperar("TF_Verifica_Senha").agir([=](QDialog* d) {
      auto* s = qobject_cast<TF_Verifica_Senha*>(d);
      ASSERT_NE(s, nullptr) << "expected the password dialog";
      s->Usuario->setText(usuario);
      s->Senha->setText(senhaDigitada);
      s->B_OK->click();
    });
  }
  void justificar(const QStringList& tentativas, bool confirmar = true) {
    // Copies the eight shown fields first, then types each attempt in turn and confirms it; a
    // refused attempt leaves the dialog open for the next one, e.g. Motivo19 then Motivo20.
    // Unconfirmed, the dialog is left with B_Sair after the typing.
    dialogos->esperar("TF_ExpedicaoNovoJustificativaLiberacaoCarga").agir([=, this](QDialog* d) {
      auto* j = qobject_cast<TF_ExpedicaoNovoJustificativaLiberacaoCarga*>(d);
      ASSERT_NE(j, nullptr) << "expected the justification dialog";
      ultimaJustificativa = {j->textoCampo("Código"),           j->textoCampo("Romaneio"),
                             j->textoCampo("Usuário"),          j->textoCampo("Placa do Veículo"),
                             j->textoCampo("Tara Veículo"),     j->textoCampo("Capacidade"),
                             j->textoCampo("Carregado"),        j->textoCampo("Restante")};
      for (const QString& t : tentativas) {
        j->Motivo->setPlainText(t);
        if (confirmar) j->B_Confirmar->click();
      }
      if (!confirmar) j->B_Sair->click();
    });
  }
  void responderCargaMaxima(const QString& opcao) {
    // Matched by the truck-full text; the window title must be "Mensagem".
    dialogos->esperar("TF_MensagemExpedicaoNovo", QStringLiteral("Peso da carga atingiu a Capacidade do veículo"))
        .agir([=](QDialog* d) {
      ASSERT_EQ(d->windowTitle(), "Mensagem");
      for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text() == opcao) return b->click();
      FAIL() << "no option " << opcao.toStdString();
    });
  }
  // The filter is pasted into the SQL as written; the default "true" counts every release row.
  qint64 liberacoes(const QString& filtro = "true") {
    return valorAdmin("SELECT count(*) FROM kovra_ven.log_permissao_carga_exp WHERE " + filtro).toLongLong();
  }
  // The kinds of every dialog shown so far, in the order shown.
  QStringList tipos() const {
    QStringList t;
    for (const Interacao& i : dialogos->registradas) t << i.tipo;
    return t;
  }

  QTemporaryDir pasta;
  QStringList ultimaJustificativa;
  std::unique_ptr<TF_ExpedicaoNovo> painel;
};

// 20 and 19 characters, on either side of motivoValido's threshold.
const QString Motivo20 = QStringLiteral("Carga extra do dia 1");   // 20 characters
const QString Motivo19 = QStringLiteral("Carga extra do dia ");    // 19 characters

TEST_F(Carga, FiguresOfMasterAndChildManifestsWithPlatesMatchedLoosely) {
  // The child resolves to its master, so both give the same figures: master 100, weighing 10,
  // remaining 20000 − 20900 = −900, and the plate ' abc 1d23 ' matched to vehicle ABC-1D23.
  for (qint64 r : {100, 101}) {
    const std::optional<FigurasCarga> f = lerFigurasCarga(r);
    ASSERT_TRUE(f) << r;
    EXPECT_EQ(f->sequencialRomaneio, 100) << r;
    EXPECT_EQ(f->idPesagem, 10);
    // Every label of the master and its child, the cancelled order's too.
    EXPECT_EQ(f->carregado, dec("20900")) << r;
    EXPECT_EQ(f->tara, dec("8000"));
    EXPECT_EQ(f->capacidade, dec("20000"));
    EXPECT_EQ(f->placa, "ABC-1D23");
    EXPECT_EQ(f->restante(), dec("-900"));
    EXPECT_EQ(f->percentualTolerancia, dec("5"));
  }
  // 201 is weighed but its master is not: the family has no figures and no registered weighing.
  EXPECT_FALSE(lerFigurasCarga(201));
  EXPECT_FALSE(lerFigurasCarga(200));
  EXPECT_FALSE(lerFigurasCarga(400));  // the weighing's plate is no vehicle
  // A zero tare still yields figures; it is the capacity check that refuses it.
  EXPECT_TRUE(lerFigurasCarga(300));   // zero tare, still figures
  struct Caso {
    qint64 romaneio;
    bool pesagem;
  };
  // An unknown manifest, 999, has no weighing.
  for (const Caso& c : {Caso{100, true}, Caso{101, true}, Caso{200, false}, Caso{201, false}, Caso{999, false}})
    EXPECT_EQ(possuiPesagemCadastrada(c.romaneio), c.pesagem) << c.romaneio;
}

TEST_F(Carga, StationCheckAcceptsWithinToleranceAndRefusesWithoutWeighingOrTare) {
  // Off: nothing is asked.
  EXPECT_NO_THROW(verificarCapacidadeCarga(200, dec("5"), false));
  // 20 900 loaded + 100 = 21 000 = 20 000 + 5 %: accepted without a question, also from the child.
  EXPECT_NO_THROW(verificarCapacidadeCarga(100, dec("100"), true));
  EXPECT_NO_THROW(verificarCapacidadeCarga(101, dec("100"), true));
  EXPECT_TRUE(dialogos->registradas.isEmpty());
  // No weighing for the family.
  dialogos->esperar("TF_MensagemExpedicaoNovo", MensagemCarga::SemPesagem);
  EXPECT_THROW(verificarCapacidadeCarga(201, dec("1"), true), Abortar);
  // Zero tare.
  dialogos->esperar("TF_MensagemExpedicaoNovo", MensagemCarga::TaraZero);
  EXPECT_THROW(verificarCapacidadeCarga(300, dec("1"), true), Abortar);
  ASSERT_EQ(dialogos->registradas.size(), 2);
  EXPECT_EQ(dialogos->registradas[0].texto, MensagemCarga::SemPesagem);
  EXPECT_EQ(dialogos->registradas[0].tamanhoFonte, 28);
  // The message size and multiline flag are recorded with the dialog.
  EXPECT_TRUE(dialogos->registradas[0].detalhes["multiLinha"].toBool());
  EXPECT_EQ(dialogos->registradas[1].texto,
            QStringLiteral("ATENÇÃO! A Tara do Veículo está com valor igual a Zero!\rPor favor verifique."));
  EXPECT_EQ(dialogos->registradas[1].tamanhoFonte, 28);
  // A null tolerance counts 0: 20 900 is already over 20 000.
  execAdmin("UPDATE kovra_ven.parametros SET percentual_tolerancia_carga = NULL");
  // Forgets what was shown and what was expected before the next step.
  dialogos->limpar();
  responderCargaMaxima("Voltar");
  // With no tolerance the limit is 20 000, and even 0.001 kg more than 20 900 is asked about.
  EXPECT_THROW(verificarCapacidadeCarga(100, dec("0.001"), true), Abortar);
  EXPECT_EQ(tipos(), QStringList{"TF_MensagemExpedicaoNovo"});
}

TEST_F(Carga, OverTheLimitAsksAndOnlyAReleaseLetsTheLabelGo) {
  // 101 kg over: the truck-full question; going back refuses the reading, whose transaction is
  // rolled back.
  ASSERT_TRUE(Database1().iniciarTransacao());
  executarSql("UPDATE kovra_ven.romaneio SET observacoes = 'pendente' WHERE sequencial_romaneio = 100");
  responderCargaMaxima("Voltar");
  EXPECT_THROW(verificarCapacidadeCarga(100, dec("101"), true), Abortar);
  EXPECT_FALSE(Database1().emTransacao());
  EXPECT_TRUE(valorAdmin("SELECT observacoes FROM kovra_ven.romaneio WHERE sequencial_romaneio = 100").isNull());
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].texto, QStringLiteral("Peso da carga atingiu a Capacidade do veículo"));
  EXPECT_EQ(liberacoes(), 0);

  // Releasing, but the password dialog is cancelled: refused, nothing written.
  dialogos->limpar();
  responderCargaMaxima("Liberar carga");
  // Cancelling the password dialog writes no release.
  dialogos->esperar("TF_Verifica_Senha").agir([](QDialog* d) { qobject_cast<TF_Verifica_Senha*>(d)->B_Cancela->click(); });
  EXPECT_THROW(verificarCapacidadeCarga(101, dec("101"), true), Abortar);
  EXPECT_EQ(liberacoes(), 0);

  // A correct password without the right.
  dialogos->limpar();
  responderCargaMaxima("Liberar carga");
  senha("SUP_SEM_CARGA");
  // The error names the user as typed.
  dialogos->esperar(TipoInteracao::Erro, MensagemCarga::semPermissao("SUP_SEM_CARGA"));
  EXPECT_THROW(verificarCapacidadeCarga(101, dec("101"), true), Abortar);
  EXPECT_EQ(tipos(), QStringList({"TF_MensagemExpedicaoNovo", "TF_Verifica_Senha", TipoInteracao::Erro}));
  EXPECT_EQ(dialogos->registradas.last().texto,
            QStringLiteral("ATENÇÃO! O Usuário SUP_SEM_CARGA não possui permissão para Liberação de Carga Máxima na "
                           "Expedição. Por favor verifique."));
  EXPECT_EQ(liberacoes(), 0);

  // The right user: a 19-character reason is refused, a 20-character one releases the master's
  // weighing; the label read on the child manifest goes on.
  dialogos->limpar();
  responderCargaMaxima("Liberar carga");
  senha("sup_carga");
  justificar({Motivo19, Motivo20});
  // The short-reason warning is raised from inside the justification dialog, so it is recorded
  // after it, at index 3.
  dialogos->esperar(TipoInteracao::Aviso, MensagemCarga::MotivoCurto);  // shown from inside the justification
  EXPECT_NO_THROW(verificarCapacidadeCarga(101, dec("101"), true));
  EXPECT_EQ(tipos(), QStringList({"TF_MensagemExpedicaoNovo", "TF_Verifica_Senha",
                                  "TF_ExpedicaoNovoJustificativaLiberacaoCarga", TipoInteracao::Aviso}));
  EXPECT_EQ(dialogos->registradas[3].texto, MensagemCarga::MotivoCurto);
  EXPECT_EQ(liberacoes(), 1);
  // The release belongs to master 100 and its weighing 10, with the user upper-cased although
  // typed in lower case.
  EXPECT_EQ(liberacoes("sequencial_romaneio = 100 AND id_pesagem = 10 AND usuario = 'SUP_CARGA' AND motivo_liberacao = '" +
                       Motivo20 + "' AND data_liberacao IS NOT NULL"),
            1);
  // The dialog showed the row and the figures.
  ASSERT_EQ(ultimaJustificativa.size(), 8);
  // The field names the child the check came from; its departure date is null, so nothing follows
  // the label.
  EXPECT_EQ(ultimaJustificativa[1], QStringLiteral("101 - Data Saída: "));
  EXPECT_EQ(ultimaJustificativa[2], "SUP_CARGA");
  // Figures are shown with a thousands dot and one decimal.
  EXPECT_EQ(ultimaJustificativa.mid(3), QStringList({"ABC-1D23", "8.000,0", "20.000,0", "20.900,0", "-900,0"}));

  // Released for the whole family and this weighing: no further question.
  dialogos->limpar();
  EXPECT_TRUE(possuiLiberacaoCargaMaxima(100));
  EXPECT_TRUE(possuiLiberacaoCargaMaxima(101));
  // Once released, even 5000 kg more goes through without a dialog, and asking for a release again
  // returns true without opening one.
  EXPECT_NO_THROW(verificarCapacidadeCarga(100, dec("5000"), true));
  EXPECT_TRUE(liberacaoCargaMaxima(101));
  EXPECT_TRUE(dialogos->registradas.isEmpty());

  // Weighed again: the old release no longer counts.
  execAdmin("UPDATE kovra_ven.romaneio SET id_pesagem = 13 WHERE sequencial_romaneio = 100");
  EXPECT_FALSE(possuiLiberacaoCargaMaxima(100));
  EXPECT_FALSE(possuiLiberacaoCargaMaxima(101));
  responderCargaMaxima("Voltar");
  EXPECT_THROW(verificarCapacidadeCarga(101, dec("101"), true), Abortar);
}

TEST_F(Carga, TheNotificationHoldsThePlaceholdersReplacedWhateverTheirCase) {
  // Called straight, without the capacity question; the text's mixed-case placeholders are all
  // replaced, with the figures written without a thousands separator.
  senha("SUP_CARGA");
  justificar({"Cliente pediu carga cheia hoje"});
  EXPECT_TRUE(liberacaoCargaMaxima(101));
  QSqlQuery q(admin());
  ASSERT_TRUE(q.exec("SELECT id_processo_notificacao, data_criacao = date_trunc('day', localtimestamp), usuario_criacao,"
                     " tipo, remetente, destinatario, assunto, mensagem, enviado, tabela, chave, codigo_empresa"
                     " FROM kovra.notificacao"));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toInt(), 5);
  EXPECT_TRUE(q.value(1).toBool());
  // The creator is the logged-in test user.
  EXPECT_EQ(q.value(2).toString(), "KOVRA_TESTE");
  EXPECT_EQ(q.value(3).toString(), "E");
  EXPECT_EQ(q.value(4).toString(), "notify@planta.example");
  EXPECT_EQ(q.value(5).toString(), "logistica@planta.example");
  EXPECT_EQ(q.value(6).toString(), "Carga liberada");
  EXPECT_EQ(q.value(7).toString(),
            "Placa ABC-1D23: capacidade 20000, carregado 20900, restante -900, tara 8000. Motivo: Cliente pediu carga "
            "cheia hoje");
  EXPECT_EQ(q.value(8).toInt(), 0);
  EXPECT_TRUE(q.value(9).isNull());
  // The key is the manifest passed in (the child), while the release itself is logged on the
  // master.
  EXPECT_EQ(q.value(10).toString(), "101");  // the panel's manifest, the child
  EXPECT_EQ(q.value(11).toInt(), 1);
  EXPECT_FALSE(q.next());
}

TEST_F(Carga, SenderFromTheUsersEmailOrMissing) {
  // Without the process's default sender the user's own address is used.
  execAdmin("UPDATE kovra.processo_notificacao SET remetente_default = NULL;"
            "INSERT INTO kovra_ven.entidade_email (id_entidade, email) VALUES (900, 'kovra.teste@planta.example')");
  // With no default sender, the logged user's entity e-mail is used.
  senha("SUP_CARGA");
  justificar({Motivo20});
  EXPECT_TRUE(liberacaoCargaMaxima(100));
  EXPECT_EQ(valorAdmin("SELECT remetente FROM kovra.notificacao").toString(), "kovra.teste@planta.example");

  // No sender at all: warned, the release stands, the notification is not queued, the result is
  // not a release (the label that asked is read again and finds it).
  execAdmin("DELETE FROM kovra_ven.entidade_email; DELETE FROM kovra.notificacao;"
            "DELETE FROM kovra_ven.log_permissao_carga_exp");
  dialogos->limpar();
  senha("SUP_CARGA");
  justificar({Motivo20});
  dialogos->esperar(TipoInteracao::Aviso, MensagemCarga::SemRemetente);
  // The release row is written, yet false is returned because the notification could not be
  // queued.
  EXPECT_FALSE(liberacaoCargaMaxima(100));
  EXPECT_EQ(dialogos->registradas.last().tipo, TipoInteracao::Aviso);
  EXPECT_EQ(dialogos->registradas.last().texto, MensagemCarga::SemRemetente);
  EXPECT_EQ(liberacoes(), 1);
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.notificacao").toLongLong(), 0);
  EXPECT_TRUE(possuiLiberacaoCargaMaxima(100));

  // No logistics text for the company: nothing to notify, and nothing asked about it.
  execAdmin("DELETE FROM kovra_ven.log_permissao_carga_exp;"
            "UPDATE kovra_ven.parametros SET id_auto_texto_exped_logistica = 0");
  dialogos->limpar();
  senha("SUP_CARGA");
  justificar({Motivo20});
  EXPECT_TRUE(liberacaoCargaMaxima(100));
  EXPECT_EQ(dialogos->registradas.size(), 2);
}

TEST_F(Carga, ReleaseStandsWhenTheAskingFlowRollsBackAndLeavesItsPendingWorkAlone) {
  // A client-controlled flow holds pending work on the main connection when the release is asked.
  ASSERT_TRUE(Database1().iniciarTransacao());
  executarSql("UPDATE kovra_ven.romaneio SET observacoes = 'pendente' WHERE sequencial_romaneio = 100");
  responderCargaMaxima("Liberar carga");
  senha("SUP_CARGA");
  justificar({Motivo20});
  // The release is written outside the open transaction on the main connection: the transaction
  // stays open with its update uncommitted, and rolling it back keeps the release and its
  // notification.
  EXPECT_NO_THROW(verificarCapacidadeCarga(100, dec("500"), true));
  // Nothing of the flow was committed by the release...
  EXPECT_TRUE(Database1().emTransacao());
  EXPECT_TRUE(valorAdmin("SELECT observacoes FROM kovra_ven.romaneio WHERE sequencial_romaneio = 100").isNull());
  // ... and its rollback does not undo the release nor its notification.
  Database1().desfazer();
  EXPECT_TRUE(valorAdmin("SELECT observacoes FROM kovra_ven.romaneio WHERE sequencial_romaneio = 100").isNull());
  EXPECT_EQ(liberacoes("sequencial_romaneio = 100 AND id_pesagem = 10"), 1);
  EXPECT_EQ(valorAdmin("SELECT count(*) FROM kovra.notificacao").toLongLong(), 1);
}

TEST_F(Carga, JustificationLeftWithoutConfirmingAndManifestWithoutWeighing) {
  senha("SUP_CARGA");
  // Leaving the justification without confirming gives false and logs nothing.
  justificar({Motivo20}, false);
  EXPECT_FALSE(liberacaoCargaMaxima(100));
  EXPECT_EQ(liberacoes(), 0);
  // A release needs a weighing to belong to: refused before any password is asked.
  dialogos->limpar();
  // 201's family has no weighing, so the warning comes before any password is asked.
  dialogos->esperar(TipoInteracao::Aviso, MensagemCarga::SemPesagem);
  EXPECT_FALSE(liberacaoCargaMaxima(201));
  EXPECT_EQ(tipos(), QStringList{TipoInteracao::Aviso});
  EXPECT_EQ(dialogos->registradas[0].texto, MensagemCarga::SemPesagem);
  // A weighing whose plate is no vehicle: released for the master's weighing, without figures.
  dialogos->limpar();
  senha("SUP_CARGA");
  justificar({Motivo20});
  // With no vehicle for the plate the release is still logged for weighing 12, and the plate field
  // is left empty.
  EXPECT_TRUE(liberacaoCargaMaxima(400));
  EXPECT_EQ(liberacoes("sequencial_romaneio = 400 AND id_pesagem = 12"), 1);
  EXPECT_EQ(ultimaJustificativa[3], "");
}

TEST_F(Carga, PanelButtonShownWithTheCheckAndEnabledUntilReleased) {
  // Every manifest gets today's date, shipped, place 'L' and situation 'A', so the positioning
  // below can find rows 100, 101 and 300 in the opened list.
  execAdmin("UPDATE kovra_ven.romaneio SET data = localtimestamp, expedido = 1, local_expedicao = 'L',"
            " situacao_romaneio = 'A'");
  painel = std::make_unique<TF_ExpedicaoNovo>();
  painel->CB_Concluido->setChecked(true);
  painel->iniciar();
  ASSERT_FALSE(painel->B_LiberarCarga->isHidden());
  EXPECT_TRUE(painel->LiberarCarga1->isVisible());
  EXPECT_EQ(painel->B_LiberarCarga->text(), "&Liberar Carga");
  // Finds the row of a manifest sequence, makes it current, and checks the panel followed.
  auto posicionar = [&](qint64 seq) {
    for (int i = 0; i < painel->Q_Romaneio->quantidade(); ++i)
      if (painel->Q_Romaneio->campo(i, "SEQUENCIAL_ROMANEIO").toLongLong() == seq)
        painel->Grid->selectionModel()->setCurrentIndex(painel->Grid->model()->index(i, 0),
                                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(painel->romaneioAtual(), seq);
  };
  posicionar(101);
  EXPECT_TRUE(painel->B_LiberarCarga->isEnabled());
  EXPECT_TRUE(painel->possuiPesagemCadastrada());
  EXPECT_FALSE(painel->possuiLiberacaoCargaMaxima());
  senha("SUP_CARGA");
  justificar({Motivo20});
  // Clicked on the child, the release is logged on master 100.
  painel->B_LiberarCarga->click();
  EXPECT_EQ(liberacoes("sequencial_romaneio = 100 AND id_pesagem = 10"), 1);
  // The list was reopened on its first row; the released family's rows disable the button.
  EXPECT_EQ(painel->Q_Romaneio->registroAtual(), 0);
  posicionar(100);
  EXPECT_FALSE(painel->B_LiberarCarga->isEnabled());
  posicionar(300);
  EXPECT_TRUE(painel->B_LiberarCarga->isEnabled());

  // With the check off the operation is not offered.
  execAdmin("UPDATE kovra.config_kovra SET utiliza_validacao_carga_exped = 0");
  // A new panel with the check off hides the button, the menu action and its separator.
  painel = std::make_unique<TF_ExpedicaoNovo>();
  painel->iniciar();
  EXPECT_TRUE(painel->B_LiberarCarga->isHidden());
  EXPECT_FALSE(painel->LiberarCarga1->isVisible());
  EXPECT_FALSE(painel->SeparadorLiberarCarga->isVisible());
}

}  // namespace
