#include "runtime/ui/popup.h"

namespace vel::ui {
namespace {

const PopupItem* find_in(const std::vector<PopupItem>& items, int number) {
  for (const PopupItem& it : items) {
    if (it.number == number && !it.separator && it.items.empty()) return &it;
    if (const PopupItem* sub = find_in(it.items, number)) return sub;
  }
  return nullptr;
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
  static PopupItem make_heading(std::string text) {
    PopupItem h;
    size_t k = 0;
    while (k < text.size() && (text[k] == '+' || text[k] == '~')) {
      if (text[k] == '~') h.disabled = true;
      ++k;
    }
    h.text = text.substr(k);
    return h;
  }
  static PopupItem make_item(const std::string& text, int* counter) {
    PopupItem it;
    if (text == "-") {
      it.separator = true;
      return it;
    }
    size_t k = 0;
    while (k < text.size() && (text[k] == '+' || text[k] == '~')) {
      if (text[k] == '+') it.checked = true;
      else it.disabled = true;
      ++k;
    }
    it.text = text.substr(k);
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
