// The ODBC call layer: every call the driver makes into ODBC goes through odbc_call.
//
// For one call the layer
//   1. writes the describing text, the handle kind and value to the trace (when on)
//      and starts timing;
//   2. makes the call under the connection's lock (in every busy-handling mode: two
//      threads never call on one connection at once); repeats it while the driver
//      reports "still executing", and in mode 3 while it fails with SQLSTATE S1000
//      and the busy message, yielding in between, up to the retry count (each
//      repetition writes "." to the trace);
//   3. collects the diagnostics into the caller's DiagState (diag.h) and, for a
//      failure, the thread's file error;
//   4. marks the connection broken when the SQLSTATE is of class 08 (link failure);
//   5. writes the elapsed time, then any diagnostics line ("Warning: " or
//      "Error Occurred: ", the SQLSTATE and the messages).
// It returns the driver's return code. SQL_NO_DATA is not a failure.
#pragma once
#include <sql.h>

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "drivers/sql/diag.h"

class TraceFile;

namespace vel::sql {

// Process-wide busy handling (switches BUSYHANDLING, BUSYMESSAGE, BUSYRETRIES).
struct BusySettings {
  int mode = 3;
  int retries = 20;
  std::string message = "[Microsoft][ODBC SQL Server Driver]Connection is busy with results for another hstmt";
};
BusySettings busy_settings();
void set_busy_settings(const BusySettings& b);

// What the layer knows about a connection: its lock and its health.
struct ConnGuard {
  std::mutex lock;
  std::atomic<bool> broken{false};
};

struct Handles {
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  SQLHSTMT stmt = nullptr;
};

struct CallContext {
  DiagState* diag = nullptr;   // required
  TraceFile* trace = nullptr;  // null: not tracing
  ConnGuard* guard = nullptr;  // null for environment calls
  bool set_file_error = true;  // pass failures to Vel$setfileerror
};

// The kind word of the trace for a set of handles: "Statement", "Connection" or
// "Environment" (the most specific handle present).
const char* handle_kind(const Handles& h);

// `detail` (a statement text) is written after the handle, following " for ".
SQLRETURN odbc_call_raw(const CallContext& ctx, std::string_view text, std::string_view detail,
                        const Handles& h, SQLRETURN (*fn)(void*), void* arg);

template <class F>
SQLRETURN odbc_call(const CallContext& ctx, std::string_view text, const Handles& h, F&& fn) {
  using Fn = std::remove_reference_t<F>;
  return odbc_call_raw(
      ctx, text, {}, h, [](void* p) -> SQLRETURN { return (*static_cast<Fn*>(p))(); },
      const_cast<void*>(static_cast<const void*>(&fn)));
}

template <class F>
SQLRETURN odbc_call_for(const CallContext& ctx, std::string_view text, std::string_view detail,
                        const Handles& h, F&& fn) {
  using Fn = std::remove_reference_t<F>;
  return odbc_call_raw(
      ctx, text, detail, h, [](void* p) -> SQLRETURN { return (*static_cast<Fn*>(p))(); },
      const_cast<void*>(static_cast<const void*>(&fn)));
}

// True for the return codes that mean the call did its work.
inline bool ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

}  // namespace vel::sql
