// The declared lists (ConjuntoDados): a statement's rows as a table model for the grids, read on
// demand from the result, with navigation, editing and cached updates posted through an update
// object.
#include "foundation/Dados.h"
#include "foundation/Valores.h"

#include <QDateTime>
#include <QSqlField>
#include <algorithm>

namespace kovra {

ConjuntoDados::ConjuntoDados(QObject* pai, const QString& nome) : QAbstractTableModel(pai), nomeBanco(nome) {}

// A list registers with its database in carregar. Deregistering here keeps the database from
// closing or releasing a destroyed list.
ConjuntoDados::~ConjuntoDados() {
  if (m_banco) m_banco->desregistrar(this);
}

void ConjuntoDados::abrir() {
  // An open list is left as it is; reabrir is what reads it again.
  if (ativo()) return;
  carregar({});
}

// antesDeAbrir may change SQL or parametros, so it runs before the statement is built from them.
std::unique_ptr<Consulta> ConjuntoDados::consultaDeAbertura() {
  if (antesDeAbrir) antesDeAbrir(*this);
  return montarConsulta();
}

// Builds a fresh statement from the current lines, parameters and plan setting without touching
// the list, so it can run any number of times.
std::unique_ptr<Consulta> ConjuntoDados::montarConsulta() const {
  auto q = std::make_unique<Consulta>(nomeBanco);
  for (const QString& l : SQL) q->add(l);
  for (auto it = parametros.begin(); it != parametros.end(); ++it) q->param(it.key(), it.value());
  q->planoGenerico(planoGenerico);
  return q;
}

// Reads the rows and puts them in place in one model reset, on the record whose `campoChave`
// equals `chave` when there is one (else the first), and tells the record's listeners once. With
// `noLugar`, rows that are the list's own rows again (the same fields, the same keys in the same
// order) take their new values in place instead: the views hear of changed data, the record stays
// where it stands. A failed read leaves the list as it was.
void ConjuntoDados::carregar(const std::optional<std::pair<QString, QVariant>>& chave, bool noLugar) {
  if (antesDeAbrir) antesDeAbrir(*this);
  BancoDados& banco = bancoPorNome(nomeBanco);
  QStringList campos;
  QVector<Linha> linhas;
  std::shared_ptr<Consulta> q;
  // Each row starts with every value invalid and origem set to its place in the result, so three
  // rows get origem 0, 1 and 2. valor converts their values later from the kept result.
  const auto ler = [&] {
    q = montarConsulta();
    q->abrir();
    campos = q->campos();
    // The rows only: their values are converted when asked for.
    const int nc = int(campos.size());
    for (int i = 0; !q->eof(); ++i, q->proximo()) {
      Linha l;
      l.valores.resize(nc);
      l.origem = i;
      linhas.append(std::move(l));
    }
  };
  // envolverAbertura, when set, receives the read as a callable and decides how it runs. A throw
  // from the read leaves the list as it was, because nothing of it has changed yet.
  if (envolverAbertura) envolverAbertura(ler);
  else ler();
  // The in-place path needs a key. mesmasLinhas fills each new row's key value while comparing,
  // and the views keep their rows and current record. It refuses an empty read, so the last row
  // index below is at least 0.
  if (noLugar && chave && mesmasLinhas(chave->first, campos, linhas, *q)) {
    m_linhas = std::move(linhas);
    m_resultado = std::move(q);
    emit dataChanged(index(0, 0), index(int(m_linhas.size()) - 1, std::max(0, columnCount() - 1)));
    if (depoisDeAbrir) depoisDeAbrir(*this);
    emit registroMudou(m_atual);
    return;
  }
  // Without a key, or when no key matches, the first row is current; an empty read gives -1.
  int atual = linhas.isEmpty() ? -1 : 0;
  if (chave && !linhas.isEmpty()) {
    int c = -1;
    // The key field is found without regard to case. An unknown field leaves the first row
    // current.
    for (int i = 0; i < campos.size() && c < 0; ++i)
      if (campos[i].compare(chave->first, Qt::CaseInsensitive) == 0) c = i;
    // Keys compare by text, so an integer 42 matches "42". Only the key column is converted, and
    // only for rows up to the match.
    const QString valor = chave->second.toString();
    if (c >= 0)
      for (int i = 0; i < linhas.size(); ++i) {
        q->irPara(i);
        linhas[i].valores[c] = q->campo(c);
        if (linhas[i].valores[c].toString() == valor) {
          atual = i;
          break;
        }
      }
  }
  beginResetModel();
  // Cached name positions survive only when the fields are the same; otherwise they would point at
  // wrong columns.
  if (m_campos != campos) m_indicePorNome.clear();
  m_campos = campos;
  m_linhas = std::move(linhas);
  // With no rows the result is dropped, since valor has nothing to read from it.
  m_resultado = m_linhas.isEmpty() ? nullptr : std::move(q);
  m_excluidas.clear();
  m_estado = Estado::Navegacao;
  m_atual = atual;
  m_eof = m_linhas.isEmpty();
  endResetModel();
  // The list registers with the database named by nomeBanco once. Reading from another database
  // moves the registration there.
  if (m_banco != &banco) {
    if (m_banco) m_banco->desregistrar(this);
    m_banco = &banco;
    banco.registrar(this);
  }
  if (depoisDeAbrir) depoisDeAbrir(*this);
  emit registroMudou(m_atual);
}

void ConjuntoDados::fechar() {
  if (!ativo()) return;
  // Closing drops the rows, any pending cached changes and the edit state. It then deregisters, so
  // the database no longer releases or closes this list.
  beginResetModel();
  m_linhas.clear();
  m_resultado.reset();
  m_excluidas.clear();
  m_estado = Estado::Inativo;
  m_atual = -1;
  m_eof = true;
  endResetModel();
  if (m_banco) m_banco->desregistrar(this);
  m_banco = nullptr;
}

// Lazy read: a row still tied to the result (origem >= 0) converts a value on first use and keeps
// it in valores, through the mutable row list. A detached row, or one read with no result kept,
// returns what it holds.
const QVariant& ConjuntoDados::valor(int linha, int coluna) const {
  Linha& l = m_linhas[linha];
  QVariant& v = l.valores[coluna];
  if (l.origem >= 0 && !v.isValid() && m_resultado) {
    m_resultado->irPara(l.origem);
    v = m_resultado->campo(coluna);
  }
  return v;
}

// Reads every column of a row and detaches it: its originals become the read values and origem
// becomes -1, so later edits can be compared with the originals. Rows out of range or already
// detached are skipped.
void ConjuntoDados::completar(int linha) const {
  if (linha < 0 || linha >= m_linhas.size() || m_linhas[linha].origem < 0) return;
  for (int c = 0; c < m_campos.size(); ++c) valor(linha, c);
  Linha& l = m_linhas[linha];
  l.originais = l.valores;
  l.origem = -1;
}

// Every row is detached before the result goes, so the list still shows its data after the
// connection closes.
void ConjuntoDados::soltarResultado() {
  if (!m_resultado) return;
  for (int i = 0; i < m_linhas.size(); ++i) completar(i);
  m_resultado.reset();
}

// Takes fresh values for rows matched by campoChave from another statement, with no model reset.
// It returns false and changes nothing when the list is not browsing or is empty, the source has
// no rows, a field of emTodas is unknown, or a source row has no row here. emTodas gives values
// set on every row.
bool ConjuntoDados::relerLinhas(const QString& campoChave, Consulta& fonte, const QHash<QString, QVariant>& emTodas) {
  if (m_estado != Estado::Navegacao || m_linhas.isEmpty() || fonte.eof()) return false;
  const int ck = indiceCampo(campoChave);
  std::vector<std::pair<int, QVariant>> daLista;  // (column, the value of every row)
  for (auto it = emTodas.cbegin(); it != emTodas.cend(); ++it) {
    const int c = posicaoCampo(it.key());
    if (c < 0) return false;
    daLista.emplace_back(c, it.value());
  }
  // Every row read must have its row here, or nothing is taken in.
  const QStringList campos = fonte.campos();
  std::vector<std::pair<int, QVariantList>> lidas;  // (row here, the values read)
  for (; !fonte.eof(); fonte.proximo()) {
    const MesmoTexto chave(fonte.campo(campoChave).toString());
    int linha = -1;
    // Each source row scans the list from the top, and the first row with an equal key wins.
    for (int i = 0; i < m_linhas.size() && linha < 0; ++i)
      if (chave(valor(i, ck))) linha = i;
    if (linha < 0) return false;
    QVariantList valores;
    valores.reserve(campos.size());
    for (int f = 0; f < campos.size(); ++f) valores << fonte.campo(f);
    lidas.emplace_back(linha, std::move(valores));
  }
  // As read: a row not yet read whole keeps the value until it is (its originals are set then).
  const auto tomar = [](Linha& l, int c, const QVariant& v) {
    l.valores[c] = v;
    if (l.origem < 0) l.originais[c] = v;
  };
  for (const auto& [linha, valores] : lidas) {
    // Detaching first reads the row's other columns from the old result, and makes the new values
    // its originals too.
    completar(linha);
    for (int f = 0; f < campos.size(); ++f) {
      // A row read by the list's own statement shape has the list's columns in the list's order.
      const int c = f < m_campos.size() && m_campos[f] == campos[f] ? f : posicaoCampo(campos[f]);
      if (c >= 0) tomar(m_linhas[linha], c, valores[f]);
    }
  }
  // The emTodas values go to every row, read again or not.
  for (Linha& l : m_linhas)
    for (const auto& [c, v] : daLista) tomar(l, c, v);
  emit dataChanged(index(0, 0), index(int(m_linhas.size()) - 1, std::max(0, columnCount() - 1)));
  emit registroMudou(m_atual);
  return true;
}

// Reads again and lands on the row whose campoChave matches the current one. An empty campoChave,
// or no current row, lands on the first row. A closed list simply opens.
void ConjuntoDados::reabrir(const QString& campoChave) {
  if (!ativo()) {
    abrir();
    return;
  }
  // Whatever was being edited is dropped, as closing drops it.
  std::optional<std::pair<QString, QVariant>> chave;
  // The key is taken before carregar replaces the rows. While editing, campo gives the edit
  // buffer's value.
  if (!campoChave.isEmpty() && m_atual >= 0) chave.emplace(campoChave, campo(campoChave));
  carregar(chave);
}

// Without a current row there is no key for the in-place read, so reabrir does the work.
void ConjuntoDados::reabrirNoLugar(const QString& campoChave) {
  if (!ativo() || m_atual < 0) {
    reabrir(campoChave);
    return;
  }
  carregar(std::make_pair(campoChave, campo(campoChave)), true);
}

bool ConjuntoDados::mesmasLinhas(const QString& campoChave, const QStringList& campos, QVector<Linha>& linhas,
                                 Consulta& lidas) const {
  // Pending cached changes or an open edit refuse the in-place path, since replacing the rows
  // would lose them. The same fields, the same row count and equal key texts in the same order are
  // also required. Keys 1, 2, 3 read again as 1, 3, 2 fail at the second row.
  if (m_estado != Estado::Navegacao || atualizacoesPendentes() || campos != m_campos ||
      linhas.size() != m_linhas.size() || linhas.isEmpty())
    return false;
  const int c = posicaoCampo(campoChave);
  if (c < 0) return false;
  for (int i = 0; i < linhas.size(); ++i) {
    lidas.irPara(i);
    QVariant chave = lidas.campo(c);
    if (chave.toString() != valor(i, c).toString()) return false;
    linhas[i].valores[c] = std::move(chave);  // converted already: kept
  }
  return true;
}

void ConjuntoDados::irPara(int linha) {
  if (m_linhas.isEmpty()) {
    m_atual = -1;
    m_eof = true;
    return;
  }
  // Moving saves an open edit or insertion through gravar first; if that throws, the position
  // stays.
  if (m_estado == Estado::Edicao || m_estado == Estado::Insercao) gravar();
  // A target past the end sets eof and stops at the last row: irPara(5) on 3 rows gives m_atual 2
  // with eof true. A negative target becomes row 0 without eof.
  m_eof = linha >= m_linhas.size();
  m_atual = std::clamp(linha, 0, int(m_linhas.size()) - 1);
  emit registroMudou(m_atual);
}

void ConjuntoDados::proximo() {
  // On the last row only eof is set. The current row and any edit stay, and registroMudou is not
  // sent.
  if (m_atual + 1 >= m_linhas.size()) {
    m_eof = true;
    return;
  }
  irPara(m_atual + 1);
}

bool ConjuntoDados::localizar(const QString& nome, const QVariant& valor) {
  // An unknown field throws. With no match the result is false and the position is unchanged;
  // otherwise the first matching row becomes current.
  const int c = indiceCampo(nome);
  // Values compare by their text (whole numbers by their value, which is the same comparison
  // without writing the text of every row).
  const MesmoTexto igual(valor.toString());
  for (int i = 0; i < m_linhas.size(); ++i) {
    if (igual(this->valor(i, c))) {
      irPara(i);
      return true;
    }
  }
  return false;
}

int ConjuntoDados::posicaoCampo(const QString& nome) const {
  // Screens and rules ask for the same few names, each spelt one way, over and over.
  // A name the list does not have is kept too (-1): rows read again by themselves carry columns of
  // their own. The names go when the list's fields change.
  if (auto it = m_indicePorNome.constFind(nome); it != m_indicePorNome.cend()) return *it;
  int c = -1;
  for (int i = 0; i < m_campos.size() && c < 0; ++i)
    if (m_campos[i].compare(nome, Qt::CaseInsensitive) == 0) c = i;
  m_indicePorNome.insert(nome, c);
  return c;
}

int ConjuntoDados::indiceCampo(const QString& nome) const {
  const int c = posicaoCampo(nome);
  // The same lookup as posicaoCampo, but an unknown name throws, with the name in upper case.
  if (c < 0) throw Erro(QStringLiteral("Campo %1 não encontrado.").arg(nome.toUpper()));
  return c;
}

QVariant ConjuntoDados::campo(const QString& nome) const {
  const int c = indiceCampo(nome);
  // While editing or inserting, the current record's values come from m_edicao, not from the
  // stored row.
  if (m_estado == Estado::Edicao || m_estado == Estado::Insercao) return m_edicao.valores[c];
  if (m_atual < 0) return {};
  return valor(m_atual, c);
}

QVariant ConjuntoDados::campo(int linha, const QString& nome) const {
  const int c = indiceCampo(nome);
  if (linha < 0 || linha >= m_linhas.size()) return {};
  // Only the current row reads the edit buffer. An out-of-range row gives an empty value, while an
  // unknown field throws.
  if (linha == m_atual && (m_estado == Estado::Edicao || m_estado == Estado::Insercao)) return m_edicao.valores[c];
  return valor(linha, c);
}

QVariant ConjuntoDados::campo(int linha, int coluna) const {
  if (coluna < 0 || coluna >= m_campos.size()) throw Erro(QStringLiteral("Campo %1 não encontrado.").arg(coluna));
  if (linha < 0 || linha >= m_linhas.size()) return {};
  if (linha == m_atual && (m_estado == Estado::Edicao || m_estado == Estado::Insercao)) return m_edicao.valores[coluna];
  return valor(linha, coluna);
}

QVariant ConjuntoDados::valorAntigo(const QString& nome) const {
  const int c = indiceCampo(nome);
  // An inserted row has no old values. Otherwise the row is detached first, so originals hold the
  // values as read.
  if (m_estado == Estado::Insercao) return {};
  if (m_atual < 0) return {};
  completar(m_atual);
  return m_linhas[m_atual].originais[c];
}

void ConjuntoDados::exigirNavegacao(const char* operacao) const {
  // Only a closed list is refused; the edit and insert states pass.
  if (m_estado == Estado::Inativo) throw Erro(QStringLiteral("Consulta fechada: %1.").arg(QLatin1String(operacao)));
}

void ConjuntoDados::editar() {
  exigirNavegacao("editar");
  // A second editar while editing or inserting is ignored. The row is copied into m_edicao, so
  // changes stay out of the grid until gravar.
  if (m_estado != Estado::Navegacao) return;
  if (m_atual < 0) throw Erro(QStringLiteral("Nenhum registro para editar."));
  completar(m_atual);
  m_edicao = m_linhas[m_atual];
  m_estado = Estado::Edicao;
}

void ConjuntoDados::inserir() {
  exigirNavegacao("inserir");
  // An open edit is saved first. The new row goes at the end, empty and marked Inserido, and the
  // views hear of the insertion.
  if (m_estado != Estado::Navegacao) gravar();
  m_edicao = Linha{};
  m_edicao.valores.resize(m_campos.size());
  m_edicao.originais.resize(m_campos.size());
  m_edicao.alteracao = Alteracao::Inserido;
  beginInsertRows({}, int(m_linhas.size()), int(m_linhas.size()));
  m_linhas.append(m_edicao);
  endInsertRows();
  m_atual = int(m_linhas.size()) - 1;
  m_eof = false;
  m_estado = Estado::Insercao;
}

void ConjuntoDados::definirCampo(const QString& nome, const QVariant& valor) {
  // Setting a field while browsing starts an edit; a closed list throws.
  if (m_estado == Estado::Navegacao) editar();
  if (m_estado != Estado::Edicao && m_estado != Estado::Insercao)
    throw Erro(QStringLiteral("Consulta fechada: definir campo."));
  m_edicao.valores[indiceCampo(nome)] = valor;
}

void ConjuntoDados::marcarBlobAlterado(const QString& nome) {
  if (m_estado == Estado::Navegacao) editar();
  m_edicao.blobs.insert(indiceCampo(nome));
}

bool ConjuntoDados::blobAlterado(const QString& nome) const {
  const int c = indiceCampo(nome);
  if (m_estado == Estado::Edicao || m_estado == Estado::Insercao) return m_edicao.blobs.contains(c);
  return false;
}

void ConjuntoDados::gravar() {
  if (m_estado != Estado::Edicao && m_estado != Estado::Insercao) return;
  // antesDeGravar may still change m_edicao, because the copy is taken after it.
  if (antesDeGravar) antesDeGravar(*this);
  Linha l = m_edicao;
  const bool insercao = m_estado == Estado::Insercao;
  // Without cached updates but with an update object, the statement runs at once and the row
  // becomes unchanged; if it throws, the edit stays open. With cached updates an edited row
  // becomes Modificado and an inserted one keeps Inserido. With neither, the row keeps its mark
  // and is only stored here.
  if (!atualizacoesEmCache && objetoAtualizacao) {
    executarAtualizacao(insercao ? objetoAtualizacao->sqlInserir : objetoAtualizacao->sqlModificar, l);
    l.originais = l.valores;
    l.alteracao = Alteracao::Nenhuma;
  } else if (atualizacoesEmCache && !insercao && l.alteracao == Alteracao::Nenhuma) {
    l.alteracao = Alteracao::Modificado;
  }
  l.blobs.clear();
  m_linhas[m_atual] = l;
  m_estado = Estado::Navegacao;
  emit dataChanged(index(m_atual, 0), index(m_atual, columnCount() - 1));
}

void ConjuntoDados::cancelar() {
  // Cancelling an insertion removes its appended row, which makes the new last row current.
  // Cancelling an edit drops m_edicao by leaving the edit state.
  if (m_estado == Estado::Insercao) {
    beginRemoveRows({}, m_atual, m_atual);
    m_linhas.removeAt(m_atual);
    endRemoveRows();
    m_atual = m_linhas.isEmpty() ? -1 : std::min(m_atual, int(m_linhas.size()) - 1);
  }
  if (m_estado == Estado::Edicao || m_estado == Estado::Insercao) m_estado = Estado::Navegacao;
}

void ConjuntoDados::excluir() {
  exigirNavegacao("excluir");
  // Deleting a row that is being inserted is a cancel. An open edit is dropped.
  if (m_estado == Estado::Insercao) {
    cancelar();
    return;
  }
  m_estado = Estado::Navegacao;
  if (m_atual < 0) throw Erro(QStringLiteral("Nenhum registro para excluir."));
  completar(m_atual);
  Linha l = m_linhas[m_atual];
  // With cached updates the row waits in m_excluidas, unless it was never posted (Inserido).
  // Without them the delete runs at once, and a throw leaves the row in the grid.
  if (atualizacoesEmCache) {
    if (l.alteracao != Alteracao::Inserido) {
      l.alteracao = Alteracao::Excluido;
      m_excluidas.append(l);
    }
  } else if (objetoAtualizacao) {
    executarAtualizacao(objetoAtualizacao->sqlExcluir, l);
  }
  beginRemoveRows({}, m_atual, m_atual);
  m_linhas.removeAt(m_atual);
  endRemoveRows();
  if (m_linhas.isEmpty()) {
    m_atual = -1;
    m_eof = true;
  } else {
    m_atual = std::min(m_atual, int(m_linhas.size()) - 1);
  }
  emit registroMudou(m_atual);
}

bool ConjuntoDados::atualizacoesPendentes() const {
  // Any deleted row or any marked row counts as pending.
  if (!m_excluidas.isEmpty()) return true;
  for (const auto& l : m_linhas)
    if (l.alteracao != Alteracao::Nenhuma) return true;
  return false;
}

void ConjuntoDados::executarAtualizacao(const QString& sql, const Linha& l) {
  if (sql.trimmed().isEmpty()) throw Erro(QStringLiteral("Objeto de atualização sem instrução."));
  Consulta q(nomeBanco);
  q.add(sql);
  // Each parameter takes the value of the field with exactly that name, OLD_X takes the original
  // value of field X, and any other name throws. Parameter names come in upper case, so :CODIGO
  // binds field CODIGO and :OLD_CODIGO its original.
  for (const QString& nome : nomesParametros(sql)) {
    int c = -1;
    for (int i = 0; i < m_campos.size(); ++i)
      if (m_campos[i] == nome) c = i;
    if (c >= 0) {
      q.param(nome, l.valores[c]);
    } else if (nome.startsWith(QLatin1String("OLD_"))) {
      q.param(nome, l.originais[indiceCampo(nome.mid(4))]);
    } else {
      throw Erro(QStringLiteral("Campo %1 não encontrado.").arg(nome));
    }
  }
  q.executar();
}

void ConjuntoDados::aplicarAtualizacoes() {
  if (m_estado == Estado::Edicao || m_estado == Estado::Insercao) gravar();
  if (!objetoAtualizacao) throw Erro(QStringLiteral("Objeto de atualização não definido."));
  // Deletions run first, then modified and inserted rows in list order. Nothing is cleared here,
  // so a failure part-way leaves every mark; confirmarAtualizacoes clears them.
  for (const auto& l : m_excluidas) executarAtualizacao(objetoAtualizacao->sqlExcluir, l);
  for (const auto& l : m_linhas) {
    if (l.alteracao == Alteracao::Modificado) executarAtualizacao(objetoAtualizacao->sqlModificar, l);
    else if (l.alteracao == Alteracao::Inserido) executarAtualizacao(objetoAtualizacao->sqlInserir, l);
  }
}

void ConjuntoDados::confirmarAtualizacoes() {
  m_excluidas.clear();
  for (auto& l : m_linhas) {
    // Rows still tied to the result never changed, so they are skipped.
    if (l.origem >= 0) continue;  // as read: nothing changed, its originals are its values
    l.alteracao = Alteracao::Nenhuma;
    l.originais = l.valores;
  }
}

void ConjuntoDados::cancelarAtualizacoes() {
  // Undoes every cached change. Inserted rows go, modified rows take back their originals, and
  // deleted rows return at the end rather than at their old place. The first row becomes current.
  cancelar();
  beginResetModel();
  QVector<Linha> restantes;
  for (auto& l : m_linhas) {
    if (l.alteracao == Alteracao::Inserido) continue;
    if (l.origem < 0) l.valores = l.originais;  // a row as read has nothing to undo
    l.alteracao = Alteracao::Nenhuma;
    restantes.append(l);
  }
  for (auto& l : m_excluidas) {
    l.alteracao = Alteracao::Nenhuma;
    restantes.append(l);
  }
  m_excluidas.clear();
  m_linhas = restantes;
  m_atual = m_linhas.isEmpty() ? -1 : 0;
  endResetModel();
}

int ConjuntoDados::rowCount(const QModelIndex& p) const { return p.isValid() ? 0 : int(m_linhas.size()); }

int ConjuntoDados::columnCount(const QModelIndex& p) const {
  if (p.isValid()) return 0;
  // With colunasVisiveis set, the grid shows those fields in that order; otherwise it shows every
  // field.
  return int(colunasVisiveis.isEmpty() ? m_campos.size() : colunasVisiveis.size());
}

QString ConjuntoDados::campoDaColuna(int coluna) const {
  // Visible names are upper-cased to match m_campos. A column past the end gives an empty name,
  // which data answers with nothing.
  if (!colunasVisiveis.isEmpty()) return coluna < colunasVisiveis.size() ? colunasVisiveis[coluna].toUpper() : QString();
  return coluna < m_campos.size() ? m_campos[coluna] : QString();
}

QVariant ConjuntoDados::data(const QModelIndex& i, int role) const {
  if (!i.isValid() || i.row() >= m_linhas.size()) return {};
  const QString nome = campoDaColuna(i.column());
  if (nome.isEmpty() || !m_campos.contains(nome)) return {};
  const QVariant v = campo(i.row(), nome);
  // formatador sees every role first, and an invalid answer falls back to the default. By default
  // only the display role is answered.
  if (formatador) {
    QVariant f = formatador(nome, v, role);
    if (f.isValid()) return f;
  }
  if (role != Qt::DisplayRole) return {};
  if (v.metaType().id() == QMetaType::QDateTime) {
    const QDateTime dt = v.toDateTime();
    // A date-time whose time is 00:00:00 shows the date alone.
    return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                    : dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
  }
  if (v.metaType().id() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
  return v;
}

QVariant ConjuntoDados::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, o, role);
  const QString nome = campoDaColuna(section);
  // titulos maps a field to its caption; a field without a caption shows its name.
  return titulos.value(nome, nome);
}

bool RegistroAlterado(const ConjuntoDados* q) {
  // A null, closed or empty list is false, and a browsing list is always false. In an edit, a
  // marked blob or any field whose text differs from its original counts. In an insertion, a
  // marked blob or any non-null field counts.
  if (!q || !q->ativo() || q->vazio()) return false;
  const auto estado = q->estado();
  for (const QString& nome : q->campos()) {
    if (q->blobAlterado(nome)) return true;
    if (estado == ConjuntoDados::Estado::Edicao) {
      if (q->campo(nome).toString() != q->valorAntigo(nome).toString()) return true;
    } else if (estado == ConjuntoDados::Estado::Insercao) {
      if (!q->campo(nome).isNull()) return true;
    }
  }
  return false;
}

}  // namespace kovra
