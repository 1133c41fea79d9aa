// Handles of saved states (internal to runtime/files): what GETSTATE gives program
// code for a table or a view, and what RESTORESTATE and FREESTATE take back.
//
// A handle is a number, never an address: a wrong or stale one is an error (78, or
// 47 when it belongs to another table or view), not a crash. Each state belongs to
// one owner (a table instance or a view) and lives until it is freed or its owner
// goes away. The registry is process-wide and locked; saving and restoring states is
// not on the hot path.
#pragma once
#include <cstdint>
#include <memory>

namespace vel::files {

// What a state holds is its maker's business.
struct SavedState {
  virtual ~SavedState() = default;
};

// Registers `state` for `owner` and returns its handle (never 0).
intptr_t keep_state(const void* owner, std::unique_ptr<SavedState> state);

// The state behind `handle`, or null with *error set: 78 when no such state exists,
// 47 when it belongs to another owner. The state stays registered.
SavedState* find_state(intptr_t handle, const void* owner, int* error);

// Unregisters the state behind `handle` and gives it back (null with *error as
// find_state()).
std::unique_ptr<SavedState> take_state(intptr_t handle, const void* owner, int* error);

// Calls `each` for every state of `owner` (in no particular order) with the
// registry locked: `each` may call a driver but must not save, restore or free states.
void for_each_state(const void* owner, void (*each)(SavedState&, void*), void* context);

// Frees every state of `owner` (when the owner goes away).
void drop_states_of(const void* owner);

}  // namespace vel::files
