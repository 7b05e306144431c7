/*
 * Scans a filter criterion once, left to right, splitting it into tokens as SQL does, and reports
 * the first call to a function outside an allow-list. Only the last name read is remembered, plus
 * its schema when it was written schema.name; any other token forgets both. When '(' follows a
 * remembered name, an unqualified name must be in permitidos(), and a qualified one must have the
 * schema pg_catalog and a listed name. Strings, dollar-quoted text and comments are skipped whole,
 * so their content neither counts as a call nor hides one.
 */
#include "forms/CriterioFiltro.h"

#include <QSet>

namespace kovra {

namespace {

// Functions that only compute a value from their arguments (or read, as the aggregates of a
// subquery do), and the keywords a criterion writes before a parenthesis.
const QSet<QString>& permitidos() {
  // All entries are lower case: unquoted names are lower-cased before the lookup, but quoted names
  // keep their case, so "Upper"( is refused while upper( is allowed.
  static const QSet<QString> nomes = {
      // numbers
      "abs", "ceil", "ceiling", "floor", "round", "trunc", "mod", "div", "power", "sign", "sqrt", "cbrt", "exp",
      "ln", "log", "log10", "greatest", "least", "coalesce", "nullif", "to_number", "width_bucket",
      // text
      "upper", "lower", "initcap", "trim", "btrim", "ltrim", "rtrim", "length", "char_length",
      "character_length", "octet_length", "substr", "substring", "position", "strpos", "replace", "translate",
      "lpad", "rpad", "left", "right", "concat", "concat_ws", "reverse", "repeat", "split_part", "starts_with",
      "overlay", "format", "to_char", "md5", "regexp_replace", "regexp_like", "regexp_count", "regexp_instr",
      "regexp_substr", "regexp_match", "ascii", "chr",
      // dates
      "to_date", "to_timestamp", "date_trunc", "date_part", "extract", "age", "now", "make_date", "make_time",
      "make_timestamp", "make_interval", "justify_days", "justify_hours", "justify_interval", "isfinite",
      // aggregates and arrays
      "count", "sum", "avg", "min", "max", "bool_and", "bool_or", "string_agg", "array_agg", "array_length",
      "cardinality",
      // keywords
      "cast", "in", "exists", "any", "some", "all", "not", "and", "or", "case", "when", "then", "else", "on",
      "select", "from", "where", "values", "row", "array", "as", "between", "like", "ilike", "similar", "is",
      "distinct", "interval", "numeric", "decimal", "varchar", "char", "character", "varying", "time",
      "timestamp", "float", "double", "precision", "integer", "int", "bigint", "smallint", "real", "text",
      "boolean", "date", "bit", "over", "filter", "within", "using", "join", "lateral", "union", "except",
      "intersect", "escape", "having", "group", "by", "order", "limit", "offset", "asc", "desc", "nulls",
      "first", "last", "with", "to", "for", "zone", "at", "partition", "rows", "range", "preceding",
      "following", "unbounded", "current"};
  return nomes;
}
const QSet<QString>& palavrasChave() {
  // The single letters that may prefix a string literal (E'', B'', X'', N'', U&), compared after
  // lower-casing.
  static const QSet<QString> nomes = {"e", "b", "x", "n", "u"};
  return nomes;
}

// Every code unit from 0x80 up counts as a name character, so non-ASCII identifiers are read whole
// rather than split.
bool inicioNome(QChar c) { return c.isLetter() || c == u'_' || c.unicode() >= 0x80; }
// Digits and '$' may continue a name but never start one.
bool parteNome(QChar c) { return inicioNome(c) || c.isDigit() || c == u'$'; }

}  // namespace

QString funcaoNaoPermitidaNoCriterio(const QString& s) {
  const qsizetype n = s.size();
  qsizetype i = 0;
  // The last name read (with its schema when written schema.name), while nothing but blanks and
  // comments followed it.
  QString nome, esquema;
  bool temNome = false, aposPonto = false;
  // Called after every token that is neither a name, a dot nor a blank, so a '(' after it is not
  // taken as a call.
  auto esquecer = [&] {
    temNome = false;
    aposPonto = false;
    nome.clear();
    esquema.clear();
  };
  // A quoted piece (string or name) from i (at its opening quote): returns its content, i after it.
  auto citacao = [&](QChar aspa, bool barraEscapa) {
    QString conteudo;
    ++i;
    while (i < n) {
      const QChar c = s[i];
      if (barraEscapa && c == u'\\' && i + 1 < n) {
        conteudo += s[i + 1];
        i += 2;
        continue;
      }
      if (c == aspa) {
        if (i + 1 < n && s[i + 1] == aspa) {
          conteudo += aspa;
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      conteudo += c;
      ++i;
    }
    return conteudo;
  };
  while (i < n) {
    const QChar c = s[i];
    // Blanks keep the remembered name, so "count (x)" is still a call to count.
    if (c.isSpace()) {
      ++i;
      continue;
    }
    // Line comment up to the newline; the name is kept, so "f -- note" followed by a newline and
    // "(" is still a call to f.
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
      while (i < n && s[i] != u'\n') ++i;
      continue;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
      int nivel = 0;
      while (i < n) {
        if (s[i] == u'/' && i + 1 < n && s[i + 1] == u'*') {
          ++nivel;
          i += 2;
        } else if (s[i] == u'*' && i + 1 < n && s[i + 1] == u'/') {
          i += 2;
          if (--nivel == 0) break;
        } else {
          ++i;
        }
      }
      continue;
    }
    // A string is not a name, so a '(' right after it is not a call.
    if (c == u'\'') {
      citacao(u'\'', false);
      esquecer();
      continue;
    }
    if (c == u'"') {
      // A quoted name keeps its case; after a dot, the name before it becomes the schema.
      const QString q = citacao(u'"', false);
      if (aposPonto) {
        esquema = nome;
        aposPonto = false;
      } else {
        esquema.clear();
      }
      nome = q;
      temNome = true;
      continue;
    }
    if (c == u'$') {
      // A dollar-quoted string ($$...$$ or $tag$...$tag$), or a parameter ($1).
      qsizetype j = i + 1;
      while (j < n && (inicioNome(s[j]) || (j > i + 1 && s[j].isDigit()))) ++j;
      // "$$" or "$tag$", where the tag starts with a name character, opens a string that is
      // skipped up to the same marker, or to the end when none follows. Otherwise, as in "$1",
      // only the characters scanned so far are skipped, and the digits are then read as ordinary
      // characters.
      if (j < n && s[j] == u'$' && (j == i + 1 || inicioNome(s[i + 1]))) {
        const QString marca = s.mid(i, j - i + 1);
        const qsizetype fim = s.indexOf(marca, j + 1);
        i = fim < 0 ? n : fim + marca.size();
      } else {
        i = j;
      }
      esquecer();
      continue;
    }
    if (inicioNome(c)) {
      qsizetype j = i;
      while (j < n && parteNome(s[j])) ++j;
      // Lower-cased, so UPPER( and upper( are checked alike.
      const QString palavra = s.mid(i, j - i).toLower();
      i = j;
      // String prefixes: E'...' (backslash escapes), B'', X'', N''; U&'...' and U&"...".
      if (palavrasChave().contains(palavra)) {
        // E'...' lets a backslash escape; B, X and N strings do not. A prefix letter with no quote
        // after it falls through as an ordinary name, such as a column named e.
        if (i < n && s[i] == u'\'' && palavra != QLatin1String("u")) {
          citacao(u'\'', palavra == QLatin1String("e"));
          esquecer();
          continue;
        }
        // U&"..." is a quoted name and may be called; U&'...' is a string and clears the name.
        if (palavra == QLatin1String("u") && i + 1 < n && s[i] == u'&' && (s[i + 1] == u'\'' || s[i + 1] == u'"')) {
          ++i;
          const bool nomeCitado = s[i] == u'"';
          const QString q = citacao(s[i], false);
          if (nomeCitado) {
            esquema = aposPonto ? nome : QString();
            aposPonto = false;
            nome = q;
            temNome = true;
          } else {
            esquecer();
          }
          continue;
        }
      }
      // After a dot, the earlier name becomes the schema: "pg_catalog.upper" leaves esquema
      // "pg_catalog" and nome "upper".
      if (aposPonto) {
        esquema = nome;
        aposPonto = false;
      } else {
        esquema.clear();
      }
      nome = palavra;
      temNome = true;
      continue;
    }
    if (c == u'.' && temNome && !aposPonto) {
      aposPonto = true;
      ++i;
      continue;
    }
    // A qualified name in any schema other than pg_catalog is refused even when the name is
    // listed: "public.upper(" returns "public.upper". An allowed call falls through and forgets
    // the name.
    if (c == u'(' && temNome && !aposPonto) {
      const bool qualificado = !esquema.isEmpty();
      const bool permitido = qualificado ? esquema == QLatin1String("pg_catalog") && permitidos().contains(nome)
                                         : permitidos().contains(nome);
      if (!permitido) return qualificado ? esquema + u'.' + nome : nome;
    }
    esquecer();
    ++i;
  }
  // Empty: no refused call was found.
  return {};
}

}  // namespace kovra
