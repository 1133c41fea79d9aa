// Opening one ODBC connection: the candidate drivers, the connection string, the
// options set before the login, the login itself and the settings each back end
// needs in its connection string.
#pragma once
#include <memory>
#include <string>

#include "drivers/sql/backend.h"
#include "drivers/sql/database.h"

namespace vel::sql {

class Environment;

// Adds what a back end needs and the owner did not set:
//   SQLite      "StepAPI=1" (rows are read as they are stepped, not all at execute)
//               and "Timeout=5000" (the wait for a locked database, in ms);
//   PostgreSQL  "ConnSettings=SET client_encoding TO 'WIN1250'" (the server keeps
//               UTF-8 and returns the record buffers' Windows-1250 bytes),
//               "UseDeclareFetch=1" and "Fetch=1000" (a cursor read in blocks, not
//               the whole result at execute).
void tune_connection_string(std::string* conn, Backend kind);

// Tries the candidate drivers (SQL Server build) or the data source (generic
// build) until one connects. Null on failure: req.diag holds 90 and the last
// attempt's error, or the file error "Driver Not Installed" when there is no
// candidate at all.
std::unique_ptr<Connection> open_connection(Environment& env, const std::string& owner,
                                            const ConnectRequest& req);

}  // namespace vel::sql
