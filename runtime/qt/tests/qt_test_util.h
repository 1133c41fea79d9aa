// Helpers for tests that run the Qt front on the offscreen platform.
#pragma once
#include <QApplication>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "runtime/qt/units.h"

namespace vel::qt::testing {

// The one QApplication of the test program, on the offscreen platform.
inline QApplication* app() {
  static QApplication* a = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "velqt_tests";
    static char* argv[] = {name, nullptr};
    auto* made = new QApplication(argc, argv);
    QFont base("DejaVu Sans", 9);
    QApplication::setFont(base);
    init_units(base);
    return made;
  }();
  return a;
}

// Runs Qt's events until pred() holds or the time is up; returns pred().
inline bool pump_until(const std::function<bool()>& pred, int timeout_ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

// Where a test may leave files for a person to look at.
inline std::string out_dir() {
  const char* d = std::getenv("VEL_BINARY_DIR");
  return d ? d : ".";
}

}  // namespace vel::qt::testing
