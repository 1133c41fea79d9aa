/*
 * Ties one declared file to an ODBC connection and the statements run on it. activate builds
 * columns, keys and key templates from the declaration, before any connection exists. attach or
 * open then loads ODBC, connects through the environment's database object and, in
 * prepare_columns, gives columns their server names and bindings. run_select and execute_write
 * prepare, bind and execute statements. fetch_row hands out rows one by one from fetched blocks,
 * and keep_current and same_as_current keep and compare the read copy. The read state rd_, diag
 * and the connection's epoch are shared with the read and write operations, and close frees the
 * statements and releases the connection unless the file is pinned.
 */
#include "drivers/sql/sql_file.h"

#include <cstring>

#include "drivers/common/drv_helpers.h"
#include "drivers/sql/backend.h"
#include "drivers/sql/connect_options.h"
#include "drivers/sql/environment.h"
#include "drivers/sql/handles.h"
#include "drivers/sql/insert_ops.h"
#include "drivers/sql/odbc_api.h"
#include "drivers/sql/saved_states.h"
#include "drivers/sql/server_states.h"
#include "drivers/sql/temp_tables.h"
#include "runtime/core/error.h"

namespace vel::sql {

SqlFile::SqlFile(Drv_FCB* fcb, vel::drv::DrvFileBase* base, const Variant& variant)
    : fcb_(fcb), base_(base), variant_(variant), trace_(variant.name, fcb) {
  // At least one indicator is allocated, so nulls() points somewhere even for a declaration with
  // no fields.
  own_nulls_.assign(fcb->field_count ? fcb->field_count : 1, 0);
}

SqlFile::~SqlFile() {
  // Saved states go first, because the registry matches owners by this object's address. pinned_
  // is cleared so that close() releases the connection; the call after it releases it once more if
  // it is still held.
  drop_saved_states(*this);
  drop_registered_handles(fcb_);
  close();
  pinned_ = false;
  release_connection();
}

// tracing_ caches whether the trace logs. Call this again whenever the trace is opened or closed.
void SqlFile::refresh_tracing() { tracing_ = trace_.Logging(); }

int SqlFile::activate() {
  if (DrvGetProfileInt(variant_.name, "Trace", 0) != 0) trace_.OpenFile();
  refresh_tracing();
  parsed_driver_string_ = base_->driver_string ? base_->driver_string : "";
  // The switches are parsed here and parsed again by open() only when the driver string has
  // changed since.
  switches_.parse(parsed_driver_string_, variant_);
  std::string why;
  if (!build_columns(fcb_, &columns_, &why)) {
    DFSeterror(fcb_, kInvalidRecordDeclaration);
    Vel$setfileerror("TYPE", why.c_str());
    return kInvalidRecordDeclaration;
  }
  int bad_key = 0, bad_component = 0;
  const int rc = build_keys(fcb_, columns_, variant_, &keys_, &bad_key, &bad_component);
  if (rc != 0) {
    DFSetComponentError(fcb_, rc, bad_key, bad_component, "TYPE",
                        "GROUP is not a valid key component");
    return rc;
  }
  // Key number 0 maps to all_, the primary order (see key()). The identifying key is chosen with
  // both switches defaulting to off.
  all_ = primary_order(keys_, columns_);
  ident_key_ = vel::sql::identifying_key(keys_, switches_.flag(Sw::NoPrimary, false),
                                         switches_.flag(Sw::UsePrimary, false));
  // db_ is usually still unset here, so no component is marked for nulls last. prepare_columns
  // rebuilds the templates once the back end is known.
  build_templates();
  return 0;
}

Caller SqlFile::caller() {
  Caller c;
  // Each call builds a fresh snapshot: the file's diag, its trace, the connection's guard when
  // connected, and set_file_error on. SQLite statements are dropped on close rather than kept.
  c.ctx = CallContext{&diag, trace(), conn_ ? &conn_->guard : nullptr, true};
  c.env = henv_;
  c.dbc = conn_ ? conn_->hdbc : nullptr;
  c.sql_utf8 = db_ && db_->text_utf8();
  c.bind_data = bind_data_;
  c.drop_on_close = db_ && db_->kind() == Backend::Sqlite;
  return c;
}

bool SqlFile::begin_operation() {
  // Every operation starts with a clean diag, so failure() reports only what this operation
  // caused.
  diag.reset();
  if (conn_ && conn_->broken()) {
    diag.status = kDriverError;
    std::snprintf(diag.sqlstate, sizeof diag.sqlstate, "08S01");
    Vel$setfileerror("08S01", "Communication link failure: the connection to the server was lost");
    return false;
  }
  // A commit or rollback closed the connection's cursors: the walk goes on by a new
  // statement from its current row.
  if (conn_ && conn_->epoch.load(std::memory_order_relaxed) != seen_epoch_) {
    // The seen epoch is updated before the walk is closed, so the reset happens once per commit or
    // rollback.
    seen_epoch_ = conn_->epoch.load(std::memory_order_relaxed);
    if (main_.open()) {
      const bool custom = rd_.custom;
      close_walk();
      // A custom SQL walk cannot be rebuilt from a key, so it stays marked custom but exhausted
      // instead of restarting; the comma expression sets both.
      if (custom) rd_.custom = true, rd_.exhausted = true;
    }
  }
  return true;
}

int SqlFile::failure() const {
  // An index that exists already, as Pervasive.SQL reports it.
  if (diag.state_is("S0011") && diag.native == 5 && db_ && db_->kind() == Backend::Pervasive)
    return kDuplicateKey;
  // A second row with a unique key value.
  if (db_ && diag.failed() && is_duplicate_key(diag, db_->kind())) return kDuplicateKey;
  // A zero or negative status (an ODBC failure code) and a still-executing or need-data status all
  // become kDriverError. A positive status is taken as an error number already set and is returned
  // as it is.
  if (diag.status < 0 || diag.status == 0) return kDriverError;
  return diag.status == SQL_STILL_EXECUTING || diag.status == SQL_NEED_DATA ? kDriverError
                                                                            : diag.status;
}

const KeyInfo* SqlFile::key(int number) const {
  // Example with two keys: key(0) is all_, key(2) is keys_[1], and key(3) or key(-1) is nullptr.
  if (number == 0) return &all_;
  if (number < 1 || number > static_cast<int>(keys_.size())) return nullptr;
  return &keys_[number - 1];
}

std::string SqlFile::hint_for(int key_number) const {
  if (!variant_.hints) return {};
  const KeyInfo* k = key(key_number);
  // k->number > 0 excludes the primary order, so only a declared key's own Hint switch overrides
  // the file-wide one.
  if (k && k->number > 0 && !k->switches.text(Sw::Hint).empty()) return k->switches.text(Sw::Hint);
  return switches_.text(Sw::Hint);
}

std::string SqlFile::extra_where(int key_number) const {
  // The file-wide and the key's WHERE texts are joined by " AND " with no parentheses: "a=1" and
  // "b=2" give "a=1 AND b=2". assemble_select wraps the whole text when other conditions are
  // present.
  std::string where = switches_.text(Sw::Where);
  const KeyInfo* k = key(key_number);
  if (k && k->number > 0 && !k->switches.text(Sw::Where).empty()) {
    if (!where.empty()) where += " AND ";
    where += k->switches.text(Sw::Where);
  }
  return where;
}

void SqlFile::build_templates() {
  templates_.clear();
  auto make = [&](const KeyInfo& k) {
    std::vector<TemplateComponent> comps;
    // Components are marked nulls-last only for nullable columns on PostgreSQL.
    const bool nulls_last = db_ && db_->kind() == Backend::PostgreSql;
    for (const KeyComponent& c : k.components) {
      const Column& col = columns_[c.column];
      comps.push_back({col.name, c.descending, col.type, nulls_last && col.nullable});
    }
    return build_key_template(std::move(comps), k.optional);
  };
  // The index in templates_ equals the key number: 0 for the primary order, then one entry per
  // declared key in order.
  templates_.push_back(make(all_));
  for (const KeyInfo& k : keys_) templates_.push_back(make(k));
  column_list_.clear();
  for (size_t i = 0; i < columns_.size(); ++i) {
    // The column list is comma-joined in declaration order with no spaces, e.g. "a,b,c".
    if (i) column_list_ += ",";
    column_list_ += columns_[i].name;
  }
}

int SqlFile::attach() {
  // An attached file returns at once. A failure in prepare_columns gives the new connection back,
  // so db_ is unset again and a later call retries from the start.
  if (db_) return 0;
  if (!base_->name || !*base_->name) return kInvalidFileName;
  if (!load_odbc()) {
    Vel$setfileerror(odbc_library_name().c_str(), load_failure_text(vel::drv::kCreate).c_str());
    if (tracing_) trace_.Write("Loading " + odbc_library_name() + " failed: " + odbc_load_error());
    return kDriverError;
  }
  if (int rc = connect(); rc != 0) return rc;
  if (int rc = prepare_columns(false); rc != 0) {
    release_connection();
    return rc;
  }
  return 0;
}

void SqlFile::detach_if_idle() {
  // A pinned file keeps its connection even while closed (see open()).
  if (!open_ && !pinned_) close();
}

int SqlFile::open(int op) {
  // A second open is refused rather than reset, so the walk and pending inserts of an open file
  // are kept.
  if (open_) return kFileAlreadyOpen;
  if (!base_->name || !*base_->name) return kInvalidFileName;
  if (std::string(base_->driver_string ? base_->driver_string : "") != parsed_driver_string_) {
    parsed_driver_string_ = base_->driver_string ? base_->driver_string : "";
    switches_.parse(parsed_driver_string_, variant_);
  }
  // A file that keeps its connection (its session table lives there) opens on it.
  if (!db_) {
    if (!load_odbc()) {
      Vel$setfileerror(odbc_library_name().c_str(), load_failure_text(op).c_str());
      if (tracing_) trace_.Write("Loading " + odbc_library_name() + " failed: " + odbc_load_error());
      return kDriverError;
    }
    if (int rc = connect(); rc != 0) return rc;
  }
  // Columns are verified against the server on open unless the NoVerify switch is set; attach
  // passes false and skips this.
  if (int rc = prepare_columns(true); rc != 0) {
    close();
    return rc;
  }
  wr_.forget_insert();
  // A fresh ReadState drops any walk or read copy from an earlier open of the same object.
  rd_ = ReadState{};
  open_ = true;
  return 0;
}

int SqlFile::connect() {
  Environment* env = Environment::get(variant_, &diag);
  if (!env) {
    if (!diag.message.empty()) Vel$setfileerror(diag.sqlstate, diag.cleaned().c_str());
    return kDriverError;
  }
  henv_ = env->handle();
  bind_data_ = env->bind_data();
  // Process-wide switches given in this file's driver string, before its connection
  // is chosen (mode 2 decides which connections it may share).
  if (switches_.has(Sw::BusyHandling) || switches_.has(Sw::BusyMessage) ||
      switches_.has(Sw::BusyRetries)) {
    BusySettings b = busy_settings();
    b.mode = static_cast<int>(switches_.number(Sw::BusyHandling, b.mode));
    b.retries = static_cast<int>(switches_.number(Sw::BusyRetries, b.retries));
    if (switches_.has(Sw::BusyMessage)) b.message = switches_.text(Sw::BusyMessage);
    set_busy_settings(b);
  }
  db_ = env->attach_database(base_->owner ? base_->owner : "");
  db_->set_pending_switches(switches_);
  ConnectRequest req{&switches_, &diag, trace(), false};
  conn_ = db_->acquire(req);
  if (!conn_) {
    // Status 37 maps to kFileNotOpen; any other failure to connect is a driver error. The database
    // is detached, so db_ is empty again.
    const int rc = diag.status == 37 ? kFileNotOpen : kDriverError;
    env->detach_database(db_);
    db_.reset();
    return rc;
  }
  if (variant_.stored_procedures && is_mssql(db_->kind()) &&
      switches_.has(Sw::SaveStoredProcedures)) {
    // The stored-procedures option is set with a private DiagState and no file error, so its
    // failure does not fail the connect.
    DiagState quiet;
    CallContext q{&quiet, trace(), &conn_->guard, false};
    set_connect_option(q, Handles{env->handle(), conn_->hdbc, nullptr}, kOptStoredProcedures,
                       switches_.flag(Sw::SaveStoredProcedures, true) ? 1 : 0);
  }
  return 0;
}

void SqlFile::apply_file_options() {
  wopt_.clip = db_->clip_strings();
  wopt_.zero_date = switches_.zero_date();
  // ZeroIsNull defaults to on, unlike the other flags read here.
  wopt_.zero_is_null = switches_.flag(Sw::ZeroIsNull, true);
  wopt_.mssql = is_mssql(db_->kind());
}

int SqlFile::prepare_columns(bool verify) {
  apply_file_options();
  const NameCase nc = db_->name_case();
  // 1 means upper case, 2 lower case, and 0 names as declared.
  const int name_case = nc == NameCase::Upper ? 1 : nc == NameCase::Lower ? 2 : 0;
  const std::string& quote = db_->caps().quote;
  session_temp_ = is_session_temp_name(base_->name);
  // Session temp names are mapped only when the back end has no native session temp tables.
  temp_mapped_ = session_temp_ && !native_session_temp(db_->kind());
  table_ = server_name(temp_mapped_ ? mapped_temp_name(base_->name) : std::string(base_->name),
                       name_case, quote);
  // Names again from the declaration: a reopen on another database may want another case.
  std::vector<Column> fresh;
  std::string why;
  build_columns(fcb_, &fresh, &why);
  // The loop runs over the shorter of the two lists. server_type and nullable are cleared on every
  // prepare.
  for (size_t i = 0; i < columns_.size() && i < fresh.size(); ++i) {
    columns_[i].name = server_name(fresh[i].name, name_case, quote);
    columns_[i].insert_name = server_name(fresh[i].insert_name, name_case, quote);
    columns_[i].update_name = server_name(fresh[i].update_name, name_case, quote);
    columns_[i].server_type = 0;
    columns_[i].nullable = false;
  }
  // Allocating the main statement needs the connection, so its failure is reported through
  // failure() from the diag it filled.
  if (!main_.allocate(caller())) return failure();
  if (verify && !switches_.flag(Sw::NoVerify, false)) {
    if (int rc = verify_columns(); rc != 0) return rc;
  }
  BindEnvironment env;
  env.odbc1 = db_->caps().odbc1;
  env.oracle = db_->kind() == Backend::Oracle || db_->kind() == Backend::Oracle8;
  env.text_utf8 = db_->text_utf8();
  env.unicode = switches_.flag(Sw::Unicode, false);
  env.time_precision = static_cast<int>(switches_.number(Sw::TimePrecision, 0));
  for (Column& c : columns_) {
    if (!choose_binding(&c, env)) {
      // The field number passed is 1-based (c.field + 1), and the first column that cannot be
      // bound stops the loop.
      DFSetFielderror(fcb_, kInvalidFieldType, c.field + 1, "TYPE");
      Vel$setfileerror("TYPE", "You are using an unsigned data type with an ODBC 1.0 backend");
      return kInvalidFieldType;
    }
  }
  // Templates and row buffers are rebuilt last, after the bindings they depend on have been
  // chosen.
  build_templates();
  rows_.layout(columns_, rows_per_fetch_);
  return 0;
}

int SqlFile::close() {
  if (!db_) {
    open_ = false;
    return 0;
  }
  // Rows waiting for array insert are not lost by going away.
  flush_pending(*this);
  Caller c = caller();
  DiagState quiet;
  // Errors while freeing go to a local DiagState and set no file error, so closing always returns
  // 0.
  c.ctx.diag = &quiet;
  c.ctx.set_file_error = false;
  main_.free(c);
  aux_.free(c);
  wr_.insert.free(c);
  wr_.update.free(c);
  wr_.remove.free(c);
  wr_.forget_insert();
  open_ = false;
  rd_ = ReadState{};
  // A pinned file keeps db_ and conn_, and its next open() reuses them without connecting.
  if (!pinned_) release_connection();
  return 0;
}

void SqlFile::release_connection() {
  if (!db_) return;
  db_->release(conn_);
  conn_ = nullptr;
  // The environment may already be gone; then only the local pointer is cleared.
  if (Environment* env = Environment::existing()) env->detach_database(db_);
  db_.reset();
  // The transaction belongs to the released connection, so the flag cannot outlive it.
  wr_.in_transaction = false;
}

void SqlFile::set_rows_per_fetch(int n) {
  // n is clamped to 1..min(4294967295 / record_length, 10000). Example: a record length of
  // 1,000,000 gives a limit of 4294, so a request for 5000 becomes 4294.
  if (n < 1) n = 1;
  const uint64_t limit = 4294967295ull / (fcb_->record_length ? fcb_->record_length : 1);
  if (static_cast<uint64_t>(n) > limit) n = static_cast<int>(limit);
  if (n > 10000) n = 10000;  // a block is held in memory: keep it modest
  rows_per_fetch_ = n;
}

std::vector<SlotValue> SqlFile::slot_values(const KeyInfo& key, const char* record,
                                            const int32_t* nulls) const {
  std::vector<SlotValue> values;
  values.reserve(key.components.size());
  // Without a database, constants are bound as parameters by default.
  const bool bind = db_ ? db_->bind_constants() : true;
  for (const KeyComponent& kc : key.components) {
    const Column& c = columns_[kc.column];
    SlotValue v;
    // A component counts as NULL when its indicator is -1. Otherwise it gets "?" when constants
    // are bound, or the value's literal text; a NULL component has no marker.
    v.null = nulls[c.field] == -1;
    if (!v.null) v.marker = bind ? "?" : literal_value(c, record, nulls[c.field], wopt_);
    values.push_back(std::move(v));
  }
  return values;
}

// Writes one parameter's value into its buffer (and, with BindData, into the trace).
static void fill_param(const Caller& c, Statement& st, size_t i, const Column& col,
                       const char* record, const int32_t* nulls, const WriteOptions& o) {
  // write_value returns the ODBC length indicator; it is stored for the parameter and also picks
  // what the trace line shows.
  const SQLLEN ind = write_value(col, record, nulls[col.field], st.param_data(i), o);
  *st.param_indicator(i) = ind;
  if (c.bind_data && c.ctx.trace) {
    const std::string value = ind == SQL_NULL_DATA ? "(NULL)"
                              : ind == SQL_NTS     ? "SQL_NTS"
                                                   : literal_value(col, record, nulls[col.field], o);
    c.ctx.trace->Write("Binding ? " + std::to_string(i + 1) + " for input with C type " +
                       c_type_name(col.bind.c_type) + " as " + sql_type_name(col.bind.sql_type) +
                       " value = " + value);
  }
}

bool SqlFile::run_select(Statement& st, const std::string& sql, const KeyInfo* key,
                         const std::vector<int>& params, const char* record,
                         const int32_t* nulls, size_t bound_columns, RowBuffer* out) {
  const Caller c = caller();
  RowBuffer& rows = out ? *out : rows_;
  // Any earlier result set on the statement is closed before it is allocated and prepared again.
  st.close(c);
  if (!st.allocate(c)) return false;
  st.set_cursor(c, hold);
  if (!st.prepare(c, sql)) return false;
  // With hold or a caller's buffer, rows come one per fetch; otherwise rows_per_fetch_ at a time.
  // The row buffer is laid out again only when the statement's row count or the column count
  // differs.
  const int per_fetch = st.set_rows(c, (hold || out) ? 1 : rows_per_fetch_);
  if (rows.rows() != per_fetch || rows.columns() != columns_.size()) {
    st.unbind(c);
    rows.layout(columns_, per_fetch);
  }
  // The back end decides when columns are bound: 0 before the parameters, 1 after them but before
  // execute, 2 or more after execute.
  const int order = db_->bind_col_order();
  if (order == 0 && !st.bind_columns(c, columns_, bound_columns, &rows)) return false;
  std::vector<ParamSlot> slots;
  // params are indexes into key's components, so key must not be null when params is non-empty;
  // values come from record and nulls.
  for (int p : params) slots.push_back(ParamSlot{key->components[p].column});
  if (!st.bind_params(c, columns_, slots)) return false;
  for (size_t i = 0; i < slots.size(); ++i)
    fill_param(c, st, i, columns_[slots[i].column], record, nulls, wopt_);
  if (order == 1 && !st.bind_columns(c, columns_, bound_columns, &rows)) return false;
  if (!st.execute(c)) return false;
  if (order >= 2 && !st.bind_columns(c, columns_, bound_columns, &rows)) return false;
  if (&st == &main_) {
    // A new result set on the main statement starts with an empty block. Recording the epoch stops
    // begin_operation from closing this fresh result set.
    rd_.block_row = rd_.block_rows = 0;
    if (conn_) seen_epoch_ = conn_->epoch.load(std::memory_order_relaxed);
  }
  return true;
}

bool SqlFile::execute_write(Statement& st, const std::string& sql,
                            const std::vector<ParamValue>& params) {
  const Caller c = caller();
  // Unlike run_select, the statement is not closed first. Each parameter brings its own record and
  // indicators, so values may come from different copies.
  if (!st.allocate(c)) return false;
  if (!st.prepare(c, sql)) return false;
  std::vector<ParamSlot> slots;
  slots.reserve(params.size());
  for (const ParamValue& p : params) slots.push_back(ParamSlot{p.column});
  if (!st.bind_params(c, columns_, slots)) return false;
  for (size_t i = 0; i < params.size(); ++i)
    fill_param(c, st, i, columns_[params[i].column], params[i].record, params[i].nulls, wopt_);
  return st.execute_update(c);
}

void SqlFile::set_key_components(int number, std::vector<KeyComponent> components) {
  // An out-of-range number is ignored. Templates are rebuilt so that they stay in step with the
  // components.
  if (number < 1 || number > static_cast<int>(keys_.size())) return;
  keys_[number - 1].components = std::move(components);
  build_templates();
}

int SqlFile::row_to_record(int row, size_t count) {
  int rc = 0;
  int32_t* n = nulls();
  // Only the first count columns are copied. The first overflow sets a SIZE field error, later
  // columns are still copied, and the result is kInvalidFieldType or 0.
  for (size_t i = 0; i < count; ++i) {
    const Column& c = columns_[i];
    const ReadStatus s = read_value(c, rows_.data(i, row), *rows_.indicator(i, row), record(),
                                    &n[c.field], wopt_);
    if (s == ReadStatus::Overflow && rc == 0) {
      DFSetFielderror(fcb_, kInvalidFieldType, c.field + 1, "SIZE");
      rc = kInvalidFieldType;
    }
  }
  return rc;
}

void SqlFile::keep_current() {
  RowCopy& cur = rd_.current;
  cur.record.assign(record(), record() + fcb_->record_length);
  const int32_t* n = nulls();
  // The read copy is saved with at least one indicator, matching own_nulls_.
  cur.nulls.assign(n, n + (fcb_->field_count ? fcb_->field_count : 1));
  cur.valid = true;
  rd_.has_row = true;
  // WATCH marks the read that follows it.
  rd_.watched = watch;
  watch = false;
}

bool SqlFile::same_as_current(int row, size_t count) {
  const RowCopy& cur = rd_.current;
  if (!cur.valid) return false;
  // The row is decoded into a scratch copy of the current row, so columns past count keep the
  // current values. The first column whose indicator or bytes differ ends the comparison.
  RowCopy& scratch = saved_for_nulls;
  scratch.record = cur.record;
  scratch.nulls = cur.nulls;
  for (size_t i = 0; i < count; ++i) {
    const Column& c = columns_[i];
    read_value(c, rows_.data(i, row), *rows_.indicator(i, row), scratch.record.data(),
               &scratch.nulls[c.field], wopt_);
    if (scratch.nulls[c.field] != cur.nulls[c.field]) return false;
    if (std::memcmp(scratch.record.data() + c.offset, cur.record.data() + c.offset, c.size) != 0)
      return false;
  }
  return true;
}

int SqlFile::fetch_row(int* row) {
  // A new block is fetched only when the current one is used up. With three rows in a block, calls
  // return rows 0, 1 and 2, and the fourth call fetches again.
  if (rd_.block_row >= rd_.block_rows) {
    const Caller c = caller();
    SQLULEN got = 0;
    const SQLRETURN r = main_.fetch(c, main_.rows(), &got);
    // No data, or success with zero rows, marks the walk exhausted and gives 33; a later step must
    // start a new statement.
    if (r == SQL_NO_DATA || (ok(r) && got == 0)) {
      rd_.exhausted = true;
      return kRecordNotAvailable;
    }
    if (!ok(r)) return failure();
    // Success with info carrying SQLSTATE 01S01 becomes a driver error, unless the
    // IgnoreTruncation switch is on.
    if (r == SQL_SUCCESS_WITH_INFO && diag.state_is("01S01") &&
        !switches_.flag(Sw::IgnoreTruncation, false)) {
      diag.status = kDriverError;
      Vel$setfileerror(diag.sqlstate, diag.cleaned().c_str());
      return kDriverError;
    }
    rd_.block_rows = static_cast<int>(got);
    rd_.block_row = 0;
  }
  *row = rd_.block_row++;
  return 0;
}

void SqlFile::close_walk() {
  Caller c = caller();
  main_.close(c);
  // The read copy and key values are kept, so a later step can start a new statement from the
  // current row; custom is cleared, which is why begin_operation sets it again.
  rd_.direction = 0;
  rd_.exhausted = false;
  rd_.custom = false;
  rd_.block_row = rd_.block_rows = 0;
}

}  // namespace vel::sql
