/*
 * Holds the single process-wide ODBC environment. Environment::get loads the driver manager and
 * creates the environment under a global lock on first use; it reads profile settings, lists the
 * installed drivers and, for variants that choose a driver, ranks candidates with
 * choose_candidates. Later calls return the same object, which is never freed. The environment
 * finds a driver's file name from a connection string through the installed list or the data
 * sources. It also keeps a reference-counted list of Database objects, one per owner, shared
 * through attach_database and detach_database under its own mutex.
 */
#include "drivers/sql/environment.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "drivers/common/drv_helpers.h"
#include "drivers/common/drv_trace.h"
#include "drivers/sql/call.h"
#include "drivers/sql/connect_string.h"
#include "drivers/sql/database.h"
#include "drivers/sql/odbc_api.h"
#include "runtime/core/text.h"

namespace vel::sql {
namespace {

constexpr const char* kBuiltinDrivers[] = {"SQL Server Native Client", "SQL Native Client",
                                           "SQL Server", "ODBC Driver", "FreeTDS"};
constexpr size_t kMaxCandidates = 8;

bool begins_nocase(std::string_view text, std::string_view prefix) {
  return !prefix.empty() && text.size() >= prefix.size() &&
         compare_text(text.substr(0, prefix.size()), prefix, true) == 0;
}

bool equal_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compare_text(a, b, true) == 0;
}

// The integer that starts at a 1-based character position, 0 when there is none.
long version_at(const std::string& name, size_t position) {
  // Example: for a name beginning "ODBC Driver 18", position 13 reads 18. A name shorter than the
  // position gives 0, and so does text with no leading number.
  if (name.size() < position) return 0;
  return std::strtol(name.c_str() + position - 1, nullptr, 10);
}

void move_best_to_front(std::vector<std::string>* list, const char* word, size_t position) {
  auto best = list->end();
  long best_version = -1;
  // Only names that contain word take part, and the first of equal versions wins; rotate moves the
  // winner to the front and keeps the others in order.
  for (auto it = list->begin(); it != list->end(); ++it) {
    if (it->find(word) == std::string::npos) continue;
    const long v = version_at(*it, position);
    if (v > best_version) {
      best_version = v;
      best = it;
    }
  }
  if (best != list->end()) std::rotate(list->begin(), best, best + 1);
}

std::string base_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::mutex& env_lock() {
  // Allocated and never destroyed, so the lock stays valid while the process exits.
  static std::mutex* m = new std::mutex;
  return *m;
}
Environment* g_env = nullptr;

}  // namespace

std::vector<std::string> choose_candidates(const std::vector<std::string>& installed,
                                           std::string_view preferred) {
  std::vector<std::string> list;
  for (const std::string& name : installed) {
    // begins_nocase rejects an empty prefix, so an empty preferred name selects nothing by itself.
    bool wanted = begins_nocase(name, preferred);
    for (const char* b : kBuiltinDrivers) wanted = wanted || begins_nocase(name, b);
    if (!wanted) continue;
    const bool dup = std::any_of(list.begin(), list.end(),
                                 [&](const std::string& s) { return equal_nocase(s, name); });
    if (!dup) list.push_back(name);
    // At most kMaxCandidates distinct names are kept, case ignored, in the installed order.
    if (list.size() == kMaxCandidates) break;
  }
  auto named = std::find_if(list.begin(), list.end(),
                            [&](const std::string& s) { return equal_nocase(s, preferred); });
  // Order of preference: the exact preferred name; else the highest "ODBC Driver" version; else
  // the highest number at position 26 among names containing "Native".
  if (!preferred.empty() && named != list.end()) {
    std::rotate(list.begin(), named, named + 1);
  } else if (std::any_of(list.begin(), list.end(), [](const std::string& s) {
               return s.find("ODBC Driver") != std::string::npos;
             })) {
    move_best_to_front(&list, "ODBC Driver", 13);
  } else {
    move_best_to_front(&list, "Native", 26);
  }
  return list;
}

Environment::Environment(const Variant& variant)
    : variant_(variant), trace_(std::make_unique<TraceFile>(variant.name)) {}

Environment* Environment::existing() {
  std::lock_guard lock(env_lock());
  return g_env;
}

Environment* Environment::get(const Variant& variant, DiagState* diag) {
  std::lock_guard lock(env_lock());
  // The lock is held through loading and init, so concurrent first callers create only one
  // environment; a failed attempt leaves g_env null, and the next call tries again.
  if (g_env) return g_env;
  if (!load_odbc()) {
    diag->status = kDriverError;
    return nullptr;
  }
  auto* env = new Environment(variant);
  if (!env->init(diag)) {
    delete env;
    return nullptr;
  }
  g_env = env;  // kept until the process ends
  return g_env;
}

// Returns null when the trace is not logging, and callers trace only when they get a file.
TraceFile* Environment::trace() { return trace_->Logging() ? trace_.get() : nullptr; }

bool Environment::init(DiagState* diag) {
  const char* section = variant_.name;
  if (DrvGetProfileInt(section, "Trace", 0) != 0) trace_->OpenFile();
  debug_ = DrvGetProfileInt(section, "Debug", 0) != 0;
  lists_ = DrvGetProfileInt(section, "Lists", 0) != 0;
  bind_data_ = DrvGetProfileInt(section, "BindData", 0) != 0;
  const OdbcApi* api = odbc();
  CallContext ctx{diag, trace(), nullptr, true};
  SQLHENV henv = nullptr;
  const SQLRETURN r = odbc_call(ctx, "Allocating Environment", Handles{},
                                [&] { return api->SQLAllocEnv(&henv); });
  if (!ok(r) || !henv) {
    diag->status = kDriverError;
    // When the driver gave no SQLSTATE, the return code is written in its place as "r=<code>".
    if (!diag->sqlstate[0]) std::snprintf(diag->sqlstate, sizeof diag->sqlstate, "r=%d", r);
    return false;
  }
  henv_ = henv;
  read_drivers(diag);
  if (variant_.chooses_driver) {
    char preferred[261] = {0};
    DrvGetProfileString(section, "DLL", "", preferred, sizeof preferred);
    std::vector<std::string> names;
    for (const InstalledDriver& d : installed_) names.push_back(d.name);
    candidates_ = choose_candidates(names, preferred);
  }
  return true;
}

void Environment::read_drivers(DiagState* diag) {
  const OdbcApi* api = odbc();
  CallContext ctx{diag, nullptr, nullptr, false};
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  // guard caps the listing at 1000 drivers; the loop ends at the first call that is not ok,
  // normally the end of the list.
  for (int guard = 0; guard < 1000; ++guard) {
    SQLCHAR name[256] = {0};
    SQLCHAR attributes[2048] = {0};
    SQLSMALLINT name_len = 0, attr_len = 0;
    const SQLRETURN r = odbc_call(ctx, "Getting Drivers", Handles{henv_}, [&] {
      return api->SQLDrivers(henv_, direction, name, sizeof name, &name_len, attributes,
                             sizeof attributes, &attr_len);
    });
    if (!ok(r)) break;
    InstalledDriver d;
    d.name = reinterpret_cast<char*>(name);
    // Attributes: "key=value\0key=value\0\0".
    for (const char* p = reinterpret_cast<char*>(attributes); *p; p += std::strlen(p) + 1) {
      if (std::strncmp(p, "Driver=", 7) == 0) d.file = p + 7;
      // Stops when the next entry would start at or past the buffer's end, so an unterminated list
      // is not read beyond it.
      if (p + std::strlen(p) + 1 >= reinterpret_cast<char*>(attributes) + sizeof attributes) break;
    }
    if (lists_ && trace_->Logging()) trace_->Write("ODBC Driver: " + d.name + " (" + d.file + ")");
    installed_.push_back(std::move(d));
    direction = SQL_FETCH_NEXT;
  }
  // The call that ended the loop would otherwise leave its status in diag, so the state is
  // cleared.
  diag->reset();  // the end of the list is not an error
}

std::string Environment::driver_file(std::string_view driver_name) const {
  for (const InstalledDriver& d : installed_)
    if (equal_nocase(d.name, driver_name)) return base_name(d.file);
  return {};
}

std::string Environment::driver_file_for(std::string_view conn) {
  bool found = false;
  const std::string driver = connection_value(conn, "DRIVER", &found);
  // A DRIVER value containing '/' is treated as a path and its last part returned; otherwise it is
  // looked up as an installed driver name, and an unknown name gives an empty string.
  if (found) return driver.find('/') != std::string::npos ? base_name(driver) : driver_file(driver);
  const std::string dsn = connection_value(conn, "DSN", &found);
  if (!found || dsn.empty()) return {};
  const OdbcApi* api = odbc();
  // Failures go to this local DiagState, so the lookup never changes a file's error state.
  DiagState quiet;
  CallContext ctx{&quiet, nullptr, nullptr, false};
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (int guard = 0; guard < 1000; ++guard) {
    SQLCHAR name[256] = {0}, description[512] = {0};
    SQLSMALLINT nl = 0, dl = 0;
    const SQLRETURN r = odbc_call(ctx, "Getting Data Sources", Handles{henv_}, [&] {
      return api->SQLDataSources(henv_, direction, name, sizeof name, &nl, description,
                                 sizeof description, &dl);
    });
    if (!ok(r)) break;
    // The data source's description from SQLDataSources is looked up as a driver name.
    if (equal_nocase(reinterpret_cast<char*>(name), dsn))
      return driver_file(reinterpret_cast<char*>(description));
    direction = SQL_FETCH_NEXT;
  }
  return {};
}

std::shared_ptr<Database> Environment::attach_database(const std::string& owner) {
  std::lock_guard lock(m_);
  std::shared_ptr<Database> db;
  // An empty owner shares the most recently added database; otherwise the last one with that owner
  // is used. A new database is created and added when none matches.
  if (owner.empty() && !databases_.empty()) {
    db = databases_.back();
  } else {
    for (const auto& d : databases_)
      if (d->owner() == owner) db = d;
  }
  if (!db) {
    db = std::make_shared<Database>(*this, owner);
    databases_.push_back(db);
  }
  ++db->users;
  return db;
}

void Environment::detach_database(const std::shared_ptr<Database>& db) {
  std::lock_guard lock(m_);
  // The database leaves the list when its last user detaches; the object itself lives on while any
  // shared_ptr still holds it.
  if (--db->users > 0) return;
  std::erase_if(databases_, [&](const std::shared_ptr<Database>& d) { return d == db; });
}

}  // namespace vel::sql
