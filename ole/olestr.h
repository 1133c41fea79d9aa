// VewOleStr: an automation string (BSTR) held for the runtime, with its 8-bit
// (Windows-1250) copy made on demand.
//
// The object owns both strings. The 8-bit copy is made the first time it is asked
// for and reused until the text changes. The runtime's dynamic strings are
// std::string here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "ole/com.h"

class VewOleStr {
 public:
  VewOleStr() = default;
  // 8-bit text of `length` bytes (-1: up to its NUL), as setcstr.
  VewOleStr(const char* text, int32_t length);
  // UTF-16 text of `length` characters (-1: up to its NUL).
  VewOleStr(const char16_t* text, int32_t length);
  explicit VewOleStr(const std::string& text);
  VewOleStr(const VewOleStr& other);
  VewOleStr& operator=(const VewOleStr& other);
  ~VewOleStr();

  // Replaces the text with the 8-bit text converted to UTF-16 (a BSTR of exactly
  // the converted length); a null text leaves the object empty.
  void setcstr(const char* text, int32_t length = -1);
  // UTF-16 characters, 0 when empty.
  int32_t length() const;
  // The 8-bit text, NUL terminated ("" when empty); valid until the text changes
  // or the object goes.
  operator const char*();
  // Appends the 8-bit text to `out`, leaving out one trailing NUL character when
  // the text ends in one.
  void get(std::string* out);
  vel::ole::BSTR bstr() const { return wide_; }

 private:
  void free_all();
  vel::ole::BSTR wide_ = nullptr;
  char* narrow_ = nullptr;
  size_t narrow_length_ = 0;
};
