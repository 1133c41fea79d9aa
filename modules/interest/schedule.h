// The working list TAB of the interest calculation: one entry per event date and
// side, with the balance after it and the period that balance covers.
//
// Items become events: the first debit is the principal (side "D", event date its due
// date, its period starting on the due date itself, or on the booking date when it has
// no due date after 1 January 1900); every later debit counts as a negative payment;
// a payment (side "P") on day d reduces the balance from d + 1; a negative payment
// raises it from the day after its due date. Events of the same date and side merge
// into one entry (amounts summed). Entries are kept in order of (DATUM, DUGPOT), so
// on one date the principal comes before the payments.
//
// Amounts are summed in decimal arithmetic (15 significant digits of each amount), so
// that debts and payments that cancel leave a balance of exactly 0.
//
// Each entry's period runs from its VALUTA to its DODATUMA: the next entry's date, or
// the calculation date when that comes first (the last entry always ends there).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/queue.h"

namespace lorvik {

// One item of a calculation (a KAMPRO row).
struct Item {
  int32_t datum = 0;    // booking date
  int32_t valuta = 0;   // due date, 0 when none
  double duguje = 0;    // debit
  double potrazuje = 0; // credit
  std::string recno;    // row identity (orders items of equal dates)
};

#pragma pack(push, 1)
struct TabRecord {
  int32_t datum;     // event date (the sort key)
  int32_t dodatuma;  // last day of the period this entry's balance covers
  int32_t valuta;    // first day of that period
  char dugpot;       // 'D' the principal, 'P' everything else
  double iznos;      // sum of the amounts merged into the entry
  double saldo;      // balance after the entry
};
#pragma pack(pop)

// The queue TAB over its own buffer.
class Schedule {
 public:
  Schedule();
  Schedule(const Schedule&) = delete;
  Schedule& operator=(const Schedule&) = delete;

  // Frees TAB and fills it from `items`, which are taken in order of booking date,
  // then due date, then identity (so the principal is the earliest debit whatever
  // order the server returned them in), then sets balances and period ends for a
  // calculation that runs up to `calc_date`. Returns 0 or the queue's error.
  int build(std::vector<Item> items, int32_t calc_date);
  int free();

  // The entries in key order.
  std::vector<TabRecord> entries() const;

  vel::Queue& queue() { return *tab_; }

 private:
  int add_event(char side, int32_t datum, int32_t start, double amount);
  int add_item(const Item& it, bool* principal_taken);
  int set_balances(int32_t calc_date);

  TabRecord buf_{};
  std::unique_ptr<vel::Queue> tab_;
};

}  // namespace lorvik
