/*
 * Builds the file managers of KOTPREM, NOTP and NAZIVI once for the process, all reporting to
 * GlobalErrors, and chains them as relations KOTPREM to NOTP to NAZIVI. The KOTPREM relation is
 * the root handed to callers, and SETOPENRELATED is set on it.
 */
#include "app/delivery_notes_files.h"

#include "app/program.h"
#include "bransk/file_manager.h"
#include "bransk/tables.h"

namespace zok {

namespace {

struct NoteFiles {
  bransk::FILEMANAGER kotprem{bransk::KOTPREM, &GlobalErrors};
  bransk::FILEMANAGER notp{bransk::NOTP, &GlobalErrors};
  bransk::FILEMANAGER nazivi{bransk::NAZIVI, &GlobalErrors};
  // The relation managers are declared after the file managers, so they are constructed after the
  // managers they refer to.
  bransk::RELATIONMANAGER relate_kotprem{kotprem}, relate_notp{notp}, relate_nazivi{nazivi};
  NoteFiles() {
    relate_kotprem.ADDRELATION(relate_notp);
    relate_notp.ADDRELATION(relate_nazivi);
    relate_kotprem.SETOPENRELATED();
  }
};

}  // namespace

bransk::RELATIONMANAGER& notes_relation() {
  static NoteFiles files;  // made once, before any thread uses it (magic static)
  return files.relate_kotprem;
}

}  // namespace zok
