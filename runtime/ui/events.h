// Event numbers and key codes of the window runtime.
//
// An event concerns either one control (field events, numbers below 0x200: FIELD()
// names the control) or the window as a whole (window events, 0x200 to 0x3FF: FIELD()
// is 0). Numbers from 0x400 on are the program's own private events (the frame's
// 1450 "move onto the desktop" is one); the runtime never generates them, it only
// carries them from POST to the accept loop.
#pragma once
#include <cstdint>

namespace vel::ui {

namespace ev {
// --- field events -------------------------------------------------------------------
constexpr int Accepted = 0x01;      // a field was completed: entry left after a change,
                                    // button or menu item pressed, check toggled, ...
constexpr int NewSelection = 0x02;  // list, drop list, sheet or spin: another row/tab/value
constexpr int ScrollUp = 0x03;      // list scrolled by one row (event a: the new top row)
constexpr int ScrollDown = 0x04;
constexpr int PageUp = 0x05;
constexpr int PageDown = 0x06;
constexpr int ScrollTop = 0x07;
constexpr int ScrollBottom = 0x08;
constexpr int ScrollDrag = 0x09;    // list thumb dragged (event a: the new top row)
constexpr int Locate = 0x0A;        // list: the user typed a character to locate a row
constexpr int MouseDown = 0x0B;     // event a, b: mouse position in the control (pixels)
constexpr int MouseUp = 0x0C;
constexpr int HeaderPressed = 0x0D; // list header clicked; event a: the column
constexpr int Selected = 0x101;     // the control got the focus
constexpr int AlertKey = 0x102;     // an alert key of the control was pressed (KEYCODE();
                                    // event a: the key itself)
constexpr int Rejected = 0x103;     // an entry's text does not fit its picture

// --- window events ------------------------------------------------------------------
constexpr int CloseWindow = 0x201;  // the user or the program asks the window to close
constexpr int CloseDown = 0x202;    // the program is ending: every window closes
constexpr int OpenWindow = 0x203;   // first event of every window
constexpr int Timer = 0x204;        // the window's timer has run out again
constexpr int LoseFocus = 0x205;    // the window stopped being the active one
constexpr int GainFocus = 0x206;
constexpr int Sized = 0x207;        // event a, b: new width and height (dialog units)
constexpr int Moved = 0x208;        // event a, b: new position (dialog units)
constexpr int Maximized = 0x209;
constexpr int Iconized = 0x20A;
constexpr int Restored = 0x20B;

// First number of the program's private events.
constexpr int User = 0x400;

inline bool is_field_event(int code) { return code > 0 && code < 0x200; }
}  // namespace ev

// Key codes: the key's base code plus modifier bits. KEYCODE() gives them, alert
// keys and PRESSKEY take them.
namespace key {
constexpr int Shift = 0x100;
constexpr int Ctrl = 0x200;
constexpr int Alt = 0x400;
constexpr int ModifierMask = Shift | Ctrl | Alt;

// Mouse buttons (single and double clicks) are keys too.
constexpr int MouseLeft = 0x01;
constexpr int MouseRight = 0x02;
constexpr int MouseCenter = 0x03;
constexpr int MouseLeft2 = 0x05;
constexpr int MouseRight2 = 0x06;
constexpr int MouseCenter2 = 0x07;
inline bool is_mouse(int code) { return (code & 0xFF) >= 1 && (code & 0xFF) <= 7; }

constexpr int Backspace = 0x08;
constexpr int Tab = 0x09;
constexpr int Enter = 0x0D;
constexpr int Esc = 0x1B;
constexpr int Space = 0x20;
constexpr int PgUp = 0x21;
constexpr int PgDn = 0x22;
constexpr int End = 0x23;
constexpr int Home = 0x24;
constexpr int Left = 0x25;
constexpr int Up = 0x26;
constexpr int Right = 0x27;
constexpr int Down = 0x28;
constexpr int Insert = 0x2D;
constexpr int Delete = 0x2E;
// Digits and letters are their upper-case ASCII codes ('0'..'9', 'A'..'Z').
constexpr int F1 = 0x70, F2 = 0x71, F3 = 0x72, F4 = 0x73, F5 = 0x74, F6 = 0x75, F7 = 0x76,
              F8 = 0x77, F9 = 0x78, F10 = 0x79, F11 = 0x7A, F12 = 0x7B;

constexpr int ShiftTab = Shift | Tab;
constexpr int CtrlH = Ctrl | 'H';
constexpr int CtrlHome = Ctrl | Home;
constexpr int CtrlEnd = Ctrl | End;
}  // namespace key

}  // namespace vel::ui
