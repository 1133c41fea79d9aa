// The look of the control that holds the focus, and which control types get it.
//
// The settings are declared in the order the highlighter has always taken them;
// their defaults are the values every window of this program passes, so a window
// that wants the usual look passes HighlightSettings{}. Colours are Windows colour
// values (0x00BBGGRR: red in the low byte), sizes dialog units.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/ui/window_spec.h"

namespace vel::browse {

struct HighlightSettings {
  uint8_t CHANGECOLOR = 1;                   // recolour the focused control
  int32_t BACKGROUNDCOLOR = 0x00FFFF;        // yellow
  uint8_t USEBOLDTEXT = 1;                   // its text bold (weight 700)
  uint8_t EXCLUDEDROPLIST = 0;               // 1: drop lists are never highlighted
  int32_t BACKGROUNDCOLORREQUIRED = 0x00FFFF;
  uint8_t DISPLAYBOX = 1;                    // a frame around the focused control
  int32_t BOXFILLCOLOR = 0x00FFFF;
  int32_t BOXBORDERCOLOR = 0;                // black
  int16_t BOXSIZE = 2;                       // added on every side
  int32_t BOXFILLCOLORREQUIRED = 0x0000FF;   // red: a required field
  int32_t BOXBORDERCOLORREQUIRED = 0;
  uint8_t DISPLAYINDICATOR = 1;              // a mark left of the focused control
  int32_t INDICATORCOLOR = 0x808080;         // grey
  std::string INDICATORCHARACTER = "\xBB";   // "»" in Windows-1250; at most 2 characters
  int16_t INDICATOROFFSET = 8;               // how far left of the control it stands

  // The touch keyboard (touch_keyboard.h): wanted at all, and the program that
  // shows it (a blank command: the default, see default_touch_keyboard_command()).
  uint8_t ENABLEOSK = 1;
  std::string touch_keyboard_command;
};

// How a control type takes the highlighting.
enum class HighlightKind : uint8_t {
  Never,         // texts, pictures, boxes, buttons, prompts, groups, menus, sheets, ...
  FrameOnly,     // lists and drop lists: framed, their colours and weight kept
  Full,          // entries and the rest: recoloured, bold and framed
};

// By the runtime's type numbers, which ControlType uses as they are. Excluded:
// 1 to 7, 9, 10, 13, 18, 19, 20, 22, 24, 25, 32, 35, 37, 38, 39, 128 and 270;
// framed only: 14, 33 and 40. EXCLUDEDROPLIST moves 33 to the excluded ones.
HighlightKind highlight_kind(ui::ControlType type, const HighlightSettings& s);
HighlightKind highlight_kind(int runtime_type, const HighlightSettings& s);

// Types that bring up the touch keyboard when they get the focus: 8, 15, 16, 17, 40
// (entry, combo, spin, text, drop combo).
bool wants_touch_keyboard(ui::ControlType type);

}  // namespace vel::browse
