/*
 * Keeps a stack of procedure names for each thread and a table of numbered messages, and shows
 * those messages in a message box. ERRORSTATUSCLASS guards its map from thread id to name stack
 * with one mutex. ERRORCLASS points either at its own status object or at a shared one given to
 * INIT. Every THROW builds its text through MESSAGETEXT and then goes through show. show takes the
 * icon, the buttons and the returned level from the message table, and the caption from the name
 * on top of the calling thread's stack.
 */
#include "bransk/error_class.h"

#include <utility>

#include "runtime/core/error.h"
#include "runtime/ui/dialogs.h"

namespace bransk {

using vel::ui::Icon;

// The calling thread's stack is created on its first push. Names may repeat, and each push needs
// its own pop.
void ERRORSTATUSCLASS::push(std::string_view name) {
  std::lock_guard<std::mutex> lock(mu_);
  names_[std::this_thread::get_id()].emplace_back(name);
}

void ERRORSTATUSCLASS::pop() {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = names_.find(std::this_thread::get_id());
  if (it == names_.end()) return;
  if (!it->second.empty()) it->second.pop_back();
  if (it->second.empty()) names_.erase(it);  // a thread that ended leaves nothing behind
}

std::string ERRORSTATUSCLASS::current() {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = names_.find(std::this_thread::get_id());
  // back() is only reached for a stack that holds a name, because pop erases a stack as soon as it
  // empties.
  return it == names_.end() ? std::string() : it->second.back();
}

ERRORCLASS::ERRORCLASS() : status_(&own_) {
  const Level U = Level::User;
  messages_ = {
      {kMsgOpenFailed, {"Error opening %s.", Icon::Hand, Level::Fatal}},
      {kMsgCreateFailed, {"Error creating %s.", Icon::Hand, Level::Fatal}},
      {kMsgCloseFailed, {"Error closing %s.", Icon::Exclamation, Level::Program}},
      {kMsgAddFailed, {"Error adding a record to %s.", Icon::Exclamation, U}},
      {kMsgPutFailed, {"Error changing a record of %s.", Icon::Exclamation, U}},
      {kMsgDeleteFailed, {"Error deleting a record of %s.", Icon::Exclamation, U}},
      {kMsgDuplicateKey, {"The record duplicates a key of %s that must be unique.", Icon::Exclamation, U}},
      {kMsgRecordChanged, {"The record of %s was changed by another station.", Icon::Exclamation, U}},
      {kMsgRecordGone, {"The record of %s is not there any more.", Icon::Exclamation, U}},
      {kMsgFetchFailed, {"Error reading %s.", Icon::Exclamation, U}},
      {kMsgConfirmDelete, {"Are you sure you want to delete the highlighted record?", Icon::Question,
                        Level::Benign, true}},
      {kMsgProcedureNotAvailable, {"%s: procedure not available", Icon::Information, Level::Notify}},
  };
}

void ERRORCLASS::INIT(ERRORSTATUSCLASS* status) { status_ = status ? status : &own_; }

// An empty name pops instead of pushing, so an empty name is never put on a stack.
void ERRORCLASS::SETPROCEDURENAME(std::string_view name) {
  if (name.empty())
    status_->pop();
  else
    status_->push(name);
}

std::string ERRORCLASS::GETPROCEDURENAME() { return status_->current(); }

void ERRORCLASS::ADDMESSAGE(int id, Message m) { messages_[id] = std::move(m); }

std::string ERRORCLASS::MESSAGETEXT(int id, std::string_view text) const {
  auto it = messages_.find(id);
  // An unknown number 99 with the text "x" gives "Error 99: x".
  if (it == messages_.end()) return "Error " + std::to_string(id) + ": " + std::string(text);
  std::string out = it->second.text;
  // Only the first "%s" is replaced: "Error opening %s." with "VUUM" gives "Error opening VUUM.".
  // A message without "%s" drops the caller's text.
  if (size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, text);
  return out;
}

Level ERRORCLASS::THROWMESSAGE(int id, std::string_view text) {
  return show(id, MESSAGETEXT(id, text));
}

Level ERRORCLASS::THROWFILE(int id, std::string_view file) {
  // "|" starts a new line in a message box: the error and the driver's own words
  std::string text = MESSAGETEXT(id, file);
  // Nothing is added while the thread's error number is 0. The driver's text is added only when it
  // differs from the error text.
  if (int code = vel::error_code(); code != 0) {
    text += "|Error " + std::to_string(code) + ": " + std::string(vel::error_text());
    std::string_view detail = vel::file_error_text();
    if (!detail.empty() && detail != vel::error_text()) text += "|" + std::string(detail);
  }
  return show(id, std::move(text));
}

Level ERRORCLASS::show(int id, std::string text) {
  auto it = messages_.find(id);
  // An unknown number is shown with the hand icon and OK only, and returns Level::Program.
  Message m = it != messages_.end() ? it->second : Message{"", Icon::Hand, Level::Program};
  std::string caption = status_->current();
  if (caption.empty()) caption = "Error";
  namespace b = vel::ui::button;
  if (m.question) {
    // No is the default button, so anything but an explicit Yes answers Level::Cancel.
    int answer = vel::ui::message_box(text, caption, m.icon, b::Yes | b::No, b::No);
    return answer == b::Yes ? Level::Benign : Level::Cancel;
  }
  vel::ui::message_box(text, caption, m.icon, b::Ok);
  return m.level;
}

}  // namespace bransk
