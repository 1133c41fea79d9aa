// Use variables and the screen: DISPLAY, UPDATE, SELECT, and moving the focus.
#include <algorithm>

#include "runtime/core/text.h"
#include "runtime/ui/window.h"

namespace vel::ui {
namespace {

// Applies clip and then drops leading spaces, so a padded value such as "  12  " compares as "12"
// when matched.
std::string trimmed(std::string_view s) {
  s = clip(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return std::string(s);
}

// The controls whose typed text leave_field writes back; Text is among them but update_one applies
// no picture to it.
bool is_editable(ControlType t) {
  return t == ControlType::Entry || t == ControlType::Text || t == ControlType::Spin ||
         t == ControlType::Combo || t == ControlType::DropCombo;
}

}  // namespace

// The picture text is kept even when it fails to parse; has_picture is then false and the value is
// shown unformatted.
void Window::set_picture(Ctl& c, std::string_view pic) {
  c.st.picture = std::string(pic);
  c.has_picture = !pic.empty() && Picture::parse(pic, &c.picture);
}

// The use variable's value as the control shows it.
static std::string shown(const FieldRef& use, const Picture& pic, bool has_picture) {
  // Without a use variable the result is blank; without a usable picture the stored text is shown
  // as is.
  if (!use.address) return {};
  if (has_picture) return format(pic, use);
  return load_text(use);
}

// The number of a radio among its option's radios (1-based).
static int radio_ordinal(const std::vector<int>& radios, int id) {
  // Returns 0 for an id not among the radios; with radios {40,41,42}, id 41 gives 2.
  auto it = std::find(radios.begin(), radios.end(), id);
  return it == radios.end() ? 0 : static_cast<int>(it - radios.begin()) + 1;
}

// Copies the use variable into the control's state. A snapshot taken first lets the control be
// marked changed only when its state really differs, so redisplaying an unchanged value sends
// nothing to the screen.
void Window::display_one(Ctl& c) {
  ControlState before = c.st;
  const FieldRef& u = c.use;
  switch (c.st.type) {
    case ControlType::Entry: case ControlType::Spin: case ControlType::Combo:
    case ControlType::DropCombo:
      if (u.address) c.st.text = trimmed(shown(u, c.picture, c.has_picture));
      if (c.st.type == ControlType::Spin && u.address) c.st.progress = load_long(u);
      // Clears touched so text typed but not yet accepted is treated as replaced by the variable's
      // value.
      c.touched = false;
      break;
    case ControlType::Text:
      if (u.address) c.st.text = clipped(load_text(u));
      c.touched = false;
      break;
    case ControlType::String:
      if (u.address) c.st.text = clipped(shown(u, c.picture, c.has_picture));
      break;
    case ControlType::Check:
      if (u.address) c.st.checked = !is_cleared(u);
      break;
    case ControlType::Progress:
      if (u.address) c.st.progress = load_long(u);
      break;
    // Gathers the radios whose parent is this option, in control order, and matches each radio's
    // value (or its ordinal when blank) against the variable. If several match, the last one wins;
    // with no match selected stays 0 and every radio is unchecked.
    case ControlType::Option: {
      if (!u.address) break;
      std::vector<int> radios;
      for (const Ctl& r : ctls_)
        if (r.st.type == ControlType::Radio && r.st.parent == c.st.id) radios.push_back(r.st.id);
      const std::string val = trimmed(load_text(u));
      c.st.selected = 0;
      for (int id : radios) {
        const Ctl* r = find(id);
        std::string want = r->value.empty() ? std::to_string(radio_ordinal(radios, id)) : r->value;
        if (compare_text(trimmed(want), val) == 0) c.st.selected = id;
      }
      for (int id : radios) {
        Ctl* r = find(id);
        bool on = c.st.selected == id;
        if (r->st.checked != on) { r->st.checked = on; touch(*r); }
      }
      break;
    }
    // Searches at most the first 10000 rows for a row whose use_column field matches; the first
    // match is selected and shows column 1. With no match the selection becomes 0 and the text
    // blank.
    case ControlType::DropList: {
      if (!u.address || !c.list) break;
      const std::string val = trimmed(load_text(u));
      const int64_t n = std::min<int64_t>(c.list->count(), 10000);
      int64_t found = 0;
      for (int64_t r = 1; r <= n && !found; ++r)
        if (compare_text(trimmed(c.list->field_text(r, c.use_column)), val) == 0) found = r;
      c.list->set_selected(found);
      c.st.selected = found;
      c.st.text = found ? c.list->cell_text(found, 1) : std::string();
      break;
    }
    default:
      break;
  }
  if (!(before == c.st)) touch(c);
}

// Control 0 redisplays every control; an unknown number does nothing.
void Window::display(int control) {
  if (control == 0) {
    for (Ctl& c : ctls_) display_one(c);
    return;
  }
  if (Ctl* c = find(control)) display_one(*c);
}

// Copies the control's state back into its use variable and reports whether it fit. Controls
// without a use variable, or of types not handled here, always give Ok.
PictureStatus Window::update_one(Ctl& c) {
  const FieldRef& u = c.use;
  if (!u.address) return PictureStatus::Ok;
  switch (c.st.type) {
    case ControlType::Entry: case ControlType::Text: case ControlType::Spin:
    case ControlType::Combo: case ControlType::DropCombo: {
      // The picture's deformat decides the status, so a value that does not fit is refused. Text
      // controls skip the picture and store their raw text.
      if (c.has_picture && c.st.type != ControlType::Text)
        return deformat(c.picture, c.st.text, u);
      return store_text(u, c.st.text) ? PictureStatus::Ok : PictureStatus::FieldRejected;
    }
    case ControlType::Check:
      // A numeric variable gets 1 or 0, any other gets "1" or blank.
      if (is_numeric_type(u.type)) store_long(u, c.st.checked ? 1 : 0);
      else store_text(u, c.st.checked ? "1" : "");
      return PictureStatus::Ok;
    case ControlType::Option: {
      std::vector<int> radios;
      for (const Ctl& r : ctls_)
        if (r.st.type == ControlType::Radio && r.st.parent == c.st.id) radios.push_back(r.st.id);
      // selected holds a radio id; with no radio chosen the variable is left unchanged.
      const Ctl* r = find(static_cast<int>(c.st.selected));
      if (!r) return PictureStatus::Ok;
      std::string v = r->value.empty() ? std::to_string(radio_ordinal(radios, r->st.id)) : r->value;
      return store_text(u, v) ? PictureStatus::Ok : PictureStatus::FieldRejected;
    }
    case ControlType::DropList:
      if (c.list && c.st.selected > 0)
        return store_text(u, c.list->field_text(c.st.selected, c.use_column))
                   ? PictureStatus::Ok : PictureStatus::FieldRejected;
      return PictureStatus::Ok;
    default:
      return PictureStatus::Ok;
  }
}

// Control 0 writes back every entry, check, option and drop list. Their statuses are not
// collected, so this form always returns Ok even when a picture refuses a value.
PictureStatus Window::update(int control) {
  if (control == 0) {
    for (Ctl& c : ctls_)
      if (is_editable(c.st.type) || c.st.type == ControlType::Check ||
          c.st.type == ControlType::Option || c.st.type == ControlType::DropList)
        update_one(c);
    return PictureStatus::Ok;
  }
  Ctl* c = find(control);
  return c ? update_one(*c) : PictureStatus::Ok;
}

// Refreshes only String and Progress controls, which show a use variable but are never typed into,
// so a value the procedure changed appears without an explicit display.
void Window::follow_uses() {
  for (Ctl& c : ctls_)
    if ((c.st.type == ControlType::String || c.st.type == ControlType::Progress) && c.use.address)
      display_one(c);
}

void Window::select(int control) {
  Ctl* c = find(control);
  if (!c) return;
  // A control on another tab brings its tab forward.
  if (Ctl* tab = find(c->st.parent); tab && tab->st.type == ControlType::Tab)
    if (Ctl* sheet = find(tab->st.parent); sheet && sheet->st.selected != tab->st.id) {
      sheet->st.selected = tab->st.id;
      touch(*sheet);
    }
  // Unlike move_focus, the field being left is not completed first, so its typed text is neither
  // checked nor written back.
  if (!can_focus(*c)) return;
  focus_ = control;
  focus_dirty_ = true;
  c->touched = false;
  queue_event(ev::Selected, control);
}

// Completes the focused field before the focus leaves it: a changed entry updates
// its use variable and reports Accepted. False (focus stays) when its text does not
// fit the picture; Rejected is reported then.
bool Window::leave_field() {
  Ctl* c = find(focus_);
  // Nothing to complete, and the focus may leave, when no control has the focus, the field was not
  // typed into, or it does not take text.
  if (!c || !c->touched || !is_editable(c->st.type)) return true;
  if (update_one(*c) != PictureStatus::Ok) {
    queue_event(ev::Rejected, c->st.id);
    focus_dirty_ = true;
    return false;
  }
  c->touched = false;
  display_one(*c);  // shows the value as the picture writes it
  queue_event(ev::Accepted, c->st.id);
  return true;
}

// Moves the focus on request from the front. With report_accept false the field being left is not
// checked or written back. Moving to the control that already has the focus does nothing and
// reports no Selected.
void Window::move_focus(int to, bool report_accept) {
  if (to == focus_) return;
  if (report_accept && !leave_field()) return;
  Ctl* c = find(to);
  if (!c || !can_focus(*c)) {
    focus_dirty_ = true;  // the front put it somewhere it may not be: put it back
    return;
  }
  focus_ = to;
  focus_dirty_ = true;
  c->touched = false;
  queue_event(ev::Selected, to);
}

}  // namespace vel::ui
