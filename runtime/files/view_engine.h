// The generic view engine (VIEWDRIVER2, drv_services.h; view_driver.cc serves its
// operations): a view served through the file statements of its tables (internal to
// runtime/files).
//
// Order: when the view's order is a key of the primary table (its first components,
// all in the key's direction or all reversed, with the key's case rule), or when it
// has no order (then the primary key, or table order without keys), the engine walks
// the primary table in that key with SET and NEXT/PREVIOUS (view_walk.h). Any other
// order is sorted: the first NEXT or PREVIOUS after SET (or OPEN, or a new filter or
// order) walks every row in table order, keeps each row's identity and the values of
// the order fields, sorts them, and then reads the rows back one by one by position;
// a row deleted meanwhile, or one that no longer passes, is passed over.
//
// Rows: one view row per combination of matching rows of the joined tables
// (view_walk.h says which and in what order); NEXT, PREVIOUS and SKIP go through them.
//
// Positions (POSITION, RESET, REGET) identify the row in every table (view_row.h);
// a position is only taken back by the walk it was taken in (78 otherwise). RESET
// makes the next NEXT or PREVIOUS read the row at the position (inclusive). When that
// row is gone, the read gives the first row beyond it if its primary row is gone,
// and else the first of the rows matching the same parent rows (the last backwards)
// for the first joined table whose row is gone: a position says where a row was in
// its primary table's order, but not in a joined table's. REGET reads the row into
// the buffers (35 when a table's row is gone) and the walk goes on from it.
//
// RECORDS counts the rows that pass by walking them all (in table order for a sorted
// view); the view stays where it was.
//
// Saved states (98, 99, 102): a state keeps where the view stands (its row, the
// pending RESET, or the start), the direction of its last read, and copies of every
// table's buffers. Restoring reads the row again in that direction and puts the
// buffers back. 35 when the row is gone (or no longer passes): the view then stands
// on the row a RESET to it and a read reach, read into the buffers (at the end: the
// next read starts at the saved row); 35 too when the view's order changed since.
// States end with the view's CLOSE.
//
// PUT and DELETE act on the primary table's current row.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/common/drv.h"
#include "runtime/files/view_row.h"
#include "runtime/files/view_walk.h"

namespace vel::files {

class ViewEngine {
 public:
  explicit ViewEngine(Vel_VCBBLK* vcb) : vcb_(vcb), walk_(vcb) {}
  ~ViewEngine();
  int open();          // the tables must be open; plans the walk and starts it
  int set();           // back to the start
  int step(bool forward);
  int skip(intptr_t count);
  int position(std::string* out);
  int reset(std::string_view position);
  int reget(std::string_view position);
  int put();
  int erase();
  int records(intptr_t* count);
  int save_state(intptr_t* handle);
  int restore_state(intptr_t handle);
  int free_state(intptr_t handle);

 private:
  enum class Mode : uint8_t { Key, File, Sorted };
  struct Entry {
    ViewRow row;       // the primary by file position
    std::string sort;  // the order fields' bytes, one after the other
    bool gone = false; // its primary row was deleted through the view
  };
  struct State;
  const Vel_VIEW& view() const { return *vcb_->view; }
  Drv_FCB* primary() const { return view().files[0].file; }
  ViewWalkKind walk_kind() const;
  void plan();
  bool key_matches_order(int key, bool* backward) const;
  int walk_step(bool forward);
  int materialize();
  int sorted_step(bool forward);
  long find_entry(const ViewRow& row) const;
  std::string sort_key() const;
  int compare_entries(const Entry& a, const Entry& b) const;
  int decode(std::string_view text, ViewRow* row);
  int restore_walk(const State& s);
  int restore_sorted(const State& s);

  Vel_VCBBLK* vcb_;
  ViewWalk walk_;
  Mode mode_ = Mode::File;
  int key_ = 0;
  bool backward_ = false;
  bool last_forward_ = true;
  // Key and table order: a RESET (inclusive) or a REGET (exclusive) leaves the row
  // the next read starts from.
  bool pending_ = false;
  bool pending_inclusive_ = false;
  ViewRow pending_row_;
  // Sorted order.
  std::vector<Entry> entries_;
  bool materialized_ = false;
  uint64_t generation_ = 0;   // counts materializations
  long cursor_ = -1;          // the entry shown; -1 none (at the start)
  long pending_index_ = -1;   // a RESET's entry: the next read starts there
  ViewBuffers buffers_;
};

}  // namespace vel::files
