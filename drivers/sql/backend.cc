/*
 * Tells the back end from the ODBC driver's file name by case-insensitive prefix tests, taken in a
 * fixed order where the first match wins. Some branches also read a version string. The result is
 * a BackendInfo of defaults, with every field not set by a branch left at its default.
 * backend_name() and backend_word() turn the kind into display text and a dialect word.
 */
#include "drivers/sql/backend.h"

#include <cstdlib>

#include "runtime/core/text.h"

namespace vel::sql {
namespace {

// A name shorter than the prefix never matches.
bool has_prefix(std::string_view file, std::string_view prefix) {
  return file.size() >= prefix.size() && compare_text(file.substr(0, prefix.size()), prefix, true) == 0;
}

// "09.00.1399" -> 9, 0.
void version_parts(std::string_view v, int* major, int* minor) {
  // Text that is not a number gives 0, and no dot after the first number gives minor 0; base 10
  // keeps a leading zero from being read as octal.
  const std::string s(v);
  char* end = nullptr;
  *major = static_cast<int>(std::strtol(s.c_str(), &end, 10));
  *minor = (end && *end == '.') ? static_cast<int>(std::strtol(end + 1, nullptr, 10)) : 0;
}

// Major 7 is MsSql7, 8 is MsSql2000, and any higher number is MsSql2005. All of these get
// unlimited statements and ODBC 3.0 joins with full outer joins. Version 6 allows 255 statements
// and gets the joins only from 6.50 ("06.50.201" gives minor 50). Anything lower, including an
// unreadable version that parses as 0, is MsSql5 with defaults.
void mssql_rules(std::string_view dbms_version, BackendInfo* b) {
  int major = 0, minor = 0;
  version_parts(dbms_version, &major, &minor);
  if (major >= 7) {
    b->kind = major == 7 ? Backend::MsSql7 : major == 8 ? Backend::MsSql2000 : Backend::MsSql2005;
    b->max_statements = 0;  // unlimited
    b->has_join_syntax = true;
    b->join = JoinSyntax::Odbc30;
    b->full_outer_join = true;
  } else if (major == 6) {
    b->kind = Backend::MsSql6;
    b->max_statements = 255;
    if (minor >= 50) {
      b->has_join_syntax = true;
      b->join = JoinSyntax::Odbc30;
      b->full_outer_join = true;
    }
  } else {
    b->kind = Backend::MsSql5;
  }
}

}  // namespace

BackendInfo classify_backend(std::string_view file, std::string_view dbms_version,
                             std::string_view driver_version) {
  BackendInfo b;
  // The Linux file names first: several begin with "lib".
  if (has_prefix(file, "libtdsodbc") || has_prefix(file, "libmsodbcsql") ||
      has_prefix(file, "MSODBCSQL") || has_prefix(file, "SQLSRV") || has_prefix(file, "SQLNCLI")) {
    // The SQL Server prefixes include Linux names beginning "lib", so they are tested before any
    // other family.
    mssql_rules(dbms_version, &b);
    b.native_client = has_prefix(file, "SQLNCLI");
  } else if (has_prefix(file, "sqlite3odbc") || has_prefix(file, "libsqlite3odbc")) {
    b.kind = Backend::Sqlite;
  } else if (has_prefix(file, "psqlodbc")) {
    b.kind = Backend::PostgreSql;
  } else if (has_prefix(file, "libmaodbc") || has_prefix(file, "libmyodbc") ||
             has_prefix(file, "MYODBC") || has_prefix(file, "MAODBC")) {
    b.kind = Backend::MySql;
    // Only the exact ten-character name sets this; "MYODBC3.DLL" matches the prefix but not the
    // name.
    b.bind_after_execute = file.size() == 10 && compare_text(file, "MYODBC.DLL", true) == 0;
  } else if (has_prefix(file, "CWBODBC")) {
    b.kind = Backend::As400;
    b.clipstrings_off = true;
    b.has_join_syntax = true;
    b.join = JoinSyntax::Db2;
  } else if (has_prefix(file, "DBODBC")) {
    b.kind = Backend::SqlAnywhere;
    b.normal_isolation = 1;
  } else if (has_prefix(file, "FIRSTSQL")) {
    b.kind = Backend::FirstSql;
    b.has_join_syntax = true;
    b.join = JoinSyntax::FirstSql;
  } else if (has_prefix(file, "IVSYB13")) {
    b.kind = Backend::Sybase;
    b.fast_column_fetch_off = true;
  } else if (has_prefix(file, "ODBCJT")) {
    b.kind = Backend::Access;
    b.has_join_syntax = true;
    b.join = JoinSyntax::Odbc30;
    b.no_outer_join_nesting = true;
    int major = 0, minor = 0;
    version_parts(driver_version, &major, &minor);
    const std::string dv(driver_version);
    const size_t last_dot = dv.rfind('.');
    // The build is the number after the last dot: "4.00.1521" gives 1521 and is not too old,
    // "3.51.1029" gives 1029 and is. A version without a dot gives 0.
    const long build = last_dot == std::string::npos ? 0 : std::strtol(dv.c_str() + last_dot + 1, nullptr, 10);
    b.access_too_old = build < 1521;
  } else if (has_prefix(file, "SQORA7") || has_prefix(file, "SQO32_7")) {
    b.kind = Backend::Oracle;
    b.clipstrings_off = true;
    b.has_join_syntax = true;
    b.join = JoinSyntax::Microsoft;
  } else if (has_prefix(file, "SQOCI32")) {
    b.kind = Backend::Oracle8;
  } else if (has_prefix(file, "WOD50")) {
    int major = 0, minor = 0;
    version_parts(dbms_version, &major, &minor);
    // This driver counts as SQL Anywhere only for DBMS versions 5.0 to 5.50; otherwise the kind
    // stays Unknown.
    if (major == 5 && minor <= 50) b.kind = Backend::SqlAnywhere;
  } else if (has_prefix(file, "W32BTINT") || has_prefix(file, "WINBTINT")) {
    b.kind = Backend::Pervasive;
  }
  return b;
}

bool is_mssql(Backend b) {
  switch (b) {
    case Backend::MsSql5: case Backend::MsSql6: case Backend::MsSql7:
    case Backend::MsSql2000: case Backend::MsSql2005:
      return true;
    default:
      return false;
  }
}

// MySQL has an empty name here but a word in backend_word().
const char* backend_name(Backend b) {
  switch (b) {
    case Backend::Access: return "Microsoft Access";
    case Backend::Oracle: return "Oracle";
    case Backend::MsSql5: return "Microsoft SQL Server v5";
    case Backend::MsSql6: return "Microsoft SQL Server v6";
    case Backend::FirstSql: return "First SQL";
    case Backend::SqlAnywhere: return "SQL Anywhere";
    case Backend::Pervasive: return "Pervasive.SQL (SQL)";
    case Backend::As400: return "AS/400";
    case Backend::Oracle8: return "Oracle8";
    case Backend::MsSql7: return "Microsoft SQL Server v7";
    case Backend::MsSql2000: return "Microsoft SQL Server 2000";
    case Backend::MsSql2005: return "Microsoft SQL Server 2005";
    case Backend::Sqlite: return "SQLite";
    case Backend::PostgreSql: return "PostgreSQL";
    case Backend::Sybase: return "Sybase";
    case Backend::MySql: case Backend::Unknown: return "";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

// All SQL Server generations give one word, and both Oracle kinds give another.
const char* backend_word(Backend b) {
  if (is_mssql(b)) return "MSSQL";
  switch (b) {
    case Backend::Access: return "ACCESS";
    case Backend::Oracle: case Backend::Oracle8: return "ORACLE";
    case Backend::FirstSql: return "FIRSTSQL";
    case Backend::SqlAnywhere: return "SQLANYWHERE";
    case Backend::Pervasive: return "PERVASIVE";
    case Backend::As400: return "AS400";
    case Backend::MySql: return "MYSQL";
    case Backend::Sqlite: return "SQLITE";
    case Backend::PostgreSql: return "POSTGRESQL";
    case Backend::Sybase: return "SYBASE";
    default: return "UNKNOWN";
  }
}

}  // namespace vel::sql
