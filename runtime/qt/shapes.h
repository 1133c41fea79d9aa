// Boxes, ellipses and lines of a window: drawn with the model's colours (Color the
// border, Background the fill) and line width, so that a frame drawn around a
// control at run time shows exactly as the program asked.
#pragma once
#include <QColor>
#include <QWidget>

#include "runtime/ui/window_spec.h"

namespace vel::qt {

class ShapeWidget : public QWidget {
 public:
  ShapeWidget(ui::ControlType type, QWidget* parent);
  // border: invalid for the text colour of the palette; fill: invalid for none.
  void set_look(QColor border, QColor fill, int line_width);
  QColor border() const { return border_; }
  QColor fill() const { return fill_; }
  int line_width() const { return line_width_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ui::ControlType type_;
  QColor border_, fill_;
  int line_width_ = 1;
};

}  // namespace vel::qt
