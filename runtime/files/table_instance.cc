/*
 * Builds and tears down table instances. The constructor lays out a record buffer, NULL indicators
 * and per-instance memo buffers, points the driver control block at them and at the declaration's
 * arrays and strings, blanks the record with Vel$CLEAR and enrolls the instance in a process-wide
 * registry. The destructor leaves that registry, leaves its transaction, releases driver state
 * unless the exit sweep already ran, and drops its saved states. close_all_at_exit walks a
 * snapshot of the registry, then sets a flag that stops later destructors from calling drivers.
 * of() maps a control block back to its instance through the back pointer and magic.
 */
#include "runtime/files/table_instance.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "drivers/common/drv_services.h"
#include "runtime/core/error.h"
#include "runtime/files/logout.h"
#include "runtime/files/state_handles.h"

namespace vel::files {
namespace {

// Every constructed, not yet destroyed instance; the mutex guards inserts, erases and the exit
// sweep's snapshot.
struct Live {
  std::mutex m;
  std::unordered_set<TableInstance*> instances;
};
Live& live() {
  static Live* l = new Live;  // never destroyed: used until the process ends
  return *l;
}
// Set once close_all_at_exit has run; destructors then skip the driver calls, since the drivers'
// statics may already be gone.
std::atomic<bool> g_exited{false};

}  // namespace

TableInstance::TableInstance(const TableDecl& decl) : decl_(decl) {
  // A zero-length record still gets one byte so fcb_.record is never null; nulls_ likewise keeps
  // at least one element.
  record_ = std::make_unique<char[]>(decl.record_length() ? decl.record_length() : 1);
  nulls_.assign(decl.field_count() ? decl.field_count() : 1, 0);
  for (size_t i = 0; i < decl.memo_count(); ++i) {
    // A copy of the shared descriptor: only the copy gets this instance's buffer, so the
    // declaration stays unchanged. Blob slots get no buffer here.
    Drv_MCB m = decl.memos()[i];
    if (!m.is_blob) {
      memo_buffers_.push_back(std::make_unique<char[]>(m.size));
      m.buffer = memo_buffers_.back().get();
      // Binary memos start as zeros, text memos as spaces.
      std::memset(m.buffer, m.attributes & kFldBinary ? 0 : ' ', m.size);
    }
    memos_.push_back(m);
  }
  // An empty declared name means the label is the file name. name_ and owner_ own the bytes fcb_
  // points at, so any change to them must re-point fcb_, as refresh_names and set_name do.
  name_ = decl.name().empty() ? decl.label() : decl.name();
  owner_ = decl.owner();
  fcb_.name = name_.c_str();
  fcb_.name_length = static_cast<uint32_t>(name_.size());
  fcb_.driver_string = decl.driver_string().c_str();
  fcb_.driver_string_length = static_cast<uint32_t>(decl.driver_string().size());
  fcb_.owner = owner_.c_str();
  fcb_.owner_length = static_cast<uint32_t>(owner_.size());
  fcb_.record = record_.get();
  fcb_.record_length = decl.record_length();
  // kFcbPrivate marks a per-thread instance, which close_all_at_exit skips.
  fcb_.flags = decl.per_thread() ? kFcbPrivate : 0;
  fcb_.attributes = decl.attributes();
  fcb_.field_count = static_cast<uint16_t>(decl.field_count());
  fcb_.key_count = static_cast<uint16_t>(decl.key_count());
  fcb_.memo_count = static_cast<uint16_t>(memos_.size());
  fcb_.fields = decl.fields();
  fcb_.keys = decl.keys();
  fcb_.memos = memos_.data();
  fcb_.nulls = nulls_.data();
  fcb_.label = decl.label().c_str();
  fcb_.prefix = decl.prefix().c_str();
  fcb_.driver_name = decl.driver_name().c_str();
  fcb_.runtime = this;
  state = kDrvStateClosed;
  // Clear the buffer the way CLEAR does, so a new record starts blank.
  Vel$CLEAR(&fcb_, 0);
  // Enrolled only after the block is fully set up, so the exit sweep never sees a half-built
  // instance.
  std::lock_guard lock(live().m);
  live().instances.insert(this);
}

TableInstance::~TableInstance() {
  {
    std::lock_guard lock(live().m);
    live().instances.erase(this);
  }
  if (logout) leave_logout(*this);
  if (!g_exited) release_driver_state();
  drop_states_of(this);
  // Cleared so of() no longer accepts this block.
  magic_ = 0;
}

void TableInstance::release_driver_state() {
  // Only an instance whose driver announced state is touched; push_errors and pop_errors keep the
  // caller's error state across the calls.
  if (!active || !driver_) return;
  push_errors();
  // Saved states' driver handles are freed while the file is still open, then CLOSE (7) runs; 104
  // is sent whether or not the file was open.
  if (state & kDrvStateOpen) release_driver_states(*this);
  Drv_ARG arg{};
  if (state & kDrvStateOpen) driver_->entry(7, &fcb_, &arg);
  Drv_ARG release{};
  driver_->entry(104, &fcb_, &release);
  state = kDrvStateClosed;
  active = false;
  pop_errors();
}

void TableInstance::close_all_at_exit() {
  std::vector<TableInstance*> all;
  {
    std::lock_guard lock(live().m);
    // The snapshot is copied under the lock so no lock is held while drivers run.
    all.assign(live().instances.begin(), live().instances.end());
  }
  for (TableInstance* in : all)
    if (!(in->fcb_.flags & kFcbPrivate)) in->release_driver_state();
  // Set after the sweep, so from here every destructor skips release_driver_state, per-thread ones
  // included.
  g_exited = true;
}

TableInstance* TableInstance::of(const Drv_FCB* fcb) {
  if (!fcb) return nullptr;
  auto* in = static_cast<TableInstance*>(fcb->runtime);
  // Accepted only when the back pointer leads to an object carrying the magic whose own fcb_ is
  // this very block.
  return in && in->magic_ == kMagic && &in->fcb_ == fcb ? in : nullptr;
}

// A found driver is cached; a failure is not, so each later call repeats the checks and sets the
// error again.
const LoadedDriver* TableInstance::driver() {
  if (driver_) return driver_;
  if (!decl_.ok()) {
    set_error(kInvalidRecordDeclaration, decl_.error());
    set_file_error("", decl_.error());
    return nullptr;
  }
  std::string error;
  driver_ = find_driver(decl_.driver_name(), &error);
  if (!driver_) {
    set_error(kDriverError, error);
    set_file_error("", error);
  }
  return driver_;
}

// Each source runs on every call; only a changed string re-points fcb_ and sets kFcbReinit, so an
// unchanged name and owner leave the block as it was.
void TableInstance::refresh_names() {
  bool changed = false;
  if (decl_.name_source()) {
    std::string n = decl_.name_source()();
    if (n != name_) {
      name_ = std::move(n);
      changed = true;
    }
  }
  if (decl_.owner_source()) {
    std::string o = decl_.owner_source()();
    if (o != owner_) {
      owner_ = std::move(o);
      changed = true;
    }
  }
  if (!changed) return;
  fcb_.name = name_.c_str();
  fcb_.name_length = static_cast<uint32_t>(name_.size());
  fcb_.owner = owner_.c_str();
  fcb_.owner_length = static_cast<uint32_t>(owner_.size());
  fcb_.flags |= kFcbReinit;
}

// Unlike refresh_names, this sets kFcbReinit even when the name is unchanged.
void TableInstance::set_name(std::string_view n) {
  name_ = n;
  fcb_.name = name_.c_str();
  fcb_.name_length = static_cast<uint32_t>(name_.size());
  fcb_.flags |= kFcbReinit;
}

}  // namespace vel::files
