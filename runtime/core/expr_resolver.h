// How the parser learns what a name in an expression stands for.
//
// The parser asks the caller's resolver first (a table maps "PRE:NAME" to a field of
// its record buffer, a view asks each of its tables), then the names bound with
// Vel$BindV on the current runtime thread (bind.h). A name neither knows is a parse
// error at the name's position.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/expr_tree.h"

namespace vel {

class NameResolver {
 public:
  virtual ~NameResolver() = default;
  // `name` is as written, label prefix included ("notp:knjiga"); compare without case.
  // Returns true and fills *out when the name is known. The FieldRef must stay valid
  // for as long as the compiled expression is evaluated; `tag` is kept in the tree
  // for the resolver's own walkers (the SQL driver puts its column there).
  virtual bool resolve(std::string_view name, ResolvedName* out) const = 0;
};

// A resolver over a list of named fields, names compared without case (ASCII). Enough
// for a record buffer whose layout is known, and for tests.
class FieldListResolver : public NameResolver {
 public:
  void add(std::string_view name, const FieldRef& ref, uintptr_t tag = 0);
  bool resolve(std::string_view name, ResolvedName* out) const override;

 private:
  struct Entry {
    std::string name;
    ResolvedName resolved;
  };
  std::vector<Entry> entries_;
};

}  // namespace vel
