#include "app/startup.h"

#include <filesystem>
#include <string>

#include "app/company.h"
#include "app/frame.h"
#include "app/program.h"
#include "app/window_aids.h"
#include "app/working_dir.h"
#include "bransk/globals.h"
#include "family/modules.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/values.h"
#include "runtime/ui/dialogs.h"

namespace zok {
namespace {

// Steps 1 to 4: globals cleared, program-wide objects initialised.
void init_objects() {
  bransk::set_global(GLO_SERVER, "");
  bransk::set_global(GLO_PASSWORD, "");
  bransk::set_global(ProgramCaption, "");
  GlobalErrors.INIT(&GlobalErrorStatus);
  FuzzyMatcher.INIT();
  FuzzyMatcher.SETOPTION(bransk::FUZZYCLASS::kIgnoreCase, 1);
  FuzzyMatcher.SETOPTION(bransk::FUZZYCLASS::kWholeWords, 0);
  // A Documents folder that cannot be made leaves the settings manager without a
  // writable file: windows then open where they are declared, nothing else is lost.
  SpecialFolder.CREATEDIRIN(bransk::SPECIALFOLDER::kDocuments, "Ormidal\\ZOK");
  std::string dir = SpecialFolder.GETDIR();
  if (dir.empty()) dir = SpecialFolder.GETDIR(bransk::SPECIALFOLDER::kDocuments) + "/Ormidal/ZOK";
  INIMgr.INIT(dir + "/zok.INI");
}

// Steps 5 to 7.
void read_working_dir() {
  const WorkingDir d = parse_working_dir(vel::short_path());
  bransk::RAD_GOD = d.year;
  const Period p = working_period(d.year, vel::today());
  bransk::ODDATUMA = p.from;
  bransk::DODATUMA = p.to;
  bransk::set_global(bransk::IMEFOLDERA, d.folder);
}

void kill_objects() {
  INIMgr.KILL();
  FuzzyMatcher.KILL();
}

}  // namespace

std::string bad_installation_text(int rc, const char* driver_text) {
  std::error_code ec;
  const auto file = std::filesystem::absolute(kCompanyFile, ec).lexically_normal().string();
  std::string text = "Program nije ispravno instaliran.|Podaci o firmi (" + file +
                     ") ne mogu da se otvore (gre\x9aka " + std::to_string(rc) + ")";
  if (driver_text && *driver_text) text += ": " + std::string(driver_text);
  return text + ".";
}

int Startup(const std::function<void()>& frame) {
  init_objects();
  install_window_aids();  // every window gets the field highlighter and keyboard navigator
  read_working_dir();
  // Step 8: the company data.
  if (int rc = load_company(); rc != 0) {
    vel::ui::message_box(bad_installation_text(rc, Vel$FILEERRORMSG()), "UPOZORENJE",
                         vel::ui::Icon::Exclamation, vel::ui::button::Ok);
    kill_objects();
    return kBadInstallation;
  }
  bransk::set_global(bransk::COPYRIGHT, "ZOK (c) Ormidal");
  // Step 9: the sibling modules share the program's managers.
  Fenwor::INIT(&GlobalErrors, &INIMgr);
  Hastor::INIT(&GlobalErrors, &INIMgr);
  Gulmet::INIT(&GlobalErrors, &INIMgr);
  // Step 10: the frame, until the user leaves it.
  if (frame)
    frame();
  else
    Main();
  // Step 11: shut-down.
  INIMgr.UPDATE();
  Fenwor::KILL();
  Hastor::KILL();
  Gulmet::KILL();
  kill_objects();
  return 0;
}

}  // namespace zok
