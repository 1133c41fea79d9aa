/*
 * Turns one payment order into one line of either layout. build_line first normalises the account,
 * refusing one whose parts cannot make 18 characters and, for OFFICE only, skipping one without a
 * second dash. halcom or office then run checked, which validates the amount and the reference
 * number's width, before appending fields left to right into the line's text. A refused line
 * carries its reason in error and leaves text empty.
 */
#include "modules/payorders/export_line.h"

#include <string_view>

#include "modules/payorders/account.h"
#include "modules/payorders/amount.h"
#include "runtime/core/date.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"

namespace pendra {
namespace {

constexpr int kWholeDigits = 11;

template <size_t N>
std::string_view field(const char (&f)[N]) {
  return vel::cstring_field(f, N);
}

// The text cut to `width` (not padded).
std::string_view cut(std::string_view text, size_t width) { return text.substr(0, width); }

// t is never wider than width, so the padding count cannot wrap; an empty text gives width blanks.
void put_padded(std::string& line, std::string_view text, size_t width) {
  const std::string_view t = cut(text, width);
  line.append(t);
  line.append(width - t.size(), ' ');
}

std::string pictured(const char* picture, int64_t value) {
  vel::Picture p;
  vel::Picture::parse(picture, &p);
  return vel::format(p, value);
}

// Characters `start` (1-based) on of a number's decimal text, at most `count`.
std::string digits_of(int value, size_t start, size_t count) {
  const std::string s = std::to_string(value);
  // A start past the end gives an empty string: SH of 5 read from position 2 gives "", which
  // HALCOM pads to two blanks and OFFICE drops, shifting the rest of the line left.
  return start - 1 < s.size() ? s.substr(start - 1, count) : std::string();
}

std::string ddmmyy(int32_t day) {
  const vel::CivilDate d = vel::civil_from_day(day);
  // Each part is two digits wide; the year keeps only its last two digits.
  return pictured("n02", d.day) + pictured("n02", d.month) + pictured("n02", d.year % 100);
}

ExportLine refused(std::string why) {
  ExportLine out;
  out.outcome = LineOutcome::kRefused;
  out.error = std::move(why);
  return out;
}

// What both layouts check before they build: the amount, and the reference number
// against its field.
bool checked(const bransk::VirmaniRecord& order, size_t poziv_width, AmountParts* amount, ExportLine* fail) {
  *amount = split_amount(order.iznos, kWholeDigits);
  if (!amount->ok) {
    *fail = refused(amount->error);
    return false;
  }
  if (field(order.pozivo).size() > poziv_width) {
    *fail = refused("poziv na broj \"" + std::string(field(order.pozivo)) + "\" ima vise od " +
                    std::to_string(poziv_width) + " znakova");
    return false;
  }
  return true;
}

ExportLine halcom(const bransk::VirmaniRecord& order, const Account& account, int32_t day) {
  AmountParts amount;
  ExportLine out;
  if (!checked(order, 23, &amount, &out)) return out;
  std::string& l = out.text;
  // The field widths below sum to 183, the CR included.
  l.reserve(183);
  put_padded(l, account.text, 18);
  put_padded(l, field(order.p1), 35);
  put_padded(l, field(order.p3), 10);
  l += '0';
  l.append(25, ' ');
  put_padded(l, field(order.s1), 36);
  l += "00000 2";
  put_padded(l, digits_of(order.sh, 2, 2), 2);
  l.append(2, ' ');
  l += pictured("n011", amount.whole);
  l += pictured("n02", amount.cents);
  put_padded(l, digits_of(order.mo, 1, 2), 2);
  put_padded(l, field(order.pozivo), 23);
  l += ddmmyy(day);
  l += "01";
  // The CR belongs to the line itself; collect appends CR LF after it as well.
  l += '\r';
  out.outcome = LineOutcome::kLine;
  return out;
}

ExportLine office(const bransk::VirmaniRecord& order, const Account& account) {
  AmountParts amount;
  ExportLine out;
  // OFFICE allows 20 characters of reference number against HALCOM's 23; since nothing is padded,
  // a shorter one moves the nine blanks and "31" left.
  if (!checked(order, 20, &amount, &out)) return out;
  std::string& l = out.text;
  l += account.text;
  l += cut(field(order.p1), 35);
  l += cut(field(order.p3), 20);
  l.append(1 + 22, ' ');
  l += digits_of(order.sh, 1, 3);
  l += cut(field(order.s1), 35);
  l += pictured("n_11", amount.whole);
  l += pictured("n02", amount.cents);
  l += digits_of(order.mo, 1, 2);
  l += field(order.pozivo);
  l.append(9, ' ');
  l += "31";
  out.outcome = LineOutcome::kLine;
  return out;
}

}  // namespace

const char* layout_name(Layout layout) { return layout == Layout::kHalcom ? "HALCOM" : "OFFICE"; }

ExportLine build_line(Layout layout, const bransk::VirmaniRecord& order, int32_t export_day) {
  const Account account = normalise_account(field(order.racunp));
  // text is RACUNP as typed here, since a refused account is not normalised.
  if (account.form == AccountForm::kDoesNotFit)
    return refused("racun primaoca \"" + account.text + "\" ne daje 18 cifara");
  if (layout == Layout::kOffice && account.form == AccountForm::kNoSecondDash) {
    ExportLine out;
    out.outcome = LineOutcome::kSkipped;
    return out;
  }
  return layout == Layout::kHalcom ? halcom(order, account, export_day) : office(order, account);
}

}  // namespace pendra
