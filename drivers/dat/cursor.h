// A sequential reader of one key: the state of SET/NEXT/PREVIOUS in key order.
//
// The cursor keeps its own copy of the current leaf (the key file's page cache is not
// filled by walks, so a walk over a large key does not grow memory) and the current
// entry. When the key file has changed since the copy was taken (the file's
// generation moved: a write of this program, or any operation in shared mode), it
// reloads the page and checks that the entry is still at its place; if not, it finds
// its place again by searching the entry's value and record number from the root. So
// NEXT after a DELETE of the current record continues with the following entry.
#pragma once
#include <cstdint>
#include <vector>

#include "drivers/dat/btree.h"

namespace vel::dat {

class KeyCursor {
 public:
  // NEXT reads the first entry, PREVIOUS the last.
  void start();
  // NEXT reads the first entry not below (value, recno); PREVIOUS the last entry not
  // above it (recno 0: the last entry of the value).
  void start_at(const uint8_t* value, size_t length, uint32_t recno);
  // Past the last entry: NEXT finds nothing, PREVIOUS reads the last entry.
  void end() { state_ = State::kPastEnd; }
  // The entry (record number + value) becomes the current one.
  void set_current(const uint8_t* entry, size_t length);
  // No current entry, no sequence.
  void clear() { state_ = State::kNone; }

  // The next / previous entry; *entry is null at the end (the cursor then stays past
  // that end: a further PREVIOUS / NEXT reads the last / first entry).
  Status next(BTree& tree, const uint8_t** entry);
  Status prev(BTree& tree, const uint8_t** entry);

  bool active() const { return state_ != State::kNone; }
  bool has_current() const { return state_ == State::kAt; }
  const std::vector<uint8_t>& current() const { return entry_; }
  // The current leaf position (valid when has_current()).
  Status position(BTree& tree, KeyPos* pos);

 private:
  enum class State { kNone, kStart, kPending, kAt, kPastEnd, kBeforeStart };
  Status load(BTree& tree, KeyPos pos);
  Status locate(BTree& tree);  // makes page_/index_ point at entry_ (or its successor)
  Status forward(BTree& tree, const uint8_t** entry);
  Status backward(BTree& tree, const uint8_t** entry);
  void take(BTree& tree, const uint8_t** entry);
  Status check_step(BTree& tree, bool forward);

  State state_ = State::kNone;
  std::vector<uint8_t> entry_;  // kAt: the current entry; kPending: the start value
  uint32_t recno_ = 0;          // kPending: the start record number
  bool exact_ = false;          // locate(): page_/index_ hold entry_ itself
  uint32_t page_ = 0;
  int index_ = 0;
  uint64_t generation_ = 0;
  uint8_t buf_[kPageSize];
};

}  // namespace vel::dat
