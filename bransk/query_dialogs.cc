// The two query-by-example dialogs: a form with an entry per item, and a list of the
// items with one entry for the highlighted item's value.
#include "bransk/query_class.h"
#include "runtime/ui/events.h"
#include "runtime/ui/properties.h"
#include "runtime/ui/row_source.h"
#include "runtime/ui/window.h"

namespace bransk {

namespace ui = vel::ui;
namespace ev = vel::ui::ev;

namespace {

// Item entries use ids 1..N and prompts 201 upward, so these ids start above both; kCancel is 902,
// kClear 903, kValue 911.
enum { kOk = 901, kCancel, kClear, kList = 910, kValue };
constexpr uint32_t kValueSize = 60;

ui::ControlSpec button(int id, const char* text) {
  ui::ControlSpec b{ui::ControlType::Button, id, text};
  // OK is the default button; Cancel's standard Close action ends the accept loop with done still
  // false.
  b.is_default = id == kOk;
  if (id == kCancel) b.action = ui::StdAction::Close;
  return b;
}

ui::ControlSpec value_entry(int id, std::string& buffer) {
  ui::ControlSpec e{ui::ControlType::Entry, id};
  // The entry edits the buffer's bytes in place, so the buffer must stay kValueSize long and
  // outlive the window.
  e.use = {vel::Type::String, buffer.data(), kValueSize, 0};
  e.picture = "@s60";
  return e;
}

std::string padded(const std::string& text) {
  // e.g. "AB" becomes "AB" followed by 58 spaces; take trims them again.
  std::string s = text.substr(0, kValueSize);
  s.resize(kValueSize, ' ');
  return s;
}

// The items of the list dialog: heading and value, both STRING fields.
class ItemRows final : public ui::RowSource {
 public:
  std::vector<std::string> headings, values;  // padded to kValueSize
  int64_t count() override { return static_cast<int64_t>(headings.size()); }
  vel::FieldRef field(int64_t row, int n) override {
    // Rows or columns out of range give an empty FieldRef.
    if (row < 1 || row > count() || n < 1 || n > 2) return {};
    std::string& s = (n == 1 ? headings : values)[static_cast<size_t>(row - 1)];
    return {vel::Type::String, s.data(), kValueSize, 0};
  }
};

}  // namespace

bool QUERYFORMCLASS::ASK() {
  std::vector<std::string> values;
  // values is not resized after this, so the entries' data pointers stay valid.
  for (const Item& i : items_) values.push_back(padded(i.value));
  ui::WindowSpec s;
  s.caption = name_;
  for (size_t n = 0; n < items_.size(); ++n) {
    s.controls.push_back(ui::ControlSpec{ui::ControlType::Prompt, static_cast<int>(200 + n + 1), items_[n].heading});
    s.controls.push_back(value_entry(static_cast<int>(n + 1), values[n]));
  }
  s.controls.push_back(button(kOk, "&OK"));
  s.controls.push_back(button(kCancel, "&Cancel"));
  s.controls.push_back(button(kClear, "C&lear"));
  ui::Window w(s);
  bool done = false;
  while (w.accept()) {
    // Clear blanks only the on-screen buffers; the stored values change only on OK.
    if (w.event() == ev::Accepted && w.accepted() == kClear) {
      for (std::string& v : values) v.assign(kValueSize, ' ');
      w.display();
    } else if (w.event() == ev::Accepted && w.accepted() == kOk) {
      // update copies the screen into the buffers before take reads them.
      w.update();
      if (take(values)) {
        done = true;
        // When take refuses, the window stays open; take has already shown the message.
        w.post(ev::CloseWindow);
      }
    }
    if (on_event) on_event(w);
  }
  return done;
}

bool QUERYLISTCLASS::ASK() {
  ItemRows rows;
  for (const Item& i : items_) {
    rows.headings.push_back(padded(i.heading));
    rows.values.push_back(padded(i.value));
  }
  // The single entry mirrors the highlighted row; at stays 0 when there are no items.
  std::string value = rows.values.empty() ? padded("") : rows.values.front();
  ui::WindowSpec s;
  s.caption = name_;
  ui::ControlSpec list{ui::ControlType::List, kList};
  list.from = &rows;
  list.format = "120L~Polje~@s40@160L~Vrednost~@s60@";
  s.controls = {list, value_entry(kValue, value), button(kOk, "&OK"), button(kCancel, "&Cancel"),
                button(kClear, "C&lear")};
  ui::Window w(s);
  int64_t at = rows.count() > 0 ? 1 : 0;
  // The first row starts highlighted.
  w.set_prop(kList, ui::Prop::Selected, std::to_string(at));
  bool done = false;
  while (w.accept()) {
    const int e = w.event();
    if (e == ev::NewSelection && w.field() == kList) {
      at = w.prop_int(kList, ui::Prop::Selected);
      // Loads the newly highlighted row's value into the entry buffer.
      if (at > 0) value = rows.values[static_cast<size_t>(at - 1)];
      w.display(kValue);
    } else if (e == ev::Accepted && w.field() == kValue && at > 0) {
      // An accepted entry writes its text back to the highlighted row.
      rows.values[static_cast<size_t>(at - 1)] = value;
    } else if (e == ev::Accepted && w.field() == kClear) {
      for (std::string& v : rows.values) v.assign(kValueSize, ' ');
      value.assign(kValueSize, ' ');
      w.display();
    } else if (e == ev::Accepted && w.field() == kOk) {
      w.update(kValue);
      // The entry may not have been accepted yet, so its text is saved into the current row before
      // take.
      if (at > 0) rows.values[static_cast<size_t>(at - 1)] = value;
      if (take(rows.values)) {
        done = true;
        w.post(ev::CloseWindow);
      }
    }
    if (on_event) on_event(w);
  }
  return done;
}

}  // namespace bransk
