// The driver's view entry: what operation 74 hands the runtime for views whose primary
// table uses this driver.
//
// A view whose tables all use this driver and one database is served by one SELECT
// (view_plan.h, view_cursor.h). Otherwise, and when the server cannot take the view
// (a filter, an order or a join with no SQL form), the entry writes why into the
// primary table's trace:
//   "Passing control to ISAM View Engine because the view spans multiple file drivers"
//   "Passing control to ISAM View Engine because the order \"<order>\" could not be
//    handled by the server"
//   "Passing control to ISAM View Engine because the filter \"<filter>\" could not be
//    handled by the server"   (likewise "the view spans multiple databases", "the joins")
// followed by a line saying what the server cannot take, and hands this and every
// later operation of the view to the runtime's generic view engine VIEWDRIVER2, with
// the untouched arguments. A new filter or order (property writes 31928 and 31974)
// may hand an open view over the same way.
//
// Operations served on the server: 25 OPEN, 7 CLOSE, 41 SET, 24 NEXT, 31 PREVIOUS,
// 49 SKIP, 80 BUFFER (rows per fetch from the first value), 30 PUT and 11 DELETE (of
// the primary table's row, through that table's own write path), 61 POSITION, 63
// RESET, 66 REGET (position strings of view_cursor.h), 71 and 72 properties (31928
// the filter, 31974 the order; others are kept and read back, by number, or by name
// when the number is 0), 18 and 19 HOLD, 36 RELEASE, 58 WATCH (the primary table's
// next row read is watched), 43, 81 and 83 (kept), 29 (nothing). Any other code is 80;
// for RECORDS (32) and saved states (98, 99, 102) the runtime then does the work
// itself, by walking and by replaying the view's last SET, RESET or read.
//
// Results are 0 or an error number (33 at the ends); a failure is also set with the
// runtime's error (Vel$seterror). When the primary table logs, every operation is
// traced with its duration and result. A processor fault or an exception inside an
// operation becomes 90.
#pragma once
#include <cstdint>

#include "drivers/common/drv.h"

namespace vel::sql {

intptr_t view_entry(int operation, Vel_VCBBLK* view, void* argument);

}  // namespace vel::sql
