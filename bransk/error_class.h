// The error manager of the class library: messages raised by number, and the name of
// the procedure each thread is in.
//
//   ERRORSTATUSCLASS status;                 // one per program or module
//   ERRORCLASS errors;
//   errors.INIT(&status);
//   errors.SETPROCEDURENAME("UpdateVUUM");   // while the procedure's window is open
//   errors.THROWMESSAGE(Msg::kProcedureNotAvailable, "IspisUM");
//   errors.SETPROCEDURENAME();               // back to the caller's name
//
// What a caller may rely on:
//   - Messages are shown through the window model's message box (vel::ui), so without
//     a screen they are answered by the headless answerer. The caption is the name of
//     the procedure the calling thread is in, or "Error" when none is registered.
//   - Procedure names are kept per thread as a stack: a procedure called modally on
//     its caller's thread registers its name and clears it when it closes, and the
//     caller's name is in force again. ERRORSTATUSCLASS holds these stacks; several
//     error managers may share one status object (a module given the host's manager).
//   - THROWFILE puts the thread's error state (number, text and the driver's text, see
//     runtime/core/error.h) into the message, so the user sees the server's words.
//   - Every THROW returns the message's level, so callers can act on it; a question
//     (kMsgConfirmDelete) answers Level::Benign for Yes and Level::Cancel otherwise.
//   - Message texts are Windows-1250, as everything shown through the window model.
//   - One ERRORCLASS may be used from every thread at once; ADDMESSAGE belongs to
//     start-up, before other threads use the manager.
#pragma once
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "runtime/ui/front.h"

namespace bransk {

// How serious a message or an outcome of the class library is. Procedures and the
// window manager return it (Notify: stop quietly, e.g. a cancelled login).
enum class Level { Benign = 0, User, Program, Fatal, Cancel, Notify };

// Message numbers. 30 is fixed ("procedure not available"); the file messages are
// the ones FILEMANAGER raises.
enum Msg : int {
  kMsgOpenFailed = 1,          // %s table name
  kMsgCreateFailed = 2,
  kMsgCloseFailed = 3,
  kMsgAddFailed = 4,
  kMsgPutFailed = 5,
  kMsgDeleteFailed = 6,
  kMsgDuplicateKey = 7,        // %s table name
  kMsgRecordChanged = 8,       // another station changed the record meanwhile
  kMsgRecordGone = 9,          // the record is not there any more
  kMsgFetchFailed = 10,
  kMsgConfirmDelete = 11,      // a question: Yes deletes
  kMsgProcedureNotAvailable = 30,  // %s procedure name
};

struct Message {
  std::string text;  // "%s" stands for the caller's text
  vel::ui::Icon icon = vel::ui::Icon::Exclamation;
  Level level = Level::User;
  bool question = false;  // Yes/No instead of OK
};

class ERRORSTATUSCLASS {
 public:
  void push(std::string_view name);
  void pop();
  // The calling thread's current procedure name, "" when none.
  std::string current();

 private:
  std::mutex mu_;
  std::unordered_map<std::thread::id, std::vector<std::string>> names_;
};

class ERRORCLASS {
 public:
  ERRORCLASS();
  // The status object that keeps the procedure names (null: the manager's own).
  void INIT(ERRORSTATUSCLASS* status = nullptr);
  void KILL() { status_ = &own_; }

  // Registers the calling thread's procedure (name non-empty), or drops the latest
  // registration (empty).
  void SETPROCEDURENAME(std::string_view name = "");
  std::string GETPROCEDURENAME();

  // Shows message `id` with "%s" replaced by text. An unknown number shows "Error
  // <id>: <text>" at Level::Program, so nothing raised is ever lost.
  Level THROWMESSAGE(int id, std::string_view text = "");
  // A file message: text is the table's name; the thread's error state follows.
  Level THROWFILE(int id, std::string_view file);
  // The text a message would show (for logs and tests).
  std::string MESSAGETEXT(int id, std::string_view text) const;
  // Adds or replaces a message (a module's own numbers).
  void ADDMESSAGE(int id, Message m);

 private:
  Level show(int id, std::string text);

  ERRORSTATUSCLASS own_;
  ERRORSTATUSCLASS* status_;
  std::unordered_map<int, Message> messages_;
};

}  // namespace bransk
