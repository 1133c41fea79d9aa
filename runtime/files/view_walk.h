// Walking the rows of a view in one order of its primary table (internal to
// runtime/files; the generic view engine, view_engine.h, drives it).
//
// Rows: the rows of a view are nested loops over its tables in declaration order (a
// parent before the tables joined to it, depth first, the last table varying
// fastest): for each row of the primary table, each matching row of the first joined
// table, for each of those each matching row of the next table, and so on. Rows of a
// table joined by key match when their key starts with the parent's link values, and
// come in the key's order; rows of a table joined by a condition match when the
// condition holds, and come in table order. An outer join without a match gives one
// row with that table's buffer cleared (its own joined tables then have no row
// either); an inner join without a match drops the row, unless its parent has no row
// itself. Tables joined to the same parent multiply, as the same joins do in SQL.
// PREVIOUS gives the same rows backwards (a parent's last child first).
//
// How: per joined table the walk keeps the file positions of the rows that match the
// parent's current row (read again whenever the parent's row changes) and reads the
// row it comes to by position (REGET), so that every table's current record in its
// driver is the row the view shows (PUT and DELETE on any of them act on it). A
// unique key linked in full is read with GET instead and needs no position. A step
// reads only the tables whose row changes: the others' buffers keep what they hold
// (also changes the program made there without PUT).
//
// The walk moves the primary table with NEXT and PREVIOUS from where it stands:
// program code must not SET or read the primary table between the view's reads.
// When a step fails (33 at the end), the walk goes back to the row it stood on: the
// tables are read there again and the record buffers and NULL indicators are put back
// as they were. So PREVIOUS after the end gives the row before the last one shown
// with every driver (they differ in what PREVIOUS after a failed NEXT reads), and no
// driver is left on a row the view did not show.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/common/drv.h"
#include "runtime/files/view_row.h"

namespace vel::files {

// Copies of the record buffers and NULL indicators of a view's tables (and of their
// memos when asked). Taking a copy again reuses the storage.
struct ViewBuffers {
  std::vector<std::string> records;
  std::vector<std::vector<int32_t>> nulls;
  std::vector<std::vector<std::string>> memos;
  void take(const Vel_VIEW& view, bool with_memos);
  void put_back(const Vel_VIEW& view) const;
};

class ViewWalk {
 public:
  explicit ViewWalk(Vel_VCBBLK* vcb) : vcb_(vcb) {}

  // The walk's order: key `key` of the primary table (1-based; 0: table order),
  // walked backwards when `backward`. Forgets where the walk stood.
  void plan(int key, bool backward);
  int key() const { return key_; }

  // SET: the next step reads the first row (the last one backwards).
  int start();
  // Forgets where the walk stands (its tables were moved by something else).
  void forget();
  // The next row that passes the joins and the filter; 33 at the end (the walk then
  // stands where it stood, buffers as they were).
  int step(bool forward);
  // Reads `row`, or when it is gone the first row at or beyond it in the direction:
  // the primary by RESET and a read, each joined table's row among its matches.
  // *exact tells whether every table's row is the one `row` names. The row read is
  // not checked against joins and filter (accepted()). 33 when no row is at or beyond.
  int establish(const ViewRow& row, bool forward, bool* exact);
  // Reads `row` by positions (REGET of the primary in the walk's key, or by file; the
  // joined tables by their tags: REGET, GET of a unique key, or a cleared buffer).
  // *found is false when a table's row is gone; other errors are returned. The walk
  // then stands on `row`, but a step from it needs establish() first (the primary's
  // walk was not moved there).
  int load(const ViewRow& row, bool* found);
  // Whether the rows now in the buffers pass the inner joins and the filter.
  bool accepted() const;
  // The row the walk stands on (its primary position is taken when not yet known).
  int current(ViewRow* out);
  bool standing() const { return standing_; }
  // Around a DELETE of the primary row: before it the walk takes the row's position
  // (the driver may not give it afterwards); after it the next step moves the primary.
  int before_primary_delete();
  void primary_deleted();
  // Counts the rows of the whole walk, then stands where it stood before (or at the
  // start), buffers as they were.
  int count(long* rows);

 private:
  struct Level {
    std::vector<std::string> rows;  // tags (view_row.h) of the matching rows
    long index = -1;                // the row in the buffer; -1 none
  };
  const Vel_VIEW& view() const { return *vcb_->view; }
  size_t tables() const { return view().file_count; }
  Drv_FCB* file(size_t t) const { return view().files[t].file; }
  Drv_FCB* primary() const { return file(0); }
  bool parent_has_row(size_t t) const;

  int advance_to_accepted(bool forward);
  int advance(bool forward, size_t below);
  int move_primary(bool forward);
  size_t first_drop() const;
  int fill_after(size_t t, bool forward);
  int fill(size_t t, bool forward, const std::string* want, bool* found);
  int collect_by_key(size_t t, Level& level);
  int collect_by_condition(size_t t, Level& level);
  int load_from(size_t t, long from, bool forward, bool* loaded);
  int take_primary_position();
  int go_back(bool was_standing, bool forward);

  Vel_VCBBLK* vcb_;
  int key_ = 0;
  bool backward_ = false;
  bool standing_ = false;
  std::vector<Level> levels_;      // levels_[t] for joined table t (levels_[0] unused)
  std::string primary_position_;   // of the primary row in the buffer, when known
  bool primary_known_ = false;
  ViewRow before_;                 // where a step started
  bool before_has_primary_ = false;
  bool before_lost_ = false;       // the start's primary position could not be taken
  bool touched_ = false;           // the step moved something
  ViewBuffers step_buffers_;
};

}  // namespace vel::files
