/*
 * Implements a per-owner database: a mutex-guarded pool of ODBC connections, the capabilities and
 * back end read at the first connection, the database-level switches, and transactions. acquire
 * reuses what find_free returns or opens a new connection. The first connection that opens
 * successfully runs first_connection, which fixes caps_, backend_ and normal_isolation_ and sets
 * created_; every new connection then gets apply_connection_options. release and the destructor
 * close connections through disconnect, which rolls back an open transaction first.
 * begin_transaction and end_one switch auto-commit and isolation and bump the connection's epoch
 * whenever its cursors may have ended.
 */
#include "drivers/sql/database.h"

#include "drivers/common/drv_trace.h"
#include "drivers/sql/connect_options.h"
#include "drivers/sql/connect_string.h"
#include "drivers/sql/connection.h"
#include "drivers/sql/environment.h"
#include "drivers/sql/info.h"
#include "drivers/sql/odbc_api.h"

namespace vel::sql {

Database::Database(Environment& env, std::string owner) : env_(env), owner_(std::move(owner)) {}

Database::~Database() {
  TraceFile* trace = env_.trace();
  for (auto& c : connections_) disconnect(c.get(), trace);
}

CallContext Database::context(Connection* c, const ConnectRequest& req) const {
  return CallContext{req.diag, req.trace, c ? &c->guard : nullptr, true};
}

// Errors go to a private DiagState, so closing a connection never reports a failure to a file. A
// connection without a handle is skipped.
void Database::disconnect(Connection* c, TraceFile* trace) {
  if (!c->hdbc) return;
  const OdbcApi* api = odbc();
  DiagState quiet;
  CallContext ctx{&quiet, trace, &c->guard, false};
  const Handles h{env_.handle(), c->hdbc, nullptr};
  // Work nobody committed is never committed by going away: it is rolled back, and
  // the driver can then disconnect (it refuses while a transaction is open).
  if (c->in_transaction && !c->broken()) {
    odbc_call(ctx, "Rolling back", h, [&] { return api->SQLTransact(env_.handle(), c->hdbc, SQL_ROLLBACK); });
    c->in_transaction = false;
  }
  odbc_call(ctx, "Disconnecting", h, [&] { return api->SQLDisconnect(c->hdbc); });
  odbc_call(ctx, "Freeing", h, [&] { return api->SQLFreeConnect(c->hdbc); });
  // Clearing the handle makes a later disconnect of the same connection do nothing.
  c->hdbc = nullptr;
}

// Returns the first pooled connection that is not broken, is under the statement limit, was opened
// on the calling thread when busy mode is 2, and matches the request's transaction state. The
// limit is the back end's value when it is 0 or more, else the server's; a limit of 0 means no
// limit. Example: with a limit of 1, a connection with files 1 is skipped and a second file opens
// a new one.
Connection* Database::find_free(const ConnectRequest& req) {
  const bool same_thread_only = busy_settings().mode == 2;
  const int limit = backend_.max_statements >= 0 ? backend_.max_statements : caps_.max_statements;
  for (auto& c : connections_) {
    if (c->broken()) continue;
    if (limit > 0 && c->files >= limit) continue;
    if (same_thread_only && c->thread != std::this_thread::get_id()) continue;
    if (c->in_transaction != req.in_transaction) continue;
    return c.get();
  }
  return nullptr;
}

Connection* Database::acquire(const ConnectRequest& req) {
  // The lock is held across the whole open, so two files asking at once never both run
  // first_connection.
  std::lock_guard lock(m_);
  if (Connection* c = find_free(req)) {
    ++c->files;
    return c;
  }
  std::unique_ptr<Connection> c = open_connection(env_, owner_, req);
  if (!c) return nullptr;
  // Only the first connection that succeeds reads the capabilities. When that step fails, the
  // connection is closed and created_ stays false, so the next acquire tries again.
  if (!created_ && !first_connection(c.get(), req)) {
    disconnect(c.get(), req.trace);
    return nullptr;
  }
  apply_connection_options(c.get(), req);
  c->in_transaction = req.in_transaction;
  c->files = 1;
  connections_.push_back(std::move(c));
  return connections_.back().get();
}

void Database::release(Connection* c) {
  if (!c) return;
  std::lock_guard lock(m_);
  // A connection that still has files, or is not broken, stays in the pool even with zero files,
  // ready for reuse. Only a broken connection whose last file leaves is closed and removed, e.g.
  // files 1 to 0.
  if (--c->files > 0 || !c->broken()) return;
  disconnect(c, env_.trace());
  std::erase_if(connections_, [&](const std::unique_ptr<Connection>& p) { return p.get() == c; });
}

bool Database::first_connection(Connection* c, const ConnectRequest& req) {
  const CallContext ctx = context(c, req);
  const Handles h{env_.handle(), c->hdbc, nullptr};
  read_capabilities(ctx, h, &caps_);
  const OdbcApi* api = odbc();
  SQLUSMALLINT functions[100] = {0};
  {
    DiagState quiet;
    CallContext q{&quiet, req.trace, &c->guard, false};
    // A driver that refuses SQLGetFunctions does not fail the connection, because this call
    // reports into a quiet DiagState.
    odbc_call(q, "Getting Functions for", h,
              [&] { return api->SQLGetFunctions(c->hdbc, SQL_API_ALL_FUNCTIONS, functions); });
  }
  backend_ = classify_backend(caps_.driver_file, caps_.dbms_version, caps_.driver_version);
  // A back end marked too old fails the connection with status 37 before created_ is set.
  if (backend_.access_too_old) {
    req.diag->status = 37;
    return false;
  }
  // Each step overrides the one before: the server's isolation, else 1 for SQL Anywhere and 2
  // otherwise; then the back end's own level; then the ISOLATIONLEVEL switch.
  normal_isolation_ = caps_.isolation ? caps_.isolation
                                      : (backend_.kind == Backend::SqlAnywhere ? 1 : 2);
  if (backend_.normal_isolation) normal_isolation_ = backend_.normal_isolation;
  if (switches_.has(Sw::IsolationLevel)) {
    normal_isolation_ = static_cast<int>(switches_.number(Sw::IsolationLevel, normal_isolation_));
  }
  if (env_.variant().backend_trace && req.trace) {
    const char* name = backend_name(backend_.kind);
    if (backend_.kind != Backend::MySql) {
      req.trace->Write(*name ? std::string("Known Backend Detected: ") + name
                             : std::string("Unknown Backend"));
    }
    const int limit = backend_.max_statements >= 0 ? backend_.max_statements : caps_.max_statements;
    req.trace->Write("Maximum Statements per connection is " + std::to_string(limit));
  }
  created_ = true;
  return true;
}

void Database::apply_connection_options(Connection* c, const ConnectRequest& req) {
  DiagState quiet;  // an option the driver refuses is not the file's failure
  CallContext ctx{&quiet, req.trace, &c->guard, false};
  const Handles h{env_.handle(), c->hdbc, nullptr};
  // Only on servers with transactions: a transaction connection gets auto-commit off and the
  // transaction isolation, and any other gets auto-commit on and the normal isolation.
  if (has_transactions()) {
    set_connect_option(ctx, h, kOptAutoCommit, req.in_transaction ? 0 : 1);
    set_connect_option(ctx, h, kOptIsolation,
                       static_cast<SQLULEN>(req.in_transaction ? txn_isolation_ : normal_isolation_));
  }
  // A connection string of the owner's own that sets no client encoding still must
  // not let text cross in another code page.
  bool settings = false;
  // Reads whether the connection string set ConnSettings; only a PostgreSQL connection without it
  // gets the encoding command.
  connection_value(c->used, "ConnSettings", &settings);
  if (backend_.kind == Backend::PostgreSql && !settings)
    execute_on_connection(ctx, h, "SET client_encoding TO 'WIN1250'");
}

void Database::set_pending_switches(const SwitchSet& file_switches) {
  std::lock_guard lock(m_);
  // Switches are merged only before creation, because first_connection reads them once; later
  // changes go through set_switch.
  if (!created_) switches_.merge_level(file_switches, Level::Database);
}

void Database::apply_option_to_all(int option, SQLULEN value, TraceFile* trace) {
  std::lock_guard lock(m_);
  for (auto& c : connections_) {
    // Skipping connections inside a transaction keeps their transaction isolation; end_one
    // restores the normal level later.
    if (c->broken() || (option == kOptIsolation && c->in_transaction)) continue;
    DiagState quiet;
    CallContext ctx{&quiet, trace, &c->guard, false};
    set_connect_option(ctx, Handles{env_.handle(), c->hdbc, nullptr}, option, value);
  }
}

void Database::set_switch(Sw id, std::string_view value, bool has_value, TraceFile* trace) {
  {
    std::lock_guard lock(m_);
    switches_.set(id, value, has_value);
    if (id == Sw::IsolationLevel && created_)
      normal_isolation_ = static_cast<int>(switches_.number(Sw::IsolationLevel, normal_isolation_));
  }
  // Runs after the lock is released, because apply_option_to_all takes the same mutex, which is
  // not recursive.
  if (id == Sw::IsolationLevel && created_ && has_transactions())
    apply_option_to_all(kOptIsolation, static_cast<SQLULEN>(normal_isolation_), trace);
}

std::string Database::read_switch(Sw id) const {
  std::lock_guard lock(m_);
  auto b = [](bool v) { return std::string(v ? "TRUE" : "FALSE"); };
  switch (id) {
    case Sw::BindConstants: return b(switches_.flag(id, true));
    case Sw::BindColOrder: return std::to_string(switches_.number(id, 0));
    // Each default here mirrors its getter. Example: CLIPSTRINGS is TRUE unless the back end turns
    // it off.
    case Sw::ClipStrings: return b(switches_.flag(id, !backend_.clipstrings_off));
    case Sw::ForceUpperCase: return b(name_case_locked() == NameCase::Upper);
    case Sw::FastColumnFetch:
      return b(switches_.flag(id, false) && !backend_.fast_column_fetch_off);
    case Sw::IsolationLevel: return std::to_string(normal_isolation_);
    case Sw::JoinType: return join_syntax_word(join_syntax_locked());
    case Sw::LogonScreen: return b(switches_.flag(id, true));
    case Sw::Nesting: return nesting_word(switches_.nesting(Nesting::Full));
    case Sw::UseInnerJoin: return b(switches_.flag(id, true));
    default: return switches_.text(id);
  }
}

bool Database::clip_strings() const {
  std::lock_guard lock(m_);
  return switches_.flag(Sw::ClipStrings, !backend_.clipstrings_off);
}

bool Database::bind_constants() const {
  std::lock_guard lock(m_);
  return switches_.flag(Sw::BindConstants, true);
}

int Database::bind_col_order() const {
  std::lock_guard lock(m_);
  return static_cast<int>(switches_.number(Sw::BindColOrder, 0));
}

bool Database::logon_screen() const {
  std::lock_guard lock(m_);
  return switches_.flag(Sw::LogonScreen, true);
}

NameCase Database::name_case() const {
  std::lock_guard lock(m_);
  return name_case_locked();
}

// Caller holds m_. An explicit FORCEUPPERCASE wins, giving Upper when TRUE and AsDeclared when
// FALSE, never Lower. Otherwise the server's identifier case decides, and values other than 1 and
// 2 keep names as declared.
NameCase Database::name_case_locked() const {
  if (switches_.has(Sw::ForceUpperCase))
    return switches_.flag(Sw::ForceUpperCase, false) ? NameCase::Upper : NameCase::AsDeclared;
  switch (caps_.identifier_case) {
    case 1: return NameCase::Upper;
    case 2: return NameCase::Lower;
    default: return NameCase::AsDeclared;
  }
}

JoinSyntax Database::join_syntax() const {
  std::lock_guard lock(m_);
  return join_syntax_locked();
}

// Caller holds m_. The fallback is the back end's syntax when it has one, else Partial when the
// server reports 'P', else Odbc30. switches_.join_syntax gets it as the fallback.
JoinSyntax Database::join_syntax_locked() const {
  JoinSyntax fallback = JoinSyntax::Odbc30;
  if (backend_.has_join_syntax) fallback = backend_.join;
  else if (caps_.outer_join == 'P') fallback = JoinSyntax::Partial;
  return switches_.join_syntax(fallback);
}

bool Database::begin_transaction(Connection* c, const CallContext& ctx) {
  std::lock_guard lock(m_);
  if (!has_transactions() || c->in_transaction) return true;
  const Handles h{env_.handle(), c->hdbc, nullptr};
  {
    // A server that keeps its own isolation is no reason to refuse the transaction.
    DiagState quiet;
    CallContext q{&quiet, ctx.trace, &c->guard, false};
    set_connect_option(q, h, kOptIsolation, static_cast<SQLULEN>(txn_isolation_));
  }
  // Some ODBC drivers end the open statements when auto-commit changes (SQLite's
  // does): the walks on the connection go on by new statements.
  c->epoch.fetch_add(1, std::memory_order_relaxed);
  // When auto-commit cannot be switched off, in_transaction stays false, though the epoch has
  // already been bumped.
  if (!ok(set_connect_option(ctx, h, kOptAutoCommit, 0))) return false;
  c->in_transaction = true;
  c->txn_thread = std::this_thread::get_id();
  return true;
}

// The commit or rollback result alone decides the return. Isolation and auto-commit are restored
// and in_transaction cleared even after a failure, so the connection always leaves transaction
// mode.
bool Database::end_one(Connection* c, bool commit, const CallContext& ctx) {
  const OdbcApi* api = odbc();
  const Handles h{env_.handle(), c->hdbc, nullptr};
  const SQLRETURN r = odbc_call(ctx, commit ? "Committing" : "Rolling back", h, [&] {
    return api->SQLTransact(env_.handle(), c->hdbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
  });
  // Cursors the back end closes at commit or rollback are closed for the files too;
  // switching auto-commit back on may end the others (see begin_transaction).
  c->epoch.fetch_add(1, std::memory_order_relaxed);
  DiagState quiet;
  CallContext q{&quiet, ctx.trace, &c->guard, false};
  set_connect_option(q, h, kOptIsolation, static_cast<SQLULEN>(normal_isolation_));
  set_connect_option(q, h, kOptAutoCommit, 1);
  c->in_transaction = false;
  return ok(r);
}

bool Database::end_transactions(bool commit, const CallContext& ctx) {
  std::lock_guard lock(m_);
  if (!has_transactions()) return true;
  bool all = true;
  DiagState first;
  for (auto& c : connections_) {
    // Only transactions the calling thread started are ended. Each one reports into its own
    // DiagState.
    if (!c->in_transaction || c->txn_thread != std::this_thread::get_id()) continue;
    DiagState one;
    CallContext each = ctx;
    each.diag = &one;
    // end_one is the left operand, so every connection is ended even after a failure. The `all`
    // test keeps the first failure from being overwritten.
    if (!end_one(c.get(), commit, each) && all) {
      all = false;
      first = one;
    }
  }
  if (!all) *ctx.diag = first;
  return all;
}

bool Database::end_transaction(Connection* c, bool commit, const CallContext& ctx) {
  std::lock_guard lock(m_);
  if (!has_transactions() || !c->in_transaction) return true;
  return end_one(c, commit, ctx);
}

bool Database::in_transaction(const Connection* c) const {
  std::lock_guard lock(m_);
  return c && c->in_transaction;
}

bool Database::known_type(int sql_type, std::optional<ServerType>* out) const {
  std::lock_guard lock(m_);
  const auto it = types_.find(sql_type);
  // Returning true with nullopt means the type was looked up and the server had none, which
  // differs from never looked up.
  if (it == types_.end()) return false;
  *out = it->second;
  return true;
}

void Database::remember_type(int sql_type, const std::optional<ServerType>& t) {
  std::lock_guard lock(m_);
  types_[sql_type] = t;
}

// The statement is its own and is dropped with SQL_DROP even when execution fails. An allocation
// failure returns at once, with its error in ctx. The SQL text appears in the message only when
// tracing.
void execute_on_connection(const CallContext& ctx, const Handles& h, const char* sql) {
  const OdbcApi* api = odbc();
  SQLHSTMT stmt = nullptr;
  if (!ok(odbc_call(ctx, "Allocating", h, [&] { return api->SQLAllocStmt(h.dbc, &stmt); })))
    return;
  const Handles hs{h.env, h.dbc, stmt};
  std::string text = "Executing";
  odbc_call(ctx, ctx.trace ? text + " " + sql : text, hs, [&] {
    return api->SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
  });
  odbc_call(ctx, "Freeing", hs, [&] { return api->SQLFreeStmt(stmt, SQL_DROP); });
}

}  // namespace vel::sql
