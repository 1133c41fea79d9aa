// The lines of both layouts, built from records in memory and compared with lines
// written out field by field from the layouts' tables; the rules for accounts and
// amounts on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "modules/payorders/account.h"
#include "modules/payorders/amount.h"
#include "modules/payorders/export_line.h"
#include "runtime/core/date.h"
#include "runtime/core/text.h"

namespace pendra {
namespace {

// Text padded with blanks to a width (the expected lines are spelled out with it).
std::string F(std::string_view text, size_t width) { return std::string(text) + std::string(width - text.size(), ' '); }
std::string B(size_t n) { return std::string(n, ' '); }
std::string W(std::string_view utf8) { return vel::utf8_to_cp1250(utf8); }

const int32_t kMarch5 = vel::make_date(3, 5, 2025);

bransk::VirmaniRecord order() {
  bransk::VirmaniRecord r;
  std::memset(&r, 0, sizeof r);
  r.broj = 2;
  r.rb = 1;
  vel::set_cstring_field(r.p1, sizeof r.p1, W("Farma Šumadija"));
  vel::set_cstring_field(r.p3, sizeof r.p3, "Kragujevac");
  vel::set_cstring_field(r.s1, sizeof r.s1, W("Uplata po računu 12/2025"));
  r.sh = 289;
  r.iznos = 1234.5;
  vel::set_cstring_field(r.racunp, sizeof r.racunp, "160-123456-78");
  r.mo = 97;
  vel::set_cstring_field(r.pozivo, sizeof r.pozivo, "12-345");
  return r;
}

TEST(ExportLine, HalcomLineFieldByField) {
  const ExportLine l = build_line(Layout::kHalcom, order(), kMarch5);
  ASSERT_EQ(l.outcome, LineOutcome::kLine) << l.error;
  const std::string expected = "160000000012345678"                 //   1 account
                               + F(W("Farma Šumadija"), 35)         //  19 P1
                               + "Kragujevac"                       //  54 P3 (10)
                               + "0" + B(25)                        //  64, 65
                               + F(W("Uplata po računu 12/2025"), 36)  //  90 S1
                               + "00000 2" + "89" + B(2)            // 126, 133, 135
                               + "00000001234" + "50"               // 137, 148
                               + "97" + F("12-345", 23)             // 150, 152
                               + "050325" + "01" + "\r";            // 175, 181, 183
  EXPECT_EQ(l.text, expected);
  EXPECT_EQ(l.text.size(), 183u);
}

TEST(ExportLine, OfficeLineFieldByField) {
  const ExportLine l = build_line(Layout::kOffice, order(), kMarch5);
  ASSERT_EQ(l.outcome, LineOutcome::kLine) << l.error;
  const std::string expected = "160000000012345678" + W("Farma Šumadija") + "Kragujevac" + B(1) + B(22) + "289" +
                               W("Uplata po računu 12/2025") + "       1234" + "50" + "97" + "12-345" + B(9) + "31";
  EXPECT_EQ(l.text, expected);
}

// Texts longer than their fields are cut (P3 has 10 places in HALCOM, 20 in OFFICE);
// empty texts leave blanks (HALCOM) or nothing (OFFICE).
TEST(ExportLine, TextsAreCutToTheirFieldsAndEmptyOnesLeaveBlanksOrNothing) {
  bransk::VirmaniRecord r = order();
  vel::set_cstring_field(r.p1, sizeof r.p1, W("Đorđe Žižić preduzetnik iz Niša"));  // 31: kept 30
  vel::set_cstring_field(r.p3, sizeof r.p3, W("Sremska Kamenica kod Novog Sada"));
  vel::set_cstring_field(r.s1, sizeof r.s1, "");
  vel::set_cstring_field(r.pozivo, sizeof r.pozivo, "");
  r.sh = 0;
  r.mo = 0;
  r.iznos = 0;
  const std::string p1 = W("Đorđe Žižić preduzetnik iz Niš");
  const std::string h = "160000000012345678" + F(p1, 35) + W("Sremska Ka") + "0" + B(25) + B(36) + "00000 2" + B(2) +
                        B(2) + "00000000000" + "00" + "0 " + B(23) + "050325" + "01" + "\r";
  EXPECT_EQ(build_line(Layout::kHalcom, r, kMarch5).text, h);
  const std::string o = "160000000012345678" + p1 + W("Sremska Kamenica kod") + B(23) + "0" + "" + "          0" + "00" +
                        "0" + "" + B(9) + "31";
  EXPECT_EQ(build_line(Layout::kOffice, r, kMarch5).text, o);
}

// Payment code and model: their decimal digits, cut as each layout takes them.
TEST(ExportLine, PaymentCodeAndModel) {
  struct Case {
    int16_t sh, mo;
    const char* halcom_sh;  // positions 133-134
    const char* halcom_mo;  // positions 150-151
    const char* office_tail;  // from the payment code to the account's end is fixed: SH then S1
  } cases[] = {
      {289, 97, "89", "97", "289"},
      {221, 0, "21", "0 ", "221"},
      {0, 5, "  ", "5 ", "0"},
      {21, 11, "1 ", "11", "21"},
  };
  for (const Case& c : cases) {
    bransk::VirmaniRecord r = order();
    r.sh = c.sh;
    r.mo = c.mo;
    const std::string h = build_line(Layout::kHalcom, r, kMarch5).text;
    EXPECT_EQ(h.substr(132, 2), c.halcom_sh) << c.sh;
    EXPECT_EQ(h.substr(149, 2), c.halcom_mo) << c.mo;
    const std::string o = build_line(Layout::kOffice, r, kMarch5).text;
    const std::string head = "160000000012345678" + W("Farma Šumadija") + "Kragujevac" + B(23);
    ASSERT_EQ(o.substr(0, head.size()), head);
    EXPECT_EQ(o.substr(head.size()), c.office_tail + W("Uplata po računu 12/2025") + "       1234" + "50" +
                                         std::to_string(c.mo) + "12-345" + B(9) + "31");
  }
}

TEST(ExportLine, ExportDayIsWrittenAsDayMonthYearOfTheCentury) {
  struct Case {
    int d, m, y;
    const char* text;
  } cases[] = {{5, 3, 2025, "050325"}, {31, 12, 2099, "311299"}, {1, 1, 2000, "010100"}, {29, 2, 2028, "290228"}};
  for (const Case& c : cases)
    EXPECT_EQ(build_line(Layout::kHalcom, order(), vel::make_date(c.m, c.d, c.y)).text.substr(174, 6), c.text);
}

// Accounts: the normalised 18 digits, or what each layout does without a second dash,
// or a refusal when the parts cannot make 18 characters.
TEST(ExportLine, PayeeAccounts) {
  struct Case {
    const char* racunp;
    const char* halcom;  // the first 18 characters, or nullptr: refused
    bool office_line;
  } cases[] = {
      {"160-123456-78", "160000000012345678", true},
      {"908-5001-12", "908000000000500112", true},
      {"160-1234567890123-45", "160123456789012345", true},  // 13 digits: no zeros
      {"160000000012345678", "160000000012345678", false},   // already 18 digits
      {"1601234567812345678", "160123456781234567", false},  // no dash: first 18
      {"", "                  ", false},
      {"160-12345678901234-5", nullptr, false},  // 14 digits: 19 characters
      {"160-123456-7", nullptr, false},           // one check digit
      {"160-123456-", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.racunp);
    bransk::VirmaniRecord r = order();
    vel::set_cstring_field(r.racunp, sizeof r.racunp, c.racunp);
    const ExportLine h = build_line(Layout::kHalcom, r, kMarch5);
    const ExportLine o = build_line(Layout::kOffice, r, kMarch5);
    if (!c.halcom) {
      EXPECT_EQ(h.outcome, LineOutcome::kRefused);
      EXPECT_EQ(o.outcome, LineOutcome::kRefused);
      EXPECT_NE(h.error.find(c.racunp), std::string::npos) << h.error;
      continue;
    }
    ASSERT_EQ(h.outcome, LineOutcome::kLine) << h.error;
    EXPECT_EQ(h.text.substr(0, 18), c.halcom);
    EXPECT_EQ(h.text.substr(18, 14), W("Farma Šumadija"));  // the rest does not move
    EXPECT_EQ(h.text.size(), 183u);
    if (c.office_line) {
      ASSERT_EQ(o.outcome, LineOutcome::kLine);
      EXPECT_EQ(o.text.substr(0, 18), c.halcom);
    } else {
      EXPECT_EQ(o.outcome, LineOutcome::kSkipped);
      EXPECT_TRUE(o.text.empty());
    }
  }
}

// Amounts are rounded to whole cents before they are split into dinars and cents; an
// amount the eleven digits cannot hold, a negative one or no number is refused.
TEST(ExportLine, AmountsRoundToCentsBeforeTheSplit) {
  struct Case {
    double iznos;
    const char* halcom;  // positions 137-149, or nullptr: refused
    const char* office;  // the 13 characters of dinars and cents
  } cases[] = {
      {1234.5, "0000000123450", "       123450"},
      {0, "0000000000000", "          000"},
      {0.29, "0000000000029", "          029"},  // stored as 0.28999999999999998
      {12.995, "0000000001300", "         1300"},  // not 12.99, not 12 and "100"
      {0.005, "0000000000001", "          001"},
      {1.1 + 2.2, "0000000000330", "          330"},  // 3.3000000000000003
      {99999999999.99, "9999999999999", "9999999999999"},
      {-0.001, "0000000000000", "          000"},  // rounds to zero
      {99999999999.995, nullptr, nullptr},        // rounds to 100000000000.00
      {100000000000.0, nullptr, nullptr},
      {1e20, nullptr, nullptr},
      {-5, nullptr, nullptr},
      {std::numeric_limits<double>::quiet_NaN(), nullptr, nullptr},
      {std::numeric_limits<double>::infinity(), nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iznos);
    bransk::VirmaniRecord r = order();
    r.iznos = c.iznos;
    const ExportLine h = build_line(Layout::kHalcom, r, kMarch5);
    const ExportLine o = build_line(Layout::kOffice, r, kMarch5);
    if (!c.halcom) {
      EXPECT_EQ(h.outcome, LineOutcome::kRefused);
      EXPECT_EQ(o.outcome, LineOutcome::kRefused);
      EXPECT_TRUE(h.text.empty());
      EXPECT_FALSE(h.error.empty());
      continue;
    }
    ASSERT_EQ(h.outcome, LineOutcome::kLine) << h.error;
    EXPECT_EQ(h.text.substr(136, 13), c.halcom);
    EXPECT_EQ(h.text.size(), 183u);
    ASSERT_EQ(o.outcome, LineOutcome::kLine) << o.error;
    const size_t at = 18 + 14 + 10 + 23 + 3 + std::strlen("Uplata po racunu 12/2025");
    EXPECT_EQ(o.text.substr(at, 13), c.office);
  }
}

TEST(ExportLine, SplitAmountKeepsToItsDigits) {
  struct Case {
    double iznos;
    int digits;
    bool ok;
    int64_t whole;
    int cents;
  } cases[] = {
      {999.994, 3, true, 999, 99}, {999.995, 3, false, 0, 0}, {0.07, 1, true, 0, 7},
      {1234567890123.45, 13, true, 1234567890123, 45},
  };
  for (const Case& c : cases) {
    const AmountParts a = split_amount(c.iznos, c.digits);
    EXPECT_EQ(a.ok, c.ok) << c.iznos;
    if (!c.ok) continue;
    EXPECT_EQ(a.whole, c.whole) << c.iznos;
    EXPECT_EQ(a.cents, c.cents) << c.iznos;
  }
}

// A reference number that its field cannot hold is refused, not cut: HALCOM has 23
// places, OFFICE 20.
TEST(ExportLine, ReferenceNumbersLongerThanTheirFieldAreRefused) {
  struct Case {
    size_t length;
    bool halcom, office;
  } cases[] = {{20, true, true}, {21, true, false}, {23, true, false}, {24, false, false}, {25, false, false}};
  for (const Case& c : cases) {
    bransk::VirmaniRecord r = order();
    const std::string ref = std::string(c.length - 1, '1') + "9";
    vel::set_cstring_field(r.pozivo, sizeof r.pozivo, ref);
    const ExportLine h = build_line(Layout::kHalcom, r, kMarch5);
    const ExportLine o = build_line(Layout::kOffice, r, kMarch5);
    EXPECT_EQ(h.outcome, c.halcom ? LineOutcome::kLine : LineOutcome::kRefused) << c.length;
    EXPECT_EQ(o.outcome, c.office ? LineOutcome::kLine : LineOutcome::kRefused) << c.length;
    if (c.halcom) EXPECT_EQ(h.text.substr(151, 23), F(ref, 23));
    if (c.office) EXPECT_NE(o.text.find(ref + B(9) + "31"), std::string::npos);
  }
}

}  // namespace
}  // namespace pendra
