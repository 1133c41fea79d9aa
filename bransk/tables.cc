/*
 * Defines the table globals, one per declaration, and two static lists that walk them: every table
 * paired with its declaration, and the relations between them. The tables all come from one
 * builder, so they share the driver, the owner lookup and per-thread use.
 */
#include "bransk/tables.h"

#include "bransk/family_table.h"
#include "bransk/globals.h"

namespace bransk {

vel::files::TableBuilder family_table(std::string_view label, std::string_view prefix,
                                      size_t record_size) {
  vel::files::TableBuilder b(label, prefix, record_size);
  // The owner lambda calls owner() on every use rather than once. A change to the global therefore
  // reaches the next OPEN without rebuilding the declaration.
  b.driver("MSSQL").owner_from([] { return owner(); }).thread();
  return b;
}

// Each global takes its declaration from a function-local static. The declaration is therefore
// built on the first call, whatever order the globals are constructed in.
vel::files::Table<NotpRecord> NOTP(notp_decl());
vel::files::Table<KotpremRecord> KOTPREM(kotprem_decl());
vel::files::Table<NaziviRecord> NAZIVI(nazivi_decl());
vel::files::Table<Nazivi2Record> NAZIVI2(nazivi2_decl());
vel::files::Table<VuumRecord> VUUM(vuum_decl());
vel::files::Table<VurekRecord> VUREK(vurek_decl());
vel::files::Table<MagaciniRecord> MAGACINI(magacini_decl());
vel::files::Table<OtpstavRecord> OTPSTAV(otpstav_decl());
vel::files::Table<ArtikliRecord> ARTIKLI(artikli_decl());

const TableEntry* tables(size_t* count) {
  // This static array is built once and returned for the life of the program. *count is its entry
  // count, nine here, so an added table only needs its own line.
  static const TableEntry all[] = {
      {notp_decl, &NOTP},         {kotprem_decl, &KOTPREM}, {nazivi_decl, &NAZIVI},
      {nazivi2_decl, &NAZIVI2},   {vuum_decl, &VUUM},       {vurek_decl, &VUREK},
      {magacini_decl, &MAGACINI}, {otpstav_decl, &OTPSTAV}, {artikli_decl, &ARTIKLI},
  };
  *count = sizeof all / sizeof all[0];
  return all;
}

const Relation* relations(size_t* count) {
  // NOTP has no key that begins with its book, so books reach their notes by condition.
  static const Relation all[] = {
      {&KOTPREM, &NOTP, nullptr, nullptr, "NOTP:KNJIGA=KOT:KNJIGA"},
      {&NOTP, &NAZIVI, "PO_KONTU", "NOTP:ANALITIKA", nullptr},
  };
  *count = sizeof all / sizeof all[0];
  return all;
}

}  // namespace bransk
