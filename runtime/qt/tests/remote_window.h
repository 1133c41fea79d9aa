// A window of the model open on a runtime thread of its own, for tests that drive
// the Qt front on the test's (Qt) thread: the test hands the window's procedure
// work to do inside its accept loop and reads the events the procedure saw.
#pragma once
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/core/thread.h"
#include "runtime/qt/tests/qt_test_util.h"
#include "runtime/ui/window.h"

namespace vel::qt::testing {

struct SeenEvent {
  int event = 0, field = 0, keycode = 0;
};

class RemoteWindow {
 public:
  // The event number the test's work arrives with (a private event).
  static constexpr int kWork = ui::ev::User + 900;

  // Opens the window on a new runtime thread; on_event (optional) runs on that thread
  // for every event, after it is recorded.
  explicit RemoteWindow(ui::WindowSpec spec, std::function<void(ui::Window&)> on_event = nullptr)
      : state_(std::make_shared<State>()) {
    auto st = state_;
    thread_ = start_thread([st, spec = std::move(spec), on_event = std::move(on_event)] {
      ui::Window w(spec);
      st->id = w.id();
      st->thread = w.thread();
      while (w.accept()) {
        if (w.event() == kWork) {
          std::function<void(ui::Window&)> fn;
          {
            std::lock_guard lock(st->m);
            fn = std::move(st->work.front());
            st->work.pop_front();
          }
          fn(w);
          ++st->done;
          continue;
        }
        {
          std::lock_guard lock(st->m);
          st->seen.push_back({w.event(), w.field(), w.keycode()});
        }
        if (on_event) on_event(w);
      }
      st->closed = true;
    });
    pump_until([&] { return state_->id.load() != 0; });
  }
  ~RemoteWindow() { close(); }

  uint64_t id() const { return state_->id; }
  int thread() const { return state_->thread; }
  bool closed() const { return state_->closed; }

  // Runs fn(window) on the window's thread and waits for it, running Qt meanwhile.
  bool run(std::function<void(ui::Window&)> fn, int timeout_ms = 5000) {
    const int target = state_->done + 1;
    {
      std::lock_guard lock(state_->m);
      state_->work.push_back(std::move(fn));
    }
    ui::post(kWork, 0, state_->thread);
    return pump_until([&] { return state_->done.load() >= target; }, timeout_ms);
  }

  std::vector<SeenEvent> seen() const {
    std::lock_guard lock(state_->m);
    return state_->seen;
  }
  // True once an event with this number (and field, when not 0) was seen.
  bool saw(int event, int field = 0) const {
    for (const SeenEvent& e : seen())
      if (e.event == event && (field == 0 || e.field == field)) return true;
    return false;
  }

  void close() {
    if (thread_ == 0) return;
    if (!state_->closed) ui::post(ui::ev::CloseWindow, 0, state_->thread);
    pump_until([&] { return state_->closed.load(); });
    join_thread(thread_, 5000);
    thread_ = 0;
    pump_until([] { return false; }, 20);  // let the front drop the window
  }

 private:
  struct State {
    std::atomic<uint64_t> id{0};
    std::atomic<int> thread{0};
    std::atomic<int> done{0};
    std::atomic<bool> closed{false};
    mutable std::mutex m;
    std::deque<std::function<void(ui::Window&)>> work;
    std::vector<SeenEvent> seen;
  };
  std::shared_ptr<State> state_;
  int thread_ = 0;
};

}  // namespace vel::qt::testing
