// Placeholder until the frame is written: the login, then nothing.
#include "app/frame.h"

#include "app/login.h"

namespace zok {

void Main() { MSSQLLogin(); }

}  // namespace zok
