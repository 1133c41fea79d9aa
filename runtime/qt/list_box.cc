/*
 * Shows one page of list rows in a QTableWidget whose own vertical scroll bar is turned off. A
 * separate QScrollBar stands for the position in the whole list, and GroupStrip draws group
 * headers above the columns. set_page takes the model's page and reparses the column format only
 * when its string changes. It then fills the cells, selects the model's row and sets the bar's
 * range. User input never moves the view directly: mouse, wheel, key, header and scroll-bar
 * actions become ui::Input values passed to send_, and the model answers with a new page.
 */
#include "runtime/qt/list_box.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "runtime/qt/units.h"
#include "runtime/ui/events.h"

namespace vel::qt {

// Group headers drawn over the columns they span.
class GroupStrip : public QWidget {
 public:
  // Height 0 keeps the strip invisible until a format with groups arrives.
  explicit GroupStrip(QWidget* parent) : QWidget(parent) { setFixedHeight(0); }
  void set(QTableWidget* t, const ui::ListFormat& f) {
    table_ = t;
    groups_ = f.groups();
    // The strip is the font height plus 6 pixels of padding, or 0 when there are no groups.
    setFixedHeight(groups_.empty() ? 0 : fontMetrics().height() + 6);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!table_ || groups_.empty()) return;
    QPainter p(this);
    for (const ui::ListGroup& g : groups_) {
      // g.first is a 1-based column number. For example, first 2 and count 3 starts at section 1's
      // viewport position and sums the widths of sections 1 to 3.
      int x0 = table_->horizontalHeader()->sectionViewportPosition(g.first - 1);
      int w = 0;
      for (int c = g.first - 1; c < g.first - 1 + g.count; ++c) w += table_->columnWidth(c);
      // Shifting by the table's frame width lines the strip up with the cells inside the frame.
      QRect r(x0 + table_->frameWidth(), 0, w, height() - 1);
      p.fillRect(r, palette().button());
      p.drawRect(r.adjusted(0, 0, -1, 0));
      p.drawText(r, Qt::AlignCenter, qstr(g.header));
    }
  }

 private:
  QTableWidget* table_ = nullptr;
  std::vector<ui::ListGroup> groups_;
};

namespace {
// Decimal is drawn right-aligned like Right; any other value is left-aligned.
Qt::Alignment qt_align(ui::Align a) {
  switch (a) {
    case ui::Align::Right: case ui::Align::Decimal: return Qt::AlignRight | Qt::AlignVCenter;
    case ui::Align::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}
}  // namespace

ListBox::ListBox(int control, Send send, QWidget* parent)
    : QWidget(parent), control_(control), send_(std::move(send)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  strip_ = new GroupStrip(this);
  outer->addWidget(strip_);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  outer->addLayout(row);
  table_ = new QTableWidget(this);
  // The table only ever holds one page, so its own scrolling is off and bar_ stands for the whole
  // list.
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
  table_->horizontalHeader()->setHighlightSections(false);
  table_->setStyleSheet("QTableView::item { padding: 0px 2px; }");
  table_->setWordWrap(false);
  table_->setFocusProxy(nullptr);
  // Focusing the ListBox focuses the table, where eventFilter catches the keys.
  setFocusProxy(table_);
  bar_ = new QScrollBar(Qt::Vertical, this);
  row->addWidget(table_);
  row->addWidget(bar_);
  // The viewport gets the mouse and wheel events and the table gets the keys; eventFilter handles
  // both.
  table_->viewport()->installEventFilter(this);
  table_->installEventFilter(this);
  // Sends the slider position as b, with a set to -1, the same shape the wheel uses.
  // actionTriggered comes from user actions, not from the setValue in set_page.
  connect(bar_, &QScrollBar::actionTriggered, this, [this](int) {
    ui::Input in;
    in.kind = ui::Input::Kind::Scroll;
    in.control = control_;
    in.a = -1;
    in.b = bar_->sliderPosition();
    send_(in);
  });
  connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
    ui::Input in;
    in.kind = ui::Input::Kind::Header;
    in.control = control_;
    // Columns are reported 1-based, matching the model's numbering.
    in.column = col + 1;
    in.modifiers = modifier_bits(QGuiApplication::keyboardModifiers());
    send_(in);
  });
  // A double click on a header is a mouse key in the header zone (the auto-size of
  // columns alerts on it).
  connect(table_->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int col) {
    // The signal gives no position, so the cursor is mapped into header coordinates.
    const QPoint pos = table_->horizontalHeader()->mapFromGlobal(QCursor::pos());
    ui::Input in;
    in.kind = ui::Input::Kind::Mouse;
    in.control = control_;
    in.a = ui::key::MouseLeft2;
    in.x = pos.x();
    in.y = pos.y();
    in.zone = ui::Input::kZoneHeader;
    in.column = col + 1;
    in.modifiers = modifier_bits(QGuiApplication::keyboardModifiers());
    send_(in);
  });
  connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int px) {
    // The width is sent in dialog units, the unit set_columns reads widths in; the strip repaints
    // so group headers follow the resized column.
    strip_->update();
    ui::Input in;  // only the user's resizes: the model's come with signals blocked
    in.kind = ui::Input::Kind::ColumnWidth;
    in.control = control_;
    in.column = col + 1;
    in.a = px_to_dlu_x(px);
    send_(in);
  });
}

// Counts whole rows at the default row height, never fewer than 1. A 100 px viewport with 20 px
// rows gives 5; a 0 px viewport gives 1.
int ListBox::rows_that_fit() const {
  const int h = table_->viewport()->height();
  const int rh = table_->verticalHeader()->defaultSectionSize();
  return std::max(1, h / std::max(1, rh));
}

void ListBox::send_rows_that_fit() {
  const int n = rows_that_fit();
  // Sends only on change. told_rows_ starts at 0 and n is at least 1, so the first call always
  // sends.
  if (n == told_rows_) return;
  told_rows_ = n;
  ui::Input in;
  in.kind = ui::Input::Kind::PageRows;
  in.control = control_;
  in.a = n;
  send_(in);
}

void ListBox::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  send_rows_that_fit();
}

void ListBox::set_columns(const ui::ListFormat& f) {
  parsed_ = f;
  const auto& cols = f.columns();
  // Keeps the width and resize-mode changes below from emitting sectionResized, which would be
  // reported as the user's ColumnWidth input.
  const QSignalBlocker block(table_->horizontalHeader());
  table_->setColumnCount(static_cast<int>(cols.size()));
  for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
    auto* h = new QTableWidgetItem(qstr(cols[i].header));
    h->setTextAlignment(qt_align(cols[i].has_header_align ? cols[i].header_align : cols[i].align));
    table_->setHorizontalHeaderItem(i, h);
    table_->horizontalHeader()->setSectionResizeMode(
        i, cols[i].resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
    table_->setColumnWidth(i, dlu_x(cols[i].width));
    // A width of 0 hides the column rather than showing it zero-wide.
    table_->setColumnHidden(i, cols[i].width == 0);
  }
  table_->horizontalHeader()->setStretchLastSection(false);
  strip_->set(table_, f);
}

void ListBox::set_page(const ui::ListPage& page) {
  page_ = page;
  // Formats are compared as raw strings. If parsing fails, format_ still takes the new string and
  // the old columns stay, so the same failing format is not parsed again.
  if (page.format != format_) {
    format_ = page.format;
    ui::ListFormat f;
    if (ui::ListFormat::parse(page.format, &f)) set_columns(f);
  }
  // Blocks the table's signals while the items are rebuilt.
  const QSignalBlocker block_table(table_);
  table_->setRowCount(static_cast<int>(page.rows.size()));
  const auto& cols = parsed_.columns();
  for (int r = 0; r < static_cast<int>(page.rows.size()); ++r) {
    for (int c = 0; c < static_cast<int>(page.rows[r].size()) && c < table_->columnCount(); ++c) {
      const ui::ListCell& cell = page.rows[r][c];
      QTableWidgetItem* it = table_->item(r, c);
      if (!it) {
        it = new QTableWidgetItem;
        table_->setItem(r, c, it);
      }
      QString text = qstr(cell.text).trimmed();
      // Text is set only when it differs, which avoids a repaint for unchanged cells.
      if (it->text() != text) it->setText(text);
      if (c < static_cast<int>(cols.size())) it->setTextAlignment(qt_align(cols[c].align));
      // Colours apply only where the column allows them and the index is not negative; otherwise
      // an empty brush clears any colour left from the previous page.
      it->setForeground(cell.fg >= 0 && cols[c].colors ? QBrush(color(cell.fg)) : QBrush());
      it->setBackground(cell.bg >= 0 && cols[c].colors ? QBrush(color(cell.bg)) : QBrush());
      it->setToolTip(qstr(cell.tip));
    }
  }
  table_->clearSelection();
  // selected and top are absolute row numbers, e.g. top 41 and selected 43 give page row 2;
  // selected 0 selects nothing.
  const int64_t sel = page.selected - page.top;
  if (page.selected > 0 && sel >= 0 && sel < static_cast<int64_t>(page.rows.size()))
    table_->selectRow(static_cast<int>(sel));
  const QSignalBlocker block_bar(bar_);
  // The bar's maximum is the last top row that still fills the view: 100 rows with 10 fitting give
  // a range of 1 to 91. It is at least 1 when everything fits and is clamped to the int range
  // QScrollBar uses.
  const int64_t max_top = std::max<int64_t>(1, page.count - rows_that_fit() + 1);
  bar_->setRange(1, static_cast<int>(std::min<int64_t>(max_top, INT32_MAX)));
  bar_->setPageStep(rows_that_fit());
  bar_->setValue(static_cast<int>(page.top));
  // Reports the fit again once the page is in place; nothing is sent unless it changed.
  send_rows_that_fit();
}

// Row numbers sent are absolute (page_.top + r). A click outside the columns gives column 0, and
// one below the rows gives zone 0 and row 0. Single left clicks and any right click on a row send
// Choose before the Mouse input; double left clicks send only Mouse.
void ListBox::mouse(QMouseEvent* e, bool twice) {
  const QPoint pos = e->position().toPoint();
  const int r = table_->rowAt(pos.y());
  const int c = table_->columnAt(pos.x());
  const bool right = e->button() == Qt::RightButton;
  if (r >= 0 && !twice && !right) {
    ui::Input choose;
    choose.kind = ui::Input::Kind::Choose;
    choose.control = control_;
    choose.a = page_.top + r;
    send_(choose);
  }
  ui::Input in;
  in.kind = ui::Input::Kind::Mouse;
  in.control = control_;
  in.a = right ? (twice ? ui::key::MouseRight2 : ui::key::MouseRight)
               : (twice ? ui::key::MouseLeft2 : ui::key::MouseLeft);
  in.x = pos.x();
  in.y = pos.y();
  in.zone = r >= 0 ? ui::Input::kZoneRows : 0;
  in.row = r >= 0 ? static_cast<int>(page_.top + r) : 0;
  in.column = c + 1;
  in.modifiers = modifier_bits(e->modifiers());
  if (right && r >= 0) {
    ui::Input choose;
    choose.kind = ui::Input::Kind::Choose;
    choose.control = control_;
    choose.a = page_.top + r;
    send_(choose);
  }
  send_(in);
}

bool ListBox::eventFilter(QObject* o, QEvent* e) {
  if (o == table_->viewport()) {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
        // The press is consumed below, so the table would not take focus itself. MouseFocusReason
        // makes QtFront's filter report this as the user's move.
        table_->setFocus(Qt::MouseFocusReason);
        mouse(static_cast<QMouseEvent*>(e), false);
        // Consuming the press keeps Qt from changing the selection; only set_page selects rows.
        return true;
      case QEvent::MouseButtonDblClick:
        mouse(static_cast<QMouseEvent*>(e), true);
        return true;
      case QEvent::Wheel: {
        auto* w = static_cast<QWheelEvent*>(e);
        ui::Input in;
        in.kind = ui::Input::Kind::Scroll;
        in.control = control_;
        in.a = -1;
        // Each wheel event asks for a top three rows up or down, whatever the delta's size: from
        // top 10, a turn up asks for 7.
        in.b = page_.top + (w->angleDelta().y() > 0 ? -3 : 3);
        send_(in);
        return true;
      }
      default: break;
    }
  }
  if (o == table_ && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const int code = key_code(k);
    // Tab and Shift+Tab, and keys key_code maps to 0, pass on to Qt so the focus can move. Every
    // other key is consumed and sent to the model.
    if (code && code != ui::key::Tab && code != ui::key::ShiftTab) {
      ui::Input in;
      in.kind = ui::Input::Kind::Key;
      in.control = control_;
      in.a = code;
      send_(in);
      return true;
    }
  }
  return QWidget::eventFilter(o, e);
}

}  // namespace vel::qt
