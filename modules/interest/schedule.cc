#include "modules/interest/schedule.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <tuple>

#include "runtime/core/date.h"
#include "runtime/core/decimal.h"

namespace lorvik {
namespace {

// TAB:DATUM, TAB:DUGPOT
constexpr int32_t kKey[] = {1, 4};
constexpr vel::QueueKey kTabKey{kKey, false};

std::vector<vel::QueueField> tab_fields() {
  return {
      {"TAB:DATUM", vel::Type::Long, offsetof(TabRecord, datum), 4},
      {"TAB:DODATUMA", vel::Type::Long, offsetof(TabRecord, dodatuma), 4},
      {"TAB:VALUTA", vel::Type::Long, offsetof(TabRecord, valuta), 4},
      {"TAB:DUGPOT", vel::Type::Byte, offsetof(TabRecord, dugpot), 1},
      {"TAB:IZNOS", vel::Type::Real, offsetof(TabRecord, iznos), 8},
      {"TAB:SALDO", vel::Type::Real, offsetof(TabRecord, saldo), 8},
  };
}

// Money sums as the amounts were entered: in decimal, so that 0.1 + 0.2 - 0.3 is 0
// and a paid-off balance bears no interest (in doubles it is 5.6e-17).
double money_sum(double a, double b) {
  return (vel::Decimal::from_double(a) + vel::Decimal::from_double(b)).to_double();
}

// A due date counts when it is later than 1 January 1900; else the booking date does.
int32_t due_or_booked(const Item& it) {
  static const int32_t kFirstDue = vel::make_date(1, 1, 1900);
  return it.valuta > kFirstDue ? it.valuta : it.datum;
}

}  // namespace

Schedule::Schedule() : tab_(vel::Queue::create(&buf_, sizeof buf_, tab_fields())) {}

int Schedule::free() { return tab_->free(); }

int Schedule::add_event(char side, int32_t datum, int32_t start, double amount) {
  std::memset(&buf_, 0, sizeof buf_);
  buf_.datum = datum;
  buf_.dugpot = side;
  if (tab_->get_by_key(kTabKey) == 0) {  // same date and side: merge
    buf_.iznos = money_sum(buf_.iznos, amount);
    return tab_->put();
  }
  std::memset(&buf_, 0, sizeof buf_);
  buf_.datum = datum;
  buf_.dugpot = side;
  buf_.valuta = start;  // the first event of the entry fixes where its period starts
  buf_.iznos = amount;
  return tab_->add_by_key(kTabKey);
}

int Schedule::add_item(const Item& it, bool* principal_taken) {
  double debit = it.duguje;
  double credit = it.potrazuje;
  if (*principal_taken && debit != 0) {  // a later debit: a negative payment
    credit = money_sum(credit, -debit);  // (an item's own credit is kept beside it)
    debit = 0;
  }
  if (debit != 0) {
    *principal_taken = true;
    if (int rc = add_event('D', it.valuta, due_or_booked(it), debit)) return rc;
    if (credit == 0) return 0;  // an item with both sides pays its credit as well
  }
  if (credit >= 0) return add_event('P', it.datum, it.datum + 1, credit);
  const int32_t due = due_or_booked(it);
  return add_event('P', due, due + 1, credit);
}

int Schedule::set_balances(int32_t calc_date) {
  double saldo = 0;
  const size_t count = tab_->records();
  for (size_t pos = 1; pos <= count; ++pos) {
    int32_t next_date = calc_date;
    if (pos < count) {
      const auto* next = reinterpret_cast<const TabRecord*>(tab_->record(pos + 1));
      next_date = std::min(next->datum, calc_date);
    }
    if (int rc = tab_->get(static_cast<int64_t>(pos))) return rc;
    saldo = money_sum(saldo, buf_.dugpot == 'D' ? buf_.iznos : -buf_.iznos);
    buf_.saldo = saldo;
    buf_.dodatuma = next_date;
    if (int rc = tab_->put()) return rc;
  }
  return 0;
}

int Schedule::build(std::vector<Item> items, int32_t calc_date) {
  if (int rc = tab_->free()) return rc;
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return std::tie(a.datum, a.valuta, a.recno) < std::tie(b.datum, b.valuta, b.recno);
  });
  bool principal_taken = false;
  for (const Item& it : items)
    if (int rc = add_item(it, &principal_taken)) return rc;
  return set_balances(calc_date);
}

std::vector<TabRecord> Schedule::entries() const {
  std::vector<TabRecord> out;
  out.reserve(tab_->records());
  for (size_t pos = 1; pos <= tab_->records(); ++pos) {
    TabRecord r;
    std::memcpy(&r, tab_->record(pos), sizeof r);
    out.push_back(r);
  }
  return out;
}

}  // namespace lorvik
