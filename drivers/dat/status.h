// The outcome of an engine operation: an error number of the runtime's numbering
// (runtime/core/error.h) and, for some errors, a detail text: the key's 1-based
// number for 46, the keyword of a declaration mismatch for 47, the system's message
// for I/O failures. The driver turns it into the thread's error state.
#pragma once
#include <string>
#include <utility>

#include "runtime/core/error.h"  // the error numbers

namespace vel::dat {

struct Status {
  int code = 0;
  std::string detail;

  Status() = default;
  Status(int c) : code(c) {}  // NOLINT: a bare error number converts
  Status(int c, std::string d) : code(c), detail(std::move(d)) {}
  bool ok() const { return code == 0; }
  explicit operator bool() const { return code != 0; }  // true on failure
};

// Evaluates an expression yielding a Status and returns it from the caller on failure.
#define DAT_TRY(expr)                  \
  do {                                 \
    ::vel::dat::Status _st = (expr);   \
    if (!_st.ok()) return _st;         \
  } while (0)

}  // namespace vel::dat
