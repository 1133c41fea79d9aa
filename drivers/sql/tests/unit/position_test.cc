// Position strings refused with 78, with the reason the trace gives.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/sql/position.h"

namespace vel::sql {
namespace {

// The helper copies the four bytes of v in host byte order.
std::string word(uint32_t v) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}

// A part for key `key` with one 4-byte component.
std::string part(int key, uint32_t length = 10) {
  // A part is a 4-byte length, one key-number byte, and filler that brings the whole part to that
  // length; the default of 10 gives 5 filler bytes.
  return word(length) + static_cast<char>(key) + std::string(length - 5, 'x');
}

// A block starts with its total length, counting its own 4-byte word, followed by the parts.
std::string block(const std::string& parts) { return word(static_cast<uint32_t>(4 + parts.size())) + parts; }

// The helper runs parse_position for the given key with size 10 and file name NOTP. Key names
// appear in messages as "K" plus the number.
int check(const std::string& b, int key, std::string* why) {
  std::vector<PositionPart> parts;
  auto names = [](int k) { return "K" + std::to_string(k); };
  return parse_position(b, key, 10, names, "NOTP", &parts, why);
}

TEST(PositionString, Accepted) {
  std::string why;
  EXPECT_EQ(check(block(part(2)), 2, &why), 0);
  // A part for another key may come before the part for the key being reset.
  EXPECT_EQ(check(block(part(1) + part(2)), 2, &why), 0);  // identifying part first
}

// Every refusal returns 78 and sets why. The cases are a buffer too small for one part, a stated
// size that differs from the block's real 14 bytes, bytes left over after the parts, a block with
// only another key's part, and a part whose size is not the key size 10.
TEST(PositionString, Refusals) {
  struct Case {
    std::string block;
    const char* why;
  };
  const Case cases[] = {
      {word(8) + "abcd", "Size of passed buffer is too small to hold information for key K2.  Size Passed:8. Size Required:14"},
      {word(99) + part(2), "File Size wrong for file NOTP.  Size Passed:14. Size Required:99"},
      {block(part(2) + word(40)), "File Size(2) wrong for file NOTP"},
      {block(part(3)), "Resetting on key K2 using Position from key K3"},
      {block(word(12) + char(2) + "1234567"), "KeySize: 12 KeyNumber: 2 KeySizeFunction: 10 Size not equal for key K2"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(check(c.block, 2, &why), 78);
    EXPECT_EQ(why, c.why);
  }
}

}  // namespace
}  // namespace vel::sql
