/*
 * Maps numeric handles to saved states in one process-wide registry guarded by a single mutex,
 * each entry also keeping the owner pointer it was made for. keep_state takes ownership and hands
 * out the next number; find_state lends a state that stays registered; take_state unregisters it
 * and hands back ownership. for_each_state visits one owner's states under the lock, and
 * drop_states_of removes them all when the owner goes away.
 */
#include "runtime/files/state_handles.h"

#include <map>
#include <mutex>
#include <vector>

#include "runtime/core/error.h"

namespace vel::files {
namespace {

struct Entry {
  const void* owner;
  std::unique_ptr<SavedState> state;
};

struct Registry {
  std::mutex m;
  intptr_t last = 0;
  std::map<intptr_t, Entry> by_handle;
};

Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: owners may outlive statics
  return *r;
}

}  // namespace

intptr_t keep_state(const void* owner, std::unique_ptr<SavedState> state) {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  // Handles come from a counter that only grows, starting at 1, so a freed handle is never given
  // out again and later fails with 78 instead of reaching another state.
  const intptr_t handle = ++r.last;
  r.by_handle.emplace(handle, Entry{owner, std::move(state)});
  return handle;
}

SavedState* find_state(intptr_t handle, const void* owner, int* error) {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  auto it = r.by_handle.find(handle);
  if (it == r.by_handle.end()) {
    *error = kInvalidParameter;
    return nullptr;
  }
  // An existing handle under another owner gives 47, not 78, and the state is not lent.
  if (it->second.owner != owner) {
    *error = kInvalidRecordDeclaration;
    return nullptr;
  }
  return it->second.state.get();
}

std::unique_ptr<SavedState> take_state(intptr_t handle, const void* owner, int* error) {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  auto it = r.by_handle.find(handle);
  if (it == r.by_handle.end() || it->second.owner != owner) {
    *error = it == r.by_handle.end() ? kInvalidParameter : kInvalidRecordDeclaration;
    return nullptr;
  }
  // Ownership leaves the registry: the caller's unique_ptr destroys the state when it is dropped.
  std::unique_ptr<SavedState> out = std::move(it->second.state);
  r.by_handle.erase(it);
  return out;
}

void for_each_state(const void* owner, void (*each)(SavedState&, void*), void* context) {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  for (auto& [handle, entry] : r.by_handle)
    if (entry.owner == owner) each(*entry.state, context);
}

void drop_states_of(const void* owner) {
  // The states are moved into this vector so their destructors run after the mutex is released; a
  // destructor that reached the registry would otherwise block on the non-recursive mutex this
  // thread still holds.
  std::vector<std::unique_ptr<SavedState>> mine;
  {
    Registry& r = registry();
    std::lock_guard lock(r.m);
    for (auto it = r.by_handle.begin(); it != r.by_handle.end();) {
      if (it->second.owner != owner) {
        ++it;
        continue;
      }
      mine.push_back(std::move(it->second.state));
      it = r.by_handle.erase(it);
    }
  }
}  // the states are destroyed here, outside the lock

}  // namespace vel::files
