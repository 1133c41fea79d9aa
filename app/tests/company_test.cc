// The company file read through the flat-file driver: written encrypted under its
// owner by the driver itself, read back into the globals.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/company.h"
#include "app/tests/startup_fixture.h"
#include "bransk/globals.h"
#include "runtime/core/text.h"
#include "runtime/files/table_decl.h"

namespace zok::startup_test {
namespace {

std::string text(const char* global) { return std::string(vel::clip({global, bransk::kCompanyText})); }

using CompanyTest = StartupTest;

TEST_F(CompanyTest, EveryEntryReachesItsGlobal) {
  ASSERT_EQ(write_company({{1, "Kafilerija \x8A" "abac"}, {2, "Industrijska 12"}, {3, "Novi Sad"},
                           {4, "21000"}, {5, "160-123-45"}, {6, "021/555"}, {7, "100200300"},
                           {8, "not used"}, {9, "EP1"}, {10, "MB1"}, {11, "RB1"}, {12, "3821"},
                           {13, "APR1"}, {14, "BUD1"}, {15, "Linux"}}),
            0);
  ASSERT_EQ(load_company(), 0) << Vel$FILEERRORMSG();
  struct Case {
    const char* global;
    const char* want;
  } cases[] = {{bransk::NAZIVFIRME, "Kafilerija \x8A" "abac"}, {bransk::ADRESA, "Industrijska 12"},
               {bransk::MESTO, "Novi Sad"}, {bransk::PTT, "21000"}, {bransk::ZIRORAC1, "160-123-45"},
               {bransk::TELEFON, "021/555"}, {bransk::PIB, "100200300"}, {bransk::EPPDV, "EP1"},
               {bransk::MATBROJ, "MB1"}, {bransk::REGBROJ, "RB1"}, {bransk::DELATNOST, "3821"},
               {bransk::APR, "APR1"}, {bransk::BUDZET, "BUD1"}, {bransk::OP_SISTEM, "Linux"}};
  for (const Case& c : cases) EXPECT_EQ(text(c.global), c.want);
  // the file is one level up, shared by every year of the company
  EXPECT_TRUE(std::filesystem::exists(root_ + "/kestrane.dat"));
  EXPECT_EQ(KESTRANE.open(0x42), 0);  // it was closed again (52 if still open)
  KESTRANE.close();
}

TEST_F(CompanyTest, AMissingEntryLeavesItsGlobalBlank) {
  ASSERT_EQ(write_company({{1, "Prva"}, {3, "Mesto"}}), 0);
  bransk::set_global(bransk::ADRESA, "left from before");
  ASSERT_EQ(load_company(), 0);
  EXPECT_EQ(text(bransk::NAZIVFIRME), "Prva");
  EXPECT_EQ(text(bransk::ADRESA), "");  // not "Prva", not what it held
  EXPECT_EQ(text(bransk::MESTO), "Mesto");
  EXPECT_EQ(text(bransk::OP_SISTEM), "");
}

TEST_F(CompanyTest, TheFileIsEncryptedUnderItsOwner) {
  ASSERT_EQ(write_company({{1, "Tajna Firma"}}), 0);
  const std::string raw = read(root_ + "/kestrane.dat");
  ASSERT_FALSE(raw.empty());
  EXPECT_EQ(raw.find("Tajna"), std::string::npos);
  // the same layout under another owner does not open it
  static const vel::files::TableDecl other =
      vel::files::TableBuilder("KESTRANE", "INS", sizeof(InsRecord))
          .name(kCompanyFile).driver("Velmora").owner("other").encrypt()
          .field("RBR", vel::Type::Byte, VEL_MEMBER(InsRecord, rbr))
          .field("RED", vel::Type::String, 30, VEL_MEMBER(InsRecord, red))
          .key("PO_RBR", {"RBR"}).primary()
          .build();
  vel::files::Table<InsRecord> intruder(other);
  EXPECT_NE(intruder.open(0x42), 0);
}

TEST_F(CompanyTest, NoFileIsAnErrorAndBlanksTheGlobals) {
  bransk::set_global(bransk::NAZIVFIRME, "stale");
  EXPECT_EQ(load_company(), 2);
  EXPECT_EQ(text(bransk::NAZIVFIRME), "");
}

}  // namespace
}  // namespace zok::startup_test
