// Views: a primary table with joined tables, a filter, an order and a range, read
// row by row.
//
//   vel::files::View v("BRW", VUUM);
//   v.join(NAZIVI, NAZIVI.key("PO_KONTU"), {"VUU:ANALITIKA"}).inner().end();
//   v.filter("VUU:DATUM >= OdDatuma").order("-VUU:DATUM, VUU:BROJ");
//   if (v.open() == 0) { v.set(); while (v.next() == 0) show(VUUM->um, NAZIVI->naziv); }
//
// Declaring: join() adds a table joined to the table whose join() is still open
// (the primary at first); end() closes the latest join, so joins nest like the
// language's JOIN ... END. A join by key matches the rows whose key starts with the
// parent's link fields; a join by condition the rows for which the condition holds.
// Joins are outer unless inner() follows them: an inner join with no matching row
// drops the row, an outer one gives it with the joined buffer cleared. project()
// limits the fields a driver needs to
// read (all when not given). filter() and range() restrict the rows (names are
// "PRE:NAME" of the view's tables, or names bound with BIND), order() sorts them:
// "+A, -B, UPPER(C)" ("-" descending, UPPER without case).
//
// OPEN compiles the filter, the range, the join conditions and the order against the
// calling thread's table instances; an error there fails OPEN with 78 and a text that
// names the position ("position 12: unknown name 'X'"). The view then goes to the
// primary driver's view entry when the driver has one and every table of the view
// uses that driver, else to the runtime's generic view engine VIEWDRIVER2.
//
// Rows: a joined table with several matching rows gives one view row for each (for
// each matching row of its own joined tables in turn, depth first; tables joined to
// the same parent multiply, as in SQL); PREVIOUS gives them backwards. POSITION
// identifies the row in every table of the view (view_engine.h says what RESET does
// when one of them is gone).
//
// Every statement returns 0 or the error number (also in the thread's error state).
// NEXT and PREVIOUS give 33 at the ends; PUT and DELETE act on the primary table's
// current row. RECORDS counts the rows that pass (records(): the count, errors in the
// error state). Saved states (save_state(), restore_state(), free_state()) bring the
// view back to the row it stood on, in the direction it was read, with every table's
// buffers as they were; 35 when that row is gone (the view then stands on the row a
// RESET to it and a read reach, read into the buffers) or the view's order changed
// since. A view entry that does not keep states or count rows itself (80) gets them
// from the runtime: RECORDS by walking the view from SET, the states by replaying the
// view's last SET, RESET, NEXT or PREVIOUS as for tables (table_state.h). States end
// with CLOSE. A view is used on the thread that made it.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/common/drv.h"
#include "runtime/files/table.h"

namespace vel::files {

class ViewCompiled;  // view_compile.h

class View {
 public:
  View(std::string_view name, File& primary);
  ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // --- declaring (before the first OPEN) ---
  View& join(File& file, int key, std::initializer_list<std::string_view> parent_fields);
  View& join(File& file, std::string_view condition);
  View& inner();  // the latest join
  View& end();
  View& project(std::initializer_list<std::string_view> fields);
  View& filter(std::string_view text);
  View& order(std::string_view text);
  // field between the values of two expressions (names, bound names, literals).
  View& range(std::string_view field, std::string_view low, std::string_view high);

  // --- statements ---
  int open();
  int close();
  int set();
  int next();
  int previous();
  int skip(int32_t count);
  std::string position();
  int reset(std::string_view position);
  int reget(std::string_view position);
  int put();
  int erase();
  int32_t records();
  intptr_t save_state();  // 0: failed (the error is set)
  int restore_state(intptr_t state);
  int free_state(intptr_t state);
  // The filter and order changed while open (properties 31928 and 31974): the walk
  // starts again from the beginning. A text that does not compile is 78 and changes
  // nothing.
  int set_filter(std::string_view text);
  int set_order(std::string_view text);
  std::string filter_text() const { return filter_; }
  std::string order_text() const { return order_; }

  bool is_open() const { return open_; }
  // True when the open view is served by the generic view engine.
  bool generic() const { return generic_; }
  Vel_VCBBLK* vcb() { return &vcb_; }
  static View* of(const Vel_VCBBLK* vcb);

 private:
  struct FileSpec {
    File* file;
    int parent;
    int key;
    bool inner;
    std::string condition;
    std::vector<std::string> links;
  };
  // The last statement that moved the view (for the runtime's own saved states).
  enum class Last : uint8_t { Set, Reset, Step };
  struct Saved;
  int run(int op, Drv_ARG& arg);
  int fail(int code, const std::string& text);
  void note(int rc, Last last, bool forward = true);
  int32_t count_by_walking();
  intptr_t save_replay();
  int replay(const Saved& s);
  int compile();
  std::string effective_filter() const;
  std::string effective_filter_of(std::string_view filter) const;

  static constexpr uint32_t kMagic = 0x56494557;  // "VIEW"
  uint32_t magic_ = kMagic;
  std::string name_;
  std::vector<FileSpec> specs_;
  std::vector<int> open_joins_;
  std::vector<std::string> projected_;
  std::string filter_, order_, range_;
  std::unique_ptr<ViewCompiled> compiled_;
  Vel_VCBBLK vcb_{};
  DrvViewEntry entry_ = nullptr;
  bool open_ = false;
  bool generic_ = false;
  Last last_ = Last::Set;
  bool last_forward_ = true;
  std::string last_reset_;
  std::string declare_error_;
};

}  // namespace vel::files
