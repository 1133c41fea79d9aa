/*
 * Runs the OTPREMNICE browse, which lists NOTP notes joined to their NAZIVI customers and narrowed
 * to the book chosen from a drop list of KOTPREM books. INIT opens the related tables and binds
 * book_ under the name KOT:Knjiga so the customer sort's filter can read it. It then opens the
 * window and sets up the browse, the book drop and the query. book_ is the shared state: the drop
 * writes it, and both the number sort's range and the bound filter read it. TAKEEVENT routes each
 * event to the toolbar, browse, drop, popup or buttons, and KILL shuts those down.
 */
#include "app/delivery_notes.h"

#include <string_view>

#include "app/delivery_notes_files.h"
#include "app/program.h"
#include "bransk/dialect.h"
#include "bransk/globals.h"
#include "bransk/tables.h"
#include "runtime/core/bind.h"
#include "runtime/core/text.h"
#include "runtime/ui/events.h"

namespace zok {

namespace ui = vel::ui;
using bransk::Level;
using bransk::KOTPREM;
using bransk::NAZIVI;
using bransk::NOTP;

namespace {

constexpr char kProcedure[] = "UnosUsnihMarkica";
constexpr char kBookName[] = "KOT:Knjiga";  // the chosen book in the customer order's filter
// Sort numbers follow the order of the ADDSORTORDER calls in set_up_browse: the customer order is
// added first (1), the number order second (2).
constexpr int kSortKupac = 1, kSortBroj = 2;

// The query's fields: heading, expression, picture.
struct QueryItem {
  const char *heading, *expression, *picture;
};
constexpr QueryItem kQueryItems[] = {
    {"MAGACIN", "UPPER(NOTP:SIFRAMAG)", "@N03"},
    {"BROJ OTPREMNICE", "UPPER(NOTP:Broj)", "@n05"},
    {"SIFRA KUPCA", "UPPER(NOTP:ANALITIKA)", "@N05"},
    {"PROCENAT RABATA", "UPPER(NOTP:Rabat)", "@n6.2b"},
    {"VOZILO", "UPPER(NOTP:Vozilo)", "@s10"},
    {"NAZIV KUPCA", "UPPER(NAZ:NAZIV1)", "@s30"},
    {"MESTO KUPCA", "UPPER(NAZ:SEDISTE)", "@s30"},
    {"SIFRA RADNIKA", "UPPER(NOTP:ShRad)", "@n03"},
};

// The list's columns, in the order of the browse's fields.
constexpr const char* kListFields[] = {
    "NOTP:BROJ",   "NOTP:SIFRAMAG", "NOTP:DATUM",   "NOTP:ANALITIKA", "NAZ:NAZIV1", "NAZ:SEDISTE",
    "NOTP:OPIS",   "NOTP:RABAT",    "NOTP:DATUMF",  "NOTP:BROJF",     "NOTP:KNJIGA", "NOTP:VOZILO",
    "NOTP:SHRAD",  "NAZ:ANALITIKA",
};
constexpr char kListFormat[] =
    "24R~Broj~@n05@16R~MAG.~@N03@40R~DATUM~@D5@24R~KUPAC~@N05@120L~NAZIV KUPCA~@s30@"
    "120L~SEDISTE~@s30@120L~Opis~@s30@28R~Rabat~@n6.2b@40R~DATUM~@D5B@24R~BROJ~@N05B@";

// Without an icon argument, the button gets an empty icon name.
ui::ControlSpec button(int id, std::string text, const char* icon = "") {
  ui::ControlSpec b{ui::ControlType::Button, id, std::move(text)};
  b.icon = icon;
  return b;
}

}  // namespace

void UnosUsnihMarkica() { DeliveryNotes().RUN(); }

DeliveryNotes::DeliveryNotes() : WINDOWMANAGER(kProcedure, &GlobalErrors, &INIMgr) {}

// The name is unbound only if the bind in INIT succeeded, so a window that failed earlier does not
// unbind a name it never bound.
DeliveryNotes::~DeliveryNotes() {
  if (bound_) vel::unbind(kBookName);
}

ui::WindowSpec DeliveryNotes::window_spec() {
  ui::WindowSpec s;
  s.caption = "OTPREMNICE";
  ui::ControlSpec books{ui::ControlType::DropList, kNoteBooks};
  books.format = "20R~SIFRA~@n02@120L~KNJIGA OTPREMNICA~@s30@";
  ui::ControlSpec list{ui::ControlType::List, kNoteList};
  list.format = kListFormat;
  // A right click on the list arrives as an AlertKey event, which TAKEEVENT answers with the popup
  // menu.
  list.alerts = {ui::key::MouseRight};
  ui::ControlSpec sheet{ui::ControlType::Sheet, kNoteSheet};
  ui::ControlSpec broj{ui::ControlType::Tab, kNoteTabBroj, "&1) Broj"};
  broj.parent = kNoteSheet;
  ui::ControlSpec kupac{ui::ControlType::Tab, kNoteTabKupac, "&2) Kupac"};
  kupac.parent = kNoteSheet;
  ui::ControlSpec customer{ui::ControlType::Entry, kNoteCustomerEntry};
  customer.parent = kNoteTabKupac;
  customer.picture = "@N05";
  // customer_ holds six bytes: the five digits of @N05 plus the terminating zero.
  customer.use = {vel::Type::CString, customer_, sizeof customer_, 0};
  ui::ControlSpec close = button(kNoteClose, "&Close");
  close.action = ui::StdAction::Close;
  ui::ControlSpec help = button(kNoteHelp, "&Help");
  help.action = ui::StdAction::Help;
  s.controls = {books, list, sheet, broj, kupac, customer,
                button(kNoteEarTags, vel::utf8_to_cp1250("UŠNE MARKICE"), "wachild.ico"),
                button(kNoteQuery, "&UPIT", "QkQBE.ico"), button(kNotePrint, "&ISPIS"),
                button(kNoteInsert, "&Insert"), button(kNoteChange, "&Change"),
                button(kNoteDelete, "&Delete"), close, help};
  return s;
}

bool DeliveryNotes::set_up_browse() {
  notes_view_ = std::make_unique<vel::files::View>("BRWNOTP", NOTP);
  // Each note's customer is found in NAZIVI through key PO_KONTU, matched by NOTP:ANALITIKA.
  notes_view_->join(NAZIVI, NAZIVI.key("PO_KONTU"), {"NOTP:ANALITIKA"}).end();
  notes_.INIT(*notes_view_, errors_);
  brw_.INIT(*window(), kNoteList, notes_, this);
  // The prefix picks the table: "NAZ:NAZIV1" is added from NAZIVI and "NOTP:DATUM" from NOTP,
  // keeping the list's column order.
  for (std::string_view field : kListFields) {
    if (field.starts_with("NAZ:")) brw_.ADDFIELD(NAZIVI, field);
    else brw_.ADDFIELD(NOTP, field);
  }
  // sort 1, tab "&2) Kupac": by customer, the book by filter
  brw_.ADDSORTORDER(NOTP, NOTP.key("PO_ANALITICI"), &customer_step_);
  // This filter belongs to the customer order just added and reads the book through the KOT:Knjiga
  // binding made in INIT.
  notes_.SETFILTER(bransk::statement_text(bransk::Statement::kNotesOfBook, bransk::Dialect::kMssql));
  customer_locator_.INIT(kNoteCustomerEntry, "NOTP:ANALITIKA");
  brw_.ADDLOCATOR(customer_locator_);
  // sort 2, tab "&1) Broj": by number, the book by range
  brw_.ADDSORTORDER(NOTP, NOTP.key("PO_BROJU"));
  // The range reads book_ through its address, so changing book_ and calling APPLYRANGE is enough
  // to switch books.
  notes_.ADDRANGE("NOTP:KNJIGA", vel::FieldRef{vel::Type::Short, &book_, sizeof book_, 0});
  number_locator_.INIT(0, "NOTP:BROJ");
  brw_.ADDLOCATOR(number_locator_);
  // The lambda fetches note_calls() at each update, so calls set after the window opened still
  // take effect.
  brw_.SETUPDATE([] { note_calls().update(); }, kNoteInsert, kNoteChange, kNoteDelete);
  toolbar_.INIT(brw_);
  // The window opens on the number order, matching the first tab.
  brw_.SETSORT(kSortBroj);
  return brw_.OPEN() == 0;
}

bool DeliveryNotes::set_up_books() {
  books_view_ = std::make_unique<vel::files::View>("KNJIGE", KOTPREM);
  books_vm_.INIT(*books_view_, errors_);
  books_vm_.ADDSORTORDER(KOTPREM, KOTPREM.key("PO_KNJIZI"));
  books_vm_.SETFILTER(bransk::statement_text(bransk::Statement::kBooksOffered, bransk::Dialect::kMssql));
  drop_.INIT(*window(), kNoteBooks, books_vm_);
  drop_.ADDFIELD(KOTPREM, "KOT:KNJIGA");
  drop_.ADDFIELD(KOTPREM, "KOT:NAZIVKNJIGE");
  // Choosing a row copies its KOT:KNJIGA into book_, which book_chosen then spreads.
  drop_.ADDUPDATEFIELD(KOTPREM, "KOT:KNJIGA", vel::FieldRef{vel::Type::Short, &book_, sizeof book_, 0});
  return drop_.OPEN() == 0;
}

void DeliveryNotes::set_up_query() {
  query_.INIT("BrowseNaloziOTP", ini_);
  query_.SETICONS("QkQBE.ico", "QkLoad.ico");
  for (const QueryItem& q : kQueryItems) query_.ADDITEM(q.heading, q.expression, q.picture);
}

Level DeliveryNotes::INIT() {
  if (Level l = WINDOWMANAGER::INIT(); l != Level::Benign) return l;
  // The tables are opened before the bind and the window; a failure here leaves bound_ false, so
  // the destructor does not unbind.
  if (OPENFILE(notes_relation()) != 0) return Level::Fatal;  // shown by the file manager
  // The customer order's filter names the chosen book; it is this window's own.
  if (vel::bind(kBookName, vel::FieldRef{vel::Type::Short, &book_, sizeof book_, 0}) != vel::BindStatus::Ok)
    return Level::Fatal;
  bound_ = true;
  if (Level l = OPEN(window_spec()); l != Level::Benign) return l;
  // The check stops at the first failure, so the book drop is not set up when the browse fails.
  if (!set_up_browse() || !set_up_books()) return Level::Fatal;  // shown by the view manager
  set_up_query();
  popup_.INIT(window());
  // Both popup items act as presses of the matching buttons, so they take the same path through
  // TAKEEVENT.
  popup_.ADDITEMMIMIC("Markice", kNoteEarTags);
  popup_.ADDITEMMIMIC("Ispis", kNotePrint);
  return Level::Benign;
}

bool DeliveryNotes::choose_book_row(int64_t row) {
  // A row the drop cannot take leaves book_ and the list untouched.
  if (!drop_.TAKEROW(row)) return false;
  book_chosen();
  return true;
}

void DeliveryNotes::book_chosen() {
  // Both record buffers get the new book before the range is applied again.
  NOTP->knjiga = book_;
  KOTPREM->knjiga = book_;
  // Another book is another list: it starts at its first note (the row that was
  // selected belongs to the old book).
  notes_.APPLYRANGE();
  brw_.LOCATE("");  // both orders have a locator; a blank one reads from the first row
  window()->select(kNoteList);
}

void DeliveryNotes::tab_changed() {
  const int64_t tab = window()->prop_int(kNoteSheet, ui::Prop::Selected);
  // The sheet's Selected value is tested both as tab position 2 and as control kNoteTabKupac (9);
  // either gives the customer sort, and anything else, such as 1 or 8, gives sort 2.
  brw_.SETSORT(tab == 2 || tab == kNoteTabKupac ? kSortKupac : kSortBroj);
}

// The highlighted note into the buffers, the call, the list read again in place.
void DeliveryNotes::run_on_note(const std::function<void()>& call) {
  // The call runs only when TAKEROW returns 0 and has loaded the highlighted note; RESETFROMVIEW
  // then reads the list again in place. Focus returns to the list either way.
  if (brw_.TAKEROW() == 0) {
    call();
    brw_.RESETFROMVIEW();
  }
  window()->select(kNoteList);
}

Level DeliveryNotes::TAKEEVENT() {
  ui::Window& w = *window();
  // The toolbar is tried before the browse; an event either one handles goes no further.
  if (toolbar_.TAKEEVENT(w) || brw_.TAKEEVENT()) return Level::Benign;
  if (w.field() == kNoteBooks && (w.event() == ui::ev::Accepted || w.event() == ui::ev::NewSelection)) {
    // The drop list's events always end here; book_chosen runs only when the drop reports a
    // handled choice.
    if (drop_.TAKEEVENT()) book_chosen();
    return Level::Benign;
  }
  // Tab changes and the alert key do not return, so the event still goes through the button switch
  // and the base class.
  if (w.event() == ui::ev::NewSelection && w.field() == kNoteSheet) tab_changed();
  if (w.event() == ui::ev::AlertKey && w.field() == kNoteList) popup_.ASK();
  switch (w.accepted()) {
    case kNoteEarTags:
      run_on_note(note_calls().ear_tags);
      return Level::Benign;
    case kNotePrint:
      run_on_note(note_calls().print);
      return Level::Benign;
    case kNoteQuery:
      // The filter is replaced only when the query dialog returns true; otherwise the browse keeps
      // its current query.
      if (query_.ASK()) brw_.SETQUERY(query_.GETFILTER());
      w.select(kNoteList);
      return Level::Benign;
    default:
      break;
  }
  return WINDOWMANAGER::TAKEEVENT();
}

Level DeliveryNotes::KILL() {
  // The browse, drop and popup are shut down before the base window manager.
  brw_.KILL();
  drop_.KILL();
  popup_.KILL();
  return WINDOWMANAGER::KILL();
}

}  // namespace zok
