/*
 * Keeps each thread's list of names bound for filter expressions and validates every binding
 * before it is stored. bind checks the name, then the address, then the size for the type, and
 * stores nothing on failure. A name already present has its reference replaced; otherwise a new
 * entry is appended, so each name appears at most once. The typed overloads and Vel$BindV only
 * build a FieldRef and go through bind. ScopedBinding pairs one bind with one unbind.
 */
#include "runtime/core/bind.h"

#include <string>
#include <vector>

#include "runtime/core/expr_lexer.h"
#include "runtime/core/expr_tree.h"

namespace vel {
namespace {

struct Binding {
  std::string name;
  FieldRef ref;
};

// Few names are bound at a time (a procedure binds two or three), so a list
// searched in order beats a hash table here.
thread_local std::vector<Binding> t_bindings;

Binding* find(std::string_view name) {
  for (Binding& b : t_bindings)
    if (names_equal(b.name, name)) return &b;
  return nullptr;
}

BindStatus check_size(const FieldRef& f) {
  auto exactly = [&](uint32_t n) { return f.size == n ? BindStatus::Ok : BindStatus::BadSize; };
  switch (f.type) {
    case Type::Byte: return exactly(1);
    case Type::Short: case Type::UShort: return exactly(2);
    case Type::Date: case Type::Time: case Type::Long: case Type::ULong:
    case Type::SReal: case Type::BFloat4:
      return exactly(4);
    case Type::Real: case Type::BFloat8: return exactly(8);
    case Type::Decimal: case Type::PDecimal:
      if (f.size < 1 || f.size > 16) return BindStatus::BadSize;
      // A DECIMAL of n bytes may have at most 2n - 1 places, capped at 31: size 3 allows up to 5
      // places, and size 16 allows 31.
      return f.places <= 31 && f.places <= 2 * f.size - 1 ? BindStatus::Ok : BindStatus::BadSize;
    case Type::PString:
      return f.size >= 1 && f.size <= 256 ? BindStatus::Ok : BindStatus::BadSize;
    case Type::String: case Type::CString: case Type::AString: case Type::Memo: case Type::Group:
      return f.size >= 1 ? BindStatus::Ok : BindStatus::BadSize;
    default:
      return BindStatus::BadType;
  }
}

}  // namespace

BindStatus bind(std::string_view name, const FieldRef& ref) {
  if (!is_expression_name(name)) return BindStatus::BadName;
  if (!ref.address) return BindStatus::NullAddress;
  const BindStatus s = check_size(ref);
  if (s != BindStatus::Ok) return s;
  if (Binding* b = find(name)) {
    // Rebinding keeps the spelling stored by the first bind and replaces only the reference.
    b->ref = ref;
  } else {
    t_bindings.push_back({std::string(name), ref});
  }
  return BindStatus::Ok;
}

BindStatus bind(std::string_view name, int32_t& v) {
  return bind(name, FieldRef{Type::Long, &v, 4, 0});
}

BindStatus bind(std::string_view name, double& v) {
  return bind(name, FieldRef{Type::Real, &v, 8, 0});
}

BindStatus bind_string(std::string_view name, char* data, size_t size) {
  return bind(name, FieldRef{Type::String, data, static_cast<uint32_t>(size), 0});
}

BindStatus bind_cstring(std::string_view name, char* data, size_t size) {
  return bind(name, FieldRef{Type::CString, data, static_cast<uint32_t>(size), 0});
}

bool unbind(std::string_view name) {
  for (size_t i = 0; i < t_bindings.size(); ++i) {
    if (names_equal(t_bindings[i].name, name)) {
      // Names are unique, so the first match is the only one.
      t_bindings.erase(t_bindings.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

void unbind_all() { t_bindings.clear(); }

bool find_binding(std::string_view name, FieldRef* out) {
  const Binding* b = find(name);
  if (!b) return false;
  *out = b->ref;
  return true;
}

size_t binding_count() { return t_bindings.size(); }

ScopedBinding::ScopedBinding(std::string_view name, const FieldRef& ref)
    : name_(name), status_(bind(name, ref)) {}

ScopedBinding::~ScopedBinding() {
  // A failed bind stored nothing, so the destructor leaves alone any earlier binding of the same
  // name.
  if (status_ == BindStatus::Ok) unbind(name_);
}

}  // namespace vel

extern "C" {

int32_t Vel$BindV(const char* name, int32_t type, void* address, uint32_t size, uint32_t places) {
  // Null is checked before a string_view is built from name. type and places are range-checked
  // before the casts, so a places value above 255 is not silently cut to one byte.
  if (!name) return static_cast<int32_t>(vel::BindStatus::BadName);
  if (type < 0 || type > 255) return static_cast<int32_t>(vel::BindStatus::BadType);
  if (places > 255) return static_cast<int32_t>(vel::BindStatus::BadSize);
  const vel::FieldRef ref{static_cast<vel::Type>(type), address, size, static_cast<uint8_t>(places)};
  return static_cast<int32_t>(vel::bind(name, ref));
}

void Vel$UnbindV(const char* name) {
  if (name) vel::unbind(name);
}

void Vel$ClearBindV() { vel::unbind_all(); }

}  // extern "C"
