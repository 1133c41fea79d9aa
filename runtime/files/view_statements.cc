/*
 * Exports the view statements as C functions that take a view block. Each looks up the View behind
 * the block and forwards to the statement of the same name. A block that is not a view gets
 * kInvalidParameter, with the error state cleared and a message set, or 0 where the result is a
 * count or a handle. POSITION pushes its string result, or a null string on any failure.
 */
#include "runtime/files/view_statements.h"

#include <string>

#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "runtime/files/view.h"

namespace {

using vel::files::View;

// The view of a block, or null with 78 set.
View* view_of(Vel_VCBBLK* v) {
  View* view = View::of(v);
  if (!view) {
    // Clears first, so this is the only error left in the error state.
    vel::clear_error();
    vel::set_error(vel::kInvalidParameter, "not a view");
  }
  return view;
}

// A null pointer is taken as an empty position, whatever the length.
std::string_view text_of(const char* p, uint32_t n) { return p ? std::string_view(p, n) : ""; }

// Forwards a statement that takes no arguments; one instance exists for each member pointer used
// below.
template <int (View::*statement)()>
int32_t call(Vel_VCBBLK* v) {
  View* view = view_of(v);
  return view ? (view->*statement)() : vel::kInvalidParameter;
}

}  // namespace

extern "C" {

int32_t Vel$VIEW_OPEN(Vel_VCBBLK* v) { return call<&View::open>(v); }
int32_t Vel$VIEW_CLOSE(Vel_VCBBLK* v) { return call<&View::close>(v); }
int32_t Vel$VIEW_SET(Vel_VCBBLK* v) { return call<&View::set>(v); }
int32_t Vel$VIEW_NEXT(Vel_VCBBLK* v) { return call<&View::next>(v); }
int32_t Vel$VIEW_PREV(Vel_VCBBLK* v) { return call<&View::previous>(v); }
int32_t Vel$VIEW_PUT(Vel_VCBBLK* v) { return call<&View::put>(v); }
int32_t Vel$VIEW_DELETE(Vel_VCBBLK* v) { return call<&View::erase>(v); }

int32_t Vel$VIEW_SKIP(Vel_VCBBLK* v, int32_t count) {
  View* view = view_of(v);
  return view ? view->skip(count) : vel::kInvalidParameter;
}

int32_t Vel$VIEW_POSITION(Vel_VCBBLK* v) {
  View* view = view_of(v);
  if (!view) {
    vel::push_null();
    return vel::kInvalidParameter;
  }
  // View::position reports failure only through the error state, so the code is read from it
  // afterward to decide what to push.
  const std::string p = view->position();
  const int rc = vel::error_code();
  if (rc) vel::push_null();
  else vel::push_string(p);
  return rc;
}

int32_t Vel$VIEW_RESET(Vel_VCBBLK* v, const char* position, uint32_t length) {
  View* view = view_of(v);
  return view ? view->reset(text_of(position, length)) : vel::kInvalidParameter;
}

int32_t Vel$VIEW_REGET(Vel_VCBBLK* v, const char* position, uint32_t length) {
  View* view = view_of(v);
  return view ? view->reget(text_of(position, length)) : vel::kInvalidParameter;
}

int32_t Vel$VIEW_RECORDS(Vel_VCBBLK* v) {
  View* view = view_of(v);
  // A non-view block gives 0 here because the result is a count; the error stays in the error
  // state.
  return view ? view->records() : 0;
}

int32_t Vel$VIEW_SETFILTER(Vel_VCBBLK* v, const char* text) {
  View* view = view_of(v);
  // A null text is passed on as an empty string.
  return view ? view->set_filter(text ? text : "") : vel::kInvalidParameter;
}

int32_t Vel$VIEW_SETORDER(Vel_VCBBLK* v, const char* text) {
  View* view = view_of(v);
  return view ? view->set_order(text ? text : "") : vel::kInvalidParameter;
}

intptr_t Vel$VIEW_GETSTATE(Vel_VCBBLK* v) {
  View* view = view_of(v);
  // 0 stands for no state, the same result save_state gives on failure.
  return view ? view->save_state() : 0;
}

int32_t Vel$VIEW_RESTORESTATE(Vel_VCBBLK* v, intptr_t state) {
  View* view = view_of(v);
  return view ? view->restore_state(state) : vel::kInvalidParameter;
}

int32_t Vel$VIEW_FREESTATE(Vel_VCBBLK* v, intptr_t state) {
  View* view = view_of(v);
  return view ? view->free_state(state) : vel::kInvalidParameter;
}

}  // extern "C"
