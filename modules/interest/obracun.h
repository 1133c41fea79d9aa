// OBRACUNKAM: the interest calculation of one calculation header.
//
// While it runs, the window "OBRAČUN KAMATE U TOKU..." is open on the calling thread.
//
// Precondition: the calling thread's KAMOBR record buffer holds the header. Its BROJ
// is what counts: the header is read again by it, so the stored row is what gets
// calculated, and the buffer holds it, with the new totals, afterwards. Effect:
//   - the kind's boundary rate rows (1 January 1910 and 31 December 2039, all rates 0)
//     are added to KSTOPE unless they exist; they stay;
//   - every KAMSTA row of the calculation is deleted ("DELETE FROM KAMSTA WHERE
//     BROJ=00012") and one row per piece that bears interest is added (pieces.h), so
//     a second run gives the same rows, not twice as many;
//   - the header's GLAVNICA (the base of the first row written, 0 without rows) and
//     KAMATA (the sum of the rows' interest) are written with a PUT.
// Tables that are not open are opened here (read/write, deny none) and closed at the
// end; tables the caller has open stay open. Amounts are doubles and are not rounded:
// rounding is the reports' business.
//
// Returns 0, or the runtime error number of the first operation that failed (the
// thread's error state and Vel$FILEERRORMSG say more). When the header is not found
// (33 or 35, as the driver reports it) nothing is written. After a later failure the
// rows written so far stay and the header keeps its old totals; running it again
// repairs both.
#pragma once
#include <cstdint>

#include "bransk/interest_tables.h"

namespace lorvik {

int OBRACUNKAM();

// The caption of the wait window (Windows-1250).
extern const char kWaitCaption[];

// The first and last dates of every kind's rate series.
int32_t first_boundary_date();  // 1 January 1910
int32_t last_boundary_date();   // 31 December 2039

}  // namespace lorvik
