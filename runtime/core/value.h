// Typed access to fields in record buffers and bound variables.
//
// A FieldRef says where a value of a runtime type lives. Queues, the expression
// evaluator, the view engine and the drivers read, write and compare values through
// these helpers, so that every layer agrees on what a BYTE, a DECIMAL or a CSTRING
// holds and how two of them order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/decimal.h"
#include "runtime/core/types.h"

namespace vel {

// The bytes a type occupies: BYTE 1; SHORT, USHORT 2; LONG, ULONG, DATE, TIME, SREAL
// 4; REAL 8; BFLOAT4 and BFLOAT8 hold IEEE reals too (a float when declared with 4
// bytes, a double with 8); DECIMAL and PDECIMAL `size`; the text kinds, GROUP and
// BLOB `size`. A field need not be aligned.
struct FieldRef {
  Type type = Type::Long;
  void* address = nullptr;
  uint32_t size = 0;    // bytes of the field (for strings: the declared length)
  uint8_t places = 0;   // DECIMAL and PDECIMAL: digits after the point
};

// True for the string kinds (STRING, CSTRING, PSTRING, AString, MEMO) and GROUP.
// MEMO and GROUP behave as blank-padded STRINGs; a BLOB is plain bytes (zero
// padded, compared bytewise) and neither text nor numeric.
bool is_text_type(Type t);
// True for the numeric kinds, DATE and TIME included.
bool is_numeric_type(Type t);

// Reads a numeric field as an exact decimal (DATE and TIME as their numbers; REAL as
// its nearest 15-digit decimal, SREAL as the shortest decimal that reads back as the
// same float; a text field as Decimal::parse_scientific of its clipped text, 0 when
// unreadable). A null address reads as 0 (and "" for load_text).
Decimal load_decimal(const FieldRef& f);
double load_real(const FieldRef& f);
int64_t load_long(const FieldRef& f);  // truncated toward zero
// The text of a field: strings as they hold (STRING unclipped), numbers written out
// plainly (Decimal::to_chars of the value with its places; REAL with up to 15
// significant digits, no trailing zeros).
std::string load_text(const FieldRef& f);

// Stores a value, converting to the field's type: integers saturate at their range
// and round half away from zero from fractions (BYTE 300 stores 255, -1 stores 0);
// SREAL saturates at the float range; DECIMAL rounds to its places; text fields
// receive the number's plain text, padded as the kind requires. A value that does
// not fit (a DECIMAL too wide, a number's text longer than the text field, a NaN for
// an integer or DECIMAL) returns false and leaves the field unchanged.
bool store_decimal(const FieldRef& f, const Decimal& v);
bool store_real(const FieldRef& f, double v);
bool store_long(const FieldRef& f, int64_t v);
// Text into a field: text kinds take it as it is (cut to fit, padded); numeric kinds
// take Decimal::parse_scientific of it, REAL kinds also any double's text (false
// when unreadable, field unchanged).
bool store_text(const FieldRef& f, std::string_view text);

// Clears a field the way CLEAR does: numbers 0, STRING blanks, CSTRING and PSTRING
// empty (all bytes 0), GROUP and MEMO blanks, BLOB zeros.
void clear_field(const FieldRef& f);
// True when a field holds its cleared value (the NULL test of keys and drivers):
// numbers 0 (a negative-zero DECIMAL and -0.0 too), STRING and GROUP all blanks,
// CSTRING and PSTRING empty text.
bool is_cleared(const FieldRef& f);

// Orders two values of one field declaration (same type, size and places): numbers
// numerically (a NaN REAL before every number), text bytewise as blank-padded
// Windows-1250, optionally without case (Windows-1250 aware, compare_text).
// Returns <0, 0, >0; a total order, safe for sorting.
int compare_field(const FieldRef& a, const void* b_address, bool ignore_case = false);

}  // namespace vel
