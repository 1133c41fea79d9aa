#include "drivers/sql/call.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "drivers/common/drv_trace.h"
#include "drivers/sql/odbc_api.h"
#include "runtime/core/error.h"
#include "runtime/core/thread.h"

namespace vel::sql {
namespace {

struct Busy {
  std::atomic<int> mode{3};
  std::atomic<int> retries{20};
  std::mutex m;
  std::string message = BusySettings{}.message;
};

Busy& busy() {
  static Busy* b = new Busy;
  return *b;
}

bool is_busy_error(const DiagState& d) {
  if (!d.failed() || !d.state_is("S1000")) return false;
  Busy& b = busy();
  std::lock_guard lock(b.m);
  std::string_view first = d.first;
  return first == b.message;
}

std::string handle_text(const Handles& h) {
  const void* p = h.stmt ? h.stmt : h.dbc ? h.dbc : h.env;
  char buf[48];
  std::snprintf(buf, sizeof buf, " %s %p", handle_kind(h), p);
  return buf;
}

// Reads the diagnostic records of the call (steps 5 and 6 of collecting).
void read_records(const OdbcApi* api, const Handles& h, SQLRETURN r, DiagState* d) {
  bool first = true;
  for (int guard = 0; guard < 64; ++guard) {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLCHAR text[513] = {0};
    SQLSMALLINT length = 0;
    const SQLRETURN e =
        api->SQLError(h.env, h.dbc, h.stmt, state, &native, text, sizeof text - 1, &length);
    if (e != SQL_SUCCESS && e != SQL_SUCCESS_WITH_INFO) break;
    const size_t n = std::strlen(reinterpret_cast<char*>(text));
    if (first) {
      std::snprintf(d->sqlstate, sizeof d->sqlstate, "%s", reinterpret_cast<char*>(state));
      d->first.assign(reinterpret_cast<char*>(text), n);
      first = false;
    }
    d->native = native;
    d->message.append(reinterpret_cast<char*>(text), n);
    d->message += "\r\n";
  }
  if (first || std::strcmp(d->sqlstate, "00000") == 0 || d->sqlstate[0] == '\0')
    std::snprintf(d->sqlstate, sizeof d->sqlstate, "r=%d", static_cast<int>(r));
}

// Collects the outcome of one call. Returns true when diagnostics were read (a
// warning or a failure), so that the caller traces them.
bool collect(const CallContext& ctx, const Handles& h, SQLRETURN r) {
  DiagState* d = ctx.diag;
  if (d->status == SQL_STILL_EXECUTING) d->status = 0;
  if ((r == SQL_STILL_EXECUTING || r == SQL_NEED_DATA) && !d->failed()) {
    d->status = r;
    return false;
  }
  if (r == SQL_SUCCESS || r == SQL_NO_DATA || d->failed()) return false;
  if (r != SQL_SUCCESS_WITH_INFO) d->status = kDriverError;
  d->message.clear();
  d->first.clear();
  d->native = 0;
  if (const OdbcApi* api = odbc()) read_records(api, h, r, d);
  if (ctx.guard && d->failed() && d->sqlstate[0] == '0' && d->sqlstate[1] == '8')
    ctx.guard->broken.store(true, std::memory_order_relaxed);
  if (d->failed() && ctx.set_file_error) Vel$setfileerror(d->sqlstate, d->cleaned().c_str());
  return true;
}

void trace_diagnostics(TraceFile* trace, SQLRETURN r, const DiagState& d) {
  std::string line = r == SQL_SUCCESS_WITH_INFO ? "Warning: " : "Error Occurred: ";
  line += d.sqlstate;
  line += ' ';
  std::string text = d.message;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  line += text;
  trace->Write(line);
}

}  // namespace

BusySettings busy_settings() {
  Busy& b = busy();
  BusySettings s;
  s.mode = b.mode.load();
  s.retries = b.retries.load();
  std::lock_guard lock(b.m);
  s.message = b.message;
  return s;
}

void set_busy_settings(const BusySettings& s) {
  Busy& b = busy();
  b.mode.store(s.mode);
  b.retries.store(s.retries);
  std::lock_guard lock(b.m);
  b.message = s.message;
}

const char* handle_kind(const Handles& h) {
  return h.stmt ? "Statement" : h.dbc ? "Connection" : "Environment";
}

SQLRETURN odbc_call_raw(const CallContext& ctx, std::string_view text, std::string_view detail,
                        const Handles& h, SQLRETURN (*fn)(void*), void* arg) {
  TraceFile* trace = ctx.trace;
  if (trace) {
    std::string line(text);
    line += handle_text(h);
    if (!detail.empty()) {
      line += " for ";
      line += detail;
    }
    trace->Start(line);
  }
  Busy& b = busy();
  const int mode = b.mode.load(std::memory_order_relaxed);
  const int retries = b.retries.load(std::memory_order_relaxed);
  // Every call on a connection holds its lock, whatever the mode: a connection shared
  // by threads must never see two calls at once (PostgreSQL's session state breaks,
  // SQLite's ODBC driver gives no busy error to retry on). Mode 4 thus costs nothing
  // more; modes 1 to 3 keep their other meanings.
  const bool lock = ctx.guard != nullptr;
  SQLRETURN r = SQL_SUCCESS;
  bool traced_diag = false;
  std::unique_ptr<DiagState> busy_failure;  // the failure a repetition answers
  for (int attempt = 1;; ++attempt) {
    if (attempt > 1 && trace) trace->Add(".");
    if (lock) ctx.guard->lock.lock();
    r = fn(arg);
    if (lock) ctx.guard->lock.unlock();
    traced_diag = collect(ctx, h, r);
    if (r == SQL_STILL_EXECUTING) {
      Vel$YIELD();
      continue;
    }
    if (mode == 3 && attempt < retries && is_busy_error(*ctx.diag)) {
      busy_failure = std::make_unique<DiagState>(*ctx.diag);
      ctx.diag->status = 0;  // the repetition gets a fresh outcome
      Vel$YIELD();
      continue;
    }
    // A repeated fetch after a failure finds "no data": the failure stands.
    if (busy_failure && r == SQL_NO_DATA) {
      *ctx.diag = *busy_failure;
      r = SQL_ERROR;
      traced_diag = true;
    }
    break;
  }
  if (trace) {
    trace->EndTime();
    if (traced_diag) trace_diagnostics(trace, r, *ctx.diag);
  }
  return r;
}

}  // namespace vel::sql
