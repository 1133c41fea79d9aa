// Per-thread state that outlives the thread's C++ thread_local destructors.
//
// The error state and the string stacks are used by code that runs while a thread or
// the program is ending (files closed at exit, drivers releasing their state). A
// plain thread_local object may already be destroyed then, and touching it is a
// use-after-free. thread_instance<T>() gives each thread a T made on first use and
// freed only by a POSIX key destructor, which runs after the thread_local
// destructors; on the main thread the instance is simply never freed (the process is
// ending). A use after the key destructor makes a fresh instance.
#pragma once
#include <pthread.h>

namespace vel {

template <class T>
struct ThreadInstance {
  static inline thread_local T* current = nullptr;

  static pthread_key_t key() {
    static const pthread_key_t k = [] {
      pthread_key_t made;
      pthread_key_create(&made, [](void* p) {
        delete static_cast<T*>(p);
        current = nullptr;
      });
      return made;
    }();
    return k;
  }

  static T& get() {
    if (!current) {
      current = new T();
      pthread_setspecific(key(), current);
    }
    return *current;
  }
};

template <class T>
T& thread_instance() {
  return ThreadInstance<T>::get();
}

}  // namespace vel
