// Driver-string splitting, settings, file errors and the trace log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "drivers/common/drv_helpers.h"
#include "drivers/common/drv_trace.h"
#include "runtime/core/error.h"
#include "runtime/core/ini.h"

namespace {

using Parts = std::vector<std::string>;

// Each case gives text, separator, a part limit and whether a doubled separator stands for one.
// With '/' blanks round an item are trimmed, empty items vanish and "//" yields "/", so "///" is
// one "/". With ',' empty items and blanks are kept, and with a limit of 5 everything from the
// fifth part on stays one part, commas included.
TEST(Split, DriverStringsAndOwnerStrings) {
  struct Case {
    const char* text;
    char sep;
    size_t max;
    bool doubled;
    Parts want;
  };
  const Case cases[] = {
      {"/TRUSTEDCONNECTION=TRUE/ HINT = NOLOCK /", '/', 0, true,
       {"TRUSTEDCONNECTION=TRUE", "HINT = NOLOCK"}},
      {"/WHERE=a//b>1/X", '/', 0, true, {"WHERE=a/b>1", "X"}},
      {"", '/', 0, true, {}},
      {"///", '/', 0, true, {"/"}},
      {"srv,db,u,p", ',', 5, false, {"srv", "db", "u", "p"}},
      {"srv,,u", ',', 5, false, {"srv", "", "u"}},
      {"srv,db,u,p,A=1,B=2", ',', 5, false, {"srv", "db", "u", "p", "A=1,B=2"}},
      {" pass ", ',', 5, false, {" pass "}},
  };
  for (const Case& c : cases) EXPECT_EQ(drv_Split(c.text, c.sep, c.max, c.doubled), c.want) << c.text;
}

TEST(Split, EqualSign) {
  std::string_view name, value;
  // The split is at the first '=', so the value keeps "a=b"; both halves lose their surrounding
  // blanks.
  EXPECT_TRUE(drv_hasEqualSign(" LOGFILE = a=b ", &name, &value));
  EXPECT_EQ(name, "LOGFILE");
  EXPECT_EQ(value, "a=b");
  // Without '=' the whole trimmed text becomes the name and the value is empty.
  EXPECT_FALSE(drv_hasEqualSign(" QUICKSCAN ", &name, &value));
  EXPECT_EQ(name, "QUICKSCAN");
  EXPECT_EQ(value, "");
}

TEST(Names, CopiesAndTypeNames) {
  // The copy drops trailing blanks and NULs and comes from malloc, so it is released with free; a
  // null source gives an empty string.
  char* c = drv_MakeCSTRING("NAZIVI  \0\0", 10);
  EXPECT_STREQ(c, "NAZIVI");
  std::free(c);
  c = drv_MakeCSTRING(nullptr, 5);
  EXPECT_STREQ(c, "");
  std::free(c);
  EXPECT_STREQ(drv_GetTypeName(19), "CSTRING");
  EXPECT_STREQ(drv_GetTypeName(10), "DECIMAL");
  // A number with no type name gives "UNKNOWN".
  EXPECT_STREQ(drv_GetTypeName(99), "UNKNOWN");
}

class Profile : public testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps concurrent runs of the suite off each other's file; the
    // lines end in CR LF.
    path = testing::TempDir() + "drivers_" + std::to_string(getpid()) + ".ini";
    std::ofstream(path) << "[MSSQL]\r\nTrace=1\r\nBusy=0x10\r\nBad=12abc\r\n[V21]\r\nVELTMP=/tmp/x\r\n";
    setenv("VEL_DRIVER_INI", path.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VEL_DRIVER_INI");
    std::remove(path.c_str());
  }
  std::string path;
};

TEST_F(Profile, ReadsTheFileNamedByTheEnvironment) {
  EXPECT_EQ(drv_ProfilePath(), path);
  EXPECT_EQ(DrvGetProfileInt("MSSQL", "Trace", 0), 1);
  // Section and key names match regardless of case, and "0x10" is read as hexadecimal.
  EXPECT_EQ(DrvGetProfileInt("mssql", "BUSY", 0), 16);
  // "12abc" is not a whole number, so the default comes back.
  EXPECT_EQ(DrvGetProfileInt("MSSQL", "Bad", 7), 7);
  EXPECT_EQ(DrvGetProfileInt("MSSQL", "Missing", -3), -3);
  char buf[8];
  EXPECT_EQ(DrvGetProfileString("V21", "VELTMP", "", buf, sizeof buf), 6u);
  EXPECT_STREQ(buf, "/tmp/x");
  // The returned length is that of the whole text, 13 for "default-value", even though only 7
  // characters and the terminator fit in buf.
  EXPECT_EQ(DrvGetProfileString("V21", "None", "default-value", buf, sizeof buf), 13u);
  EXPECT_STREQ(buf, "default");  // cut to the buffer
}

TEST(Profile2, WithoutTheEnvironmentTheFileSitsBesideTheProgram) {
  unsetenv("VEL_DRIVER_INI");
  const std::string p = drv_ProfilePath();
  // Without the variable the path is absolute and ends in /drivers.ini.
  EXPECT_EQ(p.substr(p.size() - 12), "/drivers.ini");
  EXPECT_EQ(p.front(), '/');
}

TEST(FileErrors, NameTheThing) {
  Drv_FLD fields[2]{};
  fields[0].name = "NOTP:BROJ";
  fields[1].name = "NOTP:DATUM";
  Drv_KCOMP comps[1]{};
  Drv_KCB keys[1]{};
  keys[0].name = "NOTP:PO_BROJU";
  keys[0].components = comps;
  Drv_FCB f{};
  f.name = "NOTP";
  f.name_length = 4;
  f.label = "NOTP";
  f.fields = fields;
  f.field_count = 2;
  f.keys = keys;
  f.key_count = 1;
  // Field numbers start at 1, so field 2 is fields[1], NOTP:DATUM.
  DFSetFielderror(&f, 47, 2, "NAME");
  EXPECT_EQ(vel::error_code(), 47);
  EXPECT_EQ(vel::error_file(), "NOTP");
  EXPECT_EQ(vel::file_error_code(), "NAME");
  EXPECT_EQ(vel::file_error_text(), "Field NOTP:DATUM (NAME)");
  DFSetComponentError(&f, 38, 1, 1, "TYPE", "GROUP is not a valid key component");
  EXPECT_EQ(vel::file_error_text(),
            "Key NOTP:PO_BROJU component 1 (TYPE): GROUP is not a valid key component");
  DFSetKeyerror(&f, 46, 9, "KEYS");  // a number out of range names no key, and no crash
  EXPECT_EQ(vel::file_error_text(), "Key ? (KEYS)");
  DFSetFileerror(&f, 47, "SIZE");
  EXPECT_EQ(vel::file_error_text(), "File NOTP (SIZE)");
  // Clears the error so later tests don't start with it set.
  vel::clear_error();
}

// Reads the whole file into one string; a file that can't be opened gives an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Trace, LinesStepsAndSwitches) {
  const std::string path = testing::TempDir() + "trace_" + std::to_string(getpid()) + ".log";
  // A log left from an earlier run could let the finds below pass without this run writing
  // anything.
  std::remove(path.c_str());
  Drv_FCB f{};
  f.label = "NOTP";
  TraceFile t("MSSQL", &f);
  EXPECT_FALSE(t.Logging());
  t.Write("not written");
  std::string doubled;
  // Every '/' is doubled so that Parse's "//" escape gives back the real path.
  for (char ch : path) doubled += ch == '/' ? std::string("//") : std::string(1, ch);
  EXPECT_TRUE(t.Parse("/LOGFILE=" + doubled + "/DETAILS"));
  EXPECT_EQ(t.Path(), path);
  EXPECT_TRUE(t.Logging());
  EXPECT_TRUE(t.Details());
  t.Write("Allocating Environment ");
  t.Start("Executing Statement 1");
  t.Add(".");
  t.Add(".");
  t.EndTime();
  t.WriteOp(24, std::chrono::steady_clock::now(), 33);
  // An unknown switch makes Parse return false.
  EXPECT_FALSE(t.Parse("/NOSUCH"));
  EXPECT_TRUE(t.Parse("LOGFILE="));
  EXPECT_FALSE(t.Logging());
  t.Write("after stop");
  const std::string log = slurp(path);
  EXPECT_EQ(log.find("not written"), std::string::npos);
  EXPECT_EQ(log.find("after stop"), std::string::npos);
  EXPECT_NE(log.find(" MSSQL NOTP Allocating Environment \n"), std::string::npos) << log;
  EXPECT_NE(log.find("Executing Statement 1.. ("), std::string::npos) << log;
  // Operation 24 is written by name with its number in brackets, followed by the elapsed time.
  EXPECT_NE(log.find("NEXT (24) ("), std::string::npos) << log;
  EXPECT_NE(log.find("Return Code: 33\n"), std::string::npos) << log;
  std::remove(path.c_str());
}

TEST(Trace, ThreadsWriteWholeLines) {
  const std::string path = testing::TempDir() + "trace_mt_" + std::to_string(getpid()) + ".log";
  std::remove(path.c_str());
  TraceFile t("ODBC");
  ASSERT_TRUE(t.StartLogging(path));
  std::vector<std::thread> threads;
  for (int n = 0; n < 4; ++n) {
    threads.emplace_back([&t, n] {
      for (int i = 0; i < 200; ++i) {
        t.Start("thread" + std::to_string(n));
        t.Add("-part");
        t.EndTime();
      }
    });
  }
  for (auto& th : threads) th.join();
  std::ifstream in(path);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    EXPECT_NE(line.find("-part ("), std::string::npos) << line;
  }
  // 4 threads × 200 lines; each line holding its own "-part (" shows that no thread's pending text
  // ended up in another thread's line.
  EXPECT_EQ(lines, 800);
  std::remove(path.c_str());
}

}  // namespace
