/*
 * Declares the payment-order module's four tables with family_table, in the same pattern as the
 * interest tables. Each table has a builder function, an accessor that builds the declaration
 * once, and a global Table made from that accessor. A list function hands out all four. Field
 * sizes follow the packed record structs whose sizeof is passed in as the record size.
 */
#include "bransk/payorder_tables.h"

#include "bransk/family_table.h"

namespace bransk {
namespace {

using vel::Type;
using vel::files::TableDecl;

// SERIJE has a unique key on BROJ and a duplicate key on OPIS. BROJ is a Short, so numbers must
// fit in 16 bits.
TableDecl build_serije() {
  return family_table("SERIJE", "SER", sizeof(SerijeRecord))
      .field("BROJ", Type::Short, VEL_MEMBER(SerijeRecord, broj)).picture("@n05")
      .field("DATUM", Type::Long, VEL_MEMBER(SerijeRecord, datum)).picture("@d6")
      .field("OPIS", Type::CString, 51, VEL_MEMBER(SerijeRecord, opis)).picture("@s50")
      .key("PO_BROJU", {"BROJ"}).primary()
      .key("PO_OPISU", {"OPIS"}).dup()
      .build();
}

// A row is identified by BROJ and RB together, so the same RB can appear under different BROJ
// values; this is why PO_RB allows duplicates. The nine 31-byte text columns each hold 30
// characters, as their "@s30" pictures show. HITNO is a one-byte String with no terminator.
TableDecl build_virmani() {
  return family_table("VIRMANI", "VIR", sizeof(VirmaniRecord))
      .field("BROJ", Type::Short, VEL_MEMBER(VirmaniRecord, broj)).picture("@n05")
      .field("RB", Type::Short, VEL_MEMBER(VirmaniRecord, rb)).picture("@n05")
      .field("D1", Type::CString, 31, VEL_MEMBER(VirmaniRecord, d1)).picture("@s30")
      .field("D2", Type::CString, 31, VEL_MEMBER(VirmaniRecord, d2)).picture("@s30")
      .field("D3", Type::CString, 31, VEL_MEMBER(VirmaniRecord, d3)).picture("@s30")
      .field("S1", Type::CString, 31, VEL_MEMBER(VirmaniRecord, s1)).picture("@s30")
      .field("S2", Type::CString, 31, VEL_MEMBER(VirmaniRecord, s2)).picture("@s30")
      .field("S3", Type::CString, 31, VEL_MEMBER(VirmaniRecord, s3)).picture("@s30")
      .field("P1", Type::CString, 31, VEL_MEMBER(VirmaniRecord, p1)).picture("@s30")
      .field("P2", Type::CString, 31, VEL_MEMBER(VirmaniRecord, p2)).picture("@s30")
      .field("P3", Type::CString, 31, VEL_MEMBER(VirmaniRecord, p3)).picture("@s30")
      .field("SH", Type::Short, VEL_MEMBER(VirmaniRecord, sh)).picture("@n03")
      .field("VALUTA", Type::CString, 4, VEL_MEMBER(VirmaniRecord, valuta)).picture("@s3")
      .field("IZNOS", Type::Real, VEL_MEMBER(VirmaniRecord, iznos)).picture("@n-15.2")
      .field("RACUND", Type::CString, 21, VEL_MEMBER(VirmaniRecord, racund)).picture("@s20")
      .field("MZ", Type::Short, VEL_MEMBER(VirmaniRecord, mz)).picture("@n02")
      .field("POZIVZ", Type::CString, 26, VEL_MEMBER(VirmaniRecord, pozivz)).picture("@s25")
      .field("RACUNP", Type::CString, 21, VEL_MEMBER(VirmaniRecord, racunp)).picture("@s20")
      .field("MO", Type::Short, VEL_MEMBER(VirmaniRecord, mo)).picture("@n02")
      .field("POZIVO", Type::CString, 26, VEL_MEMBER(VirmaniRecord, pozivo)).picture("@s25")
      .field("DATUMV", Type::Long, VEL_MEMBER(VirmaniRecord, datumv)).picture("@d6")
      .field("HITNO", Type::String, 1, VEL_MEMBER(VirmaniRecord, hitno)).picture("@s1")
      .key("PO_BROJU", {"BROJ", "RB"}).primary()
      .key("PO_RB", {"RB"}).dup()
      .build();
}

// A one-column table whose only key allows duplicates, so the same RACUN may be stored more than
// once.
TableDecl build_racuni() {
  return family_table("RACUNI", "RAC", sizeof(RacuniRecord))
      .field("RACUN", Type::CString, 21, VEL_MEMBER(RacuniRecord, racun)).picture("@s20")
      .key("PO_RACUNU", {"RACUN"}).dup()
      .build();
}

// ANALITIKA is a 6-byte text shown as "@n05", meaning five digits plus the terminator. Its key
// allows several RACUN rows for one ANALITIKA.
TableDecl build_rpover() {
  return family_table("RPOVER", "RPO", sizeof(RpoverRecord))
      .field("ANALITIKA", Type::CString, 6, VEL_MEMBER(RpoverRecord, analitika)).picture("@n05")
      .field("RACUN", Type::CString, 21, VEL_MEMBER(RpoverRecord, racun)).picture("@s20")
      .key("PO_KONTU", {"ANALITIKA"}).dup()
      .build();
}

}  // namespace

// Each declaration is built once, on its first call, and that same object is returned afterwards;
// the tables below are constructed from these.
const TableDecl& serije_decl() { static const TableDecl d = build_serije(); return d; }
const TableDecl& virmani_decl() { static const TableDecl d = build_virmani(); return d; }
const TableDecl& racuni_decl() { static const TableDecl d = build_racuni(); return d; }
const TableDecl& rpover_decl() { static const TableDecl d = build_rpover(); return d; }

vel::files::Table<SerijeRecord> SERIJE(serije_decl());
vel::files::Table<VirmaniRecord> VIRMANI(virmani_decl());
vel::files::Table<RacuniRecord> RACUNI(racuni_decl());
vel::files::Table<RpoverRecord> RPOVER(rpover_decl());

char EXP_DAT[60];

// Returns four entries in a static array, so the pointer stays valid for the whole program. The
// count comes from the array's size.
const TableEntry* payorder_tables(size_t* count) {
  static const TableEntry all[] = {
      {&serije_decl, &SERIJE}, {&virmani_decl, &VIRMANI}, {&racuni_decl, &RACUNI}, {&rpover_decl, &RPOVER},
  };
  *count = sizeof all / sizeof all[0];
  return all;
}

}  // namespace bransk
