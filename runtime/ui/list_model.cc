/*
 * Keeps one list box's format, selection and scroll position over a RowSource and formats the rows
 * shown. The format and its per-column pictures must stay in step: set_format and format_edited
 * both end in parse_pictures, which rebuilds pictures_ and has_picture_ with one entry per column,
 * indexed as row() reads them. Changes of source, selection, top and page size all end in clamp(),
 * which keeps top in range and the selected row on the page.
 */
#include "runtime/ui/list_model.h"

#include <algorithm>

#include "runtime/core/text.h"
#include "runtime/ui/events.h"

namespace vel::ui {

bool ListModel::set_format(std::string_view text, std::string* error) {
  ListFormat f;
  // Parsing into a temporary leaves format_ and the pictures as they were on failure.
  if (!ListFormat::parse(text, &f, error)) return false;
  format_ = std::move(f);
  parse_pictures();
  return true;
}

void ListModel::format_edited() {
  format_.assign_fields();
  parse_pictures();
}

void ListModel::parse_pictures() {
  const auto& cols = format_.columns();
  pictures_.assign(cols.size(), Picture());
  has_picture_.assign(cols.size(), false);
  for (size_t i = 0; i < cols.size(); ++i) {
    // A picture that does not parse shows the plain value rather than nothing.
    has_picture_[i] = !cols[i].picture.empty() && Picture::parse(cols[i].picture, &pictures_[i]);
  }
}

void ListModel::set_source(RowSource* src) {
  source_ = src;
  top_ = 1;
  selected_ = 0;
  clamp();
}

void ListModel::clamp() {
  const int64_t n = count();
  if (selected_ > n) selected_ = n;
  if (selected_ < 0) selected_ = 0;
  // Example: 25 rows, 10 a page: max_top is 16; with row 20 selected and top 5, top becomes 11 so
  // rows 11 to 20 show it.
  const int64_t max_top = std::max<int64_t>(1, n - page_rows_ + 1);
  top_ = std::clamp<int64_t>(top_, 1, max_top);
  if (selected_ > 0) {
    if (selected_ < top_) top_ = selected_;
    if (selected_ >= top_ + page_rows_) top_ = selected_ - page_rows_ + 1;
  }
}

void ListModel::set_selected(int64_t row) {
  const int64_t n = count();
  selected_ = row <= 0 ? 0 : std::min(row, n);
  clamp();
}

void ListModel::set_top(int64_t row) {
  top_ = row;
  const int64_t old_sel = selected_;
  clamp();
  // Scrolling with the thumb keeps the selection where it is; clamp() pulled the page
  // back to it, so undo that and keep the page the user asked for.
  if (old_sel > 0) {
    // With no selection clamp() had no row to pull the page to, so only this case is redone.
    const int64_t max_top = std::max<int64_t>(1, count() - page_rows_ + 1);
    top_ = std::clamp<int64_t>(row, 1, max_top);
  }
}

int ListModel::move(ListMove how) {
  const int64_t n = count();
  if (n == 0) return 0;
  const int64_t old_sel = selected_, old_top = top_;
  // With nothing selected, movement starts from the top row; a line key then selects that row,
  // since 0 is added.
  int64_t sel = selected_ == 0 ? top_ : selected_;
  int event = 0;
  switch (how) {
    case ListMove::LineUp: sel -= selected_ ? 1 : 0; event = ev::ScrollUp; break;
    case ListMove::LineDown: sel += selected_ ? 1 : 0; event = ev::ScrollDown; break;
    case ListMove::PageUp: sel -= page_rows_; top_ -= page_rows_; event = ev::PageUp; break;
    case ListMove::PageDown: sel += page_rows_; top_ += page_rows_; event = ev::PageDown; break;
    case ListMove::Top: sel = 1; top_ = 1; event = ev::ScrollTop; break;
    // top_ = n is pulled back by clamp() to the last full page.
    case ListMove::Bottom: sel = n; top_ = n; event = ev::ScrollBottom; break;
  }
  // The selection is held to existing rows; clamp() then brings top to it.
  selected_ = std::clamp<int64_t>(sel, 1, n);
  clamp();
  // Example: LineDown on the last row leaves it selected and the page still, so 0 is returned.
  return (selected_ != old_sel || top_ != old_top) ? event : 0;
}

std::vector<ListCell> ListModel::row(int64_t r) const {
  const auto& cols = format_.columns();
  std::vector<ListCell> cells(cols.size());
  // Without a source each column still gets an empty cell, keeping one cell a column.
  if (!source_) return cells;
  char buf[512];
  for (size_t i = 0; i < cols.size(); ++i) {
    const ListColumn& c = cols[i];
    ListCell& cell = cells[i];
    FieldRef f = source_->field(r, c.field);
    if (f.address) {
      // The picture is used only when its width fits the buffer; otherwise the value is shown as
      // plain text.
      if (has_picture_[i] && static_cast<size_t>(pictures_[i].width()) < sizeof buf) {
        size_t n = vel::format(pictures_[i], f, buf, sizeof buf);
        cell.text.assign(buf, n);
      } else {
        cell.text = load_text(f);
      }
    }
    // A companion field of 0, or one with no address, counts as 0.
    auto number = [&](int field) -> int64_t {
      if (!field) return 0;
      FieldRef g = source_->field(r, field);
      return g.address ? load_long(g) : 0;
    };
    if (c.colors) {
      cell.fg = static_cast<int32_t>(number(c.color_field));
      cell.bg = static_cast<int32_t>(number(c.color_field + 1));
      cell.selected_fg = static_cast<int32_t>(number(c.color_field + 2));
      cell.selected_bg = static_cast<int32_t>(number(c.color_field + 3));
    }
    cell.icon = static_cast<int>(number(c.icon_field));
    cell.style = static_cast<int>(number(c.style_field));
    if (c.tip_field) {
      FieldRef t = source_->field(r, c.tip_field);
      if (t.address) cell.tip = clipped(load_text(t));
    }
  }
  return cells;
}

std::string ListModel::cell_text(int64_t r, int column) const {
  // The whole row is formatted to get one cell.
  auto cells = row(r);
  if (column < 1 || column > static_cast<int>(cells.size())) return {};
  return cells[column - 1].text;
}

std::string ListModel::field_text(int64_t r, int n) const {
  if (!source_) return {};
  FieldRef f = source_->field(r, n);
  return f.address ? load_text(f) : std::string();
}

ListPage ListModel::page(int control) const {
  ListPage p;
  p.control = control;
  p.count = count();
  p.selected = selected_;
  p.format = format_.print();
  int64_t first = top_, rows = page_rows_;
  // A whole-list limit ignores the scroll position and reads from row 1. Otherwise, example: top
  // 21, 10 a page, 25 rows gives last 25 and rows 21 to 25.
  if (whole_limit_ > 0) {
    first = 1;
    rows = std::min<int64_t>(p.count, whole_limit_);
  }
  p.top = first;
  const int64_t last = std::min(p.count, first + rows - 1);
  for (int64_t r = first; r <= last; ++r) p.rows.push_back(row(r));
  return p;
}

}  // namespace vel::ui
