// Transactions: the transaction file (.TR$) and the file logs (.LOG).
//
// One transaction at a time per program. While it runs, every file of a table that
// takes part (data, key and memo files) carries a write hook: before the first write
// the file is registered in the transaction file (and, for a data file, a file log
// naming the transaction file is created beside it); before each write the bytes the
// write will overwrite are appended to the transaction file, followed by the 8-byte
// record "position (4), length saved (2; 0 when the write extends the file), file
// number (2)". A truncation saves the bytes it cuts off. ROLLBACK replays the
// transaction file from its end; COMMIT puts the files on disk and deletes the
// transaction file, then the file logs.
//
// Transaction file layout: "VTR1", the length of the complete entries (4 bytes),
// then the entries. An entry is its bytes followed by the 8-byte record; a file's
// registration is the byte 1 (data file) or 0, then the file's full name, followed by
// the record (position 0xFFFFFFFF, length of flag and name, file number). The length
// in the file header is written after each entry, so an entry cut short by a stop
// of the program is ignored (its write had not been made).
//
// The running transaction holds a lock on the whole transaction file. A file log
// whose transaction file is not locked was left by a program that stopped: opening
// its data file rolls that transaction back (recover()).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/dat/file_io.h"
#include "drivers/dat/status.h"

namespace vel::dat {

class Transaction {
 public:
  // The program's one transaction.
  static Transaction& instance();

  bool active() const { return fd_ >= 0; }
  // Creates the transaction file: 56 when a transaction runs, 48 when the file cannot
  // be made. A transaction file left by a stopped program is rolled back first.
  Status begin();
  // The files of one table take part from now on. `on_rollback` is called after a
  // rollback so that the table re-reads what it keeps in memory.
  void attach(const std::vector<File*>& files, const std::string& data_path, const void* owner,
              std::function<void()> on_rollback);
  void detach(const void* owner);
  bool has(const void* owner) const;
  Status commit();
  Status rollback();

  // Where transaction files go: the directory of the entry VELTMP of section V21 of
  // the driver settings file, else the program's directory; named after the program.
  static std::string file_path();

 private:
  class Hook;
  struct Member;
  Status save(Hook& h, uint64_t offset, size_t length, bool truncation);
  Status append(const std::string& bytes);
  Status register_file(Hook& h);
  void finish();

  int fd_ = -1;
  std::string path_;
  uint32_t length_ = 0;  // complete entries after the 8-byte header
  uint16_t next_no_ = 0;
  std::vector<std::unique_ptr<Hook>> hooks_;
  std::vector<std::unique_ptr<Member>> members_;
};

// Replays a transaction file and deletes it with the file logs of its data files.
// 65 when a file of the transaction cannot be opened.
Status replay_transaction(const std::string& tr_path);

// At open: when the data file has a file log whose transaction is not running any
// more, rolls that transaction back. *recovered tells whether it did.
Status recover(const std::string& data_path, bool* recovered);

// The path of the file log of a data file.
std::string log_path(const std::string& data_path);

}  // namespace vel::dat
