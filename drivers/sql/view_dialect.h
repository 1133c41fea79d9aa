// What the SQL of views may say on one back end: functions with or without the ODBC
// escapes, the string operators of the build, NULL ordering.
//
// The two builds differ in their string operators: the SQL Server build writes
// concatenation as " + " and exponentiation as " ^ ", the generic build " || " and
// no exponentiation at all (such a filter goes to the runtime's view engine). Where
// the back end is known, its own operators win, because the build's would give wrong
// rows there rather than an error:
//   - SQLite and PostgreSQL take "+" between strings as arithmetic (SQLite silently
//     adds them as numbers), so concatenation is " || " there;
//   - SQL Server has " + " for strings, and its "^" is the exclusive or, so a power
//     is not sent to it; SQLite has no power operator at all.
// Functions are written with the ODBC escapes ("{fn UCASE(x)}") except where the ODBC
// driver does not translate them reliably, in the back end's own words instead
// ("UPPER(x)"): SQLite's driver passes them through untranslated, and PostgreSQL's
// (psqlODBC) loses a parenthesis when a statement has both a "{oj" join and a "{fn"
// function. SQLite's UPPER and LOWER know only ASCII letters, while the runtime's know
// the Serbian ones, so filters that change case are not written for SQLite.
#pragma once
#include <string>

#include "drivers/sql/backend.h"
#include "drivers/sql/variant.h"

namespace vel::sql {

struct ViewDialect {
  bool fn_escapes = true;      // "{fn UCASE(" ... ")}" rather than "UPPER(" ... ")"
  bool exact_case = true;      // the server's UPPER/LOWER agree with the runtime's
  std::string concat = " + ";  // string concatenation
  std::string power;           // exponentiation; empty: not sent to the server
  // Without the escapes: the back end's substring function, and its function that
  // finds a needle in a haystack, written name(haystack, needle).
  std::string substr = "SUBSTR";
  std::string locate = "INSTR";
};

// The dialect of a build on a back end (Backend::Unknown: the build's own operators).
ViewDialect view_dialect(const Variant& variant, Backend backend);

}  // namespace vel::sql
