// The relation manager of the class library: a table with the tables related to it,
// opened and closed together.
//
//   RELATIONMANAGER Relate_KOTPREM(Access_KOTPREM), Relate_NOTP(Access_NOTP), ...;
//   Relate_KOTPREM.ADDRELATION(Relate_NOTP);      // at start-up, both ways
//   Relate_NOTP.ADDRELATION(Relate_NAZIVI);
//   Relate_KOTPREM.SETOPENRELATED();
//   if (Relate_KOTPREM.OPEN() != 0) ...           // KOTPREM, NOTP and NAZIVI
//   ...
//   Relate_KOTPREM.CLOSE();                       // the three again
//
// What a caller may rely on:
//   - A relation goes both ways. With SETOPENRELATED on, OPEN opens the manager's own
//     table and then every table reachable through relations (each once, nearest
//     first); off (the default), only its own.
//   - OPEN is all or nothing: when a table fails, what this OPEN opened is closed
//     again (the error manager of the failing table has shown its message), and the
//     failing table's error number is returned and left in the error state.
//   - CLOSE closes exactly what the latest OPEN of this manager on the calling thread
//     opened, since the file managers count their opens, a related table that another
//     procedure of the thread still uses stays open. CLOSE without an OPEN does
//     nothing. It returns the first close error (0 when none) and closes the rest.
//   - Relations and SETOPENRELATED are set up at start-up; OPEN and CLOSE may then run
//     on any thread, each thread with its own tables.
#pragma once
#include <vector>

#include "bransk/file_manager.h"
#include "runtime/core/thread.h"

namespace bransk {

class RELATIONMANAGER {
 public:
  explicit RELATIONMANAGER(FILEMANAGER& file) : file_(file) {}
  RELATIONMANAGER(const RELATIONMANAGER&) = delete;
  RELATIONMANAGER& operator=(const RELATIONMANAGER&) = delete;

  FILEMANAGER& file() { return file_; }
  void ADDRELATION(RELATIONMANAGER& related);
  void SETOPENRELATED(bool on = true) { open_related_ = on; }
  bool OPENRELATED() const { return open_related_; }
  // The tables an OPEN would open, in order (this one first).
  std::vector<RELATIONMANAGER*> reach();

  int OPEN();
  int CLOSE();

 private:
  FILEMANAGER& file_;
  std::vector<RELATIONMANAGER*> related_;
  bool open_related_ = false;
  // Per thread: what each OPEN opened, latest last.
  vel::ThreadData<std::vector<std::vector<FILEMANAGER*>>> opened_;
};

}  // namespace bransk
