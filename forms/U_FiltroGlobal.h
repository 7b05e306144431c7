#pragma once
// The filter dialog of the lists (caption "Filtro"): builds a selection criterion and an
// ordering over the fields of the list's query and returns the filtered statement.
//
// The criterion is free text the user may also type; the buttons write into it the chosen field
// (quoted), an operator and a value made safe for its field: text in single quotes with quotes
// doubled, dates checked and written with TO_DATE, numbers checked. Statements built from the
// criterion only ever run read-only as the role kovra_filtro (emTransacaoSomenteLeitura), and a
// typed criterion that calls a function not known to only read is refused before it runs
// (forms/CriterioFiltro.h), so a criterion can read but never change anything nor act on another
// session.
#include <QCheckBox>
#include <QListWidget>
#include <QMetaType>
#include <QPlainTextEdit>
#include <optional>

#include "forms/U_Filter.h"
#include "foundation/Dados.h"

namespace kovra {

// A field name as it goes into SQL: in double quotes, quotes doubled.
QString campoCitado(const QString& nomeReal);
// Text typed for a LIKE pattern: quotes doubled, and %, _ and \ escaped.
QString textoPadraoLike(const QString& valor);

class TF_FiltroGlobal : public TFilter {
  Q_OBJECT
 public:
  explicit TF_FiltroGlobal(QWidget* pai = nullptr);

  static inline const QString MarcaOrderBy = QStringLiteral("/* Clausula ORDER BY */");

  // Prepares the dialog: the initial statement of the filter query and its parameters, the
  // statement the list shows now (the answer of "&Cancela"), the last criterion, ordering and
  // extra condition. Reads the query's fields (read-only).
  void preparar(const QString& sqlInicial, const QHash<QString, QVariant>& parametros, const QString& sqlAtual,
                const QString& criterio, const QString& ordem, const QString& condicaoExtra,
                const QString& nomeBanco = BancoDados::NomeBanco);

  struct Campo {
    QString nome;  // as the database has it
    QMetaType tipo;
  };
  QVector<Campo> campos;

  QListWidget* ListaCampos = nullptr;
  QListWidget* ListaOrdem = nullptr;
  QPlainTextEdit* E_Criterio = nullptr;
  QCheckBox* CK_Decrescente = nullptr;
  QPushButton *B_Igual = nullptr, *B_Diferente = nullptr, *B_Menor = nullptr, *B_Maior = nullptr,
              *B_MenorIgual = nullptr, *B_MaiorIgual = nullptr, *B_Periodo = nullptr;
  QPushButton *B_IniciadoPor = nullptr, *B_Contendo = nullptr, *B_FinalizadoPor = nullptr;
  QPushButton *B_E = nullptr, *B_OU = nullptr, *B_AbreParentese = nullptr, *B_FechaParentese = nullptr;
  QPushButton *B_Limpar = nullptr, *B_Restaurar = nullptr, *B_Adiciona = nullptr, *B_Remove = nullptr;

  // The answer: the statement for the list, with the criterion and ordering that built it.
  QString resultado;
  QString criterio() const { return E_Criterio->toPlainText().trimmed(); }
  QString ordem() const;

  // Button actions.
  void operador(const QString& op, const QString& titulo);
  void periodo();
  enum class Padrao { IniciadoPor, Contendo, FinalizadoPor };
  void padrao(Padrao p);
  void acrescentar(const QString& texto);
  void adicionaOrdem();
  void removeOrdem();
  void B_OKClick() override;
  void B_CancelaClick() override;

  // The SQL literal of a typed value for a field of type `tipo`; nothing (and the message to
  // show) when the value is not valid for the field.
  static std::optional<QString> literal(const QString& valor, QMetaType tipo, QString* mensagem);
  // The statements of the dialog (plain functions).
  static QString criterioCompleto(const QString& criterio, const QString& condicaoExtra);
  static QString sqlTeste(const QString& sql, const QString& criterio, const QString& ordem);
  static QString sqlResultado(const QString& sql, const QString& criterio, const QString& ordem);

 private:
  const Campo* campoEscolhido() const;
  QString m_sqlInicial, m_sqlAtual, m_criterioInicial, m_condicaoExtra, m_nomeBanco;
  QHash<QString, QVariant> m_parametros;
};

}  // namespace kovra
