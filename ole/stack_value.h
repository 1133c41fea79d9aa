// Automation values on the runtime's value stack, and the references that stand
// for interface pointers in program code.
//
// An interface pointer reaches program code as the text "`" followed by a number
// (the reference). References are kept in a ReferenceTable that holds one
// reference on each object until the table is cleared (a control's tear-down), so
// a reference text can never name an object that has gone, and a number that was
// never handed out is refused instead of being followed.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ole/dispatch.h"

namespace vel::ole {

class ReferenceTable {
 public:
  ReferenceTable() = default;
  ~ReferenceTable() { clear(); }
  ReferenceTable(const ReferenceTable&) = delete;
  ReferenceTable& operator=(const ReferenceTable&) = delete;

  // The reference text of an object ("`" and its number), keeping a reference on it.
  std::string add(IDispatch* object);
  // The object a reference text names (no reference added), null when the text
  // is not a reference this table handed out.
  IDispatch* find(std::string_view text) const;
  void clear();
  size_t size() const { return objects_.size(); }

 private:
  std::vector<IDispatch*> objects_;
};

// Pushes a variant the way OcxGetParam does: VT_I2/VT_I4 as integers, VT_R4/VT_R8
// as reals, VT_BSTR as Windows-1250 text, VT_BOOL as a boolean, VT_DISPATCH as a
// reference text (through `refs`; null without a table or object), anything else
// converted to text, or a null value when that fails. By-reference variants are
// followed first.
void push_variant(const VARIANT& v, ReferenceTable* refs);

// Stores text into the target of a by-reference variant, converting it to the
// target's type (OcxSetParam). False, with nothing changed, when the variant is not
// by reference, the type is not supported or the text does not convert.
bool store_text_by_ref(const VARIANT& target, std::string_view text, const ReferenceTable* refs);

}  // namespace vel::ole
