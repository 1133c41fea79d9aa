// How big texts are on the screen, and what the screen is like.
//
// Text sizes are in dialog units (window_spec.h), so a procedure can size a control
// or a list column to fit its contents (the column auto-size of the browses does).
// Two ways to answer:
//   - with a front: the front measures with the real font (its font metrics) on its
//     own thread; the calling runtime thread waits for the answer. Many texts in one
//     call cost one trip to the screen's thread, so measure a column's rows together.
//   - headless (tests, batch runs, or when the front has gone away while asked): an
//     approximation by the rule dialog units are defined by. An average character is
//     4 units wide and a line 8 units high in the base font (9 points); other sizes
//     scale with their point size, bold text is a tenth wider.
// Either way a text is measured as given (trailing blanks count; clip first if they
// should not), lines are split at "\n" ("\r\n" too), and the empty text is 0 wide and
// one line high.
//
// Screen facts (the desktop's work area, touch input, system colours) are published
// by the front when it starts and whenever the screens change; the model reads the
// last ones without waiting. Headless, they describe a 1024 x 768 desktop without
// touch input and the Windows default colours.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/window_spec.h"

namespace vel::ui {

struct TextSize {
  int width = 0, height = 0;  // dialog units
  friend bool operator==(const TextSize&, const TextSize&) = default;
};

// The base font's point size, which dialog units are measured in.
constexpr int kBaseFontSize = 9;

// The headless approximation described above.
TextSize approximate_text_size(const Font& font, std::string_view text);
// Through the front when there is one, else approximated. Texts are Windows-1250.
TextSize measure_text(const Font& font, std::string_view text);
std::vector<TextSize> measure_texts(const Font& font, const std::vector<std::string>& texts);

// Windows system colour numbers the program asks for (GetSysColor's numbering).
namespace syscolor {
constexpr int ActiveCaption = 2, Menu = 4, Window = 5, MenuText = 7, WindowText = 8,
              Highlight = 13, HighlightText = 14, ButtonFace = 15, GrayText = 17,
              MenuHighlight = 29, MenuBar = 30;
}

struct ScreenInfo {
  Rect desktop{0, 0, 585, 410};  // work area of the primary screen, dialog units
  int max_touches = 0;           // touch points of a touch screen; 0: no touch input
  bool themed = true;            // the desktop draws themed (not classic) controls
  // Windows colour values by syscolor number; kNoColor for numbers not listed there.
  int32_t colors[31] = {};
  ScreenInfo();
};

ScreenInfo screen_info();
// The system colour `index` (syscolor::), kNoColor when unknown.
int32_t system_color(int index);
// The front tells what it found; any thread.
void publish_screen_info(const ScreenInfo& info);
// Back to the headless facts (tests; the front when it ends).
void reset_screen_info();

}  // namespace vel::ui
