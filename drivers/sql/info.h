// Reading a database's capabilities at its first connection (SQLGetInfo, each read
// traced with its own text).
#pragma once
#include "drivers/sql/call.h"
#include "drivers/sql/database.h"

namespace vel::sql {

// Fills *caps from the connection. Items the driver cannot answer keep their
// defaults; the reads never fail the connection.
void read_capabilities(const CallContext& ctx, const Handles& h, Capabilities* caps);

}  // namespace vel::sql
