// The working year, the period and the company folder from directory names.
#include <gtest/gtest.h>

#include "app/working_dir.h"
#include "runtime/core/date.h"

namespace zok {
namespace {

TEST(WorkingDir, YearAndFolderFromThePath) {
  struct Case {
    const char* path;
    int year;
    const char* folder;
  } cases[] = {
      {"/data/ABC_2023", 2023, "ABC"},
      {"/home/ana/ZOK/DEMO_2026", 2026, "DEMO"},
      {"C:\\DATA\\ABC_2024", 2024, "ABC"},          // a Windows-style path
      {"/data/abc_2024", 2024, "ABC"},              // upper case
      {"/data/ABCDEF_2024", 2024, "ABCDEF"},        // no 8.3 names here: the name as it is
      {"/data/_2024", 2024, ""},                    // only the suffix: empty folder
      {"/data/ABC_0999", 999, "ABC"},
      {"/data/ABC_YEAR", 0, "ABC"},                 // no number: year 0
      // no year suffix: the rule still cuts five characters after the separator it finds
      {"/data/ABC", 0, "DAT"},
      {"/ABC_2024", 2024, "ABC"},
      {"ABC_2024", 2024, kNoFolder},                // no separator at all
      {"", 0, kNoFolder},
      // a separator up to 35 characters from the end: 30 characters of folder
      {"/x/ABCDEFGHIJKLMNOPQRSTUVWXYZ1234_2024", 2024, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"},
      // one more and it is out of reach
      {"/x/ABCDEFGHIJKLMNOPQRSTUVWXYZ12345_2024", 2024, kNoFolder},
  };
  for (const Case& c : cases) {
    const WorkingDir d = parse_working_dir(c.path);
    EXPECT_EQ(d.year, c.year) << c.path;
    EXPECT_EQ(d.folder, c.folder) << c.path;
  }
}

TEST(WorkingDir, PeriodEndsTodayInTheRunningYear) {
  const int32_t mid_2024 = vel::make_date(6, 15, 2024);
  struct Case {
    int year;
    int32_t today, from, to;
  } cases[] = {
      {2023, mid_2024, vel::make_date(1, 1, 2023), vel::make_date(12, 31, 2023)},  // year over
      {2024, mid_2024, vel::make_date(1, 1, 2024), mid_2024},                      // running
      {2025, mid_2024, vel::make_date(1, 1, 2025), mid_2024},                      // ahead
  };
  for (const Case& c : cases) {
    const Period p = working_period(c.year, c.today);
    EXPECT_EQ(p.from, c.from) << c.year;
    EXPECT_EQ(p.to, c.to) << c.year;
  }
}

TEST(WorkingDir, DatabaseNameHasFourDigitYear) {
  EXPECT_EQ(database_name("ABC", 2023), "ABC_2023");
  EXPECT_EQ(database_name("", 2024), "_2024");
  EXPECT_EQ(database_name("GRESKA", 999), "GRESKA_0999");
}

}  // namespace
}  // namespace zok
