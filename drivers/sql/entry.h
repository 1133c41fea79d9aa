// The driver's entry: the registration record and the routine every operation runs
// through. build_variant.cc exports both under the build's names.
#pragma once
#include <cstdint>

#include "drivers/common/drv.h"
#include "drivers/sql/variant.h"

namespace vel::sql {

// Property numbers of this driver beyond the runtime's (drv.h).
enum SqlProp : int {
  kPropSqlText = 29184,        // 0x7200: custom SQL (kPropSql)
  kPropSqlText2 = 29279,       // custom SQL as well
  kPropLogFile = 29218,        // "LOGFILE=" and the text
  kPropWhere = 29219,          // "WHERE=" and the text
  kPropStoredText = 29252,     // a text kept for the file
  kPropTracing = 29272,        // a number: tracing on (non-zero) or off
  kPropAutoIncrement = 29274,  // the auto-increment field (0: the table has such columns)
  kPropRowsPerFetch = 29505,   // rows per block fetch (as BUFFER)
  kPropArraySize = 29506,      // rows per array insert
  kPropBackend = 29700,        // read: the back end's word ("SQLITE", "POSTGRESQL", "MSSQL", ...)
  kPropBackendName = 29701,    // read: the back end's name ("SQLite", "Microsoft SQL Server 2005")
};

// The registration record of a build (published byte for byte as drv_caps.h gives).
DrvReg make_registration(const Variant& variant, DrvEntry entry);

// Runs one operation (the body of the exported entry).
intptr_t entry(int operation, Drv_FCB* file, void* argument);

}  // namespace vel::sql
