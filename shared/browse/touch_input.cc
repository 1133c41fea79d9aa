/*
 * Tells whether the machine has touch input, running a probe once and caching the answer under a
 * mutex. probe_touch_screen scans the event devices under a sys root and accepts either a udev
 * record marking a touch screen or capability bitmaps read with bitmap_has. default_probe also
 * counts the touch points the front reports. set_touch_probe swaps the probe and clears the cached
 * answer, so it must come before the touch_input_present call it should affect.
 */
#include "shared/browse/touch_input.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "runtime/ui/metrics.h"

namespace vel::browse {
namespace {

// Linux input event codes (linux/input-event-codes.h).
constexpr int kPropDirect = 0x01;
constexpr int kAbsX = 0x00, kAbsY = 0x01, kAbsMtX = 0x35, kAbsMtY = 0x36;
constexpr int kBtnTouch = 0x14a;

std::mutex g_mutex;
std::function<bool()> g_probe;
// Holds 0 or 1 once a probe has run; it is read and written only under g_mutex.
int g_answer = -1;  // -1: not asked yet

std::string read_line(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::string line;
  std::getline(in, line);
  return line;
}

bool udev_says_touch(const std::string& udev_root, const std::string& dev) {
  if (dev.empty()) return false;
  std::ifstream in(std::filesystem::path(udev_root) / ("c" + dev));
  std::string line;
  while (std::getline(in, line))
    if (line == "E:ID_INPUT_TOUCHSCREEN=1") return true;
  return false;
}

bool caps_say_touch(const std::filesystem::path& device) {
  // A device counts as a touch screen only when it has the direct-input property, BTN_TOUCH, and
  // both axes of either the single-touch pair or the multi-touch pair.
  if (!bitmap_has(read_line(device / "properties"), kPropDirect)) return false;
  const std::string keys = read_line(device / "capabilities" / "key");
  const std::string abs = read_line(device / "capabilities" / "abs");
  const bool single = bitmap_has(abs, kAbsX) && bitmap_has(abs, kAbsY);
  const bool multi = bitmap_has(abs, kAbsMtX) && bitmap_has(abs, kAbsMtY);
  return bitmap_has(keys, kBtnTouch) && (single || multi);
}

bool default_probe() {
  return ui::screen_info().max_touches > 0 || probe_touch_screen();
}

}  // namespace

bool bitmap_has(const std::string& bitmap, int bit) {
  if (bit < 0) return false;
  std::istringstream in(bitmap);
  std::vector<unsigned long long> words;
  std::string w;
  while (in >> w) {
    try {
      words.push_back(std::stoull(w, nullptr, 16));
    } catch (...) {
      return false;  // not a bitmap
    }
  }
  // Words come most significant first, so the word holding `bit` is counted from the end. For
  // example, bit 54 in "60000000000003" is in word 0 from the end (the only word), shifted right
  // by 54.
  const size_t from_end = static_cast<size_t>(bit / 64);
  if (from_end >= words.size()) return false;
  return (words[words.size() - 1 - from_end] >> (bit % 64)) & 1;
}

bool probe_touch_screen(const std::string& sys_root, const std::string& udev_root) {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::path(sys_root) / "class" / "input";
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    // rfind with position 0 is a prefix test: only entries named event* are looked at.
    if (entry.path().filename().string().rfind("event", 0) != 0) continue;
    if (udev_says_touch(udev_root, read_line(entry.path() / "dev"))) return true;
    if (caps_say_touch(entry.path() / "device")) return true;
  }
  return false;
}

bool touch_input_present() {
  std::lock_guard lock(g_mutex);
  // The probe runs while the lock is held, so callers that arrive first at the same time wait for
  // one probe instead of each running their own.
  if (g_answer < 0) g_answer = (g_probe ? g_probe() : default_probe()) ? 1 : 0;
  return g_answer == 1;
}

void set_touch_probe(std::function<bool()> probe) {
  std::lock_guard lock(g_mutex);
  g_probe = std::move(probe);
  g_answer = -1;
}

}  // namespace vel::browse
