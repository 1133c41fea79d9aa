// The process-wide ODBC environment: the environment handle, the installed ODBC
// drivers, the candidate drivers of the SQL Server build, the environment's trace and
// the list of databases.
//
// Made at the first OPEN (after the driver manager is loaded) and kept until the
// process ends. Settings read from the driver settings file, section named after the
// build ("MSSQL" or "ODBC"):
//   DLL       the preferred ODBC driver's name (SQL Server build)
//   Trace     non-zero: the environment's trace log is opened at once
//   Lists     non-zero: the installed ODBC drivers are listed in the trace
//   BindData  non-zero: bound values are shown in the trace
//   Debug     read and kept; nothing more depends on it
#pragma once
#include <sql.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/sql/diag.h"
#include "drivers/sql/variant.h"

class TraceFile;

namespace vel::sql {

class Database;

struct InstalledDriver {
  std::string name;   // "PostgreSQL ANSI"
  std::string file;   // the library's path, from its "Driver=" attribute
};

// Orders and filters installed driver names into the candidate list of the SQL
// Server build: names beginning with `preferred` (when set) or with one of the
// built-in names, at most 8, duplicates removed; `preferred` itself first when it is
// there, else the "ODBC Driver" with the highest version, else the "Native" one.
std::vector<std::string> choose_candidates(const std::vector<std::string>& installed,
                                           std::string_view preferred);

class Environment {
 public:
  // The environment, made on first use. Null when the driver manager is missing or
  // refuses an environment; then *diag holds the failure.
  static Environment* get(const Variant& variant, DiagState* diag);
  // The environment when it exists, else null (no side effects).
  static Environment* existing();

  SQLHENV handle() const { return henv_; }
  const Variant& variant() const { return variant_; }
  const std::vector<InstalledDriver>& installed() const { return installed_; }
  const std::vector<std::string>& candidates() const { return candidates_; }
  // The library file (base name) of an installed driver, "" when unknown.
  std::string driver_file(std::string_view driver_name) const;
  // The driver file behind a connection string: its DRIVER= (a name or a path) or
  // its DSN= (looked up among the data sources). "" when it cannot be told.
  std::string driver_file_for(std::string_view conn);

  TraceFile* trace();  // null unless the environment's trace is logging
  TraceFile& trace_file() { return *trace_; }
  bool bind_data() const { return bind_data_; }
  bool debug() const { return debug_; }

  // The database of an owner string (compared exactly; an empty owner takes the most
  // recently created database when there is one), made when none matches. The file
  // counts as one of its users until detach_database.
  std::shared_ptr<Database> attach_database(const std::string& owner);
  // Ends one use; the database leaves the list when nobody uses it any more (it
  // disconnects when the last reference to it goes).
  void detach_database(const std::shared_ptr<Database>& db);

 private:
  explicit Environment(const Variant& variant);
  bool init(DiagState* diag);
  void read_drivers(DiagState* diag);

  const Variant& variant_;
  SQLHENV henv_ = nullptr;
  std::unique_ptr<TraceFile> trace_;
  bool bind_data_ = false;
  bool debug_ = false;
  bool lists_ = false;
  std::vector<InstalledDriver> installed_;
  std::vector<std::string> candidates_;
  std::mutex m_;
  std::vector<std::shared_ptr<Database>> databases_;
};

}  // namespace vel::sql
