// The runtime's data type codes and the small value types every layer shares.
//
// The codes are the runtime's numbering: they appear in field descriptors
// (Drv_FLD), in the drivers' published type lists and in table declarations.
#pragma once
#include <cstdint>

namespace vel {

enum class Type : uint8_t {
  Byte = 1,      // unsigned 8-bit
  Short = 2,     // signed 16-bit
  UShort = 3,    // unsigned 16-bit
  Date = 4,      // day number, LONG (see date.h)
  Time = 5,      // hundredths of a second since midnight plus one, LONG
  Long = 6,      // signed 32-bit
  ULong = 7,     // unsigned 32-bit
  SReal = 8,     // 4-byte IEEE float
  Real = 9,      // 8-byte IEEE double
  Decimal = 10,  // packed decimal (decimal.h)
  PDecimal = 11, // packed decimal, second kind (same bytes, NUMERIC on SQL)
  BFloat4 = 13,  // legacy 4-byte real, handled as Real
  BFloat8 = 14,  // legacy 8-byte real, handled as Real
  String = 18,   // fixed length, blank padded
  CString = 19,  // NUL terminated within its size
  PString = 20,  // length byte, then the text
  Memo = 21,
  Group = 22,    // the bytes of its members
  Blob = 24,
  AString = 27,  // further character type, treated as CHAR
};

// Day numbers: day 1 is 28 December 1800, so 4 is 1 January 1801; 0 means no date.
using DayNumber = int32_t;
// Times: hundredths of a second since midnight plus one (1 is 00:00:00.00,
// 8640000 is 23:59:59.99); 0 means no time.
using ClockTime = int32_t;

}  // namespace vel
