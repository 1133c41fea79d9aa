// Finding a driver plug-in by the driver name a declaration gives.
//
// Known names and where they are served:
//   "MSSQL"   libVelMSS.so, record MSSQL$DrvReg
//   "ODBC"    libVelODB.so, record ODBC_DrvReg
//   "Velmora" libVelDAT.so, record V21$DrvReg
//   "Tirrano" libVelDAT.so, record V21$DrvReg (the list-format file: any keyed record
//             store serves there, so the flat-file driver does)
// Names compare without case; register_driver() adds more (tests, site plug-ins).
// A library is looked for beside the running program, then in each directory of the
// environment variable VEL_DRIVER_PATH (separated by ":"). It is loaded once per
// process and never unloaded (tables may hold its state until the process ends).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "drivers/common/drv.h"

namespace vel::files {

struct LoadedDriver {
  std::string name;       // as registered ("MSSQL")
  std::string path;       // the library file loaded
  const DrvReg* reg = nullptr;
  DrvEntry entry = nullptr;
  bool error_result = false;  // kDrvFlagErrorResult
  // True when the driver's operation list names `op`.
  bool lists(int op) const;
};

// The driver for a name, loaded on first use. Null on failure, with *error saying
// which driver, which library or symbol, and every place tried. Thread-safe.
const LoadedDriver* find_driver(std::string_view name, std::string* error);

// Serves driver `name` from `library` (a file name looked for as above, or a path
// with "/") through the registration record `symbol`. Replaces an earlier entry of
// the name that was not loaded yet; false when the name is already loaded.
bool register_driver(std::string_view name, std::string_view library, std::string_view symbol);

// The directories searched, in order.
std::vector<std::string> driver_directories();

}  // namespace vel::files
