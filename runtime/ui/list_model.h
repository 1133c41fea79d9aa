// The state of one list box: its format, its row source, the rows shown and the
// selection, and the page of formatted rows that the screen draws.
//
// Only the rows of the page are read from the source (page() reads page_rows() rows
// from top()), so opening and scrolling a list costs the same over a million rows as
// over a hundred. Rows are 1-based; selected() is 0 when no row is selected.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/picture.h"
#include "runtime/ui/list_format.h"
#include "runtime/ui/row_source.h"

namespace vel::ui {

struct ListCell {
  std::string text;  // the value formatted with the column's picture (Windows-1250)
  int32_t fg = kNoColor, bg = kNoColor, selected_fg = kNoColor, selected_bg = kNoColor;
  int icon = 0;      // icon companion: index into the list's icon list (0: none)
  int style = 0;     // style companion
  std::string tip;   // tip companion
  friend bool operator==(const ListCell&, const ListCell&) = default;
};

struct ListPage {
  int control = 0;
  int64_t count = 0;     // rows in the source
  int64_t top = 1;       // the row shown first
  int64_t selected = 0;  // 0: none
  std::string format;    // the format the cells follow
  std::vector<std::vector<ListCell>> rows;  // rows top, top + 1, ... (one cell a column)
  friend bool operator==(const ListPage&, const ListPage&) = default;
};

enum class ListMove : uint8_t { LineUp, LineDown, PageUp, PageDown, Top, Bottom };

class ListModel {
 public:
  // False (format unchanged) when text does not parse.
  bool set_format(std::string_view text, std::string* error = nullptr);
  const ListFormat& format() const { return format_; }
  // After changing columns through edit_format(), call format_edited().
  ListFormat& edit_format() { return format_; }
  void format_edited();
  std::string format_text() const { return format_.print(); }

  void set_source(RowSource* src);
  RowSource* source() const { return source_; }
  int64_t count() const { return source_ ? source_->count() : 0; }

  int page_rows() const { return page_rows_; }
  void set_page_rows(int n) { page_rows_ = n < 1 ? 1 : n; clamp(); }
  // Reads every row (up to this many) into the page instead of one screenful: drop
  // lists, whose whole list is shown when dropped. 0: a screenful.
  void set_whole_list_limit(int n) { whole_limit_ = n; }

  int64_t top() const { return top_; }
  int64_t selected() const { return selected_; }
  // Selects a row (0: none), keeping it on the page. Rows past the end select the last.
  void set_selected(int64_t row);
  void set_top(int64_t row);
  // Moves the selection as the keys do. Returns the scroll event it amounts to
  // (ev::ScrollDown, ev::PageUp, ...) or 0 when nothing moved.
  int move(ListMove how);
  // Keeps top and selection inside the rows the source has now.
  void clamp();

  // The page the screen draws now.
  ListPage page(int control) const;
  // One row's cells; the text of one cell (column 1-based).
  std::vector<ListCell> row(int64_t r) const;
  std::string cell_text(int64_t r, int column) const;
  // The value of field n of row r as text (drop lists copy it into their use).
  std::string field_text(int64_t r, int n) const;

 private:
  void parse_pictures();

  ListFormat format_;
  std::vector<Picture> pictures_;
  std::vector<bool> has_picture_;
  RowSource* source_ = nullptr;
  int page_rows_ = 10;
  int whole_limit_ = 0;
  int64_t top_ = 1;
  int64_t selected_ = 0;
};

}  // namespace vel::ui
