// The embedded default's set-up: the driver preference written only where the site
// has none, and the demo data made once and then kept.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <cstdio>
#include <fstream>

#include "app/company.h"
#include "app/demo_data.h"
#include "app/embedded_db.h"
#include "app/tests/startup_fixture.h"
#include "bransk/globals.h"
#include "bransk/tables.h"
#include "runtime/core/error.h"
#include "runtime/core/ini.h"
#include "runtime/core/text.h"

namespace zok::startup_test {
namespace {

// VEL_DRIVER_INI unset for the test's body, put back after it.
class NoDriverSettings {
 public:
  NoDriverSettings() : saved_(getenv("VEL_DRIVER_INI") ? getenv("VEL_DRIVER_INI") : "") {
    unsetenv("VEL_DRIVER_INI");
  }
  ~NoDriverSettings() { setenv("VEL_DRIVER_INI", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

using EmbeddedDb = StartupTest;

TEST_F(EmbeddedDb, PrefersSqliteOnlyWhereTheSiteChoseNothing) {
  struct Case {
    const char* existing;  // the per-user drivers.ini before; nullptr: none
    const char* want_dll;
  } cases[] = {
      {nullptr, "SQLite3"},
      {"[MSSQL]\nTrace=1\n", "SQLite3"},                  // no driver named: added
      {"[MSSQL]\nDLL=PostgreSQL ANSI\n", "PostgreSQL ANSI"},  // the site's choice stays
  };
  for (const Case& c : cases) {
    NoDriverSettings unset;
    const std::string ini = file("drivers.ini");
    std::remove(ini.c_str());
    if (c.existing) std::ofstream(ini) << c.existing;
    ASSERT_EQ(use_embedded_driver(dir_), 0);
    EXPECT_EQ(vel::get_ini("MSSQL", "DLL", "", ini), c.want_dll);
    ASSERT_NE(getenv("VEL_DRIVER_INI"), nullptr);
    EXPECT_EQ(std::string(getenv("VEL_DRIVER_INI")), ini);
  }
  // a settings file given by the environment is left alone
  NoDriverSettings unset;
  setenv("VEL_DRIVER_INI", "/nonexistent/drivers.ini", 1);
  EXPECT_EQ(use_embedded_driver(dir_), 0);
  EXPECT_EQ(std::string(getenv("VEL_DRIVER_INI")), "/nonexistent/drivers.ini");
}

TEST_F(EmbeddedDb, DemoDataIsMadeOnceAndThenKept) {
  enter("DEMO_2026");
  std::string why;
  ASSERT_EQ(prepare_demo(&why), 0) << why;
  ASSERT_EQ(load_company(), 0);
  EXPECT_EQ(std::string(vel::clip({bransk::NAZIVFIRME, bransk::kCompanyText})), "Veterinarska higijena Demo");
  // the user's own data survives a second run
  bransk::set_owner("," + dir_ + "/DEMO_2026.db,,");
  ASSERT_EQ(bransk::VUUM.open(0x42), 0) << Vel$FILEERRORMSG();
  bransk::VUUM.clear();
  vel::set_cstring_field(bransk::VUUM->um, sizeof bransk::VUUM->um, "RS7");
  ASSERT_EQ(bransk::VUUM.add(), 0) << Vel$FILEERRORMSG();
  bransk::VUUM.close();
  ASSERT_EQ(write_company({{1, "Moja firma"}}), 0);
  ASSERT_EQ(prepare_demo(&why), 0) << why;
  ASSERT_EQ(load_company(), 0);
  EXPECT_EQ(std::string(vel::clip({bransk::NAZIVFIRME, bransk::kCompanyText})), "Moja firma");
  ASSERT_EQ(bransk::VUUM.open(0x42), 0);
  EXPECT_EQ(bransk::VUUM.records(), 1);
  bransk::VUUM.close();
}

}  // namespace
}  // namespace zok::startup_test
