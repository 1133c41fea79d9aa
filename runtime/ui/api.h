// The window statements as program code calls them. Each acts on the innermost
// window of the calling runtime thread; with no window open they do nothing and
// return 0 (or an empty text).
#pragma once
#include <cstdint>

extern "C" {
int32_t Vel$EVENT(void);
int32_t Vel$ACCEPTED(void);
int32_t Vel$FIELD(void);
int32_t Vel$KEYCODE(void);
// POST(event, control, thread): thread 0 is the calling thread. Returns 1 when the
// thread exists.
int32_t Vel$POST(int32_t event, int32_t control, int32_t thread);
// Properties by name ("PROP:Text", "PROPLIST:Width", ...); index for list columns,
// groups and status sections. SetPropS returns 1 when the value was taken. On an
// OLE control the hosted object's properties come first (ole_hook.h).
int32_t Vel$SetPropS(int32_t control, const char* property, int32_t index, const char* value);
// Writes the value (NUL terminated, cut to size) and returns its full length.
uint32_t Vel$GetPropS(int32_t control, const char* property, int32_t index, char* out,
                      uint32_t size);
// A method of an OLE control's object: `argc` arguments popped from the value stack
// (pushed first to last); the result is left on the stack. Returns 1 when called,
// 0 when the control is not an OLE control or the object refused (nothing pushed
// then).
int32_t Vel$CallMethodS(int32_t control, const char* method, int32_t argc);
void Vel$SELECT(int32_t control);
void Vel$DISPLAY(int32_t control);
int32_t Vel$UPDATE(int32_t control);
void Vel$ENABLE(int32_t first, int32_t last);
void Vel$DISABLE(int32_t first, int32_t last);
void Vel$HIDE(int32_t first, int32_t last);
void Vel$UNHIDE(int32_t first, int32_t last);
void Vel$ALERT(int32_t control, int32_t key);
void Vel$PRESSKEY(int32_t key);
void Vel$FORWARDKEY(int32_t key);
// CREATE(control, type, parent): the new control's number (control 0: the next free
// one), 0 when refused; it comes hidden. DESTROY(first, last): removes them (last 0:
// just first) with what sits in them. SETPOSITION: INT32_MIN keeps a value.
int32_t Vel$CREATE(int32_t control, int32_t type, int32_t parent);
void Vel$DESTROY(int32_t first, int32_t last);
void Vel$SETPOSITION(int32_t control, int32_t x, int32_t y, int32_t width, int32_t height);
// MESSAGE(text, caption, icon, buttons, default): standard buttons as a bit mask
// (answers a bit), or own buttons as "|"-separated texts (answers their number).
int32_t Vel$MessageBox(const char* text, const char* caption, int32_t icon, int32_t buttons,
                       int32_t default_button);
int32_t Vel$MessageBoxS(const char* text, const char* caption, int32_t icon, const char* buttons,
                        int32_t default_button);
int32_t Vel$POPUP(const char* menu, int32_t x, int32_t y);
}
