// datutil run as a program on files the engine wrote.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "drivers/dat/table.h"
#include "drivers/dat/tests/schemas.h"
#include "drivers/dat/tests/test_util.h"
#include "runtime/core/text.h"

namespace vel::dat {
namespace {

// Returns datutil's exit status, with its output in out.
int run(const std::string& args, std::string* out) { return testing::run_tool("datutil", args, out); }

TEST(Datutil, InfoDumpCheckBuildPack) {
  testing::TempDir dir;
  Schema s = testing::two_keys();
  // With an owner set, every later datutil call needs --owner, as the first info call shows.
  s.owner = "KrOpE!";
  s.encrypt = true;
  const std::string path = dir.file("KESTRANE.DAT");
  ASSERT_TRUE(Table::create(path, s).ok());
  {
    Table t;
    ASSERT_TRUE(t.open(path, s, {}).ok());
    const char* names[] = {"Đorđe Šćepanović", "Žarko Čolić", "Ana"};
    for (int i = 0; i < 3; ++i) {
      // The 38-byte record holds the id at 0, the name in code page 1250 at 4 and the day at 34.
      std::vector<uint8_t> r(38, ' ');
      int32_t id = 3 - i, day = i;
      memcpy(r.data(), &id, 4);
      const std::string n = utf8_to_cp1250(names[i]);
      memcpy(r.data() + 4, n.data(), n.size());
      memcpy(r.data() + 34, &day, 4);
      // A 600-byte memo starting with "beleš", converted to code page 1250 before it is written.
      std::string memo(600, ' ');
      memo.replace(0, 5, "beleš");
      uint32_t rn;
      ASSERT_TRUE(t.add(r.data(), utf8_to_cp1250(memo).data(), true, &rn).ok());
    }
    // Leaves 2 records in 3 slots, reported by info as "slots 3, deleted 1"; after pack there are
    // 2 slots and none deleted.
    ASSERT_TRUE(t.remove(2).ok());
  }
  std::string out;
  EXPECT_EQ(run("info " + path, &out), 1);  // owned: needs the password
  EXPECT_NE(out.find("--owner"), std::string::npos) << out;
  ASSERT_EQ(run("info " + path + " --owner KrOpE!", &out), 0) << out;
  EXPECT_NE(out.find("records     2 (slots 3, deleted 1"), std::string::npos) << out;
  EXPECT_NE(out.find("MOD:BY_NAME"), std::string::npos) << out;
  ASSERT_EQ(run("dump " + path + " --owner KrOpE! --key 1", &out), 0) << out;
  EXPECT_EQ(out.find("engine"), std::string::npos) << "through the runtime: " << out;
  EXPECT_NE(out.find("Đorđe Šćepanović"), std::string::npos) << out;
  // Ids 3, 2, 1 went into records 1, 2, 3, and key 1 orders by id, so record 3 with id 1 comes
  // before record 1 with id 3.
  EXPECT_LT(out.find("3: MOD:ID=1"), out.find("1: MOD:ID=3")) << out;
  EXPECT_EQ(out.find("Žarko"), std::string::npos) << out;  // deleted
  ASSERT_EQ(run("check " + path + " --owner KrOpE!", &out), 0) << out;
  EXPECT_NE(out.find("no problems"), std::string::npos);
  ASSERT_EQ(run("pack " + path + " --owner KrOpE!", &out), 0) << out;
  ASSERT_EQ(run("info " + path + " --owner KrOpE!", &out), 0);
  EXPECT_NE(out.find("records     2 (slots 2, deleted 0"), std::string::npos) << out;
  ASSERT_EQ(run("build " + path + " --owner KrOpE!", &out), 0) << out;
  ASSERT_EQ(run("check " + path + " --owner KrOpE!", &out), 0) << out;
  // A damaged key file is found.
  auto k = testing::read_file(dir.file("KESTRANE.K02"));
  // Inverting one byte of the second key file must make check exit with 1 and name key 2 in its
  // report.
  k[kPageSize + 13 + 4] ^= 0xFF;  // a key value in the root leaf
  testing::write_file(dir.file("KESTRANE.K02"), k);
  EXPECT_EQ(run("check " + path + " --owner KrOpE!", &out), 1);
  EXPECT_NE(out.find("key 2:"), std::string::npos) << out;
}

}  // namespace
}  // namespace vel::dat
