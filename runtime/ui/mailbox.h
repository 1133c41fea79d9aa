// Internal: the queue of input of each open window, and the registry that finds it
// by window id from any thread.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "runtime/ui/input.h"

namespace vel::ui::detail {

// The event code that wakes a window's thread for queued input.
constexpr int kInputEvent = 0x7FFF0001;

struct Mailbox {
  std::mutex m;
  std::deque<Input> inputs;
  bool take(Input* out) {
    std::lock_guard lock(m);
    if (inputs.empty()) return false;
    *out = std::move(inputs.front());
    inputs.pop_front();
    return true;
  }
  void clear() {
    std::lock_guard lock(m);
    inputs.clear();
  }
};

void register_mailbox(uint64_t window, int thread, std::shared_ptr<Mailbox> box);
void unregister_mailbox(uint64_t window);
// The windows open now, with their threads.
std::vector<std::pair<uint64_t, int>> open_windows();
uint64_t next_window_id();

}  // namespace vel::ui::detail
