// Filling report pages.
//
// A procedure opens a report (PROPEN), sets its variables and prints bands one at a
// time (PRINT); the report lays them out down the page and turns pages by itself:
//
//     Report r(spec);
//     r.open();
//     for (each row) { load the row into the variables; r.print(kDetail); }
//     r.close();
//     render_report(r.take(), {ReportOutput::Target::Pdf, "out.pdf"});
//
// What a caller may rely on:
//   - A page holds: the form band (behind, at the margins), the page header at the
//     top margin, bands below it while they fit above the page footer, and the page
//     footer at the bottom margin. A band that does not fit starts a new page.
//   - Group headers print before the first detail and whenever a break variable has
//     changed since the previous detail; the footers of the groups that end print
//     first, innermost first, and see the break variables as they were for the
//     group that ends (the report puts back their old values while they print).
//   - Totals add the value of their use variable each time a detail band prints.
//   - Texts are drawn as their pictures write them, without surrounding blanks, and
//     aligned in their box.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "runtime/ui/report_page.h"
#include "runtime/ui/report_spec.h"

namespace vel::ui {

class Report {
 public:
  explicit Report(ReportSpec spec);
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // Starts a new document (any earlier one is dropped). Returns 0.
  int open();
  // Prints band `band` (index into spec().bands) with the current values. Returns 0,
  // or 78 (invalid parameter) for a band that is not a detail band or a report that
  // is not open.
  int print(int band);
  // Ends the document: the open groups' footers, the report footer, the last page's
  // footer. Returns 0 (78 when not open).
  int close();

  bool is_open() const { return open_; }
  int page() const { return static_cast<int>(doc_->pages.size()); }
  const ReportSpec& spec() const { return spec_; }
  const ReportDocument& document() const { return *doc_; }
  // The finished document, handed over (the report keeps an empty one).
  std::shared_ptr<ReportDocument> take();

 private:
  struct Accumulator;
  void new_page();
  void finish_page();
  void place(int band, int y);
  void put(int band);
  void check_breaks();
  void print_group_footers(int from_level);
  void print_group_headers(int from_level);
  void tally();
  void reset_totals(int band);
  std::string control_text(int band, size_t control);
  int content_bottom() const;
  int find_band(BandKind kind, int level = 0) const;

  ReportSpec spec_;
  std::shared_ptr<ReportDocument> doc_;
  bool open_ = false;
  bool started_ = false;  // the first detail has printed
  int y_ = 0;             // where the next band goes
  int width_ = 0, height_ = 0;
  std::vector<std::vector<Accumulator>> totals_;  // per band, per control
  struct Break {
    int level = 0;
    FieldRef on;
    std::string saved;  // the bytes of the variable for the current group
  };
  std::vector<Break> breaks_;  // outermost first
};

// Sends a finished document to its output through the front. Returns 0, or an
// error number: 80 (not supported) when there is no front to render it, else the
// front's error (with its text in the thread's error state).
int render_report(std::shared_ptr<const ReportDocument> doc, const ReportOutput& out);

}  // namespace vel::ui

extern "C" {
// PROPEN and PRINT as program code calls them.
int32_t Vel$propen(vel::ui::Report* report);
int32_t Vel$PRINTreport(vel::ui::Report* report, int32_t band);
int32_t Vel$prclose(vel::ui::Report* report);
}
