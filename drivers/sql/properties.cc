/*
 * Carries out SEND commands, property reads and writes, key-property reads and NULL-indicator
 * operations for a SqlFile, and pushes string results on the runtime stack. Switch commands and
 * named properties share one path. find_switch resolves the name, and write_switch stores the
 * value where its level lives: the process busy settings, the database, or the file's own
 * switches. read_switch then reads the value back from that same place. Trace switches do not use
 * the switch table and are handed to the file's trace file.
 */
#include "drivers/sql/properties.h"

#include <cstring>

#include "drivers/sql/auto_increment.h"
#include "drivers/sql/backend.h"
#include "drivers/sql/call.h"
#include "drivers/sql/connect_options.h"
#include "drivers/sql/custom_sql.h"
#include "drivers/sql/entry.h"
#include "drivers/sql/insert_ops.h"
#include "drivers/sql/sql_file.h"
#include "drivers/sql/transactions.h"
#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "runtime/core/text.h"
#include "runtime/core/value.h"

namespace vel::sql {
namespace {

// This is a whole-word match: the lengths must agree, so unlike find_switch an abbreviation never
// matches.
bool is_word(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compare_text(a, b, true) == 0;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool is_trace_switch(std::string_view name) {
  return is_word(name, "LOGFILE") || is_word(name, "DETAILS") || is_word(name, "PROFILE");
}

// Unset defaults: ORDERINSELECT, ODBCCALL, SAVESTOREDPROC and ZEROISNULL read TRUE, and
// VERIFYVIASELECT reads TRUE only on a SqlAnywhere database. Other booleans read FALSE, and an
// unset number reads as empty text. Join-type and nesting switches return their stored text.
std::string file_switch_text(const SqlFile& f, const SwitchDef& d) {
  const SwitchSet& s = const_cast<SqlFile&>(f).switches();
  switch (d.kind) {
    case Kind::Bool: {
      bool fallback = false;
      switch (d.id) {
        case Sw::OrderInSelect: case Sw::OdbcCall: case Sw::SaveStoredProcedures:
        case Sw::ZeroIsNull:
          fallback = true;
          break;
        case Sw::VerifyViaSelect:
          fallback = f.db() && f.db()->kind() == Backend::SqlAnywhere;
          break;
        default:
          break;
      }
      return s.flag(d.id, fallback) ? "TRUE" : "FALSE";
    }
    case Kind::Number: return s.has(d.id) ? std::to_string(s.number(d.id, 0)) : std::string();
    case Kind::ZeroDate: return zero_date_text(s.zero_date());
    default: return s.text(d.id);
  }
}

// Process-level switches come from the busy settings: BUSYHANDLING gives the mode, BUSYRETRIES the
// count, and any other the message. A database switch reads from the database once one exists,
// otherwise from the file's switches, where write_switch parks it.
std::string read_switch(SqlFile& f, const SwitchDef& d) {
  if (d.level == Level::Process) {
    const BusySettings b = busy_settings();
    if (d.id == Sw::BusyHandling) return std::to_string(b.mode);
    if (d.id == Sw::BusyRetries) return std::to_string(b.retries);
    return b.message;
  }
  if (d.level == Level::Database && f.db()) return f.db()->read_switch(d.id);
  return file_switch_text(f, d);
}

void write_switch(SqlFile& f, const SwitchDef& d, std::string_view value, bool has_value) {
  if (d.level == Level::Process) {
    BusySettings b = busy_settings();
    SwitchSet one;
    // The text is parsed by a throwaway SwitchSet, so busy numbers follow the same rules as
    // driver-string values. The message is kept exactly as written.
    one.set(d.id, value, has_value);
    if (d.id == Sw::BusyHandling) b.mode = static_cast<int>(one.number(d.id, 3));
    else if (d.id == Sw::BusyRetries) b.retries = static_cast<int>(one.number(d.id, 20));
    else b.message = std::string(value);
    set_busy_settings(b);
    return;
  }
  if (d.level == Level::Database && f.db()) {
    f.db()->set_switch(d.id, value, has_value, f.trace());
  } else {
    // A database switch before the database exists waits in the file's switches.
    f.switches().set(d.id, value, has_value);
  }
  // On an is_mssql back end in a build with stored procedures, SAVESTOREDPROC is applied at once
  // through apply_option_to_all. It sends 1 or 0 taken from the file's own setting, which counts
  // as on when unset.
  if (d.id == Sw::SaveStoredProcedures && f.db() && f.variant().stored_procedures &&
      is_mssql(f.db()->kind())) {
    f.db()->apply_option_to_all(kOptStoredProcedures,
                                f.switches().flag(Sw::SaveStoredProcedures, true) ? 1 : 0,
                                f.trace());
  }
  f.refresh_write_options();
}

std::string backend_text(SqlFile& f, bool word) {
  // Returns empty text until the database has been created. `word` chooses backend_word over
  // backend_name.
  if (!f.db() || !f.db()->created()) return {};
  return word ? backend_word(f.db()->kind()) : backend_name(f.db()->kind());
}

// "/NAME" or "/NAME=value": the switch's value after the change.
int switch_command(SqlFile& f, std::string_view text) {
  // The text is split at the first "=", so a value may itself contain "=". Without "=" the switch
  // is only read, never set.
  std::string_view body = text.substr(1);
  const size_t eq = body.find('=');
  const bool has_value = eq != std::string_view::npos;
  const std::string_view name = trim(body.substr(0, eq));
  std::string value = has_value ? std::string(trim(body.substr(eq + 1))) : std::string();
  // "//" inside a value stands for "/".
  for (size_t p = value.find("//"); p != std::string::npos; p = value.find("//", p + 1))
    value.erase(p, 1);
  // LOGFILE, DETAILS and PROFILE go to the trace file as NAME or NAME=value, and the reply is
  // empty.
  if (is_trace_switch(name)) {
    f.trace_file().Parse(std::string(name) + (has_value ? "=" + value : std::string()));
    f.refresh_tracing();
    push_string("");
    return 0;
  }
  if (is_word(name, "BACKEND")) {
    push_string(backend_text(f, false));
    return 0;
  }
  const SwitchDef* d = find_switch(name, f.variant());
  // An unknown switch, or one the build does not offer, replies with empty text and no error.
  if (!d) {
    push_string("");
    return 0;
  }
  if (has_value) write_switch(f, *d, value, true);
  push_string(read_switch(f, *d));
  return 0;
}

}  // namespace

int op_send(SqlFile& f, std::string_view command) {
  const std::string_view text = trim(command);
  if (is_word(text, "IGNORESTATUS") || is_word(text, "HELD") || is_word(text, "QUICKSCAN") ||
      is_word(text, "REGISTER")) {
    push_string("");
    return 0;
  }
  if (is_word(text, "CLEANUP")) {
    // CLEANUP only sets the pending flag here.
    f.base()->pending = 1;
    push_string("");
    return 0;
  }
  if (is_word(text, "IMPORTFILE")) {
    push_string("");
    return f.is_open() ? kFileNotOpen : kNotSupported;
  }
  if (!text.empty() && text.front() == '/') return switch_command(f, text);
  // Any other text runs as custom SQL. Its result code is both pushed as decimal text and
  // returned.
  const int rc = run_custom_sql(f, text);
  push_string(std::to_string(rc));
  return rc;
}

// Numbered properties are answered first. An unmatched number falls through to the name: BACKEND
// gives the word form, and an empty or unknown name gives empty text.
int op_get_property(SqlFile& f, Drv_ARG* arg, std::string_view name) {
  switch (arg->number) {
    case kPropSqlText: case kPropSqlText2: push_string(f.last_custom_sql); return 0;
    case kPropStoredText: push_string(f.stored_text); return 0;
    case kPropRowsPerFetch: push_string(std::to_string(f.rows_per_fetch())); return 0;
    case kPropArraySize: push_string(std::to_string(f.array_size)); return 0;
    case kPropBackend: push_string(backend_text(f, true)); return 0;
    case kPropBackendName: push_string(backend_text(f, false)); return 0;
    case kPropTracing: push_string(f.trace() ? "1" : "0"); return 0;
    case kPropWhere: push_string(f.switches().text(Sw::Where)); return 0;
    default: break;
  }
  const std::string_view n = trim(name);
  if (is_word(n, "BACKEND")) {
    push_string(backend_text(f, true));
    return 0;
  }
  if (const SwitchDef* d = n.empty() ? nullptr : find_switch(n, f.variant())) {
    push_string(read_switch(f, *d));
    return 0;
  }
  push_string("");
  return 0;
}

// Only property number 0 falls through to the name lookup; any other unknown number is accepted
// and ignored. Numeric values go through atoi, so non-numeric text counts as 0.
int op_set_property(SqlFile& f, Drv_ARG* arg, std::string_view value, std::string_view name) {
  switch (arg->number) {
    case kPropSqlText: case kPropSqlText2:
      f.last_custom_sql = std::string(value);
      return run_custom_sql(f, value);
    case kPropLogFile:
      f.trace_file().Parse("LOGFILE=" + std::string(value));
      f.refresh_tracing();
      return 0;
    case kPropWhere:
      f.switches().set(Sw::Where, trim(value));
      return 0;
    case kPropStoredText: f.stored_text = std::string(value); return 0;
    case kPropTracing: {
      // A nonzero value opens the trace file only if it is not already logging; zero stops
      // logging.
      const bool on = std::atoi(std::string(value).c_str()) != 0;
      if (on && !f.trace_file().Logging()) f.trace_file().OpenFile();
      if (!on) f.trace_file().StopLogging();
      f.refresh_tracing();
      return 0;
    }
    case vel::drv::kPropTraceWrite:
      if (TraceFile* t = f.trace()) t->Write(value);
      return 0;
    case vel::drv::kPropTraceFile:
      f.trace_file().StartLogging(trim(value));
      f.refresh_tracing();
      return 0;
    case kPropRowsPerFetch:
      f.set_rows_per_fetch(std::atoi(std::string(value).c_str()));
      return 0;
    case kPropAutoIncrement: return mark_auto_field(f, std::atoi(std::string(value).c_str()));
    case kPropArraySize: return set_array_size(f, std::atoi(std::string(value).c_str()));
    case vel::drv::kPropLogoutMember: return set_logout_member(f, value);
    case 0: break;
    default: return 0;
  }
  const std::string_view n = trim(name);
  if (const SwitchDef* d = n.empty() ? nullptr : find_switch(n, f.variant()))
    write_switch(f, *d, trim(value), true);
  return 0;
}

// The key must exist and be numbered at least 1, or a null is pushed. HINT and WHERE read that
// key's own switches, and any other name, empty included, gives the key's name.
int op_get_key_property(SqlFile& f, Drv_ARG* arg, std::string_view name) {
  const KeyInfo* key = f.key(arg->key);
  if (arg->key < 1 || !key) {
    push_null();
    return kInvalidParameter;
  }
  const std::string_view n = trim(name);
  if (is_word(n, "HINT")) push_string(key->switches.text(Sw::Hint));
  else if (is_word(n, "WHERE")) push_string(key->switches.text(Sw::Where));
  else push_string(key->name);
  return 0;
}

// Field numbers are 1-based. `each` treats 0 as every field and refuses numbers past the count,
// while the NULL test refuses 0 as well.
int op_nulls(SqlFile& f, int op, Drv_ARG* arg, std::string_view block) {
  const int count = f.fcb()->field_count;
  int32_t* nulls = f.nulls();
  auto each = [&](auto&& fn) -> int {
    if (arg->number < 0 || arg->number > count) return kInvalidParameter;
    if (arg->number == 0) {
      for (int i = 0; i < count; ++i) fn(i);
    } else {
      fn(arg->number - 1);
    }
    return 0;
  };
  switch (op) {
    case vel::drv::kIsNull:
      if (arg->number < 1 || arg->number > count) return kInvalidParameter;
      arg->value = nulls[arg->number - 1] == -1 ? 1 : 0;
      return 0;
    case vel::drv::kSetNull:
      // The value goes too: a field whose value is not empty is no longer NULL.
      return each([&](int i) {
        const Drv_FLD& fl = f.fcb()->fields[i];
        // Group fields keep their bytes; only their indicator changes.
        if (fl.type != static_cast<uint8_t>(Type::Group))
          clear_field(FieldRef{static_cast<Type>(fl.type), f.record() + fl.offset, fl.size, fl.places});
        nulls[i] = -1;
      });
    case vel::drv::kSetNonNull:
      return each([&](int i) { nulls[i] = 0; });
    case vel::drv::kGetNulls: {
      // Each indicator is widened to 8 bytes, so -1 stays negative. arg->value also receives the
      // address of the live indicator array and arg->number its size in bytes. Example: 3 fields
      // give a 24-byte block and a size of 12.
      std::string out(static_cast<size_t>(count) * 8, '\0');
      for (int i = 0; i < count; ++i) {
        const int64_t v = nulls[i];
        std::memcpy(out.data() + 8 * i, &v, 8);
      }
      arg->value = reinterpret_cast<intptr_t>(nulls);
      arg->number = count * static_cast<int32_t>(sizeof(int32_t));
      push_string(out);
      return 0;
    }
    case vel::drv::kSetNulls: {
      // Bytes past 8 per field are ignored. Any negative entry marks NULL, and any other entry
      // clears it.
      if (block.size() < static_cast<size_t>(count) * 8) return kInvalidFieldType;
      for (int i = 0; i < count; ++i) {
        int64_t v = 0;
        std::memcpy(&v, block.data() + 8 * i, 8);
        nulls[i] = v < 0 ? -1 : 0;
      }
      return 0;
    }
    default:
      return kNotSupported;
  }
}

}  // namespace vel::sql
