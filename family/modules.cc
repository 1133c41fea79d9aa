/*
 * Keeps the state of four modules, each a StandIn object reached through the entries that
 * FAMILY_MODULE_ENTRIES defines. One mutex guards every object's state and the shared call log, so
 * the entries, calls() and clear_calls() may run on any thread. Hastor::KOMOSTALO reports through
 * the error manager kept since INIT.
 */
#include "family/modules.h"

#include <mutex>

#include "bransk/error_class.h"
#include "bransk/globals.h"

namespace family {
namespace {

// Function-local statics are built on first use, so they exist before any entry runs, whatever the
// order of static initialisation.
std::mutex& mu() {
  static std::mutex m;
  return m;
}
std::vector<std::string>& log() {
  static std::vector<std::string> l;
  return l;
}

// One stand-in module: its state under the family's lock.
class StandIn {
 public:
  explicit StandIn(const char* name) : name_(name) {}

  void init(bransk::ERRORCLASS* errors, bransk::INICLASS* ini) {
    std::lock_guard lock(mu());
    log().push_back(std::string(name_) + ":INIT");
    // A repeated INIT is logged but keeps the first managers.
    if (state_.initialised) return;
    state_ = {true, errors, ini};
  }
  void kill() {
    std::lock_guard lock(mu());
    log().push_back(std::string(name_) + ":KILL");
    state_ = {};
  }
  ModuleState state() {
    std::lock_guard lock(mu());
    return state_;
  }

 private:
  const char* name_;
  ModuleState state_;
};

StandIn fenwor("Fenwor"), hastor("Hastor"), gulmet("Gulmet"), jurnel("Jurnel");

}  // namespace

std::vector<std::string> calls() {
  std::lock_guard lock(mu());
  return log();
}

void clear_calls() {
  std::lock_guard lock(mu());
  log().clear();
}

}  // namespace family

#define FAMILY_MODULE_ENTRIES(Name, object)                                                  \
  void Name::INIT(bransk::ERRORCLASS* errors, bransk::INICLASS* ini) { family::object.init(errors, ini); } \
  void Name::KILL() { family::object.kill(); }                                              \
  family::ModuleState Name::state() { return family::object.state(); }

FAMILY_MODULE_ENTRIES(Fenwor, fenwor)
FAMILY_MODULE_ENTRIES(Hastor, hastor)
FAMILY_MODULE_ENTRIES(Gulmet, gulmet)
FAMILY_MODULE_ENTRIES(Jurnel, jurnel)

void Hastor::KOMOSTALO() {
  // The response is set first, so it holds even when no error manager was kept.
  bransk::GLOBALRESPONSE() = bransk::kRequestCancelled;
  if (bransk::ERRORCLASS* errors = family::hastor.state().errors)
    errors->THROWMESSAGE(bransk::kMsgProcedureNotAvailable, "KOMOSTALO");
}
