// Views of delivery notes joined to their partners, served on the server by one SELECT:
// the rows the runtime's own view engine gives over the same tables, both ways, in
// several orders, with filters that the server takes and ones it cannot take.
#include <algorithm>

#include "drivers/sql/tests/backend/view_fixture.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"

namespace vel::sqltest {
namespace {

using Rows = std::vector<std::string>;

// True for every row, and without a SQL form (the divisor is no constant): a view with
// it is served by the runtime's engine.
constexpr const char* kEngineOnly = "NOTP:BROJ % NOTP:BROJ = 0";

std::string engine_filter(const std::string& filter) {
  return filter.empty() ? kEngineOnly : "(" + filter + ") AND " + kEngineOnly;
}

Rows reversed(Rows r) {
  std::reverse(r.begin(), r.end());
  return r;
}

std::string day(int n) { return std::to_string(notes_day0() + n); }

const char* kFilterHandOff = "Passing control to ISAM View Engine because the filter \"";

class NotesView : public ViewTest {
 protected:
  // Every row forwards from SET, and backwards from SET (reversed), of a view.
  void read_both(vel::files::View& v, Rows* forward, Rows* backward) {
    ASSERT_EQ(v.set(), 0) << Vel$FILEERRORMSG();
    *forward = rows(v);
    ASSERT_EQ(v.set(), 0);
    *backward = reversed(rows(v, false));
  }
  // The rows of the server's view and of the engine's over the same filter and order.
  void compare_with_engine(const std::string& filter, const std::string& order, bool inner = false) {
    auto v = notes_view(filter, order, inner);
    ASSERT_EQ(v->open(), 0) << Vel$FILEERRORMSG();
    Rows sf, sb;
    read_both(*v, &sf, &sb);
    v->close();
    auto e = notes_view(engine_filter(filter), order, inner);
    ASSERT_EQ(e->open(), 0) << Vel$FILEERRORMSG();
    Rows ef, eb;
    read_both(*e, &ef, &eb);
    e->close();
    EXPECT_FALSE(sf.empty()) << filter << " / " << order;
    EXPECT_EQ(sf, ef) << filter << " / " << order;
    EXPECT_EQ(sb, ef) << filter << " / " << order;
    EXPECT_EQ(eb, ef) << filter << " / " << order;
  }
};

TEST_F(NotesView, FilterAndOrderBothWaysAsTheEngineGivesThem) {
  const std::string filter = "NOTP:DATUM >= " + day(2) + " AND NOTP:KNJIGA = 1";
  auto v = notes_view(filter, "-NOTP:DATUM, NOTP:BROJ");
  ASSERT_EQ(v->open(), 0) << Vel$FILEERRORMSG();
  const Rows expected{"11/9/00001/Ana Petrović/Čačak", "12/9/00002/O'Brien/Šabac", "9/7/00007/Zoran/",
                      "8/6/00002/O'Brien/Šabac",       "6/5/00005/Đorđe/Niš",      "7/5/00006//",
                      "5/3/00003/Boris/Novi Sad",       "3/2/00004//"};
  EXPECT_EQ(rows(*v), expected);
  EXPECT_EQ(v->next(), kRecordNotAvailable);
  EXPECT_EQ(row(), expected.back());  // the buffers keep the last row shown
  ASSERT_EQ(v->set(), 0);
  EXPECT_EQ(reversed(rows(*v, false)), expected);
  v->close();
  // One SELECT per direction, the joins and the filter on the server.
  const Rows sql = view_statements();
  ASSERT_EQ(sql.size(), 2u);
  for (const std::string& s : sql) {
    EXPECT_NE(s.find(" FROM {oj " + notp_table + " NOTP LEFT OUTER JOIN " + naz_table + " NAZ ON NOTP." +
                     sql_case("ANALITIKA") + "=NAZ." + sql_case("ANALITIKA") + " } "),
              std::string::npos)
        << s;
    EXPECT_NE(s.find(" WHERE ((NOTP." + sql_case("DATUM") + " >= " + day(2) + ") AND (NOTP." +
                     sql_case("KNJIGA") + " = 1))"),
              std::string::npos)
        << s;
  }
  EXPECT_NE(sql[0].find(" ORDER BY NOTP." + sql_case("DATUM") + " DESC ,NOTP." + sql_case("BROJ") + ","),
            std::string::npos)
      << sql[0];
  EXPECT_FALSE(trace_has(trace_path, "Passing control to ISAM View Engine"));
  compare_with_engine(filter, "-NOTP:DATUM, NOTP:BROJ");
  EXPECT_TRUE(trace_has(trace_path, kFilterHandOff + engine_filter(filter) +
                                        "\" could not be handled by the server"));
}

TEST_F(NotesView, OrdersOfEitherTableAsTheEngineGivesThem) {
  for (const char* order : {"", "-NOTP:BROJ", "NAZ:NAZIV1, NOTP:BROJ", "-NAZ:NAZIV1", "NOTP:ANALITIKA, -NOTP:BROJ",
                            "UPPER(NAZ:NAZIV1), -NOTP:DATUM", "NOTP:RABAT, NAZ:NAZIV1"})
    compare_with_engine("", order);
  // Partners without a row sort as the engine's cleared buffers do: first.
  auto v = notes_view("", "NAZ:NAZIV1, NOTP:BROJ");
  ASSERT_EQ(v->open(), 0);
  const Rows r = rows(*v, true, 3);
  EXPECT_EQ(r, (Rows{"3/2/00004//", "7/5/00006//", "1/1/00001/Ana Petrović/Čačak"}));
  // A partner without a row is a cleared buffer, as CLEAR leaves it: no NULLs.
  ASSERT_EQ(v->set(), 0);
  ASSERT_EQ(v->next(), 0);
  EXPECT_FALSE(naz->is_null(2));
}

TEST_F(NotesView, InnerJoinLeavesOutNotesWithoutPartner) {
  compare_with_engine("", "", true);
  compare_with_engine("NOTP:KNJIGA = 1", "-NAZ:NAZIV1, NOTP:BROJ", true);
  auto v = notes_view("", "", true);
  ASSERT_EQ(v->open(), 0);
  const Rows r = rows(*v);
  EXPECT_EQ(r.size(), 10u);
  for (const std::string& s : r) EXPECT_EQ(s.find("//"), std::string::npos) << s;
  EXPECT_NE(view_statements().back().find(" INNER JOIN "), std::string::npos);
}

TEST_F(NotesView, FiltersWithQuotesCaseAndPartnerColumns) {
  struct Case {
    std::string filter;
    Rows numbers;
  } cases[] = {
      {"NAZ:NAZIV1 = 'O''Brien'", {"2", "8", "12"}},
      {"NOTP:OPIS = 'O''Reilly' OR NOTP:OPIS = 'prva'", {"1", "12"}},
      {utf8_to_cp1250("UPPER(NAZ:SEDISTE) = 'ČAČAK'"), {"1", "4", "11"}},
      {"NAZ:NAZIV1 = ''", {"3", "7"}},          // no partner: the cleared name
      {"NOT NAZ:NAZIV1 >= 'B'", {"1", "3", "4", "7", "11"}},
      {"CLIP(NOTP:SIFRAMAG) & '-' & NOTP:ANALITIKA = '003-00002'", {"12"}},
      {"INSTRING('ta', NOTP:OPIS) > 0 AND NOTP:RABAT < 5", {"4", "6", "9", "10", "11"}},
      {"NOTP:BROJ % 4 = 0 OR SUB(NOTP:OPIS, 1, 3) = 'des'", {"4", "8", "10", "12"}},
      {"NOTP:BROJ / 4 > 2.5", {"11", "12"}},
      {"NOTP:DATUM - " + day(0) + " = 5", {"6", "7"}},
  };
  for (const Case& c : cases) {
    auto v = notes_view(c.filter, "NOTP:BROJ");
    ASSERT_EQ(v->open(), 0) << c.filter << ": " << Vel$FILEERRORMSG();
    Rows numbers;
    for (const std::string& r : rows(*v)) numbers.push_back(r.substr(0, r.find('/')));
    EXPECT_EQ(numbers, c.numbers) << c.filter;
    v->close();
    compare_with_engine(c.filter, "NOTP:BROJ");
  }
  // Case rules: the server's UPPER is written where it agrees with the runtime's.
  const bool upper_on_server = is_pg();
  EXPECT_EQ(trace_has(trace_path, kFilterHandOff + utf8_to_cp1250("UPPER(NAZ:SEDISTE) = 'ČAČAK'")),
            !upper_on_server);
}

TEST_F(NotesView, DirectionChangesAndSkipsAsTheEngineMakesThem) {
  auto v = notes_view("NOTP:KNJIGA = 1", "NAZ:NAZIV1, -NOTP:BROJ");
  auto e = notes_view(engine_filter("NOTP:KNJIGA = 1"), "NAZ:NAZIV1, -NOTP:BROJ");
  ASSERT_EQ(v->open(), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(e->open(), 0) << Vel$FILEERRORMSG();
  // 1: NEXT, -1: PREVIOUS; then SKIPs from the start.
  const std::vector<int> script{1, 1, 1, -1, 1, 1, -1, -1, -1, -1, 1, 1, 1, -1, -1, 1};
  auto run = [&](vel::files::View& view) {
    Rows out;
    view.set();
    for (int s : script) {
      const int rc = s > 0 ? view.next() : view.previous();
      out.push_back(std::to_string(rc) + ":" + row());
    }
    view.set();
    out.push_back(std::to_string(view.skip(3)) + ":" + row());
    out.push_back(std::to_string(view.next()) + ":" + row());
    out.push_back(std::to_string(view.skip(-2)) + ":" + row());
    out.push_back(std::to_string(view.previous()) + ":" + row());
    return out;
  };
  EXPECT_EQ(run(*v), run(*e));
}

TEST_F(NotesView, PositionsResetAndReget) {
  auto v = notes_view("", "-NOTP:DATUM, NOTP:BROJ");
  ASSERT_EQ(v->open(), 0) << Vel$FILEERRORMSG();
  const Rows all = rows(*v);
  ASSERT_EQ(all.size(), 12u);
  ASSERT_EQ(v->set(), 0);
  rows(*v, true, 4);
  ASSERT_EQ(row(), all[3]);
  const std::string here = v->position();
  ASSERT_FALSE(here.empty());
  rows(*v, true, 3);
  ASSERT_EQ(v->reset(here), 0);
  ASSERT_EQ(v->next(), 0);
  EXPECT_EQ(row(), all[3]);  // RESET is inclusive
  ASSERT_EQ(v->next(), 0);
  EXPECT_EQ(row(), all[4]);
  ASSERT_EQ(v->reset(here), 0);
  ASSERT_EQ(v->previous(), 0);
  EXPECT_EQ(row(), all[3]);
  ASSERT_EQ(v->previous(), 0);
  EXPECT_EQ(row(), all[2]);
  // REGET reads the row; the walk goes on after it.
  ASSERT_EQ(v->reget(here), 0);
  EXPECT_EQ(row(), all[3]);
  EXPECT_EQ(v->position(), here);
  ASSERT_EQ(v->next(), 0);
  EXPECT_EQ(row(), all[4]);
  // A position of another order, and one that is no position, are refused.
  ASSERT_EQ(v->set_order("NOTP:BROJ"), 0);
  EXPECT_EQ(v->reset(here), kInvalidParameter);
  EXPECT_EQ(v->reget("abc"), kInvalidParameter);
  // A row that is gone: REGET fails with 35.
  ASSERT_EQ(v->set_order("-NOTP:DATUM, NOTP:BROJ"), 0);
  raw.exec("DELETE FROM " + notp_table + " WHERE broj = " + all[3].substr(0, all[3].find('/')));
  EXPECT_EQ(v->reget(here), kRecordNotFound);
}

TEST_F(NotesView, RecordsAndSavedStatesThroughTheRuntime) {
  auto v = notes_view("NOTP:KNJIGA = 1", "NAZ:SEDISTE, NOTP:BROJ");
  ASSERT_EQ(v->open(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(v->records(), 10);
  const Rows first = rows(*v, true, 3);
  const intptr_t saved = v->save_state();
  ASSERT_NE(saved, 0) << Vel$FILEERRORMSG();
  const Rows more = rows(*v, true, 4);
  ASSERT_EQ(v->restore_state(saved), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(row(), first.back());
  ASSERT_EQ(v->next(), 0);
  EXPECT_EQ(row(), more.front());
  EXPECT_EQ(v->free_state(saved), 0);
}

TEST_F(NotesView, NewFilterOrOrderWhileOpen) {
  auto v = notes_view("", "NOTP:BROJ");
  ASSERT_EQ(v->open(), 0) << Vel$FILEERRORMSG();
  rows(*v, true, 3);
  ASSERT_EQ(v->set_order("-NOTP:BROJ"), 0);
  ASSERT_EQ(v->next(), 0);  // the walk starts again
  EXPECT_EQ(row().substr(0, 3), "12/");
  ASSERT_EQ(v->set_filter("NAZ:NAZIV1 = 'Boris'"), 0);
  EXPECT_EQ(rows(*v), (Rows{"10/8/00003/Boris/Novi Sad", "5/3/00003/Boris/Novi Sad"}));
  // A filter the server cannot take: the engine serves the view from now on.
  ASSERT_EQ(v->set_filter("NOTP:BROJ % NOTP:KNJIGA = 0"), 0);
  Rows numbers;
  for (const std::string& r : rows(*v)) numbers.push_back(r.substr(0, r.find('/')));
  EXPECT_EQ(numbers, (Rows{"12", "11", "10", "9", "8", "7", "6", "5", "4", "3", "2", "1"}));
  EXPECT_TRUE(trace_has(trace_path, std::string(kFilterHandOff) + "NOTP:BROJ % NOTP:KNJIGA = 0"));
  EXPECT_TRUE(trace_has(trace_path, "The server cannot take the operator % other than"));
  ASSERT_EQ(v->set_filter("NOTP:KNJIGA = 2"), 0);
  EXPECT_EQ(rows(*v).size(), 2u);
}

TEST_F(NotesView, BlocksAndHeldRowsGiveTheSameRows) {
  auto v = notes_view("", "NAZ:NAZIV1, NOTP:BROJ");
  ASSERT_EQ(v->open(), 0) << Vel$FILEERRORMSG();
  const Rows one = rows(*v);
  Drv_ARG none{};
  const auto entry = reinterpret_cast<DrvViewEntry>(notp->instance().driver()->entry(74, notp->fcb(), &none));
  ASSERT_NE(entry, nullptr);
  Drv_ARG buffer{};
  buffer.slot[0] = 5;
  ASSERT_EQ(entry(80, v->vcb(), &buffer), 0);
  ASSERT_EQ(v->set(), 0);
  EXPECT_EQ(rows(*v), one);
  ASSERT_EQ(entry(18, v->vcb(), &none), 0);  // HOLD: one row per fetch
  ASSERT_EQ(v->set(), 0);
  EXPECT_EQ(reversed(rows(*v, false)), one);
  EXPECT_EQ(entry(36, v->vcb(), &none), 0);
  EXPECT_EQ(entry(32, v->vcb(), &none), kNotSupported);  // RECORDS: the runtime counts
}

TEST_F(NotesView, PutAndDeleteActOnTheNotesRow) {
  auto v = notes_view("", "NOTP:BROJ");
  ASSERT_EQ(v->open(), 0) << Vel$FILEERRORMSG();
  rows(*v, true, 2);
  ASSERT_EQ((*notp)->broj, 2);
  set_cstring_field((*notp)->opis, sizeof (*notp)->opis, "izmenjena");
  const int put = v->put();
  if (put == kNotSupported) GTEST_SKIP() << "the table's write path is not there yet";
  ASSERT_EQ(put, 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(raw.value("SELECT opis FROM " + notp_table + " WHERE broj = 2"), "izmenjena");
  EXPECT_EQ(raw.value("SELECT opis FROM " + notp_table + " WHERE broj = 3"), "bez partnera");
  ASSERT_EQ(v->next(), 0);
  EXPECT_EQ((*notp)->broj, 3);
  ASSERT_EQ(v->erase(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(raw.value("SELECT COUNT(*) FROM " + notp_table + " WHERE broj = 3"), "0");
  ASSERT_EQ(v->next(), 0);
  EXPECT_EQ((*notp)->broj, 4);
  ASSERT_EQ(v->previous(), 0);
  EXPECT_EQ((*notp)->broj, 2);
}

TEST_F(NotesView, AViewOverAClosedTableDoesNotOpen) {
  naz->close();
  auto v = notes_view("", "");
  EXPECT_EQ(v->open(), kFileNotOpen);
  EXPECT_NE(std::string(Vel$FILEERRORMSG()).find("table NAZIVI is not open"), std::string::npos)
      << Vel$FILEERRORMSG();
  EXPECT_EQ(v->vcb()->state, nullptr);
  ASSERT_EQ(naz->open(0x42), 0);
  ASSERT_EQ(v->open(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(rows(*v).size(), 12u);
}

TEST_F(NotesView, WatchSeesARowChangedByAnotherConnection) {
  auto v = notes_view("", "NOTP:BROJ");
  ASSERT_EQ(v->open(), 0) << Vel$FILEERRORMSG();
  Drv_ARG none{};
  const auto entry = reinterpret_cast<DrvViewEntry>(notp->instance().driver()->entry(74, notp->fcb(), &none));
  ASSERT_EQ(v->next(), 0);
  const std::string here = v->position();
  ASSERT_EQ(entry(58, v->vcb(), &none), 0);  // WATCH the row read next
  // REGET reads it again and closes the view's result set, whose read lock would keep
  // SQLite from taking another connection's write.
  ASSERT_EQ(v->reget(here), 0);
  raw.exec("UPDATE " + notp_table + " SET opis = 'drugi' WHERE broj = 1");
  set_cstring_field((*notp)->opis, sizeof (*notp)->opis, "moja");
  const int put = v->put();
  if (put == kNotSupported) GTEST_SKIP() << "the table's write path is not there yet";
  EXPECT_EQ(put, kRecordChanged);
  EXPECT_EQ(raw.value("SELECT opis FROM " + notp_table + " WHERE broj = 1"), "drugi");
  // Unwatched, the next row is written.
  ASSERT_EQ(v->next(), 0);
  set_cstring_field((*notp)->opis, sizeof (*notp)->opis, "moja");
  EXPECT_EQ(v->put(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(raw.value("SELECT opis FROM " + notp_table + " WHERE broj = 2"), "moja");
}

}  // namespace
}  // namespace vel::sqltest
