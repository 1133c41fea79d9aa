// The locator of a browse's sort order: what the user types finds the first row whose
// first order field is at or beyond the text (at or before it in a descending order).
//
//   LOCATORCLASS loc;
//   loc.INIT(kLocatorEntry, "NOTP:BROJ");   // an entry locator (0: typed on the list)
//   brw.ADDSORTORDER(NOTP, NOTP.key("PO_BROJU"));
//   brw.ADDLOCATOR(loc);
//
// What a caller may rely on:
//   - The field is the first component of the sort order it is added to; its
//     direction and case rule ("-" and UPPER(...) of the order) are taken from there
//     by BROWSECLASS (SETORDER), so the condition always agrees with the order.
//   - A numeric field takes the text as a number (text that is not a number is 0);
//     a text field compares the clipped text. Blank text locates nothing: the browse
//     goes to its first row.
//   - Typed on the list, each character is added to the text; Backspace takes one
//     off; a new sort order or a jump to the top or bottom clears it.
#pragma once
#include <string>
#include <string_view>

#include "runtime/core/value.h"

namespace bransk {

class LOCATORCLASS {
 public:
  // entry: the entry control that holds the text (0: characters typed on the list).
  void INIT(int entry, std::string_view field);
  int ENTRY() const { return entry_; }
  const std::string& FIELD() const { return field_; }
  // The order component the locator works on: its direction and case rule.
  void SETORDER(bool descending, bool no_case);
  // For numeric fields (set by the browse from the view's buffer): how a text is read.
  void SETNUMERIC(bool numeric) { numeric_ = numeric; }

  void SET(std::string_view text) { text_ = text; }
  const std::string& TEXT() const { return text_; }
  // A key typed on the list: true when the text changed.
  bool TAKEKEY(int key);
  void CLEAR() { text_.clear(); }
  // The filter condition that finds the row for the text, "" when the text is blank.
  std::string CONDITION() const;
  // The condition for a value given as a literal of the filter language.
  std::string CONDITIONFOR(std::string_view literal) const;

 private:
  int entry_ = 0;
  std::string field_;
  std::string text_;
  bool descending_ = false, no_case_ = false, numeric_ = false;
};

}  // namespace bransk
