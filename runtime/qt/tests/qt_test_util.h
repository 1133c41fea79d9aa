// Helpers for tests that run the Qt front on the offscreen platform.
#pragma once
#include <QApplication>
#include <QWidget>
#include <stdlib.h>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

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

// A folder of one test's own, removed with all it holds when the test ends.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/velqt_test_XXXXXX";
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Screenshots are kept only when VEL_KEEP_SCREENSHOTS names a folder for them (made
// when missing); else "" and nothing is written.
inline std::string screenshot_dir() {
  const char* d = std::getenv("VEL_KEEP_SCREENSHOTS");
  if (!d || !*d) return {};
  std::error_code ec;
  std::filesystem::create_directories(d, ec);
  return d;
}

// Saves a widget's picture as name in the screenshot folder, when there is one.
inline void keep_screenshot(QWidget* w, const std::string& name) {
  const std::string dir = screenshot_dir();
  if (!dir.empty()) w->grab().save(QString::fromStdString(dir + "/" + name));
}

}  // namespace vel::qt::testing
