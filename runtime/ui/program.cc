#include "runtime/ui/program.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/core/thread.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/events.h"
#include "runtime/ui/front.h"

namespace vel::ui {
namespace {

std::atomic<bool> g_halting{false};
std::atomic<int> g_exit_code{0};

struct Hooks {
  std::mutex m;
  std::vector<std::function<void()>> fns;
  VelProcedure main_code = nullptr;
  FrontLoop loop;
};
Hooks& hooks() {
  static Hooks* h = new Hooks;
  return *h;
}

void run_end_hooks() {
  std::vector<std::function<void()>> fns;
  {
    std::lock_guard lock(hooks().m);
    fns.swap(hooks().fns);
  }
  for (auto& fn : fns) fn();
}

// Wakes every runtime thread so that its accept loop sees the end at once.
void wake_all() {
  Event e;  // code 0: ignored by the accept loops
  for (int t : live_threads()) post_event(t, e);
}

}  // namespace

bool program_halting() { return g_halting.load(); }

void request_end(int code) {
  g_exit_code = code;
  g_halting = true;
  wake_all();
}

void halt(int code, std::string_view text) {
  std::string_view t = text;
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
  if (!t.empty()) message_box(t, "", Icon::Hand, button::Ok, button::Ok);
  request_end(code);
  if (current_thread() != 0) throw Halted();
  std::terminate();  // not on a runtime thread: nothing to unwind to
}

void set_front_loop(FrontLoop loop) { hooks().loop = std::move(loop); }

void at_program_end(std::function<void()> fn) {
  std::lock_guard lock(hooks().m);
  hooks().fns.push_back(std::move(fn));
}

int run_program(std::function<void()> main_code, FrontLoop front_loop) {
  g_halting = false;
  g_exit_code = 0;
  set_thread_failure_handler([](int thread, const std::string& message) {
    if (program_halting()) return;  // a thread unwound by HALT
    message_box("Thread " + std::to_string(thread) + " stopped:|" + message, "Error", Icon::Hand,
                button::Ok, button::Ok);
  });
  int main_thread = 0;
  auto start = [&] {
    main_thread = start_thread(
        [main_code] {
          try {
            main_code();
          } catch (const Halted&) {
          }
          // The program ends when its main code returns.
          request_end(g_exit_code.load());
          if (Front* f = front()) f->program_ended(g_exit_code.load());
        },
        0, "main");
  };
  if (front_loop) {
    front_loop(start);
  } else {
    start();
  }
  if (main_thread) join_thread(main_thread);
  // Every other runtime thread is told (CloseDown) and given time to close its windows.
  request_end(g_exit_code.load());
  for (int t : live_threads())
    if (t != current_thread()) join_thread(t, 5000);
  run_end_hooks();
  set_thread_failure_handler(nullptr);
  g_halting = false;  // a later run (tests run several) starts afresh
  return g_exit_code.load();
}

}  // namespace vel::ui

namespace {
std::vector<std::string> g_args;
}

extern "C" {
void __sysinit(int argc, char** argv) {
  g_args.assign(argv, argv + (argc > 0 ? argc : 0));
}
void Vel$init(VelProcedure main_code) { vel::ui::hooks().main_code = main_code; }
int __sysstart(void) {
  VelProcedure p = vel::ui::hooks().main_code;
  if (!p) return 1;
  return vel::ui::run_program([p] { p(); }, vel::ui::hooks().loop);
}
void __systerm(void) { vel::ui::run_end_hooks(); }
void Vel$HALT(int32_t code, const char* text) { vel::ui::halt(code, text ? text : ""); }
}
