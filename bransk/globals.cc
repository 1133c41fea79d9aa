/*
 * Defines the program-wide fixed-width text globals and the per-thread request, response and
 * query-result cells. A static BlankStrings object fills every text global with blanks at start-up
 * and then sets MSBASE. set_global writes a text into a global only when it fits, and owner and
 * set_owner read and write CON in that way.
 */
#include "bransk/globals.h"

#include <cstring>

#include "runtime/core/text.h"
#include "runtime/core/thread.h"

namespace bransk {

int32_t RAD_GOD = 0;
int32_t ODDATUMA = 0;
int32_t DODATUMA = 0;

char IMEFOLDERA[kCompanyText];
char NAZIVFIRME[kCompanyText];
char ADRESA[kCompanyText];
char MESTO[kCompanyText];
char PTT[kCompanyText];
char ZIRORAC1[kCompanyText];
char TELEFON[kCompanyText];
char PIB[kCompanyText];
char EPPDV[kCompanyText];
char MATBROJ[kCompanyText];
char REGBROJ[kCompanyText];
char DELATNOST[kCompanyText];
char APR[kCompanyText];
char BUDZET[kCompanyText];
char OP_SISTEM[kCompanyText];
char COPYRIGHT[kCompanyText];

char MSBASE[35];
char GLO_NAME[35];
char CON[175];
char PPRAVAT_DAT[60];
char MPRAVAT_DAT[60];
char VUREK_DAT[60];

namespace {

struct ThreadGlobals {
  uint8_t request = 0;
  uint8_t response = 0;
  char query_result[kQueryResultSize];
  // Each thread's query result starts as all blanks, like the text globals.
  ThreadGlobals() { std::memset(query_result, ' ', sizeof query_result); }
};

vel::ThreadData<ThreadGlobals>& thread_globals() {
  static auto* data = new vel::ThreadData<ThreadGlobals>();  // lives as long as any thread
  return *data;
}

// STRING globals start blank, as the 4GL's do; MSBASE names the default database.
struct BlankStrings {
  BlankStrings() {
    for (char* s : {IMEFOLDERA, NAZIVFIRME, ADRESA, MESTO, PTT, ZIRORAC1, TELEFON, PIB, EPPDV,
                    MATBROJ, REGBROJ, DELATNOST, APR, BUDZET, OP_SISTEM, COPYRIGHT})
      std::memset(s, ' ', kCompanyText);
    for (auto [s, n] : {std::pair<char*, size_t>{MSBASE, sizeof MSBASE}, {GLO_NAME, sizeof GLO_NAME},
                        {CON, sizeof CON}, {PPRAVAT_DAT, sizeof PPRAVAT_DAT},
                        {MPRAVAT_DAT, sizeof MPRAVAT_DAT}, {VUREK_DAT, sizeof VUREK_DAT}})
      std::memset(s, ' ', n);
    // This must come after the blanking above, which would otherwise wipe out the name.
    set_global(MSBASE, "ORDAACC");
  }
} const blank_strings;

}  // namespace

// Each of these reaches the calling thread's own ThreadGlobals.
uint8_t& GLOBALREQUEST() { return thread_globals()->request; }
uint8_t& GLOBALRESPONSE() { return thread_globals()->response; }
char* QUERYRESULT() { return thread_globals()->query_result; }

bool set_global(char* global, size_t size, std::string_view text) {
  // A text longer than the global is refused and the global keeps its old contents: 176 characters
  // into the 175-byte CON return false.
  if (text.size() > size) return false;
  vel::set_string_field(global, size, text);
  return true;
}

// Reads all 175 bytes of CON and clips them.
std::string owner() { return std::string(vel::clip(std::string_view(CON, sizeof CON))); }

bool set_owner(std::string_view text) { return set_global(CON, text); }

}  // namespace bransk
