// Property names of windows and controls.
//
// Procedures read and write properties by number (Prop) or by name, the string form
// of Vel$SetPropS/Vel$GetPropS: "PROP:Text", "PROPLIST:Width", ... (case does not
// matter; the prefix may be left out). Every property value travels as text:
// numbers in decimal, flags as "1" and "" (any of "1", "true", "yes" sets a flag),
// colours as Windows colour values (0x00BBGGRR) in decimal, -1 for the default.
//
// Control 0 is the window itself: Text is its caption, Xpos..Height its place,
// Timer its timer, Status its status-bar sections (index: the section).
//
// Boxes, lines and ellipses: Color is the border's colour and Background (or Fill)
// the fill's.
//
// List-column properties (PROPLIST:) take the column number as index (1-based,
// across groups); PROPLIST:GroupHeader and GroupWidth take the group number.
#pragma once
#include <string_view>

namespace vel::ui {

enum class Prop : int {
  Text = 1,      // caption, prompt, button text; an entry's screen text (read)
  Use,           // the use variable's value as text
  Picture,
  Color,         // text colour
  Background,    // fill colour
  FontName,
  FontSize,
  FontStyle,     // weight (400 normal, 700 bold) plus kFontItalic, kFontUnderline
  Xpos, Ypos, Width, Height,
  Type,          // ControlType number (read only)
  Hide,          // "1": hidden
  Disable,       // "1": disabled
  ReadOnly,
  Req,           // required
  Tip,
  Icon,
  Default,       // button pressed by Enter
  Checked,       // check box, menu item
  ScreenText,    // what the control shows now (entries: possibly not yet updated)
  Selected,      // list/drop list: selected row (0 none); option: chosen radio's
                 // number; sheet: chosen tab's number
  Items,         // list/drop list: rows in the source (read only)
  Top,           // list: the first row shown
  PageRows,      // list: rows shown at once
  Format,        // list: the whole format string
  Timer,         // window: hundredths of a second between Timer events
  Status,        // window: status-bar section text (index: section)
  Thread,        // window: its runtime thread (read only)
  Touched,       // entry: changed by the user since its last Selected
  RangeLow, RangeHigh,  // spin, progress
  Progress,      // progress bar value
  MouseX, MouseY,       // window: mouse position of the last mouse event
  MouseDownField,       // window: control of the last mouse event
  ListZone,      // list: zone of the last mouse event (1 header, 2 rows, 0 elsewhere)
  ListColumn,    // list: column of the last mouse event or header press
  ListRow,       // list: row of the last mouse event
  KeyState,      // modifier bits (key::Shift, Ctrl, Alt) of the last key or click
  Alerts,        // alert keys, comma separated (set replaces them)
  Focus,         // window: the control that has the focus (read only)
  ColumnCount,   // list: columns (read only)
  GroupCount,    // list: groups (read only)
  Visible,       // "1" when the control shows now: it and its containers are not
                 // hidden and the tab it sits on is chosen (read only)
  Fill,          // boxes, ellipses: the fill colour (the same as Background)
  LineWidth,     // boxes, lines, ellipses: the border's width in pixels
  FontCharset,   // kept for the program; texts are Windows-1250 whatever it says
  TextWidth,     // the width and height of the control's text in its font, dialog
  TextHeight,    // units (metrics.h; read only)

  // --- list columns: index is the column (1-based) ---------------------------------
  ColWidth = 100,
  ColHeader,
  ColPicture,
  ColAlign,      // "L", "R", "C" or "D"
  ColResize,
  ColFieldNo,    // the field it shows (read only: computed from the format)
  ColFormat,     // the column's own format text
  ColGroup,      // number of the group it belongs to, 0 when none (read only)
  ColColor, ColIcon, ColStyle, ColTip,  // companion flags
  ColRightBorder,
  // --- list groups: index is the group (1-based) ------------------------------------
  GroupHeader = 150,
  GroupWidth,
  GroupFirst,    // its first column (read only)
  GroupColumns,  // how many columns it has (read only)
  // --- OLE controls -------------------------------------------------------------------
  Create = 31942,  // write: creates the control's object from a ProgID or {CLSID}
};

// PROP:FontStyle bits above the weight.
constexpr int kFontItalic = 0x1000;
constexpr int kFontUnderline = 0x2000;

// Name to property: "PROP:Text", "text", "PROPLIST:Width", ... False when unknown.
bool parse_prop(std::string_view name, Prop* out);
// The canonical name ("PROP:Text", "PROPLIST:Width").
std::string_view prop_name(Prop p);

}  // namespace vel::ui
