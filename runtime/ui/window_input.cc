// User input to model changes and events: the one place where what the user did
// becomes what the procedure sees.
#include <algorithm>

#include "runtime/core/text.h"
#include "runtime/ui/window.h"

namespace vel::ui {
namespace {

bool has(const std::vector<int>& v, int k) { return std::find(v.begin(), v.end(), k) != v.end(); }

// ok tells the caller whether the key was a list move at all, since Top is also what other keys
// return.
ListMove move_for_key(int k, bool* ok) {
  *ok = true;
  switch (k) {
    case key::Up: return ListMove::LineUp;
    case key::Down: return ListMove::LineDown;
    case key::PgUp: return ListMove::PageUp;
    case key::PgDn: return ListMove::PageDown;
    case key::CtrlHome: case key::Home: return ListMove::Top;
    case key::CtrlEnd: case key::End: return ListMove::Bottom;
    default: *ok = false; return ListMove::Top;
  }
}

}  // namespace

// Applies one input from the front to the control model and queues the events the procedure will
// read from accept().
void Window::handle_input(Input& in) {
  using K = Input::Kind;
  Ctl* c = in.control ? find(in.control) : nullptr;
  // Input for a control that cannot take it now (disabled, hidden) is ignored.
  const bool usable = c && c->st.enabled && is_shown(*c);
  switch (in.kind) {
    case K::Focus:
      // Focus given to a control that cannot take it is refused; focus_dirty_ makes the front get
      // the window's focus back.
      if (usable) move_focus(in.control, true);
      else focus_dirty_ = true;
      break;

    case K::Text:
      if (!usable || c->st.read_only) break;
      // Entries with upper keep their text in upper case; touched records that the entry changed
      // since it got the focus.
      c->st.text = c->st.upper ? upper(in.text) : in.text;
      c->touched = true;
      touch(*c);
      // An immediate entry reports NewSelection on every change of its text.
      if (c->st.immediate) queue_event(ev::NewSelection, c->st.id);
      break;

    case K::Press: {
      if (!usable || c->st.read_only) break;
      if (c->st.type == ControlType::Check) {
        // The field being left is settled first; when leave_field() refuses, the press is dropped.
        if (!leave_field()) break;
        c->st.checked = !c->st.checked;
        touch(*c);
        update_one(*c);
        queue_event(ev::Accepted, c->st.id);
        break;
      }
      if (c->st.type == ControlType::Button && !leave_field()) break;
      if (c->st.type == ControlType::Button && find(focus_) && focus_ != c->st.id) {
        // the button takes the focus as a click gives it
        focus_ = c->st.id;
        focus_dirty_ = true;
      }
      // Instead of Accepted, the first shown required control whose use variable is cleared gets
      // the focus, and no event is queued for the press.
      if (c->st.type == ControlType::Button && c->checks_required) {
        for (Ctl& r : ctls_)
          if (r.st.required && is_shown(r) && r.use.address && is_cleared(r.use)) {
            select(r.st.id);
            return;
          }
      }
      queue_event(ev::Accepted, c->st.id);
      break;
    }

    case K::Choose: {
      if (!usable) break;
      const ControlType t = c->st.type;
      if (t == ControlType::Option || t == ControlType::Radio) {
        Ctl* opt = t == ControlType::Option ? c : find(c->st.parent);
        if (!opt) break;
        // Choosing on the option carries the radio's id in in.a; choosing a radio uses the radio
        // itself. Choosing the already chosen one queues nothing.
        const int radio = t == ControlType::Radio ? c->st.id : static_cast<int>(in.a);
        if (opt->st.selected == radio) break;
        opt->st.selected = radio;
        // Every radio of the option is rechecked so only the chosen one shows checked.
        for (Ctl& r : ctls_)
          if (r.st.type == ControlType::Radio && r.st.parent == opt->st.id) {
            r.st.checked = r.st.id == radio;
            touch(r);
          }
        touch(*opt);
        update_one(*opt);
        queue_event(ev::Accepted, opt->st.id);
      } else if (t == ControlType::Sheet) {
        if (c->st.selected == in.a) break;
        c->st.selected = in.a;
        touch(*c);
        queue_event(ev::NewSelection, c->st.id);
      } else if (c->list) {
        // st.selected is read back from the list, not taken from in.a.
        const int64_t before = c->list->selected();
        c->list->set_selected(in.a);
        c->st.selected = c->list->selected();
        touch(*c);
        // Drop lists and combos copy column 1 of the chosen row into their text and use variable
        // and report Accepted; each list reports NewSelection only when the row really changed.
        if (t == ControlType::DropList || t == ControlType::Combo || t == ControlType::DropCombo) {
          c->st.text = c->list->cell_text(c->st.selected, 1);
          update_one(*c);
          queue_event(ev::Accepted, c->st.id);
        }
        if (c->list->selected() != before) queue_event(ev::NewSelection, c->st.id);
      } else if (t == ControlType::Spin) {
        // With range 1..10, a choice of 15 gives progress 10 and text "10".
        c->st.progress = std::clamp<int64_t>(in.a, c->st.range_low, c->st.range_high);
        c->st.text = std::to_string(c->st.progress);
        touch(*c);
        update_one(*c);
        queue_event(ev::NewSelection, c->st.id);
      }
      break;
    }

    case K::Scroll: {
      if (!usable || !c->list) break;
      int e = 0;
      const int64_t before = c->list->selected();
      // A negative in.a is a thumb drag to row in.b; otherwise in.a is a ListMove, and move()
      // returns the event to report or 0.
      if (in.a < 0) {
        c->list->set_top(in.b);
        e = ev::ScrollDrag;
      } else {
        e = c->list->move(static_cast<ListMove>(in.a));
      }
      c->st.selected = c->list->selected();
      if (e) queue_event(e, c->st.id, c->list->top());
      if (c->list->selected() != before) queue_event(ev::NewSelection, c->st.id);
      break;
    }

    case K::ColumnWidth: {
      // A new width goes into the format, so the format text is rebuilt for the front and for
      // format property reads.
      if (!c || !c->list || in.a < 0) break;
      ListColumn* col = c->list->edit_format().column(in.column);
      if (!col || !col->resizable || col->width == in.a) break;
      col->width = static_cast<int>(in.a);
      c->list->format_edited();
      c->st.format = c->list->format_text();
      touch(*c);
      break;
    }

    case K::PageRows:
      if (c && c->list && in.a > 0 && in.a != c->list->page_rows()) c->list->set_page_rows(static_cast<int>(in.a));
      break;

    case K::Key: {
      const int k = static_cast<int>(in.a);
      keycode_ = k;
      key_state_ = k & key::ModifierMask;
      // Keys go to the named control, else to the focused one. An alert key of that control or of
      // the window becomes AlertKey and gets no runtime handling.
      const int target = in.control ? in.control : focus_;
      Ctl* t = find(target);
      if ((t && has(t->st.alerts, k)) || has(alerts_, k)) {
        queue_event(ev::AlertKey, t ? target : 0, k);  // a: the key, whatever follows
        break;
      }
      handle_key(t, k);
      break;
    }

    // Alert lists are not looked at here, so the key always gets the runtime's own handling.
    case K::ForwardKey: {
      const int k = static_cast<int>(in.a);
      keycode_ = k;
      key_state_ = k & key::ModifierMask;
      handle_key(find(in.control ? in.control : focus_), k);
      break;
    }

    case K::Mouse: {
      keycode_ = static_cast<int>(in.a);
      key_state_ = in.modifiers;
      // Mouse position and list hit are recorded even when the control is unusable. A left double
      // click on a list body is Accepted; other double clicks queue nothing; single clicks give
      // MouseDown with x and y.
      mouse_x_ = in.x;
      mouse_y_ = in.y;
      mouse_field_ = in.control;
      list_zone_ = in.zone;
      list_column_ = in.column;
      list_row_ = in.row;
      if (!usable) break;
      if (has(c->st.alerts, keycode_) || has(alerts_, keycode_)) {
        queue_event(ev::AlertKey, c->st.id, keycode_);
        break;
      }
      if (keycode_ == key::MouseLeft2 && c->st.type == ControlType::List && in.zone != Input::kZoneHeader) {
        queue_event(ev::Accepted, c->st.id);
      } else if (!(keycode_ == key::MouseLeft2 || keycode_ == key::MouseRight2 ||
                   keycode_ == key::MouseCenter2)) {
        queue_event(ev::MouseDown, c->st.id, in.x, in.y);
      }
      break;
    }

    case K::Header:
      if (!usable || !c->list) break;
      list_column_ = in.column;
      key_state_ = in.modifiers;
      queue_event(ev::HeaderPressed, c->st.id, in.column);
      break;

    case K::Close:
      queue_event(ev::CloseWindow, 0);
      break;
    case K::Size:
      // The window's size and place are stored before they are reported.
      at_.w = static_cast<int>(in.a);
      at_.h = static_cast<int>(in.b);
      queue_event(ev::Sized, 0, in.a, in.b);
      break;
    case K::Move:
      at_.x = static_cast<int>(in.a);
      at_.y = static_cast<int>(in.b);
      queue_event(ev::Moved, 0, in.a, in.b);
      break;
    case K::Activate:
      queue_event(in.a ? ev::GainFocus : ev::LoseFocus, 0);
      break;
  }
}

// The runtime's own handling of a key that is no alert key.
void Window::handle_key(Ctl* t, int k) {
  // Tab and Shift+Tab wrap round; with no control able to take the focus nothing moves.
  if (k == key::Tab || k == key::ShiftTab) {
    const int to = next_focus(focus_, k == key::Tab ? 1 : -1);
    if (to) move_focus(to, true);
    return;
  }
  // Esc asks to close; the procedure can refuse with cycle().
  if (k == key::Esc) {
    queue_event(ev::CloseWindow, 0);
    return;
  }
  // In a list, navigation keys move the selection, Enter presses the default button or accepts the
  // list, and a printable key from 0x20 to 0x7E without modifiers asks to locate a row; other keys
  // do nothing.
  if (t && t->list && t->st.type == ControlType::List) {
    bool is_move = false;
    ListMove m = move_for_key(k, &is_move);
    if (is_move) {
      const int64_t before = t->list->selected();
      if (int e = t->list->move(m)) queue_event(e, t->st.id, t->list->top());
      t->st.selected = t->list->selected();
      if (t->list->selected() != before) queue_event(ev::NewSelection, t->st.id);
      return;
    }
    if (k == key::Enter) {
      const int def = default_button();
      if (def) handle_press(def);
      else queue_event(ev::Accepted, t->st.id);
      return;
    }
    if ((k & key::ModifierMask) == 0 && k >= 0x20 && k < 0x7F) {
      queue_event(ev::Locate, t->st.id, k);
      return;
    }
    return;
  }
  if (k == key::Enter) {
    // A button with the focus is pressed by Enter, as if it were the default one.
    const int def = t && t->st.type == ControlType::Button ? t->st.id : default_button();
    if (def) {
      if (leave_field()) handle_press(def);
      return;
    }
    // With no button to press, Enter moves on as Tab does.
    const int to = next_focus(focus_, 1);
    if (to) move_focus(to, true);
  }
}

// The first enabled, shown default button in control order; 0 when none.
int Window::default_button() const {
  for (const Ctl& c : ctls_)
    if (c.st.type == ControlType::Button && c.st.is_default && c.st.enabled && is_shown(c)) return c.st.id;
  return 0;
}

// Keyboard presses take the same path as a click, including leave_field() and the required-entry
// check.
void Window::handle_press(int control) {
  Input in;
  in.kind = Input::Kind::Press;
  in.control = control;
  handle_input(in);
}

}  // namespace vel::ui
