// The delivery-note browse "OTPREMNICE" (procedure UnosUsnihMarkica): the notes of one
// delivery-note book with their customers, from which the ear tags of a note are
// entered, and from which the notes themselves are added, changed, deleted and printed
// by the sibling module's procedures.
//
//   UnosUsnihMarkica();            // on a thread of its own, started by the frame
//
// What a caller may rely on:
//   - The window lists NOTP joined to NAZIVI (customer by NOTP:ANALITIKA), only the
//     notes of the book chosen in the drop list; book 99 is never offered, and with no
//     book chosen yet (book 0) the list shows the notes of no book at all.
//   - Two sort orders: tab "&1) Broj" (sort 2) by number, restricted by a range on the
//     book; tab "&2) Kupac" (sort 1) by customer, restricted by a filter on the book.
//     Either way the same notes show. A query set with "&UPIT" stays in force when the
//     sort changes.
//   - "UŠNE MARKICE", "&ISPIS" and the update buttons run the called procedures with
//     the highlighted note in the NOTP record buffer (update: GLOBALREQUEST set), on
//     this thread; afterwards the list is read again keeping the position. An update
//     that does not answer "completed" leaves the list as it was.
//   - The called procedures are seams (set_note_calls): until the sibling module's and
//     the ear-tag procedures are in place, each answers message 30 ("procedure not
//     available") and the response "cancelled".
//   - The window's place is restored and saved under "UnosUsnihMarkica"; errors of the
//     tables are shown by their file managers and the window stays open.
#pragma once
#include <functional>
#include <memory>

#include "bransk/browse_class.h"
#include "bransk/filedrop_class.h"
#include "bransk/locator_class.h"
#include "bransk/popup_class.h"
#include "bransk/query_class.h"
#include "bransk/step_class.h"
#include "bransk/toolbar_class.h"
#include "bransk/view_manager.h"
#include "bransk/window_manager.h"
#include "runtime/files/view.h"

namespace zok {

// The procedure the frame's menu starts.
void UnosUsnihMarkica();

// Procedures this window calls, each with the current note in the NOTP buffer.
struct NoteCalls {
  std::function<void()> update;    // UPDATENALOZIOTP: GLOBALREQUEST in, GLOBALRESPONSE out
  std::function<void()> print;     // ISPISOTPREMNICE: prints the note
  std::function<void()> ear_tags;  // BrowseVUUM: the note's ear tags
};
// Replaces the calls for the rest of the process (an empty member keeps the message-30
// stand-in); returns the ones in force before.
NoteCalls set_note_calls(NoteCalls calls);
NoteCalls note_calls();

// The window's controls.
enum NoteControl : int {
  kNoteList = 1,
  kNoteBooks = 2,
  kNoteEarTags = 4,   // "UŠNE MARKICE"
  kNoteQuery = 5,     // "&UPIT"
  kNotePrint = 6,     // "&ISPIS"
  kNoteSheet = 7,
  kNoteTabBroj = 8,
  kNoteTabKupac = 9,
  kNoteCustomerEntry = 10,  // locator of the customer order
  kNoteInsert = 11,
  kNoteChange = 12,
  kNoteDelete = 13,
  kNoteClose = 14,
  kNoteHelp = 15,
};

// The browse itself; UnosUsnihMarkica() is DeliveryNotes().RUN(). Tests drive INIT,
// TAKEEVENT and KILL themselves and look through the accessors.
class DeliveryNotes : public bransk::WINDOWMANAGER {
 public:
  DeliveryNotes();
  ~DeliveryNotes() override;

  bransk::Level INIT() override;
  bransk::Level TAKEEVENT() override;
  bransk::Level KILL() override;

  bransk::BROWSECLASS& browse() { return brw_; }
  bransk::FILEDROPCLASS& books() { return drop_; }
  bransk::QUERYLISTCLASS& query() { return query_; }
  bransk::POPUPCLASS& popup() { return popup_; }
  int16_t book() const { return book_; }
  // Chooses a book as the drop list does (the list refreshed). False: no such row.
  bool choose_book_row(int64_t row);

 private:
  vel::ui::WindowSpec window_spec();
  bool set_up_browse();
  bool set_up_books();
  void set_up_query();
  void book_chosen();
  void run_on_note(const std::function<void()>& call);
  void tab_changed();

  int16_t book_ = 0;  // the chosen book (KOT:Knjiga), bound for the customer order's filter
  char customer_[6] = {};  // the customer locator's entry
  std::unique_ptr<vel::files::View> notes_view_, books_view_;
  bransk::VIEWMANAGER notes_, books_vm_;
  bransk::BROWSECLASS brw_;
  bransk::FILEDROPCLASS drop_;
  bransk::STEPSTRINGCLASS customer_step_;
  bransk::LOCATORCLASS customer_locator_, number_locator_;
  bransk::QUERYLISTCLASS query_;
  bransk::TOOLBARCLASS toolbar_;
  bransk::POPUPCLASS popup_;
  bool bound_ = false;
};

}  // namespace zok
