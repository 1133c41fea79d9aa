// Main: the frame procedure. Runs on the program's first thread for the whole life of
// the program; it calls the login first and returns at once when it was cancelled.
//
// Its initialisation, in order: registers "Main" with the error manager; builds the
// program caption line and sets MSBASE to "ORDAACC"; calls the login (nothing more
// happens unless it completed); opens the connection (a picture window stands while
// the per-user table names are set and VUUM is opened, the first table that reaches
// the server); opens the frame with the caption "ZOK 1.1.10 - <company> (<year>)",
// its place restored from the per-user settings under "Main", its menu bar and the
// toolbar the browse windows share, and the menus coloured in the style "AUTO".
// Once open it starts the splash on a thread of its own.
//
// While open: every menu entry of a procedure starts that procedure on a new thread
// (a further instance each time); an entry whose procedure is not there yet shows
// message 30 ("procedure not available"); a toolbar button goes to the thread of the
// active child window (the frame keeps it when the active window is its own); the
// first choice in the frame closes the splash. Closing the frame (Exit, the close
// box) closes the other threads' windows first, then VUUM, and saves the place.
//
// The frame uses the program's managers (program.h): GlobalErrors for its messages
// and INIMgr for its place.
//
// A VUUM that cannot be opened has been reported by the file manager; the frame then
// does not open (nothing could be worked on without the connection) and Main returns.
#pragma once
#include <string>

namespace zok {

// Version shown in the caption.
inline constexpr const char* kVersion = "1.1.10";

void Main();

// The frame's caption once the login has completed (Windows-1250).
std::string frame_caption();

// The login Main calls: MSSQLLogin unless replaced (tests put a stand-in here that
// sets GLOBALRESPONSE and CON as the login would). Returns the one it replaces;
// null puts MSSQLLogin back.
using LoginProcedure = void (*)();
LoginProcedure set_login(LoginProcedure login);

}  // namespace zok
