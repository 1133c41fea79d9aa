/*
 * Wraps one table with open counting per runtime thread and with error reporting through an
 * optional ERRORCLASS. open and CLOSE keep a ThreadState for each thread. The write statements and
 * FETCH map the runtime's return codes to message numbers. report shows a message only when asked
 * to and when a manager is set, and always passes the code back unchanged.
 */
#include "bransk/file_manager.h"

#include "runtime/core/error.h"

namespace bransk {

int FILEMANAGER::SETOPENMODE(int mode) {
  // A refused mode sets the thread's error state to kInvalidParameter and leaves mode_ as it was.
  if (mode != 0x42 && mode != 0x22) {
    vel::set_error(vel::kInvalidParameter, "Access mode " + std::to_string(mode));
    return vel::kInvalidParameter;
  }
  mode_.store(mode);
  return 0;
}

int FILEMANAGER::report(int message, int rc, bool show) {
  ERRORCLASS* e = errors_.load();
  if (show && e && rc != 0) e->THROWFILE(message, NAME());
  return rc;
}

int FILEMANAGER::open(bool show) {
  ThreadState& st = state_.get();
  // A nested open on the same thread is only counted; the table is not opened a second time.
  if (st.opens > 0) {
    ++st.opens;
    vel::clear_error();
    return 0;
  }
  int rc = file_.open(mode_.load());
  if (rc == vel::kFileAlreadyOpen) {  // opened outside the manager: that code closes it
    st = {1, false};
    vel::clear_error();
    return 0;
  }
  // A failed open leaves the count at 0, so a later CLOSE does nothing.
  if (rc != 0) return report(kMsgOpenFailed, rc, show);
  st = {1, true};
  return 0;
}

int FILEMANAGER::OPEN() { return open(true); }
int FILEMANAGER::TRYOPEN() { return open(false); }

int FILEMANAGER::CLOSE() {
  ThreadState& st = state_.get();
  if (st.opens == 0) return 0;
  // The table is closed only when the count reaches 0 and this manager did the opening. A close
  // failure is shown whenever an error manager is set.
  if (--st.opens > 0 || !st.ours) return 0;
  st.ours = false;
  return report(kMsgCloseFailed, file_.close(), true);
}

bool FILEMANAGER::OPENED() { return state_.get().opens > 0; }

int FILEMANAGER::write(int (vel::files::File::*statement)(), int failed, bool show) {
  int rc = (file_.*statement)();
  int message = failed;
  // A specific code replaces the generic message. For example, add returning kDuplicateKey shows
  // kMsgDuplicateKey, not kMsgAddFailed.
  if (rc == vel::kDuplicateKey) message = kMsgDuplicateKey;
  if (rc == vel::kRecordChanged) message = kMsgRecordChanged;
  if (rc == vel::kRecordNotAvailable || rc == vel::kRecordNotFound) message = kMsgRecordGone;
  return report(message, rc, show);
}

int FILEMANAGER::INSERT() { return write(&vel::files::File::add, kMsgAddFailed, true); }
int FILEMANAGER::TRYINSERT() { return write(&vel::files::File::add, kMsgAddFailed, false); }
int FILEMANAGER::UPDATE() { return write(&vel::files::File::put, kMsgPutFailed, true); }
int FILEMANAGER::TRYUPDATE() { return write(&vel::files::File::put, kMsgPutFailed, false); }
int FILEMANAGER::DELETE() { return write(&vel::files::File::erase, kMsgDeleteFailed, true); }
int FILEMANAGER::TRYDELETE() { return write(&vel::files::File::erase, kMsgDeleteFailed, false); }

int FILEMANAGER::FETCH(int key) {
  int rc = file_.get(key);
  if (rc == vel::kRecordNotAvailable || rc == vel::kRecordNotFound) return rc;
  return report(kMsgFetchFailed, rc, true);
}

}  // namespace bransk
