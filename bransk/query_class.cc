/*
 * Turns per-item query values into filter text in the runtime's expression language. condition
 * does the work: it strips a leading operator, then reads numbers, dates and times through the
 * item's picture into a literal, or builds a quoted comparison, prefix match or substring search
 * for text. SETLIMIT, take, restore and GETFILTER all pass values through condition. store and
 * restore keep the values in the settings file under the query's name, one entry per heading.
 */
#include "bransk/query_class.h"

#include "runtime/core/decimal.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/ui/dialogs.h"

namespace bransk {

namespace {

// An all-blank value gives "", so it counts as no value.
std::string trimmed(std::string_view s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return "";
  return std::string(vel::clip(s.substr(a)));
}

// Each quote is doubled, e.g. O'Neil becomes 'O''Neil'.
std::string quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// "UPPER(X)" gives X, else "".
std::string inside_upper(std::string_view e) {
  const std::string up = vel::upper(e);
  // e.g. "UPPER(NAZ:NAZIV1)" gives "NAZ:NAZIV1"; the prefix test itself ignores case.
  if (up.rfind("UPPER(", 0) != 0 || e.empty() || e.back() != ')') return "";
  return std::string(e.substr(6, e.size() - 7));
}

}  // namespace

void QUERYCLASS::INIT(std::string_view name, INICLASS* ini) {
  name_ = name;
  ini_ = ini;
  items_.clear();
}

void QUERYCLASS::ADDITEM(std::string_view heading, std::string_view expression, std::string_view picture) {
  items_.push_back({std::string(heading), std::string(expression), std::string(picture), ""});
  restore();
}

void QUERYCLASS::SETICONS(std::string_view query_icon, std::string_view load_icon) {
  query_icon_ = query_icon;
  load_icon_ = load_icon;
}

bool QUERYCLASS::condition(const Item& item, std::string_view raw, std::string* out, std::string* why) const {
  out->clear();
  std::string value = trimmed(raw);
  if (value.empty()) return true;
  std::string op;
  // Two-character operators come first so that "<=" is not read as "<" followed by "=".
  for (const char* o : {"<=", ">=", "<>", "<", ">", "="})
    if (value.rfind(o, 0) == 0) {
      op = o;
      value = trimmed(std::string_view(value).substr(op.size()));
      break;
    }
  vel::Picture p;
  // A picture that does not parse falls back to a default Picture.
  if (!vel::Picture::parse(item.picture, &p)) p = vel::Picture();
  // An empty picture always takes the text route below.
  if (p.kind() != vel::Picture::Kind::String && item.picture.size() > 0) {
    // UPPER of a number is the number itself: compared as one, on every server.
    std::string e = inside_upper(item.expression);
    // e.g. "UPPER(NOTP:Broj)" with "@n05" and value ">= 12" becomes "NOTP:Broj >= " followed by
    // the number the picture reads.
    if (e.empty()) e = item.expression;
    std::string literal;
    vel::PictureStatus st;
    if (p.kind() == vel::Picture::Kind::Number) {
      vel::Decimal d;
      st = vel::deformat(p, value, &d);
      literal = d.to_string();
    } else if (p.kind() == vel::Picture::Kind::Date) {
      vel::DayNumber d{};
      st = vel::deformat_date(p, value, &d);
      literal = std::to_string(static_cast<int64_t>(d));
    } else {
      vel::ClockTime t{};
      st = vel::deformat_time(p, value, &t);
      // Any kind other than number or date is read as a time.
      literal = std::to_string(static_cast<int64_t>(t));
    }
    if (st != vel::PictureStatus::Ok) {
      if (why) *why = item.heading + ": " + vel::picture_status_text(st);
      return false;
    }
    *out = e + " " + (op.empty() ? "=" : op) + " " + literal;
    return true;
  }
  // The typed value is upper-cased only when the expression is UPPER(...), so both sides compare
  // upper-cased.
  const bool no_case = !inside_upper(item.expression).empty();
  if (no_case) value = vel::upper(value);
  if (!op.empty()) {
    *out = item.expression + " " + op + " " + quoted(value);
  } else if (const size_t star = value.find('*'); star != std::string::npos) {
    std::string needle;
    for (char c : value)
      if (c != '*') needle += c;
    *out = needle.empty() ? "" : "INSTRING(" + quoted(needle) + "," + item.expression + ",1,1) > 0";
  } else {
    *out = "SUB(" + item.expression + ",1," + std::to_string(value.size()) + ") = " + quoted(value);
  }
  return true;
}

bool QUERYCLASS::SETLIMIT(size_t n, std::string_view value, std::string* why) {
  // n is 1-based.
  if (n < 1 || n > items_.size()) return false;
  std::string c;
  // The value is checked before it is stored, so a refused value changes nothing.
  if (!condition(items_[n - 1], value, &c, why)) return false;
  items_[n - 1].value = trimmed(value);
  store();
  return true;
}

std::string QUERYCLASS::LIMIT(size_t n) const {
  return n >= 1 && n <= items_.size() ? items_[n - 1].value : std::string();
}

void QUERYCLASS::RESET() {
  for (Item& i : items_) i.value.clear();
  store();
}

std::string QUERYCLASS::GETFILTER() const {
  std::string out, c;
  for (const Item& i : items_) {
    // Refused or blank values are skipped; two set items give "(a) AND (b)".
    if (!condition(i, i.value, &c, nullptr) || c.empty()) continue;
    if (!out.empty()) out += " AND ";
    out += "(" + c + ")";
  }
  return out;
}

void QUERYCLASS::store() const {
  if (!ini_ || name_.empty()) return;
  // Items with the same heading share one settings entry.
  for (const Item& i : items_) ini_->UPDATE(name_, i.heading, i.value);
}

void QUERYCLASS::restore() {
  // Runs from ADDITEM, so only the item just added is restored.
  if (!ini_ || name_.empty() || items_.empty()) return;
  Item& i = items_.back();
  i.value = ini_->FETCH(name_, i.heading, "");
  std::string c;
  if (!condition(i, i.value, &c, nullptr)) i.value.clear();  // a stored value gone bad
}

bool QUERYCLASS::take(const std::vector<std::string>& values) {
  std::string c, why;
  // Every value is checked before any is assigned, so one refusal leaves all values as they were;
  // the first refusal's message is shown.
  for (size_t n = 0; n < items_.size() && n < values.size(); ++n)
    if (!condition(items_[n], values[n], &c, &why)) {
      vel::ui::message_box(why, name_, vel::ui::Icon::Exclamation);
      return false;
    }
  for (size_t n = 0; n < items_.size() && n < values.size(); ++n) items_[n].value = trimmed(values[n]);
  store();
  return true;
}

}  // namespace bransk
