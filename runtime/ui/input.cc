/*
 * Keeps a process-wide map from window id to that window's mailbox and runtime thread, and
 * delivers user input through it. A window is registered while open; send_input finds its entry,
 * appends the Input to the mailbox under the mailbox's own lock, then posts a wake event to the
 * thread so its loop takes the input. The shorthands only fill in an Input and hand it to
 * send_input.
 */
#include "runtime/ui/input.h"

#include <atomic>
#include <map>

#include "runtime/core/thread.h"
#include "runtime/ui/mailbox.h"

namespace vel::ui {
namespace detail {
namespace {

struct Entry {
  int thread = 0;
  std::shared_ptr<Mailbox> box;
};

struct Registry {
  std::mutex m;
  std::map<uint64_t, Entry> boxes;
};

Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: runtime threads may outlive statics
  return *r;
}

}  // namespace

void register_mailbox(uint64_t window, int thread, std::shared_ptr<Mailbox> box) {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  // A second registration under the same id replaces the first entry.
  r.boxes[window] = Entry{thread, std::move(box)};
}

void unregister_mailbox(uint64_t window) {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  r.boxes.erase(window);
}

std::vector<std::pair<uint64_t, int>> open_windows() {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  std::vector<std::pair<uint64_t, int>> v;
  // A snapshot taken under the lock, ordered by window id because the map is ordered.
  for (const auto& [id, e] : r.boxes) v.emplace_back(id, e.thread);
  return v;
}

uint64_t next_window_id() {
  static std::atomic<uint64_t> next{1};
  // fetch_add returns the old value, so the first id is 1 and 0 stays free to mean none.
  return next.fetch_add(1);
}

}  // namespace detail

bool send_input(uint64_t window, Input in) {
  detail::Registry& r = detail::registry();
  detail::Entry e;
  {
    std::lock_guard lock(r.m);
    auto it = r.boxes.find(window);
    if (it == r.boxes.end()) return false;
    // Copying the entry holds the mailbox through its shared_ptr even if the window unregisters
    // once the registry lock is released, and the registry lock is not held while the mailbox lock
    // is taken.
    e = it->second;
  }
  {
    std::lock_guard lock(e.box->m);
    e.box->inputs.push_back(std::move(in));
  }
  // The input is queued before the wake is posted, so the thread handling the event finds it.
  Event wake;
  wake.code = detail::kInputEvent;
  wake.window = window;
  return post_event(e.thread, wake);
}

bool input_focus(uint64_t window, int control) {
  Input in;
  in.kind = Input::Kind::Focus;
  in.control = control;
  return send_input(window, std::move(in));
}

bool input_text(uint64_t window, int control, std::string text) {
  Input in;
  in.kind = Input::Kind::Text;
  in.control = control;
  in.text = std::move(text);
  return send_input(window, std::move(in));
}

bool input_press(uint64_t window, int control) {
  Input in;
  in.kind = Input::Kind::Press;
  in.control = control;
  return send_input(window, std::move(in));
}

bool input_choose(uint64_t window, int control, int64_t value) {
  Input in;
  in.kind = Input::Kind::Choose;
  in.control = control;
  in.a = value;
  return send_input(window, std::move(in));
}

bool input_key(uint64_t window, int key, int control) {
  Input in;
  in.kind = Input::Kind::Key;
  in.control = control;
  in.a = key;
  return send_input(window, std::move(in));
}

}  // namespace vel::ui
