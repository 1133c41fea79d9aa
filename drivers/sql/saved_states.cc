/*
 * Keeps copies of a file's walk state in one process-wide map, under numeric handles, and brings
 * them back. SAVE copies the ReadState fields into a SavedWalk. RESTORE looks the entry up by
 * handle and owner, closes the current walk and writes the fields back. When a result set was
 * open, it replays the walk and checks with same_position that the replay landed on the saved row.
 * FREE and drop_saved_states remove entries. Every access to the map holds the registry mutex, and
 * the owner pointer ties each entry to one SqlFile, compared by address.
 */
#include "drivers/sql/saved_states.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "drivers/sql/read_ops.h"
#include "drivers/sql/sql_file.h"
#include "runtime/core/error.h"

namespace vel::sql {
namespace {

constexpr int kNext = 24;
constexpr int kWrongOwner = 47;

// The direction field is stored as 0 when the file's main statement had no result set open, and
// that makes RESTORE skip the replay.
struct SavedWalk {
  const SqlFile* owner = nullptr;
  int key = -1;
  WalkStart start = WalkStart::Beginning;
  RowCopy start_values;
  int direction = 0;       // the open result set's direction, 0 none
  int last_direction = kNext;
  bool custom = false;
  long skip = 0;
  RowCopy current;
  bool has_row = false;
  bool watched = false;
};

struct Registry {
  std::mutex m;
  std::unordered_map<intptr_t, SavedWalk> states;
  // Handles start at 1 and only grow, so a freed handle is not handed out again in the process and
  // later lookups on it fail with kInvalidParameter.
  intptr_t next = 1;
};

Registry& registry() {
  static Registry* r = new Registry;  // lives as long as the process
  return *r;
}

// The state behind `handle` for `f` (copied out), or the error number.
int find(const SqlFile& f, intptr_t handle, SavedWalk* out) {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  const auto it = r.states.find(handle);
  if (it == r.states.end()) return kInvalidParameter;
  if (it->second.owner != &f) return kWrongOwner;
  *out = it->second;
  return 0;
}

// True when the record holds the saved row: the same values in the walk's key and in
// the identifying key.
bool same_position(SqlFile& f, const SavedWalk& s) {
  // A component matches when both sides agree on NULL (indicator -1) and the bytes at its offset
  // are equal. A key that does not exist counts as matching, so without an identifying key only
  // the walk key decides.
  auto same_key = [&](const KeyInfo* k) {
    if (!k) return true;
    for (const KeyComponent& kc : k->components) {
      const Column& c = f.columns()[kc.column];
      if ((f.nulls()[c.field] == -1) != (s.current.nulls[c.field] == -1)) return false;
      if (std::memcmp(f.record() + c.offset, s.current.record.data() + c.offset, c.size) != 0)
        return false;
    }
    return true;
  };
  return same_key(f.key(s.key)) && same_key(f.identifying_key());
}

int refused(int code, const char* text) {
  Vel$setfileerror(std::to_string(code).c_str(), text);
  return code;
}

}  // namespace

int op_save_state(SqlFile& f, Drv_ARG* arg) {
  const ReadState& rd = f.rd();
  SavedWalk s;
  s.owner = &f;
  s.key = rd.key;
  s.start = rd.start;
  s.start_values = rd.start_values;
  s.direction = f.main().open() ? rd.direction : 0;
  s.last_direction = rd.last_direction;
  s.custom = rd.custom;
  s.skip = rd.skip;
  s.current = rd.current;
  s.has_row = rd.has_row;
  s.watched = rd.watched;
  Registry& r = registry();
  std::lock_guard lock(r.m);
  const intptr_t handle = r.next++;
  r.states.emplace(handle, std::move(s));
  arg->value = handle;
  return 0;
}

int op_restore_state(SqlFile& f, Drv_ARG* arg) {
  SavedWalk s;
  if (int rc = find(f, arg->value, &s); rc != 0)
    return refused(rc, rc == kWrongOwner ? "The saved state belongs to another file"
                                         : "No such saved state");
  // Only an open custom walk is refused; a custom walk saved with no result set open restores like
  // any other.
  if (s.custom && s.direction != 0)
    return refused(kNotSupported, "A walk of custom SQL results cannot be restored");
  f.close_walk();
  ReadState& rd = f.rd();
  rd.key = s.key;
  rd.start = s.start;
  rd.start_values = s.start_values;
  rd.last_direction = s.last_direction;
  rd.skip = s.skip;
  rd.current = s.current;
  rd.has_row = s.has_row;
  rd.watched = s.watched;
  // Nothing to replay: no result set was open, no row had been read, or the key is negative. The
  // restored fields alone let the next NEXT or PREVIOUS start a statement from the saved row.
  if (s.direction == 0 || !s.current.valid || s.key < 0) return 0;
  const int rc = replay_walk(f, s.direction);
  // On a match, the saved read copy replaces the one the replay just made, so a later PUT compares
  // against the row as it was saved.
  if (rc == 0 && same_position(f, s)) {
    rd.current = s.current;
    rd.has_row = s.has_row;
    rd.watched = s.watched;
    rd.skip = s.skip;
    return 0;
  }
  if (rc != 0 && rc != kRecordNotAvailable) return rc;
  // A replay that found no row at all leaves the walk without a current row; a replay that reached
  // another row leaves that row current and in the record.
  if (rc != 0) rd.has_row = false;
  return refused(kRecordNotFound, "The saved row is no longer there");
}

int op_free_state(SqlFile& f, Drv_ARG* arg) {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  const auto it = r.states.find(arg->value);
  if (it == r.states.end()) return kInvalidParameter;
  if (it->second.owner != &f) return kWrongOwner;
  r.states.erase(it);
  return 0;
}

void drop_saved_states(const SqlFile& f) {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  std::erase_if(r.states, [&](const auto& e) { return e.second.owner == &f; });
}

}  // namespace vel::sql
