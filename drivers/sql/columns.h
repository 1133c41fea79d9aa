// The columns and keys of a file, taken from the runtime's descriptors.
//
// Every field of the record becomes a column in record order, except GROUP fields,
// fields declared over others, and memo or blob fields (which are not in the field
// list). A column's SQL name is the external name before " |" (else the field's
// label without its prefix); the attributes after "|" select binding and SQL
// behaviour (ColumnFlag). A key's components refer to columns; its SQL index name
// is its external name before the first "/", and switches after a "/" (HINT, WHERE)
// apply to the key alone.
#pragma once
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/common/drv.h"
#include "drivers/sql/options.h"
#include "runtime/core/types.h"

namespace vel::sql {

enum ColumnFlag : uint16_t {
  kColBinary = 0x0001,       // BINARY: bound as binary data
  kColNoWhere = 0x0002,      // NOWHERE: left out of the row-identifying WHERE
  kColReadOnly = 0x0004,     // READONLY: read, never inserted or updated
  kColWritable = 0x0008,     // WRITABLE
  kColUnicode = 0x0010,      // UNICODE: STRING read and written as UTF-16
  kColZeroNotNull = 0x0020,  // ZERONOTNULL: an empty value is never sent as NULL
  kColCheckForNull = 0x0040, // CHECKFORNULL
  kColWatch = 0x0080,        // WATCH: compared by WATCH
};

// What a field's external name says.
struct FieldAttributes {
  std::string column;        // the name before " |"; "" when not given
  std::string select_name, insert_name, update_name;
  std::string type;          // "TYPE=..." : the column's type in CREATE TABLE
  uint16_t flags = 0;
};
FieldAttributes parse_field_attributes(std::string_view external);

// How a column is bound (binding.cc fills it once the database is known).
struct ColumnBinding {
  SQLSMALLINT c_type = SQL_C_CHAR;
  SQLSMALLINT sql_type = SQL_CHAR;
  SQLULEN column_size = 0;
  SQLSMALLINT digits = 0;
  uint32_t width = 0;        // bytes of one bound value in the row buffers
  bool utf8 = false;         // text converted between Windows-1250 and UTF-8
  bool nts = false;          // zero-terminated on write (SQL_NTS)
};

struct Column {
  uint16_t field = 0;        // 0-based field index
  Type type = Type::Long;
  uint32_t offset = 0;       // in the record buffer
  uint32_t size = 0;
  uint8_t places = 0;
  std::string name;          // used in SELECT lists and WHERE clauses
  std::string insert_name;
  std::string update_name;
  std::string create_type;   // the TYPE attribute, "" when not given
  uint16_t flags = 0;        // ColumnFlag
  SQLSMALLINT server_type = 0;  // the server's type when verified, 0 unknown
  bool nullable = false;        // the server says the column may hold NULLs (verified)
  ColumnBinding bind;
};

struct KeyComponent {
  int column = 0;            // index into the file's columns
  bool descending = false;
};

struct KeyInfo {
  int number = 0;            // 1-based key number; 0 for the primary order "All"
  std::string name;          // the key's SQL index name
  std::vector<KeyComponent> components;
  bool duplicates = false;
  bool primary = false;
  bool optional = false;
  bool index = false;        // an index: built by BUILD, not by CREATE
  SwitchSet switches;        // HINT and WHERE of the key
};

// The columns of a file. Fails (returns false, *why says which field) for a field
// the driver cannot bind.
bool build_columns(const Drv_FCB* fcb, std::vector<Column>* out, std::string* why);
// The file's keys; `columns` as built above. Returns 0, or the key error code (38
// for a GROUP component) with *bad_key and *bad_component (1-based) set.
int build_keys(const Drv_FCB* fcb, const std::vector<Column>& columns, const Variant& variant,
               std::vector<KeyInfo>* keys, int* bad_key, int* bad_component);
// The primary order: the declared primary key, else every column in record order.
KeyInfo primary_order(const std::vector<KeyInfo>& keys, const std::vector<Column>& columns);
// The identifying key's index in `keys` (the primary key, else the first key without
// duplicates; NOPRIMARY skips the primary key, USEPRIMARY takes only it); -1 when
// there is none.
int identifying_key(const std::vector<KeyInfo>& keys, bool no_primary, bool use_primary);

// A name as sent to the server: as declared, upper- or lower-cased (names that begin
// with the server's quote character stay as they are).
std::string server_name(std::string_view name, int name_case, std::string_view quote);

}  // namespace vel::sql
