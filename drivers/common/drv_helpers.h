// Small helpers every driver uses: driver-string and owner-string splitting, name
// copies, type names, the driver settings file, and errors that name a field, key,
// memo or key component.
//
// The driver settings file is an INI file (runtime/core/ini.h): its path is the
// environment variable VEL_DRIVER_INI when set and not empty, else "drivers.ini"
// beside the running program. Each driver reads its own section (the driver's name:
// "MSSQL", "ODBC", "V21").
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/common/drv.h"

// Splits `text` at `separator`. Empty items are dropped, blanks around items are
// removed. With `doubled_is_literal` a doubled separator stands for one separator
// character inside an item ("//" in driver strings). With `max_parts` > 0 at most
// that many items are made and the last one keeps the rest of the text unsplit (the
// "extra" part of an owner string); then empty items are kept, since their place
// matters ("srv,,user" has an empty database), and items are kept exactly as written.
std::vector<std::string> drv_Split(std::string_view text, char separator,
                                   size_t max_parts = 0, bool doubled_is_literal = false);

// Splits one driver-string item "NAME=value" at its first "=". Returns true when
// there is one; *name and *value get the blank-trimmed parts (either may be null).
// Without "=", *name gets the trimmed item and *value "".
bool drv_hasEqualSign(std::string_view item, std::string_view* name, std::string_view* value);

// The path of the driver settings file (see above).
std::string drv_ProfilePath();

extern "C" {

// A NUL-terminated copy (malloc) of `length` bytes of `text` without trailing blanks
// and NULs; "" for a null text. Free it with free(). Null only when memory runs out.
char* drv_MakeCSTRING(const char* text, uint32_t length);

// The name of a data type code for messages: "LONG", "CSTRING", ...; "UNKNOWN" for a
// code the runtime does not know.
const char* drv_GetTypeName(int type);

// An entry of the driver settings file, as a number (decimal, or hexadecimal after
// "0x"; the default when missing or not a number) or as text. The text form writes at
// most size - 1 bytes and a NUL into `out` and returns the value's whole length.
int32_t DrvGetProfileInt(const char* section, const char* entry, int32_t default_value);
size_t DrvGetProfileString(const char* section, const char* entry, const char* default_value,
                           char* out, size_t size);

// Errors of a file, set in the thread's error state: the code, the file as the error
// file, and the file error (its code is the keyword or attribute, its text names the
// thing). Field, key and memo numbers are 1-based; a component number is 1-based
// within its key.
void DFSeterror(Drv_FCB* file, int code);
void DFSetFileerror(Drv_FCB* file, int code, const char* keyword);
void DFSetFielderror(Drv_FCB* file, int code, int field, const char* attribute);
void DFSetKeyerror(Drv_FCB* file, int code, int key, const char* attribute);
void DFSetMemoerror(Drv_FCB* file, int code, int memo, const char* attribute);
void DFSetComponentError(Drv_FCB* file, int code, int key, int component,
                         const char* attribute, const char* text);

}  // extern "C"
