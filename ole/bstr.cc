/*
 * Gives each automation string one malloc block: a 4-byte byte-length prefix, the text, then three
 * zero bytes. Callers get a pointer to the text, and the length is read back from the 4 bytes in
 * front of it, so freeing must step back by the same amount. A global atomic counter goes up on
 * every allocation and down on every non-null free. Conversion between Windows-1250 and UTF-16
 * works character by character through the runtime's code-page tables, and the extern "C" Sys
 * functions are thin wrappers over these helpers.
 */
#include "ole/bstr.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "runtime/core/text.h"

namespace vel::ole {
namespace {

// Relaxed ordering is enough because the value is only a count, read by live_bstrs.
std::atomic<int64_t> g_live{0};

// One block: the byte length, the text, two NUL bytes (and one more for odd byte
// lengths, so the text always ends in a whole NUL character).
BSTR allocate(const void* bytes, uint32_t byte_length) {
  // The cap keeps the block size, prefix plus text plus 3, well inside uint32_t and rejects
  // anything larger with null.
  if (byte_length > 0x7FFFFFF0u) return nullptr;
  // The three extra bytes cover the two NUL bytes plus one for odd lengths. For example, 5 bytes
  // need a 12-byte block: text offsets 5 to 7 are zero, so a whole 2-byte NUL sits at offsets 6
  // and 7.
  char* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + byte_length + 3));
  if (!block) return nullptr;
  std::memcpy(block, &byte_length, sizeof byte_length);
  char* text = block + sizeof(uint32_t);
  // A null source gives that many zero bytes, which is what SysAllocStringLen with null text
  // relies on.
  if (bytes) std::memcpy(text, bytes, byte_length);
  else std::memset(text, 0, byte_length);
  std::memset(text + byte_length, 0, 3);
  g_live.fetch_add(1, std::memory_order_relaxed);
  return reinterpret_cast<BSTR>(text);
}

uint32_t byte_length(BSTR s) {
  uint32_t n = 0;
  // A null string reads as length 0, so every length query accepts null.
  if (s) std::memcpy(&n, reinterpret_cast<char*>(s) - sizeof(uint32_t), sizeof n);
  return n;
}

}  // namespace

int64_t live_bstrs() { return g_live.load(std::memory_order_relaxed); }

std::u16string ansi_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    const char32_t cp = cp1250_to_unicode(c);
    out.push_back(static_cast<char16_t>(cp));  // Windows-1250 lies in the BMP
  }
  return out;
}

std::string utf16_to_ansi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // A valid high-low surrogate pair is joined into one code point. For example, D83D DE00
      // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both units are consumed.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = U'?';
    }
    out.push_back(static_cast<char>(unicode_to_cp1250(cp)));
  }
  return out;
}

BSTR bstr_from_utf16(std::u16string_view text) {
  return allocate(text.data(), static_cast<uint32_t>(text.size() * sizeof(char16_t)));
}

BSTR bstr_from_ansi(std::string_view text) { return bstr_from_utf16(ansi_to_utf16(text)); }

// The length comes from SysStringLen, so embedded NULs are kept and the odd last byte of an odd
// byte length is dropped.
std::u16string_view bstr_view(BSTR s) { return s ? std::u16string_view(s, SysStringLen(s)) : std::u16string_view(); }

std::string bstr_to_ansi(BSTR s) { return utf16_to_ansi(bstr_view(s)); }

}  // namespace vel::ole

using vel::ole::BSTR;
using vel::ole::OLECHAR;

extern "C" {

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return vel::ole::bstr_from_utf16(std::u16string_view(text));
}

BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) {
  // A limit of 0x3FFFFFF0 characters makes at most 0x7FFFFFE0 bytes, so the multiplication cannot
  // overflow and allocate's own cap still holds.
  if (length > 0x3FFFFFF0u) return nullptr;
  return vel::ole::allocate(text, length * static_cast<uint32_t>(sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(const char* bytes, uint32_t length) { return vel::ole::allocate(bytes, length); }

int32_t SysReAllocString(BSTR* s, const OLECHAR* text) {
  // The new copy is made before the old string is freed, so a failed allocation leaves *s
  // untouched. Null text frees *s, stores null and still returns 1.
  if (!s) return 0;
  BSTR fresh = SysAllocString(text);
  if (text && !fresh) return 0;
  SysFreeString(*s);
  *s = fresh;
  return 1;
}

void SysFreeString(BSTR s) {
  if (!s) return;
  vel::ole::g_live.fetch_sub(1, std::memory_order_relaxed);
  std::free(reinterpret_cast<char*>(s) - sizeof(uint32_t));
}

uint32_t SysStringLen(BSTR s) { return vel::ole::byte_length(s) / sizeof(OLECHAR); }
uint32_t SysStringByteLen(BSTR s) { return vel::ole::byte_length(s); }
}
