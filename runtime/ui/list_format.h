// The list-box format string: which columns a list shows and how.
//
// A format is a sequence of columns and column groups. A column is
//
//     width align [(indent)] [~header~ [align [(indent)]]] [flags] [@picture@] [#field#]
//
//   width    dialog units; 0 hides the column (it still takes its fields)
//   align    L, R, C or D (decimal point); the second one is the header's alignment
//            (default: the column's)
//   header   header text; "~~" inside it stands for one "~"
//   flags    |  a line right of the column       M  the user may resize it
//            F  fixed (does not scroll sideways) _  underlined
//            *  colour companion fields           I  icon companion field
//            Y  style companion field             P  tip companion field
//   picture  the display picture of the values ("@n05" is written @n05@)
//   field    the field of the row it shows; default: the field after the previous
//            column's last one (its own and its companions)
//
// and a group is "[" columns "]" [(width)] [flags |, M] [~header~ [align]]: a header
// over several columns. Groups do not nest.
//
// Each column takes one field for its value and, after it in this order, four for
// "*" (normal text and background, selected text and background), one for "I", one
// for "Y" and one for "P". Fields are numbered from 1.
//
// Letters are read without case, blanks between elements are ignored. print() writes
// the canonical form (flags in the order above), so print(parse(s)) is stable and
// parse(print(f)) == f.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/window_spec.h"

namespace vel::ui {

struct ListColumn {
  int width = 0;
  Align align = Align::Left;
  bool has_indent = false;
  int indent = 0;
  std::string header;
  bool has_header_align = false;
  Align header_align = Align::Left;
  bool has_header_indent = false;
  int header_indent = 0;
  bool right_border = false, resizable = false, fixed = false, underline = false;
  bool colors = false, icon = false, style = false, tip = false;
  std::string picture;  // without the enclosing "@"s, as written ("n05")
  int explicit_field = 0;  // the #field# given, 0 when none
  int group = 0;           // 1-based group it belongs to, 0 when none

  // Computed by ListFormat: the field of the value and of each companion (0: none).
  int field = 0, color_field = 0, icon_field = 0, style_field = 0, tip_field = 0;

  friend bool operator==(const ListColumn&, const ListColumn&) = default;
};

struct ListGroup {
  int width = 0;  // 0: as wide as its columns
  bool right_border = false, resizable = false;
  std::string header;
  bool has_header_align = false;
  Align header_align = Align::Left;
  int first = 0, count = 0;  // its columns: 1-based first and how many
  friend bool operator==(const ListGroup&, const ListGroup&) = default;
};

class ListFormat {
 public:
  // Parses text. On error returns false with *error (when given) naming the fault and
  // its 1-based position; *out is left unchanged.
  static bool parse(std::string_view text, ListFormat* out, std::string* error = nullptr);
  std::string print() const;

  const std::vector<ListColumn>& columns() const { return columns_; }
  const std::vector<ListGroup>& groups() const { return groups_; }
  // The highest field number any column uses (the row must have at least this many).
  int fields_used() const;

  // Column n (1-based) as a format of its own ("30L(2)~Naziv~@s30@"); blank when out
  // of range. set_column replaces column n by one parsed from text (false, nothing
  // changed, when text is not exactly one column or n is out of range).
  std::string column_format(int n) const;
  bool set_column(int n, std::string_view text, std::string* error = nullptr);
  ListColumn* column(int n) { return n >= 1 && n <= (int)columns_.size() ? &columns_[n - 1] : nullptr; }
  ListGroup* group(int n) { return n >= 1 && n <= (int)groups_.size() ? &groups_[n - 1] : nullptr; }
  // Renumbers the fields after a change of columns.
  void assign_fields();

  bool operator==(const ListFormat& o) const { return columns_ == o.columns_ && groups_ == o.groups_; }

 private:
  std::vector<ListColumn> columns_;
  std::vector<ListGroup> groups_;
};

}  // namespace vel::ui
