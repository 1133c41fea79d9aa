// uidemo: the frame runs on runtime thread 1 under the Qt front.
//
//   uidemo                 the frame; choose Demo in its menu
//   uidemo --open-all      the frame with the list and the form already open
//   uidemo --pdf FILE      writes the report to FILE and ends
//   uidemo --press ID      chooses a menu entry once the frame is open (102: preview)
//
// Without a display (no DISPLAY or WAYLAND_DISPLAY, no QT_QPA_PLATFORM) --pdf still
// works; the windows end with "No display: set DISPLAY or run under Xvfb", exit 2.
#include <cstdlib>
#include <cstring>
#include <string>

#include "examples/uidemo/demo.h"
#include "runtime/core/thread.h"
#include "runtime/qt/run.h"
#include "runtime/ui/program.h"

int main(int argc, char** argv) {
  bool open_all = false;
  std::string pdf;
  int press = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--open-all") == 0) open_all = true;
    if (std::strcmp(argv[i], "--pdf") == 0 && i + 1 < argc) pdf = argv[++i];
    if (std::strcmp(argv[i], "--press") == 0 && i + 1 < argc) press = std::atoi(argv[++i]);
  }
  // Writing the PDF needs no display: without one it runs on the offscreen platform.
  const auto use = pdf.empty() ? vel::qt::DisplayUse::Required : vel::qt::DisplayUse::PrintOnly;
  return vel::qt::run_program(argc, argv, [&] {
    if (!pdf.empty()) {
      const int rc = vel::ui::render_report(uidemo::customer_report(),
                                            {vel::ui::ReportOutput::Target::Pdf, pdf});
      if (rc) vel::ui::halt(rc, "");
      return;
    }
    uidemo::frame_main(open_all, press);
  }, use);
}
