// The window procedure skeleton of the class library. A procedure is a class derived
// from WINDOWMANAGER that overrides the steps it needs; RUN() drives them:
//
//   INIT           register the procedure's name, take the request, open the tables
//                  (OPENFILE) and the window (OPEN); anything but Level::Benign stops
//                  here (Level::Notify: quietly, as a cancelled login)
//   ASK            the accept loop: TAKEEVENT for each event until the window closes
//     TAKEEVENT      Accepted -> TAKEACCEPTED; Ctrl+H in a history field recalls it;
//                    closing without a response is a cancel
//     TAKEACCEPTED   OK -> TAKECOMPLETED; Cancel -> cancel; the frame's "Previous
//                    value" button (3012) -> history of the focused field
//     TAKECOMPLETED  the form's insert, change or delete through the update file;
//                    on success the response is completed and the window closes
//   KILL           save the window's place, close the window and the tables opened
//                  with OPENFILE, leave the response in GLOBALRESPONSE, drop the name
//
// What a caller may rely on:
//   - The request is GLOBALREQUEST (bransk/globals.h) when INIT runs; 0 means a plain
//     window (no form): OK just completes and closes.
//   - OPEN primes a new record (PRIMEFIELDS, insert only) before the window shows its
//     entries, keeps a copy of every update file's record buffer, restores the window's
//     place saved under the procedure's name, makes the entries read-only for a view,
//     and puts Ctrl+H on the history fields.
//   - Cancel (the Cancel button, the close box, CloseDown) gives the update files'
//     buffers back as they were when the form opened, so the caller's record is not
//     left half edited, and the response is cancelled.
//   - A write that fails (a duplicate key, a record changed meanwhile) has been shown
//     by the file manager; the form stays open with the user's entries, for another try
//     or Cancel. A delete asks first (default No); No closes with cancelled.
//   - Field history is per procedure name and control, for the whole process: the
//     values of the last record this form saved, recalled by Ctrl+H or 3012.
//   - Everything runs on the thread that called RUN(); a WINDOWMANAGER is used once.
//   - When the program has set a window-opened hook (SETWINDOWOPENEDHOOK), OPEN calls
//     it for the new window and keeps what it returns until the window closes; the OK
//     and Cancel controls (set before or after OPEN) are handed to it with exclude().
//     This is how the program attaches its field highlighting and keyboard navigation
//     to every window without this library knowing them.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bransk/error_class.h"
#include "bransk/file_manager.h"
#include "bransk/ini_class.h"
#include "bransk/relation_manager.h"
#include "runtime/ui/window.h"

namespace bransk {

// What the program attaches to each window the manager opens; it lives exactly as
// long as the window. exclude(): a control on which Enter keeps the runtime's own
// meaning (OK and Cancel press their button instead of moving on).
class WindowAttachment {
 public:
  virtual ~WindowAttachment() = default;
  virtual void exclude(int control) = 0;
};
// Called on the window's thread right after a window has opened; may return null.
using WindowOpenedHook = std::function<std::unique_ptr<WindowAttachment>(vel::ui::Window&)>;

class WINDOWMANAGER {
 public:
  // Process-wide, set once by the program at start-up before windows open (an empty
  // hook removes it). Windows already open keep what they were given.
  static void SETWINDOWOPENEDHOOK(WindowOpenedHook hook);

  // The frame's toolbar button "Previous value", posted to the active child.
  static constexpr int kPreviousValue = 3012;

  // errors and ini may be null (no messages, no saved place).
  WINDOWMANAGER(std::string procedure, ERRORCLASS* errors, INICLASS* ini);
  virtual ~WINDOWMANAGER();
  WINDOWMANAGER(const WINDOWMANAGER&) = delete;
  WINDOWMANAGER& operator=(const WINDOWMANAGER&) = delete;

  // INIT, then ASK when INIT gave Level::Benign, then KILL. Returns the response.
  int RUN();

  virtual Level INIT();
  virtual Level ASK();
  virtual Level TAKEEVENT();
  virtual Level TAKEACCEPTED();
  virtual Level TAKECOMPLETED();
  virtual void PRIMEFIELDS() {}
  virtual Level KILL();

  // For INIT: opens a table (with its related ones, as the manager is set up); it is
  // closed by KILL. 0 or the error number (shown by the table's error manager).
  int OPENFILE(RELATIONMANAGER& relation);
  // For INIT: opens the window. Level::Fatal when it cannot be opened.
  Level OPEN(const vel::ui::WindowSpec& spec);

  void SETOKCONTROL(int control);
  void SETCANCELCONTROL(int control);
  void ADDHISTORYFIELD(int control);
  // A table the form writes; the first one added is the one insert, change and
  // delete go to. Its buffer is kept for a cancel.
  void ADDUPDATEFILE(FILEMANAGER& file);

  vel::ui::Window* window() { return window_.get(); }
  // What the window-opened hook attached (null when none).
  WindowAttachment* attachment() { return attachment_.get(); }
  const std::string& procedure() const { return procedure_; }
  int request() const { return request_; }
  int response() const { return response_; }
  void SETRESPONSE(int response) { response_ = response; }

 protected:
  ERRORCLASS* errors_;
  INICLASS* ini_;

 private:
  struct UpdateFile {
    FILEMANAGER* file;
    std::string saved;  // the record buffer when the form opened
  };
  void attach();
  void cancel();
  void save_history();
  void recall_history(int control);
  const vel::FieldRef* history_use(int control) const;

  std::string procedure_;
  std::unique_ptr<vel::ui::Window> window_;
  std::unique_ptr<WindowAttachment> attachment_;  // dropped before the window
  std::vector<RELATIONMANAGER*> opened_;
  std::vector<UpdateFile> update_files_;
  std::vector<int> history_;
  int ok_ = 0, cancel_ = 0;
  int request_ = 0, response_ = 0;
  bool registered_ = false, placed_ = false;
};

}  // namespace bransk
