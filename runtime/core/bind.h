// Names bound for filter expressions (BIND in program code).
//
// A procedure binds a variable under a name so that filter texts can use it:
//
//   vel::bind("OdDatuma", ODDATUMA);          // LONG global holding a day number
//   view.set_filter("(vuu:datum>=OdDatuma and vuu:datum<=DoDatuma)");
//
// Bindings belong to the runtime thread (OS thread) that made them: another thread
// neither sees nor disturbs them. Names are compared without case; binding a name
// again replaces the earlier binding.
//
// The parser looks a bound name up when it compiles an expression and keeps the
// variable's address in the tree: the value is read at each evaluation, so changing
// the variable changes the filter's result, but unbinding or rebinding a name does
// not change expressions compiled before. The variable must outlive every expression
// compiled over it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/value.h"

namespace vel {

enum class BindStatus : uint8_t {
  Ok,
  BadName,     // empty, or not a name the expression language can spell
  BadType,     // a type code the expressions cannot read (BLOB, unknown codes)
  BadSize,     // size that does not suit the type (a LONG of 3 bytes, DECIMAL of 17)
  NullAddress,
};

// Binds `ref` under `name` on the current thread. A name is a letter or "_" followed
// by letters, digits and "_", optionally with a label prefix and ":" ("LOC:Iznos").
BindStatus bind(std::string_view name, const FieldRef& ref);
// Conveniences for the common variable kinds. A char array binds as a STRING.
BindStatus bind(std::string_view name, int32_t& v);  // LONG (day numbers too)
BindStatus bind(std::string_view name, double& v);   // REAL
BindStatus bind_string(std::string_view name, char* data, size_t size);   // STRING
BindStatus bind_cstring(std::string_view name, char* data, size_t size);  // CSTRING
template <size_t N>
BindStatus bind(std::string_view name, char (&s)[N]) { return bind_string(name, s, N); }

// Removes one name (true when it was bound), or every name of the thread.
bool unbind(std::string_view name);
void unbind_all();

// The binding of a name on the current thread.
bool find_binding(std::string_view name, FieldRef* out);
size_t binding_count();

// Binds for the life of a scope and unbinds at its end (the earlier binding of the
// name, if any, is not restored).
class ScopedBinding {
 public:
  ScopedBinding(std::string_view name, const FieldRef& ref);
  ~ScopedBinding();
  ScopedBinding(const ScopedBinding&) = delete;
  ScopedBinding& operator=(const ScopedBinding&) = delete;
  BindStatus status() const { return status_; }

 private:
  std::string name_;
  BindStatus status_;
};

}  // namespace vel

// The exports for generated program code and drivers.
extern "C" {
// Binds a variable: `type` is a vel::Type code, `size` its bytes (for strings the
// declared length), `places` the decimals of a DECIMAL. Returns 0 on success, else
// the BindStatus number; nothing is bound then.
int32_t Vel$BindV(const char* name, int32_t type, void* address, uint32_t size, uint32_t places);
// Removes one binding of the current thread; nothing happens for an unknown name.
void Vel$UnbindV(const char* name);
// Removes every binding of the current thread.
void Vel$ClearBindV();
}
