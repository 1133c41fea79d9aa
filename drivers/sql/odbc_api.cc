/*
 * Loads the ODBC driver manager with dlopen once per process and fills a table of function
 * pointers. The table is published only when every entry point resolves; otherwise it stays null
 * and the reason is kept for odbc_load_error(). load_odbc() makes the single attempt under
 * std::call_once, while odbc() reads the published pointer without locking.
 */
#include "drivers/sql/odbc_api.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace vel::sql {
namespace {

struct Loader {
  std::once_flag once;
  std::atomic<const OdbcApi*> api{nullptr};
  OdbcApi table;
  std::string library;
  std::string error;
};

Loader& loader() {
  // The loader is never destroyed, so the table stays valid during static destruction.
  static Loader* l = new Loader;  // never destroyed: statements may outlive statics
  return *l;
}

void load(Loader& l) {
  l.library = odbc_library_name();
  void* handle = dlopen(l.library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    l.error = why ? why : "dlopen failed";
    return;
  }
// The macro is expanded once per listed function. The first missing symbol records its name,
// closes the library and returns, leaving api null.
#define VEL_ODBC_RESOLVE(fn)                                               \
  l.table.fn = reinterpret_cast<decltype(&::fn)>(dlsym(handle, #fn));       \
  if (!l.table.fn) {                                                       \
    l.error = "entry point " #fn " not found in " + l.library;            \
    dlclose(handle);                                                       \
    return;                                                                \
  }
  VEL_ODBC_FUNCTIONS(VEL_ODBC_RESOLVE)
#undef VEL_ODBC_RESOLVE
  l.api.store(&l.table, std::memory_order_release);
}

}  // namespace

const OdbcApi* load_odbc() {
  Loader& l = loader();
  std::call_once(l.once, load, l);
  return l.api.load(std::memory_order_acquire);
}

const OdbcApi* odbc() { return loader().api.load(std::memory_order_acquire); }

const std::string& odbc_library_name() {
  // The name is computed once. An empty VEL_ODBC_LIBRARY counts as unset and gives the default
  // "libodbc.so.2".
  static const std::string* name = [] {
    const char* env = std::getenv("VEL_ODBC_LIBRARY");
    return new std::string((env && *env) ? env : "libodbc.so.2");
  }();
  return *name;
}

const std::string& odbc_load_error() { return loader().error; }

// For operation 2 with the default library this gives "(2) libodbc.so.2 Could Not Be Loaded".
std::string load_failure_text(int operation) {
  return "(" + std::to_string(operation) + ") " + odbc_library_name() +
         " Could Not Be Loaded";
}

bool odbc_exempt(int operation) {
  switch (operation) {
    case 7: case 23: case 60: case 71: case 72: case 91: case 104: case 107:
    case 109: case 110:
      return true;
    default:
      return false;
  }
}

}  // namespace vel::sql
