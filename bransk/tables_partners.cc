// NAZIVI, NAZIVI2 and MAGACINI: partners, their further data, and warehouses.
#include "bransk/family_table.h"
#include "bransk/tables.h"

namespace bransk {

using vel::Type;

// Declares NAZIVI, the partner table that NOTP reaches through PO_KONTU. That relation depends on
// ANALITIKA being the field of this unique primary key.
const vel::files::TableDecl& nazivi_decl() {
  // Built once, on the first call, like every declaration in this family. The CSTRING sizes 6, 31
  // and 23 match NaziviRecord's arrays.
  static const vel::files::TableDecl d =
      family_table("NAZIVI", "NAZ", sizeof(NaziviRecord))
          .field("ANALITIKA", Type::CString, 6, VEL_MEMBER(NaziviRecord, analitika)).picture("@n05")
          .field("NAZIV1", Type::CString, 31, VEL_MEMBER(NaziviRecord, naziv1)).picture("@s30")
          .field("ADRESA", Type::CString, 31, VEL_MEMBER(NaziviRecord, adresa)).picture("@s30")
          .field("SEDISTE", Type::CString, 31, VEL_MEMBER(NaziviRecord, sediste)).picture("@s30")
          .field("ZIRORACUN", Type::CString, 23, VEL_MEMBER(NaziviRecord, ziroracun))
          .key("PO_KONTU", {"ANALITIKA"}).primary()
          .key("PO_NAZIVU", {"NAZIV1"}).dup()
          .build();
  // PO_NAZIVU allows duplicates, so two partners may carry the same name.
  return d;
}

// NAZIVI2 keys its rows by the same customer code as NAZIVI, one row per code. Its HID is read
// where a VUUM row's own HID is blank.
const vel::files::TableDecl& nazivi2_decl() {
  // OSTALO is a STRING rather than a CSTRING, so all 23 bytes belong to the value with no
  // terminator. The field is declared only to keep HID at its offset.
  static const vel::files::TableDecl d =
      family_table("NAZIVI2", "NA2", sizeof(Nazivi2Record))
          .field("ANALITIKA", Type::CString, 6, VEL_MEMBER(Nazivi2Record, analitika))
          .field("OSTALO", Type::String, 23, VEL_MEMBER(Nazivi2Record, ostalo))
          .field("HID", Type::CString, 20, VEL_MEMBER(Nazivi2Record, hid)).picture("@s19")
          .key("PO_KONTU", {"ANALITIKA"}).primary()
          .build();
  return d;
}

// MAGACINI's VRSTA is a Byte and so takes no size argument. Declaring it keeps SIFRA and NAZIV at
// their offsets in the shared row.
const vel::files::TableDecl& magacini_decl() {
  static const vel::files::TableDecl d =
      family_table("MAGACINI", "MAG", sizeof(MagaciniRecord))
          .field("VRSTA", Type::Byte, VEL_MEMBER(MagaciniRecord, vrsta))
          .field("SIFRA", Type::CString, 4, VEL_MEMBER(MagaciniRecord, sifra)).picture("@n03")
          .field("NAZIV", Type::CString, 31, VEL_MEMBER(MagaciniRecord, naziv)).picture("@s30")
          .key("PO_SIFRI", {"SIFRA"}).primary()
          .build();
  return d;
}

}  // namespace bransk
