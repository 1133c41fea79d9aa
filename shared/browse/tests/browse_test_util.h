// Helpers shared by the tests of field highlighting and keyboard navigation.
#pragma once
#include <utility>

#include "runtime/ui/window.h"

namespace vel::browse::testing {

// The next event the procedure sees as (event, field); (0, 0) when the window closed.
inline std::pair<int, int> next(ui::Window& w) {
  if (!w.accept()) return {0, 0};
  return {w.event(), w.field()};
}

// Lets the window's loop go idle once (the moment the highlighting checks what the
// procedure changed) by posting itself a private event and taking it.
constexpr int kNudge = ui::ev::User + 77;
inline bool idle_once(ui::Window& w) {
  w.post(kNudge);
  return next(w) == std::make_pair(kNudge, 0);
}

// The login-like window the tests tab through: server, user and password entries
// 100 by 12 units at x 60 (y 10, 30, 50; the password required), "&Connect"
// (default) and "&Cancel".
enum { kServer = 1, kUser, kPassword, kConnect, kCancel };
inline ui::WindowSpec login_spec() {
  ui::WindowSpec s;
  s.caption = "Prijava";
  s.at = {0, 0, 200, 100};
  for (int id : {kServer, kUser, kPassword}) {
    ui::ControlSpec e{ui::ControlType::Entry, id};
    e.at = {60, 10 + 20 * (id - kServer), 100, 12};
    e.required = id == kPassword;
    s.controls.push_back(e);
  }
  ui::ControlSpec connect{ui::ControlType::Button, kConnect, "&Connect"};
  connect.at = {40, 76, 55, 14};
  connect.is_default = true;
  ui::ControlSpec cancel{ui::ControlType::Button, kCancel, "&Cancel"};
  cancel.at = {105, 76, 55, 14};
  s.controls.push_back(connect);
  s.controls.push_back(cancel);
  return s;
}

}  // namespace vel::browse::testing
