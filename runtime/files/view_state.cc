// RECORDS and saved states of a view (view.h): through the view's entry, or by the
// runtime itself when the entry does not serve them (80).
#include <memory>

#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "runtime/files/state_handles.h"
#include "runtime/files/statement_call.h"
#include "runtime/files/view.h"
#include "runtime/files/view_walk.h"

namespace vel::files {

// A saved state: the view entry's own handle, or what the runtime replays.
struct View::Saved : SavedState {
  bool by_entry = false;
  intptr_t handle = 0;     // the entry's
  Last last = Last::Set;
  bool forward = true;
  std::string reset_position;
  std::string position;    // the row the view stood on, "" none
  ViewBuffers buffers;
};

int32_t View::records() {
  Drv_ARG arg{};
  const int rc = run(drv::kRecords, arg);
  if (rc == 0) return static_cast<int32_t>(arg.value);
  return rc == kNotSupported ? count_by_walking() : 0;
}

// From SET to the end, then back where the view stood.
int32_t View::count_by_walking() {
  reset_errors();
  const intptr_t here = save_replay();
  if (!here) return 0;
  int32_t n = 0;
  int rc = set();
  while (rc == 0 && (rc = next()) == 0) ++n;
  const int end = rc == kRecordNotAvailable ? 0 : rc;
  push_errors();
  int dropped = 0;
  if (std::unique_ptr<SavedState> s = take_state(here, this, &dropped))
    replay(static_cast<const Saved&>(*s));
  pop_errors();
  if (end) return 0;
  reset_errors();
  return n;
}

intptr_t View::save_replay() {
  auto s = std::make_unique<Saved>();
  s->last = last_;
  s->forward = last_forward_;
  s->reset_position = last_reset_;
  if (last_ == Last::Step) {
    push_errors();
    s->position = position();
    pop_errors();
  }
  s->buffers.take(*vcb_.view, true);
  return keep_state(this, std::move(s));
}

intptr_t View::save_state() {
  if (!open_) {
    fail(kFileNotOpen, "View " + name_ + " is not open");
    return 0;
  }
  Drv_ARG arg{};
  const int rc = run(drv::kSaveState, arg);
  if (rc == kNotSupported) {
    reset_errors();
    return save_replay();
  }
  if (rc) return 0;
  auto s = std::make_unique<Saved>();
  s->by_entry = true;
  s->handle = arg.value;
  return keep_state(this, std::move(s));
}

// The view's last SET or RESET again, or RESET to the saved row and a read in the
// saved direction; 35 when the row reached is not the saved one, or when the view's
// order changed since (its positions are then refused with 78).
int View::replay(const Saved& s) {
  const auto order_changed = [&] {
    return fail(kRecordNotFound, "The order of view " + name_ + " changed since the state was saved");
  };
  int rc = 0;
  if (s.last == Last::Set) {
    rc = set();
  } else if (s.last == Last::Reset) {
    rc = reset(s.reset_position);
    if (rc == kInvalidParameter) rc = order_changed();
  } else if (s.position.empty()) {
    rc = set();
    if (rc == 0) rc = fail(kRecordNotFound, "View " + name_ + ": no row was saved");
  } else if ((rc = reset(s.position)) == kInvalidParameter) {
    rc = order_changed();
  } else {
    if (rc == 0) rc = s.forward ? next() : previous();
    if (rc == 0 || rc == kRecordNotAvailable || rc == kRecordNotFound) {
      const bool same = rc == 0 && position() == s.position;
      rc = same ? 0 : fail(kRecordNotFound, "The saved row of view " + name_ + " is no longer there");
    }
  }
  last_ = s.last;
  last_forward_ = s.forward;
  last_reset_ = s.reset_position;
  if (rc == 0) s.buffers.put_back(*vcb_.view);
  return rc;
}

int View::restore_state(intptr_t state) {
  clear_error();
  if (!open_) return fail(kFileNotOpen, "View " + name_ + " is not open");
  int rc = 0;
  const auto* s = static_cast<const Saved*>(find_state(state, this, &rc));
  if (!s) return fail(rc, "View " + name_ + ": " + std::string(error_message(rc)));
  if (!s->by_entry) return replay(*s);
  Drv_ARG arg{};
  arg.value = s->handle;
  return run(drv::kRestoreState, arg);
}

int View::free_state(intptr_t state) {
  clear_error();
  int rc = 0;
  std::unique_ptr<SavedState> taken = take_state(state, this, &rc);
  if (!taken) return fail(rc, "View " + name_ + ": " + std::string(error_message(rc)));
  const auto& s = static_cast<const Saved&>(*taken);
  if (!s.by_entry || !open_) return 0;
  Drv_ARG arg{};
  arg.value = s.handle;
  return run(drv::kFreeState, arg);
}

}  // namespace vel::files
