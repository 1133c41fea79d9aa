// MSSQLLogin: the server login, a modal procedure without parameters. It leaves
// GLOBALRESPONSE at 1 (completed) when the user chose to connect and at 2 (cancelled)
// otherwise, and on completion MSBASE and the family's owner string CON are set.
//
// It is a window procedure of the class library (WINDOWMANAGER) named "MSSQLLogin":
// the window comes back where the user left it (per-user settings) and its messages
// go through the program's error manager (app/program.h). Cancel and the close box
// write nothing and leave MSBASE and CON as they were.
#pragma once
#include "runtime/ui/window_spec.h"

namespace zok {

void MSSQLLogin();

// The login window's controls, for tests and for the screen.
enum LoginControl {
  kLoginCaption = 1,   // PROGNAZ, the program caption line
  kLoginGroup,
  kLoginServerPrompt,
  kLoginServer,        // GLO:SERVER
  kLoginNamePrompt,
  kLoginName,          // GLO:NAME
  kLoginPasswordPrompt,
  kLoginPassword,      // GLO:PASSWORD, shown hidden
  kLoginConnect,
  kLoginCancel,
};

vel::ui::WindowSpec login_window_spec();

}  // namespace zok
