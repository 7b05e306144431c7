// TF_ExpedicaoNovoRomaneioDetalhe: the leave steps of its fields, its searches and its
// certificates (the form itself, its show steps and its save are in U_ExpedicaoNovoRomaneioDetalhe.cpp).
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include "forms/C_PesquisaGlobal.h"
#include "foundation/Dialogos.h"
#include "foundation/Erros.h"
#include "foundation/U_Datamodule_Library.h"
#include "panel/U_ExpedicaoNovoRomaneioDetalhe.h"

namespace kovra {

namespace {
// Prepended to the first line of every query in this file; as an SQL block comment it travels with
// the statement text without changing what the statement selects.
const QString PRG = QStringLiteral("/*PRG #7918*/");

// Wraps codigoDe so the steps below read a field as an optional code; throughout this file an
// empty optional is taken as "no code typed" and clears the dependent fields.
std::optional<qint64> codigo(const QVariant& v) { return codigoDe(v); }

// Turns an invalid, null or blank-after-trimming value into a null QVariant, so a blank state read
// from a weighing clears UF_PLACA instead of storing spaces; for example "  " becomes null while
// "SP" comes back unchanged.
QVariant nuloSeVazio(const QVariant& v) {
  if (!v.isValid() || v.isNull() || v.toString().trimmed().isEmpty()) return {};
  return v;
}

// Each message is shown with erro() just before abortar() when EntidadeAtiva returns 0 for the
// entity linked to the carrier or employee that was typed.
const QString MensagemMotoristaInativo =
    QStringLiteral("Atenção! Esse Motorista encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ");
const QString MensagemEntregador1Inativo =
    QStringLiteral("Atenção! Esse Entregador 1 encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ");
const QString MensagemEntregador2Inativo =
    QStringLiteral("Atenção! Esse Entregador 2 encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ");
const QString MensagemTransportadoraInativa =
    QStringLiteral("Atenção! Essa Transportadora encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ");

}  // namespace

// --- Leave steps ---------------------------------------------------------------------------------
void TF_ExpedicaoNovoRomaneioDetalhe::sairTransportadora() {
  // A carrier's transport-document order belongs to that carrier, so limpar clears the company
  // name and the order and hides the order fields whenever no carrier is found.
  const auto cod = codigo(valor(QStringLiteral("SEQUENCIAL_TRANSPORTADORA")));
  auto limpar = [this] {
    definir(QStringLiteral("RAZAO_SOCIAL_TRANSPORTADORA"), {});
    definir(QStringLiteral("ID_CTE_PEDIDO"), {});
    mostrarCamposCte(false);
  };
  // Both an empty code and a code missing from the carrier table end here, after limpar has run.
  if (!cod) return limpar();
  Consulta q;
  // COALESCE makes a carrier without the setting count as 0, so the order fields are shown only
  // when the column is exactly 1.
  q.add(PRG + QStringLiteral(" SELECT razao_social, id_entidade, COALESCE(gerar_conhecimento_transporte, 0) AS gerar_cte"));
  q.add(QStringLiteral("   FROM kovra_ven.transportadora WHERE sequencial_transportadora = :TRANSPORTADORA"));
  q.param(QStringLiteral("TRANSPORTADORA"), *cod);
  q.abrir();
  if (q.eof()) return limpar();
  // The name is written before the active check, so an inactive carrier's name stays on screen
  // when abortar ends the step and mostrarCamposCte is never reached.
  definir(QStringLiteral("RAZAO_SOCIAL_TRANSPORTADORA"), q.campo(QStringLiteral("RAZAO_SOCIAL")));
  if (EntidadeAtiva(q.campo(QStringLiteral("ID_ENTIDADE")).toLongLong()) == 0) {
    erro(MensagemTransportadoraInativa);
    abortar();
  }
  mostrarCamposCte(q.campo(QStringLiteral("GERAR_CTE")).toInt() == 1);
}

namespace {
// Copies an employee's name into `campoNome`; an inactive entity stops with `mensagem`.
void sairFuncionario(TF_ExpedicaoNovoRomaneioDetalhe& ed, const QString& campoCodigo, const QString& campoNome,
                     const QString& mensagem) {
  // An empty code clears only the name field; the code itself and the other fields are left as
  // they are.
  const auto cod = codigo(ed.valor(campoCodigo));
  if (!cod) {
    ed.definir(campoNome, {});
    return;
  }
  Consulta q;
  q.add(PRG + QStringLiteral(" SELECT nome, id_entidade FROM kovra_rh.funcionario WHERE codigo_funcionario = :CODIGO"));
  q.param(QStringLiteral("CODIGO"), *cod);
  q.abrir();
  // An unknown code clears the name without stopping; only an employee who is found and whose
  // entity is inactive raises the message and ends the step, with the name already written.
  ed.definir(campoNome, q.eof() ? QVariant() : q.campo(QStringLiteral("NOME")));
  if (!q.eof() && EntidadeAtiva(q.campo(QStringLiteral("ID_ENTIDADE")).toLongLong()) == 0) {
    erro(mensagem);
    abortar();
  }
}
}  // namespace

// The three employee fields differ only in their code column, name column and inactive message;
// all share sairFuncionario.
void TF_ExpedicaoNovoRomaneioDetalhe::sairMotorista() {
  sairFuncionario(*this, QStringLiteral("CODIGO_MOTORISTA"), QStringLiteral("MOTORISTA_NOME"), MensagemMotoristaInativo);
}

void TF_ExpedicaoNovoRomaneioDetalhe::sairEntregador1() {
  sairFuncionario(*this, QStringLiteral("CODIGO_ENTREGADOR"), QStringLiteral("ENTREGADOR_NOME"), MensagemEntregador1Inativo);
}

void TF_ExpedicaoNovoRomaneioDetalhe::sairEntregador2() {
  sairFuncionario(*this, QStringLiteral("CODIGO_ENTREGADOR2"), QStringLiteral("ENTREGADOR_NOME2"), MensagemEntregador2Inativo);
}

// Unlike sairEntregador1, this re-reads the first deliverer's name without any active check, and
// an empty or unknown code gives a null name.
void TF_ExpedicaoNovoRomaneioDetalhe::sairLacre() {
  // The seals refresh the first deliverer's name.
  const auto cod = codigo(valor(QStringLiteral("CODIGO_ENTREGADOR")));
  QVariant nome;
  if (cod) {
    Consulta q;
    q.add(PRG + QStringLiteral(" SELECT nome FROM kovra_rh.funcionario WHERE codigo_funcionario = :CODIGO"));
    q.param(QStringLiteral("CODIGO"), *cod);
    q.abrir();
    if (!q.eof()) nome = q.campo(0);
  }
  const QVariant atual = valor(QStringLiteral("ENTREGADOR_NOME"));
  // Writes only on a real change: null against non-null, or a different text. Current "ANA" and
  // read "ANA" give no write, and null against null gives none either, so definir and the screen
  // update are skipped.
  if (nome.isNull() != atual.isNull() || nome.toString() != atual.toString()) definir(QStringLiteral("ENTREGADOR_NOME"), nome);
}

void TF_ExpedicaoNovoRomaneioDetalhe::sairSetorEntrega() {
  const auto cod = codigo(valor(QStringLiteral("CODIGO_SETOR_ENTREGA")));
  QVariant descricao;
  if (cod) {
    Consulta q;
    q.add(PRG + QStringLiteral(" SELECT descricao FROM kovra_ven.setor_entrega WHERE codigo_setor_entrega = :CODIGO"));
    // Several rows can share a code; ordering by id with LIMIT 1 takes the one with the lowest id.
    // An empty code or no match clears the description without stopping.
    q.add(QStringLiteral("  ORDER BY id_setor_entrega LIMIT 1"));
    q.param(QStringLiteral("CODIGO"), *cod);
    q.abrir();
    if (!q.eof()) descricao = q.campo(0);
  }
  definir(QStringLiteral("DESCRICAO_SETOR_ENTREGA"), descricao);
}

void TF_ExpedicaoNovoRomaneioDetalhe::sairVeiculo() {
  const auto cod = codigo(valor(QStringLiteral("CODIGO_VEICULO")));
  // 1. The vehicle's description and plate.
  if (cod) {
    Consulta q;
    q.add(PRG + QStringLiteral(" SELECT ativo_inativo, substr(kovra_fro.descricao_equipamento(codigo_equipamento), 1, 30)"));
    q.add(QStringLiteral("        AS descricao, numero_placa FROM kovra_fro.equipamento WHERE codigo_equipamento = :VEICULO"));
    q.param(QStringLiteral("VEICULO"), *cod);
    q.abrir();
    // An unknown vehicle, or any status other than "A", stops the step before the description and
    // plate are written and before the default-driver phase.
    if (q.eof()) {
      aviso(QStringLiteral("Atenção! Veículo não localizado. Verifique!"));
      abortar();
    }
    if (q.campo(QStringLiteral("ATIVO_INATIVO")).toString() != QLatin1String("A")) {
      aviso(QStringLiteral("Atenção! Veículo encontra-se Inativo no sistema. Verifique!"));
      abortar();
    }
    definir(QStringLiteral("VEICULO_DESCRICAO"), q.campo(QStringLiteral("DESCRICAO")));
    definir(QStringLiteral("PLACA_VEICULO"), q.campo(QStringLiteral("NUMERO_PLACA")));
  } else {
    definir(QStringLiteral("PLACA_VEICULO"), {});
    definir(QStringLiteral("VEICULO_DESCRICAO"), {});
  }
  // 2. The vehicle's default driver, when the manifest has none.
  if (!cod || codigo(valor(QStringLiteral("CODIGO_MOTORISTA")))) return;
  Consulta q;
  // replace turns hyphens into spaces, so "ABC-1234" comes back as "ABC 1234"; the LEFT JOIN keeps
  // the vehicle row when it has no parameter row, and codigo_motorista is then null.
  q.add(PRG + QStringLiteral(" SELECT pe.codigo_motorista, replace(e.numero_placa, '-', ' ') AS placa, e.uf_placa"));
  q.add(QStringLiteral("   FROM kovra_fro.equipamento e"));
  q.add(QStringLiteral("   LEFT JOIN kovra_ven.parametro_equipamento pe ON pe.codigo_equipamento = e.codigo_equipamento"));
  q.add(QStringLiteral("  WHERE e.codigo_equipamento = :VEICULO"));
  q.param(QStringLiteral("VEICULO"), *cod);
  q.abrir();
  // Read after phase 1 has written PLACA_VEICULO from numero_placa, so this query's plate and
  // state are written only when the vehicle's own plate was blank.
  const bool placaVazia = valor(QStringLiteral("PLACA_VEICULO")).toString().trimmed().isEmpty();
  const auto motorista = codigo(q.campo(QStringLiteral("CODIGO_MOTORISTA")));
  // A driver code of 0 counts as none. When sairMotorista stops for an inactive driver, the plate
  // lines after it are not reached.
  if (motorista && *motorista != 0) {
    definir(QStringLiteral("CODIGO_MOTORISTA"), *motorista);
    sairMotorista();
    if (placaVazia) {
      definir(QStringLiteral("PLACA_VEICULO"), q.campo(QStringLiteral("PLACA")));
      definir(QStringLiteral("UF_PLACA"), q.campo(QStringLiteral("UF_PLACA")));
    }
  } else {
    if (placaVazia) {
      definir(QStringLiteral("PLACA_VEICULO"), q.campo(QStringLiteral("PLACA")));
      definir(QStringLiteral("UF_PLACA"), q.campo(QStringLiteral("UF_PLACA")));
    }
    // Without a default driver the name is cleared as well, since the code was already empty when
    // this phase began.
    definir(QStringLiteral("CODIGO_MOTORISTA"), {});
    definir(QStringLiteral("MOTORISTA_NOME"), {});
  }
}

void TF_ExpedicaoNovoRomaneioDetalhe::sairPesagem() {
  const auto pesagem = codigo(valor(QStringLiteral("ID_PESAGEM")));
  // 1. No weighing: the plate is typed.
  if (!pesagem) {
    // With no weighing, plate and state become editable again unless the editor is read-only
    // (NO_Update).
    if (!NO_Update) {
      E_Placa->setReadOnly(false);
      CB_UF->setEnabled(true);
      B_PesqUF->setEnabled(true);
    }
    return;
  }
  // 2. The weighing's problems for this manifest.
  const QString problemas = ValidaPesagemFechamento(romaneio(), *pesagem);
  // ValidaPesagemFechamento returns the weighing's problems for this manifest as text; any
  // non-empty text is shown, focus returns to the field and the step stops with the id kept.
  if (!problemas.isEmpty()) {
    aviso(problemas);
    focar(QStringLiteral("ID_PESAGEM"));
    abortar();
  }
  // 3. Its plate and state.
  Consulta q;
  // Cancelled weighings are excluded, so a cancelled id, an unknown id and a weighing with a blank
  // plate all end in the same message: the id is cleared, focus returns and the step stops.
  q.add(PRG + QStringLiteral(" SELECT placa, uf_placa FROM kovra_pec.pesagem"));
  q.add(QStringLiteral("  WHERE id_pesagem = :ID_PESAGEM AND COALESCE(cancelado, 0) = 0"));
  q.param(QStringLiteral("ID_PESAGEM"), *pesagem);
  q.abrir();
  const QString placa = q.eof() ? QString() : q.campo(QStringLiteral("PLACA")).toString().trimmed();
  if (placa.isEmpty()) {
    aviso(QStringLiteral("Id da Pesagem não localizado! Verifique as Pesagens efetuadas no Balanção!"));
    definir(QStringLiteral("ID_PESAGEM"), {});
    focar(QStringLiteral("ID_PESAGEM"));
    abortar();
  }
  definir(QStringLiteral("PLACA_VEICULO"), placa);
  const QVariant uf = q.campo(QStringLiteral("UF_PLACA"));
  definir(QStringLiteral("UF_PLACA"), nuloSeVazio(uf));
  // The plate is never empty by this point, so the plate field is always locked; state combo and
  // search stay enabled only when the weighing has no state. For plate "ABC1234" with a blank
  // state, only the state can be typed.
  if (!NO_Update) {
    E_Placa->setReadOnly(!placa.isEmpty());
    CB_UF->setEnabled(uf.toString().trimmed().isEmpty());
    B_PesqUF->setEnabled(uf.toString().trimmed().isEmpty());
  }
}

void TF_ExpedicaoNovoRomaneioDetalhe::sairCtePedido() {
  const auto cte = codigo(valor(QStringLiteral("ID_CTE_PEDIDO")));
  // A blank field passes; text that is not a code is reported with the failure of an empty
  // CtePedidoRomaneio and stops the step.
  if (!cte) {
    const QVariant v = valor(QStringLiteral("ID_CTE_PEDIDO"));
    if (v.isNull() || v.toString().trimmed().isEmpty()) return;
    mostrarFalhaRomaneio(*falhaCtePedido(CtePedidoRomaneio{}));
    abortar();
  }
  // lerCtePedido reads the order together with the current carrier code, which is empty when no
  // carrier is typed; falhaCtePedido returns the failure, if any, which is shown before focus
  // returns and the step stops.
  const auto falha = falhaCtePedido(lerCtePedido(*cte, codigo(valor(QStringLiteral("SEQUENCIAL_TRANSPORTADORA")))));
  if (falha) {
    mostrarFalhaRomaneio(*falha);
    focar(QStringLiteral("ID_CTE_PEDIDO"));
    abortar();
  }
}

// --- Searches ------------------------------------------------------------------------------------
QVariant TF_ExpedicaoNovoRomaneioDetalhe::pesquisar(const QStringList& sql, int campoResultado,
                                                   const QHash<QString, QVariant>& parametros) {
  // When F_PesquisaGlobal gives no form, the result is null, as on a cancel, so escolhido leaves
  // the field alone.
  TF_PesquisaGlobal* p = F_PesquisaGlobal();
  if (!p) return {};
  p->SQL = sql;
  p->parametros = parametros;
  p->ResultField = campoResultado;
  p->WordSearch = true;
  return p->Open();
}

namespace {
// Writes a chosen code into the field and runs its leave step.
void escolhido(TF_ExpedicaoNovoRomaneioDetalhe& ed, const QString& campo, const QVariant& v,
               const std::function<void()>& sair) {
  // A cancelled search leaves the field and its leave step untouched; otherwise the value is
  // written as text first so the leave step reads the chosen code.
  if (!v.isValid() || v.isNull()) return;
  ed.definir(campo, v.toString());
  if (sair) sair();
}
}  // namespace

void TF_ExpedicaoNovoRomaneioDetalhe::pesquisarTransportadora() {
  // Every search button does nothing while the editor is read-only.
  if (NO_Update) return;
  // ResultField 1 returns the first column, the code; compare pesquisarPesagem, where 3 picks
  // id_pesagem, the third column.
  const QVariant v = pesquisar(
      {PRG + QStringLiteral(" SELECT t.sequencial_transportadora AS \"Código\", t.razao_social AS \"Razão Social\","),
       QStringLiteral("        t.cgc AS \"C.N.P.J.\" FROM kovra_ven.transportadora t"),
       QStringLiteral("  WHERE upper(COALESCE(t.razao_social, '')) LIKE :wordsearch ESCAPE '\\'"),
       QStringLiteral("  ORDER BY t.razao_social")},
      1);
  escolhido(*this, QStringLiteral("SEQUENCIAL_TRANSPORTADORA"), v, [this] { sairTransportadora(); });
}

void TF_ExpedicaoNovoRomaneioDetalhe::pesquisarCtePedido() {
  if (NO_Update) return;
  // Lists only this company's orders in situation P or A, with a positive balance, issued by the
  // typed carrier's entity; an empty carrier is sent as 0, and the word search matches the order
  // number or the sender's name.
  const QVariant v = pesquisar(
      {PRG + QStringLiteral(" SELECT c.id_cte_pedido AS \"Pedido\", c.data_emissao AS \"Data Emissao\","),
       QStringLiteral("        e.nome AS \"Emitente\", kovra_fis.pkg_cte_pedido__saldo_pedido_cte(c.id_cte_pedido) AS \"Saldo Pedido\""),
       QStringLiteral("   FROM kovra_fis.cte_pedido c"),
       QStringLiteral("   LEFT JOIN kovra_ven.entidade e ON e.id_entidade = c.id_remetente"),
       QStringLiteral("  WHERE c.codigo_empresa = :EMPRESA AND c.situacao IN ('P', 'A')"),
       QStringLiteral("    AND kovra_fis.pkg_cte_pedido__saldo_pedido_cte(c.id_cte_pedido) > 0"),
       QStringLiteral("    AND c.id_emitente = (SELECT t.id_entidade FROM kovra_ven.transportadora t"),
       QStringLiteral("                          WHERE t.sequencial_transportadora = :TRANSPORTADORA)"),
       QStringLiteral("    AND (CAST(c.id_cte_pedido AS text) LIKE :wordsearch ESCAPE '\\'"),
       QStringLiteral("         OR upper(COALESCE(e.nome, '')) LIKE :wordsearch ESCAPE '\\')"),
       QStringLiteral("  ORDER BY c.id_cte_pedido")},
      1,
      {{QStringLiteral("EMPRESA"), empresa()},
       {QStringLiteral("TRANSPORTADORA"), codigo(valor(QStringLiteral("SEQUENCIAL_TRANSPORTADORA"))).value_or(0)}});
  escolhido(*this, QStringLiteral("ID_CTE_PEDIDO"), v, [this] { sairCtePedido(); });
}

void TF_ExpedicaoNovoRomaneioDetalhe::pesquisarMotorista() {
  if (NO_Update) return;
  // Drivers are the employees of the drivers' function, when the configuration names one.
  const auto funcao = codigo(LerConfiguracao(QStringLiteral("codigo_funcao_motorista")));
  QStringList sql = {PRG + QStringLiteral(" SELECT f.codigo_funcionario AS \"Código\", f.nome AS \"Nome\""),
                     QStringLiteral("   FROM kovra_rh.funcionario f"),
                     QStringLiteral("  WHERE upper(COALESCE(f.nome, '')) LIKE :wordsearch ESCAPE '\\'")};
  QHash<QString, QVariant> p;
  if (funcao) {
    sql << QStringLiteral("    AND f.codigo_funcao = :FUNCAO");
    p.insert(QStringLiteral("FUNCAO"), *funcao);
  }
  sql << QStringLiteral("  ORDER BY f.nome");
  escolhido(*this, QStringLiteral("CODIGO_MOTORISTA"), pesquisar(sql, 1, p), [this] { sairMotorista(); });
}

void TF_ExpedicaoNovoRomaneioDetalhe::pesquisarEntregador(int qual) {
  if (NO_Update) return;
  const QVariant v = pesquisar({PRG + QStringLiteral(" SELECT f.codigo_funcionario AS \"Código\", f.nome AS \"Nome\""),
                                QStringLiteral("   FROM kovra_rh.funcionario f"),
                                QStringLiteral("  WHERE upper(COALESCE(f.nome, '')) LIKE :wordsearch ESCAPE '\\'"),
                                QStringLiteral("  ORDER BY f.nome")},
                               1);
  // qual 1 fills the first deliverer; any other value fills the second.
  if (qual == 1) escolhido(*this, QStringLiteral("CODIGO_ENTREGADOR"), v, [this] { sairEntregador1(); });
  else escolhido(*this, QStringLiteral("CODIGO_ENTREGADOR2"), v, [this] { sairEntregador2(); });
}

void TF_ExpedicaoNovoRomaneioDetalhe::pesquisarVeiculo() {
  if (NO_Update) return;
  // Only active vehicles are listed, matching the same "A" status that sairVeiculo requires; the
  // word search runs over description and plate joined by a space.
  const QVariant v = pesquisar(
      {PRG + QStringLiteral(" SELECT e.codigo_equipamento AS \"Código\", e.descricao AS \"Descrição\","),
       QStringLiteral("        e.numero_placa AS \"Placa\", e.uf_placa AS \"UF\" FROM kovra_fro.equipamento e"),
       QStringLiteral("  WHERE e.ativo_inativo = 'A'"),
       QStringLiteral("    AND upper(COALESCE(e.descricao, '') || ' ' || COALESCE(e.numero_placa, '')) LIKE :wordsearch ESCAPE '\\'"),
       QStringLiteral("  ORDER BY e.descricao")},
      1);
  escolhido(*this, QStringLiteral("CODIGO_VEICULO"), v, [this] { sairVeiculo(); });
}

void TF_ExpedicaoNovoRomaneioDetalhe::pesquisarSetor() {
  if (NO_Update) return;
  const QVariant v = pesquisar(
      {PRG + QStringLiteral(" SELECT s.codigo_setor_entrega AS \"Código\", s.descricao AS \"Descrição\""),
       QStringLiteral("   FROM kovra_ven.setor_entrega s"),
       QStringLiteral("  WHERE upper(COALESCE(s.descricao, '')) LIKE :wordsearch ESCAPE '\\'"),
       QStringLiteral("  ORDER BY s.descricao")},
      1);
  escolhido(*this, QStringLiteral("CODIGO_SETOR_ENTREGA"), v, [this] { sairSetorEntrega(); });
}

void TF_ExpedicaoNovoRomaneioDetalhe::pesquisarPesagem() {
  // Also does nothing while the weighing field is read-only.
  if (NO_Update || E_Pesagem->isReadOnly()) return;
  // The company's usable weighings from the start of the day three days ago up to now.
  const QVariant v = pesquisar(
      {PRG + QStringLiteral(" SELECT p.placa AS \"Placa\", p.uf_placa AS \"UF\", p.id_pesagem AS \"Pesagem\","),
       QStringLiteral("        p.data_tara AS \"Data Pesagem Tara\", p.observacao AS \"Observação\""),
       QStringLiteral("   FROM kovra_pec.pesagem p"),
       QStringLiteral("   JOIN kovra_pec.categoria_pesagem c ON c.id_categoria_pesagem = p.id_categoria_pesagem"),
       QStringLiteral("  WHERE p.codigo_empresa = :EMPRESA AND COALESCE(p.cancelado, 0) = 0 AND p.tara > 0"),
       QStringLiteral("    AND p.data_criacao >= date_trunc('day', kovra.sysdate()) - interval '3 days'"),
       QStringLiteral("    AND p.data_criacao <= kovra.sysdate()"),
       QStringLiteral("    AND upper(COALESCE(p.placa, '')) LIKE :wordsearch ESCAPE '\\'"),
       QStringLiteral("  ORDER BY p.data_criacao DESC")},
      3, {{QStringLiteral("EMPRESA"), empresa()}});
  escolhido(*this, QStringLiteral("ID_PESAGEM"), v, [this] { sairPesagem(); });
}

void TF_ExpedicaoNovoRomaneioDetalhe::pesquisarUF() {
  // The state search works only while the combo is enabled, that is, not locked by a weighing's
  // state; no leave step follows the choice.
  if (NO_Update || !CB_UF->isEnabled()) return;
  const QVariant v = pesquisar({PRG + QStringLiteral(" SELECT e.uf AS \"UF\", e.nome AS \"Nome\" FROM kovra_mat.estado e"),
                                QStringLiteral("  WHERE e.uf <> '.' AND upper(COALESCE(e.uf, '') || ' ' || COALESCE(e.nome, ''))"),
                                QStringLiteral("        LIKE :wordsearch ESCAPE '\\'"),
                                QStringLiteral("  ORDER BY e.uf")},
                               1);
  escolhido(*this, QStringLiteral("UF_PLACA"), v, {});
}

// --- Certificates --------------------------------------------------------------------------------
void TF_ExpedicaoNovoRomaneioDetalhe::adicionarCertificado() {
  // Writes or drops the row being edited first, so at most one row is pending; then it opens the
  // list if closed, inserts, takes the id from the sequence, links the row to this manifest and
  // moves the grid cursor to it.
  if (NO_Update || NO_Insert) return;
  gravarCertificado();
  if (!Q_Certificado->ativo()) Q_Certificado->abrir();
  Q_Certificado->inserir();
  Q_Certificado->definirCampo(QStringLiteral("ID_ROMANEIO_CERTIFICADO"),
                              ProximoValorSequencia(QStringLiteral("KOVRA_VEN.SQ_ROMANEIO_CERTIFICADO")));
  Q_Certificado->definirCampo(QStringLiteral("SEQUENCIAL_ROMANEIO"), romaneio());
  // The grid row comes from the list's current record, so the cursor lands on the inserted row.
  const QModelIndex i = Grid_Certificado->model()->index(Q_Certificado->registroAtual(), 0);
  Grid_Certificado->setCurrentIndex(i);
  Grid_Certificado->setFocus();
}

void TF_ExpedicaoNovoRomaneioDetalhe::gravarCertificado() {
  ConjuntoDados* c = Q_Certificado;
  // Nothing happens when the list is closed or its row is neither being edited nor inserted.
  if (!c->ativo()) return;
  const auto e = c->estado();
  if (e != ConjuntoDados::Estado::Edicao && e != ConjuntoDados::Estado::Insercao) return;
  // A row without a certificate is not kept.
  if (c->campo(QStringLiteral("CERTIFICADO_SANITARIO_NACIONAL")).toString().trimmed().isEmpty()) {
    c->cancelar();
    return;
  }
  // gravar posts the row; aplicarAtualizacoes sends it inside a transaction. On any failure the
  // pending changes are cancelled and the error rethrown, and confirmarAtualizacoes runs only
  // after success.
  c->gravar();
  try {
    emTransacao([c] { c->aplicarAtualizacoes(); });
  } catch (...) {
    c->cancelarAtualizacoes();
    throw;
  }
  c->confirmarAtualizacoes();
}

void TF_ExpedicaoNovoRomaneioDetalhe::excluirCertificado() {
  if (NO_Update || NO_Delete) return;
  ConjuntoDados* c = Q_Certificado;
  // A closed or empty list gets a warning instead of a delete; otherwise the current row is
  // deleted and written the same way as in gravarCertificado.
  if (!c->ativo() || c->vazio()) {
    aviso(QStringLiteral("Não existe nenhum registro para ser excluído!"), QStringLiteral(".:: Advertência ::."));
    return;
  }
  c->excluir();
  try {
    emTransacao([c] { c->aplicarAtualizacoes(); });
  } catch (...) {
    c->cancelarAtualizacoes();
    throw;
  }
  c->confirmarAtualizacoes();
}

}  // namespace kovra
