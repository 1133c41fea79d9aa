// The delivered-quantities register on SQLite and PostgreSQL: the work table made,
// filled by the server and totalled per date and for the period, over a fixture of
// delivery-note items whose sums were worked out by hand.
#include "app/register.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "bransk/globals.h"
#include "bransk/tables.h"
#include "bransk/tests/backend.h"
#include "bransk/tests/rows.h"
#include "runtime/core/date.h"

namespace zok {
namespace {

using bransk::test::put;
using bransk::test::put_decimal;
using Lines = std::vector<std::string>;

const int32_t kDay = vel::make_date(1, 3, 2025);

class Register : public bransk::test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    partner("00001", "Ana Đukić");
    partner("00002", "Farma Šumadija");
    article("001", "A1", "1");
    article("001", "A2", "2");
    article("001", "A3", "3");
    article("001", "A9", "4");  // a category outside the three columns
    article("002", "A1", "2");  // the same code is another article in warehouse 002
    struct Item {
      int day;
      const char* customer;
      const char* warehouse;
      const char* art;
      const char* kg;
      int32_t note;
    } items[] = {
        {1, "00001", "001", "A1", "0.10", 10}, {1, "00001", "001", "A1", "0.20", 10},
        {1, "00001", "001", "A2", "5.50", 10}, {1, "00001", "001", "A3", "12.25", 10},
        {1, "00002", "001", "A9", "7.00", 11},  // only another category: a row of zeros
        {2, "00002", "001", "A2", "1.25", 12}, {2, "00002", "001", "A2", "2.75", 12},
        {2, "00002", "001", "A3", "0.05", 12},
        {2, "00009", "001", "A1", "3.00", 13},  // no such customer: left out
        {2, "00001", "001", "AX", "3.00", 14},  // no such article: left out
        {2, "00001", "002", "A1", "8.00", 15},  // warehouse 002 (category 2 there)
        {0, "00001", "001", "A1", "9.00", 9},   // the day before the usual period
        {5, "00001", "001", "A1", "9.00", 16},  // the day after it
        {3, "00002", "001", "A1", "1.00", 17}, {3, "00002", "001", "A1", "-0.50", 17},
    };
    for (const Item& i : items) {
      bransk::OTPSTAV.clear();
      bransk::OTPSTAV->datum = kDay + i.day;
      put(bransk::OTPSTAV->analitika, i.customer);
      put(bransk::OTPSTAV->siframag, i.warehouse);
      put(bransk::OTPSTAV->artikal, i.art);
      put_decimal(bransk::OTPSTAV->kolicina, i.kg);
      bransk::OTPSTAV->broj = i.note;
      ASSERT_EQ(bransk::OTPSTAV.add(), 0) << Vel$FILEERRORMSG();
    }
  }

  void partner(const char* code, const char* name) {
    bransk::NAZIVI.clear();
    put(bransk::NAZIVI->analitika, code);
    put(bransk::NAZIVI->naziv1, name);
    ASSERT_EQ(bransk::NAZIVI.add(), 0) << Vel$FILEERRORMSG();
  }
  void article(const char* warehouse, const char* code, const char* category) {
    bransk::ARTIKLI.clear();
    put(bransk::ARTIKLI->siframag, warehouse);
    put(bransk::ARTIKLI->artikal, code);
    put(bransk::ARTIKLI->shkat, category);
    ASSERT_EQ(bransk::ARTIKLI.add(), 0) << Vel$FILEERRORMSG();
  }
};

// "d<day>:<notes>:k1/k2/k3" per date, "all:..." last.
Lines show(const std::vector<RegisterTotals>& totals) {
  Lines out;
  for (const RegisterTotals& t : totals)
    out.push_back((t.date ? "d" + std::to_string(t.date - kDay) : std::string("all")) + ":" +
                  std::to_string(t.notes) + ":" + t.k1.to_string(2) + "/" + t.k2.to_string(2) + "/" +
                  t.k3.to_string(2));
  return out;
}

// Makes, fills, totals and removes the work table on the calling thread; a failure is
// one line "create: ..." or "fill: ...".
Lines run(int from, int to, const std::string& warehouse) {
  std::string message;
  if (create_register_table(&message) != 0) return {"create: " + message};
  Lines out;
  if (fill_register(kDay + from, kDay + to, warehouse, &message) != 0) {
    out = {"fill: " + message};
  } else {
    int rc = -1;
    out = show(register_totals(&rc));
    if (rc != 0) out.push_back("walk " + std::to_string(rc));
  }
  EXPECT_EQ(drop_register_table(), 0) << Vel$FILEERRORMSG();
  return out;
}

TEST_P(Register, TotalsPerDateAndForThePeriod) {
  const struct {
    const char* what;
    int from, to;
    const char* warehouse;
    Lines expected;
  } cases[] = {
      {"the usual period", 1, 4, "001",
       {"d1:2:0.30/5.50/12.25", "d2:1:0.00/4.00/0.05", "d3:1:0.50/0.00/0.00", "all:4:0.80/9.50/12.30"}},
      {"one day, both ends included", 2, 2, "001", {"d2:1:0.00/4.00/0.05", "all:1:0.00/4.00/0.05"}},
      {"the days around it too", 0, 5, "001",
       {"d0:1:9.00/0.00/0.00", "d1:2:0.30/5.50/12.25", "d2:1:0.00/4.00/0.05", "d3:1:0.50/0.00/0.00",
        "d5:1:9.00/0.00/0.00", "all:6:18.80/9.50/12.30"}},
      {"another warehouse", 0, 9, "002", {"d2:1:0.00/8.00/0.00", "all:1:0.00/8.00/0.00"}},
      {"a blank warehouse", 0, 9, "", {"all:0:0.00/0.00/0.00"}},
      {"a quote in the warehouse", 0, 9, "0'1", {"all:0:0.00/0.00/0.00"}},
      {"a period with no items", 6, 9, "001", {"all:0:0.00/0.00/0.00"}},
      {"a period given backwards", 4, 1, "001", {"all:0:0.00/0.00/0.00"}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.from, c.to, c.warehouse), c.expected) << c.what;
}

// Each run recomputes the table from the items: a second run sees a changed item and
// none of the first run's rows.
TEST_P(Register, EachRunStartsFromAnEmptyTable) {
  ASSERT_EQ(run(1, 4, "001").back(), "all:4:0.80/9.50/12.30");
  bransk::OTPSTAV.clear();
  bransk::OTPSTAV->datum = kDay + 3;
  put(bransk::OTPSTAV->analitika, "00001");
  put(bransk::OTPSTAV->siframag, "001");
  put(bransk::OTPSTAV->artikal, "A3");
  put_decimal(bransk::OTPSTAV->kolicina, "100.01");
  bransk::OTPSTAV->broj = 18;
  ASSERT_EQ(bransk::OTPSTAV.add(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(run(1, 4, "001"), (Lines{"d1:2:0.30/5.50/12.25", "d2:1:0.00/4.00/0.05", "d3:2:0.50/0.00/100.01",
                                     "all:5:0.80/9.50/112.31"}));
}

// A statement the server refuses (here: the articles' table is gone) is reported with
// the driver's text and the runtime's, and the work table can still be removed.
TEST_P(Register, FailedFillIsReportedWithBothTexts) {
  bransk::ARTIKLI.close();
  ASSERT_EQ(bransk::ARTIKLI.remove(), 0) << Vel$FILEERRORMSG();
  const Lines out = run(1, 4, "001");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].rfind("fill: ", 0), 0u) << out[0];
  EXPECT_NE(out[0].find(" #A "), std::string::npos) << out[0];
  EXPECT_NE(vel::upper(out[0]).find("ARTIKLI"), std::string::npos) << out[0];  // the server's words
  ASSERT_EQ(bransk::ARTIKLI.create(), 0) << Vel$FILEERRORMSG();  // for the fixture's end
}

// A second register on the same thread while the first is open: refused at creation
// with the server's text, and the first one's rows are untouched.
TEST_P(Register, SecondTableOnOneThreadIsRefused) {
  std::string message;
  ASSERT_EQ(create_register_table(&message), 0) << message;
  ASSERT_EQ(fill_register(kDay + 1, kDay + 4, "001", &message), 0) << message;
  std::string again;
  EXPECT_NE(create_register_table(&again), 0);
  EXPECT_FALSE(again.empty());
  EXPECT_EQ(show(register_totals()).back(), "all:4:0.80/9.50/12.30");
  EXPECT_EQ(drop_register_table(), 0) << Vel$FILEERRORMSG();
}

// Two registers on two threads: each either gets its own rows or, when both threads
// meet on one pooled connection, the second is refused at creation; rows never mix.
TEST_P(Register, TwoThreadsNeverMixRows) {
  const Lines own[2] = {
      {"d1:2:0.30/5.50/12.25", "d2:1:0.00/4.00/0.05", "d3:1:0.50/0.00/0.00", "all:4:0.80/9.50/12.30"},
      {"d2:1:0.00/8.00/0.00", "all:1:0.00/8.00/0.00"}};
  for (int round = 0; round < 4; ++round) {
    Lines seen[2];
    auto work = [&](int i) { seen[i] = run(1, 4, i == 0 ? "001" : "002"); };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    int refused = 0;
    for (int i = 0; i < 2; ++i) {
      if (seen[i].size() == 1 && seen[i][0].rfind("create: ", 0) == 0)
        ++refused;
      else
        EXPECT_EQ(seen[i], own[i]) << "thread " << i << ", round " << round;
    }
    EXPECT_LT(refused, 2) << "round " << round;
  }
}

TEST(RegisterMessage, FillFailureJoinsDriverAndRuntimeTexts) {
  EXPECT_EQ(fill_failure_text("no such table: ARTIKLI", "File System Error"),
            "no such table: ARTIKLI #A File System Error");
  EXPECT_EQ(fill_failure_text("", ""), " #A ");
}

BRANSK_BACKEND_TESTS(Register);

}  // namespace
}  // namespace zok
