// The frame's menu bar and toolbar, declared as data, and the colours of its menus.
//
// kMenuEntries is the one table of the menu bar: every entry's menu, text, tip, field
// number and what choosing it does (a runtime action, a procedure started by name on
// a thread of its own, or the frame's own handling). frame_menubar() builds the
// window's menu from it, and the frame looks a chosen entry up in it, so a text and
// its action cannot drift apart. Texts here are UTF-8; the built specs hold
// Windows-1250, as all runtime text.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "runtime/ui/window_spec.h"

namespace zok {

// Field numbers of the menu items.
enum MenuId : int {
  kMenuPrintSetup = 101,
  kMenuBrojKopija,
  kMenuExit,
  kMenuCut,
  kMenuCopy,
  kMenuPaste,
  kMenuKomitenti,
  kMenuKomitentiOstalo,
  kMenuUsneMarkice,
  kMenuEvidencijaKolicina,
  kMenuEvidencijaUM,
  kMenuSpisakUM,
  kMenuTile,
  kMenuCascade,
  kMenuArrange,
  kMenuHelpContents,
  kMenuHelpSearch,
  kMenuHelpOnHelp,
};

// The toolbar's buttons, shared by every browse window: 3001 to 3013.
enum ToolId : int {
  kToolFirst = 3001, kToolPriorPage, kToolPriorRecord, kToolLocate, kToolNextRecord,
  kToolNextPage, kToolLast, kToolSelect, kToolInsert, kToolChange, kToolDelete,
  kToolPreviousValue, kToolHelp,
};

struct MenuEntry {
  const char* menu;       // the menu-bar title it sits under
  const char* text;       // "-": a separator
  const char* tip;
  int id;                 // 0 for a separator
  vel::ui::StdAction action;  // done by the runtime itself
  const char* procedure;  // started on a new thread when chosen (null: none)
};
std::span<const MenuEntry> menu_entries();
// The entry of field number id; null when none.
const MenuEntry* menu_entry(int id);

struct ToolEntry {
  int id;
  const char* text;  // drawn when the icon is missing
  const char* icon;
  const char* tip;
};
std::span<const ToolEntry> tool_entries();
bool is_tool(int id);

std::vector<vel::ui::MenuSpec> frame_menubar();
std::vector<vel::ui::ControlSpec> frame_toolbar();

// The menu colours of the style "AUTO" for the desktop's active-caption colour
// `caption` and menu-text colour `text`. When the desktop is not themed, or the
// caption colour is unknown, the front's own (classic) colours: a default style.
vel::ui::MenuStyle auto_menu_style(int32_t caption, int32_t text, bool themed);
// White blended toward colour c by p per cent (p at most 100), channel by channel.
int32_t blend_from_white(int32_t c, int p);
// Black blended toward colour c by p per cent.
int32_t blend_from_black(int32_t c, int p);

}  // namespace zok
