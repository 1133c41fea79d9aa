/*
 * Shows the modal "Broj kopija" dialog, which edits the two copy counts in place and saves them to
 * the INI file on OK. copies_window_spec binds two byte entries directly to BrojKopijaD and
 * BrojKopOtp, so typing changes the globals before any button is pressed. TAKECOMPLETED and KILL
 * both pass the counts through checked_copies, so the counts are forced into range whichever way
 * the dialog ends. Only TAKECOMPLETED writes them to the file.
 */
#include "app/copies.h"

#include <string>

#include "app/program.h"
#include "app/server_settings.h"
#include "bransk/window_manager.h"
#include "runtime/core/ini.h"
#include "runtime/ui/dialogs.h"

namespace zok {
namespace {

namespace ui = vel::ui;

// Each count is replaced by what checked_copies returns, narrowed back to a byte for the global.
void force_into_range() {
  BrojKopijaD = static_cast<uint8_t>(checked_copies(BrojKopijaD));
  BrojKopOtp = static_cast<uint8_t>(checked_copies(BrojKopOtp));
}

class CopiesWindow : public bransk::WINDOWMANAGER {
 public:
  CopiesWindow() : WINDOWMANAGER("SetBrojKopija", &GlobalErrors, &INIMgr) {}

  bransk::Level INIT() override {
    if (bransk::Level l = WINDOWMANAGER::INIT(); l != bransk::Level::Benign) return l;
    SETOKCONTROL(kCopiesOk);
    SETCANCELCONTROL(kCopiesCancel);
    return OPEN(copies_window_spec());
  }

  bransk::Level TAKECOMPLETED() override {
    force_into_range();
    // Each count is written under a section and an entry of the same name, as decimal text: a
    // count of 3 becomes "3".
    const std::pair<const char*, int> values[] = {{"BrojKopijaD", BrojKopijaD}, {"BrojKopOtp", BrojKopOtp}};
    for (const auto& [entry, value] : values)
      if (int rc = vel::put_ini(entry, entry, std::to_string(value), kCopiesFile); rc != 0) {
        ui::message_box("The numbers of copies could not be saved in " + vel::ini_path(kCopiesFile) +
                            " (error " + std::to_string(rc) + ").",
                        "SetBrojKopija", ui::Icon::Exclamation, ui::button::Ok);
        break;
      }
    return WINDOWMANAGER::TAKECOMPLETED();  // completed, closes
  }

  bransk::Level KILL() override {
    force_into_range();  // also after Cancel and the close box
    return WINDOWMANAGER::KILL();
  }
};

// The entry's use points one byte at the count's address, so the control reads and writes the
// global itself.
ui::ControlSpec count_entry(int id, uint8_t* count, ui::Rect at) {
  ui::ControlSpec c{ui::ControlType::Entry, id};
  c.use = {vel::Type::Byte, count, 1, 0};
  c.picture = "@n3";
  c.at = at;
  return c;
}

}  // namespace

ui::WindowSpec copies_window_spec() {
  ui::WindowSpec s;
  s.caption = "Broj kopija";
  s.modal = true;
  s.resizable = false;
  s.maximize_box = false;
  s.at = {0, 0, 160, 70};
  ui::ControlSpec pd{ui::ControlType::Prompt, kCopiesDocumentsPrompt, "Broj kopija dokumenata:"};
  pd.at = {8, 10, 96, 10};
  ui::ControlSpec pn{ui::ControlType::Prompt, kCopiesNotesPrompt, "Broj kopija otpremnica:"};
  pn.at = {8, 28, 96, 10};
  ui::ControlSpec ok{ui::ControlType::Button, kCopiesOk, "&OK"};
  ok.is_default = true;
  ok.at = {44, 48, 50, 14};
  ui::ControlSpec cancel{ui::ControlType::Button, kCopiesCancel, "&Cancel"};
  cancel.at = {100, 48, 50, 14};
  // Each prompt precedes the entry it labels in the control list.
  s.controls = {pd, count_entry(kCopiesDocuments, &BrojKopijaD, {108, 8, 40, 12}), pn,
                count_entry(kCopiesNotes, &BrojKopOtp, {108, 26, 40, 12}), ok, cancel};
  return s;
}

void SetBrojKopija() { CopiesWindow().RUN(); }

}  // namespace zok
