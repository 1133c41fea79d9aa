// The generic view engine (VIEWDRIVER2, drv_services.h): serves a view through the
// file statements of its tables (internal to runtime/files).
//
// Walk: when the view's order is a key of the primary table (its first components,
// all in the key's direction or all reversed, with the key's case rule), or when it
// has no order (then the primary key, or table order without keys), the engine walks
// the primary table with SET and NEXT/PREVIOUS. Any other order is sorted: the first
// NEXT or PREVIOUS after SET (or OPEN, or a new filter or order) reads every row that
// passes, keeps its primary position and the values of the order fields, sorts
// them, and then reads the rows back one by one by position (a row deleted meanwhile
// is passed over).
// Rows: for each primary row the joined rows are fetched (parents before children)
// and the filter is applied; a row that fails an inner join or the filter is passed
// over.
// Positions (POSITION, RESET, REGET): a block of our own: one byte for the walk ('K'
// key, 'F' table order, 'S' sorted), then the primary table's position string.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/common/drv.h"

namespace vel::files {

class ViewEngine {
 public:
  explicit ViewEngine(Vel_VCBBLK* vcb) : vcb_(vcb) {}
  int open();          // the tables must be open; plans the walk and starts it
  int set();           // back to the start
  int step(bool forward);
  int skip(intptr_t count);
  int position(std::string* out);
  int reset(std::string_view position);
  int reget(std::string_view position);
  int put();
  int erase();

 private:
  enum class Mode : uint8_t { Key, File, Sorted };
  struct Row {
    std::string position;
    std::string sort;  // the order fields' bytes, one after the other
  };
  const Vel_VIEW& view() const { return *vcb_->view; }
  Drv_FCB* primary() const { return view().files[0].file; }
  void plan();
  bool key_matches_order(int key, bool* backward) const;
  int start_primary();
  int accept(bool* ok);              // joins and filter for the primary row now read
  int join(size_t f, bool* present); // one joined table
  int link_by_key(size_t f, bool* present);
  int link_by_condition(size_t f, bool* present);
  int walk(bool forward);
  int materialize();
  int sorted_step(bool forward);
  std::string sort_key() const;
  int compare_rows(const Row& a, const Row& b) const;

  Vel_VCBBLK* vcb_;
  Mode mode_ = Mode::File;
  int key_ = 0;
  bool backward_ = false;
  std::vector<char> present_;
  std::vector<Row> rows_;
  bool materialized_ = false;
  long next_ = 0, prev_ = -1, current_ = -1;
};

}  // namespace vel::files
