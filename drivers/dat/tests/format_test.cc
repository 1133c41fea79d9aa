// The bytes of the format, checked against fixtures written from the format's own
// tables (FORMAT.md), not taken from any existing file.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/dat/bytes.h"
#include "drivers/dat/format.h"
#include "drivers/dat/keycodec.h"
#include "drivers/dat/layout.h"
#include "drivers/dat/memo.h"
#include "drivers/dat/protect.h"
#include "drivers/dat/table.h"
#include "drivers/dat/tests/schemas.h"
#include "drivers/dat/tests/test_util.h"
#include "runtime/core/text.h"

namespace vel::dat {
namespace {

using testing::hex;
using testing::read_file;

// Copies n bytes starting at offset from; the caller must keep from + n within v, because no bound
// is checked.
std::vector<uint8_t> slice(const std::vector<uint8_t>& v, size_t from, size_t n) {
  return std::vector<uint8_t>(v.begin() + from, v.begin() + from + n);
}

TEST(Format, ThreeFieldTableWithOneLongKey) {
  testing::TempDir dir;
  // The schema has one key, so creation also writes the key file T.K01 that is read further down.
  ASSERT_TRUE(Table::create(dir.file("T.DAT"), testing::three_fields()).ok());
  auto f = read_file(dir.file("T.DAT"));
  // 191 = 85 header bytes + 3 × 27 for the field descriptors + 25 for the key descriptor. The
  // slices below step through those offsets: 85, 112, 139, then 166.
  ASSERT_EQ(f.size(), 191u);  // header, 3 field descriptors, 1 key of 1 component
  // Header up to the time stamp, then the checksum (0: not owned).
  EXPECT_EQ(slice(f, 0, 75), hex(R"(43 33  80 00  01  00000000  00000000  0300  0000  0000  1800
      BF000000  00000000  00000000  00000000
      202020202020202020202020  202020202020202020202020
      545354  545354  0000  0000  00000000)"));
  // Bytes 75 to 82 are not compared. The two-byte checksum at 83 closes the 85-byte header.
  EXPECT_EQ(slice(f, 83, 2), hex("00 00"));
  // Each field descriptor is 27 bytes long, so the next one starts 27 bytes later: 85, then 112,
  // then 139.
  EXPECT_EQ(slice(f, 85, 27), hex("01 5453543A4944 20202020202020202020 0000 0400 00 00 0000 0000"));
  EXPECT_EQ(slice(f, 112, 27), hex("03 5453543A4E414D45 2020202020202020 0400 0A00 00 00 0000 0000"));
  EXPECT_EQ(slice(f, 139, 27), hex("08 5453543A414D54 202020202020202020 0E00 0500 07 02 0000 0000"));
  // The single key descriptor is 25 bytes long and starts at 166, so it ends exactly at the file
  // size of 191.
  EXPECT_EQ(slice(f, 166, 25), hex("01 5453543A4B5F4944 2020202020202020 40 04   01 0100 0000 04"));
  auto k = read_file(dir.file("T.K01"));
  ASSERT_EQ(k.size(), 1024u);
  // The key file is one 1024-byte block. Its first 35 bytes are the fixed header, and the other
  // 989 must be zero (35 + 989 = 1024).
  EXPECT_EQ(slice(k, 0, 35), hex("01000000 00000000 01000000 01000000 00000000 00000000 00000000 40 3E 01 0800 0100"));
  EXPECT_EQ(slice(k, 35, 989), std::vector<uint8_t>(989, 0));
}

// The text of a stored key: the runtime's collation weights of the bytes.
std::vector<uint8_t> collated(std::vector<uint8_t> text) {
  // to_collation rewrites the buffer in place. Because text is taken by value, the caller's vector
  // is left alone and the weighted copy is returned.
  to_collation(reinterpret_cast<char*>(text.data()), text.size());
  return text;
}

TEST(Format, KeyValueEncodings) {
  struct Case {
    const char* name;
    Type type;
    std::vector<uint8_t> stored;
    bool no_case, descending, oem;
    std::vector<uint8_t> key;
  };
  // The LONG cases show the key form: bytes in big-endian order with the sign bit flipped. For
  // example, +1 stored as 01000000 becomes 80000001 and -1 becomes 7FFFFFFF, so negatives sort
  // below positives byte by byte. Descending takes the complement: ~80000001 = 7FFFFFFE. A
  // positive REAL only has its sign bit set; a negative REAL is inverted whole, so 1.0 gives BFF0…
  // and -1.0 gives 400F….
  const Case cases[] = {
      {"LONG -1", Type::Long, hex("FFFFFFFF"), false, false, false, hex("7FFFFFFF")},
      {"LONG +1", Type::Long, hex("01000000"), false, false, false, hex("80000001")},
      {"LONG 0", Type::Long, hex("00000000"), false, false, false, hex("80000000")},
      {"SHORT -2", Type::Short, hex("FEFF"), false, false, false, hex("7FFE")},
      {"BYTE 7", Type::Byte, hex("07"), false, false, false, hex("07")},
      {"REAL 1.0", Type::Real, hex("000000000000F03F"), false, false, false, hex("BFF0000000000000")},
      {"REAL -1.0", Type::Real, hex("000000000000F0BF"), false, false, false, hex("400FFFFFFFFFFFFF")},
      {"DECIMAL 12.34", Type::Decimal, hex("001234"), false, false, false, hex("801234")},
      {"DECIMAL -12.34", Type::Decimal, hex("F01234"), false, false, false, hex("0FEDCB")},
      // "abč": collation weights; without case "ABČ" first.
      {"STRING", Type::String, hex("6162E8"), false, false, false, collated(hex("6162E8"))},
      {"STRING without case", Type::String, hex("6162E8"), true, false, false, collated(hex("4142C8"))},
      {"GROUP", Type::Group, hex("6162E8"), false, false, false, collated(hex("6162E8"))},
      // OEM: the text as stored, in code page 852 ("abč", "čš"): the same weights.
      {"STRING OEM", Type::String, hex("61629F"), false, false, true, collated(hex("6162E8"))},
      {"STRING OEM without case", Type::String, hex("9FE7"), true, false, true, collated(hex("C88A"))},
      {"LONG +1 descending", Type::Long, hex("01000000"), false, true, false, hex("7FFFFFFE")},
  };
  // Each case gets its own one-component key. key_length equals the stored length, and every
  // expected key is that long too, so out can be sized from stored.
  for (const Case& c : cases) {
    KeyLayout k;
    k.no_case = c.no_case;
    k.oem = c.oem;
    CompLayout comp;
    comp.type = c.type;
    comp.length = static_cast<uint8_t>(c.stored.size());
    comp.descending = c.descending;
    k.comps = {comp};
    k.key_length = comp.length;
    std::vector<uint8_t> out(c.stored.size());
    encode_key(k, c.stored.data(), out.data());
    EXPECT_EQ(out, c.key) << c.name;
  }
  // Byte order of encoded LONGs is numeric order.
  KeyLayout k;
  CompLayout comp;
  comp.type = Type::Long;
  comp.length = 4;
  k.comps = {comp};
  // The values cross the sign boundary, a byte carry (255 to 256) and a carry into the third byte
  // (70000). A wrong byte order or a wrong sign flip would therefore put some neighbouring pair
  // out of order.
  const int32_t values[] = {INT32_MIN, -70000, -1, 0, 1, 255, 256, 70000, INT32_MAX};
  std::vector<uint8_t> prev;
  for (int32_t v : values) {
    std::vector<uint8_t> out(4);
    encode_key(k, reinterpret_cast<const uint8_t*>(&v), out.data());
    if (!prev.empty()) {
      // std::vector's operator< compares bytes lexicographically, which is the order in which
      // encoded keys are compared.
      EXPECT_LT(prev, out) << v;
    }
    prev = out;
  }
}

TEST(Format, FileNames) {
  // The suffix is not the decimal key number: key 36 gives K10 and key 37 gives K11. The boolean
  // switches the letter from K to I.
  EXPECT_EQ(key_file_name("d/T.DAT", 1, false), "d/T.K01");
  EXPECT_EQ(key_file_name("d/T.DAT", 36, false), "d/T.K10");
  EXPECT_EQ(key_file_name("d/T.DAT", 37, false), "d/T.K11");
  EXPECT_EQ(key_file_name("T.DAT", 2, true), "T.I02");
  // The dot in the directory "a.b" is not taken as an extension. A name with no extension gets the
  // suffix appended instead of replacing anything.
  EXPECT_EQ(key_file_name("a.b/T", 1, false), "a.b/T.K01");
  EXPECT_EQ(memo_file_name("kestrane.dat"), "kestrane.MEM");
  EXPECT_EQ(with_extension("x/kestrane.dat", ".BLD"), "x/kestrane.BLD");
}

TEST(Format, FieldNamesAndPrefixes) {
  // The prefix before the colon is cut to three characters and the name after it to twelve. For
  // example, "LONGP:NAMEOFTWELVEPLUS" becomes "LON" + ":" + "NAMEOFTWELVE", and a name with no
  // colon is cut to twelve.
  EXPECT_EQ(disk_field_name("ABC:SIXTEENCHARSNAME"), "ABC:SIXTEENCHARS");
  EXPECT_EQ(disk_field_name("AB:THIRTEENCHARS"), "AB:THIRTEENCHAR");
  EXPECT_EQ(disk_field_name("LONGP:NAMEOFTWELVEPLUS"), "LON:NAMEOFTWELVE");
  EXPECT_EQ(disk_field_name("NOPREFIXNAMELONG"), "NOPREFIXNAME");
  // No key prefix: the record prefix moves into the file prefix.
  Schema s = testing::three_fields();
  // K_ID carries no prefix of its own, and that is what makes the layout move the prefix.
  s.keys[0].name = "K_ID";
  Layout l;
  ASSERT_TRUE(make_layout(s, &l).ok());
  EXPECT_EQ(std::string(l.file_prefix, 3), "TST");
  // With the prefix moved out, the record prefix is left as three zero bytes.
  EXPECT_EQ(std::string(l.record_prefix, 3), std::string(3, '\0'));
}

TEST(Format, MemoBlocksAtSixAnd262) {
  // Blocks are 256 bytes long and follow a 6-byte file header, so block n starts at 6 + (n − 1) ×
  // 256: 6 for block 1 and 262 for block 2.
  EXPECT_EQ(memo_block_offset(1), 6u);
  EXPECT_EQ(memo_block_offset(2), 262u);
  testing::TempDir dir;
  MemoFile m;
  ASSERT_TRUE(m.create(dir.file("T.MEM")).ok());
  // The 400 bytes of text need two blocks. Each block gives 4 bytes to the number of the next
  // block and 252 to text: 252 'a' go in the first block, and the second holds the remaining 48
  // 'a' and then the spaces.
  std::string text(300, 'a');
  text += std::string(100, ' ');
  uint32_t first;
  ASSERT_TRUE(m.write(text.data(), text.size(), false, &first).ok());
  EXPECT_EQ(first, 1u);
  m.close();
  auto f = read_file(dir.file("T.MEM"));
  // 518 = the 6-byte header + two blocks of 256.
  ASSERT_EQ(f.size(), 6u + 2 * 256);
  EXPECT_EQ(slice(f, 0, 6), hex("4D33 00000000"));
  // The first block's link names block 2. The zero link at 262 ends the chain.
  EXPECT_EQ(slice(f, 6, 4), hex("02000000"));
  EXPECT_EQ(slice(f, 10, 252), std::vector<uint8_t>(252, 'a'));
  EXPECT_EQ(slice(f, 262, 4), hex("00000000"));
  EXPECT_EQ(slice(f, 266, 48), std::vector<uint8_t>(48, 'a'));
  // 100 spaces from the text plus the 104 unused bytes of the block make 204 spaces in a row (48 +
  // 204 = 252). So the tail of the last block is spaces as well.
  EXPECT_EQ(slice(f, 314, 204), std::vector<uint8_t>(204, ' '));
  EXPECT_EQ(crc16("123456789", 9), 0xBB3D);  // CRC-16/ARC check value
}

class Records : public ::testing::Test {
 protected:
  std::vector<uint8_t> rec(int32_t id, const char* name = "x") {
    // The 19-byte record is a 4-byte id, a name at offset 4 padded with spaces, and five zero
    // bytes at 14. A name longer than ten characters would run into the zeroed bytes.
    std::vector<uint8_t> r(19, ' ');
    memcpy(r.data(), &id, 4);
    memcpy(r.data() + 4, name, strlen(name));
    memset(r.data() + 14, 0, 5);
    return r;
  }
  testing::TempDir dir_;
};

TEST_F(Records, DeletingThreeThenSevenChainsSevenToThreeAndReclaimReusesSeven) {
  Schema s = testing::three_fields();
  s.reclaim = true;
  const std::string path = dir_.file("T.DAT");
  ASSERT_TRUE(Table::create(path, s).ok());
  Table t;
  ASSERT_TRUE(t.open(path, s, {}).ok());
  // Without deletions, each add takes the next slot, so record numbers come out 1 to 8.
  for (int i = 1; i <= 8; ++i) {
    uint32_t r;
    ASSERT_TRUE(t.add(rec(i).data(), nullptr, true, &r).ok());
    ASSERT_EQ(r, static_cast<uint32_t>(i));
  }
  ASSERT_TRUE(t.remove(3).ok());
  ASSERT_TRUE(t.remove(7).ok());
  ASSERT_TRUE(t.end({}).ok());
  auto f = read_file(path);
  // A slot is the 19-byte record plus 5 more bytes. Slot n starts at 191 + (n − 1) × 24, so record
  // 7 is at 191 + 6 × 24.
  const size_t slot = 24;
  EXPECT_EQ(slice(f, 191 + 6 * slot, 5), hex("11 03000000"));  // 7: new + deleted, next 3
  EXPECT_EQ(slice(f, 191 + 2 * slot, 5), hex("11 00000000"));  // 3: end of the chain
  EXPECT_EQ(get32(f.data() + 33), 7u);                         // chain head
  EXPECT_EQ(get32(f.data() + 9), 2u);                          // deleted count
  uint32_t r;
  ASSERT_TRUE(t.add(rec(9).data(), nullptr, true, &r).ok());
  // With reclaim on, the add takes the chain head (7, the last one deleted). The head then moves
  // to 3, and live becomes 8 − 2 + 1 = 7.
  EXPECT_EQ(r, 7u);
  EXPECT_EQ(t.header().chain_head, 3u);
  EXPECT_EQ(t.header().live(), 7u);
}

TEST_F(Records, WithoutReclaimNewRecordsGoToTheEnd) {
  const Schema s = testing::three_fields();
  const std::string path = dir_.file("T.DAT");
  ASSERT_TRUE(Table::create(path, s).ok());
  Table t;
  ASSERT_TRUE(t.open(path, s, {}).ok());
  uint32_t r;
  for (int i = 1; i <= 5; ++i) ASSERT_TRUE(t.add(rec(i).data(), nullptr, true, &r).ok());
  ASSERT_TRUE(t.remove(5).ok());
  ASSERT_TRUE(t.add(rec(6).data(), nullptr, true, &r).ok());
  // Slot 5 is the last and is deleted, yet record 6 still goes after it. live is 5 − 1 + 1 = 5,
  // while high_live reaches 6.
  EXPECT_EQ(r, 6u);
  EXPECT_EQ(t.header().live(), 5u);
  EXPECT_EQ(t.header().high_live, 6u);
}

TEST_F(Records, OwnedButNotEncryptedScramblesDescriptorsNotRecords) {
  Schema s = testing::three_fields();
  s.owner = "KrOpE!";
  const std::string path = dir_.file("T.DAT");
  ASSERT_TRUE(Table::create(path, s).ok());
  Table t;
  ASSERT_TRUE(t.open(path, s, {}).ok());
  uint32_t r;
  ASSERT_TRUE(t.add(rec(1, "PLAINTEXT").data(), nullptr, true, &r).ok());
  t.close();
  auto f = read_file(path);
  // 'K','r' + 'O','p' + 'E','!' as words, plus 0x7F7F.
  const uint16_t key = static_cast<uint16_t>(0x7F7F + 0x724B + 0x704F + 0x2145);
  EXPECT_EQ(owner_key("KrOpE!"), key);
  EXPECT_EQ(get16(f.data() + 2) & kFileOwned, kFileOwned);
  // The header descrambles to a valid checksum.
  std::vector<uint8_t> h(f.begin(), f.begin() + 85);
  scramble(h.data() + 4, 80, key);
  EXPECT_EQ(get16(h.data() + 83), header_checksum(h.data()));
  // The record count at offset 5 reads 1 only after descrambling, since one record was added.
  EXPECT_EQ(get32(h.data() + 5), 1u);
  // The field names are not readable; the record is.
  const std::string bytes(f.begin(), f.end());
  EXPECT_EQ(bytes.find("TST:NAME"), std::string::npos);
  EXPECT_NE(bytes.find("PLAINTEXT"), std::string::npos);
  // A wrong owner fails the checksum: 36.
  Schema wrong = s;
  wrong.owner = "other";
  // The same Table object is reused. A failed open with the wrong owner does not stop the right
  // owner from opening the file next.
  EXPECT_EQ(t.open(path, wrong, {}).code, kInvalidDataFile);
  EXPECT_TRUE(t.open(path, s, {}).ok());
}

TEST_F(Records, EncryptedFileScramblesRecordsAndMemo) {
  Schema s = testing::two_keys();
  s.owner = "KrOpE!";
  s.encrypt = true;
  const std::string path = dir_.file("E.DAT");
  ASSERT_TRUE(Table::create(path, s).ok());
  Table t;
  ASSERT_TRUE(t.open(path, s, {}).ok());
  // The two_keys record is 38 bytes: the id at 0, the name at 4, and four zero bytes at 34.
  std::vector<uint8_t> r(38, ' ');
  int32_t id = 5;
  memcpy(r.data(), &id, 4);
  memcpy(r.data() + 4, "SECRETNAME", 10);
  memset(r.data() + 34, 0, 4);
  std::string memo(600, ' ');
  memo.replace(0, 10, "SECRETMEMO");
  uint32_t rn;
  ASSERT_TRUE(t.add(r.data(), memo.data(), true, &rn).ok());
  uint8_t st;
  uint32_t first;
  std::vector<uint8_t> back(38);
  // Reading back through the table undoes the encryption. The raw bytes of both files are searched
  // only after close.
  ASSERT_TRUE(t.read(rn, &st, &first, back.data()).ok());
  EXPECT_EQ(back, r);
  std::string mback(600, '\0');
  ASSERT_TRUE(t.read_memo(first, mback.data()).ok());
  EXPECT_EQ(mback, memo);
  t.close();
  const auto d = read_file(path), m = read_file(dir_.file("E.MEM"));
  EXPECT_EQ(std::string(d.begin(), d.end()).find("SECRETNAME"), std::string::npos);
  EXPECT_EQ(std::string(m.begin(), m.end()).find("SECRETMEMO"), std::string::npos);
}

TEST_F(Records, FileThatDiffersFromItsDeclaration) {
  const std::string path = dir_.file("T.DAT");
  Schema base = testing::two_keys();
  // The base table is given one array dimension, so that removing it in the DIM case really
  // differs from the file.
  base.fields[2].dim_count = 1;  // MOD:DAY[1]: one array descriptor
  base.fields[2].dims[0] = 1;
  ASSERT_TRUE(Table::create(path, base).ok());
  struct Case {
    const char* keyword;
    void (*change)(Schema&);
  };
  // Each case changes one thing, and the open must fail with kInvalidRecordDeclaration, naming the
  // keyword in detail. SIZE appears twice: once for the record length and once for the memo size.
  const Case cases[] = {
      {"SIZE", [](Schema& s) { s.record_length += 2; }},
      {"MEMOS", [](Schema& s) { s.has_memo = false; }},
      {"SIZE", [](Schema& s) { s.memo.size = 700; }},
      {"KEYS", [](Schema& s) { s.keys.pop_back(); }},
      {"FIELDS", [](Schema& s) { s.fields.push_back(testing::field("MOD:X", Type::Byte, 37, 1)); }},
      {"DIM", [](Schema& s) { s.fields[2].dim_count = 0; }},
      {"OWNER", [](Schema& s) { s.owner = "x"; }},
      {"ENCRYPT", [](Schema& s) { s.encrypt = true; }},
  };
  for (const Case& c : cases) {
    Schema s = base;
    c.change(s);
    Table t;
    Status st = t.open(path, s, {});
    EXPECT_EQ(st.code, kInvalidRecordDeclaration) << c.keyword;
    EXPECT_EQ(st.detail, c.keyword);
  }
  Table t;
  EXPECT_TRUE(t.open(path, base, {}).ok());
  // A key whose duplicates bit differs is rebuilt, not refused.
  t.close();
  Schema dup = base;
  dup.keys[0].duplicates = true;
  ASSERT_TRUE(t.open(path, dup, {}).ok());
  // The first open with the duplicates bit changed rebuilds key 0 and updates the file, so the
  // second open with the same schema rebuilds nothing.
  EXPECT_EQ(t.rebuilt_keys(), std::vector<int>{0});
  t.close();
  EXPECT_TRUE(t.open(path, dup, {}).ok());
  EXPECT_TRUE(t.rebuilt_keys().empty());
}

}  // namespace
}  // namespace vel::dat
