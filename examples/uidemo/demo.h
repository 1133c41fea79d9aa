// The procedures of the example program. Each runs on a runtime thread and talks to
// the screen only through the window model; main.cc puts the Qt front under them.
#pragma once
#include <memory>
#include <string>

#include "runtime/core/queue.h"
#include "runtime/ui/report.h"
#include "runtime/ui/window.h"

namespace uidemo {

// Source texts are UTF-8; runtime texts are Windows-1250.
std::string t(const char* utf8);

// --- the customer rows shown by the list and printed by the report --------------------
struct Customer {
  int32_t id;
  char name[30];
  char city[20];
  int32_t date;
  double amount;
  int32_t fg, bg, sel_fg, sel_bg;  // colour companions of the amount column
};
// A queue of n made-up customers over *buffer.
std::unique_ptr<vel::Queue> make_customers(Customer* buffer, int n);
// The city of the n-th made-up customer (they go round a list of eight).
std::string city_of(int n);

// --- windows ---------------------------------------------------------------------------
enum FrameIds {
  kMenuPrintSetup = 101, kMenuPreview, kMenuPdf, kMenuExit, kMenuCut, kMenuCopy, kMenuPaste,
  kMenuList, kMenuForm, kMenuMessage, kMenuTile, kMenuCascade, kMenuArrange, kMenuAbout,
  kToolFirst = 3001, kToolPrior, kToolNext, kToolLast, kToolList, kToolForm,
};
vel::ui::WindowSpec frame_spec();
// open_children: start the list and the form as soon as the frame is open; press: a
// menu or toolbar entry to choose once the frame is open (0: none).
void frame_main(bool open_children = false, int press = 0);

enum ListIds { kList = 1, kEdit, kDelete, kClose, kRowText };
vel::ui::WindowSpec list_spec(vel::ui::RowSource* rows);
void list_window();
// The popup of the list: "Izmeni", "Obriši", and a submenu of list formats.
extern const char* const kListPopup;

enum FormIds {
  kSifra = 1, kNaziv, kDatum, kIznos, kAktivan, kVrsta, kVrstaA, kVrstaB, kVrstaC, kMesto,
  kKolicina, kNapomena, kSheet, kTab1, kTab2, kProgress, kDialog, kMessage, kOk, kCancel,
  kPromptSifra, kPromptNaziv, kPromptDatum, kPromptIznos, kPromptMesto, kPromptKolicina,
  kStatus,
};
struct FormData {
  int32_t sifra = 42;
  char naziv[30];
  int32_t datum = 0;
  double iznos = 12345.67;
  int32_t aktivan = 1;
  char vrsta[1] = {'B'};
  char mesto[20];
  int32_t kolicina = 3;
  char napomena[200];
  int32_t progress = 0;
  char status[60];
  FormData();
};
vel::ui::WindowSpec form_spec(FormData& d, vel::ui::RowSource* cities);
void form_window();
// The small modal dialog the form opens on its own thread.
void form_dialog();

// --- marks on the focused field (field_marks.cc) ------------------------------------------
// Attached to a window when it opens: the focused control gets a yellow background
// and bold text, a frame around it (red for a required field) and a grey "»" to its
// left; Enter and the arrow keys move between entries. take() is called first with
// every event; true means it used the event (a navigation key) and nothing else should.
class FieldMarks {
 public:
  explicit FieldMarks(vel::ui::Window& w);
  bool take(vel::ui::Window& w);

 private:
  void mark(vel::ui::Window& w, int control);
  void unmark(vel::ui::Window& w);
  int box_ = 0, sign_ = 0, marked_ = 0;
  std::string saved_background_, saved_style_;
};

// --- the splash window (frame.cc) -----------------------------------------------------------
// A window without a frame over the others; closes after three seconds, or when the
// frame posts it CloseWindow.
void splash_window();

// --- the report --------------------------------------------------------------------------
// The customers' report: 130 rows grouped by city, three A4 pages.
std::shared_ptr<vel::ui::ReportDocument> customer_report();

}  // namespace uidemo
