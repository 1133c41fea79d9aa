/*
 * Holds a browse locator's typed text and turns it into a filter condition on its field. TAKEKEY
 * edits the text one key at a time, and SETORDER and SETNUMERIC decide how CONDITION builds the
 * comparison. CONDITIONFOR puts together the final expression.
 */
#include "bransk/locator_class.h"

#include <cstdlib>

#include "bransk/view_manager.h"
#include "runtime/core/text.h"
#include "runtime/ui/events.h"

namespace bransk {

void LOCATORCLASS::INIT(int entry, std::string_view field) {
  entry_ = entry;
  field_ = field;
  text_.clear();
}

void LOCATORCLASS::SETORDER(bool descending, bool no_case) {
  descending_ = descending;
  no_case_ = no_case;
}

bool LOCATORCLASS::TAKEKEY(int key) {
  if (key == vel::ui::key::Backspace) {
    if (text_.empty()) return false;
    text_.pop_back();
    return true;
  }
  // Keys with a modifier bit, control codes below space and codes above 0xFF are ignored, so only
  // single-byte characters reach the text.
  if ((key & vel::ui::key::ModifierMask) != 0 || key < 0x20 || key > 0xFF) return false;
  text_ += static_cast<char>(key);
  return true;
}

std::string LOCATORCLASS::CONDITIONFOR(std::string_view literal) const {
  std::string field = no_case_ ? "UPPER(" + field_ + ")" : field_;
  std::string value = no_case_ ? "UPPER(" + std::string(literal) + ")" : std::string(literal);
  // Descending orders use <= and ascending orders use >=. With no_case set, both sides are
  // wrapped, giving UPPER(field) >= UPPER(literal).
  return field + (descending_ ? " <= " : " >= ") + value;
}

std::string LOCATORCLASS::CONDITION() const {
  const std::string_view text = vel::clip(text_);
  if (text.find_first_not_of(' ') == std::string_view::npos) return "";
  if (numeric_) {
    const std::string t(text);
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    char buf[64];
    // Text that strtod cannot read at all becomes 0, while "12abc" reads as 12 because only the
    // leading number is parsed. "%.15g" keeps up to 15 significant digits.
    std::snprintf(buf, sizeof buf, "%.15g", end == t.c_str() ? 0.0 : v);
    return CONDITIONFOR(buf);
  }
  vel::FieldRef f{vel::Type::String, const_cast<char*>(text.data()), static_cast<uint32_t>(text.size()), 0};
  return CONDITIONFOR(filter_literal(f));
}

}  // namespace bransk
