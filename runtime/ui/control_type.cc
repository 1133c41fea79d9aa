/*
 * Gives each control type its upper-case keyword and merges a control's font over its window's.
 */
#include "runtime/ui/window_spec.h"

namespace vel::ui {

const char* control_type_name(ControlType t) {
  switch (t) {
    case ControlType::String: return "STRING";
    case ControlType::Image: return "IMAGE";
    case ControlType::Region: return "REGION";
    case ControlType::Line: return "LINE";
    case ControlType::Box: return "BOX";
    case ControlType::Ellipse: return "ELLIPSE";
    case ControlType::Entry: return "ENTRY";
    case ControlType::Button: return "BUTTON";
    case ControlType::Prompt: return "PROMPT";
    case ControlType::Option: return "OPTION";
    case ControlType::Check: return "CHECK";
    case ControlType::Group: return "GROUP";
    case ControlType::List: return "LIST";
    case ControlType::Combo: return "COMBO";
    case ControlType::Spin: return "SPIN";
    case ControlType::Text: return "TEXT";
    case ControlType::Menu: return "MENU";
    case ControlType::Item: return "ITEM";
    case ControlType::Radio: return "RADIO";
    case ControlType::MenuBar: return "MENUBAR";
    case ControlType::Sheet: return "SHEET";
    case ControlType::Tab: return "TAB";
    case ControlType::Toolbar: return "TOOLBAR";
    case ControlType::Progress: return "PROGRESS";
    case ControlType::DropList: return "DROPLIST";
    case ControlType::Panel: return "PANEL";
    case ControlType::DropCombo: return "DROPCOMBO";
    case ControlType::Ole: return "OLE";
  }
  // Reached for a value that matches no enumerator, such as an unchecked cast from an integer.
  return "UNKNOWN";
}

// A control's field overrides the window's only when set: a non-empty name, or a positive size,
// weight or charset. Italic and underline are OR-ed, so a control cannot turn off a window's
// italic; window Arial 10 italic plus control size 12 gives Arial 12 italic.
Font merge_fonts(const Font& window, const Font& control) {
  Font f = window;
  if (!control.name.empty()) f.name = control.name;
  if (control.size > 0) f.size = control.size;
  if (control.weight > 0) f.weight = control.weight;
  if (control.charset > 0) f.charset = control.charset;
  f.italic = window.italic || control.italic;
  f.underline = window.underline || control.underline;
  return f;
}

}  // namespace vel::ui
