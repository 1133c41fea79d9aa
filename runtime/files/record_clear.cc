// CLEAR of a record buffer by its declaration (Vel$CLEAR, drv_services.h).
#include <cfloat>
#include <cstdint>
#include <cstring>

#include "drivers/common/drv_services.h"
#include "runtime/files/record_clear.h"
#include "runtime/core/types.h"

namespace {

// memcpy writes the value byte by byte, so a field at any offset in the record needs no alignment.
template <class T>
void put(char* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// One element of a field: how 0 cleared, 1 highest, -1 lowest.
void clear_element(char* p, const Drv_FLD& f, uint32_t size, int how) {
  using vel::Type;
  const bool high = how > 0, low = how < 0;
  switch (static_cast<Type>(f.type)) {
    // Unsigned types have 0 as their lowest value, so -1 and 0 both write zeros.
    case Type::Byte: put<uint8_t>(p, high ? 0xFF : 0); break;
    case Type::Short: put<int16_t>(p, high ? INT16_MAX : low ? INT16_MIN : 0); break;
    case Type::UShort: put<uint16_t>(p, high ? 0xFFFF : 0); break;
    case Type::Date: case Type::Time: case Type::Long:
      put<int32_t>(p, high ? INT32_MAX : low ? INT32_MIN : 0);
      break;
    case Type::ULong: put<uint32_t>(p, high ? UINT32_MAX : 0); break;
    // The lowest float is the most negative finite value, not an infinity; 0 gives +0.0.
    case Type::SReal: case Type::BFloat4: put<float>(p, high ? FLT_MAX : low ? -FLT_MAX : 0.0f); break;
    case Type::Real: case Type::BFloat8: put<double>(p, high ? DBL_MAX : low ? -DBL_MAX : 0.0); break;
    case Type::Decimal: case Type::PDecimal:
      if (how == 0) {
        std::memset(p, 0, size);  // +0: sign half-byte 0, digits 0
      } else {
        // Size 3, how 1 gives 09 99 99; how -1 gives F9 99 99: the same nine digits with a
        // different sign half-byte.
        std::memset(p, 0x99, size);  // all nines; the first half-byte is the sign
        p[0] = static_cast<char>(high ? 0x09 : 0xF9);
      }
      break;
    case Type::String: case Type::AString:
      // Cleared STRING is blanks, lowest is zero bytes and highest is 0xFF bytes, each over the
      // whole element.
      std::memset(p, high ? 0xFF : low ? 0 : ' ', size);
      break;
    case Type::CString:
      std::memset(p, high ? 0xFF : 0, size);
      // The last byte stays a terminator even for the highest value: size 4, how 1 gives FF FF FF
      // 00.
      p[size - 1] = 0;
      break;
    case Type::PString:
      std::memset(p, high ? 0xFF : 0, size);
      // The first byte holds the length: size 5, how 1 gives 04 FF FF FF FF, and how 0 or -1 gives
      // length 0 with zero bytes.
      p[0] = static_cast<char>(high ? size - 1 : 0);
      break;
    default:
      break;  // GROUP: its members are cleared one by one; MEMO and BLOB live elsewhere
  }
}

}  // namespace

// An array is cleared element by element at f.size / elements apart: size 30 with 3 elements
// clears 10 bytes at +0, +10 and +20. elements 0 counts as 1, and a zero element size writes
// nothing.
void vel::files::clear_field_value(const Drv_FLD& f, char* record, int how) {
  if (f.type == static_cast<uint8_t>(vel::Type::Group)) return;
  const uint32_t elements = f.elements ? f.elements : 1;
  const uint32_t size = f.size / elements;
  if (size == 0) return;
  for (uint32_t e = 0; e < elements; ++e) clear_element(record + f.offset + e * size, f, size, how);
}

extern "C" void Vel$CLEAR(Drv_FCB* file, int32_t how) {
  // Without a record buffer nothing is cleared, not even memos or NULL indicators.
  if (!file || !file->record) return;
  for (uint16_t i = 0; i < file->field_count; ++i) {
    const Drv_FLD& f = file->fields[i];
    if (f.attributes & kFldOverlay) continue;
    // A field that would run past the buffer is skipped, not cut short: offset 90, size 20 in a
    // 100-byte record is left as it was.
    if (f.offset + f.size > file->record_length) continue;
    vel::files::clear_field_value(f, file->record, how);
  }
  for (uint16_t m = 0; m < file->memo_count; ++m) {
    Drv_MCB& mcb = file->memos[m];
    // Memos are blanked whatever `how` is: binary memos with zero bytes, others with spaces.
    if (mcb.buffer) std::memset(mcb.buffer, (mcb.attributes & kFldBinary) ? 0 : ' ', mcb.size);
  }
  // Every field's NULL indicator is set to 0 as well.
  if (file->nulls)
    for (uint16_t i = 0; i < file->field_count; ++i) file->nulls[i] = 0;
}
