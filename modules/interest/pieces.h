// The pieces of a calculation and their interest.
//
// Each TAB entry's period is cut at every rate change; each piece bears interest on
// the entry's balance plus, with the compound method, the interest of every piece
// before it (across entries):
//
//   compound:     K = A * ((1 + G/100)^(N/Y) - 1), G the annual rate in force, Y the
//                 length (BRDG) of the year of the entry's event date
//   proportional: K = A * N * P / 100, P the proportional daily rate in force
//
// with N the piece's days, both ends included, and A the base. Pieces are counted in
// order; a piece whose interest is zero is counted but not kept, so the row numbers
// (RECNO) of the kept ones may have gaps.
//
// Guards where the plain formulas would give wrong rows: an entry whose base is
// negative yields no piece at all; a period that ends before it starts (an item dated
// after the calculation date, a payment on the calculation date) is one piece of no
// interest; a rate of -100% or less gives no interest under the compound method; a
// day with no rate row in force (before the kind's first row) has all rates 0.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "modules/interest/schedule.h"

namespace lorvik {

// One KSTOPE row of the calculation's kind.
struct Rate {
  int32_t datum = 0;  // first day it applies
  double g = 0, m = 0, d = 0, p = 0;
};

// A kind's rate series in date order.
class RateSeries {
 public:
  explicit RateSeries(std::vector<Rate> rows);  // sorts by date
  // The row in force on `day` (the last dated on or before it); all zero when none.
  Rate in_force(int32_t day) const;
  // The first row dated after `day`, null when none: the series ends there.
  const Rate* next_after(int32_t day) const;

 private:
  std::vector<Rate> rows_;
};

// A computed piece: what a KAMSTA row holds.
struct Piece {
  int counter = 0;     // 1-based, over the whole calculation
  char dugpot = 'P';
  int32_t oddana = 0;
  int32_t dodana = 0;
  Rate rates;          // in force on oddana
  double iznos = 0;    // base
  double kamata = 0;   // interest
};

// The pieces with non-zero interest, in order.
std::vector<Piece> compute_pieces(const std::vector<TabRecord>& tab, const RateSeries& rates,
                                  bool compound);

// RECNO of a piece: the calculation number in five digits and the counter in four,
// both with leading zeros ("000120003"); wider numbers keep all their digits.
std::string piece_recno(int32_t broj, int counter);

}  // namespace lorvik
