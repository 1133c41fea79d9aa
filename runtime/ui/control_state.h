// What a control is and shows at one moment: the model keeps one per control, and
// hands copies of changed ones to the front, which draws from them alone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/ui/window_spec.h"

namespace vel::ui {

struct ControlState {
  int id = 0;
  ControlType type = ControlType::String;
  int parent = 0;
  std::string text;    // caption; entries, texts, spins, combos: the text on the screen
  Rect at;
  Font font;
  int32_t color = kNoColor;       // text colour; boxes, lines, ellipses: the border's
  int32_t background = kNoColor;  // boxes and ellipses: the fill
  std::string icon, tip, picture;
  bool visible = true, enabled = true, read_only = false, required = false, upper = false;
  bool is_default = false, checked = false, immediate = false;
  int64_t selected = 0;  // list, drop list: row; option: radio's id; sheet: tab's id
  int64_t progress = 0;  // progress bar, spin: value
  int range_low = 0, range_high = 100, step = 1;
  int line_width = 1;    // boxes, lines, ellipses: border width in pixels
  std::string format;    // lists: the format string
  std::vector<int> alerts;
  StdAction action = StdAction::None;
  friend bool operator==(const ControlState&, const ControlState&) = default;
};

// Types that can hold the focus.
bool takes_focus(ControlType t);

}  // namespace vel::ui
