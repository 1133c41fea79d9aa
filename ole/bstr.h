// Automation strings (BSTR): UTF-16 text with its length in front.
//
// A BSTR points at the first character; the 4 bytes before it hold the length in
// bytes, and a NUL character follows the text (which may itself hold NULs). Only
// the functions here allocate and free them; a null BSTR is the empty string to
// every reader. The 8-bit side of the runtime is Windows-1250 (the "ANSI code
// page" of this system).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ole/com.h"

namespace vel::ole {

// Strings allocated and not yet freed (tests check that tear-down frees them all).
int64_t live_bstrs();

// UTF-16 of Windows-1250 text and back (a character without a Windows-1250 form
// becomes "?"; a lone surrogate too).
std::u16string ansi_to_utf16(std::string_view text);
std::string utf16_to_ansi(std::u16string_view text);

// A new BSTR holding the text (ANSI or UTF-16); null when memory runs out.
BSTR bstr_from_ansi(std::string_view text);
BSTR bstr_from_utf16(std::u16string_view text);
std::u16string_view bstr_view(BSTR s);  // empty for null
std::string bstr_to_ansi(BSTR s);

}  // namespace vel::ole

extern "C" {
// NUL-terminated text (null gives null).
vel::ole::BSTR SysAllocString(const vel::ole::OLECHAR* text);
// `length` characters from text (null text: that many zero characters).
vel::ole::BSTR SysAllocStringLen(const vel::ole::OLECHAR* text, uint32_t length);
// `length` bytes (an odd count is kept: the byte length is what is stored).
vel::ole::BSTR SysAllocStringByteLen(const char* bytes, uint32_t length);
// Replaces *s with a copy of text; 0 when memory runs out (*s unchanged), else 1.
int32_t SysReAllocString(vel::ole::BSTR* s, const vel::ole::OLECHAR* text);
void SysFreeString(vel::ole::BSTR s);
uint32_t SysStringLen(vel::ole::BSTR s);      // characters
uint32_t SysStringByteLen(vel::ole::BSTR s);  // bytes
}
