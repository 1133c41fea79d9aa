// The register's period dialog "ODREDI PERIOD": the period ODDATUMA..DODATUMA and the
// warehouse MAGACIN, checked against MAGACINI.
#include <cstdio>
#include <string>
#include <utility>

#include "app/program.h"
#include "app/register.h"
#include "app/register_window.h"
#include "bransk/globals.h"
#include "bransk/tables.h"
#include "bransk/window_manager.h"
#include "runtime/core/text.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/events.h"

namespace zok {
namespace {

namespace ui = vel::ui;
using bransk::Level;
using bransk::MAGACINI;

// MAGACINI is opened by the dialog to check the typed code. Its record buffer also feeds the
// warehouse-name line.
bransk::FILEMANAGER Access_MAGACINI(MAGACINI);
bransk::RELATIONMANAGER Relate_MAGACINI(Access_MAGACINI);

// The sibling module's warehouse look-up is outside this program: until a module
// provides it, it answers with message 30 and leaves the response cancelled.
int not_available_lookup() {
  GlobalErrors.THROWMESSAGE(bransk::kMsgProcedureNotAvailable, "BROWSEMAGACINIROB");
  return bransk::kRequestCancelled;
}
// This pointer is process-wide: set_warehouse_lookup replaces it, and look_up calls through it.
WarehouseLookup warehouse_lookup = not_available_lookup;

// Copies a fixed-size field out as a clipped string.
std::string clipped(const char* field, size_t size) { return std::string(vel::clip({field, size})); }

class PeriodDialog : public bransk::WINDOWMANAGER {
 public:
  PeriodDialog() : WINDOWMANAGER("OdrediPeriodMag", &GlobalErrors, &INIMgr) {}

  // The error handler is set before the base INIT. MAGACINI is opened before the window, so the
  // name line shown after OPEN reads the buffer of an open table.
  Level INIT() override {
    Access_MAGACINI.SETERRORS(&GlobalErrors);
    if (Level l = WINDOWMANAGER::INIT(); l != Level::Benign) return l;
    if (OPENFILE(Relate_MAGACINI) != 0) return Level::Fatal;
    SETOKCONTROL(kPeriodOk);
    SETCANCELCONTROL(kPeriodCancel);
    const Level l = OPEN(period_window_spec());
    if (l == Level::Benign) show_warehouse_name();
    return l;
  }

  // Leaving the warehouse entry checks it, and a bad code keeps focus on the entry. The look-up
  // button always returns focus to the entry, whether or not a warehouse was chosen.
  Level TAKEACCEPTED() override {
    switch (window()->accepted()) {
      case kPeriodWarehouse:
        if (!check_warehouse()) {
          window()->select(kPeriodWarehouse);
          return Level::Benign;
        }
        break;
      case kPeriodLookup:
        look_up();
        window()->select(kPeriodWarehouse);
        return Level::Benign;
      case kPeriodFromCalendar:
      case kPeriodToCalendar:  // no date picker in the class library yet
        GlobalErrors.THROWMESSAGE(bransk::kMsgProcedureNotAvailable, "CALENDARCLASS");
        return Level::Benign;
      default:
        break;
    }
    return WINDOWMANAGER::TAKEACCEPTED();
  }

  // OK: the warehouse is checked once more (it may have been typed without leaving
  // the entry); a warehouse that is neither found nor chosen keeps the dialog open.
  Level TAKECOMPLETED() override {
    window()->update(kPeriodWarehouse);
    if (!check_warehouse()) {
      window()->select(kPeriodWarehouse);
      return Level::Benign;
    }
    return WINDOWMANAGER::TAKECOMPLETED();
  }

 private:
  // The value as three digits; blank or zero stays without a look-up; otherwise the
  // warehouse must exist, or the look-up chooses one. False: stay on the entry.
  bool check_warehouse() {
    // Example: a typed "7" becomes "007", is written back and shown, then searched by key
    // PO_SIFRI. get returns 0 when the code is found; the buffer then holds the record, so its
    // name is displayed.
    std::string code = normalised_warehouse(clipped(MAGACIN, sizeof MAGACIN));
    vel::set_cstring_field(MAGACIN, sizeof MAGACIN, code);
    window()->display(kPeriodWarehouse);
    if (code.empty() || code == "000") {
      // Clearing the buffer blanks the name line for a blank or 000 code.
      MAGACINI.clear();
      show_warehouse_name();
      return true;
    }
    // The buffer is cleared before the code is set, so no field of an earlier record stays in it.
    MAGACINI.clear();
    vel::set_cstring_field(MAGACINI->sifra, sizeof MAGACINI->sifra, code);
    if (MAGACINI.get(MAGACINI.key("PO_SIFRI")) == 0) {
      show_warehouse_name();
      return true;
    }
    return look_up();
  }

  bool look_up() {
    // The look-up is seeded with MAGACIN's current contents in MAGACINI's buffer.
    vel::set_cstring_field(MAGACINI->sifra, sizeof MAGACINI->sifra, clipped(MAGACIN, sizeof MAGACIN));
    bransk::GLOBALREQUEST() = bransk::kSelectRecord;
    const int response = warehouse_lookup();
    // The request is reset whatever the look-up answered.
    bransk::GLOBALREQUEST() = 0;
    // Any answer other than completed, the built-in one included, leaves MAGACIN as it was and
    // returns false.
    if (response != bransk::kRequestCompleted) return false;
    // The chosen code comes back in MAGACINI's buffer and is copied into MAGACIN. Both the entry
    // and the name line are then redrawn.
    vel::set_cstring_field(MAGACIN, sizeof MAGACIN, clipped(MAGACINI->sifra, sizeof MAGACINI->sifra));
    window()->display(kPeriodWarehouse);
    show_warehouse_name();
    return true;
  }

  void show_warehouse_name() { window()->display(kPeriodWarehouseName); }
};

ui::ControlSpec at(ui::ControlSpec c, ui::Rect r) {
  c.at = r;
  return c;
}

// The entry is bound straight to a 4-byte Long day number, so editing changes the global in place.
ui::ControlSpec date_entry(int id, int32_t* day, ui::Rect r) {
  ui::ControlSpec c{ui::ControlType::Entry, id};
  c.use = {vel::Type::Long, day, 4, 0};
  c.picture = "@d5";
  return at(c, r);
}

ui::ControlSpec small_button(int id, std::string tip, ui::Rect r) {
  ui::ControlSpec c{ui::ControlType::Button, id, "..."};
  c.tip = std::move(tip);
  return at(c, r);
}

}  // namespace

// Spaces are removed first. A string of digits is then read as a number and printed with three
// digits, so "1 2" gives "012". Only the last six digits are read, so a long run of digits cannot
// overflow stoul. A number above 999 keeps its last three digits, so "12345" gives "345".
std::string normalised_warehouse(std::string_view typed) {
  std::string digits;
  for (char ch : typed)
    if (ch != ' ') digits += ch;
  if (digits.empty()) return {};
  for (char ch : digits)
    if (ch < '0' || ch > '9') return digits;  // not a number: kept, the look-up decides
  const unsigned long n = std::stoul(digits.size() > 6 ? digits.substr(digits.size() - 6) : digits);
  if (n > 999) return digits.substr(digits.size() - 3);
  char out[4];
  // n is at most 999 here, so three digits and the terminator fit in out.
  std::snprintf(out, sizeof out, "%03lu", n);
  return out;
}

// A null pointer restores the built-in look-up. The previous look-up is returned, so a caller can
// put it back.
WarehouseLookup set_warehouse_lookup(WarehouseLookup lookup) {
  WarehouseLookup old = warehouse_lookup;
  warehouse_lookup = lookup ? lookup : not_available_lookup;
  return old;
}

ui::WindowSpec period_window_spec() {
  ui::WindowSpec s;
  s.caption = "ODREDI PERIOD";
  s.modal = true;
  s.resizable = false;
  s.maximize_box = false;
  s.at = {0, 0, 220, 92};
  ui::ControlSpec ware{ui::ControlType::Entry, kPeriodWarehouse};
  // The entry edits MAGACIN itself. The name line shows MAGACINI's buffer, which check_warehouse
  // and look_up fill.
  ware.use = {vel::Type::CString, MAGACIN, sizeof MAGACIN, 0};
  ware.picture = "@n03";
  ui::ControlSpec name{ui::ControlType::String, kPeriodWarehouseName};
  name.use = {vel::Type::CString, MAGACINI->naziv, sizeof MAGACINI->naziv, 0};
  name.picture = "@s30";
  ui::ControlSpec ok{ui::ControlType::Button, kPeriodOk, "&OK"};
  ok.is_default = true;
  s.controls = {at({ui::ControlType::Prompt, kPeriodFromPrompt, "OD"}, {8, 8, 20, 10}),
                date_entry(kPeriodFrom, &bransk::ODDATUMA, {32, 6, 60, 12}),
                small_button(kPeriodFromCalendar, "Select a Date", {94, 6, 14, 12}),
                at({ui::ControlType::Prompt, kPeriodToPrompt, "DO"}, {8, 24, 20, 10}),
                date_entry(kPeriodTo, &bransk::DODATUMA, {32, 22, 60, 12}),
                small_button(kPeriodToCalendar, "Select a Date", {94, 22, 14, 12}),
                at({ui::ControlType::Prompt, kPeriodWarehousePrompt, "MAGACIN:"}, {8, 42, 34, 10}),
                at(ware, {44, 40, 24, 12}),
                small_button(kPeriodLookup, "", {70, 40, 14, 12}),
                at(name, {88, 42, 126, 10}),
                at(ok, {104, 70, 50, 14}),
                at({ui::ControlType::Button, kPeriodCancel, "&Cancel"}, {160, 70, 50, 14})};
  return s;
}

int OdrediPeriodMag() {
  // The dialog starts with no request pending.
  bransk::GLOBALREQUEST() = 0;
  return PeriodDialog().RUN();
}

}  // namespace zok
