#include "runtime/qt/run.h"

#include <QApplication>
#include <QFontDatabase>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "runtime/qt/qt_front.h"
#include "runtime/qt/units.h"
#include "runtime/ui/program.h"

namespace vel::qt {
namespace {

bool set(const char* v) { return v && *v; }

// Qt ends the process (qFatal) when its platform cannot start, e.g. a display that
// is named but not there. While the application is being made, such an end becomes
// the program's own clear message and exit code instead of an abort.
QtMessageHandler g_previous = nullptr;
void fatal_to_exit(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (g_previous) g_previous(type, context, message);
    else std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return;
  }
  std::fprintf(stderr, "%s\n(%s)\n", kNoDisplayMessage, message.toLocal8Bit().constData());
  std::fflush(stderr);
  std::_Exit(kNoDisplayExitCode);
}

std::unique_ptr<QApplication> make_application(int* argc, char** argv) {
  g_previous = qInstallMessageHandler(fatal_to_exit);
  auto app = std::make_unique<QApplication>(*argc, argv);
  qInstallMessageHandler(g_previous);
  return app;
}

// The Qt loop of a program: the application, the front, then Qt's own loop until the
// program's main code has returned.
ui::FrontLoop make_loop(int argc, char** argv, DisplayUse use) {
  return [argc, argv, use](const std::function<void()>& start) {
    static int s_argc;
    s_argc = argc;
    std::unique_ptr<QApplication> app;
    if (!QApplication::instance()) {
      switch (choose_platform(use, std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                              std::getenv("WAYLAND_DISPLAY"))) {
        case Platform::NoDisplay:
          std::fprintf(stderr, "%s\n", kNoDisplayMessage);
          ui::request_end(kNoDisplayExitCode);  // the main code never starts
          return;
        case Platform::Offscreen:
          qputenv("QT_QPA_PLATFORM", "offscreen");
          break;
        case Platform::AsConfigured:
          break;
      }
      app = make_application(&s_argc, argv);
    }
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

Platform choose_platform(DisplayUse use, const char* qpa_platform, const char* display,
                         const char* wayland_display) {
  if (set(qpa_platform) || set(display) || set(wayland_display)) return Platform::AsConfigured;
  return use == DisplayUse::PrintOnly ? Platform::Offscreen : Platform::NoDisplay;
}

int run_program(int argc, char** argv, std::function<void()> main_code, DisplayUse use) {
  return ui::run_program(std::move(main_code), make_loop(argc, argv, use));
}

void install(int argc, char** argv, DisplayUse use) { ui::set_front_loop(make_loop(argc, argv, use)); }

}  // namespace vel::qt
