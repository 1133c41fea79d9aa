#include "runtime/files/view_walk.h"

#include <cstring>

#include "runtime/core/error.h"
#include "runtime/core/expr_eval.h"
#include "runtime/core/stack.h"
#include "runtime/core/value.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/record_clear.h"

namespace vel::files {
namespace {

FieldRef ref_of(const Drv_FCB* f, uint16_t field, char* record) {
  const Drv_FLD& d = f->fields[field];
  return FieldRef{static_cast<Type>(d.type), record + d.offset, d.size, d.places};
}

// A row that is no longer there, or the end of a walk: no error for the view.
bool gone(int rc) { return rc == kRecordNotFound || rc == kRecordNotAvailable; }

uint32_t length_of(const std::string& s, size_t skip = 0) {
  return static_cast<uint32_t>(s.size() - skip);
}

// The tag of a table's current record: kRowAt and its file position.
int position_tag(Drv_FCB* f, std::string* tag) {
  Vel$FILE_POSITIONf(f);
  std::string position = pop_string();
  if (const int rc = error_code()) return rc;
  tag->assign(1, kRowAt);
  tag->append(position);
  return 0;
}

const std::string& no_row() {
  static const std::string* tag = new std::string(1, kNoRow);
  return *tag;
}

}  // namespace

void ViewBuffers::take(const Vel_VIEW& view, bool with_memos) {
  records.resize(view.file_count);
  nulls.resize(view.file_count);
  memos.resize(with_memos ? view.file_count : 0);
  for (uint16_t t = 0; t < view.file_count; ++t) {
    const Drv_FCB* f = view.files[t].file;
    records[t].assign(f->record, f->record_length);
    nulls[t].assign(f->nulls, f->nulls + f->field_count);
    if (!with_memos) continue;
    memos[t].resize(f->memo_count);
    for (uint16_t m = 0; m < f->memo_count; ++m)
      if (f->memos[m].buffer) memos[t][m].assign(f->memos[m].buffer, f->memos[m].size);
  }
}

void ViewBuffers::put_back(const Vel_VIEW& view) const {
  for (uint16_t t = 0; t < view.file_count && t < records.size(); ++t) {
    Drv_FCB* f = view.files[t].file;
    std::memcpy(f->record, records[t].data(), f->record_length);
    std::memcpy(f->nulls, nulls[t].data(), nulls[t].size() * sizeof(int32_t));
    if (t >= memos.size()) continue;
    for (uint16_t m = 0; m < f->memo_count; ++m)
      if (f->memos[m].buffer) std::memcpy(f->memos[m].buffer, memos[t][m].data(), f->memos[m].size);
  }
}

void ViewWalk::plan(int key, bool backward) {
  key_ = key;
  backward_ = backward;
  forget();
}

void ViewWalk::forget() {
  standing_ = false;
  primary_known_ = false;
  levels_.resize(tables());
  for (Level& l : levels_) {
    l.rows.clear();
    l.index = -1;
  }
}

int ViewWalk::start() {
  forget();
  return key_ ? Vel$FILE_SETk(primary(), key_) : Vel$FILE_SETf(primary());
}

bool ViewWalk::parent_has_row(size_t t) const {
  const int32_t p = view().files[t].parent;
  return p <= 0 || levels_[p].index >= 0;
}

int ViewWalk::take_primary_position() {
  if (key_) Vel$FILE_POSITIONk(primary(), key_);
  else Vel$FILE_POSITIONf(primary());
  std::string position = pop_string();
  if (const int rc = error_code()) return rc;
  primary_position_ = std::move(position);
  primary_known_ = true;
  return 0;
}

// Matching rows by key: the key's first components take the parent's link values,
// the others their lowest value in the key's order.
int ViewWalk::collect_by_key(size_t t, Level& level) {
  const Vel_VIEWFILE& vf = view().files[t];
  Drv_FCB* child = vf.file;
  Drv_FCB* parent = file(vf.parent);
  const Drv_KCB& k = child->keys[vf.key - 1];
  for (uint16_t c = 0; c < k.component_count; ++c) {
    const Drv_FLD& dst = child->fields[k.components[c].field];
    if (c >= vf.link_count) {
      clear_field_value(dst, child->record, (k.components[c].flags & kCompDescending) ? 1 : -1);
      continue;
    }
    const Drv_FLD& src = parent->fields[vf.link_fields[c]];
    if (src.type == dst.type && src.size == dst.size) {
      std::memcpy(child->record + dst.offset, parent->record + src.offset, dst.size);
    } else {
      store_text(ref_of(child, k.components[c].field, child->record),
                 load_text(ref_of(parent, vf.link_fields[c], parent->record)));
    }
  }
  if (!(k.attributes & kKeyDuplicates) && vf.link_count == k.component_count) {
    const int rc = Vel$FILE_GETfk(child, vf.key);  // at most one row
    if (rc == 0) level.rows.emplace_back(1, kUniqueRow);
    return gone(rc) ? 0 : rc;
  }
  const std::string wanted(child->record, child->record_length);
  int rc = Vel$FILE_SETkk(child, vf.key);
  while (rc == 0 && (rc = Vel$FILE_NEXT(child)) == 0) {
    bool same = true;
    for (uint16_t c = 0; c < vf.link_count && same; ++c) {
      const uint16_t field = k.components[c].field;
      same = compare_field(ref_of(child, field, child->record),
                           wanted.data() + child->fields[field].offset,
                           (k.attributes & kKeyNoCase) != 0) == 0;
    }
    if (!same) break;
    std::string tag;
    if ((rc = position_tag(child, &tag)) != 0) return rc;
    level.rows.push_back(std::move(tag));
  }
  return gone(rc) ? 0 : rc;
}

int ViewWalk::collect_by_condition(size_t t, Level& level) {
  const Vel_VIEWFILE& vf = view().files[t];
  const auto* condition = static_cast<const Expr*>(vf.parsed_condition);
  int rc = Vel$FILE_SETf(vf.file);
  while (rc == 0 && (rc = Vel$FILE_NEXT(vf.file)) == 0) {
    if (!condition || !matches(*condition)) continue;
    std::string tag;
    if ((rc = position_tag(vf.file, &tag)) != 0) return rc;
    level.rows.push_back(std::move(tag));
  }
  return gone(rc) ? 0 : rc;
}

// Reads the first row of level t from index `from` on (in the direction) that is
// still there. *loaded is false when none is; the level is then left as it was.
int ViewWalk::load_from(size_t t, long from, bool forward, bool* loaded) {
  Level& l = levels_[t];
  *loaded = false;
  for (long i = from; i >= 0 && i < static_cast<long>(l.rows.size()); i += forward ? 1 : -1) {
    const std::string& tag = l.rows[i];
    if (tag[0] == kRowAt) {  // (a unique key's row was read by GET: it is in the buffer)
      const int rc = Vel$FILE_REGETf(file(t), tag.data() + 1, length_of(tag, 1));
      if (gone(rc)) continue;
      if (rc) return rc;
    }
    l.index = i;
    *loaded = true;
    return 0;
  }
  return 0;
}

// Reads table t's matching rows for the parents' rows now in the buffers and loads
// the first one (the last backwards), or the one `want` names when it is among them.
int ViewWalk::fill(size_t t, bool forward, const std::string* want, bool* found) {
  Level& l = levels_[t];
  l.rows.clear();
  l.index = -1;
  if (parent_has_row(t)) {
    const int rc = view().files[t].key ? collect_by_key(t, l) : collect_by_condition(t, l);
    if (rc) return rc;
  }
  long from = forward ? 0 : static_cast<long>(l.rows.size()) - 1;
  if (want) {
    *found = (*want)[0] == kNoRow && l.rows.empty();
    for (size_t i = 0; i < l.rows.size() && !*found; ++i)
      if (l.rows[i] == *want) {
        from = static_cast<long>(i);
        *found = true;
      }
  }
  bool loaded = false;
  if (const int rc = load_from(t, from, forward, &loaded)) return rc;
  if (!loaded) Vel$FILE_CLEAR(file(t), 0);
  if (want && *found && (*want)[0] != kNoRow) *found = loaded && l.index == from;
  return 0;
}

int ViewWalk::fill_after(size_t t, bool forward) {
  for (size_t k = t + 1; k < tables(); ++k)
    if (const int rc = fill(k, forward, nullptr, nullptr)) return rc;
  return 0;
}

size_t ViewWalk::first_drop() const {
  for (size_t t = 1; t < tables(); ++t)
    if (levels_[t].index < 0 && view().files[t].inner && parent_has_row(t)) return t;
  return 0;
}

bool ViewWalk::accepted() const {
  if (first_drop()) return false;
  const auto* filter = static_cast<const Expr*>(view().filter);
  return !filter || matches(*filter);
}

int ViewWalk::move_primary(bool forward) {
  if (standing_ && !before_has_primary_) {  // the row the step started from
    before_has_primary_ = true;
    // (Without a position, a failed step cannot go back: it then stands nowhere.)
    before_lost_ = !primary_known_ && take_primary_position() != 0;
    before_.primary = primary_position_;
  }
  primary_known_ = false;
  // Even a read that fails moves some drivers (past the end, where PREVIOUS reads the
  // last record again): a failed step always goes back.
  touched_ = true;
  return forward != backward_ ? Vel$FILE_NEXT(primary()) : Vel$FILE_PREV(primary());
}

// One move of the nested loops: the deepest table below `below` that has another
// matching row in the direction takes it and the tables after it start again;
// when none has, the primary moves.
int ViewWalk::advance(bool forward, size_t below) {
  for (size_t t = below; t-- > 1;) {
    Level& l = levels_[t];
    if (l.index < 0) continue;
    bool loaded = false;
    if (const int rc = load_from(t, l.index + (forward ? 1 : -1), forward, &loaded)) return rc;
    if (!loaded) continue;
    touched_ = true;
    return fill_after(t, forward);
  }
  if (const int rc = move_primary(forward)) return rc;
  return fill_after(0, forward);
}

int ViewWalk::advance_to_accepted(bool forward) {
  size_t below = tables();
  for (;;) {
    if (const int rc = advance(forward, below)) return rc;
    // An inner join without a row drops every row until a table before it moves.
    if (const size_t dropped = first_drop()) {
      below = dropped;
      continue;
    }
    const auto* filter = static_cast<const Expr*>(view().filter);
    if (!filter || matches(*filter)) return 0;
    below = tables();
  }
}

int ViewWalk::step(bool forward) {
  if (levels_.size() != tables()) forget();
  const bool was_standing = standing_;
  if (was_standing) {
    before_.joined.resize(tables() - 1);
    for (size_t t = 1; t < tables(); ++t) {
      const Level& l = levels_[t];
      before_.joined[t - 1] = l.index < 0 ? no_row() : l.rows[l.index];
    }
  }
  before_has_primary_ = false;
  before_lost_ = false;
  touched_ = false;
  step_buffers_.take(view(), false);
  const int rc = advance_to_accepted(forward);
  if (rc == 0) {
    standing_ = true;
    return 0;
  }
  if (touched_) go_back(was_standing, forward);
  return rc;
}

// After a failed step: back to the row the step started from (or the start), the
// buffers as they were. The caller's error state is kept.
int ViewWalk::go_back(bool was_standing, bool forward) {
  push_errors();
  int rc = 0;
  if (!was_standing) {
    rc = start();
  } else if (before_lost_) {
    rc = kRecordNotAvailable;
  } else {
    if (!before_has_primary_) {  // the primary did not move: it is still there
      rc = primary_known_ ? 0 : take_primary_position();
      before_.primary = primary_position_;
    }
    bool exact = false;
    const ViewRow back = before_;
    if (rc == 0) rc = establish(back, forward, &exact);
  }
  if (rc) forget();
  step_buffers_.put_back(view());
  pop_errors();
  return rc;
}

int ViewWalk::establish(const ViewRow& row, bool forward, bool* exact) {
  forget();
  *exact = false;
  const uint32_t n = length_of(row.primary);
  int rc = key_ ? Vel$FILE_RESETk(primary(), key_, row.primary.data(), n)
                : Vel$FILE_RESETf(primary(), row.primary.data(), n);
  if (rc == 0) rc = forward != backward_ ? Vel$FILE_NEXT(primary()) : Vel$FILE_PREV(primary());
  if (rc == 0) rc = take_primary_position();
  if (rc) return rc;
  *exact = primary_position_ == row.primary;
  for (size_t t = 1; t < tables(); ++t) {
    const bool want = *exact && t - 1 < row.joined.size();
    bool found = false;
    if ((rc = fill(t, forward, want ? &row.joined[t - 1] : nullptr, &found)) != 0) return rc;
    if (want && !found) *exact = false;
  }
  standing_ = true;
  return 0;
}

int ViewWalk::load(const ViewRow& row, bool* found) {
  forget();
  *found = false;
  const uint32_t n = length_of(row.primary);
  int rc = key_ ? Vel$FILE_REGETk(primary(), key_, row.primary.data(), n)
                : Vel$FILE_REGETf(primary(), row.primary.data(), n);
  if (rc) return gone(rc) ? 0 : rc;
  primary_position_ = row.primary;
  primary_known_ = true;
  for (size_t t = 1; t < tables(); ++t) {
    const std::string& tag = t - 1 < row.joined.size() ? row.joined[t - 1] : no_row();
    Level& l = levels_[t];
    if (tag[0] == kUniqueRow) {
      bool here = false;
      if ((rc = fill(t, true, &tag, &here)) != 0) return rc;
      if (!here) return 0;
      continue;
    }
    if (tag[0] == kNoRow) {
      Vel$FILE_CLEAR(file(t), 0);
      continue;
    }
    rc = Vel$FILE_REGETf(file(t), tag.data() + 1, length_of(tag, 1));
    if (rc) return gone(rc) ? 0 : rc;
    l.rows.assign(1, tag);
    l.index = 0;
  }
  standing_ = true;
  *found = true;
  return 0;
}

int ViewWalk::current(ViewRow* out) {
  if (!standing_) {
    set_error(kRecordNotAvailable);
    return kRecordNotAvailable;
  }
  if (!primary_known_)
    if (const int rc = take_primary_position()) return rc;
  out->primary = primary_position_;
  out->joined.resize(tables() - 1);
  for (size_t t = 1; t < tables(); ++t) {
    const Level& l = levels_[t];
    out->joined[t - 1] = l.index < 0 ? no_row() : l.rows[l.index];
  }
  return 0;
}

int ViewWalk::before_primary_delete() {
  return primary_known_ || !standing_ ? 0 : take_primary_position();
}

void ViewWalk::primary_deleted() {
  for (Level& l : levels_) {
    l.rows.clear();
    l.index = -1;
  }
}

int ViewWalk::count(long* rows) {
  ViewRow here;
  const bool was_standing = standing_;
  if (was_standing)
    if (const int rc = current(&here)) return rc;
  ViewBuffers kept;
  kept.take(view(), false);
  long n = 0;
  int rc = start();  // not standing while counting: no positions are taken
  while (rc == 0 && (rc = advance_to_accepted(true)) == 0) ++n;
  const int end = rc == kRecordNotAvailable ? 0 : rc;
  push_errors();
  bool exact = false;
  const int back = was_standing ? establish(here, true, &exact) : start();
  if (back) forget();
  kept.put_back(view());
  pop_errors();
  if (end) return end;
  *rows = n;
  return 0;
}

}  // namespace vel::files
