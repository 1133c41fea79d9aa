// The payee's account as the export files write it: 18 digits, bank code, account
// number with leading zeros, two check digits.
//
// RACUNP is typed as bank code, dash, account number, dash, check digits
// ("160-123456-78"). The dash searched for is the first one at positions 5 to 22 (the
// one after the three-digit bank code at position 4 is passed over); with n its
// position, the result is characters 1-3, 18 - n zeros, characters 5 to n - 1 and
// characters n + 1 and n + 2: "160000000012345678".
//
// Without such a dash the account is not normalised (kNoSecondDash; the text is
// RACUNP as it stands). When the parts cannot make exactly 18 characters (an
// account number longer than 13 digits, fewer than two check digits) the account is
// refused (kDoesNotFit): written as it would come out, the line's later fields
// would shift.
#pragma once
#include <string>
#include <string_view>

namespace pendra {

enum class AccountForm { kNormalised, kNoSecondDash, kDoesNotFit };

struct Account {
  AccountForm form = AccountForm::kDoesNotFit;
  std::string text;  // the 18 characters when kNormalised, else RACUNP
};

Account normalise_account(std::string_view racunp);

}  // namespace pendra
