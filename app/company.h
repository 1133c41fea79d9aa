// The company's master data: a small flat file of numbered text entries shared by all
// year directories of a company ("../kestrane.dat" from the working directory), read
// through the flat-file driver "Velmora", encrypted under the owner "KrOpE!".
//
//   if (load_company() != 0) ...          // the globals NAZIVFIRME ... OP_SISTEM
//
// What a caller may rely on:
//   - Entries 1-7 and 9-15 go to NAZIVFIRME, ADRESA, MESTO, PTT, ZIRORAC1, TELEFON,
//     PIB, EPPDV, MATBROJ, REGBROJ, DELATNOST, APR, BUDZET, OP_SISTEM; an entry the file
//     lacks leaves its global blank (never the text of another entry).
//   - The file is opened for reading and writing with others allowed both (42h), so
//     every year's program may have it open at once, and closed before return.
//   - load_company returns 0, or the runtime's error number of the failed OPEN (2 no
//     file, 3 no directory, 47 another owner or layout, ...); the thread's error state
//     has the driver's text. On failure every company global is blank.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/files/table.h"

namespace zok {

#pragma pack(push, 1)
struct InsRecord {
  uint8_t rbr;      // INS:RBR, entry number
  char red[30];     // INS:RED, entry text (STRING(30), blank-padded)
};
#pragma pack(pop)
static_assert(sizeof(InsRecord) == 31);

inline constexpr const char* kCompanyFile = "../kestrane.dat";
inline constexpr const char* kCompanyOwner = "KrOpE!";

// The company file as declared: label INS, key PO_RBR (unique).
extern vel::files::Table<InsRecord> KESTRANE;

int load_company();

// Writes a company file (anew) at kCompanyFile with the entries given (number, text in
// Windows-1250); for setting up an installation. 0 or the error number.
int write_company(const std::vector<std::pair<int, std::string>>& entries);

}  // namespace zok
