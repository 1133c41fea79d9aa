/*
 * Defines the program-wide class-library objects and the main program's fixed-width globals, and
 * builds the caption line shown by the login. caption_line reads the server, MSBASE and company
 * name at the moment it is called, so its tail shows whatever those hold then. set_program_caption
 * stores the line.
 */
#include "app/program.h"

#include "app/frame.h"
#include "app/working_dir.h"
#include "bransk/globals.h"
#include "runtime/core/text.h"

namespace zok {

bransk::ERRORSTATUSCLASS GlobalErrorStatus;
bransk::ERRORCLASS GlobalErrors;
bransk::FUZZYCLASS FuzzyMatcher;
bransk::INICLASS INIMgr;
bransk::SPECIALFOLDER SpecialFolder;

// Cleared to blanks by the start-up's first step.
char GLO_SERVER[35] = {};
char GLO_PASSWORD[35] = {};
char ProgramCaption[100] = {};
uint8_t BrojKopijaD = 1;
uint8_t BrojKopOtp = 2;

std::string caption_line() {
  // The year in four digits, as the database name writes it.
  const std::string year = database_name("", bransk::RAD_GOD).substr(1);
  std::string tail(vel::clip({GLO_SERVER, sizeof GLO_SERVER}));
  tail += " - ";
  tail += vel::clip({bransk::MSBASE, sizeof bransk::MSBASE});
  std::string line = "ZOK ";
  line += kVersion;
  line += " - ";
  line += vel::clip({bransk::NAZIVFIRME, sizeof bransk::NAZIVFIRME});
  line += " (" + year + ")" + std::string(10, ' ') + vel::clipped(tail);
  return line;
}

void set_program_caption() {
  const std::string line = caption_line();
  // The cut to 100 characters keeps set_global within ProgramCaption.
  bransk::set_global(ProgramCaption, line.substr(0, sizeof ProgramCaption));
}

}  // namespace zok
