// What the three drivers publish in their registration records, byte for byte.
//
// The capability flags and bytes mean something to the runtime's design tools only;
// a driver publishes them unchanged. The operation lists are byte strings: one count
// byte, that many operation codes (the operations the driver accepts, in this order),
// one count byte and that many data-type codes (the types it can store).
//
// The SQL builds (VelMSS, VelODB) share one set, the flat-file driver (VelDAT) has
// its own. The tests check every byte against the record layout.
#pragma once
#include <cstdint>

#include "drivers/common/drv.h"

namespace vel::drv {

inline constexpr uint32_t kSqlCapFlags = 0x076DEFB7u;
inline constexpr uint8_t kSqlCapBytes[28] = {
    0x00, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFE, 0xFF, 0xFF,
    0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0xFF, 0xFF, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
inline constexpr uint8_t kSqlOperations[] = {
    65,
    1, 4, 80, 5, 3, 6, 52, 7, 8, 10, 11, 12, 57, 13, 15, 16, 72, 86, 18, 19, 20, 21,
    22, 23, 24, 68, 25, 26, 61, 62, 31, 30, 32, 33, 66, 67, 36, 37, 64, 40, 60, 41, 42,
    44, 45, 69, 96, 97, 70, 71, 85, 48, 49, 50, 58, 75, 76, 77, 78, 79, 88, 98, 99, 102,
    103,
    15,
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 18, 19, 27, 22};

inline constexpr uint32_t kDatCapFlags = 0x04BCE79Fu;
inline constexpr uint8_t kDatCapBytes[28] = {
    0x00, 0xFF, 0x00, 0xFE, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFE, 0x00, 0x00,
    0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
inline constexpr uint8_t kDatOperations[] = {
    67,
    1, 4, 2, 5, 3, 6, 52, 14, 7, 8, 9, 10, 11, 12, 57, 13, 29, 15, 16, 17, 72, 86, 18,
    19, 20, 21, 22, 23, 24, 65, 25, 26, 27, 28, 61, 62, 31, 30, 54, 32, 33, 66, 67, 36,
    37, 38, 63, 64, 40, 60, 41, 42, 43, 44, 47, 45, 46, 71, 85, 48, 49, 56, 50, 58, 98,
    99, 102,
    9,
    1, 2, 6, 9, 10, 18, 21, 22, 24};

// True when the operation list `ops` (the layout above) names `op`.
constexpr bool lists_operation(const uint8_t* ops, int op) {
  for (int i = 1; i <= ops[0]; ++i)
    if (ops[i] == op) return true;
  return false;
}
// True when the operation list names the data type `type`.
constexpr bool lists_type(const uint8_t* ops, int type) {
  const uint8_t* types = ops + 1 + ops[0];
  for (int i = 1; i <= types[0]; ++i)
    if (types[i] == type) return true;
  return false;
}

// The texts of a registration record (each cut to its field, NUL padded).
struct RegTexts {
  const char* name;
  const char* companion;
  const char* notice;
  const char* description;
  const char* setup;
};

// Builds a registration record at compile time, so a driver can write
//   extern "C" constinit const DrvReg V21$DrvReg = vel::drv::make_registration(
//       {"Velmora", "VelDATX.DLL", "...", "Velmora 2.1", "VelDATS.DLL"}, VELMORA,
//       kDatCapFlags, kDatCapBytes, 0, sizeof(KeyExt), sizeof(MemoExt), sizeof(State),
//       kDatOperations);
constexpr DrvReg make_registration(const RegTexts& t, DrvEntry entry, uint32_t flags,
                                   const uint8_t (&caps)[28], uint32_t field_ext_size,
                                   uint32_t key_ext_size, uint32_t memo_ext_size,
                                   uint32_t state_size, const uint8_t* operations,
                                   DrvFactory factory = nullptr) {
  DrvReg r{};
  auto put = [](char* field, int size, const char* text) {
    for (int i = 0; text && text[i] && i < size - 1; ++i) field[i] = text[i];
  };
  put(r.name, sizeof r.name, t.name);
  put(r.companion, sizeof r.companion, t.companion);
  put(r.notice, sizeof r.notice, t.notice);
  put(r.description, sizeof r.description, t.description);
  put(r.setup, sizeof r.setup, t.setup);
  r.entry = entry;
  r.flags = flags;
  for (int i = 0; i < 28; ++i) r.caps[i] = caps[i];
  r.field_ext_size = field_ext_size;
  r.key_ext_size = key_ext_size;
  r.memo_ext_size = memo_ext_size;
  r.state_size = state_size;
  r.operations = operations;
  r.factory = factory;
  return r;
}

}  // namespace vel::drv
