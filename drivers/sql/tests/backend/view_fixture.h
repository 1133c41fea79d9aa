// Views over the application's delivery notes (NOTP) and partners (NAZIVI) on a real
// back end, for the tests of views served on the server (view_*_test.cc).
//
//   NAZIVI  00001 Ana Petrović/Čačak, 00002 O'Brien/Šabac, 00003 Boris/Novi Sad,
//           00005 Đorđe/Niš, 00007 Zoran/(blank)
//   NOTP    12 notes, numbers 1..12, dates D+1 .. D+9 (D = 1 January 2024), books 1
//           and 2; notes 3 and 7 name partners that NAZIVI lacks (00004, 00006)
//
// Rows are written "BROJ/days after D/ANALITIKA/NAZIV1/SEDISTE" (UTF-8), a missing
// partner as empty fields.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/sql/tests/backend/fixture.h"
#include "runtime/files/table.h"
#include "runtime/files/view.h"

namespace vel::sqltest {

#pragma pack(push, 1)
struct NotpRec {
  char siframag[4];    // CSTRING(4)
  int32_t broj;
  int32_t datum;       // day number
  char analitika[6];   // CSTRING(6)
  char opis[31];       // CSTRING(31)
  uint8_t rabat[8];    // DECIMAL, 2 places
  int16_t knjiga;
};
struct NazRec {
  char analitika[6];
  char naziv1[31];
  char sediste[31];
};
#pragma pack(pop)

// The first day of the notes' dates: D + n is the date of "n days after D".
int32_t notes_day0();

vel::files::TableDecl notp_decl(const std::string& table, const std::string& owner,
                                const char* driver = "MSSQL");
vel::files::TableDecl naz_decl(const std::string& table, const std::string& owner,
                               const char* driver = "MSSQL");
// Fills a NAZIVI table of any driver (it is open) with the five partners; 0 or an error.
int fill_partners(vel::files::Table<NazRec>& t);

class ViewTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The view's rows from where it stands, forwards or backwards (at most `limit`).
  std::vector<std::string> rows(vel::files::View& v, bool forward = true, int limit = 1000);
  // The row in the buffers now.
  std::string row();
  // A view of NOTP outer-joined (or inner-joined) to NAZIVI by the customer code.
  std::unique_ptr<vel::files::View> notes_view(const std::string& filter, const std::string& order,
                                               bool inner = false);
  // The statements the driver prepared for the view (the primary table's trace).
  std::vector<std::string> view_statements() const;

  RawDb raw;
  std::string notp_table, naz_table, trace_path;
  std::unique_ptr<vel::files::TableDecl> notp_d, naz_d;
  std::unique_ptr<vel::files::Table<NotpRec>> notp;
  std::unique_ptr<vel::files::Table<NazRec>> naz;
};

}  // namespace vel::sqltest
