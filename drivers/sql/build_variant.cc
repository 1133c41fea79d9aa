// The one file compiled differently for the two plug-ins: it picks the build's table
// of differences and exports the build's entry and registration record under the
// build's names. Everything else is shared (entry.h).
#include <cstdint>

#include "drivers/common/drv.h"
#include "drivers/sql/entry.h"
#include "drivers/sql/variant.h"

#define VEL_EXPORT __attribute__((visibility("default")))

#if defined(VEL_SQL_BUILD_MSS)
const vel::sql::Variant& vel::sql::build_variant() { return mssql_variant(); }
extern "C" VEL_EXPORT intptr_t MSSQL(int op, Drv_FCB* file, void* arg) {
  return vel::sql::entry(op, file, arg);
}
extern "C" VEL_EXPORT DrvReg MSSQL$DrvReg;
DrvReg MSSQL$DrvReg = vel::sql::make_registration(vel::sql::mssql_variant(), &MSSQL);
#elif defined(VEL_SQL_BUILD_ODB)
const vel::sql::Variant& vel::sql::build_variant() { return odbc_variant(); }
extern "C" VEL_EXPORT intptr_t ODBC(int op, Drv_FCB* file, void* arg) {
  return vel::sql::entry(op, file, arg);
}
extern "C" VEL_EXPORT DrvReg ODBC_DrvReg;
DrvReg ODBC_DrvReg = vel::sql::make_registration(vel::sql::odbc_variant(), &ODBC);
#else
#error "define VEL_SQL_BUILD_MSS or VEL_SQL_BUILD_ODB"
#endif
