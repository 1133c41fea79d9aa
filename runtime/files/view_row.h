// One row of a view, and the position string that identifies it (internal to
// runtime/files).
//
// A view row is one row of the primary table with, for each joined table, one of its
// rows that match, or none (an outer join without a match, or a table whose parent
// has no row). ViewRow identifies it: the primary's position string and, per joined
// table, a tag: "N" no row, "U" the one row a unique key gives for the parent's
// values (found again by the key), or "P" followed by the row's file position.
//
// POSITION of a view gives the row as a byte string of our own:
//   byte 0      the walk it was taken in: 'K' a key of the primary table, 'F' table
//               order, 'S' a sorted order;
//   byte 1      the key's number for 'K', else 0;
//   then, for each table of the view in declaration order (the primary first), a
//   4-byte little-endian length and that many bytes: the primary's position (in the
//   walk's key for 'K', by file otherwise), then each joined table's tag.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vel::files {

inline constexpr char kNoRow = 'N';      // no row of this joined table
inline constexpr char kUniqueRow = 'U';  // the one row its unique join key gives
inline constexpr char kRowAt = 'P';      // the row at the file position that follows

struct ViewRow {
  std::string primary;              // the primary's position string
  std::vector<std::string> joined;  // table j's tag at joined[j - 1]
  bool operator==(const ViewRow&) const = default;
};

// A view's walk: its kind ('K', 'F', 'S') and, for 'K', the key's number.
struct ViewWalkKind {
  char kind;
  int key;
  bool operator==(const ViewWalkKind&) const = default;
};

std::string encode_position(ViewWalkKind walk, const ViewRow& row);

// False when `text` is not the position of a row of a view of `tables` tables (too
// short, lengths that run past its end, an empty primary, an unknown tag).
bool decode_position(std::string_view text, size_t tables, ViewWalkKind* walk, ViewRow* row);

}  // namespace vel::files
