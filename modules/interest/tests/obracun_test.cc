// OBRACUNKAM on the real SQL driver: items and rate series written through the
// driver, the rows it writes read back and checked against values computed here from
// the formulas (proportional K = A*N*P/100, compound K = A*((1+G/100)^(N/Y) - 1)).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "modules/interest/obracun.h"
#include "modules/interest/pieces.h"
#include "modules/interest/tests/fixture.h"
#include "runtime/ui/front.h"

namespace lorvik::test {
namespace {

// Calculation 12 under rate kind 1; kOtherKind's rates are written so that they can be shown to
// leave kind 1 alone.
constexpr int32_t kBroj = 12;
constexpr uint8_t kKind = 1;
constexpr uint8_t kOtherKind = 2;

struct ExpRow {
  char side;
  int32_t from, to;
  double g;  // annual rate in force
  // `base` is the amount the interest was computed on and `counter` is the piece number encoded in
  // the row identity.
  double base, interest;
  int counter;
};

// Expected rows built piece by piece, carrying interest as the compound method does.
class Expected {
 public:
  explicit Expected(bool compound) : compound_(compound) {}
  // A proportional piece at daily rate p, or a compound one at annual rate g over a
  // year of `year_days`; `saldo` is the entry's balance.
  Expected& piece(char side, int32_t from, int32_t to, double saldo, double g, double p, int year_days = 365) {
    // The counter advances for every piece, even one that writes no row, which matches the gaps in
    // row numbers the zero-rate case expects.
    ++counter_;
    const double a = saldo + carried_;
    const double n = to - from + 1;
    // Example: 1000 from 1 to 31 March at daily 0.03 gives n = 31 and k = 1000 · 31 · 0.03 / 100 =
    // 9.30. In the compound method the base includes all earlier interest, through carried_.
    const double k = compound_ ? a * (std::pow(1 + g / 100, n / year_days) - 1) : a * n * p / 100;
    if (k != 0) rows.push_back({side, from, to, g, a, k, counter_});
    if (compound_) carried_ += k;
    return *this;
  }
  // Unlike piece, this does not advance the counter, so an entry with a negative base uses no row
  // number.
  Expected& skip_entry() { return *this; }  // a negative base: nothing, not even a number
  std::vector<ExpRow> rows;

 private:
  bool compound_;
  double carried_ = 0;
  int counter_ = 0;
};

struct CalcCase {
  const char* what;
  bool compound;
  int32_t calc_date;
  std::vector<RateRow> rates;  // kind 1, besides the boundary rows
  std::vector<ItemRow> items;  // of calculation 12
  std::vector<ExpRow> rows;
};

// Failures name the case, not its bytes.
void PrintTo(const CalcCase& c, std::ostream* os) { *os << c.what; }

ItemRow debit(int32_t booked, int32_t due, double amount, const char* id = "a") {
  return {kBroj, booked, due, amount, 0, id};
}
// Credits have no due date, so they count from the day after booking.
ItemRow credit(int32_t booked, double amount, const char* id = "p") { return {kBroj, booked, 0, 0, amount, id}; }

// Only G and P are set: the compound cases read G and the proportional cases read P.
RateRow rate(int32_t from, double g, double p) { return {kKind, from, g, 0, 0, p}; }

std::vector<CalcCase> proportional_cases() {
  const int32_t mar1 = D(1, 3, 2023), mar31 = D(31, 3, 2023);
  const RateRow base_rate = rate(D(1, 1, 2023), 10, 0.03);
  std::vector<CalcCase> c;
  c.push_back({"principal alone, due 1 March, up to 31 March: N = 31", false, mar31, {base_rate},
               {debit(D(20, 2, 2023), mar1, 1000)},
               Expected(false).piece('D', mar1, mar31, 1000, 10, 0.03).rows});
  // The rate change splits the period: 1–14 March is 14 days at 0.03 = 4.20, and 15–31 March is 17
  // days at 0.04 = 6.80.
  c.push_back({"a rate change on 15 March splits the period", false, mar31, {base_rate, rate(D(15, 3, 2023), 12, 0.04)},
               {debit(D(20, 2, 2023), mar1, 1000)},
               Expected(false)
                   .piece('D', mar1, D(14, 3, 2023), 1000, 10, 0.03)
                   .piece('D', D(15, 3, 2023), mar31, 1000, 12, 0.04)
                   .rows});
  // 1000 for 1–10 March at 0.03 gives 3.00, then 600 for 11–31 March gives 600 · 21 · 0.03 / 100 =
  // 3.78.
  c.push_back({"a payment on 10 March closes the period on 10 March", false, mar31, {base_rate},
               {debit(D(20, 2, 2023), mar1, 1000), credit(D(10, 3, 2023), 400)},
               Expected(false)
                   .piece('D', mar1, D(10, 3, 2023), 1000, 10, 0.03)
                   .piece('P', D(11, 3, 2023), mar31, 600, 10, 0.03)
                   .rows});
  // The debit due 10 March becomes a negative payment on the same date as the 200 payment; they
  // merge into one 'P' entry, 1000 + 500 - 200 = 1300 from 11 March.
  c.push_back({"a later debit counts from the day after its due date and merges with that day's payment",
               false, mar31, {base_rate},
               {debit(D(20, 2, 2023), mar1, 1000), debit(D(5, 3, 2023), D(10, 3, 2023), 500, "b"),
                credit(D(10, 3, 2023), 200)},
               Expected(false)
                   .piece('D', mar1, D(10, 3, 2023), 1000, 10, 0.03)
                   .piece('P', D(11, 3, 2023), mar31, 1300, 10, 0.03)
                   .rows});
  c.push_back({"two payments on one date form one entry", false, mar31, {base_rate},
               {debit(D(20, 2, 2023), mar1, 1000), credit(D(10, 3, 2023), 100, "p1"), credit(D(10, 3, 2023), 150, "p2")},
               Expected(false)
                   .piece('D', mar1, D(10, 3, 2023), 1000, 10, 0.03)
                   .piece('P', D(11, 3, 2023), mar31, 750, 10, 0.03)
                   .rows});
  // Paying 1200 leaves -200 from 11 to 20 March, which is skipped; the debit due 20 March brings
  // the balance to 300 from 21 March, and that piece is numbered 2.
  c.push_back({"payments beyond the debt: that period bears nothing and takes no number", false, mar31, {base_rate},
               {debit(D(20, 2, 2023), mar1, 1000), credit(D(10, 3, 2023), 1200),
                debit(D(15, 3, 2023), D(20, 3, 2023), 500, "b")},
               Expected(false)
                   .piece('D', mar1, D(10, 3, 2023), 1000, 10, 0.03)
                   .skip_entry()
                   .piece('P', D(21, 3, 2023), mar31, 300, 10, 0.03)
                   .rows});
  c.push_back({"a zero-rate piece writes no row and its number is skipped", false, mar31,
               {base_rate, rate(D(10, 3, 2023), 0, 0), rate(D(20, 3, 2023), 10, 0.03)},
               {debit(D(20, 2, 2023), mar1, 1000)},
               Expected(false)
                   .piece('D', mar1, D(9, 3, 2023), 1000, 10, 0.03)
                   .piece('D', D(10, 3, 2023), D(19, 3, 2023), 1000, 0, 0)
                   .piece('D', D(20, 3, 2023), mar31, 1000, 10, 0.03)
                   .rows});
  c.push_back({"a zero balance writes no row", false, mar31, {base_rate},
               {debit(D(20, 2, 2023), mar1, 1000), credit(D(10, 3, 2023), 1000)},
               Expected(false)
                   .piece('D', mar1, D(10, 3, 2023), 1000, 10, 0.03)
                   .piece('P', D(11, 3, 2023), mar31, 0, 10, 0.03)
                   .rows});
  // Summed in doubles, 0.1 + 0.2 - 0.3 gives about 5.6e-17, which would produce a third row;
  // decimal sums give exactly 0, so only two rows are written. The debit due 5 March counts from 6
  // March.
  c.push_back({"debts paid off to the cent leave no balance (not 5.6e-17 in doubles)", false, mar31, {base_rate},
               {debit(D(20, 2, 2023), mar1, 0.1), debit(D(2, 3, 2023), D(5, 3, 2023), 0.2, "b"),
                credit(D(10, 3, 2023), 0.3)},
               Expected(false)
                   .piece('D', mar1, D(5, 3, 2023), 0.1, 10, 0.03)
                   .piece('P', D(6, 3, 2023), D(10, 3, 2023), 0.3, 10, 0.03)
                   .piece('P', D(11, 3, 2023), mar31, 0, 10, 0.03)
                   .rows});
  // The payment's date lies after 31 March, so the principal's piece still reaches the calculation
  // date and the payment adds no piece.
  c.push_back({"a payment after the calculation date bears no (negative) interest", false, mar31, {base_rate},
               {debit(D(20, 2, 2023), mar1, 1000), credit(D(5, 4, 2023), 300)},
               Expected(false).piece('D', mar1, mar31, 1000, 10, 0.03).rows});
  c.push_back({"a principal without due date runs from its booking date", false, mar31, {base_rate},
               {debit(mar1, 0, 1000)}, Expected(false).piece('D', mar1, mar31, 1000, 10, 0.03).rows});
  c.push_back({"a later debit without due date counts from the day after its booking", false, mar31, {base_rate},
               {debit(D(20, 2, 2023), mar1, 1000), debit(D(10, 3, 2023), 0, 500, "b")},
               Expected(false)
                   .piece('D', mar1, D(10, 3, 2023), 1000, 10, 0.03)
                   .piece('P', D(11, 3, 2023), mar31, 1500, 10, 0.03)
                   .rows});
  // The debit with identity "z" is booked earlier, so it becomes the principal even though "a"
  // sorts first.
  c.push_back({"the principal is the earliest debit whatever the order of the rows", false, mar31, {base_rate},
               {debit(D(5, 3, 2023), D(10, 3, 2023), 500, "a"), debit(D(20, 2, 2023), mar1, 1000, "z")},
               Expected(false)
                   .piece('D', mar1, D(10, 3, 2023), 1000, 10, 0.03)
                   .piece('P', D(11, 3, 2023), mar31, 1500, 10, 0.03)
                   .rows});
  // The credit forms its own entry on the booking date, 20 February, before the principal due 1
  // March; its balance of -300 is skipped, so the principal's piece has base 700 and number 1.
  c.push_back({"a principal item that also carries a credit keeps the credit", false, mar31, {base_rate},
               {{kBroj, D(20, 2, 2023), mar1, 1000, 300, "a"}},
               Expected(false).skip_entry().piece('D', mar1, mar31, 700, 10, 0.03).rows});
  return c;
}

std::vector<CalcCase> compound_cases() {
  const int32_t mar1 = D(1, 3, 2023), mar31 = D(31, 3, 2023);
  std::vector<CalcCase> c;
  // 365 days over a 365-day year: 1000 · (1.1^1 - 1) = 100.
  c.push_back({"a whole common year at 10% gives a tenth", true, D(31, 12, 2023), {rate(D(1, 1, 2023), 10, 0)},
               {debit(D(1, 1, 2023), D(1, 1, 2023), 1000)},
               {{'D', D(1, 1, 2023), D(31, 12, 2023), 10, 1000, 100, 1}}});
  c.push_back({"a whole leap year at 10% gives a tenth", true, D(31, 12, 2024), {rate(D(1, 1, 2023), 10, 0)},
               {debit(D(1, 1, 2024), D(1, 1, 2024), 1000)},
               {{'D', D(1, 1, 2024), D(31, 12, 2024), 10, 1000, 100, 1}}});
  c.push_back({"the whole year 2000 (366 days) at 10% gives a tenth", true, D(31, 12, 2000),
               {rate(D(1, 1, 1999), 10, 0)}, {debit(D(1, 1, 2000), D(1, 1, 2000), 1000)},
               {{'D', D(1, 1, 2000), D(31, 12, 2000), 10, 1000, 100, 1}}});
  // From 15 December 2023 to 15 January 2024 is n = 32, over Y = 365 from 2023, so k = 1000 ·
  // (1.1^(32/365) - 1).
  c.push_back({"over New Year the event date's year length counts: 32 days over 365", true, D(15, 1, 2024),
               {rate(D(1, 1, 2023), 10, 0)}, {debit(D(1, 12, 2023), D(15, 12, 2023), 1000)},
               Expected(true).piece('D', D(15, 12, 2023), D(15, 1, 2024), 1000, 10, 0, 365).rows});
  c.push_back({"a rate change inside the period adds the first piece's interest to the second's base", true, mar31,
               {rate(D(1, 1, 2023), 10, 0), rate(D(15, 3, 2023), 12, 0)}, {debit(D(20, 2, 2023), mar1, 1000)},
               Expected(true)
                   .piece('D', mar1, D(14, 3, 2023), 1000, 10, 0)
                   .piece('D', D(15, 3, 2023), mar31, 1000, 12, 0)
                   .rows});
  c.push_back({"a payment: the later base is the balance plus the interest so far", true, mar31,
               {rate(D(1, 1, 2023), 10, 0)}, {debit(D(20, 2, 2023), mar1, 1000), credit(D(10, 3, 2023), 400)},
               Expected(true)
                   .piece('D', mar1, D(10, 3, 2023), 1000, 10, 0)
                   .piece('P', D(11, 3, 2023), mar31, 600, 10, 0)
                   .rows});
  // 1 January to 30 June is 181 days: 1000 · (1.1^(181/365) - 1) ≈ 48.40. The balance of -10 plus
  // that carried interest gives a base of about 38.40, so the second piece still bears interest.
  c.push_back({"the carried interest keeps an overpaid balance's base positive", true, D(31, 12, 2023),
               {rate(D(1, 1, 2023), 10, 0)},
               {debit(D(1, 1, 2023), D(1, 1, 2023), 1000), credit(D(30, 6, 2023), 1010)},
               Expected(true)
                   .piece('D', D(1, 1, 2023), D(30, 6, 2023), 1000, 10, 0)
                   .piece('P', D(1, 7, 2023), D(31, 12, 2023), -10, 10, 0)
                   .rows});
  c.push_back({"a principal without due date takes its booking date's year length", true, D(31, 12, 2024),
               {rate(D(1, 1, 2023), 10, 0)}, {debit(D(1, 1, 2024), 0, 1000)},
               {{'D', D(1, 1, 2024), D(31, 12, 2024), 10, 1000, 100, 1}}});
  // No rows, so the test also expects both header totals to be 0.
  c.push_back({"a zero rate in the compound method writes no row", true, mar31, {rate(D(1, 1, 2023), 0, 0)},
               {debit(D(20, 2, 2023), mar1, 1000)}, {}});
  return c;
}

using CalcParam = std::tuple<CalcCase, Backend>;

class Calculation : public InterestDb, public ::testing::WithParamInterface<CalcParam> {
 protected:
  Backend backend() const override { return std::get<1>(GetParam()); }
  void SetUp() override {
    InterestDb::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // another kind's rates, dated inside every period: they must not split it
    add_rate({kOtherKind, D(1, 1, 1999), 50, 0, 0, 0.5});
    add_rate({kOtherKind, D(15, 3, 2023), 70, 0, 0, 0.7});
    add_rate({kOtherKind, D(1, 1, 2024), 90, 0, 0, 0.9});
  }
};

TEST_P(Calculation, WritesThePiecesAndTheTotals) {
  const CalcCase& c = std::get<0>(GetParam());
  for (const RateRow& r : c.rates) add_rate(r);
  // The header goes in after the rates and before the items, and run is called only once
  // everything is written.
  add_header(kBroj, c.calc_date, kKind, c.compound);
  for (const ItemRow& it : c.items) add_item(it);
  ASSERT_EQ(run(kBroj), 0);

  const std::vector<bransk::KamstaRecord> got = rows(kBroj);
  ASSERT_EQ(got.size(), c.rows.size());
  double total = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    const ExpRow& e = c.rows[i];
    EXPECT_EQ(got[i].broj, kBroj);
    EXPECT_EQ(got[i].dugpot[0], e.side);
    EXPECT_EQ(got[i].oddana, e.from);
    EXPECT_EQ(got[i].dodana, e.to);
    EXPECT_DOUBLE_EQ(got[i].g_stopa, e.g);
    EXPECT_NEAR(got[i].iznos, e.base, 1e-7);
    EXPECT_NEAR(got[i].kamata, e.interest, 1e-7);
    // The identity is checked against piece_recno with the expected counter, so skipped numbers
    // show up here.
    EXPECT_STREQ(got[i].recno, piece_recno(kBroj, e.counter).c_str());
    total += e.interest;
  }
  const bransk::KamobrRecord h = header(kBroj);
  // The header's principal must be the first row's base, or 0 when no row is written.
  EXPECT_NEAR(h.glavnica, c.rows.empty() ? 0 : c.rows.front().base, 1e-7);
  EXPECT_NEAR(h.kamata, total, 1e-7);
}

const auto kBackends = ::testing::Values(Backend::kSqlite, Backend::kPostgresql);

// Combine varies the back end fastest, so index / 2 gives the same case number to both back ends'
// runs of a case.
std::string calc_name(const ::testing::TestParamInfo<CalcParam>& info) {
  return "case" + std::to_string(info.index / 2) + "_" + bransk::test::backend_label(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Proportional, Calculation,
                         ::testing::Combine(::testing::ValuesIn(proportional_cases()), kBackends), calc_name);
INSTANTIATE_TEST_SUITE_P(Compound, Calculation,
                         ::testing::Combine(::testing::ValuesIn(compound_cases()), kBackends), calc_name);

class Obracun : public InterestDb, public ::testing::WithParamInterface<Backend> {
 protected:
  Backend backend() const override { return GetParam(); }
  void SetUp() override {
    InterestDb::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    add_rate(rate(D(1, 1, 2023), 10, 0.03));
    add_rate(rate(D(15, 3, 2023), 12, 0.04));
  }
  // A calculation with three pieces: principal, rate change, payment.
  void three_pieces(int32_t broj, bool compound = false) {
    // Calculation date 31 March; pieces 1–14 March at 0.03, 15–20 March at 0.04 after the rate
    // change, and 21–31 March on 750 after the 250 credit of 20 March.
    add_header(broj, D(31, 3, 2023), kKind, compound);
    add_item({broj, D(20, 2, 2023), D(1, 3, 2023), 1000, 0, "a"});
    add_item({broj, D(20, 3, 2023), 0, 0, 250, "b"});
  }
};

TEST_P(Obracun, AnEmptyCalculationWritesNoRowsAndZeroTotals) {
  add_header(kBroj, D(31, 3, 2023), kKind, false);
  ASSERT_EQ(run(kBroj), 0);
  EXPECT_TRUE(rows(kBroj).empty());
  const bransk::KamobrRecord h = header(kBroj);
  EXPECT_EQ(h.glavnica, 0);
  EXPECT_EQ(h.kamata, 0);
}

TEST_P(Obracun, RunningTwiceReplacesTheRowsAndLeavesOtherCalculationsAlone) {
  three_pieces(kBroj);
  // The compound calculation 13 runs first; its rows must survive both runs of calculation 12.
  three_pieces(kBroj + 1, true);
  ASSERT_EQ(run(kBroj + 1), 0);
  const auto other = rows(kBroj + 1);
  ASSERT_EQ(run(kBroj), 0);
  const auto first = rows(kBroj);
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(run(kBroj), 0);
  const auto second = rows(kBroj);
  ASSERT_EQ(second.size(), first.size());
  // Both runs must give byte-identical rows, so the second run deleted the first run's rows
  // instead of adding to them.
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(std::memcmp(&first[i], &second[i], sizeof first[i]), 0) << i;
  EXPECT_EQ(rows(kBroj + 1).size(), other.size());
  EXPECT_EQ(count("KAMSTA"), static_cast<int64_t>(first.size() + other.size()));
  EXPECT_NEAR(header(kBroj).kamata, first[0].kamata + first[1].kamata + first[2].kamata, 1e-9);
}

TEST_P(Obracun, ChangedItemsGiveNewRowsOnTheNextRun) {
  three_pieces(kBroj);
  ASSERT_EQ(run(kBroj), 0);
  ASSERT_EQ(rows(kBroj).size(), 3u);
  // The 750 payment of 25 March brings the balance to 0 from 26 March, so the third piece now ends
  // on 25 March and no fourth row appears.
  add_item({kBroj, D(25, 3, 2023), 0, 0, 750, "c"});  // pays the rest: the last period bears nothing
  ASSERT_EQ(run(kBroj), 0);
  const auto now = rows(kBroj);
  ASSERT_EQ(now.size(), 3u);
  EXPECT_EQ(now.back().dodana, D(25, 3, 2023));
}

TEST_P(Obracun, TheKindGetsItsBoundaryRowsOnceAndOtherKindsNone) {
  three_pieces(kBroj);
  add_rate({kOtherKind, D(1, 1, 2023), 5, 0, 0, 0.01});
  ASSERT_EQ(run(kBroj), 0);
  ASSERT_EQ(run(kBroj), 0);
  const auto series = rates_of(kKind);
  // Two rates from SetUp plus one zero-rate boundary row at each end; the second run must not add
  // more.
  ASSERT_EQ(series.size(), 4u);
  for (const bransk::KstopeRecord* b : {&series.front(), &series.back()}) {
    EXPECT_EQ(b->g_stopa, 0);
    EXPECT_EQ(b->m_stopa, 0);
    EXPECT_EQ(b->d_stopa, 0);
    EXPECT_EQ(b->p_stopa, 0);
  }
  EXPECT_EQ(series.front().datum, first_boundary_date());
  EXPECT_EQ(series.front().datum, D(1, 1, 1910));
  EXPECT_EQ(series.back().datum, last_boundary_date());
  EXPECT_EQ(series.back().datum, D(31, 12, 2039));
  // Only kind 1 gets boundary rows, so kind 2 keeps just its one row.
  EXPECT_EQ(rates_of(kOtherKind).size(), 1u);
}

TEST_P(Obracun, AnExistingBoundaryRowIsKept) {
  add_rate(rate(D(1, 1, 1910), 3, 0.01));
  three_pieces(kBroj);
  ASSERT_EQ(run(kBroj), 0);
  const auto series = rates_of(kKind);
  // The 1910 row written beforehand counts as the first boundary, so only the last is added and
  // its rate of 3 stays.
  ASSERT_EQ(series.size(), 4u);
  EXPECT_EQ(series.front().g_stopa, 3);
}

TEST_P(Obracun, RowNumbersCarryTheCalculationNumber) {
  struct Case {
    int32_t broj;
    const char* first_recno;
  } cases[] = {{12, "000120001"}, {7, "000070001"}, {99999, "999990001"}, {123456, "1234560001"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.broj);
    three_pieces(c.broj);
    ASSERT_EQ(run(c.broj), 0);
    // The second run succeeds only when the delete before it matched the first run's rows for this
    // number.
    ASSERT_EQ(run(c.broj), 0);  // the delete before the second run matched its rows
    const auto got = rows(c.broj);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_STREQ(got[0].recno, c.first_recno);
  }
}

// Records the windows the program opens and closes (the front sees every window).
class RecordingFront : public vel::ui::Front {
 public:
  void window_opened(vel::ui::WindowView view) override {
    std::lock_guard lock(mu_);
    // Logs the caption and keeps the window's id at the same index as its log entry, so a close
    // can find it.
    log_.push_back("open " + view.caption);
    ids_.push_back(view.id);
  }
  void window_updated(vel::ui::WindowUpdate) override {}
  void window_closed(uint64_t id) override {
    std::lock_guard lock(mu_);
    for (size_t i = 0; i < ids_.size(); ++i)
      if (ids_[i] == id) log_.push_back("close " + log_[i].substr(5));
  }
  // Each request is answered at once with 0, so the program never waits on this front.
  void message_box(vel::ui::MessageBoxRequest, std::function<void(int)> reply) override { reply(0); }
  void popup(vel::ui::PopupRequest, std::function<void(int)> reply) override { reply(0); }
  void render_report(std::shared_ptr<const vel::ui::ReportDocument>, vel::ui::ReportOutput,
                     std::function<void(int, std::string)> reply) override {
    reply(0, "");
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mu_);
    std::vector<std::string> out;
    out.swap(log_);
    // The ids are cleared along with the log, so a later close of a window opened before take() is
    // not logged.
    ids_.clear();
    return out;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> log_;
  std::vector<uint64_t> ids_;
};

TEST_P(Obracun, ShowsTheWaitWindowWhileItRuns) {
  // The front is installed only once per process and never freed, so it stays valid for every back
  // end's run of this test.
  static RecordingFront* const front = [] {
    auto* f = new RecordingFront;
    vel::ui::set_front(f);
    return f;
  }();
  three_pieces(kBroj);
  // Discards the windows opened while the test data was written, so only the run's windows are
  // compared.
  front->take();
  ASSERT_EQ(run(kBroj), 0);
  EXPECT_EQ(front->take(),
            (std::vector<std::string>{"open OBRA\xc8UN KAMATE U TOKU...", "close OBRA\xc8UN KAMATE U TOKU..."}));
  EXPECT_STREQ(kWaitCaption, "OBRA\xc8UN KAMATE U TOKU...");
}

TEST(PieceRecno, NumberInFiveDigitsAndCounterInFour) {
  EXPECT_EQ(piece_recno(12, 3), "000120003");
  EXPECT_EQ(piece_recno(1, 9999), "000019999");
  // A counter above 9999 gets five digits; the width is a minimum, so no digits are cut.
  EXPECT_EQ(piece_recno(1, 10000), "0000110000");  // wider counters keep their digits
}

TEST_P(Obracun, AMissingHeaderWritesNothing) {
  three_pieces(kBroj);
  const int rc = run(kBroj + 5);
  EXPECT_TRUE(rc == 33 || rc == 35) << rc;  // the driver's "not found" 
  EXPECT_EQ(count("KAMSTA"), 0);
  // Only the two rates from SetUp; a missing header stops the run before the boundary rows are
  // added.
  EXPECT_EQ(rates_of(kKind).size(), 2u);  // no boundary rows either
}

TEST_P(Obracun, TablesTheCallerHasOpenStayOpenAndTheOthersAreClosed) {
  three_pieces(kBroj);
  bransk::KAMOBR.close();
  bransk::KAMPRO.close();
  bransk::KAMSTA.close();
  bransk::KSTOPE.close();
  // KAMOBR's share returns 0 here because it opens the closed table, as the caller would have it
  // open.
  ASSERT_EQ(bransk::KAMOBR.share(0x42), 0);
  ASSERT_EQ(run(kBroj), 0);
  // KAMOBR answers 52 after the run because it is still open, while the other three answer 0
  // because share opened them again: the run closed each table it had opened itself.
  EXPECT_EQ(bransk::KAMOBR.share(0x42), 52);  // still open
  EXPECT_EQ(bransk::KAMPRO.share(0x42), 0);   // was closed again
  EXPECT_EQ(bransk::KAMSTA.share(0x42), 0);
  EXPECT_EQ(bransk::KSTOPE.share(0x42), 0);
  EXPECT_EQ(bransk::KAMOBR->broj, kBroj);     // the buffer holds the updated header
  EXPECT_GT(bransk::KAMOBR->kamata, 0);
}

BRANSK_BACKEND_TESTS(Obracun);

}  // namespace
}  // namespace lorvik::test
