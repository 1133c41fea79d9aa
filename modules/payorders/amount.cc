/*
 * Rounds the amount to cents as an exact decimal, refuses one that is not a number, negative or
 * too wide, and only then splits it into dinars and cents.
 */
#include "modules/payorders/amount.h"

#include <cmath>

#include "runtime/core/decimal.h"

namespace pendra {

AmountParts split_amount(double iznos, int whole_digits) {
  AmountParts out;
  bool finite = true;
  const vel::Decimal cents_exact = vel::Decimal::from_double(iznos, -1, &finite).rounded(2);
  if (!finite) {
    out.error = "iznos nije broj";
    return out;
  }
  if (cents_exact.is_negative()) {
    out.error = "negativan iznos " + cents_exact.to_string(2);
    return out;
  }
  const vel::Decimal whole = cents_exact.truncated(0);
  vel::Decimal limit = vel::Decimal::from_long(1);
  for (int i = 0; i < whole_digits; ++i) limit = limit * vel::Decimal::from_long(10);
  // limit is 10^whole_digits: with 11 digits, 99999999999.99 passes and 100000000000.00 is
  // refused.
  if (whole >= limit) {
    out.error = "iznos " + cents_exact.to_string(2) + " ima vise od " + std::to_string(whole_digits) +
                " cifara dinara";
    return out;
  }
  out.ok = true;
  out.whole = whole.to_long();
  // The cents are the fraction left after truncation, times 100: 12.34 gives whole 12 and cents
  // 34.
  out.cents = static_cast<int>(((cents_exact - whole) * vel::Decimal::from_long(100)).to_long());
  return out;
}

}  // namespace pendra
