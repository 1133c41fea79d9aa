/*
 * Exports one series by reading its orders through a view of VIRMANI, building each line in memory
 * and gathering every refusal, and writes the file with write_whole_file only when all orders were
 * read and none was refused. OrdersOpen ties the sharing of VIRMANI to collect's scope, so every
 * early return closes it when it was opened here.
 */
#include "modules/payorders/export_series.h"

#include <cstring>

#include "modules/payorders/whole_file.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"
#include "runtime/files/view.h"

namespace pendra {
namespace {

ExportResult result(ExportCode code, std::string message) {
  ExportResult r;
  r.code = code;
  r.message = std::move(message);
  return r;
}

ExportResult read_error(const char* what, int rc) {
  return result(ExportCode::kReadError, std::string("Greska pri citanju virmana (") + what + ", " +
                                            std::to_string(rc) + "): " + Vel$FILEERRORMSG());
}

// Shares VIRMANI for the export unless the caller has it open; closes what it opened.
class OrdersOpen {
 public:
  // A file the caller already has open counts as success but is not marked opened, so the
  // destructor leaves it open.
  OrdersOpen() {
    rc_ = bransk::VIRMANI.share(0x42);
    opened_ = rc_ == 0;
    if (rc_ == vel::kFileAlreadyOpen) rc_ = 0;
  }
  ~OrdersOpen() {
    if (opened_) bransk::VIRMANI.close();
  }
  OrdersOpen(const OrdersOpen&) = delete;
  OrdersOpen& operator=(const OrdersOpen&) = delete;
  int rc() const { return rc_; }

 private:
  int rc_ = 0;
  bool opened_ = false;
};

// Reads the series' orders into the file's bytes, or says why not.
ExportResult collect(const ExportRequest& req, std::string* bytes) {
  OrdersOpen open;
  if (open.rc() != 0) return read_error("OPEN", open.rc());
  bransk::VIRMANI.send("QUICKSCAN=on");
  const std::string series = std::to_string(req.series);
  vel::files::View orders("EXPORTVIR", bransk::VIRMANI);
  orders.order("VIR:BROJ, VIR:RB").range("VIR:BROJ", series, series);
  if (!req.filter.empty()) orders.filter(req.filter);
  if (const int rc = orders.open()) return read_error("OPEN", rc);
  if (const int rc = orders.set()) return read_error("SET", rc);

  // The day is fixed once, so every line of one export carries the same day even if the export
  // runs across midnight.
  const int32_t day = req.export_day != 0 ? req.export_day : vel::today();
  ExportResult out;
  std::string refusals;
  int32_t read = 0;
  int rc = 0;
  while (true) {
    // Checked before each read, so a cancel even after the last order still stops the export
    // before anything is written.
    if (req.keep_going && !req.keep_going(read)) return result(ExportCode::kCancelled, "Izvoz je prekinut.");
    if ((rc = orders.next()) != 0) break;
    ++read;
    const bransk::VirmaniRecord& order = bransk::VIRMANI.rec();
    const ExportLine line = build_line(req.layout, order, day);
    if (line.outcome == LineOutcome::kRefused) {
      // A refusal does not stop the loop, so the message can list every failing order.
      refusals += "Virman " + std::to_string(order.broj) + "/" + std::to_string(order.rb) + ": " + line.error + "\n";
    } else if (line.outcome == LineOutcome::kSkipped) {
      ++out.skipped;
    } else {
      bytes->append(line.text).append("\r\n");
      ++out.lines;
    }
  }
  // Only the end-of-range code ends reading normally; any other code from next is a read error.
  if (rc != vel::kRecordNotAvailable) return read_error("NEXT", rc);
  orders.close();
  if (!refusals.empty()) {
    // Drops the last newline so the message ends on its last order.
    refusals.pop_back();
    return result(ExportCode::kRefusedOrders, "Izvoz nije uradjen, ovi virmani ne mogu da se izvezu:\n" + refusals);
  }
  return out;
}

}  // namespace

ExportResult export_series(const ExportRequest& request) {
  if (vel::clip(std::string_view(request.path)).empty()) return result(ExportCode::kNoFileName, "Nije zadato ime datoteke.");
  std::string bytes;
  ExportResult out = collect(request, &bytes);
  // Any failure in collect returns before the write, leaving the named file as it was.
  if (out.code != ExportCode::kOk) return out;
  std::string error;
  if (!write_whole_file(request.path, bytes, &error)) return result(ExportCode::kWriteError, "Izvoz nije uradjen: " + error);
  out.message = std::string(layout_name(request.layout)) + ": izvezeno naloga " + std::to_string(out.lines) + ".";
  if (out.skipped > 0) out.message += " Izostavljeno (racun bez druge crtice): " + std::to_string(out.skipped) + ".";
  return out;
}

}  // namespace pendra
