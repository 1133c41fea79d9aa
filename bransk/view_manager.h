// The view manager of the class library: a runtime view with the browse's sort
// orders, each with its own range and filter, and one query filter over them all.
//
//   vel::files::View v("BRW", NOTP);
//   v.join(NAZIVI, NAZIVI.key("PO_KONTU"), {"NOTP:ANALITIKA"}).end();
//   VIEWMANAGER vm;
//   vm.INIT(v, &errors);
//   vm.ADDSORTORDER(NOTP, NOTP.key("PO_ANALITICI"));      // sort 1
//   vm.SETFILTER("(KOT:Knjiga=NOTP:Knjiga)");
//   vm.ADDSORTORDER(NOTP, NOTP.key("PO_BROJU"));          // sort 2
//   vm.ADDRANGE("NOTP:KNJIGA", vel::FieldRef{vel::Type::Long, &KOTPREM->knjiga, 4});
//   vm.OPEN(); vm.SETSORT(2); vm.APPLYRANGE();
//
// What a caller may rely on:
//   - The view gets one filter: the current sort order's range, its filter and the
//     query, joined with AND. A range's values are read when APPLYRANGE (or SETSORT,
//     SETQUERY, APPLYFILTER) runs, and written into the filter as literals, so the
//     server sees a plain comparison it can use an index for.
//   - A blank query is no query. A query (or any filter) that does not compile is
//     refused with 78: the view keeps the filter it had, the message is shown through
//     the error manager (when one is set) and kept in LASTERROR().
//   - Sort orders are numbered from 1 in the order they were added; SETSORT returns
//     1 when the order changed, 0 when it was already in force.
//   - Rows are read a page at a time (READ), never the whole view: a browse of a
//     million rows reads only what it shows.
//   - Everything runs on the thread that owns the view.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bransk/error_class.h"
#include "runtime/core/value.h"
#include "runtime/files/table.h"
#include "runtime/files/view.h"

namespace bransk {

// The message a refused filter is shown with ("%s": the view's own explanation).
inline constexpr int kMsgFilterRefused = 12;

class VIEWMANAGER {
 public:
  // One row read: its position in the view and what the reader kept of it.
  struct Row {
    std::string position;
    std::string data;
  };
  // Called with the view's buffers holding a row; appends what it keeps to `out`.
  using Capture = std::function<void(std::string& out)>;
  enum class From { Start, End, At, After, Before };

  void INIT(vel::files::View& view, ERRORCLASS* errors = nullptr);
  vel::files::View& view() { return *view_; }

  // The order of a key's components ("+NOTP:ANALITIKA,+NOTP:BROJ"), or an order text.
  int ADDSORTORDER(const vel::files::File& file, int key);
  int ADDSORTORDER(std::string_view order);
  // Ranges of the latest sort order: the field equal to a value, or between two.
  void ADDRANGE(std::string_view field, vel::FieldRef value);
  void ADDRANGE(std::string_view field, vel::FieldRef low, vel::FieldRef high);
  // The filter of the latest sort order (none added yet: of every order).
  void SETFILTER(std::string_view text);

  int OPEN();
  int CLOSE();
  bool opened() const { return view_ && view_->is_open(); }

  int SETSORT(int n);
  int CHOICE() const { return current_; }
  int SORTORDERS() const { return static_cast<int>(orders_.size()); }
  std::string ORDER() const;  // the current order text
  std::string ORDERTEXT(int n) const;  // sort order n's text ("" when none)
  ERRORCLASS* errors() const { return errors_; }
  // The query filter (QUERYRESULT's text): blank is none. 0 or 78 as above.
  int SETQUERY(std::string_view text);
  const std::string& QUERY() const { return query_; }
  // The current ranges and filters again (a range value changed). 0 or 78.
  int APPLYRANGE() { return apply(); }
  int APPLYFILTER() { return apply(); }
  // The ranges of the current order that hold one value: field name and value (a
  // new row of the browse gets them).
  std::vector<std::pair<std::string, vel::FieldRef>> RANGEVALUES() const;
  // The whole filter now in force (range, filter, query).
  std::string FILTERTEXT() const;
  const std::string& LASTERROR() const { return last_error_; }

  // Reads up to `count` rows forward (Start, At: inclusive, After) or backward (End,
  // Before) and returns them in view order. 0, or the error of a read that failed
  // otherwise than at the end.
  int READ(From from, std::string_view position, int count, const Capture& capture,
           std::vector<Row>* rows);
  // The position of the first row that also passes `condition`, "" when none; 78
  // when the condition does not compile (the view's filter is unchanged either way).
  int FIND(std::string_view condition, std::string* position);
  // Reads the row at a position into the buffers (35 when it is gone).
  int FETCH(std::string_view position) { return view_->reget(position); }
  // Counts the rows that pass (walks them: for a count shown on request only).
  int32_t RECORDS() { return view_->records(); }

 private:
  struct Range {
    std::string field;
    vel::FieldRef low, high;
  };
  struct Order {
    std::string order;
    std::vector<Range> ranges;
    std::string filter;
  };
  std::string compose(std::string_view extra) const;
  int set_filter_text(const std::string& text);
  int apply();
  int refuse(int rc);

  vel::files::View* view_ = nullptr;
  ERRORCLASS* errors_ = nullptr;
  std::vector<Order> orders_;
  std::string common_filter_;
  std::string query_;
  std::string last_error_;
  int current_ = 0;
};

// A value written as a literal of the filter language: numbers as they are, text
// clipped and quoted with its quotes doubled.
std::string filter_literal(const vel::FieldRef& value);

}  // namespace bransk
