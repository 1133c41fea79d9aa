// Where a list box, drop list or combo takes its rows from.
//
// The list asks only for the rows it shows (a page of them), so a source may stand
// for a million rows that are never all in memory. A source is read on the runtime
// thread that owns the window, never on the screen's thread.
#pragma once
#include <cstdint>

#include "runtime/core/value.h"

namespace vel {
class Queue;
}

namespace vel::ui {

class RowSource {
 public:
  virtual ~RowSource() = default;
  // The number of rows now.
  virtual int64_t count() = 0;
  // Field n (1-based) of row `row` (1-based), read only. The reference stays valid
  // until the next call on the source. An address of null means no such field or row.
  virtual FieldRef field(int64_t row, int n) = 0;
};

// A queue as a row source: reads the stored records by position, never touching the
// queue's buffer or its current record.
class QueueRows final : public RowSource {
 public:
  explicit QueueRows(const Queue* q) : q_(q) {}
  int64_t count() override;
  FieldRef field(int64_t row, int n) override;

 private:
  const Queue* q_;
};

}  // namespace vel::ui
