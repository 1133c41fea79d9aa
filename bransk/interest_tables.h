// The interest module's tables: interest kinds (VKAM), their rate series (KSTOPE),
// calculation headers (KAMOBR), their items (KAMPRO) and the computed interest rows
// (KAMSTA); the ledger tables it reads (SINTETIK, SKPROMET) with the columns it uses;
// its per-session work tables (STANJA, OSTAVKE) and the numbering table AINC, whose
// server names the procedures set before they create them.
//
// Declared like every SQL table of the family (family_table.h): the driver "MSSQL",
// the owner string from CON at each OPEN, CREATE and REMOVE, one instance per runtime
// thread. In the declarations a column is "PREFIX:NAME" (KAMOBR:BROJ, KST:DATUM); on
// the server it is the bare name (BROJ, DATUM). Dates are day numbers stored as
// integers, so pass-through SQL compares them as plain numbers. Texts are
// Windows-1250 bytes.
//
// What a caller may rely on: every declaration builds (ok() is true) and its record
// struct below is its record buffer byte for byte; the field order is the column
// order of the table; the key names are those the procedures use ("PO_BROJU", ...).
//
// Use:
//   bransk::KAMOBR.open(0x42);
//   bransk::KAMOBR->broj = 12;
//   if (bransk::KAMOBR.get(bransk::KAMOBR.key("PO_BROJU")) == 0) ...
#pragma once
#include <cstddef>
#include <cstdint>

#include "bransk/tables.h"
#include "runtime/files/table.h"
#include "runtime/files/table_decl.h"

namespace bransk {

#pragma pack(push, 1)
// VKAM: interest kinds. Key VKAM:PO_VK (VK, unique).
struct VkamRecord {
  uint8_t vk;      // kind code, shown "n02"
  char opis[41];   // description, up to 40 characters
};

// KSTOPE: the rates of a kind from a date on. Key KST:PO_DATUMU (VK, DATUM, unique).
struct KstopeRecord {
  uint8_t vk;
  char mgd[9];     // level entered: "Godišnji", "Mesečni" or "Dnevni" (Windows-1250)
  int32_t datum;   // first day the row applies
  double g_stopa;  // annual rate, percent
  double m_stopa;  // monthly rate, percent
  double d_stopa;  // daily rate, percent
  double p_stopa;  // proportional daily rate, percent per day
};

// KAMOBR: calculation headers. Keys KAMOBR:PO_BROJU (BROJ, unique) and
// KAMOBR:PO_ANALITICI (ANALITIKA, duplicates).
struct KamobrRecord {
  int32_t broj;
  char sintetika[4];   // synthetic account, three digits
  char analitika[6];   // partner code, five digits
  int32_t datum;       // interest runs up to this day (inclusive)
  int32_t valuta;      // due date of the interest
  char opis[31];
  uint8_t konf;        // 1 compound method, 0 proportional
  double glavnica;     // principal (written by the calculation)
  double kamata;       // total interest (written by the calculation)
  uint8_t knjizi;      // posting allowed
  char sinpri[4];      // income account, synthetic part
  char anapri[6];      // income account, analytic part
  uint8_t proknjizen;  // posted
  uint8_t vk;          // interest kind
};

// KAMPRO: the items of a calculation. Key KAMPRO:PO_BROJU (BROJ, duplicates).
struct KamproRecord {
  int32_t broj;
  int32_t datum;       // booking date
  int32_t valuta;      // due date, 0 when none
  double duguje;       // debit
  double potrazuje;    // credit
  char recno[40];      // row identity
};

// KAMSTA: computed interest rows, one per piece. Key KAMSTA:PO_BROJU (BROJ, duplicates).
struct KamstaRecord {
  int32_t broj;
  char dugpot[2];      // "D" or "P": the side of the event that opened the period
  int32_t oddana;      // first day of the piece
  int32_t dodana;      // last day of the piece (inclusive)
  double d_stopa;
  double m_stopa;
  double g_stopa;
  double iznos;        // base
  double kamata;       // interest of the piece
  char recno[40];      // calculation number "n05" and piece counter "n04"
};
// SINTETIK: synthetic accounts (the columns the module uses). Key SIN:PO_SINT
// (SINTETIKA, unique).
struct SintetikRecord {
  char sintetika[4];   // three digits
  char naziv[61];      // account name
};

// SKPROMET: account-card postings (the columns the module uses). Keys
// SKP:PO_KONTU_GR (SINTETIKA, ANALITIKA, DATUM) and SKP:PO_VEZI (SINTETIKA,
// ANALITIKA, VRSTAVEZE, VEZA), both with duplicates.
struct SkprometRecord {
  char sintetika[4];
  char analitika[6];
  char nalog[11];      // journal voucher
  char vrstaveze[2];   // link kind
  char veza[10];       // link: document number at characters 2-6, warehouse at 7-9
  int16_t simbol;
  char opis[31];
  int32_t datum;       // booking date
  int32_t valuta;      // due date
  double duguje;
  double potrazuje;
  char dugpot[2];      // "D" or "P"
};

// OSTAVKE: a partner's open items, one row per link (work table; its columns in the
// order the filling INSERT ... SELECT gives them). Key OST:PO_VEZI (SINTETIKA,
// ANALITIKA, VRSTAVEZE, VEZA, duplicates).
struct OstavkeRecord {
  int16_t lastuser;
  char sintetika[4];
  char analitika[6];
  char nalog[11];
  char vrstaveze[2];
  char veza[10];
  int32_t datum;       // first booking of the link
  int32_t valuta;      // last due date of the link
  int16_t simbol;
  char opis[31];
  char dugpot[2];
  double iznos;
  double iznos_r;      // invoice amount
  int16_t status;
  int32_t kasni;
  double duguje;
  double potrazuje;
  char brracuna[21];   // the supplier's invoice number
};

// STANJA: a partner's balance (work table, columns in the order of its filling
// INSERT ... SELECT). No key: it holds one row.
struct StanjaRecord {
  int16_t lastuser;
  char sintetika[4];
  char analitika[6];
  char naziv1[31];
  double duguje;
  double potrazuje;
  double saldo;
};

// AINC: the numbering table; a pass-through SELECT returns its one row, the next free
// number in the second column as five characters.
struct AincRecord {
  char oznaka[2];
  char broj[5];        // STRING(5)
  int32_t p1;
  int32_t p2;
};
#pragma pack(pop)

// The declarations, built on first use.
const vel::files::TableDecl& vkam_decl();
const vel::files::TableDecl& kstope_decl();
const vel::files::TableDecl& kamobr_decl();
const vel::files::TableDecl& kampro_decl();
const vel::files::TableDecl& kamsta_decl();

extern vel::files::Table<VkamRecord> VKAM;
extern vel::files::Table<KstopeRecord> KSTOPE;
extern vel::files::Table<KamobrRecord> KAMOBR;
extern vel::files::Table<KamproRecord> KAMPRO;
extern vel::files::Table<KamstaRecord> KAMSTA;

const vel::files::TableDecl& sintetik_decl();
const vel::files::TableDecl& skpromet_decl();
const vel::files::TableDecl& ostavke_decl();
const vel::files::TableDecl& stanja_decl();
const vel::files::TableDecl& ainc_decl();

extern vel::files::Table<SintetikRecord> SINTETIK;
extern vel::files::Table<SkprometRecord> SKPROMET;
extern vel::files::Table<OstavkeRecord> OSTAVKE;
extern vel::files::Table<StanjaRecord> STANJA;
extern vel::files::Table<AincRecord> AINC;

// Server names of the work tables, set by the procedure before it creates them
// (blank-padded or NUL-terminated; a name beginning with "#" is a session table of
// the connection).
extern char OSTAVKE_DAT[60];
extern char STANJA_DAT[60];
extern char AINC_DAT[60];

// The module's own five tables (VKAM to KAMSTA), and the ledger and work tables, for
// code that treats them alike (creating a database, checking the declarations).
const TableEntry* interest_tables(size_t* count);
const TableEntry* interest_ledger_tables(size_t* count);

}  // namespace bransk
