// A declared table as program code uses it: the record buffer and the statements.
//
//   static const vel::files::TableDecl& decl = notp_decl();     // table_decl.h
//   vel::files::Table<NotpRecord> NOTP(decl);                    // a global, like the 4GL's
//
//   NOTP.open(0x42);
//   NOTP->broj = 17;
//   if (NOTP.get(NOTP.key("PO_BROJU")) == 0) show(NOTP->datum);
//   NOTP.set_key(1);
//   while (NOTP.next() == 0) ...;                               // 33 at the end
//
// Every statement returns 0 or the error number, which also stays in the thread's
// error state (Vel$ERRORCODE, Vel$FILEERRORMSG); value statements return the value
// and leave errors there. For a table declared per thread (TableBuilder::thread()),
// the record, the file position and the open state are the calling runtime thread's
// own: each thread gets an instance on first use, closed and released when the thread
// ends. Such tables must live as long as the threads that use them (declare them as
// globals). A Table is not copyable.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/thread.h"
#include "runtime/files/table_decl.h"
#include "runtime/files/table_instance.h"

namespace vel::files {

class File {
 public:
  explicit File(const TableDecl& decl);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  const TableDecl& decl() const { return *decl_; }
  // The calling thread's instance (the only one for a process-wide table).
  TableInstance& instance() {
    if (!per_thread_) return *shared_;
    Slot& s = per_thread_->get();
    if (!s.instance) s.instance = std::make_unique<TableInstance>(*decl_);
    return *s.instance;
  }
  Drv_FCB* fcb() { return instance().fcb(); }
  char* record() { return instance().record(); }
  char* memo(size_t i) { return instance().memo(i); }

  int key(std::string_view name) const { return decl_->key_number(name); }
  int field(std::string_view name) const { return decl_->field_index(name) + 1; }  // 0: none
  int blob(std::string_view name) const { return decl_->memo_number(name); }      // 0: none

  int open(int32_t mode = 0x22);
  int share(int32_t mode = 0x42);
  int close();
  int create();
  int remove();
  int empty();

  int set();                                  // SET(file)
  int set_file_value(int key);                // SET(file, key)
  int set_file_pointer(int32_t pointer);      // SET(file, pointer)
  int set_key(int key);                       // SET(key)
  int set_key_value(int key);                 // SET(key, key)
  int set_key_entry(int key, int32_t entry);  // SET(key, entry)
  int set_key_value_pointer(int key, int32_t pointer);
  int reset(std::string_view position);
  int reset(int key, std::string_view position);
  int next();
  int previous();
  int skip(int32_t count);

  int get(int key);                           // GET(file, key): the buffer's key value
  int get_pointer(int32_t pointer, int32_t length = 0);
  int get_entry(int key, int32_t entry);
  int reget(std::string_view position);
  int reget(int key, std::string_view position);
  std::string position();                     // "" (and an error) without a current record
  std::string position(int key);

  int add();
  int add(int32_t length);
  int append();
  int put();
  int erase();                                // DELETE

  int32_t records();
  int32_t records(int key);
  int32_t bytes();
  int32_t pointer();
  int32_t pointer(int key);
  bool duplicate();
  bool duplicate(int key);

  int build();
  int build(int key);
  int build_index(int key, const char* components);
  int pack();

  std::string name();
  std::string send(std::string_view command);
  std::string get_property(int32_t property, const char* name = nullptr);
  int set_property(int32_t property, std::string_view value, const char* name = nullptr);

  int hold();
  int hold(int32_t seconds);
  int release();
  int watch();
  int lock();
  int lock(int32_t seconds);
  int unlock();
  int stream();
  int flush();

  bool is_null(int field);
  int set_null(int field);
  int set_non_null(int field);
  int buffer(int32_t rows, int32_t behind = 0, int32_t ahead = 0, int32_t timeout = 0);
  int clear(int32_t how = 0);

  // Saved states (Vel$FILE_GETSTATE and kin): 0 from save_state() is a failure.
  intptr_t save_state();
  int restore_state(intptr_t state);
  int free_state(intptr_t state);

  // Blobs of the current record by number (blob()); bytes numbered from 0.
  std::string blob_read(int blob, int32_t first, int32_t last);
  int blob_write(int blob, int32_t first, std::string_view bytes);
  int32_t blob_size(int blob);
  std::string blob_get_property(int blob, int32_t property, const char* name = nullptr);
  int blob_set_property(int blob, int32_t property, std::string_view value,
                        const char* name = nullptr);

 private:
  struct Slot {
    const TableDecl* decl = nullptr;
    std::unique_ptr<TableInstance> instance;
    Slot() = default;
    Slot(const Slot& o) : decl(o.decl) {}  // a new thread starts without an instance
  };
  const TableDecl* decl_;
  std::unique_ptr<TableInstance> shared_;
  std::unique_ptr<ThreadData<Slot>> per_thread_;
};

// A table with typed access to its record buffer through the packed struct R.
template <class R>
class Table : public File {
 public:
  explicit Table(const TableDecl& decl) : File(decl) {}
  R* operator->() { return reinterpret_cast<R*>(record()); }
  R& rec() { return *operator->(); }
};

// LOGOUT(seconds, files...), COMMIT and ROLLBACK of the calling thread's transaction.
int logout(int32_t seconds, std::initializer_list<File*> files);
int commit();
int rollback();

}  // namespace vel::files
