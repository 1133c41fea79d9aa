// Key values: the components of a key encoded from a record so that an unsigned byte
// comparison of two values orders them as the key orders their records.
//
//   BYTE           the byte
//   SHORT, LONG    big-endian with the sign bit inverted (LONG -1 is 7F FF FF FF)
//   REAL           big-endian; sign bit clear: sign bit set; sign bit set: all inverted
//   DECIMAL        negative (top bit of the first byte): every byte inverted;
//                  otherwise the first byte with its top bit set
//   STRING, GROUP  the text as the file stores it, upper case for a case-insensitive key
//                  (Vel$isfupper), then the runtime's collation weights (Vel$isfconvert,
//                  or Vel$isfoemconvert for a table with the OEM attribute, whose text is
//                  stored in code page 852): byte order is alphabetical order
//                  (C < Č < Ć < D < Đ, S < Š, Z < Ž)
//   other types    the bytes as stored
// A descending component has all its encoded bytes inverted, which reverses its order
// and keeps the byte comparison of the whole value.
#pragma once
#include <cstdint>

#include "drivers/dat/layout.h"

namespace vel::dat {

// Writes key.key_length bytes to out. `record` holds the text as the file stores it:
// code page 1250, or 852 for an OEM table (key.oem). Made from the stored bytes, the
// key a BUILD makes from a record read back equals the one made when the record was
// written, also for characters code page 852 lacks; Table::encode() converts a
// program's record first.
void encode_key(const KeyLayout& key, const uint8_t* record, uint8_t* out);

// True when every component of the record is null for the key: zero for the numeric
// kinds, 0.0 for REAL, all blanks for STRING and GROUP. A key that excludes nulls
// has no entry for such a record.
bool key_is_null(const KeyLayout& key, const uint8_t* record);

}  // namespace vel::dat
