/*
 * Sets up the notes and partners tables that the view tests join. SetUp creates both tables under
 * unique names through the raw connection, fills them with literal SQL inserts, then opens runtime
 * tables over them using the declarations from notp_decl and naz_decl, tracing the notes table.
 * notes_view joins the notes to the partners on ANALITIKA. row and rows turn the record buffers
 * into comparable strings, and view_statements picks the view's SQL out of the trace. TearDown
 * closes both tables before it drops them.
 */
#include "drivers/sql/tests/backend/view_fixture.h"

#include <cstring>

#include "runtime/core/date.h"
#include "runtime/core/text.h"

namespace vel::sqltest {
namespace {

// Cuts the fixed-size field at its C string end, clips it, and converts it from CP1250 to UTF-8,
// because the rows are compared as UTF-8 text.
std::string text(const char* field, size_t size) {
  return cp1250_to_utf8(clip(cstring_field(field, size)));
}

}  // namespace

// Every note's DATUM is this day number plus an offset, so row() can print the offset alone.
int32_t notes_day0() { return make_date(1, 1, 2024); }

// Each CSTRING is one byte wider than its VARCHAR column in SetUp (4 against 3, 6 against 5, 31
// against 30), and the VEL_MEMBER offsets must match NotpRec's packed layout. PO_ANALITICI allows
// duplicates because several notes name the same partner.
vel::files::TableDecl notp_decl(const std::string& table, const std::string& owner, const char* driver) {
  return vel::files::TableBuilder("NOTP", "NOTP", sizeof(NotpRec))
      .name(table).driver(driver).owner(owner)
      .field("SIFRAMAG", Type::CString, 4, VEL_MEMBER(NotpRec, siframag))
      .field("BROJ", Type::Long, VEL_MEMBER(NotpRec, broj))
      .field("DATUM", Type::Long, VEL_MEMBER(NotpRec, datum))
      .field("ANALITIKA", Type::CString, 6, VEL_MEMBER(NotpRec, analitika))
      .field("OPIS", Type::CString, 31, VEL_MEMBER(NotpRec, opis))
      .field("RABAT", Type::Decimal, 8, VEL_MEMBER(NotpRec, rabat)).places(2)
      .field("KNJIGA", Type::Short, VEL_MEMBER(NotpRec, knjiga))
      .key("PO_BROJU", {"BROJ"}).primary()
      .key("PO_ANALITICI", {"ANALITIKA"}).dup()
      .build();
}

// The owner is set only when one is given, since the flat-file test passes an empty one. Only the
// "Velmora" driver gets create(); the SQL tables are made by SetUp's CREATE TABLE.
vel::files::TableDecl naz_decl(const std::string& table, const std::string& owner, const char* driver) {
  auto b = vel::files::TableBuilder("NAZIVI", "NAZ", sizeof(NazRec));
  b.name(table).driver(driver);
  if (!owner.empty()) b.owner(owner);
  if (std::strcmp(driver, "Velmora") == 0) b.create();
  return b.field("ANALITIKA", Type::CString, 6, VEL_MEMBER(NazRec, analitika))
      .field("NAZIV1", Type::CString, 31, VEL_MEMBER(NazRec, naziv1))
      .field("SEDISTE", Type::CString, 31, VEL_MEMBER(NazRec, sediste))
      .key("PO_KONTU", {"ANALITIKA"}).primary()
      .build();
}

// Holds the same five partners as SetUp's INSERT, converted to CP1250 before they are stored. It
// stops at the first failing add and returns that add's code.
int fill_partners(vel::files::Table<NazRec>& t) {
  const char* rows[][3] = {{"00001", "Ana Petrović", "Čačak"}, {"00002", "O'Brien", "Šabac"},
                           {"00003", "Boris", "Novi Sad"},      {"00005", "Đorđe", "Niš"},
                           {"00007", "Zoran", ""}};
  for (const auto& r : rows) {
    t.clear();
    set_cstring_field(t->analitika, sizeof t->analitika, r[0]);
    set_cstring_field(t->naziv1, sizeof t->naziv1, utf8_to_cp1250(r[1]));
    set_cstring_field(t->sediste, sizeof t->sediste, utf8_to_cp1250(r[2]));
    if (const int rc = t.add()) return rc;
  }
  return 0;
}

// Skips before any table name is set; TearDown repeats the availability check, so it does not drop
// tables that were never made.
void ViewTest::SetUp() {
  if (std::string why = unavailable(); !why.empty()) GTEST_SKIP() << why;
  notp_table = unique_table("notp");
  naz_table = unique_table("nazivi");
  // Dropping first keeps CREATE TABLE from failing on a table left over from an earlier run.
  raw.drop(notp_table);
  raw.drop(naz_table);
  raw.exec("CREATE TABLE " + notp_table +
           " (siframag VARCHAR(3), broj INTEGER NOT NULL PRIMARY KEY, datum INTEGER NOT NULL, "
           "analitika VARCHAR(5) NOT NULL, opis VARCHAR(30), rabat DECIMAL(15,2), knjiga SMALLINT NOT NULL)");
  raw.exec("CREATE TABLE " + naz_table +
           " (analitika VARCHAR(5) NOT NULL PRIMARY KEY, naziv1 VARCHAR(30), sediste VARCHAR(30))");
  // The doubled quote in 'O''Brien' is SQL escaping, so the stored name is O'Brien.
  raw.exec("INSERT INTO " + naz_table +
           " VALUES ('00001','Ana Petrović','Čačak'),('00002','O''Brien','Šabac'),"
           "('00003','Boris','Novi Sad'),('00005','Đorđe','Niš'),('00007','Zoran','')");
  // DATUM is d plus the day, so note 4 (day 3) is stored as d+3 and row() shows it as "4/3/...".
  const int d = notes_day0();
  struct Note {
    int broj, day;
    const char* partner;
    const char* opis;
    int knjiga;
    const char* mag;
    const char* rabat;
  } notes[] = {{1, 1, "00001", "prva", 1, "001", "1.50"},     {2, 1, "00002", "druga", 1, "001", "0"},
               {3, 2, "00004", "bez partnera", 1, "002", "2.25"}, {4, 3, "00001", "četvrta", 2, "001", "0"},
               {5, 3, "00003", "peta", 1, "002", "10"},       {6, 5, "00005", "šesta", 1, "001", "0"},
               {7, 5, "00006", "bez 2", 1, "003", "0"},       {8, 6, "00002", "osma", 1, "001", "5"},
               {9, 7, "00007", "deveta", 1, "001", "0"},      {10, 8, "00003", "deseta", 2, "002", "0"},
               {11, 9, "00001", "jedanaesta", 1, "001", "0"}, {12, 9, "00002", "O''Reilly", 1, "003", "0"}};
  // Each note is written as one literal tuple, with rabat as an unquoted number. Partners 00004
  // and 00006 have no NAZIVI row, so notes 3 and 7 join to nothing.
  std::string values;
  for (const Note& n : notes) {
    if (!values.empty()) values += ",";
    values += "('" + std::string(n.mag) + "'," + std::to_string(n.broj) + "," + std::to_string(d + n.day) +
              ",'" + n.partner + "','" + n.opis + "'," + n.rabat + "," + std::to_string(n.knjiga) + ")";
  }
  raw.exec("INSERT INTO " + notp_table + " VALUES " + values);
  notp_d = std::make_unique<vel::files::TableDecl>(notp_decl(notp_table, mss_owner()));
  naz_d = std::make_unique<vel::files::TableDecl>(naz_decl(naz_table, mss_owner()));
  notp = std::make_unique<vel::files::Table<NotpRec>>(*notp_d);
  naz = std::make_unique<vel::files::Table<NazRec>>(*naz_d);
  // The trace starts before open, so the connection and every statement prepared later are logged.
  trace_path = start_trace(*notp, notp_table);
  ASSERT_EQ(notp->open(0x42), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(naz->open(0x42), 0) << Vel$FILEERRORMSG();
}

// Both pointers are checked because SetUp can skip or fail before the tables exist.
void ViewTest::TearDown() {
  if (naz) naz->close();
  if (notp) notp->close();
  naz.reset();
  notp.reset();
  if (unavailable().empty()) {
    raw.drop(notp_table);
    raw.drop(naz_table);
  }
}

// A note with no partner leaves the partner buffer cleared, so note 3 prints as "3/2/00004//".
std::string ViewTest::row() {
  const NotpRec& n = notp->rec();
  const NazRec& z = naz->rec();
  return std::to_string(n.broj) + "/" + std::to_string(n.datum - notes_day0()) + "/" +
         text(n.analitika, sizeof n.analitika) + "/" + text(z.naziv1, sizeof z.naziv1) + "/" +
         text(z.sediste, sizeof z.sediste);
}

// The limit is tested before the move, so no row is fetched past it. The walk also ends at the
// first non-zero return.
std::vector<std::string> ViewTest::rows(vel::files::View& v, bool forward, int limit) {
  std::vector<std::string> out;
  while (static_cast<int>(out.size()) < limit && (forward ? v.next() : v.previous()) == 0)
    out.push_back(row());
  return out;
}

// The partner table is reached through its PO_KONTU key, matched to NOTP:ANALITIKA. inner() has to
// come before end(), otherwise the join is outer.
std::unique_ptr<vel::files::View> ViewTest::notes_view(const std::string& filter, const std::string& order,
                                                       bool inner) {
  auto v = std::make_unique<vel::files::View>("BRW", *notp);
  v->join(*naz, naz->key("PO_KONTU"), {"NOTP:ANALITIKA"});
  if (inner) v->inner();
  v->end();
  v->filter(filter).order(order);
  return v;
}

// Keeps only the statements that contain "NOTP.", the alias the view's SELECT gives the notes
// table.
std::vector<std::string> ViewTest::view_statements() const {
  std::vector<std::string> out;
  for (const std::string& s : statements(trace_path))
    if (s.find("NOTP.") != std::string::npos) out.push_back(s);
  return out;
}

}  // namespace vel::sqltest
