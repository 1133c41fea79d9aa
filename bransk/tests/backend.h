// The real back ends the family's tables are tested on, from one test program:
//
//   SQLite      a database file of this test program's own (the embedded default: the
//               owner string ",<dir>/ABC_2024.db,," with the driver settings file
//               naming SQLite3, as an installation has it);
//   PostgreSQL  a database of this test program's own, bransk_<pid>, in the private
//               cluster of scripts/pg (its port in VEL_PG_PORT; the tests skip with a
//               message when it is not set). Its owner is a complete connection
//               string, because the settings file already names SQLite for the other.
//
// Both databases are made on first use and removed when the program ends. Tables go
// through the runtime to the plug-in libVelMSS.so ("MSSQL") beside the program.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bransk/dialect.h"

namespace bransk::test {

enum class Backend { kSqlite, kPostgresql };

const char* backend_label(Backend b);
// Empty when the back end can be used, else why not.
std::string unavailable(Backend b);
// The owner string of the family's tables on that back end (made on first use).
std::string owner_for(Backend b);
Dialect dialect_for(Backend b);
// This test program's own directory (removed at the end).
const std::string& work_dir();

// A connection through the driver manager, to look at what the server holds. Texts
// are UTF-8 both ways.
class RawDb {
 public:
  explicit RawDb(Backend b);
  ~RawDb();
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;
  bool exec(const std::string& sql);
  // Every row, its columns joined by "|" (NULL as "~").
  std::vector<std::string> rows(const std::string& sql);

 private:
  void* env_ = nullptr;
  void* dbc_ = nullptr;
};

// Tests over both back ends: CON names the back end's database, every table of the
// family (but the work table VUREK) is made anew through the driver, and the calling
// thread's tables are closed at the end.
class BackendTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override;
  void TearDown() override;
  Backend backend() const { return GetParam(); }
};

std::string backend_test_name(const testing::TestParamInfo<Backend>& info);

#define BRANSK_BACKEND_TESTS(Suite)                                                      \
  INSTANTIATE_TEST_SUITE_P(Backends, Suite,                                              \
                           testing::Values(::bransk::test::Backend::kSqlite,             \
                                           ::bransk::test::Backend::kPostgresql),        \
                           ::bransk::test::backend_test_name)

}  // namespace bransk::test
