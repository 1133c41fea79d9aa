// Views on the server in every join syntax the back ends take, nested and sibling
// joins, and the string operators of the two builds: the rows the runtime's engine
// gives over the same tables.
#include <algorithm>

#include "drivers/sql/tests/backend/view_fixture.h"
#include "runtime/core/error.h"

namespace vel::sqltest {
namespace {

using Rows = std::vector<std::string>;

constexpr const char* kEngineOnly = "NOTP:BROJ % NOTP:BROJ = 0";
constexpr const char* kHandOff = "Passing control to ISAM View Engine because ";

Rows sorted(Rows r) {
  std::sort(r.begin(), r.end());
  return r;
}

class SyntaxView : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The notes a second time, as the other notes of a partner.
    no2_d = std::make_unique<vel::files::TableDecl>(
        vel::files::TableBuilder("NOTP2", "NO2", sizeof(NotpRec))
            .name(notp_table).driver("MSSQL").owner(mss_owner())
            .field("SIFRAMAG", Type::CString, 4, VEL_MEMBER(NotpRec, siframag))
            .field("BROJ", Type::Long, VEL_MEMBER(NotpRec, broj))
            .field("DATUM", Type::Long, VEL_MEMBER(NotpRec, datum))
            .field("ANALITIKA", Type::CString, 6, VEL_MEMBER(NotpRec, analitika))
            .field("OPIS", Type::CString, 31, VEL_MEMBER(NotpRec, opis))
            .field("RABAT", Type::Decimal, 8, VEL_MEMBER(NotpRec, rabat)).places(2)
            .field("KNJIGA", Type::Short, VEL_MEMBER(NotpRec, knjiga))
            .key("PO_BROJU", {"BROJ"}).primary()
            .key("PO_ANALITICI", {"ANALITIKA"}).dup()
            .build());
    no2 = std::make_unique<vel::files::Table<NotpRec>>(*no2_d);
    ASSERT_EQ(no2->open(0x42), 0) << Vel$FILEERRORMSG();
  }
  void TearDown() override {
    if (no2) no2->close();
    no2.reset();
    ViewTest::TearDown();
  }
  std::string row3() { return row() + "/" + std::to_string((*no2)->broj); }
  Rows all3(vel::files::View& v, bool forward = true) {
    Rows out;
    while ((forward ? v.next() : v.previous()) == 0) out.push_back(row3());
    if (!forward) std::reverse(out.begin(), out.end());
    return out;
  }
  // Notes of book 2 with their partner and, below the partner (or beside the note),
  // the partner's notes.
  std::unique_ptr<vel::files::View> three(const std::string& filter, bool nested, bool inner_naz,
                                          bool inner_no2) {
    auto v = std::make_unique<vel::files::View>("V3", *notp);
    v->join(*naz, naz->key("PO_KONTU"), {"NOTP:ANALITIKA"});
    if (inner_naz) v->inner();
    if (!nested) v->end();
    v->join(*no2, no2->key("PO_ANALITICI"), {nested ? "NAZ:ANALITIKA" : "NOTP:ANALITIKA"});
    if (inner_no2) v->inner();
    v->end();
    if (nested) v->end();
    v->filter(filter);
    return v;
  }
  // The rows of a view on the server and of the engine, forwards and backwards.
  void compare(bool nested, bool inner_naz, bool inner_no2, const std::string& what) {
    const std::string filter = "NOTP:KNJIGA = 2";
    auto v = three(filter, nested, inner_naz, inner_no2);
    ASSERT_EQ(v->open(), 0) << what << ": " << Vel$FILEERRORMSG();
    const Rows server = all3(*v);
    ASSERT_EQ(v->set(), 0);
    EXPECT_EQ(all3(*v, false), server) << what;
    v->close();
    auto e = three(filter + " AND " + kEngineOnly, nested, inner_naz, inner_no2);
    ASSERT_EQ(e->open(), 0) << what;
    // The engine gives a partner's notes in the order of a key with duplicates, which
    // the server does not fix among equal keys: compare the rows, not their order.
    EXPECT_EQ(sorted(server), sorted(all3(*e))) << what;
    EXPECT_FALSE(server.empty()) << what;
  }
  void send(const std::string& switches) { notp->send(switches); }

  std::unique_ptr<vel::files::TableDecl> no2_d;
  std::unique_ptr<vel::files::Table<NotpRec>> no2;
};

TEST_F(SyntaxView, NestedAndSiblingJoinsInTheSyntaxesOfBothBackEnds) {
  for (const char* syntax : {"WATCOM", "DB2", "PARTIAL"}) {
    for (const char* inner : {"TRUE", "FALSE"}) {
      send(std::string("/JOINTYPE=") + syntax);
      send(std::string("/USEINNERJOIN=") + inner);
      const std::string what = std::string(syntax) + " USEINNERJOIN=" + inner;
      compare(true, false, false, what + " nested outer");
      compare(false, false, false, what + " siblings outer");
      compare(false, true, true, what + " siblings inner");
      compare(true, true, false, what + " nested inner then outer");
    }
  }
  EXPECT_FALSE(trace_has(trace_path, std::string(kHandOff) + "the joins"));
  // Notes 4 (partner 00001, whose notes are 1, 4, 11) and 10 (00003: 5, 10).
  auto v = three("NOTP:KNJIGA = 2", true, false, false);
  ASSERT_EQ(v->open(), 0);
  EXPECT_EQ(all3(*v), (Rows{"4/3/00001/Ana Petrović/Čačak/1", "4/3/00001/Ana Petrović/Čačak/4",
                            "4/3/00001/Ana Petrović/Čačak/11", "10/8/00003/Boris/Novi Sad/5",
                            "10/8/00003/Boris/Novi Sad/10"}));
}

TEST_F(SyntaxView, InnerBelowOuterIsNestedOrLeftToTheEngine) {
  send("/JOINTYPE=PARTIAL");
  compare(true, false, true, "PARTIAL");  // " {oj P LEFT OUTER JOIN (J INNER JOIN K ON ..) ON .. } "
  EXPECT_FALSE(trace_has(trace_path, std::string(kHandOff) + "the joins"));
  send("/JOINTYPE=WATCOM");  // written one after the other it would drop rows
  compare(true, false, true, "ODBC 3.0");
  EXPECT_TRUE(trace_has(trace_path, std::string(kHandOff) + "the joins could not be handled by the server"));
  EXPECT_TRUE(trace_has(trace_path, "The server cannot take an inner join below an outer join"));
}

TEST_F(SyntaxView, TheInnerSyntaxAndNone) {
  send("/JOINTYPE=INNER");
  auto v = notes_view("", "NOTP:BROJ", true);
  ASSERT_EQ(v->open(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(rows(*v).size(), 10u);
  v->close();
  const Rows sql = view_statements();
  ASSERT_FALSE(sql.empty());
  EXPECT_NE(sql.back().find(" FROM " + notp_table + " NOTP, " + naz_table + " NAZ WHERE (NOTP." +
                            sql_case("ANALITIKA") + "=NAZ." + sql_case("ANALITIKA") + ")"),
            std::string::npos)
      << sql.back();
  // Its outer join repeats rows: outer joins go to the engine.
  auto o = notes_view("", "NOTP:BROJ");
  ASSERT_EQ(o->open(), 0);
  EXPECT_EQ(rows(*o).size(), 12u);
  o->close();
  EXPECT_TRUE(trace_has(trace_path, "The server cannot take an outer join with the join syntax INNER"));
  send("/JOINTYPE=NONE");
  auto n = notes_view("", "NOTP:BROJ");
  ASSERT_EQ(n->open(), 0);
  EXPECT_EQ(rows(*n).size(), 12u);
  EXPECT_TRUE(trace_has(trace_path, "The server cannot take the join syntax NONE"));
  n->close();
  // Without nesting on the server a partner's notes below the partner go to the engine.
  send("/JOINTYPE=WATCOM");
  send("/NESTING=FALSE");
  compare(false, false, false, "siblings without nesting");
  EXPECT_FALSE(trace_has(trace_path, "(NESTING=FALSE)"));
  compare(true, false, false, "nested without nesting");
  EXPECT_TRUE(trace_has(trace_path, "The server cannot take a table joined to a joined table (NESTING=FALSE)"));
}

TEST_F(SyntaxView, PowerAndConcatenationPerBuild) {
  // SQL Server build: the power goes to PostgreSQL, whose "^" is one; SQLite has none.
  auto p = notes_view("NOTP:BROJ ^ 2 > 100", "NOTP:BROJ");
  ASSERT_EQ(p->open(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(rows(*p).size(), 2u);
  p->close();
  EXPECT_EQ(trace_has(trace_path, "The server cannot take the operator ^"), !is_pg());
  // The generic build never sends a power, and joins texts with " || ".
  const vel::files::TableDecl od = notp_decl(notp_table, odbc_owner(), "ODBC");
  const vel::files::TableDecl zd = naz_decl(naz_table, odbc_owner(), "ODBC");
  vel::files::Table<NotpRec> on(od);
  vel::files::Table<NazRec> oz(zd);
  const std::string otrace = start_trace(on, notp_table + "_odbc");
  ASSERT_EQ(on.open(0x42), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(oz.open(0x42), 0) << Vel$FILEERRORMSG();
  for (const char* filter : {"NOTP:BROJ ^ 2 > 100", "CLIP(NOTP:SIFRAMAG) & NOTP:ANALITIKA = '00300002'"}) {
    vel::files::View v("ODB", on);
    v.join(oz, oz.key("PO_KONTU"), {"NOTP:ANALITIKA"}).end();
    v.filter(filter).order("NOTP:BROJ");
    ASSERT_EQ(v.open(), 0) << Vel$FILEERRORMSG();
    Rows numbers;
    while (v.next() == 0) numbers.push_back(std::to_string(on->broj));
    EXPECT_EQ(numbers, filter[0] == 'N' ? (Rows{"11", "12"}) : (Rows{"12"})) << filter;
  }
  EXPECT_TRUE(trace_has(otrace, "The server cannot take the operator ^"));
  bool concatenated = false;
  for (const std::string& s : statements(otrace))
    concatenated |= s.find(") || NOTP." + sql_case("ANALITIKA") + ") = '00300002'") != std::string::npos;
  EXPECT_TRUE(concatenated);
  on.close();
  oz.close();
}

}  // namespace
}  // namespace vel::sqltest
