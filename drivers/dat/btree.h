// The B+-tree of one key file.
//
// Leaves hold entries (record number, key value) in ascending order of the value and,
// among equal values, of the record number; leaves of one level are chained through
// their next and previous links. A branch entry holds a child page number and the
// highest key value in that child. Which pages are leaves follows from the header's
// depth (the root is a leaf when it is 1); pages carry no kind of their own.
//
// Maintenance keeps every header field true (root, entries, page count, last leaf,
// first and last record number, free chain, depth) and every page's parent link:
//  - a full page splits in two halves, except that an entry appended at the right end
//    of the rightmost page starts a new page (ascending loads fill their pages);
//  - a page left empty by a deletion is unlinked from its level and its parent and
//    put on the free chain; a root branch with a single child gives way to the child.
// Underfull pages are not merged.
#pragma once
#include <cstdint>

#include "drivers/dat/keyfile.h"
#include "drivers/dat/status.h"

namespace vel::dat {

// A leaf position: entry `index` of leaf `page`; index == count is the end of that leaf
// (the end of the key when the leaf has no next page).
struct KeyPos {
  uint32_t page = 0;
  int index = 0;
};

constexpr uint32_t kAnyRecord = 0xFFFFFFFF;  // "after every record number"

class BTree {
 public:
  explicit BTree(KeyFile& f) : f_(f) {}

  size_t value_length() const { return f_.header().entry_length - kRecnoSize; }

  // First entry not below (value, recno) (after == false), or first entry above it
  // (after == true). recno 0 with after == false is the first entry of the value;
  // kAnyRecord with after == true is the first entry of a higher value.
  Status seek(const uint8_t* value, uint32_t recno, bool after, KeyPos* pos);
  // The position of the exact entry; *found false when it is not in the tree.
  Status find(const uint8_t* value, uint32_t recno, KeyPos* pos, bool* found);

  Status insert(const uint8_t* value, uint32_t recno);
  Status erase(const uint8_t* value, uint32_t recno, bool* found);

  // True when an entry with this value exists for another record than `except`.
  Status has_other(const uint8_t* value, uint32_t except, bool* dup);

  // Leftmost leaf.
  Status first_leaf(uint32_t* page);
  // Entry n (0-based) in key order; *found false past the end.
  Status nth(uint64_t n, KeyPos* pos, bool* found);
  // 0-based number of the entry at a position (leaves walked from the left).
  Status rank(const KeyPos& pos, uint64_t* out);

  // Moves a position past ends of leaves: index == count goes to the next leaf.
  Status normalize(KeyPos* pos);

  // The entry at a normalised position (nullptr at the end).
  Status entry_at(const KeyPos& pos, const uint8_t** entry);

  KeyFile& file() { return f_; }

 private:
  int compare(const uint8_t* entry, const uint8_t* value, uint32_t recno) const;
  Status descend(const uint8_t* value, bool strict, uint32_t* leaf);
  Status insert_at(uint32_t pno, int idx, const uint8_t* entry, int level);
  Status split(uint32_t pno, int idx, const uint8_t* entry, int level);
  Status fix_max_up(uint32_t pno);
  Status child_index(uint32_t parent, uint32_t child, int* idx);
  Status remove_page(uint32_t pno, int level);
  Status collapse_root();
  Status update_bounds();
  Status set_parent(uint32_t child, uint32_t parent);

  KeyFile& f_;
};

}  // namespace vel::dat
