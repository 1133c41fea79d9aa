/*
 * Saves and restores a table's read position. Vel$FILE_GETSTATE copies the walk memory, the
 * buffers and the current position into a FileState kept by the state handles, plus the driver's
 * own handle from operation 98 when the driver lists it. Vel$FILE_RESTORESTATE tries 99 with that
 * handle and otherwise replays the walk from SeqMemory; Vel$FILE_FREESTATE frees the handle with
 * 102. note_sequence_start records the statement that starts each walk, and release_driver_states
 * frees every saved driver handle of an instance so those states fall back to replaying.
 */
#include "runtime/files/table_state.h"

#include <cstring>
#include <memory>
#include <vector>

#include "drivers/common/drv_services.h"
#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/state_handles.h"
#include "runtime/files/statement_call.h"
#include "runtime/files/table_instance.h"

namespace vel::files {
namespace {

// has_driver false means no driver handle (never obtained, or freed by release_driver_states), so
// restoring must replay.
struct FileState : SavedState {
  SeqMemory seq;
  std::string position;  // the current record's, in the walk's order; "" none
  std::string record;
  std::vector<int32_t> nulls;
  std::vector<std::string> memos;
  bool has_driver = false;
  intptr_t driver = 0;   // the driver's handle (98)
};

// The SET forms that read a key value from the record buffer; their memory keeps a copy of the
// buffer.
bool key_value_set(int op) { return op == 42 || op == 45 || op == 47; }

// Returns the code so callers can write return fail(...); given text also becomes the file error
// text, and the instance's name becomes the error file.
int fail(TableInstance* in, int code, const std::string& text = {}) {
  if (text.empty()) set_error(code);
  else {
    set_error(code, text);
    set_file_error("", text);
  }
  if (in) set_error_file(in->name());
  return code;
}

// Blob slots have a null buffer and are saved as empty strings, which keeps the saved memos
// indexed like the control block's.
void copy_buffers(TableInstance& in, FileState& s) {
  Drv_FCB* f = in.fcb();
  s.record.assign(f->record, f->record_length);
  s.nulls.assign(f->nulls, f->nulls + f->field_count);
  s.memos.clear();
  for (uint16_t i = 0; i < f->memo_count; ++i)
    s.memos.emplace_back(f->memos[i].buffer ? std::string(f->memos[i].buffer, f->memos[i].size)
                                            : std::string());
}

// The state must come from this same instance, so the sizes match the saved copies; blob slots are
// skipped.
void put_back_buffers(TableInstance& in, const FileState& s) {
  Drv_FCB* f = in.fcb();
  std::memcpy(f->record, s.record.data(), f->record_length);
  std::memcpy(f->nulls, s.nulls.data(), s.nulls.size() * sizeof(int32_t));
  for (uint16_t i = 0; i < f->memo_count; ++i)
    if (f->memos[i].buffer) std::memcpy(f->memos[i].buffer, s.memos[i].data(), f->memos[i].size);
}

// The current record's position in the walk's order, "" when there is none. The
// caller's error state is kept.
std::string walk_position(Drv_FCB* f, const SeqMemory& m) {
  // The position follows the key's order when the walk follows a key, otherwise table order. The
  // statement's string result is popped even when it failed, which keeps the stack balanced, and a
  // failure yields "".
  push_errors();
  const int key = m.walk_key();
  if (key) Vel$FILE_POSITIONk(f, key);
  else Vel$FILE_POSITIONf(f);
  std::string p = pop_string();
  if (error_code()) p.clear();
  pop_errors();
  return p;
}

// Re-issues the recorded statement with its saved key, number or RESET position; any other set_op,
// 0 included, gives kNotSupported.
int run_start(TableInstance& in, const SeqMemory& m) {
  Drv_FCB* f = in.fcb();
  const auto n = static_cast<uint32_t>(m.arg.size());
  switch (m.set_op) {
    case 41: return Vel$FILE_SETf(f);
    case 42: return Vel$FILE_SETfk(f, m.key);
    case 43: return Vel$FILE_SETfl(f, m.number);
    case 44: return Vel$FILE_SETk(f, m.key);
    case 45: return Vel$FILE_SETkk(f, m.key);
    case 46: return Vel$FILE_SETkl(f, m.key, m.number);
    case 47: return Vel$FILE_SETkkl(f, m.key, m.number);
    case 63: return Vel$FILE_RESETf(f, m.arg.data(), n);
    case 64: return Vel$FILE_RESETk(f, m.key, m.arg.data(), n);
    default: return fail(&in, kNotSupported);
  }
}

// Runs the statement that started the walk again; a SET from a key value with the
// key value it had then (the buffer is left as it was when that fails).
int replay_start(TableInstance& in, const SeqMemory& m) {
  Drv_FCB* f = in.fcb();
  // Only a SET from a key value needs the saved buffer image; when its length differs from the
  // record's, the statement runs on the current buffer.
  if (!key_value_set(m.set_op) || m.arg.size() != f->record_length) return run_start(in, m);
  std::string now(f->record, f->record_length);
  std::memcpy(f->record, m.arg.data(), f->record_length);
  const int rc = run_start(in, m);
  // On failure the buffer is put back as it was; on success it keeps the saved image until replay
  // copies the saved buffers in.
  if (rc) std::memcpy(f->record, now.data(), f->record_length);
  return rc;
}

// RESET to the saved position and read the saved record again.
int replay_step(TableInstance& in, const FileState& s) {
  Drv_FCB* f = in.fcb();
  const SeqMemory& m = s.seq;
  const int key = m.walk_key();
  const auto n = static_cast<uint32_t>(s.position.size());
  // RESET to the saved position, then one read in the saved direction must land on that same
  // position.
  int rc = key ? Vel$FILE_RESETk(f, key, s.position.data(), n)
               : Vel$FILE_RESETf(f, s.position.data(), n);
  if (rc) return rc;
  rc = m.step > 0 ? Vel$FILE_NEXT(f) : Vel$FILE_PREV(f);
  // A read that reaches another position, or finds nothing, means the saved record is gone or its
  // key changed: kRecordNotFound with text. Other driver errors pass through unchanged.
  if (rc == 0 && walk_position(f, m) == s.position) return 0;
  if (rc && rc != kRecordNotAvailable && rc != kRecordNotFound) return rc;
  return fail(&in, kRecordNotFound,
              "The saved position of " + in.name() + " is no longer there");
}

int replay(TableInstance& in, const FileState& s) {
  const SeqMemory& m = s.seq;
  int rc = 0;
  // A pass-through SQL walk (set_op -1) is refused before anything runs.
  if (m.set_op < 0)
    return fail(&in, kNotSupported, "The walk of " + in.name() + " cannot be replayed");
  // Nothing read since the start: rerunning it is enough. A walk that read but saved no position
  // reruns the start and still reports kRecordNotFound. With set_op 0 nothing runs and only the
  // buffers come back.
  if (m.set_op > 0 && m.step == 0) rc = replay_start(in, m);
  else if (m.set_op > 0 && s.position.empty()) {
    rc = replay_start(in, m);
    if (rc == 0) rc = fail(&in, kRecordNotFound, "No position of " + in.name() + " was saved");
  } else if (m.set_op > 0) {
    rc = replay_step(in, s);
  }
  // Set even on failure, so the walk memory is the saved one and not the RESET the replay issued.
  in.seq = m;  // as it was: the replay's own RESET is no part of the walk
  if (rc) return rc;
  // Buffers come back only on success; after a failed step the buffer keeps the record the read
  // reached.
  put_back_buffers(in, s);
  reset_errors();
  return 0;
}

// Errors are cleared first; rc gets kInvalidParameter for a block that is not an instance's and
// kFileNotOpen for a closed file.
TableInstance* open_instance(Drv_FCB* f, int* rc) {
  TableInstance* in = TableInstance::of(f);
  reset_errors();
  *rc = !in ? fail(nullptr, kInvalidParameter)
            : !(in->state & kDrvStateOpen) ? fail(in, kFileNotOpen) : 0;
  return *rc ? nullptr : in;
}

}  // namespace

// Only the keyed SET forms 44-47 and the keyed RESET 64 follow a key; 41-43 and 63 walk in table
// order.
int SeqMemory::walk_key() const {
  switch (set_op) {
    case 44: case 45: case 46: case 47: case 64: return key;
    default: return 0;
  }
}

void note_sequence_start(SeqMemory& m, const Drv_FCB& f, int op, const Drv_ARG& a) {
  if (op == 71) {  // pass-through SQL starts a walk of its results; others do not
    if (a.number != drv::kPropSql) return;
    m.set_op = -1;
    m.step = 0;
    return;
  }
  // These three operations wipe the walk memory, leaving nothing to replay.
  if (op == 7 || op == 25 || op == 48) {
    m = SeqMemory{};
    return;
  }
  m.set_op = op;
  m.key = a.key;
  m.number = a.number;
  m.step = 0;
  // The buffer holds the key value the SET starts from; the copy lets a replay put it back.
  if (key_value_set(op)) m.arg.assign(f.record, f.record_length);
  else m.arg.clear();  // RESET's position: noted by the statement itself
}

// Each saved handle is freed with 102 and its state marked handle-less, so a later restore
// replays. for_each_state takes a plain callback and a context pointer, hence the captureless
// lambda.
void release_driver_states(TableInstance& in) {
  const LoadedDriver* d = in.loaded_driver();
  if (!d) return;
  struct Context {
    TableInstance* in;
    const LoadedDriver* d;
  } context{&in, d};
  push_errors();
  for_each_state(&in, [](SavedState& state, void* p) {
    auto& s = static_cast<FileState&>(state);
    auto* c = static_cast<Context*>(p);
    if (!s.has_driver) return;
    Drv_ARG a{};
    a.value = s.driver;
    c->d->entry(102, c->in->fcb(), &a);
    s.has_driver = false;
  }, &context);
  pop_errors();
}

}  // namespace vel::files

using vel::files::FileState;
using vel::files::TableInstance;

extern "C" {

// Returns 0 on failure.
intptr_t Vel$FILE_GETSTATE(Drv_FCB* f) {
  int rc = 0;
  TableInstance* in = vel::files::open_instance(f, &rc);
  if (!in) return 0;
  auto s = std::make_unique<FileState>();
  s->seq = in->seq;
  vel::files::copy_buffers(*in, *s);
  // A position is saved only once something was read; before that, the start statement alone
  // restores the walk.
  if (s->seq.set_op > 0 && s->seq.step != 0) s->position = vel::files::walk_position(f, s->seq);
  const vel::files::LoadedDriver* d = in->driver();
  // kNotSupported from 98 leaves the state replay-only; any other error fails the save. The reset
  // clears the tolerated error.
  if (d && d->lists(98)) {
    Drv_ARG a{};
    intptr_t handle = 0;
    rc = vel::files::run_op(f, 98, a, &handle);
    if (rc && rc != vel::kNotSupported) return 0;
    s->has_driver = rc == 0;
    s->driver = handle;
    vel::files::reset_errors();
  }
  return vel::files::keep_state(in, std::move(s));
}

int32_t Vel$FILE_RESTORESTATE(Drv_FCB* f, intptr_t state) {
  int rc = 0;
  TableInstance* in = vel::files::open_instance(f, &rc);
  if (!in) return rc;
  auto* s = static_cast<FileState*>(vel::files::find_state(state, in, &rc));
  if (!s) return vel::files::fail(in, rc);
  // With a driver handle, 99 restores the driver side and only the runtime's memory and buffers
  // are copied back; kNotSupported falls through to replay, any other error is returned.
  if (s->has_driver) {
    Drv_ARG a{};
    a.value = s->driver;
    rc = vel::files::run_op(f, 99, a);
    if (rc == 0) {
      in->seq = s->seq;
      vel::files::put_back_buffers(*in, *s);
      return 0;
    }
    if (rc != vel::kNotSupported) return rc;
  }
  return vel::files::replay(*in, *s);
}

// The state is taken even from a closed file; the driver is asked to free its handle only while
// the file is open.
int32_t Vel$FILE_FREESTATE(Drv_FCB* f, intptr_t state) {
  TableInstance* in = TableInstance::of(f);
  vel::files::reset_errors();
  if (!in) return vel::files::fail(nullptr, vel::kInvalidParameter);
  int rc = 0;
  std::unique_ptr<vel::files::SavedState> taken = vel::files::take_state(state, in, &rc);
  if (!taken) return vel::files::fail(in, rc);
  // The cast relies on every state kept for an instance being a FileState.
  auto& s = static_cast<FileState&>(*taken);
  if (s.has_driver && (in->state & kDrvStateOpen)) {
    Drv_ARG a{};
    a.value = s.driver;
    return vel::files::run_op(f, 102, a);
  }
  return 0;
}

}  // extern "C"
