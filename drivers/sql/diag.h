// The error state of a file (or of one connection attempt) and the cleaning of
// server messages.
//
// After every ODBC call the call layer (call.h) collects the diagnostic records of a
// failed or warning call here: the SQLSTATE of the first record (or "r=%d" with the
// return code when the driver gave none), the native error of the last record, and
// every record's text, each followed by "\r\n". A failure also goes to the thread's
// file error (Vel$setfileerror) with the message cleaned of its bracketed vendor
// prefixes. The state is reset before each operation.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vel::sql {

struct DiagState {
  int status = 0;        // 0; 2 still executing; 99 data needed; 90 or another code
  char sqlstate[16] = "";  // first record's SQLSTATE, or "r=%d"
  int32_t native = 0;    // native error of the last record
  std::string message;   // all records as the driver wrote them, each + "\r\n"
  std::string first;     // the first record's text (the busy rule compares it)

  void reset();
  // A failure is recorded (the operation fails).
  bool failed() const { return status != 0 && status != 2 && status != 99; }
  bool state_is(std::string_view s) const { return s == sqlstate; }
  // The message without bracketed vendor prefixes.
  std::string cleaned() const;
};

// Removes every "[...]" part (a "[" to the next "]", both included); an unmatched "["
// ends the cleaning and the rest stays as it is.
std::string clean_message(std::string_view raw);

}  // namespace vel::sql
