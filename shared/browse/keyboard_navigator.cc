/*
 * Adds keyboard navigation to a window through alert keys. The constructor registers the per-type
 * keys that a control does not already have and records each (control, key) pair in mine_.
 * take_event acts only on those pairs: in an excluded control it forwards the key to the runtime,
 * elsewhere it moves the focus through move. release clears only the recorded pairs. The
 * next_stop_ pairs are read forward for Tab and backward for Shift+Tab.
 */
#include "shared/browse/keyboard_navigator.h"

#include <algorithm>

#include "runtime/ui/input.h"

namespace vel::browse {
namespace {

namespace key = ui::key;
using ui::ControlType;

bool has(const std::vector<int>& v, int k) { return std::find(v.begin(), v.end(), k) != v.end(); }

}  // namespace

// Types not listed get no keys, so those controls are left entirely to the runtime.
std::vector<int> KeyboardNavigator::keys_for(ControlType type) {
  switch (type) {
    case ControlType::Entry:
      return {key::Tab, key::ShiftTab, key::Enter, key::Up, key::Down};
    case ControlType::Check:
      return {key::Tab, key::ShiftTab, key::Enter, key::Left, key::Up, key::Right, key::Down};
    case ControlType::Button:
      return {key::Tab, key::ShiftTab, key::Left, key::Up, key::Right, key::Down};
    case ControlType::Combo: case ControlType::DropCombo: case ControlType::DropList:
    case ControlType::Spin: case ControlType::Radio:
      return {key::Tab, key::ShiftTab, key::Enter};
    case ControlType::Text: case ControlType::List: case ControlType::Sheet:
      return {key::Tab, key::ShiftTab};
    default:
      return {};
  }
}

// Only controls that exist at this point are covered; controls created later get no navigation
// keys.
KeyboardNavigator::KeyboardNavigator(ui::Window& w) : w_(&w) {
  for (int id : w.control_ids()) {
    const ui::ControlState* c = w.control(id);
    if (!c) continue;
    for (int k : keys_for(c->type)) {
      if (has(c->alerts, k)) continue;  // the procedure's own
      w.set_alert(id, k);
      mine_.emplace_back(id, k);
    }
  }
}

void KeyboardNavigator::release() {
  if (!w_) return;
  // Controls destroyed since registration are skipped.
  for (const auto& [control, k] : mine_)
    if (w_->control(control)) w_->clear_alerts(control, k);
  mine_.clear();
}

// Adding the same control twice leaves a single entry.
void KeyboardNavigator::exclude(int control) {
  if (!is_excluded(control)) excluded_.push_back(control);
}

void KeyboardNavigator::add_next_tab_stop(int control, int next) {
  for (auto& p : next_stop_)
    if (p.first == control) {
      p.second = next;
      return;
    }
  next_stop_.emplace_back(control, next);
}

bool KeyboardNavigator::is_mine(int control, int k) const {
  return std::find(mine_.begin(), mine_.end(), std::make_pair(control, k)) != mine_.end();
}

bool KeyboardNavigator::is_excluded(int control) const { return has(excluded_, control); }

bool KeyboardNavigator::can_take_focus(int control) const {
  const ui::ControlState* c = w_->control(control);
  return c && ui::takes_focus(c->type) && c->enabled && w_->prop(control, ui::Prop::Visible) == "1";
}

bool KeyboardNavigator::take_event(const Event& e) {
  if (!w_ || e.code != ui::ev::AlertKey) return false;
  const int k = static_cast<int>(e.a);
  // Alert keys that the procedure registered itself return false, so the procedure still receives
  // them.
  if (!is_mine(e.control, k)) return false;
  if (is_excluded(e.control)) {
    w_->forward_key(k);
    return true;
  }
  switch (k) {
    case key::ShiftTab: case key::Left: case key::Up: move(e.control, -1); break;
    default: move(e.control, 1); break;  // Tab, Right, Down, Enter
  }
  return true;
}

// Tab (step 1) or Shift+Tab (step -1) from `control`, through the listed tab stops
// when there is one for it.
void KeyboardNavigator::move(int control, int step) {
  int to = 0;
  // Every pair is scanned and the last match wins. With (1, 3) and (2, 3), Shift+Tab in 3 goes to
  // 2.
  for (const auto& [from, next] : next_stop_) {
    if (step > 0 && from == control) to = next;
    if (step < 0 && next == control) to = from;
  }
  // A pair that points back to the same control, or a target that is hidden or disabled, falls
  // through to the runtime's own Tab or Shift+Tab.
  if (to && to != control && can_take_focus(to)) {
    // As the user's own move: the field is completed before the focus leaves it.
    ui::input_focus(w_->id(), to);
    return;
  }
  w_->forward_key(step > 0 ? key::Tab : key::ShiftTab);
}

}  // namespace vel::browse
