// Conversions between automation types (VariantChangeType) and their text forms.
//
// The rules, which program code and the parameter API rely on:
//   - Numbers to integers round half away from zero, as the runtime's own stores
//     do (2.5 -> 3, -2.5 -> -3); a value outside the target's range, NaN or an
//     infinity is DISP_E_OVERFLOW and leaves the target untouched.
//   - Currency (VT_CY) holds ten-thousandths: text and reals round half away from
//     zero to four places. Text to currency and to integers is read exactly (no
//     detour through a double).
//   - Booleans: VARIANT_TRUE is -1. To text "True"/"False"; from text "true" or
//     "false" (any case) or any number (non-zero is true); as a number -1 or 0.
//   - Dates (VT_DATE): days since 30.12.1899 with the time of day as the fraction;
//     text "dd.mm.yyyy", "dd.mm.yyyy hh:mm:ss" when there is a time, "hh:mm:ss" for a
//     time alone (day 0). Read back: "d.m.yyyy" or "yyyy-mm-dd", each optionally
//     followed by "h:mm" or "h:mm:ss", or a time alone. Years 100 to 9999.
//   - Text is read with blanks around it ignored; "." is the decimal point, an
//     exponent is allowed ("1.5e3"). Reals are written in the shortest form that
//     reads back to the same value ("0.1", "1e+20").
//   - VT_EMPTY converts to 0, "" or false; VT_NULL converts to nothing but itself
//     and VT_EMPTY (DISP_E_TYPEMISMATCH). Objects convert only to VT_DISPATCH and
//     VT_UNKNOWN (through QueryInterface): there is no default-property fetch.
//     Anything else that cannot be converted is DISP_E_TYPEMISMATCH; an unknown
//     target type is DISP_E_BADVARTYPE.
//   - A by-reference source is followed; the result is never by reference.
#pragma once
#include <string>
#include <string_view>

#include "ole/variant.h"

namespace vel::ole {

std::string date_to_text(DATE d);
// False when the text is not a date or time of the forms above (or out of range).
bool text_to_date(std::string_view text, DATE* out);

// A variant as the runtime's 8-bit text (VariantChangeType to VT_BSTR); false when
// it does not convert.
bool variant_to_text(const VARIANT& v, std::string* out);

}  // namespace vel::ole
