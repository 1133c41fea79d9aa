// Automation strings and the OLE string class.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ole/bstr.h"
#include "ole/olestr.h"

namespace vel::ole {
namespace {

// For 3 UTF-16 units the byte length is 6, stored in the four bytes just before the pointer, and a
// NUL follows the counted units even though the text has an embedded NUL.
TEST(Bstr, LengthPrefixNulAndEmbeddedNuls) {
  const int64_t before = live_bstrs();
  BSTR s = SysAllocStringLen(u"a\0b", 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(SysStringByteLen(s), 6u);
  EXPECT_EQ(s[3], u'\0');
  uint32_t prefix;
  std::memcpy(&prefix, reinterpret_cast<char*>(s) - 4, 4);
  EXPECT_EQ(prefix, 6u);
  EXPECT_EQ(live_bstrs(), before + 1);

  // Allocating 3 bytes gives a byte length of 3 but a unit length of 1 (3 / 2 rounded down), and
  // byte 3 is still a terminating NUL.
  BSTR odd = SysAllocStringByteLen("abc", 3);
  EXPECT_EQ(SysStringByteLen(odd), 3u);
  EXPECT_EQ(SysStringLen(odd), 1u);
  EXPECT_EQ(reinterpret_cast<char*>(odd)[3], '\0');

  // The reallocation returns 1; the live count at 322 shows that both strings were freed and that
  // freeing null counted nothing.
  EXPECT_EQ(SysReAllocString(&s, u"longer text"), 1);
  EXPECT_EQ(bstr_view(s), u"longer text");
  SysFreeString(s);
  SysFreeString(odd);
  SysFreeString(nullptr);
  EXPECT_EQ(live_bstrs(), before);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST(Bstr, Windows1250RoundTripAndCharactersWithoutAForm) {
  const std::string serbian = "\xC8" "a\xE8" "ak, \x8A" "abac, \xD0" "akovica, \x8E" "abalj";  // Čačak, Šabac, Đakovica, Žabalj
  const std::u16string wide = ansi_to_utf16(serbian);
  EXPECT_EQ(wide, u"Čačak, Šabac, Đakovica, Žabalj");
  EXPECT_EQ(utf16_to_ansi(wide), serbian);
  EXPECT_EQ(utf16_to_ansi(u"\u4E2D \U0001F600 \xD800"), "? ? ?");  // none has a form; a lone surrogate
}

TEST(VewOleStr, FromUtf16UpToNulAndConvertedOnce) {
  const int64_t before = live_bstrs();
  {
    // A length of -1 reads up to the NUL, giving 6 units.
    VewOleStr s(u"Ni\u0161 ok", -1);
    EXPECT_EQ(s.length(), 6);
    const char* first = s;
    EXPECT_STREQ(first, "Ni\x9A ok");
    const char* again = s;
    // The converted narrow text is cached, so a second conversion returns the same pointer.
    EXPECT_EQ(first, again);  // the same copy, not a new conversion

    std::string out = ">";
    // get appends to the string it is given, which is why the ">" stays in front.
    s.get(&out);
    EXPECT_EQ(out, ">Ni\x9A ok");
  }
  // Leaving the scope destroys s, and the count returning to its start shows that its BSTR was
  // freed.
  EXPECT_EQ(live_bstrs(), before);
}

TEST(VewOleStr, EmptyNullCopyAndTrailingNul) {
  VewOleStr empty;
  EXPECT_EQ(empty.length(), 0);
  EXPECT_STREQ(static_cast<const char*>(empty), "");
  // A null source gives a null BSTR even when a length is passed.
  VewOleStr from_null(static_cast<const char*>(nullptr), 5);
  EXPECT_EQ(from_null.bstr(), nullptr);

  VewOleStr a("abc", -1);
  VewOleStr b(a);
  // A copy owns a separate BSTR, so changing b with setcstr does not affect a.
  EXPECT_NE(a.bstr(), b.bstr());
  EXPECT_STREQ(static_cast<const char*>(b), "abc");
  b.setcstr("xy", 2);
  EXPECT_STREQ(static_cast<const char*>(b), "xy");  // the old copy was dropped
  a = b;
  EXPECT_STREQ(static_cast<const char*>(a), "xy");

  // The count includes a trailing NUL, and get stops at it, giving "ab".
  VewOleStr with_nul(u"ab\0", 3);  // a counted text that ends in NUL
  std::string out;
  with_nul.get(&out);
  EXPECT_EQ(out, "ab");
  VewOleStr from_std(std::string("\xE8"));
  EXPECT_EQ(bstr_view(from_std.bstr()), u"č");
}

}  // namespace
}  // namespace vel::ole
