// The back end behind a connection, told from the ODBC driver's file name.
//
// The driver's file name (information item 6, "sqlite3odbc.so", "psqlodbca.so",
// "SQLSRV32.DLL") is compared by prefix, without regard to case, against a table;
// for Microsoft SQL Server the DBMS version (item 18) then decides the generation.
// The kind decides a few defaults (CLIPSTRINGS, join syntax, isolation, how names
// and hints are written) and is readable by the program (property kPropBackend,
// SEND "/BACKEND") so that it can choose its statement dialect.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "drivers/sql/options.h"

namespace vel::sql {

// Numbered as the generic build's back-end names; 14 and up are this system's own.
enum class Backend : uint8_t {
  Unknown = 0,
  Access = 1,
  Oracle = 2,
  MsSql5 = 3,       // SQL Server before 6.0
  MsSql6 = 4,
  FirstSql = 5,
  SqlAnywhere = 6,
  Pervasive = 7,
  As400 = 8,
  Oracle8 = 9,
  MySql = 10,
  MsSql7 = 11,
  MsSql2000 = 12,
  MsSql2005 = 13,   // 2005 and every later version
  Sqlite = 14,
  PostgreSql = 15,
  Sybase = 16,
};

struct BackendInfo {
  Backend kind = Backend::Unknown;
  bool has_join_syntax = false;      // the table set a join syntax
  JoinSyntax join = JoinSyntax::Odbc30;
  bool full_outer_join = false;
  bool clipstrings_off = false;
  bool fast_column_fetch_off = false;
  bool bind_after_execute = false;   // MYODBC.DLL
  bool native_client = false;        // SQLNCLI
  bool no_outer_join_nesting = false;
  int normal_isolation = 0;          // 0: as the server reports
  int max_statements = -1;           // -1: as the server reports (item 1)
  bool access_too_old = false;       // Access driver below version 1521
};

// Classifies a back end. `file` is item 6, `dbms_version` item 18, `driver_version`
// item 7 (Access only).
BackendInfo classify_backend(std::string_view file, std::string_view dbms_version,
                             std::string_view driver_version);

// True for the SQL Server kinds.
bool is_mssql(Backend b);
// The name the generic build's trace shows, and the property reads back: "SQLite",
// "PostgreSQL", "Microsoft SQL Server 2005", ...; "" for Unknown and MySQL.
const char* backend_name(Backend b);
// A stable word for the program's dialect choice: "MSSQL", "SQLITE", "POSTGRESQL",
// "MYSQL", "ORACLE", ... and "UNKNOWN".
const char* backend_word(Backend b);

}  // namespace vel::sql
