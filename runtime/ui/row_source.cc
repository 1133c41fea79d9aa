/*
 * Serves a queue's stored records as list rows by position.
 */
#include "runtime/ui/row_source.h"

#include "runtime/core/queue.h"

namespace vel::ui {

// A null queue has no rows.
int64_t QueueRows::count() { return q_ ? static_cast<int64_t>(q_->records()) : 0; }

FieldRef QueueRows::field(int64_t row, int n) {
  // Rows below 1 and a null queue give an empty reference.
  if (!q_ || row < 1) return {};
  return q_->field(n, static_cast<size_t>(row));
}

}  // namespace vel::ui
