// The delivered-quantities register: the quantities of the delivery-note items of a
// period and warehouse, summed per delivery note and by-product category (kg of
// categories 1, 2 and 3) by the server into the work table VUREK, listed and totalled.
//
// The work table is a session table of the connection ("#zzz_tmp_vurek"): it is made,
// filled, read and removed on the calling thread, whose tables reach one connection.
// Two registers on two threads each have their own table; when two threads meet on
// one pooled connection the second creation is refused and reported, never mixed.
//
// What a caller may rely on:
//   - Every function acts on the calling thread's VUREK and returns the runtime's
//     error number (0 success); on failure *message holds the text to show.
//   - fill_register() sends one INSERT ... SELECT; values never reach it unquoted.
//   - Sums are exact decimals (2 places), never floating point.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/decimal.h"

namespace zok {

// The warehouse of the register (CSTRING(4)), kept for the life of the program so
// that the period dialog shows the last value.
extern char MAGACIN[4];

// The server name the register gives its work table.
inline constexpr const char* kRegisterTable = "#zzz_tmp_vurek";

// Sets VUREK_DAT and makes VUREK on the server (not opened).
int make_register_table(std::string* message);

// Sets VUREK_DAT, makes VUREK on the server and opens it read/write, others denied
// writing (22h). On failure nothing is left open.
int create_register_table(std::string* message);

// Fills the open VUREK with the items of `warehouse` dated `from` to `to` (day numbers,
// both included). On failure *message is the driver's text, " #A " and the runtime's
// error text, as the register shows it.
int fill_register(int32_t from, int32_t to, std::string_view warehouse, std::string* message);

// Closes VUREK and removes it from the server (the session table is dropped).
int drop_register_table();

// The sums of one date (or, for the whole register, of the period).
struct RegisterTotals {
  int32_t date = 0;  // 0 for the whole register
  int notes = 0;     // rows (delivery notes) counted
  vel::Decimal k1, k2, k3;
};

// Walks the open VUREK in date order: the totals of each date, in date order, and the
// grand total last (date 0). *rc (when given) is 0, or the error that stopped the walk.
std::vector<RegisterTotals> register_totals(int* rc = nullptr);

// The text of the fill failure's message box.
std::string fill_failure_text(std::string_view driver_text, std::string_view runtime_text);

// The period dialog "ODREDI PERIOD": edits ODDATUMA, DODATUMA and MAGACIN in place;
// returns (and leaves in GLOBALRESPONSE) 1 completed or 2 cancelled.
int OdrediPeriodMag();

// The register's window, started by the frame on a thread of its own.
void BrowseVUREK();

// The register's printout. The class library has no report manager yet: it answers
// with message 30 ("procedure not available").
void IspisVUREK();

}  // namespace zok
