// The physical stock consultation: which units count, groups, totals and formats.
#include <gtest/gtest.h>

#include "forms/U_ConsultaEstoqueFisico.h"
#include "tests/support/BancoTeste.h"

using namespace kovra;
using namespace kovra::teste;

namespace {

// Seeds warehouses, products, one chamber, one address and eleven stock units, then opens the
// physical stock consultation for warehouse 10 and product 500 at a base date. The tests check the
// tree, which groups units by chamber, then address, then production date with box counts and
// weights, and the labels, the grand total, the report and the entry point's product check.
class ConsultaEstoque : public TesteModulo {
 protected:
  void SetUp() override {
    TesteModulo::SetUp();
    // Only ids 9000 to 9100 are deleted and the reference rows use ON CONFLICT DO NOTHING, so
    // reruns never collide with earlier seeds.
    execAdmin(
        "DELETE FROM kovra_pcp.lote_entrada WHERE id_lote_entrada BETWEEN 9000 AND 9100;"
        "INSERT INTO kovra_mat.almoxarifado (codigo_empresa, codigo_almoxarifado, nome) VALUES (1, 10, 'CÂMARAS'),"
        " (1, 11, 'OUTRO') ON CONFLICT DO NOTHING;"
        "INSERT INTO kovra_ven.produto (sequencial_produto, codigo_produto, descricao) VALUES"
        " (500, 1001, 'DIANTEIRO ' || repeat('A', 200)), (501, 1002, 'TRASEIRO') ON CONFLICT DO NOTHING;"
        "INSERT INTO kovra_mat.camara (id_camara, numero_camara, descricao) VALUES (1, '01', 'RESFRIADOS')"
        " ON CONFLICT DO NOTHING;"
        "INSERT INTO kovra_mat.endereco_almoxarifado (id_endereco_almoxarifado, descricao) VALUES (7, 'RUA A')"
        " ON CONFLICT DO NOTHING;");
    // id, company, product, warehouse, chamber, address, production, labelled, weight, cancelled, shipped
    const char* linhas[] = {
        "9001, 1, 500, 10, 1, 7, '2026-12-01', '2026-12-02 08:00', 20.500, 0, 0",
        "9002, 1, 500, 10, 1, 7, '2026-12-01', '2026-12-02 09:00', 20.500, 0, 0",
        "9003, 1, 500, 10, 1, 7, '2026-12-03', '2026-12-03 10:00', 1000.125, 0, 0",
        "9004, 1, 500, 10, 1, NULL, '2026-12-03', '2026-12-04 10:00', 5, 0, 0",
        "9005, 1, 500, 10, NULL, NULL, '2026-12-05', '2026-12-10 10:00', 7.75, NULL, NULL",
        "9006, 1, 500, 10, 1, 7, '2026-12-01', '2026-12-02 08:00', 50, 1, 0",      // cancelled
        "9007, 1, 500, 10, 1, 7, '2026-12-01', '2026-12-02 08:00', 50, 0, 1",      // shipped
        "9008, 1, 500, 10, 1, 7, '2026-12-01', '2026-12-10 10:00:01', 50, 0, 0",   // after the base date
        "9009, 1, 501, 10, 1, 7, '2026-12-01', '2026-12-02 08:00', 50, 0, 0",      // other product
        "9010, 1, 500, 11, 1, 7, '2026-12-01', '2026-12-02 08:00', 50, 0, 0",      // other warehouse
        "9011, 2, 500, 10, 1, 7, '2026-12-01', '2026-12-02 08:00', 50, 0, 0",      // other company
    };
    // Each row's first field is its id: the unit gets SIF code 1234 and box number 'CX' plus that
    // id, which is why the dates and codes show up in the leaf rows.
    for (const char* l : linhas)
      execAdmin(QStringLiteral("INSERT INTO kovra_pcp.lote_entrada (id_lote_entrada, codigo_empresa, sequencial_produto,"
                               " codigo_almoxarifado, id_camara, id_endereco_almoxarifado, data_producao, data_etiqueta,"
                               " peso, cancelado, expedido, codigo_sif, numero_caixa) VALUES (%1, '1234', 'CX' || %2)")
                    .arg(QLatin1String(l), QString::fromLatin1(l).section(',', 0, 0)));
  }
};

// Reads the four visible columns of a row: group label, SIF code, box count and weight.
QStringList textos(QTreeWidgetItem* i) {
  QStringList r;
  for (int c = 0; c < 4; ++c) r << i->text(c);
  return r;
}

}  // namespace

TEST_F(ConsultaEstoque, GroupsTotalsAndFormats) {
  TF_ConsultaEstoqueFisico f;
  // At 10:00 sharp unit 9005, labelled at that exact time, still counts, while 9008, one second
  // later, does not.
  f.dataBase = QDateTime(QDate(2026, 12, 10), QTime(10, 0));
  f.almoxarifado = 10;
  f.produto = 500;
  f.consultar();
  EXPECT_EQ(f.L_Almoxarifado->text(), "Almoxarifado: 10 - CÂMARAS");
  EXPECT_EQ(f.L_Produto->text(), "Produto: 1001 - DIANTEIRO " + QString(140, 'A'));
  EXPECT_EQ(f.L_DataBase->text(), "Data Base: 10/12/2026");

  // Units 9001 to 9004 have chamber 1, and 9005 has none, so there are two top-level groups. A
  // NULL cancelled or shipped flag still counts.
  ASSERT_EQ(f.Arvore->topLevelItemCount(), 2);
  QTreeWidgetItem* c1 = f.Arvore->topLevelItem(0);
  // Worked total: 20.5 + 20.5 + 1000.125 + 5 = 1046.125 over four boxes, in Brazilian number
  // format.
  EXPECT_EQ(textos(c1), QStringList({"01 - RESFRIADOS", "", "4", "1.046,125"}));
  ASSERT_EQ(c1->childCount(), 2);
  EXPECT_EQ(textos(c1->child(0)), QStringList({"NENHUM", "", "1", "5,000"}));
  QTreeWidgetItem* rua = c1->child(1);
  EXPECT_EQ(textos(rua), QStringList({"RUA A", "", "3", "1.041,125"}));
  ASSERT_EQ(rua->childCount(), 2);
  EXPECT_EQ(textos(rua->child(0)), QStringList({"01/12/2026", "1234", "2", "41,000"}));
  EXPECT_EQ(textos(rua->child(1)), QStringList({"03/12/2026", "1234", "1", "1.000,125"}));
  // Unit 9005 alone: no chamber, 7.75 kg.
  EXPECT_EQ(textos(f.Arvore->topLevelItem(1)), QStringList({"NENHUMA", "", "1", "7,750"}));
  // Grand total: 1046.125 + 7.75 = 1053.875 over five boxes.
  EXPECT_EQ(f.L_Total->text(), "Total   CX: 5   KG: 1.053,875");

  // The same as a report: one page with the grand total.
  const Relatorio r = f.relatorio();
  // The same consultation as a report fits on one page and carries exactly one summary band.
  EXPECT_EQ(r.quantidadePaginas(), 1);
  EXPECT_EQ(std::count_if(r.corpo.begin(), r.corpo.end(),
                          [](const BandaRelatorio& b) { return b.tipo == BandaRelatorio::Tipo::Sumario; }),
            1);
}

TEST_F(ConsultaEstoque, NeedsAProduct) {
  dialogos->esperar(TipoInteracao::Aviso,
                    "Atenção! É necessário selecionar um produto para efetuar a consulta!");
  // A blank product code raises the warning and aborts before any form opens.
  EXPECT_THROW(abrirConsultaEstoqueFisico("  ", 10), Abortar);
  EXPECT_EQ(dialogos->textos(), QStringList({"Atenção! É necessário selecionar um produto para efetuar a consulta!"}));

  dialogos->limpar();
  int itens = -1;
  dialogos->esperar("TF_ConsultaEstoqueFisico").agir([&](QDialog* d) {
    auto* f = static_cast<TF_ConsultaEstoqueFisico*>(d);
    itens = f->Arvore->topLevelItemCount();
    EXPECT_EQ(f->produto.toLongLong(), 500);
  });
  abrirConsultaEstoqueFisico("1001", 10);
  ASSERT_EQ(dialogos->registradas.size(), 1);
  EXPECT_EQ(dialogos->registradas[0].tipo, "TF_ConsultaEstoqueFisico");
  EXPECT_EQ(dialogos->registradas[0].titulo, "Consulta Estoque Físico");
  // The form runs with the server's current time as its base date, so every seeded label counts
  // and unit 9008 falls into chamber 1, leaving two groups.
  EXPECT_EQ(itens, 2);  // the server's time is after every label

  // A code that is not a number finds no product (and no stock), without a database error.
  dialogos->limpar();
  dialogos->esperar("TF_ConsultaEstoqueFisico").agir([&](QDialog* d) { itens = static_cast<TF_ConsultaEstoqueFisico*>(d)->Arvore->topLevelItemCount(); });
  // The quote makes the code non-numeric, so the form opens with an empty tree and no database
  // error.
  abrirConsultaEstoqueFisico("10'01", 10);
  EXPECT_EQ(itens, 0);
}
