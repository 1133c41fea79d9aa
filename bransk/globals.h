// The family's global variables: one definition in libbransk.so, shared by the main
// program and every procedure module loaded into the same process.
//
// Process-wide values (company data, working year and period, database name, owner
// string, per-user table names) are written by the start-up and the login on the
// first thread before any other thread exists, and only read afterwards; they need no
// lock. Strings are fixed-width and blank-padded, as the procedures expect (use
// vel::clip() to read them, set_global() to write them).
//
// The request, the response and the query filter travel between a procedure and the
// one it calls on the same thread (a form called modally from a browse, a report from
// its list). Two browses on two threads must not see each other's request, so these
// three are per runtime thread: GLOBALREQUEST() and its kin give the calling thread's
// own instance, which starts at 0 (blank for QUERYRESULT) on every thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bransk {

// --- working year and period (day numbers) ---
extern int32_t RAD_GOD;
extern int32_t ODDATUMA;
extern int32_t DODATUMA;

// --- company data, each entry of the company file a STRING(30) ---
constexpr size_t kCompanyText = 30;
extern char IMEFOLDERA[kCompanyText];
extern char NAZIVFIRME[kCompanyText];
extern char ADRESA[kCompanyText];
extern char MESTO[kCompanyText];
extern char PTT[kCompanyText];
extern char ZIRORAC1[kCompanyText];
extern char TELEFON[kCompanyText];
extern char PIB[kCompanyText];
extern char EPPDV[kCompanyText];
extern char MATBROJ[kCompanyText];
extern char REGBROJ[kCompanyText];
extern char DELATNOST[kCompanyText];
extern char APR[kCompanyText];
extern char BUDZET[kCompanyText];
extern char OP_SISTEM[kCompanyText];
extern char COPYRIGHT[kCompanyText];

// --- the database and the login ---
extern char MSBASE[35];      // database name; "ORDAACC" until the login sets it
extern char GLO_NAME[35];    // GLO:NAME, the SQL user name
extern char CON[175];        // owner string of every SQL table: "server,database,user,password"
extern char PPRAVAT_DAT[60]; // server names of the two per-user tables
extern char MPRAVAT_DAT[60];
// Server name of the register's work table VUREK (the register sets it before it
// creates the table; a name beginning with "#" is a session table of the connection).
extern char VUREK_DAT[60];

// --- per thread: request, response, query filter ---
constexpr size_t kQueryResultSize = 8092;
uint8_t& GLOBALREQUEST();
uint8_t& GLOBALRESPONSE();
char* QUERYRESULT();  // STRING(8092), blank-padded

// Requests a browse hands to its form or look-up, and the two responses.
enum Request : uint8_t {
  kInsertRecord = 1,
  kChangeRecord = 2,
  kDeleteRecord = 3,
  kSelectRecord = 4,
  kViewRecord = 5,
};
enum Response : uint8_t {
  kRequestCompleted = 1,
  kRequestCancelled = 2,
};

// Stores text into a STRING global, blank-padded. Returns false, and leaves the
// global unchanged, when the text does not fit: a cut owner string or table name
// would silently reach another database or table.
bool set_global(char* global, size_t size, std::string_view text);
template <size_t N>
bool set_global(char (&global)[N], std::string_view text) {
  return set_global(global, N, text);
}

// The owner string as the SQL tables read it at each OPEN, CREATE and REMOVE: CON
// without its trailing blanks.
std::string owner();
// Sets CON (what the login does once it has built the string); false when it is
// longer than 175 characters.
bool set_owner(std::string_view text);

}  // namespace bransk
