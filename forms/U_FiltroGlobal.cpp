/*
 * Builds a selection criterion and an ordering over the columns of a given query and returns the
 * wrapped statement. preparar must run first. It reads the column names and types with a query
 * that returns no rows, then splits them between ListaCampos and ListaOrdem, taking the previous
 * ordering text into account. The operator buttons append text to E_Criterio through acrescentar,
 * using literal, campoCitado and textoPadraoLike to build each value. B_OKClick refuses forbidden
 * functions, test-runs the statement read-only and only then sets resultado and accepts; Cancela
 * restores the statement the list already had.
 */
#include "forms/U_FiltroGlobal.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>

#include "forms/CriterioFiltro.h"
#include "forms/Formatacao.h"
#include "foundation/Erros.h"

namespace kovra {

namespace {

// An invalid meta type counts as text, so a column of unknown type gets a quoted literal instead
// of a number check.
bool ehTexto(QMetaType t) { return t.id() == QMetaType::QString || t.id() == QMetaType::QChar || !t.isValid(); }
// Dates, date-times and times all go through lerData in literal.
bool ehData(QMetaType t) {
  return t.id() == QMetaType::QDate || t.id() == QMetaType::QDateTime || t.id() == QMetaType::QTime;
}

const QString MsgSemCampo = QStringLiteral("Selecione um campo disponível!");
const QString MsgNenhumCampo = QStringLiteral("Nenhum campo foi selecionado !");
const QString MsgDataInvalida = QStringLiteral("Data Inválida!\n\rEstilo válido : DD/MM/AAAA");
const QString MsgNumeroInvalido = QStringLiteral("Número Inválido!\n\rEstilo válido : 1.234,56");
const QString MsgErroFiltro = QStringLiteral("Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r");

}  // namespace

// Example: my"col becomes "my""col".
QString campoCitado(const QString& nomeReal) {
  QString n = nomeReal;
  n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + n + QLatin1Char('"');
}

// The backslash is doubled first, because otherwise the escapes added by the later steps would be
// doubled too. Example: 50%_O'x becomes 50\%\_O''x, ready to sit inside single quotes.
QString textoPadraoLike(const QString& valor) {
  QString v = valor;
  v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  v.replace(QLatin1Char('%'), QStringLiteral("\\%"));
  v.replace(QLatin1Char('_'), QStringLiteral("\\_"));
  v.replace(QLatin1Char('\''), QStringLiteral("''"));
  return v;
}

// Grid layout: the field list spans both rows of column 0, the criterion box sits on row 0 and the
// ordering box on row 1, each across columns 1 and 2.
TF_FiltroGlobal::TF_FiltroGlobal(QWidget* pai) : TFilter(pai) {
  setObjectName(QStringLiteral("F_FiltroGlobal"));
  setWindowTitle(QStringLiteral("Filtro"));
  resize(720, 480);
  auto grade = new QGridLayout(corpo());

  auto caixaCampos = new QGroupBox(QStringLiteral("Campos"), corpo());
  auto lc = new QVBoxLayout(caixaCampos);
  ListaCampos = new QListWidget(caixaCampos);
  ListaCampos->setObjectName(QStringLiteral("ListaCampos"));
  lc->addWidget(ListaCampos);
  grade->addWidget(caixaCampos, 0, 0, 2, 1);

  auto caixaCriterio = new QGroupBox(QStringLiteral("Critério de Seleção"), corpo());
  auto lcr = new QVBoxLayout(caixaCriterio);
  auto botoes = new QGridLayout;
  // These buttons are not auto-default either, so Enter in the dialog still reaches FormKeyPress.
  auto botao = [&](const QString& nome, const QString& texto, int l, int c) {
    auto b = new QPushButton(texto, caixaCriterio);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    botoes->addWidget(b, l, c);
    return b;
  };
  B_Igual = botao(QStringLiteral("B_Igual"), QStringLiteral("="), 0, 0);
  B_Diferente = botao(QStringLiteral("B_Diferente"), QStringLiteral("<>"), 0, 1);
  B_Menor = botao(QStringLiteral("B_Menor"), QStringLiteral("<"), 0, 2);
  B_Maior = botao(QStringLiteral("B_Maior"), QStringLiteral(">"), 0, 3);
  B_MenorIgual = botao(QStringLiteral("B_MenorIgual"), QStringLiteral("<="), 0, 4);
  B_MaiorIgual = botao(QStringLiteral("B_MaiorIgual"), QStringLiteral(">="), 0, 5);
  B_Periodo = botao(QStringLiteral("B_Periodo"), QStringLiteral("Período"), 0, 6);
  B_IniciadoPor = botao(QStringLiteral("B_IniciadoPor"), QStringLiteral("Iniciado por"), 1, 0);
  B_Contendo = botao(QStringLiteral("B_Contendo"), QStringLiteral("Contendo"), 1, 1);
  B_FinalizadoPor = botao(QStringLiteral("B_FinalizadoPor"), QStringLiteral("Finalizado por"), 1, 2);
  B_E = botao(QStringLiteral("B_E"), QStringLiteral("E"), 1, 3);
  B_OU = botao(QStringLiteral("B_OU"), QStringLiteral("OU"), 1, 4);
  B_AbreParentese = botao(QStringLiteral("B_AbreParentese"), QStringLiteral("("), 1, 5);
  B_FechaParentese = botao(QStringLiteral("B_FechaParentese"), QStringLiteral(")"), 1, 6);
  lcr->addLayout(botoes);
  E_Criterio = new QPlainTextEdit(caixaCriterio);
  E_Criterio->setObjectName(QStringLiteral("E_Criterio"));
  lcr->addWidget(E_Criterio, 1);
  auto lb = new QHBoxLayout;
  B_Limpar = new QPushButton(QStringLiteral("&Limpar"), caixaCriterio);
  B_Restaurar = new QPushButton(QStringLiteral("&Restaurar"), caixaCriterio);
  B_Limpar->setAutoDefault(false);
  B_Restaurar->setAutoDefault(false);
  lb->addStretch();
  lb->addWidget(B_Limpar);
  lb->addWidget(B_Restaurar);
  lcr->addLayout(lb);
  grade->addWidget(caixaCriterio, 0, 1, 1, 2);

  auto caixaOrdem = new QGroupBox(QStringLiteral("Ordenação"), corpo());
  auto lo = new QHBoxLayout(caixaOrdem);
  auto lob = new QVBoxLayout;
  B_Adiciona = new QPushButton(QStringLiteral("&Adiciona >>"), caixaOrdem);
  B_Remove = new QPushButton(QStringLiteral("<< &Remove"), caixaOrdem);
  B_Adiciona->setAutoDefault(false);
  B_Remove->setAutoDefault(false);
  CK_Decrescente = new QCheckBox(QStringLiteral("Decrescente"), caixaOrdem);
  lob->addWidget(B_Adiciona);
  lob->addWidget(B_Remove);
  lob->addWidget(CK_Decrescente);
  lob->addStretch();
  lo->addLayout(lob);
  ListaOrdem = new QListWidget(caixaOrdem);
  ListaOrdem->setObjectName(QStringLiteral("ListaOrdem"));
  lo->addWidget(ListaOrdem, 1);
  grade->addWidget(caixaOrdem, 1, 1, 1, 2);
  grade->setColumnStretch(1, 1);

  // Each action runs inside protegido, so a refusal thrown by abortar or a failed value ends only
  // that click.
  auto ligar = [this](QPushButton* b, std::function<void()> f) {
    connect(b, &QPushButton::clicked, this, [f] { protegido(f); });
  };
  ligar(B_Igual, [this] { operador(QStringLiteral("="), QStringLiteral("Valor igual a")); });
  ligar(B_Diferente, [this] { operador(QStringLiteral("<>"), QStringLiteral("Diferente de")); });
  ligar(B_Menor, [this] { operador(QStringLiteral("<"), QStringLiteral("Menor que")); });
  ligar(B_Maior, [this] { operador(QStringLiteral(">"), QStringLiteral("Maior que")); });
  ligar(B_MenorIgual, [this] { operador(QStringLiteral("<="), QStringLiteral("Menor ou igual a")); });
  ligar(B_MaiorIgual, [this] { operador(QStringLiteral(">="), QStringLiteral("Maior ou igual a")); });
  ligar(B_Periodo, [this] { periodo(); });
  ligar(B_IniciadoPor, [this] { padrao(Padrao::IniciadoPor); });
  ligar(B_Contendo, [this] { padrao(Padrao::Contendo); });
  ligar(B_FinalizadoPor, [this] { padrao(Padrao::FinalizadoPor); });
  ligar(B_E, [this] { acrescentar(QStringLiteral(" AND ")); });
  ligar(B_OU, [this] { acrescentar(QStringLiteral(" OR ")); });
  ligar(B_AbreParentese, [this] { acrescentar(QStringLiteral(" ( ")); });
  ligar(B_FechaParentese, [this] { acrescentar(QStringLiteral(" ) ")); });
  ligar(B_Limpar, [this] { E_Criterio->clear(); });
  // Restores the criterion passed to preparar, not the last one typed.
  ligar(B_Restaurar, [this] { E_Criterio->setPlainText(m_criterioInicial); });
  ligar(B_Adiciona, [this] { adicionaOrdem(); });
  ligar(B_Remove, [this] { removeOrdem(); });
  connect(ListaCampos, &QListWidget::itemDoubleClicked, this, [this] { protegido([this] { adicionaOrdem(); }); });
  connect(ListaOrdem, &QListWidget::itemDoubleClicked, this, [this] { protegido([this] { removeOrdem(); }); });
}

void TF_FiltroGlobal::preparar(const QString& sqlInicial, const QHash<QString, QVariant>& parametros,
                               const QString& sqlAtual, const QString& criterio, const QString& ordem,
                               const QString& condicaoExtra, const QString& nomeBanco) {
  // resultado starts as the current statement, so the answer is unchanged unless OK succeeds.
  m_sqlInicial = sqlInicial;
  m_parametros = parametros;
  m_sqlAtual = sqlAtual;
  m_criterioInicial = criterio;
  m_condicaoExtra = condicaoExtra;
  m_nomeBanco = nomeBanco;
  resultado = sqlAtual;
  E_Criterio->setPlainText(criterio);

  // The fields of the query, with their types, from a statement that returns no row.
  campos.clear();
  emTransacaoSomenteLeitura(
      [&] {
        Consulta q(nomeBanco);
        // where 1 = 0 returns no row, but the record still carries every column's name and type.
        q.add(QStringLiteral("SELECT * FROM ( ") + sqlInicial + QStringLiteral(") X where 1 = 0"));
        // The same parameters as the list's query are bound, so a statement that needs them still
        // opens.
        for (auto it = parametros.constBegin(); it != parametros.constEnd(); ++it) q.param(it.key(), it.value());
        q.abrir();
        const QSqlRecord r = q.registro();
        for (int i = 0; i < r.count(); ++i) campos.append({r.fieldName(i), r.field(i).metaType()});
      },
      bancoPorNome(nomeBanco));
  ListaCampos->clear();
  ListaOrdem->clear();
  // The ordering it opened with: "field" [desc], ...
  QSet<QString> naOrdem;
  // Matches a quoted name that may contain doubled quotes, plus an optional desc in any case.
  // Example: "Data" DESC, "Cli""x" gives the item DATA desc (name Data, descending) and the item
  // CLI"X (name Cli"x). Text outside quotes is skipped.
  static const QRegularExpression reOrdem(QStringLiteral("\"((?:[^\"]|\"\")+)\"(\\s+desc)?"),
                                          QRegularExpression::CaseInsensitiveOption);
  for (auto it = reOrdem.globalMatch(ordem); it.hasNext();) {
    const auto m = it.next();
    QString nome = m.captured(1);
    nome.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    const bool desc = !m.captured(2).isEmpty();
    // The shown text is upper case; the real name sits in UserRole and the direction in
    // UserRole+1, which ordem() and the move methods read.
    auto item = new QListWidgetItem(nome.toUpper() + (desc ? QStringLiteral(" desc") : QString()), ListaOrdem);
    item->setData(Qt::UserRole, nome);
    item->setData(Qt::UserRole + 1, desc);
    naOrdem.insert(nome);
  }
  // Columns already in the ordering are left out, so each column appears in only one list.
  for (const Campo& c : campos) {
    if (naOrdem.contains(c.nome)) continue;
    auto item = new QListWidgetItem(c.nome.toUpper(), ListaCampos);
    item->setData(Qt::UserRole, c.nome);
  }
}

// Built from the data roles, not the shown text, so the column's real case survives. Example:
// items Data (desc) and Cliente give "Data" desc, "Cliente".
QString TF_FiltroGlobal::ordem() const {
  QStringList partes;
  for (int i = 0; i < ListaOrdem->count(); ++i) {
    const auto* item = ListaOrdem->item(i);
    partes << campoCitado(item->data(Qt::UserRole).toString()) +
                  (item->data(Qt::UserRole + 1).toBool() ? QStringLiteral(" desc") : QString());
  }
  return partes.join(QStringLiteral(", "));
}

// A current item that is not selected counts as no choice. The pointer returned points into
// campos.
const TF_FiltroGlobal::Campo* TF_FiltroGlobal::campoEscolhido() const {
  const auto* item = ListaCampos->currentItem();
  if (!item || !item->isSelected()) return nullptr;
  const QString nome = item->data(Qt::UserRole).toString();
  for (const Campo& c : campos)
    if (c.nome == nome) return &c;
  return nullptr;
}

// The cases are tried in this order: date, text, bool, number. Example for text: O'Brien gives
// 'O''Brien'. A bool column accepts 1, 0, true or false in any case; any other text falls through
// to the number check.
std::optional<QString> TF_FiltroGlobal::literal(const QString& valor, QMetaType tipo, QString* mensagem) {
  if (ehData(tipo)) {
    const auto d = lerData(valor);
    if (!d) {
      if (mensagem) *mensagem = MsgDataInvalida;
      return std::nullopt;
    }
    return QStringLiteral("TO_DATE('") + formatarData(*d) + QStringLiteral("', 'DD-MM-YYYY')");
  }
  if (ehTexto(tipo)) {
    QString v = valor;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
  }
  if (tipo.id() == QMetaType::Bool) {
    const QString v = valor.trimmed().toLower();
    if (v == QLatin1String("1") || v == QLatin1String("true")) return QStringLiteral("true");
    if (v == QLatin1String("0") || v == QLatin1String("false")) return QStringLiteral("false");
  }
  const auto n = lerNumero(valor);
  if (!n) {
    if (mensagem) *mensagem = MsgNumeroInvalido;
    return std::nullopt;
  }
  return *n;
}

// Always appends at the end of the criterion, wherever the cursor is.
void TF_FiltroGlobal::acrescentar(const QString& texto) {
  E_Criterio->moveCursor(QTextCursor::End);
  E_Criterio->insertPlainText(texto);
}

void TF_FiltroGlobal::operador(const QString& op, const QString& titulo) {
  const Campo* c = campoEscolhido();
  if (!c) {
    aviso(MsgSemCampo);
    abortar();
  }
  const auto valor = perguntarValor(titulo);
  // A cancelled or empty answer appends nothing and shows no message. Example: column Valor with
  // >= and 10 appends "Valor" >= followed by the number literal.
  if (!valor || valor->isEmpty()) return;
  QString mensagem;
  const auto lit = literal(*valor, c->tipo, &mensagem);
  if (!lit) {
    erro(mensagem);
    abortar();
  }
  acrescentar(QStringLiteral(" ") + campoCitado(c->nome) + QStringLiteral(" ") + op + QStringLiteral(" ") + *lit);
}

void TF_FiltroGlobal::periodo() {
  const Campo* c = campoEscolhido();
  if (!c) {
    aviso(MsgSemCampo);
    abortar();
  }
  const auto inicio = perguntarValor(QStringLiteral("Valor Inicial"));
  if (!inicio || inicio->isEmpty()) return;
  const auto fim = perguntarValor(QStringLiteral("Valor Final"));
  if (!fim || fim->isEmpty()) return;
  QString mensagem;
  const auto a = literal(*inicio, c->tipo, &mensagem);
  // The end value is checked only when the start value is valid, so mensagem describes the first
  // bad value.
  const auto b = a ? literal(*fim, c->tipo, &mensagem) : std::nullopt;
  if (!a || !b) {
    erro(mensagem);
    abortar();
  }
  acrescentar(QStringLiteral(" ") + campoCitado(c->nome) + QStringLiteral(" BETWEEN ") + *a + QStringLiteral(" AND ") + *b);
}

void TF_FiltroGlobal::padrao(Padrao p) {
  const Campo* c = campoEscolhido();
  if (!c) {
    erro(MsgNenhumCampo);
    abortar();
  }
  const QString titulo = p == Padrao::IniciadoPor ? QStringLiteral("Iniciado por")
                         : p == Padrao::Contendo  ? QStringLiteral("Contendo")
                                                  : QStringLiteral("Finalizado por");
  const auto valor = perguntarValor(titulo);
  // Only a cancel stops here; an empty answer still appends, and Contendo then gives like '%%'.
  if (!valor) return;
  const QString v = textoPadraoLike(valor->trimmed());
  const QString padraoTexto = p == Padrao::IniciadoPor ? v + QStringLiteral("%")
                              : p == Padrao::Contendo  ? QStringLiteral("%") + v + QStringLiteral("%")
                                                       : QStringLiteral("%") + v;
  // Numbers and dates are compared by their text, as typed.
  const QString campo = campoCitado(c->nome) + (ehTexto(c->tipo) ? QString() : QStringLiteral("::text"));
  acrescentar(QStringLiteral(" ") + campo + QStringLiteral(" like '") + padraoTexto + QStringLiteral("'"));
}

// Moves the item rather than copying it, and takes the direction from the checkbox at the moment
// of the move.
void TF_FiltroGlobal::adicionaOrdem() {
  auto* item = ListaCampos->currentItem();
  if (!item) return;
  const bool desc = CK_Decrescente->isChecked();
  item = ListaCampos->takeItem(ListaCampos->row(item));
  item->setData(Qt::UserRole + 1, desc);
  item->setText(item->data(Qt::UserRole).toString().toUpper() + (desc ? QStringLiteral(" desc") : QString()));
  ListaOrdem->addItem(item);
}

void TF_FiltroGlobal::removeOrdem() {
  auto* item = ListaOrdem->currentItem();
  if (!item) return;
  // The direction is cleared and the item goes to the end of ListaCampos, not back to its old row.
  item = ListaOrdem->takeItem(ListaOrdem->row(item));
  item->setData(Qt::UserRole + 1, false);
  item->setText(item->data(Qt::UserRole).toString().toUpper());
  ListaCampos->addItem(item);
}

// Example: criterion a = 1 with extra condition b = 2 gives (a = 1) AND (b = 2); with only one of
// them, that one in parentheses; with both blank, an empty string.
QString TF_FiltroGlobal::criterioCompleto(const QString& criterio, const QString& condicaoExtra) {
  const QString a = criterio.trimmed(), b = condicaoExtra.trimmed();
  if (!a.isEmpty() && !b.isEmpty()) return QStringLiteral("(") + a + QStringLiteral(") AND (") + b + QStringLiteral(")");
  if (!a.isEmpty()) return QStringLiteral("(") + a + QStringLiteral(")");
  if (!b.isEmpty()) return QStringLiteral("(") + b + QStringLiteral(")");
  return {};
}

QString TF_FiltroGlobal::sqlTeste(const QString& sql, const QString& criterio, const QString& ordem) {
  QString s = QStringLiteral("SELECT * FROM ( ") + sql + QStringLiteral(") X");
  // 1 = 0 is always appended, so the test checks the statement without returning rows.
  s += criterio.isEmpty() ? QStringLiteral(" where 1 = 0") : QStringLiteral(" where ") + criterio + QStringLiteral(" and 1 = 0");
  // MarcaOrderBy is an SQL comment, so it does not change what the statement does.
  if (!ordem.isEmpty()) s += MarcaOrderBy + QStringLiteral(" order by ") + ordem;
  return s;
}

QString TF_FiltroGlobal::sqlResultado(const QString& sql, const QString& criterio, const QString& ordem) {
  QString s = QStringLiteral("SELECT * FROM ( ") + sql + QStringLiteral(") X");
  if (!criterio.isEmpty()) s += QStringLiteral(" where ") + criterio;
  if (!ordem.isEmpty()) s += MarcaOrderBy + QStringLiteral(" order by ") + ordem;
  return s;
}

void TF_FiltroGlobal::B_OKClick() {
  const QString crit = criterioCompleto(criterio(), m_condicaoExtra);
  const QString ord = ordem();
  // Only the typed criterion is searched for forbidden functions; m_condicaoExtra is joined in
  // unchecked.
  const QString proibida = funcaoNaoPermitidaNoCriterio(criterio());
  if (!proibida.isEmpty()) {
    erro(MsgErroFiltro + QStringLiteral("Função não permitida no critério de seleção: ") + proibida);
    abortar();
  }
  try {
    emTransacaoSomenteLeitura(
        [&] {
          // The test always runs as one prepared statement (the bound value below makes it so),
          // which the server refuses when the typed criterion carries further commands: a
          // criterion that ends the read-only transaction never runs, and a statement that
          // passes here is one command for the list as well.
          Consulta q(m_nomeBanco);
          q.add(QStringLiteral("SELECT * FROM ("));
          q.add(sqlTeste(m_sqlInicial, crit, ord));
          q.add(QStringLiteral(") T WHERE :KOVRA_UM_COMANDO = 1"));
          for (auto it = m_parametros.constBegin(); it != m_parametros.constEnd(); ++it) q.param(it.key(), it.value());
          q.param(QStringLiteral("KOVRA_UM_COMANDO"), 1);
          q.abrir();
        },
        bancoPorNome(m_nomeBanco));
  } catch (const Abortar&) {
    throw;
  } catch (const std::exception& e) {
    erro(MsgErroFiltro + textoDoErro(e));
    abortar();
  }
  // resultado changes only after the test passed.
  resultado = sqlResultado(m_sqlInicial, crit, ord);
  accept();
}

void TF_FiltroGlobal::B_CancelaClick() {
  resultado = m_sqlAtual;
  reject();
}

}  // namespace kovra
