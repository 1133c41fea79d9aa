#include "app/procedures.h"

#include "app/copies.h"
#include "app/delivery_notes.h"
#include "app/register.h"
#include "family/modules.h"

#include <mutex>
#include <utility>

namespace zok {

namespace {

struct Entry {
  const char* name;
  Procedure fn;
};

// One line per procedure the menu starts. A procedure that is written gets its
// function here; until then it answers "procedure not available".
constexpr Entry kProcedures[] = {
    {"SetBrojKopija", SetBrojKopija},   // copies dialog
    {"KOMOSTALO", Hastor::KOMOSTALO},   // customers' other data, of the module Hastor
    {"UnosUsnihMarkica", UnosUsnihMarkica},  // delivery notes with their ear tags
    {"BrowseVUREK", BrowseVUREK},     // register of delivered quantities
    {"EvidencijaUM", nullptr},        // ear-tag register (form 3)
    {"SpisakUsnihMarkica", nullptr},  // list of ear tags
};

struct Table {
  std::mutex mu;
  std::vector<std::pair<std::string, Procedure>> entries;
  Table() {
    for (const Entry& e : kProcedures) entries.emplace_back(e.name, e.fn);
  }
  std::pair<std::string, Procedure>* find(std::string_view name) {
    for (auto& e : entries)
      if (e.first == name) return &e;
    return nullptr;
  }
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

Procedure find_procedure(std::string_view name) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  auto* e = t.find(name);
  return e ? e->second : nullptr;
}

Procedure set_procedure(std::string_view name, Procedure fn) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  if (auto* e = t.find(name)) return std::exchange(e->second, fn);
  t.entries.emplace_back(std::string(name), fn);
  return nullptr;
}

std::vector<std::string> procedure_names() {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  std::vector<std::string> names;
  for (const auto& e : t.entries) names.push_back(e.first);
  return names;
}

}  // namespace zok
