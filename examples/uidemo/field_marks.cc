// The focused field marked the way the program's windows mark it: yellow background
// and bold text, a frame drawn around the control (red for a required field) and a
// grey "»" to its left, with Enter and the arrow keys moving between fields. A small
// stand-in, built only on the window runtime, to try what the real one needs of it.
#include "examples/uidemo/demo.h"

#include <algorithm>

namespace uidemo {

using namespace vel::ui;

namespace {
constexpr int32_t kYellow = 0x00FFFF, kRed = 0x0000FF, kBlack = 0, kGrey = 0x808080;
constexpr int kFrame = 2;       // dialog units around the control
constexpr int kSignOffset = 8;  // the indicator's distance to the left

bool never_marked(ControlType t) {
  switch (t) {
    case ControlType::Entry: case ControlType::List: case ControlType::Combo: case ControlType::Spin:
    case ControlType::Text: case ControlType::DropList: case ControlType::DropCombo: case ControlType::Check:
      return false;
    default:
      return true;
  }
}
bool framed_only(ControlType t) {
  return t == ControlType::List || t == ControlType::DropList || t == ControlType::DropCombo;
}
bool moves_on_keys(ControlType t) { return t == ControlType::Entry || t == ControlType::Check; }
}  // namespace

FieldMarks::FieldMarks(Window& w) {
  box_ = w.create_control(ControlType::Box);
  sign_ = w.create_control(ControlType::String);
  w.set_prop(box_, Prop::Color, std::to_string(kBlack));
  w.set_prop(sign_, Prop::Text, t("»"));
  w.set_prop(sign_, Prop::Color, std::to_string(kGrey));
  for (int id : w.control_ids()) {
    const ControlState* c = w.control(id);
    if (c && moves_on_keys(c->type))
      for (int k : {key::Enter, key::Up, key::Down}) w.set_alert(id, k);
  }
}

void FieldMarks::unmark(Window& w) {
  if (marked_ && w.control(marked_)) {
    w.set_prop(marked_, Prop::Background, saved_background_);
    w.set_prop(marked_, Prop::FontStyle, saved_style_);
  }
  marked_ = 0;
  w.hide(box_);
  w.hide(sign_);
}

void FieldMarks::mark(Window& w, int control) {
  unmark(w);
  const ControlState* c = w.control(control);
  if (!c || c->read_only || w.prop(control, Prop::Visible).empty() || never_marked(c->type)) return;
  const bool required = c->required;
  if (!framed_only(c->type)) {
    marked_ = control;
    saved_background_ = w.prop(control, Prop::Background);
    saved_style_ = w.prop(control, Prop::FontStyle);
    w.set_prop(control, Prop::Background, std::to_string(kYellow));
    w.set_prop(control, Prop::FontStyle, "700");
  }
  const Rect at = w.position(control);
  w.set_position(box_, at.x - kFrame, at.y - kFrame, at.w + 2 * kFrame, (at.h ? at.h : 12) + 2 * kFrame);
  w.set_prop(box_, Prop::Fill, std::to_string(required ? kRed : kYellow));
  w.set_position(sign_, at.x - kSignOffset, at.y, 6, 10);
  w.unhide(box_);
  w.unhide(sign_);
}

bool FieldMarks::take(Window& w) {
  if (w.event() == ev::Selected) {
    mark(w, w.field());
    return false;
  }
  if (w.event() != ev::AlertKey) return false;
  const ControlState* c = w.control(w.field());
  if (!c || !moves_on_keys(c->type)) return false;
  switch (w.keycode()) {
    case key::Up: w.forward_key(key::ShiftTab); return true;
    case key::Down: case key::Enter: w.forward_key(key::Tab); return true;
    default: return false;
  }
}

}  // namespace uidemo
