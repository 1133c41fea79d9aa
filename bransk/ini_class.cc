/*
 * Keeps the settings file's path under a mutex and passes reads and writes on to vel::get_ini and
 * vel::put_ini. Each call copies the path through file() first, so the lock is not held during any
 * file access. The window overloads turn a window's four position properties into one
 * "x,y,width,height" value under the entry "Position", and read it back. A failed write stores its
 * code in last_error_, which the argument-less UPDATE() reports.
 */
#include "bransk/ini_class.h"

#include <charconv>

#include "runtime/core/ini.h"
#include "runtime/ui/window.h"

namespace bransk {

namespace {

constexpr const char* kPlaceEntry = "Position";
constexpr vel::ui::Prop kPlaceProps[4] = {vel::ui::Prop::Xpos, vel::ui::Prop::Ypos,
                                          vel::ui::Prop::Width, vel::ui::Prop::Height};

// Accepts only text that from_chars reads to its very end as an int: "12" passes, while "12a", "
// 12" and "" fail.
bool whole_number(const std::string& text, int* out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && p == end && !text.empty();
}

}  // namespace

void INICLASS::INIT(std::string_view file) {
  std::lock_guard<std::mutex> lock(mu_);
  file_ = file;
  last_error_ = 0;
}

void INICLASS::KILL() {
  std::lock_guard<std::mutex> lock(mu_);
  file_.clear();
}

std::string INICLASS::file() const {
  std::lock_guard<std::mutex> lock(mu_);
  return file_;
}

std::string INICLASS::FETCH(std::string_view section, std::string_view entry,
                            std::string_view default_value) const {
  std::string f = file();
  // Before INIT or after KILL there is no path, so the default comes back without any file being
  // read.
  if (f.empty()) return std::string(default_value);
  return vel::get_ini(section, entry, default_value, f);
}

int INICLASS::UPDATE(std::string_view section, std::string_view entry, std::string_view value) {
  std::string f = file();
  int rc = vel::put_ini(section, entry, value, f);  // an empty name is refused with 45
  if (rc != 0) {
    std::lock_guard<std::mutex> lock(mu_);
    last_error_ = rc;
  }
  return rc;
}

bool INICLASS::FETCH(std::string_view procedure, vel::ui::Window& window) const {
  std::string text = FETCH(procedure, kPlaceEntry);
  int v[4];
  size_t from = 0;
  for (int i = 0; i < 4; ++i) {
    // The first three numbers each end at a comma and the fourth runs to the end of the text.
    // "10,20,300,200" gives 10, 20, 300, 200. In "1,2,3,4,5" the fourth piece is "4,5", which
    // fails whole_number.
    size_t comma = i < 3 ? text.find(',', from) : text.size();
    if (comma == std::string::npos || !whole_number(text.substr(from, comma - from), &v[i]))
      return false;
    from = comma + 1;
  }
  // A zero or negative width or height leaves the window where it was declared.
  if (v[2] <= 0 || v[3] <= 0) return false;
  return window.set_position(0, v[0], v[1], v[2], v[3]);
}

int INICLASS::UPDATE(std::string_view procedure, const vel::ui::Window& window) {
  std::string value;
  for (int i = 0; i < 4; ++i) {
    if (i) value += ',';
    // Written in kPlaceProps order (x, y, width, height), the same order FETCH reads the four
    // numbers back.
    value += std::to_string(window.prop_int(0, kPlaceProps[i]));
  }
  return UPDATE(procedure, kPlaceEntry, value);
}

int INICLASS::UPDATE() {
  std::lock_guard<std::mutex> lock(mu_);
  return last_error_;
}

}  // namespace bransk
