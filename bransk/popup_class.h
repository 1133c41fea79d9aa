// The pop-up menu of a window procedure (a browse's right-click menu): named items,
// some of which act as buttons of the window, shown through the runtime's POPUP.
//
//   POPUPCLASS popup;
//   popup.INIT(&window);
//   popup.ADDITEMMIMIC("Markice", kUsneMarkice, "[19](wachild.ico)UŠNE MARKICE");
//   popup.ADDITEMMIMIC("Ispis", kIspis);              // the button's own text
//   ...
//   std::string chosen = popup.ASK();                  // on a right click
//
// What a caller may rely on:
//   - An item's text is one item of the menu-text language (runtime/ui/popup.h): "&"
//     for the mnemonic, leading "+"/"~" for checked/disabled, an icon before the text;
//     "|", "{" and "}" are not allowed in it (ADDITEM refuses them, false). "-" adds a
//     separator. Names are the caller's handles, compared without case; an item added
//     under a name in use replaces nothing and is refused.
//   - A mimic item stands for a button: it shows disabled while the button is disabled
//     or hidden, and choosing it posts Accepted for the button to the window, so the
//     procedure handles it exactly as a press. An item with an event posts that event.
//   - ASK shows the menu (the extra text, when given, appended after a separator:
//     the list-format entries of a browse) and returns the chosen item's name; "" when
//     nothing was chosen or the choice was in the extra text, whose own number (counted
//     from 1 within the extra text) is then in *extra_choice (0 otherwise).
//   - Disabled items can never be chosen (the runtime's POPUP returns nothing for them).
//   - A POPUPCLASS belongs to one window procedure, on its thread.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vel::ui {
class Window;
}

namespace bransk {

class POPUPCLASS {
 public:
  void INIT(vel::ui::Window* window = nullptr) { window_ = window; items_.clear(); }
  void KILL() { INIT(nullptr); }

  bool ADDITEM(std::string_view text, std::string_view name);
  // An item acting as button `control`; text "" takes the button's own text.
  bool ADDITEMMIMIC(std::string_view name, int control, std::string_view text = "");
  // An item posting `event` for `control` to the window.
  bool ADDITEMEVENT(std::string_view name, int event, int control = 0);
  void ADDSEPARATOR() { items_.push_back({"-", "", 0, 0, true}); }

  bool SETITEMENABLE(std::string_view name, bool enable);
  bool SETITEMCHECK(std::string_view name, bool check);
  bool GETITEMENABLED(std::string_view name) const;
  bool GETITEMCHECKED(std::string_view name) const;

  // The menu text as it would be shown now.
  std::string MENUTEXT() const;
  std::string ASK(std::string_view extra = "", int* extra_choice = nullptr, int x = -1,
                  int y = -1);

  // Names compare without case, Windows-1250 aware.
  static bool same_name(std::string_view a, std::string_view b);

 private:
  struct Item {
    std::string text, name;
    int control = 0;  // the mimicked button (or the event's control)
    int event = 0;    // ev::Accepted for mimic items, 0 for plain ones
    bool separator = false;
    bool enabled = true, checked = false;
  };
  Item* find(std::string_view name);
  const Item* find(std::string_view name) const;
  bool add(Item item);
  bool shows_enabled(const Item& item) const;

  vel::ui::Window* window_ = nullptr;
  std::vector<Item> items_;
};

}  // namespace bransk
