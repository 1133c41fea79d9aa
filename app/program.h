// The main program's own objects and globals, one of each for the whole process.
//
// Program-wide objects of the class library, made before the program's main code runs
// and destroyed after it ends; Startup() initialises them (INIT) and kills them at
// shut-down. Every procedure of the program uses these, and the sibling modules are
// given the error manager and the settings manager at their INIT, so that all share
// them.
//
// Globals of the main program (fixed-width, blank-padded, as the procedures expect;
// write them with bransk::set_global, read them with vel::clip):
//   GLO_SERVER     GLO:SERVER, the SQL server's name, kept in the server settings file
//   GLO_PASSWORD   GLO:PASSWORD, the SQL password; never written to any file
//   ProgramCaption the one-line caption shown in the login window (control PROGNAZ)
//   BrojKopijaD    copies of printed documents, 1..5
//   BrojKopOtp     copies of delivery notes, 1..5
// They are written by the start-up and the login on the first thread before any other
// thread exists; the copies counts are also written by the copies dialog.
#pragma once
#include <cstdint>
#include <string>

#include "bransk/error_class.h"
#include "bransk/fuzzy_class.h"
#include "bransk/ini_class.h"
#include "bransk/special_folder.h"

namespace zok {

extern bransk::ERRORSTATUSCLASS GlobalErrorStatus;
extern bransk::ERRORCLASS GlobalErrors;
extern bransk::FUZZYCLASS FuzzyMatcher;
extern bransk::INICLASS INIMgr;
extern bransk::SPECIALFOLDER SpecialFolder;

extern char GLO_SERVER[35];
extern char GLO_PASSWORD[35];
extern char ProgramCaption[100];
extern uint8_t BrojKopijaD;
extern uint8_t BrojKopOtp;

// The program caption line the login shows (control PROGNAZ), Windows-1250:
// "ZOK 1.1.10 - <company> (<year>)", ten blanks, "<server> - <database>", each part
// clipped. Built before the login, when server and database are still blank.
std::string caption_line();
// Builds it into ProgramCaption (cut to its 100 characters).
void set_program_caption();

}  // namespace zok
