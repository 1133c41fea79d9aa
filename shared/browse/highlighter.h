// The field highlighting of a window: the control that holds the focus shows a
// yellow background, bold text, a coloured frame around it and a grey "»" left of
// it, so that the user always sees where typing goes.
//
// Each time the focus moves (and when asked to refresh) the highlighter
//   1. restores the control it highlighted last: its text weight and background
//      come back and the frame and indicator are hidden;
//   2. lets the new control qualify: not read-only, showing, and of a type that
//      takes highlighting (highlight_settings.h); else it stops here;
//   3. saves the control's weight, background and place, then (CHANGECOLOR) makes
//      it bold (USEBOLDTEXT) on BACKGROUNDCOLOR, or BACKGROUNDCOLORREQUIRED for a
//      required field; lists and drop lists keep their look;
//   4. (DISPLAYBOX) shows a filled box behind the control, BOXSIZE larger on every
//      side: border BOXBORDERCOLOR and fill BOXFILLCOLOR, the *REQUIRED pair for a
//      required field;
//   5. (DISPLAYINDICATOR) shows INDICATORCHARACTER in INDICATORCOLOR,
//      INDICATOROFFSET left of the control, on its top line.
// The box and the indicator are two controls the highlighter makes in the window
// (hidden while nothing is highlighted) and keeps; if the procedure removes them,
// they are made again. The highlighting is also done again when the procedure moves,
// resizes, hides or disables the focused control, or makes it read-only or
// required: the highlighter checks before the window waits for input.
//
// When the control that gets the focus is a text field (wants_touch_keyboard) and
// the machine has touch input, the touch keyboard is brought up; if it cannot be
// started it stays off for this window.
//
// The highlighter is used on the window's own thread only.
#pragma once
#include <cstdint>

#include "runtime/ui/window.h"
#include "shared/browse/highlight_settings.h"

namespace vel::browse {

class Highlighter {
 public:
  Highlighter(ui::Window& w, HighlightSettings s = {});
  Highlighter(const Highlighter&) = delete;
  Highlighter& operator=(const Highlighter&) = delete;

  // The focus is on `control` now (a Selected event): the five steps.
  void selected(int control);
  // Highlights the focused control again from scratch (the window asks to refresh).
  void refresh();
  // Does it again if the focus or the focused control changed since (idle check).
  void check();
  // Puts the highlighted control's look back and hides the frame and indicator.
  void restore();
  // The window is going: forget it without touching it.
  void detach() { w_ = nullptr; }

  int highlighted() const { return focused_; }  // 0: none
  int box() const { return box_; }              // 0 until first needed
  int indicator() const { return sign_; }
  bool touch_keyboard_on() const { return osk_on_; }
  const HighlightSettings& settings() const { return s_; }

 private:
  // What the highlighting of a control depends on, to notice when it changes.
  struct Snapshot {
    int control = 0;
    ui::Rect at;
    bool shown = false, read_only = false, required = false;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
  };
  Snapshot snapshot(int control) const;
  void highlight(int control, bool gained);
  bool qualifies(int control) const;
  void recolour(int control, bool required);
  int ensure(int id, ui::ControlType type);
  void show_box(const ui::Rect& at, bool required);
  void show_indicator(const ui::Rect& at);
  void bring_touch_keyboard(int control);
  ui::Rect place_of(int control) const;

  ui::Window* w_;
  HighlightSettings s_;
  Snapshot seen_;          // the control last considered, qualifying or not
  int focused_ = 0;        // the control highlighted now
  bool recoloured_ = false;
  std::string saved_style_, saved_background_;
  int box_ = 0, sign_ = 0;
  bool osk_on_ = true;
};

}  // namespace vel::browse
