// SEND commands, property reads and writes, and the NULL operations of a file.
//
// SEND: "REGISTER", "IMPORTFILE", "CLEANUP" (the next operation first releases the
// file's state), "IGNORESTATUS", "HELD", "QUICKSCAN" (accepted, nothing done); a text
// beginning with "/" reads ("/SWITCH") or sets ("/SWITCH=value") a switch and returns
// its value ("TRUE", "FALSE", a number or the text; "/LOGFILE", "/DETAILS" and
// "/PROFILE" go to the trace; "/BACKEND" reads the back end); anything else runs as
// custom SQL and returns its result code as a decimal string.
#pragma once
#include <string_view>

#include "drivers/common/drv.h"

namespace vel::sql {

class SqlFile;

int op_send(SqlFile& f, std::string_view command);  // pushes the result string
int op_get_property(SqlFile& f, Drv_ARG* arg, std::string_view name);  // pushes
int op_set_property(SqlFile& f, Drv_ARG* arg, std::string_view value, std::string_view name);
int op_get_key_property(SqlFile& f, Drv_ARG* arg, std::string_view name);  // pushes
// 68 NULL, 69 SETNULL, 70 SETNONNULL, 96 read and 97 write the NULL-indicator block.
int op_nulls(SqlFile& f, int op, Drv_ARG* arg, std::string_view block);

}  // namespace vel::sql
