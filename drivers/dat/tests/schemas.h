// Declarations used by several tests.
#pragma once
#include "drivers/dat/schema.h"

namespace vel::dat::testing {

inline FieldDef field(const char* name, Type t, uint32_t offset, uint32_t size, uint8_t places = 0) {
  FieldDef f;
  f.name = name;
  f.type = t;
  f.offset = offset;
  f.size = size;
  f.places = places;
  return f;
}

inline KeyPart part(const Schema& s, int field, bool descending = false) {
  KeyPart p;
  p.type = s.fields[field].type;
  p.offset = s.fields[field].offset;
  p.length = s.fields[field].size;
  p.descending = descending;
  p.field = field;
  return p;
}

// TST:ID LONG, TST:NAME STRING(10), TST:AMT DECIMAL(5 bytes, 2 places); key
// TST:K_ID on TST:ID, unique.
inline Schema three_fields() {
  Schema s;
  s.fields = {field("TST:ID", Type::Long, 0, 4), field("TST:NAME", Type::String, 4, 10),
              field("TST:AMT", Type::Decimal, 14, 5, 2)};
  s.record_length = 19;
  KeyDef k;
  k.name = "TST:K_ID";
  k.parts = {part(s, 0)};
  s.keys = {k};
  return s;
}

// A LONG id (unique key), a STRING(30) name, a LONG day; key 2 on (name without case,
// day descending) with duplicates; a memo of 600 bytes.
inline Schema two_keys(bool memo = true) {
  Schema s;
  s.fields = {field("MOD:ID", Type::Long, 0, 4), field("MOD:NAME", Type::String, 4, 30),
              field("MOD:DAY", Type::Long, 34, 4)};
  s.record_length = 38;
  KeyDef id;
  id.name = "MOD:BY_ID";
  id.parts = {part(s, 0)};
  KeyDef name;
  name.name = "MOD:BY_NAME";
  name.duplicates = true;
  name.no_case = true;
  name.parts = {part(s, 1), part(s, 2, true)};
  s.keys = {id, name};
  if (memo) {
    s.has_memo = true;
    s.memo.name = "MOD:NOTE";
    s.memo.size = 600;
  }
  return s;
}

}  // namespace vel::dat::testing
