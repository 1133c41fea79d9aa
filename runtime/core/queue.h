// Queues: in-memory lists of records of declared fields.
//
// A queue is declared over a record buffer that the program owns (the queue's
// "buffer", record_size bytes) and a list of fields in it. Statements move whole
// records between the buffer and the list: ADD copies the buffer in, GET copies a
// record out, PUT writes the buffer back over the current record.
//
// What a caller may rely on:
//   - Positions are 1-based. get() by position, record() and pointer() are O(1): a
//     list box can show a queue of 100,000 rows by asking for the rows it draws.
//   - The current record is the one last added, fetched or put; pointer() is its
//     position. sort() keeps the same record current at its new position. After
//     remove() there is no current record (pointer() still names the position it
//     had) until the next add or get; put() and remove() without one fail with 30.
//   - Keys are lists of 1-based field numbers, negative for descending, with one flag
//     for comparing text without case (Windows-1250 aware). Fields compare as
//     compare_field() orders them: numbers numerically, text as blank-padded bytes.
//   - add_by_key() inserts after every record that orders before or equal to the
//     buffer, so records of equal key stay in the order they were added; sort() is
//     stable. On a queue kept in that key's order (filled by add_by_key() or sorted by
//     the key, and not disordered since) add_by_key() and get_by_key() search in
//     O(log n); otherwise they scan, with the same result: the insert goes before the
//     first record that orders after the buffer, and get_by_key() finds the first
//     record (by position) whose key fields equal the buffer's.
//   - Every statement (add, add_by_key, get, get_by_key, put, remove, free, sort)
//     leaves its outcome in the thread's error state (error.h) and returns it:
//     0, 30 entry not found (position out of range, no record with the key, no
//     current record), 78 invalid key (empty, or a field number not declared),
//     8 out of memory. A failed statement changes neither the queue nor the buffer.
//   - Records live in chunks that never move, so a record's bytes stay put while it
//     is in the queue; memory grows in chunks, not per record, and free() returns it.
//   - A queue is not synchronised: one thread at a time (a per-thread queue is one
//     Queue object per runtime thread).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/types.h"
#include "runtime/core/value.h"

namespace vel {

struct QueueField {
  std::string name;     // as declared, with its prefix: "TAB:DATUM"
  Type type = Type::Long;
  uint32_t offset = 0;  // from the start of the record
  uint32_t size = 0;    // bytes
  uint8_t places = 0;   // DECIMAL and PDECIMAL
};

// A key: field numbers (1-based; negative for descending) and the case flag. The
// numbers are the caller's; a key is only looked at during the call.
struct QueueKey {
  std::span<const int32_t> fields;
  bool ignore_case = false;
};

class Queue {
 public:
  // Declares a queue over `buffer`. Returns null, with the reason in *error when
  // given, when the declaration is unusable: 47 (record size 0, a field outside the
  // record) or 75 (a type a queue cannot hold - MEMO, BLOB, unknown codes - or a size
  // that does not fit the type: LONG 4, REAL 8, BFLOAT 4 or 8, DECIMAL 1..16 with
  // places below 2 * size, ...). Does not touch the error state.
  static std::unique_ptr<Queue> create(void* buffer, uint32_t record_size,
                                       std::vector<QueueField> fields, int* error = nullptr);
  ~Queue();
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;

  // --- statements ------------------------------------------------------------------------
  int add();                          // ADD: appends a copy of the buffer
  int add_by_key(QueueKey key);       // ADD(queue, key): inserts in key order
  int get(int64_t position);          // GET(queue, position)
  int get_by_key(QueueKey key);       // GET(queue, key): first record equal to the buffer
  int put();                          // PUT: buffer over the current record
  int remove();                       // DELETE: removes the current record
  int free();                         // FREE: removes every record, returns the memory
  int sort(QueueKey key);             // SORT: stable, by the key

  // --- functions (no error state) ----------------------------------------------------------
  size_t records() const { return order_.size(); }  // RECORDS
  size_t pointer() const { return pointer_; }       // POINTER (0 before any statement)
  // The stored record at a position (read only), null out of range.
  const char* record(size_t position) const;

  // --- the declaration ---------------------------------------------------------------------
  char* buffer() const { return buffer_; }
  uint32_t record_size() const { return record_size_; }
  const std::vector<QueueField>& fields() const { return fields_; }
  // The number of the first field of that name (compared without case), 0 when none.
  int field_number(std::string_view name) const;
  // A field (1-based number) in the buffer, or in the stored record at a position
  // (read only). The address is null for an undeclared number or a position out of
  // range.
  FieldRef field(int number) const;
  FieldRef field(int number, size_t position) const;

 private:
  Queue(void* buffer, uint32_t record_size, std::vector<QueueField> fields);

  using Slot = uint32_t;
  char* slot_address(Slot s) const;
  int new_slot(Slot* out);
  int compare(const char* a, const char* b, QueueKey key) const;
  bool valid_key(QueueKey key) const;
  bool kept_in_order_of(QueueKey key) const;
  void set_order_key(QueueKey key);
  bool sort_by_prefix(QueueKey key);
  void note_placed(size_t position);
  int insert_at(size_t index);
  int done(int code);

  char* buffer_;
  uint32_t record_size_;
  std::vector<QueueField> fields_;

  // Record storage: chunk c holds kFirstChunk << c slots, so a slot's address is found
  // without a search and chunks never move. Slots of removed records are reused.
  std::vector<std::unique_ptr<char[]>> chunks_;
  Slot slots_made_ = 0;
  std::vector<Slot> free_slots_;
  std::vector<Slot> order_;  // the slot of each position

  size_t pointer_ = 0;
  bool has_current_ = false;

  // The key the records are known to be in order of (non-decreasing), if any.
  std::vector<int32_t> order_key_;
  bool order_key_ignore_case_ = false;
  bool in_order_ = false;
};

}  // namespace vel

extern "C" {
// The program's queue statements. Each returns the error code it also leaves in the
// thread's error state; a null queue or key is 78. Keys are zero-terminated arrays of
// field numbers (1-based; negative for descending), with ignore_case non-zero to
// compare text without case.
int Vel$ADDqueue(vel::Queue* q);
int Vel$ADDqueuekey(vel::Queue* q, const int32_t* key, int ignore_case);
int Vel$GETqueueptr(vel::Queue* q, int64_t position);
int Vel$GETqueuekey(vel::Queue* q, const int32_t* key, int ignore_case);
int Vel$PUTqueue(vel::Queue* q);
int Vel$DELETEqueue(vel::Queue* q);
int Vel$FREEqueue(vel::Queue* q);
int Vel$SORTqueuekey(vel::Queue* q, const int32_t* key, int ignore_case);
// RECORDS and POINTER (0 for a null queue).
int64_t Vel$RECORDSqueue(const vel::Queue* q);
int64_t Vel$POINTERqueue(const vel::Queue* q);
}
