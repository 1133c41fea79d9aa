/*
 * Holds one BSTR and, after the first request, an 8-bit copy of it. Every path that replaces or
 * drops the BSTR goes through free_all, which also discards the copy, so the copy never outlives
 * the text it came from.
 */
#include "ole/olestr.h"

#include <cstring>
#include <string_view>

#include "ole/bstr.h"

using namespace vel::ole;

namespace {

size_t utf16_length(const char16_t* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

VewOleStr::VewOleStr(const char* text, int32_t length) { setcstr(text, length); }

VewOleStr::VewOleStr(const char16_t* text, int32_t length) {
  if (!text) return;
  const size_t n = length < 0 ? utf16_length(text) : static_cast<size_t>(length);
  // A zero length leaves wide_ null, so empty and null text behave alike: length() gives 0 and the
  // 8-bit form is "".
  if (n > 0) wide_ = bstr_from_utf16(std::u16string_view(text, n));
}

VewOleStr::VewOleStr(const std::string& text) { setcstr(text.data(), static_cast<int32_t>(text.size())); }

VewOleStr::VewOleStr(const VewOleStr& other) {
  // Only the BSTR is copied; the 8-bit copy is rebuilt on demand.
  if (other.wide_) wide_ = SysAllocStringLen(other.wide_, SysStringLen(other.wide_));
}

VewOleStr& VewOleStr::operator=(const VewOleStr& other) {
  if (this != &other) {
    BSTR copy = other.wide_ ? SysAllocStringLen(other.wide_, SysStringLen(other.wide_)) : nullptr;
    free_all();
    wide_ = copy;
  }
  return *this;
}

VewOleStr::~VewOleStr() { free_all(); }

void VewOleStr::free_all() {
  delete[] narrow_;
  narrow_ = nullptr;
  narrow_length_ = 0;
  SysFreeString(wide_);
  wide_ = nullptr;
}

void VewOleStr::setcstr(const char* text, int32_t length) {
  free_all();
  if (!text) return;
  const size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  if (n > 0) wide_ = bstr_from_ansi(std::string_view(text, n));
}

int32_t VewOleStr::length() const { return static_cast<int32_t>(SysStringLen(wide_)); }

VewOleStr::operator const char*() {
  if (!wide_) return "";
  if (!narrow_) {
    const std::string s = bstr_to_ansi(wide_);
    narrow_ = new char[s.size() + 1];
    std::memcpy(narrow_, s.data(), s.size());
    narrow_[s.size()] = '\0';
    // The length is kept because converted text may hold NUL characters, where strlen would stop
    // early.
    narrow_length_ = s.size();
  }
  return narrow_;
}

void VewOleStr::get(std::string* out) {
  if (!out) return;
  const char* text = *this;
  size_t n = narrow_ ? narrow_length_ : 0;
  // For a BSTR "ab" followed by one NUL character, the 8-bit length is 3 and two bytes are
  // appended; NULs before the end are kept.
  if (n > 0 && text[n - 1] == '\0') --n;
  out->append(text, n);
}
