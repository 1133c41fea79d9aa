// Internal: a runtime thread waiting for the front's answer.
//
// The front answers on its own thread through a callback; the asking thread waits.
// If the front stops being the one in use while the thread waits (the program's
// screen has ended), the wait gives up instead of hanging, and the caller falls back
// to its headless answer.
#pragma once
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "runtime/ui/front.h"

namespace vel::ui::detail {

template <class T>
class Reply {
 public:
  // Any thread, once; later calls are ignored.
  void set(T value) {
    {
      std::lock_guard lock(m_);
      if (done_) return;
      done_ = true;
      value_ = std::move(value);
    }
    cv_.notify_all();
  }
  // True with *out set when asked_front answered; false when it went out of use first.
  bool wait(const Front* asked_front, T* out) {
    std::unique_lock lock(m_);
    while (!done_) {
      if (cv_.wait_for(lock, std::chrono::milliseconds(100), [&] { return done_; })) break;
      if (front() != asked_front) return false;
    }
    *out = std::move(value_);
    return true;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  T value_{};
};

}  // namespace vel::ui::detail
