// The amount of a payment order as the export files write it: whole dinars and
// cents, each in a fixed-width field.
//
// The amount is rounded to whole cents first, from the value the REAL reads as (15
// significant digits, so a stored 0.28999999999999998 is 0.29 and 12.995 is 13.00),
// and only then split. Splitting first and rounding the cents alone would give a
// wrong cent, or a cents field of "100" that does not fit its two digits.
//
// An amount the fields cannot hold is refused, never cut: a negative amount, one
// that is not a number, or whole dinars with more digits than the field has.
#pragma once
#include <cstdint>
#include <string>

namespace pendra {

struct AmountParts {
  bool ok = false;
  int64_t whole = 0;   // dinars, 0 <= whole < 10^digits
  int cents = 0;       // 0..99
  std::string error;   // why not ok (no diacritics; the amount as it reads)
};

// Splits `iznos` for a field of `whole_digits` digits of dinars (1..18).
AmountParts split_amount(double iznos, int whole_digits);

}  // namespace pendra
