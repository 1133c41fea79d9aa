// Window structures declared as data.
//
// A procedure declares its window once (usually a static WindowSpec built by a
// function) and opens it as often as it likes; the structure is copied at open, so it may
// be a temporary. Texts are Windows-1250, as all runtime text; "&" before a letter
// marks its mnemonic ("&&" is one ampersand). Positions and sizes are dialog units
// (a quarter of the average character width across, an eighth of the character
// height down), relative to the window's client area; a size of 0 lets the front
// choose a natural one.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/value.h"

namespace vel::ui {

class RowSource;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Windows colour values: 0x00BBGGRR. kNoColor leaves the front's default.
constexpr int32_t kNoColor = -1;

struct Font {
  std::string name;  // blank: the window's font (or the front's default)
  int size = 0;      // points; 0: default
  int weight = 0;    // 400 normal, 700 bold; 0: default
  bool italic = false;
  bool underline = false;
  int charset = 0;   // kept for the program (texts are always Windows-1250 here)
  friend bool operator==(const Font&, const Font&) = default;
};

// The font a control is drawn in: its own font over the window's (blank name, size
// or weight take the window's; italic and underline add up).
Font merge_fonts(const Font& window, const Font& control);

// Control types, numbered as the runtime numbers them (the highlighting of focused
// controls and the class library test these numbers).
enum class ControlType : int16_t {
  String = 1,      // text shown (its use variable formatted with its picture, or its text)
  Image = 3,
  Region = 4,
  Line = 5,
  Box = 6,
  Ellipse = 7,
  Entry = 8,       // one-line entry over a use variable, with a picture
  Button = 9,
  Prompt = 10,     // the label of an entry; its mnemonic selects the next control
  Option = 11,     // a group of radios over one use variable
  Check = 12,
  Group = 13,
  List = 14,       // a list box over a row source, with a format string
  Combo = 15,      // entry with a drop-down list
  Spin = 16,
  Text = 17,       // multi-line text
  Menu = 19,
  Item = 20,       // menu item
  Radio = 21,
  MenuBar = 22,
  Sheet = 24,      // tabbed sheet; its tabs are controls of type Tab with parent = sheet
  Tab = 25,
  Toolbar = 26,
  Progress = 32,
  DropList = 33,   // drop-down list without an entry
  Panel = 35,
  Ole = 36,        // an OLE control, hosted through the OLE hook (ole_hook.h)
  DropCombo = 40,
};

const char* control_type_name(ControlType t);

enum class Align : uint8_t { Left, Right, Center, Decimal };

// Actions the runtime carries out itself, without an event to the procedure.
enum class StdAction : uint8_t {
  None,
  PrintSetup,   // the printer set-up dialog
  Cut, Copy, Paste,  // on the focused entry
  Tile, Cascade, ArrangeIcons,  // child windows of the frame
  Close,        // closes the window (as its close box does)
  Help,         // help contents (nothing on this platform but a notice)
};

struct ControlSpec {
  ControlSpec() = default;
  // The usual start of a declaration: ControlSpec{ControlType::Button, kOk, "&OK"}.
  ControlSpec(ControlType t, int field = 0, std::string caption = {})
      : type(t), id(field), text(std::move(caption)) {}

  ControlType type = ControlType::String;
  int id = 0;           // field number; 0: numbered after the previous control
  std::string text;     // caption, prompt or button text; a String's fixed text
  Rect at;
  int parent = 0;       // the Tab, Group or Option the control sits in (0: the window)

  FieldRef use;         // use variable (entries, strings, checks, options, spins, lists)
  std::string picture;  // display picture of the use variable ("@s30", "@n-17.2")
  std::string value;    // radio: the value it puts in the option's use variable
                        // (blank: its number among the option's radios)

  bool required = false;   // entry may not be left blank when a checking button is pressed
  bool read_only = false;
  bool upper = false;      // entry turns typed text into upper case
  bool password = false;   // entry shows its text hidden (a password)
  bool hidden = false;
  bool disabled = false;
  bool is_default = false; // button pressed by Enter
  bool checks_required = false;  // button: refuses while a required entry is blank
  bool immediate = false;  // entry: NewSelection on every change of its text
  bool hscroll = false, vscroll = false;
  StdAction action = StdAction::None;  // button, toolbar button, menu item

  std::string icon;
  std::string tip;
  Font font;
  int32_t color = kNoColor;       // text colour
  int32_t background = kNoColor;  // fill colour

  // Lists, drop lists, combos: the rows and their format (list_format.h). The source
  // is the caller's and must outlive the window (or be replaced by property).
  RowSource* from = nullptr;
  std::string format;
  int drop = 10;        // drop lists: rows shown when dropped
  int use_column = 1;   // drop lists and combos: the field of the row copied into use

  int range_low = 0, range_high = 100, step = 1;  // spins and progress bars
  int line_width = 1;   // boxes, lines, ellipses: the border's width in pixels

  std::vector<int> alerts;  // alert keys (events.h key codes)
};

// A menu bar entry: a menu (with items) or an item. Items have field numbers like
// controls; choosing one is an Accepted event for it (or its StdAction).
struct MenuSpec {
  std::string text;     // "&File"; "-" alone is a separator
  int id = 0;           // item field number (0: numbered after the controls)
  std::string tip;
  StdAction action = StdAction::None;
  bool checked = false, disabled = false;
  std::string icon;
  std::vector<MenuSpec> items;  // non-empty: this is a menu
  bool is_separator() const { return text == "-"; }
};

enum class WindowKind : uint8_t {
  Plain,        // a window of its own (a dialog when modal)
  Application,  // the frame: child windows open inside it
  MdiChild,     // a child window inside the frame
};

// Colours of a window's menu bar and menus (Windows colour values; kNoColor keeps
// the front's own). Set at run time with Window::set_menu_style().
struct MenuStyle {
  int32_t bar = kNoColor;               // menu-bar background
  int32_t hot_item = kNoColor;          // menu-bar item under the mouse
  int32_t selected_item = kNoColor;     // menu-bar item whose menu is open
  int32_t selection_bar = kNoColor;     // highlighted item inside a menu
  int32_t selection_border = kNoColor;  // frame of that highlight
  int32_t text = kNoColor;              // menu texts
  bool is_default() const { return *this == MenuStyle{}; }
  friend bool operator==(const MenuStyle&, const MenuStyle&) = default;
};

struct WindowSpec {
  std::string caption;
  std::string icon;
  Rect at;              // 0 x and y: centred
  WindowKind kind = WindowKind::Plain;
  bool modal = false;
  bool hidden = false;     // never shown (a working window, such as one that only
                           // checks list formats on a list box of its own)
  bool frameless = false;  // no caption bar or border, above the others: a splash
  bool resizable = true;
  bool maximize_box = true;
  int timer = 0;        // hundredths of a second between Timer events; 0: none
  std::vector<int> status_widths;  // status bar sections (dialog units); empty: no status bar
  Font font;
  int32_t color = kNoColor, background = kNoColor;

  std::vector<MenuSpec> menubar;
  std::vector<ControlSpec> toolbar;
  std::vector<ControlSpec> controls;
  std::vector<int> alerts;  // window-wide alert keys
};

}  // namespace vel::ui
