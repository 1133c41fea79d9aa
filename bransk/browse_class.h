// The browse of the class library: a scrolling list over a VIEWMANAGER in a window's
// list control, with sort orders, locators, the thumb, and the update buttons.
//
//   BROWSECLASS brw;                                  // in the procedure's INIT:
//   brw.INIT(*window(), kList, vm, this);             // after OPEN of the window
//   brw.ADDFIELD(NOTP, "NOTP:BROJ");                  // field 1 of the list's format
//   brw.ADDFIELD(NAZIVI, "NAZ:NAZIV1");               // field 2 ...
//   brw.ADDSORTORDER(NOTP, NOTP.key("PO_BROJU"), &step);
//   brw.ADDLOCATOR(locator);
//   brw.SETUPDATE(UPDATENALOZIOTP, kInsert, kChange, kDelete);
//   brw.OPEN();                                       // opens the view, shows page 1
//   ...                                               // in TAKEEVENT:
//   if (brw.TAKEEVENT()) return Level::Benign;        // the browse's own events
//
// What a caller may rely on:
//   - Only the rows on screen are read (a page, plus one row each side so that the
//     list knows it can scroll on); line, page, top, bottom, thumb and locate each
//     read one page from the view. Nothing ever reads the whole table.
//   - The list's row source is the page: field n of a row is the n-th ADDFIELD, with
//     the type and size of the field it was taken from, so the list's format string
//     formats it with its pictures. The selected row's position is kept across every
//     refresh (RESETFROMVIEW): the same row stays selected while it still passes, else
//     the row now in its place.
//   - Insert, change, delete and view call the update procedure with the request in
//     GLOBALREQUEST and the row in the record buffers (insert: the primary table's
//     buffer cleared, then given the values of the current order's one-value ranges);
//     on a completed response the list is refreshed and shows the row written (the
//     row after a deleted one), else nothing changes. Enter and a double click on a
//     row are Change, or Select when the browse selects (SETSELECT): Select takes the
//     row into the buffers, completes the owner's request and closes the window.
//   - A query or locate that the view refuses is shown by the error manager and the
//     list keeps its rows.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bransk/captured_rows.h"
#include "bransk/locator_class.h"
#include "bransk/step_class.h"
#include "bransk/view_manager.h"
#include "bransk/window_manager.h"
#include "runtime/ui/list_model.h"
#include "runtime/ui/row_source.h"
#include "runtime/ui/window.h"

namespace bransk {

class BROWSECLASS {
 public:
  // The update procedure: runs a form for GLOBALREQUEST, leaves GLOBALRESPONSE.
  using Procedure = std::function<void()>;

  BROWSECLASS() = default;
  BROWSECLASS(const BROWSECLASS&) = delete;
  BROWSECLASS& operator=(const BROWSECLASS&) = delete;

  // The list `control` of the open `window`, over `view` (declared, not yet open).
  // owner (may be null) gets the response of a Select.
  void INIT(vel::ui::Window& window, int control, VIEWMANAGER& view, WINDOWMANAGER* owner = nullptr);
  // A column's field: the field named (by "PRE:NAME") in a table of the view.
  void ADDFIELD(vel::files::File& file, std::string_view name);
  void ADDFIELD(vel::FieldRef field);
  int ADDSORTORDER(const vel::files::File& file, int key, STEPCLASS* step = nullptr);
  int ADDSORTORDER(std::string_view order, STEPCLASS* step = nullptr);
  // The locator of the latest sort order.
  void ADDLOCATOR(LOCATORCLASS& locator);
  void SETUPDATE(Procedure procedure, int insert, int change, int del);
  void SETVIEWBUTTON(int control) { view_button_ = control; }
  // Select: a look-up. selecting true: Enter and double click select too.
  void SETSELECT(int control, bool selecting);

  // Opens the view and shows the first page. 0 or the view's error (shown).
  int OPEN();
  void KILL();

  // The browse's own events (list, update buttons, locator entries): true when taken.
  bool TAKEEVENT();

  int SETSORT(int n);  // 1 when the order changed (the list shows its first page)
  int CHOICE() const { return view_->CHOICE(); }
  // Reads the page again from the selected row's place (after writes elsewhere, a
  // new range value, a new query). Keeps the selection.
  void RESETFROMVIEW();
  // The query filter; blank shows all. 0, or 78: shown, the list unchanged.
  int SETQUERY(std::string_view text);
  // Scrolls as the list's keys do (the frame's toolbar uses it).
  void SCROLL(vel::ui::ListMove how);
  // Finds the first row at or beyond the text in the current sort's first field.
  void LOCATE(std::string_view text);
  // The thumb dragged to `percent` (0..100) of the current order's step.
  void THUMB(int percent);
  // The thumb's place for the selected row (0 without a step).
  int THUMBPOS();
  // Runs the update procedure for a request (kInsertRecord...). Returns the response.
  int ASK(int request);
  // As the update button for the request was pressed: nothing when the browse has
  // no such button (the frame's toolbar uses it).
  void BUTTON(int request);
  // As the Select button: the row into the buffers, the owner's request completed,
  // the window closed. Nothing without a Select button or a row.
  void SELECT();
  // The current sort's locator entry, 0 when none.
  int LOCATORENTRY();
  // The selected row into the record buffers. 0, 33 when the list is empty.
  int TAKEROW();

  bool EMPTY() const { return rows_.empty(); }
  int64_t SELECTED() const;     // 1-based row of the page shown, 0 none
  int ROWSSHOWN() const;        // rows on screen now
  std::string POSITION() const; // the selected row's position ("" none)
  // A row's field as text (1-based row of the screen, field of ADDFIELD).
  std::string CELL(int row, int field) const;
  int32_t RECORDS() { return view_->RECORDS(); }  // walks the view: on request only
  VIEWMANAGER& view() { return *view_; }
  int control() const { return control_; }
  // Called after each refill (buttons enabled by whether the list is empty...).
  std::function<void()> on_refill;

 private:
  struct Sort {
    std::string order;
    STEPCLASS* step = nullptr;
    LOCATORCLASS* locator = nullptr;
  };
  void show(std::vector<VIEWMANAGER::Row> rows, int offset_of_first, std::string_view select);
  void fill_from(std::string_view top, std::string_view select, int select_offset);
  void fill_top();
  void fill_bottom();
  void page_down();
  void page_up();
  void after_move(int event);
  void locate_condition(const std::string& condition);
  void take_accepted();
  void prepare_locator(LOCATORCLASS& l);
  vel::FieldRef field_of(std::string_view name) const;
  std::string row_condition() const;
  void refresh_limits();
  Sort* sort();
  int visible_top() const;
  void prime_record();  // 0-based index in rows_ of the first row shown
  void refilled();

  vel::ui::Window* window_ = nullptr;
  WINDOWMANAGER* owner_ = nullptr;
  VIEWMANAGER* view_ = nullptr;
  int control_ = 0;
  std::vector<Sort> sorts_;
  CapturedRows page_;                   // the list's rows
  std::vector<VIEWMANAGER::Row>& rows_ = page_.rows;
  bool above_ = false, below_ = false;  // rows_ has a hidden row before / after the page
  int sel_offset_ = 0;                  // the selected row's place on the page (0-based)
  std::vector<vel::files::File*> files_;  // where field names are looked up
  vel::files::File* primary_ = nullptr;   // the table of the first sort order's key
  Procedure update_;
  int insert_ = 0, change_ = 0, delete_ = 0, view_button_ = 0, select_ = 0;
  bool selecting_ = false;
};

}  // namespace bransk
