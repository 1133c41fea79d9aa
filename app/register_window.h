// The register's windows: control numbers and window declarations, and the seam for
// the warehouse look-up of the sibling module, for the program and its tests.
//
// What a caller may rely on:
//   - The declarations are the windows OdrediPeriodMag and BrowseVUREK open; their
//     entries use the globals (ODDATUMA, DODATUMA, MAGACIN) and the calling thread's
//     record buffers.
//   - set_warehouse_lookup() replaces the look-up for the whole process (null: the
//     built-in one, which answers message 30 and "cancelled"); the look-up is called
//     with GLOBALREQUEST = select and MAGACINI's buffer holding the typed code, and
//     returns the response; on completion the chosen code is in MAGACINI's buffer.
#pragma once
#include <string>
#include <string_view>

#include "runtime/ui/window_spec.h"

namespace zok {

enum PeriodControl {
  kPeriodFromPrompt = 1, kPeriodFrom, kPeriodFromCalendar, kPeriodToPrompt, kPeriodTo,
  kPeriodToCalendar, kPeriodWarehousePrompt, kPeriodWarehouse, kPeriodLookup,
  kPeriodWarehouseName, kPeriodOk = 11, kPeriodCancel = 12,
};

enum RegisterControl {
  kRegisterList = 1, kRegisterSheet, kRegisterTab, kRegisterLocator, kRegisterTotals,
  kRegisterIspis = 6, kRegisterUpit = 7, kRegisterClose, kRegisterHelp,
};

// The progress window's controls.
enum ProgressControl { kProgressText = 1, kProgressBar, kProgressTime };

using WarehouseLookup = int (*)();
WarehouseLookup set_warehouse_lookup(WarehouseLookup lookup);

// A typed warehouse code as three digits with leading zeros ("7" -> "007"); blank
// stays blank; text that is not a number is kept as typed (the look-up decides).
std::string normalised_warehouse(std::string_view typed);

vel::ui::WindowSpec period_window_spec();
vel::ui::WindowSpec register_window_spec();
// The same with the locator entry and the totals line over the caller's variables.
vel::ui::WindowSpec register_window_spec_with(char (&locator)[12], char (&totals)[120]);
vel::ui::WindowSpec progress_window_spec();

}  // namespace zok
