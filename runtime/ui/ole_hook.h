// The hook through which an OLE support library hosts OLE controls in windows.
//
// The window model knows nothing of automation. A library installs a factory with
// Vel$SetOleHook; from then on every control of type ControlType::Ole (declared or
// made with CREATE) gets an OleControl from that factory, owned by the window and
// destroyed when the control is destroyed or the window closes. Without a hook an
// OLE control is an empty frame that takes no properties of its own.
//
// Property reads and writes by name (Vel$GetPropS, Vel$SetPropS) and method calls
// (Vel$CallMethodS) on an OLE control go to its OleControl first; what it does not
// know (OleResult::Unknown) falls back to the window's own properties. Everything
// runs on the window's thread.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel::ui {

class Window;

enum class OleResult {
  Done,     // taken; for reads the value is on the calling thread's value stack
  Unknown,  // the object does not know the name: the runtime's own handling applies
  Failed,   // known but refused or failed (reads leave a null value on the stack)
};

class OleControl {
 public:
  virtual ~OleControl() = default;
  virtual const char* type_name() const { return "OLE"; }
  // The create property (Prop::Create): a class name, optionally with a storage name.
  virtual bool create(std::string_view class_name) = 0;
  // Reads a property of the object onto the value stack (vel::push_*).
  virtual OleResult get_property(std::string_view name) = 0;
  virtual OleResult set_property(std::string_view name, std::string_view value) = 0;
  // Calls a method with the arguments as texts (first argument first); its result
  // is left on the value stack when Done.
  virtual OleResult call(std::string_view method, const std::vector<std::string>& args) = 0;
};

// What the factory is told about the control it makes.
struct OleCreateRecord {
  Window* window = nullptr;  // the window the control sits in (stable while open)
  int field = 0;             // its field number
};

// Returns a new control (the window owns it), or null when none can be made.
using OleFactory = OleControl* (*)(const OleCreateRecord* record);

// The factory installed with Vel$SetOleHook (null when none).
OleFactory ole_factory();

}  // namespace vel::ui

extern "C" {
// Installs (or with null removes) the OLE control factory. Returns 1 when a factory
// is installed afterwards, 0 otherwise. Controls already made keep theirs.
int32_t Vel$SetOleHook(vel::ui::OleFactory factory);
}
