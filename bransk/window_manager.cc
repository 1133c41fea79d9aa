/*
 * Runs one form procedure: RUN calls INIT, then ASK if INIT returned Benign, then KILL. OPEN
 * snapshots each update file's record buffer for cancel, primes fields for an insert, creates the
 * window, lets an optional process-wide hook attach to it and makes edit controls read-only when
 * viewing. OK writes the first update file; Cancel or an unanswered close restores the snapshots.
 * History fields keep the last saved values in a process-wide map keyed by procedure and control.
 */
#include "bransk/window_manager.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "bransk/globals.h"
#include "runtime/ui/events.h"

namespace bransk {

namespace ev = vel::ui::ev;
using vel::ui::ControlType;

namespace {

// The values of the last record each form saved, by procedure and control.
struct HistoryStore {
  std::mutex mu;
  // Values are the raw bytes of each control's USE variable, stored only after a completed insert
  // or change.
  std::map<std::pair<std::string, int>, std::string> values;
};
HistoryStore& history_store() {
  // A function-local static, so every window manager in the process shares the store, built on
  // first use.
  static HistoryStore s;
  return s;
}

bool edits_text(ControlType t) {
  return t == ControlType::Entry || t == ControlType::Combo || t == ControlType::Text ||
         t == ControlType::Spin;
}

struct HookSlot {
  std::mutex mu;
  WindowOpenedHook hook;
};
HookSlot& hook_slot() {
  static HookSlot s;
  return s;
}

}  // namespace

void WINDOWMANAGER::SETWINDOWOPENEDHOOK(WindowOpenedHook hook) {
  HookSlot& h = hook_slot();
  std::lock_guard<std::mutex> lock(h.mu);
  h.hook = std::move(hook);
}

void WINDOWMANAGER::SETOKCONTROL(int control) {
  ok_ = control;
  // If the hook has already attached, the control is excluded at once; otherwise attach excludes
  // it.
  if (attachment_ && control) attachment_->exclude(control);
}

void WINDOWMANAGER::SETCANCELCONTROL(int control) {
  cancel_ = control;
  if (attachment_ && control) attachment_->exclude(control);
}

WINDOWMANAGER::WINDOWMANAGER(std::string procedure, ERRORCLASS* errors, INICLASS* ini)
    : errors_(errors), ini_(ini), procedure_(std::move(procedure)) {}

WINDOWMANAGER::~WINDOWMANAGER() = default;

int WINDOWMANAGER::RUN() {
  // KILL runs even when INIT is not Benign, so GLOBALRESPONSE is set in every case.
  if (INIT() == Level::Benign) ASK();
  KILL();
  return response_;
}

Level WINDOWMANAGER::INIT() {
  if (errors_) {
    errors_->SETPROCEDURENAME(procedure_);
    // Remembered so KILL clears the procedure name only when it was set here.
    registered_ = true;
  }
  request_ = GLOBALREQUEST();
  return Level::Benign;
}

int WINDOWMANAGER::OPENFILE(RELATIONMANAGER& relation) {
  int rc = relation.OPEN();
  if (rc == 0) opened_.push_back(&relation);
  return rc;
}

void WINDOWMANAGER::ADDUPDATEFILE(FILEMANAGER& file) {
  for (const UpdateFile& u : update_files_)
    if (u.file == &file) return;
  update_files_.push_back({&file, {}});
}

void WINDOWMANAGER::ADDHISTORYFIELD(int control) {
  history_.push_back(control);
  // Before OPEN the window is null; OPEN sets the alert for every history field then.
  if (window_ && history_use(control)) window_->set_alert(control, vel::ui::key::CtrlH);
}

Level WINDOWMANAGER::OPEN(const vel::ui::WindowSpec& spec) {
  if (window_) return Level::Program;  // one window per procedure
  for (UpdateFile& u : update_files_) {
    vel::files::File& f = u.file->file();
    // Copies the whole record buffer, the state cancel puts back.
    u.saved.assign(f.record(), f.decl().record_length());
  }
  // The snapshot is taken first, so cancelling an insert also undoes the priming.
  if (request_ == kInsertRecord) PRIMEFIELDS();
  window_ = std::make_unique<vel::ui::Window>(spec);
  if (!window_->is_open()) return Level::Fatal;
  attach();
  if (ini_) placed_ = ini_->FETCH(procedure_, *window_);
  if (request_ == kViewRecord)
    for (int id : window_->control_ids())
      if (const vel::ui::ControlState* c = window_->control(id); c && edits_text(c->type))
        window_->set_prop(id, vel::ui::Prop::ReadOnly, "1");
  for (int control : history_)
    if (history_use(control)) window_->set_alert(control, vel::ui::key::CtrlH);
  return Level::Benign;
}

Level WINDOWMANAGER::ASK() {
  if (!window_) return Level::Fatal;
  while (window_->accept())
    if (TAKEEVENT() == Level::Fatal) window_->close();
  return Level::Benign;
}

Level WINDOWMANAGER::TAKEEVENT() {
  switch (window_->event()) {
    case ev::Accepted:
      return TAKEACCEPTED();
    case ev::AlertKey:
      if (window_->keycode() == vel::ui::key::CtrlH) recall_history(window_->field());
      return Level::Benign;
    case ev::CloseWindow:
    case ev::CloseDown:
      // A close after OK or Cancel keeps its response; an unanswered close counts as cancel and
      // restores the records.
      if (response_ == 0) cancel();
      return Level::Benign;
    default:
      return Level::Benign;
  }
}

Level WINDOWMANAGER::TAKEACCEPTED() {
  int control = window_->accepted();
  if (control == 0) return Level::Benign;
  if (control == ok_) {
    // A view form has nothing to write, so OK just completes.
    if (request_ == kViewRecord) {
      response_ = kRequestCompleted;
      window_->post(ev::CloseWindow);
      return Level::Benign;
    }
    // Copies the controls' values into their variables before the file is written.
    window_->update();
    return TAKECOMPLETED();
  }
  if (control == cancel_) {
    cancel();
    window_->post(ev::CloseWindow);
    return Level::Benign;
  }
  if (control == kPreviousValue) recall_history(window_->focus());
  return Level::Benign;
}

Level WINDOWMANAGER::TAKECOMPLETED() {
  // Only the first update file is written; with none, OK completes without writing.
  FILEMANAGER* file = update_files_.empty() ? nullptr : update_files_.front().file;
  int rc = 0;
  if (file && request_ == kInsertRecord) rc = file->INSERT();
  if (file && request_ == kChangeRecord) rc = file->UPDATE();
  if (file && request_ == kDeleteRecord) {
    // Without an error manager the delete goes ahead without confirmation.
    bool yes = !errors_ || errors_->THROWMESSAGE(kMsgConfirmDelete) == Level::Benign;
    if (!yes) {
      cancel();
      window_->post(ev::CloseWindow);
      return Level::Cancel;
    }
    rc = file->DELETE();
  }
  if (rc != 0) return Level::Notify;  // shown by the file manager; the form stays open
  if (request_ == kInsertRecord || request_ == kChangeRecord) save_history();
  response_ = kRequestCompleted;
  window_->post(ev::CloseWindow);
  return Level::Benign;
}

Level WINDOWMANAGER::KILL() {
  if (window_) {
    if (ini_) ini_->UPDATE(procedure_, *window_);
    attachment_.reset();
    window_.reset();  // closes it
  }
  // Relations are closed in the reverse of the order they were opened in.
  for (auto it = opened_.rbegin(); it != opened_.rend(); ++it) (*it)->CLOSE();
  opened_.clear();
  // The default response when neither OK nor cancel set one.
  if (response_ == 0) response_ = kRequestCancelled;
  GLOBALRESPONSE() = static_cast<uint8_t>(response_);
  if (registered_) errors_->SETPROCEDURENAME();
  registered_ = false;
  return Level::Benign;
}

void WINDOWMANAGER::attach() {
  WindowOpenedHook hook;
  {
    HookSlot& h = hook_slot();
    std::lock_guard<std::mutex> lock(h.mu);
    hook = h.hook;  // a copy: the hook runs without the lock held
  }
  if (!hook) return;
  // The attachment is owned here, and KILL resets it before the window it refers to.
  attachment_ = hook(*window_);
  if (!attachment_) return;
  if (ok_) attachment_->exclude(ok_);
  if (cancel_) attachment_->exclude(cancel_);
}

void WINDOWMANAGER::cancel() {
  for (UpdateFile& u : update_files_)
    if (!u.saved.empty()) std::memcpy(u.file->file().record(), u.saved.data(), u.saved.size());
  response_ = kRequestCancelled;
}

const vel::FieldRef* WINDOWMANAGER::history_use(int control) const {
  if (!window_) return nullptr;
  for (const vel::ui::ControlSpec& c : window_->spec().controls)
    if (c.id == control && c.use.address && c.use.size) return &c.use;
  return nullptr;
}

void WINDOWMANAGER::save_history() {
  HistoryStore& h = history_store();
  std::lock_guard<std::mutex> lock(h.mu);
  for (int control : history_)
    if (const vel::FieldRef* use = history_use(control))
      h.values[{procedure_, control}].assign(static_cast<const char*>(use->address), use->size);
}

void WINDOWMANAGER::recall_history(int control) {
  if (request_ == kViewRecord) return;
  if (std::find(history_.begin(), history_.end(), control) == history_.end()) return;
  const vel::FieldRef* use = history_use(control);
  if (!use) return;
  HistoryStore& h = history_store();
  {
    std::lock_guard<std::mutex> lock(h.mu);
    auto it = h.values.find({procedure_, control});
    // A stored value whose size differs from the control's variable is ignored, so memcpy never
    // writes past the variable.
    if (it == h.values.end() || it->second.size() != use->size) return;
    std::memcpy(use->address, it->second.data(), use->size);
  }
  window_->display(control);
}

}  // namespace bransk
