// Deriving the rates of a KSTOPE row from the one the user entered.
//
// The row's MGD names the level entered ("Godišnji" annual, "Mesečni" monthly,
// "Dnevni" daily, Windows-1250 texts); the other rates follow from it by compound
// (conformal) conversion with the lengths of the year and of the month of the row's
// own date (calendar.h):
//
//   annual G:  M = ((1+G/100)^(m/y) - 1)*100   D = ((1+G/100)^(1/y) - 1)*100   P = G/y
//   monthly M: G = ((1+M/100)^(y/m) - 1)*100   D = ((1+M/100)^(1/m) - 1)*100   P = M/m
//   daily D:   G = ((1+D/100)^y - 1)*100       M = ((1+D/100)^m - 1)*100       P = D
//
// P, the proportional daily rate, is the only rate the proportional method uses.
#pragma once

#include "bransk/interest_tables.h"

namespace lorvik {

enum class RateLevel { Annual, Monthly, Daily, Other };

// The level a MGD text names (trailing blanks ignored, exact otherwise).
RateLevel rate_level(const char* mgd, size_t size);

enum class RateStatus {
  Derived,     // the other rates were set
  NotEntered,  // MGD names no level: nothing changed
  NoDate,      // the row has no valid date, so no year or month length: nothing changed
  OutOfRange,  // the entered rate is -100% or less (or not a number): nothing changed
};

// Sets the rates of `row` that follow from the one its MGD names.
RateStatus derive_rates(bransk::KstopeRecord& row);

// The level texts as stored in MGD (Windows-1250).
extern const char kLevelAnnual[];   // "Godišnji"
extern const char kLevelMonthly[];  // "Mesečni"
extern const char kLevelDaily[];    // "Dnevni"

}  // namespace lorvik
