// The electronic-banking export of one series of payment orders: the work of
// EXPORTVIR2HALCOM and EXPORTVIR2OFFICE once the file name is chosen.
//
// The orders of the series are read through VIRMANI (the calling thread's instance,
// opened here when the caller has not opened it, and closed again) in the order of
// VIR:PO_BROJU, ranged on the series and filtered by the list's query filter; each
// gives one line of the chosen layout (export_line.h) ending with CR LF, or none
// (OFFICE: an account without its second dash). The lines are Windows-1250 bytes.
//
// The file is written whole or not at all (whole_file.h): while anything can still
// fail, nothing is written under the file's name, and a file of that name keeps what
// it held. A series with no orders (or none passing the filter) gives an empty file.
//
// Where plain copying would write a wrong line, the export refuses instead: when any
// order's line is refused (an amount that does not fit, an account that does not
// make 18 digits, a reference number too long for its field) no file is written and
// the message lists every such order by series and ordinal, so that all can be
// corrected before the next try.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "modules/payorders/export_line.h"

namespace pendra {

struct ExportRequest {
  Layout layout = Layout::kHalcom;
  std::string path;            // the file chosen (EXP_DAT), relative to the working directory or absolute
  int16_t series = 0;          // SER:BROJ of the series
  std::string filter;          // the list's query filter (QUERYRESULT), "" for none
  int32_t export_day = 0;      // the day written into HALCOM lines; 0 for today
  // Called before each order with the count of orders read so far; false cancels
  // the export (nothing is written). May be empty.
  std::function<bool(int32_t)> keep_going;
};

enum class ExportCode {
  kOk,             // the file holds one line per exported order
  kNoFileName,     // an empty name: nothing touched
  kCancelled,      // keep_going said stop: nothing written
  kReadError,      // VIRMANI could not be opened or read (the driver's text in message)
  kRefusedOrders,  // some orders cannot be written correctly: nothing written
  kWriteError,     // the file could not be written: nothing under its name changed
};

struct ExportResult {
  ExportCode code = ExportCode::kOk;
  std::string message;  // for the user; every line of kRefusedOrders names one order
  int32_t lines = 0;    // lines written (kOk)
  int32_t skipped = 0;  // OFFICE: orders left out for an account without its second dash
};

ExportResult export_series(const ExportRequest& request);

}  // namespace pendra
