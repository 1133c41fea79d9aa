#include "modules/interest/lorvik_module.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bransk/error_class.h"
#include "bransk/file_manager.h"
#include "bransk/fuzzy_class.h"
#include "bransk/ini_class.h"
#include "bransk/interest_tables.h"
#include "bransk/tables.h"
#include "family/modules.h"
#include "modules/interest/calendar.h"
#include "modules/interest/obracun.h"
#include "runtime/core/error.h"

namespace lorvik {

char TAKEOVER_VRSTAVEZE[1];
char TAKEOVER_VEZA[9];
char TAKEOVER_OPIS[30];

namespace {

bool same_label(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Everything the module owns from load to unload. One static instance: built when the
// library is loaded, destroyed when it is unloaded.
class Module {
 public:
  Module() {
    errors_.INIT(&status_);
    ini_.INIT("./lorvik.INI");
    fuzzy_.INIT();
    fuzzy_.SETOPTION(bransk::FUZZYCLASS::kIgnoreCase, 1);
    fuzzy_.SETOPTION(bransk::FUZZYCLASS::kWholeWords, 0);
    global_errors_.store(&errors_);
    global_ini_.store(&ini_);
    std::memset(TAKEOVER_VRSTAVEZE, ' ', sizeof TAKEOVER_VRSTAVEZE);
    std::memset(TAKEOVER_VEZA, ' ', sizeof TAKEOVER_VEZA);
    std::memset(TAKEOVER_OPIS, ' ', sizeof TAKEOVER_OPIS);
    add_files(bransk::interest_tables);
    add_files(bransk::interest_ledger_tables);
    files_.push_back(std::make_unique<bransk::FILEMANAGER>(bransk::NAZIVI, &errors_));
  }
  ~Module() {
    fuzzy_.KILL();
    ini_.KILL();
    global_errors_.store(nullptr);
    global_ini_.store(nullptr);
    for (auto& f : files_) f->SETERRORS(nullptr);
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  void init(bransk::ERRORCLASS* errors, bransk::INICLASS* ini) {
    if (init_done_.exchange(true)) return;
    if (errors) global_errors_.store(errors);
    if (ini) global_ini_.store(ini);
    point_files_at(global_errors_.load());
    Jurnel::INIT(errors, ini);
  }

  void kill() {
    if (kill_done_.exchange(true)) return;
    Jurnel::KILL();
    // The host may destroy its managers once the module is ended: use ours again.
    global_errors_.store(&errors_);
    global_ini_.store(&ini_);
    point_files_at(&errors_);
  }

  bransk::FILEMANAGER* file(std::string_view label) {
    for (auto& f : files_)
      if (same_label(f->file().decl().label(), label)) return f.get();
    return nullptr;
  }

  bransk::ERRORCLASS* global_errors() const { return global_errors_.load(); }
  bransk::INICLASS* global_ini() const { return global_ini_.load(); }
  bransk::ERRORCLASS& errors() { return errors_; }
  bransk::INICLASS& ini() { return ini_; }
  const bransk::FUZZYCLASS& fuzzy() const { return fuzzy_; }
  bool init_done() const { return init_done_.load(); }
  bool kill_done() const { return kill_done_.load(); }

 private:
  void add_files(const bransk::TableEntry* (*list)(size_t*)) {
    size_t n = 0;
    const bransk::TableEntry* all = list(&n);
    for (size_t i = 0; i < n; ++i)
      files_.push_back(std::make_unique<bransk::FILEMANAGER>(*all[i].file, &errors_));
  }
  void point_files_at(bransk::ERRORCLASS* errors) {
    for (auto& f : files_) f->SETERRORS(errors);
  }

  bransk::ERRORSTATUSCLASS status_;
  bransk::ERRORCLASS errors_;
  bransk::INICLASS ini_;
  bransk::FUZZYCLASS fuzzy_;
  std::atomic<bransk::ERRORCLASS*> global_errors_{nullptr};
  std::atomic<bransk::INICLASS*> global_ini_{nullptr};
  std::vector<std::unique_ptr<bransk::FILEMANAGER>> files_;
  std::atomic<bool> init_done_{false};
  std::atomic<bool> kill_done_{false};
};

Module& module() {
  static Module m;
  return m;
}

// Builds the module's objects when the library is loaded, not on first use.
[[maybe_unused]] const bool loaded = (module(), true);

}  // namespace

bransk::ERRORCLASS* GlobalErrors() { return module().global_errors(); }
bransk::INICLASS* INIMgr() { return module().global_ini(); }
bransk::ERRORCLASS& own_errors() { return module().errors(); }
bransk::INICLASS& own_ini() { return module().ini(); }
const bransk::FUZZYCLASS& Fuzzy() { return module().fuzzy(); }
bransk::FILEMANAGER* file_manager(std::string_view label) { return module().file(label); }
bool initialised() { return module().init_done(); }
bool killed() { return module().kill_done(); }

}  // namespace lorvik

// The exports: nothing may leave them as an exception, a host of the family calls
// them as plain functions. The guarded bodies are ordinary functions; the exports only
// forward to them, so that no split-off part of a body has to carry the quoted name.
namespace {

[[gnu::noinline]] void init_guarded(bransk::ERRORCLASS* errors, bransk::INICLASS* ini) noexcept {
  try {
    lorvik::module().init(errors, ini);
  } catch (...) {
  }
}

[[gnu::noinline]] void kill_guarded() noexcept {
  try {
    lorvik::module().kill();
  } catch (...) {
  }
}

[[gnu::noinline]] int32_t obracunkam_guarded() noexcept {
  try {
    return lorvik::OBRACUNKAM();
  } catch (...) {
    return vel::kDriverError;  // a fault inside an operation, as the drivers report it
  }
}

}  // namespace

void lorvik_init(bransk::ERRORCLASS* errors, bransk::INICLASS* ini) { init_guarded(errors, ini); }
void lorvik_kill() { kill_guarded(); }
int32_t lorvik_obracunkam() { return obracunkam_guarded(); }
int32_t lorvik_brdg(int32_t date) { return lorvik::BRDG(date); }
int32_t lorvik_brdm(int32_t date) { return lorvik::BRDM(date); }
