// The engine's view of a table declaration: fields, keys, the memo and the table's
// attributes. The driver builds it from the runtime's control blocks (driver/
// declaration.h); datutil builds it from a file's own descriptors (descriptors.h).
// Nothing here depends on the runtime's control-block layouts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/types.h"

namespace vel::dat {

struct FieldDef {
  std::string name;       // declared name with its prefix ("KES:NAZIV")
  Type type = Type::String;
  uint32_t offset = 0;    // in the record
  uint32_t size = 0;      // total bytes, all elements
  uint32_t elements = 1;
  uint8_t places = 0;     // DECIMAL
  std::string picture;    // display picture of a STRING, or ""
  uint8_t dim_count = 0;  // the field's own dimensions
  uint16_t dims[4] = {};
  int32_t over = -1;      // 0-based field it is declared over, or -1
  int32_t group = -1;     // 0-based enclosing GROUP, or -1
};

// One key component, located by offset so that components over fields that are not
// stored (declared over another field) still encode.
struct KeyPart {
  Type type = Type::String;
  uint32_t offset = 0;
  uint32_t length = 0;
  bool descending = false;
  int32_t field = -1;     // 0-based index into Schema::fields, -1 when unknown
};

struct KeyDef {
  std::string name;        // declared name with its prefix
  std::string external;    // second name, or ""
  std::vector<KeyPart> parts;  // empty for a dynamic index not yet given components
  bool duplicates = false;
  bool no_case = false;
  bool exclude_nulls = false;  // records whose components are all null get no entry
  bool index = false;      // built on demand, not maintained
  bool stored() const { return !parts.empty(); }
  uint32_t length() const {
    uint32_t n = 0;
    for (const auto& p : parts) n += p.length;
    return n;
  }
};

struct MemoDef {
  std::string name;        // declared name with its prefix
  uint32_t size = 0;
  bool binary = false;
};

struct Schema {
  std::vector<FieldDef> fields;
  std::vector<KeyDef> keys;
  bool has_memo = false;
  MemoDef memo;
  uint32_t record_length = 0;
  bool reclaim = false;
  bool encrypt = false;
  bool oem = false;
  std::string owner;       // owner password, "" for none
};

}  // namespace vel::dat
