// SetBrojKopija: the copies dialog of the File menu ("Broj kopija"), a procedure
// started on a thread of its own. It edits BrojKopijaD and BrojKopOtp (app/program.h)
// directly.
//
// What a caller may rely on:
//   - OK (control 5) forces each count into 1..5 (out of range: 1, silently), writes
//     both to ".\PREVOZ.INI" (sections and entries BrojKopijaD, then BrojKopOtp) and
//     closes. A file that cannot be written is told; the counts stay in effect.
//   - Cancel (control 6) and the close box force the counts into 1..5 too and write
//     nothing: the edited values stay in effect until the program ends.
//   - It is a WINDOWMANAGER procedure named "SetBrojKopija": its place is kept in the
//     per-user settings, its name is registered with the error manager while it is open.
#pragma once
#include "runtime/ui/window_spec.h"

namespace zok {

inline constexpr const char* kCopiesFile = "PREVOZ.INI";

void SetBrojKopija();

enum CopiesControl {
  kCopiesDocumentsPrompt = 1,
  kCopiesDocuments,   // BrojKopijaD
  kCopiesNotesPrompt,
  kCopiesNotes,       // BrojKopOtp
  kCopiesOk,          // 5
  kCopiesCancel,      // 6
};

vel::ui::WindowSpec copies_window_spec();

}  // namespace zok
