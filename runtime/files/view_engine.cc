/*
 * Serves a view's reads, positions, updates and saved states by driving a ViewWalk over the
 * primary table and its joined tables. plan picks Key mode (a primary-table key serves the order,
 * or there is no order and some key exists), File mode (no order and no keys) or Sorted mode. In
 * Key and File mode each read is a walk step, first re-finding any row that reset or reget left
 * pending. In Sorted mode the first read collects every row with its order-field bytes and
 * stable-sorts them, and later reads load entries back by index.
 */
#include "runtime/files/view_engine.h"

#include <algorithm>
#include <memory>

#include "drivers/common/drv_services.h"
#include "runtime/core/error.h"
#include "runtime/core/value.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/state_handles.h"

namespace vel::files {
namespace {

// Only the string kinds and Group count as text, so key_matches_order compares the no-case setting
// for these field types alone.
bool is_text(uint8_t type) {
  switch (static_cast<Type>(type)) {
    case Type::String: case Type::CString: case Type::PString: case Type::AString:
    case Type::Group:
      return true;
    default:
      return false;
  }
}

// Puts the message in both the general error state and the file error with an empty file name,
// then returns the code so callers can write return fail(...).
int fail(int code, const std::string& text) {
  set_error(code, text);
  set_file_error("", text);
  return code;
}

// The result of a read that finds no further row in its direction; it sets only the code, with no
// message.
int end_of_rows() {
  set_error(kRecordNotAvailable);
  return kRecordNotAvailable;
}

}  // namespace

// What a saved state keeps (view_engine.h).
struct ViewEngine::State : SavedState {
  // Mode, key and direction of the plan at save time; restore_state refuses the state when any of
  // them differs from the present plan.
  Mode mode;
  int key;
  bool backward;
  bool forward;           // the direction of the last read
  bool standing = false;  // key and table order: the view stood on `row`
  ViewRow row;
  // A pending RESET or REGET at save time, with its inclusiveness and row, copied back unchanged
  // on restore.
  bool pending = false;
  bool inclusive = false;
  ViewRow pending_row;
  uint64_t generation = 0;  // sorted order
  // Sorted order: the entry shown and a RESET's entry, reused on restore only while generation
  // still matches the present sort.
  long cursor = -1, pending_index = -1;
  // Copies of every table's record buffers, put back when a restore succeeds.
  ViewBuffers buffers;
};

// Discards the states kept under this view block, so handles from save_state do not outlive the
// engine.
ViewEngine::~ViewEngine() { drop_states_of(vcb_); }

// True when the view's order fields are, in sequence, the first components of key number `key`
// (1-based), all from the primary table, text fields with the key's case rule, and all in the
// key's direction or all reversed; *backward tells which. Example: order A ascending, B descending
// against a key A ascending, B ascending counts one same and one reversed, so false.
bool ViewEngine::key_matches_order(int key, bool* backward) const {
  const Drv_KCB& k = primary()->keys[key - 1];
  // An order longer than the key cannot be served by it; a shorter one uses only the key's leading
  // components.
  if (view().order_count > k.component_count) return false;
  int same = 0, reversed = 0;
  for (uint16_t i = 0; i < view().order_count; ++i) {
    const Vel_VIEWORDER& o = view().order[i];
    const Drv_KCOMP& c = k.components[i];
    // File 0 is the primary table, so an order field from a joined table makes the key unusable.
    if (o.file != 0 || o.field != c.field) return false;
    const bool text = is_text(primary()->fields[c.field].type);
    if (text && (o.no_case != 0) != ((k.attributes & kKeyNoCase) != 0)) return false;
    ((o.descending != 0) == ((c.flags & kCompDescending) != 0) ? same : reversed)++;
  }
  // Mixed directions cannot be read in one pass of the key in either direction.
  if (same && reversed) return false;
  *backward = reversed > 0;
  return true;
}

// Without an order, the first key flagged primary is used, else key 1, else table order. With an
// order, the lowest-numbered key that matches it is used, else the view is sorted. The walk gets
// the chosen key (0 for none) and direction.
void ViewEngine::plan() {
  const Drv_FCB* p = primary();
  backward_ = false;
  key_ = 0;
  mode_ = Mode::Sorted;
  if (view().order_count == 0) {
    for (int k = 1; k <= p->key_count && !key_; ++k)
      if (p->keys[k - 1].attributes & kKeyPrimary) key_ = k;
    if (!key_ && p->key_count) key_ = 1;
    mode_ = key_ ? Mode::Key : Mode::File;
  }
  // Runs only while nothing is chosen: with no order mode_ is already Key or File, and a match
  // ends the loop at the first key that serves the order.
  for (int k = 1; k <= p->key_count && mode_ == Mode::Sorted; ++k) {
    if (!key_matches_order(k, &backward_)) continue;
    key_ = k;
    mode_ = Mode::Key;
  }
  walk_.plan(key_, backward_);
}

// Names the walk inside positions: 'K' with the key number, 'F' or 'S' with 0, matching
// decode_position's rule that only 'K' carries a key.
ViewWalkKind ViewEngine::walk_kind() const {
  return {mode_ == Mode::Key ? 'K' : mode_ == Mode::File ? 'F' : 'S', mode_ == Mode::Key ? key_ : 0};
}

// Fails, naming the first such table, when any table of the view fails the driver's state check
// for a next read; otherwise it behaves as set.
int ViewEngine::open() {
  for (uint16_t f = 0; f < view().file_count; ++f) {
    Drv_FCB* fcb = view().files[f].file;
    if (drv_check_state(fcb, drv::kNext) != 0)
      return fail(kFileNotOpen, std::string("View ") + view().name + ": table " + fcb->label +
                                    " is not open");
  }
  return set();
}

// Replans, then drops any pending row and the sorted entries so the next read starts over. Sorted
// mode defers all work to the first read, while the walked modes start the walk now.
int ViewEngine::set() {
  plan();
  pending_ = false;
  entries_.clear();
  materialized_ = false;
  cursor_ = pending_index_ = -1;
  return mode_ == Mode::Sorted ? 0 : walk_.start();
}

// A pending row is first located at or beyond it in the read's direction. An inclusive RESET, or a
// row not found exactly, yields the row reached when the filter accepts it; otherwise the walk
// steps on, so a REGET row is not read twice.
int ViewEngine::walk_step(bool forward) {
  if (!pending_) return walk_.step(forward);
  bool exact = false;
  const int rc = walk_.establish(pending_row_, forward, &exact);
  if (rc) {  // nothing at or beyond the row: it stays pending
    walk_.forget();
    return rc;
  }
  pending_ = false;
  if ((pending_inclusive_ || !exact) && walk_.accepted()) return 0;
  return walk_.step(forward);
}

// Joins the raw bytes of each order field from its table's current record, in order;
// compare_entries slices them by the same field sizes. Example: order fields of 4 and 10 bytes
// give a 14-byte key whose second field starts at offset 4.
std::string ViewEngine::sort_key() const {
  std::string out;
  for (uint16_t i = 0; i < view().order_count; ++i) {
    const Vel_VIEWORDER& o = view().order[i];
    const Drv_FCB* f = view().files[o.file].file;
    const Drv_FLD& d = f->fields[o.field];
    out.append(f->record + d.offset, d.size);
  }
  return out;
}

// Three-way compare, field by field, using each field's type, places and case rule, negated for
// descending fields; the first nonzero field decides, and 0 means every field is equal.
int ViewEngine::compare_entries(const Entry& a, const Entry& b) const {
  size_t at = 0;
  for (uint16_t i = 0; i < view().order_count; ++i) {
    const Vel_VIEWORDER& o = view().order[i];
    const Drv_FLD& d = view().files[o.file].file->fields[o.field];
    FieldRef ra{static_cast<Type>(d.type), const_cast<char*>(a.sort.data()) + at, d.size, d.places};
    int c = compare_field(ra, b.sort.data() + at, o.no_case != 0);
    if (o.descending) c = -c;
    if (c) return c;
    at += d.size;
  }
  return 0;
}

// Walks every row from the start, keeping each row's identity and sort key. Only end-of-rows ends
// the walk normally; any other error is returned with materialized_ still false. The stable sort
// keeps walk order among equal keys, and generation_ grows so indices saved under an older sort
// are not trusted.
int ViewEngine::materialize() {
  entries_.clear();
  int rc = walk_.start();
  // The rc == 0 test stops before any step when start fails.
  while (rc == 0 && (rc = walk_.step(true)) == 0) {
    Entry e;
    if ((rc = walk_.current(&e.row)) != 0) return rc;
    e.sort = sort_key();
    entries_.push_back(std::move(e));
  }
  if (rc != kRecordNotAvailable) return rc;
  std::stable_sort(entries_.begin(), entries_.end(),
                   [this](const Entry& a, const Entry& b) { return compare_entries(a, b) < 0; });
  materialized_ = true;
  ++generation_;
  return 0;
}

// Linear search for the first entry not marked gone with the same identity; -1 when none.
long ViewEngine::find_entry(const ViewRow& row) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!entries_[i].gone && entries_[i].row == row) return static_cast<long>(i);
  return -1;
}

// Starts at a RESET's entry if one is pending, else next to the entry shown, else at the first or
// last entry by direction. Entries marked gone are skipped unread; others are reloaded and skipped
// when their row is missing or the filter now refuses it. Example: with cursor_ 3 and a backward
// read, entry 2 is tried first.
int ViewEngine::sorted_step(bool forward) {
  if (!materialized_)
    if (const int rc = materialize()) return rc;
  const long dir = forward ? 1 : -1, size = static_cast<long>(entries_.size());
  long i = pending_index_ >= 0 ? pending_index_ : cursor_ >= 0 ? cursor_ + dir : forward ? 0 : size - 1;
  // Keeps the buffers before any load overwrites them, so they can be put back when no entry
  // qualifies.
  buffers_.take(view(), false);
  bool touched = false;
  for (; i >= 0 && i < size; i += dir) {
    if (entries_[i].gone) continue;
    touched = true;
    bool found = false;
    if (const int rc = walk_.load(entries_[i].row, &found)) return rc;
    if (!found || !walk_.accepted()) continue;  // deleted or changed meanwhile
    cursor_ = i;
    pending_index_ = -1;
    return 0;
  }
  if (touched) {  // back on the row shown, so that no driver stays on another one
    // The error state is saved around the reload and restored after it, so the caller sees only
    // the end-of-rows result.
    push_errors();
    bool found = false;
    if (cursor_ >= 0) walk_.load(entries_[cursor_].row, &found);
    buffers_.put_back(view());
    pop_errors();
  }
  return end_of_rows();
}

// Remembers the direction so a saved state can later read its row again the same way.
int ViewEngine::step(bool forward) {
  last_forward_ = forward;
  return mode_ == Mode::Sorted ? sorted_step(forward) : walk_step(forward);
}

// Steps |count| times, forward for a positive count and backward for a negative one, stopping at
// the first failure; a count of 0 reads nothing and succeeds.
int ViewEngine::skip(intptr_t count) {
  for (intptr_t i = 0; i < (count < 0 ? -count : count); ++i)
    if (const int rc = step(count > 0)) return rc;
  return 0;
}

// In sorted mode the row is the entry at cursor_, with end-of-rows before the first read;
// otherwise the walk supplies its current row.
int ViewEngine::position(std::string* out) {
  if (mode_ == Mode::Sorted) {
    if (cursor_ < 0) return end_of_rows();
    *out = encode_position(walk_kind(), entries_[cursor_].row);
    return 0;
  }
  ViewRow row;
  if (const int rc = walk_.current(&row)) return rc;
  *out = encode_position(walk_kind(), row);
  return 0;
}

// Text that does not parse for this view's table count, or a position taken under another walk
// kind or key, is refused with kInvalidParameter.
int ViewEngine::decode(std::string_view text, ViewRow* row) {
  ViewWalkKind kind{};
  if (!decode_position(text, view().file_count, &kind, row))
    return fail(kInvalidParameter, "not a position of this view");
  if (!(kind == walk_kind()))
    return fail(kInvalidParameter, "the position was not taken in the view's present order");
  return 0;
}

// Walked modes drop the walk and keep the row as an inclusive pending row for the next read.
// Sorted mode builds the entries if needed and makes the next read start at the matching live
// entry, with kRecordNotFound when there is none.
int ViewEngine::reset(std::string_view p) {
  ViewRow row;
  if (const int rc = decode(p, &row)) return rc;
  if (mode_ != Mode::Sorted) {
    walk_.forget();
    pending_ = true;
    pending_inclusive_ = true;
    pending_row_ = std::move(row);
    return 0;
  }
  if (!materialized_)
    if (const int rc = materialize()) return rc;
  pending_index_ = find_entry(row);
  return pending_index_ < 0 ? fail(kRecordNotFound, "the position is not among the view's rows") : 0;
}

// Loads the row into the buffers at once, with kRecordNotFound when it is missing. Sorted mode
// moves the cursor onto the row's live entry if any; walked modes keep it as an exclusive pending
// row, so the next read moves past it.
int ViewEngine::reget(std::string_view p) {
  ViewRow row;
  if (const int rc = decode(p, &row)) return rc;
  bool found = false;
  if (const int rc = walk_.load(row, &found)) return rc;
  if (!found) {
    set_error(kRecordNotFound);
    return kRecordNotFound;
  }
  if (mode_ == Mode::Sorted) {
    if (const long i = find_entry(row); i >= 0) cursor_ = i;
    pending_index_ = -1;
    return 0;
  }
  pending_ = true;  // the walk goes on from this row
  pending_inclusive_ = false;
  pending_row_ = std::move(row);
  return 0;
}

// Writes only the primary table's current record; joined tables are left as they are.
int ViewEngine::put() { return Vel$FILE_PUTf(primary()); }

// Walked modes let the walk prepare before the delete and adjust after it. In sorted mode every
// entry sharing the deleted primary row is marked gone, and none is removed, so stored indices
// keep naming the same entries.
int ViewEngine::erase() {
  if (mode_ != Mode::Sorted)
    if (const int rc = walk_.before_primary_delete()) return rc;
  const int rc = Vel$FILE_DELETE(primary());
  if (rc) return rc;
  if (mode_ != Mode::Sorted) {
    walk_.primary_deleted();
  } else if (cursor_ >= 0) {  // every row of that primary row is gone
    const std::string deleted = entries_[cursor_].row.primary;
    for (Entry& e : entries_)
      if (e.row.primary == deleted) e.gone = true;
  }
  return 0;
}

// The walk does the counting; *count is written only on success.
int ViewEngine::records(intptr_t* count) {
  long n = 0;
  if (const int rc = walk_.count(&n)) return rc;
  *count = n;
  return 0;
}

// Sorted mode keeps its indices with the generation they belong to and the row shown, so restore
// can check that an index still names that row. Walked modes keep the pending row, or the row the
// walk stands on when none is pending. All tables' buffers are copied last.
int ViewEngine::save_state(intptr_t* handle) {
  auto s = std::make_unique<State>();
  s->mode = mode_;
  s->key = key_;
  s->backward = backward_;
  s->forward = last_forward_;
  if (mode_ == Mode::Sorted) {
    s->generation = generation_;
    s->cursor = cursor_;
    s->pending_index = pending_index_;
    if (cursor_ >= 0) s->row = entries_[cursor_].row;
  } else {
    s->pending = pending_;
    s->inclusive = pending_inclusive_;
    s->pending_row = pending_row_;
    s->standing = !pending_ && walk_.standing();
    if (s->standing)
      if (const int rc = walk_.current(&s->row)) return rc;
  }
  s->buffers.take(view(), true);
  *handle = keep_state(vcb_, std::move(s));
  return 0;
}

// With no standing row, the pending row or the start comes back, and the buffers are put back only
// on success. Otherwise the saved row is sought in the saved direction, and an exact, accepted hit
// succeeds. Else the view moves to the first accepted row beyond it, or at the end keeps the saved
// row pending and inclusive; both report kRecordNotFound.
int ViewEngine::restore_walk(const State& s) {
  if (s.pending || !s.standing) {
    pending_ = s.pending;
    pending_inclusive_ = s.inclusive;
    pending_row_ = s.pending_row;
    // A pending row needs no walk, since the next read establishes it; the start case restarts the
    // walk.
    const int rc = s.pending ? (walk_.forget(), 0) : walk_.start();
    if (rc == 0) s.buffers.put_back(view());
    return rc;
  }
  bool exact = false;
  pending_ = false;
  last_forward_ = s.forward;
  int rc = walk_.establish(s.row, s.forward, &exact);
  const bool accepted = rc == 0 && walk_.accepted();  // (a new filter may refuse it)
  if (accepted && exact) {
    s.buffers.put_back(view());
    return 0;
  }
  // Gone: the view stands on the first row beyond it, as after RESET and a read.
  if (rc == 0 && !accepted) rc = walk_.step(s.forward);
  if (rc == kRecordNotAvailable || rc == kRecordNotFound) {
    walk_.forget();  // none beyond: the next read starts at the saved row
    pending_ = true;
    pending_inclusive_ = true;
    pending_row_ = s.row;
  } else if (rc) {
    return rc;
  }
  return fail(kRecordNotFound, std::string("The saved row of view ") + view().name +
                                   " is no longer there");
}

// Saved indices are trusted only under the same materialization; otherwise the saved row is sought
// by identity. Example: after a new sort the generation differs, so a saved cursor of 5 is ignored
// and find_entry looks the row up.
int ViewEngine::restore_sorted(const State& s) {
  const bool same_rows = materialized_ && s.generation == generation_;
  if (s.cursor < 0) {
    cursor_ = -1;
    pending_index_ = same_rows ? s.pending_index : -1;
    s.buffers.put_back(view());
    return 0;
  }
  if (!materialized_)
    if (const int rc = materialize()) return rc;
  long i = same_rows && s.cursor < static_cast<long>(entries_.size()) &&
                   !entries_[s.cursor].gone && entries_[s.cursor].row == s.row
               ? s.cursor
               : find_entry(s.row);
  bool found = false;
  if (i >= 0)
    if (const int rc = walk_.load(entries_[i].row, &found)) return rc;
  if (!found)
    return fail(kRecordNotFound, std::string("The saved row of view ") + view().name +
                                     " is no longer there");
  cursor_ = i;
  pending_index_ = -1;
  last_forward_ = s.forward;
  s.buffers.put_back(view());
  return 0;
}

// A state whose mode, key or direction differs from the present plan is refused, since its indices
// and positions belong to another order.
int ViewEngine::restore_state(intptr_t handle) {
  int rc = 0;
  const auto* s = static_cast<const State*>(find_state(handle, vcb_, &rc));
  if (!s) {
    set_error(rc);
    return rc;
  }
  if (s->mode != mode_ || s->key != key_ || s->backward != backward_)
    return fail(kRecordNotFound, std::string("The order of view ") + view().name +
                                     " changed since the state was saved");
  return mode_ == Mode::Sorted ? restore_sorted(*s) : restore_walk(*s);
}

// Removes the state from the handles kept under this view block; for an unknown handle it sets and
// returns take_state's code.
int ViewEngine::free_state(intptr_t handle) {
  int rc = 0;
  if (!take_state(handle, vcb_, &rc)) {
    set_error(rc);
    return rc;
  }
  return 0;
}

}  // namespace vel::files
