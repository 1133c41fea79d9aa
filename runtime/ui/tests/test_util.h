// Helpers shared by the window-model tests.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/ui/row_source.h"
#include "runtime/ui/window.h"

namespace vel::ui::testing {

// The next event of a window as (event, field); (0, 0) when the window closed.
inline std::pair<int, int> next(Window& w) {
  if (!w.accept()) return {0, 0};
  return {w.event(), w.field()};
}

// Rows made up on demand: row r has field 1 = r, field 2 = "Row r", field 3 = r * 10
// (a colour), so any count of rows costs nothing until asked for. Counts the rows it
// was asked for.
class GeneratedRows : public RowSource {
 public:
  explicit GeneratedRows(int64_t n) : n_(n) {}
  int64_t count() override { return n_; }
  FieldRef field(int64_t row, int n) override {
    if (row < 1 || row > n_) return {};
    if (row != last_row_) {
      ++fetches;
      last_row_ = row;
    }
    switch (n) {
      case 1: num_ = static_cast<int32_t>(row); return {Type::Long, &num_, 4, 0};
      case 2:
        text_ = "Row " + std::to_string(row);
        text_.resize(20, ' ');
        return {Type::String, text_.data(), 20, 0};
      case 3: col_ = static_cast<int32_t>(row * 10); return {Type::Long, &col_, 4, 0};
      default: return {};
    }
  }
  int64_t fetches = 0;
  void set_count(int64_t n) { n_ = n; }

 private:
  int64_t n_;
  int64_t last_row_ = 0;
  int32_t num_ = 0, col_ = 0;
  std::string text_;
};

}  // namespace vel::ui::testing
