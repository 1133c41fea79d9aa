// Reading and writing window and control properties.
#include <charconv>
#include <cstdlib>

#include "runtime/core/text.h"
#include "runtime/ui/window.h"

namespace vel::ui {
namespace {

// Parses a whole number; leading spaces are skipped and the rest goes through clip. A blank value
// counts as 0 and succeeds, so " 42" gives 42, "" gives 0, and "42x" or an out-of-range number
// fails because from_chars must succeed and consume every character.
bool to_int(std::string_view v, int64_t* out) {
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  v = clip(v);
  if (v.empty()) { *out = 0; return true; }
  auto r = std::from_chars(v.data(), v.data() + v.size(), *out);
  return r.ec == std::errc() && r.ptr == v.data() + v.size();
}

// Only "1", "true" and "yes" (the words as compare_text matches them) count as set; "0", blank and
// any other text count as clear.
bool to_flag(std::string_view v) {
  v = clip(v);
  return v == "1" || compare_text(v, "true", true) == 0 || compare_text(v, "yes", true) == 0;
}

// Writes a flag back as "1" or blank, so to_flag(flag(b)) gives b again.
std::string flag(bool b) { return b ? "1" : ""; }

// Indexes "LRCD" by the enum's order (Left, Right, Center, Decimal), so Align::Center gives 'C';
// parse_align below is its inverse.
char align_letter(Align a) { return "LRCD"[static_cast<int>(a)]; }

// Accepts exactly one character after clip, taken through upper_char; anything longer, blank or
// another letter fails and leaves *a unchanged.
bool parse_align(std::string_view v, Align* a) {
  v = clip(v);
  if (v.size() != 1) return false;
  switch (upper_char(static_cast<uint8_t>(v[0]))) {
    case 'L': *a = Align::Left; return true;
    case 'R': *a = Align::Right; return true;
    case 'C': *a = Align::Center; return true;
    case 'D': *a = Align::Decimal; return true;
  }
  return false;
}

// Joins numbers with commas: {3,5,7} gives "3,5,7" and an empty vector gives "".
std::string join(const std::vector<int>& v) {
  std::string s;
  for (int k : v) s += (s.empty() ? "" : ",") + std::to_string(k);
  return s;
}

}  // namespace

// Rebinds the control's use variable and at once shows its current value; false only when no
// control has this number.
bool Window::set_use(int control, const FieldRef& use) {
  Ctl* c = find(control);
  if (!c) return false;
  c->use = use;
  display_one(*c);
  return true;
}

// Only controls that carry a list accept a row source; the selection is reset to 0 because the old
// row number has no meaning in the new rows.
bool Window::set_rows(int control, RowSource* rows) {
  Ctl* c = find(control);
  if (!c || !c->list) return false;
  c->list->set_source(rows);
  c->st.selected = 0;
  touch(*c);
  return true;
}

// A property that is blank or not a whole number reads as 0, so callers cannot tell "0" from a
// failed parse.
int64_t Window::prop_int(int control, Prop p, int index) const {
  int64_t v = 0;
  return to_int(prop(control, p, index), &v) ? v : 0;
}

// Control 0 stands for the window itself, any other number for a control. The value is parsed as a
// number once up front; numeric properties refuse text that fails to_int, while text properties
// ignore the parse. A blank value passes as the number 0.
bool Window::set_prop(int control, Prop p, std::string_view v, int index) {
  int64_t n = 0;
  const bool numeric = to_int(v, &n);
  if (control == 0) {
    switch (p) {
      case Prop::Text: caption_ = std::string(v); break;
      // Each position property moves just one coordinate: the others go to set_position as kKeep,
      // and its result is returned directly.
      case Prop::Xpos: case Prop::Ypos: case Prop::Width: case Prop::Height:
        if (!numeric) return false;
        return set_position(0, p == Prop::Xpos ? int(n) : kKeep, p == Prop::Ypos ? int(n) : kKeep,
                            p == Prop::Width ? int(n) : kKeep, p == Prop::Height ? int(n) : kKeep);
      // A new interval takes effect at once because the timer is restarted.
      case Prop::Timer:
        if (!numeric) return false;
        timer_ = int(n);
        restart_timer();
        return true;
      // Status sections are numbered from 1; an index below 1 writes section 1, and writing past
      // the end grows the list, so index 3 on an empty bar makes three sections with the first two
      // blank.
      case Prop::Status:
        if (index < 1) index = 1;
        if (index > int(status_.size())) status_.resize(index);
        status_[index - 1] = std::string(v);
        break;
      default: return false;
    }
    // Only the caption and status texts reach here; the position and timer cases return before the
    // header is marked for redrawing.
    header_dirty_ = true;
    return true;
  }
  Ctl* c = find(control);
  if (!c) return false;
  // Only an OLE control takes Create; the value goes to its create call and the answer is returned
  // without touching the control.
  if (p == Prop::Create) return c->ole && c->ole->create(v);
  ControlState& s = c->st;
  switch (p) {
    case Prop::Text: s.text = std::string(v); break;
    // Unlike Text, ScreenText marks the control as typed into, so leave_field will later write it
    // to the use variable and report Accepted.
    case Prop::ScreenText: s.text = std::string(v); c->touched = true; break;
    case Prop::Use:
      // Writes through to the use variable and then redisplays it, so the control shows the value
      // as stored (and as its picture formats it); it fails without a use variable or when
      // store_text refuses the text.
      if (!c->use.address || !store_text(c->use, v)) return false;
      display_one(*c);
      break;
    case Prop::Picture: set_picture(*c, v); display_one(*c); break;
    case Prop::Color: if (!numeric) return false; s.color = int32_t(n); break;
    case Prop::Background: case Prop::Fill:
      if (!numeric) return false;
      s.background = int32_t(n);
      break;
    case Prop::FontName: s.font.name = std::string(v); break;
    case Prop::FontSize: if (!numeric) return false; s.font.size = int(n); break;
    // The number packs weight and style: the low 12 bits are the weight and kFontItalic and
    // kFontUnderline are flag bits, so 700 | kFontItalic sets bold italic. Negative numbers are
    // refused.
    case Prop::FontStyle:
      if (!numeric || n < 0) return false;
      s.font.weight = int(n & 0xFFF);
      s.font.italic = n & kFontItalic;
      s.font.underline = n & kFontUnderline;
      break;
    case Prop::FontCharset: if (!numeric) return false; s.font.charset = int(n); break;
    case Prop::LineWidth: if (!numeric || n < 0) return false; s.line_width = int(n); break;
    case Prop::Xpos: if (!numeric) return false; s.at.x = int(n); break;
    case Prop::Ypos: if (!numeric) return false; s.at.y = int(n); break;
    case Prop::Width: if (!numeric) return false; s.at.w = int(n); break;
    case Prop::Height: if (!numeric) return false; s.at.h = int(n); break;
    // Hide and Disable are stored inverted as visible and enabled.
    case Prop::Hide: s.visible = !to_flag(v); break;
    case Prop::Disable: s.enabled = !to_flag(v); break;
    case Prop::ReadOnly: s.read_only = to_flag(v); break;
    case Prop::Req: s.required = to_flag(v); break;
    case Prop::Tip: s.tip = std::string(v); break;
    case Prop::Icon: s.icon = std::string(v); break;
    case Prop::Default: s.is_default = to_flag(v); break;
    case Prop::Checked: s.checked = to_flag(v); break;
    case Prop::RangeLow: if (!numeric) return false; s.range_low = int(n); break;
    case Prop::RangeHigh: if (!numeric) return false; s.range_high = int(n); break;
    case Prop::Progress: if (!numeric) return false; s.progress = n; break;
    // Takes a comma-separated list of key codes; the old list is cleared first, blank or zero
    // entries are skipped, so "5,,0,7" gives {5,7}, and a non-numeric entry makes the call fail.
    case Prop::Alerts: {
      s.alerts.clear();
      std::string_view rest = v;
      while (!rest.empty()) {
        size_t comma = rest.find(',');
        int64_t k = 0;
        if (!to_int(rest.substr(0, comma), &k)) return false;
        if (k) s.alerts.push_back(int(k));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      }
      break;
    }
    // For lists the requested row goes to the list model and the state keeps whatever selection
    // the model reports back. A drop list also shows column 1 of that row, or blank when n is 0 or
    // less.
    case Prop::Selected:
      if (!numeric) return false;
      if (c->list) {
        c->list->set_selected(n);
        s.selected = c->list->selected();
        if (s.type == ControlType::DropList) s.text = n > 0 ? c->list->cell_text(s.selected, 1) : "";
      } else if (s.type == ControlType::Option || s.type == ControlType::Sheet) {
        s.selected = n;
        if (s.type == ControlType::Option) update_one(*c), display_one(*c);
      } else {
        return false;
      }
      break;
    default:
      // Every other property is a list property; controls without a list, or values set_list_prop
      // refuses, make the call fail.
      if (!c->list || !set_list_prop(*c, p, v, index)) return false;
      break;
  }
  // Every successful control change ends here, so the control is marked as changed for the screen.
  touch(*c);
  return true;
}

// Changes the list's format through its model. Column and group edits go through edit_format and
// then format_edited. Afterwards the control state copies the model's format text and selection,
// so reading Format returns the rebuilt string.
bool Window::set_list_prop(Ctl& c, Prop p, std::string_view v, int index) {
  ListModel& l = *c.list;
  int64_t n = 0;
  const bool numeric = to_int(v, &n);
  if (p == Prop::Format) {
    if (!l.set_format(v)) return false;
  } else if (p == Prop::Top) {
    if (!numeric) return false;
    l.set_top(n);
  } else if (p == Prop::PageRows) {
    // A page must have at least one row.
    if (!numeric || n < 1) return false;
    l.set_page_rows(int(n));
  } else if (p == Prop::GroupHeader || p == Prop::GroupWidth) {
    // Group and column numbers come as index; group and column return null for a number they do
    // not have, and the call then fails.
    ListGroup* g = l.edit_format().group(index);
    if (!g) return false;
    if (p == Prop::GroupHeader) g->header = std::string(v);
    else if (numeric && n >= 0) g->width = int(n);
    else return false;
    l.format_edited();
  } else if (p == Prop::ColFormat) {
    if (!l.edit_format().set_column(index, v)) return false;
    l.format_edited();
  } else {
    ListColumn* col = l.edit_format().column(index);
    if (!col) return false;
    switch (p) {
      case Prop::ColWidth: if (!numeric || n < 0) return false; col->width = int(n); break;
      case Prop::ColHeader: col->header = std::string(v); break;
      case Prop::ColPicture: col->picture = std::string(clip(v)); break;
      case Prop::ColAlign: if (!parse_align(v, &col->align)) return false; break;
      case Prop::ColResize: col->resizable = to_flag(v); break;
      case Prop::ColColor: col->colors = to_flag(v); break;
      case Prop::ColIcon: col->icon = to_flag(v); break;
      case Prop::ColStyle: col->style = to_flag(v); break;
      case Prop::ColTip: col->tip = to_flag(v); break;
      case Prop::ColRightBorder: col->right_border = to_flag(v); break;
      default: return false;
    }
    l.format_edited();
  }
  c.st.format = l.format_text();
  c.st.selected = l.selected();
  return true;
}

// Reads a property as text, with control 0 again meaning the window. Unknown controls and
// properties that do not apply read as blank.
std::string Window::prop(int control, Prop p, int index) const {
  if (control == 0) {
    switch (p) {
      case Prop::Text: return caption_;
      case Prop::Xpos: return std::to_string(at_.x);
      case Prop::Ypos: return std::to_string(at_.y);
      case Prop::Width: return std::to_string(at_.w);
      case Prop::Height: return std::to_string(at_.h);
      case Prop::Timer: return std::to_string(timer_);
      case Prop::Thread: return std::to_string(thread_);
      case Prop::Status:
        // Sections outside 1..size read as blank rather than failing.
        return index >= 1 && index <= int(status_.size()) ? status_[index - 1] : std::string();
      case Prop::MouseX: return std::to_string(mouse_x_);
      case Prop::MouseY: return std::to_string(mouse_y_);
      case Prop::MouseDownField: return std::to_string(mouse_field_);
      case Prop::KeyState: return std::to_string(key_state_);
      case Prop::Focus: return std::to_string(focus_);
      case Prop::Alerts: return join(alerts_);
      default: return {};
    }
  }
  const Ctl* c = find(control);
  if (!c) return {};
  const ControlState& s = c->st;
  switch (p) {
    case Prop::Text: case Prop::ScreenText: return s.text;
    case Prop::Use: return c->use.address ? load_text(c->use) : std::string();
    case Prop::Picture: return s.picture;
    case Prop::Color: return std::to_string(s.color);
    case Prop::Background: case Prop::Fill: return std::to_string(s.background);
    case Prop::FontName: return s.font.name;
    case Prop::FontSize: return std::to_string(s.font.size);
    case Prop::FontStyle:
      return std::to_string(s.font.weight | (s.font.italic ? kFontItalic : 0) |
                            (s.font.underline ? kFontUnderline : 0));
    case Prop::FontCharset: return std::to_string(s.font.charset);
    case Prop::LineWidth: return std::to_string(s.line_width);
    // Visible reports whether the control is actually shown per is_shown, which can differ from
    // the Hide flag below.
    case Prop::Visible: return flag(is_shown(*c));
    case Prop::TextWidth: return std::to_string(text_size(control, s.text).width);
    case Prop::TextHeight: return std::to_string(text_size(control, s.text).height);
    case Prop::Xpos: return std::to_string(s.at.x);
    case Prop::Ypos: return std::to_string(s.at.y);
    case Prop::Width: return std::to_string(s.at.w);
    case Prop::Height: return std::to_string(s.at.h);
    case Prop::Type: return std::to_string(int(s.type));
    case Prop::Hide: return flag(!s.visible);
    case Prop::Disable: return flag(!s.enabled);
    case Prop::ReadOnly: return flag(s.read_only);
    case Prop::Req: return flag(s.required);
    case Prop::Tip: return s.tip;
    case Prop::Icon: return s.icon;
    case Prop::Default: return flag(s.is_default);
    case Prop::Checked: return flag(s.checked);
    case Prop::Selected: return std::to_string(s.selected);
    case Prop::Touched: return flag(c->touched);
    case Prop::RangeLow: return std::to_string(s.range_low);
    case Prop::RangeHigh: return std::to_string(s.range_high);
    case Prop::Progress: return std::to_string(s.progress);
    case Prop::Alerts: return join(s.alerts);
    // Zone and row describe the last mouse press, so they read 0 on any control other than the one
    // pressed (mouse_field_).
    case Prop::ListZone: return std::to_string(mouse_field_ == control ? list_zone_ : 0);
    case Prop::ListColumn: return std::to_string(list_column_);
    case Prop::ListRow: return std::to_string(mouse_field_ == control ? list_row_ : 0);
    default: return c->list ? list_prop(*c, p, index) : std::string();
  }
}

// Reads list properties; column and group properties take a 1-based index, and an index out of
// range reads as blank.
std::string Window::list_prop(const Ctl& c, Prop p, int index) const {
  const ListModel& l = *c.list;
  const ListFormat& f = l.format();
  switch (p) {
    case Prop::Items: return std::to_string(l.count());
    case Prop::Top: return std::to_string(l.top());
    case Prop::PageRows: return std::to_string(l.page_rows());
    case Prop::Format: return l.format_text();
    case Prop::ColumnCount: return std::to_string(f.columns().size());
    case Prop::GroupCount: return std::to_string(f.groups().size());
    case Prop::ColFormat: return f.column_format(index);
    default: break;
  }
  // This test relies on Prop's order: group properties sit from GroupHeader on, and column
  // properties must come before it to reach the column switch below.
  if (p >= Prop::GroupHeader) {
    if (index < 1 || index > int(f.groups().size())) return {};
    const ListGroup& g = f.groups()[index - 1];
    switch (p) {
      case Prop::GroupHeader: return g.header;
      case Prop::GroupWidth: return std::to_string(g.width);
      case Prop::GroupFirst: return std::to_string(g.first);
      case Prop::GroupColumns: return std::to_string(g.count);
      default: return {};
    }
  }
  if (index < 1 || index > int(f.columns().size())) return {};
  const ListColumn& col = f.columns()[index - 1];
  switch (p) {
    case Prop::ColWidth: return std::to_string(col.width);
    case Prop::ColHeader: return col.header;
    case Prop::ColPicture: return col.picture;
    case Prop::ColAlign: return std::string(1, align_letter(col.align));
    case Prop::ColResize: return flag(col.resizable);
    case Prop::ColFieldNo: return std::to_string(col.field);
    case Prop::ColGroup: return std::to_string(col.group);
    case Prop::ColColor: return flag(col.colors);
    case Prop::ColIcon: return flag(col.icon);
    case Prop::ColStyle: return flag(col.style);
    case Prop::ColTip: return flag(col.tip);
    case Prop::ColRightBorder: return flag(col.right_border);
    default: return {};
  }
}

}  // namespace vel::ui
