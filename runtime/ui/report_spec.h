// Report structures declared as data: paper, margins and bands with their controls.
//
// Lengths are tenths of a millimetre. A band's controls are placed relative to the
// band's top-left corner, which lies at the left margin; texts are Windows-1250.
#pragma once
#include <string>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/ui/window_spec.h"

namespace vel::ui {

struct ReportControlSpec {
  enum class Kind : uint8_t {
    String,  // one line: use formatted with picture, or text when there is no use
    Text,    // several lines: wraps inside its width, "\n" breaks
    Box,
    Line,    // from (x, y) to (x + w, y + h)
    Image,   // text: the image file
    PageNo,  // the page number, formatted with picture (default "@n3")
    Total,   // a running total of use over the detail bands printed (see total)
  };
  enum class Total : uint8_t { Sum, Count, Average, Min, Max };

  Kind kind = Kind::String;
  Rect at;
  std::string text;
  FieldRef use;
  std::string picture;
  Align align = Align::Left;
  Font font;  // blanks: the report's font
  int32_t color = 0;
  int32_t fill = kNoColor;
  int pen = 2;
  Total total = Total::Sum;
  // Totals start again after the band holding them has printed (a group footer's
  // totals per group, a page footer's per page); running ones never do.
  bool running = false;
};

enum class BandKind : uint8_t {
  Detail,        // printed by the program with print()
  PageHeader,    // at the top of every page
  PageFooter,    // at the bottom of every page
  Form,          // drawn on every page at the paper's margins, behind the rest
  GroupHeader,   // before the first detail of each group
  GroupFooter,   // after the last detail of each group
  ReportFooter,  // once, when the report closes
};

struct BandSpec {
  BandSpec() = default;
  BandSpec(BandKind k, int h, std::vector<ReportControlSpec> c = {}, int group_level = 0,
           FieldRef breaks_on = {})
      : kind(k), height(h), controls(std::move(c)), level(group_level), break_on(breaks_on) {}

  BandKind kind = BandKind::Detail;
  int height = 50;
  std::vector<ReportControlSpec> controls;
  // Group bands: the level of their group (1 the outermost) and, on the header, the
  // variable whose change starts a new group of that level.
  int level = 0;
  FieldRef break_on;
  bool page_before = false;  // start a new page before this band
};

struct ReportSpec {
  std::string title;
  int paper_width = 2100, paper_height = 2970;  // A4
  bool landscape = false;                       // swaps width and height
  int margin_left = 150, margin_top = 150, margin_right = 150, margin_bottom = 150;
  Font font{"DejaVu Sans", 9, 400, false, false};
  std::vector<BandSpec> bands;
};

}  // namespace vel::ui
