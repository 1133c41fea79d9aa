// The driver's state of one file (one table instance) and the work shared by its
// operations: opening and closing, the statement calls, reading a fetched row into
// the record buffer.
//
// The dispatcher (drivers/common) keeps a small block per file (SqlState); its
// `file` member points at the SqlFile made on activation and deleted on release.
// Operations live in read_ops.cc, position.cc, custom_sql.cc, properties.cc and
// entry.cc; they all work through the members below.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drivers/common/drv.h"
#include "drivers/common/drv_dispatch.h"
#include "drivers/common/drv_trace.h"
#include "drivers/sql/binding.h"
#include "drivers/sql/columns.h"
#include "drivers/sql/convert.h"
#include "drivers/sql/database.h"
#include "drivers/sql/diag.h"
#include "drivers/sql/options.h"
#include "drivers/sql/statement.h"
#include "drivers/sql/templates.h"
#include "drivers/sql/variant.h"
#include "drivers/sql/write_state.h"

namespace vel::sql {

class SqlFile;

// The block the dispatcher allocates per file (the registration record publishes its
// size).
struct SqlState {
  vel::drv::DrvFileBase base;
  SqlFile* file;
};

// A copy of a row: the record bytes and the NULL indicators.
struct RowCopy {
  std::vector<char> record;
  std::vector<int32_t> nulls;
  bool valid = false;
};

// Where the next statement of a walk starts.
enum class WalkStart : uint8_t { Beginning, Values, Current };

struct ReadState {
  int key = -1;                 // -1 no order chosen; 0 the primary order; else 1-based key
  WalkStart start = WalkStart::Beginning;
  RowCopy start_values;         // SET from key value, RESET
  int direction = 0;            // 24 or 31: the direction of the open result set
  int last_direction = 24;      // kept when the result set closes
  bool exhausted = false;       // the open result set passed its last row
  bool custom = false;          // the open result set is custom SQL (no key order)
  int custom_columns = 0;       // result columns of the custom SQL bound to the record
  long skip = 0;                // SKIP count for the next sequential read
  int block_row = 0;            // next row of the fetched block
  int block_rows = 0;           // rows in the fetched block
  RowCopy current;              // the last row read or written: where a walk goes on
                                // from, and the read copy PUT compares against
  bool has_row = false;         // `current` is a row PUT and DELETE may act on
  bool watched = false;         // `current` was read under WATCH
};

// One parameter of a write statement: the column and the row copy its value comes from.
struct ParamValue {
  int column = 0;
  const char* record = nullptr;
  const int32_t* nulls = nullptr;
};

class SqlFile {
 public:
  SqlFile(Drv_FCB* fcb, vel::drv::DrvFileBase* base, const Variant& variant);
  ~SqlFile();
  SqlFile(const SqlFile&) = delete;
  SqlFile& operator=(const SqlFile&) = delete;

  // Parses the driver string and builds columns and keys. 0 or an error number (the
  // error state is set).
  int activate();
  int open(int op);
  // Closes the statements and lets the connection go (a file that made a session
  // temporary table keeps it until REMOVE or release).
  int close();
  bool is_open() const { return open_; }
  // Connects and takes the names and bindings without checking the table (CREATE,
  // REMOVE and BUILD on a closed file); 0 or an error number.
  int attach();
  // After an operation on a closed file: lets the connection go again.
  void detach_if_idle();
  // Keeps the connection while the file's session temporary table exists.
  void pin_connection(bool on) { pinned_ = on; }
  // The table is a session table ("#" name): temporary, of one connection.
  bool session_temp() const { return session_temp_; }
  // ... which the driver makes temporary under another name (CREATE TEMPORARY TABLE).
  bool temp_mapped() const { return temp_mapped_; }
  Connection* connection() const { return conn_; }

  // --- shared by the operations ---
  const Variant& variant() const { return variant_; }
  Drv_FCB* fcb() const { return fcb_; }
  Database* db() const { return db_.get(); }
  int32_t* nulls() { return fcb_->nulls ? fcb_->nulls : own_nulls_.data(); }
  char* record() { return fcb_->record; }
  Caller caller();
  TraceFile* trace() { return tracing_ ? &trace_ : nullptr; }
  TraceFile& trace_file() { return trace_; }
  void refresh_tracing();
  // Resets the error state before an operation; false (and 90) when the connection
  // broke earlier.
  bool begin_operation();
  // The failure code of the statement calls (90 unless a rule gave another).
  int failure() const;
  const std::string& name() const { return table_; }

  // The key of a key operation (1-based number; 0 the primary order); null for a
  // number that is not a key.
  const KeyInfo* key(int number) const;
  const KeyTemplate& key_template(int number) const { return templates_[number]; }
  const std::vector<KeyInfo>& keys() const { return keys_; }
  // Gives key `number` (1-based) new components (BUILD of a dynamic index) and
  // rebuilds its templates.
  void set_key_components(int number, std::vector<KeyComponent> components);
  const KeyInfo* identifying_key() const {
    return ident_key_ < 0 ? nullptr : &keys_[ident_key_];
  }
  std::string hint_for(int key_number) const;
  std::string extra_where(int key_number) const;
  const std::string& column_list() const { return column_list_; }
  const std::vector<Column>& columns() const { return columns_; }
  std::vector<Column>& columns_mutable() { return columns_; }
  const WriteOptions& write_options() const { return wopt_; }
  // Takes the write options again from the switches (after a SEND changed one).
  void refresh_write_options() { if (db_) apply_file_options(); }

  // Start values of a key from a record copy: markers ("?" or literals) and NULLs.
  std::vector<SlotValue> slot_values(const KeyInfo& key, const char* record,
                                     const int32_t* nulls) const;
  // Runs a SELECT on the main statement with the key components as parameters
  // (`params` are indexes into key.components; the values come from the copy).
  // The result columns go to `rows` (null: the main row buffer, whose block size
  // follows BUFFER; any other buffer is read one row at a time).
  bool run_select(Statement& st, const std::string& sql, const KeyInfo* key,
                  const std::vector<int>& params, const char* record, const int32_t* nulls,
                  size_t bound_columns, RowBuffer* rows = nullptr);
  // Prepares `sql` on `st` (unless prepared last), binds the parameters, fills them
  // from their row copies and executes; false on a failure (diag holds it).
  bool execute_write(Statement& st, const std::string& sql, const std::vector<ParamValue>& params);
  // The next fetched row of the main statement (from the block, fetching the next
  // block when it is used up): 0 and *row its index in the row buffers, 33 at the end
  // (the result set is then exhausted), or an error number.
  int fetch_row(int* row);
  // Copies the fetched row `row` into the record; 0 or an error number (75 for a
  // DECIMAL that does not fit).
  int row_to_record(int row, size_t columns);
  void keep_current();
  bool same_as_current(int row, size_t columns);
  void close_walk();

  Statement& main() { return main_; }
  Statement& aux() { return aux_; }
  RowBuffer& rows() { return rows_; }
  RowBuffer& aux_rows() { return aux_rows_; }
  WriteState& wr() { return wr_; }
  ReadState& rd() { return rd_; }
  SwitchSet& switches() { return switches_; }
  int rows_per_fetch() const { return rows_per_fetch_; }
  void set_rows_per_fetch(int n);
  vel::drv::DrvFileBase* base() const { return base_; }
  bool hold = false;            // HOLD requested: dynamic cursor with locking
  bool watch = false;           // WATCH before the next read
  std::string stored_text;      // property 29252
  std::string last_custom_sql;  // the text of the SQL property
  int array_size = 0;             // property 29506: rows per array insert (0 off)
  DiagState diag;
  RowCopy saved_for_nulls;      // scratch

 private:
  int connect();
  int prepare_columns(bool verify);
  void release_connection();
  int verify_columns();
  void build_templates();
  void apply_file_options();

  Drv_FCB* fcb_;
  vel::drv::DrvFileBase* base_;
  const Variant& variant_;
  SwitchSet switches_;
  std::string parsed_driver_string_;
  std::vector<Column> columns_;
  std::vector<KeyInfo> keys_;
  KeyInfo all_;
  std::vector<KeyTemplate> templates_;  // [0] the primary order, [k] key k
  int ident_key_ = -1;
  std::string table_;
  std::string column_list_;
  std::shared_ptr<Database> db_;
  Connection* conn_ = nullptr;
  bool open_ = false;
  TraceFile trace_;
  bool tracing_ = false;
  Statement main_;
  Statement aux_;
  RowBuffer rows_;
  RowBuffer aux_rows_;
  WriteState wr_;
  bool pinned_ = false;          // the connection stays (session temporary table)
  bool session_temp_ = false;    // the name is a "#" table
  bool temp_mapped_ = false;     // ... made temporary here under a mapped name
  uint32_t seen_epoch_ = 0;      // the connection's commit count the walk knows
  ReadState rd_;
  WriteOptions wopt_;
  int rows_per_fetch_ = 1;
  std::vector<int32_t> own_nulls_;
  SQLHENV henv_ = nullptr;      // the environment's handle, kept at OPEN
  bool bind_data_ = false;
};

}  // namespace vel::sql
