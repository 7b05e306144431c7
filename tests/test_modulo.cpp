// Module boundary: load, DBSync, opening the panel and LibExit.
#include <QSqlQuery>

#include "foundation/Dados.h"
#include "module/Modulo.h"
#include "foundation/U_Datamodule_Library.h"
#include "forms/U_Erro.h"
#include "panel/U_ExpedicaoNovo.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

namespace {
// Writes one session row per pair: name, text value and a running n_value that starts at 0. The
// statement is prepared again for each row on the same query. ASSERT_TRUE inside a void helper
// returns only from the helper, so a failed insert skips the remaining rows but does not end the
// calling test.
void gravarSessao(const QList<QPair<QString, QString>>& linhas) {
  QSqlQuery q(conexaoHost());
  int n = 0;
  for (const auto& [nome, valor] : linhas) {
    q.prepare(QStringLiteral("INSERT INTO kovra.kovra_session (name, c_value, n_value) VALUES (?, ?, ?)"));
    q.addBindValue(nome);
    q.addBindValue(valor);
    q.addBindValue(n++);
    ASSERT_TRUE(q.exec());
  }
}
}  // namespace

// Adds nothing to TesteModulo, so every TEST_F(Modulo, ...) gets the shared module setup and
// teardown.
class Modulo : public TesteModulo {};

TEST_F(Modulo, DBSyncReadsAndDeletesTheSessionParameters) {
  // Three names carry the "*BDE*" prefix and one does not. Every occurrence of the prefix is
  // stripped, so "*BDE*DEFAULT *BDE*COMPANY" with value "2" becomes "DEFAULT COMPANY=2". "OTHER"
  // is neither read nor deleted.
  gravarSessao({{"*BDE*SERVER NAME", "srv:5432/plant"},
                {"*BDE*LANGUAGE", "3"},
                {"*BDE*DEFAULT *BDE*COMPANY", "2"},
                {"OTHER", "kept"}});
  sincronizarBanco(ConexaoHost);
  // The expected list follows the order the rows were written, n_value 0, 1 and 2.
  EXPECT_EQ(Database1().parametros(),
            QStringList({"SERVER NAME=srv:5432/plant", "LANGUAGE=3", "DEFAULT COMPANY=2"}));
  // The LANGUAGE=3 parameter becomes the active language.
  EXPECT_EQ(idiomaAtivo(), 3);
  QSqlQuery q(conexaoHost());
  q.exec("SELECT name FROM kovra.kovra_session ORDER BY name");
  QStringList restantes;
  while (q.next()) restantes << q.value(0).toString();
  // Only the rows that were read are deleted, so "OTHER" is the single name left.
  EXPECT_EQ(restantes, QStringList({"OTHER"}));

  // A second DBSync without new rows: empty list, language 1.
  sincronizarBanco(ConexaoHost);
  // With no prefixed rows left, DBSync empties the parameter list rather than keeping the previous
  // one.
  EXPECT_TRUE(Database1().parametros().isEmpty());
  // With no LANGUAGE parameter, the active language falls back to 1 instead of staying at 3.
  EXPECT_EQ(idiomaAtivo(), 1);
  // Removes "OTHER" so later tests start from an empty session table.
  executarSql("DELETE FROM kovra.kovra_session");
}

TEST(ModuloIdioma, LanguageParameter) {
  // Empty, non-numeric and fractional text all give language 1; surrounding spaces are tolerated,
  // so " 3 " gives 3.
  const QList<QPair<QString, int>> casos = {{"", 1}, {"abc", 1}, {"2", 2}, {" 3 ", 3}, {"1.5", 1}};
  for (const auto& [valor, esperado] : casos) EXPECT_EQ(idiomaDoParametro(valor), esperado) << valor.toStdString();
}

// Exactly three hours either way is accepted and one millisecond more is refused, so both bounds
// are inclusive at millisecond precision.
TEST(ModuloRelogio, BothBoundsInclusive) {
  const QDateTime s(QDate(2026, 12, 15), QTime(12, 0));
  EXPECT_TRUE(relogiosConferem(s, s));
  EXPECT_TRUE(relogiosConferem(s, s.addSecs(3 * 3600)));
  EXPECT_TRUE(relogiosConferem(s, s.addSecs(-3 * 3600)));
  EXPECT_FALSE(relogiosConferem(s, s.addMSecs(3 * 3600 * 1000 + 1)));
  EXPECT_FALSE(relogiosConferem(s, s.addMSecs(-3 * 3600 * 1000 - 1)));
}

TEST_F(Modulo, ModalPanelOpensAtExactlyAnEighthOfADay) {
  QDateTime servidor;
  // The workstation three hours behind the server: the server is read first, so a second that
  // ticks before this read only brings the clocks closer.
  definirRelogioLocal([&] {
    // The server clock is read first and the local clock is set exactly three hours behind it, the
    // inclusive bound checked above.
    servidor = DataHoraServidor();
    return servidor.addSecs(-3 * 3600);
  });
  // Queues the expected panel dialog; the modal call returns only after that dialog has been
  // recorded and closed.
  dialogos->esperar("TF_ExpedicaoNovo");
  Ex_F_ExpedicaoNovo(nullptr, true);
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].tipo, "TF_ExpedicaoNovo");
  EXPECT_EQ(dialogos->registradas[0].titulo, "Expedição");
  // The modal panel is gone, and so is the reference to it.
  EXPECT_EQ(F_ExpedicaoNovo(), nullptr);
}

TEST_F(Modulo, ModalPanelRefusedWhenTheClocksDiffer) {
  // The local clock runs three hours and two seconds ahead, just past the bound, so the panel must
  // refuse to open.
  definirRelogioLocal([] { return DataHoraServidor().addSecs(3 * 3600 + 2); });
  dialogos->esperar(TipoInteracao::Aviso, "Data/hora do servidor é muito diferente do computador local.");
  Ex_F_ExpedicaoNovo(nullptr, true);
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].tipo, TipoInteracao::Aviso);
  EXPECT_EQ(dialogos->registradas[0].texto, "Data/hora do servidor é muito diferente do computador local.");
  // A refused modal panel leaves no reference behind.
  EXPECT_EQ(F_ExpedicaoNovo(), nullptr);
}

TEST_F(Modulo, NonModalPanelsIgnoreTheClockAndTheNewestIsReferenced) {
  // Five days of drift would fail the clock check, so opening without any dialog shows that
  // non-modal panels skip it.
  definirRelogioLocal([] { return QDateTime::currentDateTime().addDays(5); });
  Ex_F_ExpedicaoNovo(nullptr, false);
  // Each non-modal call creates a new panel, and F_ExpedicaoNovo returns the most recently opened
  // one.
  TF_ExpedicaoNovo* primeiro = F_ExpedicaoNovo();
  Ex_F_ExpedicaoNovo(nullptr, false);
  TF_ExpedicaoNovo* segundo = F_ExpedicaoNovo();
  ASSERT_NE(primeiro, nullptr);
  ASSERT_NE(segundo, nullptr);
  EXPECT_NE(primeiro, segundo);
  EXPECT_TRUE(primeiro->isVisible());
  EXPECT_TRUE(segundo->isVisible());
  EXPECT_TRUE(dialogos->registradas.isEmpty());
  // LibExit with the panels open does not crash, and the host's connection stays usable.
  LibExit();
  EXPECT_STREQ(KovraUltimoErro(), "");
  QSqlQuery q(conexaoHost());
  ASSERT_TRUE(q.exec("SELECT 1"));
  ASSERT_TRUE(q.next());
}

// A plain TEST with no fixture, so the module is loaded and released only by the two calls below.
TEST(ModuloCicloVida, ObjectsCreatedAndDestroyedInOrder) {
  QStringList passos;
  definirObservadorCicloVida([&](const QString& p) { passos << p; });
  carregarModulo();
  liberarModulo();
  // The observer captures the local list by reference and is cleared before that list goes out of
  // scope.
  definirObservadorCicloVida(nullptr);
  // Objects are destroyed in the same order they were created, not in reverse.
  EXPECT_EQ(passos, QStringList({"criar F_PesquisaGlobal", "criar F_PesquisaGlobal2", "criar F_PesquisaGlobal5",
                                 "criar F_PesquisaGlobal5Report", "criar F_Erro", "criar DataModule_Library",
                                 "destruir F_PesquisaGlobal", "destruir F_PesquisaGlobal2",
                                 "destruir F_PesquisaGlobal5", "destruir F_PesquisaGlobal5Report",
                                 "destruir F_Erro", "destruir DataModule_Library"}));
  // After release, the global accessors return null instead of dangling pointers.
  EXPECT_EQ(DataModule_Library(), nullptr);
  EXPECT_EQ(F_Erro(), nullptr);
}

TEST_F(Modulo, ShortDateFormatAndHostConnectionAfterLibExit) {
  EXPECT_EQ(formatoDataCurta(), "dd/mm/yyyy");
  LibExit();
  // The second argument, false, looks the connection up without opening it, so this checks that
  // LibExit left the host's connection open.
  EXPECT_TRUE(QSqlDatabase::database(ConexaoHost, false).isOpen());
  QSqlQuery q(conexaoHost());
  ASSERT_TRUE(q.exec("SELECT kovra.pkg_kovra__get_empresa()"));
  ASSERT_TRUE(q.next());
  // The host connection still answers a server function, which returns company 1.
  EXPECT_EQ(q.value(0).toInt(), 1);
}
