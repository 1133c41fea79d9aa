// MSSQLLogin: the server login, a modal procedure without parameters. It leaves
// GLOBALRESPONSE at 1 (completed) when the user chose to connect and at 2 (cancelled)
// otherwise, and on completion the family's owner string CON is set.
#pragma once

namespace zok {

void MSSQLLogin();

}  // namespace zok
