// A child window with a list over 100,000 queue rows: scrolling, header clicks sort
// the queue, a pop-up menu with a submenu of list formats, a modal edit dialog on the
// same thread, and a message box before deleting.
#include <cstring>

#include "examples/uidemo/demo.h"
#include "runtime/core/text.h"
#include "runtime/ui/dialogs.h"

namespace uidemo {

using namespace vel::ui;

namespace {
// The list's column format; list_spec sets it at start, and the pop-up's first format choice sets
// it again.
const char* const kFullFormat =
    "30R(2)~Šifra~C(0)|M@n06@"
    "110L(2)~Naziv~|M@s30@"
    "[60L(2)~Mesto~|M@s20@50R(2)~Datum~C(0)|M@d06.@]~Podaci~C"
    "70R(2)~Iznos~C(0)*@n-14.2@";
// The shorter format, set by the pop-up's second format choice.
const char* const kCompactFormat = "30R(2)~Šifra~C(0)|M@n06@120L(2)~Naziv~|M@s30@70R(2)~Iznos~C(0)*@n-14.2@#5#";
}  // namespace

// The switch in list_window maps popup's return value 1 to edit, 2 to delete, 3 and 4 to the two
// formats and 5 to the settings message.
const char* const kListPopup =
    "[19](wachange.ico)&Izmeni|[19](wadelete.ico)&Obriši|-|"
    "Formati &liste{+[19](~checkon.ico)&Osnovni|[19](~checkoff.ico)&Kratki|-|&Podešavanje...}";

WindowSpec list_spec(RowSource* rows) {
  WindowSpec s;
  s.caption = t("Lista kupaca (100.000)");
  s.kind = WindowKind::MdiChild;
  s.at = {0, 0, 390, 196};
  ControlSpec list{ControlType::List, kList};
  list.at = {4, 4, 382, 162};
  // The spec keeps only the pointer, so the row source must outlive the window.
  list.from = rows;
  list.format = t(kFullFormat);
  // Right clicks and double left clicks arrive in list_window as AlertKey events on the list.
  list.alerts = {vel::ui::key::MouseRight, vel::ui::key::MouseLeft2};
  list.tip = t("Desni klik: meni; klik na zaglavlje: poredak; dvoklik na zaglavlje: širina po sadržaju");
  ControlSpec edit{ControlType::Button, kEdit, t("&Izmeni")};
  edit.at = {4, 172, 50, 14};
  edit.is_default = true;
  ControlSpec del{ControlType::Button, kDelete, t("&Obriši")};
  del.at = {58, 172, 50, 14};
  ControlSpec close{ControlType::Button, kClose, t("&Zatvori")};
  close.at = {336, 172, 50, 14};
  close.action = StdAction::Close;
  ControlSpec row_text{ControlType::String, kRowText};
  row_text.at = {116, 175, 150, 10};
  s.controls = {list, edit, del, close, row_text};
  return s;
}

// The edit dialog: modal, nested on the list's thread. Writes the row back on OK.
static void edit_row(vel::Queue& q, Customer& buf, int64_t row) {
  // Rows are numbered from 1; get fills buf with the row, and a nonzero return ends the edit
  // before any window opens.
  if (row < 1 || q.get(row) != 0) return;
  WindowSpec s;
  s.caption = t("Izmena kupca");
  s.modal = true;
  s.at = {0, 0, 220, 100};
  auto entry = [](int id, vel::FieldRef use, const char* pic, Rect at) {
    ControlSpec c{ControlType::Entry, id};
    c.use = use;
    c.picture = pic;
    c.at = at;
    return c;
  };
  auto prompt = [](const char* text, int y) {
    ControlSpec c{ControlType::Prompt, 0, t(text)};
    c.at = {6, y + 2, 50, 10};
    return c;
  };
  using vel::Type;
  // The entries bind straight to buf's fields, so the dialog edits the record that get loaded.
  s.controls = {
      prompt("Šifra:", 6), entry(1, {Type::Long, &buf.id, 4, 0}, "@n05", {60, 6, 40, 12}),
      prompt("&Naziv:", 22), entry(2, {Type::String, buf.name, 30, 0}, "@s30", {60, 22, 150, 12}),
      prompt("&Mesto:", 38), entry(3, {Type::String, buf.city, 20, 0}, "@s20", {60, 38, 100, 12}),
      prompt("&Iznos:", 54), entry(4, {Type::Real, &buf.amount, 8, 0}, "@n-14.2", {60, 54, 70, 12}),
  };
  // Index 1 is the Šifra entry (index 0 is its prompt); being read-only also keeps FieldMarks from
  // marking it.
  s.controls[1].read_only = true;
  ControlSpec ok{ControlType::Button, 10, "&OK"};
  ok.at = {110, 80, 50, 14};
  ok.is_default = true;
  ControlSpec cancel{ControlType::Button, 11, t("&Otkaži")};
  cancel.at = {164, 80, 50, 14};
  cancel.action = StdAction::Close;
  s.controls.push_back(ok);
  s.controls.push_back(cancel);
  Window w(s);
  FieldMarks marks(w);
  while (w.accept()) {
    if (marks.take(w)) continue;
    if (w.accepted() == 10) {
      // update moves the entries' contents into buf, then put writes buf back to the current row.
      w.update();
      // Negative amounts get colour 0x0000C0; every other amount gets -1.
      buf.fg = buf.amount < 0 ? 0x0000C0 : -1;
      q.put();
      w.post(ev::CloseWindow);
    }
  }
}

static void show_row(Window& w) {
  // Writes the selected row and the item count under the list, for example row 5 of 100000.
  const int64_t sel = w.prop_int(kList, Prop::Selected);
  const int64_t n = w.prop_int(kList, Prop::Items);
  w.set_prop(kRowText, Prop::Text, t("Red: ") + std::to_string(sel) + t(" od ") + std::to_string(n));
}

// A header click sorts the queue by the column's field; a second click reverses.
static void sort_by(Window& w, vel::Queue& q, int column, int* last_key) {
  // ColFieldNo gives the queue field behind the column; 0 or less means the column has no field to
  // sort by.
  const int field = static_cast<int>(w.prop_int(kList, Prop::ColFieldNo, column));
  if (field <= 0) return;
  // The same field twice flips the sign. With last_key at 2, a click on field 2 sorts by -2 and
  // stores -2, so the next click compares 2 with -2 and sorts by 2 again.
  int32_t key[1] = {*last_key == field ? -field : field};
  *last_key = key[0];
  q.sort({key, true});
  // After a sort the selection returns to row 1.
  w.set_prop(kList, Prop::Selected, "1");
}

// A double click on a header sizes the column to its widest value: the header and
// every row formatted with the column's picture, measured in the list's font through
// a hidden text control that carries it, plus the indents on both sides.
static void fit_column(Window& w, int measure, int column) {
  ListModel* list = w.list(kList);
  const ListFormat& f = list->format();
  // column is 1-based; any value outside 1 to the column count changes nothing.
  if (column < 1 || column > static_cast<int>(f.columns().size())) return;
  const ListColumn& col = f.columns()[column - 1];
  if (col.width == 0) return;  // a hidden column stays hidden
  std::vector<std::string> texts{col.header};
  const int64_t rows = list->count();
  // One text for the header plus one per row, up to 100,000 texts, all measured in a single call.
  texts.reserve(static_cast<size_t>(rows) + 1);
  for (int64_t r = 1; r <= rows; ++r) {
    std::string v = vel::clipped(list->cell_text(r, column));
    // Drops leading spaces; a text made only of spaces becomes empty.
    v.erase(0, v.find_first_not_of(' ') == std::string::npos ? v.size() : v.find_first_not_of(' '));
    texts.push_back(std::move(v));
  }
  int widest = 0;
  for (const TextSize& s : measure_texts(w.font(measure), texts)) widest = std::max(widest, s.width);
  // Example: widest 80 and no indent of its own gives 80 + 2 * 2 + 1 = 85.
  const int indent = col.has_indent ? col.indent : 2;
  w.set_prop(kList, Prop::ColWidth, std::to_string(widest + 2 * indent + 1), column);
}

void list_window() {
  Customer buf{};
  auto q = make_customers(&buf, 100000);
  vel::ui::QueueRows rows(q.get());
  Window w(list_spec(&rows));
  FieldMarks marks(w);
  // the hidden control that takes the list's font for measuring
  const int measure = w.create_control(ControlType::Text);
  for (Prop p : {Prop::FontName, Prop::FontSize, Prop::FontStyle, Prop::FontCharset})
    w.set_prop(measure, p, w.prop(kList, p));
  // Starts at field 1, so the first header click on a column whose field is 1 sorts by -1.
  int sort_key = 1;
  while (w.accept()) {
    if (marks.take(w)) continue;
    switch (w.event()) {
      case ev::OpenWindow:
        w.set_prop(kList, Prop::Selected, "1");
        show_row(w);
        break;
      case ev::NewSelection:
        show_row(w);
        break;
      case ev::HeaderPressed:
        // event_data().a carries the column whose header was pressed.
        sort_by(w, *q, static_cast<int>(w.event_data().a), &sort_key);
        show_row(w);
        break;
      case ev::AlertKey:
        if (w.field() == kList && w.keycode() == vel::ui::key::MouseLeft2) {
          // A double click on the header fits that column; anywhere else it edits the selected
          // row.
          if (w.prop_int(kList, Prop::ListZone) == Input::kZoneHeader)
            fit_column(w, measure, static_cast<int>(w.prop_int(kList, Prop::ListColumn)));
          else
            w.post(ev::Accepted, kEdit);  // a double click on a row edits it
        }
        if (w.field() == kList && w.keycode() == vel::ui::key::MouseRight) {
          switch (popup(t(kListPopup))) {
            case 1: w.post(ev::Accepted, kEdit); break;
            case 2: w.post(ev::Accepted, kDelete); break;
            case 3: w.set_prop(kList, Prop::Format, t(kFullFormat)); break;
            case 4: w.set_prop(kList, Prop::Format, t(kCompactFormat)); break;
            case 5: message_box(t("Podešavanje formata još nije napravljeno."), t("Formati liste")); break;
          }
        }
        break;
      case ev::Accepted:
        switch (w.accepted()) {
          case kList: case kEdit:
            // A press on the list and the Edit button both open the edit dialog on the selected
            // row, nested on this thread.
            edit_row(*q, buf, w.prop_int(kList, Prop::Selected));
            break;
          case kDelete: {
            const int64_t row = w.prop_int(kList, Prop::Selected);
            // get loads the row into buf so that its name can appear in the question.
            if (row < 1 || q->get(row) != 0) break;
            std::string name(vel::clip(std::string_view(buf.name, sizeof buf.name)));
            // button::No is passed as the default, so only an explicit Yes deletes.
            if (message_box(t("Da li zaista želite da obrišete \"") + name + "\"?", t("Brisanje"),
                            Icon::Question, button::Yes | button::No, button::No) == button::Yes) {
              // Removes the row that get just loaded.
              q->remove();
              show_row(w);
            }
            break;
          }
          // toolbar buttons of the frame, forwarded to this thread
          case kToolFirst: w.set_prop(kList, Prop::Selected, "1"); show_row(w); break;
          case kToolPrior:
            // Clamped at 1; the next case adds 1 without an upper bound.
            w.set_prop(kList, Prop::Selected, std::to_string(std::max<int64_t>(1, w.prop_int(kList, Prop::Selected) - 1)));
            show_row(w);
            break;
          case kToolNext:
            w.set_prop(kList, Prop::Selected, std::to_string(w.prop_int(kList, Prop::Selected) + 1));
            show_row(w);
            break;
          case kToolLast:
            // records() is the row count, so this selects the last row.
            w.set_prop(kList, Prop::Selected, std::to_string(q->records()));
            show_row(w);
            break;
        }
        break;
    }
  }
}

}  // namespace uidemo
