/*
 * Decides how focus highlighting treats a control by its runtime type number, and which controls
 * want a touch keyboard. Numbers on the fixed list are never highlighted. A drop list can be
 * excluded by setting. List, drop list and drop combo get only a frame; every other type is fully
 * highlighted.
 */
#include "shared/browse/highlight_settings.h"

#include <algorithm>
#include <array>

namespace vel::browse {
namespace {

constexpr std::array kExcluded = {1,  2,  3,  4,  5,  6,  7,  9,  10, 13, 18, 19,  20,
                                  22, 24, 25, 32, 35, 37, 38, 39, 128, 270};

}  // namespace

// The fixed list is checked first, so any number on it is Never whatever the settings say.
HighlightKind highlight_kind(int runtime_type, const HighlightSettings& s) {
  if (std::find(kExcluded.begin(), kExcluded.end(), runtime_type) != kExcluded.end())
    return HighlightKind::Never;
  const int kDropList = static_cast<int>(ui::ControlType::DropList);
  if (runtime_type == kDropList && s.EXCLUDEDROPLIST) return HighlightKind::Never;
  if (runtime_type == static_cast<int>(ui::ControlType::List) || runtime_type == kDropList ||
      runtime_type == static_cast<int>(ui::ControlType::DropCombo))
    return HighlightKind::FrameOnly;
  return HighlightKind::Full;
}

HighlightKind highlight_kind(ui::ControlType type, const HighlightSettings& s) {
  return highlight_kind(static_cast<int>(type), s);
}

// True for exactly the five types that take typed text.
bool wants_touch_keyboard(ui::ControlType type) {
  switch (type) {
    case ui::ControlType::Entry: case ui::ControlType::Combo: case ui::ControlType::Spin:
    case ui::ControlType::Text: case ui::ControlType::DropCombo:
      return true;
    default:
      return false;
  }
}

}  // namespace vel::browse
