// An in-memory file driver for the runtime's tests, built twice: "MEMTEST"
// (libVelMemTest.so) returns error numbers, "MEMVAL" (libVelMemVal.so, with
// MEMTEST_VALUE_RESULT) returns values and reports errors with Vel$seterror. It runs
// on the common dispatcher like the real drivers and is loaded by name through the
// runtime's loader.
//
// Test hooks: SEND "FAULT" faults at once (a string-result operation), SEND
// "FAULTADD" makes the next ADD fault, SEND "THROW" throws, SEND "OPS" replies the
// operations the file received since activation or SEND "OPSRESET", each as
// "op/key/number/value,", SEND "PING" replies "PONG",
// SEND "RELEASES" the number of file states released (104) in the process, SEND
// "STATES" the number of saved states (98) not yet freed (102) in the process; the
// property named "CLOSEMARK" names a file that CLOSE creates.
// Property 0x7200 with "SELECT" makes NEXT read every row; any other text is error 90
// with the file error "42000".
// Blobs (75-79) live with each row: a read loads the row's blobs, ADD, APPEND and PUT
// store the current ones. A slice write checks that the runtime sent a consistent
// block (last = first + length - 1) and fails with 78 otherwise.
// MEMTEST has a view entry that refuses RECORDS and saved states (80) the way a
// server's view entry does; MEMVAL has none. Only MEMVAL lists 98 (saved states) in
// its operation list, so the runtime replays MEMTEST's walks itself.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "drivers/common/drv_caps.h"
#include "drivers/common/drv_dispatch.h"
#include "drivers/common/drv_services.h"
#include "memtest_store.h"
#include "runtime/core/error.h"
#include "runtime/core/stack.h"

namespace {

using vel::drv::DrvCall;
using memtest::Table;

struct Saved {
  int32_t key, next, prev, current;
  std::vector<int32_t> order;
  Drv_FCB* owner;
};

// One operation received, as SEND "OPS" reports it. Kept raw: formatting each
// operation as it arrives would cost more than the rest of a NEXT.
struct OpSeen {
  int32_t op, key, number;
  intptr_t value;
};
constexpr uint32_t kOpsKept = 60;

struct MemState {
  vel::drv::DrvFileBase base;
  int32_t open;
  int32_t seq_key;  // -1 none, 0 row order, n key n, -2 pass-through result
  int32_t next;     // index in *order that NEXT returns
  int32_t prev;     // index in *order that PREVIOUS returns
  int32_t current;  // row number of the current record, 0 none
  int32_t fault_add;
  std::vector<int32_t>* order;
  std::map<std::string, std::string>* props;
  memtest::Blobs* blobs;  // the current record's blobs
  Table* table;           // cached lookup of the file's table, valid for generation
  uint64_t generation;
  OpSeen ops[kOpsKept];
  uint32_t ops_len;
};

volatile int* g_nowhere = nullptr;
std::atomic<int> g_releases{0};  // states released (104), over every file
std::atomic<int> g_saved{0};     // saved states (98) not freed yet, over every file

struct Result {
  int error;
  intptr_t value;
};
Result ok(intptr_t v = 0) { return {0, v}; }
Result err(int e) { return {e, 0}; }

// The file's table, looked up by name again only when a table was made or removed
// or the file's name may have changed (OPEN, SHARE, a re-initialised block).
Table* table_of(MemState& s, const DrvCall& c) {
  auto& st = memtest::store();
  const bool renamed = c.op == 25 || c.op == 48 || (c.file->flags & kFcbReinit);
  if (s.generation != st.generation || renamed) {
    auto it = st.tables.find(memtest::table_key(s.base.name));
    s.table = it == st.tables.end() ? nullptr : &it->second;
    s.generation = st.generation;
  }
  return s.table;
}

void log_op(MemState& s, const DrvCall& c) {
  if (s.ops_len < kOpsKept) s.ops[s.ops_len++] = {c.op, c.arg->key, c.arg->number, c.arg->value};
}

// "op/key/number/value," per operation received.
std::string ops_text(const MemState& s) {
  std::string out;
  for (uint32_t i = 0; i < s.ops_len; ++i) {
    const OpSeen& o = s.ops[i];
    out += std::to_string(o.op) + "/" + std::to_string(o.key) + "/" + std::to_string(o.number) +
           "/" + std::to_string(static_cast<long>(o.value)) + ",";
  }
  return out;
}

memtest::Blobs& blobs_of(MemState& s, const Drv_FCB* f) {
  if (!s.blobs) s.blobs = new memtest::Blobs;
  s.blobs->resize(f->memo_count + 1u);
  return *s.blobs;
}

bool would_duplicate(const Drv_FCB* f, const Table& t, int only_key, int32_t except_row) {
  for (int k = 1; k <= f->key_count; ++k) {
    if (only_key && k != only_key) continue;
    if (f->keys[k - 1].attributes & kKeyDuplicates) continue;
    for (size_t r = 0; r < t.rows.size(); ++r)
      if (t.live[r] && static_cast<int32_t>(r + 1) != except_row &&
          memtest::compare_key(f, k, f->record, t.rows[r].data()) == 0)
        return true;
  }
  return false;
}

void start_sequence(MemState& s, const Drv_FCB* f, const Table& t, int key) {
  if (!s.order) s.order = new std::vector<int32_t>;
  *s.order = memtest::ordered_rows(f, t, key);
  s.seq_key = key;
  s.next = 0;
  s.prev = static_cast<int32_t>(s.order->size()) - 1;
}

// Where row `i` of the order stands against `row`: <0 before it, >0 after it. A row
// that was deleted keeps its place by its stored key value (table order: its number).
int against(const Drv_FCB* f, const Table& t, int key, int32_t at, int32_t row) {
  if (at == row) return 0;
  const int c = key ? memtest::compare_key(f, key, t.rows[at - 1].data(), t.rows[row - 1].data()) : 0;
  return c ? c : (at > row ? 1 : -1);
}

// Starts at the first row not below (NEXT) / last not above (PREVIOUS) the buffer's
// key value, or at `row` itself when given (both ways); at the rows around it when
// it was deleted; nowhere for a row that never was.
void start_at(MemState& s, const Drv_FCB* f, const Table& t, int key, int32_t row) {
  start_sequence(s, f, t, key);
  const auto& o = *s.order;
  int32_t first = static_cast<int32_t>(o.size()), last = -1;
  if (row < 0 || row > static_cast<int32_t>(t.rows.size())) {
    s.next = s.prev = -1;
    return;
  }
  for (int32_t i = 0; i < static_cast<int32_t>(o.size()); ++i) {
    const int c = row ? against(f, t, key, o[i], row)
                      : memtest::compare_key(f, key, t.rows[o[i] - 1].data(), f->record);
    if (c >= 0 && i < first) first = i;
    if (c <= 0) last = i;
  }
  s.next = first;
  s.prev = row && first < static_cast<int32_t>(o.size()) && o[first] == row ? first : last;
}

Result read_row(MemState& s, Drv_FCB* f, const Table& t, int32_t row) {
  if (row < 1 || row > static_cast<int32_t>(t.rows.size()) || !t.live[row - 1])
    return err(vel::kRecordNotFound);
  std::memcpy(f->record, t.rows[row - 1].data(), f->record_length);
  if (f->memo_count) blobs_of(s, f) = t.blobs[row - 1];
  s.current = row;
  return ok();
}

Result step(MemState& s, Drv_FCB* f, const Table& t, bool forward) {
  if (s.seq_key == -1 || !s.order) return err(vel::kRecordNotAvailable);
  const auto& o = *s.order;
  int32_t i = forward ? s.next : s.prev;
  while (i >= 0 && i < static_cast<int32_t>(o.size()) && !t.live[o[i] - 1]) i += forward ? 1 : -1;
  if (i < 0 || i >= static_cast<int32_t>(o.size())) return err(vel::kRecordNotAvailable);
  read_row(s, f, t, o[i]);
  s.next = i + 1;
  s.prev = i - 1;
  return ok();
}

std::string row_position(int32_t row) { return std::string(reinterpret_cast<const char*>(&row), 4); }

int32_t position_row(const DrvCall& c) {
  int32_t row = 0;
  if (c.str[0].size() >= 4) std::memcpy(&row, c.str[0].data(), 4);
  return row;
}

Result write_ops(MemState& s, DrvCall& c, Table& t) {
  Drv_FCB* f = c.file;
  switch (c.op) {
    case 1: case 51: case 4: case 59:
      if ((c.op == 1 || c.op == 51) && would_duplicate(f, t, 0, 0)) return err(vel::kDuplicateKey);
      t.rows.emplace_back(f->record, f->record_length);
      t.live.push_back(1);
      t.blobs.push_back(f->memo_count ? blobs_of(s, f) : memtest::Blobs{});
      s.current = static_cast<int32_t>(t.rows.size());
      return ok();
    case 30: case 55:
      if (!s.current || !t.live[s.current - 1]) return err(vel::kRecordNotAvailable);
      if (would_duplicate(f, t, 0, s.current)) return err(vel::kDuplicateKey);
      t.rows[s.current - 1].assign(f->record, f->record_length);
      if (f->memo_count) t.blobs[s.current - 1] = blobs_of(s, f);
      return ok();
    case 11:
      if (!s.current || !t.live[s.current - 1]) return err(vel::kRecordNotAvailable);
      t.live[s.current - 1] = 0;
      s.current = 0;
      return ok();
    case 13:
      if ((f->access_mode & 0xF0) == 0x40) return err(vel::kExclusiveAccessRequired);
      t.rows.clear();
      t.live.clear();
      t.blobs.clear();
      s.current = 0;
      return ok();
    case 12: return ok(would_duplicate(f, t, 0, s.current));
    case 57: return ok(would_duplicate(f, t, c.arg->key, s.current));
    case 22:
      if (t.snapshot_of != c.arg->value) {
        t.snapshot_of = static_cast<int32_t>(c.arg->value);
        t.saved_rows = t.rows;
        t.saved_live = t.live;
        t.saved_blobs = t.blobs;
      }
      return ok();
    case 8: t.snapshot_of = 0; return ok();
    case 40:
      if (t.snapshot_of) {
        t.rows = t.saved_rows;
        t.live = t.saved_live;
        t.blobs = t.saved_blobs;
        t.snapshot_of = 0;
        s.current = 0;
      }
      return ok();
    default:
      return err(vel::kNotSupported);
  }
}

Result read_ops(MemState& s, DrvCall& c, Table& t) {
  Drv_FCB* f = c.file;
  const int key = c.arg->key;
  if (key < 0 || key > f->key_count) return err(vel::kInvalidParameter);
  switch (c.op) {
    case 41: start_sequence(s, f, t, 0); return ok();
    case 43: start_at(s, f, t, 0, std::max(1, c.arg->number)); return ok();
    case 44: start_sequence(s, f, t, key); return ok();
    case 45: start_at(s, f, t, key, 0); return ok();
    case 63: case 64: start_at(s, f, t, c.op == 63 ? 0 : key, position_row(c)); return ok();
    case 24: return step(s, f, t, true);
    case 31: return step(s, f, t, false);
    case 49: {
      const intptr_t n = c.arg->value;
      for (intptr_t i = 0; i < (n < 0 ? -n : n); ++i)
        if (Result r = step(s, f, t, n > 0); r.error) return r;
      return ok();
    }
    case 15:
      for (int32_t row : memtest::ordered_rows(f, t, key))
        if (memtest::compare_key(f, key, f->record, t.rows[row - 1].data()) == 0)
          return read_row(s, f, t, row);
      return err(vel::kRecordNotFound);
    case 16: return read_row(s, f, t, static_cast<int32_t>(c.arg->value));
    case 66: case 67: return read_row(s, f, t, position_row(c));
    case 61: case 62:
      vel::push_string(s.current ? row_position(s.current) : std::string());
      return s.current ? ok() : err(vel::kRecordNotAvailable);
    case 27: return ok(s.current);
    case 32: case 33: case 95: return ok(static_cast<intptr_t>(t.live_count()));
    case 52: return ok(static_cast<intptr_t>(t.live_count() * f->record_length));
    default: return write_ops(s, c, t);
  }
}

// 75-79 on the current record's blobs; slot[0] is the 1-based memo/blob number.
Result blob_ops(MemState& s, DrvCall& c) {
  Drv_FCB* f = c.file;
  const int32_t n = c.arg->slot[0], first = c.arg->slot[1], last = c.arg->slot[2];
  const bool valid = n >= 1 && n <= f->memo_count && f->memos[n - 1].is_blob;
  if (!valid || first < 0) {
    if (vel::drv::has_string_result(c.op)) vel::push_null();
    return err(vel::kInvalidParameter);
  }
  std::string& blob = blobs_of(s, f)[n];
  switch (c.op) {
    case 75: {
      const size_t from = std::min<size_t>(first, blob.size());
      const size_t to = std::min<size_t>(last < 0 ? 0 : static_cast<size_t>(last) + 1, blob.size());
      vel::push_string(to > from ? std::string_view(blob).substr(from, to - from) : std::string_view());
      return ok();
    }
    case 76: {
      const auto* bytes = reinterpret_cast<const char*>(c.arg->value);
      if (last != first + c.arg->number - 1 || (c.arg->number && !bytes))
        return err(vel::kInvalidParameter);
      if (blob.size() < static_cast<size_t>(first) + c.arg->number)
        blob.resize(static_cast<size_t>(first) + c.arg->number, '\0');
      if (c.arg->number) std::memcpy(blob.data() + first, bytes, c.arg->number);
      return ok();
    }
    case 77: return ok(static_cast<intptr_t>(blob.size()));
    default: {  // 78, 79: kept per blob and property
      if (!s.props) s.props = new std::map<std::string, std::string>;
      const std::string name = "blob" + std::to_string(n) + ":" +
                               (c.arg->number ? std::to_string(c.arg->number)
                                              : std::string(c.op == 78 ? c.str[1] : c.str[0]));
      if (c.op == 78) {
        (*s.props)[name] = std::string(c.str[0]);
        return ok();
      }
      auto it = s.props->find(name);
      vel::push_string(it == s.props->end() ? std::string() : it->second);
      return ok();
    }
  }
}

Result property(MemState& s, DrvCall& c, Table* t) {
  if (!s.props) s.props = new std::map<std::string, std::string>;
  const std::string name = c.arg->number ? std::to_string(c.arg->number)
                                         : std::string(c.op == 71 ? c.str[1] : c.str[0]);
  if (c.op == 72) {
    auto it = s.props->find(name);
    vel::push_string(it == s.props->end() ? std::string() : it->second);
    return ok();
  }
  (*s.props)[name] = std::string(c.str[0]);
  if (c.arg->number != vel::drv::kPropSql) return ok();
  if (!t || !s.open) return err(vel::kFileNotOpen);
  if (c.str[0] != "SELECT") {
    Vel$setfileerror("42000", "syntax error near the beginning of the statement");
    return err(vel::kDriverError);
  }
  start_sequence(s, c.file, *t, 0);
  s.seq_key = -2;
  return ok();
}

Result send(MemState& s, DrvCall& c) {
  const std::string_view cmd = c.str[0];
  if (cmd == "FAULT") return err(*g_nowhere);
  if (cmd == "THROW") throw std::runtime_error("thrown on purpose");
  if (cmd == "FAULTADD") s.fault_add = 1;
  if (cmd == "OPSRESET") s.ops_len = 0;
  if (cmd == "OPS") vel::push_string(ops_text(s));
  else if (cmd == "PING") vel::push_string("PONG");
  else if (cmd == "RELEASES") vel::push_string(std::to_string(g_releases.load()));
  else if (cmd == "STATES") vel::push_string(std::to_string(g_saved.load()));
  else vel::push_string("");
  return ok();
}

Result run_op(MemState& s, DrvCall& c) {
  Drv_FCB* f = c.file;
  auto& st = memtest::store();
  std::unique_lock lock(st.m);
  Table* t = table_of(s, c);
  switch (c.op) {
    case 10: {
      if (!(f->attributes & kAttrCreate)) return err(vel::kNoCreateAttribute);
      Table& n = st.tables[memtest::table_key(s.base.name)];
      n = Table{};
      n.record_length = f->record_length;
      ++st.generation;
      return ok();
    }
    case 37:
      if (!t) return err(vel::kFileNotFound);
      st.tables.erase(memtest::table_key(s.base.name));
      ++st.generation;
      return ok();
    case 25: case 48:
      if (!*s.base.name) return err(vel::kInvalidFileName);
      if (!t) return err(vel::kFileNotFound);
      s.open = 1;
      s.seq_key = -1;
      s.current = 0;
      return ok();
    case 7:
      s.open = 0;
      s.seq_key = -1;
      s.current = 0;
      if (s.props && s.props->count("CLOSEMARK"))  // tests see that CLOSE ran
        if (FILE* mark = std::fopen((*s.props)["CLOSEMARK"].c_str(), "w")) std::fclose(mark);
      return ok();
    case 23: vel::push_string(s.base.name); return ok();
    case 60: lock.unlock(); return send(s, c);
    case 71: case 72: return property(s, c, t);
    case 68: return ok(c.arg->number >= 1 && c.arg->number <= f->field_count && f->nulls[c.arg->number - 1]);
    case 69: case 70:
      for (int i = 1; i <= f->field_count; ++i)
        if (c.arg->number == 0 || c.arg->number == i) f->nulls[i - 1] = c.op == 69 ? -1 : 0;
      return ok();
    case 82: Vel$CLEAR(f, static_cast<int32_t>(c.arg->value)); return ok();
    case 75: case 76: case 77: case 78: case 79: return blob_ops(s, c);
    case 98: {
      auto* saved = new Saved{s.seq_key, s.next, s.prev, s.current,
                              s.order ? *s.order : std::vector<int32_t>{}, f};
      ++g_saved;
      return ok(reinterpret_cast<intptr_t>(saved));
    }
    case 99: case 102: {
      auto* saved = reinterpret_cast<Saved*>(c.arg->value);
      if (!saved) return err(vel::kInvalidParameter);
      if (saved->owner != f) return err(vel::kInvalidRecordDeclaration);
      if (c.op == 99) {
        if (!s.order) s.order = new std::vector<int32_t>;
        *s.order = saved->order;
        s.seq_key = saved->key;
        s.next = saved->next;
        s.prev = saved->prev;
        s.current = saved->current;
      } else {
        delete saved;
        --g_saved;
      }
      return ok();
    }
    case 104: return ok();
    case 3: case 5: case 6: case 18: case 19: case 20: case 21: case 26: case 29: case 36:
    case 50: case 56: case 58: case 80:
      return ok();
    default:
      if (!t) return err(vel::kFileNotFound);
      return read_ops(s, c, *t);
  }
}

intptr_t run(DrvCall& c) {
  auto& s = *reinterpret_cast<MemState*>(c.state);
  if (c.op != 60) log_op(s, c);
  if ((c.op == 1 || c.op == 51) && s.fault_add) {
    s.fault_add = 0;
    return *g_nowhere;  // faults on purpose, holding no lock
  }
  const Result r = run_op(s, c);
#ifdef MEMTEST_VALUE_RESULT
  if (r.error) {
    Vel$seterror(r.error);
    return (c.op == 2 || c.op == 14) ? 1 : 0;
  }
  return r.value;
#else
  if (r.error) return r.error;
  if (vel::drv::has_value_result(c.op)) c.arg->value = r.value;
  return 0;
#endif
}

void release(Drv_FCB*, vel::drv::DrvFileBase* base) {
  auto* s = reinterpret_cast<MemState*>(base);
  ++g_releases;
  delete s->order;
  delete s->props;
  delete s->blobs;
}

const uint8_t kOperations[] = {
#ifndef MEMTEST_VALUE_RESULT
    44,
#else
    46,
#endif
    1, 4, 7, 8, 10, 11, 12, 13, 15, 16, 22, 23, 24, 25, 27, 30, 31, 32, 33, 37, 40, 41,
    43, 44, 45, 48, 49, 52, 57, 60, 61, 62, 63, 64, 66, 67, 71, 72, 75, 76, 77, 78, 79,
#ifndef MEMTEST_VALUE_RESULT
    82,
#else
    98, 99, 102,
#endif
    6, 6, 18, 19, 21, 22, 24};

}  // namespace

#ifdef MEMTEST_VALUE_RESULT
#define MEMTEST_ENTRY MEMVAL
#define MEMTEST_RECORD MEMVAL$DrvReg
#define MEMTEST_NAME "MEMVAL"
#define MEMTEST_FLAGS 0u
#else
#define MEMTEST_ENTRY MEMTEST
#define MEMTEST_RECORD MEMTEST$DrvReg
#define MEMTEST_NAME "MEMTEST"
#define MEMTEST_FLAGS kDrvFlagErrorResult
#endif

extern "C" intptr_t MEMTEST_ENTRY(int op, Drv_FCB* file, void* argument);

constexpr uint8_t kNoCaps[28] = {};

extern "C" __attribute__((visibility("default"))) constinit const DrvReg MEMTEST_RECORD =
    vel::drv::make_registration({MEMTEST_NAME, "", "Test driver, in memory",
                                 "In-memory test driver", ""},
                                MEMTEST_ENTRY, MEMTEST_FLAGS, kNoCaps, 0, 0, 0, sizeof(MemState),
                                kOperations);

namespace {
#ifdef MEMTEST_VALUE_RESULT
const DrvViewEntry kViewEntry = nullptr;
#else
// A view entry that takes the views whose tables all use this driver and serves them
// through the generic engine, as a driver whose server cannot take a view does. Like
// a server's view entry it does not serve RECORDS or saved states: the runtime then
// does them itself.
intptr_t view_entry(int op, Vel_VCBBLK* view, void* argument) {
  if (op == 32 || op == 98 || op == 99 || op == 102) return vel::kNotSupported;
  return VIEWDRIVER2(op, view, argument);
}
const DrvViewEntry kViewEntry = view_entry;
#endif
const vel::drv::DrvDriver kDriver{&MEMTEST_RECORD, run, nullptr, release, kViewEntry};
}

extern "C" __attribute__((visibility("default"))) intptr_t MEMTEST_ENTRY(int op, Drv_FCB* file,
                                                                         void* argument) {
  return vel::drv::dispatch(kDriver, op, file, argument);
}
