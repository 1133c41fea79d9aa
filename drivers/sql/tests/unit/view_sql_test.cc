// The SQL of views as exact strings: the FROM clause of every join syntax, the SELECT
// around it, the filter written from the runtime's expression tree, and the operators
// and functions of each build and back end.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "drivers/sql/view_dialect.h"
#include "drivers/sql/view_filter.h"
#include "drivers/sql/view_from.h"
#include "drivers/sql/view_select.h"
#include "runtime/core/bind.h"
#include "runtime/core/date.h"
#include "runtime/core/expr_parser.h"
#include "runtime/core/expr_resolver.h"

namespace vel::sql {
namespace {

// NOTP N, joined to NAZIVI Z (outer, by key) and MAG M (inner); GRADOVI G joined to
// NAZIVI (outer).
std::vector<JoinTable> notes_tree() {
  // Index 0 is the root and only its reference is set. Each later entry lists its alias, the index
  // of the table it hangs from, whether the join is inner, the ON condition, the key pairs, and
  // the bare table name. GRADOVI hangs from entry 1, so it joins NAZIVI rather than NOTP.
  std::vector<JoinTable> t(4);
  t[0].reference = "NOTP N";
  t[1] = {"NAZIVI Z", 0, false, "N.ANALITIKA=Z.ANALITIKA", {{"N.ANALITIKA", "Z.ANALITIKA", "ANALITIKA"}}, "NAZIVI"};
  t[2] = {"GRADOVI G", 1, false, "Z.SEDISTE=G.SIFRA", {{"Z.SEDISTE", "G.SIFRA", "SIFRA"}}, "GRADOVI"};
  t[3] = {"MAG M", 0, true, "N.SIFRAMAG=M.SIFRA", {{"N.SIFRAMAG", "M.SIFRA", "SIFRA"}}, "MAG"};
  return t;
}

// The writer is dereferenced directly, so call this only with syntaxes for which make_join_writer
// returns an object. JoinSyntax::None and FirstSql return null. use_inner defaults to true, which
// keeps inner joins inside the join chain.
FromClause from(JoinSyntax s, const std::vector<JoinTable>& t, bool use_inner = true) {
  return make_join_writer(s)->write(t, use_inner);
}

// The same tree must come out in every syntax. Odbc30 wraps the chain in {oj }, Db2 writes it
// bare, Microsoft holds back a parent's ON until its child joins are written, and Partial wraps
// each nested join in parentheses.
TEST(ViewFrom, EachSyntaxAsAnExactString) {
  const std::vector<JoinTable> t = notes_tree();
  struct Case {
    JoinSyntax syntax;
    const char* text;
  } cases[] = {
      {JoinSyntax::Odbc30,
       " {oj NOTP N LEFT OUTER JOIN NAZIVI Z ON N.ANALITIKA=Z.ANALITIKA LEFT OUTER JOIN GRADOVI G ON "
       "Z.SEDISTE=G.SIFRA INNER JOIN MAG M ON N.SIFRAMAG=M.SIFRA } "},
      {JoinSyntax::Db2,
       " NOTP N LEFT OUTER JOIN NAZIVI Z ON N.ANALITIKA=Z.ANALITIKA LEFT OUTER JOIN GRADOVI G ON "
       "Z.SEDISTE=G.SIFRA INNER JOIN MAG M ON N.SIFRAMAG=M.SIFRA "},
      {JoinSyntax::Microsoft,
       " {oj NOTP N LEFT OUTER JOIN NAZIVI Z LEFT OUTER JOIN GRADOVI G ON Z.SEDISTE=G.SIFRA INNER JOIN "
       "MAG M ON N.SIFRAMAG=M.SIFRA ON N.ANALITIKA=Z.ANALITIKA } "},
      {JoinSyntax::Partial,
       " {oj (NOTP N LEFT OUTER JOIN (NAZIVI Z LEFT OUTER JOIN GRADOVI G ON Z.SEDISTE=G.SIFRA) ON "
       "N.ANALITIKA=Z.ANALITIKA) INNER JOIN MAG M ON N.SIFRAMAG=M.SIFRA } "},
  };
  for (const Case& c : cases) {
    const FromClause f = from(c.syntax, t);
    // With use_inner true every join, inner ones included, goes into the chain, so nothing is left
    // for the WHERE clause.
    EXPECT_EQ(f.text, c.text) << join_syntax_word(c.syntax);
    EXPECT_TRUE(f.where.empty()) << join_syntax_word(c.syntax);
  }
  EXPECT_EQ(make_join_writer(JoinSyntax::None), nullptr);
  EXPECT_EQ(make_join_writer(JoinSyntax::FirstSql), nullptr);
}

TEST(ViewFrom, InnerSyntaxPutsEveryConditionIntoTheWhereClause) {
  // The Inner syntax lists the tables with commas and moves every condition to WHERE. An outer
  // join is imitated by "condition OR key NOT IN (SELECT column FROM table)", so rows without a
  // match survive. The inner join to MAG keeps only its bracketed condition.
  const FromClause f = from(JoinSyntax::Inner, notes_tree());
  EXPECT_EQ(f.text, " NOTP N, NAZIVI Z, GRADOVI G, MAG M");
  EXPECT_EQ(f.where, (std::vector<std::string>{
                         "(N.ANALITIKA=Z.ANALITIKA OR N.ANALITIKA NOT IN (SELECT ANALITIKA FROM NAZIVI))",
                         "(Z.SEDISTE=G.SIFRA OR Z.SEDISTE NOT IN (SELECT SIFRA FROM GRADOVI))",
                         "(N.SIFRAMAG=M.SIFRA)"}));
}

TEST(ViewFrom, WithoutUseInnerJoinInnerJoinsFollowAsAList) {
  // Without use_inner the inner join to MAG leaves the {oj } chain and follows it after a comma.
  // Its condition goes to WHERE bare, without the parentheses the Inner syntax adds.
  const FromClause f = from(JoinSyntax::Odbc30, notes_tree(), false);
  EXPECT_EQ(f.text,
            " {oj NOTP N LEFT OUTER JOIN NAZIVI Z ON N.ANALITIKA=Z.ANALITIKA LEFT OUTER JOIN GRADOVI G ON "
            "Z.SEDISTE=G.SIFRA } , MAG M");
  EXPECT_EQ(f.where, (std::vector<std::string>{"N.SIFRAMAG=M.SIFRA"}));
  // Only inner joins: no join chain at all.
  std::vector<JoinTable> t(2);
  t[0].reference = "NOTP";
  t[1] = {"MAG", 0, true, "NOTP.SIFRAMAG=MAG.SIFRA", {}, "MAG"};
  // When every join is inner and use_inner is false, no chain is left, so even Db2 yields a plain
  // comma list.
  const FromClause g = from(JoinSyntax::Db2, t, false);
  EXPECT_EQ(g.text, " NOTP, MAG");
  EXPECT_EQ(g.where, (std::vector<std::string>{"NOTP.SIFRAMAG=MAG.SIFRA"}));
}

TEST(ViewFrom, PartialOpensOneParenthesisPerJoinButTheLast) {
  std::vector<JoinTable> t(4);
  t[0].reference = "P";
  // Three outer joins all hang from the root P, with no key pairs and no table name.
  for (int i = 1; i <= 3; ++i) t[i] = {"J" + std::to_string(i), 0, false, "c" + std::to_string(i), {}, ""};
  // Partial opens one parenthesis per join except the last: three joins give two "(" before P.
  EXPECT_EQ(from(JoinSyntax::Partial, t).text,
            " {oj ((P LEFT OUTER JOIN J1 ON c1) LEFT OUTER JOIN J2 ON c2) LEFT OUTER JOIN J3 ON c3 } ");
  // Microsoft closes the ON clauses in reverse order, c3 first and c1 last, because each join is
  // written inside the one before it.
  EXPECT_EQ(from(JoinSyntax::Microsoft, t).text,
            " {oj P LEFT OUTER JOIN J1 LEFT OUTER JOIN J2 LEFT OUTER JOIN J3 ON c3 ON c2 ON c1 } ");
  std::vector<JoinTable> alone(1);
  alone[0].reference = "NOTP";
  // A single table has no joins, so every syntax gives just the reference, with no {oj } wrapper.
  for (JoinSyntax s : {JoinSyntax::Odbc30, JoinSyntax::Db2, JoinSyntax::Microsoft, JoinSyntax::Partial,
                       JoinSyntax::Inner})
    EXPECT_EQ(from(s, alone).text, " NOTP");
}

TEST(ViewSelectText, PartsInTheirPlaces) {
  ViewSelect s;
  s.columns = "N.BROJ,Z.NAZIV1";
  s.from = from(JoinSyntax::Odbc30, notes_tree(), false);
  s.filter = "(N.DATUM >= 80000)";
  s.position = " (N.BROJ >= 5 )";
  s.order_by = "N.BROJ";
  // The FROM text's leading blank supplies the space after FROM. The WHERE parts come in a fixed
  // order, the join conditions from from.where, then the filter, then the position, joined by AND.
  EXPECT_EQ(assemble_view_select(s),
            "SELECT N.BROJ,Z.NAZIV1 FROM {oj NOTP N LEFT OUTER JOIN NAZIVI Z ON N.ANALITIKA=Z.ANALITIKA "
            "LEFT OUTER JOIN GRADOVI G ON Z.SEDISTE=G.SIFRA } , MAG M WHERE N.SIFRAMAG=M.SIFRA AND "
            "(N.DATUM >= 80000) AND (N.BROJ >= 5 ) ORDER BY N.BROJ");
  ViewSelect g;
  g.columns = "N.SIFRAMAG";
  g.from.text = " NOTP N";
  g.group_by = "N.SIFRAMAG";
  g.having = "COUNT(*) > 1";
  g.order_by = "N.SIFRAMAG";
  EXPECT_EQ(assemble_view_select(g),
            "SELECT N.SIFRAMAG FROM NOTP N GROUP BY N.SIFRAMAG HAVING COUNT(*) > 1 ORDER BY N.SIFRAMAG");
  // With a GROUP BY the count wraps the whole grouped SELECT, without its ORDER BY, as a subquery
  // aliased X. Counting inside it would count rows per group instead of groups.
  EXPECT_EQ(assemble_view_count(g),
            "SELECT COUNT(*) FROM (SELECT N.SIFRAMAG FROM NOTP N GROUP BY N.SIFRAMAG HAVING COUNT(*) > 1) X");
  s.position.clear();
  // Without GROUP BY the count replaces the columns with COUNT(*) and drops ORDER BY. The position
  // was cleared just before, so only the join condition and the filter remain.
  EXPECT_EQ(assemble_view_count(s),
            "SELECT COUNT(*) FROM {oj NOTP N LEFT OUTER JOIN NAZIVI Z ON N.ANALITIKA=Z.ANALITIKA LEFT "
            "OUTER JOIN GRADOVI G ON Z.SEDISTE=G.SIFRA } , MAG M WHERE N.SIFRAMAG=M.SIFRA AND (N.DATUM >= "
            "80000)");
}

// An Unknown back end follows the build: mssql gives "+" and "^", odbc gives "||" and no power. A
// known back end overrides the build: MsSql2005 always gives "+" and no power. SQLite and
// PostgreSQL give "||" and no {fn } escapes, and PostgreSQL keeps "^" only for the mssql build. An
// empty power means "^" has no SQL form.
TEST(ViewDialects, OperatorsPerBuildAndBackEnd) {
  struct Case {
    const Variant& build;
    Backend backend;
    const char* concat;
    const char* power;
    bool escapes;
  } cases[] = {
      {mssql_variant(), Backend::Unknown, " + ", " ^ ", true},
      {odbc_variant(), Backend::Unknown, " || ", "", true},
      {mssql_variant(), Backend::MsSql2005, " + ", "", true},   // "^" is XOR there
      {odbc_variant(), Backend::MsSql2005, " + ", "", true},
      {mssql_variant(), Backend::Sqlite, " || ", "", false},    // "+" adds numbers there
      {mssql_variant(), Backend::PostgreSql, " || ", " ^ ", false},
      {odbc_variant(), Backend::PostgreSql, " || ", "", false},
  };
  for (const Case& c : cases) {
    const ViewDialect d = view_dialect(c.build, c.backend);
    EXPECT_EQ(d.concat, c.concat) << c.build.name << " " << static_cast<int>(c.backend);
    EXPECT_EQ(d.power, c.power) << c.build.name << " " << static_cast<int>(c.backend);
    EXPECT_EQ(d.fn_escapes, c.escapes) << c.build.name << " " << static_cast<int>(c.backend);
  }
  // On SQLite the dialect does not treat its comparisons as case-exact.
  EXPECT_FALSE(view_dialect(mssql_variant(), Backend::Sqlite).exact_case);
}

// Fields of a delivery note and its partner, as a view's filter sees them.
class ViewFilter : public testing::Test {
 protected:
  // Each field is registered twice: the resolver lets the parser find the field in memory, and
  // fields maps the same name to its column. The third SqlField flag is true only for the NAZ
  // fields, which the expected SQL wraps in COALESCE.
  void SetUp() override {
    add("NOTP:BROJ", Type::Long, &broj, 4, {"N.BROJ", Type::Long, false, true});
    add("NOTP:DATUM", Type::Long, &datum, 4, {"N.DATUM", Type::Long, false, true});
    add("NOTP:OPIS", Type::String, opis, sizeof opis, {"N.OPIS", Type::String, false, true});
    add("NOTP:DAN", Type::Date, &dan, 4, {"N.DAN", Type::Date, false, true});
    add("NOTP:IZNOS", Type::Real, &iznos, 8, {"N.IZNOS", Type::Real, false, true});
    add("NAZ:NAZIV1", Type::String, naziv, sizeof naziv, {"Z.NAZIV1", Type::String, true, true});
    add("NAZ:KOD", Type::CString, kod, sizeof kod, {"Z.KOD", Type::CString, true, true});
    add("NAZ:DAN", Type::Date, &zdan, 4, {"Z.DAN", Type::Date, true, true});
  }
  void add(const char* name, Type t, void* p, uint32_t size, SqlField f) {
    resolver.add(name, FieldRef{t, p, size, 0});
    fields[name] = f;
  }
  // The SQL of `text` in `d`, or "-" and the reason when it has none.
  std::string sql(const std::string& text, const ViewDialect& d) {
    // A parse failure is reported with a "parse: " prefix, so a broken test filter cannot pass for
    // the "- " answer given to filters that have no SQL form.
    Expr e;
    ParseError pe;
    if (!parse_expression(text, &resolver, &e, &pe)) return "parse: " + pe.to_string();
    // The lookup matches a field node by the name the parser stored. An unknown name returns false
    // and leaves out untouched.
    const SqlFieldLookup lookup = [&](const Expr& x, Expr::NodeId id, SqlField* out) {
      const auto it = fields.find(std::string(x.name(id)));
      if (it == fields.end()) return false;
      *out = it->second;
      return true;
    };
    std::string out, why;
    if (!expr_to_sql(e, d, lookup, &out, &why)) return "- " + why;
    return out;
  }

  FieldListResolver resolver;
  std::map<std::string, SqlField> fields;
  // These variables are the memory the resolver points at. The buffer sizes 30, 40 and 9 are the
  // sizes registered for the string fields.
  int32_t broj = 0, datum = 0, dan = 0, zdan = 0;
  double iznos = 0;
  char opis[30] = {}, naziv[40] = {}, kod[9] = {};
  // The five dialects cover both builds with an unknown back end, and the mssql build on SQLite,
  // PostgreSQL and MsSql2005.
  const ViewDialect mss = view_dialect(mssql_variant(), Backend::Unknown);
  const ViewDialect odb = view_dialect(odbc_variant(), Backend::Unknown);
  const ViewDialect lite = view_dialect(mssql_variant(), Backend::Sqlite);
  const ViewDialect pg = view_dialect(mssql_variant(), Backend::PostgreSql);
  const ViewDialect server = view_dialect(mssql_variant(), Backend::MsSql2005);
};

TEST_F(ViewFilter, ComparisonsLogicAndConstants) {
  // The date is computed with make_date so the expected text carries the runtime's own day number
  // rather than a fixed constant.
  const std::string day = std::to_string(make_date(1, 1, 2024));
  struct Case {
    const char* filter;
    std::string sql;
  } cases[] = {
      {"NOTP:BROJ >= 5 AND NOTP:DATUM < DATE(1, 1, 2024)", "((N.BROJ >= 5) AND (N.DATUM < " + day + "))"},
      {"NOTP:BROJ = 1 OR NOT NOTP:BROJ = 2", "((N.BROJ = 1) OR (NOT (N.BROJ = 2)))"},
      {"NOTP:BROJ", "(N.BROJ <> 0)"},
      {"NOTP:OPIS", "({fn RTRIM(N.OPIS)} <> '')"},
      {"1 + 2 = 3", "(1 = 1)"},
      {"NOTP:BROJ - -2 > 2 * 3", "((N.BROJ - -2) > 6)"},
      {"NOTP:BROJ % 3 = 1", "((N.BROJ % 3) = 1)"},
      {"NOTP:BROJ / 4 > 1.5", "((1.0 * N.BROJ / 4) > 1.5)"},
      {"-NOTP:IZNOS < 0", "((- N.IZNOS) < 0)"},
      {"ABS(NOTP:IZNOS) < 2 AND INT(NOTP:BROJ) = 3", "(({fn ABS(N.IZNOS)} < 2) AND (N.BROJ = 3))"},
      {"NOTP:DAN >= 4", "(N.DAN >= {d '1801-01-01'})"},
  };
  // Some expected results are worth noting. A bare number becomes "<> 0" and a bare string
  // "RTRIM(...) <> ''". Constant parts are folded: "1 + 2 = 3" becomes "(1 = 1)" and "2 * 3"
  // becomes 6. Division is forced to be real by "1.0 *". INT of a LONG disappears. A date field
  // compared with a number gets a date literal.
  for (const Case& c : cases) EXPECT_EQ(sql(c.filter, mss), c.sql) << c.filter;
}

TEST_F(ViewFilter, StringLiteralsQuotedWithDoubledQuotes) {
  EXPECT_EQ(sql("NOTP:OPIS = 'O''Brien'", mss), "(N.OPIS = 'O''Brien')");
  // Trailing blanks never matter in a comparison; the server holds texts clipped.
  EXPECT_EQ(sql("NOTP:OPIS = 'it''s '' '", mss), "(N.OPIS = 'it''s ''')");
  EXPECT_EQ(sql("'a''b' & NOTP:OPIS = 'x'", mss), "(('a''b' + N.OPIS) = 'x')");
  char who[10] = "O'Hara";
  // Bound variables enter the SQL as literals: the string is quoted with its quote doubled, and
  // the LONG is written as 7. They are unbound at the end so later tests do not resolve Ko and
  // OdBroja.
  ASSERT_EQ(bind("Ko", who), BindStatus::Ok);
  int32_t from = 7;
  ASSERT_EQ(bind("OdBroja", from), BindStatus::Ok);
  EXPECT_EQ(sql("NOTP:OPIS = Ko AND NOTP:BROJ >= OdBroja", mss),
            "((N.OPIS = 'O''Hara') AND (N.BROJ >= 7))");
  unbind("Ko");
  unbind("OdBroja");
}

TEST_F(ViewFilter, ColumnsThatMayBeNullGetTheirClearedValue) {
  struct Case {
    const char* filter;
    const char* sql;
  } cases[] = {
      // NULL fails the comparison as the cleared value would: the column as it stands.
      {"NAZ:NAZIV1 >= 'M'", "(Z.NAZIV1 >= 'M')"},
      {"NAZ:NAZIV1 = ''", "(COALESCE(Z.NAZIV1, '') = '')"},
      {"NOT NAZ:NAZIV1 >= 'M'", "(NOT (COALESCE(Z.NAZIV1, '') >= 'M'))"},
      {"NAZ:NAZIV1", "({fn RTRIM(COALESCE(Z.NAZIV1, ''))} <> '')"},
      {"NAZ:DAN > 4", "(Z.DAN > {d '1801-01-01'})"},
  };
  // COALESCE is added only where NULL would give a different result than the cleared value. For
  // ">= 'M'", '' and NULL both fail, so the column stands alone. For "= ''", '' passes but NULL
  // fails, so COALESCE is needed.
  for (const Case& c : cases) EXPECT_EQ(sql(c.filter, mss), c.sql) << c.filter;
  // A date has no cleared form in the SQL. Because the cleared 0 satisfies "< 4" while NULL does
  // not, the filter has no SQL form.
  EXPECT_EQ(sql("NAZ:DAN < 4", mss).substr(0, 2), "- ");  // the cleared 0 passes
}

TEST_F(ViewFilter, FunctionsAndOperatorsPerBuild) {
  struct Case {
    const char* filter;
    const ViewDialect* d;
    const char* sql;
  } cases[] = {
      {"UPPER(NOTP:OPIS) = 'ČAČAK'", &mss, "({fn UCASE(N.OPIS)} = 'ČAČAK')"},
      {"LOWER(NOTP:OPIS) = 'a'", &pg, "(LOWER(N.OPIS) = 'a')"},
      {"LOWER(NOTP:OPIS) = 'a'", &server, "({fn LCASE(N.OPIS)} = 'a')"},
      {"UPPER(NOTP:OPIS) = 'A'", &lite, nullptr},  // SQLite's UPPER knows ASCII only
      {"UPPER('abc') = NOTP:OPIS", &lite, "('ABC' = N.OPIS)"},
      {"CLIP(NOTP:OPIS) & '-' & NAZ:KOD = 'a-b'", &mss,
       "((({fn RTRIM(N.OPIS)} + '-') + COALESCE(Z.KOD, '')) = 'a-b')"},
      {"CLIP(NOTP:OPIS) & '-' & NAZ:KOD = 'a-b'", &odb,
       "((({fn RTRIM(N.OPIS)} || '-') || COALESCE(Z.KOD, '')) = 'a-b')"},
      {"CLIP(NOTP:OPIS) & '-' = 'a-'", &lite, "((RTRIM(N.OPIS) || '-') = 'a-')"},
      {"CLIP(NOTP:OPIS) & '-' = 'a-'", &server, "(({fn RTRIM(N.OPIS)} + '-') = 'a-')"},
      {"NOTP:OPIS & '-' = 'a-'", &mss, nullptr},  // the runtime keeps the padding
      {"NOTP:BROJ ^ 2 > 10", &mss, "((N.BROJ ^ 2) > 10)"},
      {"NOTP:BROJ ^ 2 > 10", &odb, nullptr},
      {"NOTP:BROJ ^ 2 > 10", &server, nullptr},
      {"NOTP:BROJ ^ 2 > 10", &pg, "((N.BROJ ^ 2) > 10)"},
      {"INSTRING('ab', NOTP:OPIS) > 0", &mss, "({fn LOCATE('ab', N.OPIS)} > 0)"},
      {"INSTRING('ab', NOTP:OPIS, 1, 1) > 0", &lite, "(INSTR(N.OPIS, 'ab') > 0)"},
      {"INSTRING('ab', NOTP:OPIS) > 0", &pg, "(STRPOS(N.OPIS, 'ab') > 0)"},
      {"INSTRING('ab ', NOTP:OPIS) > 0", &mss, nullptr},
      {"INSTRING('ab', NOTP:OPIS, 2) > 0", &mss, nullptr},
      {"SUB(NOTP:OPIS, 2, 3) = 'abc'", &lite, "(SUBSTR(N.OPIS, 2, 3) = 'abc')"},
      {"SUB(NOTP:OPIS, 2, 3) = 'abc'", &mss, "({fn SUBSTRING(N.OPIS, 2, 3)} = 'abc')"},
      {"SUB(NOTP:OPIS, NOTP:BROJ, 3) = 'abc'", &mss, nullptr},
      {"LEFT(NOTP:OPIS, 2) = 'ab'", &lite, "(SUBSTR(LTRIM(N.OPIS), 1, 2) = 'ab')"},
      {"LEFT(NOTP:OPIS, 2) = 'ab' AND CLIP(NOTP:OPIS) = 'ab'", &pg,
       "((SUBSTR(LTRIM(N.OPIS), 1, 2) = 'ab') AND (RTRIM(N.OPIS) = 'ab'))"},
  };
  for (const Case& c : cases) {
    const std::string got = sql(c.filter, *c.d);
    // A null expected text means the filter must have no SQL form in that dialect. Only the "- "
    // prefix is checked, not the reason.
    if (c.sql) EXPECT_EQ(got, c.sql) << c.filter;
    else EXPECT_EQ(got.substr(0, 2), "- ") << c.filter << ": " << got;
  }
}

TEST_F(ViewFilter, WhatHasNoSqlFormSaysWhy) {
  struct Case {
    const char* filter;
    const char* why;
  } cases[] = {
      {"NOTP:BROJ = 'x'", "a comparison of a number with a text"},
      {"NOTP:BROJ / NOTP:DATUM > 1", "the operator / by a value that may be 0"},
      {"NOTP:BROJ % NOTP:DATUM = 1", "the operator % other than of integers by a constant"},
      {"NOTP:IZNOS % 2 = 1", "the operator % other than of integers by a constant"},
      {"(NOTP:BROJ = 1) + 1 = 2", "a condition used as a value"},
      {"NOTP:DAN = NOTP:BROJ", "a DATE compared with a computed value"},
      {"NOTP:BROJ ^ 2 > 1", "the operator ^"},
  };
  // Under odb the reason text is checked exactly. Every case gives one of the fixed phrases that
  // expr_to_sql writes to why.
  for (const Case& c : cases) EXPECT_EQ(sql(c.filter, odb), std::string("- ") + c.why) << c.filter;
}

}  // namespace
}  // namespace vel::sql
