/*
 * Links managers into a two-way graph, then opens and closes their file managers as one unit.
 * reach walks the graph, and OPEN opens each distinct FILEMANAGER in that order and pushes the
 * list onto a per-thread stack. CLOSE pops the latest list and closes it in reverse, so OPEN and
 * CLOSE pair up on the same thread.
 */
#include "bransk/relation_manager.h"

#include <algorithm>

#include "runtime/core/error.h"

namespace bransk {

void RELATIONMANAGER::ADDRELATION(RELATIONMANAGER& related) {
  // A relation to itself is ignored, and a repeated relation is not added twice.
  if (&related == this) return;
  auto add = [](std::vector<RELATIONMANAGER*>& to, RELATIONMANAGER* r) {
    if (std::find(to.begin(), to.end(), r) == to.end()) to.push_back(r);
  };
  add(related_, &related);
  add(related.related_, this);
}

std::vector<RELATIONMANAGER*> RELATIONMANAGER::reach() {
  std::vector<RELATIONMANAGER*> order{this};
  if (!open_related_) return order;
  // e.g. relations A-B, B-C and A-D give the order A, B, D, C.
  for (size_t i = 0; i < order.size(); ++i)  // breadth first: nearest first
    for (RELATIONMANAGER* r : order[i]->related_)
      if (std::find(order.begin(), order.end(), r) == order.end()) order.push_back(r);
  return order;
}

int RELATIONMANAGER::OPEN() {
  std::vector<FILEMANAGER*> done;
  for (RELATIONMANAGER* r : reach()) {
    FILEMANAGER& f = r->file_;
    if (std::find(done.begin(), done.end(), &f) != done.end()) continue;  // one table, two managers
    if (int rc = f.OPEN(); rc != 0) {
      vel::push_errors();  // the caller sees the failing table's error, not a close's
      // Rollback closes in reverse of the opening order.
      for (auto it = done.rbegin(); it != done.rend(); ++it) (*it)->CLOSE();
      vel::pop_errors();
      return rc;
    }
    done.push_back(&f);
  }
  opened_.get().push_back(std::move(done));
  return 0;
}

int RELATIONMANAGER::CLOSE() {
  auto& stack = opened_.get();
  if (stack.empty()) return 0;
  std::vector<FILEMANAGER*> files = std::move(stack.back());
  stack.pop_back();
  int first = 0;
  // Files close in reverse order, and every file is closed even after a failure.
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    int rc = (*it)->CLOSE();
    if (first == 0) first = rc;
  }
  if (first != 0) vel::set_error(first);  // keep the first failure, not a later success
  return first;
}

}  // namespace bransk
