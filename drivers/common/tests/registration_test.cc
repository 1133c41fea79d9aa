// The registration record's byte layout and the three drivers' published values.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "drivers/common/drv.h"
#include "drivers/common/drv_caps.h"

namespace {

using vel::drv::kDatCapBytes;
using vel::drv::kDatCapFlags;
using vel::drv::kDatOperations;
using vel::drv::kSqlCapBytes;
using vel::drv::kSqlCapFlags;
using vel::drv::kSqlOperations;

// DrvReg has no padding: the 8-byte entry pointer sits at 106. The fields run name 21 bytes,
// companion 13, notice 41, description 31, entry 8, flags 4, caps 28, four 4-byte sizes, reserved
// 12, operations 8, setup 13 and factory 8, 203 bytes in all.
TEST(Registration, EveryOffsetAndTheSize) {
  EXPECT_EQ(sizeof(DrvReg), 203u);
  EXPECT_EQ(offsetof(DrvReg, name), 0u);
  EXPECT_EQ(offsetof(DrvReg, companion), 21u);
  EXPECT_EQ(offsetof(DrvReg, notice), 34u);
  EXPECT_EQ(offsetof(DrvReg, description), 75u);
  EXPECT_EQ(offsetof(DrvReg, entry), 106u);
  EXPECT_EQ(offsetof(DrvReg, flags), 114u);
  EXPECT_EQ(offsetof(DrvReg, caps), 118u);
  EXPECT_EQ(offsetof(DrvReg, field_ext_size), 146u);
  EXPECT_EQ(offsetof(DrvReg, key_ext_size), 150u);
  EXPECT_EQ(offsetof(DrvReg, memo_ext_size), 154u);
  EXPECT_EQ(offsetof(DrvReg, state_size), 158u);
  EXPECT_EQ(offsetof(DrvReg, reserved), 162u);
  EXPECT_EQ(offsetof(DrvReg, operations), 174u);
  EXPECT_EQ(offsetof(DrvReg, setup), 182u);
  EXPECT_EQ(offsetof(DrvReg, factory), 195u);
  EXPECT_EQ(sizeof(DrvReg::entry), 8u);
  EXPECT_EQ(sizeof(DrvReg::operations), 8u);
  EXPECT_EQ(sizeof(DrvReg::factory), 8u);
}

// Stands in the entry slot; only its address is checked.
intptr_t FakeEntry(int, Drv_FCB*, void*) { return 0; }

// Expected values for one driver: symbol names the test case, op_count and type_count are the
// counts heading the two parts of the operation list, and error_result says whether flags carry
// kDrvFlagErrorResult.
struct Published {
  const char* symbol;
  const char* name;
  const char* companion;
  const char* description;
  const char* setup;
  uint32_t flags;
  const uint8_t* caps;
  const uint8_t* operations;
  int op_count;
  int type_count;
  bool error_result;
};

// The three records as the drivers publish them, built the way a driver builds its
// own, then read back byte by byte at the documented offsets.
class ThreeRecords : public testing::TestWithParam<Published> {};

TEST_P(ThreeRecords, BytesSitAtTheirOffsets) {
  const Published& p = GetParam();
  uint8_t caps[28];
  // The 28 capability bytes go into a local array first; the record's copy is compared with p.caps
  // below.
  std::memcpy(caps, p.caps, sizeof caps);
  const DrvReg reg = vel::drv::make_registration(
      {p.name, p.companion, "notice", p.description, p.setup}, FakeEntry, p.flags, caps, 1, 2,
      3, 0x11223344, p.operations);

  unsigned char raw[sizeof reg];
  std::memcpy(raw, &reg, sizeof reg);
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 0), p.name);
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 21), p.companion);
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 75), p.description);
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 182), p.setup);
  DrvEntry entry;
  std::memcpy(&entry, raw + 106, 8);
  EXPECT_EQ(entry, &FakeEntry);
  uint32_t flags;
  std::memcpy(&flags, raw + 114, 4);
  EXPECT_EQ(flags, p.flags);
  EXPECT_EQ(0, std::memcmp(raw + 118, p.caps, 28));
  uint32_t sizes[4];
  // The four sizes come out in argument order, 1, 2, 3 and 0x11223344, which by their offsets are
  // the field, key, memo and state sizes.
  std::memcpy(sizes, raw + 146, 16);
  EXPECT_EQ(sizes[0], 1u);
  EXPECT_EQ(sizes[1], 2u);
  EXPECT_EQ(sizes[2], 3u);
  EXPECT_EQ(sizes[3], 0x11223344u);
  // The 12 reserved bytes must come out zero.
  for (int i = 162; i < 174; ++i) EXPECT_EQ(raw[i], 0) << i;
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 34), "notice");
  const uint8_t* ops;
  std::memcpy(&ops, raw + 174, 8);
  EXPECT_EQ(ops, p.operations);
  // The list starts with the operation count, then those operation bytes, then the type count;
  // with 65 SQL operations the type count sits at ops[66].
  EXPECT_EQ(ops[0], p.op_count);
  EXPECT_EQ(ops[1 + ops[0]], p.type_count);
  EXPECT_EQ((flags & kDrvFlagErrorResult) != 0, p.error_result);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, ThreeRecords,
    testing::Values(
        Published{"MSSQL$DrvReg", "MSSQL", "VelMSSX.DLL", "Microsoft SQL", "VelMSSS.DLL",
                  kSqlCapFlags, kSqlCapBytes, kSqlOperations, 65, 15, true},
        Published{"ODBC_DrvReg", "ODBC", "VelODBX.DLL", "ODBC", "VelODBCS.DLL", kSqlCapFlags,
                  kSqlCapBytes, kSqlOperations, 65, 15, true},
        Published{"V21$DrvReg", "Velmora", "VelDATX.DLL", "Velmora 2.1", "VelDATS.DLL",
                  kDatCapFlags, kDatCapBytes, kDatOperations, 67, 9, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Registration, OperationListsHoldWhatTheDriversAccept) {
  // The flat-file driver adds these to the SQL list ...
  for (int op : {2, 9, 14, 17, 27, 28, 29, 38, 43, 46, 47, 54, 56, 63, 65}) {
    EXPECT_TRUE(vel::drv::lists_operation(kDatOperations, op)) << op;
    EXPECT_FALSE(vel::drv::lists_operation(kSqlOperations, op)) << op;
  }
  // ... and lacks these.
  for (int op : {68, 69, 70, 75, 76, 77, 78, 79, 80, 88, 96, 97, 103}) {
    EXPECT_FALSE(vel::drv::lists_operation(kDatOperations, op)) << op;
    EXPECT_TRUE(vel::drv::lists_operation(kSqlOperations, op)) << op;
  }
  EXPECT_TRUE(vel::drv::lists_type(kSqlOperations, 27));
  EXPECT_FALSE(vel::drv::lists_type(kDatOperations, 19));
  EXPECT_TRUE(vel::drv::lists_type(kDatOperations, 24));
  // One count byte, the operations, one count byte, the types: 1 + 65 + 1 + 15 = 82 bytes for the
  // SQL list.
  EXPECT_EQ(sizeof kSqlOperations, 1u + 65 + 1 + 15);
  EXPECT_EQ(sizeof kDatOperations, 1u + 67 + 1 + 9);
}

// A record built at compile time, as drivers build theirs: texts cut to their fields.
intptr_t ConstEntry(int, Drv_FCB*, void*) { return 0; }
// constinit makes make_registration run at compile time; the 34-character name is cut to the 20
// characters that fit before the terminator in its 21-byte field.
constinit const DrvReg kConstReg = vel::drv::make_registration(
    {"A-driver-name-that-is-far-too-long", "VelDATX.DLL", "", "Velmora 2.1", "VelDATS.DLL"},
    ConstEntry, kDatCapFlags, kDatCapBytes, 50, 814, 44, 868, kDatOperations);

TEST(Registration, BuiltAtCompileTime) {
  EXPECT_EQ(std::string(kConstReg.name, 20), "A-driver-name-that-i");
  EXPECT_EQ(kConstReg.name[20], 0);
  // The sizes go field, key, memo, state, so 814 lands in key_ext_size.
  EXPECT_EQ(kConstReg.key_ext_size, 814u);
  EXPECT_EQ(kConstReg.entry, &ConstEntry);
  // caps[27] is the last of the bytes copied from kDatCapBytes.
  EXPECT_EQ(kConstReg.caps[27], 0x7F);
}

TEST(Operations, StringArgumentsAndResults) {
  const int one[] = {5, 9, 38, 60, 63, 64, 66, 67, 72, 79, 86, 88, 89, 90, 97, 110, 112};
  const int two[] = {34, 71, 78, 85, 109, 111};
  const int results[] = {23, 60, 61, 62, 72, 79, 86, 96, 110, 112};
  for (int op : one) EXPECT_EQ(vel::drv::string_args(op), 1) << op;
  for (int op : two) EXPECT_EQ(vel::drv::string_args(op), 2) << op;
  for (int op : results) EXPECT_TRUE(vel::drv::has_string_result(op)) << op;
  int args = 0, res = 0;
  for (int op = 0; op < 256; ++op) {
    args += vel::drv::string_args(op) != 0;
    res += vel::drv::has_string_result(op);
  }
  // 17 one-string and 6 two-string operations make 23, so no other operation from 0 to 255 takes
  // string arguments.
  EXPECT_EQ(args, 23);
  EXPECT_EQ(res, 11);  // the ten above and 75, the blob slice
}

}  // namespace
