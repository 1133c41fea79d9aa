/*
 * Keeps an ordered list of menu items, renders them into the runtime's pop-up menu text and maps
 * the runtime's choice back to an item. find locates non-separator items by name without case, and
 * add refuses empty, duplicate or malformed items. shows_enabled combines an item's own flag with
 * the state of its mimicked button in the open window, and both MENUTEXT and GETITEMENABLED rely
 * on it. ASK builds the text, appends the extra text and then posts the chosen item's event to the
 * window.
 */
#include "bransk/popup_class.h"

#include <utility>

#include "runtime/core/text.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/window.h"

namespace bransk {

// The size check skips upper-casing entirely when the lengths differ.
bool POPUPCLASS::same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && vel::upper(a) == vel::upper(b);
}

POPUPCLASS::Item* POPUPCLASS::find(std::string_view name) {
  for (Item& it : items_)
    if (!it.separator && same_name(it.name, name)) return &it;
  return nullptr;
}

const POPUPCLASS::Item* POPUPCLASS::find(std::string_view name) const {
  return const_cast<POPUPCLASS*>(this)->find(name);
}

bool POPUPCLASS::add(Item item) {
  // Empty names and names already in use are refused, so each name finds exactly one item.
  if (item.name.empty() || find(item.name)) return false;
  if (item.text.find_first_of("|{}") != std::string::npos) return false;
  // Only mimic items may have blank text, because MENUTEXT then borrows the button's caption.
  if (item.text.empty() && item.event != vel::ui::ev::Accepted) return false;
  items_.push_back(std::move(item));
  return true;
}

bool POPUPCLASS::ADDITEM(std::string_view text, std::string_view name) {
  // "-" adds a separator and ignores the name.
  if (text == "-") {
    ADDSEPARATOR();
    return true;
  }
  return add({std::string(text), std::string(name)});
}

bool POPUPCLASS::ADDITEMMIMIC(std::string_view name, int control, std::string_view text) {
  return add({std::string(text), std::string(name), control, vel::ui::ev::Accepted});
}

bool POPUPCLASS::ADDITEMEVENT(std::string_view name, int event, int control) {
  // The name doubles as the item's visible text.
  return add({std::string(name), std::string(name), control, event});
}

bool POPUPCLASS::SETITEMENABLE(std::string_view name, bool enable) {
  Item* it = find(name);
  if (it) it->enabled = enable;
  return it != nullptr;
}

bool POPUPCLASS::SETITEMCHECK(std::string_view name, bool check) {
  Item* it = find(name);
  if (it) it->checked = check;
  return it != nullptr;
}

bool POPUPCLASS::GETITEMENABLED(std::string_view name) const {
  const Item* it = find(name);
  return it && shows_enabled(*it);
}

bool POPUPCLASS::GETITEMCHECKED(std::string_view name) const {
  const Item* it = find(name);
  return it && it->checked;
}

bool POPUPCLASS::shows_enabled(const Item& item) const {
  if (!item.enabled) return false;
  // Only a mimic item in an open window depends on its button; every other item goes by its own
  // flag alone.
  if (item.event != vel::ui::ev::Accepted || !window_ || !window_->is_open()) return true;
  const vel::ui::ControlState* c = window_->control(item.control);
  return c && c->enabled && c->visible;
}

std::string POPUPCLASS::MENUTEXT() const {
  std::string out;
  for (const Item& it : items_) {
    // Items are joined with '|', e.g. checked "A", disabled "B" and a separator give "+A|~B|-".
    if (!out.empty()) out += '|';
    if (it.separator) {
      out += '-';
      continue;
    }
    if (it.checked) out += '+';
    if (!shows_enabled(it)) out += '~';
    std::string text = it.text;
    if (text.empty() && window_) text = window_->prop(it.control, vel::ui::Prop::Text);
    for (char& c : text)  // a button's caption may hold what would break the menu
      if (c == '|' || c == '{' || c == '}') c = ' ';
    // When both the item's text and the caption are blank, the name is shown.
    out += text.empty() ? it.name : text;
  }
  return out;
}

std::string POPUPCLASS::ASK(std::string_view extra, int* extra_choice, int x, int y) {
  if (extra_choice) *extra_choice = 0;
  std::string text = MENUTEXT();
  int own = 0;
  // Choices are counted over non-separator items; e.g. items A, -, B plus extra "X|Y": own is 2,
  // so choice 3 gives *extra_choice 1.
  for (const Item& it : items_) own += !it.separator;
  // The separator is only added when there are own items before it.
  if (!extra.empty()) text += (text.empty() ? "" : "|-|") + std::string(extra);
  int chosen = vel::ui::popup(text, x, y);
  // Zero or negative means nothing was chosen.
  if (chosen <= 0) return "";
  if (chosen > own) {
    if (extra_choice) *extra_choice = chosen - own;
    return "";
  }
  int n = 0;
  for (const Item& it : items_) {
    if (it.separator || ++n != chosen) continue;
    // Plain items (event 0) post nothing; the name is returned either way.
    if (it.event && window_ && window_->is_open()) window_->post(it.event, it.control);
    return it.name;
  }
  return "";
}

}  // namespace bransk
