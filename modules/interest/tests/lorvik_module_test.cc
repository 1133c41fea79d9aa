// The module as a host meets it: libLorvik.so loaded with dlopen, its exports looked up
// by name, INIT and KILL sharing and giving back the host's managers, the calculation
// run through its export on SQLite, and the family's host program famhost as a real
// process running the module.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bransk/error_class.h"
#include "bransk/file_manager.h"
#include "bransk/fuzzy_class.h"
#include "bransk/globals.h"
#include "bransk/ini_class.h"
#include "bransk/interest_tables.h"
#include "bransk/tables.h"
#include "family/modules.h"
#include "modules/interest/calendar.h"
#include "modules/interest/lorvik_module.h"
#include "modules/interest/tests/fixture.h"

namespace lorvik::test {
namespace {

// The module, loaded the way a host loads it.
void* module_handle() {
  // Loaded once per process and kept in a static. RTLD_NOW resolves every symbol at load, so an
  // unresolved symbol fails here. RTLD_LOCAL keeps the library's symbols out of the global
  // namespace, so each lookup goes through this handle.
  static void* h = dlopen(LORVIK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  return h;
}

template <typename F>
F entry(const char* name) {
  // Casts the looked-up address to the entry's function type; the result is null when the name is
  // not exported.
  return reinterpret_cast<F>(dlsym(module_handle(), name));
}

TEST(LorvikExports, TheHostFindsEveryEntryByItsName) {
  ASSERT_NE(module_handle(), nullptr) << dlerror();
  // Colons are part of the exported names, so each entry can only be reached through dlsym with
  // these exact texts.
  for (const char* name : {"LORVIK:INIT", "LORVIK:KILL", "OBRACUNKAM", "BRDG", "BRDM"})
    EXPECT_NE(dlsym(module_handle(), name), nullptr) << name;
  // Only the family's names: not the C++ names behind them, nor the calculation's
  // own functions linked into the library.
  for (const char* name : {"lorvik_init", "lorvik_kill", "lorvik_obracunkam", "lorvik_brdg", "INIT", "KILL"})
    EXPECT_EQ(dlsym(module_handle(), name), nullptr) << name;
}

TEST(LorvikExports, TheCalendarFunctionsAnswerThroughTheExports) {
  // These are the same calendar cases as the Calendar tests, reached through the pointers a host
  // gets.
  auto brdg = entry<DateFunction>("BRDG");
  auto brdm = entry<DateFunction>("BRDM");
  ASSERT_TRUE(brdg && brdm);
  struct Case {
    int day, month, year;
    int32_t year_days, month_days;
  };
  for (const Case& c : {Case{1, 1, 2023, 365, 31}, Case{29, 2, 2024, 366, 29}, Case{15, 2, 2000, 366, 29},
                        Case{15, 2, 1900, 365, 28}, Case{30, 4, 2039, 365, 30}}) {
    const int32_t d = D(c.day, c.month, c.year);
    EXPECT_EQ(brdg(d), c.year_days) << c.day << "." << c.month << "." << c.year;
    EXPECT_EQ(brdm(d), c.month_days) << c.day << "." << c.month << "." << c.year;
  }
  EXPECT_EQ(brdm(0), 0);  // no date: no month
}

// --- INIT and KILL. The module starts once per load, so every case runs in a process
// of its own (a death-test child that runs only that case) and says what was wrong on
// stderr.

struct Expect {
  // Holds only the first failed check, because check does nothing once a failure is recorded.
  std::string wrong;
  void check(bool ok, const std::string& what) {
    if (!ok && wrong.empty()) wrong = what;
  }
};

// Each of the eight tables the module uses must have a manager, and that manager must report to
// `errors`; a missing manager counts as a mismatch.
bool files_point_at(bransk::ERRORCLASS* errors) {
  for (const char* label : {"VKAM", "KSTOPE", "KAMOBR", "KAMPRO", "KAMSTA", "SKPROMET", "SINTETIK", "NAZIVI"}) {
    bransk::FILEMANAGER* f = file_manager(label);
    if (!f || f->errors() != errors) return false;
  }
  return true;
}

void exit_with(const Expect& e) {
  // Prints only on failure. The death tests match stderr against "^$" and exit code 0, so a case
  // passes only when nothing was printed. std::_Exit ends the child without running static
  // destructors or atexit handlers.
  if (!e.wrong.empty()) {
    std::fprintf(stderr, "WRONG: %s\n", e.wrong.c_str());
    std::_Exit(1);
  }
  std::_Exit(0);
}

// What the module has at load, before any INIT.
void check_loaded_state() {
  Expect e;
  e.check(GlobalErrors() == &own_errors(), "the error global is not the module's own manager");
  e.check(INIMgr() == &own_ini(), "the settings global is not the module's own manager");
  e.check(own_ini().file().ends_with("lorvik.INI"), "settings file " + own_ini().file());
  e.check(Fuzzy().GETOPTION(bransk::FUZZYCLASS::kIgnoreCase) == 1, "fuzzy option 1");
  e.check(Fuzzy().GETOPTION(bransk::FUZZYCLASS::kWholeWords) == 0, "fuzzy option 2");
  e.check(files_point_at(&own_errors()), "a table manager is not on the module's errors");
  e.check(file_manager("kamobr") == file_manager("KAMOBR"), "labels are not matched without case");
  e.check(file_manager("NOTP") == nullptr, "a table the module does not use has a manager");
  // The three take-over globals are 1, 9 and 30 characters wide; joined, they must equal 40
  // blanks.
  e.check(std::string(TAKEOVER_VRSTAVEZE, 1) + std::string(TAKEOVER_VEZA, 9) + std::string(TAKEOVER_OPIS, 30) ==
              std::string(40, ' '),
          "the take-over globals are not blanks");
  e.check(!initialised() && !killed(), "flags set at load");
  exit_with(e);
}

TEST(LorvikEntryDeathTest, AtLoadTheModuleUsesItsOwnObjects) {
  // The threadsafe style runs this test again in a new copy of the test binary, so the module is
  // freshly loaded and no earlier INIT has touched it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(check_loaded_state(), ::testing::ExitedWithCode(0), "^$");
}

// Says which managers the host passes; a false flag passes nullptr, and the module must then keep
// its own.
struct InitCase {
  const char* name;
  bool host_errors, host_ini;
};

class LorvikEntryDeathTest : public ::testing::TestWithParam<InitCase> {};

// INIT with the case's managers, a second INIT, a procedure call, KILL twice, INIT again.
void run_lifecycle(const InitCase& c) {
  Expect e;
  bransk::ERRORSTATUSCLASS status;
  bransk::ERRORCLASS host_errors, other_errors;
  host_errors.INIT(&status);
  bransk::INICLASS host_ini, other_ini;
  bransk::ERRORCLASS* pass_errors = c.host_errors ? &host_errors : nullptr;
  bransk::INICLASS* pass_ini = c.host_ini ? &host_ini : nullptr;
  bransk::ERRORCLASS* want_errors = c.host_errors ? &host_errors : &own_errors();
  bransk::INICLASS* want_ini = c.host_ini ? &host_ini : &own_ini();
  auto init = entry<InitEntry>("LORVIK:INIT");
  auto kill = entry<KillEntry>("LORVIK:KILL");
  if (!init || !kill) {
    std::fprintf(stderr, "WRONG: entries not found\n");
    std::_Exit(1);
  }
  // Clears the record of family calls, so calls() at the end lists only this lifecycle's calls.
  family::clear_calls();

  init(pass_errors, pass_ini);
  e.check(initialised(), "INIT did not run");
  e.check(GlobalErrors() == want_errors, "error global after INIT");
  e.check(INIMgr() == want_ini, "settings global after INIT");
  e.check(files_point_at(want_errors), "table managers after INIT");
  // Jurnel must get INIT's arguments as passed, nulls included, not the managers the module
  // settled on.
  const family::ModuleState j = Jurnel::state();
  e.check(j.initialised && j.errors == pass_errors && j.ini == pass_ini,
          "Jurnel did not get INIT's own two arguments");

  // A second INIT with other managers must leave the first INIT's managers in place.
  init(&other_errors, &other_ini);  // a second INIT changes nothing
  e.check(GlobalErrors() == want_errors && INIMgr() == want_ini, "a second INIT replaced the managers");
  e.check(files_point_at(want_errors), "a second INIT moved the table managers");

  kill();
  e.check(killed(), "KILL did not run");
  e.check(GlobalErrors() == &own_errors() && INIMgr() == &own_ini(), "KILL kept the host's managers");
  e.check(files_point_at(&own_errors()), "KILL left table managers on the host's errors");
  e.check(!Jurnel::state().initialised, "Jurnel was not ended");
  // The second KILL and the INIT after it must change nothing, and the call list must still hold
  // exactly one Jurnel INIT followed by one KILL.
  kill();
  init(&other_errors, &other_ini);  // after KILL: nothing
  e.check(GlobalErrors() == &own_errors(), "INIT after KILL took managers");
  const std::vector<std::string> want = {"Jurnel:INIT", "Jurnel:KILL"};
  e.check(family::calls() == want, "Jurnel's entries were not called once each, INIT before KILL");
  exit_with(e);
}

TEST_P(LorvikEntryDeathTest, InitSharesTheHostsManagersAndKillGivesThemBack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_lifecycle(GetParam()), ::testing::ExitedWithCode(0), "^$");
}

INSTANTIATE_TEST_SUITE_P(Managers, LorvikEntryDeathTest,
                         ::testing::Values(InitCase{"Both", true, true}, InitCase{"ErrorsOnly", true, false},
                                           InitCase{"SettingsOnly", false, true}, InitCase{"None", false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- The calculation through the export, on SQLite.

class LorvikOnSqlite : public InterestDb {
 protected:
  // Kind 3 keeps this suite's rate series apart from the kinds used in the calculation tests.
  static constexpr uint8_t kKind = 3;
  Backend backend() const override { return Backend::kSqlite; }
  void SetUp() override {
    InterestDb::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The rate applies from 1 January 2023 at annual 10 and daily 0.03; the proportional header
    // reads P: 1000 · 10 · 0.03 / 100 = 3.00.
    add_rate({kKind, D(1, 1, 2023), 10, 0, 0, 0.03});
  }
  // 1000 due on 1 March 2023 at 0.03% a day, to 10 March: ten days, 3.00 of interest.
  void one_debt(int32_t broj) {
    // The header's date, 10 March, is the calculation date that ends the period begun on the
    // item's due date, 1 March.
    add_header(broj, D(10, 3, 2023), kKind, false);
    add_item({broj, D(20, 2, 2023), D(1, 3, 2023), 1000, 0, "a"});
  }
};

TEST_F(LorvikOnSqlite, ObracunkamRunsThroughTheExport) {
  auto obracunkam = entry<LongProcedure>("OBRACUNKAM");
  ASSERT_NE(obracunkam, nullptr);
  one_debt(7);
  std::memset(bransk::KAMOBR.record(), 0, sizeof(bransk::KamobrRecord));
  // The calculation finds its header through BROJ in KAMOBR's buffer, so the buffer is zeroed and
  // the number written before the call.
  bransk::KAMOBR->broj = 7;  // as the items' browse leaves it
  ASSERT_EQ(obracunkam(), 0);
  const std::vector<bransk::KamstaRecord> got = rows(7);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].oddana, D(1, 3, 2023));
  EXPECT_EQ(got[0].dodana, D(10, 3, 2023));
  EXPECT_NEAR(got[0].kamata, 3.0, 1e-9);
  const bransk::KamobrRecord h = header(7);
  EXPECT_NEAR(h.glavnica, 1000.0, 1e-9);
  EXPECT_NEAR(h.kamata, 3.0, 1e-9);
}

TEST_F(LorvikOnSqlite, AHeaderThatIsNotThereWritesNothingThroughTheExport) {
  auto obracunkam = entry<LongProcedure>("OBRACUNKAM");
  ASSERT_NE(obracunkam, nullptr);
  one_debt(7);
  std::memset(bransk::KAMOBR.record(), 0, sizeof(bransk::KamobrRecord));
  // No header 8 exists, though calculation 7's items and header are there.
  bransk::KAMOBR->broj = 8;
  const int32_t rc = obracunkam();
  EXPECT_TRUE(rc == 33 || rc == 35) << rc;
  // Besides the failure code, the run must write no rows.
  EXPECT_EQ(count("KAMSTA"), 0);
}

// --- famhost, a real process.

struct Ran {
  // Stays -1 when the child is killed at the deadline or ends by a signal.
  int status = -1;  // exit status, -1 when it did not end normally in time
  std::string out;  // stdout and stderr together
};

Ran run_famhost(const std::vector<std::string>& args, const std::string& dir) {
  Ran r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    // In the child, both stdout and stderr go to the pipe, so `out` interleaves them in arrival
    // order.
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    // The codes 126 and 127 stand apart from the statuses 0 to 4 the Famhost cases expect, so a
    // failed chdir or exec is not mistaken for an answer.
    if (chdir(dir.c_str()) != 0) _exit(126);
    // execv takes non-const char pointers, and argv[0] is the program path; the strings stay alive
    // until the exec.
    std::vector<char*> argv{const_cast<char*>(FAMHOST_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(FAMHOST_PROGRAM, argv.data());
    _exit(127);
  }
  // The parent closes its write end so that read returns 0 once the child's copies are closed;
  // otherwise the loop would wait until the deadline.
  close(fds[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  char buf[4096];
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    // A timed-out or interrupted poll goes back to the deadline check, so the loop always ends by
    // the deadline.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    r.out.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  int st = 0;
  // Reaps the child after EOF or the kill; only a normal exit sets a status.
  waitpid(pid, &st, 0);
  if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
  return r;
}

class TempDir {
 public:
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "famhost_XXXXXX").string();
    // mkdtemp replaces the X's in place inside t's buffer; on failure the path is left empty, and
    // the tests assert it is not empty.
    path_ = mkdtemp(t.data()) ? t : "";
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps cleanup from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST_F(LorvikOnSqlite, FamhostRunsTheCalculationInAProcessOfItsOwn) {
  one_debt(12);
  // The test's tables are closed: the other process finds the database free.
  size_t n = 0;
  const bransk::TableEntry* all = bransk::interest_tables(&n);
  for (size_t i = 0; i < n; ++i) all[i].file->close();
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  // --owner names the same database the test filled, --set writes BROJ into the host's KAMOBR
  // buffer before the call, and the host prints the procedure's name and result as "OBRACUNKAM=0".
  const Ran r = run_famhost({"--owner", bransk::test::owner_for(backend()), "--set", "KAMOBR:BROJ=12",
                             LORVIK_LIBRARY, "OBRACUNKAM"},
                            dir.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "OBRACUNKAM=0\n");
  // rows() reopens KAMSTA through share, so the result is read back from the database the other
  // process wrote.
  const std::vector<bransk::KamstaRecord> got = rows(12);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0].kamata, 3.0, 1e-9);
  EXPECT_NEAR(header(12).kamata, 3.0, 1e-9);
}

struct HostCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string output_has;
};

class Famhost : public ::testing::TestWithParam<HostCase> {};

TEST_P(Famhost, AnswersWithItsExitStatusAndOutput) {
  // Each case runs with a new, empty temporary directory as its working directory, so the
  // settings-file check below sees only what that run created.
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const HostCase& c = GetParam();
  const Ran r = run_famhost(c.args, dir.path());
  EXPECT_EQ(r.status, c.status) << r.out;
  EXPECT_NE(r.out.find(c.output_has), std::string::npos) << r.out;
  // The module's settings file is not written by a run that saves no setting.
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/lorvik.INI"));
}

const std::string kLib = LORVIK_LIBRARY;
// The library's directory, used to name a module that is absent beside it.
const std::string kLibDir = kLib.substr(0, kLib.find_last_of('/'));

// By these cases the host exits with 1 for usage errors, 2 when the module or its INIT and KILL
// entries are not found, 3 for an unknown procedure and 4 for a --set that names an unknown field,
// a text field, a value too large for a byte field or a value that is not a number; each error's
// output names the offending item. --entry gives the prefix the host puts before :INIT and :KILL.
INSTANTIATE_TEST_SUITE_P(
    Cases, Famhost,
    ::testing::Values(
        HostCase{"DateFunction", {kLib, "BRDG", std::to_string(D(1, 6, 2024))}, 0, "BRDG=366\n"},
        HostCase{"BareNameBesideTheProgram", {"libLorvik.so", "BRDM", std::to_string(D(1, 2, 2023))}, 0,
                 "BRDM=28\n"},
        HostCase{"EntryNamedExplicitly", {"--entry", "LORVIK", kLib, "BRDM", "0"}, 0, "BRDM=0\n"},
        HostCase{"NoSuchProcedure", {kLib, "BROWSENEPOSTOJI"}, 3, "BROWSENEPOSTOJI"},
        HostCase{"NoSuchModule", {kLibDir + "/libNemaga.so", "BRDG"}, 2, "libNemaga.so"},
        HostCase{"NoEntries", {"--entry", "PENDRA", kLib, "BRDG"}, 2, "PENDRA:INIT"},
        HostCase{"UnknownField", {"--set", "KAMOBR:NEMA=1", kLib, "BRDG"}, 4, "KAMOBR:NEMA"},
        HostCase{"TextField", {"--set", "KAMOBR:OPIS=1", kLib, "BRDG"}, 4, "KAMOBR:OPIS"},
        HostCase{"ValueTooLargeForAByte", {"--set", "KAMOBR:VK=300", kLib, "BRDG"}, 4, "KAMOBR:VK"},
        HostCase{"NotANumber", {"--set", "KAMOBR:BROJ=12x", kLib, "BRDG"}, 4, "KAMOBR:BROJ"},
        HostCase{"NoProcedure", {kLib}, 1, "usage"},
        HostCase{"BadDate", {kLib, "BRDG", "sutra"}, 1, "usage"},
        HostCase{"UnknownOption", {"--brzo", kLib, "BRDG"}, 1, "usage"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace lorvik::test
