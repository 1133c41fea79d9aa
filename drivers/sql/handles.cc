/*
 * Keeps one process-wide map from a file's control block to its registered handles, guarded by a
 * single mutex. Registering, reading and dropping all lock it, so several threads may work on the
 * same file.
 */
#include "drivers/sql/handles.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace vel::sql {
namespace {

struct Lists {
  std::mutex m;
  std::map<const Drv_FCB*, std::vector<intptr_t>> by_file;
};

Lists& lists() {
  // The map is allocated and never freed, so it can still be reached while other statics are being
  // destroyed.
  static Lists* l = new Lists;  // lives as long as the process
  return *l;
}

}  // namespace

int op_register_handle(const Drv_FCB* file, Drv_ARG* arg) {
  Lists& l = lists();
  std::lock_guard lock(l.m);
  // operator[] creates an empty list even when removing; the branch below erases it again when it
  // is left empty.
  std::vector<intptr_t>& v = l.by_file[file];
  const auto it = std::find(v.begin(), v.end(), arg->value);
  if (arg->number == 1) {
    if (it != v.end()) v.erase(it);
    if (v.empty()) l.by_file.erase(file);
  } else if (it == v.end()) {
    v.push_back(arg->value);
  }
  return 0;
}

std::vector<intptr_t> registered_handles(const Drv_FCB* file) {
  Lists& l = lists();
  std::lock_guard lock(l.m);
  const auto it = l.by_file.find(file);
  // The list is returned as a copy, so the caller can use it after the lock is released.
  return it == l.by_file.end() ? std::vector<intptr_t>{} : it->second;
}

void drop_registered_handles(const Drv_FCB* file) {
  Lists& l = lists();
  std::lock_guard lock(l.m);
  l.by_file.erase(file);
}

}  // namespace vel::sql
