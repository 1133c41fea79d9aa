// What a server's error means, where the SQLSTATE alone does not say it.
//
// Servers and their ODBC drivers report one condition in several ways: a second row
// with a unique key value comes back as "23505" (PostgreSQL), "23000" with native
// error 2627 or 2601 (SQL Server), or a general error with native error 19 and "UNIQUE
// constraint failed" (SQLite); an index that exists already as "S0011"/"42S11",
// "42P07" (PostgreSQL) or a general error "index ... already exists" (SQLite).
#pragma once
#include "drivers/sql/backend.h"
#include "drivers/sql/diag.h"

namespace vel::sql {

// The statement failed because a unique key value exists already (a duplicate: 40).
bool is_duplicate_key(const DiagState& d, Backend backend);
// CREATE INDEX failed because the index exists already.
bool is_index_exists(const DiagState& d, Backend backend);

}  // namespace vel::sql
