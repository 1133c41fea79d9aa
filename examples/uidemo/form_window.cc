// A child window with a form: entries with pictures, a check box, an option with
// radios, a drop list, a spin, a text, a sheet with two tabs, a progress bar moved
// by the window's timer, a message box and a modal dialog on the same thread.
#include <cstring>

#include "examples/uidemo/demo.h"
#include "runtime/core/date.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/ui/dialogs.h"

namespace uidemo {

using namespace vel::ui;
using vel::Type;
using vel::FieldRef;

// Fills each fixed-size text field through set_string_field, passing the array's own size, so the
// form opens with sample values and an empty status line.
FormData::FormData() {
  vel::set_string_field(naziv, sizeof naziv, t("Mlekara Šabac"));
  vel::set_string_field(mesto, sizeof mesto, t("Čačak"));
  vel::set_string_field(napomena, sizeof napomena, t("Napomena u više redova.\nDrugi red."));
  vel::set_string_field(status, sizeof status, "");
  datum = vel::make_date(3, 5, 2024);
}

namespace {
// Builds a prompt placed at r under the given parent, a tab in this form; each prompt in the list
// needs its own id.
ControlSpec prompt(int id, const char* text, Rect r, int parent) {
  ControlSpec c{ControlType::Prompt, id, t(text)};
  c.at = r;
  c.parent = parent;
  return c;
}
// Builds an entry bound to use with picture pic; the FieldRef points into FormData, so that data
// must outlive the window built from this spec.
ControlSpec entry(int id, FieldRef use, const char* pic, Rect r, int parent) {
  ControlSpec c{ControlType::Entry, id};
  c.use = use;
  c.picture = pic;
  c.at = r;
  c.parent = parent;
  return c;
}
}  // namespace

WindowSpec form_spec(FormData& d, RowSource* cities) {
  WindowSpec s;
  s.caption = t("Obrazac kupca");
  s.kind = WindowKind::MdiChild;
  s.at = {20, 20, 300, 214};
  s.timer = 20;  // the progress bar moves five times a second
  ControlSpec sheet{ControlType::Sheet, kSheet};
  sheet.at = {4, 4, 292, 140};
  ControlSpec tab1{ControlType::Tab, kTab1, t("&1) Opšte")};
  tab1.parent = kSheet;
  ControlSpec tab2{ControlType::Tab, kTab2, t("&2) Ostalo")};
  tab2.parent = kSheet;

  // Controls on tab 1 and tab 2 reuse the same coordinates (naziv and mesto both sit at 70,42);
  // the parent decides which tab a control belongs to, and only one tab shows at a time.
  ControlSpec naziv = entry(kNaziv, {Type::String, d.naziv, sizeof d.naziv, 0}, "@s30", {70, 42, 150, 12}, kTab1);
  // Marked required and upper-cased; the OK button below has checks_required set.
  naziv.required = true;
  naziv.upper = true;
  ControlSpec datum = entry(kDatum, {Type::Long, &d.datum, 4, 0}, "@d06.", {70, 58, 60, 12}, kTab1);
  // F5 on this entry reaches form_window as an AlertKey, which replaces the date with today's.
  datum.alerts = {vel::ui::key::F5};
  datum.tip = t("F5: današnji datum");
  ControlSpec aktivan{ControlType::Check, kAktivan, t("&Aktivan kupac")};
  aktivan.use = {Type::Long, &d.aktivan, 4, 0};
  aktivan.at = {70, 92, 80, 12};
  aktivan.parent = kTab1;
  ControlSpec vrsta{ControlType::Option, kVrsta, t("Vrsta")};
  // The option stores one character, the value of the chosen radio ("A", "B" or "C"), which is why
  // the size is 1.
  vrsta.use = {Type::String, d.vrsta, 1, 0};
  vrsta.at = {180, 88, 100, 46};
  vrsta.parent = kTab1;
  // Each radio is a child of the option kVrsta, not of the tab; the three calls below pass y of
  // 98, 108 and 118, 10 units apart.
  auto radio = [](int id, const char* text, const char* value, int y) {
    ControlSpec r{ControlType::Radio, id, t(text)};
    r.value = value;
    r.parent = kVrsta;
    r.at = {188, y, 80, 10};
    return r;
  };
  ControlSpec mesto{ControlType::DropList, kMesto};
  // Rows come from the caller's RowSource; the spec keeps only the pointer, so the source must
  // live as long as the window.
  mesto.from = cities;
  mesto.format = "80L@s20@";
  mesto.use = {Type::String, d.mesto, sizeof d.mesto, 0};
  mesto.at = {70, 42, 100, 12};
  mesto.parent = kTab2;
  ControlSpec kolicina{ControlType::Spin, kKolicina};
  kolicina.use = {Type::Long, &d.kolicina, 4, 0};
  kolicina.range_low = 0;
  kolicina.range_high = 99;
  kolicina.at = {70, 58, 40, 12};
  kolicina.parent = kTab2;
  ControlSpec napomena{ControlType::Text, kNapomena};
  napomena.use = {Type::String, d.napomena, sizeof d.napomena, 0};
  napomena.at = {70, 74, 210, 50};
  napomena.parent = kTab2;
  // The bar shows d.progress, which the Timer case in form_window steps by 5.
  ControlSpec progress{ControlType::Progress, kProgress};
  progress.use = {Type::Long, &d.progress, 4, 0};
  progress.at = {4, 150, 292, 8};
  ControlSpec status{ControlType::String, kStatus};
  status.use = {Type::String, d.status, sizeof d.status, 0};
  status.at = {4, 162, 292, 10};
  ControlSpec dialog{ControlType::Button, kDialog, t("&Dijalog...")};
  dialog.at = {4, 192, 56, 14};
  ControlSpec message{ControlType::Button, kMessage, t("&Poruka")};
  message.at = {64, 192, 56, 14};
  // Its press reaches form_window as kOk, which sets the status text and posts CloseWindow.
  ControlSpec ok{ControlType::Button, kOk, "&OK"};
  ok.at = {182, 192, 54, 14};
  ok.is_default = true;
  ok.checks_required = true;
  ok.tip = t("Accept data and close the window");
  ControlSpec cancel{ControlType::Button, kCancel, t("&Otkaži")};
  cancel.at = {240, 192, 54, 14};
  // Cancel closes through the standard action and never reaches the kOk case in form_window.
  cancel.action = StdAction::Close;
  cancel.tip = t("Cancel operation");

  // The sheet and both tabs come first in the list, ahead of the controls that name them as
  // parent.
  s.controls = {
      sheet, tab1, tab2,
      prompt(kPromptSifra, "Ši&fra:", {12, 28, 54, 10}, kTab1),
      entry(kSifra, {Type::Long, &d.sifra, 4, 0}, "@n05", {70, 26, 40, 12}, kTab1),
      prompt(kPromptNaziv, "&Naziv:", {12, 44, 54, 10}, kTab1), naziv,
      prompt(kPromptDatum, "&Datum:", {12, 60, 54, 10}, kTab1), datum,
      prompt(kPromptIznos, "&Iznos:", {12, 76, 54, 10}, kTab1),
      entry(kIznos, {Type::Real, &d.iznos, 8, 0}, "@n-14.2", {70, 74, 70, 12}, kTab1),
      aktivan, vrsta,
      radio(kVrstaA, "&Pravno lice", "A", 98), radio(kVrstaB, "&Fizičko lice", "B", 108),
      radio(kVrstaC, "&Ustanova", "C", 118),
      prompt(kPromptMesto, "&Mesto:", {12, 44, 54, 10}, kTab2), mesto,
      prompt(kPromptKolicina, "&Količina:", {12, 60, 54, 10}, kTab2), kolicina, napomena,
      progress, status, dialog, message, ok, cancel,
  };
  return s;
}

void form_dialog() {
  // The dialog's entry is bound to this local buffer, which lives as long as the modal loop below.
  char broj[10];
  vel::set_string_field(broj, sizeof broj, "1");
  WindowSpec s;
  s.caption = t("Broj kopija");
  s.modal = true;
  s.at = {0, 0, 150, 56};
  ControlSpec p{ControlType::Prompt, 1, t("&Broj kopija:")};
  p.at = {6, 8, 60, 10};
  ControlSpec e{ControlType::Entry, 2};
  e.use = {Type::String, broj, sizeof broj, 0};
  e.picture = "@n3";
  e.at = {70, 6, 30, 12};
  ControlSpec ok{ControlType::Button, 3, "&OK"};
  ok.at = {40, 36, 50, 14};
  ok.is_default = true;
  ControlSpec cancel{ControlType::Button, 4, t("&Otkaži")};
  cancel.at = {94, 36, 50, 14};
  cancel.action = StdAction::Close;
  s.controls = {p, e, ok, cancel};
  Window w(s);
  // Built after the window exists and asked first on each event; when take returns true, the key
  // has already been sent on as Tab or Shift+Tab and nothing else is done.
  FieldMarks marks(w);
  while (w.accept()) {
    if (marks.take(w)) continue;
    // Button 3 closes the window here; Cancel (4) closes through its standard action.
    if (w.accepted() == 3) w.post(ev::CloseWindow);
  }
}

void form_window() {
  FormData d;
  // One record buffer, refilled with a new name before each add in the loop below.
  struct City {
    char name[20];
  } city{};
  auto cities = vel::Queue::create(&city, sizeof city, {{"CITY:NAME", Type::String, 0, 20, 0}});
  // i runs 1, 18, 35, ..., 120, which is eight values, because the next one, 137, is past 8 * 17 =
  // 136; each value gives one city_of name.
  for (int i = 1; i <= 8 * 17; i += 17) {
    vel::set_string_field(city.name, sizeof city.name, city_of(i));
    cities->add();
  }
  // d, cities and rows are declared before w, so they are destroyed after the window that points
  // at them.
  QueueRows rows(cities.get());
  Window w(form_spec(d, &rows));
  FieldMarks marks(w);
  while (w.accept()) {
    if (marks.take(w)) continue;
    switch (w.event()) {
      case ev::OpenWindow:
        w.select(kSifra);  // the first entry, not the sheet's tabs
        break;
      case ev::Timer:
        // Steps by 5 up to 100, then wraps: 100 + 5 = 105, and 105 % 105 = 0.
        d.progress = (d.progress + 5) % 105;
        break;
      case ev::AlertKey:
        if (w.field() == kDatum && w.keycode() == vel::ui::key::F5) {
          // d.datum changed outside the window, so display redraws the entry from it.
          d.datum = vel::today();
          w.display(kDatum);
        }
        break;
      case ev::Accepted:
        switch (w.accepted()) {
          case kDialog: form_dialog(); break;
          case kMessage:
            // Shows the customer name from the fixed-size array and the amount through
            // std::to_string, not through the form's picture.
            message_box(t("Kupac: ") + std::string(vel::clip(std::string_view(d.naziv, sizeof d.naziv))) +
                            t("|Iznos: ") + std::to_string(d.iznos),
                        t("Poruka"), Icon::Information);
            break;
          case kOk:
            vel::set_string_field(d.status, sizeof d.status, t("Sačuvano."));
            w.post(ev::CloseWindow);
            break;
          default:
            // Any other accepted id, such as a changed field, is written into the status line.
            vel::set_string_field(d.status, sizeof d.status,
                                  t("Promenjeno polje ") + std::to_string(w.accepted()) + ".");
            break;
        }
        break;
    }
  }
}

}  // namespace uidemo
