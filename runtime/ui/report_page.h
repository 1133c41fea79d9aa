// Finished report pages: drawing primitives on paper, ready for a preview, a printer
// or a PDF file. Lengths are tenths of a millimetre from the paper's top-left corner;
// texts are Windows-1250 (the renderer converts them).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/ui/window_spec.h"

namespace vel::ui {

struct Primitive {
  enum class Kind : uint8_t { Text, Box, Line, Image };
  Kind kind = Kind::Text;
  Rect at;                  // Line: from (x, y) to (x + w, y + h)
  std::string text;         // Text: the text; Image: the file name
  Font font;                // Text
  Align align = Align::Left;
  int32_t color = 0;        // text and line colour
  int32_t fill = kNoColor;  // Box fill
  int pen = 2;              // line width, tenths of a millimetre (Box border, Line)
  bool multi_line = false;  // Text: wraps inside at.w and breaks at "\n"
  friend bool operator==(const Primitive&, const Primitive&) = default;
};

struct ReportPage {
  std::vector<Primitive> items;
};

struct ReportDocument {
  std::string title;         // the job's name in the print queue and the PDF title
  int paper_width = 2100;    // A4 portrait by default
  int paper_height = 2970;
  bool landscape = false;    // the paper turns; width and height are as drawn
  std::vector<ReportPage> pages;
};

// Where a finished report goes.
struct ReportOutput {
  enum class Target : uint8_t { Preview, Printer, Pdf };
  Target target = Target::Preview;
  std::string path;  // Pdf: the file to write (UTF-8 file name)
};

}  // namespace vel::ui
