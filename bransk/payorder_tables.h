// The payment-order module's tables: series of orders (SERIJE), the orders
// (VIRMANI), the company's own accounts (RACUNI) and the payees' accounts (RPOVER).
// Payees themselves are NAZIVI rows (tables.h). EXP_DAT is the family's global that
// names the electronic-banking export file.
//
// Declared like every SQL table of the family (family_table.h): the driver "MSSQL",
// the owner string from CON at each OPEN, CREATE and REMOVE, one instance per runtime
// thread. In the declarations a column is "PREFIX:NAME" (VIR:BROJ, SER:OPIS); on the
// server it is the bare name. Dates are day numbers, texts Windows-1250 bytes, the
// amount IZNOS a REAL (double).
//
// What a caller may rely on: every declaration builds (ok() is true) and its record
// struct below is its record buffer byte for byte, fields in column order; the key
// names are those the procedures use ("PO_BROJU", "PO_RB", ...).
//
// Use:
//   bransk::VIRMANI.open(0x42);
//   bransk::VIRMANI->broj = 3; bransk::VIRMANI->rb = 1;
//   if (bransk::VIRMANI.get(bransk::VIRMANI.key("PO_BROJU")) == 0) ...
#pragma once
#include <cstddef>
#include <cstdint>

#include "bransk/tables.h"
#include "runtime/files/table.h"
#include "runtime/files/table_decl.h"

namespace bransk {

#pragma pack(push, 1)
// SERIJE: series of orders. Keys SER:PO_BROJU (BROJ, unique), SER:PO_OPISU (OPIS).
struct SerijeRecord {
  int16_t broj;      // series number, "n05"
  int32_t datum;     // series date
  char opis[51];     // description
};

// VIRMANI: payment orders. Keys VIR:PO_BROJU (BROJ, RB, unique: the series' orders
// in their order) and VIR:PO_RB (RB, duplicates: the same ordinal in every series).
struct VirmaniRecord {
  int16_t broj;      // series number (SER:BROJ)
  int16_t rb;        // ordinal within the series
  char d1[31];       // payer: name, address, place
  char d2[31];
  char d3[31];
  char s1[31];       // purpose of payment, three lines
  char s2[31];
  char s3[31];
  char p1[31];       // payee: name, address, place
  char p2[31];
  char p3[31];
  int16_t sh;        // payment code, three digits
  char valuta[4];    // currency, "RSD"
  double iznos;      // amount
  char racund[21];   // payer's account
  int16_t mz;        // model of the payer's reference number
  char pozivz[26];   // payer's reference number
  char racunp[21];   // payee's account, e.g. "160-123456-78"
  int16_t mo;        // model of the payee's reference number
  char pozivo[26];   // payee's reference number
  int32_t datumv;    // value date
  char hitno[1];     // urgent mark, STRING(1)
};

// RACUNI: the company's own (payer) accounts. Key RAC:PO_RACUNU (RACUN).
struct RacuniRecord {
  char racun[21];
};

// RPOVER: payees' accounts, several per partner. Key RPO:PO_KONTU (ANALITIKA).
struct RpoverRecord {
  char analitika[6];  // the partner's NAZ:ANALITIKA, five digits
  char racun[21];
};
#pragma pack(pop)

const vel::files::TableDecl& serije_decl();
const vel::files::TableDecl& virmani_decl();
const vel::files::TableDecl& racuni_decl();
const vel::files::TableDecl& rpover_decl();

extern vel::files::Table<SerijeRecord> SERIJE;
extern vel::files::Table<VirmaniRecord> VIRMANI;
extern vel::files::Table<RacuniRecord> RACUNI;
extern vel::files::Table<RpoverRecord> RPOVER;

// The export file's name, chosen before an export (STRING(60), blank-padded or
// NUL-terminated).
extern char EXP_DAT[60];

// The four tables above, for code that treats them alike (creating a database,
// checking the declarations).
const TableEntry* payorder_tables(size_t* count);

}  // namespace bransk
