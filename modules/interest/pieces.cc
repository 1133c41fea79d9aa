#include "modules/interest/pieces.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "modules/interest/calendar.h"
#include "modules/interest/stored_e.h"
#include "runtime/core/decimal.h"

namespace lorvik {

RateSeries::RateSeries(std::vector<Rate> rows) : rows_(std::move(rows)) {
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const Rate& a, const Rate& b) { return a.datum < b.datum; });
}

Rate RateSeries::in_force(int32_t day) const {
  auto it = std::upper_bound(rows_.begin(), rows_.end(), day,
                             [](int32_t d, const Rate& r) { return d < r.datum; });
  if (it == rows_.begin()) return Rate{};
  return *(it - 1);
}

const Rate* RateSeries::next_after(int32_t day) const {
  auto it = std::upper_bound(rows_.begin(), rows_.end(), day,
                             [](int32_t d, const Rate& r) { return d < r.datum; });
  return it == rows_.end() ? nullptr : &*it;
}

namespace {

double compound_interest(double base, int32_t days, int32_t year_days, double annual) {
  if (days <= 0 || !(1 + annual / 100 > 0)) return 0;
  // days / year length as the runtime's decimal arithmetic gives it
  const double q = vel::Decimal::div(vel::Decimal::from_long(days),
                                     vel::Decimal::from_long(year_days))
                       .to_double();
  return base * (std::pow(kStoredE, q * std::log(1 + annual / 100)) - 1);
}

double proportional_interest(double base, int32_t days, double daily) {
  if (days <= 0) return 0;
  return base * days * daily / 100;
}

// The year whose length the compound method uses for an entry: its event date's,
// or its period start's when the event has no date (a principal without due date).
int32_t entry_year_days(const TabRecord& e) { return BRDG(e.datum != 0 ? e.datum : e.valuta); }

}  // namespace

std::vector<Piece> compute_pieces(const std::vector<TabRecord>& tab, const RateSeries& rates,
                                  bool compound) {
  std::vector<Piece> out;
  double carried = 0;
  int counter = 0;
  for (const TabRecord& e : tab) {
    const int32_t end = e.dodatuma;
    int32_t start = e.valuta;
    while (true) {
      const Rate* next = rates.next_after(start);
      if (!next) break;  // past the end of the kind's series
      const bool last = next->datum > end;
      const int32_t piece_end = last ? end : next->datum - 1;
      const double a = e.saldo + carried;
      if (a < 0) break;  // no interest on a negative base: the entry yields nothing
      const Rate in_force = rates.in_force(start);
      const int32_t days = piece_end - start + 1;
      const double k = compound ? compound_interest(a, days, entry_year_days(e), in_force.g)
                                : proportional_interest(a, days, in_force.p);
      ++counter;
      if (k != 0) out.push_back(Piece{counter, e.dugpot, start, piece_end, in_force, a, k});
      carried = compound ? carried + k : 0;
      start = piece_end + 1;
      if (last) break;
    }
  }
  return out;
}

std::string piece_recno(int32_t broj, int counter) {
  char text[32];
  std::snprintf(text, sizeof text, "%05d%04d", static_cast<int>(broj), counter);
  return text;
}

}  // namespace lorvik
