/*
 * Builds one filter string for a runtime view and pushes it to the view, whether it is open or
 * closed. The string joins the current sort order's ranges and filter, a filter common to every
 * order, and the query. OPEN makes order 1 current if none was chosen, opens the view unfiltered
 * and then applies the composed filter. A refused filter goes through refuse, which keeps the
 * view's error text and shows it. READ and FIND walk the view by position strings.
 */
#include "bransk/view_manager.h"

#include <algorithm>

#include "runtime/core/decimal.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"

namespace bransk {

namespace {

bool blank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

void add_part(std::string* out, std::string_view part) {
  if (blank(part)) return;
  // Each non-blank part is parenthesised and joined with AND, e.g. parts a=1 and b<2 give (a=1)
  // AND (b<2); blank parts add nothing.
  if (!out->empty()) *out += " AND ";
  *out += "(";
  *out += part;
  *out += ")";
}

}  // namespace

std::string filter_literal(const vel::FieldRef& value) {
  if (vel::is_numeric_type(value.type)) return vel::load_decimal(value).to_string();
  const std::string text = vel::load_text(value);
  std::string out = "'";
  // Text is clipped before quoting and each single quote is doubled, so it's becomes 'it''s'.
  for (char c : vel::clip(text)) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

void VIEWMANAGER::INIT(vel::files::View& view, ERRORCLASS* errors) {
  view_ = &view;
  errors_ = errors;
  if (errors_) errors_->ADDMESSAGE(kMsgFilterRefused, {"The filter cannot be used: %s"});
}

int VIEWMANAGER::ADDSORTORDER(const vel::files::File& file, int key) {
  std::string order;
  const auto& decl = file.decl();
  // A key number outside 1..key_count yields an empty order text, yet a sort order is still added
  // and its number returned.
  if (key >= 1 && static_cast<size_t>(key) <= decl.key_count()) {
    const Drv_KCB& k = decl.key(key - 1);
    for (uint16_t i = 0; i < k.component_count; ++i) {
      if (!order.empty()) order += ",";
      order += (k.components[i].flags & kCompDescending) ? "-" : "+";
      order += decl.field(k.components[i].field).name;
    }
  }
  return ADDSORTORDER(order);
}

int VIEWMANAGER::ADDSORTORDER(std::string_view order) {
  orders_.push_back({std::string(order), {}, {}});
  return static_cast<int>(orders_.size());
}

void VIEWMANAGER::ADDRANGE(std::string_view field, vel::FieldRef value) {
  ADDRANGE(field, value, value);
}

void VIEWMANAGER::ADDRANGE(std::string_view field, vel::FieldRef low, vel::FieldRef high) {
  // A range added before any order creates an order with empty text to hold it.
  if (orders_.empty()) ADDSORTORDER("");
  orders_.back().ranges.push_back({std::string(field), low, high});
}

void VIEWMANAGER::SETFILTER(std::string_view text) {
  // Before any order exists, the text becomes the filter shared by all orders; afterwards it
  // replaces only the latest order's filter.
  if (orders_.empty()) common_filter_ = text;
  else orders_.back().filter = text;
}

std::string VIEWMANAGER::ORDER() const { return ORDERTEXT(current_); }

std::string VIEWMANAGER::ORDERTEXT(int n) const {
  return n >= 1 && n <= SORTORDERS() ? orders_[n - 1].order : std::string();
}

std::string VIEWMANAGER::compose(std::string_view extra) const {
  std::string out;
  if (current_ >= 1) {
    const Order& o = orders_[current_ - 1];
    for (const Range& r : o.ranges) {
      const std::string low = filter_literal(r.low), high = filter_literal(r.high);
      // Equal low and high addresses mark the single-value ADDRANGE form, written as field=value;
      // otherwise an inclusive between. Values are read from memory now, at compose time.
      if (r.low.address == r.high.address) add_part(&out, r.field + "=" + low);
      else add_part(&out, r.field + ">=" + low + " AND " + r.field + "<=" + high);
    }
    add_part(&out, o.filter);
  }
  add_part(&out, common_filter_);
  add_part(&out, query_);
  add_part(&out, extra);
  return out;
}

std::vector<std::pair<std::string, vel::FieldRef>> VIEWMANAGER::RANGEVALUES() const {
  std::vector<std::pair<std::string, vel::FieldRef>> out;
  if (current_ >= 1)
    for (const Range& r : orders_[current_ - 1].ranges)
      if (r.low.address == r.high.address) out.emplace_back(r.field, r.low);
  return out;
}

std::string VIEWMANAGER::FILTERTEXT() const { return compose(""); }

// Reads vel::error_text left by the failed call, so refuse must run right after it; rc is returned
// unchanged.
int VIEWMANAGER::refuse(int rc) {
  last_error_ = std::string(vel::error_text());
  if (errors_) errors_->THROWMESSAGE(kMsgFilterRefused, last_error_);
  return rc;
}

int VIEWMANAGER::set_filter_text(const std::string& text) {
  // A closed view only records the text for its next open; an open one recompiles it and returns
  // its result code.
  if (!view_->is_open()) {
    view_->filter(text);
    return 0;
  }
  return view_->set_filter(text);
}

int VIEWMANAGER::apply() {
  last_error_.clear();
  const int rc = set_filter_text(compose(""));
  return rc == 0 ? 0 : refuse(rc);
}

int VIEWMANAGER::OPEN() {
  if (!view_) return vel::kInvalidParameter;
  // Without this, no order's ranges or filter would be composed after OPEN, since current_ stays 0
  // until SETSORT.
  if (current_ == 0 && !orders_.empty()) current_ = 1;
  // Opened with no filter, so that a filter that does not compile is refused by
  // set_filter (the view open and usable) rather than failing the OPEN.
  view_->order(ORDER());
  view_->filter("");
  if (int rc = view_->open(); rc != 0) return refuse(rc);
  return apply();
}

int VIEWMANAGER::CLOSE() { return opened() ? view_->close() : 0; }

int VIEWMANAGER::SETSORT(int n) {
  if (n < 1 || n > SORTORDERS() || n == current_) return 0;
  current_ = n;
  if (opened()) {
    if (int rc = view_->set_order(ORDER()); rc != 0) {
      refuse(rc);
      return 0;
    }
    // The filter is reapplied because ranges and filter belong to the new order; its result is not
    // returned.
    apply();
  }
  return 1;
}

int VIEWMANAGER::SETQUERY(std::string_view text) {
  const std::string before = query_;
  query_ = blank(text) ? std::string() : std::string(vel::clip(text));
  if (!opened()) return 0;
  if (int rc = apply(); rc != 0) {
    query_ = before;  // the list keeps the rows it showed
    // The old query is restored and the filter rebuilt from it; this call's result is ignored.
    set_filter_text(compose(""));
    return rc;
  }
  return 0;
}

int VIEWMANAGER::READ(From from, std::string_view position, int count, const Capture& capture,
                      std::vector<Row>* rows) {
  rows->clear();
  const bool forward = from == From::Start || from == From::At || from == From::After;
  int rc = (from == From::Start || from == From::End) ? view_->set() : view_->reset(position);
  if (rc != 0) return rc;
  const bool exclusive = from == From::After || from == From::Before;
  while (static_cast<int>(rows->size()) < count) {
    rc = forward ? view_->next() : view_->previous();
    if (rc != 0) break;
    Row r{view_->position(), {}};
    // After and Before skip the first row read only when it is the starting position itself.
    if (exclusive && rows->empty() && r.position == position) continue;
    if (capture) capture(r.data);
    rows->push_back(std::move(r));
  }
  if (!forward) std::reverse(rows->begin(), rows->end());
  // Running off either end gives kRecordNotAvailable, which counts as success with fewer rows.
  return rc == vel::kRecordNotAvailable || rc == 0 ? 0 : rc;
}

int VIEWMANAGER::FIND(std::string_view condition, std::string* position) {
  position->clear();
  if (int rc = view_->set_filter(compose(condition)); rc != 0) {
    last_error_ = std::string(vel::error_text());
    return rc;
  }
  int rc = view_->set();
  if (rc == 0) rc = view_->next();
  if (rc == 0) *position = view_->position();
  // The composed filter is restored whether or not a row was found.
  set_filter_text(compose(""));
  return rc == vel::kRecordNotAvailable || rc == 0 ? 0 : rc;
}

}  // namespace bransk
