#pragma once
// TF_ExpedicaoNovoRelatorio ("Relatório Expedição"): the shipping report of the manifests chosen
// on the shipping panel (its clausula_in), with the family and group filters and the two options,
// shown in the preview ("&Visualiza"), sent to the printer ("&Imprime") or exported as PDF from
// the preview.
//
// The filters reach the queries through the session's value list KOVRA.CLAUSULA_IN (key 8
// families, key 9 groups) and the manifests as a bound list of integers; everything the report
// prints is read in one read-only snapshot, so the lines, the summaries and the totals agree.
#include <QList>
#include <QPointer>
#include <QString>

#include "forms/U_Print_Form.h"
#include "panel/RelatorioExpedicao.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kovra {

class TF_ExpedicaoNovo;

// The codes typed in a filter field, one per line; blank lines are skipped. A line that is not an
// integer raises the conversion error ("'x' não é um valor inteiro válido.").
QList<qint64> codigosFiltro(const QString& texto);
// The manifest numbers of the panel's value list ("12,15,17"); anything but integers separated by
// commas raises an error, so the list can only ever reach the database as numbers.
QList<qint64> romaneiosDaClausula(const QString& clausulaIn);

namespace MensagemRelatorio {
inline const QString InformeFamilia = QStringLiteral("Atenção! Informe a Família");
inline const QString SemDados = QStringLiteral("Não há dados para imprimir nos romaneios selecionados.");
}  // namespace MensagemRelatorio

class TF_ExpedicaoNovoRelatorio : public TF_Print_Form {
  Q_OBJECT
 public:
  // The report of `painel`'s selection (the newest panel when null).
  explicit TF_ExpedicaoNovoRelatorio(TF_ExpedicaoNovo* painel = nullptr, QWidget* pai = nullptr);

  // The manifest query's designed statement; each run appends its own condition to a copy.
  QString v_sql_relatorio;

  QPlainTextEdit* MemoFamilia = nullptr;
  QPushButton* btnFamilia = nullptr;
  QLabel* lblFamilia = nullptr;
  QPlainTextEdit* MemoGrupo = nullptr;
  QPushButton* btngrupo = nullptr;
  QLabel* lblGrupo = nullptr;
  QCheckBox* CheckBox1 = nullptr;                   // "Imprime Critério Expedição"
  QCheckBox* ckbImprimeLinhasObservacao = nullptr;  // "Imprime Linhas para Observação por Pedido"

  // btnFamilia or F3 in MemoFamilia: the multiple-selection search over the families.
  void pesquisarFamilia();
  // Leaving MemoFamilia: its label, and an empty family empties the groups.
  void rotuloFamilia();
  // btngrupo or F3 in MemoGrupo: the groups of the typed families.
  void pesquisarGrupo();
  // Leaving MemoGrupo: its label.
  void rotuloGrupo();

  // "&Visualiza" and "&Imprime" (under the base's guard).
  void B_VisualizaClick() override;
  void B_ImprimeClick() override;

  // The run without the output: writes the filter rows, reads every manifest, line, criterion and
  // summary in one read-only snapshot. Shows "no data" and stops when no manifest is left.
  DadosRelatorioExpedicao prepararDados();
  // prepararDados() laid out as the A4 report.
  Relatorio prepararRelatorio();

  bool FormKeyPress(QWidget* foco, QKeyEvent* e) override;

 protected:
  bool eventFilter(QObject* alvo, QEvent* e) override;

 private:
  void gravarFiltros(const QList<qint64>& familias, const QList<qint64>& grupos);
  QString cabecalhoFiltro(int chave, bool filtrado, const QString& todos);
  QVector<RomaneioRelatorioExpedicao> lerRomaneios(const QList<qint64>& romaneios, bool filtrarFamilia,
                                                   bool filtrarGrupo, QString& usuario);
  TF_ExpedicaoNovo* painel() const;
  QPointer<TF_ExpedicaoNovo> m_painel;
  QImage m_logotipo;
  bool m_logotipoLido = false;
};

}  // namespace kovra
