#include "runtime/ui/popup.h"

#include "runtime/ui/properties.h"

namespace vel::ui {
namespace {

const PopupItem* find_in(const std::vector<PopupItem>& items, int number) {
  for (const PopupItem& it : items) {
    if (it.number == number && !it.separator && it.items.empty()) return &it;
    if (const PopupItem* sub = find_in(it.items, number)) return sub;
  }
  return nullptr;
}

// "[" property "](" value ")" at the start of s: true with the property's name and
// value and the length taken; false when s does not start with the whole form.
bool property_setting(std::string_view s, std::string_view* name, std::string_view* value,
                      size_t* length) {
  if (s.empty() || s[0] != '[') return false;
  const size_t close = s.find(']');
  if (close == std::string_view::npos || close + 1 >= s.size() || s[close + 1] != '(') return false;
  const size_t end = s.find(')', close + 2);
  if (end == std::string_view::npos) return false;
  *name = s.substr(1, close - 1);
  *value = s.substr(close + 2, end - close - 2);
  *length = end + 1;
  return true;
}

bool is_icon_property(std::string_view name) {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.empty()) return false;
  bool digits = true;
  for (char c : name) digits = digits && c >= '0' && c <= '9';
  if (digits) return name.size() < 9 && std::stoi(std::string(name)) == static_cast<int>(Prop::Icon);
  Prop p;
  return parse_prop(name, &p) && p == Prop::Icon;
}

// The markers before an item's text ("+", "~", icon settings, in any order), then
// the text itself.
void read_markers(std::string_view text, PopupItem* it) {
  size_t k = 0;
  for (;;) {
    if (k < text.size() && text[k] == '+') {
      it->checked = true;
      ++k;
    } else if (k < text.size() && text[k] == '~') {
      it->disabled = true;
      ++k;
    } else {
      std::string_view name, value;
      size_t length = 0;
      if (!property_setting(text.substr(k), &name, &value, &length)) break;
      if (is_icon_property(name)) {
        if (!value.empty() && value.front() == '~') value.remove_prefix(1);
        it->icon = std::string(value);
      }
      k += length;
    }
  }
  it->text = std::string(text.substr(k));
}

class Reader {
 public:
  explicit Reader(std::string_view t) : t_(t) {}

  // Reads items until "}" (inside a submenu) or the end.
  void items(std::vector<PopupItem>* out, int* counter, bool nested) {
    std::string cur;
    bool pending = false;  // an item has begun (text, or a separator between bars)
    auto finish = [&](std::vector<PopupItem>* into) {
      if (!pending && cur.empty()) return;
      into->push_back(make_item(cur, counter));
      cur.clear();
      pending = false;
    };
    while (i_ < t_.size()) {
      char c = t_[i_++];
      if (c == '|') {
        finish(out);
      } else if (c == '{') {
        PopupItem head = make_heading(cur);
        cur.clear();
        pending = false;
        items(&head.items, counter, true);
        out->push_back(std::move(head));
        // a "|" right after "}" only separates; skip it
        if (i_ < t_.size() && t_[i_] == '|') ++i_;
      } else if (c == '}') {
        if (nested) {
          finish(out);
          return;
        }
      } else {
        cur.push_back(c);
        pending = true;
      }
    }
    finish(out);
  }

 private:
  static PopupItem make_heading(const std::string& text) {
    PopupItem h;
    read_markers(text, &h);
    h.checked = false;  // a heading is never checked
    return h;
  }
  static PopupItem make_item(const std::string& text, int* counter) {
    PopupItem it;
    if (text == "-") {
      it.separator = true;
      return it;
    }
    read_markers(text, &it);
    it.number = ++*counter;
    return it;
  }

  std::string_view t_;
  size_t i_ = 0;
};

}  // namespace

const PopupItem* PopupMenu::find(int number) const {
  if (number < 1 || number > count) return nullptr;
  return find_in(items, number);
}

PopupMenu parse_popup(std::string_view text) {
  PopupMenu m;
  Reader r(text);
  r.items(&m.items, &m.count, false);
  return m;
}

}  // namespace vel::ui
