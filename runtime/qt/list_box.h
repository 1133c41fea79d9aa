// A list box that draws one page of rows at a time.
//
// The rows live in the model on the window's runtime thread; this widget only shows
// the page it was last given (set_page) and reports what the user does as Input:
// clicks choose rows, the scroll bar and the keys scroll, header clicks report the
// column. It tells the model how many rows fit whenever its size changes.
#pragma once
#include <QWidget>
#include <functional>

#include "runtime/ui/input.h"
#include "runtime/ui/list_format.h"
#include "runtime/ui/list_model.h"

class QTableWidget;
class QScrollBar;

namespace vel::qt {

class GroupStrip;

class ListBox : public QWidget {
 public:
  using Send = std::function<void(ui::Input)>;
  ListBox(int control, Send send, QWidget* parent);

  void set_page(const ui::ListPage& page);
  const ui::ListPage& page() const { return page_; }
  QTableWidget* table() const { return table_; }
  int rows_that_fit() const;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void set_columns(const ui::ListFormat& f);
  void send_rows_that_fit();
  void mouse(QMouseEvent* e, bool twice);

  int control_;
  Send send_;
  QTableWidget* table_;
  QScrollBar* bar_;
  GroupStrip* strip_;
  ui::ListPage page_;
  std::string format_;
  ui::ListFormat parsed_;
  int told_rows_ = 0;
};

}  // namespace vel::qt
