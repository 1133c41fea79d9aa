// The register's window "EVIDENCIJA O KOLIČINI DOPREMLJENIH OTPADAKA": asks for the
// period, has the server fill the work table VUREK, lists it with the period's totals,
// and removes the table when it closes.
#include <memory>
#include <string>

#include "app/program.h"
#include "app/register.h"
#include "app/register_window.h"
#include "bransk/browse_class.h"
#include "bransk/globals.h"
#include "bransk/locator_class.h"
#include "bransk/popup_class.h"
#include "bransk/query_class.h"
#include "bransk/tables.h"
#include "bransk/toolbar_class.h"
#include "bransk/view_manager.h"
#include "bransk/window_manager.h"
#include "runtime/core/date.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/events.h"
#include "runtime/ui/window.h"

namespace zok {
namespace {

namespace ui = vel::ui;
using bransk::ARTIKLI;
using bransk::Level;
using bransk::OTPSTAV;
using bransk::VUREK;

// These are the file managers of the three tables the window uses, with relation managers over
// them. fill() sets their error handler and opens each one through OPENFILE.
bransk::FILEMANAGER Access_ARTIKLI(ARTIKLI), Access_OTPSTAV(OTPSTAV), Access_VUREK(VUREK);
bransk::RELATIONMANAGER Relate_ARTIKLI(Access_ARTIKLI), Relate_OTPSTAV(Access_OTPSTAV),
    Relate_VUREK(Access_VUREK);

// Formats value with a picture string. When the picture does not parse, the plain decimal digits
// are returned instead, so the progress line still shows a value.
std::string formatted(const char* picture, int64_t value) {
  vel::Picture p;
  if (!vel::Picture::parse(picture, &p)) return std::to_string(value);
  return vel::format(p, value);
}

// The progress window of the opening: a text, a bar of three steps and the time. It
// has no accept loop, so each change is sent to the screen at once.
class Progress {
 public:
  // The bar's upper bound of 3 matches the three step() calls in fill(), so the bar is full just
  // before the fill starts.
  Progress() : window_(progress_window_spec()) {
    window_.set_prop(kProgressBar, ui::Prop::RangeHigh, "3");
    window_.sync_screen();
  }
  // Closing in the destructor takes the window down on every return from fill(), including the
  // early failures.
  ~Progress() { window_.close(); }
  void say(std::string_view text) {
    window_.set_prop(kProgressText, ui::Prop::Text, text);
    window_.sync_screen();
  }
  void step() {
    // Each call advances the bar by one: the first call gives 1 and the third gives 3.
    window_.set_prop(kProgressBar, ui::Prop::Progress, std::to_string(++steps_));
    window_.sync_screen();
  }
  void show_time(int32_t hundredths) {
    window_.set_prop(kProgressTime, ui::Prop::Text, formatted("@t4", hundredths + 1));
    window_.sync_screen();
  }

 private:
  ui::Window window_;
  int steps_ = 0;
};

// The totals line holds the three category sums with two decimals each.
std::string totals_text(const RegisterTotals& t) {
  return "Ukupno: " + t.k1.to_string(2) + "   " + t.k2.to_string(2) + "   " + t.k3.to_string(2);
}

class RegisterWindow : public bransk::WINDOWMANAGER {
 public:
  RegisterWindow() : WINDOWMANAGER("BrowseVUREK", &GlobalErrors, &INIMgr) {}

  // Order matters. The period dialog comes first, so a cancel leaves nothing made on the server.
  // The work table is filled before OPEN, so the totals line already holds the sums when the
  // window is drawn.
  Level INIT() override {
    if (OdrediPeriodMag() != bransk::kRequestCompleted) return Level::Notify;  // nothing made
    if (Level l = WINDOWMANAGER::INIT(); l != Level::Benign) return l;
    // OdrediPeriodMag leaves its answer in GLOBALRESPONSE; that value is cleared here.
    bransk::GLOBALRESPONSE() = 0;
    // A table that could not be made or opened has already been reported. Fatal ends the window,
    // and KILL still removes a table that was made.
    if (!fill()) return Level::Fatal;
    if (Level l = OPEN(register_window_spec_with(locator_text_, totals_)); l != Level::Benign) return l;
    return set_up_list();
  }

  Level TAKEEVENT() override {
    // The toolbar and the browse see each event first; an event either one takes is finished here.
    ui::Window& w = *window();
    if (toolbar_.TAKEEVENT(w) || brw_.TAKEEVENT()) return Level::Benign;
    // A right click on the list arrives as an alert key, because of the list's alerts, and opens
    // the pop-up menu. The menu's one item mimics the ISPIS button.
    if (w.event() == ui::ev::AlertKey && w.field() == kRegisterList) popup_.ASK();
    switch (window()->accepted()) {
      case kRegisterIspis:
        print();
        return Level::Benign;
      case kRegisterUpit:
        // A completed query replaces the kept filter and applies it to the browse, and the same
        // filter later goes to the printout. Focus returns to the list either way.
        if (query_.ASK()) {
          filter_ = query_.GETFILTER();
          brw_.SETQUERY(filter_);
        }
        window()->select(kRegisterList);
        return Level::Benign;
      case kRegisterClose:
        window()->post(ui::ev::CloseWindow);
        return Level::Benign;
      case kRegisterHelp:
        GlobalErrors.THROWMESSAGE(bransk::kMsgProcedureNotAvailable, "Help");
        return Level::Benign;
      default:
        return WINDOWMANAGER::TAKEEVENT();
    }
  }

  // The browse is killed only when set_up_list got as far as initialising it. The table is removed
  // after the base KILL has closed it, and only if this window made it; a failed removal is shown
  // with the driver's text.
  Level KILL() override {
    popup_.KILL();
    if (listed_) brw_.KILL();
    const Level l = WINDOWMANAGER::KILL();  // closes ARTIKLI, OTPSTAV and VUREK
    if (made_ && VUREK.remove() != 0)
      ui::message_box(std::string("VUREK: ") + Vel$FILEERRORMSG(), "", ui::Icon::Exclamation, ui::button::Ok);
    return l;
  }

 private:
  // Makes, opens and fills the work table under the progress window. False when the
  // table could not be made or opened (shown already).
  bool fill() {
    // Each step of the bar follows one stage: the table is made, the files are opened, and the
    // time is shown before the fill.
    Progress progress;
    progress.say("Open Files...");
    const int32_t start = Vel$CLOCK();
    std::string message;
    // If the table cannot be made, made_ stays false, so KILL attempts no removal.
    if (make_register_table(&message) != 0) {
      ui::message_box(message, "", ui::Icon::None, ui::button::Ok);
      return false;
    }
    // This is set as soon as the table exists, so any later failure still removes it on closing.
    made_ = true;
    progress.step();
    Access_VUREK.SETERRORS(&GlobalErrors);
    // 0x22 means read/write with other users denied writing, the same mode create_register_table
    // uses.
    Access_VUREK.SETOPENMODE(0x22);
    Access_ARTIKLI.SETERRORS(&GlobalErrors);
    Access_OTPSTAV.SETERRORS(&GlobalErrors);
    // Tables are opened in this order, and the loop stops at the first one that fails.
    for (bransk::RELATIONMANAGER* r : {&Relate_ARTIKLI, &Relate_OTPSTAV, &Relate_VUREK})
      if (OPENFILE(*r) != 0) return false;  // shown by the file manager
    progress.step();
    progress.say("Obrada u toku...");
    progress.show_time(Vel$CLOCK() - start);
    progress.step();
    // The warehouse is read from MAGACIN's fixed-size buffer and clipped before it reaches the
    // fill.
    const std::string warehouse(vel::clip({MAGACIN, sizeof MAGACIN}));
    if (fill_register(bransk::ODDATUMA, bransk::DODATUMA, warehouse, &message) != 0)
      ui::message_box(message, "", ui::Icon::None, ui::button::Ok);  // the list shows what there is
    // The totals are taken after the fill. Only the last entry is used, the grand total of the
    // period (date 0); the per-date entries are not shown here.
    const std::vector<RegisterTotals> totals = register_totals();
    // The text is written into totals_, the 120-byte buffer that the totals line is bound to.
    vel::set_cstring_field(totals_, sizeof totals_, totals_text(totals.back()));
    return true;
  }

  Level set_up_list() {
    // The view is named "BRW" over VUREK and is held for the window's life, because the view
    // manager and the browse work through it.
    view_ = std::make_unique<vel::files::View>("BRW", VUREK);
    vm_.INIT(*view_, &GlobalErrors);
    brw_.INIT(*window(), kRegisterList, vm_, this);
    listed_ = true;
    // Fields are added in the order of the list's seven columns: date, code, name, the three
    // categories and number.
    for (const char* f : {"VUR:DATUM", "VUR:SIFRA", "VUR:NAZIV", "VUR:K1", "VUR:K2", "VUR:K3", "VUR:BROJ"})
      brw_.ADDFIELD(VUREK, f);
    // This is the only sort order, by date through key PO_DATUMU. SETSORT(1) below selects it, and
    // the locator searches its date column.
    brw_.ADDSORTORDER(VUREK, VUREK.key("PO_DATUMU"));
    locator_.INIT(kRegisterLocator, "VUR:DATUM");
    brw_.ADDLOCATOR(locator_);
    query_.INIT("BrowseVUREK", &INIMgr);
    query_.SETICONS("QkQBE.ico", "QkLoad.ico");
    // Each query item has its display picture; code and name are compared upper-cased.
    query_.ADDITEM("DATUM", "VUR:DATUM", "@d6.");
    query_.ADDITEM("SIFRA", "UPPER(VUR:SIFRA)", "@N05");
    query_.ADDITEM("NAZIV KOMITENTA", "UPPER(VUR:NAZIV)", "@s59");
    query_.ADDITEM("BROJ", "VUR:BROJ", "@n05");
    toolbar_.INIT(brw_);
    popup_.INIT(window());
    popup_.ADDITEMMIMIC("Ispis", kRegisterIspis);
    brw_.SETSORT(1);
    // A browse that does not open ends the window as Fatal.
    return brw_.OPEN() == 0 ? Level::Benign : Level::Fatal;
  }

  // "&ISPIS": the report gets the query's filter, then the list is read again.
  void print() {
    bransk::set_global(bransk::QUERYRESULT(), 8092, filter_);
    IspisVUREK();
    brw_.RESETFROMVIEW();
    window()->select(kRegisterList);
  }

  bool made_ = false;    // VUREK was made on the server: remove it on closing
  bool listed_ = false;  // the browse was set up
  // These are the buffers of the locator entry and the totals line, bound by
  // register_window_spec_with. They are members because they must outlive the open window.
  char locator_text_[12] = {};
  char totals_[120] = {};
  std::string filter_;
  std::unique_ptr<vel::files::View> view_;
  bransk::VIEWMANAGER vm_;
  bransk::BROWSECLASS brw_;
  bransk::LOCATORCLASS locator_;
  bransk::QUERYLISTCLASS query_;
  bransk::TOOLBARCLASS toolbar_;
  bransk::POPUPCLASS popup_;
};

// Returns the control spec with its position set. The argument is taken by value, so the caller's
// spec is untouched.
ui::ControlSpec at(ui::ControlSpec c, ui::Rect r) {
  c.at = r;
  return c;
}

}  // namespace

ui::WindowSpec progress_window_spec() {
  ui::WindowSpec s;
  s.caption = "Executing query...";
  s.resizable = false;
  s.at = {0, 0, 180, 60};
  ui::ControlSpec bar{ui::ControlType::Progress, kProgressBar};
  s.controls = {at({ui::ControlType::String, kProgressText, ""}, {8, 6, 164, 10}),
                at(bar, {8, 20, 164, 10}),
                at({ui::ControlType::String, kProgressTime, ""}, {8, 36, 164, 10})};
  return s;
}

// Binds the two controls by their numbers. Any other control keeps its spec, and a spec without
// either control is returned unchanged.
ui::WindowSpec register_window_spec_with(char (&locator)[12], char (&totals)[120]) {
  ui::WindowSpec s = register_window_spec();
  for (ui::ControlSpec& c : s.controls) {
    if (c.id == kRegisterLocator) c.use = {vel::Type::CString, locator, sizeof locator, 0};
    if (c.id == kRegisterTotals) c.use = {vel::Type::CString, totals, sizeof totals, 0};
  }
  return s;
}

ui::WindowSpec register_window_spec() {
  ui::WindowSpec s;
  // The caption is given in UTF-8 and converted to code page 1250.
  s.caption = vel::utf8_to_cp1250("EVIDENCIJA O KOLIČINI DOPREMLJENIH OTPADAKA");
  s.at = {0, 0, 480, 260};
  ui::ControlSpec list{ui::ControlType::List, kRegisterList};
  // There is one column per browse field, in the same order, each given as width and alignment,
  // header between tildes, then picture. The categories use @n-17.2, which gives two decimals.
  list.format =
      "44R~DATUM~@D6.@30R~SIFRA~@N05@160L~NAZIV KOMITENTA~@s59@60R~KATEGORIJA 1~@n-17.2@"
      "60R~KATEGORIJA 2~@n-17.2@60R~KATEGORIJA 3~@n-17.2@30R~BROJ~@n05@";
  list.vscroll = true;
  list.alerts = {ui::key::MouseRight};  // the pop-up menu
  ui::ControlSpec tab{ui::ControlType::Tab, kRegisterTab, "&1) DATUM"};
  tab.parent = kRegisterSheet;
  ui::ControlSpec locator{ui::ControlType::Entry, kRegisterLocator};
  locator.picture = "@d6.";
  ui::ControlSpec totals{ui::ControlType::String, kRegisterTotals};
  // @s119 leaves room for the terminator of the 120-byte totals buffer.
  totals.picture = "@s119";
  s.controls = {at({ui::ControlType::Sheet, kRegisterSheet}, {4, 4, 472, 218}),
                at(tab, {4, 16, 472, 206}),
                at(list, {8, 36, 464, 166}),
                at(locator, {8, 206, 60, 12}),
                at(totals, {8, 226, 300, 10}),
                at({ui::ControlType::Button, kRegisterIspis, "&ISPIS"}, {150, 240, 50, 14}),
                at({ui::ControlType::Button, kRegisterUpit, "&UPIT"}, {204, 240, 50, 14}),
                at({ui::ControlType::Button, kRegisterClose, "&Close"}, {366, 240, 50, 14}),
                at({ui::ControlType::Button, kRegisterHelp, "&Help"}, {420, 240, 50, 14})};
  return s;
}

// The window is a temporary, so its members, the locator and totals buffers among them, last for
// the whole run.
void BrowseVUREK() { RegisterWindow().RUN(); }

void IspisVUREK() { GlobalErrors.THROWMESSAGE(bransk::kMsgProcedureNotAvailable, "IspisVUREK"); }

}  // namespace zok
