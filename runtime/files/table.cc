/*
 * File forwards each table statement to a Vel$ entry point, passing the calling thread's control
 * block from fcb(). The constructor picks the storage. A process-wide table gets one TableInstance
 * now. A per-thread table gets a ThreadData slot whose instance instance() creates on each
 * thread's first use. Statements that yield text leave it on the runtime stack, and the wrapper
 * pops it right after the call.
 */
#include "runtime/files/table.h"

#include <vector>

#include "runtime/core/stack.h"
#include "runtime/files/file_statements.h"

namespace vel::files {
namespace {

// Each string-returning wrapper relies on its statement leaving exactly one string on the runtime
// stack, so it pops exactly once.
std::string pop_result() { return pop_string(); }

}  // namespace

// For a per-thread table only the declaration goes into the initial Slot. Slot's copy constructor
// drops the instance, so every thread begins with none and builds its own lazily.
File::File(const TableDecl& decl) : decl_(&decl) {
  if (decl.per_thread()) {
    Slot initial;
    initial.decl = &decl;
    per_thread_ = std::make_unique<ThreadData<Slot>>(initial);
  } else {
    shared_ = std::make_unique<TableInstance>(decl);
  }
}

File::~File() = default;

// Each wrapper calls fcb() on every statement. For a per-thread table the first statement a thread
// runs creates that thread's instance.
int File::open(int32_t mode) { return Vel$FILE_OPEN(fcb(), mode); }
int File::share(int32_t mode) { return Vel$FILE_SHARE(fcb(), mode); }
int File::close() { return Vel$FILE_CLOSE(fcb()); }
int File::create() { return Vel$FILE_CREATE(fcb()); }
int File::remove() { return Vel$FILE_REMOVE(fcb()); }
int File::empty() { return Vel$FILE_EMPTY(fcb()); }

int File::set() { return Vel$FILE_SETf(fcb()); }
int File::set_file_value(int key) { return Vel$FILE_SETfk(fcb(), key); }
int File::set_file_pointer(int32_t pointer) { return Vel$FILE_SETfl(fcb(), pointer); }
int File::set_key(int key) { return Vel$FILE_SETk(fcb(), key); }
int File::set_key_value(int key) { return Vel$FILE_SETkk(fcb(), key); }
int File::set_key_entry(int key, int32_t entry) { return Vel$FILE_SETkl(fcb(), key, entry); }
int File::set_key_value_pointer(int key, int32_t pointer) {
  return Vel$FILE_SETkkl(fcb(), key, pointer);
}
// A string_view need not be null-terminated, so the data pointer and the size (narrowed to
// uint32_t) are passed together.
int File::reset(std::string_view p) {
  return Vel$FILE_RESETf(fcb(), p.data(), static_cast<uint32_t>(p.size()));
}
int File::reset(int key, std::string_view p) {
  return Vel$FILE_RESETk(fcb(), key, p.data(), static_cast<uint32_t>(p.size()));
}
int File::next() { return Vel$FILE_NEXT(fcb()); }
int File::previous() { return Vel$FILE_PREV(fcb()); }
int File::skip(int32_t count) { return Vel$FILE_SKIP(fcb(), count); }

int File::get(int key) { return Vel$FILE_GETfk(fcb(), key); }
int File::get_pointer(int32_t pointer, int32_t length) {
  return Vel$FILE_GETfp(fcb(), pointer, length);
}
int File::get_entry(int key, int32_t entry) { return Vel$FILE_GETkp(fcb(), key, entry); }
int File::reget(std::string_view p) {
  return Vel$FILE_REGETf(fcb(), p.data(), static_cast<uint32_t>(p.size()));
}
int File::reget(int key, std::string_view p) {
  return Vel$FILE_REGETk(fcb(), key, p.data(), static_cast<uint32_t>(p.size()));
}
// The position text is read back from the runtime stack, not from the entry's return value.
std::string File::position() {
  Vel$FILE_POSITIONf(fcb());
  return pop_result();
}
std::string File::position(int key) {
  Vel$FILE_POSITIONk(fcb(), key);
  return pop_result();
}

int File::add() { return Vel$FILE_ADDf(fcb()); }
int File::add(int32_t length) { return Vel$FILE_ADDfl(fcb(), length); }
int File::append() { return Vel$FILE_APPENDf(fcb()); }
int File::put() { return Vel$FILE_PUTf(fcb()); }
int File::erase() { return Vel$FILE_DELETE(fcb()); }

int32_t File::records() { return Vel$FILE_RECORDSf(fcb()); }
int32_t File::records(int key) { return Vel$FILE_RECORDSk(fcb(), key); }
int32_t File::bytes() { return Vel$FILE_BYTES(fcb()); }
int32_t File::pointer() { return Vel$FILE_POINTERf(fcb()); }
int32_t File::pointer(int key) { return Vel$FILE_POINTERk(fcb(), key); }
// Any nonzero result from the entry counts as true.
bool File::duplicate() { return Vel$FILE_DUPLICATEf(fcb()) != 0; }
bool File::duplicate(int key) { return Vel$FILE_DUPLICATEk(fcb(), key) != 0; }

int File::build() { return Vel$FILE_BUILDf(fcb()); }
int File::build(int key) { return Vel$FILE_BUILDk(fcb(), key); }
int File::build_index(int key, const char* components) {
  return Vel$FILE_BUILDd(fcb(), key, components);
}
int File::pack() { return Vel$FILE_PACK(fcb()); }

std::string File::name() {
  Vel$FILE_NAME(fcb());
  return pop_result();
}
// The entry takes a C string, so the command is copied into a std::string to get a terminator.
std::string File::send(std::string_view command) {
  const std::string c(command);
  Vel$FILE_SEND(fcb(), c.c_str());
  return pop_result();
}
// n may be null, which is the header default.
std::string File::get_property(int32_t property, const char* n) {
  Vel$FILE_GET_PROPERTY(fcb(), property, n);
  return pop_result();
}
int File::set_property(int32_t property, std::string_view value, const char* n) {
  return Vel$FILE_SET_PROPERTY(fcb(), property, n, value.data(), static_cast<uint32_t>(value.size()));
}

int File::hold() { return Vel$FILE_HOLD(fcb()); }
int File::hold(int32_t seconds) { return Vel$FILE_HOLDw(fcb(), seconds); }
int File::release() { return Vel$FILE_RELEASE(fcb()); }
int File::watch() { return Vel$FILE_WATCH(fcb()); }
int File::lock() { return Vel$FILE_LOCK(fcb()); }
int File::lock(int32_t seconds) { return Vel$FILE_LOCKw(fcb(), seconds); }
int File::unlock() { return Vel$FILE_UNLOCK(fcb()); }
int File::stream() { return Vel$FILE_STREAM(fcb()); }
int File::flush() { return Vel$FILE_FLUSH(fcb()); }

bool File::is_null(int f) { return Vel$FILE_NULL(fcb(), f) != 0; }
int File::set_null(int f) { return Vel$FILE_SETNULL(fcb(), f); }
int File::set_non_null(int f) { return Vel$FILE_SETNONNULL(fcb(), f); }
int File::buffer(int32_t rows, int32_t behind, int32_t ahead, int32_t timeout) {
  return Vel$FILE_BUFFER(fcb(), rows, behind, ahead, timeout);
}
int File::clear(int32_t how) { return Vel$FILE_CLEAR(fcb(), how); }

// The returned handle is what restore_state and free_state take.
intptr_t File::save_state() { return Vel$FILE_GETSTATE(fcb()); }
int File::restore_state(intptr_t state) { return Vel$FILE_RESTORESTATE(fcb(), state); }
int File::free_state(intptr_t state) { return Vel$FILE_FREESTATE(fcb(), state); }

std::string File::blob_read(int blob, int32_t first, int32_t last) {
  Vel$BLOB_READ(fcb(), blob, first, last);
  return pop_result();
}
int File::blob_write(int blob, int32_t first, std::string_view bytes) {
  return Vel$BLOB_WRITE(fcb(), blob, first, bytes.data(), static_cast<uint32_t>(bytes.size()));
}
int32_t File::blob_size(int blob) { return Vel$BLOB_SIZE(fcb(), blob); }
std::string File::blob_get_property(int blob, int32_t property, const char* n) {
  Vel$BLOB_GET_PROPERTY(fcb(), blob, property, n);
  return pop_result();
}
int File::blob_set_property(int blob, int32_t property, std::string_view value, const char* n) {
  return Vel$BLOB_SET_PROPERTY(fcb(), blob, property, n, value.data(),
                               static_cast<uint32_t>(value.size()));
}

// A null File becomes a null control block in the same slot, so positions in the list are kept.
// The array and its count are passed together; an empty list passes count 0.
int logout(int32_t seconds, std::initializer_list<File*> files) {
  std::vector<Drv_FCB*> blocks;
  for (File* f : files) blocks.push_back(f ? f->fcb() : nullptr);
  return Vel$FILE_LOGOUT(seconds, blocks.data(), static_cast<int32_t>(blocks.size()));
}
// Neither call takes a file, because both act on the calling thread's transaction.
int commit() { return Vel$FILE_COMMIT(); }
int rollback() { return Vel$FILE_ROLLBACK(); }

}  // namespace vel::files
