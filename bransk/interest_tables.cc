/*
 * Builds the interest module's table declarations with the family_table builder, one builder
 * function per table. Each declaration is reached through an accessor that constructs it on the
 * first call and returns the same object afterwards. Each global Table is constructed from its
 * accessor, so it does not depend on the order in which this file's namespace-scope objects are
 * initialized. Field types and sizes mirror the packed record structs, and sizeof of each struct
 * is given as the record size. The three work tables look up their server name in a global char
 * array through name_of, and two functions hand the tables out as lists.
 */
#include "bransk/interest_tables.h"

#include <cstring>
#include <string>
#include <string_view>

#include "bransk/family_table.h"
#include "runtime/core/text.h"

namespace bransk {
namespace {

using vel::Type;
using vel::files::TableDecl;

// A CString field's size counts its terminator: OPIS takes 41 bytes for 40 visible characters,
// matching char opis[41] and the "@s40" picture.
TableDecl build_vkam() {
  return family_table("VKAM", "VKAM", sizeof(VkamRecord))
      .field("VK", Type::Byte, VEL_MEMBER(VkamRecord, vk)).picture("@n02")
      .field("OPIS", Type::CString, 41, VEL_MEMBER(VkamRecord, opis)).picture("@s40")
      .key("PO_VK", {"VK"}).primary()
      .build();
}

// The second argument is the column prefix used in declarations (KST:DATUM). DATUM is a Long day
// number, so the unique key on VK then DATUM orders a kind's rates by their first day.
TableDecl build_kstope() {
  return family_table("KSTOPE", "KST", sizeof(KstopeRecord))
      .field("VK", Type::Byte, VEL_MEMBER(KstopeRecord, vk)).picture("@n02")
      .field("MGD", Type::CString, 9, VEL_MEMBER(KstopeRecord, mgd))
      .field("DATUM", Type::Long, VEL_MEMBER(KstopeRecord, datum)).picture("@d6")
      .field("G_STOPA", Type::Real, VEL_MEMBER(KstopeRecord, g_stopa)).picture("@n17.4")
      .field("M_STOPA", Type::Real, VEL_MEMBER(KstopeRecord, m_stopa)).picture("@n15.6")
      .field("D_STOPA", Type::Real, VEL_MEMBER(KstopeRecord, d_stopa)).picture("@n15.6")
      .field("P_STOPA", Type::Real, VEL_MEMBER(KstopeRecord, p_stopa))
      .key("PO_DATUMU", {"VK", "DATUM"}).primary()
      .build();
}

// PO_BROJU is unique on the calculation number, while PO_ANALITICI lets many headers share one
// ANALITIKA. The field order here must follow the member order of KamobrRecord, because it is also
// the table's column order.
TableDecl build_kamobr() {
  return family_table("KAMOBR", "KAMOBR", sizeof(KamobrRecord))
      .field("BROJ", Type::Long, VEL_MEMBER(KamobrRecord, broj)).picture("@n05")
      .field("SINTETIKA", Type::CString, 4, VEL_MEMBER(KamobrRecord, sintetika))
      .field("ANALITIKA", Type::CString, 6, VEL_MEMBER(KamobrRecord, analitika))
      .field("DATUM", Type::Long, VEL_MEMBER(KamobrRecord, datum)).picture("@d6")
      .field("VALUTA", Type::Long, VEL_MEMBER(KamobrRecord, valuta)).picture("@d6")
      .field("OPIS", Type::CString, 31, VEL_MEMBER(KamobrRecord, opis))
      .field("KONF", Type::Byte, VEL_MEMBER(KamobrRecord, konf))
      .field("GLAVNICA", Type::Real, VEL_MEMBER(KamobrRecord, glavnica)).picture("@n-17.2")
      .field("KAMATA", Type::Real, VEL_MEMBER(KamobrRecord, kamata)).picture("@n-17.2")
      .field("KNJIZI", Type::Byte, VEL_MEMBER(KamobrRecord, knjizi))
      .field("SINPRI", Type::CString, 4, VEL_MEMBER(KamobrRecord, sinpri))
      .field("ANAPRI", Type::CString, 6, VEL_MEMBER(KamobrRecord, anapri))
      .field("PROKNJIZEN", Type::Byte, VEL_MEMBER(KamobrRecord, proknjizen))
      .field("VK", Type::Byte, VEL_MEMBER(KamobrRecord, vk)).picture("@n02")
      .key("PO_BROJU", {"BROJ"}).primary()
      .key("PO_ANALITICI", {"ANALITIKA"}).dup()
      .build();
}

// KAMPRO and KAMSTA have no primary key: several rows share one BROJ, one row per item or piece,
// and are reached through the duplicate key PO_BROJU.
TableDecl build_kampro() {
  return family_table("KAMPRO", "KAMPRO", sizeof(KamproRecord))
      .field("BROJ", Type::Long, VEL_MEMBER(KamproRecord, broj)).picture("@n05")
      .field("DATUM", Type::Long, VEL_MEMBER(KamproRecord, datum)).picture("@d6")
      .field("VALUTA", Type::Long, VEL_MEMBER(KamproRecord, valuta)).picture("@d6b")
      .field("DUGUJE", Type::Real, VEL_MEMBER(KamproRecord, duguje)).picture("@n-17.2")
      .field("POTRAZUJE", Type::Real, VEL_MEMBER(KamproRecord, potrazuje)).picture("@n-17.2")
      .field("RECNO", Type::CString, 40, VEL_MEMBER(KamproRecord, recno))
      .key("PO_BROJU", {"BROJ"}).dup()
      .build();
}

TableDecl build_kamsta() {
  return family_table("KAMSTA", "KAMSTA", sizeof(KamstaRecord))
      .field("BROJ", Type::Long, VEL_MEMBER(KamstaRecord, broj)).picture("@n05")
      .field("DUGPOT", Type::CString, 2, VEL_MEMBER(KamstaRecord, dugpot))
      .field("ODDANA", Type::Long, VEL_MEMBER(KamstaRecord, oddana)).picture("@d6")
      .field("DODANA", Type::Long, VEL_MEMBER(KamstaRecord, dodana)).picture("@d6")
      .field("D_STOPA", Type::Real, VEL_MEMBER(KamstaRecord, d_stopa)).picture("@n15.6")
      .field("M_STOPA", Type::Real, VEL_MEMBER(KamstaRecord, m_stopa)).picture("@n15.6")
      .field("G_STOPA", Type::Real, VEL_MEMBER(KamstaRecord, g_stopa)).picture("@n17.4")
      .field("IZNOS", Type::Real, VEL_MEMBER(KamstaRecord, iznos)).picture("@n-17.2")
      .field("KAMATA", Type::Real, VEL_MEMBER(KamstaRecord, kamata)).picture("@n-17.2")
      .field("RECNO", Type::CString, 40, VEL_MEMBER(KamstaRecord, recno))
      .key("PO_BROJU", {"BROJ"}).dup()
      .build();
}

// Only the columns the module reads are declared. SINTETIKA takes 4 bytes for three digits plus
// the terminator.
TableDecl build_sintetik() {
  return family_table("SINTETIK", "SIN", sizeof(SintetikRecord))
      .field("SINTETIKA", Type::CString, 4, VEL_MEMBER(SintetikRecord, sintetika)).picture("@N03")
      .field("NAZIV", Type::CString, 61, VEL_MEMBER(SintetikRecord, naziv))
      .key("PO_SINT", {"SINTETIKA"}).primary()
      .build();
}

// Both keys begin with SINTETIKA and ANALITIKA, so either one narrows the search to one account
// before ordering by date or by link.
TableDecl build_skpromet() {
  return family_table("SKPROMET", "SKP", sizeof(SkprometRecord))
      .field("SINTETIKA", Type::CString, 4, VEL_MEMBER(SkprometRecord, sintetika))
      .field("ANALITIKA", Type::CString, 6, VEL_MEMBER(SkprometRecord, analitika))
      .field("NALOG", Type::CString, 11, VEL_MEMBER(SkprometRecord, nalog))
      .field("VRSTAVEZE", Type::CString, 2, VEL_MEMBER(SkprometRecord, vrstaveze))
      .field("VEZA", Type::CString, 10, VEL_MEMBER(SkprometRecord, veza))
      .field("SIMBOL", Type::Short, VEL_MEMBER(SkprometRecord, simbol))
      .field("OPIS", Type::CString, 31, VEL_MEMBER(SkprometRecord, opis))
      .field("DATUM", Type::Long, VEL_MEMBER(SkprometRecord, datum)).picture("@d6")
      .field("VALUTA", Type::Long, VEL_MEMBER(SkprometRecord, valuta)).picture("@d6b")
      .field("DUGUJE", Type::Real, VEL_MEMBER(SkprometRecord, duguje)).picture("@n-17.2")
      .field("POTRAZUJE", Type::Real, VEL_MEMBER(SkprometRecord, potrazuje)).picture("@n-17.2")
      .field("DUGPOT", Type::CString, 2, VEL_MEMBER(SkprometRecord, dugpot))
      .key("PO_KONTU_GR", {"SINTETIKA", "ANALITIKA", "DATUM"}).dup()
      .key("PO_VEZI", {"SINTETIKA", "ANALITIKA", "VRSTAVEZE", "VEZA"}).dup()
      .build();
}

// A work table's server name, read from its global at each OPEN, CREATE and REMOVE.
template <size_t N>
std::string name_of(const char (&global)[N]) {
  // strnlen stops at N, so a name that fills all 60 bytes without a terminator is still read
  // within bounds. clip then drops the trailing blanks, so "#OST" followed by blanks gives "#OST".
  return std::string(vel::clip(std::string_view(global, strnlen(global, N))));
}

// name_from stores a lambda rather than a fixed name, so a new value in OSTAVKE_DAT is picked up
// the next time the name is read, without rebuilding this declaration.
TableDecl build_ostavke() {
  return family_table("OSTAVKE", "OST", sizeof(OstavkeRecord))
      .name_from([] { return name_of(OSTAVKE_DAT); })
      .field("LASTUSER", Type::Short, VEL_MEMBER(OstavkeRecord, lastuser))
      .field("SINTETIKA", Type::CString, 4, VEL_MEMBER(OstavkeRecord, sintetika))
      .field("ANALITIKA", Type::CString, 6, VEL_MEMBER(OstavkeRecord, analitika))
      .field("NALOG", Type::CString, 11, VEL_MEMBER(OstavkeRecord, nalog))
      .field("VRSTAVEZE", Type::CString, 2, VEL_MEMBER(OstavkeRecord, vrstaveze))
      .field("VEZA", Type::CString, 10, VEL_MEMBER(OstavkeRecord, veza))
      .field("DATUM", Type::Long, VEL_MEMBER(OstavkeRecord, datum)).picture("@d6")
      .field("VALUTA", Type::Long, VEL_MEMBER(OstavkeRecord, valuta)).picture("@d6b")
      .field("SIMBOL", Type::Short, VEL_MEMBER(OstavkeRecord, simbol))
      .field("OPIS", Type::CString, 31, VEL_MEMBER(OstavkeRecord, opis))
      .field("DUGPOT", Type::CString, 2, VEL_MEMBER(OstavkeRecord, dugpot))
      .field("IZNOS", Type::Real, VEL_MEMBER(OstavkeRecord, iznos)).picture("@n-17.2")
      .field("IZNOS_R", Type::Real, VEL_MEMBER(OstavkeRecord, iznos_r)).picture("@n-17.2")
      .field("STATUS", Type::Short, VEL_MEMBER(OstavkeRecord, status))
      .field("KASNI", Type::Long, VEL_MEMBER(OstavkeRecord, kasni))
      .field("DUGUJE", Type::Real, VEL_MEMBER(OstavkeRecord, duguje)).picture("@n-17.2")
      .field("POTRAZUJE", Type::Real, VEL_MEMBER(OstavkeRecord, potrazuje)).picture("@n-17.2")
      .field("BRRACUNA", Type::CString, 21, VEL_MEMBER(OstavkeRecord, brracuna))
      .key("PO_VEZI", {"SINTETIKA", "ANALITIKA", "VRSTAVEZE", "VEZA"}).dup()
      .build();
}

// STANJA declares no key, so its row is reached by reading the table in order.
TableDecl build_stanja() {
  return family_table("STANJA", "STA", sizeof(StanjaRecord))
      .name_from([] { return name_of(STANJA_DAT); })
      .field("LASTUSER", Type::Short, VEL_MEMBER(StanjaRecord, lastuser))
      .field("SINTETIKA", Type::CString, 4, VEL_MEMBER(StanjaRecord, sintetika))
      .field("ANALITIKA", Type::CString, 6, VEL_MEMBER(StanjaRecord, analitika))
      .field("NAZIV1", Type::CString, 31, VEL_MEMBER(StanjaRecord, naziv1))
      .field("DUGUJE", Type::Real, VEL_MEMBER(StanjaRecord, duguje)).picture("@n-17.2")
      .field("POTRAZUJE", Type::Real, VEL_MEMBER(StanjaRecord, potrazuje)).picture("@n-17.2")
      .field("SALDO", Type::Real, VEL_MEMBER(StanjaRecord, saldo)).picture("@n-17.2")
      .build();
}

// BROJ is declared String rather than CString: five bytes with no terminator, matching char
// broj[5].
TableDecl build_ainc() {
  return family_table("AINC", "AIN", sizeof(AincRecord))
      .name_from([] { return name_of(AINC_DAT); })
      .field("OZNAKA", Type::CString, 2, VEL_MEMBER(AincRecord, oznaka))
      .field("BROJ", Type::String, 5, VEL_MEMBER(AincRecord, broj))
      .field("P1", Type::Long, VEL_MEMBER(AincRecord, p1))
      .field("P2", Type::Long, VEL_MEMBER(AincRecord, p2))
      .build();
}

}  // namespace

// A function-local static is built once, on the first call, and C++ makes that first construction
// thread-safe; every later call returns the same object.
const TableDecl& vkam_decl() { static const TableDecl d = build_vkam(); return d; }
const TableDecl& kstope_decl() { static const TableDecl d = build_kstope(); return d; }
const TableDecl& kamobr_decl() { static const TableDecl d = build_kamobr(); return d; }
const TableDecl& kampro_decl() { static const TableDecl d = build_kampro(); return d; }
const TableDecl& kamsta_decl() { static const TableDecl d = build_kamsta(); return d; }

// These constructors call the accessors above, so each declaration is complete before its table is
// built, whatever order the namespace-scope objects are initialized in.
vel::files::Table<VkamRecord> VKAM(vkam_decl());
vel::files::Table<KstopeRecord> KSTOPE(kstope_decl());
vel::files::Table<KamobrRecord> KAMOBR(kamobr_decl());
vel::files::Table<KamproRecord> KAMPRO(kampro_decl());
vel::files::Table<KamstaRecord> KAMSTA(kamsta_decl());

// Namespace-scope arrays are zero-filled before any dynamic initialization, so the name_from
// lambdas can read them at any time. A procedure has to store the name here before it creates the
// table.
char OSTAVKE_DAT[60];
char STANJA_DAT[60];
char AINC_DAT[60];

// Same build-once accessors as above, here for the ledger and work tables.
const TableDecl& sintetik_decl() { static const TableDecl d = build_sintetik(); return d; }
const TableDecl& skpromet_decl() { static const TableDecl d = build_skpromet(); return d; }
const TableDecl& ostavke_decl() { static const TableDecl d = build_ostavke(); return d; }
const TableDecl& stanja_decl() { static const TableDecl d = build_stanja(); return d; }
const TableDecl& ainc_decl() { static const TableDecl d = build_ainc(); return d; }

vel::files::Table<SintetikRecord> SINTETIK(sintetik_decl());
vel::files::Table<SkprometRecord> SKPROMET(skpromet_decl());
vel::files::Table<OstavkeRecord> OSTAVKE(ostavke_decl());
vel::files::Table<StanjaRecord> STANJA(stanja_decl());
vel::files::Table<AincRecord> AINC(ainc_decl());

// The array is static, so the returned pointer stays valid for the whole program. The count, 5
// here, is computed from the array's size, so adding an entry keeps it right.
const TableEntry* interest_tables(size_t* count) {
  static const TableEntry all[] = {
      {&vkam_decl, &VKAM}, {&kstope_decl, &KSTOPE}, {&kamobr_decl, &KAMOBR},
      {&kampro_decl, &KAMPRO}, {&kamsta_decl, &KAMSTA},
  };
  *count = sizeof all / sizeof all[0];
  return all;
}

// Pairs the two ledger tables and the three work tables with their accessors; the count is 5, and
// the pointer has the same static lifetime.
const TableEntry* interest_ledger_tables(size_t* count) {
  static const TableEntry all[] = {
      {&sintetik_decl, &SINTETIK}, {&skpromet_decl, &SKPROMET}, {&ostavke_decl, &OSTAVKE},
      {&stanja_decl, &STANJA}, {&ainc_decl, &AINC},
  };
  *count = sizeof all / sizeof all[0];
  return all;
}

}  // namespace bransk
