// The embedded default: with no server configured the program keeps its database in
// an SQLite file of the company/year directory, named after MSBASE ("ABC_2024.db"),
// reached through the same SQL driver ("MSSQL") and the SQLite ODBC driver.
//
// What a caller may rely on:
//   - embedded_database(dir, msbase) is the database part of the owner string: the
//     file's full path.
//   - use_embedded_driver() makes the SQL driver prefer the ODBC driver "SQLite3"
//     when the site has not chosen one: if VEL_DRIVER_INI is unset and there is no
//     drivers.ini beside the program, it points VEL_DRIVER_INI at "drivers.ini" in the
//     per-user settings folder and writes [MSSQL] DLL=SQLite3 there unless that file
//     names a driver already. A site's own choice is never overwritten. Call it before
//     the first SQL table opens (the driver reads its settings then). 0 or the error
//     number of the write.
//   - make_tables() creates every family table that the database lacks, through the
//     driver (owner CON); tables that exist are left alone with their rows. 0 or the
//     first error number (the thread's error state has the server's text).
#pragma once
#include <string>
#include <string_view>

namespace zok {

std::string embedded_database(std::string_view dir, std::string_view msbase);

int use_embedded_driver(std::string_view settings_dir);

int make_tables();

}  // namespace zok
