// Fixed-width text and the Windows-1250 code page.
//
// Runtime text, record buffers and files hold Windows-1250 bytes. Conversion to and
// from Unicode happens only at the edges (screen, PDF, Unicode SQL columns), always
// through the helpers here. The three string kinds of record buffers:
//   STRING  n bytes, blank padded;
//   CSTRING n bytes, NUL terminated, so at most n - 1 usable characters;
//   PSTRING a length byte followed by at most n - 1 characters.
// Positions in SUB and INSTRING are 1-based, as program code writes them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <concepts>
#include <string>
#include <string_view>

namespace vel {

// --- Windows-1250 <-> Unicode -------------------------------------------------------

// Windows-1250 bytes to UTF-8. Unassigned bytes become U+FFFD.
std::string cp1250_to_utf8(std::string_view text);
// UTF-8 to Windows-1250. A character with no Windows-1250 form, and any malformed
// UTF-8 sequence, becomes "?".
std::string utf8_to_cp1250(std::string_view text);
// One byte to its Unicode code point, and back ('?' when there is none).
char32_t cp1250_to_unicode(uint8_t byte);
uint8_t unicode_to_cp1250(char32_t code_point);

// Windows-1250 to code page 852 (the OEM set of flat files) and back, in place.
void cp1250_to_cp852(char* data, size_t size);
void cp852_to_cp1250(char* data, size_t size);

// --- case ------------------------------------------------------------------------------

uint8_t upper_char(uint8_t c);  // Windows-1250 aware: č -> Č, đ -> Đ, ...
uint8_t lower_char(uint8_t c);
void upper_in_place(char* data, size_t size);
void lower_in_place(char* data, size_t size);
std::string upper(std::string_view text);
std::string lower(std::string_view text);

// Byte order of text, optionally without case (comparing upper-case forms). Returns
// <0, 0, >0. A shorter text that is a prefix of the other compares as if blank
// padded, so "AB" equals "AB  " - the way fixed-width STRING fields compare.
int compare_text(std::string_view a, std::string_view b, bool ignore_case = false);

// --- collation -----------------------------------------------------------------------

// The collation weight of a byte: byte order of weights is the alphabetical order
// (Serbian Latin: C < Č < Ć < D < Đ, S < Š, Z < Ž; other accented letters after
// their base letter; upper before lower case of the same letter, letter by letter
// ("Anb" < "ana" < "B"); non-letters first,
// in byte order). Distinct bytes keep distinct weights, so a key made of weights is
// unique exactly when the text is.
uint8_t collation_weight(uint8_t c);
// Replaces each byte by its weight, in place: the form text takes in stored keys.
void to_collation(char* data, size_t size);
// Alphabetical order of two texts, blank padded, optionally without case.
int compare_collated(std::string_view a, std::string_view b, bool ignore_case = false);

// --- the program's string functions ---------------------------------------------------

// CLIP: the text without trailing blanks (and trailing NULs).
std::string_view clip(std::string_view text);
// The result views its argument, so a temporary string cannot be clipped into a view
// that outlives it: keep the string in a variable first, or use clipped().
template <class S>
  requires std::same_as<S, std::string>
std::string_view clip(S&& text) = delete;
// CLIP of a string the caller hands over: the same text, owned.
std::string clipped(std::string text);
// LEFT: leading blanks moved to the end (same length).
std::string left_justify(std::string_view text);
// SUB(text, start, length): length characters from 1-based start, not padded. A
// negative start counts from the end (-1 is the last character); a start before the
// text or a length running past it gives only the characters that exist.
std::string_view sub(std::string_view text, long start, long length);
template <class S>
  requires std::same_as<S, std::string>
std::string_view sub(S&& text, long start, long length) = delete;
// INSTRING(needle, haystack, step, start): the 1-based position of the first match at
// start, start + step, ...; 0 when not found. step defaults to 1.
long instring(std::string_view needle, std::string_view haystack, long step = 1, long start = 1);

// --- fixed-width fields in record buffers ---------------------------------------------

// The text a field holds: STRING as stored (use clip() to drop the padding), CSTRING
// up to its NUL (or its size), PSTRING its counted characters.
std::string_view string_field(const char* field, size_t size);
std::string_view cstring_field(const char* field, size_t size);
std::string_view pstring_field(const char* field, size_t size);
// Store text into a field: cut to fit, STRING padded with blanks, CSTRING NUL
// terminated (the rest zero), PSTRING with its length byte.
void set_string_field(char* field, size_t size, std::string_view text);
void set_cstring_field(char* field, size_t size, std::string_view text);
void set_pstring_field(char* field, size_t size, std::string_view text);

}  // namespace vel

// The runtime's collation services for drivers that store text keys: upper case in
// place (case-insensitive keys), then the collation weights. The OEM variant takes
// text held in code page 852 (tables with the OEM attribute).
extern "C" {
void Vel$isfupper(char* data, uint32_t size);
void Vel$isfconvert(char* data, uint32_t size);
void Vel$isfoemconvert(char* data, uint32_t size);
}
