// The file manager of the class library: one per declared table, through which
// procedures open, close and write the table, with the errors reported to the user
// by the error manager the table is pointed at (SETERRORS).
//
//   FILEMANAGER Access_VUUM(VUUM);               // beside the table, for the process
//   Access_VUUM.SETERRORS(&errors);              // at start-up (a module's INIT)
//   if (Access_VUUM.OPEN() != 0) return;         // reported already
//   ...
//   if (Access_VUUM.INSERT() == vel::kDuplicateKey) select(kUm);
//   Access_VUUM.CLOSE();
//
// What a caller may rely on:
//   - Every statement returns 0 or the runtime's error number (runtime/core/error.h),
//     which also stays in the thread's error state; the TRY forms are silent, the
//     others show a message through the error manager when one is set (SETERRORS;
//     none: silent). FETCH reports only real failures: a missing record (33, 35) is an
//     answer, not an error.
//   - OPEN uses the access mode set by SETOPENMODE: 0x42 (read/write, deny none, the
//     default) or 0x22 (read/write, deny write); any other mode is refused (78) and the
//     mode stays.
//   - OPEN and CLOSE are counted per runtime thread, as the family's tables are per
//     thread: a table opened by a browse and again by the form it calls stays open
//     until the browse closes it too; CLOSE without an OPEN does nothing. A table found
//     already open (52: opened by code outside the manager) counts as opened, and the
//     manager leaves its closing to that code.
//   - Write errors have their own messages: 40 a duplicate unique key, 89 the record
//     was changed by another station, 33/35 the record is gone.
//   - A FILEMANAGER must live as long as the threads that use it (a global beside its
//     table); its settings (SETERRORS, SETOPENMODE) are meant for start-up.
#pragma once
#include <atomic>
#include <string>

#include "bransk/error_class.h"
#include "runtime/core/thread.h"
#include "runtime/files/table.h"

namespace bransk {

class FILEMANAGER {
 public:
  explicit FILEMANAGER(vel::files::File& file, ERRORCLASS* errors = nullptr)
      : file_(file), errors_(errors) {}
  FILEMANAGER(const FILEMANAGER&) = delete;
  FILEMANAGER& operator=(const FILEMANAGER&) = delete;

  vel::files::File& file() { return file_; }
  // The table's name in messages: its label ("VUUM").
  std::string NAME() const { return file_.decl().label(); }

  void SETERRORS(ERRORCLASS* errors) { errors_.store(errors); }
  ERRORCLASS* errors() const { return errors_.load(); }
  // 0, or 78 for a mode other than 0x42 and 0x22.
  int SETOPENMODE(int mode);
  int OPENMODE() const { return mode_.load(); }

  int OPEN();
  int TRYOPEN();
  int CLOSE();
  // Opened through this manager (or found open) on the calling thread.
  bool OPENED();

  int INSERT();  // ADD of the record buffer
  int TRYINSERT();
  int UPDATE();  // PUT of the current record
  int TRYUPDATE();
  int DELETE();  // DELETE of the current record
  int TRYDELETE();
  int FETCH(int key);  // GET by the buffer's values of key

 private:
  struct ThreadState {
    int opens = 0;
    bool ours = false;  // the manager opened it, so the last CLOSE closes it
  };
  int open(bool report);
  int write(int (vel::files::File::*statement)(), int failed, bool report);
  int report(int message, int rc, bool report);

  vel::files::File& file_;
  std::atomic<ERRORCLASS*> errors_;
  std::atomic<int> mode_{0x42};
  vel::ThreadData<ThreadState> state_;
};

}  // namespace bransk
