// A database: every file of one owner string shares it, with its connections, the
// capabilities read at its first connection, the back end, and the database-level
// switches.
//
// Connections are pooled: a file takes the first connection that has room for one
// more statement (the server's active statements per connection) and, in
// busy-handling mode 2, was opened on the calling thread; otherwise a new connection
// is opened (connection.h). A broken connection (a class-08 SQLSTATE) is never handed
// out again and is closed when its last file lets it go.
#pragma once
#include <sql.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "drivers/sql/backend.h"
#include "drivers/sql/call.h"
#include "drivers/sql/options.h"

class TraceFile;

namespace vel::sql {

class Environment;

// What the first connection of a database reads with SQLGetInfo.
struct Capabilities {
  int txn_capable = 0;          // 46: 0 none
  int isolation = 0;            // connect option 108 at the first connection
  int identifier_case = 0;      // 28: 1 upper, 2 lower, 3 sensitive, 4 mixed
  int correlation_names = 0;    // 74
  int non_nullable = 0;         // 75
  std::string quote;            // 29: "" when the server has none
  int quoted_case = 0;          // 93
  std::string qualifier_separator;  // 41
  char outer_join = 'N';        // 38: 'F' full, 'P' partial, 'N' none
  int max_statements = 255;     // 1 (0 means 255)
  bool odbc1 = false;           // 77 begins "01"
  int cursor_commit = 0;        // 23
  int cursor_rollback = 0;      // 24
  bool getdata_any_order = true;  // 81 bit 2
  std::string search_escape;    // 14
  std::string driver_file;      // 6
  std::string dbms_name;        // 17
  std::string dbms_version;     // 18
  std::string driver_version;   // 7
};

// Names are sent as declared, or in upper or lower case (FORCEUPPERCASE).
enum class NameCase : uint8_t { AsDeclared, Upper, Lower };

class Connection {
 public:
  SQLHDBC hdbc = nullptr;
  ConnGuard guard;
  std::string completed;        // the driver's completed string; holds secrets: never traced
  std::string used;             // the string we connected with (passwords included)
  std::thread::id thread;       // the thread that opened it
  int files = 0;                // statements (files) using it
  bool mars = false;
  bool in_transaction = false;  // auto-commit off: a LOGOUT runs on it
  std::thread::id txn_thread;   // the thread whose LOGOUT started it
  // Counts the commits and rollbacks that closed the connection's cursors (a back end
  // that does not keep them): a file whose result set is older reads on by a new
  // statement from its current row.
  std::atomic<uint32_t> epoch{0};
  bool broken() const { return guard.broken.load(std::memory_order_relaxed); }
};

// A server type for CREATE TABLE, as SQLGetTypeInfo gives it (type_info.h).
struct ServerType {
  std::string name;     // "varchar", "int4", "numeric"
  std::string params;   // its creation parameters: "max. length", "precision,scale", ""
};

// What a file brings to a connection attempt.
struct ConnectRequest {
  const SwitchSet* file_switches = nullptr;
  DiagState* diag = nullptr;
  TraceFile* trace = nullptr;   // the file's trace when logging, else null
  bool in_transaction = false;
};

class Database {
 public:
  Database(Environment& env, std::string owner);
  ~Database();  // disconnects every connection ("Disconnecting")
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& owner() const { return owner_; }
  Environment& environment() { return env_; }

  // A connection for one file (one more statement on it). Null on failure, with the
  // failure in req.diag (90 and the server's message, or "Driver Not Installed").
  Connection* acquire(const ConnectRequest& req);
  // The file no longer uses the connection.
  void release(Connection* c);

  // Database-level switches given before creation are applied by the first acquire;
  // later ones through set_switch.
  void set_pending_switches(const SwitchSet& file_switches);
  void set_switch(Sw id, std::string_view value, bool has_value, TraceFile* trace);
  // Sets a connect option on every connection (an isolation level skips those inside a
  // transaction).
  void apply_option_to_all(int option, SQLULEN value, TraceFile* trace);
  // The switch's value as SEND reads it back.
  std::string read_switch(Sw id) const;

  bool created() const { return created_; }
  const Capabilities& caps() const { return caps_; }
  const BackendInfo& backend() const { return backend_; }
  Backend kind() const { return backend_.kind; }
  bool clip_strings() const;
  bool bind_constants() const;
  int bind_col_order() const;
  bool logon_screen() const;
  NameCase name_case() const;
  JoinSyntax join_syntax() const;
  int normal_isolation() const { return normal_isolation_; }
  int transaction_isolation() const { return txn_isolation_; }
  // Text columns hold UTF-8 on the server and are converted here (SQLite).
  bool text_utf8() const { return backend_.kind == Backend::Sqlite; }
  bool has_transactions() const { return caps_.txn_capable != 0; }

  // --- transactions (LOGOUT, COMMIT, ROLLBACK) ---
  // Starts a transaction on `c` for the calling thread: the in-transaction isolation
  // level, then auto-commit off. Nothing when it runs one already. False when auto-
  // commit could not be switched off (the failure is in ctx.diag).
  bool begin_transaction(Connection* c, const CallContext& ctx);
  // Commits (or rolls back) every connection whose transaction the calling thread
  // started ("Committing", "Rolling back"), marks their cursors closed when the back
  // end does not keep them, then restores the normal isolation and auto-commit. Every
  // connection is ended even after a failure; false when one failed (the first
  // failure stays in ctx.diag).
  bool end_transactions(bool commit, const CallContext& ctx);
  // Ends the transaction of one connection only (a short transaction of the driver's
  // own); false when the commit or rollback failed.
  bool end_transaction(Connection* c, bool commit, const CallContext& ctx);
  bool in_transaction(const Connection* c) const;

  // --- server types for CREATE TABLE, read once per type ---
  // True when the type was looked up before; *out its type (nullopt: none).
  bool known_type(int sql_type, std::optional<ServerType>* out) const;
  void remember_type(int sql_type, const std::optional<ServerType>& t);

  int users = 0;  // files attached (guarded by the environment's lock)

 private:
  Connection* find_free(const ConnectRequest& req);
  bool first_connection(Connection* c, const ConnectRequest& req);
  void apply_connection_options(Connection* c, const ConnectRequest& req);
  void disconnect(Connection* c, TraceFile* trace);
  bool end_one(Connection* c, bool commit, const CallContext& ctx);
  CallContext context(Connection* c, const ConnectRequest& req) const;
  NameCase name_case_locked() const;
  JoinSyntax join_syntax_locked() const;

  Environment& env_;
  std::string owner_;
  mutable std::mutex m_;
  std::vector<std::unique_ptr<Connection>> connections_;
  bool created_ = false;
  Capabilities caps_;
  BackendInfo backend_;
  SwitchSet switches_;           // database level
  int normal_isolation_ = 2;
  int txn_isolation_ = 8;
  std::map<int, std::optional<ServerType>> types_;
};

// Runs one statement on a connection through a statement of its own (SET commands).
void execute_on_connection(const CallContext& ctx, const Handles& h, const char* sql);

}  // namespace vel::sql
