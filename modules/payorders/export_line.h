// One payment order as one line of an electronic-banking file, in either layout.
//
// "HALCOM": fixed positions, 183 characters, the last a carriage return (0x0D):
//    1 18  payee account, normalised (account.h); without its second dash the
//          first 18 characters of RACUNP, padded
//   19 35  P1        54 10  P3        64 1  "0"        65 25  blanks
//   90 36  S1       126  7  "00000 2"  133 2  characters 2-3 of SH's digits
//  135  2  blanks  137 11  whole dinars, "n011"  148 2  cents, "n02"
//  150  2  characters 1-2 of MO's digits   152 23  POZIVO
//  175  6  the export day as ddmmyy         181 2  "01"      183 1  CR
// Texts are cut to their width and padded on the right with blanks.
//
// "OFFICE": the same kind of fields, cut to their widths but not padded, so a short
// text moves the rest of the line left: account (18), P1 (35), P3 (20), one blank,
// 22 blanks, characters 1-3 of SH's digits, S1 (35), whole dinars "n_11", cents
// "n02", characters 1-2 of MO's digits, POZIVO (20), 9 blanks, "31". An order whose
// account has no second dash is left out (kSkipped).
//
// Texts are the record's Windows-1250 bytes as they are. A line is refused
// (kRefused, with the reason) rather than written wrong: an amount that is negative
// or too large for eleven digits of dinars, an account whose parts do not make 18
// digits, a reference number longer than its field.
#pragma once
#include <cstdint>
#include <string>

#include "bransk/payorder_tables.h"

namespace pendra {

enum class Layout { kHalcom, kOffice };

// "HALCOM" or "OFFICE".
const char* layout_name(Layout layout);

enum class LineOutcome { kLine, kSkipped, kRefused };

struct ExportLine {
  LineOutcome outcome = LineOutcome::kRefused;
  std::string text;   // kLine: the line without the file's line end
  std::string error;  // kRefused: why (no diacritics)
};

// `export_day` is the day number written into HALCOM lines (today when exporting).
ExportLine build_line(Layout layout, const bransk::VirmaniRecord& order, int32_t export_day);

}  // namespace pendra
