#include "modules/payorders/account.h"

namespace pendra {

namespace {
constexpr size_t kWidth = 18;
}

Account normalise_account(std::string_view racunp) {
  Account out;
  out.text = std::string(racunp);
  // 0-based index 4 is position 5; positions beyond 22 are not looked at.
  const std::string_view searched = racunp.substr(0, 22);
  const size_t dash = searched.size() > 4 ? searched.find('-', 4) : std::string_view::npos;
  if (dash == std::string_view::npos) {
    out.form = AccountForm::kNoSecondDash;
    return out;
  }
  const size_t n = dash + 1;  // 1-based position of the dash
  const std::string_view check = racunp.substr(dash + 1, 2);
  if (n > kWidth || check.size() != 2) {
    out.form = AccountForm::kDoesNotFit;
    return out;
  }
  std::string s;
  s.reserve(kWidth);
  s.append(racunp.substr(0, 3));
  s.append(kWidth - n, '0');
  s.append(racunp.substr(4, n - 5));
  s.append(check);
  out.form = AccountForm::kNormalised;  // 3 + (18 - n) + (n - 5) + 2 characters
  out.text = std::move(s);
  return out;
}

}  // namespace pendra
