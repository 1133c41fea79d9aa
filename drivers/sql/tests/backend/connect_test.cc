// Connections, login, owners, switches, the generic build and the registration
// records, on a real back end.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "drivers/common/drv_caps.h"
#include "drivers/common/drv_dispatch.h"
#include "drivers/sql/tests/backend/walk_fixture.h"

namespace vel::sqltest {
namespace {

// Returns what follows "Connecting to " (14 characters) on the first trace line that contains it,
// or an empty string when no line does.
std::string connecting_line(const std::string& trace) {
  for (const std::string& line : trace_lines(trace)) {
    const size_t p = line.find("Connecting to ");
    if (p != std::string::npos) return line.substr(p + 14);
  }
  return {};
}

// The traced connection string shows the password as asterisks. Its other parts come from the
// owner and the back end's settings.
TEST_F(WalkTest, ConnectionStringTracedWithoutPassword) {
  ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  const std::string line = connecting_line(trace_path);
  if (is_pg()) {
    EXPECT_EQ(line, ";Server=127.0.0.1;Database=vel;UID=vel;PWD=********;Port=" +
                        std::string(std::getenv("VEL_PG_PORT")) +
                        ";ConnSettings=SET client_encoding TO 'WIN1250';UseDeclareFetch=1;Fetch=1000");
  } else {
    EXPECT_EQ(line, ";Database=" + work_dir() + "/test.db;StepAPI=1;Timeout=5000");
  }
  // Neither the password nor the completed string the ODBC driver returns.
  for (const std::string& l : trace_lines(trace_path)) EXPECT_EQ(l.find("PWD=vel"), std::string::npos) << l;
  EXPECT_TRUE(trace_has(trace_path, "Getting Driver Name for Connection"));
  EXPECT_TRUE(trace_has(trace_path, "Setting Auto Commit ON for Connection"));
}

TEST_F(WalkTest, OwnersDifferingInCaseGiveTwoDatabases) {
  // The two extra settings differ only in case, so the resulting owner texts differ only in case
  // too.
  const std::string extra = is_pg() ? "Fetch=999" : "Timeout=999";
  const std::string other = is_pg() ? "fetch=999" : "timeout=999";
  ASSERT_EQ(open("", mss_owner(extra)), 0) << Vel$FILEERRORMSG();
  const std::string first = trace_path;
  auto make = [&](const std::string& owner, const std::string& stem, std::string* trace) {
    auto d = std::make_unique<vel::files::TableDecl>(walk_decl(table_name, "MSSQL", owner));
    auto tb = std::make_unique<vel::files::Table<WalkRec>>(*d);
    *trace = start_trace(*tb, stem);
    EXPECT_EQ(tb->open(0x42), 0) << Vel$FILEERRORMSG();
    EXPECT_EQ(tb->records(), 30);
    return std::make_pair(std::move(d), std::move(tb));
  };
  std::string same, cased, empty;
  auto a = make(mss_owner(extra), "same", &same);
  auto b = make(mss_owner(other), "cased", &cased);
  auto c = make("", "empty", &empty);  // an empty owner takes the latest database
  // An owner with the same text as an open connection reuses it and writes no "Connecting to". One
  // differing only in case connects again, and the empty owner reuses the latest connection.
  EXPECT_TRUE(trace_has(first, "Connecting to"));
  EXPECT_FALSE(trace_has(same, "Connecting to"));
  EXPECT_TRUE(trace_has(cased, "Connecting to"));
  EXPECT_FALSE(trace_has(empty, "Connecting to"));
  a.second->close();
  b.second->close();
  c.second->close();
}

TEST_F(WalkTest, LoginRefusedGivesTheServersMessage) {
  // A wrong password on PostgreSQL, or an SQLite path in a directory that does not exist, makes
  // the login fail.
  const std::string owner = is_pg() ? pg_owner_as("vel", "wrong-password")
                                    : ",/nonexistent-dir-for-velsql/x.db";
  EXPECT_EQ(open("", owner), 90);
  const std::string text = Vel$FILEERRORMSG();
  EXPECT_FALSE(text.empty());
  // The message carries the server's text without the bracketed prefixes of ODBC messages.
  EXPECT_EQ(text.find('['), std::string::npos) << text;
  if (is_pg()) EXPECT_NE(text.find("password authentication failed"), std::string::npos) << text;
  // Once the open has failed, RECORDS returns 0 and sets error 37.
  EXPECT_EQ(t->records(), 0);
  EXPECT_EQ(Vel$ERRORCODE(), 37);
}

TEST_F(WalkTest, MissingTableAndColumn) {
  const std::string saved = table_name;
  table_name = unique_table("nosuch");
  // A table the server lacks fails the open with 2.
  EXPECT_EQ(open(), 2);
  table_name = saved;
  // A field the server's table lacks.
  struct Wide {
    WalkRec w;
    int32_t extra;
  } __attribute__((packed));
  // The record is WalkRec's 50 bytes as a group, then a Long at offset 50 that has no column on
  // the server. The open's column check therefore fails with 47 and names that column.
  vel::files::TableDecl d =
      vel::files::TableBuilder("WIDE", "WD", sizeof(Wide))
          .name(table_name).driver("MSSQL").owner(mss_owner())
          .group("W", vel::files::Member{0, sizeof(WalkRec)})
          .field("ID", Type::Long, vel::files::Member{0, 4})
          .field("NAME", Type::String, 20, vel::files::Member{4, 20})
          .field("AMOUNT", Type::Real, vel::files::Member{24, 8})
          .field("DAY", Type::Date, vel::files::Member{32, 4})
          .field("CODE", Type::CString, 9, vel::files::Member{36, 9})
          .field("PRICE", Type::Decimal, 5, vel::files::Member{45, 5}).places(2)
          .end_group()
          .field("NOCOLUMN", Type::Long, vel::files::Member{50, 4})
          .key("PK", {"ID"}).primary()
          .build();
  ASSERT_TRUE(d.ok()) << d.error();
  vel::files::Table<Wide> wide(d);
  EXPECT_EQ(wide.open(0x42), 47);
  EXPECT_NE(std::string(Vel$FILEERRORMSG()).find(sql_case("NOCOLUMN")), std::string::npos) << Vel$FILEERRORMSG();
  // NOVERIFY skips the check: the server then refuses the first statement.
  vel::files::TableDecl d2 = walk_decl(unique_table("nosuch"), "MSSQL", mss_owner(), "/NOVERIFY");
  vel::files::Table<WalkRec> nover(d2);
  ASSERT_EQ(nover.open(0x42), 0);
  nover.set();
  EXPECT_EQ(nover.next(), 90);
  EXPECT_EQ(std::string(Vel$FILEERRORMSG()).find('['), std::string::npos);
}

TEST_F(WalkTest, GenericBuildNamesTheBackEnd) {
  // The ODBC driver name selects the generic build. It detects the back end from the connection
  // and reports it through property 29700 and the /BACKEND switch.
  decl = std::make_unique<vel::files::TableDecl>(walk_decl(table_name, "ODBC", odbc_owner()));
  t = std::make_unique<vel::files::Table<WalkRec>>(*decl);
  trace_path = start_trace(*t, "generic");
  ASSERT_EQ(t->open(0x42), 0) << Vel$FILEERRORMSG();
  EXPECT_TRUE(trace_has(trace_path, std::string("Known Backend Detected: ") + backend_name()));
  EXPECT_TRUE(trace_has(trace_path, "Maximum Statements per connection is 255"));
  if (is_pg()) EXPECT_TRUE(trace_has(trace_path, "Connecting to DSN=velpg;UID=vel;PWD=********;ConnSettings="));
  t->set_key(1);
  EXPECT_EQ(walk(true).size(), 30u);
  EXPECT_EQ(t->get_property(29700), backend_word());
  EXPECT_EQ(t->send("/BACKEND"), backend_name());
  // Hints are not written by the generic build, and not for these back ends at all.
  EXPECT_EQ(t->send("/HINT=NOLOCK"), "");
}

TEST_F(WalkTest, HintIgnoredOffSqlServer) {
  ASSERT_EQ(open("/HINT=NOLOCK"), 0) << Vel$FILEERRORMSG();
  t->set_key(1);
  EXPECT_EQ(walk(true).size(), 30u);
  // The last statement of the walk carries no hint text.
  EXPECT_EQ(statements(trace_path).back().find("NOLOCK"), std::string::npos);
  EXPECT_EQ(t->get_property(29700), backend_word());
}

TEST_F(WalkTest, MultipleActiveResultSetsRefusedGracefully) {
  // The MARS request is traced, then reported as disabled, and the file still counts its rows.
  ASSERT_EQ(open("/MULTIPLEACTIVERESULTSETS=TRUE"), 0) << Vel$FILEERRORMSG();
  EXPECT_TRUE(trace_has(trace_path, "Turning MARS ON for Connection"));
  EXPECT_TRUE(trace_has(trace_path, "MARS disabled"));
  EXPECT_EQ(t->records(), 30);
}

TEST_F(WalkTest, SendReadsAndSetsSwitches) {
  ASSERT_EQ(open("/ZERODATE=20000101/GATHERATOPEN"), 0) << Vel$FILEERRORMSG();
  struct Case {
    const char* send;
    const char* reply;
  };
  // Each send returns the switch's value after the call: a switch with a value sets it, and a bare
  // switch reads it. "/clip" returns the CLIPSTRINGS value just set, while unknown switches and
  // texts without "/" return an empty string.
  const Case cases[] = {
      {"/CLIPSTRINGS", "TRUE"},     {"/CLIPSTRINGS=FALSE", "FALSE"}, {"/clip", "FALSE"},
      {"/BUSYRETRIES", "20"},       {"/ZERODATE", "20000101"},        {"/GATHERATOPEN", "TRUE"},
      {"/ORDERINSELECT", "TRUE"},   {"/JOINTYPE", "WATCOM"},          {"/NOSUCHSWITCH", ""},
      {"HELD", ""},                 {"QUICKSCAN", ""},                {"/WHERE=id <> 3", "id <> 3"},
      {"/USEINNERJOIN", "TRUE"},    {"/LOGONSCREEN=false", "FALSE"},
  };
  for (const Case& c : cases) EXPECT_EQ(t->send(c.send), c.reply) << c.send;
  // The WHERE switch excludes the row with id 3, leaving 29 of the 30 rows.
  EXPECT_EQ(t->records(), 29);  // the WHERE switch applies to every SELECT
  EXPECT_EQ(t->get_property(0, "CLIPSTRINGS"), "FALSE");
  // Setting property 29219 to an empty text clears that WHERE, which brings back all 30 rows.
  EXPECT_EQ(t->set_property(29219, ""), 0);
  EXPECT_EQ(t->records(), 30);
  const auto started = std::chrono::steady_clock::now();
  // The time limit shows that the requested wait is not honoured.
  EXPECT_EQ(t->lock(2), 0);  // LOCK with a wait returns at once
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
}

// The most repetitions one call got: the dots after the handle on its trace line.
int repetitions(const std::string& trace, const std::string& call_text) {
  int most = -1;
  for (const std::string& line : trace_lines(trace)) {
    const size_t at = line.find(call_text + " Statement 0x");
    if (at == std::string::npos) continue;
    size_t p = at + call_text.size() + 13;
    while (p < line.size() && std::isxdigit(static_cast<unsigned char>(line[p]))) ++p;
    int dots = 0;
    while (p < line.size() && line[p] == '.') ++dots, ++p;
    most = std::max(most, dots);
  }
  return most;
}

TEST_F(WalkTest, BusyErrorRetried) {
  if (is_pg()) GTEST_SKIP() << "PostgreSQL waits for locks instead of failing busy";
  // The busy message is the text SQLite's ODBC driver gives for a locked database. A one-second
  // Timeout keeps each attempt short while the raw connection holds an exclusive lock.
  ASSERT_EQ(open("/BUSYMESSAGE=[SQLite]database is locked (5)", mss_owner("Timeout=1")), 0)
      << Vel$FILEERRORMSG();
  ASSERT_TRUE(raw.exec("BEGIN EXCLUSIVE"));
  // A statement refused busy is made 20 times, then fails with 90.
  EXPECT_EQ(t->send("UPDATE " + table_name + " SET amount = 0 WHERE id = 1"), "90");
  EXPECT_STREQ(Vel$FILEERRORCODE(), "S1000");
  // Of the 20 attempts, the trace shows the 19 after the first as dots.
  EXPECT_EQ(repetitions(trace_path, "Executing prepared"), 19);
  // Busy at the first fetch: an error, never an empty result.
  EXPECT_EQ(t->records(), 0);
  EXPECT_EQ(Vel$ERRORCODE(), 90);
  t->set_key(1);
  EXPECT_EQ(t->next(), 90);
  // Once COMMIT releases the lock, the same calls succeed.
  raw.exec("COMMIT");
  EXPECT_EQ(t->records(), 30);
  t->set_key(1);
  EXPECT_EQ(t->next(), 0);
  // The busy message is set to another text before the test ends.
  t->send("/BUSYMESSAGE=[Microsoft][ODBC SQL Server Driver]Connection is busy with results for another hstmt");
}

class DroppedConnection : public WalkTest {
 protected:
  // Three thousand rows leave the walk rows still to fetch after its connection is killed.
  int rows() const override { return 3000; }
};

TEST_F(DroppedConnection, MidWalkIsAnErrorNotAHang) {
  if (!is_pg()) GTEST_SKIP() << "a SQLite database has no connection to drop";
  // A separate login role, created only if missing, lets the test kill the file's connection and
  // no other.
  raw.exec("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'vel_drop') THEN "
           "CREATE ROLE vel_drop LOGIN PASSWORD 'drop-pw'; END IF; END $$");
  raw.exec("GRANT ALL ON " + table_name + " TO vel_drop");
  ASSERT_EQ(open("", pg_owner_as("vel_drop", "drop-pw")), 0) << Vel$FILEERRORMSG();
  t->set_key(1);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(t->next(), 0);
  // The raw connection terminates every server process of that role.
  raw.value("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE usename = 'vel_drop'");
  int rc = 0;
  // Reading continues until a call fails. The dropped connection must surface as 90 within the
  // remaining rows instead of a hang.
  for (int i = 0; i < 3000 && rc == 0; ++i) rc = t->next();
  EXPECT_EQ(rc, 90);
  EXPECT_EQ(t->records(), 0);
  EXPECT_EQ(Vel$ERRORCODE(), 90);
  t->close();
  // Closing and reopening connects afresh and sees all 3000 rows.
  ASSERT_EQ(t->open(0x42), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(t->records(), 3000);
}

// Loads both driver libraries from the build directory and checks their exported registration
// records against the published values.
TEST(Registration, BothRecordsAsPublished) {
  const char* bin = std::getenv("VEL_BINARY_DIR");
  const std::string dir = bin ? std::string(bin) + "/bin/" : std::string();
  struct Case {
    const char* library;
    const char* record;
    const char* entry;
    const char* name;
    const char* description;
    const char* companion;
    const char* setup;
  };
  const Case cases[] = {
      {"libVelMSS.so", "MSSQL$DrvReg", "MSSQL", "MSSQL", "Microsoft SQL", "VelMSSX.DLL", "VelMSSS.DLL"},
      {"libVelODB.so", "ODBC_DrvReg", "ODBC", "ODBC", "ODBC", "VelODBX.DLL", "VelODBCS.DLL"},
  };
  for (const Case& c : cases) {
    void* h = dlopen((dir + c.library).c_str(), RTLD_NOW);
    ASSERT_NE(h, nullptr) << dlerror();
    const auto* reg = static_cast<const DrvReg*>(dlsym(h, c.record));
    ASSERT_NE(reg, nullptr) << c.record;
    EXPECT_STREQ(reg->name, c.name);
    EXPECT_STREQ(reg->description, c.description);
    EXPECT_STREQ(reg->companion, c.companion);
    EXPECT_STREQ(reg->setup, c.setup);
    // The record is byte-packed: its fields are copied out before use.
    DrvEntry entry;
    uint32_t flags, state_size;
    const uint8_t* operations;
    // The record is packed, so its fields may be unaligned; each is copied into an aligned local
    // before it is read.
    std::memcpy(&entry, &reg->entry, sizeof entry);
    std::memcpy(&flags, &reg->flags, sizeof flags);
    std::memcpy(&state_size, &reg->state_size, sizeof state_size);
    std::memcpy(&operations, &reg->operations, sizeof operations);
    EXPECT_EQ(reinterpret_cast<void*>(entry), dlsym(h, c.entry));
    EXPECT_EQ(flags, vel::drv::kSqlCapFlags);
    EXPECT_TRUE(flags & kDrvFlagErrorResult);
    // The capability bytes are compared over 28 bytes, and the operation table over its full size.
    EXPECT_EQ(std::memcmp(reg->caps, vel::drv::kSqlCapBytes, 28), 0);
    EXPECT_EQ(std::memcmp(operations, vel::drv::kSqlOperations, sizeof vel::drv::kSqlOperations), 0);
    EXPECT_GE(state_size, sizeof(vel::drv::DrvFileBase));
    // Operation 74 on a file never opened: the view entry, nothing allocated.
    Drv_FCB fcb{};
    // On a zeroed control block, operation 74 fails and operation 7 succeeds, and neither
    // allocates state.
    EXPECT_NE(entry(74, &fcb, nullptr), 0);
    EXPECT_EQ(fcb.state, nullptr);
    EXPECT_EQ(entry(7, &fcb, nullptr), 0);
    EXPECT_EQ(fcb.state, nullptr);
  }
}

// Runs in a fresh process: the driver manager is loaded once per process.
TEST(WithoutDriverManager, OperationsFailWith90) {
  // The threadsafe style runs the child in a fresh process, so the environment variable and the
  // failed library load affect only that child.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // Each failed check sets its own bit, so the expected status 0 means every check held, and any
  // other status shows which failed. Open and create both give 90, with messages numbered (25) and
  // (10).
  EXPECT_EXIT(
      {
        setenv("VEL_ODBC_LIBRARY", "/nonexistent/libodbc.so.2", 1);
        vel::files::TableDecl d = walk_decl("vt_none", "MSSQL", mss_owner());
        vel::files::Table<WalkRec> t(d);
        int bad = 0;
        if (t.open(0x42) != 90) bad |= 1;
        if (std::string(Vel$FILEERRORMSG()) != "(25) /nonexistent/libodbc.so.2 Could Not Be Loaded") bad |= 2;
        if (t.create() != 90) bad |= 4;
        if (std::string(Vel$FILEERRORMSG()) != "(10) /nonexistent/libodbc.so.2 Could Not Be Loaded") bad |= 8;
        if (t.name() != "vt_none") bad |= 16;
        std::error_code ec;
        std::filesystem::remove_all(work_dir(), ec);  // _Exit skips the program's cleanup
        std::_Exit(bad);
      },
      testing::ExitedWithCode(0), "");
}

TEST(WithoutCandidateDriver, DriverNotInstalled) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The driver ini has an empty MSSQL section, so the open finds no driver and fails with 90 and
  // "Driver Not Installed".
  EXPECT_EXIT(
      {
        const std::string ini = work_dir() + "/empty.ini";
        std::ofstream(ini) << "[MSSQL]\n";
        setenv("VEL_DRIVER_INI", ini.c_str(), 1);
        vel::files::TableDecl d = walk_decl("vt_none", "MSSQL", "srv,db,u,p");
        vel::files::Table<WalkRec> t(d);
        int bad = 0;
        if (t.open(0x42) != 90) bad |= 1;
        if (std::string(Vel$FILEERRORMSG()) != "Driver Not Installed") bad |= 2;
        std::error_code ec;
        std::filesystem::remove_all(work_dir(), ec);  // _Exit skips the program's cleanup
        std::_Exit(bad);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vel::sqltest
