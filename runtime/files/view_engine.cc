#include "runtime/files/view_engine.h"

#include <algorithm>
#include <cstring>

#include "drivers/common/drv_services.h"
#include "runtime/core/error.h"
#include "runtime/core/expr_eval.h"
#include "runtime/core/stack.h"
#include "runtime/core/value.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/record_clear.h"
#include "runtime/files/statement_call.h"

namespace vel::files {
namespace {

bool is_text(uint8_t type) {
  switch (static_cast<Type>(type)) {
    case Type::String: case Type::CString: case Type::PString: case Type::AString:
    case Type::Group:
      return true;
    default:
      return false;
  }
}

FieldRef ref_of(const Drv_FCB* f, uint16_t field, char* record) {
  const Drv_FLD& d = f->fields[field];
  return FieldRef{static_cast<Type>(d.type), record + d.offset, d.size, d.places};
}

std::string popped() { return pop_string(); }

int fail(int code, const std::string& text) {
  set_error(code, text);
  set_file_error("", text);
  return code;
}

}  // namespace

bool ViewEngine::key_matches_order(int key, bool* backward) const {
  const Drv_KCB& k = primary()->keys[key - 1];
  if (view().order_count > k.component_count) return false;
  int same = 0, reversed = 0;
  for (uint16_t i = 0; i < view().order_count; ++i) {
    const Vel_VIEWORDER& o = view().order[i];
    const Drv_KCOMP& c = k.components[i];
    if (o.file != 0 || o.field != c.field) return false;
    const bool text = is_text(primary()->fields[c.field].type);
    if (text && (o.no_case != 0) != ((k.attributes & kKeyNoCase) != 0)) return false;
    ((o.descending != 0) == ((c.flags & kCompDescending) != 0) ? same : reversed)++;
  }
  if (same && reversed) return false;
  *backward = reversed > 0;
  return true;
}

void ViewEngine::plan() {
  const Drv_FCB* p = primary();
  backward_ = false;
  materialized_ = false;
  rows_.clear();
  if (view().order_count == 0) {
    key_ = 0;
    for (int k = 1; k <= p->key_count && !key_; ++k)
      if (p->keys[k - 1].attributes & kKeyPrimary) key_ = k;
    if (!key_ && p->key_count) key_ = 1;
    mode_ = key_ ? Mode::Key : Mode::File;
    return;
  }
  for (int k = 1; k <= p->key_count; ++k) {
    if (!key_matches_order(k, &backward_)) continue;
    key_ = k;
    mode_ = Mode::Key;
    return;
  }
  key_ = 0;
  mode_ = Mode::Sorted;
}

int ViewEngine::open() {
  for (uint16_t f = 0; f < view().file_count; ++f) {
    Drv_FCB* fcb = view().files[f].file;
    if (drv_check_state(fcb, drv::kNext) != 0)
      return fail(kFileNotOpen, std::string("View ") + view().name + ": table " + fcb->label +
                                    " is not open");
  }
  present_.assign(view().file_count, 1);
  return set();
}

int ViewEngine::start_primary() {
  return key_ ? Vel$FILE_SETk(primary(), key_) : Vel$FILE_SETf(primary());
}

int ViewEngine::set() {
  plan();
  next_ = 0;
  prev_ = -1;
  current_ = -1;
  return mode_ == Mode::Sorted ? 0 : start_primary();
}

// Copies the parent's link values into the joined key and reads the first match.
int ViewEngine::link_by_key(size_t f, bool* present) {
  const Vel_VIEWFILE& vf = view().files[f];
  Drv_FCB* child = vf.file;
  Drv_FCB* parent = view().files[vf.parent].file;
  const Drv_KCB& k = child->keys[vf.key - 1];
  for (uint16_t c = 0; c < k.component_count; ++c) {
    const Drv_FLD& dst = child->fields[k.components[c].field];
    if (c >= vf.link_count) {  // the rest of the key from its lowest value on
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
  if (vf.link_count == k.component_count) {
    const int rc = Vel$FILE_GETfk(child, vf.key);
    *present = rc == 0;
    return rc == kRecordNotFound || rc == kRecordNotAvailable ? 0 : rc;
  }
  // A partial link: the first row at or after the linked values, if it still matches.
  std::string wanted(child->record, child->record_length);
  int rc = Vel$FILE_SETkk(child, vf.key);
  if (rc == 0) rc = Vel$FILE_NEXT(child);
  if (rc == kRecordNotAvailable) {
    *present = false;
    return 0;
  }
  if (rc) return rc;
  *present = true;
  for (uint16_t c = 0; c < vf.link_count && *present; ++c) {
    const uint16_t field = k.components[c].field;
    *present = compare_field(ref_of(child, field, child->record),
                             wanted.data() + child->fields[field].offset,
                             (k.attributes & kKeyNoCase) != 0) == 0;
  }
  return 0;
}

int ViewEngine::link_by_condition(size_t f, bool* present) {
  const Vel_VIEWFILE& vf = view().files[f];
  const auto* condition = static_cast<const Expr*>(vf.parsed_condition);
  int rc = Vel$FILE_SETf(vf.file);
  while (rc == 0 && (rc = Vel$FILE_NEXT(vf.file)) == 0) {
    if (condition && matches(*condition)) {
      *present = true;
      return 0;
    }
  }
  *present = false;
  return rc == kRecordNotAvailable ? 0 : rc;
}

int ViewEngine::join(size_t f, bool* present) {
  const Vel_VIEWFILE& vf = view().files[f];
  *present = false;
  if (present_[vf.parent]) {
    const int rc = vf.key ? link_by_key(f, present) : link_by_condition(f, present);
    if (rc) return rc;
  }
  present_[f] = *present;
  if (!*present) Vel$FILE_CLEAR(vf.file, 0);
  return 0;
}

int ViewEngine::accept(bool* ok) {
  *ok = false;
  for (size_t f = 1; f < view().file_count; ++f) {
    bool present = false;
    if (const int rc = join(f, &present)) return rc;
    // An inner join drops the row only when its parent row exists.
    if (!present && view().files[f].inner && present_[view().files[f].parent]) return 0;
  }
  const auto* filter = static_cast<const Expr*>(view().filter);
  *ok = !filter || matches(*filter);
  return 0;
}

int ViewEngine::walk(bool forward) {
  const bool file_forward = forward != backward_;
  for (;;) {
    const int rc = file_forward ? Vel$FILE_NEXT(primary()) : Vel$FILE_PREV(primary());
    if (rc) return rc;
    bool ok = false;
    if (const int arc = accept(&ok)) return arc;
    if (ok) return 0;
  }
}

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

int ViewEngine::compare_rows(const Row& a, const Row& b) const {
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

int ViewEngine::materialize() {
  rows_.clear();
  int rc = Vel$FILE_SETf(primary());
  while (rc == 0 && (rc = Vel$FILE_NEXT(primary())) == 0) {
    bool ok = false;
    if ((rc = accept(&ok)) != 0) return rc;
    if (!ok) continue;
    Vel$FILE_POSITIONf(primary());
    Row row{popped(), sort_key()};
    if (error_code()) return error_code();
    rows_.push_back(std::move(row));
  }
  if (rc != kRecordNotAvailable) return rc;
  std::stable_sort(rows_.begin(), rows_.end(),
                   [this](const Row& a, const Row& b) { return compare_rows(a, b) < 0; });
  materialized_ = true;
  next_ = 0;
  prev_ = static_cast<long>(rows_.size()) - 1;
  return 0;
}

int ViewEngine::sorted_step(bool forward) {
  if (!materialized_)
    if (const int rc = materialize()) return rc;
  for (long i = forward ? next_ : prev_; i >= 0 && i < static_cast<long>(rows_.size());
       i += forward ? 1 : -1) {
    const std::string& p = rows_[i].position;
    const int rc = Vel$FILE_REGETf(primary(), p.data(), static_cast<uint32_t>(p.size()));
    if (rc == kRecordNotFound || rc == kRecordNotAvailable) continue;  // deleted meanwhile
    if (rc) return rc;
    bool ok = false;
    if (const int arc = accept(&ok)) return arc;
    if (!ok) continue;  // changed meanwhile and no longer passes
    current_ = i;
    next_ = i + 1;
    prev_ = i - 1;
    return 0;
  }
  set_error(kRecordNotAvailable);
  return kRecordNotAvailable;
}

int ViewEngine::step(bool forward) {
  return mode_ == Mode::Sorted ? sorted_step(forward) : walk(forward);
}

int ViewEngine::skip(intptr_t count) {
  for (intptr_t i = 0; i < (count < 0 ? -count : count); ++i)
    if (const int rc = step(count > 0)) return rc;
  return 0;
}

int ViewEngine::position(std::string* out) {
  const char kind = mode_ == Mode::Key ? 'K' : mode_ == Mode::File ? 'F' : 'S';
  if (mode_ == Mode::Key) Vel$FILE_POSITIONk(primary(), key_);
  else Vel$FILE_POSITIONf(primary());
  std::string p = popped();
  if (const int rc = error_code()) return rc;
  *out = kind + p;
  return 0;
}

int ViewEngine::reset(std::string_view p) {
  const char kind = mode_ == Mode::Key ? 'K' : mode_ == Mode::File ? 'F' : 'S';
  if (p.empty() || p.front() != kind)
    return fail(kInvalidParameter, "the position was not taken in the view's present order");
  p.remove_prefix(1);
  const auto n = static_cast<uint32_t>(p.size());
  if (mode_ == Mode::Key) return Vel$FILE_RESETk(primary(), key_, p.data(), n);
  if (mode_ == Mode::File) return Vel$FILE_RESETf(primary(), p.data(), n);
  if (!materialized_)
    if (const int rc = materialize()) return rc;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].position != p) continue;
    next_ = prev_ = static_cast<long>(i);
    return 0;
  }
  return fail(kRecordNotFound, "the position is not among the view's rows");
}

int ViewEngine::reget(std::string_view p) {
  if (p.empty() || (p.front() != 'K' && p.front() != 'F' && p.front() != 'S'))
    return fail(kInvalidParameter, "not a position of this view");
  const char kind = p.front();
  p.remove_prefix(1);
  const auto n = static_cast<uint32_t>(p.size());
  const int rc = kind == 'K' && key_ ? Vel$FILE_REGETk(primary(), key_, p.data(), n)
                                     : Vel$FILE_REGETf(primary(), p.data(), n);
  if (rc) return rc;
  bool ok = false;
  return accept(&ok);
}

int ViewEngine::put() { return Vel$FILE_PUTf(primary()); }

int ViewEngine::erase() {
  const int rc = Vel$FILE_DELETE(primary());
  if (rc == 0 && mode_ == Mode::Sorted && current_ >= 0 &&
      current_ < static_cast<long>(rows_.size())) {
    rows_.erase(rows_.begin() + current_);
    next_ = current_;
    prev_ = current_ - 1;
    current_ = -1;
  }
  return rc;
}

}  // namespace vel::files

namespace {

using vel::files::ViewEngine;

intptr_t serve(int op, Vel_VCBBLK* vcb, Drv_ARG* arg, std::string_view str) {
  auto* engine = static_cast<ViewEngine*>(vcb->state);
  switch (op) {
    case vel::drv::kOpen: {
      if (engine) return vel::kFileAlreadyOpen;
      auto* fresh = new ViewEngine(vcb);
      const int rc = fresh->open();
      if (rc) delete fresh;
      else vcb->state = fresh;
      return rc;
    }
    case vel::drv::kClose:
      delete engine;
      vcb->state = nullptr;
      return 0;
    default:
      break;
  }
  if (!engine) {
    if (vel::drv::has_string_result(op)) vel::push_null();
    return vel::kFileNotOpen;
  }
  switch (op) {
    case vel::drv::kSetFile: return engine->set();
    case vel::drv::kNext: return engine->step(true);
    case vel::drv::kPrevious: return engine->step(false);
    case vel::drv::kSkip: return engine->skip(arg->value);
    case vel::drv::kPositionFile: {
      std::string p;
      const int rc = engine->position(&p);
      if (rc) vel::push_null();
      else vel::push_string(p);
      return rc;
    }
    case vel::drv::kResetFile: return engine->reset(str);
    case vel::drv::kRegetFile: return engine->reget(str);
    case vel::drv::kPut: return engine->put();
    case vel::drv::kDelete: return engine->erase();
    case vel::drv::kSetProperty:
      // A new filter or order is already compiled into the view: start again.
      return (arg->number == vel::drv::kPropFilter || arg->number == vel::drv::kPropOrder)
                 ? engine->set()
                 : 0;
    case vel::drv::kGetProperty: {
      const Vel_VIEW& v = *vcb->view;
      vel::push_string(arg->number == vel::drv::kPropFilter ? v.filter_text
                       : arg->number == vel::drv::kPropOrder ? v.order_text
                                                              : "");
      return 0;
    }
    case 18: case 19: case 29: case 36: case 43: case 58: case 80: case 81: case 83:
      return 0;  // settings the generic engine has no use for
    default:
      if (vel::drv::has_string_result(op)) vel::push_null();
      return vel::kNotSupported;
  }
}

}  // namespace

extern "C" intptr_t VIEWDRIVER2(int op, Vel_VCBBLK* vcb, void* argument) {
  std::string str[2];
  for (int i = 0; i < vel::drv::string_args(op); ++i) str[i] = vel::pop_string();
  Drv_ARG scratch{};
  Drv_ARG* arg = argument ? static_cast<Drv_ARG*>(argument) : &scratch;
  if (!vcb || !vcb->view) {
    if (vel::drv::has_string_result(op)) vel::push_null();
    vel::set_error(vel::kInvalidParameter);
    return vel::kInvalidParameter;
  }
  const intptr_t rc = serve(op, vcb, arg, str[0]);
  if (rc == 0) vel::files::reset_errors();  // lookups that found nothing are no error
  else if (vel::error_code() != rc) vel::set_error(static_cast<int>(rc));
  return rc;
}
