/*
 * Keeps named fields in a list searched in order with names_equal; adding a name already present,
 * in any case, replaces its reference and tag.
 */
#include "runtime/core/expr_resolver.h"

namespace vel {

void FieldListResolver::add(std::string_view name, const FieldRef& ref, uintptr_t tag) {
  for (Entry& e : entries_) {
    if (names_equal(e.name, name)) {
      e.resolved = {ref, tag};
      return;
    }
  }
  entries_.push_back({std::string(name), {ref, tag}});
}

bool FieldListResolver::resolve(std::string_view name, ResolvedName* out) const {
  for (const Entry& e : entries_) {
    if (names_equal(e.name, name)) {
      *out = e.resolved;
      return true;
    }
  }
  return false;
}

}  // namespace vel
