/*
 * C entry points for the window statements of program code. Each looks up the calling thread's
 * current window through `Window::current()` and forwards the call to it, or to the dialog
 * functions, turning null strings into empty ones on the way. On an OLE control the hosted object
 * gets the first try at property names and method calls; values it gives back travel on the
 * runtime's value stack.
 */
#include "runtime/ui/api.h"

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/stack.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/window.h"

using vel::ui::OleResult;
using vel::ui::Window;

namespace {
Window* win() { return Window::current(); }
// Null strings become empty, so callees never get a null pointer.
const char* str(const char* s) { return s ? s : ""; }
}  // namespace

extern "C" {
int32_t Vel$EVENT(void) { return win() ? win()->event() : 0; }
int32_t Vel$ACCEPTED(void) { return win() ? win()->accepted() : 0; }
int32_t Vel$FIELD(void) { return win() ? win()->field() : 0; }
int32_t Vel$KEYCODE(void) { return win() ? win()->keycode() : 0; }

int32_t Vel$POST(int32_t event, int32_t control, int32_t thread) {
  return vel::ui::post(event, control, thread) ? 1 : 0;
}

int32_t Vel$SetPropS(int32_t control, const char* property, int32_t index, const char* value) {
  vel::ui::Prop p;
  if (!win()) return 0;
  // An OLE control's object sees the name first; what it does not know is ours.
  if (vel::ui::OleControl* ole = win()->ole(control)) {
    const OleResult r = ole->set_property(str(property), str(value));
    // Unknown falls through to the runtime's own properties; Done answers 1, any other result 0.
    if (r != OleResult::Unknown) return r == OleResult::Done ? 1 : 0;
  }
  // A property name that does not parse is refused with 0.
  if (!vel::ui::parse_prop(str(property), &p)) return 0;
  return win()->set_prop(control, p, str(value), index) ? 1 : 0;
}

uint32_t Vel$GetPropS(int32_t control, const char* property, int32_t index, char* out,
                      uint32_t size) {
  vel::ui::Prop p;
  std::string v;
  vel::ui::OleControl* ole = win() ? win()->ole(control) : nullptr;
  const OleResult r = ole ? ole->get_property(str(property)) : OleResult::Unknown;
  // The OLE object leaves the value on the value stack, where it is popped.
  if (r != OleResult::Unknown) v = vel::pop_string();
  else if (win() && vel::ui::parse_prop(str(property), &p)) v = win()->prop(control, p, index);
  if (out && size > 0) {
    // The copy keeps room for the NUL: "Hello" into size 4 writes "Hel" and returns 5, so the
    // caller can retry with 6.
    const size_t n = std::min<size_t>(v.size(), size - 1);
    std::memcpy(out, v.data(), n);
    out[n] = '\0';
  }
  return static_cast<uint32_t>(v.size());
}

int32_t Vel$CallMethodS(int32_t control, const char* method, int32_t argc) {
  std::vector<std::string> args(argc > 0 ? static_cast<size_t>(argc) : 0);
  // Popped last to first, so `args[0]` is the first argument pushed; this happens even when the
  // control turns out not to be an OLE control. A negative `argc` pops nothing.
  for (size_t i = args.size(); i-- > 0;) args[i] = vel::pop_string();
  vel::ui::OleControl* ole = win() ? win()->ole(control) : nullptr;
  return ole && ole->call(str(method), args) == OleResult::Done ? 1 : 0;
}

void Vel$SELECT(int32_t control) { if (win()) win()->select(control); }
void Vel$DISPLAY(int32_t control) { if (win()) win()->display(control); }
int32_t Vel$UPDATE(int32_t control) { return win() ? static_cast<int32_t>(win()->update(control)) : 0; }
void Vel$ENABLE(int32_t first, int32_t last) { if (win()) win()->enable(first, last); }
void Vel$DISABLE(int32_t first, int32_t last) { if (win()) win()->disable(first, last); }
void Vel$HIDE(int32_t first, int32_t last) { if (win()) win()->hide(first, last); }
void Vel$UNHIDE(int32_t first, int32_t last) { if (win()) win()->unhide(first, last); }
void Vel$ALERT(int32_t control, int32_t key) { if (win()) win()->set_alert(control, key); }
void Vel$PRESSKEY(int32_t key) { if (win()) win()->press_key(key); }
void Vel$FORWARDKEY(int32_t key) { if (win()) win()->forward_key(key); }

int32_t Vel$CREATE(int32_t control, int32_t type, int32_t parent) {
  // Note the order change: `create_control` takes type, parent, then the control number.
  return win() ? win()->create_control(static_cast<vel::ui::ControlType>(type), parent, control) : 0;
}
void Vel$DESTROY(int32_t first, int32_t last) { if (win()) win()->destroy_control(first, last); }
void Vel$SETPOSITION(int32_t control, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (win()) win()->set_position(control, x, y, width, height);
}

int32_t Vel$MessageBox(const char* text, const char* caption, int32_t icon, int32_t buttons,
                       int32_t default_button) {
  return vel::ui::message_box(str(text), str(caption), static_cast<vel::ui::Icon>(icon), buttons,
                              default_button);
}

int32_t Vel$MessageBoxS(const char* text, const char* caption, int32_t icon, const char* buttons,
                        int32_t default_button) {
  return vel::ui::message_box_texts(str(text), str(caption), static_cast<vel::ui::Icon>(icon),
                                    str(buttons), default_button);
}

int32_t Vel$POPUP(const char* menu, int32_t x, int32_t y) { return vel::ui::popup(str(menu), x, y); }
}
