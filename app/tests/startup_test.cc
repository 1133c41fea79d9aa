// The start-up as a whole: program-wide objects, globals from the working directory
// and the company file, the modules initialised and terminated in order around the
// frame, and the installation check.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/company.h"
#include "app/program.h"
#include "app/startup.h"
#include "app/tests/startup_fixture.h"
#include "bransk/globals.h"
#include "family/modules.h"
#include "runtime/core/date.h"
#include "runtime/core/text.h"

namespace zok::startup_test {
namespace {

using Calls = std::vector<std::string>;
// Turns a fixed-size character field into a string, bounded by the field's size.
std::string clip(const char* s, size_t n) { return std::string(vel::clip({s, n})); }

using StartupRun = StartupTest;

// The expectations take the year 2023 and the folder DEMO from the directory DEMO_2023, and the
// company name and town from records 1 and 3 of the company file.
TEST_F(StartupRun, EverythingIsReadyWhenTheFrameRuns) {
  enter("DEMO_2023");
  ASSERT_EQ(write_company({{1, "Demo d.o.o."}, {3, "Subotica"}}), 0);
  struct Seen {
    bool ran = false;
    Calls calls;
    int year = 0, from = 0, to = 0;
    std::string folder, company, town, copyright, ini_file;
    bool shared_managers = false;
    int ignore_case = -1, whole_words = -1;
  } seen;
  // Startup runs the lambda as the frame, so the snapshot holds the state while the frame runs.
  // Everything checked after it returns is the state after shut-down.
  const int rc = Startup([&] {
    seen.ran = true;
    seen.calls = family::calls();
    seen.year = bransk::RAD_GOD;
    seen.from = bransk::ODDATUMA;
    seen.to = bransk::DODATUMA;
    seen.folder = clip(bransk::IMEFOLDERA, sizeof bransk::IMEFOLDERA);
    seen.company = clip(bransk::NAZIVFIRME, sizeof bransk::NAZIVFIRME);
    seen.town = clip(bransk::MESTO, sizeof bransk::MESTO);
    seen.copyright = clip(bransk::COPYRIGHT, sizeof bransk::COPYRIGHT);
    seen.ini_file = INIMgr.file();
    seen.shared_managers = Fenwor::state().errors == &GlobalErrors && Gulmet::state().ini == &INIMgr;
    seen.ignore_case = FuzzyMatcher.GETOPTION(bransk::FUZZYCLASS::kIgnoreCase);
    seen.whole_words = FuzzyMatcher.GETOPTION(bransk::FUZZYCLASS::kWholeWords);
  });
  EXPECT_EQ(rc, 0);
  ASSERT_TRUE(seen.ran);
  // While the frame runs, only the three INIT calls are recorded, in order Fenwor, Hastor, Gulmet.
  EXPECT_EQ(seen.calls, (Calls{"Fenwor:INIT", "Hastor:INIT", "Gulmet:INIT"}));
  EXPECT_EQ(seen.year, 2023);
  EXPECT_EQ(seen.from, vel::make_date(1, 1, 2023));
  // A past year ends on 31 December; the next test shows that the current year ends today.
  EXPECT_EQ(seen.to, vel::make_date(12, 31, 2023));  // the year is over
  EXPECT_EQ(seen.folder, "DEMO");
  EXPECT_EQ(seen.company, "Demo d.o.o.");
  EXPECT_EQ(seen.town, "Subotica");
  EXPECT_FALSE(seen.copyright.empty());
  EXPECT_EQ(seen.ini_file, documents_ + "/Ormidal/ZOK/zok.INI");
  EXPECT_TRUE(std::filesystem::is_directory(documents_ + "/Ormidal/ZOK"));
  EXPECT_TRUE(seen.shared_managers);
  EXPECT_EQ(seen.ignore_case, 1);
  EXPECT_EQ(seen.whole_words, 0);
  // shut-down: the modules in the same order, the settings manager killed
  EXPECT_EQ(family::calls(), (Calls{"Fenwor:INIT", "Hastor:INIT", "Gulmet:INIT", "Fenwor:KILL",
                                    "Hastor:KILL", "Gulmet:KILL"}));
  // After shut-down Hastor reports itself uninitialised and INIMgr names no file.
  EXPECT_FALSE(Hastor::state().initialised);
  EXPECT_EQ(INIMgr.file(), "");
  EXPECT_TRUE(front.messages().empty());
}

TEST_F(StartupRun, TheRunningYearEndsToday) {
  // The directory takes today's year, so DODATUMA must equal vel::today() rather than 31 December.
  const int year = vel::civil_from_day(vel::today()).year;
  enter("ABC_" + std::to_string(year));
  ASSERT_EQ(write_company({{1, "Firma"}}), 0);
  int to = 0;
  ASSERT_EQ(Startup([&] { to = bransk::DODATUMA; }), 0);
  EXPECT_EQ(to, vel::today());
}

// The default year directory ABC_2024 has no company file. Startup returns kBadInstallation before
// initialising any module or running the frame.
TEST_F(StartupRun, WithoutTheCompanyFileTheProgramEndsAfterTheWarning) {
  bool ran = false;
  const int rc = Startup([&] { ran = true; });
  EXPECT_EQ(rc, kBadInstallation);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(family::calls().empty());  // no module was initialised
  const auto shown = front.messages();
  ASSERT_EQ(shown.size(), 1u);
  // rfind from 0 checks a prefix, so any text after the expected message is allowed. The company
  // file is looked for in the root, above the year directory.
  EXPECT_EQ(shown[0].rfind("UPOZORENJE: Program nije ispravno instaliran.|Podaci o firmi (" + root_ +
                               "/kestrane.dat) ne mogu da se otvore (gre\x9aka 2)",
                           0),
            0u)
      << shown[0];
}

}  // namespace
}  // namespace zok::startup_test
