// Display pictures both ways: parsing, formatting every kind of value, reading typed
// text back, fields, the C exports, and damaged input.
#include "runtime/core/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/core/date.h"
#include "runtime/core/text.h"

namespace vel {
namespace {

// Marks the test failed, without stopping it, when parse refuses the text, and prints the reason
// parse gave. Because a failed parse leaves the target alone, a default Picture comes back in that
// case.
Picture pic(std::string_view text) {
  Picture p;
  const char* why = nullptr;
  EXPECT_TRUE(Picture::parse(text, &p, &why)) << text << ": " << (why ? why : "");
  return p;
}

Decimal dec(std::string_view text) {
  Decimal d;
  // Records a failure when the text is not a decimal, so a typo in a table row shows up as such
  // and not as a wrong result.
  EXPECT_TRUE(Decimal::parse(text, &d)) << text;
  return d;
}

// --- parsing -----------------------------------------------------------------------------

struct ParseCase {
  // The fields after text are what the accessors must return. fill is '0' for a leading 0, ' ' for
  // '_', the separator for dates, and 0 when none is given. style is the date or time style number
  // and 0 for numbers and strings.
  const char* text;
  Picture::Kind kind;
  int width, places;
  char fill;
  bool blank;
  int style;
  bool zero_pad;
};

// The table expects the "@" to be optional, surrounding blanks to be ignored, and letters to be
// read without case. A '-' flag before the width is accepted without changing any field shown, and
// B sets blank_when_zero. Date and time widths come from the style: @D5 gives 8, @D6 gives 10,
// @D11 gives 6. A leading 0 on a date or time sets zero_padded, not fill. @d17 and @T7 take the
// locale short forms that PictureLocale restores ("@D06." and "@T01").
TEST(PictureParse, ReadsEveryFormTheProgramsUse) {
  using K = Picture::Kind;
  const ParseCase cases[] = {
      {"@n05", K::Number, 5, 0, '0', false, 0, false},
      {"@n_11", K::Number, 11, 0, ' ', false, 0, false},
      {"@N_5", K::Number, 5, 0, ' ', false, 0, false},
      {"@n-17.2", K::Number, 17, 2, 0, false, 0, false},
      {"@n6.2b", K::Number, 6, 2, 0, true, 0, false},
      {"@N05B", K::Number, 5, 0, '0', true, 0, false},
      {"@n-15.2B", K::Number, 15, 2, 0, true, 0, false},
      {"@n16.2B", K::Number, 16, 2, 0, true, 0, false},
      {"@n2B", K::Number, 2, 0, 0, true, 0, false},
      {"@N6", K::Number, 6, 0, 0, false, 0, false},
      {"@n011", K::Number, 11, 0, '0', false, 0, false},
      {"@n03B", K::Number, 3, 0, '0', true, 0, false},
      {"@N-_12.2", K::Number, 12, 2, ' ', false, 0, false},
      {"n17.4", K::Number, 17, 4, 0, false, 0, false},  // without the "@"
      {"  @N07  ", K::Number, 7, 0, '0', false, 0, false},
      {"@s1", K::String, 1, 0, 0, false, 0, false},
      {"@S100", K::String, 100, 0, 0, false, 0, false},
      {"@D5", K::Date, 8, 0, '/', false, 5, false},
      {"@D5B", K::Date, 8, 0, '/', true, 5, false},
      {"@D6.", K::Date, 10, 0, '.', false, 6, false},
      {"@d05", K::Date, 8, 0, '/', false, 5, true},
      {"@D6_B", K::Date, 10, 0, ' ', true, 6, false},
      {"@D11", K::Date, 6, 0, 0, false, 11, false},
      {"@D012", K::Date, 8, 0, 0, false, 12, true},
      {"@d17", K::Date, 10, 0, '.', false, 6, true},
      {"@T7", K::Time, 5, 0, 0, false, 1, true},
      {"@t4", K::Time, 8, 0, 0, false, 4, false},
      {"@T04", K::Time, 8, 0, 0, false, 4, true},
      {"@T2B", K::Time, 4, 0, 0, true, 2, false},
      {"@T5", K::Time, 6, 0, 0, false, 5, false},
  };
  for (const ParseCase& c : cases) {
    // Adds the picture text to every failure reported in this pass of the loop.
    SCOPED_TRACE(c.text);
    const Picture p = pic(c.text);
    EXPECT_EQ(p.kind(), c.kind);
    EXPECT_EQ(p.width(), c.width);
    EXPECT_EQ(p.places(), c.places);
    EXPECT_EQ(p.fill(), c.fill);
    EXPECT_EQ(p.blank_when_zero(), c.blank);
    EXPECT_EQ(p.style(), c.style);
    EXPECT_EQ(p.zero_padded(), c.zero_pad);
  }
}

// Each bad text is parsed into a Picture that already holds "@s7". Failure must return false with
// a non-empty reason and leave kind and width as they were. The list covers missing or zero
// widths, widths of 256 for numbers and 65536 for strings, places not below the width, repeated or
// unknown flags, B on a string, unknown styles, and separators a style does not take.
TEST(PictureParse, RefusesMalformedPicturesAndLeavesTheTargetAlone) {
  const char* bad[] = {
      "", "@", "   ", "@X5", "@N", "@N-", "@N0", "@N_", "@N.2", "@N5.", "@N2.2",
      "@N1.32", "@N256", "@N5BB", "@N5x", "@N_-5", "@N5.2.1", "@S", "@S0", "@S65536",
      "@S5B", "@D", "@D3", "@D7", "@D18", "@D0", "@D11.", "@D12-", "@D5:", "@D6./",
      "@D17.", "@T", "@T3", "@T6", "@T8", "@T4:", "@T0", "@T14", "@@N5", "N 5",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    Picture p = pic("@s7");
    const char* why = nullptr;
    EXPECT_FALSE(Picture::parse(text, &p, &why));
    ASSERT_NE(why, nullptr);
    EXPECT_GT(std::strlen(why), 0u);
    EXPECT_EQ(p.kind(), Picture::Kind::String);
    EXPECT_EQ(p.width(), 7);
  }
}

TEST(PictureParse, RuntimeBuiltDecimalPicture) {
  // The SQL driver builds "@N-_%lu.%hd" from a column's digits + 2 and its places.
  char text[32];
  // 15 + 2 gives "@N-_17.2". Blank fill means no grouping, so the minus, 13 digits, the point and
  // 2 places fill exactly the 17 columns.
  std::snprintf(text, sizeof text, "@N-_%lu.%hd", 15ul + 2, static_cast<short>(2));
  const Picture p = pic(text);
  EXPECT_EQ(format(p, dec("-1234567890123.45")), "-1234567890123.45");
  // 0.5 gets its second place and is right-aligned as "0.50" in 17 columns.
  EXPECT_EQ(format(p, dec("0.5")), "             0.50");
}

// --- numbers -----------------------------------------------------------------------------

struct NumberCase {
  // shown is the whole expected output, including blanks and '#', so its length is the width too.
  const char* picture;
  const char* value;
  const char* shown;
};

// A value that does not fit fills the whole width with '#'. For example, "@n05" with -10000 would
// need "-10000", six columns. With zero fill the minus takes the first column and zeros fill
// between, so -42 shows as "-0042". Rounding is half away from zero and happens before the fit
// test: "@n02" turns 49.5 into 50, which fits, and 99.5 into 100, which does not. With "@N-_4.2",
// -0.5 drops its leading zero to fit as "-.50", while -1.5 has no such zero to drop.
TEST(PictureNumber, FormatsDecimalsWithEveryFlag) {
  const NumberCase cases[] = {
      // zero fill: no grouping, the minus first
      {"@n05", "42", "00042"},
      {"@n05", "-42", "-0042"},
      {"@n05", "0", "00000"},
      {"@n05", "99999", "99999"},
      {"@n05", "-9999", "-9999"},
      {"@n05", "100000", "#####"},
      {"@n05", "-10000", "#####"},
      {"@n011", "1234", "00000001234"},
      {"@n02", "5", "05"},
      {"@n02", "49.5", "50"},
      {"@n02", "99.5", "##"},
      {"@n04", "2025", "2025"},
      {"@n03B", "0", "   "},
      {"@n03B", "7", "007"},
      {"@N05B", "0", "     "},
      {"@N05B", "42", "00042"},
      // blank fill: right-aligned, no grouping
      {"@n_11", "1234", "       1234"},
      {"@n_11", "-1234", "      -1234"},
      {"@n_11", "0", "          0"},
      {"@N_5", "45321", "45321"},
      {"@N-_12.2", "-1234.5", "    -1234.50"},
      {"@N-_12.2", "1234567.891", "  1234567.89"},
      // grouping, right-aligned
      {"@N6", "12", "    12"},
      {"@N6", "1234", " 1,234"},
      {"@N6", "123456", "######"},  // 123,456 needs seven
      {"@n-17.2", "1234567.891", "     1,234,567.89"},
      {"@n-17.2", "-1234567.895", "    -1,234,567.90"},
      {"@n-17.2", "0", "             0.00"},
      {"@n-17.2", "-0.004", "             0.00"},  // no negative zero
      {"@n-17.2", "0.005", "             0.01"},
      {"@n-17.2", "-0.005", "            -0.01"},
      {"@n16.2B", "1234567.8", "    1,234,567.80"},
      {"@n16.2B", "0", "                "},
      {"@n-15.2B", "-1234.5", "      -1,234.50"},
      {"@n-15.2B", "0.00", "               "},
      {"@n10.2", "1234567.891", "##########"},  // 1,234,567.89 needs twelve
      {"@n12", "-999999999", "-999,999,999"},
      {"@n12", "1000000000", "############"},  // 1,000,000,000 needs thirteen
      // places, rounding half away from zero, B after rounding
      {"@n6.2b", "12.5", " 12.50"},
      {"@n6.2b", "-12.5", "-12.50"},
      {"@n6.2b", "0", "      "},
      {"@n6.2b", "0.004", "      "},
      {"@n6.2b", "0.005", "  0.01"},
      {"@n6.2b", "999.99", "999.99"},
      {"@n6.2b", "999.995", "######"},
      {"@n6.2b", "1000", "######"},
      {"@n5", "2.5", "    3"},
      {"@n5", "-2.5", "   -3"},
      {"@n5", "2.49", "    2"},
      {"@n17.4", "12.34565", "          12.3457"},
      {"@n15.6", "0.0123456", "       0.012346"},
      {"@n2B", "97", "97"},
      {"@n2B", "5", " 5"},
      {"@n2B", "0", "  "},
      {"@n2B", "100", "##"},
      // only the leading zero of a fraction is dropped when short of room
      {"@N-_4.2", "-0.5", "-.50"},
      {"@N-_4.2", "0.5", "0.50"},
      {"@N-_4.2", "-1.5", "####"},
      {"@n3.2", "0.25", ".25"},
      // 31 digits pass exactly
      {"@N-_33", "-1234567890123456789012345678901", " -1234567890123456789012345678901"},
      {"@N-_33.2", "12345678901234567890123456789.01", " 12345678901234567890123456789.01"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + c.value);
    // Picture and value are built fresh for each row; the trace names both.
    EXPECT_EQ(format(pic(c.picture), dec(c.value)), c.shown);
  }
}

TEST(PictureNumber, FormatsRealsAsTheyRead) {
  struct Case {
    const char* picture;
    double value;
    const char* shown;
  } const cases[] = {
      {"@n6.2", 2.675, "  2.68"},                 // 2.67499999... in binary
      {"@n02", (1234.29 - 1234.0) * 100.0, "29"},  // 28.99999999999...
      {"@n02", 0.5, "01"},
      {"@n_11", 1234.0, "       1234"},
      {"@n-17.2", -0.1 - 0.2, "            -0.30"},
      {"@n6.2", NAN, "######"},
      {"@n6.2", INFINITY, "######"},
      {"@n-_33", 1e40, "#################################"},
      {"@s12", 0.1 + 0.2, "0.3         "},
      {"@s12", -1234.5, "-1234.5     "},
      {"@s4", NAN, "    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + std::to_string(c.value));
    EXPECT_EQ(format(pic(c.picture), c.value), c.shown);
  }
}

// INT64_MIN fills exactly the 20 columns of "@n-_20". INT64_MAX grouped takes 25 characters, so
// "@n26" leaves one leading blank. 4,000,000,000 needs 13 columns, more than "@N6" has. A string
// picture left-aligns the plain number.
TEST(PictureNumber, FormatsIntegersOfEveryWidth) {
  EXPECT_EQ(format(pic("@n05"), 42), "00042");
  EXPECT_EQ(format(pic("@n05"), int16_t{-42}), "-0042");
  EXPECT_EQ(format(pic("@N_5"), DayNumber{45321}), "45321");
  EXPECT_EQ(format(pic("@n-_20"), INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(format(pic("@n26"), INT64_MAX), " 9,223,372,036,854,775,807");
  EXPECT_EQ(format(pic("@n05"), INT64_MIN), "#####");
  EXPECT_EQ(format(pic("@N6"), uint32_t{4000000000u}), "######");
  EXPECT_EQ(format(pic("@s6"), -17), "-17   ");
}

// The export lines of the payment orders: the whole part and the cents of an amount,
// each through its own picture.
TEST(PictureNumber, ExportLineFields) {
  const double amount = 1234.5;
  const double whole = std::trunc(amount);
  // 1234.5 - 1234 is exactly 0.5, so cents is 50.
  const double cents = (amount - whole) * 100.0;
  // "n011" gives "00000001234" and "n02" gives "50", joined as "0000000123450".
  EXPECT_EQ(format(pic("n011"), whole) + format(pic("n02"), cents), "0000000123450");
  EXPECT_EQ(format(pic("n_11"), whole) + format(pic("n02"), cents), "       123450");
  // The three two-digit fields are joined into one six-character string; 2025 - 2000 gives 25.
  EXPECT_EQ(format(pic("n02"), 31) + format(pic("n02"), 12) + format(pic("n02"), 2025 - 2000),
            "311225");
}

// --- strings -----------------------------------------------------------------------------

TEST(PictureString, CutsAndPads) {
  // A string picture left-aligns and pads with blanks to its width, or keeps only the first width
  // bytes. Each high byte counts as one column, so four of them leave two blanks in "@s6".
  EXPECT_EQ(format(pic("@s5"), std::string_view("abc")), "abc  ");
  EXPECT_EQ(format(pic("@s5"), std::string_view("abcdefgh")), "abcde");
  EXPECT_EQ(format(pic("@s1"), std::string_view("HITNO")), "H");
  EXPECT_EQ(format(pic("@s3"), std::string_view("")), "   ");
  EXPECT_EQ(format(pic("@s100"), std::string_view("ZOK")), "ZOK" + std::string(97, ' '));
  EXPECT_EQ(format(pic("@s6"), std::string_view("\xe8\x8a\x9e\x9a")), "\xe8\x8a\x9e\x9a  ");
  // A decimal through a string picture keeps the trailing zero of 12.50.
  EXPECT_EQ(format(pic("@s8"), dec("12.50")), "12.50   ");
  // A text through a number picture is read as a number first.
  EXPECT_EQ(format(pic("@N05"), std::string_view("42")), "00042");
  EXPECT_EQ(format(pic("@N05"), std::string_view("00042")), "00042");
  EXPECT_EQ(format(pic("@n-15.2"), std::string_view(" 1,234.5")), "       1,234.50");
  // Text that does not read as a number shows as zero; an empty text is zero as well, which
  // "@N05B" then blanks.
  EXPECT_EQ(format(pic("@N05"), std::string_view("ABC")), "00000");
  EXPECT_EQ(format(pic("@N05B"), std::string_view("")), "     ");
}

// --- dates -------------------------------------------------------------------------------

struct DateCase {
  // y, m, d build the day; shown is the exact expected text.
  const char* picture;
  int y, m, d;
  const char* shown;
};

// The rows cover month-first styles (1 and 2), day-first (5 and 6), year-first (9 and 10) and
// digits only (11 and 12), each with two- or four-digit years. A character after the style
// replaces '/', and a leading 0 pads the first field with a zero instead of a blank.
TEST(PictureDate, FormatsEveryStyle) {
  const DateCase cases[] = {
      {"@D1", 2024, 3, 5, " 3/05/24"},      {"@D01", 2024, 3, 5, "03/05/24"},
      {"@D2", 2024, 3, 5, " 3/05/2024"},    {"@D5", 2024, 3, 5, " 5/03/24"},
      {"@D05", 2024, 3, 5, "05/03/24"},     {"@D6", 2024, 3, 5, " 5/03/2024"},
      {"@D6.", 2024, 3, 5, " 5.03.2024"},   {"@D06.", 2024, 3, 5, "05.03.2024"},
      {"@D6-", 2024, 3, 5, " 5-03-2024"},   {"@D6_", 2024, 3, 5, " 5 03 2024"},
      {"@D9", 2005, 1, 2, "05/01/02"},      {"@D10", 2024, 3, 5, "2024/03/05"},
      {"@D10.", 1801, 1, 1, "1801.01.01"},  {"@D11", 2024, 3, 5, "240305"},
      {"@D12", 2024, 3, 5, "20240305"},     {"@d17", 2024, 3, 5, "05.03.2024"},
      {"@D5", 2023, 12, 31, "31/12/23"},    {"@D6.", 9999, 12, 31, "31.12.9999"},
      {"@D2", 2024, 12, 25, "12/25/2024"},  {"@D5B", 2024, 2, 29, "29/02/24"},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.picture);
    // make_date takes month, day, year in that order, while the row lists year, month, day.
    EXPECT_EQ(format(pic(c.picture), make_date(c.m, c.d, c.y)), c.shown);
  }
}

// Day 0 means no date: with B it is all blanks, without B it prints zero fields. Negative days,
// days before the first supported date, days after 31.12.9999 and INT64_MAX fill the width with
// '#'.
TEST(PictureDate, NoDateAndNumbersThatAreNoDate) {
  EXPECT_EQ(format(pic("@D5B"), 0), "        ");
  EXPECT_EQ(format(pic("@D6.B"), 0), "          ");
  EXPECT_EQ(format(pic("@D5"), 0), " 0/00/00");
  EXPECT_EQ(format(pic("@D06."), 0), "00.00.0000");
  EXPECT_EQ(format(pic("@D5B"), -5), "########");
  EXPECT_EQ(format(pic("@D5"), 3), "########");  // before 1 January 1801
  EXPECT_EQ(format(pic("@D6."), make_date(12, 31, 9999) + 1), "##########");
  EXPECT_EQ(format(pic("@D6."), INT64_MAX), "##########");
}

// Returns the days of a fixed set of edge dates whose year lies from first_year to last_year
// inclusive. The set covers the range limits, month and year ends, leap days, and the non-leap
// years 1900 and 2100.
std::vector<DayNumber> boundary_days(int first_year, int last_year) {
  const int ymd[][3] = {
      {1801, 1, 1},  {1900, 2, 28}, {1900, 3, 1},   {1999, 12, 31}, {2000, 1, 1},
      {2000, 2, 29}, {2000, 3, 1},  {2023, 2, 28},  {2023, 3, 1},   {2023, 12, 31},
      {2024, 1, 1},  {2024, 1, 31}, {2024, 2, 1},   {2024, 2, 28},  {2024, 2, 29},
      {2024, 3, 1},  {2024, 4, 30}, {2024, 12, 31}, {2030, 6, 15},  {2100, 2, 28},
      {2100, 3, 1},  {9999, 12, 31},
  };
  std::vector<DayNumber> days;
  for (const auto& d : ymd)
    if (d[0] >= first_year && d[0] <= last_year) days.push_back(make_date(d[1], d[2], d[0]));
  return days;
}

TEST(PictureDate, FormatThenDeformatGivesTheDayBack) {
  // Two-digit years come back through the window of 80 years before and 19 after
  // today, so they are tried on dates inside it.
  const int this_year = civil_from_day(today()).year;
  const char* pictures[] = {"@D1", "@D01", "@D2", "@D5", "@D05B", "@D6", "@D6.", "@D06.",
                            "@D6-", "@D6_", "@D9", "@D10", "@D11", "@D12", "@d17"};
  for (const char* text : pictures) {
    const Picture p = pic(text);
    // The styles that print two-digit years are 1, 5, 9 and 11. Their dates are drawn from
    // this_year - 79 to this_year + 18, so they lie inside the window; the other styles use the
    // whole range.
    const bool short_year = p.style() == 1 || p.style() == 5 || p.style() == 9 || p.style() == 11;
    const auto days = short_year ? boundary_days(this_year - 79, this_year + 18)
                                 : boundary_days(kFirstYear, kLastYear);
    for (DayNumber day : days) {
      const std::string shown = format(p, day);
      SCOPED_TRACE(std::string(text) + " '" + shown + "'");
      // back starts at -1, a value no valid day produces, so an Ok that stored nothing still
      // fails.
      DayNumber back = -1;
      ASSERT_EQ(deformat_date(p, shown, &back), PictureStatus::Ok);
      EXPECT_EQ(back, day);
      Decimal as_number;
      ASSERT_EQ(deformat(p, shown, &as_number), PictureStatus::Ok);
      // Reading the same text into a Decimal must give the day number itself.
      EXPECT_EQ(as_number.to_long(), day);
    }
  }
}

// One row of typed date input and the status and day expected from it.
struct DateReadCase {
  const char* picture;
  const char* text;
  PictureStatus status;
  int y, m, d;  // when Ok; 0 for no date
};

// Typing is looser than display. Day, month and year may be split by '.', '/', '-' or blanks, may
// have one or two digits, and may end with a separator. Six or eight bare digits are read in the
// picture's order. Blank text is no date, 0. A day or month that does not exist gives
// ImpossibleDate, a year before 1801 gives DateOutOfRange, and any other wrong shape gives
// BadDate.
TEST(PictureDate, ReadsTypedDates) {
  using S = PictureStatus;
  const DateReadCase cases[] = {
      {"@D6.", "29.02.2024", S::Ok, 2024, 2, 29},
      {"@D6.", "1.3.2024", S::Ok, 2024, 3, 1},
      {"@D6.", "01/03/2024", S::Ok, 2024, 3, 1},
      {"@D6.", "1-3-2024", S::Ok, 2024, 3, 1},
      {"@D6.", " 1 3 2024 ", S::Ok, 2024, 3, 1},
      {"@D6.", "5.3.2024.", S::Ok, 2024, 3, 5},
      {"@D6.", "5. 3. 2024.", S::Ok, 2024, 3, 5},
      {"@D6.", "010324", S::Ok, 2024, 3, 1},
      {"@D6.", "01032024", S::Ok, 2024, 3, 1},
      {"@D6.", "31.12.9999", S::Ok, 9999, 12, 31},
      {"@D6.", "1.1.1801", S::Ok, 1801, 1, 1},
      {"@D6.", "", S::Ok, 0, 0, 0},
      {"@D6.", "   ", S::Ok, 0, 0, 0},
      {"@D6.", "31.02.2024", S::ImpossibleDate, 0, 0, 0},
      {"@D6.", "29.02.2023", S::ImpossibleDate, 0, 0, 0},
      {"@D6.", "29.02.1900", S::ImpossibleDate, 0, 0, 0},
      {"@D6.", "31.04.2024", S::ImpossibleDate, 0, 0, 0},
      {"@D6.", "13.13.2024", S::ImpossibleDate, 0, 0, 0},
      {"@D6.", "0.1.2024", S::ImpossibleDate, 0, 0, 0},
      {"@D6.", "1.0.2024", S::ImpossibleDate, 0, 0, 0},
      {"@D6.", "31.12.1800", S::DateOutOfRange, 0, 0, 0},
      {"@D6.", "1.1.0000", S::DateOutOfRange, 0, 0, 0},
      {"@D6.", "1.1.10000", S::BadDate, 0, 0, 0},
      {"@D6.", "1.1.202", S::BadDate, 0, 0, 0},
      {"@D6.", "1.2", S::BadDate, 0, 0, 0},
      {"@D6.", "1..2024", S::BadDate, 0, 0, 0},
      {"@D6.", ".1.2.2024", S::BadDate, 0, 0, 0},
      {"@D6.", "1.2.2024.5", S::BadDate, 0, 0, 0},
      {"@D6.", "123.1.2024", S::BadDate, 0, 0, 0},
      {"@D6.", "1,2,2024", S::BadDate, 0, 0, 0},
      {"@D6.", "abc", S::BadDate, 0, 0, 0},
      {"@D6.", "1.2.2024x", S::BadDate, 0, 0, 0},
      {"@D6.", "0103202", S::BadDate, 0, 0, 0},
      {"@D6.", "999999999999", S::BadDate, 0, 0, 0},
      {"@D2", "03/05/2024", S::Ok, 2024, 3, 5},
      {"@D2", "12/31/2024", S::Ok, 2024, 12, 31},
      {"@D2", "31/12/2024", S::ImpossibleDate, 0, 0, 0},
      {"@D1", "030524", S::Ok, 2024, 3, 5},
      {"@D10", "2024/02/29", S::Ok, 2024, 2, 29},
      {"@D10", "2024-2-29", S::Ok, 2024, 2, 29},
      {"@D12", "20240229", S::Ok, 2024, 2, 29},
      {"@D11", "240229", S::Ok, 2024, 2, 29},
      {"@D11", "230229", S::ImpossibleDate, 0, 0, 0},
      {"@d17", "05.03.2024", S::Ok, 2024, 3, 5},
  };
  for (const DateReadCase& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " '" + c.text + "'");
    DayNumber day = -7;
    EXPECT_EQ(deformat_date(pic(c.picture), c.text, &day), c.status);
    // day starts at -7, so on failure it must still be -7, showing the target was not touched. On
    // Ok it must hold the built day, or 0 for blank text.
    EXPECT_EQ(day, c.status != S::Ok ? -7 : (c.y ? make_date(c.m, c.d, c.y) : 0));
  }
}

TEST(PictureDate, TwoDigitYearsUseTheWindow) {
  const Picture p = pic("@D5.");
  for (int yy : {0, 5, 44, 45, 99}) {
    char text[16];
    // Builds texts such as "1.2.05". Each year must come back as expand_two_digit_year gives it,
    // the same window used above.
    std::snprintf(text, sizeof text, "1.2.%02d", yy);
    DayNumber day = 0;
    ASSERT_EQ(deformat_date(p, text, &day), PictureStatus::Ok) << text;
    EXPECT_EQ(civil_from_day(day).year, expand_two_digit_year(yy)) << text;
  }
  DayNumber day = 0;
  // A number picture cannot read a date.
  EXPECT_EQ(deformat_date(pic("@n5"), "1.2.2024", &day), PictureStatus::WrongPicture);
}

// --- times -------------------------------------------------------------------------------

TEST(PictureTime, FormatsEveryStyle) {
  const ClockTime t = make_time(9, 5, 7, 99);
  struct Case {
    const char* picture;
    ClockTime value;
    const char* shown;
  } const cases[] = {
      {"@T1", t, " 9:05"},
      {"@T01", t, "09:05"},
      {"@T2", t, " 905"},
      {"@T02", t, "0905"},
      {"@t4", t, " 9:05:07"},
      {"@T04", t, "09:05:07"},
      {"@T5", t, " 90507"},
      {"@T05", t, "090507"},
      {"@T7", t, "09:05"},
      {"@T04", make_time(23, 59, 59, 99), "23:59:59"},  // seconds are cut
      {"@T04", make_time(0, 0, 0), "00:00:00"},
      {"@T4", make_time(12, 0, 0), "12:00:00"},
      {"@T04", 0, "00:00:00"},
      {"@T4B", 0, "        "},
      {"@T1B", make_time(0, 0, 0), " 0:00"},  // midnight is a time, not "no time"
      {"@T4", -1, "########"},
      {"@T1", 8640001, "#####"},
  };
  // Styles 1 and 2 show hours and minutes, 4 and 5 add seconds, and a leading 0 pads the hour with
  // a zero. 7 is the locale short time ("@T01"). With B, 0 is blank but make_time(0, 0, 0) still
  // shows, so midnight is not 0. Values outside the clock's range fill the width with '#'.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    EXPECT_EQ(format(pic(c.picture), c.value), c.shown);
  }
}

TEST(PictureTime, FormatThenDeformatGivesTheTimeBack) {
  const ClockTime times[] = {make_time(0, 0, 0),   make_time(0, 0, 1),  make_time(9, 5, 7),
                             make_time(12, 0, 0),  make_time(12, 59, 59), make_time(23, 59, 59)};
  for (const char* text : {"@T1", "@T01", "@T2", "@T02", "@T4", "@T04", "@T5", "@T05", "@T7"}) {
    const Picture p = pic(text);
    // Styles without seconds drop them, so the expected time keeps its seconds only for styles 4
    // and 5.
    const bool seconds = p.style() == 4 || p.style() == 5;
    for (ClockTime t : times) {
      const std::string shown = format(p, t);
      SCOPED_TRACE(std::string(text) + " '" + shown + "'");
      // back starts at -1 so a status of Ok without a stored time fails the comparison.
      ClockTime back = -1;
      ASSERT_EQ(deformat_time(p, shown, &back), PictureStatus::Ok);
      const ClockParts c = clock_parts(t);
      EXPECT_EQ(back, make_time(c.hour, c.minute, seconds ? c.second : 0));
    }
  }
}

TEST(PictureTime, ReadsTypedTimes) {
  using S = PictureStatus;
  struct Case {
    const char* text;
    S status;
    int h, m, s;
  } const cases[] = {
      {"9", S::Ok, 9, 0, 0},         {"09", S::Ok, 9, 0, 0},       {"905", S::Ok, 9, 5, 0},
      {"0905", S::Ok, 9, 5, 0},      {"90507", S::Ok, 9, 5, 7},    {"235959", S::Ok, 23, 59, 59},
      {"9:5", S::Ok, 9, 5, 0},       {"09:05", S::Ok, 9, 5, 0},    {"23:59:59", S::Ok, 23, 59, 59},
      {"12.30", S::Ok, 12, 30, 0},   {" 12 30 ", S::Ok, 12, 30, 0}, {"0:00", S::Ok, 0, 0, 0},
      {"24:00", S::BadTime, 0, 0, 0}, {"12:60", S::BadTime, 0, 0, 0},
      {"12:30:61", S::BadTime, 0, 0, 0}, {"2400", S::BadTime, 0, 0, 0},
      {"1234567", S::BadTime, 0, 0, 0}, {"12:", S::BadTime, 0, 0, 0},
      {":12", S::BadTime, 0, 0, 0},  {"12:30:00:00", S::BadTime, 0, 0, 0},
      {"123:00", S::BadTime, 0, 0, 0}, {"ab", S::BadTime, 0, 0, 0},
      {"12h30", S::BadTime, 0, 0, 0}, {"-1:00", S::BadTime, 0, 0, 0},
  };
  // One or two bare digits are the hour, three or four are hour and minutes, and five or six add
  // seconds. Parts may also be split by ':', '.' or blanks. Hour 24, minute 60, second 61, a
  // missing part, extra parts and letters give BadTime, and t stays -7.
  const Picture p = pic("@T04");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    ClockTime t = -7;
    EXPECT_EQ(deformat_time(p, c.text, &t), c.status);
    EXPECT_EQ(t, c.status == S::Ok ? make_time(c.h, c.m, c.s) : -7);
  }
  ClockTime t = -7;
  // Blank text is no time, 0.
  EXPECT_EQ(deformat_time(p, "  ", &t), S::Ok);
  EXPECT_EQ(t, 0);
  // A date picture cannot read a time.
  EXPECT_EQ(deformat_time(pic("@D6"), "12:00", &t), S::WrongPicture);
}

// --- reading numbers ---------------------------------------------------------------------

struct NumberReadCase {
  // value is compared only when the status is Ok.
  const char* picture;
  const char* text;
  PictureStatus status;
  const char* value;  // when Ok
};

// ',' is accepted only as a thousands separator between groups of three, so a decimal comma is
// refused. A minus may lead or trail, with blanks between. Extra places are rounded half away from
// zero to the picture's places, so "1.235" becomes 1.24, and blank text is 0. TooLarge means the
// rounded value would not fit the width: "9999999999" would need 16 columns as "9,999,999,999.00",
// while "-999,999,999.99" fits the 15.
TEST(PictureNumber, ReadsTypedNumbers) {
  using S = PictureStatus;
  const NumberReadCase cases[] = {
      {"@n-15.2B", "1,234.56", S::Ok, "1234.56"},
      {"@n-15.2B", "-1,234.56", S::Ok, "-1234.56"},
      {"@n-15.2B", "1,234.56-", S::Ok, "-1234.56"},
      {"@n-15.2B", "  1234.5  ", S::Ok, "1234.5"},
      {"@n-15.2B", "- 12", S::Ok, "-12"},
      {"@n-15.2B", "12 -", S::Ok, "-12"},
      {"@n-15.2B", "+12", S::Ok, "12"},
      {"@n-15.2B", ".5", S::Ok, "0.5"},
      {"@n-15.2B", "5.", S::Ok, "5"},
      {"@n-15.2B", "1,234,567", S::Ok, "1234567"},
      {"@n-15.2B", "1.234", S::Ok, "1.23"},
      {"@n-15.2B", "1.235", S::Ok, "1.24"},
      {"@n-15.2B", "-1.235", S::Ok, "-1.24"},
      {"@n-15.2B", "0.0049999999999999999999999999999999999", S::Ok, "0"},
      {"@n-15.2B", "", S::Ok, "0"},
      {"@n-15.2B", "12,50", S::NotANumber, nullptr},  // a decimal comma is refused
      {"@n-15.2B", "1,2345", S::NotANumber, nullptr},
      {"@n-15.2B", "1234,567", S::NotANumber, nullptr},
      {"@n-15.2B", ",123", S::NotANumber, nullptr},
      {"@n-15.2B", "1,,234", S::NotANumber, nullptr},
      {"@n-15.2B", "1,234,", S::NotANumber, nullptr},
      {"@n-15.2B", "1.2,3", S::NotANumber, nullptr},
      {"@n-15.2B", "abc", S::NotANumber, nullptr},
      {"@n-15.2B", "-", S::NotANumber, nullptr},
      {"@n-15.2B", ".", S::NotANumber, nullptr},
      {"@n-15.2B", "--5", S::NotANumber, nullptr},
      {"@n-15.2B", "-5-", S::NotANumber, nullptr},
      {"@n-15.2B", "1e5", S::NotANumber, nullptr},
      {"@n-15.2B", "12.3.4", S::NotANumber, nullptr},
      {"@n-15.2B", "1 234", S::NotANumber, nullptr},
      {"@n-15.2B", "(12)", S::NotANumber, nullptr},
      {"@n-15.2B", "-999999999.99", S::Ok, "-999999999.99"},
      {"@n-15.2B", "9999999999", S::TooLarge, nullptr},  // 9,999,999,999.00 shows as "#"
      {"@n05", "00042", S::Ok, "42"},
      {"@n05", "42", S::Ok, "42"},
      {"@n05", "-4242", S::Ok, "-4242"},
      {"@n05", "123456", S::TooLarge, nullptr},
      {"@n05", "-12345", S::TooLarge, nullptr},
      {"@n02", "99.5", S::TooLarge, nullptr},  // rounds to 100
      {"@n02", "99.4", S::Ok, "99"},
      {"@N-_33", "12345678901234567890123456789012", S::TooLarge, nullptr},
      {"@N-_33", "0000000000000000000000000000000000000001", S::Ok, "1"},
      {"@s10", " 42 ", S::Ok, "42"},
      {"@s10", "4,200", S::Ok, "4200"},
      {"@s10", "x", S::NotANumber, nullptr},
  };
  for (const NumberReadCase& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " '" + c.text + "'");
    // v starts at -777 so a failure can be shown to leave it alone. The message prints v when the
    // comparison fails.
    Decimal v = Decimal::from_long(-777);
    EXPECT_EQ(deformat(pic(c.picture), c.text, &v), c.status);
    EXPECT_EQ(v, c.status == S::Ok ? dec(c.value) : Decimal::from_long(-777)) << v.to_string();
  }
}

TEST(PictureNumber, FormatThenDeformatGivesTheNumberBack) {
  const char* pictures[] = {"@n-17.2", "@n_11", "@n05", "@n6.2b", "@N-_12.2", "@n16.2B", "@n02"};
  const char* values[] = {"0", "1", "-1", "12.34", "-12.34", "99", "999.99", "1234567.89", "-0.5"};
  for (const char* ptext : pictures) {
    const Picture p = pic(ptext);
    for (const char* vtext : values) {
      // Values are rounded to the picture's places first, so what comes back can be compared
      // exactly.
      const Decimal v = dec(vtext).rounded(p.places());
      const std::string shown = format(p, v);
      // Shown text containing '#' cannot be read back and is skipped. A blanked zero reads back as
      // 0, since blank text is zero.
      if (shown.find('#') != std::string::npos) continue;
      SCOPED_TRACE(std::string(ptext) + " '" + shown + "'");
      Decimal back;
      ASSERT_EQ(deformat(p, shown, &back), PictureStatus::Ok);
      EXPECT_EQ(back, v);
    }
  }
}

// --- fields ------------------------------------------------------------------------------

TEST(PictureField, FormatsFieldsOfEveryKind) {
  // DECIMAL(16 bytes, 2 places): 31 digits, never through a double.
  unsigned char packed[16];
  // to_packed stores the value in 16 bytes with 2 places, and true means it fit.
  ASSERT_TRUE(dec("12345678901234567890123456789.01").to_packed(packed, sizeof packed, 2));
  EXPECT_EQ(format(pic("@N-_33.2"), FieldRef{Type::Decimal, packed, 16, 2}),
            " 12345678901234567890123456789.01");
  // The same buffer is reused as an 8-byte field.
  ASSERT_TRUE(dec("-1234567.891").to_packed(packed, 8, 2));
  EXPECT_EQ(format(pic("@n-17.2"), FieldRef{Type::Decimal, packed, 8, 2}), "    -1,234,567.89");

  int32_t date = make_date(3, 5, 2024);
  EXPECT_EQ(format(pic("@D6."), FieldRef{Type::Date, &date, 4, 0}), " 5.03.2024");
  // The same 4 bytes read as a Long field show the raw day number.
  EXPECT_EQ(format(pic("@N_5"), FieldRef{Type::Long, &date, 4, 0}), "81517");
  int32_t time = make_time(14, 30, 0);
  EXPECT_EQ(format(pic("@T04"), FieldRef{Type::Time, &time, 4, 0}), "14:30:00");
  int16_t book = 7;
  EXPECT_EQ(format(pic("@n02"), FieldRef{Type::Short, &book, 2, 0}), "07");
  int16_t zero = 0;
  // B blanks a zero Short field just as it blanks a zero value.
  EXPECT_EQ(format(pic("@n03B"), FieldRef{Type::Short, &zero, 2, 0}), "   ");
  double real = 1234.5;
  EXPECT_EQ(format(pic("@n16.2B"), FieldRef{Type::Real, &real, 8, 0}), "        1,234.50");
  // A Real field through a string picture shows the plain number left-aligned.
  EXPECT_EQ(format(pic("@s8"), FieldRef{Type::Real, &real, 8, 0}), "1234.5  ");

  char code[6] = "42";  // codes are digit strings shown with number pictures
  EXPECT_EQ(format(pic("@N05"), FieldRef{Type::CString, code, 6, 0}), "00042");
  char name[10];
  // "@s5" takes only the first five bytes of the 10-byte field.
  set_string_field(name, sizeof name, "Novi Sad");
  EXPECT_EQ(format(pic("@s5"), FieldRef{Type::String, name, 10, 0}), "Novi ");
  EXPECT_EQ(format(pic("@s12"), FieldRef{Type::String, name, 10, 0}), "Novi Sad    ");
}

TEST(PictureField, DeformatsIntoFieldsOrLeavesThemAlone) {
  int32_t date = 12345;
  const FieldRef date_field{Type::Date, &date, 4, 0};
  // A field is written only on Ok. The failed read that follows leaves the date from the
  // successful one in place.
  EXPECT_EQ(deformat(pic("@D6."), "29.02.2024", date_field), PictureStatus::Ok);
  EXPECT_EQ(date, make_date(2, 29, 2024));
  EXPECT_EQ(deformat(pic("@D6."), "31.02.2024", date_field), PictureStatus::ImpossibleDate);
  EXPECT_EQ(date, make_date(2, 29, 2024));

  unsigned char packed[8] = {};
  const FieldRef dec_field{Type::Decimal, packed, 8, 2};
  EXPECT_EQ(deformat(pic("@n-15.2"), "-1,234.567", dec_field), PictureStatus::Ok);
  EXPECT_EQ(Decimal::from_packed(packed, 8, 2), dec("-1234.57"));
  EXPECT_EQ(deformat(pic("@n-15.2"), "12,50", dec_field), PictureStatus::NotANumber);
  EXPECT_EQ(Decimal::from_packed(packed, 8, 2), dec("-1234.57"));

  int16_t shrad = 5;
  const FieldRef short_field{Type::Short, &shrad, 2, 0};
  // 99999 is above the int16 maximum of 32767, and -32769 is one below its minimum, so both are
  // rejected and shrad keeps 5. -32768 fits exactly.
  EXPECT_EQ(deformat(pic("@n05"), "99999", short_field), PictureStatus::FieldRejected);
  EXPECT_EQ(shrad, 5);
  EXPECT_EQ(deformat(pic("@n-_7"), "-32769", short_field), PictureStatus::FieldRejected);
  EXPECT_EQ(shrad, 5);
  EXPECT_EQ(deformat(pic("@n-_7"), "-32768", short_field), PictureStatus::Ok);
  EXPECT_EQ(shrad, -32768);
  EXPECT_EQ(deformat(pic("@n03"), "042", short_field), PictureStatus::Ok);
  EXPECT_EQ(shrad, 42);
  uint8_t byte = 9;
  // A Byte field refuses a negative number. "@n_5.1" reads 255.4 and 255.5 with one place;
  // rounding to whole gives 255, which fits, and 256, which does not.
  EXPECT_EQ(deformat(pic("@n-_4"), "-1", FieldRef{Type::Byte, &byte, 1, 0}),
            PictureStatus::FieldRejected);
  EXPECT_EQ(deformat(pic("@n_5.1"), "255.4", FieldRef{Type::Byte, &byte, 1, 0}), PictureStatus::Ok);
  EXPECT_EQ(byte, 255);
  EXPECT_EQ(deformat(pic("@n_5.1"), "255.5", FieldRef{Type::Byte, &byte, 1, 0}),
            PictureStatus::FieldRejected);
  EXPECT_EQ(byte, 255);

  int32_t clock = 0;
  EXPECT_EQ(deformat(pic("@T1"), "14:30", FieldRef{Type::Time, &clock, 4, 0}), PictureStatus::Ok);
  EXPECT_EQ(clock, make_time(14, 30, 0));

  char text[6] = "old";
  const FieldRef cstring{Type::CString, text, 6, 0};
  // "@s3" keeps only three characters of the typed text in the 6-byte field.
  EXPECT_EQ(deformat(pic("@s3"), "abcdefg", cstring), PictureStatus::Ok);
  EXPECT_STREQ(text, "abc");
  // A number typed into a code field keeps its plain digits, as program code assigns it.
  EXPECT_EQ(deformat(pic("@N05"), "00042", cstring), PictureStatus::Ok);
  EXPECT_STREQ(text, "42");
  // Text that is not a number leaves the code field as it was.
  EXPECT_EQ(deformat(pic("@N05"), "x", cstring), PictureStatus::NotANumber);
  EXPECT_STREQ(text, "42");
}

// --- buffers, locale, C exports ----------------------------------------------------------

TEST(PictureBuffer, WritesTheWidthAndANulOnlyWhenThereIsRoom) {
  const Picture p = pic("@n05");
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  // A buffer shorter than the width (4 < 5) gets nothing written and returns 0.
  EXPECT_EQ(format(p, 42, buf, 4), 0u);
  EXPECT_EQ(std::string(buf, 8), "xxxxxxxx");
  // A buffer of exactly the width gets 5 bytes and no NUL, so the bytes after it stay 'x'.
  EXPECT_EQ(format(p, 42, buf, 5), 5u);
  EXPECT_EQ(std::string(buf, 8), "00042xxx");
  // With room to spare a NUL follows the text, and the return is still the width.
  EXPECT_EQ(format(p, 42, buf, 8), 5u);
  EXPECT_STREQ(buf, "00042");
  // A default-constructed Picture formats nothing.
  EXPECT_EQ(format(Picture(), 42, buf, 0), 0u);
  EXPECT_EQ(format(Picture(), std::string_view("x")), "");
}

// TearDown sets the short date and time back to "@D06." and "@T01", the forms the parse table
// expects for @d17 and @T7, so later tests see them whatever a test changed.
class PictureLocale : public ::testing::Test {
 protected:
  void TearDown() override {
    ASSERT_TRUE(set_locale_short_date("@D06."));
    ASSERT_TRUE(set_locale_short_time("@T01"));
  }
};

// A setting applies to pictures parsed after the change: @D17 becomes month-first, and @T7 and
// @T07 follow "@T4". A Picture parsed before keeps its old form. A setting of the wrong kind or an
// unknown style is refused, and the previous setting stays.
TEST_F(PictureLocale, ShortDateAndTimeAreOneSetting) {
  const Picture before = pic("@D17");
  ASSERT_TRUE(set_locale_short_date("@D02"));
  ASSERT_TRUE(set_locale_short_time("@T4"));
  const DayNumber d = make_date(3, 5, 2024);
  EXPECT_EQ(format(pic("@D17"), d), "03/05/2024");
  EXPECT_EQ(format(pic("@D17B"), 0), "          ");
  EXPECT_EQ(format(before, d), "05.03.2024");  // parsed before the change
  EXPECT_EQ(format(pic("@T7"), make_time(9, 5, 7)), " 9:05:07");
  EXPECT_EQ(format(pic("@T07"), make_time(9, 5, 7)), "09:05:07");
  DayNumber back = 0;
  EXPECT_EQ(deformat_date(pic("@D17"), "12/31/2024", &back), PictureStatus::Ok);
  EXPECT_EQ(back, make_date(12, 31, 2024));
  EXPECT_FALSE(set_locale_short_date("@n5"));
  EXPECT_FALSE(set_locale_short_date("@D3"));
  EXPECT_FALSE(set_locale_short_time("@D6"));
  EXPECT_EQ(format(pic("@D17"), d), "03/05/2024");
}

TEST(PictureExport, FormatAndDeformatFromProgramCode) {
  unsigned char packed[8];
  ASSERT_TRUE(dec("1234.5").to_packed(packed, sizeof packed, 2));
  char out[32];
  // Returns the number of bytes written, 15 here for the width of "@n-15.2B".
  EXPECT_EQ(Vel$FORMAT("@n-15.2B", 10, packed, 8, 2, out, sizeof out), 15u);
  EXPECT_STREQ(out, "       1,234.50");
  // An unknown or null picture, an unknown type code (99) or null data all give 0.
  EXPECT_EQ(Vel$FORMAT("@q", 10, packed, 8, 2, out, sizeof out), 0u);
  EXPECT_EQ(Vel$FORMAT(nullptr, 10, packed, 8, 2, out, sizeof out), 0u);
  EXPECT_EQ(Vel$FORMAT("@n5", 99, packed, 8, 2, out, sizeof out), 0u);
  EXPECT_EQ(Vel$FORMAT("@n5", 10, nullptr, 8, 2, out, sizeof out), 0u);

  int32_t date = 0;
  // Returns 0 on Ok and otherwise the PictureStatus as an integer.
  EXPECT_EQ(Vel$DEFORMAT("@D6.", "1.3.2024", 4, &date, 4, 0), 0);
  EXPECT_EQ(date, make_date(3, 1, 2024));
  EXPECT_EQ(Vel$DEFORMAT("@D6.", "31.2.2024", 4, &date, 4, 0),
            static_cast<int32_t>(PictureStatus::ImpossibleDate));
  EXPECT_EQ(Vel$DEFORMAT("@D", "1.3.2024", 4, &date, 4, 0),
            static_cast<int32_t>(PictureStatus::BadPicture));
  // A null text reads as blank and stores 0, no date. A null field gives FieldRejected.
  EXPECT_EQ(Vel$DEFORMAT("@D6.", nullptr, 4, &date, 4, 0), 0);
  EXPECT_EQ(date, 0);
  EXPECT_EQ(Vel$DEFORMAT("@D6.", "1.3.2024", 4, nullptr, 4, 0),
            static_cast<int32_t>(PictureStatus::FieldRejected));
  // Every status from 0 to 9 must have a non-empty text.
  for (int s = 0; s <= 9; ++s)
    EXPECT_GT(std::strlen(picture_status_text(static_cast<PictureStatus>(s))), 0u);
}

// --- damaged input -----------------------------------------------------------------------

// Random text through every kind of picture: never a crash, never a change to the
// target on failure, and what is accepted shows without "#".
TEST(PictureJunk, DeformattingJunkNeverHurts) {
  const char* pictures[] = {"@n-15.2B", "@n05", "@N_5", "@n2B", "@s10", "@D6.", "@D12",
                            "@D2", "@T04", "@T5", "@N-_33.31", "@n3.2"};
  // Digits appear several times to weight them. Separators, letters and high bytes are mixed in.
  const char alphabet[] = "0123456789012345678901234567890.,-+/: _.,-aZ\xe8\xff\t";
  // A fixed seed makes every run feed the same texts.
  std::mt19937 rng(20240229);
  std::uniform_int_distribution<size_t> len_of(0, 48), char_of(0, sizeof alphabet - 1);
  for (const char* ptext : pictures) {
    const Picture p = pic(ptext);
    for (int i = 0; i < 4000; ++i) {
      std::string text(len_of(rng), ' ');
      for (char& c : text) c = alphabet[char_of(rng)];  // includes the NUL at the end
      SCOPED_TRACE(std::string(ptext) + " '" + text + "'");
      Decimal v = Decimal::from_long(-777);
      const PictureStatus s = deformat(p, text, &v);
      // On failure the Decimal must still be -777.
      if (s != PictureStatus::Ok) {
        ASSERT_EQ(v, Decimal::from_long(-777));
        continue;
      }
      // Whatever deformat accepts must format back to exactly the width, and for number pictures
      // without '#', so any accepted value fits.
      const std::string shown = format(p, v);
      ASSERT_EQ(shown.size(), static_cast<size_t>(p.width()));
      if (p.kind() == Picture::Kind::Number) {
        ASSERT_EQ(shown.find('#'), std::string::npos);
      }
      unsigned char packed[16];
      std::memset(packed, 0x5A, sizeof packed);
      // The same text read into a 16-byte, 2-place decimal field may be stored or refused by the
      // field, but must give no other status.
      const PictureStatus fs = deformat(p, text, FieldRef{Type::Decimal, packed, 16, 2});
      ASSERT_TRUE(fs == PictureStatus::Ok || fs == PictureStatus::FieldRejected);
    }
  }
}

TEST(PictureJunk, FormattingOddTextAndPicturesNeverHurts) {
  std::mt19937 rng(7);
  const char alphabet[] = "@nNsSdDtTbB-_0123456789.,/ x";
  // The upper bound sizeof alphabet - 2 leaves out the terminating NUL, unlike the test above.
  std::uniform_int_distribution<size_t> len_of(0, 12), char_of(0, sizeof alphabet - 2);
  // 70000 bytes exceed the width of 65536 that parse refuses.
  char buf[70000];
  for (int i = 0; i < 20000; ++i) {
    std::string text(len_of(rng), ' ');
    for (char& c : text) c = alphabet[char_of(rng)];
    Picture p;
    // Only texts that parse are formatted; the rest are skipped.
    if (!Picture::parse(text, &p)) continue;
    SCOPED_TRACE(text);
    // Text, a negative double and INT64_MIN must each write exactly the width. The strlen check
    // shows that a NUL follows the last write.
    ASSERT_EQ(format(p, std::string_view(text), buf, sizeof buf), static_cast<size_t>(p.width()));
    ASSERT_EQ(format(p, -1234.5678, buf, sizeof buf), static_cast<size_t>(p.width()));
    ASSERT_EQ(format(p, INT64_MIN, buf, sizeof buf), static_cast<size_t>(p.width()));
    ASSERT_EQ(std::strlen(buf), static_cast<size_t>(p.width()));
  }
}

}  // namespace
}  // namespace vel
