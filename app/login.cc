// Placeholder until the login is written: answers "cancelled".
#include "app/login.h"

#include "bransk/globals.h"

namespace zok {

void MSSQLLogin() { bransk::GLOBALRESPONSE() = bransk::kRequestCancelled; }

}  // namespace zok
