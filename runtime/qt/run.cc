#include "runtime/qt/run.h"

#include <QApplication>
#include <QFontDatabase>
#include <memory>

#include "runtime/qt/qt_front.h"
#include "runtime/qt/units.h"
#include "runtime/ui/program.h"

namespace vel::qt {
namespace {

// The Qt loop of a program: the application, the front, then Qt's own loop until the
// program's main code has returned.
ui::FrontLoop make_loop(int argc, char** argv) {
  return [argc, argv](const std::function<void()>& start) {
    static int s_argc;
    s_argc = argc;
    std::unique_ptr<QApplication> app;
    if (!QApplication::instance()) app = std::make_unique<QApplication>(s_argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QFont base("DejaVu Sans", 9);
    QApplication::setFont(base);
    init_units(base);
    auto front = std::make_unique<QtFront>();
    ui::set_front(front.get());
    start();
    QApplication::exec();
    ui::set_front(nullptr);
    // Calls queued by threads that are still closing go nowhere now.
    QCoreApplication::removePostedEvents(front.get());
    front.release()->deleteLater();
  };
}

}  // namespace

int run_program(int argc, char** argv, std::function<void()> main_code) {
  return ui::run_program(std::move(main_code), make_loop(argc, argv));
}

void install(int argc, char** argv) { ui::set_front_loop(make_loop(argc, argv)); }

}  // namespace vel::qt
