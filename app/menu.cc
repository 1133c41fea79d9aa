/*
 * Builds the frame's menu bar and toolbar from two constant tables, and works out the menu colours
 * of the style "AUTO". frame_menubar walks kEntries in order and starts a new menu each time the
 * converted title differs from the previous row's. Entries of one menu must therefore stay next to
 * each other, or a second menu with the same title appears. menu_entry looks a chosen id up in
 * that same table. Every title, text and tip is converted from UTF-8 to Windows-1250 as the specs
 * are built. The colour helpers mix the three low bytes of a colour one at a time.
 */
#include "app/menu.h"

#include <algorithm>

#include "runtime/core/text.h"

namespace zok {

using vel::ui::StdAction;

namespace {

constexpr const char* kFile = "&File";
constexpr const char* kEdit = "&Edit";
constexpr const char* kMaticni = "Maticni podaci";
constexpr const char* kPregledi = "Pregledi";
constexpr const char* kWindow = "&Window";
constexpr const char* kHelp = "&Help";

// Rows appear on screen in this order. A row with a non-null procedure is started by that name. A
// "-" row with id 0 is a separator, which menu_entry never returns.
constexpr MenuEntry kEntries[] = {
    {kFile, "&Print Setup ...", "Setup printer", kMenuPrintSetup, StdAction::PrintSetup, nullptr},
    {kFile, "Broj kopija", "", kMenuBrojKopija, StdAction::None, "SetBrojKopija"},
    {kFile, "-", "", 0, StdAction::None, nullptr},
    {kFile, "E&xit", "Exit this application", kMenuExit, StdAction::None, nullptr},
    {kEdit, "Cu&t", "Cut Selection To Clipboard", kMenuCut, StdAction::Cut, nullptr},
    {kEdit, "&Copy", "Copy Selection To Clipboard", kMenuCopy, StdAction::Copy, nullptr},
    {kEdit, "&Paste", "Paste From Clipboard", kMenuPaste, StdAction::Paste, nullptr},
    // "Komitenti" has no action in this program (the customer list is the shared
    // modules' business).
    {kMaticni, "Komitenti", "", kMenuKomitenti, StdAction::None, nullptr},
    {kMaticni, "Komitenti-ostali podaci", "", kMenuKomitentiOstalo, StdAction::None, "KOMOSTALO"},
    {kMaticni, "Ušne markice", "", kMenuUsneMarkice, StdAction::None, "UnosUsnihMarkica"},
    {kPregledi, "Evidencija o količini dopremljenih otpadata", "", kMenuEvidencijaKolicina,
     StdAction::None, "BrowseVUREK"},
    {kPregledi, "Evidencija-ušne markice (obrazac 3)", "", kMenuEvidencijaUM, StdAction::None,
     "EvidencijaUM"},
    {kPregledi, "Spisak ušnih markica", "", kMenuSpisakUM, StdAction::None, "SpisakUsnihMarkica"},
    {kWindow, "T&ile", "Arrange multiple opened windows", kMenuTile, StdAction::Tile, nullptr},
    {kWindow, "&Cascade", "Arrange multiple opened windows", kMenuCascade, StdAction::Cascade, nullptr},
    {kWindow, "&Arrange Icons", "Arrange the icons for minimized windows", kMenuArrange,
     StdAction::ArrangeIcons, nullptr},
    {kHelp, "&Contents", "View the contents of the help file", kMenuHelpContents, StdAction::Help,
     nullptr},
    {kHelp, "&Search for Help On...", "Search for help on a subject", kMenuHelpSearch, StdAction::Help,
     nullptr},
    {kHelp, "&How to Use Help", "Provides general instructions on using help", kMenuHelpOnHelp,
     StdAction::Help, nullptr},
};

// The toolbar shows these buttons left to right in this order. Their ids must stay within
// kToolFirst..kToolHelp, or is_tool will not recognise them.
constexpr ToolEntry kTools[] = {
    {kToolFirst, "|<", "WAVCRFIRST.ICO", "Go to the First Page"},
    {kToolPriorPage, "<<", "WAVCRPRIOR.ICO", "Go to the Prior Page"},
    {kToolPriorRecord, "<", "WAVCRUP.ICO", "Go to the Prior Record"},
    {kToolLocate, "?", "WAFIND.ICO", "Locate record"},
    {kToolNextRecord, ">", "WAVCRDOWN.ICO", "Go to the Next Record"},
    {kToolNextPage, ">>", "WAVCRNEXT.ICO", "Go to the Next Page"},
    {kToolLast, ">|", "WAVCRLAST.ICO", "Go to the Last Page"},
    {kToolSelect, "Izbor", "WAMARK.ICO", "Select This Record"},
    {kToolInsert, "Novi", "WAINSERT.ICO", "Insert a New Record"},
    {kToolChange, "Izmena", "WACHANGE.ICO", "Edit This Record"},
    {kToolDelete, "Brisanje", "WADELETE.ICO", "Delete This Record"},
    {kToolPreviousValue, "Ditto", "WADITTO.ICO", "Previous value"},
    {kToolHelp, "Pomoć", "WAVCRHELP.ICO", "Get Help"},
};

// Converts every title, text and tip to the runtime's Windows-1250 as the specs are built.
std::string t(const char* utf8) { return vel::utf8_to_cp1250(utf8); }

// Integer division truncates toward zero. For example, 255 toward 0 at p 10 gives 255 +
// (-2550)/100 = 230.
int channel_blend(int from, int to, int p) { return from + p * (to - from) / 100; }

int32_t blend(int32_t base, int32_t c, int p) {
  // A p outside 0..100 is clamped, so it gives exactly base or exactly c.
  p = std::clamp(p, 0, 100);
  int32_t out = 0;
  // Only shifts 0, 8 and 16 are mixed, so the result's top byte is always zero. For example,
  // blend(0xFFFFFF, 0x0000FF, 50) keeps the low byte at 255 and takes both other bytes to 255 -
  // 127 = 128, giving 0x8080FF.
  for (int shift = 0; shift <= 16; shift += 8) {
    const int from = (base >> shift) & 0xFF;
    out |= channel_blend(from, (c >> shift) & 0xFF, p) << shift;
  }
  return out;
}

// Two colours mixed half and half: a gradient drawn as one colour.
int32_t middle(int32_t a, int32_t b) { return blend(a, b, 50); }

}  // namespace

std::span<const MenuEntry> menu_entries() { return kEntries; }

const MenuEntry* menu_entry(int id) {
  // Every separator has id 0, so id 0 is refused rather than returning the first separator row.
  if (id == 0) return nullptr;
  for (const MenuEntry& e : kEntries)
    if (e.id == id) return &e;
  return nullptr;
}

std::span<const ToolEntry> tool_entries() { return kTools; }

// This works only because ToolId runs without gaps from 3001 to 3013.
bool is_tool(int id) { return id >= kToolFirst && id <= kToolHelp; }

std::vector<vel::ui::MenuSpec> frame_menubar() {
  std::vector<vel::ui::MenuSpec> bar;
  for (const MenuEntry& e : kEntries) {
    // The titles are compared after conversion, the same form in which they are stored in the bar.
    if (bar.empty() || bar.back().text != t(e.menu)) {
      vel::ui::MenuSpec menu;
      menu.text = t(e.menu);
      bar.push_back(std::move(menu));
    }
    vel::ui::MenuSpec item;
    item.text = t(e.text);
    item.id = e.id;
    item.tip = t(e.tip);
    item.action = e.action;
    bar.back().items.push_back(std::move(item));
  }
  return bar;
}

std::vector<vel::ui::ControlSpec> frame_toolbar() {
  std::vector<vel::ui::ControlSpec> bar;
  for (const ToolEntry& e : kTools) {
    vel::ui::ControlSpec c{vel::ui::ControlType::Button, e.id, t(e.text)};
    c.icon = e.icon;
    c.tip = t(e.tip);
    bar.push_back(std::move(c));
  }
  return bar;
}

int32_t blend_from_white(int32_t c, int p) { return blend(0x00FFFFFF, c, p); }

int32_t blend_from_black(int32_t c, int p) { return blend(0, c, p); }

// The style's colours run as gradients (the bar from 10 % to 50 %, ...); the menus
// here are drawn in flat colours, so each gradient is drawn as the colour halfway.
vel::ui::MenuStyle auto_menu_style(int32_t caption, int32_t text, bool themed) {
  vel::ui::MenuStyle m;
  // A default MenuStyle is returned untouched when there is no theme or no known caption colour.
  if (!themed || caption == vel::ui::kNoColor) return m;
  caption &= 0x00FFFFFF;
  // Each gradient is flattened to its midpoint. For a caption whose low byte is 0xFF and whose
  // other bytes are 0, each zero channel goes 230 at 10 % and 128 at 50 %, whose middle is 179.
  // The result is 0xB3B3FF.
  m.bar = middle(blend_from_white(caption, 10), blend_from_white(caption, 50));
  m.hot_item = middle(blend_from_white(caption, 20), blend_from_white(caption, 70));
  // The selected item mixes a light tint with 80 % of the caption against black, so it comes out
  // darker than the bar.
  m.selected_item = middle(blend_from_white(caption, 10), blend_from_black(caption, 80));
  m.selection_bar = middle(blend_from_white(caption, 10), blend_from_white(caption, 50));
  m.selection_border = blend_from_white(caption, 50);
  // The text colour is passed through without blending.
  m.text = text;
  return m;
}

}  // namespace zok
