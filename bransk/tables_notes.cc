// NOTP, KOTPREM and VUUM: delivery notes, their books and the ear tags of the notes.
#include "bransk/family_table.h"
#include "bransk/tables.h"

namespace bransk {

using vel::Type;

// Declares NOTP column by column, in the order and at the sizes of NotpRecord's members. A CSTRING
// length given here must equal the char array's size in the struct, so change both together.
const vel::files::TableDecl& notp_decl() {
  // The function-local static is built once, on the first call, and is thread-safe under C++11.
  // Every later call returns the same declaration.
  static const vel::files::TableDecl d =
      family_table("NOTP", "NOTP", sizeof(NotpRecord))
          .field("SIFRAMAG", Type::CString, 4, VEL_MEMBER(NotpRecord, siframag)).picture("@N03")
          .field("BROJ", Type::Long, VEL_MEMBER(NotpRecord, broj)).picture("@n05")
          .field("DATUM", Type::Long, VEL_MEMBER(NotpRecord, datum)).picture("@D5")
          .field("ANALITIKA", Type::CString, 6, VEL_MEMBER(NotpRecord, analitika)).picture("@N05")
          .field("OPIS", Type::CString, 31, VEL_MEMBER(NotpRecord, opis))
          .field("VOZILO", Type::CString, 31, VEL_MEMBER(NotpRecord, vozilo)).picture("@s10")
          .field("RABAT", Type::Decimal, 8, VEL_MEMBER(NotpRecord, rabat)).places(2).picture("@n6.2b")
          .field("SHRAD", Type::Short, VEL_MEMBER(NotpRecord, shrad)).picture("@n03")
          .field("KNJIGA", Type::Short, VEL_MEMBER(NotpRecord, knjiga))
          .field("DATUMF", Type::Long, VEL_MEMBER(NotpRecord, datumf)).picture("@D5B")
          .field("BROJF", Type::CString, 6, VEL_MEMBER(NotpRecord, brojf)).picture("@N05B")
          .key("PO_BROJU", {"BROJ"}).primary()
          .key("PO_ANALITICI", {"ANALITIKA"}).dup()
          .build();
  // PO_BROJU is the primary, unique key, so two notes cannot share a BROJ. PO_ANALITICI allows
  // duplicates, because one customer has many notes.
  return d;
}

// KOTPREM's prefix "KOT" is the one the KOTPREM-to-NOTP join condition in tables.cc refers to. One
// row is kept per book, under the unique key PO_KNJIZI.
const vel::files::TableDecl& kotprem_decl() {
  static const vel::files::TableDecl d =
      family_table("KOTPREM", "KOT", sizeof(KotpremRecord))
          .field("KNJIGA", Type::Short, VEL_MEMBER(KotpremRecord, knjiga)).picture("@n02")
          .field("NAZIVKNJIGE", Type::CString, 31, VEL_MEMBER(KotpremRecord, nazivknjige)).picture("@s30")
          .field("LOGOFILE", Type::CString, 51, VEL_MEMBER(KotpremRecord, logofile))
          .key("PO_KNJIZI", {"KNJIGA"}).primary()
          .build();
  // KNJIGA is a Short and takes no size argument, like the other fixed-size types. Only CSTRING,
  // STRING and DECIMAL fields pass a byte count.
  return d;
}

const vel::files::TableDecl& vuum_decl() {
  // VUUM uses the prefix "VUU". Its seven fields together make up the 134 bytes that the header's
  // static_assert checks.
  static const vel::files::TableDecl d =
      family_table("VUUM", "VUU", sizeof(VuumRecord))
          .field("BROJ", Type::Long, VEL_MEMBER(VuumRecord, broj)).picture("@n05")
          .field("DATUM", Type::Long, VEL_MEMBER(VuumRecord, datum)).picture("@D5")
          .field("ANALITIKA", Type::CString, 6, VEL_MEMBER(VuumRecord, analitika)).picture("@N05")
          .field("UM", Type::CString, 20, VEL_MEMBER(VuumRecord, um)).picture("@s19")
          .field("PREVOZNIK", Type::CString, 60, VEL_MEMBER(VuumRecord, prevoznik)).picture("@s59")
          .field("BROJ_I", Type::CString, 20, VEL_MEMBER(VuumRecord, broj_i)).picture("@s19")
          .field("HID", Type::CString, 20, VEL_MEMBER(VuumRecord, hid)).picture("@s19")
          .key("PO_BROJU", {"BROJ"}).dup()
          .key("PO_DATUMU", {"DATUM"}).dup()
          .key("PO_UM", {"UM"}).primary()
          .build();
  // PO_BROJU and PO_DATUMU allow duplicates, because one note or one day carries many ear tags.
  // Only PO_UM is primary.
  return d;
}

}  // namespace bransk
