// Query by example: the user fills in values for some of a browse's fields, and
// GETFILTER turns them into a filter text of the runtime's expression language, which
// the browse sets (BROWSECLASS::SETQUERY) and a report receives through QUERYRESULT.
//
//   QUERYLISTCLASS q;
//   q.INIT("BrowseNaloziOTP", &ini);                     // the name it is stored under
//   q.ADDITEM("BROJ OTPREMNICE", "UPPER(NOTP:Broj)", "@n05");
//   q.ADDITEM("NAZIV KUPCA", "UPPER(NAZ:NAZIV1)", "@s30");
//   if (q.ASK()) brw.SETQUERY(q.GETFILTER());            // "&UPIT"
//
// What a caller may rely on:
//   - A value may start with an operator: "=", "<>", "<", ">", "<=", ">="; without one
//     a text item matches values that begin with the text ("*" inside: that contain
//     the text around it) and a number or date item matches equal values. Values are
//     read with the item's picture (dates as typed, numbers with grouping); a value
//     the picture cannot read is refused by ASK with a message, and the dialog stays.
//   - Text is quoted with its quotes doubled and compared upper-cased when the item's
//     expression is UPPER(...), so no typed text can change the filter's structure.
//   - Items without a value take no part; no values at all give a blank filter (every
//     row). Conditions are joined with AND in the order the items were added.
//   - The values are kept under the query's name in the settings file (INIT's ini;
//     none: for the life of the object) and come back at the next ASK.
//   - ASK opens a modal window on the calling thread (OK: true, Cancel/close: false,
//     the previous values kept); QUERYFORMCLASS shows one entry per item, QUERYLISTCLASS
//     the items as a list with one entry for the highlighted item's value.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bransk/ini_class.h"
#include "runtime/ui/window.h"

namespace bransk {

class QUERYCLASS {
 public:
  virtual ~QUERYCLASS() = default;
  void INIT(std::string_view name, INICLASS* ini = nullptr);
  void ADDITEM(std::string_view heading, std::string_view expression, std::string_view picture);
  size_t ITEMS() const { return items_.size(); }

  // The value of item n (1-based) as the user types it. False (nothing set) when the
  // picture cannot read it; *why then says why.
  bool SETLIMIT(size_t n, std::string_view value, std::string* why = nullptr);
  std::string LIMIT(size_t n) const;
  void RESET();  // every value blank
  std::string GETFILTER() const;
  // The dialog. True when the user confirmed it.
  virtual bool ASK() = 0;

  // Called with the dialog's window after each event the dialog has handled (a
  // procedure presetting a value on OpenWindow, a test playing the user).
  std::function<void(vel::ui::Window&)> on_event;

  // Icons of the query button (kept for the front; the dialog itself has none).
  void SETICONS(std::string_view query_icon, std::string_view load_icon);
  const std::string& NAME() const { return name_; }

 protected:
  struct Item {
    std::string heading, expression, picture, value;
  };
  // The value's condition, "" for a blank value; false when the picture refuses it.
  bool condition(const Item& item, std::string_view value, std::string* out, std::string* why) const;
  void store() const;
  void restore();
  // OK pressed: takes every entry's text; false (message shown) when one is refused.
  bool take(const std::vector<std::string>& values);

  std::vector<Item> items_;
  std::string name_;
  INICLASS* ini_ = nullptr;
  std::string query_icon_, load_icon_;
};

class QUERYFORMCLASS : public QUERYCLASS {
 public:
  bool ASK() override;
};

class QUERYLISTCLASS : public QUERYCLASS {
 public:
  bool ASK() override;
};

}  // namespace bransk
