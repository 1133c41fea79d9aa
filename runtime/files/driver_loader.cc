/*
 * Keeps a process-wide, mutex-guarded table of driver names, each mapped to a library and a
 * registration symbol, and loads a library the first time its name is asked for. find_driver looks
 * the name up in upper case; on first use load() builds candidate paths, dlopens the library
 * locally and caches its registration record and entry function as a LoadedDriver in the table.
 * Before a driver loads, the runtime's own library is made globally visible so drivers can resolve
 * its services. After the first successful load, a one-time exit handler is registered to close
 * open tables. register_driver can replace an entry only while it is not loaded.
 */
#include "runtime/files/driver_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "drivers/common/drv_helpers.h"
#include "runtime/core/text.h"
#include "runtime/files/table_instance.h"

namespace vel::files {
namespace {

// One registry entry: the name as given, a library file name or path, the registration symbol, and
// the loaded driver, which is null until loading succeeds.
struct Source {
  std::string name, library, symbol;
  std::unique_ptr<LoadedDriver> loaded;
};

struct Registry {
  // Serialises lookups, registrations and loads, so a name's library is loaded at most once even
  // under concurrent calls.
  std::mutex m;
  std::map<std::string, Source> by_name;  // key: upper-case name
};

// Upper-casing makes lookups case-insensitive: "mssql" and "MSSQL" find the same entry.
std::string key_of(std::string_view name) { return upper(name); }

Registry& registry() {
  static Registry* r = [] {
    auto* reg = new Registry;  // never destroyed: loaded drivers live as long as the process
    const struct { const char* name; const char* lib; const char* sym; } known[] = {
        {"MSSQL", "libVelMSS.so", "MSSQL$DrvReg"},
        {"ODBC", "libVelODB.so", "ODBC_DrvReg"},
        {"Velmora", "libVelDAT.so", "V21$DrvReg"},
        {"Tirrano", "libVelDAT.so", "V21$DrvReg"},
    };
    // Two of the names share one library and symbol but keep separate entries, each with its own
    // LoadedDriver.
    for (const auto& k : known) reg->by_name[key_of(k.name)] = Source{k.name, k.lib, k.sym, nullptr};
    return reg;
  }();
  return *r;
}

// Drivers call the runtime's services (drv_services.h) by name. When this library was
// itself loaded privately (dlopen without RTLD_GLOBAL), those names are not visible to
// a driver loaded next; making this library global once fixes that.
void make_runtime_visible() {
  static std::once_flag once;
  std::call_once(once, [] {
    Dl_info info;
    // dladdr on this function's address yields this library's file; RTLD_NOLOAD only reopens the
    // already loaded library to promote its symbols to global, loading nothing new.
    if (dladdr(reinterpret_cast<void*>(&make_runtime_visible), &info) && info.dli_fname)
      dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);
  });
}

std::string program_directory() {
  char exe[PATH_MAX];
  // readlink writes no terminating NUL; its byte count n sizes the string, and one byte of the
  // buffer is kept spare.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  std::string dir(exe, static_cast<size_t>(n));
  const size_t slash = dir.rfind('/');
  // "/opt/app/bin/prog" gives "/opt/app/bin"; a path with no slash gives empty, and the caller
  // then leaves this directory out.
  return slash == std::string::npos ? std::string() : dir.substr(0, slash);
}

std::unique_ptr<LoadedDriver> load(const Source& s, std::string* error) {
  make_runtime_visible();
  std::vector<std::string> candidates;
  // A library given with a slash is tried exactly as written; a bare file name is tried in each
  // search directory in order.
  if (s.library.find('/') != std::string::npos) candidates.push_back(s.library);
  else
    for (const std::string& dir : driver_directories()) candidates.push_back(dir + "/" + s.library);
  std::string tried;
  for (const std::string& path : candidates) {
    // Missing files are noted and skipped so the final error can list every place tried.
    if (access(path.c_str(), F_OK) != 0) {
      tried += "\n  " + path + ": not found";
      continue;
    }
    // RTLD_LOCAL keeps each driver's symbols private to it, so two drivers defining the same name
    // do not collide.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      tried += "\n  " + path + ": " + (why ? why : "cannot be loaded");
      continue;
    }
    auto* reg = static_cast<const DrvReg*>(dlsym(handle, s.symbol.c_str()));
    // A library that loads but lacks the record or its entry function ends the search at once with
    // an error; later candidates are not tried.
    if (!reg || !reg->entry) {
      *error = "Driver " + s.name + ": " + path + " has no registration record " + s.symbol +
               (reg ? " with an entry function" : "");
      dlclose(handle);
      return nullptr;
    }
    // Files still open at a normal exit are closed before the driver's own statics
    // are destroyed (exit handlers run in reverse order of registration).
    static std::once_flag at_exit;
    std::call_once(at_exit, [] { std::atexit([] { TableInstance::close_all_at_exit(); }); });
    auto d = std::make_unique<LoadedDriver>();
    d->name = s.name;
    d->path = path;
    d->reg = reg;
    d->entry = reg->entry;
    d->error_result = (reg->flags & kDrvFlagErrorResult) != 0;
    return d;
  }
  *error = "Driver " + s.name + " could not be loaded: " + s.library + " was looked for in" +
           (tried.empty() ? std::string(" no directory") : tried);
  return nullptr;
}

}  // namespace

bool LoadedDriver::lists(int op) const {
  const uint8_t* ops = reg ? reg->operations : nullptr;
  if (!ops) return false;
  // The list's first byte is its count and the operations follow it: {2, 5, 9} lists 5 and 9 and
  // nothing else.
  for (int i = 1; i <= ops[0]; ++i)
    if (ops[i] == op) return true;
  return false;
}

std::vector<std::string> driver_directories() {
  std::vector<std::string> dirs;
  const std::string here = program_directory();
  // The program's own directory comes first, so a library beside it wins over the VEL_DRIVER_PATH
  // entries; an unset or empty variable adds nothing.
  if (!here.empty()) dirs.push_back(here);
  if (const char* env = std::getenv("VEL_DRIVER_PATH"); env && *env)
    for (std::string& d : drv_Split(env, ':', 0, false)) dirs.push_back(std::move(d));
  return dirs;
}

const LoadedDriver* find_driver(std::string_view name, std::string* error) {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  auto it = r.by_name.find(key_of(name));
  if (it == r.by_name.end()) {
    *error = "Driver " + std::string(name) + " is not known (known drivers:";
    // An unknown name reports every registered name, in the map's key order.
    for (const auto& [k, s] : r.by_name) *error += " " + s.name;
    *error += ")";
    return nullptr;
  }
  // Loading runs under the registry lock; a failed load leaves loaded null, so a later call tries
  // again.
  if (!it->second.loaded) it->second.loaded = load(it->second, error);
  return it->second.loaded.get();
}

bool register_driver(std::string_view name, std::string_view library, std::string_view symbol) {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  // operator[] creates an entry for a new name, so registering a fresh name always succeeds.
  Source& s = r.by_name[key_of(name)];
  // A driver already loaded is never replaced, since tables may still hold its state; the entry
  // stays as it was.
  if (s.loaded) return false;
  s = Source{std::string(name), std::string(library), std::string(symbol), nullptr};
  return true;
}

}  // namespace vel::files
