// The browse's page: which rows of the view are on screen, read one page at a time.
//
// rows_ holds the rows shown, plus one hidden row before them (above_) and one after
// them (below_) when the view has such rows: the list model then has somewhere to move
// to, so a key or the scroll bar at the edge of the page gives a scroll event, which
// reads the next page around the row the user went to.
#include <algorithm>

#include "bransk/browse_class.h"
#include "runtime/ui/events.h"
#include "runtime/ui/properties.h"

namespace bransk {

namespace ev = vel::ui::ev;
using From = VIEWMANAGER::From;
using Rows = std::vector<VIEWMANAGER::Row>;

int BROWSECLASS::visible_top() const { return above_ ? 1 : 0; }

int BROWSECLASS::ROWSSHOWN() const {
  return static_cast<int>(rows_.size()) - (above_ ? 1 : 0) - (below_ ? 1 : 0);
}

static int page_rows(vel::ui::Window& w, int control) {
  vel::ui::ListModel* m = w.list(control);
  return m ? m->page_rows() : 10;
}

// rows: in view order; `hidden_above` of them come before the first row shown.
void BROWSECLASS::show(Rows rows, int hidden_above, std::string_view select) {
  const int p = page_rows(*window_, control_);
  rows_ = std::move(rows);
  above_ = hidden_above > 0;
  if (hidden_above > 1) rows_.erase(rows_.begin(), rows_.begin() + (hidden_above - 1));
  const int shown = std::min<int>(p, static_cast<int>(rows_.size()) - visible_top());
  below_ = static_cast<int>(rows_.size()) > visible_top() + shown;
  if (below_) rows_.resize(visible_top() + shown + 1);
  int sel = -1;
  for (int i = 0; i < shown && !select.empty(); ++i)
    if (rows_[visible_top() + i].position == select) sel = i;
  if (sel < 0) sel = std::clamp(sel_offset_, 0, std::max(0, shown - 1));
  sel_offset_ = sel;
  refilled();
}

void BROWSECLASS::refilled() {
  vel::ui::ListModel* m = window_->list(control_);
  if (m) m->set_top(visible_top() + 1);
  const int64_t sel = ROWSSHOWN() > 0 ? visible_top() + sel_offset_ + 1 : 0;
  window_->set_prop(control_, vel::ui::Prop::Selected, std::to_string(sel));
  if (on_refill) on_refill();
}

// The page whose first row is at `top` (or the row beyond it when it is gone).
void BROWSECLASS::fill_from(std::string_view top, std::string_view select, int select_offset) {
  const int p = page_rows(*window_, control_);
  const std::string at(top);
  Rows fwd, back;
  auto keep = [this](std::string& out) { page_.capture(out); };
  if (view_->READ(From::At, at, p + 1, keep, &fwd) != 0 || fwd.empty()) {
    fill_bottom();
    return;
  }
  // Near the end the page is filled with the rows before: a page is always full when
  // the view has enough rows.
  const int wanted_back = std::max(0, p - static_cast<int>(fwd.size())) + 1;
  if (view_->READ(From::Before, at, wanted_back, keep, &back) != 0) back.clear();
  const int hidden = static_cast<int>(back.size()) == wanted_back ? 1 : 0;
  back.insert(back.end(), std::make_move_iterator(fwd.begin()), std::make_move_iterator(fwd.end()));
  sel_offset_ = select_offset;
  show(std::move(back), hidden, select);
}

void BROWSECLASS::fill_top() {
  Rows rows;
  view_->READ(From::Start, "", page_rows(*window_, control_) + 1, [this](std::string& o) { page_.capture(o); }, &rows);
  sel_offset_ = 0;
  show(std::move(rows), 0, "");
}

void BROWSECLASS::fill_bottom() {
  const int p = page_rows(*window_, control_);
  Rows rows;
  view_->READ(From::End, "", p + 1, [this](std::string& o) { page_.capture(o); }, &rows);
  const int hidden = static_cast<int>(rows.size()) > p ? 1 : 0;
  sel_offset_ = p;  // the last row shown
  show(std::move(rows), hidden, "");
}

void BROWSECLASS::page_down() {
  if (!below_) {  // the last page is on screen: the last row
    sel_offset_ = ROWSSHOWN() - 1;
    refilled();
    return;
  }
  const std::string top = rows_.back().position;
  fill_from(top, "", sel_offset_);
}

void BROWSECLASS::page_up() {
  if (!above_) {
    sel_offset_ = 0;
    refilled();
    return;
  }
  const int p = page_rows(*window_, control_);
  Rows back;
  view_->READ(From::Before, rows_[visible_top()].position, p, nullptr, &back);
  if (static_cast<int>(back.size()) < p) {
    const int keep = sel_offset_;
    fill_top();
    sel_offset_ = keep;
    refilled();
    return;
  }
  fill_from(back.front().position, "", sel_offset_);
}

// A key or the scroll bar moved the list model inside rows_: the page is read again
// around the new top when the top moved onto a hidden row.
void BROWSECLASS::after_move(int event) {
  vel::ui::ListModel* m = window_->list(control_);
  if (!m || rows_.empty()) return;
  switch (event) {
    case ev::PageDown: page_down(); return;
    case ev::PageUp: page_up(); return;
    case ev::ScrollTop: fill_top(); return;
    case ev::ScrollBottom: fill_bottom(); return;
    default: break;
  }
  const int64_t top = m->top(), sel = m->selected();
  if (top == visible_top() + 1) {  // moved within the page
    if (sel > 0) sel_offset_ = static_cast<int>(sel - 1 - visible_top());
    return;
  }
  const std::string top_pos = rows_[static_cast<size_t>(top - 1)].position;
  const std::string sel_pos = sel > 0 ? rows_[static_cast<size_t>(sel - 1)].position : "";
  fill_from(top_pos, sel_pos, static_cast<int>(std::max<int64_t>(0, sel - top)));
}

void BROWSECLASS::RESETFROMVIEW() {
  if (rows_.empty() || ROWSSHOWN() == 0) {
    fill_top();
    return;
  }
  const std::string top = rows_[visible_top()].position;
  const std::string sel = POSITION();
  fill_from(top, sel, sel_offset_);
}

void BROWSECLASS::SCROLL(vel::ui::ListMove how) {
  vel::ui::ListModel* m = window_->list(control_);
  if (!m) return;
  if (const int e = m->move(how)) after_move(e);
  refilled();  // the window's own record of the selection follows the model's
}

int64_t BROWSECLASS::SELECTED() const {
  return ROWSSHOWN() > 0 ? sel_offset_ + 1 : 0;
}

std::string BROWSECLASS::POSITION() const {
  if (ROWSSHOWN() == 0) return "";
  return rows_[static_cast<size_t>(visible_top() + sel_offset_)].position;
}

}  // namespace bransk
