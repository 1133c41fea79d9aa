// The class registry: which automation classes exist, under which CLSID and ProgID,
// and which in-process factory makes them.
//
// The registry is a text file of our own (format in README.md): one section per
// class, named by its CLSID in braces, and optional sections named by a ProgID
// that only point at a CLSID (version-independent names). Its place: the
// environment variable VEL_OLE_CLASSES; else "VelOLE.classes" in the working
// directory; else "VelOLE.classes" beside libVelOLE.so. The file is read afresh
// on every look-up, so a change takes effect at once.
//
// Factories are C++ functions registered in the process by name; a class section
// names its factory with Factory= (its ProgID when that entry is missing).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "ole/com.h"

namespace vel::ole {

struct ClassEntry {
  std::string clsid;   // "{...}" as written in the file
  std::string name;    // display name
  std::string progid;  // empty when none
  std::string factory;
  bool control = false, insertable = false;
  bool inproc_server = false, inproc_server32 = false;
};

struct ProgIdEntry {
  std::string progid;
  std::string clsid;
};

struct ClassRegistry {
  std::vector<ClassEntry> classes;  // in the file's order
  std::vector<ProgIdEntry> progids;
};

// The file in use now ("" when none is found).
std::string class_registry_path();
// Reads a registry file; false when it cannot be opened. Lines that do not parse
// are skipped, a section without a valid CLSID or ProgID is ignored.
bool load_class_registry(const std::string& path, ClassRegistry* out);

// Makes a new object and returns its IUnknown (one reference), or null.
using ClassFactory = IUnknown* (*)();
// Registers a factory under a name (names compare without case); a second
// registration of a name replaces the first. Returns false for an empty name.
bool register_class_factory(std::string_view name, ClassFactory factory);
// The factory of that name (the library's own classes included), null when none.
ClassFactory find_factory(std::string_view name);

}  // namespace vel::ole

extern "C" {
// "{...}" text to a CLSID: CO_E_CLASSSTRING when it does not parse.
vel::ole::HRESULT CLSIDFromString(const vel::ole::OLECHAR* text, vel::ole::CLSID* out);
// A ProgID to its CLSID: the class whose ProgID= it is, else the ProgID section's
// CLSID=; CO_E_CLASSSTRING when neither exists.
vel::ole::HRESULT CLSIDFromProgID(const vel::ole::OLECHAR* progid, vel::ole::CLSID* out);
// Creates an object of a registered class and asks it for iid: REGDB_E_CLASSNOTREG
// when the class is not in the file, CLASS_E_CLASSNOTAVAILABLE when its factory is
// not registered in the process.
vel::ole::HRESULT CoCreateInstance(const vel::ole::CLSID& clsid, vel::ole::IUnknown* outer,
                                   uint32_t context, const vel::ole::IID& iid, void** out);
}
