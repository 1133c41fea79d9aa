/*
 * Paints a window's boxes, ellipses and lines as plain widgets that ignore the mouse. set_look
 * stores the border colour, the fill and the line width, then asks for a repaint, and paintEvent
 * draws from those three values together with the shape type fixed at construction. An invalid
 * border falls back to the palette's text colour and an invalid fill leaves the inside unpainted.
 */
#include "runtime/qt/shapes.h"

#include <QPainter>

namespace vel::qt {

ShapeWidget::ShapeWidget(ui::ControlType type, QWidget* parent) : QWidget(parent), type_(type) {
  setAttribute(Qt::WA_TransparentForMouseEvents);  // a drawing, not a control
}

void ShapeWidget::set_look(QColor border, QColor fill, int line_width) {
  border_ = border;
  fill_ = fill;
  // A negative width counts as zero, which means no outline, or nothing at all for a line.
  line_width_ = std::max(0, line_width);
  update();
}

void ShapeWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor pen_color = border_.isValid() ? border_ : palette().color(QPalette::WindowText);
  QPen pen(pen_color, line_width_);
  pen.setJoinStyle(Qt::MiterJoin);
  const int lw = line_width_;
  if (type_ == ui::ControlType::Line) {
    if (lw == 0) return;
    p.setPen(pen);
    // A widget no wider than the pen draws a vertical line down its middle: a 2 by 40 widget with
    // width 2 draws at x = 1. A flat widget draws a horizontal one, and any other draws the
    // diagonal from top-left to bottom-right.
    if (width() <= lw) p.drawLine(QPointF(width() / 2.0, 0), QPointF(width() / 2.0, height()));
    else if (height() <= lw) p.drawLine(QPointF(0, height() / 2.0), QPointF(width(), height() / 2.0));
    else p.drawLine(0, 0, width() - 1, height() - 1);
    return;
  }
  p.setPen(lw > 0 ? pen : Qt::NoPen);
  p.setBrush(fill_.isValid() ? QBrush(fill_) : Qt::NoBrush);
  // the pen is centred on the outline: keep it inside the widget
  const QRectF r = QRectF(rect()).adjusted(lw / 2.0, lw / 2.0, -lw / 2.0, -lw / 2.0);
  if (type_ == ui::ControlType::Ellipse) {
    // Only the ellipse is smoothed; box edges stay sharp on whole pixels.
    p.setRenderHint(QPainter::Antialiasing);
    p.drawEllipse(r);
  } else {
    p.drawRect(r);
  }
}

}  // namespace vel::qt
