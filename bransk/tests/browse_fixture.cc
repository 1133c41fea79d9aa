/*
 * Builds the shared browse fixture on a real back end. The notes and customers are written with
 * one set-based INSERT each over a raw driver connection. A window is then opened with the list,
 * the locator entry, the book drop list and the update buttons, and a browse over a NOTP view
 * joined to NAZIVI is set up on it. The tests play input with pump, which runs the window's accept
 * loop and hands events to the browse, and read the screen with shown, selected and
 * customers_shown. SetUp runs after the base SetUp has made the tables; TearDown undoes the steps
 * in reverse.
 */
#include "bransk/tests/browse_fixture.h"

#include "bransk/tables.h"
#include "runtime/core/text.h"
#include "runtime/ui/events.h"

namespace bransk::test {

namespace ui = vel::ui;

// SQLite counts with a recursive CTE and pads with printf, while PostgreSQL uses generate_series
// and lpad. Both give note 3 book 1 + 3 % 3 = 1, customer 1 + 21 % 50 = 22 as "00022", and date
// 80003.
void fill_notes(Backend b, int notes) {
  RawDb db(b);
  const std::string n = std::to_string(notes), c = std::to_string(kCustomers);
  const char* cols = "(SIFRAMAG,BROJ,DATUM,ANALITIKA,OPIS,VOZILO,RABAT,SHRAD,KNJIGA,DATUMF,BROJF)";
  if (b == Backend::kSqlite) {
    ASSERT_TRUE(db.exec("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<" + n +
                        ") INSERT INTO NOTP " + cols +
                        " SELECT '001',x,80000+x,printf('%05d',1+(x*7)%50),'Opis '||x,'',0,1,1+x%3,0,'' FROM c"));
    ASSERT_TRUE(db.exec("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<" + c +
                        ") INSERT INTO NAZIVI (ANALITIKA,NAZIV1,ADRESA,SEDISTE,ZIRORACUN)"
                        " SELECT printf('%05d',x),'Kupac '||x,'','Mesto','' FROM c"));
  } else {
    ASSERT_TRUE(db.exec(std::string("INSERT INTO NOTP ") + cols +
                        " SELECT '001',x,80000+x,lpad((1+(x*7)%50)::text,5,'0'),'Opis '||x,'',0,1,1+x%3,0,''"
                        " FROM generate_series(1," + n + ") AS g(x)"));
    ASSERT_TRUE(db.exec("INSERT INTO NAZIVI (ANALITIKA,NAZIV1,ADRESA,SEDISTE,ZIRORACUN)"
                        " SELECT lpad(x::text,5,'0'),'Kupac '||x,'','Mesto','' FROM generate_series(1," +
                        c + ") AS g(x)"));
  }
}

void BrowseTest::SetUp() {
  BackendTest::SetUp();
  // Nothing is set up when the back end is unavailable or the base SetUp failed.
  if (IsSkipped() || HasFatalFailure()) return;
  // The error class is bound to its status before vm.INIT is handed the error class.
  errors.INIT(&status);
  fill_notes(backend());
  // An ASSERT inside fill_notes returns only from fill_notes, so its failure is checked here
  // before the browse is opened.
  if (HasFatalFailure()) return;
  open_browse();
}

void BrowseTest::TearDown() {
  // The browse was initialised over the window and the view manager, so it is killed before they
  // are released. The base then closes the thread's tables.
  brw.KILL();
  window.reset();
  view.reset();
  BackendTest::TearDown();
}

void BrowseTest::open_browse() {
  ui::WindowSpec s;
  s.caption = "OTPREMNICE";
  ui::ControlSpec list{ui::ControlType::List, kList};
  // Five columns, in the order of the ADDFIELD calls below: number, customer, joined name, book,
  // description. shown and customers_shown read columns 1 and 2.
  list.format = "20R~Broj~@n05@20L~Kupac~@s5@80L~Naziv~@s30@10R~K~@n2@80L~Opis~@s30@";
  ui::ControlSpec entry{ui::ControlType::Entry, kLocatorEntry};
  entry.picture = "@s5";
  // Six bytes hold five characters for @s5 plus the terminator.
  entry.use = {vel::Type::CString, locator_text_, sizeof locator_text_, 0};
  ui::ControlSpec books{ui::ControlType::DropList, kBooks};
  books.format = "20R~SIFRA~@n02@120L~KNJIGA OTPREMNICA~@s30@";
  s.controls = {list, entry, books,
                ui::ControlSpec{ui::ControlType::Button, kInsert, "&Insert"},
                ui::ControlSpec{ui::ControlType::Button, kChange, "&Change"},
                ui::ControlSpec{ui::ControlType::Button, kDelete, "&Delete"}};
  window = std::make_unique<ui::Window>(s);
  window->list(kList)->set_page_rows(kPage);

  view = std::make_unique<vel::files::View>("BRW", NOTP);
  // Each note's name comes from NAZIVI by key PO_KONTU on the note's ANALITIKA.
  view->join(NAZIVI, NAZIVI.key("PO_KONTU"), {"NOTP:ANALITIKA"}).end();
  vm.INIT(*view, &errors);
  brw.INIT(*window, kList, vm);
  brw.ADDFIELD(NOTP, "NOTP:BROJ");
  brw.ADDFIELD(NOTP, "NOTP:ANALITIKA");
  brw.ADDFIELD(NAZIVI, "NAZ:NAZIV1");
  brw.ADDFIELD(NOTP, "NOTP:KNJIGA");
  brw.ADDFIELD(NOTP, "NOTP:OPIS");
  brw.ADDSORTORDER(NOTP, NOTP.key("PO_BROJU"));
  number_locator.INIT(0, "NOTP:BROJ");
  brw.ADDLOCATOR(number_locator);
  brw.ADDSORTORDER(NOTP, NOTP.key("PO_ANALITICI"), &customer_step);
  customer_locator.INIT(kLocatorEntry, "NOTP:ANALITIKA");
  brw.ADDLOCATOR(customer_locator);
  brw.ADDSORTORDER(NOTP, NOTP.key("PO_BROJU"));
  // A Short of 2 bytes matches the int16_t book_, which is read through its address rather than
  // copied here.
  vm.ADDRANGE("NOTP:KNJIGA", vel::FieldRef{vel::Type::Short, &book_, 2, 0});
  // ASSERT in a void helper: a failed OPEN stops the fixture and reports the view manager's last
  // error.
  ASSERT_EQ(brw.OPEN(), 0) << vm.LASTERROR();
}

void BrowseTest::pump() {
  // The sentinel is posted behind the queued input, so the loop ends once everything queued before
  // it has been handed to the browse.
  constexpr int kDone = ui::ev::User + 77;
  window->post(kDone);
  while (window->accept()) {
    if (window->event() == kDone) break;
    brw.TAKEEVENT();
  }
}

std::vector<int> BrowseTest::shown() {
  std::vector<int> out;
  // Column 1 is the note number; rows run from 1 to ROWSSHOWN, top to bottom.
  for (int r = 1; r <= brw.ROWSSHOWN(); ++r) out.push_back(std::stoi(brw.CELL(r, 1)));
  return out;
}

int BrowseTest::selected() {
  const int64_t s = brw.SELECTED();
  // A selection of 0 or less means no row, and gives 0 without reading a cell.
  return s > 0 ? std::stoi(brw.CELL(static_cast<int>(s), 1)) : 0;
}

std::vector<std::string> BrowseTest::customers_shown() {
  std::vector<std::string> out;
  for (int r = 1; r <= brw.ROWSSHOWN(); ++r) out.push_back(vel::clipped(brw.CELL(r, 2)));
  return out;
}

}  // namespace bransk::test
