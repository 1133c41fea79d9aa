/*
 * Drives a paged list over a VIEWMANAGER. INIT binds the window's list control to the captured
 * page. ADDFIELD and ADDSORTORDER register columns, tables and orders, and OPEN opens the view and
 * shows the first page. Each order text is split into components, and the first component names
 * the field that locators, the thumb step and its limits work on. TAKEEVENT sends list scrolling
 * to the page functions, thumb drags and locator keys to locate_condition, and Accepted on the
 * update buttons to ASK. ASK runs the update procedure through GLOBALREQUEST and GLOBALRESPONSE,
 * then rereads the page around the written row.
 */
#include "bransk/browse_class.h"

#include <algorithm>

#include "bransk/globals.h"
#include "runtime/core/text.h"
#include "runtime/ui/events.h"
#include "runtime/ui/input.h"
#include "runtime/ui/properties.h"

namespace bransk {

namespace ev = vel::ui::ev;

namespace {

// One component of an order text: its name, direction and case rule.
struct Component {
  std::string name;
  bool descending = false, no_case = false;
};

// Splits an order text at commas. Each part is clipped and stripped of leading spaces. A leading
// '-' makes it descending, and a '+' is dropped. UPPER(...) around a part sets no_case and keeps
// the inner name in its own case. Example: "-UPPER(NAZ:NAZIV1), NOTP:BROJ" gives {NAZ:NAZIV1,
// descending, no_case} then {NOTP:BROJ}. Parts that are empty or all spaces are skipped.
std::vector<Component> components(std::string_view order) {
  std::vector<Component> out;
  while (!order.empty()) {
    const size_t comma = order.find(',');
    std::string part(vel::clip(order.substr(0, comma)));
    // npos means this was the last part, and the empty view then ends the loop.
    order = comma == std::string_view::npos ? std::string_view() : order.substr(comma + 1);
    part.erase(0, part.find_first_not_of(' '));
    if (part.empty()) continue;
    Component c;
    if (part[0] == '-' || part[0] == '+') {
      c.descending = part[0] == '-';
      part.erase(0, 1);
    }
    const std::string up = vel::upper(part);
    // rfind at position 0 is a prefix test made on the upper-case copy, so "upper(" matches too.
    if (up.rfind("UPPER(", 0) == 0 && part.back() == ')') {
      c.no_case = true;
      part = part.substr(6, part.size() - 7);
    }
    c.name = part;
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

void BROWSECLASS::INIT(vel::ui::Window& window, int control, VIEWMANAGER& view, WINDOWMANAGER* owner) {
  window_ = &window;
  control_ = control;
  view_ = &view;
  owner_ = owner;
  // The list reads its rows straight from page_; KILL detaches it again.
  if (vel::ui::ListModel* m = window.list(control)) m->set_source(&page_);
}

vel::FieldRef BROWSECLASS::field_of(std::string_view name) const { return field_in(files_, name); }

void BROWSECLASS::ADDFIELD(vel::files::File& file, std::string_view name) {
  // A table is added to files_ only once so that field_of can look names up in it. When two tables
  // hold a name, field_in takes the first.
  if (std::find(files_.begin(), files_.end(), &file) == files_.end()) files_.push_back(&file);
  ADDFIELD(field_of(name));
}

void BROWSECLASS::ADDFIELD(vel::FieldRef field) { page_.add_field(field); }

int BROWSECLASS::ADDSORTORDER(const vel::files::File& file, int key, STEPCLASS* step) {
  auto* f = const_cast<vel::files::File*>(&file);
  if (std::find(files_.begin(), files_.end(), f) == files_.end()) files_.push_back(f);
  // primary_ is the table of the first key-based order; prime_record clears its buffer for an
  // insert.
  if (!primary_) primary_ = f;
  const int n = view_->ADDSORTORDER(file, key);
  // The order text is taken back from the view so that components() parses a key order just as it
  // parses a text order.
  sorts_.push_back({view_->ORDERTEXT(n), step, nullptr});
  return n;
}

int BROWSECLASS::ADDSORTORDER(std::string_view order, STEPCLASS* step) {
  const int n = view_->ADDSORTORDER(order);
  sorts_.push_back({std::string(order), step, nullptr});
  return n;
}

void BROWSECLASS::ADDLOCATOR(LOCATORCLASS& locator) {
  // The locator belongs to the sort added most recently; before any sort it is ignored.
  if (!sorts_.empty()) sorts_.back().locator = &locator;
}

void BROWSECLASS::SETUPDATE(Procedure procedure, int insert, int change, int del) {
  update_ = std::move(procedure);
  insert_ = insert;
  change_ = change;
  delete_ = del;
}

void BROWSECLASS::SETSELECT(int control, bool selecting) {
  select_ = control;
  selecting_ = selecting;
}

BROWSECLASS::Sort* BROWSECLASS::sort() {
  const int n = view_->CHOICE();
  // CHOICE is 1-based and sorts_ grows in step with the view's ADDSORTORDER calls. A choice of 0
  // or past the end gives null, which callers treat as no step and no locator.
  return n >= 1 && n <= static_cast<int>(sorts_.size()) ? &sorts_[n - 1] : nullptr;
}

// The locator takes the first component of its order: direction, case, kind.
void BROWSECLASS::prepare_locator(LOCATORCLASS& l) {
  const Sort* s = sort();
  // Without a sort there are no components, so only the numeric flag is set.
  const std::vector<Component> c = components(s ? s->order : "");
  if (!c.empty()) l.SETORDER(c.front().descending, c.front().no_case);
  const vel::FieldRef f = field_of(l.FIELD());
  l.SETNUMERIC(f.address && vel::is_numeric_type(f.type));
}

void BROWSECLASS::refresh_limits() {
  Sort* s = sort();
  if (!s || !s->step) return;
  const std::vector<Component> c = components(s->order);
  // Only the order's first field matters: if it is not found in the tables, the step keeps its old
  // limits.
  const vel::FieldRef f = c.empty() ? vel::FieldRef{} : field_of(c.front().name);
  if (!f.address) return;
  std::vector<VIEWMANAGER::Row> first, last;
  auto keep = [&f](std::string& out) { out.assign(static_cast<const char*>(f.address), f.size); };
  // Reads just the first and the last row of the view, each captured as the raw bytes of that one
  // field.
  view_->READ(VIEWMANAGER::From::Start, "", 1, keep, &first);
  view_->READ(VIEWMANAGER::From::End, "", 1, keep, &last);
  if (first.empty() || last.empty()) return;
  vel::FieldRef lo = f, hi = f;
  // lo and hi keep f's type and size but point at the bytes of the two rows read.
  lo.address = first[0].data.data();
  hi.address = last[0].data.data();
  // In a descending order the first row holds the highest value, so the pair is swapped to give
  // SETLIMITS the low value first.
  if (c.front().descending) std::swap(lo, hi);
  s->step->SETLIMITS(lo, hi);
}

int BROWSECLASS::OPEN() {
  // An error from OPEN is returned only when the view is still not open. A nonzero code with an
  // open view goes on to show the first page.
  if (!view_->opened())
    if (int rc = view_->OPEN(); rc != 0 && !view_->opened()) return rc;
  refresh_limits();
  fill_top();
  return 0;
}

void BROWSECLASS::KILL() {
  rows_.clear();
  above_ = below_ = false;
  if (window_)
    if (vel::ui::ListModel* m = window_->list(control_)) m->set_source(nullptr);
  // The list is detached from page_ before the view closes, so it no longer reads the cleared
  // rows.
  view_->CLOSE();
}

int BROWSECLASS::SETSORT(int n) {
  // Returns 0 when the view refuses the order. Otherwise the newly chosen order's locator is
  // cleared.
  if (!view_->SETSORT(n)) return 0;
  if (Sort* s = sort(); s && s->locator) s->locator->CLEAR();
  if (!view_->opened()) return 1;  // OPEN shows the first page
  refresh_limits();
  fill_top();
  return 1;
}

int BROWSECLASS::SETQUERY(std::string_view text) {
  const int rc = view_->SETQUERY(text);
  if (rc != 0) {
    RESETFROMVIEW();  // the view kept its filter; its walk starts again
    return rc;
  }
  refresh_limits();
  fill_top();
  return 0;
}

// An empty condition means the start of the order. Otherwise the view finds the first row meeting
// it, and the page is read from that row with it selected. The row sits at the top unless the end
// of the view pulls earlier rows in.
void BROWSECLASS::locate_condition(const std::string& condition) {
  if (condition.empty()) {
    fill_top();
    return;
  }
  std::string at;
  if (view_->FIND(condition, &at) != 0) {
    // The refusal is reported through the view's error manager when there is one, and the page is
    // then reread in place.
    if (view_->errors()) view_->errors()->THROWMESSAGE(kMsgFilterRefused, view_->LASTERROR());
    RESETFROMVIEW();
    return;
  }
  // An empty position from a successful FIND means no row qualifies, so the end of the view is
  // shown.
  if (at.empty()) fill_bottom();  // nothing at or beyond: the last rows
  else fill_from(at, at, 0);
}

void BROWSECLASS::LOCATE(std::string_view text) {
  Sort* s = sort();
  if (!s || !s->locator) return;
  s->locator->SET(text);
  prepare_locator(*s->locator);
  locate_condition(s->locator->CONDITION());
}

void BROWSECLASS::THUMB(int percent) {
  Sort* s = sort();
  if (!s || !s->step) return;
  const std::vector<Component> c = components(s->order);
  if (c.empty()) return;
  LOCATORCLASS l;
  // A temporary locator on the order's first field turns the step's value for the percent into a
  // find condition. A percent of 0 or less simply goes to the top.
  l.INIT(0, c.front().name);
  l.SETORDER(c.front().descending, c.front().no_case);
  locate_condition(percent <= 0 ? "" : l.CONDITIONFOR(s->step->VALUE(percent)));
}

int BROWSECLASS::THUMBPOS() {
  Sort* s = sort();
  if (!s || !s->step || ROWSSHOWN() == 0) return 0;
  const std::vector<Component> c = components(s->order);
  const vel::FieldRef f = c.empty() ? vel::FieldRef{} : field_of(c.front().name);
  // TAKEROW loads the selected row into the record buffers, so f, which points into a buffer,
  // holds that row's value.
  if (!f.address || TAKEROW() != 0) return 0;
  const int p = s->step->PERCENT(f);
  // A descending order mirrors the percent: 30 becomes 70.
  return c.front().descending ? 100 - p : p;
}

int BROWSECLASS::TAKEROW() {
  const std::string at = POSITION();
  if (at.empty()) return vel::kRecordNotAvailable;
  return view_->FETCH(at);
}

std::string BROWSECLASS::CELL(int row, int field) const {
  vel::ui::ListModel* m = window_->list(control_);
  // row is 1-based on screen. Adding visible_top skips the hidden row above; with above_ set,
  // screen row 1 is model row 2.
  return m ? m->field_text(row + visible_top(), field) : std::string();
}

// The written row found by its values of the current order (all of them: the row
// itself when the order is unique).
std::string BROWSECLASS::row_condition() const {
  const int n = view_->CHOICE();
  if (n < 1 || n > static_cast<int>(sorts_.size())) return "";
  std::string out;
  // Example: the order "NOTP:BROJ,NOTP:GOD" gives "NOTP:BROJ=<literal> AND NOTP:GOD=<literal>"
  // from the buffer values. Names not found in the tables are skipped.
  for (const Component& c : components(sorts_[n - 1].order)) {
    const vel::FieldRef f = field_of(c.name);
    if (!f.address) continue;
    if (!out.empty()) out += " AND ";
    out += c.name + "=" + filter_literal(f);
  }
  return out;
}

int BROWSECLASS::ASK(int request) {
  if (!update_) return kRequestCancelled;
  // Every request but insert works on the selected row, which is loaded into the buffers first.
  // With no row the request is cancelled.
  if (request != kInsertRecord && TAKEROW() != 0) return kRequestCancelled;
  if (request == kInsertRecord) prime_record();
  const int keep = sel_offset_;  // where the row stands on the screen
  GLOBALREQUEST() = static_cast<uint8_t>(request);
  GLOBALRESPONSE() = 0;
  update_();
  const int response = GLOBALRESPONSE();
  // Viewing changes nothing, and any response other than completed leaves the list as it was.
  if (response != kRequestCompleted || request == kViewRecord) return response;
  std::string at;
  // After a delete there is no row to find, so the else branch rereads the page in place. That
  // selects the row now standing at the old spot.
  const std::string where = request == kDeleteRecord ? "" : row_condition();
  if (!where.empty() && view_->FIND(where, &at) == 0 && !at.empty()) {
    // The row written stays where the selection was on the screen when the rows
    // before it allow.
    std::vector<VIEWMANAGER::Row> back;
    // Up to keep rows before the written row are read so that it can sit keep rows down. Near the
    // start fewer exist: with keep 3 and only 1 row before, the top is that row and the offset is
    // 1.
    if (keep > 0) view_->READ(VIEWMANAGER::From::Before, at, keep, nullptr, &back);
    fill_from(back.empty() ? at : back.front().position, at, static_cast<int>(back.size()));
  } else {
    sel_offset_ = keep;
    RESETFROMVIEW();
  }
  return response;
}

void BROWSECLASS::prime_record() {
  if (!primary_) return;
  primary_->clear();
  // The cleared buffer gets each value that the view's ranges fix, so a new row starts inside the
  // current range.
  for (const auto& [name, value] : view_->RANGEVALUES()) copy_field_value(value, field_of(name));
}

void BROWSECLASS::take_accepted() {
  // When selecting is on and there is a Select button, Enter or a double click selects. Otherwise
  // it is Change, but only when a Change button exists.
  if (selecting_ && select_) SELECT();
  else if (change_) ASK(kChangeRecord);
}

void BROWSECLASS::SELECT() {
  if (!select_ || TAKEROW() != 0) return;
  if (owner_) owner_->SETRESPONSE(kRequestCompleted);
  // Closing is posted to the window rather than done here.
  window_->post(ev::CloseWindow);
}

void BROWSECLASS::BUTTON(int request) {
  // Only requests whose button was configured run; kViewRecord uses the control given to
  // SETVIEWBUTTON.
  const int control = request == kInsertRecord   ? insert_
                      : request == kChangeRecord ? change_
                      : request == kDeleteRecord ? delete_
                      : request == kViewRecord   ? view_button_
                                                 : 0;
  if (control) ASK(request);
}

int BROWSECLASS::LOCATORENTRY() {
  const Sort* s = sort();
  return s && s->locator ? s->locator->ENTRY() : 0;
}

bool BROWSECLASS::TAKEEVENT() {
  if (!window_) return false;
  const int e = window_->event(), f = window_->field();
  // Events on the list control itself are handled first. A field of 0 means no field, so it never
  // matches the list.
  if (f != 0 && f == control_) {
    switch (e) {
      case ev::ScrollUp: case ev::ScrollDown: case ev::PageUp: case ev::PageDown:
      case ev::ScrollTop: case ev::ScrollBottom:
        after_move(e);
        return true;
      case ev::ScrollDrag: {
        vel::ui::ListModel* m = window_->list(control_);
        // span is the count less a page, with a minimum of 1 so the division cannot be by zero.
        // The drag value a is 1-based. Example: count 12, page 10 and a = 2 give 1*100/2 = 50
        // percent.
        const int64_t span = m ? std::max<int64_t>(1, m->count() - m->page_rows()) : 1;
        THUMB(static_cast<int>((window_->event_data().a - 1) * 100 / span));
        return true;
      }
      case ev::NewSelection:
        if (vel::ui::ListModel* m = window_->list(control_); m && m->selected() > 0)
          sel_offset_ = std::clamp<int>(static_cast<int>(m->selected()) - 1 - visible_top(), 0,
                                        std::max(0, ROWSSHOWN() - 1));
        return false;  // the procedure may want it too
      case ev::Locate:
        // Keys go to the locator only when it has no entry control of its own. An entry's text
        // arrives through Accepted further down.
        if (Sort* s = sort(); s && s->locator && s->locator->ENTRY() == 0) {
          prepare_locator(*s->locator);
          if (s->locator->TAKEKEY(static_cast<int>(window_->event_data().a)))
            locate_condition(s->locator->CONDITION());
        }
        return true;
      case ev::Accepted:
        take_accepted();
        return true;
      case ev::AlertKey:
        // A double click made an alert key of the list (column auto-size) is still
        // Change (or Select) on a row; in the header it is left to the helper.
        if (window_->event_data().a != vel::ui::key::MouseLeft2 ||
            window_->prop_int(control_, vel::ui::Prop::ListZone) != vel::ui::Input::kZoneRows)
          return false;
        take_accepted();
        return true;
      default:
        return false;
    }
  }
  // Outside the list, only Accepted on a nonzero control is taken.
  if (e != ev::Accepted || f == 0) return false;
  // The comma operator runs ASK and then returns true, whatever the response.
  if (f == insert_) return ASK(kInsertRecord), true;
  if (f == change_) return ASK(kChangeRecord), true;
  if (f == delete_) return ASK(kDeleteRecord), true;
  if (f == view_button_) return ASK(kViewRecord), true;
  if (f == select_) return SELECT(), true;
  // Accepted in the current order's locator entry locates by that entry's text.
  if (Sort* s = sort(); s && s->locator && s->locator->ENTRY() == f) {
    LOCATE(window_->prop(f, vel::ui::Prop::Text));
    return true;
  }
  return false;
}

}  // namespace bransk
