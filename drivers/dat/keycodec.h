// Key values: the components of a key encoded from a record so that an unsigned byte
// comparison of two values orders them as the key orders their records.
//
//   BYTE           the byte
//   SHORT, LONG    big-endian with the sign bit inverted (LONG -1 is 7F FF FF FF)
//   REAL           big-endian; sign bit clear: sign bit set; sign bit set: all inverted
//   DECIMAL        negative (top bit of the first byte): every byte inverted;
//                  otherwise the first byte with its top bit set
//   STRING, GROUP  the bytes; upper case (Windows-1250 aware) for a case-insensitive key
//   other types    the bytes as stored
// A descending component has all its encoded bytes inverted, which reverses its order
// and keeps the byte comparison of the whole value.
#pragma once
#include <cstdint>

#include "drivers/dat/layout.h"

namespace vel::dat {

// Writes key.key_length bytes to out.
void encode_key(const KeyLayout& key, const uint8_t* record, uint8_t* out);

// True when every component of the record is null for the key: zero for the numeric
// kinds, 0.0 for REAL, all blanks for STRING and GROUP. A key that excludes nulls
// has no entry for such a record.
bool key_is_null(const KeyLayout& key, const uint8_t* record);

}  // namespace vel::dat
