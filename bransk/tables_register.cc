// VUREK, OTPSTAV and ARTIKLI: the register's work table and the delivery-note items
// and articles it is computed from.
#include "bransk/family_table.h"
#include "bransk/globals.h"
#include "bransk/tables.h"
#include "runtime/core/text.h"

namespace bransk {

using vel::Type;

const vel::files::TableDecl& vurek_decl() {
  // The server name comes from the global VUREK_DAT, not the label, and name_from lets it change
  // between runs of the register. The view spans the whole array rather than stopping at a NUL,
  // and vel::clip decides what of it is the name.
  static const vel::files::TableDecl d =
      family_table("VUREK", "VUR", sizeof(VurekRecord))
          .name_from([] { return std::string(vel::clip(std::string_view(VUREK_DAT, sizeof VUREK_DAT))); })
          .field("DATUM", Type::Long, VEL_MEMBER(VurekRecord, datum)).picture("@D6.")
          .field("SIFRA", Type::CString, 6, VEL_MEMBER(VurekRecord, sifra)).picture("@N05")
          .field("NAZIV", Type::CString, 60, VEL_MEMBER(VurekRecord, naziv)).picture("@s59")
          .field("K1", Type::Decimal, 8, VEL_MEMBER(VurekRecord, k1)).places(2).picture("@n-17.2")
          .field("K2", Type::Decimal, 8, VEL_MEMBER(VurekRecord, k2)).places(2).picture("@n-17.2")
          .field("K3", Type::Decimal, 8, VEL_MEMBER(VurekRecord, k3)).places(2).picture("@n-17.2")
          .field("BROJ", Type::Long, VEL_MEMBER(VurekRecord, broj)).picture("@n05")
          .key("PO_DATUMU", {"DATUM"}).dup()
          .build();
  // PO_DATUMU allows duplicates, because several notes fall on one day.
  return d;
}

// OTPSTAV declares no pictures and no unique key. PO_BROJU allows duplicates because a note in a
// warehouse has many items, and it sorts by SIFRAMAG first, then BROJ.
const vel::files::TableDecl& otpstav_decl() {
  static const vel::files::TableDecl d =
      family_table("OTPSTAV", "OTS", sizeof(OtpstavRecord))
          .field("DATUM", Type::Long, VEL_MEMBER(OtpstavRecord, datum))
          .field("ANALITIKA", Type::CString, 6, VEL_MEMBER(OtpstavRecord, analitika))
          .field("SIFRAMAG", Type::CString, 4, VEL_MEMBER(OtpstavRecord, siframag))
          .field("ARTIKAL", Type::CString, 16, VEL_MEMBER(OtpstavRecord, artikal))
          .field("KOLICINA", Type::Decimal, 8, VEL_MEMBER(OtpstavRecord, kolicina)).places(2)
          .field("BROJ", Type::Long, VEL_MEMBER(OtpstavRecord, broj))
          .key("PO_BROJU", {"SIFRAMAG", "BROJ"}).dup()
          .build();
  return d;
}

// ARTIKLI is keyed uniquely on warehouse and article together, so the same article code may appear
// once in each warehouse. SHKAT holds one character plus its terminator.
const vel::files::TableDecl& artikli_decl() {
  static const vel::files::TableDecl d =
      family_table("ARTIKLI", "ART", sizeof(ArtikliRecord))
          .field("SIFRAMAG", Type::CString, 4, VEL_MEMBER(ArtikliRecord, siframag))
          .field("ARTIKAL", Type::CString, 16, VEL_MEMBER(ArtikliRecord, artikal))
          .field("NAZIV", Type::CString, 31, VEL_MEMBER(ArtikliRecord, naziv))
          .field("SHKAT", Type::CString, 2, VEL_MEMBER(ArtikliRecord, shkat))
          .key("PO_SIFRI", {"SIFRAMAG", "ARTIKAL"}).primary()
          .build();
  return d;
}

}  // namespace bransk
