/*
 * Carries out the focus highlighting on a window's controls. selected, refresh and check all lead
 * to highlight, which first undoes the last highlighting through restore and then recolours,
 * frames and marks the new control. The state kept between calls is focused_ with its saved style
 * and background strings, the reused box and indicator ids, and seen_, the snapshot that check
 * compares against. Every public entry returns at once after detach, since w_ is then null.
 */
#include "shared/browse/highlighter.h"

#include <algorithm>
#include <string>

#include "shared/browse/touch_input.h"
#include "shared/browse/touch_keyboard.h"

namespace vel::browse {
namespace {

constexpr int kBold = 700;

std::string num(int64_t v) { return std::to_string(v); }

}  // namespace

// osk_on_ reads s_ after it is moved in; this works because s_ is declared before osk_on_.
Highlighter::Highlighter(ui::Window& w, HighlightSettings s)
    : w_(&w), s_(std::move(s)), osk_on_(s_.ENABLEOSK != 0) {
  // CSTRING(3): two characters and the terminator.
  if (s_.INDICATORCHARACTER.size() > 2) s_.INDICATORCHARACTER.resize(2);
}

// Control 0, or an id with no control, gives a snapshot holding only the id, so a focus that stays
// on nothing compares equal and check does nothing.
Highlighter::Snapshot Highlighter::snapshot(int control) const {
  Snapshot snap;
  snap.control = control;
  const ui::ControlState* c = control ? w_->control(control) : nullptr;
  if (!c) return snap;
  snap.at = c->at;
  // Visibility and the enabled flag are folded into one field, so hiding or disabling the focused
  // control both change the snapshot and lead to a new highlighting.
  snap.shown = w_->prop(control, ui::Prop::Visible) == "1" && c->enabled;
  snap.read_only = c->read_only;
  snap.required = c->required;
  return snap;
}

void Highlighter::selected(int control) {
  if (!w_) return;
  highlight(control, true);
}

void Highlighter::refresh() {
  if (!w_) return;
  highlight(w_->focus(), false);
}

void Highlighter::check() {
  if (!w_) return;
  const int focus = w_->focus();
  const Snapshot now = snapshot(focus);
  // A box or indicator destroyed by the procedure counts as a change only for the parts the
  // settings turn on, and only while a control is highlighted.
  const bool gone = focused_ && ((s_.DISPLAYBOX && !w_->control(box_)) ||
                                 (s_.DISPLAYINDICATOR && !w_->control(sign_)));
  if (now == seen_ && !gone) return;
  // gained is true only when the focus moved to another control, so redrawing the same control
  // never brings the touch keyboard up again.
  highlight(focus, focus != seen_.control);
}

bool Highlighter::qualifies(int control) const {
  const ui::ControlState* c = w_->control(control);
  if (!c || c->read_only || !c->enabled) return false;
  if (w_->prop(control, ui::Prop::Visible) != "1") return false;
  return highlight_kind(c->type, s_) != HighlightKind::Never;
}

// Style and background are put back only when recolour ran; a framed-only list, or CHANGECOLOR
// off, leaves them untouched. Each control is looked up first because the procedure may have
// destroyed it.
void Highlighter::restore() {
  if (!w_) return;
  if (focused_ && recoloured_ && w_->control(focused_)) {
    w_->set_prop(focused_, ui::Prop::FontStyle, saved_style_);
    w_->set_prop(focused_, ui::Prop::Background, saved_background_);
  }
  if (box_ && w_->control(box_)) w_->hide(box_);
  if (sign_ && w_->control(sign_)) w_->hide(sign_);
  focused_ = 0;
  recoloured_ = false;
}

void Highlighter::highlight(int control, bool gained) {
  restore();                                   // 1
  // seen_ is taken before the qualification test, so a control that does not qualify is remembered
  // too and check does not retry it on every idle pass.
  seen_ = snapshot(control);
  if (!control || !qualifies(control)) return;  // 2
  const ui::ControlState* c = w_->control(control);
  const bool required = c->required;
  focused_ = control;                          // 3
  // Saved before any change, so restore brings back the control's own values, such as the server's
  // white background and italic style.
  saved_style_ = w_->prop(control, ui::Prop::FontStyle);
  saved_background_ = w_->prop(control, ui::Prop::Background);
  const ui::ControlType type = c->type;
  if (s_.CHANGECOLOR && highlight_kind(type, s_) == HighlightKind::Full) recolour(control, required);
  const ui::Rect at = place_of(control);
  if (s_.DISPLAYBOX) show_box(at, required);   // 4
  if (s_.DISPLAYINDICATOR) show_indicator(at);  // 5
  if (gained && wants_touch_keyboard(type)) bring_touch_keyboard(control);
}

void Highlighter::recolour(int control, bool required) {
  if (s_.USEBOLDTEXT) {
    // The weight changes; italic and underline stay as they were.
    const int64_t style = w_->prop_int(control, ui::Prop::FontStyle);
    // The weight sits in the low twelve bits of the style value, and the other bits pass through.
    // For example, italic at weight 0 becomes kFontItalic | 700.
    w_->set_prop(control, ui::Prop::FontStyle, num((style & ~int64_t{0xFFF}) | kBold));
  }
  w_->set_prop(control, ui::Prop::Background,
               num(required ? s_.BACKGROUNDCOLORREQUIRED : s_.BACKGROUNDCOLOR));
  recoloured_ = true;
}

// The control's place; a control declared without a size (the screen gives it a
// natural one) is taken as large as its text.
ui::Rect Highlighter::place_of(int control) const {
  ui::Rect at = w_->position(control);
  if (at.w <= 0 || at.h <= 0) {
    const ui::TextSize t = w_->text_size(control, w_->control(control)->text);
    // A control with no text still gets at least 8 units, so its frame stays visible.
    if (at.w <= 0) at.w = std::max(t.width, 8);
    if (at.h <= 0) at.h = std::max(t.height, 8);
  }
  return at;
}

// The box or indicator `id` when it still exists, else a new control of `type`.
int Highlighter::ensure(int id, ui::ControlType type) {
  // A stale id, or an id now held by a control of another type, is not reused; a new control is
  // made instead.
  if (id) {
    const ui::ControlState* c = w_->control(id);
    if (c && c->type == type) return id;
  }
  return w_->create_control(type);
}

void Highlighter::show_box(const ui::Rect& at, bool required) {
  box_ = ensure(box_, ui::ControlType::Box);
  // create_control gave no control, so nothing is shown this time.
  if (!box_) return;
  const int pad = s_.BOXSIZE;
  w_->set_prop(box_, ui::Prop::Color, num(required ? s_.BOXBORDERCOLORREQUIRED : s_.BOXBORDERCOLOR));
  w_->set_prop(box_, ui::Prop::Fill, num(required ? s_.BOXFILLCOLORREQUIRED : s_.BOXFILLCOLOR));
  // With the default pad of 2, the server at {60, 10, 100, 12} gets a box at {58, 8, 104, 16}.
  w_->set_position(box_, at.x - pad, at.y - pad, at.w + 2 * pad, at.h + 2 * pad);
  w_->unhide(box_);
}

void Highlighter::show_indicator(const ui::Rect& at) {
  sign_ = ensure(sign_, ui::ControlType::String);
  if (!sign_) return;
  w_->set_prop(sign_, ui::Prop::Text, s_.INDICATORCHARACTER);
  w_->set_prop(sign_, ui::Prop::Color, num(s_.INDICATORCOLOR));
  const ui::TextSize size = w_->text_size(sign_, s_.INDICATORCHARACTER);
  // The default offset of 8 puts the indicator for a control at x 60 at x 52, on the control's top
  // line, sized to its text.
  w_->set_position(sign_, at.x - s_.INDICATOROFFSET, at.y, size.width, size.height);
  w_->unhide(sign_);
}

void Highlighter::bring_touch_keyboard(int control) {
  if (!osk_on_ || !touch_input_present()) return;
  // After one failed start, osk_on_ stays false and later focus changes in this window do not try
  // again.
  if (show_touch_keyboard(s_.touch_keyboard_command) == KeyboardStart::Failed) osk_on_ = false;
}

}  // namespace vel::browse
