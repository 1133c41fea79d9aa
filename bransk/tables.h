// The family's SQL tables: record layouts, declarations and the table globals that
// every procedure of the main program uses.
//
// Each table is declared once, for the driver "MSSQL", with the owner string taken
// from the global CON at each OPEN, CREATE and REMOVE (globals.h), and per runtime
// thread: every procedure thread has its own record buffer, position and open state,
// while all threads with the same owner string share the driver's pooled connections.
// Columns are named "PREFIX:NAME" in the declarations and by the bare name on the
// server. Text columns are CSTRING(n) (at most n-1 characters, Windows-1250 bytes),
// dates are LONG day numbers, DECIMAL(8 bytes) holds 15 digits with 2 places.
//
// Use:
//   bransk::NOTP.open(0x42);
//   bransk::NOTP->broj = 17;
//   if (bransk::NOTP.get(bransk::NOTP.key("PO_BROJU")) == 0) ...
//
// Declarations are built on first use and never change; a declaration that failed
// its checks (a programming error caught by the tests) makes every statement on its
// table fail with 47.
#pragma once
#include <cstdint>

#include "runtime/files/table.h"
#include "runtime/files/table_decl.h"

namespace bransk {

#pragma pack(push, 1)

// NOTP: delivery notes. Keys PO_BROJU (BROJ, unique), PO_ANALITICI (ANALITIKA).
struct NotpRecord {
  char siframag[4];    // CSTRING(4) warehouse code, @N03
  int32_t broj;        // delivery-note number, @n05
  int32_t datum;       // date of the note, @D5
  char analitika[6];   // CSTRING(6) customer code, @N05
  char opis[31];       // CSTRING(31) description
  char vozilo[31];     // CSTRING(31) vehicle, @s10
  uint8_t rabat[8];    // DECIMAL, 2 places: discount percentage, @n6.2b
  int16_t shrad;       // worker code, @n03
  int16_t knjiga;      // delivery-note book (KOT:KNJIGA)
  int32_t datumf;      // date of the invoice made from the note, @D5B
  char brojf[6];       // CSTRING(6) number of that invoice, @N05B
};

// KOTPREM: delivery-note books. Key PO_KNJIZI (KNJIGA, unique).
struct KotpremRecord {
  int16_t knjiga;         // book number, @n02 (book 99 is never offered for ear tags)
  char nazivknjige[31];   // CSTRING(31), @s30
  char logofile[51];      // CSTRING(51) logo picture of the book
};

// NAZIVI: customers and other partners, shared by every module. Keys PO_KONTU
// (ANALITIKA, unique), PO_NAZIVU (NAZIV1).
struct NaziviRecord {
  char analitika[6];    // CSTRING(6) partner code, five digits
  char naziv1[31];      // CSTRING(31) name
  char adresa[31];      // CSTRING(31) street address
  char sediste[31];     // CSTRING(31) seat (town)
  char ziroracun[23];   // CSTRING(23) tax number (entered under "PIB")
};

// NAZIVI2: further data of customers, one row per customer. Key PO_KONTU
// (ANALITIKA, unique).
struct Nazivi2Record {
  char analitika[6];   // CSTRING(6) customer code
  char ostalo[23];     // STRING(23): other columns of the shared schema, not used here
  char hid[20];        // CSTRING(20) holding identification
};

// VUUM: ear tags, 134 bytes. Keys PO_BROJU (BROJ), PO_DATUMU (DATUM), PO_UM (UM,
// unique: an ear tag names one animal, and it identifies the row for PUT and DELETE).
struct VuumRecord {
  int32_t broj;          // the delivery note the tag belongs to, @n05
  int32_t datum;         // date of receipt (the note's date), @D5
  char analitika[6];     // CSTRING(6) supplier's customer code, @N05
  char um[20];           // CSTRING(20) ear-tag number, @s19
  char prevoznik[60];    // CSTRING(60) carrier's name and seat, @s59
  char broj_i[20];       // CSTRING(20) delivery number, @s19
  char hid[20];          // CSTRING(20) holding identification; blank: take NAZIVI2's
};

// VUREK: per-note category totals of a period, a work table made for each run of the
// register; its server name is VUREK_DAT. Key PO_DATUMU (DATUM).
struct VurekRecord {
  int32_t datum;       // day number
  char sifra[6];       // CSTRING(6) customer code
  char naziv[60];      // CSTRING(60) customer name
  uint8_t k1[8];       // DECIMAL, 2 places: kg of category 1
  uint8_t k2[8];       // category 2
  uint8_t k3[8];       // category 3
  int32_t broj;        // delivery-note number
};

// MAGACINI: warehouses. Key PO_SIFRI (SIFRA, unique).
struct MagaciniRecord {
  uint8_t vrsta;       // BYTE: kind of warehouse (shared schema; not used here)
  char sifra[4];       // CSTRING(4) warehouse code
  char naziv[31];      // CSTRING(31) warehouse name, @s30
};

// OTPSTAV: delivery-note items. Key PO_BROJU (SIFRAMAG, BROJ).
struct OtpstavRecord {
  int32_t datum;       // day number
  char analitika[6];   // CSTRING(6) customer code
  char siframag[4];    // CSTRING(4) warehouse code
  char artikal[16];    // CSTRING(16) article code
  uint8_t kolicina[8]; // DECIMAL, 2 places: quantity in kg
  int32_t broj;        // delivery-note number
};

// ARTIKLI: articles per warehouse. Key PO_SIFRI (SIFRAMAG, ARTIKAL, unique).
struct ArtikliRecord {
  char siframag[4];    // CSTRING(4)
  char artikal[16];    // CSTRING(16)
  char naziv[31];      // CSTRING(31) article name
  char shkat[2];       // CSTRING(2) by-product category: '1', '2' or '3'
};

#pragma pack(pop)

static_assert(sizeof(VuumRecord) == 134, "VUUM's record is 134 bytes");

const vel::files::TableDecl& notp_decl();
const vel::files::TableDecl& kotprem_decl();
const vel::files::TableDecl& nazivi_decl();
const vel::files::TableDecl& nazivi2_decl();
const vel::files::TableDecl& vuum_decl();
const vel::files::TableDecl& vurek_decl();
const vel::files::TableDecl& magacini_decl();
const vel::files::TableDecl& otpstav_decl();
const vel::files::TableDecl& artikli_decl();

// The table globals. Per thread: each runtime thread reaches its own instance.
extern vel::files::Table<NotpRecord> NOTP;
extern vel::files::Table<KotpremRecord> KOTPREM;
extern vel::files::Table<NaziviRecord> NAZIVI;
extern vel::files::Table<Nazivi2Record> NAZIVI2;
extern vel::files::Table<VuumRecord> VUUM;
extern vel::files::Table<VurekRecord> VUREK;
extern vel::files::Table<MagaciniRecord> MAGACINI;
extern vel::files::Table<OtpstavRecord> OTPSTAV;
extern vel::files::Table<ArtikliRecord> ARTIKLI;

// Every declaration above, for code that treats them alike (creating a database,
// checking the declarations).
struct TableEntry {
  const vel::files::TableDecl& (*decl)();
  vel::files::File* file;
};
const TableEntry* tables(size_t* count);

// The relations between the tables, for opening a table with those related to it and
// for joining them in views: the delivery-note browse opens KOTPREM and reaches NOTP
// by book, and NOTP reaches NAZIVI by customer code. A relation through a key of the
// child names the key and the parent's linking fields (View::join(file, key, links));
// one without such a key gives its join condition (View::join(file, condition)).
struct Relation {
  vel::files::File* parent;
  vel::files::File* child;
  const char* child_key;              // the child's key, or nullptr
  const char* parent_fields;          // the parent's linking field(s) for the key
  const char* condition;              // the join condition when there is no key
};
const Relation* relations(size_t* count);

}  // namespace bransk
