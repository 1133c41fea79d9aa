/*
 * Opens an ODBC connection for a file by building connection strings and trying logins until one
 * succeeds. open_connection makes an Attempt holding the environment, the request and the ODBC
 * function table. Attempt::login allocates a handle, sets the MARS and integrated-security
 * options, and calls SQLDriverConnect without prompting. When the variant chooses the driver, each
 * candidate is tried with its own tuned string. Otherwise one string is tried, and tried once more
 * when allowed. req.diag is reset between steps so it ends holding the last failure.
 */
#include "drivers/sql/connection.h"

#include <cstring>
#include <thread>

#include "drivers/common/drv_trace.h"
#include "drivers/sql/connect_options.h"
#include "drivers/sql/connect_string.h"
#include "drivers/sql/environment.h"
#include "drivers/sql/odbc_api.h"
#include "runtime/core/error.h"

namespace vel::sql {
namespace {

constexpr size_t kCompletedSize = 1024;

// Lives only inside open_connection, so its references to the environment and request stay valid
// for every login.
struct Attempt {
  Environment& env;
  const ConnectRequest& req;
  const OdbcApi* api;

  CallContext context(Connection* c) const {
    return CallContext{req.diag, req.trace, c ? &c->guard : nullptr, true};
  }

  bool mars_requested() const { return req.file_switches->flag(Sw::Mars, false); }
  // The same result also makes build_connection_string leave UID and PWD out.
  bool trusted() const {
    return env.variant().trusted_connection && req.file_switches->flag(Sw::TrustedConnection, false);
  }

  // One login with one connection string. Null on failure (the handle is freed).
  std::unique_ptr<Connection> login(const std::string& conn) {
    // Created first so its guard goes into the context of every call this login makes.
    auto c = std::make_unique<Connection>();
    const CallContext ctx = context(c.get());
    SQLHDBC hdbc = nullptr;
    SQLRETURN r = odbc_call(ctx, "Allocating", Handles{env.handle()},
                            [&] { return api->SQLAllocConnect(env.handle(), &hdbc); });
    // A success code without a handle counts as failure too.
    if (!ok(r) || !hdbc) return nullptr;
    c->hdbc = hdbc;
    const Handles h{env.handle(), hdbc, nullptr};
    // Set before SQLDriverConnect, with their return codes ignored.
    if (mars_requested()) set_connect_option(ctx, h, kOptMars, 1);
    if (trusted()) set_connect_option(ctx, h, kOptIntegratedSecurity, 1);
    req.diag->reset();  // refusals of those options are not the login's failure
    if (req.trace) req.trace->Write("Connecting to " + trace_connection_string(conn));
    // Zero-filled so c->completed is an empty string if the driver writes nothing.
    SQLCHAR completed[kCompletedSize] = {0};
    SQLSMALLINT completed_len = 0;
    r = odbc_call(ctx, "Connecting", h, [&] {
      return api->SQLDriverConnect(hdbc, nullptr,
                                   reinterpret_cast<SQLCHAR*>(const_cast<char*>(conn.c_str())),
                                   SQL_NTS, completed, sizeof completed, &completed_len,
                                   SQL_DRIVER_NOPROMPT);
    });
    // Freeing reports into a throwaway DiagState, so req.diag keeps the login's error for the
    // caller and for retry_state.
    if (!ok(r)) {
      DiagState quiet;
      CallContext free_ctx{&quiet, req.trace, nullptr, false};
      odbc_call(free_ctx, "Freeing", h, [&] { return api->SQLFreeConnect(hdbc); });
      return nullptr;
    }
    req.diag->reset();  // a warning of the login is not kept
    c->completed = reinterpret_cast<char*>(completed);
    c->used = conn;
    c->thread = std::this_thread::get_id();
    if (mars_requested()) check_mars(c.get(), h);
    return c;
  }

  // c->mars is true only when the read succeeds and gives 1; a driver that rejects the option
  // counts as MARS off.
  void check_mars(Connection* c, const Handles& h) {
    DiagState quiet;
    CallContext q{&quiet, req.trace, &c->guard, false};
    SQLULEN v = 0;
    const SQLRETURN r = get_connect_option(q, h, kOptMars, &v);
    c->mars = ok(r) && v == 1;
    if (!c->mars && req.trace) req.trace->Write("MARS disabled");
  }

  std::string tuned(std::string conn) {
    const std::string file = env.driver_file_for(conn);
    if (!file.empty()) tune_connection_string(&conn, classify_backend(file, "", "").kind);
    return conn;
  }

  // True only for states IM004 and IM006.
  static bool retry_state(const DiagState& d) {
    const std::string_view s = d.sqlstate;
    return s.size() == 5 && s.substr(0, 4) == "IM00" && (s[4] == '4' || s[4] == '6');
  }
};

}  // namespace

void tune_connection_string(std::string* conn, Backend kind) {
  switch (kind) {
    case Backend::Sqlite:
      add_connection_default(conn, "StepAPI", "1");
      add_connection_default(conn, "Timeout", "5000");
      break;
    case Backend::PostgreSql:
      add_connection_default(conn, "ConnSettings", "SET client_encoding TO 'WIN1250'");
      add_connection_default(conn, "UseDeclareFetch", "1");
      add_connection_default(conn, "Fetch", "1000");
      break;
    default:
      break;
  }
}

std::unique_ptr<Connection> open_connection(Environment& env, const std::string& owner,
                                            const ConnectRequest& req) {
  Attempt a{env, req, odbc()};
  const Variant& v = env.variant();
  const bool trusted = a.trusted();
  // An owner that is already complete skips driver choice and goes through the single-login path
  // with no driver name.
  if (v.chooses_driver && !is_complete_connection_string(v, owner)) {
    if (env.candidates().empty()) {
      req.diag->status = kDriverError;
      std::snprintf(req.diag->sqlstate, sizeof req.diag->sqlstate, "IM002");
      req.diag->message = "Driver Not Installed";
      Vel$setfileerror("IM002", "Driver Not Installed");
      return nullptr;
    }
    for (const std::string& name : env.candidates()) {
      req.diag->reset();
      std::string conn = build_connection_string(v, owner, name, trusted);
      const std::string file = env.driver_file(name);
      // Uses the candidate's own driver file, not the driver_file_for lookup that tuned() makes.
      if (!file.empty()) tune_connection_string(&conn, classify_backend(file, "", "").kind);
      if (auto c = a.login(conn)) return c;
    }
    return nullptr;
  }
  // The driver name is ignored here; the string is tuned once and reused by the retry.
  const std::string conn = a.tuned(build_connection_string(v, owner, "", trusted));
  req.diag->reset();
  if (auto c = a.login(conn)) return c;
  if (v.login_retry && Attempt::retry_state(*req.diag)) {
    req.diag->reset();
    return a.login(conn);
  }
  return nullptr;
}

}  // namespace vel::sql
