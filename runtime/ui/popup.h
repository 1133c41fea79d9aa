// Pop-up menus from a menu text.
//
// The text lists items separated by "|". An item "-" is a separator. An item may
// start with "+" (shown checked) and "~" (disabled), in any order. A submenu is its
// heading followed by "{", its items, and "}":
//
//     "&Insert|&Change|-|List &Formats{+Default|Other|-|Format &Setup...}|~&Delete"
//
// Choosable items (checked and disabled ones included, separators and submenu
// headings not) are numbered 1, 2, ... in the order they stand in the text, across
// submenus; the choice returns that number, 0 when the menu was closed without one.
// In the example: Insert 1, Change 2, Default 3, Other 4, Format Setup 5, Delete 6.
//
// An item (or a submenu heading) may carry an icon: before its text, among the
// markers, "[" the icon property "](" file ")", the property given by its number
// (Prop::Icon) or its name ("PROP:Icon", "Icon"); a "~" before the file name (an
// icon linked into the program) is dropped. Settings of other properties written the
// same way are skipped. "[19](checkon.ico)&Show" is "&Show" with the icon
// "checkon.ico"; text that does not complete the form is the item's text.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vel::ui {

struct PopupItem {
  std::string text;     // without the markers; "&" kept for the mnemonic
  std::string icon;     // icon file, blank when none
  int number = 0;       // 0 for separators and submenu headings
  bool separator = false, checked = false, disabled = false;
  std::vector<PopupItem> items;  // a submenu's items
};

struct PopupMenu {
  std::vector<PopupItem> items;
  int count = 0;  // choosable items
  // The item with this number, null when none.
  const PopupItem* find(int number) const;
};

// Parses a menu text. A missing "}" closes the submenu at the end; a stray "}" is
// ignored.
PopupMenu parse_popup(std::string_view text);

}  // namespace vel::ui
