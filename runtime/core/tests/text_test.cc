/*
 * Tests the Windows-1250 text helpers: conversion to and from UTF-8 and code page 852, case
 * mapping, blank-padded and collated comparison, substring and search, and fixed-width field
 * access. Test data is written either as UTF-8 or as explicit 1250 bytes. Where a test needs 1250
 * text from a UTF-8 literal, it converts it first with utf8_to_cp1250. The collation test also
 * checks that keys made in place by to_collation sort byte by byte exactly as compare_collated
 * orders the same text.
 */
#include "runtime/core/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel {
namespace {

// "čćžšđ ČĆŽŠĐ" in Windows-1250 and in UTF-8.
const std::string kSerbian1250 = "\xE8\xE6\x9E\x9A\xF0 \xC8\xC6\x8E\x8A\xD0";
const std::string kSerbianUtf8 = "čćžšđ ČĆŽŠĐ";

TEST(Text, Windows1250RoundTrip) {
  EXPECT_EQ(cp1250_to_utf8(kSerbian1250), kSerbianUtf8);
  EXPECT_EQ(utf8_to_cp1250(kSerbianUtf8), kSerbian1250);
  // Every assigned byte survives the trip.
  for (int b = 1; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    // Bytes that map to U+FFFD are unassigned in Windows-1250 and cannot come back from UTF-8
    // unchanged, so only the assigned bytes from 1 to 255 are checked.
    if (cp1250_to_unicode(static_cast<uint8_t>(b)) == 0xFFFD) continue;
    EXPECT_EQ(utf8_to_cp1250(cp1250_to_utf8(one)), one) << b;
  }
}

TEST(Text, CharactersWithoutAWindows1250FormBecomeQuestionMarks) {
  struct Case { const char* utf8; const char* expect; };
  // A code point with no 1250 form gives one '?' however many UTF-8 bytes it takes (日本 gives two),
  // while malformed input gives one '?' per bad byte: the overlong pair gives two and the encoded
  // surrogate three.
  const Case cases[] = {
      {"ä€", "\xE4\x80"},
      {"日本", "??"},
      {"😀x", "?x"},
      {"\xC3", "?"},              // cut sequence
      {"\xC0\xAF", "??"},         // overlong '/'
      {"\xED\xA0\x80", "???"},    // surrogate
      {"a\xFF" "b", "a?b"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_to_cp1250(c.utf8), c.expect) << c.utf8;
  // An unassigned 1250 byte becomes U+FFFD, whose UTF-8 form is EF BF BD.
  EXPECT_EQ(cp1250_to_utf8("\x81"), "\xEF\xBF\xBD");  // unassigned byte
}

TEST(Text, CaseOfSerbianLetters) {
  // Each Serbian letter maps to its case partner within 1250 and the blank is unchanged, so both
  // halves of the sample come out equal.
  EXPECT_EQ(upper(kSerbian1250), "\xC8\xC6\x8E\x8A\xD0 \xC8\xC6\x8E\x8A\xD0");
  EXPECT_EQ(lower(kSerbian1250), "\xE8\xE6\x9E\x9A\xF0 \xE8\xE6\x9E\x9A\xF0");
  EXPECT_EQ(upper("abc xyz 09"), "ABC XYZ 09");
  // The third argument makes the comparison case-blind; without it č and Č differ.
  EXPECT_EQ(compare_text("\xE8" "a", "\xC8" "A", true), 0);
  EXPECT_NE(compare_text("\xE8" "a", "\xC8" "A", false), 0);
}

TEST(Text, Code852RoundTripOfSerbianLetters) {
  std::string s = kSerbian1250;
  // The 852 conversions rewrite the buffer in place over the given length, and converting back
  // restores every byte of the sample.
  cp1250_to_cp852(s.data(), s.size());
  EXPECT_EQ(s, "\x9F\x86\xA7\xE7\xD0 \xAC\x8F\xA6\xE6\xD1");
  cp852_to_cp1250(s.data(), s.size());
  EXPECT_EQ(s, kSerbian1250);
}

TEST(Text, CompareIsBlankPadded) {
  struct Case { const char* a; const char* b; int sign; };
  const Case cases[] = {
      {"AB", "AB  ", 0}, {"AB", "ABC", -1}, {"B", "AB", 1}, {"", "   ", 0}, {"a", "A", 1},
  };
  // Only the sign of compare_text counts, so it is reduced to -1, 0 or 1. The shorter text
  // compares as if padded with blanks, so "AB" equals "AB  " and the empty string equals three
  // blanks, while "a" sorts after "A" when case counts.
  for (const auto& c : cases) {
    const int r = compare_text(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST(Text, CollationIsAlphabetical) {
  // Each line is in alphabetical order.
  const std::vector<std::vector<std::string>> orders_utf8 = {
      {"Cvetko", "Čačak", "Ćuprija", "Dunav", "Đakovica", "Emil"},
      {"Sava", "Šabac", "Tisa"},
      {"Zemun", "Žabalj"},
      {"   ", "0", "9", "A", "a", "B"},
      {"Ana", "Anb", "ana", "B"},  // case counts letter by letter: A < a < B
  };
  // The orders are written in UTF-8 and converted to 1250 bytes, since compare_collated and
  // to_collation work on 1250 text.
  std::vector<std::vector<std::string>> orders;
  for (const auto& line : orders_utf8) {
    orders.emplace_back();
    for (const auto& s : line) orders.back().push_back(utf8_to_cp1250(s));
  }
  for (const auto& line : orders) {
    for (size_t i = 1; i < line.size(); ++i) {
      EXPECT_LT(compare_collated(line[i - 1], line[i]), 0) << cp1250_to_utf8(line[i - 1]) << " < " << cp1250_to_utf8(line[i]);
      // Both names are padded with blanks to a 12-byte field and turned into keys in place;
      // std::string compares them as unsigned bytes, so a byte-wise sort of stored keys must agree
      // with compare_collated.
      std::string a = line[i - 1], b = line[i];
      a.resize(12, ' ');
      b.resize(12, ' ');
      to_collation(a.data(), a.size());
      to_collation(b.data(), b.size());
      EXPECT_LT(a, b) << "stored key bytes keep the order";
    }
  }
  // With the case-blind flag, č and Č collate equal.
  EXPECT_EQ(compare_collated("\xE8", "\xC8", true), 0);
  // A permutation: no two bytes share a weight, so unique keys stay unique.
  std::vector<bool> used(256);
  // Each of the 256 bytes must get a weight no earlier byte took; 256 distinct weights in 256
  // slots make collation_weight a permutation.
  for (int b = 0; b < 256; ++b) {
    EXPECT_FALSE(used[collation_weight(static_cast<uint8_t>(b))]) << b;
    used[collation_weight(static_cast<uint8_t>(b))] = true;
  }
}

TEST(Text, StringFunctions) {
  EXPECT_EQ(clip("ab  "), "ab");
  // clip drops trailing NULs as well as blanks; the string_view keeps the embedded NULs at which a
  // plain literal would end.
  EXPECT_EQ(clip(std::string_view("ab\0\0", 4)), "ab");
  EXPECT_EQ(clip("   "), "");
  // A mixed blank, NUL, blank tail is removed as a whole, leaving "ab".
  EXPECT_EQ(clipped(std::string("ab \0 ", 5)), "ab");
  EXPECT_EQ(clipped("   "), "");
  // left_justify moves leading blanks to the end and keeps the length: five characters in and five
  // out.
  EXPECT_EQ(left_justify("  ab "), "ab   ");

  struct SubCase { const char* text; long start, length; const char* expect; };
  // sub counts from 1, and a negative start counts back from the end, so -3 in "Beograd" starts at
  // "r". A length running past the end is cut. Start 0 with length 2 covers one place before the
  // text and yields "B", and a span wholly outside the text gives "".
  const SubCase subs[] = {
      {"Beograd", 1, 3, "Beo"}, {"Beograd", 5, 10, "rad"}, {"Beograd", -3, 3, "rad"},
      {"Beograd", 8, 1, ""},    {"Beograd", 0, 2, "B"},    {"Beograd", 2, 0, ""},
      {"Beograd", -20, 3, ""},  {"", 1, 1, ""},
  };
  for (const auto& c : subs) EXPECT_EQ(sub(c.text, c.start, c.length), c.expect) << c.text << c.start;

  struct InCase { const char* needle; const char* hay; long step, start; long expect; };
  // instring returns a 1-based position or 0 and tries only start, start+step and so on. In "Novi
  // Sad o", start 3 skips the o at 2 and finds 10. With step 2 in "xxabab" it tries 1, 3 and 5,
  // finding "ab" at 3 but never "ba" at 4. An empty needle, or one longer than the text, gives 0.
  const InCase ins[] = {
      {"ad", "Beograd", 1, 1, 6}, {"x", "Beograd", 1, 1, 0}, {"o", "Novi Sad o", 1, 3, 10},
      {"ab", "xxabab", 2, 1, 3},  {"ba", "xxabab", 2, 1, 0}, {"", "abc", 1, 1, 0},
      {"abc", "ab", 1, 1, 0},
  };
  for (const auto& c : ins) EXPECT_EQ(instring(c.needle, c.hay, c.step, c.start), c.expect) << c.needle;
}

TEST(Text, FixedWidthFields) {
  char f[6];
  // set_string_field cuts text to the field width or pads it with blanks.
  set_string_field(f, 6, "abcdefgh");
  EXPECT_EQ(std::string(f, 6), "abcdef");
  set_string_field(f, 6, "ab");
  EXPECT_EQ(std::string(f, 6), "ab    ");
  EXPECT_EQ(string_field(f, 6), "ab    ");

  // A C-string field keeps its last byte for the NUL, so at most five of the six characters fit.
  set_cstring_field(f, 6, "abcdefgh");
  EXPECT_EQ(std::string(f, 6), std::string("abcde\0", 6));
  // cstring_field stops at the first NUL, so the padding NULs are not part of the result.
  EXPECT_EQ(cstring_field(f, 6), "abcde");
  set_cstring_field(f, 6, "ab");
  EXPECT_EQ(cstring_field(f, 6), "ab");
  const char full[3] = {'x', 'y', 'z'};  // no NUL: the whole field
  EXPECT_EQ(cstring_field(full, 3), "xyz");

  set_pstring_field(f, 6, "abcdefgh");
  // The first byte holds the length, so a six-byte field takes at most five characters.
  EXPECT_EQ(f[0], 5);
  EXPECT_EQ(pstring_field(f, 6), "abcde");
  // A length byte of 100 is limited to the five character bytes the field has.
  f[0] = 100;  // a damaged length stays within the field
  EXPECT_EQ(pstring_field(f, 6).size(), 5u);
}

}  // namespace
}  // namespace vel
