#include "runtime/core/fault_guard.h"

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <mutex>

namespace vel {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kMaxFrames = 48;

struct Guard {
  sigjmp_buf jump;
  Guard* outer;
};

struct ThreadFaults {
  Guard* innermost = nullptr;
  bool alt_stack_ready = false;
  // Filled in by the signal handler.
  int signal = 0;
  int code = 0;
  void* address = nullptr;
  void* frames[kMaxFrames];
  int frame_count = 0;
};

thread_local ThreadFaults t_faults;
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];

void previous_action(int sig, siginfo_t* info, void* ctx) {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (kSignals[i] != sig) continue;
    const struct sigaction& p = g_previous[i];
    if (p.sa_flags & SA_SIGINFO) {
      if (p.sa_sigaction) {
        p.sa_sigaction(sig, info, ctx);
        return;
      }
    } else if (p.sa_handler != SIG_DFL && p.sa_handler != SIG_IGN) {
      p.sa_handler(sig);
      return;
    }
  }
  // Default action: restore it and let the signal take the process down as usual.
  signal(sig, SIG_DFL);
  raise(sig);
}

void on_fault(int sig, siginfo_t* info, void* ctx) {
  ThreadFaults& t = t_faults;
  if (!t.innermost) {
    previous_action(sig, info, ctx);
    return;
  }
  t.signal = sig;
  t.code = info ? info->si_code : 0;
  t.address = info ? info->si_addr : nullptr;
  t.frame_count = backtrace(t.frames, kMaxFrames);
  Guard* g = t.innermost;
  t.innermost = g->outer;
  siglongjmp(g->jump, 1);
}

void install_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (size_t i = 0; i < std::size(kSignals); ++i) {
      struct sigaction sa;
      std::memset(&sa, 0, sizeof sa);
      sa.sa_sigaction = on_fault;
      sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
      sigemptyset(&sa.sa_mask);
      sigaction(kSignals[i], &sa, &g_previous[i]);
    }
    // backtrace() loads libgcc on first use; do it now, not inside a handler.
    void* warm[1];
    backtrace(warm, 1);
  });
}

void prepare_alt_stack(ThreadFaults& t) {
  if (t.alt_stack_ready) return;
  stack_t current;
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) {
    t.alt_stack_ready = true;  // the thread already has one
    return;
  }
  // Kept for the thread's lifetime: the kernel may deliver on it at any time.
  const size_t size = 64 * 1024;
  static thread_local struct AltStack {
    void* memory = nullptr;
    ~AltStack() {
      if (!memory) return;
      stack_t off;
      std::memset(&off, 0, sizeof off);
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
      std::free(memory);
    }
  } alt;
  alt.memory = std::malloc(size);
  if (!alt.memory) return;
  stack_t ss;
  ss.ss_sp = alt.memory;
  ss.ss_size = size;
  ss.ss_flags = 0;
  if (sigaltstack(&ss, nullptr) == 0) t.alt_stack_ready = true;
}

std::string describe(int sig, int code, void* address) {
  char buf[160];
  const char* what = "General Protection Violation";
  switch (sig) {
    case SIGSEGV: what = code == SEGV_ACCERR ? "Access violation" : "Segmentation fault"; break;
    case SIGBUS: what = "Bus error"; break;
    case SIGFPE: what = code == FPE_INTDIV ? "Integer divide by zero" : "Floating point exception"; break;
    case SIGILL: what = "Illegal instruction"; break;
  }
  std::snprintf(buf, sizeof buf, "%s at address %p", what, address);
  return buf;
}

std::string symbolise(void* const* frames, int count) {
  std::string out;
  char** names = backtrace_symbols(frames, count);
  for (int i = 0; i < count; ++i) {
    if (names) out += names[i];
    else {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%p", frames[i]);
      out += buf;
    }
    out += '\n';
  }
  std::free(names);
  return out;
}

}  // namespace

bool run_guarded(void (*fn)(void*), void* arg, FaultInfo* fault) {
  install_handlers();
  // One look-up of the thread's record per call: thread-local access from a shared
  // library costs a call each time. (Set before sigsetjmp and never changed after
  // it, so the reference is still good when control comes back from the handler.)
  ThreadFaults& t = t_faults;
  prepare_alt_stack(t);
  Guard guard;
  guard.outer = t.innermost;
  // No need to save the signal mask: the handlers run with SA_NODEFER and an empty
  // sa_mask, so the mask inside a handler is the one in force here. Saving it would
  // cost a system call per guarded call.
  if (sigsetjmp(guard.jump, 0) == 0) {
    t.innermost = &guard;
    try {
      fn(arg);
    } catch (...) {
      t.innermost = guard.outer;
      throw;
    }
    t.innermost = guard.outer;
    return true;
  }
  // Back from the handler: innermost was already unlinked there.
  if (fault) {
    fault->signal = t.signal;
    fault->description = describe(t.signal, t.code, t.address);
    // Skip the handler's own frame and the signal trampoline.
    const int skip = t.frame_count > 2 ? 2 : 0;
    fault->call_stack = symbolise(t.frames + skip, t.frame_count - skip);
  }
  return false;
}

bool run_guarded(const std::function<void()>& fn, FaultInfo* fault) {
  return run_guarded([](void* p) { (*static_cast<const std::function<void()>*>(p))(); },
                     const_cast<std::function<void()>*>(&fn), fault);
}

}  // namespace vel
