/*
 * Finds a class file, parses it into class and ProgID entries, and keeps a lock-guarded,
 * case-insensitive map from factory names to factory functions. The extern "C" functions build on
 * these. CLSIDFromProgID and CoCreateInstance reread the file on each call and map a name or CLSID
 * to an entry. CoCreateInstance then finds the entry's factory, makes the object and queries it
 * for the requested interface.
 */
#include "ole/registry.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <unordered_map>

#include "ole/bstr.h"
#include "ole/builtin.h"
#include "runtime/core/text.h"

namespace vel::ole {
namespace {

constexpr const char* kFileName = "VelOLE.classes";

struct Factories {
  std::mutex lock;
  std::unordered_map<std::string, ClassFactory> by_name;  // upper-case names
};

Factories& factories() {
  static Factories f;
  return f;
}

std::string key_of(std::string_view name) { return upper(name); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Any non-empty value other than "0" counts as set, so "no" or "false" also turns a flag on.
bool flag(std::string_view v) { return !v.empty() && v != "0"; }

bool same(std::string_view a, std::string_view b) { return a.size() == b.size() && compare_text(a, b, true) == 0; }

// Unknown keys are ignored, and a repeated key overrides the earlier one.
void apply(ClassEntry* c, std::string_view key, std::string_view value) {
  if (same(key, "Name")) c->name = value;
  else if (same(key, "ProgID")) c->progid = value;
  else if (same(key, "Factory")) c->factory = value;
  else if (same(key, "Control")) c->control = flag(value);
  else if (same(key, "Insertable")) c->insertable = flag(value);
  else if (same(key, "InprocServer")) c->inproc_server = flag(value);
  else if (same(key, "InprocServer32")) c->inproc_server32 = flag(value);
}

bool file_exists(const std::string& p) { return access(p.c_str(), R_OK) == 0; }

std::string beside_library() {
  Dl_info info{};
  // dladdr on a function of this library gives the library's own file; when that path has no
  // slash, the bare file name is returned.
  if (!dladdr(reinterpret_cast<void*>(&class_registry_path), &info) || !info.dli_fname) return {};
  std::string dir = info.dli_fname;
  const size_t slash = dir.rfind('/');
  return slash == std::string::npos ? std::string(kFileName) : dir.substr(0, slash + 1) + kFileName;
}

const ClassEntry* find_class(const ClassRegistry& r, const CLSID& clsid) {
  for (const ClassEntry& c : r.classes) {
    CLSID id;
    if (guid_from_string(c.clsid, &id) && id == clsid) return &c;
  }
  return nullptr;
}

}  // namespace

// Tried in order: the VEL_OLE_CLASSES environment variable (used without checking the file), the
// file name in the current directory, then the file beside the library; empty when none applies.
std::string class_registry_path() {
  if (const char* env = std::getenv("VEL_OLE_CLASSES"); env && *env) return env;
  if (file_exists(kFileName)) return kFileName;
  std::string beside = beside_library();
  return !beside.empty() && file_exists(beside) ? beside : std::string();
}

bool load_class_registry(const std::string& path, ClassRegistry* out) {
  *out = {};
  std::ifstream in(path);
  if (path.empty() || !in) return false;
  enum { None, Class, ProgId } section = None;
  std::string line;
  while (std::getline(in, line)) {
    const std::string_view l = trim(line);
    if (l.empty() || l.front() == ';' || l.front() == '#') continue;
    if (l.front() == '[') {
      const size_t close = l.find(']');
      const std::string_view name = close == std::string_view::npos ? std::string_view() : trim(l.substr(1, close - 1));
      GUID id;
      section = None;
      // A header that parses as a GUID opens a class; any other non-empty name opens a ProgID
      // section, in which only the CLSID key is read.
      if (guid_from_string(name, &id)) {
        out->classes.push_back({});
        out->classes.back().clsid = name;
        section = Class;
      } else if (!name.empty()) {
        out->progids.push_back({std::string(name), {}});
        section = ProgId;
      }
      continue;
    }
    const size_t eq = l.find('=');
    if (eq == std::string_view::npos || section == None) continue;
    const std::string_view key = trim(l.substr(0, eq)), value = trim(l.substr(eq + 1));
    if (section == Class) apply(&out->classes.back(), key, value);
    else if (same(key, "CLSID")) out->progids.back().clsid = value;
  }
  for (ClassEntry& c : out->classes)
    if (c.factory.empty()) c.factory = c.progid;
  return true;
}

bool register_class_factory(std::string_view name, ClassFactory factory) {
  if (name.empty()) return false;
  Factories& f = factories();
  std::lock_guard<std::mutex> g(f.lock);
  // A null factory removes the name instead of registering it.
  if (factory) f.by_name[key_of(name)] = factory;
  else f.by_name.erase(key_of(name));
  return true;
}

ClassFactory find_factory(std::string_view name) {
  // Built-in classes are registered before every lookup.
  register_builtin_classes();
  Factories& f = factories();
  std::lock_guard<std::mutex> g(f.lock);
  auto it = f.by_name.find(key_of(name));
  return it == f.by_name.end() ? nullptr : it->second;
}

}  // namespace vel::ole

using namespace vel::ole;

extern "C" {

HRESULT CLSIDFromString(const OLECHAR* text, CLSID* out) {
  if (!text || !out) return E_INVALIDARG;
  return guid_from_string(utf16_to_ansi(text), out) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT CLSIDFromProgID(const OLECHAR* progid, CLSID* out) {
  if (!progid || !out) return E_INVALIDARG;
  const std::string name = utf16_to_ansi(progid);
  ClassRegistry r;
  // Class sections are searched before ProgID sections, and a match whose CLSID text does not
  // parse is passed over.
  if (name.empty() || !load_class_registry(class_registry_path(), &r)) return CO_E_CLASSSTRING;
  for (const ClassEntry& c : r.classes)
    if (same(c.progid, name) && guid_from_string(c.clsid, out)) return S_OK;
  for (const ProgIdEntry& p : r.progids)
    if (same(p.progid, name) && guid_from_string(p.clsid, out)) return S_OK;
  return CO_E_CLASSSTRING;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_CLASSNOTAVAILABLE;  // no aggregation
  ClassRegistry r;
  // A missing or unreadable file leaves the registry empty, which ends in REGDB_E_CLASSNOTREG; the
  // context argument is not used.
  load_class_registry(class_registry_path(), &r);
  const ClassEntry* c = find_class(r, clsid);
  if (!c) return REGDB_E_CLASSNOTREG;
  ClassFactory make = find_factory(c->factory);
  if (!make) return CLASS_E_CLASSNOTAVAILABLE;
  IUnknown* object = make();
  if (!object) return E_OUTOFMEMORY;
  const HRESULT hr = object->QueryInterface(iid, out);
  // The factory's reference is dropped here, so on success the caller holds only the one
  // QueryInterface added.
  object->Release();
  return hr;
}
}
