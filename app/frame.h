// Main: the frame procedure. Runs on the program's first thread for the whole life of
// the program; it calls the login first and returns at once when it was cancelled.
#pragma once

namespace zok {

void Main();

}  // namespace zok
